/*
 * Exercises the design tables: how slots are handed out and freed, how a deletion spreads to
 * fleets, production lines and the designer's list, and how build time, comparison, counting and
 * template names are worked out. The tests begin with tables reset by the fixture, so an empire's
 * first design gets slot 1 and literal slot numbers work. Slot 0 names the shared scratch design.
 * The designer hook and the design names are global state, so the tests that change them put them
 * back.
 */
#include "tables_fixture.h"

#include "colony/design.h"
#include "gamestate/newgame.h"
#include "gamestate/research.h"
#include "base/screen_state.h"
#include "base/file.h"
#include "story/story.h"

#include <cstring>
#include <vector>

using namespace tables_test;

namespace {

using DesignsTest = TablesTest;

TEST_F(DesignsTest, FreedSlotIsReused)
{
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(make_design(2, {.tipus = 1}), i);
    delete_design(2, 3, 0, true);
    EXPECT_EQ(Tervek[2][3].tTipus, DESIGN_FREE_SLOT);
    EXPECT_EQ(new_design(2, 0), 3);
    // An original owner of 0 is replaced by the empire's PlayerFaj, while the 7 passed below is
    // stored unchanged.
    EXPECT_EQ(Tervek[2][3].tEredetiTulaj, PlayerFaj[2]);
    Tervek[2][3].tTipus = 1; // the caller sets the hull
    EXPECT_EQ(new_design(2, 7), 5);
    EXPECT_EQ(Tervek[2][5].tEredetiTulaj, 7);
}

TEST_F(DesignsTest, CapacityStaysWithinTenOfTheCount)
{
    // With at most 10 spare slots, 35 designs make the table grow several times. The price repeats
    // the slot number, so a lost or shifted record shows up in the last loop.
    for (int i = 1; i <= 35; ++i) {
        make_design(4, {.tipus = 1, .ar = i});
        ASSERT_GE(DesignCapacity[4], DesignCount[4]);
        ASSERT_LE(DesignCapacity[4], DesignCount[4] + 10);
    }
    for (int i = 1; i <= 35; ++i) ASSERT_EQ(Tervek[4][i].tAr, i) << "kept across growth";
}

TEST_F(DesignsTest, DeletingADesignTakesItsUpgradesAndEmptyFleets)
{
    int base = make_design(2, {.tipus = 1, .hp = 1});
    int old = make_design(2, {.tipus = 1, .hp = 1});
    int other = make_design(2, {.tipus = 1, .hp = 1});
    Tervek[2][old].tUpgradeMire = base;
    int a = create_fleet("A", 2, 0, 0, 0, 0);
    int b = create_fleet("B", 2, 0, 0, 0, 0);
    add_ship_entry(a, base);
    add_ship_entry(a, old);
    add_ship_entry(b, other);
    add_ship_entry(b, base);
    // Ships of an upgrade count for its base: two built as base and one as old, which is linked to
    // it, give 3.
    EXPECT_EQ(count_design_units(2, 0, base), 3);
    // Fleet 0 means the whole empire. Fleet a loses base and old and is deleted as empty, while b
    // keeps its ship of the unrelated design.
    delete_design(2, base, 0, false);
    EXPECT_FALSE(fleet_in_use(a));
    EXPECT_TRUE(fleet_in_use(b));
    EXPECT_EQ(Flottak[b].fShips, 1);
    EXPECT_NE(Tervek[2][base].tTipus, DESIGN_FREE_SLOT) << "slot kept without free_slot";
}

// The designer's list follows the local empire's designs while the designer is idle (shown,
// browsing, no question open): a deleted design leaves it, a developed hull's new design
// joins it and the designer goes on showing what it showed. A busy designer's list stays as
// it is until the designer is done.
TEST_F(DesignsTest, TheIdleDesignerListFollowsDeletedAndNewDesigns)
{
    static bool busy = false;
    struct Case {
        const char* why;
        bool busy;
        bool deleted_listed;         // the deleted design still in the list
        bool new_listed;             // the developed hull's design in the list
        bool shows_the_shown_design; // the selection stays on the design it showed
    } cases[] = {
        {"idle", false, false, true, true},
        {"editing or asking", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_galaxy();
        std::memset(Talalmanyok, 0, sizeof Talalmanyok);
        Talalmanyok[5].design_flag = 1; // the destroyer hull (class 5) brings its design
        const int gone = make_design(EN, {.tipus = 1});
        const int shown = make_design(EN, {.tipus = 1});
        // Hull 9 sorts behind the new design's hull 5, so an insertion moves the shown design down
        // and ListPos has to move with it.
        Tervek[EN][gone].tAlap = Tervek[EN][shown].tAlap = 9; // listed after a destroyer
        current_screen = SCREEN_DESIGN;
        busy = c.busy;
        designer_busy_hook = [] { return busy; };
        // Both cases collect the starting list as idle; the case's own state applies once the
        // selection is made.
        busy = false;
        collect_local_designs();
        ListPos = find_design_in_list(shown);
        SelectedDesign = shown;
        busy = c.busy;

        invention_developed(EN, 5);
        // Nothing has been freed yet, so the new design is in the last slot.
        const int made = DesignCount[EN];
        ASSERT_EQ(Tervek[EN][made].tAlap, 5) << "the hull's default design is made";
        EXPECT_EQ(find_design_in_list(made) != 0, c.new_listed);
        EXPECT_EQ(SelectedDesign == shown && ListDesigns[static_cast<size_t>(ListPos)] == shown,
                  c.shows_the_shown_design);
        delete_design(EN, gone, 0, true);
        EXPECT_EQ(find_design_in_list(gone) != 0, c.deleted_listed);
        designer_busy_hook = nullptr;
        current_screen = 0;
    }
}

TEST_F(DesignsTest, DeletingInOneFleetLeavesQueuesAndOtherFleets)
{
    int d = make_design(2, {.tipus = 1, .hp = 1});
    int keep = make_design(2, {.tipus = 1, .hp = 1});
    int a = create_fleet("A", 2, 0, 0, 0, 0);
    int b = create_fleet("B", 2, 0, 0, 0, 0);
    add_ship_entry(a, d);
    add_ship_entry(a, keep);
    add_ship_entry(b, d);
    Bolygok[1].pTulaj = 2;
    Bolygok[1].gyartas = default_production_block();
    Bolygok[1].gyartas.terv[0][0] = static_cast<int16_t>(d);
    // A fleet number narrows the deletion to that fleet. The design is still used in b and in the
    // queue, so its slot stays taken although free_slot is true.
    delete_design(2, d, a, true);
    EXPECT_EQ(Flottak[a].fShips, 1);
    EXPECT_EQ(Flottak[b].fShips, 1);
    EXPECT_EQ(Bolygok[1].gyartas.terv[0][0], d);
    EXPECT_NE(Tervek[2][d].tTipus, DESIGN_FREE_SLOT);
}

TEST_F(DesignsTest, QueuedDesignLeavesEveryPlaceOfTheLine)
{
    int x = make_design(2, {.tipus = 1});
    int y = make_design(2, {.tipus = 1});
    Tervek[2][y].tGyartasIdo = 777;
    Bolygok[1].pTulaj = 2;
    // Removing x closes the gaps and moves the freed identities to the back. In the first case y x
    // y x becomes y y, quantities 10 and 12 stay with their items, and identities 1 2 3 4 become 1
    // 3 2 4; the head is unchanged, so the time stays 55. In the second, y reaches the head and
    // its design supplies the time, 777. In the third the line is empty and the time is 0.
    struct Case {
        int16_t line[4];
        int16_t expected[4];
        uint8_t expected_qty[4];
        uint8_t expected_ids[4];
        int32_t expected_time;
    } cases[] = {
        {{int16_t(y), int16_t(x), int16_t(y), int16_t(x)},
         {int16_t(y), int16_t(y), 0, 0},
         {10, 12, 0, 0},
         {1, 3, 2, 4},
         55},
        {{int16_t(x), int16_t(x), int16_t(y), 0}, {int16_t(y), 0, 0, 0}, {12, 13, 0, 0}, {3, 4, 1, 2}, 777},
        {{int16_t(x), 0, 0, 0}, {0, 0, 0, 0}, {11, 12, 13, 0}, {2, 3, 4, 1}, 0},
    };
    for (const auto& c : cases) {
        BolygoGyartasTipus& g = Bolygok[1].gyartas;
        g = default_production_block();
        std::memcpy(g.terv[1], c.line, sizeof c.line);
        for (int k = 0; k < 4; ++k) g.mennyiseg[1][k] = static_cast<uint8_t>(10 + k);
        g.ido[1] = 55;
        g.kesz[1] = 3;
        delete_design(2, x, 0, false);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(g.terv[1][k], c.expected[k]) << "place " << k;
            EXPECT_EQ(g.mennyiseg[1][k], c.expected_qty[k]) << "place " << k;
            EXPECT_EQ(g.azonosito[1][k], c.expected_ids[k]) << "identity travels with its item, place " << k;
        }
        EXPECT_EQ(g.ido[1], c.expected_time);
        // Progress belongs to the item at the head: it stays 3 with that item and restarts at 0
        // when the head changes.
        EXPECT_EQ(g.kesz[1], c.expected_time == 55 ? 3 : 0);
    }
}

TEST_F(DesignsTest, BuildTimeByDivisor)
{
    // At a price of 300 a fighter takes 300 / 10 = 30 and another ship 300 / 2 = 150. Story ids
    // 1701, 2000 and 2999 give 0, the last even for a fighter, whereas 2300, 2310, 2345 and 3000
    // are timed like ordinary designs.
    struct Case {
        uint8_t fighter;
        int32_t story_id;
        int expected;
    } cases[] = {{1, 0, 30},     {0, 0, 150},    {0, 2000, 0},   {0, 1701, 0}, {0, 2300, 150},
                 {0, 2345, 150}, {0, 2310, 150}, {0, 3000, 150}, {1, 2999, 0}};
    for (const auto& c : cases) {
        int d = make_design(2, {.tipus = 1, .fighter = c.fighter, .ar = 300});
        Tervek[2][d].tStoryId = c.story_id;
        EXPECT_EQ(design_build_time(2, d), c.expected) << "story id " << c.story_id;
    }
}

TEST_F(DesignsTest, OpeningStoryHalvesTheDivisorOfTheLocalHullFive)
{
    int d = make_design(1, {.tipus = 1, .ar = 300});
    Tervek[1][d].tAlap = 5;
    Tervek[1][d].tEredetiTulaj = static_cast<int16_t>(EN);
    StoryAdat.DestroyerBuildFlag = 1;
    // With the flag set the result is 300 / 0.5 = 600; once it is cleared the usual divisor 2
    // gives 150.
    EXPECT_EQ(design_build_time(1, d), 600);
    StoryAdat.DestroyerBuildFlag = 0;
    EXPECT_EQ(design_build_time(1, d), 150);
}

TEST_F(DesignsTest, CompareLooksAtHullAndUsedSlotsOnly)
{
    int a = make_design(2, {.tipus = 1});
    Tervek[2][a].tAlap = 7;
    Tervek[2][a].tHanyPod = 2;
    Tervek[2][a].tPodTalalmany[1] = 57;
    Tervek[2][a].tPodDarab[1] = 1;
    copy_design(2, a, 0);
    std::strcpy(ScratchDesign.tNev, "Other");
    // Slot 5 lies beyond the two used slots, so this difference, like the name and the strength,
    // must not count.
    ScratchDesign.tPodTalalmany[5] = 99;
    ScratchDesign.tEro = 1000;
    EXPECT_TRUE(compare_design_slots(2, a, 0));
    EXPECT_TRUE(compare_design_with_slot(2, a, ScratchDesign));
    ScratchDesign.tPodDarab[2] = 1;
    EXPECT_FALSE(compare_design_slots(2, 0, a));
    EXPECT_FALSE(compare_design_slots(2, 0, -1)) << "both scratch";
    copy_design(2, 0, a);
    EXPECT_STREQ(Tervek[2][a].tNev, "Other");
}

TEST_F(DesignsTest, ClearKeepsNameTypeAndStatistics)
{
    int d = make_design(2, {.tipus = 2, .ero = 5, .ar = 10});
    TervTipus& t = Tervek[2][d];
    std::strcpy(t.tNev, "Tank");
    t.tUpgradeMire = 3;
    t.tPodTalalmany[4] = 50;
    t.tPodDarab[4] = 0;
    t.tPodTalalmany[2] = 51;
    t.tPodDarab[2] = 2;
    clear_unavailable_design_slots(2, d);
    EXPECT_EQ(t.tPodTalalmany[4], 0);
    EXPECT_EQ(t.tPodTalalmany[2], 51);
    clear_design(2, d);
    EXPECT_STREQ(t.tNev, "Tank");
    EXPECT_EQ(t.tTipus, 2);
    EXPECT_EQ(t.tEro, 5);
    EXPECT_EQ(t.tUpgradeMire, 0);
    EXPECT_EQ(t.tPodTalalmany[2], 0);
}

TEST_F(DesignsTest, CountsAndCostsIncludeUnitsAndSpaceBases)
{
    int base = make_design(2, {.tipus = 1, .ar = 100});
    int tank = make_design(2, {.tipus = 2, .ero = 1, .hp = 1, .ar = 7});
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    add_ship_entry(f, base);
    Bolygok[2].pTulaj = 2;
    Bolygok[2].pSpBaseHany = 2;
    Bolygok[2].pSpBase[1] = static_cast<int16_t>(base);
    Bolygok[2].pSpBase[2] = static_cast<int16_t>(base);
    // A negative place is a planet: -2 puts the four units on planet 2.
    TankNew(-2, tank, 4);
    // One ship in the fleet plus two space bases make 3, which at 100 apiece cost 300; naming
    // fleet f leaves out the bases.
    EXPECT_EQ(count_design_units(2, 0, base), 3);
    EXPECT_EQ(count_design_units(2, f, base), 1);
    EXPECT_EQ(total_design_unit_cost(2, 0, base), 300);
    EXPECT_EQ(count_design_units(2, 0, tank), 4);
    EXPECT_EQ(total_design_unit_cost(2, 0, tank), 28);
    EXPECT_EQ(count_design_units(3, 0, base), 0) << "another empire's table";
}

TEST_F(DesignsTest, InvalidNumbersAreIgnored)
{
    EXPECT_EQ(design_record(0, 1), nullptr);
    EXPECT_EQ(design_record(19, 1), nullptr);
    EXPECT_EQ(design_record(2, 1), nullptr);
    EXPECT_EQ(design_record(2, 0), &ScratchDesign);
    delete_design(2, 5, 0, true);
    delete_design(2, -1, 0, true);
    EXPECT_EQ(new_design(0, 0), 0);
}

} // namespace

// The third number of a text line is the design number plus one: 42 names design 41 and 43 names
// design 42, while 1 sets empty_design_name.
TEST_F(DesignsTest, TemplateDesignNamesComeFromTheTextTableCutToTheirField)
{
    // An earlier table (another language) named design 41; the next one does not.
    ot2test::write_file("text/t.txt", "17 7 42 Wheeled tank\r\n");
    clear_text_table();
    load_text_table_file("t.txt");
    load_design_names();
    ot2test::write_file("text/t.txt", "17 7 1 Unnamed\r\n17 7 43 Destroyer of the Long Name Class\r\n");
    clear_text_table();
    load_text_table_file("t.txt");
    load_design_names();
    while (DesignCount[1] < 46) make_design(1, {.tipus = 1});
    copy_template_design(1, 42);
    EXPECT_STREQ(Tervek[1][42].tNev, "Destroyer of the Lon") << "20 characters";
    // Design 41 was named by the first table only. Loading the second has to bring back the
    // built-in name, or the earlier language would show through.
    copy_template_design(1, 41);
    EXPECT_STREQ(Tervek[1][41].tNev, "-Wheeled tank") << "no entry: the built-in name stays";
    EXPECT_STREQ(empty_design_name, "Unnamed");

    // Put the built-in names back for the tests that follow.
    ot2test::write_file("text/t.txt", "17 7 1 -NONE-\r\n17 7 43 -Fighter\r\n");
    clear_text_table();
    load_text_table_file("t.txt");
    load_design_names();
    clear_text_table();
}
