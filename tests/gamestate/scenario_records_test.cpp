// Scenario records: planets and buildings, inventions, designs, fleets and relations, and
// the checks of the indices a file gives.
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/design_stats.h"
#include "gamestate/invention_table.h"
#include "gamestate/research.h"
#include "gamestate/scenario.h"
#include "save_fixture.h"
#include "shell/main.h"
#include "base/vocab.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Feeds short scenario texts to the reader and checks what lands in the game's global tables, or
// which message refuses the text. Every test goes through read(), which hands the text to
// read_scenario_text and returns whether it was accepted. The results are then looked up in shared
// globals such as Bolygok, Flottak, Tervek and Viszony, and a refusal is explained in
// scenario_error_text. Because that state outlives a single reading, the game is built anew before
// each test, and again between readings that must not affect each other. Records are numbered from
// 1 in the order the text gives them.
class ScenarioRecordsTest : public ::testing::Test {
protected:
    // Some tests also call this directly in mid-test, to put the tables back to the starting state
    // before another reading.
    void SetUp() override
    {
        build_full_game(0, 0);
        // The name a fleet gets when its record has no fNev line; the fleet test expects exactly
        // this text.
        fleet_word = "-Fleet";
    }
    void TearDown() override { build_full_game(0, 0); }
    // With map_only set, planets are still read but fleets and designs are skipped. On false, the
    // tables may hold the part read before the bad line, as the planet and ship limit tests show.
    static bool read(const std::string& text, bool map_only = false)
    {
        return read_scenario_text(text.data(), text.size(), map_only);
    }
};

} // namespace

TEST_F(ScenarioRecordsTest, PlanetsAndTheirFields)
{
    // The owned planet has a building: the colony step gives up a colony without any.
    ASSERT_TRUE(read("planet\r\n pnev First\r\n pFelszin 1\r\nPLANET\r\n pNev A name with blanks and more\r\n"
                     " pTulaj 3\r\n pFelszin 8\r\n pMuholdak 1 2 3\r\n px 10.5\r\nBUILDING\r\n eTipus 1\r\n"))
        << scenario_error_text;
    ASSERT_EQ(HanyBolygo, 2);
    EXPECT_EQ(HanyBolygo2, 2);
    EXPECT_STREQ(Bolygok[1].pNev, "First");
    // The first record has no pTulaj line, so its owner stays 0.
    EXPECT_EQ(Bolygok[1].pTulaj, 0);
    EXPECT_STREQ(Bolygok[2].pNev, "A name with blanks a") << "the first 20 characters";
    EXPECT_EQ(Bolygok[2].pTulaj, 3);
    EXPECT_FLOAT_EQ(Bolygok[2].px, 10.5f);
    // The values of a list line fill the array from index 1: "1 2 3" goes to entries 1 to 3, and
    // entry 4 stays 0.
    EXPECT_EQ(Bolygok[2].pMuholdak[3], 3);
    EXPECT_EQ(Bolygok[2].pMuholdak[4], 0);
    EXPECT_EQ(Bolygok[2].gyartas.azonosito[1][3], 4) << "order lists of a new colony";
}

TEST_F(ScenarioRecordsTest, BuildingsGrowAndKeepTheirNumbers)
{
    std::string text = "planet\r\n pFelszin 3\r\n";
    // All 25 buildings go to the one planet before them, which makes its building table hold at
    // least that many. Each type equals its own number, so a record lost or moved while the table
    // grows would show.
    for (int b = 1; b <= 25; ++b) text += "BUILDING\r\n   eTipus " + std::to_string(b) + "\r\n";
    // Field lines belong to the latest record, so these two flags reach building 25 alone.
    text += "   eRepair 1\r\n   eAktiv 3\r\n";
    ASSERT_TRUE(read(text)) << scenario_error_text;
    EXPECT_EQ(BuildingCount[1], 25);
    EXPECT_GE(BuildingCapacity[1], 25);
    EXPECT_EQ(Buildings[1][7].eTipus, 7);
    EXPECT_EQ(Buildings[1][25].eTipus, 25);
    EXPECT_EQ(Buildings[1][25].planet, 1);
    EXPECT_EQ(Buildings[1][25].flags, eAktiv | eRepair) << "eAktiv 3 sets bit 0 only";
}

TEST_F(ScenarioRecordsTest, FleetsShipsAndDummies)
{
    // The comma after 10.5 is accepted as a separator. A ship line is a design and a count, and
    // the count is 1 when left out: "5 3" adds three ships of design 5, "43" adds a single ship.
    ASSERT_TRUE(read("DUMMYFLEET\r\nFleet 10.5, 20 3\r\n fShip 5 3\r\nFleet 1 1 9\r\n fNev Raiders\r\n fShip 43\r\n"
                     "FLEET 2 2 4\r\n fWormhole 1\r\n"))
        << scenario_error_text;
    // The dummy and the wormhole fleet take up slots too, so the four records give four fleets,
    // and the fleets between them keep the numbers 2 and 3.
    ASSERT_EQ(FleetCount, 4);
    EXPECT_EQ(Flottak[1].fTulaj, FLEET_FREE);
    EXPECT_EQ(Flottak[2].fTulaj, 3);
    EXPECT_FLOAT_EQ(Flottak[2].fX, 10.5f);
    EXPECT_STREQ(Flottak[2].fNev, "-Fleet");
    EXPECT_STREQ(Flottak[3].fNev, "Raiders");
    int design5 = 0, design8 = 0;
    // Ships of all fleets share one list, so those of a fleet are found by scanning it for the
    // fleet number.
    for (int s = 1; s <= ShipCount; ++s) {
        if (ShipList[s].fleet == 2 && ShipList[s].design == 5) ++design5;
        if (ShipList[s].fleet == 3 && ShipList[s].design == 8) ++design8;
    }
    EXPECT_EQ(design5, 3);
    EXPECT_EQ(design8, 1) << "design 43 of empire 9 comes back as design 8";
    EXPECT_EQ(Flottak[4].fTulaj, FLEET_FREE) << "a wormhole fleet becomes a free slot";
}

TEST_F(ScenarioRecordsTest, InventionsDesignsAndRelations)
{
    // An invention's number is its place among the TALALMANY records, and the text after the
    // semicolon has no say: the record marked 99 is the second, and the one after it is invention
    // 3.
    ASSERT_TRUE(read("TALALMANY ;   1 First\r\n rProjectAllapot 5 4\r\nTALALMANY ; 99 x\r\nTALALMANY\r\n"
                     " rProjectAllapot 0 0 3\r\n rKemkedeshezIsmeri 2 1 0 1\r\n"
                     "TERV 2\r\n tNev Lancer\r\n tTipus 1\r\nTERV 2\r\n tEro 77\r\n"
                     "VISZONY 3 4\r\n vViszony 7000\r\n"))
        << scenario_error_text;
    EXPECT_EQ(Talalmanyok[1].rProjectAllapot[1], 5);
    EXPECT_EQ(Talalmanyok[1].rProjectAllapot[2], 4);
    EXPECT_EQ(Talalmanyok[3].rProjectAllapot[3], 3);
    // The first number of the line is the row and the rest fill columns from 1. Rows are 9 entries
    // wide, so "2 1 0 1" puts its last 1 in row 2, column 3, which is entry 21.
    EXPECT_EQ(Talalmanyok[3].rKemkedeshezIsmeri[2 * 9 + 3], 1);
    // The game starts with 40 designs for the empire, and each TERV 2 record adds one, giving 41
    // and 42.
    ASSERT_EQ(DesignCount[2], 42);
    EXPECT_STREQ(Tervek[2][41].tNev, "Lancer");
    EXPECT_EQ(Tervek[2][42].tEro, 77);
    EXPECT_EQ(Viszony[3][4].vViszony, 7000);
    // The text gives only vViszony; this value and the next are filled in without a line of their
    // own.
    EXPECT_EQ(Viszony[3][4].vRegiHaboruk, 5000);
    EXPECT_EQ(Viszony[3][4].vSzovetsegiAllapot, 3);
}

// "tervredesign" (which no export writes) has the file's designs worked out again from their
// hulls and parts, as a player's designer would: a design's figures the file gives stand only
// without it. Designs of dead empires are left as they are.
TEST_F(ScenarioRecordsTest, TheRedesignKeyWorksTheDesignsOutAgain)
{
    // BirodalomEl marks empire 1 as alive and empire 2 as dead. The attack of 77 is chosen to
    // differ from what the parts give, so that a recalculation can be told from the file's figure.
    const std::string designs = "BirodalomEl 1 0\r\nTERV 1\r\n tTipus 1\r\n tAlap 5\r\n tHanyPod 1\r\n"
                                " tPodTalalmany 17\r\n tPodDarab 3\r\n tEro 77\r\n tHP 9\r\n"
                                "TERV 2\r\n tTipus 1\r\n tAlap 5\r\n tEro 77\r\n";
    ASSERT_TRUE(read(designs)) << scenario_error_text;
    ASSERT_EQ(DesignCount[1], 41);
    ASSERT_EQ(DesignCount[2], 41);
    EXPECT_EQ(Tervek[1][41].tEro, 77) << "without the key the file's figures stand";
    EXPECT_EQ(Tervek[1][41].tHP, 9);
    // What the designer makes of the same design.
    check_design_parts(1, 41, false);
    update_design_stats(1, 41, false, true);
    // A copy, not a reference, because the tables are rebuilt and read again before it is
    // compared.
    const TervTipus worked_out = Tervek[1][41];
    ASSERT_NE(worked_out.tEro, 77) << "the parts give another attack";

    SetUp();
    ASSERT_TRUE(read(designs + "tervredesign\r\n")) << scenario_error_text;
    EXPECT_EQ(Tervek[1][41].tEro, worked_out.tEro);
    EXPECT_EQ(Tervek[1][41].tHP, worked_out.tHP);
    EXPECT_EQ(Tervek[2][41].tEro, 77) << "a dead empire's design is left alone";
}

// What the built-in table holds back from an empire's race a file cannot give it, and no
// player's spies know it of that empire; the other empires keep what the file gave them.
TEST_F(ScenarioRecordsTest, InventionsTheBuiltInTableWithholdsAreTakenBack)
{
    // Race 5 goes without inventions the other races start with.
    const uint8_t races[2] = {PlayerFaj[1], PlayerFaj[2]};
    // Races and player count are changed by hand here, so they are saved first and put back in the
    // last line of the test.
    const int32_t players = ProgramPlayers2;
    ProgramPlayers2 = 2;
    PlayerFaj[1] = 1, PlayerFaj[2] = 5;
    // Inventions are numbered from 1, so n also serves as the found flag: once it is set, all
    // three loops end and keep the first match. Empire e lacks invention n while the empire in
    // other has it.
    int n = 0, e = 0, other = 0;
    for (int i = 1; i <= INVENTIONS && !n; ++i)
        for (int a = 1; a <= ProgramPlayers2 && a <= MAX_PLAYER_EMPIRES && !n; ++a)
            for (int b = 1; b <= ProgramPlayers2 && b <= MAX_PLAYER_EMPIRES && !n; ++b)
                if (template_invention_state(i, a) == 0 && template_invention_state(i, b) != 0) n = i, e = a, other = b;
    ASSERT_GT(n, 0) << "no invention withheld from one race and not another";
    std::string text;
    // Records are numbered by position, so n - 1 empty ones must come first for the next to be
    // invention n.
    for (int i = 1; i < n; ++i) text += "TALALMANY\r\n";
    text += "TALALMANY\r\n rProjectAllapot";
    // One value for each of the 18 empires, so both e and other are given state 5 by the file.
    for (int k = 1; k <= 18; ++k) text += " 5";
    // Rows e and other both get a 1 in all eight columns, so only the withholding can make them
    // differ afterwards.
    for (int row : {e, other}) text += "\r\n rKemkedeshezIsmeri " + std::to_string(row) + " 1 1 1 1 1 1 1 1";
    ASSERT_TRUE(read(text + "\r\n")) << scenario_error_text;
    EXPECT_EQ(Talalmanyok[n].rProjectAllapot[e], 0);
    EXPECT_EQ(Talalmanyok[n].rProjectAllapot[other], 5);
    for (int k = 1; k <= MAX_PLAYER_EMPIRES; ++k) {
        EXPECT_EQ(Talalmanyok[n].rKemkedeshezIsmeri[e * 9 + k], 0) << k;
        EXPECT_EQ(Talalmanyok[n].rKemkedeshezIsmeri[other * 9 + k], 1) << k;
    }
    PlayerFaj[1] = races[0], PlayerFaj[2] = races[1], ProgramPlayers2 = players;
}

TEST_F(ScenarioRecordsTest, ErrorsNameTheLine)
{
    // The surface kind messages name a planet instead of a line, and planet 2 is caught though
    // nothing follows it. A kind of 256 is reported as 0, the value left when it is cut to eight
    // bits.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"BUILDING\r\n", "Error in line 1: BUILDING before the first planet"},
        {"Fleet 1 1 2\r\nFleet 2 2 2\r\n", "Error in line 2: Last fleet empty"},
        {"Fleet 1 1\r\n", "Error in line 1: Insufficent parameter"},
        {"planet\r\n pazon\r\n", "Error in line 2: Insufficent parameter"},
        {"planet\r\n pTank\r\n", "Error in line 2: Insufficent parameter"},
        {"Fleet 1 1 2\r\n fShip\r\n", "Error in line 2: Insufficent parameter"},
        {"Fleet 1 1 2\r\n fAzon\r\n", "Error in line 2: Insufficent parameter"},
        {"Fleet 1 1 19\r\n", "Error in line 1: fleet owner 19 outside 0..18"},
        {"VISZONY 0 5\r\n", "Error in line 1: relation row 0 outside 1..18"},
        {"VISZONY 5 19\r\n", "Error in line 1: relation column 19 outside 1..18"},
        {"TERV 19\r\n", "Error in line 1: design empire 19 outside 1..18"},
        {"LaborSzint 0 1 2 3\r\n", "Error in line 1: LaborSzint empire 0 outside 1..18"},
        {"BirodalomIsmeri 19 1\r\n", "Error in line 1: BirodalomIsmeri row 19 outside 1..18"},
        {"TALALMANY\r\n rKemkedeshezIsmeri 9 1\r\n", "Error in line 2: espionage row 9 outside 1..8"},
        {"Fleet 1 1 2\r\n fShip 3 20000\r\n", "Error in line 2: ship count 20000 outside 0..10000"},
        {"EN 9\r\n", "Error in line 1: local empire 9 outside 0..8"},
        {"EN -2147483648\r\n", "Error in line 1: local empire -2147483648 outside 0..8"},
        {"Fleet 1 1 2\r\n fShip 1\r\n fTank 42 2147483647\r\n",
         "Error in line 3: unit count 2147483647 outside 0..10000"},
        {"planet\r\n pTank 42 -5\r\n", "Error in line 2: unit count -5 outside 0..10000"},
        // the star map has no model, terrain or star for a planet without a surface kind
        {"planet\r\n pNev Home\r\n pFelszin 4\r\nplanet\r\n pNev Nowhere\r\n",
         "Planet 2 (Nowhere) has surface kind 0 outside 1..8"},
        {"planet\r\n pFelszin 9\r\n", "Planet 1 () has surface kind 9 outside 1..8"},
        {"planet\r\n pFelszin 256\r\n", "Planet 1 () has surface kind 0 outside 1..8"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_FALSE(read(c.text)) << c.text;
        EXPECT_EQ(scenario_error_text, c.error) << c.text;
    }
    std::string many;
    // One record more than the 192 inventions, so the last line is the one refused.
    for (int i = 0; i < 193; ++i) many += "TALALMANY\r\n";
    EXPECT_FALSE(read(many));
    EXPECT_EQ(scenario_error_text, "Error in line 193: invention 193 outside 1..192");
    std::string planets;
    for (int i = 0; i < MAX_PLANETS + 1; ++i) planets += "planet\r\n";
    EXPECT_FALSE(read(planets));
    // The planet past the limit is refused before it is counted.
    EXPECT_EQ(HanyBolygo, MAX_PLANETS);
}

TEST_F(ScenarioRecordsTest, CraftedCountsStayWithinTheirTables)
{
    // Designs of empire 2 while another empire is in use, then as the empire in use: the
    // designer lists follow the table of the empire in use (ASan sees any access past them).
    std::string designs;
    // Read once before and once after the switch of EN, these add 22 designs to empire 2.
    for (int i = 0; i < 11; ++i) designs += "TERV 2\r\n";
    EN = 1;
    ASSERT_TRUE(read(designs + "EN 2\r\n" + designs)) << scenario_error_text;
    ASSERT_EQ(EN, 2);
    for (int32_t* list : DesignerLists)
        for (int d = 0; d <= DesignCount[2]; ++d) list[d] = d;

    // Unit lines add up to at most what a place holds; no count wraps around.
    build_full_game(0, 0);
    std::string units = "TERV 2\r\n tTipus 2\r\nFleet 1 1 2\r\n fShip 1\r\n";
    for (int i = 0; i < 101; ++i) units += " fTank 41 10000\r\n";
    EXPECT_FALSE(read(units));
    EXPECT_EQ(scenario_error_text, "Error in line 105: units at one place 1010000 outside 0..1000000");
    // The refused line adds nothing, so the total stays at the limit.
    EXPECT_EQ(units_at_place(FleetCount, 41), 1000000);

    // A hundred lines of the most ships a line may add stop at the ship list's limit, and
    // take no longer than adding each ship once.
    build_full_game(0, 0);
    std::string ships = "Fleet 1 1 2\r\n";
    for (int i = 0; i < 101; ++i) ships += " fShip 1 10000\r\n";
    EXPECT_FALSE(read(ships));
    EXPECT_NE(scenario_error_text.find("ship list full"), std::string::npos) << scenario_error_text;
    EXPECT_EQ(ShipCount, MAX_SHIPS);
}

TEST_F(ScenarioRecordsTest, LastFleetOfTheFileMayBeEmptyAndMapOnlySkipsFleets)
{
    // An empty fleet is refused when the next Fleet record begins, so the last one of a text
    // passes.
    EXPECT_TRUE(read("Fleet 1 1 2\r\n fShip 1\r\nFleet 2 2 2\r\n"));
    EXPECT_EQ(FleetCount, 2);
    build_full_game(0, 0);
    EXPECT_TRUE(read("Fleet 1 1 2\r\n fMeteor 1\r\nFleet 2 2 2\r\n")) << "a meteor needs no ships";
    build_full_game(0, 0);
    // Taken before the reading, so that the TERV 3 record can be shown to add nothing in map-only
    // mode.
    int designs = DesignCount[3];
    EXPECT_TRUE(read("planet\r\n pTulaj 4\r\n pFelszin 2\r\nBUILDING\r\n eTipus 1\r\nFleet 1 1 2\r\nTERV 3\r\nVISZONY "
                     "1 2\r\n vViszony 1\r\n",
                     true));
    EXPECT_EQ(HanyBolygo, 1);
    EXPECT_EQ(Bolygok[1].pTulaj, 4);
    EXPECT_EQ(FleetCount, 0);
    EXPECT_EQ(DesignCount[3], designs);
}

TEST_F(ScenarioRecordsTest, SampleScenarioLoadsInFullMode)
{
    std::string text = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/scenario/1.scn");
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(read(text)) << scenario_error_text;
    EXPECT_EQ(HanyBolygo, 3);
    EXPECT_STREQ(Bolygok[3].pNev, "Vandel Reach");
    EXPECT_EQ(FleetCount, 2);
    EXPECT_EQ(DesignCount[1], 41);
    EXPECT_EQ(Viszony[1][2].vViszony, 2000);
    EXPECT_EQ(BuildingCount[1], 1);
}

TEST_F(ScenarioRecordsTest, OtherLanguagesNameDesignsAfterTheirInventionTerminated)
{
    int old_language = LanguageId;
    // Fills the name to its last byte, so the reader has to end its copy itself.
    std::memset(Talalmanyok[7].name, 'X', sizeof Talalmanyok[7].name); // 20 characters, no end
    struct Case {
        int language;
        const char* name;
    } cases[] = {{1, "Own name"}, {3, "XXXXXXXXXXXXXXXXXXX"}};
    for (const Case& c : cases) {
        SetUp();
        // Set before the reading, since the reader picks the name then: language 1 keeps tNev,
        // language 3 takes the name of invention 7 given by tAlapTalalmany.
        LanguageId = c.language;
        ASSERT_TRUE(read("BirodalomEl 1\r\nTERV 1\r\n tNev Own name\r\n tTipus 1\r\n tAlapTalalmany 7\r\n"));
        EXPECT_STREQ(Tervek[1][41].tNev, c.name) << c.language;
    }
    LanguageId = old_language;
    std::memset(Talalmanyok[7].name, 0, sizeof Talalmanyok[7].name);
}

TEST_F(ScenarioRecordsTest, SpiesTheirFieldsAndTheirBounds)
{
    // A leftover count, so that 3 afterwards proves the reading started from none and did not add
    // to the 5.
    spy_slot_count[2] = 5;
    ASSERT_TRUE(read("SPY 2\r\n sNev A name of twenty chars\r\n sStatusz 3\r\n sFaj 11\r\n sKuldetes 2\r\n"
                     " sCelFaj 4\r\n sIdoHatra 500\r\n sTudas 5 6 7 8\r\n sRang 4\r\n sIsmerik 0 1\r\n"
                     "SPY 2\r\n sStatusz 1\r\n sFaj 5\r\n sRang 1\r\nSPY 2\r\n sStatusz 1\r\n sFaj 2\r\n"
                     " sCelFaj 200\r\n sKuldetes 2\r\n sRang 1\r\n"))
        << scenario_error_text;
    EXPECT_EQ(spy_slot_count[2], 3) << "full mode starts every service empty";
    const KemTipus& k = spy_table[2][1];
    EXPECT_STREQ(k.sNev, "A name of twen") << "the first 14 characters";
    EXPECT_EQ(k.sStatusz, SPY_ON_MISSION);
    EXPECT_EQ(k.sFaj, 4) << "race 11 becomes 4";
    EXPECT_EQ(k.sCelFaj, 4);
    EXPECT_EQ(k.sIdoHatra, 500);
    EXPECT_EQ(k.sTudas[1], 5);
    EXPECT_EQ(k.sTudas[4], 8);
    EXPECT_EQ(k.sIsmerik[2], 1);
    EXPECT_EQ(spy_table[2][2].sFaj, 7) << "race 5 becomes 7";
    EXPECT_EQ(spy_table[2][3].sStatusz, SPY_FREE) << "a target no table holds frees the slot";

    std::string thirteen;
    // One service cannot hold thirteen spies, and the empire numbers 9 and 0 below lie outside the
    // services.
    for (int i = 0; i < 13; ++i) thirteen += "SPY 1\r\n";
    EXPECT_FALSE(read(thirteen));
    EXPECT_FALSE(read("SPY 9\r\n"));
    EXPECT_FALSE(read("SPY 0\r\n"));
    EXPECT_TRUE(read("sStatusz 3\r\n")) << "a field before any spy has no record";
}
