// The designer's rules: names of new and modified designs, the enabled buttons, slot counts and
// their auto-repeat, the list's scroll bar, and the guards against damaged designs.
#include "designscreen/designer.h"

#include "colony/design.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/strtab.h"
#include "base/vocab.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class DesignerRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The game comes first, because collect_local_designs builds the list from the designs
        // that exist by then.
        start_simulation({17, 4, 40});
        designer = DesignerState{};
        collect_local_designs();
    }
    void TearDown() override
    {
        designer = DesignerState{};
        leave_empty_game();
    }
    // A design of EN named `name` on the hull, its parts from the automatic fitting.
    static int add_design(const char* name, int hull = 5)
    {
        // The list is not refreshed here: a test that looks at the list or the selection calls
        // collect_local_designs afterwards. The caller gets the design's index in Tervek[EN].
        int d = new_design(EN, 0);
        TervTipus& r = Tervek[EN][d];
        r.tTipus = 1;
        r.tLathato = 1;
        r.tAlap = hull;
        r.tEredetiTulaj = PlayerFaj[EN];
        std::snprintf(r.tNev, sizeof r.tNev, "%s", name);
        return d;
    }
    static void remove_all_designs()
    {
        // The slots are marked free in place and DesignCount stays as it is, so code that walks
        // the designs has to skip free slots.
        for (int d = 1; d <= DesignCount[EN]; ++d) Tervek[EN][d].tTipus = DESIGN_FREE_SLOT;
        collect_local_designs();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the game starts and
    // ends inside the sample folder.
    InSampleFolder folder;
};

TEST_F(DesignerRules, NewDesignNamesTakeTheNextFreeNumber)
{
    // Only the three names added below may be in use, or the expected numbers would depend on the
    // designs the game starts with.
    remove_all_designs();
    add_design("Destroyer");
    add_design("Destroyer3");
    add_design("Interceptor Mk");
    // Destroyer and Destroyer3 are in use, so either base leads to 3 + 1 = 4. Scout2 becomes
    // Scout3 although no design has that name. Interceptor Mk is already 14 characters long, so a
    // digit would make 15 and the name comes back unchanged, even though it is taken.
    struct Case {
        const char* base;
        const char* expected;
        const char* why;
    } cases[] = {
        {"Destroyer", "Destroyer4", "the highest number in use plus one"},
        {"Destroyer3", "Destroyer4", "its own number is in use too"},
        {"Scout", "Scout", "no design begins with it: no number"},
        {"Scout2", "Scout3", "a numbered base counts up by itself"},
        {"Interceptor Mk", "Interceptor Mk", "the numbered form would pass 14 characters"},
        {"Hunter99999999999999", "Hunter99999999999999", "a long number is read in part and never overflows"},
    };
    for (const Case& c : cases) {
        char out[DESIGN_NAME_LENGTH + 1] = {};
        unique_design_name(EN, c.base, out);
        EXPECT_STREQ(out, c.expected) << c.why;
    }
}

TEST_F(DesignerRules, ModifyProposesTheNextVersion)
{
    // The number goes up only when a v or V stands right before it, and the new name has a small
    // v. Going from 9 to 10 adds a character: the name of 20 characters grows to 21 and fits,
    // while the one of 21 would need 22 and stays as it is.
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Hunter v2", "Hunter v3"},
        {"Hunter V9", "Hunter v10"},
        {"Hunterv41", "Hunterv42"},
        {"Hunter v0", "Hunter v0"},              // version 0 stays
        {"v2", "v2"},                            // the letter is the first character
        {"Hunter", "Hunter"},                    // no version
        {"Hunter 2", "Hunter 2"},                // no letter before the number
        {"Hunter v1234567890", "Hunter v1234567890"}, // more than 9 digits
        {"Twenty one chars xv9", "Twenty one chars xv10"}, // 21 characters fit exactly
        {"Twenty-one chars: xv9", "Twenty-one chars: xv9"}, // "v10" would pass the 21 characters
    };
    for (const Case& c : cases) {
        char out[DESIGN_NAME_LENGTH + 1] = {};
        next_version_name(c.name, out);
        EXPECT_STREQ(out, c.expected) << c.name;
    }
    // A name field without its terminator is read only up to its 21 characters.
    char full[DESIGN_NAME_LENGTH + 1];
    // All 22 bytes are filled, the one for the terminator too, so a reader that looks for a zero
    // would run past the array.
    std::memset(full, 'a', sizeof full);
    char out[DESIGN_NAME_LENGTH + 1] = {};
    next_version_name(full, out);
    EXPECT_EQ(std::strlen(out), DESIGN_NAME_LENGTH);
}

TEST_F(DesignerRules, ButtonsFollowTheListTheSelectionAndTheMode)
{
    // Gives the buttons as a text in which the first character is button 1; entry 0 of the array
    // is not used. Buttons 1 to 4 belong to the list and 5 to 8 to editing, so each mode darkens
    // the other's half.
    auto states = [](bool editing) {
        bool on[11];
        designer_button_states(editing, on);
        std::string s;
        for (int z = 1; z <= 8; ++z) s += on[z] ? '1' : '0';
        return s;
    };
    remove_all_designs();
    EXPECT_EQ(states(false), "10000000") << "empty list: only a new design";
    const int d = add_design("Plain");
    collect_local_designs();
    // The selection follows from ListPos when the list is collected, so the list is collected
    // again after the position changes.
    ListPos = 1;
    collect_local_designs();
    ASSERT_EQ(SelectedDesign, d);
    EXPECT_EQ(states(false), "11110000");
    Tervek[EN][d].tNemLehetModositani = 1;
    EXPECT_EQ(states(false), "10000000") << "a design that may not be changed";
    // Each lock is lifted before the next is tried, so that every expected row has a single cause.
    Tervek[EN][d].tNemLehetModositani = 0;
    // The fixed-hull mark sits on the hull's invention, not on the design. 5 is the hull
    // add_design uses by default.
    const int hull_invention = HullClass[5].unit_type;
    Talalmanyok[hull_invention].fixed_hull = 1;
    EXPECT_EQ(states(false), "10000000") << "a fixed hull";
    Talalmanyok[hull_invention].fixed_hull = 0;
    EXPECT_EQ(states(true), "00001111") << "editing";
}

TEST_F(DesignerRules, CountsStayWithinTheSlotAndThePart)
{
    clear_design(EN, -1);
    // fit_part and step_slot_count take no design and work on ScratchDesign, so its hull and race
    // must be set before they are called.
    ScratchDesign.tAlap = 5;
    ScratchDesign.tEredetiTulaj = PlayerFaj[EN];
    const int race = PlayerFaj[EN];
    // A slot that takes a developed part with a limit.
    int slot = 0, part = 0;
    // The search stops at the first match, as both loops also test part. A slot limit above 1 is
    // asked for because a slot for a single part would say little about counting.
    for (int s = 1; s <= count_hull_slots(race, 5) && !part; ++s)
        for (int p = 1; p <= INVENTIONS && !part; ++p)
            if (slot_allows_equipment(5, p, s, STATE_DEVELOPED, EN, race) && hull_slot_max_count(race, 5, s) > 1)
                slot = s, part = p;
    ASSERT_GT(part, 0) << "no developed part for the destroyer's slots";
    // The smaller of two limits holds: a slot for 4 with a part allowed twice gives 2. fit_part is
    // expected to fill the slot up to this number at once.
    const int most = std::min(hull_slot_max_count(race, 5, slot), int(Talalmanyok[part].most_per_slot));
    fit_part(slot, part);
    EXPECT_EQ(ScratchDesign.tPodTalalmany[slot], part);
    EXPECT_EQ(ScratchDesign.tPodDarab[slot], most);
    EXPECT_EQ(slot_largest_count(ScratchDesign, slot), most);
    step_slot_count(slot, +1);
    EXPECT_EQ(ScratchDesign.tPodDarab[slot], most) << "never past the largest count";
    // Two steps more than needed, so the last ones push against the floor of 0.
    for (int i = 0; i < most + 2; ++i) step_slot_count(slot, -1);
    EXPECT_EQ(ScratchDesign.tPodDarab[slot], 0) << "down to 0";
    EXPECT_EQ(ScratchDesign.tPodTalalmany[slot], part) << "the part stays until the design is finished";
    // Slot 0 and slots past the hull's count take nothing.
    const TervTipus before = ScratchDesign;
    // The valid slots run from 1 to the hull's count, so these are the nearest numbers outside on
    // either side. Comparing the whole record shows a stray write to any field.
    fit_part(0, part);
    fit_part(count_hull_slots(race, 5) + 1, part);
    step_slot_count(0, +1);
    EXPECT_EQ(std::memcmp(&before, &ScratchDesign, sizeof before), 0);
    // A held button changes the count on the first pass and from the eighth on.
    std::string fires;
    // Passes 2 to 7 are the pause that lets a short click change the count by just one.
    for (int pass = 1; pass <= 10; ++pass) fires += count_repeat_fires(pass) ? '1' : '0';
    EXPECT_EQ(fires, "1000000111");
}

TEST_F(DesignerRules, ScrollBarAndListFollowing)
{
    // Up to 15 designs fit on the page and need no thumb. Above that the expected heights equal
    // 3510 / count rounded down: 3510 / 16 = 219, 3510 / 30 = 117 and 3510 / 200 = 17.
    struct Thumb {
        int count, height;
    } thumbs[] = {{0, 0}, {15, 0}, {16, 219}, {30, 117}, {200, 17}};
    for (const Thumb& t : thumbs) EXPECT_EQ(list_thumb_height(t.count), t.height) << t.count;
    EXPECT_EQ(list_scroll_at(300, 15), 0) << "no scrolling with 15 designs";
    EXPECT_EQ(list_scroll_at(0, 40), 0) << "held at the top";
    // The largest scroll leaves the last 15 designs in view: 40 - 15 = 25.
    EXPECT_EQ(list_scroll_at(479, 40), 25) << "held at the bottom";
    // A position within the 15 visible rows leaves the scroll alone. Below them the scroll becomes
    // pos - 15, so 16 gives 1 and 30 gives 15; above them it becomes pos - 1, so 3 gives 2.
    // Position 0, nothing selected, gives 0 and not -1.
    struct Follow {
        int pos, scroll, expected;
    } follows[] = {{1, 0, 0}, {15, 0, 0}, {16, 0, 1}, {3, 5, 2}, {30, 5, 15}, {0, 0, 0}};
    for (const Follow& f : follows)
        EXPECT_EQ(scroll_following(f.pos, f.scroll), f.expected) << f.pos << " from " << f.scroll;
}

TEST_F(DesignerRules, DamagedDesignsShowNoHull)
{
    TervTipus d{};
    // Row 0 is the answer for a hull number that cannot be used as a table index, whether
    // negative, just past the end or huge.
    for (int hull : {0, -3, 25, 1000000}) {
        d.tAlap = hull;
        EXPECT_EQ(design_hull_row(&d), 0) << hull;
    }
    d.tAlap = 7;
    EXPECT_EQ(design_hull_row(&d), 7);
    EXPECT_EQ(design_hull_row(nullptr), 0);
    // A race outside 1 to 9 takes the local empire's race digit in the model's name.
    char name[32];
    float size = 0;
    // The local race is set to 3 so that the fallback can be recognised in the file name. The
    // valid race 6 further down must keep its own digit.
    PlayerFaj[EN] = 3;
    for (int race : {0, 10, -1, 300}) {
        ASSERT_TRUE(designer_hull_model(5, race, name, sizeof name, size));
        EXPECT_STREQ(name, "romb3_2.xvb") << race;
    }
    ASSERT_TRUE(designer_hull_model(8, 6, name, sizeof name, size));
    EXPECT_STREQ(name, "freg6_2hvy.xvb");
    // Without a usable hull there is no model, and the function reports that by returning false.
    EXPECT_FALSE(designer_hull_model(0, 1, name, sizeof name, size));
    EXPECT_FALSE(designer_hull_model(25, 1, name, sizeof name, size));
    // An empty list selects nothing.
    remove_all_designs();
    // Selecting the first design of an empty list must not leave position 1 behind, which would
    // point at a row that does not exist.
    select_first_design();
    collect_local_designs();
    EXPECT_EQ(SelectedDesign, 0);
    EXPECT_EQ(ListPos, 0);
}

// The slot kinds' built-in names lack their first letter; the texts read at start-up give
// them whole, also to a game loaded without a new game before it.
TEST_F(DesignerRules, TheStartUpTextsNameTheSlotKinds)
{
    // SlotKind is global and outlives this test, so its rows are saved here and copied back at the
    // end.
    SlotKindRecord saved[SLOT_KIND_ROWS];
    std::memcpy(saved, SlotKind, sizeof saved);
    // Rows are found by id, not by index. An unknown id falls back to row 0, so the reference is
    // valid in either case.
    auto row = [](int id) -> SlotKindRecord& {
        for (SlotKindRecord& r : SlotKind)
            if (r.id == id) return r;
        return SlotKind[0];
    };
    // The names are damaged on purpose first; otherwise the test could pass on whole names left by
    // an earlier start in the same process.
    std::snprintf(row(7).name, sizeof row(7).name, "-asers");
    std::snprintf(row(57).name, sizeof row(57).name, "-anktower pod");
    load_game_texts();
    EXPECT_STREQ(row(7).name, "Lasers");
    EXPECT_STREQ(row(57).name, "Tanktower pod") << "ids above 50 from the second section";
    std::memcpy(SlotKind, saved, sizeof saved);
    // The text tables are shared by the tests of this program too, so what load_game_texts read is
    // cleared and the static lists are loaded again.
    clear_text_table();
    clear_string_table();
    load_static_text_lists();
}

} // namespace
