// A game saved in the middle and loaded goes on exactly as the game that never stopped,
// while its fleets fly, fight and its planets produce after the save.
#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "base/switches.h"
#include "busy_game.h"
#include "galaxy_cleanup.h"
#include "sample_folder.h"
#include "story/story.h"
#include "test_support.h"
#include "whole_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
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
    void TearDown() override
    {
        cheat_mode = 0;
        leave_empty_game();
    }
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

namespace {

// The messages waiting for the local player, with the wording each got when it arrived.
struct Worded {
    int empire;
    int32_t sent, pick;
    bool operator==(const Worded&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Worded& w)
    {
        return out << "from " << w.empire << " sent " << w.sent << " wording " << w.pick;
    }
};

std::vector<Worded> waiting_messages()
{
    std::vector<Worded> out;
    for (int i = 0; i < diplomacy_contact_count && i < MAX_CONTACTS; ++i) {
        const DiplomacyContact& c = diplomacy_contacts[i];
        if (c.message_pending) out.push_back({c.empire, c.pending_message.sent_time, c.pending_message.text_pick});
    }
    return out;
}

} // namespace

// A custom game saved at three points and resumed from each file goes on to the very state,
// byte for byte, of the game that never stopped, the local player's diplomacy included: the
// computers' messages that reach it after a load are worded as in the straight run. A slot file
// holds no story day clock, so a loaded game starts the story's days again at its first tick;
// each save falls one tick before the straight run's own next new day, where the two meet.
TEST_F(SaveContinuity, ACustomGameSavedAtThreePointsAndResumedEndsInTheStraightRunsWholeState)
{
    InSampleFolder sample;
    start_simulation({21, 6, 60});
    // Cheat mode: the computers turn to the player 30 days after their last message to it, not
    // 300. Each distrusts the player (a money demand is its likely move), and their waits end one
    // after another: each save has a message to come.
    cheat_mode = 1;
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b) BirodalomIsmeri[a][b] = a != b;
    const int wait_ends[] = {0, 0, 22, 0, 47, 0, 72};
    for (int j : {2, 4, 6}) {
        DiplomacyTimer[j][1] = 30 - wait_ends[j];
        Viszony[j][1].vTrust = 4000;
    }
    const int32_t start = GameTime;
    struct Save {
        int day;
        std::vector<uint8_t> bytes;
        int tick;
        int32_t session_tick, time;
    };
    std::vector<Save> saves;
    for (int day : {20, 45, 70}) {
        run_until(start + day * GAME_TIME_PER_DAY, nullptr);
        while (GameTime != LastDayTime + 50) run_simulation_tick(nullptr);
        Save s{day, {}, simulation_tick, Multi_ido, GameTime};
        ASSERT_TRUE(save_game_to_bytes("Day", s.bytes)) << save_error_text;
        saves.push_back(std::move(s));
    }
    const int32_t end = start + 100 * GAME_TIME_PER_DAY;
    run_until(end, nullptr);
    const std::vector<uint8_t> straight = state_test::whole_state();
    const std::vector<Worded> worded = waiting_messages();

    for (const Save& s : saves) {
        int after_load = 0;
        for (const Worded& w : worded) after_load += w.sent > s.time;
        EXPECT_GT(after_load, 0) << "day " << s.day << ": a message worded after the load";
        start_simulation({99, 3, 30}); // a different game, which the load replaces whole
        ASSERT_TRUE(load_game_from_bytes(s.bytes.data(), s.bytes.size())) << save_error_text;
        // The session's tick count goes on with the session, not with the file.
        simulation_tick = s.tick;
        Multi_ido = s.session_tick;
        EXPECT_EQ(LastDayTime, 0) << "day " << s.day << ": the file holds no day clock";
        run_simulation_tick(nullptr);
        EXPECT_EQ(LastDayTime, GameTime) << "day " << s.day << ": the story's new day comes at the first tick";
        run_until(end, nullptr);
        EXPECT_EQ(state_test::stream_difference(straight, state_test::whole_state()), "") << "day " << s.day;
        EXPECT_EQ(waiting_messages(), worded) << "day " << s.day;
    }
}

