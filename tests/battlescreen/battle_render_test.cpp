// A battle frame on the software device with the sample folder's models: the ships, the
// overlays and the radar reach the back buffer.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_screen.h"
#include "platform/crt_random.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "battlescreen/battle_weapon_bar.h"
#include "base/file.h"
#include "base/screen_state.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace battletest;

namespace {

class BattleFrame : public BattleDrawWorld {
public:
    // Fleets (2, 6) and (1, 5) in battle, shown on the battle screen with the fly-in over;
    // null when the battle does not start.
    SpaceBattle* show_battle()
    {
        int a = fleet(2, 6), d = fleet(1, 5);
        if (start({a, d}) != 0) return nullptr;
        return &show_slot_zero();
    }
    // The battle shown with the mouse away from it and these status texts in the text tables.
    SpaceBattle* show_battle_with_texts(const char* lines)
    {
        mouse_x = 10, mouse_y = 10;
        std::filesystem::create_directories("text");
        std::ofstream("text/status_test.txt") << lines;
        load_text_table_file("status_test.txt");
        return show_battle();
    }
};

int lit_pixels(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1, uint32_t mask)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (px[size_t(y) * 640 + size_t(x)] & mask) ++n;
    return n;
}

int count_colour(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1, uint32_t colour)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = px[size_t(y) * 640 + size_t(x)];
            const bool green = colour == 0x00FF00 && (p >> 8 & 255) > 100 && (p >> 16 & 255) < 60;
            const bool red = colour == 0xFF0000 && (p >> 16 & 255) > 100 && (p >> 8 & 255) < 60;
            if (green || red) ++n;
        }
    return n;
}

TEST_F(BattleFrame, ShipsOverlaysAndRadarAreDrawn)
{
    SpaceBattle* shown = show_battle();
    ASSERT_NE(shown, nullptr);
    SpaceBattle& b = *shown; // the fly-in over: the overview camera
    BattleCamera& c = battle_screen.cameras[0];
    c.distance = fly_in_radius(b);
    c.pitch = -0.8f;
    c.target = {};
    mouse_x = 320, mouse_y = 240;
    battle_scene.radar_opening = 100;
    draw_space_battles();
    const std::vector<uint32_t> px = starmap_scene::back_buffer_pixels();
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES")) starmap_scene::save_bmp(std::string(keep) + "/battle.bmp");
    // Ship models in the view, green own blips on the radar, white brackets around the selection.
    // The grid is blue, brackets stand off the hull: red light at a ship's point is its model.
    int seen = 0, ships = 0;
    for (const BattleEntity& e : b.entities) {
        float x, y;
        if (!e.active || !battle_point_on_screen(e.position, x, y)) continue;
        ++ships;
        if (lit_pixels(px, int(x) - 2, int(y) - 2, int(x) + 3, int(y) + 3, 0x600000) > 0) ++seen;
    }
    EXPECT_EQ(ships, 11);
    EXPECT_GE(seen, 9);
    // Own blips are pure green, foreign ones pure red.
    EXPECT_GT(count_colour(px, 275, 389, 367, 454, 0x00FF00), 4);
    EXPECT_GT(count_colour(px, 275, 389, 367, 454, 0xFF0000), 4);
    EXPECT_GT(battle_selection.own_selected, 0);
}

// The battle's steps with and without the scene's step hook: the lost ship's debris and
// flashes light the place where it was only with it.
TEST_F(BattleFrame, ALostShipBurstsIntoFlashesAndDebrisOnScreen)
{
    float x = 0, y = 0;
    auto frame = [&](bool effects) {
        EXPECT_NE(show_battle(), nullptr);
        SpaceBattle& b = space_battles[0];
        if (!effects) battle_scene_hooks.step = nullptr;
        battle_scene.radar_opening = 100;
        int victim = -1;
        for (int i = 0; i < b.entity_count && victim < 0; ++i)
            if (b.entities[i].active && b.entities[i].side == 2) victim = i;
        EXPECT_GE(victim, 0);
        // Close to the victim: the hull fills a good part of the view.
        BattleCamera& c = battle_screen.cameras[0];
        c.target = b.entities[victim].position;
        c.distance = 60;
        c.pitch = -0.8f;
        mouse_x = 10, mouse_y = 10;
        draw_space_battles();
        EXPECT_TRUE(battle_point_on_screen(b.entities[victim].position, x, y));
        while (b.entities[victim].active) destroy_stack_ship(b, victim, 0, -1, true, true);
        for (int step = 0; step < 18; ++step) step_space_battles();
        draw_space_battles();
        return starmap_scene::back_buffer_pixels();
    };
    const auto [without, with] = frames_without_and_with(frame, "burst");
    int brighter = 0, glowing = 0;
    for (int yy = std::max(0, int(y) - 80); yy < std::min(480, int(y) + 80); ++yy)
        for (int xx = std::max(0, int(x) - 80); xx < std::min(640, int(x) + 80); ++xx) {
            const uint32_t p = with[size_t(yy) * 640 + size_t(xx)], q = without[size_t(yy) * 640 + size_t(xx)];
            const int lp = int(p & 255) + int(p >> 8 & 255) + int(p >> 16 & 255);
            const int lq = int(q & 255) + int(q >> 8 & 255) + int(q >> 16 & 255);
            if (lp > lq + 90) ++brighter;
            // The flashes' glow: bright red and green over what the view had there.
            if ((p >> 16 & 255) > 200 && (p >> 8 & 255) > 150 && lp > lq + 150) ++glowing;
        }
    EXPECT_GT(brighter, 40) << "the burst lights the place where the ship was";
    // The flashes step through their sheets (fireball, shock ring, smoke): 18 steps on, a
    // fireball frame is smaller than the single glow picture the pools drew before.
    EXPECT_GT(glowing, 60) << "the flashes glow";
}

} // namespace

namespace {

// A live shot record is drawn as its row's model where it flies (a bolt, a torpedo, a
// paralyser's field, a missile); the same battle without the shot leaves that place dark.
TEST_F(BattleFrame, ShotsAreDrawnAsTheirRowsModels)
{
    for (int row : {0, 4, 7, 11, 13}) {
        SCOPED_TRACE(row);
        int weapon = -1;
        for (int w = 0; w < WEAPON_TYPES && weapon < 0; ++w)
            if (WeaponTypes[w].shot_row == row && WeaponTypes[w].lifetime > 2) weapon = w;
        ASSERT_GE(weapon, 0);
        auto frame = [&](bool live, float& x, float& y) {
            EXPECT_NE(show_battle(), nullptr);
            SpaceBattle& b = space_battles[0];
            int shooter = -1;
            for (int i = 0; i < b.entity_count && shooter < 0; ++i)
                if (b.entities[i].active && b.entities[i].side == 1) shooter = i;
            // Beside the shooter, flying across the view, far from every hull.
            const Vec3 at{b.entities[shooter].position.x + 40, b.entities[shooter].position.y,
                          b.entities[shooter].position.z};
            if (live) {
                BattleShot& s = b.shots[static_cast<size_t>(row)][0];
                s = BattleShot{};
                s.weapon_type = weapon;
                s.side = 1;
                s.count = 1;
                s.shooter_kind = SHOOTER_ENTITY;
                s.shooter = shooter;
                s.position = at;
                s.direction = {0, 1, 0};
            }
            BattleCamera& c = battle_screen.cameras[0];
            c.target = at;
            c.distance = 25;
            c.pitch = -0.6f;
            mouse_x = 10, mouse_y = 10;
            battle_scene_hooks.step(b, true);
            draw_space_battles();
            EXPECT_TRUE(battle_point_on_screen(at, x, y));
            return starmap_scene::back_buffer_pixels();
        };
        float x = 0, y = 0;
        platform::crt_srand(3);
        const std::vector<uint32_t> without = frame(false, x, y);
        TearDown();
        SetUp();
        platform::crt_srand(3);
        const std::vector<uint32_t> with = frame(true, x, y);
        if (const char* keep = std::getenv("OT2_KEEP_FRAMES"))
            starmap_scene::save_bmp(std::string(keep) + "/shot" + std::to_string(row) + ".bmp");
        TearDown();
        SetUp();
        int brighter = 0;
        for (int yy = std::max(0, int(y) - 60); yy < std::min(480, int(y) + 60); ++yy)
            for (int xx = std::max(0, int(x) - 60); xx < std::min(640, int(x) + 60); ++xx) {
                const uint32_t p = with[size_t(yy) * 640 + size_t(xx)], q = without[size_t(yy) * 640 + size_t(xx)];
                const int lp = int(p & 255) + int(p >> 8 & 255) + int(p >> 16 & 255);
                const int lq = int(q & 255) + int(q >> 8 & 255) + int(q >> 16 & 255);
                if (lp > lq + 90) ++brighter;
            }
        EXPECT_GT(brighter, 30) << "the shot's model lights its place";
    }
}

} // namespace

namespace {

// A ship between two battle steps holds still on screen however many frames are drawn (its
// frame is set whole from its heading, not turned on top of the last one).
TEST_F(BattleFrame, AShipHoldsStillBetweenSteps)
{
    SpaceBattle* shown = show_battle();
    ASSERT_NE(shown, nullptr);
    SpaceBattle& b = *shown;
    int ship = -1;
    for (int i = 0; i < b.entity_count && ship < 0; ++i)
        if (b.entities[i].active && b.entities[i].side == 2) ship = i;
    ASSERT_GE(ship, 0);
    BattleEntity& e = b.entities[ship];
    e.heading = {0, 0.6f, 0.8f};
    BattleCamera& c = battle_screen.cameras[0];
    c.target = e.position;
    c.distance = 20;
    c.pitch = -1.0f;
    mouse_x = 10, mouse_y = 10;
    const std::vector<std::vector<uint32_t>> frames = draw_frames(3);
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES")) starmap_scene::save_bmp(std::string(keep) + "/ship.bmp");
    float x = 0, y = 0;
    ASSERT_TRUE(battle_point_on_screen(e.position, x, y));
    const Vec3 at = e.position;
    e.position.y += 5000; // out of the view: what lies behind the hull
    draw_space_battles();
    const std::vector<uint32_t> bare = starmap_scene::back_buffer_pixels();
    e.position = at;
    // Around the hull (the ship panel's model, elsewhere, turns every frame).
    auto differing = [&](const std::vector<uint32_t>& p, const std::vector<uint32_t>& q) {
        int n = 0;
        for (int yy = std::max(0, int(y) - 120); yy < std::min(380, int(y) + 120); ++yy)
            for (int xx = std::max(0, int(x) - 120); xx < std::min(540, int(x) + 120); ++xx)
                n += p[size_t(yy) * 640 + size_t(xx)] != q[size_t(yy) * 640 + size_t(xx)];
        return n;
    };
    EXPECT_GT(differing(frames[0], bare), 300) << "the hull fills part of the view";
    for (size_t k = 1; k < frames.size(); ++k) EXPECT_LT(differing(frames[k], frames[0]), 20) << "frame " << k;
}

} // namespace

namespace {

// The auto-battle status line shines at twice the first bar button's slide timer, in percent.
TEST_F(BattleFrame, TheAutoBattleLineShinesWithTheFirstButtonsSlide)
{
    SpaceBattle* shown = show_battle_with_texts("11 1 4 Auto battle\r\n");
    ASSERT_NE(shown, nullptr);
    SpaceBattle& b = *shown;
    // The bar's first button comes in beside the line: its boxes are kept out of the picture.
    WeaponGroupBar kept = weapon_group_bar;
    for (MenuButton& m : weapon_group_bar.buttons)
        for (BoxHandle* box : {&m.icon, &m.indicator, &m.highlight}) {
            hide_box(*box);
            *box = BoxHandle{};
        }
    auto frame = [&](bool automatic, int slide) {
        b.sides[b.local_side].computer_controlled = automatic ? 1 : 0;
        weapon_group_bar.buttons[0].slide = slide;
        draw_space_battles();
        return starmap_scene::back_buffer_pixels();
    };
    // The brightest channel among the line's pixels (those that differ from the frame without it).
    auto line_brightness = [&](int slide) {
        const std::vector<uint32_t> bare = frame(false, slide), lit = frame(true, slide);
        int brightest = 0;
        for (int y = 28; y < 42; ++y)
            for (int x = 195; x < 640; ++x) {
                const uint32_t p = lit[size_t(y) * 640 + size_t(x)];
                if (p == bare[size_t(y) * 640 + size_t(x)]) continue;
                brightest = std::max({brightest, int(p & 255), int(p >> 8 & 255), int(p >> 16 & 255)});
            }
        return brightest;
    };
    const int full = line_brightness(50);
    EXPECT_GT(full, 150) << "the line at full intensity when the button is in";
    struct Case {
        int slide, percent;
    };
    for (const Case k : {Case{25, 50}, Case{10, 20}, Case{0, 0}})
        EXPECT_NEAR(line_brightness(k.slide), full * k.percent / 100, 6) << "slide " << k.slide;
    for (int i = 0; i < MENU_BUTTONS; ++i) weapon_group_bar.buttons[i] = kept.buttons[i];
    clear_text_table();
}

} // namespace

namespace {

// The bar's icons cover the grid: its lines are drawn with the battle's boxes, before the icons.
TEST_F(BattleFrame, TheGridLiesUnderTheBarsIcons)
{
    SpaceBattle* shown = show_battle();
    ASSERT_NE(shown, nullptr);
    SpaceBattle& b = *shown;
    BattleCamera& c = battle_screen.cameras[0];
    c.distance = fly_in_radius(b);
    c.pitch = -1.5f; // from above: the grid covers the view
    c.target = {};
    mouse_x = 10, mouse_y = 10;
    const int cells[2] = {b.cells[0], b.cells[1]};
    auto frame = [&](bool grid, int slide) {
        for (int k = 0; k < 2; ++k) b.cells[k] = grid ? cells[k] : 0;
        for (MenuButton& m : weapon_group_bar.buttons) m.slide = slide;
        draw_space_battles();
        for (int k = 0; k < 2; ++k) b.cells[k] = cells[k];
        return starmap_scene::back_buffer_pixels();
    };
    const auto with = frame(true, 50), bare = frame(false, 50), grid_only = frame(true, 0), none = frame(false, 0);
    int icon = 0, crossed = 0, grid = 0;
    for (size_t i = 0; i < with.size(); ++i) {
        if (i % 640 < 440) continue; // the bar's column
        if (grid_only[i] != none[i]) ++grid;
        if (bare[i] == none[i]) continue; // no icon here
        ++icon;
        if (grid_only[i] != none[i] && with[i] != bare[i]) ++crossed;
    }
    ASSERT_GT(icon, 500) << "the icons are in";
    ASSERT_GT(grid, 200) << "grid lines run through the bar's column";
    // A few see-through edge texels of the icons let the lines under them show.
    EXPECT_LT(crossed * 100, icon) << "icon pixels a grid line changed, of " << icon;
}

} // namespace

namespace {

// The retreat lines follow the battle's retreat flags: the local side's line first, then the
// other sides' line 10 lower; a flag stays set after the retreating ships have left.
TEST_F(BattleFrame, TheRetreatLinesFollowTheRetreatFlags)
{
    // Two lines of telling widths: the local side's is short, the others' long.
    SpaceBattle* shown = show_battle_with_texts("11 1 2 WW\r\n11 1 3 WWWWWWWWWWWWWWWWWWWW\r\n");
    ASSERT_NE(shown, nullptr);
    SpaceBattle& b = *shown;
    b.sides[b.local_side].computer_controlled = 0;
    for (BattleEntity& e : b.entities) e.retreating = 0; // nobody is flying off
    auto frame = [&](int local, int other) {
        b.retreat_flags[0] = static_cast<uint8_t>(local), b.retreat_flags[1] = static_cast<uint8_t>(other);
        draw_space_battles();
        return starmap_scene::back_buffer_pixels();
    };
    const std::vector<uint32_t> bare = frame(0, 0);
    // The width of the changed pixels of a text row (the lines end at the row's right end),
    // 0 when the row is as without lines.
    auto width = [&](const std::vector<uint32_t>& p, int top) {
        int left = 640, right = -1;
        for (int y = top; y < top + 9; ++y)
            for (int x = 195; x < 640; ++x)
                if (p[size_t(y) * 640 + size_t(x)] != bare[size_t(y) * 640 + size_t(x)])
                    left = std::min(left, x), right = std::max(right, x);
        return right < 0 ? 0 : right - left + 1;
    };
    struct Case {
        int local, other;
        bool first_long, second;
    };
    for (const Case k : {Case{1, 0, false, false}, Case{0, 1, true, false}, Case{1, 1, false, true}}) {
        const std::vector<uint32_t> p = frame(k.local, k.other);
        const int first = width(p, 30), second = width(p, 40);
        EXPECT_GT(first, 0) << k.local << k.other << ": a line at y 30";
        EXPECT_EQ(first > 60, k.first_long) << k.local << k.other << ": the first line is " << first << " wide";
        EXPECT_EQ(second > 60, k.second) << k.local << k.other << ": the second line is " << second << " wide";
    }
    b.retreat_flags[0] = b.retreat_flags[1] = 0;
    clear_text_table();
}

} // namespace

namespace {

// The radar opens by one per 10-ms input step once the fly-in is over and closes so during the
// fly-out; drawn frames leave it as it is.
TEST_F(BattleFrame, TheRadarOpensAndClosesByTheInputSteps)
{
    SpaceBattle* shown = show_battle();
    ASSERT_NE(shown, nullptr);
    SpaceBattle& b = *shown;
    struct Case {
        const char* what;
        bool arriving, leaving;
        int from, to;
    };
    for (const Case k : {Case{"shown", false, false, 10, 40}, Case{"open", false, false, 90, 100},
                         Case{"fly-in", true, false, 0, 0}, Case{"fly-out", false, true, 40, 10},
                         Case{"closed", false, true, 20, 0}}) {
        battle_scene.flight.arriving = k.arriving;
        battle_scene.flight.leaving = k.leaving;
        battle_scene.radar_opening = k.from;
        for (int i = 0; i < 5; ++i) draw_space_battles();
        EXPECT_EQ(battle_scene.radar_opening, k.from) << k.what << ": frames change nothing";
        for (int i = 0; i < 30; ++i) battle_input_step(b, 0);
        EXPECT_EQ(battle_scene.radar_opening, k.to) << k.what;
    }
    battle_scene.flight.arriving = battle_scene.flight.leaving = 0;
}

} // namespace
