// A space battle in the headless game tick that simrun runs: started by command 111, fought
// while the strategic game stands, the same with the same seed and commands, and the same
// when the game was saved before the meeting and loaded again.
#include "../gamestate/armed_fleet.h"
#include "../gamestate/galaxy_cleanup.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "base/file.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What two runs of the same battle are compared by. The hash covers the state after the last tick,
// and the counters tell whether a battle really took place, so two runs in which nothing happened
// cannot pass as equal.
struct RunResult {
    uint64_t hash = 0;
    int started = 0, finished = 0, lost = 0;
    // -1 means not sampled: run() needs more than 3 ticks for the first sample and a battle still
    // active after the pass t = 50 for the other.
    int32_t game_time_during_battle = -1, game_time_before = -1;
};

class BattleSimulation : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    int fleet_a = 0, fleet_b = 0;

    void SetUp() override
    {
        close_data_archives();
        ot2test::copy_tree(std::string(OT2_SAMPLE_DIR) + "/SPACEWAR", dir.file("SPACEWAR"));
        ot2test::write_new_game_texts(dir.path());
    }
    void TearDown() override
    {
        release_all_battles();
        leave_empty_game();
    }

    // The two fleets exist before the first tick; the meeting is command 111 at tick 3.
    void new_game()
    {
        start_simulation(SimulationSetup{.seed = 9, .players = 3, .planets = 30});
        if (Talalmanyok[17].unit_cost == 0) Talalmanyok[17].unit_cost = 100;
        fleet_a = armed_fleet(1, 6, 500, 500);
        int other = 0;
        // Takes the owner of the first fleet in use that is not empire 1's. The fleet just made
        // for empire 1 is skipped by that test, and 0 remains when nobody else has a fleet.
        for (int f = 1; f <= FleetCount && !other; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj != 1) other = Flottak[f].fTulaj;
        ASSERT_GT(other, 1) << "a computer empire with a fleet";
        fleet_b = armed_fleet(other, 6, 501, 500);
        StoryAdat.PlayerNoRetreat = 1;
        StoryAdat.EnemyNoRetreat = 1;
    }

    CommandScript meeting() const
    {
        CommandScript script;
        ScriptedCommand c;
        c.tick = 3;
        c.type = 111;
        c.empire = 1;
        int32_t count = 2;
        // The command carries its number of participants as four raw bytes, then a zeroed block of
        // 30 bytes that must be large enough for p.
        std::vector<uint8_t> n(4), block(30, 0);
        std::memcpy(n.data(), &count, 4);
        // Entry 0 stays blank and is not counted: the count of 2 stands for entries 1 and 2, each
        // with its fleet and its side.
        BattleParticipant p[3] = {
            {0, 0, {}}, {static_cast<int16_t>(fleet_a), 1, {}}, {static_cast<int16_t>(fleet_b), 2, {}}};
        std::memcpy(block.data(), p, sizeof p);
        c.fields = {n, block};
        script.commands.push_back(c);
        return script;
    }

    // The script comes by value because the tick receives a pointer it could write through, so a
    // caller's script stays as it was.
    RunResult run(CommandScript script, int ticks)
    {
        RunResult r;
        // The statistics are global. Without this reset the second run's losses would include the
        // first run's and the comparison would fail.
        space_battle_stats = SpaceBattleStats{};
        for (int t = 0; t < ticks; ++t) {
            // Read before the tick, when three ticks have run, while the other sample is read
            // after the tick of t = 50. Equal values therefore mean the clock stood through 48
            // ticks.
            if (t == 3) r.game_time_before = GameTime;
            run_simulation_tick(&script);
            if (any_space_battle_active() && t == 50) r.game_time_during_battle = GameTime;
        }
        r.hash = game_state_hash();
        r.started = space_battle_stats.space_started;
        r.finished = space_battle_stats.space_finished;
        r.lost = space_battle_stats.ships_lost;
        return r;
    }
};

TEST_F(BattleSimulation, SameSeedAndCommandsGiveTheSameBattleAndState)
{
    new_game();
    RunResult first = run(meeting(), 3000);
    EXPECT_EQ(first.started, 1);
    EXPECT_EQ(first.finished, 1);
    EXPECT_GT(first.lost, 0);
    EXPECT_EQ(first.game_time_during_battle, first.game_time_before) << "the strategic game stands during the battle";
    release_all_battles();
    // The fleets are made anew from the same seed, so the second run starts from the same world
    // and not from what the first battle left.
    new_game();
    RunResult second = run(meeting(), 3000);
    EXPECT_EQ(second.hash, first.hash);
    EXPECT_EQ(second.lost, first.lost);
}

TEST_F(BattleSimulation, AGameSavedBeforeTheMeetingEndsTheSame)
{
    new_game();
    std::vector<uint8_t> saved;
    // Saved after the fleets were made but before any tick, so the bytes hold both fleets and no
    // battle.
    ASSERT_TRUE(save_game_to_bytes("before", saved));
    RunResult straight = run(meeting(), 3000);
    ASSERT_EQ(straight.finished, 1);
    release_all_battles();
    // new_game() is not used here because it would make the fleets itself. They come from the
    // save, and meeting() still names them by the numbers kept in fleet_a and fleet_b.
    start_simulation(SimulationSetup{.seed = 9, .players = 3, .planets = 30});
    ASSERT_TRUE(load_game_from_bytes(saved.data(), saved.size()));
    // The same settings new_game() makes, repeated after the load so that both runs start under
    // equal conditions.
    if (Talalmanyok[17].unit_cost == 0) Talalmanyok[17].unit_cost = 100;
    StoryAdat.PlayerNoRetreat = 1;
    StoryAdat.EnemyNoRetreat = 1;
    RunResult loaded = run(meeting(), 3000);
    EXPECT_EQ(loaded.lost, straight.lost);
    EXPECT_EQ(loaded.hash, straight.hash);
}

} // namespace
