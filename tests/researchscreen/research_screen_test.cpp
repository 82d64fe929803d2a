// The research screen's rules without its scene: the commands it queues, the keys, the
// category ring and wheel, the list rows and figures, the press animation, the models it
// picks, and the mask picture of the sample folder under its buttons.
#include "../starmap/sent_commands.h"
#include "test_support.h"

#include "researchscreen/research_screen.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/models.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/invention_table.h"
#include "gamestate/research.h"
#include "platform/display.h"
#include "platform/events.h"
#include "base/file.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

using starmap_test::clear_sent;
using starmap_test::Sent;
using starmap_test::sent_commands;

namespace {

class ResearchScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EN = 1;
        PlayerFaj[1] = 3;
        game_running = 1;
        multiplayer_game = 0;
        init_scenedit = 0;
        current_screen = SCREEN_RESEARCH;
        screen_change_pending = 0;
        for (int n = 1; n <= INVENTIONS; ++n) {
            InventionRecord& r = Talalmanyok[n];
            r = InventionRecord{};
            std::snprintf(r.name, sizeof r.name, "Invention %d", n);
            r.rProjectAllapot[1] = STATE_UNAVAILABLE;
            r.research_time = 1000;
            r.money_cost = 5000;
        }
        std::memset(LaborSzint, 0, sizeof LaborSzint);
        ResearchAktFejlesztett[1] = 0;
        KutatasSurgos[1] = 0;
        research_command_pending = 0;
        category_list_position[0] = 0;
        for (int c = 1; c <= RESEARCH_CATEGORIES; ++c) category_list_position[c] = 1;
        ResearchTerulet = 3, ResearchMezo = 1, ResearchTalalmany = 33;
        wheel_front_category = 3;
        research_screen = ResearchScreenState{};
        restore_category_wheel();
        research_screen.ring_index = research_ring_index(3);
        mouse_button_down = mouse_buttons_changed = 0;
        clear_sent();
    }
    void TearDown() override
    {
        clear_sent();
        current_screen = 0;
        game_running = 0;
        init_scenedit = 0;
    }
    void state(int n, int s) { Talalmanyok[n].rProjectAllapot[1] = uint8_t(s); }
    void select(int n)
    {
        ResearchTalalmany = n;
        ResearchTerulet = (n - 1) / 16 + 1;
        ResearchMezo = n - (ResearchTerulet - 1) * 16;
    }
    std::vector<int> sent_types()
    {
        std::vector<int> out;
        for (const Sent& s : sent_commands()) out.push_back(s.type);
        return out;
    }
    void click_zone(int zone)
    {
        clicked_zone = zone + 30;
        mouse_released = 0;
        run_research_screen();
    }
};

} // namespace

TEST_F(ResearchScreenTest, StartAndStopQueueTheirCommandsOnce)
{
    state(40, STATE_AVAILABLE);
    Talalmanyok[40].lab_levels[1] = 4;
    select(40);
    click_zone(1);
    EXPECT_TRUE(sent_commands().empty()) << "levels beyond the empire's: nothing";
    EXPECT_EQ(research_command_pending, 0);

    init_scenedit = 1;
    click_zone(1);
    ASSERT_EQ(sent_commands().size(), 1u) << "\"scenedit\" passes the levels";
    EXPECT_EQ(sent_commands()[0].type, CMD_RESEARCH_START);
    EXPECT_EQ(sent_commands()[0].fields, std::vector<int32_t>{40});
    EXPECT_EQ(research_command_pending, 1);
    EXPECT_EQ(research_screen.pressed_button, START_STOP_BUTTON);
    click_zone(1);
    research_screen_key(platform::VK_RETURN, 0, true);
    EXPECT_EQ(sent_commands().size(), 1u) << "a pending one blocks the next";

    // The tick ran it: the stop names the invention in progress, whatever is selected.
    clear_sent();
    init_scenedit = 0;
    research_command_pending = 0;
    ResearchAktFejlesztett[1] = 40;
    state(40, STATE_IN_PROGRESS);
    state(50, STATE_AVAILABLE);
    select(50);
    research_screen_key(0, 0, false);
    research_screen_key(platform::VK_RETURN, 0, true);
    ASSERT_EQ(sent_commands().size(), 1u);
    EXPECT_EQ(sent_commands()[0].type, CMD_RESEARCH_STOP);
    EXPECT_EQ(sent_commands()[0].fields, std::vector<int32_t>{40});
}

TEST_F(ResearchScreenTest, NoSelectionStartsNothing)
{
    state(33, STATE_AVAILABLE);
    ResearchMezo = -1;
    ResearchTalalmany = 0;
    EXPECT_FALSE(research_start_allowed());
    click_zone(1);
    EXPECT_TRUE(sent_commands().empty());
}

TEST_F(ResearchScreenTest, DoubleMoneyTwiceQueuesTwoSwitches)
{
    click_zone(4);
    click_zone(4);
    EXPECT_EQ(sent_types(), (std::vector<int>{CMD_RESEARCH_URGENT, CMD_RESEARCH_URGENT}));
    EXPECT_EQ(research_screen.double_money_shown, 0) << "the switch shows the last state";
    research_command_pending = 1;
    click_zone(4);
    research_screen_key('D', 0, true);
    EXPECT_EQ(sent_commands().size(), 2u) << "ignored while a start or stop is pending";
}

TEST_F(ResearchScreenTest, PageKeysWalkTheCategoryRing)
{
    struct Case {
        int from, key, to;
    } cases[] = {
        {8, platform::VK_NEXT, 10}, {10, platform::VK_PRIOR, 8}, {10, platform::VK_NEXT, 11},
        {3, platform::VK_PRIOR, 11}, {12, platform::VK_NEXT, 6}, {1, platform::VK_NEXT, 5},
    };
    for (const Case& c : cases) {
        ResearchTerulet = c.from;
        research_screen.ring_index = research_ring_index(c.from);
        research_screen_key(c.key, 0, true);
        EXPECT_EQ(ResearchTerulet, c.to) << "from " << c.from;
    }
    research_command_pending = 1;
    research_screen_key(platform::VK_NEXT, 0, true);
    EXPECT_EQ(ResearchTerulet, 5) << "no category change while a command is pending";
}

TEST_F(ResearchScreenTest, WheelTurnsTowardsTheChosenCategory)
{
    struct Case {
        int category, target;
        bool backwards;
        int button;
    } cases[] = {
        {2, 40, true, 102},  // position 1: four steps on, turning backwards by 10 frames
        {5, 20, false, 104}, // position 3: forwards by 20 frames
        {1, 10, false, 105}, // position 4
        {4, 30, true, 103},  // position 2
        {3, 0, false, 100},  // at the front already
    };
    for (const Case& c : cases) {
        restore_category_wheel();
        research_screen.wheel_target = 0;
        select_research_category(c.category);
        EXPECT_EQ(research_screen.wheel_target, c.target) << c.category;
        EXPECT_EQ(research_screen.wheel_backwards, c.backwards) << c.category;
        EXPECT_EQ(research_screen.wheel[0].category, c.category) << "at the front";
        EXPECT_EQ(research_screen.pressed_button, c.button) << c.category;
        // The mask colour stays with the position: the front is 9.
        EXPECT_EQ(research_zone_mask_colour(research_category_zone(c.category)), 9) << c.category;
    }
    // Turning backwards from 0 by two frames wraps to 48.
    restore_category_wheel();
    research_screen.wheel_value = 0, research_screen.wheel_target = 0;
    select_research_category(2);
    research_screen.button_ready = 1, research_screen.press_depth = 0, research_screen.model_phase = 0;
    step_research_wheel();
    EXPECT_EQ(research_screen.wheel_value, 48);
}

TEST_F(ResearchScreenTest, ArrowKeysMoveToShownInventions)
{
    ResearchTerulet = 3;
    for (int k : {1, 3, 8, 9, 16}) state(32 + k, STATE_AVAILABLE);
    struct Case {
        int from, key, to;
    } cases[] = {
        {8, platform::VK_RIGHT, 16}, {1, platform::VK_RIGHT, 9}, {3, platform::VK_RIGHT, 3},
        {9, platform::VK_LEFT, 1},   {16, platform::VK_LEFT, 8}, {1, platform::VK_UP, 1},
        {3, platform::VK_UP, 1},     {3, platform::VK_DOWN, 8},  {16, platform::VK_DOWN, 16},
    };
    for (const Case& c : cases) {
        ResearchMezo = c.from;
        ResearchTalalmany = 32 + c.from;
        research_screen_key(c.key, 0, true);
        EXPECT_EQ(ResearchMezo, c.to) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(ResearchTalalmany, 32 + c.to);
    }
    ResearchMezo = -1;
    research_screen_key(platform::VK_DOWN, 0, true);
    EXPECT_EQ(ResearchMezo, -1) << "a category without shown inventions does not move";
}

TEST_F(ResearchScreenTest, ListRowsAndFigures)
{
    const std::string name = "Invention 20    "; // padded to 16
    struct Case {
        int progress;
        std::string row;
    } rows[] = {
        {0, name + "    "},  {10, name + "  1%"}, {990, name + " 99%"},
        {1000, name + "    "}, {5, name + "  1%"}, {4, name + "    "},
    };
    PlayerFaj[1] = 2; // time factor 1
    for (const Case& r : rows) {
        Talalmanyok[20].rKutatasAktIdo[1] = r.progress;
        EXPECT_EQ(research_row_text(20), r.row) << r.progress;
    }
    Talalmanyok[20].rKutatasAktIdo[1] = 0;
    Talalmanyok[20].lab_levels[1] = 2;
    LaborSzint[1][1] = 12; // surplus 10: speed 3
    ResearchFigure plain = research_figures(20);
    EXPECT_EQ(plain.days, 1000 / 3 / 50);
    EXPECT_EQ(plain.cost, 5000);
    KutatasSurgos[1] = 1;
    ResearchFigure urgent = research_figures(20);
    EXPECT_EQ(urgent.days, 1000 / 6 / 50) << "double money: double speed";
    EXPECT_EQ(urgent.cost, 10000) << "and double cost";
    // Both days lines end with the number: no percent sign follows the days.
    for (int entry : {4, 5}) EXPECT_EQ(research_days_line(entry, 140), get_text(4, 2, entry) + ": 140") << entry;
}

TEST_F(ResearchScreenTest, PressShowsDepthsSevenTenThreeZero)
{
    research_screen.pressed_button = START_STOP_BUTTON;
    research_screen.press_requested = 1;
    research_screen.button_ready = 0;
    std::vector<int> depths;
    for (int f = 0; f < 5; ++f) depths.push_back(step_research_press());
    EXPECT_EQ(depths, (std::vector<int>{7, 10, 3, 0, 0}));
    EXPECT_EQ(research_screen.button_ready, 1);
}

TEST_F(ResearchScreenTest, RaceDigitNamesTheHullModels)
{
    std::string folder;
    EXPECT_EQ(invention_slot_model(1, 5, &folder), "romb31.xvb");
    EXPECT_EQ(folder, "spacewar/");
    EXPECT_EQ(invention_slot_model(1, 11, nullptr), "flag31.xvb");
    EXPECT_EQ(invention_slot_model(1, 12, nullptr), "fenkt.xvb") << "no race digit";
    EXPECT_EQ(invention_slot_model(1, 1, &folder), "vad1.xvb");
    EXPECT_EQ(folder, "talalmanyok/");
    EXPECT_EQ(invention_slot_model(11, 1, &folder), "gepagyuv0.xvb") << "a mine without its own model";
    EXPECT_EQ(folder, "colony/");
    EXPECT_EQ(invention_slot_model(3, 6, nullptr), "") << "an empty slot";
}

TEST_F(ResearchScreenTest, BuildingInventionsShowTheirBuildingsModel)
{
    // The building kinds a new game takes from the template table.
    for (int n : {82, 113}) Talalmanyok[n].building_type = TemplateInventions[n].building_type;
    std::string folder;
    EXPECT_EQ(invention_slot_model(6, 2, &folder), "klv0.xvb") << "invention 82, building kind 2";
    EXPECT_EQ(folder, "colony/");
    EXPECT_EQ(invention_slot_model(8, 1, &folder), "a1full.xvb") << "a turret shows its complete model";
    EXPECT_EQ(folder, "colony/");
}

TEST_F(ResearchScreenTest, TheCentreOfEachMaskKeyPicksItsButton)
{
    const std::string raw = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/screen/RESE_MSK.RAW");
    ASSERT_EQ(raw.size(), 800u + 640 * 480);
    std::map<int, std::pair<long, long>> sum;
    std::map<int, long> count;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int k = uint8_t(raw[800 + size_t(y) * 640 + size_t(x)]);
            if (k == 0) continue;
            sum[k].first += x, sum[k].second += y, ++count[k];
        }
    std::vector<int> keys;
    for (const auto& [k, n] : count) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    // Where each button stands: the start/stop and the switch by their zones, the categories
    // of the table by their marker points, the wheel's front at its marker point.
    std::map<int, std::pair<int, int>> at = {{17, {50, 286}}, {18, {46, 361}}, {6, {492, 370}}, {10, {493, 456}},
                                             {8, {536, 414}}, {7, {448, 409}},  {14, {150, 370}}, {15, {150, 458}},
                                             {13, {320, 411}}, {9, {322, 353}}};
    for (const auto& [k, n] : count) {
        const int cx = int(sum[k].first / n), cy = int(sum[k].second / n);
        EXPECT_EQ(uint8_t(raw[800 + size_t(cy) * 640 + size_t(cx)]), k) << "the centre of key " << k;
        // The zone that the key selects.
        int zone = 0;
        for (int z = 1; z <= 16; ++z)
            if (research_zone_mask_colour(z) == k) zone = z;
        EXPECT_NE(zone, 0) << "key " << k << " picks a zone";
        if (at.count(k)) {
            EXPECT_NEAR(cx, at[k].first, 3) << "key " << k;
            EXPECT_NEAR(cy, at[k].second, 3) << "key " << k;
        }
    }
}

// Entering builds the scene from the sample folder on a software display: the wheel stands as
// the loaded game left it, and remembered positions move on to shown inventions.
// The start button shows "-----" for a developed invention, one not yet in reach and one whose
// levels the laboratories lack; the screen tells these apart only by the list's colours and the
// needed levels' colour. The sample's descriptions, under every invention, say what those
// colours mean, and never ask for a research the button may refuse.
TEST(ResearchSampleTexts, EveryDescriptionSaysWhatTheColoursMean)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    choose_language("none");
    open_data_archives();
    read_research_info_text();
    close_data_archives();
    ASSERT_EQ(chdir(cwd), 0);
    const struct {
        int invention;
        const char* line1;
    } named[] = {{1, "Fighter (hulls): a hull that ship designs are built on."},
                 {33, "Radar array (electronics): a part that ship designs carry."},
                 {82, "Small house (population): a building for the colonies."}};
    for (const auto& c : named) EXPECT_STREQ(ResearchInfoText[c.invention][0], c.line1);
    for (int n = 1; n <= RESEARCH_INFO_INVENTIONS; ++n) {
        EXPECT_STREQ(ResearchInfoText[n][1], "Lists: white is developed, grey open to research, dark out of reach.") << n;
        EXPECT_STREQ(ResearchInfoText[n][2], "A needed level shown grey at the left is above our laboratories'.") << n;
    }
}

TEST_F(ResearchScreenTest, EnteringRestoresTheWheelAndTheListPositions)
{
    ot2test::TempDir dir;
    std::filesystem::current_path(dir.path());
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    clip_rect = ClipRect{0, 639, 0, 479};
    apply_clip_viewport();
    create_root_scene();
    for (const char* name : {"vector", "textures", "screen"})
        std::filesystem::create_symlink(std::string(OT2_SAMPLE_DIR) + "/" + name, name);
    screen_transitions_enabled = 0;
    for (int k : {5, 9, 12}) state(64 + k, STATE_AVAILABLE); // category 5
    state(40, STATE_AVAILABLE);                               // category 3, position 8
    wheel_front_category = 5;
    category_list_position[5] = 6; // 6 is not shown: on to 9
    category_list_position[3] = 8;
    category_list_position[4] = 2; // nothing shown in category 4
    ResearchTerulet = 5, ResearchMezo = 6, ResearchTalalmany = 70;
    enter_research_screen();
    EXPECT_EQ(research_screen.wheel[0].category, 5) << "the loaded game's front category";
    EXPECT_EQ(research_screen.wheel_target, 20) << "turned to it from the starting wheel";
    EXPECT_EQ(category_list_position[5], 9);
    EXPECT_EQ(category_list_position[3], 8);
    EXPECT_EQ(category_list_position[4], -1);
    EXPECT_EQ(ResearchMezo, 9);
    EXPECT_TRUE(research_screen.screen_opened) << "no opening animation when the option is off";
    EXPECT_EQ(research_command_pending, 0);
    int loaded = 0;
    for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) loaded += research_screen.slots[k].loaded;
    EXPECT_EQ(loaded, 11) << "the models of category 5's named positions (7 and 4)";
    draw_research_screen();
    end_scene();
    release_invention_models();
    free_model_cache();
    release_display_objects(1);
    std::filesystem::current_path(OT2_SAMPLE_DIR);
}

namespace {

// The research screen entered on a software display with the sample folder's models.
class ResearchConsoleTest : public ResearchScreenTest {
protected:
    void SetUp() override
    {
        ResearchScreenTest::SetUp();
        std::filesystem::current_path(dir_.path());
        ASSERT_TRUE(set_display_mode(640, 480, 32));
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        create_root_scene();
        for (const char* name : {"vector", "textures", "screen"})
            std::filesystem::create_symlink(std::string(OT2_SAMPLE_DIR) + "/" + name, name);
        screen_transitions_enabled = 0;
        enter_research_screen();
        frame();
    }
    void TearDown() override
    {
        release_invention_models();
        free_model_cache();
        release_display_objects(1);
        std::filesystem::current_path(OT2_SAMPLE_DIR);
        ResearchScreenTest::TearDown();
    }
    void frame()
    {
        draw_research_screen();
        end_scene();
    }
    static BoxHandle part(int child, int grandchild)
    {
        BoxHandle c, g;
        if (!get_sub_handle(research_screen.console, c, child) || !get_sub_handle(c, g, grandchild)) return BoxHandle{};
        return g;
    }
    // Where the last frame showed a box's centre, in pixels.
    static Vector3 shown_at(const BoxHandle& b)
    {
        Vector3 out{};
        research_box_on_screen(b, out);
        return out;
    }
    static uint32_t pixel(int x, int y)
    {
        uint32_t v = 0;
        platform::surface_read_argb(back_buffer, x, y, 1, 1, &v, 1);
        return v & 0x00FFFFFFu;
    }
    // The back buffer's pixels of a rectangle, row by row.
    static std::vector<uint32_t> picture(int x, int y, int w, int h)
    {
        std::vector<uint32_t> out;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) out.push_back(pixel(i, j));
        return out;
    }
    ot2test::TempDir dir_;
};

} // namespace

// The ball in the middle of the console shows its blue globe, not a dark blot over the panel.
TEST_F(ResearchConsoleTest, TheBallShowsItsBlueGlobe)
{
    for (int i = 0; i < 3; ++i) frame();
    const Vector3 c = shown_at(research_screen.ball);
    ASSERT_GT(c.x, 200);
    ASSERT_LT(c.x, 440);
    int blue = 0, black = 0, all = 0;
    for (int y = int(c.y) - 40; y <= int(c.y) + 40; ++y)
        for (int x = int(c.x) - 40; x <= int(c.x) + 40; ++x) {
            const uint32_t p = pixel(x, y);
            const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
            ++all;
            blue += b > 90 && b > r + 40 && g > r;
            black += r + g + b < 24;
        }
    EXPECT_GT(blue, all / 50) << "the globe's blue lines";
    EXPECT_LT(black, all / 4) << "no black blot where the ball stands";
}

// The console model carries the animations the screen drives: the wheel turns its buttons one
// position on in ten frames, the front bar bobs in its idle loop, and a pressed face tips back.
TEST_F(ResearchConsoleTest, TheConsoleAnimatesItsWheelFrontBarAndPressedFaces)
{
    ResearchScreenState& rs = research_screen;
    for (int i = 0; i < 30 && rs.wheel_value != rs.wheel_target; ++i) frame();
    ASSERT_EQ(rs.wheel_value, rs.wheel_target);
    const int children[5] = {0, 2, 3, 4, 5}; // the wheel's buttons, where the positions start
    Vector3 before[5];
    for (int p = 0; p < 5; ++p) before[p] = shown_at(part(13, children[p]));
    rs.wheel_target = (rs.wheel_value + 10) % 50;
    rs.wheel_backwards = false;
    rs.button_ready = 1;
    for (int i = 0; i < 5; ++i) frame();
    frame(); // the positions of the last turned frame
    ASSERT_EQ(rs.wheel_value, rs.wheel_target);
    // Each button now stands where the one a position further on stood.
    for (int p = 0; p < 5; ++p) {
        const Vector3 now = shown_at(part(13, children[p]));
        EXPECT_GT(std::hypot(now.x - before[p].x, now.y - before[p].y), 20) << "wheel button " << p << " moved";
        bool on_a_spot = false;
        for (int q = 0; q < 5; ++q)
            on_a_spot |= std::hypot(now.x - before[q].x, now.y - before[q].y) < 2;
        EXPECT_TRUE(on_a_spot) << "wheel button " << p << " rests on a position";
    }

    const BoxHandle bar = part(14, 0);
    rs.idle = 0;
    frame();
    const float rest = shown_at(bar).y;
    rs.idle = 2.5f;
    frame();
    EXPECT_GT(std::fabs(shown_at(bar).y - rest), 1.0f) << "the front bar's idle loop";

    const std::vector<uint32_t> up = picture(10, 349, 73, 24);
    press_research_button(DOUBLE_MONEY_SWITCH, 10);
    frame();
    const std::vector<uint32_t> down = picture(10, 349, 73, 24);
    int differing = 0;
    for (size_t i = 0; i < up.size(); ++i) differing += up[i] != down[i];
    EXPECT_GT(differing, 100) << "the double-money switch tips at frame 70";
}

// The console's own keys open it over frames 0 to 60: the category buttons come up from below
// and stand where the opened console keeps them from frame 45 on.
TEST_F(ResearchConsoleTest, TheConsoleOpensOverItsFirstSixtyFrames)
{
    ResearchScreenState& rs = research_screen;
    struct Part {
        const char* what;
        int child, grandchild;
        float dx, dy; // the way it comes from: sign of its offset at frame 0
    };
    const Part parts[] = {{"a button of category 10", 10, 1, 0, 1},
                          {"a button of category 6", 12, 1, 0, 1},
                          {"a button of category 8", 12, 2, 0, 1}};
    // On the screen, from the console's origin (the console itself rises as it opens).
    auto where = [&](const Part& p) {
        const Vector3 v = shown_at(part(p.child, p.grandchild));
        const Vector3 o = shown_at(rs.console);
        return Vector3{v.x - o.x, v.y - o.y, 0};
    };
    Vector3 opened[3], at[3][3];
    for (int i = 0; i < 3; ++i) opened[i] = where(parts[i]);
    const float frames[3] = {0, 45, 60};
    for (int k = 0; k < 3; ++k) {
        rs.opening_frame = frames[k];
        frame();
        for (int i = 0; i < 3; ++i) at[k][i] = where(parts[i]);
    }
    for (int i = 0; i < 3; ++i) {
        const Part& p = parts[i];
        EXPECT_GT((at[0][i].x - opened[i].x) * p.dx + (at[0][i].y - opened[i].y) * p.dy, 60) << p.what << " at frame 0";
        for (int k = 1; k < 3; ++k) {
            EXPECT_NEAR(at[k][i].x, opened[i].x, 2) << p.what << " at frame " << frames[k];
            EXPECT_NEAR(at[k][i].y, opened[i].y, 2) << p.what << " at frame " << frames[k];
        }
    }
}

// The pointer over a list row or over an invention model on the ball takes the hand cursor.
TEST_F(ResearchConsoleTest, RowsAndModelsUnderThePointerShowTheHandCursor)
{
    state(33, STATE_AVAILABLE);
    state(41, STATE_AVAILABLE); // position 9, on the ball's near side
    for (int i = 0; i < 12; ++i) frame(); // the models gather in and show
    ASSERT_EQ(research_screen.model_phase, 0);
    const InventionModelSlot& s = research_screen.slots[9];
    ASSERT_TRUE(s.loaded && s.shown);
    struct Case {
        const char* what;
        int x, y, cursor;
    };
    const Vector3 model = shown_at(s.box);
    const Case cases[] = {{"a list row", 15, 87, 1},
                          {"an invention model", int(model.x), int(model.y), 1},
                          {"the empty top of the screen", 320, 30, -1}};
    for (const Case& c : cases) {
        mouse_x = c.x, mouse_y = c.y;
        cursor_frame = -1;
        frame();
        EXPECT_EQ(cursor_frame, c.cursor) << c.what;
    }
}

// Animated frames run round the two list panels as the panel set's phase goes on.
TEST_F(ResearchConsoleTest, AnimatedFramesRunRoundTheListPanels)
{
    for (int n : {0, 1}) {
        SCOPED_TRACE(n == 0 ? "left panel" : "right panel");
        const int x = n == 0 ? 0 : 497;
        research_screen.panels.phase = 0.3f;
        frame();
        const std::vector<uint32_t> a = picture(x, 76, 142, 116);
        research_screen.panels.phase = 1.1f;
        frame();
        const std::vector<uint32_t> b = picture(x, 76, 142, 116);
        int differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_GT(differing, 40);
    }
}

// A developed invention's model, solid and zoomed in before the ball, takes the scene's lights
// from every side as it turns: never a black blot.
TEST_F(ResearchConsoleTest, AZoomedDevelopedModelIsLitAsItTurns)
{
    state(33, STATE_DEVELOPED);
    for (int i = 0; i < 12; ++i) frame();
    ASSERT_EQ(research_screen.slots[1].zoom_state, 1);
    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 0) animate_research_screen(); // the model turns on
        frame();
        if (i % 10 != 9) continue;
        int black = 0, all = 0;
        for (int y = 200; y < 240; ++y)
            for (int x = 300; x < 340; ++x) {
                const uint32_t p = pixel(x, y);
                black += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255) < 24, ++all;
            }
        EXPECT_LT(black, all / 4) << "frame " << i;
    }
}
