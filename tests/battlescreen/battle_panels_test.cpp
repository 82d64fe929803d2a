// The battle screen's two information panels: the summary in the star map's selection box and
// the ship view panel, their figures and texts for known ships, and that a frame draws the
// summary once.
#include "../gamestate/sample_folder.h"
#include "../spacebattle/battle_fixture.h"
#include "battle_frame_fixture.h"
#include "battlescreen/battle_panels.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "gamestate/fleets.h"
#include "base/vocab.h"
#include "starmap/planet_panel.h"

#include <algorithm>
#include <cstring>

using namespace battletest;

namespace {

// Our own wording of the panel texts, so that every expectation below reads plainly.
const char* const PANEL_TEXTS[29] = {
    "Retreat?", "Ours retreat", "Theirs retreat", "Auto", "%d selected", "Rookie", "Trained", "Veteran", "Elite",
    "Legend", "Worth %d %s", "Hull", "%d guns", "Worth %d", "Hull", "Battle", "Value", "Units", "Craft", "Aggression",
    "Design", "Class", "Owner", "Fleet", "Hull", "Shield", "Value", "Rank", "JAMMED",
};

// Clears the whole field and copies at most size - 1 characters, so the last byte stays zero.
// strncpy alone would leave a name that fills the field without its terminator; here such a name
// is cut instead.
void set_name(char* field, size_t size, const char* name)
{
    std::memset(field, 0, size);
    std::strncpy(field, name, size - 1);
}

// The part of a panel text that the tests compare as whole lists: place and wording. Colour and
// field length are left out and checked separately where they matter.
struct Seen {
    int x, y;
    std::string text;
    bool operator==(const Seen&) const = default;
};
// GoogleTest prints values through this operator, so a mismatch between two lists shows readable
// places and texts instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Seen& s) { return o << "(" << s.x << ", " << s.y << ") \"" << s.text << "\""; }

// Keeps the panel's own order, so comparing the result with an expected list also checks the order
// in which the texts were added.
std::vector<Seen> seen(const PanelTexts& p)
{
    std::vector<Seen> out;
    for (const PanelText& t : p.texts) out.push_back({t.x, t.y, t.text});
    return out;
}

// Sets up a running battle in slot 0 with three own ships against two of empire 2, with names and
// prices fixed so that every figure on the panels can be worked out by hand. The tests change
// damage, experience or selection and then read the panel's texts without drawing a frame.
class BattlePanels : public BattleWorld {
public:
    void SetUp() override
    {
        BattleWorld::SetUp();
        // The table's entries count from 1 and the array from 0: entry 11, for example, gets
        // PANEL_TEXTS[10], "Worth %d %s".
        for (int e = 1; e <= 29; ++e) TextTable[11][1][e] = PANEL_TEXTS[e - 1];
        // The empire names are global, so the old ones are kept here for TearDown to put back.
        saved_names[0] = empire_names[1], saved_names[1] = empire_names[2];
        empire_names[1] = "Sunward", empire_names[2] = "Korr";
        set_name(Talalmanyok[5].name, sizeof Talalmanyok[5].name, "Cruiser");
        set_name(Talalmanyok[17].name, sizeof Talalmanyok[17].name, "Laser");
        set_name(Talalmanyok[40].name, sizeof Talalmanyok[40].name, "Cloak");
        // Own ships: "Lancer", worth 5000, two parts of lasers and a part that is no weapon.
        TervTipus& own = Tervek[1][ship[1]];
        set_name(own.tNev, sizeof own.tNev, "Lancer");
        own.tAlapTalalmany = 5;
        own.tAr = 5000;
        own.tHanyPod = 3;
        // Only parts 2 and 3 are filled here: one item of type 40, the cloak, and two of type 17,
        // the laser. The single laser that the ship view test also expects is already in the
        // design.
        own.tPodTalalmany[2] = 40, own.tPodDarab[2] = 1;
        own.tPodTalalmany[3] = 17, own.tPodDarab[3] = 2;
        set_name(Tervek[2][ship[2]].tNev, sizeof Tervek[2][ship[2]].tNev, "Raider");
        const int mine_fleet = fleet(1, 3), their_fleet = fleet(2, 2);
        set_name(Flottak[mine_fleet].fNev, sizeof Flottak[mine_fleet].fNev, "Home Guard");
        ASSERT_EQ(start({mine_fleet, their_fleet}, 0, false), 0);
        SpaceBattle& b = space_battles[0];
        // Makes empire 1's ships the own ones; the panel shows rank and weapons for these and
        // withholds them for the other side.
        b.local_side = 1;
        current_battle = &b;
        current_battle_index = 0;
        // Sorts the entity indices by side, so that the tests need not know in which order the
        // battle placed its ships. The two counts are checked next because the tests index these
        // lists directly.
        for (int i = 0; i < b.entity_count; ++i) (b.entities[i].side == 1 ? mine : theirs).push_back(i);
        ASSERT_EQ(mine.size(), 3u);
        ASSERT_EQ(theirs.size(), 2u);
        clear_battle_selection(b);
    }
    // Undoes the changes to the globals first and leaves the base class's part for last, the
    // reverse of SetUp.
    void TearDown() override
    {
        clear_battle_selection(space_battles[0]);
        clear_text_table();
        empire_names[1] = saved_names[0], empire_names[2] = saved_names[1];
        current_battle = nullptr;
        // The slide test alters the flight in this global state, which must not carry over into
        // the next test.
        battle_scene = BattleSceneState{};
        BattleWorld::TearDown();
    }
    SpaceBattle& battle() { return space_battles[0]; }
    std::vector<int> mine, theirs;
    std::string saved_names[2];
};

// The figures follow from 300 hull points: damage 75 is 25%, and the 225 left divided by 15 give
// 15hp. A shield of 200 with 50 lost stands at 75%, and experience 20 falls into the Veteran range
// of 16 to 29. Rows are 16 pixels apart, the first one 10 below the panel's top at 34.
TEST_F(BattlePanels, TheShipViewNamesOneOwnShipWithItsFiguresAndWeapons)
{
    SpaceBattle& b = battle();
    BattleEntity& e = b.entities[static_cast<size_t>(mine[0])];
    ASSERT_EQ(e.hit_points, 20 * 15) << "hull points are 15 times the design's hit points";
    e.damage = 75;
    e.shield = 200, e.shield_damage = 50;
    e.experience = 20;
    toggle_entity_selection(b, mine[0]);
    const std::vector<Seen> expected = {
        {330, 44, "Design"}, {418, 44, "Lancer"},    {330, 60, "Class"}, {418, 60, "Cruiser"},
        {330, 76, "Owner"},  {418, 76, "Sunward"},   {330, 92, "Fleet"}, {418, 92, "Home Guard"},
        {330, 108, "Hull"},  {418, 108, "25%, 15hp"}, {330, 124, "Shield"}, {418, 124, "75%"},
        {330, 140, "Value"}, {418, 140, "5000"},      {330, 156, "Rank"}, {418, 156, "Veteran"},
        // Only the weapon parts, with their counts; the cloak is no weapon.
        {330, 172, "Laser"}, {580, 172, "1"},         {330, 188, "Laser"}, {580, 188, "2"},
    };
    EXPECT_EQ(seen(ship_view_panel(b, 320, 34, 1.0f)), expected);
    // Half slid in, the panel stands 175 pixels further right.
    EXPECT_EQ(ship_view_panel(b, 320, 34, 0.5f).texts.front().x, 505);
}

// Without damage 300 / 15 gives the design's full 20hp. Only the two values are searched for, so
// other rows may change without failing this test.
TEST_F(BattlePanels, TheShipViewOfAnUndamagedShipShowsNoDamageAndAllItsHitPoints)
{
    SpaceBattle& b = battle();
    toggle_entity_selection(b, mine[1]);
    const std::vector<Seen> got = seen(ship_view_panel(b, 320, 34, 1.0f));
    EXPECT_NE(std::find(got.begin(), got.end(), Seen{418, 108, "0%, 20hp"}), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), Seen{418, 124, "-"}), got.end()) << "no shield";
}

TEST_F(BattlePanels, AForeignShipShowsNoRankAndNoWeaponsAndNothingSelectedStartsHigher)
{
    SpaceBattle& b = battle();
    toggle_entity_selection(b, theirs[0]);
    const std::vector<Seen> foreign = seen(ship_view_panel(b, 320, 34, 1.0f));
    // The list ends at the value: no rank row and no weapon rows follow. The class is expected
    // empty, as SetUp gives the enemy design only a name, and the fleet still has the name it was
    // created with.
    const std::vector<Seen> expected_foreign = {
        {330, 44, "Design"}, {418, 44, "Raider"},   {330, 60, "Class"},  {418, 60, ""},
        {330, 76, "Owner"},  {418, 76, "Korr"},     {330, 92, "Fleet"},  {418, 92, "Fleet"},
        {330, 108, "Hull"},  {418, 108, "0%, 20hp"}, {330, 124, "Shield"}, {418, 124, "-"},
        {330, 140, "Value"}, {418, 140, "100"},
    };
    EXPECT_EQ(foreign, expected_foreign);
    clear_battle_selection(b);
    // With no selection the four naming rows drop out, so the hull row moves up from y 108 to 44.
    // Hull and shield stay blank, while the value reads 0.
    const std::vector<Seen> none = {
        {330, 44, "Hull"}, {418, 44, ""}, {330, 60, "Shield"}, {418, 60, ""}, {330, 76, "Value"}, {418, 76, "0"},
    };
    EXPECT_EQ(seen(ship_view_panel(b, 320, 34, 1.0f)), none);
}

TEST_F(BattlePanels, TheSummaryWithNothingSelectedGivesTheStrengthsPerUnit)
{
    SpaceBattle& b = battle();
    // Own 3 x 5000 = 15000 needs the K unit; the enemy's 2 x 100 then shows as 0K.
    const BattleSummaryPanel p = battle_summary_panel(b, 50, 424, 0);
    const std::vector<Seen> expected = {
        {50, 427, "Battle"}, {50, 438, "Value"}, {92, 438, "15K"}, {116, 438, "0K"}, {50, 447, "Units"},
        {92, 447, "3"},      {116, 447, "2"},    {50, 456, "Craft"}, {92, 456, "0"}, {116, 456, "0"},
        {50, 465, "Aggression"},
    };
    EXPECT_EQ(seen(p.texts), expected);
    // Texts 2 and 3 are the two strengths, own first; the colour tells the sides apart.
    EXPECT_EQ(p.texts.texts[2].colour, 41);
    EXPECT_EQ(p.texts.texts[3].colour, 42);
    // The slider and the health bar exclude each other here: the slider goes with an empty
    // selection, the bar with selected ships.
    EXPECT_TRUE(p.slider);
    EXPECT_FALSE(p.health_bar);
}

TEST_F(BattlePanels, TheSummaryOfASelectionNamesItAndRatesIt)
{
    SpaceBattle& b = battle();
    BattleEntity& e = b.entities[static_cast<size_t>(mine[0])];
    // Of 300 hull points 200 remain, which is what the bar must show. Experience 4 is the lowest
    // that counts as Trained.
    e.damage = 100;
    e.experience = 4;
    toggle_entity_selection(b, mine[0]);
    BattleSummaryPanel one = battle_summary_panel(b, 50, 424, 0);
    const std::vector<Seen> expected_one = {
        {50, 427, "Lancer"}, {50, 436, "Cruiser"}, {50, 447, "Sunward"}, {50, 456, "Worth 5000 Trained"}, {50, 465, "Hull"},
    };
    EXPECT_EQ(seen(one.texts), expected_one);
    EXPECT_FALSE(one.slider);
    ASSERT_TRUE(one.health_bar);
    EXPECT_EQ(one.bar_value, 200);
    EXPECT_EQ(one.bar_max, 300);
    EXPECT_EQ(one.bar_x, 94);

    toggle_entity_selection(b, mine[1]);
    toggle_entity_selection(b, mine[2]);
    const BattleSummaryPanel three = battle_summary_panel(b, 50, 424, 0);
    ASSERT_FALSE(three.texts.texts.empty());
    EXPECT_EQ(three.texts.texts[0].text, "3 selected");
    // Experience 4 + 0 + 0 over three ships: rank of 1.
    EXPECT_EQ(three.texts.texts[2].text, "Worth 15000 Rookie");
    // The bar adds up the whole selection: 200 + 300 + 300 left of 3 x 300.
    EXPECT_EQ(three.bar_value, 800);
    EXPECT_EQ(three.bar_max, 900);
}

// With the sample's wording every line of the summary fits its 19-character field, down to the
// longest rank after a selection worth millions: a longer text is cut at the panel's edge.
TEST_F(BattlePanels, TheSummaryLinesInTheSamplesWordingFitTheirField)
{
    {
        // The sample folder object lives only in this block, so it is gone again before the panel
        // is built.
        InSampleFolder sample;
        read_game_text_files();
    }
    SpaceBattle& b = battle();
    // Three ships at this price are worth 9999999 together, a seven-digit number that makes the
    // worth line long.
    Tervek[1][ship[1]].tAr = 3333333;
    // This name has exactly 19 characters, so it just fills the field.
    empire_names[1] = "Corvanti Federation";
    for (int i : mine) toggle_entity_selection(b, i);
    // One experience value from each rank's range; the rank word here only labels a failure.
    struct Case {
        int experience;
        const char* rank;
    } cases[] = {{0, "recruit"}, {10, "regular"}, {20, "veteran"}, {40, "elite"}, {60, "legend"}};
    for (const Case& c : cases) {
        // All selected ships get the same value, so the average per ship is that value too.
        for (int i : mine) b.entities[static_cast<size_t>(i)].experience = c.experience;
        const BattleSummaryPanel p = battle_summary_panel(b, 50, 424, 0);
        ASSERT_FALSE(p.texts.texts.empty()) << c.rank;
        for (const PanelText& t : p.texts.texts)
            EXPECT_LE(t.text.size(), size_t(t.length)) << c.rank << ": \"" << t.text << "\"";
    }
}

TEST_F(BattlePanels, ATranslatedTextWithItsPlaceholdersSwappedIsNoFormat)
{
    SpaceBattle& b = battle();
    // Entry 11 normally takes the number first and the rank second. Swapped, %s meets the number
    // 5000, which a plain printf call would misread as a pointer.
    TextTable[11][1][11] = "%s, worth %d";
    toggle_entity_selection(b, mine[0]);
    const BattleSummaryPanel p = battle_summary_panel(b, 50, 424, 0);
    // Guards the access to text 3 below.
    ASSERT_GE(p.texts.texts.size(), 4u);
    // A placeholder without a value of its kind stays as written; the value waits for the next.
    EXPECT_EQ(p.texts.texts[3].text, "%s, worth 5000");
}

TEST_F(BattlePanels, RanksFollowTheExperiencePerObject)
{
    // The rows sit on both sides of each limit: ranks begin at 0, 4, 16, 30 and 50, and a negative
    // experience gives a dash. The last row shows that the division drops the remainder, since 99
    // / 2 = 49 is still Elite.
    struct Row {
        int experience, count;
        const char* rank;
    } rows[] = {{-1, 1, "-"},          {0, 1, "Rookie"},  {3, 1, "Rookie"},  {4, 1, "Trained"}, {15, 1, "Trained"},
                {16, 1, "Veteran"},    {29, 1, "Veteran"}, {30, 1, "Elite"}, {49, 1, "Elite"},   {50, 1, "Legend"},
                {99, 2, "Elite"} /* 49 each */};
    for (const Row& r : rows) EXPECT_EQ(battle_rank_text(r.experience, r.count), r.rank) << r.experience << "/" << r.count;
}

TEST_F(BattlePanels, TheShipViewPanelIsUpOnlyWhileTheShipViewFlightRuns)
{
    float slide = -1;
    battle_scene.flight = BattleFlight{};
    EXPECT_FALSE(ship_view_panel_slide(slide));
    // On the way in the slide equals the flight's ease. On the way back it is 1 - ease, so the
    // same 0.25 gives 0.75 and the panel leaves as the flight progresses.
    battle_scene.flight.flying = 1, battle_scene.flight.ship_view = 1, battle_scene.flight.ease = 0.25f;
    ASSERT_TRUE(ship_view_panel_slide(slide));
    EXPECT_FLOAT_EQ(slide, 0.25f) << "sliding in";
    battle_scene.flight.returning = 1;
    ASSERT_TRUE(ship_view_panel_slide(slide));
    EXPECT_FLOAT_EQ(slide, 0.75f) << "sliding out";
}

class BattlePanelFrame : public BattleDrawWorld {};

// The star map's selection box draws the summary; the battle's own draw step must not draw it
// a second time beside it.
TEST_F(BattlePanelFrame, AFrameDrawsTheSummaryOnce)
{
    // This fixture does not derive from BattlePanels, so the test fills the text table itself and
    // clears it at the end.
    for (int e = 1; e <= 29; ++e) TextTable[11][1][e] = PANEL_TEXTS[e - 1];
    ASSERT_EQ(start({fleet(1, 3), fleet(2, 2)}, 0, false), 0);
    SpaceBattle& b = show_slot_zero();
    b.local_side = 1;
    clear_battle_selection(b);
    std::vector<PanelText> log;
    // While this pointer is set, panel texts are recorded in the local vector. It must be null
    // again before the vector goes out of scope.
    battle_panel_text_log = &log;
    draw_frames(1);
    // Taken between the two drawing calls, this count separates what the draw step wrote from what
    // the selection box writes next.
    const size_t by_draw_step = log.size();
    draw_selection_info_texts(50, 424, 0);
    battle_panel_text_log = nullptr;
    clear_text_table();
    EXPECT_EQ(by_draw_step, 0u) << "the draw step leaves the panels to the star map";
    // Two texts that appear once in an unselected summary are counted over the whole log; a second
    // drawing of the panel would double them.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const PanelText& t) { return t.text == "Battle"; }), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const PanelText& t) { return t.text == "Units"; }), 1);
}

} // namespace
