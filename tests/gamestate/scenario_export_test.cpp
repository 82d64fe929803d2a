// Scenario text export: its line format and the round trip through the reader.
#include "empire/spy.h"
#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/random.h"
#include "gamestate/scenario.h"
#include "colony/design.h"
#include "colony/research_screen.h"
#include "empire/mi.h"
#include "gamestate/selection.h"
#include "net/lobby.h"
#include "base/screen_state.h"
#include "save_fixture.h"
#include "story/story.h"
#include "test_support.h"
#include "whole_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Writes the game's global state as scenario text, reads that text back and checks what returned.
// A typical test fills globals with recognisable values, calls scenario_text, wipes the state and
// passes the text to read_scenario_text. The wipe has to sit between export and import, since a
// value lost on the way would otherwise still be in place and pass. The fixture clears before and
// after a test because the globals outlive it. The broadest round trip is driven by
// keyword_values, whose entries set a value and later fetch it as text for comparison.
class ScenarioExportTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Static, so the tests can also call it halfway through, between an export and the read that
    // follows. It assigns only the globals named here; the keyword test resets further ones
    // itself.
    static void clear()
    {
        EN = 1;
        GameTime = 0;
        game_year = game_month = game_day = 0;
        for (auto& m : empire_money) m = EmpireMoney{};
        for (auto& s : RandomStreams) s = 0;
        for (auto& p : PlayerKi) p = 0;
        build_full_game(0, 0);
    }
};

// The first line where two texts differ, or "" when they are equal.
std::string first_difference(const std::string& a, const std::string& b)
{
    // Walks the common prefix, then widens to the line around the stop. For "EN 2\r\nEv 1\r\n" and
    // "EN 2\r\nEv 3\r\n" the walk stops at index 9, the line feed before it is at 5, and the
    // result from index 6 is "Ev 1 | Ev 3".
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // Both ends must be reached: if one text is merely the beginning of the other, the walk also
    // stops, but the texts differ.
    if (i == a.size() && i == b.size()) return "";
    size_t start = a.rfind('\n', i);
    start = start == std::string::npos ? 0 : start + 1;
    return a.substr(start, a.find('\r', start) - start) + " | " + b.substr(start, b.find('\r', start) - start);
}

// Matches whole lines only: "EN 3" is not found in "EN 30" or in the tail of a longer line. The
// second test covers the first line, which has no line break in front of it.
bool has_line(const std::string& text, const std::string& line)
{
    return text.find("\r\n" + line + "\r\n") != std::string::npos || text.rfind(line + "\r\n", 0) == 0;
}

} // namespace

TEST_F(ScenarioExportTest, LinesAndNumberFormats)
{
    EN = 3;
    empire_money[1].money_balance = 1234.567;
    game_year = 3012;
    RandomStreams[1] = -5;
    std::string text = scenario_text("My game");
    EXPECT_EQ(text.rfind("TITLE My game\r\n\r\n", 0), 0u);
    EXPECT_TRUE(has_line(text, "EN 3"));
    EXPECT_TRUE(has_line(text, "Ev 3012"));
    // Money is written with two decimals, so 1234.567 is rounded to 1234.57. The list begins with
    // slot 1, which is why the value set there comes first.
    EXPECT_NE(text.find("Money 1234.57 0.00 "), std::string::npos);
    EXPECT_NE(text.find("RandSeed -5 0 "), std::string::npos);
    // Every line ends with a carriage return and a line feed, none with a bare one.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            EXPECT_EQ(text[i - 1], '\r') << i;
        }
}

TEST_F(ScenarioExportTest, ExportReadExportIsAFixedPoint)
{
    EN = 2;
    game_year = 3014;
    game_month = 7;
    game_day = 21;
    GameTime = 123456;
    // Multiples of 100.25 need at most two decimals, so the money format loses nothing: empire 3
    // holds 300.75 exactly.
    for (int e = 1; e <= 18; ++e) empire_money[e].money_balance = e * 100.25;
    for (int s = 1; s <= 20; ++s) RandomStreams[s] = s * 1000003;
    PlayerKi[1] = 1;
    PlayerKi[2] = 2;
    build_full_game(6, 5);
    // The formula gives 1 to 8 and never 0; the six planets here get 2 to 7.
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pFelszin = uint8_t(1 + p % 8); // the reader wants a kind
    Viszony[2][7].vViszony = 7000;
    Viszony[2][7].vTradeAgreement = 1;
    // Both spy tables are emptied first, so that the one spy set up below is the only one in the
    // export.
    std::memset(spy_table, 0, sizeof spy_table);
    std::memset(spy_slot_count, 0, sizeof spy_slot_count);
    // The count covers slots 1 and 2 but only slot 2 gets a spy. An export that closed the gap
    // would bring him back in slot 1.
    spy_slot_count[3] = 2;
    // Copies a whole template row, so fields not set below, such as the sFaj of 6 checked after
    // the read, come from the template.
    spy_table[3][2] = spy_race_templates[6];
    std::strcpy(spy_table[3][2].sNev, "Kestrel");
    spy_table[3][2].sXP = 4321;
    spy_table[3][2].sIsmerik[8] = 1;
    std::string first = scenario_text("Round trip");
    EXPECT_TRUE(has_line(first, "SPY 3"));
    // Eight numbers are written, for indexes 1 to 8, so the 1 stored at index 8 stands last. The
    // blank in front belongs to the line.
    EXPECT_TRUE(has_line(first, " sIsmerik 0 0 0 0 0 0 0 1"));
    // EN goes back to 1 and GameTime to 0, so the 2 and 123456 expected after the read have to
    // come from the text.
    clear();
    ASSERT_TRUE(read_scenario_text(first.data(), first.size(), false)) << scenario_error_text;
    EXPECT_EQ(EN, 2);
    EXPECT_EQ(GameTime, 123456);
    EXPECT_EQ(HanyBolygo, 6);
    EXPECT_EQ(FleetCount, 5);
    EXPECT_EQ(Viszony[2][7].vViszony, 7000);
    EXPECT_EQ(Viszony[2][7].vTradeAgreement, 1);
    EXPECT_EQ(spy_slot_count[3], 2) << "the free slot keeps the numbers";
    EXPECT_STREQ(spy_table[3][2].sNev, "Kestrel");
    EXPECT_EQ(spy_table[3][2].sFaj, 6);
    EXPECT_EQ(spy_table[3][2].sXP, 4321);
    EXPECT_EQ(spy_table[3][2].sIsmerik[8], 1);
    // The fixed point is asked of the second and third exports, both made from a state the reader
    // produced. The first export comes from a hand-built state and is not compared with them.
    std::string second = scenario_text("Round trip");
    clear();
    ASSERT_TRUE(read_scenario_text(second.data(), second.size(), false)) << scenario_error_text;
    std::string third = scenario_text("Round trip");
    EXPECT_EQ(first_difference(second, third), "");
}

TEST_F(ScenarioExportTest, WritesTheFileAndReportsAFolderThatCannotBeWritten)
{
    ot2test::TempDir dir;
    EXPECT_TRUE(write_scenario_file("scen1.txt", "t"));
    EXPECT_EQ(ot2test::read_file("scen1.txt"), scenario_text("t"));
    // Nothing creates missing/folder, so the writer has to report failure through its return
    // value.
    EXPECT_FALSE(write_scenario_file("missing/folder/scen1.txt", "t"));
}

namespace {

// A value of each game-wide keyword the export writes and the reader takes, as text: set
// before the export, read after the import.
struct KeywordValue {
    // Only a label for the failure message, so one entry may cover two keywords, as "pAzon and
    // vSet" does.
    const char* keyword;
    // A plain function pointer: the lambdas in the table can't capture anything and work on
    // globals alone.
    void (*set)();
    // Text as the common result lets integers, floats and whole arrays be compared in one loop.
    std::string (*get)();
};

// Lists n slots from index first, so callers pass 1 to leave out slot 0. The cast to double gives
// every element type the same format: slots holding 1 and 2 become "1.000000 2.000000 ".
template <class T>
std::string values_of(const T* table, int first, int n)
{
    std::string s;
    for (int i = first; i < first + n; ++i) s += std::to_string(static_cast<double>(table[i])) + " ";
    return s;
}

// Puts both story tables into one string. Their entries are counted from 1 up to and including
// count. Values keep their table order, so a change in that order would fail the comparison.
std::string story_keys()
{
    std::string s;
    for (int k = 1; k <= StoryValueTable.count; ++k)
        s += std::to_string(StoryValueTable.entries[k].id) + "=" + std::to_string(StoryValueTable.entries[k].value) + " ";
    // The export groups a planet's identifiers under it: their order across planets changes.
    std::vector<std::string> ids;
    for (int k = 1; k <= PlanetStoryIdTable.count; ++k)
        ids.push_back(std::to_string(PlanetStoryIdTable.entries[k].id) + "@" +
                      std::to_string(PlanetStoryIdTable.entries[k].planet));
    // Sorting as text is enough, because the order only has to be the same before and after the
    // round trip.
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) s += id + " ";
    return s;
}

// clang-format off
const KeywordValue keyword_values[] = {
    {"ProgramMode", [] { ProgramMode = 2; }, [] { return std::to_string(ProgramMode); }},
    {"ProgramDifficulty", [] { ProgramDifficulty = 3; }, [] { return std::to_string(ProgramDifficulty); }},
    {"ProgramSebesseg", [] { ProgramSebesseg = 4; }, [] { return std::to_string(ProgramSebesseg); }},
    {"ProgramPlayers", [] { ProgramPlayers = 8; }, [] { return std::to_string(ProgramPlayers); }},
    {"ProgramPlayers2", [] { ProgramPlayers2 = 10; }, [] { return std::to_string(ProgramPlayers2); }},
    {"ProgramMachines", [] { ProgramMachines = 2; }, [] { return std::to_string(ProgramMachines); }},
    {"ProgramGalaxyShape", [] { ProgramGalaxyShape = 3; }, [] { return std::to_string(ProgramGalaxyShape); }},
    {"CsaladtagElrabolvaKi", [] { for (int e = 1; e <= 8; ++e) CsaladtagElrabolvaKi[e] = e % 3; },
     [] { return values_of(CsaladtagElrabolvaKi, 1, 8); }},
    {"CsaladtagElrabolvaKiAltal", [] { for (int e = 1; e <= 8; ++e) CsaladtagElrabolvaKiAltal[e] = 9 - e; },
     [] { return values_of(CsaladtagElrabolvaKiAltal, 1, 8); }},
    {"AktPlanet", [] { current_planet = AktPlanet = 4; }, [] { return std::to_string(current_planet); }},
    {"AktFleet", [] { AktFleet = 3; }, [] { return std::to_string(AktFleet); }},
    {"StarmapMode", [] { StarmapMode = 2; }, [] { return std::to_string(StarmapMode); }},
    {"StarmapXStart", [] { StarmapXStart = 12.25f; }, [] { return std::to_string(StarmapXStart); }},
    {"StarmapYStart", [] { StarmapYStart = -40.5f; }, [] { return std::to_string(StarmapYStart); }},
    {"StarmapRotate", [] { StarmapRotate = 1.75f; }, [] { return std::to_string(StarmapRotate); }},
    {"StarmapPitch", [] { StarmapPitch = -0.5f; }, [] { return std::to_string(StarmapPitch); }},
    {"StarmapZoom", [] { StarmapZoom = 420.5f; }, [] { return std::to_string(StarmapZoom); }},
    {"StarmapPlanetKering", [] { StarmapPlanetKering = 33.25f; }, [] { return std::to_string(StarmapPlanetKering); }},
    {"ResearchTerulet", [] { ResearchTerulet = 5; }, [] { return std::to_string(ResearchTerulet); }},
    {"ResearchMezo", [] { ResearchMezo = 7; }, [] { return std::to_string(ResearchMezo); }},
    {"ResearchTalalmany", [] { ResearchTalalmany = 71; }, [] { return std::to_string(ResearchTalalmany); }},
    {"DesignTervSorszam", [] { ListPos = 6; }, [] { return std::to_string(ListPos); }},
    {"AktTervMutato", [] { SelectedDesign = 42; }, [] { return std::to_string(SelectedDesign); }},
    {"BirodalomVisszaSzamlalas", [] { for (int e = 1; e <= 18; ++e) BirodalomVisszaSzamlalas[e] = 100 + e; },
     [] { return values_of(BirodalomVisszaSzamlalas, 1, 18); }},
    {"pAzon and vSet", [] {
         // Covers a negative value as well as a positive one. Planet 2 gets identifiers before and
         // after planet 5, so grouping by planet really does reorder them: 9001, 9002, 9003
         // becomes 9001, 9003, 9002.
         set_story_value(4711, 12);
         set_story_value(4712, -3);
         st_bAddNewAzonosito(2, 9001);
         st_bAddNewAzonosito(5, 9002);
         st_bAddNewAzonosito(2, 9003);
     }, story_keys},
};
// clang-format on

} // namespace

// Every keyword the export writes comes back through the reader; a value the export left out
// would come back as the cleared game's.
TEST_F(ScenarioExportTest, EveryKeywordSurvivesTheRoundTrip)
{
    // Has to precede the setters: they refer to planets 2, 4 and 5 and to fleet 3, which lie
    // within the 6 planets and 5 fleets built here.
    build_full_game(6, 5);
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pFelszin = uint8_t(1 + p % 8);
    // Entries left by an earlier test would otherwise be exported and recorded along with the ones
    // set here.
    StoryValueTable.count = 0;
    PlanetStoryIdTable.count = 0;
    for (const KeywordValue& k : keyword_values) k.set();
    std::vector<std::string> before;
    // A separate loop after all the setters, so the record shows the state as exported even if one
    // setter touches what another has set.
    for (const KeywordValue& k : keyword_values) before.push_back(k.get());
    const std::string text = scenario_text("Every keyword");

    // The reader runs after a new game's set-up: the game it reads into is an empty one.
    auto empty_game = [] {
        clear();
        ProgramMode = ProgramDifficulty = ProgramGalaxyShape = 0;
        // The loop variable is a pointer, so its own size says nothing about the array; 19
        // elements cover slots 0 to 18.
        for (auto* t : {CsaladtagElrabolvaKi, CsaladtagElrabolvaKiAltal}) std::memset(t, 0, 19 * sizeof *t);
        std::memset(BirodalomVisszaSzamlalas, 0, sizeof BirodalomVisszaSzamlalas);
        // The reset values from here on differ from those in keyword_values, for example fleet 1
        // against 3 and zoom 300 against 420.5, so a keyword that is not read back shows up.
        current_planet = AktPlanet = AktFleet = StarmapMode = 1;
        StarmapXStart = StarmapYStart = StarmapRotate = StarmapPitch = StarmapPlanetKering = 0;
        StarmapZoom = 300;
        ResearchTerulet = 3, ResearchMezo = 1, ResearchTalalmany = 33;
        ListPos = SelectedDesign = 0;
        // The story value table needs no reset here, because the reader drops its old contents
        // itself.
        PlanetStoryIdTable.count = 0;
    };
    empty_game();
    ASSERT_TRUE(read_scenario_text(text.data(), text.size(), false)) << scenario_error_text;
    for (size_t i = 0; i < std::size(keyword_values); ++i)
        EXPECT_EQ(keyword_values[i].get(), before[i]) << keyword_values[i].keyword;

    // And the whole state read back from its own export is the state again.
    const std::vector<uint8_t> once = state_test::whole_state();
    const std::string again = scenario_text("Every keyword");
    empty_game();
    ASSERT_TRUE(read_scenario_text(again.data(), again.size(), false)) << scenario_error_text;
    const std::vector<uint8_t> twice = state_test::whole_state();
    EXPECT_EQ(state_test::stream_difference(once, twice), "");
    // The fixture's clear() does not assign these counts, so the test empties the tables itself.
    StoryValueTable.count = 0;
    PlanetStoryIdTable.count = 0;
}

// A scenario that freezes the relations keeps the computer players from changing them; a new
// game forgets it.
TEST_F(ScenarioExportTest, FrozenRelationsKeyIsStoredAndForgottenByTheNextGame)
{
    ViszonyNemValtozhat = 0;
    // The keyword stands alone: its presence sets the flag to 1, with no value needed.
    const std::string text = "ViszonyNemValtozhat\r\n";
    ASSERT_TRUE(read_scenario_text(text.data(), text.size(), false)) << scenario_error_text;
    EXPECT_EQ(ViszonyNemValtozhat, 1);
    reset_diplomacy();
    EXPECT_EQ(ViszonyNemValtozhat, 0);
}
