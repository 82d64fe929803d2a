// Entering and leaving the battle screen: the tutorial's screen locks are kept aside while the
// battle is shown and come back when it ends, and the mixer plays the battle's music from the
// entry until the star map takes the player back after the battle.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_view.h"
#include "engine3d/scene.h"
#include "gamestate/calendar.h"
#include "info/tutorial.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "sample_sound.h"
#include "base/screen_state.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/switches.h"
#include "starmap/scene.h"
#include "starmap/screen.h"

#include <algorithm>
#include <array>
#include <iterator>

using namespace battletest;

namespace {

using Locks = std::array<uint8_t, 20>;

Locks locks_now()
{
    Locks l{};
    std::copy(std::begin(screen_disabled), std::end(screen_disabled), l.begin());
    return l;
}

Locks all_locked()
{
    Locks l{};
    l.fill(1);
    return l;
}

class BattleEnterLeave : public BattleDrawWorld {
public:
    void SetUp() override
    {
        BattleDrawWorld::SetUp();
        if (HasFatalFailure()) return;
        // Every screen is built, as in the program: the frame update marks none as missing.
        for (int s = 1; s < SCREEN_COUNT; ++s) {
            registered[s] = *screen_handlers(s);
            if (!registered[s].enter_load && !registered[s].run) register_screen(s, {.run = [] {}});
        }
        std::fill(std::begin(screen_disabled), std::end(screen_disabled), uint8_t{0});
        game_speed_locked = 0;
        battle_screen_open = 0;
        demo_mode = 0;
    }
    void TearDown() override
    {
        for (int s = 1; s < SCREEN_COUNT; ++s) register_screen(s, registered[s]);
        std::fill(std::begin(screen_disabled), std::end(screen_disabled), uint8_t{0});
        game_speed_locked = 0;
        battle_screen_open = 0;
        demo_mode = 0;
        current_screen = previous_screen = 0;
        requested_screen = 0;
        screen_change_pending = 0;
        BattleDrawWorld::TearDown();
    }
    ScreenHandlers registered[SCREEN_COUNT];
    SpaceBattle& started()
    {
        int a = fleet(2, 4), d = fleet(1, 3);
        EXPECT_EQ(start({a, d}), 0);
        current_battle_index = 0;
        current_battle = &space_battles[0];
        return space_battles[0];
    }
    // The main loop enters screen 11 from `from`.
    static void enter_from(int from)
    {
        previous_screen = from;
        current_screen = SCREEN_BATTLE;
        enter_space_battle();
    }
    // The running camera flight has ended.
    static void end_flight(SpaceBattle& b)
    {
        battle_scene.flight.from_time = static_cast<int>(platform::tick_count()) - 100 * 80 * 50;
        step_camera_flight(b);
        ASSERT_EQ(battle_scene.flight.flying, 0);
    }
    // The main loop leaves screen 11 for `next`: the fly-out, then the second pass.
    static void leave_for(SpaceBattle& b, int next)
    {
        current_screen = next;
        screen_change_pending = 1;
        leave_space_battle();
        ASSERT_EQ(current_screen, SCREEN_BATTLE) << "the fly-out first";
        end_flight(b);
        current_screen = next;
        leave_space_battle();
        previous_screen = SCREEN_BATTLE;
        screen_change_pending = 0;
    }
};

// The lessons' locks (screens 3, 6 and 7 here) are kept aside on the first entry, every screen is
// locked while the battle flies in, the options screen gets its own lock back once the view
// has arrived, and the battle's end gives every lock back as it was at the first entry (saved
// again back from the options, the battle's own locks would come back).
TEST_F(BattleEnterLeave, EveryScreenIsLockedWhileTheBattleIsShownAndTheLessonsLocksComeBack)
{
    SpaceBattle& b = started();
    // Screen 6 as the frame update marks it too, for an empire without a contact.
    Locks lesson{};
    lesson[3] = lesson[6] = lesson[7] = 1;
    std::copy(lesson.begin(), lesson.end(), std::begin(screen_disabled));

    enter_from(SCREEN_STARMAP);
    EXPECT_EQ(locks_now(), all_locked());
    EXPECT_EQ(game_speed_locked, 1);
    end_flight(b);
    Locks arrived = all_locked();
    arrived[SCREEN_OPTIONS] = 0;
    EXPECT_EQ(locks_now(), arrived) << "the options screen opens once the fly-in is over";
    EXPECT_EQ(game_speed_locked, 0);

    // A look at the options: the battle stays open and the speed held.
    leave_for(b, SCREEN_OPTIONS);
    EXPECT_EQ(game_speed_locked, 1);
    EXPECT_EQ(battle_screen_open, 1);
    enter_from(SCREEN_OPTIONS);
    EXPECT_EQ(locks_now(), all_locked());
    end_flight(b);
    EXPECT_EQ(locks_now(), arrived);

    b.finished = 1;
    leave_for(b, SCREEN_STARMAP);
    EXPECT_EQ(b.active, 0);
    EXPECT_EQ(locks_now(), lesson);
    EXPECT_EQ(game_speed_locked, 0);
}

// However the finished battle is handed back, the player has the game's speed again on the star
// map: the speed keys set it and Space pauses, whether the fly-out ended first or the player
// asked for the star map once more while it flew.
TEST_F(BattleEnterLeave, AfterTheFinishedBattleIsHandedBackTheSpeedKeysWork)
{
    auto press = [](int vk) {
        window_procedure(platform::Event{platform::EventKind::KeyDown, vk});
        window_procedure(platform::Event{platform::EventKind::KeyUp, vk});
        process_key_events();
    };
    const struct {
        const char* how;
        bool flight_ends;
    } cases[] = {
        {"after the fly-out", true},
        {"asked for again during the fly-out", false},
    };
    for (const auto& c : cases) {
        SetUp();
        SpaceBattle& b = started();
        set_game_speed(1);
        enter_from(SCREEN_STARMAP);
        end_flight(b);
        b.finished = 1;
        if (c.flight_ends) {
            leave_for(b, SCREEN_STARMAP);
        } else {
            current_screen = SCREEN_STARMAP;
            screen_change_pending = 1;
            leave_space_battle();
            ASSERT_EQ(current_screen, SCREEN_BATTLE) << c.how << ": the fly-out first";
            current_screen = SCREEN_STARMAP;
            leave_space_battle();
            previous_screen = SCREEN_BATTLE;
            screen_change_pending = 0;
        }
        ASSERT_EQ(b.active, 0) << c.how << ": the battle was not handed back";
        ASSERT_EQ(current_screen, SCREEN_STARMAP) << c.how;
        press('3');
        EXPECT_EQ(game_speed_setting, 3) << c.how << ": the speed keys are dead";
        EXPECT_EQ(game_paused, 0) << c.how;
        press(platform::VK_SPACE);
        EXPECT_EQ(game_paused, 1) << c.how << ": Space does not pause";
        game_paused = 0;
        TearDown();
    }
}

// A game prepared (loaded from the options screen) while an unfinished battle was shown starts
// with ten free slots, no battle open and the game speed free.
TEST_F(BattleEnterLeave, AGamePreparedOverAnOpenBattleFreesTheSpeed)
{
    SpaceBattle& b = started();
    enter_from(SCREEN_STARMAP);
    end_flight(b);
    leave_for(b, SCREEN_OPTIONS);
    ASSERT_EQ(game_speed_locked, 1);
    release_all_battles();
    EXPECT_EQ(battle_screen_open, 0);
    EXPECT_EQ(game_speed_locked, 0);
    EXPECT_FALSE(any_space_battle_active());
}

// An entry that is refused (not from the star map or the options) locks nothing.
TEST_F(BattleEnterLeave, ARefusedEntryLocksNothing)
{
    started();
    screen_disabled[3] = 1;
    const Locks before = locks_now();
    enter_from(SCREEN_COLONY);
    EXPECT_EQ(current_screen, SCREEN_STARMAP);
    EXPECT_EQ(locks_now(), before);
    EXPECT_EQ(game_speed_locked, 0);
}

class BattleMusic : public BattleEnterLeave {
public:
    ot2test::TempDir dir;
    void SetUp() override
    {
        BattleEnterLeave::SetUp();
        ot2test::open_sample_sound();
        ot2test::open_sample_music();
        ASSERT_TRUE(music_enabled);
    }
    void TearDown() override
    {
        ot2test::close_sample_sound();
        BattleEnterLeave::TearDown();
    }
};

constexpr const char* BATTLE_MUSIC = "data/mfx/gwar1.mfx";
constexpr const char* GALAXY_MUSIC = "data/mfx/brutal1.mfx";

// Into the battle the galaxy's music fades over to the battle's, which loops; a look at the
// options and back does not start it again, nor does the star map that passes the player back
// to the unfinished battle; after the battle the star map brings the galaxy's music back.
TEST_F(BattleMusic, TheBattlesMusicPlaysFromTheEntryUntilTheStarMapAfterTheBattle)
{
    SpaceBattle& b = started();
    play_ingame_music(true);
    ASSERT_EQ(ot2test::mixer_music().file, GALAXY_MUSIC);
    EXPECT_FALSE(ot2test::mixer_music().loops);

    enter_from(SCREEN_STARMAP);
    ot2test::run_music_steps(201);
    EXPECT_EQ(ot2test::mixer_music().file, BATTLE_MUSIC) << "entering the battle";
    EXPECT_TRUE(ot2test::mixer_music().loops);
    EXPECT_EQ(current_music_track, 16);
    end_flight(b);

    leave_for(b, SCREEN_OPTIONS);
    const SoundHandle playing = music_cue.handle;
    enter_from(SCREEN_OPTIONS);
    EXPECT_EQ(music_fade_target, 100) << "no fade-out: the battle's music goes on";
    ot2test::run_music_steps(201);
    EXPECT_EQ(music_cue.handle, playing);
    EXPECT_EQ(ot2test::mixer_music().file, BATTLE_MUSIC);
    end_flight(b);

    // Leaving an unfinished battle: the star map only passes the player back to it.
    leave_for(b, SCREEN_STARMAP);
    ASSERT_EQ(battle_screen_open, 1);
    enter_star_map_screen();
    ot2test::run_music_steps(201);
    EXPECT_EQ(ot2test::mixer_music().file, BATTLE_MUSIC) << "a battle waits to be shown";
    leave_star_map_screen();

    enter_from(SCREEN_STARMAP);
    end_flight(b);
    b.finished = 1;
    leave_for(b, SCREEN_STARMAP);
    ASSERT_EQ(battle_screen_open, 0);
    enter_star_map_screen();
    ot2test::run_music_steps(201);
    EXPECT_EQ(ot2test::mixer_music().file, GALAXY_MUSIC) << "the star map after the battle";
    EXPECT_FALSE(ot2test::mixer_music().loops);
    EXPECT_GE(current_music_track, 3);
    EXPECT_LE(current_music_track, 11);
    leave_star_map_screen();
}

// A demonstration keeps its own music.
TEST_F(BattleMusic, ADemonstrationKeepsItsMusic)
{
    started();
    play_ingame_music(true);
    demo_mode = 1;
    enter_from(SCREEN_STARMAP);
    ot2test::run_music_steps(201);
    EXPECT_EQ(ot2test::mixer_music().file, GALAXY_MUSIC);
}

} // namespace
