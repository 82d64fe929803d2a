// A game saved in the middle and loaded goes on exactly as the game that never stopped,
// while its fleets fly, fight and its planets produce after the save.
#include "gamestate/calendar.h"
#include "gamestate/money.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "busy_game.h"
#include "galaxy_cleanup.h"
#include "sample_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

void run_until(int32_t game_time, CommandScript* script)
{
    while (GameTime < game_time) run_simulation_tick(script);
}

CommandScript script_of(const std::string& text)
{
    CommandScript script;
    std::string error;
    EXPECT_TRUE(parse_command_script(text, script, error)) << error;
    return script;
}

// What the second half of a run must have changed.
struct Watch {
    int attacker_ships, defender_wins, human_ships;
    double human_money;
    float traveller_x, traveller_y;
};

Watch watch(const BusyGame& g)
{
    return {Flottak[g.attacker].fShips,     battles_won[g.defender_owner], ships_of(EN),
            empire_money[EN].money_balance, Flottak[g.traveller].fX,      Flottak[g.traveller].fY};
}

void expect_fought_flew_and_produced(const BusyGame& g, const Watch& before)
{
    // The attack was fought off: the attacker lost ships (or the whole fleet).
    EXPECT_TRUE(!fleet_in_use(g.attacker) || Flottak[g.attacker].fTulaj != g.attacker_owner ||
                Flottak[g.attacker].fShips < before.attacker_ships);
    EXPECT_GT(battles_won[g.defender_owner], before.defender_wins);
    // The human's home planet built ships and paid for them.
    EXPECT_GT(ships_of(EN), before.human_ships);
    EXPECT_LT(empire_money[EN].money_balance, before.human_money);
    // The traveller flew.
    EXPECT_TRUE(Flottak[g.traveller].fX != before.traveller_x || Flottak[g.traveller].fY != before.traveller_y);
}

class SaveContinuity : public ::testing::Test {
protected:
    void SetUp() override { ot2test::write_new_game_texts(dir.path()); }
    void TearDown() override { leave_empty_game(); }
    ot2test::TempDir dir;
};

} // namespace

TEST_F(SaveContinuity, SavedAtDay180ContinuesToTheSameHashAtDay365)
{
    InSampleFolder sample; // the colonies post messages and build by the auto-build lists
    // A destroyer in some 5000 ticks: the planets build through the whole year. Day 180 is
    // tick 9000; the orders come after it.
    BusyGame g = start_busy_game(3000);
    // Through half a year a computer player would steer the attacker away: it follows the
    // script alone.
    PlayerKi[g.attacker_owner] = 1;
    CommandScript script = script_of(g.travel(9050) + g.attack(9100));
    const int32_t start = GameTime;
    run_until(start + 180 * GAME_TIME_PER_DAY, &script);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(save_game_to_bytes("Day 180", saved)) << save_error_text;
    const CommandScript rest = script;
    const int tick_at_save = simulation_tick;
    Watch at_save = watch(g);
    run_until(start + 365 * GAME_TIME_PER_DAY, &script);
    uint64_t never_stopped = game_state_hash();
    expect_fought_flew_and_produced(g, at_save);
    EXPECT_LT(std::hypot(Flottak[g.traveller].fX - Bolygok[g.destination].px,
                         Flottak[g.traveller].fY - Bolygok[g.destination].py),
              3.0f)
        << "the traveller arrives";

    start_simulation({99, 3, 30}); // a different game, which the load replaces whole
    ASSERT_TRUE(load_game_from_bytes(saved.data(), saved.size())) << save_error_text;
    simulation_tick = tick_at_save;
    CommandScript resumed = rest;
    run_until(start + 365 * GAME_TIME_PER_DAY, &resumed);
    EXPECT_EQ(game_state_hash(), never_stopped);
}

TEST_F(SaveContinuity, SimrunSavesAtATickAndGoesOnFromTheFile)
{
    // A destroyer in some 60 ticks; the traveller leaves before the save at tick 120, the
    // attack comes after it.
    BusyGame g = start_busy_game(250000);
    std::vector<uint8_t> start_file;
    ASSERT_TRUE(save_game_to_bytes("busy", start_file)) << save_error_text;
    ot2test::write_file("start.sav", std::string(start_file.begin(), start_file.end()));
    ot2test::write_file("all.txt", g.travel(20) + g.attack(130));
    ot2test::write_file("rest.txt", g.attack(130 - 120));

    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    auto state_line = [](const std::string& output) { return output.substr(0, output.find('\n')); };
    auto straight = ot2test::run_process(
        {simrun, "--load", "start.sav", "--commands", "all.txt", "--ticks", "300", "--save-at", "120", "mid.sav"},
        dir.path());
    ASSERT_EQ(straight.exit_code, 0) << straight.output;
    auto resumed =
        ot2test::run_process({simrun, "--load", "mid.sav", "--commands", "rest.txt", "--ticks", "180"}, dir.path());
    ASSERT_EQ(resumed.exit_code, 0) << resumed.output;
    EXPECT_EQ(state_line(resumed.output), state_line(straight.output));
    EXPECT_EQ(state_line(straight.output).rfind("state ", 0), 0u);

    // The first half flew and produced: the saved file differs from the start in both.
    Watch at_start = watch(g);
    std::string mid = ot2test::read_file("mid.sav");
    // simrun runs in the game folder, whose texts the messages of moving fleets carry.
    InSampleFolder sample;
    load_game_texts();
    start_simulation({1, 4, 90}); // as simrun does before it loads
    ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(mid.data()), mid.size())) << save_error_text;
    EXPECT_GT(ships_of(EN), at_start.human_ships);
    EXPECT_TRUE(Flottak[g.traveller].fX != at_start.traveller_x || Flottak[g.traveller].fY != at_start.traveller_y);
    // The second half, run here from the same file and script, fights, flies and produces
    // and ends where simrun ended.
    Watch at_mid = watch(g);
    CommandScript rest = script_of(g.attack(10));
    run_simulation_ticks(180, &rest);
    expect_fought_flew_and_produced(g, at_mid);
    char line[64];
    std::snprintf(line, sizeof line, "state %016llx", static_cast<unsigned long long>(game_state_hash()));
    EXPECT_EQ(state_line(straight.output), line);

    auto missing = ot2test::run_process({simrun, "--load", "none.sav", "--ticks", "1"}, dir.path());
    EXPECT_EQ(missing.exit_code, 1);
}
