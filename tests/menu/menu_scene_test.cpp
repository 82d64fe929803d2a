// The menu background's 10 ms motion, its particle fills, and the join address that the
// menu keeps in "autojoin".
#include "audio/sound.h"
#include "gamestate/random.h"
#include "menu/menu_scene.h"
#include "menu/menu_state.h"
#include "net/lan.h"
#include "net/multipl.h"
#include "platform/crt_random.h"
#include "platform/sound.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/options.h"
#include "base/routines.h"
#include "sample_sound.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Steps the menu background one tick at a time and compares positions with worked values, then
// checks the particle fills and the stored join address. The fixture rebuilds the global menu and
// scene before each background test, parks the asteroids far from the viewer and clears the
// timers, so a test sets up only the object it watches. Tests that touch more global state, such
// as the sound engine, the join hook or the LAN endpoints, put it back themselves before they end.
struct BackgroundFixture : ::testing::Test {
    BackgroundFixture()
    {
        menu = MainMenuState{};
        for (MenuAsteroid& a : menu_scene.asteroids) a = MenuAsteroid{}, a.position = {3000, 3000, -60000};
        for (MenuShip& s : menu_scene.ships) s = MenuShip{};
        menu_scene.loaded = true;
        menu_scene.asteroid_timer = menu_scene.ship_timer = 0;
        screen_change_pending = screen_entering = 0;
        camera_focus[2] = 2000; // asteroids restart once past z = 3000
    }
    // The scene is global, so the flag set by hand in the constructor must not outlive the test.
    ~BackgroundFixture() override { menu_scene.loaded = false; }
};

} // namespace

TEST_F(BackgroundFixture, AsteroidsFlyAtTheirSpeedAndElevenTimesFasterAtTheEndOfTheLeave)
{
    // Leave value: none (normal flight), 100 (the leave starts), 0 (it ends).
    const struct {
        // At the end of the leave the asteroid goes from 25 to 275 units a step, 11 times as far,
        // while the ship only goes from 2 to 12.
        bool leaving;
        float value;
        float dz, ship_dz;
    } rows[] = {{false, 0, 25, 2}, {true, 100, 25, 2}, {true, 0, 275, 12}};
    for (const auto& row : rows) {
        MenuAsteroid& a = menu_scene.asteroids[0];
        // An x and y of 4000 keep the asteroid well clear of the line of sight, where a step would
        // also push it sideways.
        a.position = {4000, 4000, -20000};
        MenuShip& s = menu_scene.ships[0];
        s = MenuShip{};
        s.position = {4000, 4000, -8000};
        s.target = {0, 0, 5000};
        s.velocity = {0, 0, 2};
        menu.leave_animation_active = row.leaving;
        menu.leave_animation_value = row.value;
        step_menu_background();
        EXPECT_FLOAT_EQ(a.position.z, -20000 + row.dz) << row.value;
        EXPECT_FLOAT_EQ(s.position.z, -8000 + row.ship_dz) << row.value;
    }
}

TEST_F(BackgroundFixture, NothingMovesWhileAnotherScreenIsEnteredUnlessTheMenuIsLeaving)
{
    MenuAsteroid& a = menu_scene.asteroids[0];
    a.position = {4000, 4000, -20000};
    // This stays set for both steps below, so the second one moves only because the menu is
    // leaving: -20000 + 25 = -19975.
    screen_change_pending = 1;
    step_menu_background();
    EXPECT_FLOAT_EQ(a.position.z, -20000);
    menu.leave_animation_active = 1;
    menu.leave_animation_value = 100;
    step_menu_background();
    EXPECT_FLOAT_EQ(a.position.z, -19975);
}

TEST_F(BackgroundFixture, AsteroidsAreKeptOffTheLineOfSight)
{
    // x, y before; x, y after one step (z in the band in front of the camera).
    const struct {
        float x, y, x_after, y_after;
    } rows[] = {
        {100, 1600, 110, 1600},                         // x pushed outward, y far off
        {-100, 1600, -110, 1600}, {100, 100, 111, 110}, // within the band: one more step sideways
        {-100, 100, -111, 110},   {0, -100, 11, -110},  // x = 0 counts as the right side
        {600, 600, 600, 600},                           // far enough: untouched
    };
    for (const auto& row : rows) {
        MenuAsteroid& a = menu_scene.asteroids[0];
        a.position = {row.x, row.y, 0};
        // With no speed of its own the asteroid stays at z = 0, and the sideways push is the only
        // thing that can change its position.
        a.speed = 0;
        step_menu_background();
        EXPECT_FLOAT_EQ(a.position.x, row.x_after) << row.x << "," << row.y;
        EXPECT_FLOAT_EQ(a.position.y, row.y_after) << row.x << "," << row.y;
    }
}

TEST_F(BackgroundFixture, AnAsteroidPastTheViewerRestartsFarAwayOnlyFiftyStepsAfterTheLast)
{
    MenuAsteroid& a = menu_scene.asteroids[0];
    // The restart limit is camera_focus[2] + 1000 = 3000, so z = 3500 is already past the viewer.
    a.position = {2000, 2000, 3500};
    a.sound_played = 1;
    // The timer is set directly instead of being counted up. At 10 the asteroid has to wait where
    // it is, without even its normal flight.
    menu_scene.asteroid_timer = 10;
    step_menu_background();
    EXPECT_FLOAT_EQ(a.position.z, 3500);
    menu_scene.asteroid_timer = 50;
    step_menu_background();
    // The new depth is random, so only its range is checked.
    EXPECT_LE(a.position.z, -50000);
    EXPECT_GT(a.position.z, -52000);
    // A restarted asteroid has to be able to sound again on its next pass, and the timer starts
    // over so that the next restart waits its turn.
    EXPECT_EQ(a.sound_played, 0);
    EXPECT_EQ(menu_scene.asteroid_timer, 0);
}

TEST_F(BackgroundFixture, CosmeticChoicesComeFromTheCLibraryGeneratorAndLeaveTheGameStreams)
{
    reseed_random_streams(1234);
    // The streams are copied as raw bytes and compared as a whole at the end, so a draw that
    // changes any one of them shows.
    int32_t before[RANDOM_STREAM_COUNT];
    std::memcpy(before, RandomStreams, sizeof before);

    // Ships are planned from the C library generator: the same seed, the same flight.
    MenuShip first, second;
    platform::crt_srand(5);
    plan_menu_ship(first);
    platform::crt_srand(5);
    plan_menu_ship(second);
    EXPECT_EQ(first.start.x, second.start.x);
    EXPECT_EQ(first.start.z, second.start.z);
    EXPECT_EQ(first.velocity.z, second.velocity.z);

    static ParticlePoint points[500];
    fill_galaxy_particles(points, 500, 0, 0.5f, 0.7f, 1.0f, 200, 10, 20, 30, 2);
    fill_cube_particles(points, 350, 0, 0.5f, 0.5f, 0.5f, 0, -1000, -800, -1800, 30);
    // Asteroids past the viewer restart at random places, ships are planned anew.
    for (MenuAsteroid& a : menu_scene.asteroids) a.position = {2000, 2000, 3500};
    // Each restart sets the timer back and the next needs fifty steps, so 300 steps leave room for
    // several restarts, not just one.
    for (int i = 0; i < 300; ++i) step_menu_background();
    EXPECT_EQ(std::memcmp(before, RandomStreams, sizeof before), 0) << "a game stream moved";
}

TEST_F(BackgroundFixture, OnlyTheFirstThreeAsteroidsHaveAmbientSounds)
{
    ot2test::TempDir dir;
    ot2test::open_sample_sound();
    ASSERT_TRUE(sound_enabled);
    load_menu_ambient_sounds();
    // The handle is tested against -1 first, so the engine is not asked about a sound that was not
    // loaded.
    auto playing = [](int h) {
        int status = 0;
        return h != -1 && sound_engine_get_status(h, status) == 0 && status == 2;
    };
    // Looks through the ship, asteroid and source sounds alike, so a sound started under the wrong
    // group is noticed too.
    auto any_playing = [&] {
        const MenuScene& sc = menu_scene;
        for (int h : sc.ship_sounds)
            if (playing(h)) return true;
        for (int h : sc.asteroid_sounds)
            if (playing(h)) return true;
        for (int h : sc.sound_sources)
            if (playing(h)) return true;
        return false;
    };
    // Without this check the silence expected below could simply come from sounds that failed to
    // load.
    for (int h : menu_scene.asteroid_sounds) EXPECT_NE(h, -1);
    // Asteroids 3 to 9 fly silently; nothing else is started in their place.
    for (int a = MENU_SOUNDED_ASTEROIDS; a < MENU_ASTEROIDS; ++a)
        for (int v = 0; v < 3; ++v) play_menu_ambient_sound(1, a, v);
    EXPECT_FALSE(any_playing());
    play_menu_ambient_sound(1, 2, 1);
    // Each asteroid has three variants in a row: asteroid 2, variant 1 is handle 3 * 2 + 1 = 7.
    EXPECT_TRUE(playing(menu_scene.asteroid_sounds[3 * 2 + 1]));
    release_menu_ambient_sounds();
    reset_sound_front_end_for_tests();
    platform::sound_capture_enable(false);
    setup_config = SetupConfig{};
}

TEST(MenuParticles, TheCubeFillComesOutAlikeEveryTimeInsideItsCube)
{
    // Static arrays start zeroed, padding included, so the byte comparison sees only what the fill
    // wrote.
    static ParticlePoint first[350], second[350];
    fill_cube_particles(first, 350, 0, 0.5f, 0.5f, 0.5f, 0, -1000, -800, -1800, 30);
    // The C library generator is not reseeded between the two calls, so equal results mean the
    // fill does not depend on where that generator stands.
    fill_cube_particles(second, 350, 0, 0.5f, 0.5f, 0.5f, 0, -1000, -800, -1800, 30);
    EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
    // Points that all lay in one place would pass the bounds below, so at least one x has to
    // differ from the first.
    bool varied = false;
    for (const ParticlePoint& p : first) {
        EXPECT_GE(p.x, -1000);
        // There are at most 99 steps of 30 from the corner: -1000 + 2970 = 1970 for x, and -1800 +
        // 2970 = 1170 for z.
        EXPECT_LE(p.x, -1000 + 99 * 30);
        EXPECT_GE(p.z, -1800);
        EXPECT_LE(p.z, -1800 + 99 * 30);
        EXPECT_EQ(p.colour >> 24, 0u);
        EXPECT_LE(p.colour & 0xFF, 127u); // 254 x 0.5 at most
        varied = varied || p.x != first[0].x;
    }
    EXPECT_TRUE(varied);
}

TEST(MenuParticles, TheGalaxyFillIsADiscThickestInTheMiddle)
{
    static ParticlePoint points[2000];
    // A fixed seed gives the same points on each run, so the averages below cannot fail by chance.
    platform::crt_srand(1);
    fill_galaxy_particles(points, 2000, 0, 0.5f, 0.7f, 1.0f, 200, 10, 20, 30, 2);
    float centre_thickness = 0, rim_thickness = 0;
    int centre = 0, rim = 0;
    for (const ParticlePoint& p : points) {
        // The disc lies in the y-z plane round (10, 20, 30) and its thickness runs along x.
        // Dividing by 2 takes the scale, the last argument of the fill, back out.
        const float r = std::hypot(p.y - 20, p.z - 30) / 2;
        EXPECT_LE(r, 330.0f);
        const float t = std::fabs(p.x - 10) / 2;
        EXPECT_LE(t, 15 * 1.3f + 0.01f);
        if (r < 60) centre_thickness += t, ++centre;
        if (r > 250) rim_thickness += t, ++rim;
        EXPECT_EQ(p.colour >> 24, 200u);
        EXPECT_GE(p.colour & 0xFF, 235u); // blue factor 1
        EXPECT_GE(p.size, 25);
        EXPECT_LT(p.size, 40);
    }
    // Both counts are divisors below, and an empty zone would prove nothing.
    ASSERT_GT(centre, 0);
    ASSERT_GT(rim, 0);
    // Thickness factor 1.3 at the centre, about 0.7 at the rim.
    EXPECT_GT(centre_thickness / float(centre), 1.4f * rim_thickness / float(rim));
}

TEST(JoinAddress, ASuccessfulJoinStoresTheAddressAndAFailedOneDoesNot)
{
    ot2test::TempDir dir;
    bool connects = false;
    // The hook is a lambda without captures, so it reaches the local flag through this static
    // pointer.
    static bool* answer = nullptr;
    answer = &connects;
    auto saved = menu_join_connect;
    menu_join_connect = [](const char*, int& result, int& error) {
        result = *answer ? 0 : -1;
        error = 0;
        return *answer;
    };
    lan_endpoints = LanEndpoints{0, "127.0.0.1", 9}; // the join dialog's search stays off port 5202
    // The failing join comes first: after a successful one the file would already hold the
    // address, and a wrong write could not be told from the old text.
    for (bool ok : {false, true}) {
        connects = ok;
        menu = MainMenuState{};
        current_screen = SCREEN_MAINMENU;
        screen_change_pending = 0;
        std::strcpy(menu.join_address, "10.0.0.7:5200");
        // Zone 6 only opens the dialog. The join itself is made when the text field is committed.
        clicked_local_zone = 6;
        handle_main_menu_click();
        ASSERT_TRUE(menu.join_dialog_open);
        commit_menu_text_field();
        EXPECT_FALSE(menu.join_dialog_open);
        EXPECT_EQ(ot2test::read_file(dir.file("autojoin")), ok ? "10.0.0.7:5200" : "") << ok;
        EXPECT_EQ(current_screen, ok ? SCREEN_SETUP : SCREEN_MAINMENU);
    }
    menu_join_connect = saved;
    lan_endpoints = LanEndpoints{};
    text_input_active = 0;
    disconnect_received = 0;
    // The next entry presets the address from the file, trailing blanks and line end dropped.
    ot2test::write_file(dir.file("autojoin"), "host.example:5200  \r\n");
    // The field is emptied so that the text compared below can only come from the file.
    menu.join_address[0] = 0;
    read_autojoin();
    EXPECT_STREQ(menu.join_address, "host.example:5200");
}
