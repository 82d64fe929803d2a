// The checks each star map and network-game handler makes of the numbers in its command:
// per check one honest command that acts and one just past the edge (or forged) that the
// handler drops on every machine alike.
#include "gamestate/commands.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "lockstep_fixture.h"
#include "net/multipl.h"
#include "starmap/starmap.h"
#include "tables_fixture.h"

#include "galaxy_cleanup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace tables_test;
using lstest::encode;
using lstest::int_field;

namespace {

// Sets up a small galaxy in which empire 1 has planets, designs, fleets and money to give orders
// with, and runs one command at a time against it. The members are public because the case
// functions, which stand outside the class, read and change them through a reference.
class CommandChecks : public ::testing::Test {
public:
    void SetUp() override
    {
        reset_galaxy(10);
        // Empires 1 and 2 are human (1) and the rest computer-run (2), in step with
        // ProgramMachines = 2 below. The cases of a leaving player rely on both.
        for (int e = 1; e <= 18; ++e) BirodalomEl[e] = 1, PlayerKi[e] = e <= 2 ? 1 : 2;
        // Both planets of empire 1 start with tax 3, priority 1 and auto-build list 0. A refused
        // setting is recognised by these values still being there, so a change here must be
        // carried into the cases.
        for (int p : {2, 4}) {
            Bolygok[p].pTulaj = 1;
            Bolygok[p].gyartas = default_production_block();
            Bolygok[p].pAdo = 3;
            Bolygok[p].pPrioritas = 1;
            Bolygok[p].pAutoBuild = 0;
        }
        // The one planet of another empire; it shows that settings copied to all own planets stop
        // at the owner's border.
        Bolygok[3].pTulaj = 2;
        Bolygok[3].pAdo = 3;
        ship = make_design(1, {.tipus = 1, .ero = 10, .hp = 5, .ar = 1000});
        int colony = make_design(1, {.tipus = 1, .hp = 5, .colony = 1});
        int terraformer = make_design(1, {.tipus = 1, .hp = 5, .terraform = 1});
        // One ship each for colonising, for terraforming and for fighting. This fleet and the next
        // make up the FleetCount of 2 that the refused colonise and terraform orders must leave.
        settlers = create_fleet("Settlers", 1, 0, 20, 0, 0);
        add_ship_entry(settlers, colony);
        add_ship_entry(settlers, terraformer);
        add_ship_entry(settlers, ship);
        other = create_fleet("Other", 1, 0, 60, 0, 0);
        add_ship_entry(other, ship);
        // Space bases are counted from 1, so this entry is the first one and index 0 names none.
        Bolygok[2].pSpBaseHany = 1;
        Bolygok[2].pSpBase[1] = static_cast<int16_t>(ship);
        empire_money[1] = EmpireMoney{};
        // The refused space base and satellite orders must leave exactly this sum.
        empire_money[1].money_balance = 10000;
        reset_money_shares(true, 1);
        EN = 1;
        ProgramPlayers = 8;
        SingleStartGame();
        // A speed inside the allowed range but used by no case, so that a dropped command (still
        // 3) can be told from one that acted.
        MultiSpeed = 3;
        ProgramMachines = 2;
        // Text left over from an earlier case would otherwise satisfy or spoil the search for the
        // debug notice.
        std::memset(StatusLines, 0, sizeof StatusLines);
    }
    void TearDown() override { leave_empty_game(); }
    void run(const std::vector<uint8_t>& data)
    {
        // The tick number goes up with each run and SetUp does not reset it, so the cases of one
        // test never reuse a tick.
        lstest::load_executing_tick(next_tick++, data);
        run_star_map_commands();
    }
    // The fleet of empire 1 under way to the planet with the order's flag, 0 when none.
    static int fleet_sent_to(int planet, uint32_t flag)
    {
        // For a planet target fCelX holds the planet's number as a float, hence the cast back to
        // int. The flag tells a colonising fleet from a terraforming one on its way to the same
        // planet.
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fMozgasTipus == MOVE_GO && Flottak[f].fCelTipus == TARGET_PLANET &&
                static_cast<int>(Flottak[f].fCelX) == planet && (Flottak[f].special_flags & flag))
                return f;
        return 0;
    }
    static bool status_has(const std::string& text)
    {
        // A match anywhere in a line is enough, so callers need not know what else the line holds.
        for (const auto& line : StatusLines)
            if (std::string(line).find(text) != std::string::npos) return true;
        return false;
    }
    int ship = 0, settlers = 0, other = 0;
    int next_tick = 20;
};

// One row of the table. `command` may first change the state SetUp made, such as putting a value
// at its limit, and then returns the encoded command; `expected` looks at the state after the
// handlers have run.
struct Case {
    const char* why;
    std::function<std::vector<uint8_t>(CommandChecks&)> command;
    std::function<bool(CommandChecks&)> expected;
};

// The order always comes from empire 1. For the settings that step or copy a value the third field
// is passed as 0.
std::vector<uint8_t> setting(int planet, int which, int value)
{
    return encode(CMD_PLANET_SETTING, 1, {int_field(planet), int_field(which), int_field(value)});
}
// The target travels as two floats. For a fleet target x carries the fleet's number, for a point
// its coordinate; y is always 0 here.
std::vector<uint8_t> move(int fleet, int kind_of_move, int target_kind, float x)
{
    std::vector<uint8_t> fx(4), fy(4, 0);
    // Copies the bits of the float unchanged; int_field would need an integer and lose the
    // fraction.
    std::memcpy(fx.data(), &x, 4);
    return encode(CMD_MOVE_FLEET, 1, {int_field(fleet), int_field(kind_of_move), int_field(target_kind), fx, fy});
}
// Always addresses planet 2, the second field. The meaning of q follows the mode: in mode 4 it is
// the design to put in the slot, in mode 2 the number to add to the count.
std::vector<uint8_t> production(int mode, int line, int id, int q)
{
    return encode(CMD_PRODUCTION_CHANGE, 1,
                  {int_field(mode), int_field(2), int_field(line), int_field(0), int_field(id), int_field(q)});
}

TEST_F(CommandChecks, EachNumberIsCheckedAtItsEdge)
{
    using S = CommandChecks;
    // The rows come in groups, one per handler. Accepted rows look for the new value and refused
    // rows for the value from SetUp, so each refused row needs a starting value that differs from
    // the one it sends.
    const std::vector<Case> cases = {
        // multiplayer speed: 1..100 ticks per step
        {"speed 1", [](S&) { return encode(CMD_SET_MULTI_SPEED, 1, {int_field(1)}); },
         [](S&) { return MultiSpeed == 1; }},
        {"speed 100", [](S&) { return encode(CMD_SET_MULTI_SPEED, 1, {int_field(100)}); },
         [](S&) { return MultiSpeed == 100; }},
        {"speed 0", [](S&) { return encode(CMD_SET_MULTI_SPEED, 1, {int_field(0)}); },
         [](S&) { return MultiSpeed == 3; }},
        {"speed 101", [](S&) { return encode(CMD_SET_MULTI_SPEED, 1, {int_field(101)}); },
         [](S&) { return MultiSpeed == 3; }},
        {"negative speed", [](S&) { return encode(CMD_SET_MULTI_SPEED, 1, {int_field(-4)}); },
         [](S&) { return MultiSpeed == 3; }},

        // colonise or terraform: a planet of the table, kind 1 or 2
        {"colonise the last planet",
         [](S&) {
             // The galaxy has ten planets, so 10 is the last valid number and 11, tried below, the
             // first one past it.
             return encode(CMD_COLONISE_OR_TERRAFORM, 1, {int_field(10), int_field(1)});
         },
         [](S&) { return fleet_sent_to(10, fSpecKolonizalo) != 0; }},
        {"terraform a planet",
         [](S&) {
             // Kind 2 asks for terraforming, and the fleet must carry that flag and not the
             // colonising one.
             return encode(CMD_COLONISE_OR_TERRAFORM, 1, {int_field(3), int_field(2)});
         },
         [](S&) { return fleet_sent_to(3, fSpecTerraformalo) != 0; }},
        {"colonise a planet past the table",
         [](S&) {
             // No fleet may be heading there, and the count of 2 shows that none was split off or
             // created on the way to the refusal.
             return encode(CMD_COLONISE_OR_TERRAFORM, 1, {int_field(11), int_field(1)});
         },
         [](S&) { return fleet_sent_to(11, fSpecKolonizalo) == 0 && FleetCount == 2; }},
        {"colonise planet 0",
         [](S&) {
             return encode(CMD_COLONISE_OR_TERRAFORM, 1, {int_field(0), int_field(1)});
         },
         [](S&) { return fleet_sent_to(0, fSpecKolonizalo) == 0 && FleetCount == 2; }},
        {"colonise a negative planet",
         [](S&) {
             // A check of the upper limit alone would let this through and index the planet table
             // below its start.
             return encode(CMD_COLONISE_OR_TERRAFORM, 1, {int_field(-3), int_field(1)});
         },
         [](S&) { return fleet_sent_to(-3, fSpecKolonizalo) == 0 && FleetCount == 2; }},
        {"an order of kind 3",
         [](S&) {
             // The planet is valid here, so only the kind can be the reason for the refusal.
             return encode(CMD_COLONISE_OR_TERRAFORM, 1, {int_field(3), int_field(3)});
         },
         [](S&) { return FleetCount == 2 && Flottak[1].fMozgasTipus == MOVE_STAND; }},

        // planet settings: priority 0..3, tax 0..7, auto-build list 0..10, settings 1..10
        {"priority 3", [](S&) { return setting(2, 10, 3); }, [](S&) { return Bolygok[2].pPrioritas == 3; }},
        {"priority 0", [](S&) { return setting(2, 10, 0); }, [](S&) { return Bolygok[2].pPrioritas == 0; }},
        {"priority 4", [](S&) { return setting(2, 10, 4); }, [](S&) { return Bolygok[2].pPrioritas == 1; }},
        {"priority -1", [](S&) { return setting(2, 10, -1); }, [](S&) { return Bolygok[2].pPrioritas == 1; }},
        {"priority raised past 3",
         [](S&) {
             // Setting 4 raises the priority by a step. Starting from the top value, the step must
             // have no effect instead of giving 4.
             Bolygok[2].pPrioritas = 3;
             return setting(2, 4, 0);
         },
         [](S&) { return Bolygok[2].pPrioritas == 3; }},
        {"priority lowered below 0",
         [](S&) {
             // Setting 3 is the step down; from 0 it must not reach -1.
             Bolygok[2].pPrioritas = 0;
             return setting(2, 3, 0);
         },
         [](S&) { return Bolygok[2].pPrioritas == 0; }},
        {"tax 7", [](S&) { return setting(2, 8, 7); }, [](S&) { return Bolygok[2].pAdo == 7; }},
        {"tax -1", [](S&) { return setting(2, 8, -1); }, [](S&) { return Bolygok[2].pAdo == 3; }},
        {"tax raised past 7",
         [](S&) {
             // Setting 2 is the step up for the tax, whose highest value is 7.
             Bolygok[2].pAdo = 7;
             return setting(2, 2, 0);
         },
         [](S&) { return Bolygok[2].pAdo == 7; }},
        {"auto-build list 10", [](S&) { return setting(2, 9, 10); }, [](S&) { return Bolygok[2].pAutoBuild == 10; }},
        {"auto-build list 11", [](S&) { return setting(2, 9, 11); }, [](S&) { return Bolygok[2].pAutoBuild == 0; }},
        {"priority copied to every own planet",
         [](S&) {
             // Setting 7 copies the priority of planet 2. Planet 4 changes from 1 to 2, while
             // planet 3 of empire 2 keeps 0.
             Bolygok[2].pPrioritas = 2;
             return setting(2, 7, 0);
         },
         [](S&) { return Bolygok[4].pPrioritas == 2 && Bolygok[3].pPrioritas == 0; }},
        {"setting 11", [](S&) { return setting(2, 11, 3); },
         [](S&) { return Bolygok[2].pAdo == 3 && Bolygok[2].pPrioritas == 1 && Bolygok[2].pAutoBuild == 0; }},
        {"setting 0", [](S&) { return setting(2, 0, 3); },
         [](S&) { return Bolygok[2].pAdo == 3 && Bolygok[2].pPrioritas == 1 && Bolygok[2].pAutoBuild == 0; }},

        // fleet moves: move types and target kinds of the tables, a target that exists
        {"attack a fleet",
         [](S& t) { return move(t.settlers, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(t.other)); },
         [](S& t) { return Flottak[t.settlers].fMozgasTipus == MOVE_ATTACK; }},
        {"a move type past the table", [](S& t) { return move(t.settlers, 99, TARGET_POINT, 5); },
         [](S& t) { return Flottak[t.settlers].fMozgasTipus == MOVE_STAND; }},
        {"a target kind past the table", [](S& t) { return move(t.settlers, MOVE_GO, TARGET_FLEET + 1, 5); },
         [](S& t) { return Flottak[t.settlers].fMozgasTipus == MOVE_STAND; }},
        {"a target fleet not in use", [](S& t) { return move(t.settlers, MOVE_GO, TARGET_FLEET, 40); },
         [](S& t) { return Flottak[t.settlers].fMozgasTipus == MOVE_STAND; }},
        {"a target point past the map", [](S& t) { return move(t.settlers, MOVE_GO, TARGET_POINT, 100001); },
         [](S& t) { return Flottak[t.settlers].fMozgasTipus == MOVE_STAND; }},

        // production changes: mode 1..5, line 0..1, slot identity 1..4, count 0..100
        {"mode 6", [](S& t) { return production(6, 0, 1, t.ship); },
         [](S&) { return Bolygok[2].gyartas.terv[0][0] == 0; }},
        {"mode 0", [](S& t) { return production(0, 0, 1, t.ship); },
         [](S&) { return Bolygok[2].gyartas.terv[0][0] == 0; }},
        {"line 2", [](S& t) { return production(4, 2, 1, t.ship); },
         [](S&) { return Bolygok[2].gyartas.terv[0][0] == 0 && Bolygok[2].gyartas.terv[1][0] == 0; }},
        {"slot identity 5", [](S& t) { return production(4, 0, 5, t.ship); },
         [](S&) { return Bolygok[2].gyartas.terv[0][0] == 0; }},
        {"slot identity 4", [](S& t) { return production(4, 0, 4, t.ship); },
         [](S& t) { return Bolygok[2].gyartas.terv[0][0] == t.ship; }},
        {"count 100 more",
         [](S& t) {
             // The slot needs a design before its count can be changed. A hundred is the largest
             // number one command may add.
             Bolygok[2].gyartas.terv[0][0] = static_cast<int16_t>(t.ship);
             return production(2, 0, 1, 100);
         },
         [](S&) { return Bolygok[2].gyartas.mennyiseg[0][0] == 100; }},
        {"count 101 more",
         [](S& t) {
             // The design is in place as in the row above, so the count of 101 is the only
             // difference. The quantity must still be that of the default block SetUp gave the
             // planet.
             Bolygok[2].gyartas.terv[0][0] = static_cast<int16_t>(t.ship);
             return production(2, 0, 1, 101);
         },
         [](S&) { return Bolygok[2].gyartas.mennyiseg[0][0] == default_production_block().mennyiseg[0][0]; }},

        // space bases, satellites, empty fleets
        {"remove space base 0",
         [](S&) {
             // Neither the number of bases nor the money may change, so nothing is refunded for a
             // base that does not exist.
             return encode(CMD_REMOVE_SPACE_BASE, 1, {int_field(2), int_field(0)});
         },
         [](S&) { return Bolygok[2].pSpBaseHany == 1 && available_money(1, 0) == 10000; }},
        {"satellite over a planet past the table",
         [](S&) {
             return encode(CMD_PLACE_SATELLITE, 1, {int_field(11), int_field(1)});
         },
         [](S&) { return available_money(1, 0) == 10000 && Bolygok[11].pMuholdak[1] == 0; }},
        {"satellite without the money",
         [](S&) {
             // Planet 3 is in the table and the kind is the same as in the row above; the balance
             // of 10 is what stops the order.
             empire_money[1].money_balance = 10;
             return encode(CMD_PLACE_SATELLITE, 1, {int_field(3), int_field(1)});
         },
         [](S&) { return Bolygok[3].pMuholdak[1] == 0; }},
        {"delete a fleet that has ships", [](S& t) { return encode(CMD_DELETE_EMPTY_FLEET, 1, {int_field(t.other)}); },
         [](S& t) { return fleet_in_use(t.other); }},

        // network commands: players 1..8 that are human, text with its end
        {"a computer player leaving", [](S&) { return encode(CMD_PLAYER_LEFT, 1, {int_field(5)}); },
         [](S&) { return ProgramMachines == 2 && PlayerKi[5] == 2; }},
        {"a human player leaving", [](S&) { return encode(CMD_PLAYER_LEFT, 1, {int_field(2)}); },
         [](S&) { return ProgramMachines == 1 && PlayerKi[2] == 2; }},
        {"player 9 leaving",
         [](S&) {
             // Makes player 9 human, so that only the limit of 8 players can refuse the command,
             // not the test for a human player.
             PlayerKi[9] = 1;
             return encode(CMD_PLAYER_LEFT, 1, {int_field(9)});
         },
         [](S&) { return ProgramMachines == 2 && PlayerKi[9] == 1; }},
        {"join target",
         [](S&) {
             return encode(CMD_JOIN_TARGET, 1, {int_field(4), int_field(33)});
         },
         [](S&) { return MultiPlayerJoinKi == 4 && MultiPlayerJoinIdo == 33; }},
        {"debug notice",
         [](S&) {
             // The text ends with a zero byte inside its field, as the handler demands. The space
             // in the expected " on" shows that the notice comes after other words on the status
             // line.
             return encode(CMD_DEBUG_NOTICE, 1, {{'o', 'n', 0}});
         },
         [](S&) { return status_has(" on"); }},
        {"debug notice without its end",
         [](S&) {
             // Without the zero byte, reading this as a C string would run past the field, so the
             // command must be dropped and show nothing.
             return encode(CMD_DEBUG_NOTICE, 1, {{'o', 'n'}});
         },
         [](S&) { return !status_has("on"); }},
        {"start of play", [](S&) { return encode(CMD_START_OF_PLAY, 1, {}); },
         [](S&) { return Bolygok[4].pAutoBuild == 1 && Bolygok[4].pPrioritas == 2 && Bolygok[3].pPrioritas == 0; }},
        {"start of play for empire 19", [](S&) { return encode(CMD_START_OF_PLAY, 19, {}); },
         [](S&) { return Bolygok[4].pAutoBuild == 0 && Bolygok[4].pPrioritas == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The framework has already called SetUp once before the test body; calling it again for
        // each case keeps one case's changes out of the next. TearDown likewise runs once more
        // after the loop, so both must bear being repeated.
        SetUp();
        // The command is built before the tick is loaded, so changes the row makes to the state
        // are in place when the handler reads it.
        run(c.command(*this));
        EXPECT_TRUE(c.expected(*this));
        // A refusing handler must still take its command out of the tick; -1 means that no command
        // of any type remains.
        EXPECT_EQ(peek_command_type(1, 32767), -1) << "the command was left in the tick";
        TearDown();
    }
}

// A synch record names the player whose state it carries: only players 1..8 compare.
TEST_F(CommandChecks, ASynchRecordOfNoPlayerIsDropped)
{
    lstest::LogToTempDir log;
    SynchRecord record{};
    // The record goes out as raw bytes, all zero. What it holds does not matter, since the test
    // only asks whether a comparison took place.
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    run(encode(CMD_SYNCH_RECORD, 9, {bytes}));
    EXPECT_TRUE(log.contains("prglog.!", "Command 1025 from 9 dropped: no such player"));
    // Sender 9 is one past the last player. The flag must still be off here for its change after
    // the next command to prove anything.
    EXPECT_FALSE(synch_compared_this_tick);
    run(encode(CMD_SYNCH_RECORD, 8, {bytes}));
    EXPECT_FALSE(log.contains("prglog.!", "Command 1025 from 8 dropped"));
    // The same bytes from player 8 are compared, so the sender alone made the difference.
    EXPECT_TRUE(synch_compared_this_tick);
}

} // namespace
