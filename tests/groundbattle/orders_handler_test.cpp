// Ground orders as they arrive through the colony command handler: each names one group of its
// sender, cells are taken to the grid, a building target must stand, and a strike needs its full
// charge, which it spends. What fails is dropped with a log line and changes nothing.
#include "ground_fixture.h"

#include "../gamestate/lockstep_fixture.h"
#include "gamestate/commands.h"

#include <climits>
#include <functional>

using namespace ground_test;

namespace {

// The commands go through the tick ring as in play, not straight to the order functions. TearDown
// empties the ring first, in case a test ended with commands still in it.
class OrdersHandler : public RealTimeTest {
protected:
    void TearDown() override
    {
        empty_tick_ring();
        RealTimeTest::TearDown();
    }
    static std::vector<uint8_t> cmd(int type, int empire, std::initializer_list<int32_t> values)
    {
        return lstest::int_command(type, empire, values);
    }
    // Runs the commands in one tick through the handler; the log lines it wrote.
    static std::vector<std::string> run(const std::vector<std::vector<uint8_t>>& commands)
    {
        return logged([&] {
            lstest::load_executing_tick(40, commands);
            handle_colony_commands();
            // Refused commands must be taken from the queue as well, so this holds for the failing
            // cases too.
            EXPECT_EQ(peek_command_type(1, 32767), -1) << "every command taken";
            empty_tick_ring();
        });
    }
};

TEST_F(OrdersHandler, EachOrderNamesOneGroupOfItsSenderAndStrikesWaitForTheirCharge)
{
    const int P = PLANET;
    struct Case {
        const char* why;
        std::vector<std::vector<uint8_t>> commands;
        // Captures by reference, so it reads the slots and the battle as they are after the run,
        // not as they were when the table was built.
        std::function<bool()> done; // what the order did, checked afterwards
        const char* dropped;        // the log line of a refusal, or null
    };
    // Filled by set_up, which first runs after the case table is built. The commands therefore
    // name groups and buildings by fixed numbers, while the checks can use these variables.
    int own = -1, other = -1, fighters = -1, laser = -1, k = 0, gone = 0;
    // Every case starts from the same battle, with the groups in slots 0 to 3 in the order made.
    // The buildings are made once and used again, because k is no longer zero on later calls.
    auto set_up = [&] {
        reset_ground_wars();
        own = group(ATTACKER, design(ATTACKER, 19, {154}), 1, 40, 40);
        other = group(DEFENDER, design(DEFENDER, 19, {154}), 1, 150, 150);
        fighters = group(ATTACKER, design(ATTACKER, 20, {156}), 1, 60, 60);
        laser = group(ATTACKER, design(ATTACKER, 21, {157}), 1, 70, 70);
        if (!k) k = building(1, 120, 120), gone = building(1, 160, 40);
        // Set again for each case; the building keeps its number, so an order can still name it.
        Buildings[P][gone].eTipus = 0; // demolished: its slot stays
        // The attacker's first charge is one short of the 200 that lets the strike go at the end
        // of this test. The second charges are at 300, enough for a barrage.
        war().charge_a[ATTACKER] = 199, war().charge_b[ATTACKER] = 300, war().charge_b[DEFENDER] = 300;
    };
    // Looks the group up at each call and gives null once it is gone, which the detonator cases
    // rely on.
    auto g = [&](int s) { return war().group(s); };
    const Case cases[] = {
        {"a move beyond the grid is taken to its band",
         {cmd(CMD_GROUP_MOVE, ATTACKER, {P, 0, INT32_MAX, INT32_MAX})},
         [&] { return g(own)->move_x == 190 && g(own)->move_y == 190 && (g(own)->flags & TG_MOVING); }, nullptr},
        {"a waypoint beyond the grid is taken to its edge",
         {cmd(CMD_GROUP_WAYPOINT, ATTACKER, {P, 0, INT32_MIN, 500})},
         [&] { return g(own)->waypoints == std::vector<int>{0, 199}; }, nullptr},
        {"another's group takes no move",
         {cmd(CMD_GROUP_MOVE, ATTACKER, {P, 1, 50, 50})},
         [&] { return !(g(other)->flags & TG_MOVING); }, "Colony command 34 of empire 3 dropped: not the sender's group"},
        {"a standing building is attacked",
         {cmd(CMD_GROUP_ATTACK, ATTACKER, {P, 0, -1})},
         [&] { return g(own)->attack_target == -k && (g(own)->flags & TG_ATTACK); }, nullptr},
        {"a demolished building is no target",
         {cmd(CMD_GROUP_ATTACK, ATTACKER, {P, 0, -2})},
         [&] { return g(own)->attack_target == NO_TARGET; }, "dropped: no such target building"},
        {"nor one beyond the planet's list",
         {cmd(CMD_GROUP_ATTACK, ATTACKER, {P, 0, INT32_MIN})},
         [&] { return g(own)->attack_target == NO_TARGET; }, "dropped: no such target building"},
        {"the sender's detonator blows its own group up",
         {cmd(CMD_DETONATOR, ATTACKER, {P, 0, 0})},
         [&] { return !g(own) && g(other); }, nullptr},
        {"not another's", {cmd(CMD_DETONATOR, ATTACKER, {P, 0, 1})}, [&] { return g(own) && g(other); },
         "Colony command 301 of empire 3 dropped: not the sender's group"},
        {"the mine switch of the named group",
         {cmd(CMD_MINE_SWITCH, ATTACKER, {P, 0, 1})},
         [&] { return g(own)->mine_switch == 1 && g(fighters)->mine_switch == 0; }, nullptr},
        {"not another's", {cmd(CMD_MINE_SWITCH, ATTACKER, {P, 1, 1})}, [&] { return g(other)->mine_switch == 0; },
         "Colony command 302 of empire 3 dropped: not the sender's group"},
        {"fighters one short of their charge",
         {cmd(CMD_AIR_STRIKE_ONE, ATTACKER, {P, 120, 60, 0})},
         [&] { return !war().flyby_active && war().charge_a[ATTACKER] == 199 && g(fighters)->charges == 1; },
         "Colony command 304 of empire 3 dropped: the strike is not charged"},
        {"a full barrage charge: the barrage, and the charge spent",
         {cmd(CMD_AIR_STRIKE_TWO, ATTACKER, {P, 120, 60, 1})},
         [&] { return war().charge_b[ATTACKER] == 0 && g(laser)->charges == 0 && war().shots.size() == 20; }, nullptr},
        {"a second barrage in the same tick finds the charge spent",
         {cmd(CMD_AIR_STRIKE_TWO, ATTACKER, {P, 120, 60, 1}), cmd(CMD_AIR_STRIKE_TWO, ATTACKER, {P, 120, 60, 1})},
         [&] { return war().shots.size() == 20; }, "Colony command 305 of empire 3 dropped: the strike is not charged"},
        {"a charged strike without a carrier spends the charge alone",
         {cmd(CMD_AIR_STRIKE_TWO, DEFENDER, {P, 120, 60, 1})},
         [&] { return war().shots.empty() && war().charge_b[DEFENDER] == 0 && war().charge_b[ATTACKER] == 300; },
         nullptr},
    };
    for (const Case& c : cases) {
        set_up();
        ASSERT_GT(k, 0);
        // The commands name groups 0 and 1 outright, so another order of creation would aim them
        // at the wrong group.
        ASSERT_EQ(own, 0);
        ASSERT_EQ(other, 1);
        const std::vector<std::string> lines = run(c.commands);
        EXPECT_TRUE(c.done()) << c.why;
        // Works both ways: a refusal must be logged, and an accepted order must log none. In the
        // case of two barrages one refusal is enough, and the 20 shots show that only the first
        // was fired.
        EXPECT_EQ(has_line(lines, "dropped"), c.dropped != nullptr) << c.why;
        if (c.dropped) {
            EXPECT_TRUE(has_line(lines, c.dropped)) << c.why;
        }
    }
    // A charged strike of fighters goes off and spends the charge.
    set_up();
    // One more than in the table's refused case, with the same command, so the charge alone
    // decides.
    war().charge_a[ATTACKER] = 200;
    run({cmd(CMD_AIR_STRIKE_ONE, ATTACKER, {P, 120, 60, 0})});
    EXPECT_TRUE(war().flyby_active);
    EXPECT_EQ(war().charge_a[ATTACKER], 0);
    // The fighters' own charge goes from 1 to 0, apart from the empire's charge checked above.
    EXPECT_EQ(g(fighters)->charges, 0);
    float x = 0, y = 0;
    flyby_cell(x, y);
    // The strike need not hit the exact cell: x may lie from 115.5 to 124.5, and y from 55.5 to
    // 64.5.
    EXPECT_NEAR(x, 120, 4.5) << "within four cells of the command's cell";
    EXPECT_NEAR(y, 60, 4.5);
}

} // namespace
