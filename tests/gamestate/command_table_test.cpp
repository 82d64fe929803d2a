// The lockstep command table: every row is complete and matches what its handler reads, the
// dispatcher drops a command from a sender its rule refuses before the handler runs, and the
// host-only network commands from another player change nothing.
#include "gamestate/commands.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "lockstep_fixture.h"
#include "shell/main.h"
#include "tables_fixture.h"

#include "galaxy_cleanup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>

using namespace tables_test;
using lstest::encode;
using lstest::int_field;

namespace {

struct PayloadField {
    std::string type; // "int32", "float", "double", "text" or "bytes"
    int size;
};

// The payload description of a row as fields; an empty list for a malformed description.
std::vector<PayloadField> parse_payload(const std::string& payload, bool* ok)
{
    // As an example, "int32 planet, float x" gives two fields of 4 bytes each, and "bytes268
    // record" one field of 268 bytes.
    std::vector<PayloadField> fields;
    *ok = true;
    // An empty description is valid: it belongs to a command without fields.
    if (payload.empty()) return fields;
    std::stringstream in(payload);
    std::string item;
    while (std::getline(in, item, ',')) {
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        std::string type = item.substr(0, item.find(' '));
        // Something must follow the space: "int32 " has 6 characters, not more than the 5 of its
        // type plus 1, and counts as unnamed.
        bool named = item.find(' ') != std::string::npos && item.size() > type.size() + 1;
        if (type == "int32" || type == "float")
            fields.push_back({type, 4});
        else if (type == "double")
            fields.push_back({type, 8});
        else if (type == "text")
            fields.push_back({type, 6});
        else if (type.rfind("bytes", 0) == 0 && std::atoi(type.c_str() + 5) > 0)
            fields.push_back({"bytes", std::atoi(type.c_str() + 5)});
        else
            *ok = false;
        // A field without a name clears *ok but stays in the list, so the positions of the fields
        // after it remain right.
        if (!named) *ok = false;
    }
    return fields;
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Gives empires 1 and 2 a planet, a design and a fleet each, so that a command can name something
// that belongs to its sender or to someone else. The game starts as single-player; a test that
// needs a network game calls go_multiplayer after SetUp.
class CommandTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_galaxy(10);
        // Three humans, to match the three machines go_multiplayer sets: the host and two others,
        // so that one client can send a command about the other.
        for (int e = 1; e <= 18; ++e) BirodalomEl[e] = 1, PlayerKi[e] = e <= 3 ? 1 : 2;
        Bolygok[2].pTulaj = 1;
        Bolygok[3].pTulaj = 2;
        ship = make_design(1, {.tipus = 1, .ero = 10, .hp = 5, .ar = 1000});
        make_design(2, {.tipus = 1, .ero = 10, .hp = 5});
        own = create_fleet("Own", 1, 0, 20, 0, 0);
        add_ship_entry(own, ship);
        other = create_fleet("Other", 2, 0, 30, 0, 0);
        add_ship_entry(other, 1);
        EN = 1;
        ProgramPlayers = 8;
        SingleStartGame();
    }
    void TearDown() override { leave_empty_game(); }

    // Runs one tick's data through the dispatcher over every command type.
    void run(const std::vector<uint8_t>& data)
    {
        lstest::load_executing_tick(next_tick++, data);
        // The range takes in every positive 16-bit type, so commands without a row reach the
        // dispatcher as well.
        dispatch_commands(1, 32767);
    }
    void go_multiplayer()
    {
        multiplayer_game = 1;
        // Empire 1 becomes the host, which makes a command from 2 or 3 one from a client.
        ServerBirodalom = 1;
        ProgramMachines = 3;
    }
    // A value of the named field that the rule accepts from empire 1, and one it refuses.
    int32_t honest_value(SenderRule rule) const
    {
        // A place is a fleet when positive and a planet when negative, so -2 means planet 2, which
        // empire 1 owns. The default of 1 suits the rule for a named player, where the sender
        // names itself.
        switch (rule) {
        case SenderRule::FLEET_OWNER:
        case SenderRule::FLEET_COMMANDER: return own;
        case SenderRule::PLANET_OWNER: return 2;
        case SenderRule::PLACE_OWNER: return -2;
        case SenderRule::DESIGN_OWNER: return ship;
        default: return 1;
        }
    }
    int ship = 0, own = 0, other = 0;
    int next_tick = 20;
};

// Checks the table against itself and then against the handlers: each row's description is turned
// into a real command, and the logs must hold no complaint about a missing or wrongly sized field.
// A new row is covered as soon as it is in the table.
TEST_F(CommandTable, EveryRowIsCompleteAndItsHandlerReadsThePayloadItDescribes)
{
    lstest::LogToTempDir log;
    std::set<int> ids;
    for (int i = 0; i < command_table_size; ++i) {
        const CommandRow& row = command_table[i];
        SCOPED_TRACE(row.name ? row.name : "(no name)");
        // insert() reports false for an id already in the set, which catches two rows with the
        // same number.
        EXPECT_TRUE(ids.insert(row.id).second) << "id " << row.id << " twice";
        // These are ASSERTs because the lines below use the pointers; a null one has to end the
        // test here.
        ASSERT_NE(row.handler, nullptr);
        ASSERT_NE(row.name, nullptr);
        ASSERT_NE(row.payload, nullptr);
        EXPECT_GT(std::strlen(row.name), 0u);
        EXPECT_GT(row.id, 0);
        bool ok = false;
        std::vector<PayloadField> fields = parse_payload(row.payload, &ok);
        EXPECT_TRUE(ok) << "payload \"" << row.payload << "\"";
        bool names_something = row.sender == SenderRule::FLEET_OWNER || row.sender == SenderRule::FLEET_COMMANDER ||
                               row.sender == SenderRule::PLANET_OWNER ||
                               row.sender == SenderRule::PLACE_OWNER || row.sender == SenderRule::DESIGN_OWNER ||
                               row.sender == SenderRule::HOST_OR_NAMED_PLAYER;
        // A rule that checks ownership or a named player needs to know which field holds the
        // number, and that field must be an int32. Other rules must have -1, so that no field is
        // given without being used.
        if (names_something) {
            ASSERT_GE(row.named_field, 0) << "the rule needs the field that names what it checks";
            ASSERT_LT(row.named_field, static_cast<int>(fields.size()));
            EXPECT_EQ(fields[row.named_field].type, "int32");
        } else {
            EXPECT_EQ(row.named_field, -1);
        }
        // Comparing addresses proves that the lookup finds this very row and not another one with
        // the same id.
        EXPECT_EQ(find_command_row(row.id), &row);

        // A command built from the description, from an honest sender, is taken by the
        // handler with every field of the size it reads.
        std::vector<std::vector<uint8_t>> built;
        for (size_t f = 0; f < fields.size(); ++f) {
            // Zero bytes of the described length are enough, since the test is about sizes; the
            // handler may well find the values useless and do nothing.
            std::vector<uint8_t> bytes(fields[f].size, 0);
            // The six bytes are the five letters and the closing zero, the length parse_payload
            // gives a text field.
            if (fields[f].type == "text") std::memcpy(bytes.data(), "hello", 6);
            // The named field gets a value that passes the sender rule, or the dispatcher would
            // drop the command before its handler read a field.
            if (static_cast<int>(f) == row.named_field) bytes = int_field(honest_value(row.sender));
            built.push_back(bytes);
        }
        // All rows run in the same game without a new SetUp, so whatever one command changes is
        // still there for the next.
        run(encode(row.id, 1, built));
        std::string multilog = log.file("multilog.!"), prglog = log.file("prglog.!");
        // The log gathers the messages of all rows, so every search includes the id. The
        // characters around it keep 21 from matching 121 or 210.
        std::string id = std::to_string(row.id);
        EXPECT_EQ(multilog.find("of command " + id + " from"), std::string::npos) << multilog;
        EXPECT_EQ(multilog.find("command " + id + " from 1 lacks field"), std::string::npos) << multilog;
        EXPECT_EQ(multilog.find("Invalid Multi_Get call! Type " + id + ","), std::string::npos) << multilog;
        EXPECT_EQ(prglog.find("Command " + id + " from 1 dropped: the field"), std::string::npos) << prglog;
        EXPECT_EQ(prglog.find("Command " + id + " from 1 dropped: its handler took nothing"), std::string::npos);
        EXPECT_EQ(peek_command_type(1, 32767), -1) << "the handler left its command";
    }
}

int handler_calls = 0;
// Takes the place of a real handler and only counts its calls. It has to take the command out of
// the tick, because the dispatcher treats a handler that leaves its command as one that took
// nothing.
void counting_handler()
{
    ++handler_calls;
    int16_t type = peek_command_type(1, 32767);
    skip_command(type);
}

TEST_F(CommandTable, ACommandFromARefusedSenderIsDroppedBeforeItsHandlerRunsAndLogged)
{
    // `multiplayer` picks the kind of game for the case, and `runs` says whether the handler
    // should be reached.
    struct Case {
        const char* why;
        int type, sender;
        std::vector<std::vector<uint8_t>> fields;
        bool multiplayer;
        bool runs;
    };
    // Covers ownership by fleet, planet, place and host. A place of INT32_MIN is listed because
    // its negative does not fit an int, so turning it into a planet number needs care. In the
    // production row the planet is the second field: sender 2 names planet 2, which belongs to
    // empire 1.
    const std::vector<Case> cases = {
        {"own fleet", CMD_SPLIT_FLEET, 1, {int_field(own)}, false, true},
        {"another empire's fleet", CMD_SPLIT_FLEET, 1, {int_field(other)}, false, false},
        {"a fleet past the table", CMD_SPLIT_FLEET, 1, {int_field(5000)}, false, false},
        {"fleet field of the wrong size", CMD_SPLIT_FLEET, 1, {{1, 0}}, false, false},
        {"own planet", CMD_PLANET_SETTING, 1, {int_field(2), int_field(1), int_field(0)}, false, true},
        {"another empire's planet", CMD_PLANET_SETTING, 1, {int_field(3), int_field(1), int_field(0)}, false, false},
        {"planet in the second field",
         CMD_PRODUCTION_CHANGE,
         2,
         {int_field(1), int_field(2), int_field(0), int_field(0), int_field(1), int_field(1)},
         false,
         false},
        {"own planet as a place",
         CMD_MOVE_SHIPS,
         1,
         {int_field(-2), int_field(own), int_field(1), int_field(0), int_field(1)},
         false,
         true},
        {"another empire's planet as a place",
         CMD_MOVE_SHIPS,
         1,
         {int_field(-3), int_field(own), int_field(1), int_field(0), int_field(1)},
         false,
         false},
        {"the lowest int as a place",
         CMD_MOVE_SHIPS,
         1,
         {int_field(INT32_MIN), int_field(own), int_field(1), int_field(0), int_field(1)},
         false,
         false},
        {"an empire past 18", CMD_CHAT_LINE, 19, {{'a', 0}}, false, false},
        {"host speed in a single-player game", CMD_SET_MULTI_SPEED, 2, {int_field(5)}, false, true},
        {"host speed from the host", CMD_SET_MULTI_SPEED, 1, {int_field(5)}, true, true},
        {"host speed from a client", CMD_SET_MULTI_SPEED, 2, {int_field(5)}, true, false},
        {"the add-all-weapons cheat in a network game", CMD_ADD_ALL_WEAPONS, 2, {}, true, false},
        {"the add-all-weapons cheat in a single-player game", CMD_ADD_ALL_WEAPONS, 1, {}, false, true},
        {"a synch record from a client", CMD_SYNCH_RECORD, 2, {std::vector<uint8_t>(268, 1)}, true, true},
        {"a synch record from the host", CMD_SYNCH_RECORD, 1, {std::vector<uint8_t>(268, 1)}, true, true},
        {"a player leaving by itself", CMD_PLAYER_LEFT, 3, {int_field(3)}, true, true},
        {"a player naming another", CMD_PLAYER_LEFT, 2, {int_field(3)}, true, false},
    };
    // One log serves all cases, and the check below looks for the type and sender anywhere in it.
    // Where both results occur for the same type and sender, the accepted case must therefore
    // stand before the refused one, as with the speed command from empire 2.
    lstest::LogToTempDir log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The lookup returns a const row, but the test has to swap its handler for a while; this
        // requires the table itself to be writable.
        CommandRow* row = const_cast<CommandRow*>(find_command_row(c.type));
        ASSERT_NE(row, nullptr);
        CommandRowHandler saved = row->handler;
        row->handler = counting_handler;
        multiplayer_game = c.multiplayer ? 1 : 0;
        ServerBirodalom = 1;
        handler_calls = 0;
        run(encode(c.type, c.sender, c.fields));
        // Put back straight after the run, before anything is checked, so that later cases and
        // tests get the real handler.
        row->handler = saved;
        multiplayer_game = 0;
        EXPECT_EQ(handler_calls, c.runs ? 1 : 0);
        std::string dropped = "Command " + std::to_string(c.type) + " from " + std::to_string(c.sender) + " dropped: ";
        EXPECT_EQ(log.contains("prglog.!", dropped), !c.runs);
        EXPECT_EQ(peek_command_type(1, 32767), -1);
    }
}

// A move order for a fleet of another empire comes through only from the empire story 807
// hired the pirates' fleet 8072 for, or from the scenario editor of a single-player game (a
// developer option of one machine, which a network game never obeys).
TEST_F(CommandTable, OrdersForAnotherEmpiresFleetComeFromItsHirerOrTheEditorOfASinglePlayerGame)
{
    // The three fleets separate the two halves of the rule. Hired has the pirates' owner 10 and
    // the right identifier, Raiders only the owner, and Renamed only the identifier; just the
    // first may take orders from empire 1.
    const int hired = create_fleet("Hired", 10, HIRED_PIRATE_FLEET, 50, 0, 0);
    const int raiders = create_fleet("Raiders", 10, 8070, 60, 0, 0);
    const int renamed = create_fleet("Not hired", 2, HIRED_PIRATE_FLEET, 70, 0, 0);
    struct Case {
        const char* why;
        int sender, fleet;
        bool multiplayer, scenedit;
        bool runs;
    };
    const Case cases[] = {
        {"own fleet", 1, own, false, false, true},
        {"another empire's fleet", 1, other, false, false, false},
        {"the hired fleet from the empire the story serves", 1, hired, false, false, true},
        {"the hired fleet from the host of a network game, whom the story serves", 1, hired, true, false, true},
        {"the hired fleet from another player of a network game", 2, hired, true, false, false},
        {"another pirate fleet", 1, raiders, false, false, false},
        {"a fleet of another empire that carries the hired fleet's identifier", 1, renamed, false, false, false},
        {"the editor orders another empire's fleet", 1, other, false, true, true},
        {"the editor orders a free slot", 1, 5000, false, true, false},
        {"the editor's option in a network game", 1, other, true, true, false},
        {"a client with the editor on orders the host's fleet", 2, own, true, true, false},
    };
    lstest::LogToTempDir log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        multiplayer_game = c.multiplayer ? 1 : 0;
        ServerBirodalom = 1;
        init_scenedit = c.scenedit ? 1 : 0;
        const std::string dropped = "Command 21 from " + std::to_string(c.sender) + " dropped: not the sender's fleet";
        // Several cases give the same message, so its presence proves nothing. The count before
        // the run is taken away from the count after it, which leaves 1 for a refusal and 0 for an
        // accepted order.
        const size_t before = count_of(log.file("prglog.!"), dropped);
        // A point 77 to the right of the map centre, as the star map sends it.
        run(encode(CMD_MOVE_FLEET, c.sender,
                   {int_field(c.fleet), int_field(MOVE_GO), int_field(TARGET_POINT), int_field(0x429a0000), int_field(0)}));
        multiplayer_game = 0;
        init_scenedit = 0;
        // The test for use comes first because one case names fleet 5000, which must not be used
        // as an index.
        const bool moved = fleet_in_use(c.fleet) && Flottak[c.fleet].fMozgasTipus == MOVE_GO;
        EXPECT_EQ(moved, c.runs);
        // The same fleet appears in several cases; without this, one that moved earlier would seem
        // to have obeyed a refused order.
        if (fleet_in_use(c.fleet)) Flottak[c.fleet].fMozgasTipus = MOVE_STAND;
        EXPECT_EQ(count_of(log.file("prglog.!"), dropped) - before, c.runs ? 0u : 1u);
    }
}

TEST_F(CommandTable, AnUnknownTypeAndAHandlerThatTakesNothingAreDroppedNotLoopedOn)
{
    lstest::LogToTempDir log;
    // Type 9 has no row in the table. The dispatcher must remove such a command itself, as no
    // handler will.
    run(encode(9, 1, {}));
    EXPECT_TRUE(log.contains("prglog.!", "Command 9 from 1 dropped: no handler"));
    CommandRow* row = const_cast<CommandRow*>(find_command_row(CMD_START_OF_PLAY));
    CommandRowHandler saved = row->handler;
    // An empty handler leaves the command at the front of the tick. Were it not dropped, the
    // dispatcher would meet the same command again and never finish.
    row->handler = [] {};
    run(encode(CMD_START_OF_PLAY, 1, {}));
    row->handler = saved;
    EXPECT_TRUE(log.contains("prglog.!", "Command 2000 from 1 dropped: its handler took nothing"));
}

// The network-game commands that only the host may send, forged by another player of a
// network game: nothing changes on any machine, and each is logged.
TEST_F(CommandTable, HostOnlyNetworkCommandsFromAnotherPlayerChangeNothing)
{
    // `unchanged` is asked after the run and is true when the forged command had no effect.
    struct Case {
        const char* why;
        std::function<std::vector<uint8_t>()> command;
        std::function<bool()> unchanged;
    };
    const std::vector<Case> cases = {
        {"turn another human into a computer player", [] { return encode(CMD_PLAYER_LEFT, 2, {int_field(3)}); },
         [] { return PlayerKi[3] == 1 && ProgramMachines == 3; }},
        {"make a computer empire join as a human",
         [] {
             return encode(CMD_JOIN_TARGET, 2, {int_field(5), int_field(30)});
         },
         [] { return MultiPlayerJoinKi == 0 && MultiPlayerJoinIdo == -1; }},
        {"slow every machine down", [] { return encode(CMD_SET_MULTI_SPEED, 2, {int_field(100)}); },
         [] { return MultiSpeed == 1; }},
        {"ask for a synch record", [] { return encode(CMD_SYNCH_REQUEST, 2, {}); },
         [] { return new_data.osszhossz == 0; }},
        {"empty everyone's logs", [] { return encode(CMD_RESTART_LOGS, 2, {}); },
         [] { return ot2test::read_file("prglog.!").find("before the forged command") != std::string::npos; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case has its own log, unlike the tests above, because one of the commands is meant
        // to empty the logs and its check reads the file from the start.
        lstest::LogToTempDir log;
        SetUp();
        go_multiplayer();
        // A marker for the case about restarting the logs: if the command were obeyed, this line
        // would be gone.
        game_log("before the forged command");
        // Closing the files puts the marker on disk before the command arrives.
        close_log_files();
        // Clears the outgoing data, so that any length found afterwards comes from the forged
        // request for a synch record.
        new_data.osszhossz = 0;
        new_data.data.clear();
        std::vector<uint8_t> data = c.command();
        // A command starts with its type in two bytes, the low one first; it is read back here to
        // build the expected log line.
        int type = data[0] | (data[1] << 8);
        run(data);
        close_log_files();
        EXPECT_TRUE(c.unchanged());
        EXPECT_TRUE(log.contains("prglog.!", "Command " + std::to_string(type) + " from 2 dropped: only the host"));
        TearDown();
    }
}

// The counterpart of the test above: the same kinds of command, sent by the host, do take effect.
// It also limits what a flood of requests can produce.
TEST_F(CommandTable, TheHostsNetworkCommandsActAndASynchRequestCountsOncePerTick)
{
    go_multiplayer();
    run(encode(CMD_SET_MULTI_SPEED, 1, {int_field(4)}));
    EXPECT_EQ(MultiSpeed, 4);
    run(encode(CMD_JOIN_TARGET, 1, {int_field(3), int_field(40)}));
    EXPECT_EQ(MultiPlayerJoinKi, 3);
    EXPECT_EQ(MultiPlayerJoinIdo, 40);
    run(encode(CMD_PLAYER_LEFT, 1, {int_field(3)}));
    EXPECT_EQ(PlayerKi[3], 2);

    // The commands above may have left outgoing data, and the lengths below are exact, so counting
    // starts from zero.
    new_data.osszhossz = 0;
    new_data.data.clear();
    std::vector<uint8_t> flood;
    for (int i = 0; i < 50; ++i) {
        auto one = encode(CMD_SYNCH_REQUEST, 1, {});
        // Joins fifty complete commands end to end, so that they all arrive in one tick.
        flood.insert(flood.end(), one.begin(), one.end());
    }
    run(flood);
    // The full length of one record as a command, from header to end mark. Fifty answers would
    // make the total fifty times as long.
    int one_record = COMMAND_HEADER_SIZE + 2 + static_cast<int>(sizeof(SynchRecord)) + COMMAND_END_SIZE;
    EXPECT_EQ(new_data.osszhossz, one_record);
    run(encode(CMD_SYNCH_REQUEST, 1, {}));
    // The second record is added to the first, since the outgoing data is not cleared between the
    // two runs.
    EXPECT_EQ(new_data.osszhossz, 2 * one_record) << "the next tick counts afresh";
}

} // namespace
