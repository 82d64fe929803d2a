// Two machines of one network game hold the same shared game state every game day, through
// a save and load, after a player rejoins with the host's snapshot, and through battles fought
// in real time; the host goes on when the other player's program stops.
#include "two_machines.h"

#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "gamestate/lockstep.h"
#include "base/routines.h"
#include "story/story.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using namespace twomachines;

std::string describe(const std::array<MachineRun, 2>& runs)
{
    std::string out;
    for (int k = 0; k < 2; ++k) {
        const MachineRun& r = runs[k];
        const Activity& a = r.activity;
        out += "machine " + std::to_string(k + 1) + ": " + std::to_string(r.days.size()) + " days, moved " +
               std::to_string(a.fleets_moved) + ", built " + std::to_string(a.ships_built) + ", virus " +
               std::to_string(a.virus_fleets) + ", wormhole " + std::to_string(a.wormhole_jumps) + ", discovered " +
               std::to_string(a.planets_discovered) + ", spy missions " + std::to_string(a.spy_missions) +
               ", defeated at " + std::to_string(a.defeated_tick) + ", left at " + std::to_string(a.left_tick) +
               ", battle steps " + std::to_string(a.battle_steps) + ", hand-over waits " +
               std::to_string(a.handover_waits) + (r.failure.empty() ? "" : ", failed: " + r.failure) + "\n";
    }
    return out;
}

// Both machines ran every day, agreed on each, and the scenario's events happened.
void expect_in_step(const std::array<MachineRun, 2>& runs, const RunSpec& plan)
{
    for (const MachineRun& r : runs) {
        EXPECT_EQ(r.failure, "");
        ASSERT_EQ(r.days.size(), static_cast<size_t>(plan.days)) << describe(runs);
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs) << "\n" << describe(runs);
    const Activity& a = runs[0].activity;
    EXPECT_GT(a.fleets_moved, 100) << describe(runs);
    EXPECT_GT(a.ships_built, 0) << describe(runs);
    EXPECT_GT(a.virus_fleets, 0) << describe(runs);
    EXPECT_GT(a.wormhole_jumps, 0) << describe(runs);
    EXPECT_GT(a.planets_discovered, 0) << describe(runs);
    EXPECT_GT(a.market_deliveries, 0) << describe(runs);
    EXPECT_GT(a.market_offers, 2) << "offers appear beside the set-up's two" << describe(runs);
    EXPECT_GT(a.spy_missions, 2) << describe(runs);
}

// A run in `dir` with the event `at` on `day` (none when `at` is null).
RunSpec plan_in(const ot2test::TempDir& dir, int RunSpec::*at = nullptr, int day = 0, int days = TWO_YEARS)
{
    RunSpec plan;
    plan.folder = dir.path();
    plan.days = days;
    if (at) plan.*at = day;
    return plan;
}

// Two years of the scenario, with the event `at` on `day` (none when `at` is null).
void expect_run_in_step(int RunSpec::*at = nullptr, int day = 0)
{
    ot2test::TempDir dir;
    RunSpec plan = plan_in(dir, at, day);
    expect_in_step(run_two_machines(plan), plan);
}

TEST(TwoMachines, StayInStepForTwoYears) { expect_run_in_step(); }

TEST(TwoMachines, StayInStepAfterOneSavesAndBothLoad) { expect_run_in_step(&RunSpec::save_and_load_day, 200); }

TEST(TwoMachines, StayInStepAfterAJoinerTakesTheSnapshotAtAnotherSpeed)
{
    expect_run_in_step(&RunSpec::rejoin_day, 150);
}

TEST(TwoMachines, AChangeOnOneMachineShowsOnItsDay)
{
    ot2test::TempDir dir;
    RunSpec plan = plan_in(dir, &RunSpec::desync_day, 37, 60);
    auto runs = run_two_machines(plan);
    EXPECT_EQ(runs[0].failure, "");
    EXPECT_EQ(runs[1].failure, "");
    // Recorded at the end of the day before the change's day, the first record after it differs.
    EXPECT_EQ(first_difference(runs), 38) << describe(runs);
}

// ---- hostile commands ---------------------------------------------------------------------

// What the client's player owns, looked up on the sending machine when it sends.
int own_fleet(int e)
{
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == e) return f;
    return 0;
}
int own_planet(int e)
{
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == e) return p;
    return 0;
}
int own_design(int e, int type)
{
    for (int d = 1; d <= DesignCount[e]; ++d)
        if (const TervTipus* t = design_record(e, d); t && t->tTipus == type) return d;
    return 0;
}

// A game of the client's hostile commands; and the same game without them.
constexpr int HOSTILE_DAYS = 30, FORGED_DAY = 12, CLIENT = 2;

struct HostileRun {
    std::array<MachineRun, 2> runs;
    std::string logs[2];
    std::string story_logs[2];
    std::string multi_logs[2]; // the network channel: what the command reader refused
};

HostileRun run_hostile(std::vector<ForgedCommand> forged, void (*set_up)() = nullptr)
{
    ot2test::TempDir dir;
    RunSpec plan;
    plan.folder = dir.path();
    plan.days = HOSTILE_DAYS;
    plan.forged = std::move(forged);
    plan.logs = true;
    plan.after_set_up = set_up;
    HostileRun r{run_two_machines(plan), {}, {}, {}};
    for (int k = 0; k < 2; ++k) {
        const std::string own = plan.folder + (k == 0 ? "/machine1" : "/machine2");
        r.logs[k] = ot2test::read_file(own + "/prglog.!");
        r.story_logs[k] = ot2test::read_file(own + "/story.!");
        r.multi_logs[k] = ot2test::read_file(own + "/multilog.!");
    }
    return r;
}

ForgedCommand forged(int type, std::function<std::vector<std::vector<uint8_t>>()> fields)
{
    return {CLIENT, FORGED_DAY, type, CLIENT, std::move(fields)};
}

// Both machines lived to the end and agreed every day with each other and with the game in
// which the client sent nothing: the client gained nothing, and no machine saw a desync.
void expect_nothing_gained(const HostileRun& hostile, const HostileRun& honest)
{
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(hostile.runs[k].failure, "") << "machine " << k + 1;
        ASSERT_EQ(hostile.runs[k].days.size(), static_cast<size_t>(HOSTILE_DAYS)) << describe(hostile.runs);
        EXPECT_EQ(hostile.runs[k].activity.synch_failures, 0) << "machine " << k + 1;
    }
    EXPECT_EQ(first_difference(hostile.runs), -1) << describe_difference(hostile.runs);
    std::array<MachineRun, 2> with_honest = {hostile.runs[0], honest.runs[0]};
    EXPECT_EQ(first_difference(with_honest), -1)
        << "the hostile commands changed the game: " << describe_difference(with_honest);
}

void expect_on_both(const HostileRun& r, const std::string& line, bool present)
{
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(r.logs[k].find(line) != std::string::npos, present) << "machine " << k + 1 << ": " << line;
}

// A command that no machine runs from this sender is left out of the tick (by the sender's own
// machine, which keeps its packets to what the host takes; a hostile one's by the host): the log
// says so, and no machine dispatches it.
void expect_left_out(const HostileRun& r, int type)
{
    const std::string command = "Command " + std::to_string(type) + " from 2";
    EXPECT_NE((r.multi_logs[0] + r.multi_logs[1]).find(command + " left out of tick"), std::string::npos) << command;
    expect_on_both(r, command + " dropped", false);
}

TEST(TwoMachinesHostile, MovingShipsToOrFromTheLowestIntPlaceChangesNothing)
{
    auto move = [](bool from_lowest) {
        return forged(CMD_MOVE_SHIPS, [from_lowest] {
            int32_t own = own_fleet(CLIENT);
            int32_t lowest = INT32_MIN;
            return std::vector{int_bytes(from_lowest ? lowest : own), int_bytes(from_lowest ? own : lowest),
                               int_bytes(own_design(CLIENT, 1)), int_bytes(0), int_bytes(1)};
        });
    };
    // A fleet at or below 0 names a planet in the design commands: the lowest int names none.
    auto design_place = [](int type, int mode) {
        return forged(type, [type, mode] {
            std::vector<std::vector<uint8_t>> f = {int_bytes(own_design(CLIENT, 1))};
            if (type == CMD_DESIGN_DELETED) f.push_back(int_bytes(mode));
            f.push_back(int_bytes(INT32_MIN));
            return f;
        });
    };
    HostileRun hostile = run_hostile({move(false), move(true), design_place(CMD_DESIGN_DELETED, 2),
                                      design_place(CMD_DESIGN_DELETED, 1), design_place(CMD_DESIGN_REFIT, 0)});
    expect_nothing_gained(hostile, run_hostile({}));
    expect_on_both(hostile, "Command 28 from 2 dropped: not the sender's fleet or planet", true);
    expect_on_both(hostile, "Hajok pakolasa  ki: 2 honnet: ", true);
    expect_on_both(hostile, "Design command 52 of empire 2 dropped: not the sender's fleet or planet", true);
    expect_on_both(hostile, "Design command 53 of empire 2 dropped: not the sender's place", true);
}

// The client's own ground units on its home, so that it has groups to give orders to.
void client_garrison()
{
    if (int d = own_design(CLIENT, 2)) TankNew(-own_planet(CLIENT), d, 3);
}

TEST(TwoMachinesHostile, AGroupAttackOnTheLowestIntTargetChangesNothing)
{
    auto attack = [](int32_t target) {
        return forged(CMD_GROUP_ATTACK, [target] {
            int32_t planet = own_planet(CLIENT), group = -1;
            const GrWar* w = ground_war(planet);
            for (int s = 0; w && s < w->hanytank() && group < 0; ++s)
                if (ground_group_owner(planet, s) == CLIENT) group = s;
            return std::vector{int_bytes(planet), int_bytes(group), int_bytes(target)};
        });
    };
    HostileRun hostile = run_hostile({attack(INT32_MIN), attack(-100000), attack(-1000)}, client_garrison);
    expect_nothing_gained(hostile, run_hostile({}, client_garrison));
    expect_on_both(hostile, "Command arrived: Tank attack   2", true);
    expect_on_both(hostile, "Colony command 36 of empire 2 dropped: not the sender's group", false);
}

// Ground units of both players on their homes.
void both_garrisons()
{
    for (int e : {1, CLIENT})
        if (int d = own_design(e, 2)) TankNew(-own_planet(e), d, 3);
}

// A group of the empire on its home planet; -1 none.
int32_t home_group(int e)
{
    int32_t planet = own_planet(e);
    const GrWar* w = ground_war(planet);
    for (int s = 0; w && s < w->hanytank(); ++s)
        if (ground_group_owner(planet, s) == e) return s;
    return -1;
}

TEST(TwoMachinesHostile, GroundOrdersForOthersGroupsAndUnchargedStrikesAreDroppedAlike)
{
    using Fields = std::vector<std::vector<uint8_t>>;
    auto from = [](int machine, int day, int type, std::function<Fields()> fields) {
        return ForgedCommand{machine, day, type, machine, std::move(fields)};
    };
    // Each player names the other's group, or its own with fields at the ends of their range.
    auto other = [](int e) { return e == 1 ? CLIENT : 1; };
    std::vector<ForgedCommand> table;
    for (int e : {CLIENT, 1}) {
        table.push_back(from(e, FORGED_DAY, CMD_GROUP_MOVE, [=] {
            return Fields{int_bytes(own_planet(other(e))), int_bytes(home_group(other(e))), int_bytes(50), int_bytes(50)};
        }));
        table.push_back(from(e, FORGED_DAY, CMD_GROUP_WAYPOINT, [=] {
            return Fields{int_bytes(own_planet(other(e))), int_bytes(home_group(other(e))), int_bytes(INT32_MIN),
                          int_bytes(INT32_MAX)};
        }));
        table.push_back(from(e, FORGED_DAY, CMD_DETONATOR, [=] {
            return Fields{int_bytes(own_planet(other(e))), int_bytes(0), int_bytes(home_group(other(e)))};
        }));
        table.push_back(from(e, FORGED_DAY, CMD_DETONATOR, [=] {
            return Fields{int_bytes(own_planet(e)), int_bytes(INT32_MIN), int_bytes(home_group(e))};
        }));
        table.push_back(from(e, FORGED_DAY, CMD_MINE_SWITCH, [=] {
            return Fields{int_bytes(own_planet(other(e))), int_bytes(home_group(other(e))), int_bytes(1)};
        }));
        table.push_back(from(e, FORGED_DAY, CMD_AIR_STRIKE_ONE, [=] {
            return Fields{int_bytes(own_planet(e)), int_bytes(INT32_MIN), int_bytes(INT32_MAX), int_bytes(0)};
        }));
        table.push_back(from(e, FORGED_DAY, CMD_GROUP_STOP, [=] {
            return Fields{int_bytes(own_planet(other(e))), int_bytes(home_group(other(e)))};
        }));
        table.push_back(from(e, FORGED_DAY, CMD_DEMOLISH, [=] {
            return Fields{int_bytes(own_planet(other(e))), int_bytes(1)};
        }));
        table.push_back(from(e, FORGED_DAY, CMD_RETREAT, [=] { return Fields{int_bytes(INT32_MIN)}; }));
        // Two barrages in a row: the second finds its charge spent.
        for (int k = 0; k < 2; ++k)
            table.push_back(from(e, FORGED_DAY + 1, CMD_AIR_STRIKE_TWO, [=] {
                return Fields{int_bytes(own_planet(e)), int_bytes(100), int_bytes(100), int_bytes(1)};
            }));
    }
    HostileRun hostile = run_hostile(table, both_garrisons);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(hostile.runs[k].failure, "") << "machine " << k + 1;
        EXPECT_EQ(hostile.runs[k].activity.synch_failures, 0) << "machine " << k + 1;
    }
    EXPECT_EQ(first_difference(hostile.runs), -1) << describe_difference(hostile.runs);
    for (int e : {1, CLIENT}) {
        const std::string c = "Colony command ", of = " of empire " + std::to_string(e) + " dropped: ";
        expect_on_both(hostile, c + "34" + of + "not the sender's group", true);
        expect_on_both(hostile, c + "35" + of + "not the sender's group", true);
        expect_on_both(hostile, c + "301" + of + "not the sender's group", true);
        expect_on_both(hostile, c + "301" + of + "no such detonator", true);
        expect_on_both(hostile, c + "302" + of + "not the sender's group", true);
        expect_on_both(hostile, c + "304" + of + "strike outside the surface", true);
        expect_on_both(hostile, c + "305" + of + "the strike is not charged", true);
        expect_on_both(hostile, c + "37" + of + "not the sender's group", true);
        expect_on_both(hostile, "Command 32 from " + std::to_string(e) + " dropped: not the sender's planet", true);
        expect_on_both(hostile, c + "303" + of + "no such planet", true);
    }
}

// Every ground order of the client with each field at the ends of the int range, with a field
// missing, with one field too many (naming the host's group) and with a field of eight bytes:
// both machines live and stay in step (an order of its own may move the client's group).
TEST(TwoMachinesHostile, GroundOrdersWithFieldsAtTheEndsOrOfTheWrongSizeChangeNothing)
{
    using Fields = std::vector<std::vector<uint8_t>>;
    struct Order {
        int type;
        int group_field; // -1: the order names no group
        int fields;
    };
    const Order orders[] = {{CMD_GROUP_MOVE, 1, 4},   {CMD_GROUP_WAYPOINT, 1, 4}, {CMD_DETONATOR, 2, 3},
                            {CMD_MINE_SWITCH, 1, 3},  {CMD_AIR_STRIKE_ONE, -1, 4}, {CMD_AIR_STRIKE_TWO, -1, 4}};
    // The client's own order on its home: its planet and group, the middle of the surface, kind 0.
    auto own_fields = [](const Order& o, int e) {
        Fields f{int_bytes(own_planet(e))};
        for (int k = 1; k < o.fields; ++k) f.push_back(int_bytes(k == o.group_field ? home_group(e) : 50));
        if (o.group_field < 0) f[3] = int_bytes(0);
        return f;
    };
    std::vector<ForgedCommand> table;
    for (const Order& o : orders) {
        for (int field = 0; field < o.fields; ++field)
            for (int32_t end : {INT32_MIN, INT32_MAX})
                table.push_back(forged(o.type, [=] {
                    Fields f = own_fields(o, CLIENT);
                    f[field] = int_bytes(end);
                    return f;
                }));
        table.push_back(forged(o.type, [=] {
            Fields f = own_fields(o, CLIENT);
            f.pop_back();
            return f;
        }));
        table.push_back(forged(o.type, [=] {
            Fields f = own_fields(o, 1);
            f.push_back(int_bytes(7));
            return f;
        }));
        table.push_back(forged(o.type, [=] {
            Fields f = own_fields(o, CLIENT);
            f[0].resize(8, 0);
            return f;
        }));
    }
    HostileRun hostile = run_hostile(table, both_garrisons);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(hostile.runs[k].failure, "") << "machine " << k + 1;
        ASSERT_EQ(hostile.runs[k].days.size(), static_cast<size_t>(HOSTILE_DAYS)) << describe(hostile.runs);
        EXPECT_EQ(hostile.runs[k].activity.synch_failures, 0) << "machine " << k + 1;
    }
    EXPECT_EQ(first_difference(hostile.runs), -1) << describe_difference(hostile.runs);
    for (const Order& o : orders) {
        const std::string type = std::to_string(o.type);
        for (const std::string& line :
             {"Multi_Get: command " + type + " from 2 lacks field " + std::to_string(o.fields),
              "Multi_Get: field 1 of command " + type + " from 2 has 8 bytes",
              "Invalid Multi_Get call! Type " + type + ", birodalom 2"})
            for (int k = 0; k < 2; ++k)
                EXPECT_NE(hostile.multi_logs[k].find(line), std::string::npos) << "machine " << k + 1 << ": " << line;
    }
    // Planet and group at either end and the long payload: five refusals of each order naming a group.
    for (const char* type : {"34", "35", "301", "302"}) {
        const std::string line = std::string("Colony command ") + type + " of empire 2 dropped: not the sender's group";
        for (int k = 0; k < 2; ++k) {
            size_t count = 0;
            for (size_t at = hostile.logs[k].find(line); at != std::string::npos; at = hostile.logs[k].find(line, at + 1))
                ++count;
            EXPECT_EQ(count, 5u) << "machine " << k + 1 << ": " << line;
        }
    }
}

TEST(TwoMachinesHostile, TheAddAllWeaponsCheatFromAPlayerOfANetworkGameIsDropped)
{
    HostileRun hostile = run_hostile({forged(CMD_ADD_ALL_WEAPONS, [] { return std::vector<std::vector<uint8_t>>{}; })});
    expect_nothing_gained(hostile, run_hostile({}));
    expect_left_out(hostile, CMD_ADD_ALL_WEAPONS);
    expect_on_both(hostile, "added all weapons", false);
}

TEST(TwoMachinesHostile, AClientsRecordSpeaksForItsOwnMachineAndNoneWithoutANumberCounts)
{
    // The client's record claims other sums: every machine warns that the client's machine
    // differs, and nothing else changes. The host's own records carry a sum that is not a
    // number, or an endless one; the client's too: all dropped before they are compared.
    auto record = [](int machine, int day, float money) {
        return ForgedCommand{machine, day, CMD_SYNCH_RECORD, machine, [money] {
                                 SynchRecord r = local_synch_record;
                                 r.game_time = GameTime;
                                 r.money[1] = money;
                                 r.position_sums[2] = money;
                                 std::vector<uint8_t> bytes(sizeof r);
                                 std::memcpy(bytes.data(), &r, sizeof r);
                                 return std::vector<std::vector<uint8_t>>{bytes};
                             }};
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HostileRun hostile =
        run_hostile({record(2, FORGED_DAY, 123456.0f), record(2, FORGED_DAY + 1, nan), record(1, FORGED_DAY + 2, nan),
                     record(1, FORGED_DAY + 3, std::numeric_limits<float>::infinity())});
    HostileRun honest = run_hostile({});
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(hostile.runs[k].failure, "") << "machine " << k + 1;
        ASSERT_EQ(hostile.runs[k].days.size(), static_cast<size_t>(HOSTILE_DAYS)) << describe(hostile.runs);
        EXPECT_GT(hostile.runs[k].activity.synch_failures, 0) << "machine " << k + 1 << " shows the warning";
        // Sent before the first request, the record's time is not the time of the record
        // every machine holds: a time error.
        EXPECT_NE(hostile.multi_logs[k].find("---Time synch error: "), std::string::npos) << "machine " << k + 1;
    }
    EXPECT_EQ(first_difference(hostile.runs), -1) << describe_difference(hostile.runs);
    std::array<MachineRun, 2> with_honest = {hostile.runs[0], honest.runs[0]};
    EXPECT_EQ(first_difference(with_honest), -1) << "a record changed the game: " << describe_difference(with_honest);
    expect_on_both(hostile, "Command 1025 from 2 dropped: a sum that is not a number", true);
    expect_on_both(hostile, "Command 1025 from 1 dropped: a sum that is not a number", true);
}

// Three machines through their real connections: every machine answers the host's request
// with its own record and compares every record. When machine 2 goes its own way, the host
// and machine 3 name it and machine 2 names the other two; before, every machine names the
// others that matched.
TEST(TwoMachines, EveryMachineComparesEveryMachinesRecordOnThreeMachines)
{
    ot2test::TempDir dir;
    // Requests every 60 days: one before machine 2 changes its state on day 70, one after.
    RunSpec plan = logged_plan(dir.path(), 140);
    plan.machines = 3;
    plan.desync_day = 70;
    std::vector<MachineRun> runs = run_machines(plan);
    ASSERT_EQ(unfinished_machines(runs, plan), "");
    const char* names[] = {"Ada", "Bo", "Cy"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("machine " + std::to_string(k + 1));
        const std::string log = ot2test::read_file(machine_folder(plan, k + 1) + "/multilog.!");
        const std::string game = ot2test::read_file(machine_folder(plan, k + 1) + "/prglog.!");
        // The report of the first request, before the change: every other machine matched.
        const size_t first = log.find("Synchro time: ");
        ASSERT_NE(first, std::string::npos) << log;
        const std::string report = log.substr(first, log.find('\n', first) - first);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(report.find(names[j]) != std::string::npos, j != k) << report;
            if (j == k) continue;
            // Machine 2 and each other machine see each other differ; 1 and 3 agree.
            const bool differ = j == 1 || k == 1;
            EXPECT_EQ(log.find(std::string(names[j]) + " sent invalid synch!") != std::string::npos, differ) << names[j];
        }
        EXPECT_EQ(log.find(std::string(names[k]) + " sent invalid synch!"), std::string::npos) << "its own record matches";
        EXPECT_NE(game.find(std::string("---Synch arrived from ") + names[k]), std::string::npos) << "its own record";
        EXPECT_GT(runs[k].activity.synch_failures, 0);
    }
}

// The pirates' fleet that story 807 hires out, placed alike on both machines; in a network game
// the story serves the first human player's empire, the host's.
void place_hired_pirate_fleet()
{
    const int f = create_fleet("Hired", 10, HIRED_PIRATE_FLEET, 0, 0, 1.5f);
    for (int i = 0; i < 3; ++i) add_ship_entry(f, 43);
}
int hired_pirate_fleet()
{
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fAzonosito == HIRED_PIRATE_FLEET) return f;
    return 0;
}

// Orders for fleets of other empires, through the real connection: the hired fleet obeys the
// empire it was hired for, and no other; the client's scenario editor (on in its developer
// options) orders nothing of another empire's in a network game.
TEST(TwoMachinesHostile, OnlyTheHirerOrdersTheHiredFleetAndNoEditorActsInANetworkGame)
{
    using Fields = std::vector<std::vector<uint8_t>>;
    auto order = [](int machine, int day, float x, std::function<int()> fleet) {
        return ForgedCommand{machine, day, CMD_MOVE_FLEET, machine, [x, fleet] {
                                 return Fields{int_bytes(fleet()), int_bytes(MOVE_GO), int_bytes(TARGET_POINT),
                                               float_bytes(x), float_bytes(0)};
                             }};
    };
    HostileRun r = run_hostile({order(1, FORGED_DAY, 111, hired_pirate_fleet),
                                order(CLIENT, FORGED_DAY + 1, 222, hired_pirate_fleet),
                                order(CLIENT, FORGED_DAY + 2, 333, [] { return own_fleet(1); })},
                               place_hired_pirate_fleet);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r.runs[k].failure, "") << "machine " << k + 1;
        ASSERT_EQ(r.runs[k].days.size(), static_cast<size_t>(HOSTILE_DAYS)) << describe(r.runs);
    }
    EXPECT_EQ(first_difference(r.runs), -1) << describe_difference(r.runs);
    expect_on_both(r, ", 1, 111.00, 0.00", true);
    expect_on_both(r, "Command 21 from 2 dropped: not the sender's fleet", true);
    expect_on_both(r, ", 1, 222.00, 0.00", false);
    expect_on_both(r, ", 1, 333.00, 0.00", false);
}

// A game-mode story on both machines that tells which special events 15 it saw.
void watch_story_specials()
{
    story_scripts[SCRIPT_GAME_MODE] = {{1001, [](bool) {
                                            if (special_event_matches(15, 0, 0, 0))
                                                game_log("Game mode story saw special 15 from %d: %d",
                                                         StoryEventFlags.SpecialData[1], StoryEventFlags.SpecialData[2]);
                                        }}};
    start_story(1001, true);
}

TEST(TwoMachinesHostile, StoryStartsComeFromTheHostAndSpecialsFromAnyPlayer)
{
    auto start = [](int machine, int32_t story) {
        return ForgedCommand{machine, FORGED_DAY, CMD_STORY_START, machine,
                             [story] { return std::vector<std::vector<uint8_t>>{int_bytes(story)}; }};
    };
    ForgedCommand special{CLIENT, FORGED_DAY + 1, CMD_STORY_SPECIAL, CLIENT, [] { return std::vector<std::vector<uint8_t>>{int_bytes(77)}; }};
    HostileRun r = run_hostile({start(1, 4711), start(CLIENT, 4712), special}, watch_story_specials);
    story_scripts[SCRIPT_GAME_MODE].clear();
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r.runs[k].failure, "") << "machine " << k + 1;
        EXPECT_NE(r.story_logs[k].find("Story start: 4711"), std::string::npos) << "machine " << k + 1;
        EXPECT_EQ(r.story_logs[k].find("Story start: 4712"), std::string::npos) << "machine " << k + 1;
    }
    expect_left_out(r, CMD_STORY_START);
    expect_on_both(r, "Game mode story saw special 15 from 2: 77", true);
    EXPECT_EQ(first_difference(r.runs), -1) << describe_difference(r.runs);
}

// The newer commands with what no screen sends: the int range's ends, other empires' planets,
// names without an end or with control bytes, fields of the wrong size, numbers that are none.
TEST(TwoMachinesHostile, TheNewerCommandsWithExtremeOrForeignFieldsChangeNothing)
{
    using Fields = std::vector<std::vector<uint8_t>>;
    auto send = [](int type, std::function<Fields()> fields) { return forged(type, std::move(fields)); };
    auto name_bytes = [](const char* text, size_t size) {
        std::vector<uint8_t> b(size, 0);
        std::memcpy(b.data(), text, std::min(size, std::strlen(text)));
        return b;
    };
    auto double_bytes = [](double v) {
        std::vector<uint8_t> b(8);
        std::memcpy(b.data(), &v, 8);
        return b;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<ForgedCommand> table = {
        // renames: no planet, another empire's planet, a name without its end, control bytes, short field
        send(CMD_RENAME_PLANET, [=] { return Fields{int_bytes(INT32_MIN), name_bytes("Mine", 16)}; }),
        send(CMD_RENAME_PLANET, [=] { return Fields{int_bytes(INT32_MAX), name_bytes("Mine", 16)}; }),
        send(CMD_RENAME_PLANET, [=] { return Fields{int_bytes(own_planet(1)), name_bytes("Mine", 16)}; }),
        send(CMD_RENAME_PLANET, [=] { return Fields{int_bytes(own_planet(CLIENT)), name_bytes("ABCDEFGHIJKLMNOPQ", 16)}; }),
        send(CMD_RENAME_PLANET, [=] { return Fields{int_bytes(own_planet(CLIENT)), name_bytes("Bad\x1bname", 16)}; }),
        send(CMD_RENAME_PLANET, [=] { return Fields{int_bytes(own_planet(CLIENT)), name_bytes("Short", 8)}; }),
        // the developer keys of a network game, at the ends of the range
        send(CMD_COLONY_CHEAT_KEY, [] { return Fields{int_bytes(own_planet(CLIENT)), int_bytes(INT32_MIN)}; }),
        send(CMD_COLONY_CHEAT_KEY, [] { return Fields{int_bytes(INT32_MAX), int_bytes(INT32_MAX)}; }),
        // weapon groups of battles that are not fought, entities and groups at the ends
        send(CMD_BATTLE_WEAPON_GROUP, [] {
            return Fields{int_bytes(1), int_bytes(INT32_MAX), int_bytes(INT32_MIN), int_bytes(1), int_bytes(INT32_MIN)};
        }),
        send(CMD_BATTLE_WEAPON_GROUP, [] {
            return Fields{int_bytes(INT32_MIN), int_bytes(0), int_bytes(0), int_bytes(INT32_MAX), int_bytes(0)};
        }),
        send(CMD_BATTLE_WEAPON_GROUP, [] { return Fields{int_bytes(2), int_bytes(0), int_bytes(0), int_bytes(0)}; }),
        // money: endless and missing numbers, ints where doubles belong
        send(CMD_MONEY_WEIGHTS, [=] { return Fields{double_bytes(inf), double_bytes(1), double_bytes(1)}; }),
        send(CMD_MONEY_WEIGHTS, [=] { return Fields{double_bytes(1), double_bytes(-inf), double_bytes(nan)}; }),
        send(CMD_MONEY_WEIGHTS, [] { return Fields{int_bytes(1), int_bytes(1), int_bytes(1)}; }),
        send(CMD_MONEY_RESERVE, [=] { return Fields{double_bytes(inf)}; }),
        send(CMD_MONEY_RESERVE, [=] { return Fields{double_bytes(nan)}; }),
        send(CMD_MONEY_RESERVE, [] { return Fields{int_bytes(INT32_MAX)}; }),
        // a story start from a player that is not the host
        send(CMD_STORY_START, [] { return Fields{int_bytes(INT32_MAX)}; }),
    };
    HostileRun hostile = run_hostile(table);
    expect_nothing_gained(hostile, run_hostile({}));
    expect_on_both(hostile, "Colony command 308 of empire 2 dropped: no such planet", true);
    expect_on_both(hostile, "Colony command 308 of empire 2 dropped: not the sender's planet", true);
    expect_on_both(hostile, "Colony command 308 of empire 2 dropped: not a name", true);
    expect_left_out(hostile, CMD_COLONY_CHEAT_KEY);
    expect_on_both(hostile, "Space battle command 110 of 2 dropped: battle slot", true);
    expect_on_both(hostile, "Command 91 from 2 dropped: weights", true);
    expect_on_both(hostile, "Command 92 from 2 dropped: reserve", true);
    expect_left_out(hostile, CMD_STORY_START);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(hostile.logs[k].find("Command arrived: Money terulet"), std::string::npos) << "machine " << k + 1;
        EXPECT_EQ(hostile.story_logs[k].find("Story start: 2147483647"), std::string::npos) << "machine " << k + 1;
    }
}

// The host's own story starts at the ends of the range: none names a story that runs, and both
// machines go on alike.
TEST(TwoMachinesHostile, TheHostsStoryStartsAtTheEndsOfTheRangeKeepTheMachinesInStep)
{
    auto start = [](int32_t story) {
        return ForgedCommand{1, FORGED_DAY, CMD_STORY_START, 1,
                             [story] { return std::vector<std::vector<uint8_t>>{int_bytes(story)}; }};
    };
    HostileRun r = run_hostile({start(INT32_MIN), start(0), start(INT32_MAX)});
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r.runs[k].failure, "") << "machine " << k + 1;
        ASSERT_EQ(r.runs[k].days.size(), static_cast<size_t>(HOSTILE_DAYS)) << describe(r.runs);
    }
    expect_on_both(r, "Story command from empire 1 names no story: -2147483648", true);
    EXPECT_EQ(first_difference(r.runs), -1) << describe_difference(r.runs);
}

// The host ran every day, agreed with the other machine on each day both recorded, and saw
// empire 2's player leave.
void expect_host_went_on(const std::array<MachineRun, 2>& runs, const RunSpec& plan)
{
    EXPECT_EQ(runs[0].failure, "") << describe(runs);
    EXPECT_EQ(runs[1].failure, "") << describe(runs);
    EXPECT_EQ(runs[0].days.size(), static_cast<size_t>(plan.days)) << describe(runs);
    EXPECT_LT(runs[1].days.size(), runs[0].days.size()) << describe(runs);
    for (size_t i = 0; i < runs[1].days.size() && i < runs[0].days.size(); ++i)
        EXPECT_EQ(runs[0].days[i].hash, runs[1].days[i].hash) << "day " << runs[0].days[i].day;
    EXPECT_GT(runs[0].activity.left_tick, 0) << describe(runs);
}

// The random players: legal and hostile commands of both, a save and load and a rejoin. A
// short game here; OT2_HOSTILE_TICKS=N plays about N ticks, with the save and load and the
// rejoin every OT2_HOSTILE_EVENTS_EVERY days (100 unless given; 0 once), from the game of
// OT2_HOSTILE_SEED (4711 unless given).
TEST(TwoMachinesHostile, RandomCommandsOfBothPlayersKeepTheMachinesInStep)
{
    ot2test::TempDir dir;
    RunSpec plan;
    plan.folder = dir.path();
    plan.days = 60;
    plan.random_commands_from = 2;
    plan.save_and_load_day = 25;
    plan.rejoin_day = 40;
    if (const char* ticks = std::getenv("OT2_HOSTILE_TICKS")) {
        // A network game runs 50 / 8 ticks a day.
        plan.days = std::max(60, static_cast<int>(std::atoll(ticks) * 8 / GAME_TIME_PER_DAY));
        if (const char* seed = std::getenv("OT2_HOSTILE_SEED")) plan.seed = std::atoi(seed);
        const char* every = std::getenv("OT2_HOSTILE_EVENTS_EVERY");
        plan.events_every = every ? std::atoi(every) : 100;
    }
    auto runs = run_two_machines(plan);
    for (int k = 0; k < 2; ++k)
        EXPECT_GT(runs[k].activity.random_commands, static_cast<int>(runs[k].days.size())) << "machine " << k + 1;
    if (runs[0].activity.left_tick > 0) {
        // A long game can see the client's empire fall: its player leaves and the host goes on.
        expect_host_went_on(runs, plan);
    } else {
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(runs[k].failure, "") << "machine " << k + 1;
            EXPECT_EQ(runs[k].days.size(), static_cast<size_t>(plan.days)) << describe(runs);
        }
        EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs) << "\n" << describe(runs);
    }
    std::printf("random commands: %d and %d; ticks run: %d\n", runs[0].activity.random_commands,
                runs[1].activity.random_commands, runs[0].activity.ticks);
}

TEST(TwoMachines, ADefeatedPlayersMachineSaysItLeftAndTheHostGoesOn)
{
    ot2test::TempDir dir;
    RunSpec plan = plan_in(dir, &RunSpec::defeat_day, 20, 50);
    auto runs = run_two_machines(plan);
    expect_host_went_on(runs, plan);
    // Gone with the defeated machine's own notice in its next packet, not after a silence.
    const Activity& host = runs[0].activity;
    EXPECT_GT(host.defeated_tick, 0);
    EXPECT_LE(host.left_tick - host.defeated_tick, NETWORK_SEND_AHEAD + 1) << describe(runs);
}

TEST(TwoMachines, TheHostDropsAConnectedClientThatFallsSilent)
{
    ot2test::TempDir dir;
    RunSpec plan = plan_in(dir, &RunSpec::silent_day, 15, 40);
    // The machines are forked from here and take the shorter limit along.
    int32_t limit = silent_player_limit_ms;
    silent_player_limit_ms = 8000;
    auto runs = run_two_machines(plan);
    silent_player_limit_ms = limit;
    expect_host_went_on(runs, plan);
}

// Each machine has another local player: the battles must not favour, plan or bind a side by
// whose machine runs them.
TEST(TwoMachines, RealTimeBattlesEndAlikeOnMachinesOfDifferentPlayers)
{
    ot2test::TempDir dir;
    // A hundred days: the self-destruct that decides the ground war takes 399 ticks.
    RunSpec plan = plan_in(dir, &RunSpec::real_time_battle_day, 20, 100);
    auto runs = run_two_machines(plan);
    for (const MachineRun& r : runs) {
        EXPECT_EQ(r.failure, "");
        ASSERT_EQ(r.days.size(), static_cast<size_t>(plan.days)) << describe(runs);
        EXPECT_GT(r.activity.battle_steps, 20) << describe(runs);
        EXPECT_GT(r.activity.handover_waits, 0) << describe(runs);
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs) << "\n" << describe(runs);
}

// The empire's first ground unit design on the hull of `hull_type`; 0 when it has none.
int ground_design_on(int empire, int hull_type)
{
    for (int d = 1; d <= DesignCount[empire]; ++d)
        if (const TervTipus* t = design_record(empire, d); t && t->tTipus == 2 && t->tAlap == hull_type) return d;
    return 0;
}

// On every machine alike: computer troops land on the first player's home planet, held by
// defenders of a kind that turns at its own rate (hull type 21, 0.7), and the ground war starts.
void land_on_the_first_players_home()
{
    int home = 1;
    while (home <= HanyBolygo && Bolygok[home].pTulaj != 1) ++home;
    const int ally = 3, attackers = ground_design_on(ally, 19), defenders = ground_design_on(1, 21);
    if (home > HanyBolygo || !attackers || !defenders) return;
    TankNew(-home, defenders, 6);
    const BolygoTipus& p = Bolygok[home];
    const int f = create_fleet("Landing", ally, 0, p.px + 3, p.py, 1.0f);
    if (f <= 0) return;
    TankNew(f, attackers, 6);
    land_fleet_troops(f, home, false);
    start_ground_war(home);
    update_colony_battle_flags();
}

// The most ground groups seen at a day's end, and the most of them that turn at another rate
// than a loaded group's: what the join below meets.
int ground_groups_seen = 0, other_rates_seen = 0;

void count_ground_groups(int)
{
    int groups = 0, other = 0;
    for (const GrWar& w : ground_wars)
        for (int s = 0; s < w.hanytank(); ++s)
            if (const TankGroup* g = w.group(s); g && !(g->flags & TG_DEAD)) {
                ++groups;
                other += g->turn_rate != 0.65f;
            }
    ground_groups_seen = std::max(ground_groups_seen, groups);
    other_rates_seen = std::max(other_rates_seen, other);
}

std::string ground_groups_report()
{
    return "groups " + std::to_string(ground_groups_seen) + " other_rates " + std::to_string(other_rates_seen);
}

// A player joins while a ground war is fought, on three machines: the host packs its snapshot,
// the joiner takes it and a third machine plays on; the war goes on alike on all three, whatever
// turn rates its groups have.
TEST(TwoMachines, AJoinDuringAGroundWarKeepsAllThreeMachinesInStep)
{
    ot2test::TempDir dir;
    RunSpec plan = plan_in(dir, nullptr, 0, 30);
    plan.machines = 3;
    plan.after_set_up = land_on_the_first_players_home;
    plan.rejoin_day = 10;
    plan.day_end = count_ground_groups;
    plan.report = ground_groups_report;
    std::vector<MachineRun> runs = run_machines(plan);
    ASSERT_EQ(unfinished_machines(runs, plan), "");
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(std::stoi(field(runs[k].report, "groups")), 0) << "machine " << k + 1 << ": " << runs[k].report;
        EXPECT_GT(std::stoi(field(runs[k].report, "other_rates")), 0) << "machine " << k + 1 << ": " << runs[k].report;
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}

} // namespace
