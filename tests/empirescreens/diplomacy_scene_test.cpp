// The diplomacy screen's 3D scene built from the sample folder on a software display: the door
// leaves, the balls flying in and turning, the head light and the race pictures on the squares,
// the tube taking the new head once its phase passes 14.
#include "scene_display.h"
#include "test_support.h"
#include "sprite_table_entry.h"

#include "empirescreens/diplomacy_screen.h"
#include "empirescreens/offer_menus.h"

#include "audio/sound.h"
#include "display/anim.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "empire/diplomac.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "engine3d/rotate.h"
#include "gamestate/empires.h"
#include "shell/main.h"
#include "base/screen_state.h"
#include "base/vocab.h"

#include "diplomacy_world.h"

#include "info/tutorial.h"
#include "base/switches.h"
#include "shell/topbar.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/raster.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Empire 1 local; contacts: empires 2 (race 2), 3 (race 5, dead) and 4 (race 4, refusing calls).
class DiplomacyScene3D : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    int saved_sound = 0;
    void SetUp() override
    {
        std::filesystem::current_path(dir.path());
        ASSERT_TRUE(open_scene_display({"vector", "textures", "screen", "anim", "diplomac"}));
        clear_diplomacy_world();
        EN = 1;
        HanyBolygo = 0;
        for (int e = 0; e < 19; ++e) {
            BirodalomEl[e] = e >= 1 && e <= 8;
            PlayerFaj[e] = uint8_t(e <= 8 ? e : 1);
        }
        PlayerFaj[3] = 5;
        BirodalomEl[3] = 0;
        diplomacy_contact_count = 3;
        for (int i = 0; i < 3; ++i) {
            diplomacy_contacts[i].empire = i + 2;
            diplomacy_contacts[i].accepts_calls = 1;
        }
        diplomacy_contacts[2].calls_refused = 1;
        screen_contact_count = diplomacy_contact_count; // as the screen's entry takes them
        // The screen's cues are not loaded here.
        saved_sound = sound_enabled;
        sound_enabled = 0;
        mouse_button_down = mouse_left_down = mouse_pressed = mouse_released = 0;
    }
    void TearDown() override
    {
        close_anim();
        sound_enabled = saved_sound;
        current_screen = 0;
        diplomacy_contact_count = 0;
        diplomacy_selected_contact = -1;
        diplomacy_screen = DiplomacyScreenState{};
        end_scene();
        free_model_cache();
        release_display_objects(1);
        std::filesystem::current_path(OT2_SAMPLE_DIR);
    }
    static void enter(bool opening)
    {
        reset_diplomacy_screen_for_visit(opening);
        load_diplomacy_scene();
    }
    static void animate_diplomacy_screen_step()
    {
        current_screen = SCREEN_DIPLOMACY;
        animate_diplomacy_screen();
    }
    static bool hidden(const BoxHandle& h)
    {
        const BoxType* b = box_of(h);
        return b == nullptr || b->hidden;
    }
    static matrix33 rotation_of(const BoxHandle& h)
    {
        matrix33 m;
        get_box_rotation_matrix(h, m);
        return m;
    }
    static void expect_same(const matrix33& a, const matrix33& b, const char* what)
    {
        const float* x = &a.m[0][0];
        const float* y = &b.m[0][0];
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(x[i], y[i], 1e-5f) << what << " element " << i;
    }
};


// The colours of a 640x480 surface, alpha left out.
std::vector<uint32_t> rgb_pixels(platform::Surface* surface)
{
    platform::raster_wait_for_surface(surface);
    std::vector<uint32_t> p(640 * 480);
    platform::surface_read_argb(surface, 0, 0, 640, 480, p.data(), 640);
    for (uint32_t& v : p) v &= 0x00FFFFFFu;
    return p;
}

// Pixels of the region right of the top bar's screen list names, where only the list's frame
// draws, that differ between two pictures.
int list_frame_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (int y = top_bar_list.y + 2; y < top_bar_list.y + 60; ++y)
        for (int x = top_bar_list.x + 100; x < top_bar_list.x + 125; ++x)
            n += a[size_t(y) * 640 + size_t(x)] != b[size_t(y) * 640 + size_t(x)];
    return n;
}

// The screen drawn twice with the top bar's screen list closed and once with it open.
struct ListFrames {
    std::vector<uint32_t> closed, closed_again, open;
};
ListFrames list_frames()
{
    auto frame = [](bool list_open) {
        screen_list_open = uint8_t(list_open);
        refresh_diplomacy_screen();
        end_scene();
        return rgb_pixels(back_buffer);
    };
    ListFrames f;
    f.closed = frame(false);
    f.closed_again = frame(false);
    f.open = frame(true);
    screen_list_open = 0;
    return f;
}

} // namespace

TEST_F(DiplomacyScene3D, TheModelsHaveTheirPartsAndTheCircleATexture)
{
    enter(false);
    const DiplomacyScene& sc = diplomacy_screen.scene;
    ASSERT_TRUE(sc.console.set());
    EXPECT_TRUE(sc.frame.set());
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(sc.leaves[i].set()) << "door part " << i;
    EXPECT_TRUE(sc.tube_rings[0].set() && sc.tube_rings[1].set());
    ASSERT_TRUE(sc.circle_face.set());
    EXPECT_NE(GetTexture(sc.circle_face), nullptr);
    for (int k = 0; k < DIPLOMACY_SLOTS; ++k) {
        EXPECT_TRUE(sc.slots[k].ball.set()) << k;
        EXPECT_TRUE(sc.slots[k].picture.set()) << k;
    }
    for (int r = 0; r < 16; ++r) EXPECT_NE(sc.race_pictures[r], nullptr) << "race picture " << r;
    // Spares always hidden; without the opening the leaves are gone and the tube stands.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(hidden(sc.leaves[i])) << i;
    EXPECT_FALSE(hidden(sc.tube));
}

TEST_F(DiplomacyScene3D, OuterLeavesShowOnlyStrictlyBetweenFortyAndEighty)
{
    enter(true);
    const struct {
        float door;
        bool shown;
    } cases[] = {{0, false}, {20, false}, {40, false}, {40.3f, true}, {60, true}, {79.9f, true}, {80, false}};
    for (const auto& c : cases) {
        diplomacy_screen.door = c.door;
        draw_diplomacy_screen();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(!hidden(diplomacy_screen.scene.leaves[i]), c.shown) << c.door << " leaf " << i;
    }
    // From 60 on the inner shutters are gone and the tube shows.
    diplomacy_screen.door = 60;
    draw_diplomacy_screen();
    for (int i = 4; i < 8; ++i) EXPECT_TRUE(hidden(diplomacy_screen.scene.leaves[i])) << i;
    EXPECT_FALSE(hidden(diplomacy_screen.scene.tube));
}

// Every frame looks at the console from 600 units straight ahead, whatever camera the screen
// before left (the star map's eye and focus follow its scroll and zoom).
TEST_F(DiplomacyScene3D, EveryFrameSetsItsOwnCamera)
{
    enter(false);
    for (float left : {-300.0f, 0.0f, 1234.0f}) {
        for (int k = 0; k < 3; ++k) camera_eye[k] = left, camera_focus[k] = left / 2, camera_angles[k] = 0.3f;
        draw_diplomacy_screen();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(camera_angles[k], 0) << left;
            EXPECT_EQ(camera_focus[k], 0) << left;
        }
        EXPECT_EQ(camera_eye[0], 0) << left;
        EXPECT_EQ(camera_eye[1], 0) << left;
        EXPECT_EQ(camera_eye[2], 600) << left;
    }
}

TEST_F(DiplomacyScene3D, BallsFadeToHalfWithTheOpeningAndStayOpaqueWithout)
{
    for (bool opening : {true, false}) {
        enter(opening);
        for (int f = 0; f < 60; ++f) draw_diplomacy_screen();
        for (int k = 0; k < DIPLOMACY_SLOTS; ++k) {
            const BoxType* b = box_of(diplomacy_screen.scene.slots[k].ball);
            ASSERT_NE(b, nullptr);
            EXPECT_NEAR(b->transparency, opening ? 0.5f : 0.0f, 0.021f) << "slot " << k << " opening " << opening;
        }
    }
}

TEST_F(DiplomacyScene3D, DeadAndEmptySlotsTurnSlowlyBackOnceOpened)
{
    enter(false);
    BoxHandle reference;
    add_empty_box(scene_layer, reference);
    for (int k = 0; k < DIPLOMACY_SLOTS; ++k) set_box_rotation(diplomacy_screen.scene.slots[k].ball, 0, 0, 0);
    draw_diplomacy_screen();
    for (int k = 0; k < DIPLOMACY_SLOTS; ++k) {
        // Slot 1 is empire 3 (dead), 3 to 5 have no contact.
        const bool living = k == 0 || k == 2;
        set_box_rotation(reference, 0, 0, 0);
        if (living)
            add_box_rotation(reference, 0.02f, 0.02f, 0.02f);
        else
            add_box_rotation(reference, -0.005f, 0, 0);
        expect_same(rotation_of(diplomacy_screen.scene.slots[k].ball), rotation_of(reference),
                    living ? "living slot" : "dead or empty slot");
    }
}

TEST_F(DiplomacyScene3D, InTheDemonstrationTheEntryOpensTheGuide)
{
    register_diplomacy_screen();
    for (int demo : {1, 0}) {
        SCOPED_TRACE(demo);
        demo_mode = uint8_t(demo);
        tutorial_guide_mode = 0;
        screen_handlers(SCREEN_DIPLOMACY)->enter_load();
        EXPECT_EQ(tutorial_guide_mode, demo ? 1 : 0);
        release_diplomacy_scene();
    }
    demo_mode = 0;
    tutorial_guide_mode = 0;
}

TEST_F(DiplomacyScene3D, SquaresCarryTheRacePictureAndTheRefusedOneWhileCallsAreRefused)
{
    enter(false);
    draw_diplomacy_screen();
    const DiplomacyScene& sc = diplomacy_screen.scene;
    // Empire 2 is race 2 ("2a"), empire 4 race 4 refusing ("4b").
    EXPECT_EQ(GetTexture(sc.slots[0].picture), sc.race_pictures[2]);
    EXPECT_EQ(GetTexture(sc.slots[2].picture), sc.race_pictures[7]);
    diplomacy_contacts[2].calls_refused = 0;
    draw_diplomacy_screen();
    EXPECT_EQ(GetTexture(sc.slots[2].picture), sc.race_pictures[6]);
    // A race beyond the eight pictures shows race 1's.
    PlayerFaj[2] = 12;
    draw_diplomacy_screen();
    EXPECT_EQ(GetTexture(sc.slots[0].picture), sc.race_pictures[0]);
}

// After a new choice the head on the circle goes on playing, frame by frame at its 25 a second,
// until the tube brings the new one past phase 14.
TEST_F(DiplomacyScene3D, TheOldHeadPlaysOnUntilTheTubeBringsTheNewOne)
{
    struct RealClockAfter {
        ~RealClockAfter() { platform::reset_clock_for_tests(); }
    } real_clock_after; // made before the variable, so it runs once the variable is gone
    ot2test::ScopedEnv step("OT2_CLOCK_STEP_MS", "40");
    platform::reset_clock_for_tests();
    enter(false);
    for (int f = 0; f < 200 && static_cast<int>(diplomacy_screen.tube_phase) != 30; ++f) {
        draw_diplomacy_screen();
        animate_diplomacy_screen_step();
    }
    ASSERT_EQ(anim_file_name(), "anim/fejek/ufo.ani");
    mouse_x = int(std::lround(-197.683 + 340)), mouse_y = int(std::lround(51.859 + 240));
    mouse_left_down = mouse_button_down = mouse_pressed = 1;
    diplomacy_screen_update();
    mouse_left_down = mouse_button_down = mouse_pressed = 0;
    ASSERT_EQ(diplomacy_selected_contact, 2);
    int changes = 0;
    while (static_cast<int>(diplomacy_screen.tube_phase) <= 14) {
        const int before = anim_player.current_frame;
        platform::sleep_ms(40);
        draw_diplomacy_screen();
        if (anim_file_name() == "anim/fejek/ufo.ani") changes += anim_player.current_frame != before;
        animate_diplomacy_screen_step();
    }
    EXPECT_GT(changes, 10) << "the old head stood still";
}

TEST_F(DiplomacyScene3D, AClickMovesTheHeadLightAndTheTubeOpensTheHeadPastPhaseFourteen)
{
    enter(false);
    ASSERT_EQ(diplomacy_selected_contact, 0);
    EXPECT_TRUE(diplomacy_head_lit(0));
    // Let the first sequence finish: the head of empire 2 (race 2) plays on the circle.
    for (int f = 0; f < 200 && static_cast<int>(diplomacy_screen.tube_phase) != 30; ++f) {
        draw_diplomacy_screen();
        animate_diplomacy_screen_step();
    }
    EXPECT_EQ(anim_file_name(), "anim/fejek/ufo.ani");
    EXPECT_FALSE(hidden(diplomacy_screen.scene.circle));
    // A press on the dead empire's head changes nothing; on slot 2's head it moves the light.
    for (int slot : {1, 2}) {
        mouse_x = int(std::lround(slot == 1 ? -281.814 + 340 : -197.683 + 340));
        mouse_y = int(std::lround(slot == 1 ? 3.768 + 240 : 51.859 + 240));
        mouse_left_down = mouse_button_down = mouse_pressed = 1;
        diplomacy_screen_update();
        mouse_left_down = mouse_button_down = mouse_pressed = 0;
    }
    EXPECT_EQ(diplomacy_selected_contact, 2);
    EXPECT_FALSE(diplomacy_head_lit(0));
    EXPECT_FALSE(diplomacy_head_lit(1));
    EXPECT_TRUE(diplomacy_head_lit(2));
    // The tube restarted: the old head plays until the phase passes 14.
    EXPECT_EQ(static_cast<int>(diplomacy_screen.tube_phase), 0);
    while (static_cast<int>(diplomacy_screen.tube_phase) <= 14) {
        draw_diplomacy_screen();
        EXPECT_EQ(anim_file_name(), "anim/fejek/ufo.ani") << diplomacy_screen.tube_phase;
        animate_diplomacy_screen_step();
    }
    draw_diplomacy_screen();
    EXPECT_EQ(anim_file_name(), "anim/fejek/radioaktiv.ani");
    // Past phase 16 a new choice opens its head at once, on the circle shown.
    while (static_cast<int>(diplomacy_screen.tube_phase) < 16) animate_diplomacy_screen_step();
    hide_box(diplomacy_screen.scene.circle);
    mouse_x = int(std::lround(-197.683 + 340)), mouse_y = int(std::lround(-51.969 + 240));
    mouse_left_down = mouse_button_down = mouse_pressed = 1;
    diplomacy_screen_update();
    mouse_left_down = mouse_button_down = mouse_pressed = 0;
    EXPECT_EQ(diplomacy_selected_contact, 0);
    EXPECT_EQ(anim_file_name(), "anim/fejek/ufo.ani");
    EXPECT_FALSE(hidden(diplomacy_screen.scene.circle));
}

// The frame carries the top bar's status line: its open screen list gets its frame behind the
// names (the region right of the names, where only the frame draws).
TEST_F(DiplomacyScene3D, TheFrameDrawsTheStatusLineWithTheOpenScreenList)
{
    enter(false);
    current_screen = SCREEN_DIPLOMACY;
    const ListFrames f = list_frames();
    // The sweeping lights move a few pixels from frame to frame; the list's frame fills the region.
    const int moved = list_frame_pixels(f.closed, f.closed_again);
    ASSERT_LT(moved, 200);
    EXPECT_GT(list_frame_pixels(f.closed, f.open), moved + 800);
}

// The information panel of the selected negotiator stands at x 462: the empire's name lies
// where the text routine puts it at (462, 40).
TEST_F(DiplomacyScene3D, TheInformationPanelStandsAtX462)
{
    enter(false);
    current_screen = SCREEN_DIPLOMACY;
    diplomacy_selected_contact = 0;
    for (int& f : diplomacy_screen.row_fade) f = 100;
    auto name_region = [] {
        const std::vector<uint32_t> p = rgb_pixels(back_buffer);
        std::vector<uint32_t> region;
        for (int y = 38; y < 56; ++y)
            for (int x = 440; x < 640; ++x) region.push_back(p[size_t(y) * 640 + size_t(x)]);
        return region;
    };
    platform::surface_fill(back_buffer, nullptr, 0);
    diplomacy_screen_update();
    const std::vector<uint32_t> drawn = name_region();
    platform::surface_fill(back_buffer, nullptr, 0);
    const std::string& name = empire_names[diplomacy_contacts[0].empire];
    ASSERT_FALSE(name.empty());
    intensity_percent = 100;
    KiirStr(name.c_str(), 462, 40, 20, 3, 4, 2);
    const std::vector<uint32_t> expected = name_region();
    int lit = 0;
    for (uint32_t v : expected) lit += v != 0;
    ASSERT_GT(lit, 20) << "the name draws";
    EXPECT_EQ(drawn, expected);
}

// Leaving for the help, messages or options screen keeps the screen's picture as their backdrop,
// drawn without the top bar (those screens draw theirs over it): no frame of the open list.
TEST_F(DiplomacyScene3D, TheBackdropLeftForTheHelpScreenHasNoStatusLine)
{
    register_diplomacy_screen();
    enter(false);
    current_screen = SCREEN_DIPLOMACY;
    const ListFrames f = list_frames();
    const int moved = list_frame_pixels(f.closed, f.closed_again);
    ASSERT_LT(moved, 200);
    ASSERT_GT(list_frame_pixels(f.closed, f.open), moved + 800) << "the open list draws its frame";
    screen_list_open = 1;
    current_screen = SCREEN_HELP;
    screen_handlers(SCREEN_DIPLOMACY)->leave();
    screen_list_open = 0;
    const ImageSlot& backdrop = image_slots[53];
    ASSERT_TRUE(backdrop.loaded && backdrop.surface);
    const std::vector<uint32_t> left = rgb_pixels(backdrop.surface);
    EXPECT_GT(list_frame_pixels(left, f.open), moved + 800) << "no list frame in the backdrop";
    EXPECT_LT(list_frame_pixels(left, f.closed), moved + 200);
}

// The screen draws no sprites of its own: entering it leaves none of the screen before current.
TEST_F(DiplomacyScene3D, EnteringLeavesNoSpriteTableOfTheScreenBefore)
{
    register_diplomacy_screen();
    expect_entry_leaves_no_sprite_table(SCREEN_DIPLOMACY, SCREEN_STARMAP);
}
