/*
 * Feeds lines to run_console_command and looks for their effects in the log files, the outgoing
 * commands in new_data, the status line and the game's global variables. The first fixture
 * prepares a debug console in an empty folder; a second one, built on it, adds a running simulated
 * game for the words that change planets, research and empires. Since these globals outlive a
 * test, the fixtures and many tests put values back at the end. Log files must be closed before
 * they are read or removed. The debug histogram is tested on its own, without a fixture.
 */
#include "colony/design.h"
#include "gamestate/designs.h"
#include "gamestate/lockstep.h"
#include "gamestate/simulation.h"
#include "shell/console.h"
#include "info/message_files.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/options.h"
#include "empire/spy.h"
#include "engine3d/rotate.h"
#include "gamestate/design_stats.h"
#include "gamestate/research.h"
#include "spacebattle/spacewar.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "gamestate/notices.h"
#include "info/tutorial.h"
#include "net/multipl.h"
#include "test_support.h"
#include "../gamestate/galaxy_cleanup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ot2test::read_lines;
using ot2test::TempDir;

namespace {

// A single-player game with the game log written to prglog.! of a fresh folder.
class Console : public ::testing::Test {
protected:
    TempDir dir;
    // These initialisers run before the constructor's body, so they catch the values from before
    // the test.
    int nolog_ = nolog, singlelog_ = singlelog, debug_ = debug_mode;
    uint8_t cheat_ = cheat_mode, multi_ = multiplayer_game, running_ = game_running;
    Console()
    {
        // Logging is switched on and debug mode admits the developer words; without debug or cheat
        // mode a line does nothing in a single-player game.
        nolog = 0;
        singlelog = 1;
        debug_mode = 1;
        cheat_mode = 0;
        multiplayer_game = 0;
        game_running = 1;
        EN = 1;
        debug_switches = DebugSwitches{};
        // Emptied so that a test finds the number of its own command in the first two bytes.
        new_data.data.clear();
        new_data.osszhossz = 0;
    }
    ~Console() override
    {
        // The logs are closed while the folder still exists, as members such as dir go after this
        // body.
        close_log_files();
        nolog = nolog_;
        singlelog = singlelog_;
        debug_mode = debug_;
        cheat_mode = cheat_;
        multiplayer_game = multi_;
        game_running = running_;
        // Commands queued by a test must not be left for the next one.
        new_data.data.clear();
        new_data.osszhossz = 0;
    }
    // Closes the files first, so that the lines written so far can be read from the disk.
    std::vector<std::string> log()
    {
        close_log_files();
        return read_lines("prglog.!");
    }
};

// The game log lines of one command, without the time prefix and the "Text written" line.
std::vector<std::string> bare(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines) {
        // Drops what stands up to the first space. In a line without one, find gives npos, and
        // adding 1 wraps to 0, so the line is kept whole.
        std::string s = l.substr(l.find(' ') + 1);
        if (s.rfind("Text written: ", 0) != 0) out.push_back(s);
    }
    return out;
}

TEST_F(Console, LogLinesOfCommands)
{
    // Just the beginning of the line is compared, because values that vary can follow.
    struct Case {
        const char* line;
        std::string first_log; // prefix of the first log line after "Text written"
        const char* why;
        // clang-format off
    } cases[] = {
        {"m 500", "M 1,0,500.00 ", "money for the local empire"},
        {"M 500", "M 1,0,500.00 ", "case is ignored"},
        {"dirany", "irany:    1", "a debug switch with its new value"},
        {"dbattle", "battle:    ", "the battle flag"},
        {"dai", "ai:    ", "ai switch"},
        {"debugx", "Send String: debugx", "debug and more is chat"},
        {"hello there", "Send String: hello there", "anything else is chat"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Starts each command with a new log; otherwise the first line would still be that of an
        // earlier command.
        close_log_files();
        std::remove("prglog.!");
        run_console_command(c.line);
        auto after = bare(log());
        ASSERT_FALSE(after.empty()) << c.why;
        EXPECT_EQ(after[0].rfind(c.first_log, 0), 0u) << c.why << ": " << after[0];
    }
}

// "saveterv" writes the designer's current design as a story design line to the permanent
// log; without one it only says so.
TEST_F(Console, SaveTervLogsTheCurrentDesign)
{
    {
        // The braces limit these texts to the start of the game.
        ot2test::NewGameTexts texts;
        start_simulation({7, 2, 20});
    }
    // The simulation set its own switches: a console of a running single-player game again.
    nolog = 0;
    singlelog = 1;
    debug_mode = 1;
    multiplayer_game = 0;
    game_running = 1;
    // Comes after the switches above, which start_simulation had changed.
    open_log_files();
    EN = 1;
    int design = 0;
    // Goes from the highest number down, and `!design` ends the loop at the first design with type
    // 1 and a base of at least 1.
    for (int d = DesignCount[EN]; d >= 1 && !design; --d)
        if (Tervek[EN][d].tTipus == 1 && Tervek[EN][d].tAlap >= 1) design = d;
    ASSERT_GT(design, 0);
    // A name that is easy to find in the log, cut to the size of the field if need be.
    std::snprintf(Tervek[EN][design].tNev, sizeof Tervek[EN][design].tNev, "Lantern");
    // The first run has nothing selected and must write the notice alone; the second has a design
    // and must write its line.
    SelectedDesign = 0;
    run_console_command("saveterv");
    SelectedDesign = design;
    run_console_command("saveterv");
    SelectedDesign = 0;
    close_log_files();
    const auto perm = read_lines("permsys.!");
    int lines = 0;
    // Exactly one line with the name proves both halves: the second run wrote the design and the
    // first did not.
    for (const auto& l : perm) lines += l.find("\"Lantern\", NN, ") != std::string::npos;
    EXPECT_EQ(lines, 1) << ot2test::read_file("permsys.!");
    bool told = false;
    for (const auto& l : log()) told = told || l.find("saveterv: no design selected") != std::string::npos;
    EXPECT_TRUE(told) << ot2test::read_file("prglog.!");
    // The fixture's destructor does not end the simulated game, so the test does it.
    leave_empty_game();
}

// The line is not even treated as chat: no log line and no outgoing command.
TEST_F(Console, NothingWithoutDebugOrCheatMode)
{
    debug_mode = 0;
    run_console_command("m 500");
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(new_data.data.empty());
}

TEST_F(Console, DebugTogglesCheatModeInAnyCase)
{
    run_console_command("DEBUG");
    EXPECT_EQ(cheat_mode, 1);
    ASSERT_GE(new_data.data.size(), 2u) << "command 1021 announces it";
    // The number is stored with its low byte first: 253 + 3 * 256 = 1021.
    EXPECT_EQ(new_data.data[0] | (new_data.data[1] << 8), 1021);
    run_console_command("debug");
    EXPECT_EQ(cheat_mode, 0);
}

// The words that give money or kick elsewhere are sent as plain text when a client types them in a
// network game.
TEST_F(Console, NetworkGameLinesAreChat)
{
    multiplayer_game = 1;
    SuperVisor = 0;
    run_console_command("m 500");
    run_console_command("/kick 3");
    auto lines = bare(log());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Send String: m 500") << "developer commands never act in a network game";
    EXPECT_EQ(lines[1], "Send String: /kick 3") << "a client's kick is chat";
    ASSERT_GE(new_data.data.size(), 2u);
    // 1020 is the number of the first command queued here, that of a chat line, read low byte
    // first like 1021 above.
    EXPECT_EQ(new_data.data[0] | (new_data.data[1] << 8), 1020);
    // Back to the host's value, which the fixture does not restore.
    SuperVisor = 1;
}

TEST_F(Console, LogLinesOfChatAreBounded)
{
    // However long a line reaches the console, its log line holds the line's first 52 bytes.
    multiplayer_game = 1;
    // Far longer than the limit, so an unbounded copy would show.
    std::string line(400, 'x');
    run_console_command(line.c_str());
    multiplayer_game = 0;
    // The same limit is checked in a single-player game, where a line that matches no word is chat
    // too.
    run_console_command(("a" + line).c_str());
    auto lines = bare(log());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Send String: " + line.substr(0, CONSOLE_LINE_SIZE));
    // The "a" takes one of the 52 places, leaving 51 for the x's.
    EXPECT_EQ(lines[1], "Send String: a" + line.substr(0, CONSOLE_LINE_SIZE - 1));
}

// Words without a number flip a switch, so running one twice restores it. The others take the
// number written directly after the word, and a missing one resets the setting to 0.
TEST_F(Console, TogglesAndValues)
{
    int before = space_battles_resolved;
    run_console_command("dbattle");
    EXPECT_NE(space_battles_resolved, before);
    run_console_command("dbattle");
    EXPECT_EQ(space_battles_resolved, before);
    run_console_command("ddip2");
    EXPECT_EQ(debug_switches.forced_diplomacy, 2);
    run_console_command("dkem2");
    EXPECT_EQ(dkem, 2) << "the spy step's setting";
    run_console_command("dkem");
    EXPECT_EQ(dkem, 0) << "a missing number is 0";
    run_console_command("ms7");
    EXPECT_EQ(message_speed_override, 7);
    run_console_command("ms");
    EXPECT_EQ(message_speed_override, 0);
    run_console_command("zold");
    run_console_command("zold");
    // The fixture cleared the switches, so two flips must end at 0 again.
    EXPECT_EQ(debug_switches.green_palette, 0);
}

// The host kicks a human player named by number or by name (the empire name, then the player
// name table, case ignored); itself never, and a number or name of no human player gets a status
// line.
TEST_F(Console, HostKicksByNumberOrName)
{
    multiplayer_game = 1;
    SuperVisor = 1;
    EN = 1;
    const std::string kept_empire_name = empire_names[4];
    // Holds the names of empires 1 to 3 at index e - 1. The copy takes the size of the game's own
    // field, so these 11 bytes have to grow if that field does.
    char kept_names[3][11];
    for (int e = 1; e <= 3; ++e) std::memcpy(kept_names[e - 1], PlayerNames[e], sizeof PlayerNames[e]);
    const int16_t kept_client = PlayerHanyasKliens[3], kept_client4 = PlayerHanyasKliens[4];
    const uint8_t kept_ki[4] = {PlayerKi[1], PlayerKi[2], PlayerKi[3], PlayerKi[4]};
    // 1 marks a human player and 2 a computer player; empire 2 is the one that cannot be kicked
    // for that reason.
    PlayerKi[1] = PlayerKi[3] = PlayerKi[4] = 1;
    PlayerKi[2] = 2;
    std::snprintf(PlayerNames[1], sizeof PlayerNames[1], "Hostess");
    std::snprintf(PlayerNames[2], sizeof PlayerNames[2], "Robot");
    std::snprintf(PlayerNames[3], sizeof PlayerNames[3], "Zoltan");
    // Found through the empire's name, while Zoltan is found through the player name table.
    empire_names[4] = "Vegans";
    // The client numbers 5 and 6 differ from the empire numbers 3 and 4, so "who=5" proves that
    // the kick looked up the client instead of passing the empire on.
    PlayerHanyasKliens[3] = 5;
    PlayerHanyasKliens[4] = 6;
    // Each row expects either a kick or a status line, and the pointer to the other is null. The
    // rows also cover "/kill" as a second word, extra spaces and mixed case.
    struct Case {
        const char* line;
        const char* kicked; // the kick's log line, or nullptr
        const char* status; // the status line, or nullptr
    } cases[] = {
        {"/kick 3", "MultiKickClient(who=5, reason=2)", nullptr},
        {"/kick zoltan", "MultiKickClient(who=5, reason=2)", nullptr},
        {"/KILL   Zoltan", "MultiKickClient(who=5, reason=2)", nullptr},
        {"/kick vegans", "MultiKickClient(who=6, reason=2)", nullptr},
        {"/kick Hostess", nullptr, "Cannot kick yourself."},
        {"/kick robot", nullptr, "No such player."},
        {"/kick 2", nullptr, "No such player."}, // a computer player has no client to kick
        {"/kick 1", nullptr, "Cannot kick yourself."},
        {"/kick nobody", nullptr, "No such player."},
    };
    for (const Case& c : cases) {
        close_log_files();
        std::remove("prglog.!");
        std::remove("multilog.!");
        // Cleared so that a message from the row before cannot pass for this row's.
        StatusLines[7][0] = 0;
        run_console_command(c.line);
        close_log_files();
        // The two logs are joined, so it does not matter which of them holds the kick line.
        std::string logged = ot2test::read_file("prglog.!") + ot2test::read_file("multilog.!");
        // Compares two truth values: a kick must be logged exactly when the row names one.
        EXPECT_EQ(logged.find("MultiKickClient") != std::string::npos, c.kicked != nullptr) << c.line << "\n" << logged;
        if (c.kicked) {
            EXPECT_NE(logged.find(c.kicked), std::string::npos) << c.line << "\n" << logged;
        }
        EXPECT_STREQ(StatusLines[7], c.status ? c.status : "") << c.line;
        EXPECT_EQ(logged.find("Send String"), std::string::npos) << c.line << ": the host's kick is no chat";
    }
    StatusLines[7][0] = 0;
    // The names, client numbers and player kinds are globals and go back to what they were before
    // the test.
    for (int e = 1; e <= 3; ++e) std::memcpy(PlayerNames[e], kept_names[e - 1], sizeof PlayerNames[e]);
    empire_names[4] = kept_empire_name;
    PlayerHanyasKliens[3] = kept_client, PlayerHanyasKliens[4] = kept_client4;
    for (int e = 1; e <= 4; ++e) PlayerKi[e] = kept_ki[e - 1];
}

// "savetut" starts a recording only when nothing records or plays; "mp2" names the sound of the
// next recording. Each says so on the status line.
TEST_F(Console, TutorialRecordingStatusLines)
{
    // The first three fields are the state before the command. An active recording is refused with
    // one message, a running script or guided tutorial with another.
    struct Case {
        uint8_t recording, script, guided;
        const char* line;
        const char* status;
        uint8_t recording_after;
    } cases[] = {
        {1, 0, 0, "savetut first", "Already recording tutorial!", 1},
        {0, 1, 0, "savetut first", "Cannot record because tutorial is already active!", 0},
        {0, 0, 1, "savetut first", "Cannot record because tutorial is already active!", 0},
        {0, 0, 0, "savetut first", "Started tutorial recording. SHIFT + L.CLICK + R.CLICK to stop.", 1},
        {0, 0, 0, "mp2 intro", "The following file will be played while recording: Ncom_tutpintro.mp2", 0},
    };
    for (const Case& c : cases) {
        // Frees what an earlier row recorded before the flags are set by hand.
        free_mouse_recording();
        mouse_recording_active = c.recording;
        tutorial_script_running = c.script;
        tutorial_guided_running = c.guided;
        StatusLines[7][0] = 0;
        run_console_command(c.line);
        EXPECT_STREQ(StatusLines[7], c.status) << c.line;
        EXPECT_EQ(mouse_recording_active, c.recording_after) << c.line;
    }
    // The word after "mp2" is set between "Ncom_tut" plus "p" and ".mp2", so "intro" gives this
    // name, and it stays set for the next recording.
    EXPECT_EQ(recording_sound_name, "Ncom_tutpintro.mp2");
    free_mouse_recording();
    mouse_recording_active = tutorial_script_running = tutorial_guided_running = 0;
    recording_sound_name.clear();
    StatusLines[7][0] = 0;
}

// Each switch is the variable its reader reads: the research, the design rules, the model
// renderer, the battle set-up, the planet surface view.
TEST_F(Console, SwitchesAreTheVariablesTheirReadersRead)
{
    struct Case {
        const char* line;
        // A plain function pointer is enough because the lambdas capture nothing. The casts bring
        // variables of different types to the one return type.
        int (*value)();
    } cases[] = {
        {"dresearch", [] { return int(availability_cheat); }},
        {"alltankinv", [] { return int(alltankinv); }},
        {"dbox", [] { return debug_box_brackets; }},
        {"asteroids", [] { return int(asteroids_switch); }},
        {"arnyek", [] { return int(surface_shadows); }},
        {"shadow", [] { return debug_switches.obstacle_shadows; }},
    };
    for (const Case& c : cases) {
        const int before = c.value();
        run_console_command(c.line);
        // `!before` is 0 or 1, so a switch has to be turned on as exactly 1; the second run must
        // bring back the old value.
        EXPECT_EQ(c.value(), !before) << c.line;
        run_console_command(c.line);
        EXPECT_EQ(c.value(), before) << c.line;
    }
}

} // namespace

namespace {

// Bucket 0 holds the total, and the value is rounded to the nearest percent: 5 of 1000 is 0.5 and
// becomes 1, while 1 of 1000 becomes 0. For the last row, 3000000 * 1000 would not fit in a 32-bit
// int.
TEST(DebugHistogram, ValuesAreRoundedPercentsOfTheTotal)
{
    struct Case {
        int total, bucket, value;
    } cases[] = {
        {200, 50, 25}, {1000, 1, 0}, {1000, 5, 1},           {1000, 1000, 100},
        {3, 1, 33},    {3, 2, 67},   {4000000, 3000000, 75}, // no overflow of the per mille
    };
    for (const Case& c : cases) {
        // Clears the counts of the row before, as the histogram is a global.
        reset_debug_histogram();
        debug_histogram[0] = c.total;
        debug_histogram[7] = c.bucket;
        EXPECT_EQ(debug_histogram_value(7), c.value) << c.bucket << " of " << c.total;
    }
    reset_debug_histogram();
}

// Drawing changes the counts. An empty total is raised to 1 so that it can be divided by, and a
// total above 4000 is halved together with its buckets.
TEST(DebugHistogram, DrawingHalvesLargeTotalsAndNeverDividesByZero)
{
    reset_debug_histogram();
    draw_debug_histogram();
    EXPECT_EQ(debug_histogram[0], 1);

    debug_histogram[0] = 4000;
    debug_histogram[3] = 7;
    draw_debug_histogram();
    EXPECT_EQ(debug_histogram[0], 4000) << "4000 is kept";
    debug_histogram[0] = 4001;
    draw_debug_histogram();
    // Whole-number halving drops the remainder: 4001 becomes 2000 and 7 becomes 3.
    EXPECT_EQ(debug_histogram[0], 2000);
    EXPECT_EQ(debug_histogram[3], 3);
    reset_debug_histogram();
}

TEST_F(Console, FinalMemoryCheckEndsTheProgram)
{
    // Forked in place, so the child writes its log into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The command runs in a child process, which must end with code 0; the empty pattern accepts
    // whatever it prints. The test's own process goes on.
    EXPECT_EXIT(run_console_command("mcm"), ::testing::ExitedWithCode(0), "");
    // The child's log is in the shared folder, so the parent can read it here.
    std::vector<std::string> lines = bare(log());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Starting Memory Manager check - Final");
}

TEST_F(Console, MemoryBlockListing)
{
    // Header (magic, allocator word with the letter in its low byte, line), then the block.
    alignas(8) uint16_t memory[8] = {0xBEEF, 0x0151, 77, 1, 2, 3, 4, 5};
    // The table holds the address of the block itself, three 16-bit words past the header.
    memory_block_table[5] = reinterpret_cast<uintptr_t>(&memory[3]);
    // A slot with this mark must add no line to the listing.
    memory_block_table[6] = MEMORY_BLOCK_NONE;
    run_console_command("mc");
    // The array is local, so its address must not stay in the global table.
    memory_block_table[5] = memory_block_table[6] = 0;
    char expected[128];
    // The address printed is that of the header. The second word, 0x0151, appears twice: its low
    // byte 0x51 as 'Q' and the whole as 337.
    std::snprintf(expected, sizeof expected, "Memory block at %llX allocated by 'Q' 337 at line 77, magic:BEEF",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&memory[0])));
    EXPECT_EQ(bare(log()), (std::vector<std::string>{"Starting Memory Manager check", expected}));
}

TEST_F(Console, TheStartUpEmptiesTheMemoryBlockTable)
{
    // Fills the first slot, one in the middle and the last, so a loop that starts late or stops
    // early is noticed.
    for (int k : {0, 5, MEMORY_BLOCK_TABLE_SIZE - 1}) memory_block_table[k] = 0x1000 + static_cast<uintptr_t>(k);
    memory_block_table[6] = MEMORY_BLOCK_NONE;
    // This call also empties the memory block table, marked slots included.
    clear_menu_scene_buffer();
    for (int k = 0; k < MEMORY_BLOCK_TABLE_SIZE; ++k) ASSERT_EQ(memory_block_table[k], 0u) << k;
}

} // namespace

#include "../gamestate/whole_state.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "planet_buildings.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "net/waitscreen.h"
#include "story/story.h"

namespace {

// A running single-player game of the simulation with the console of a developer.
class ConsoleWorld : public Console {
protected:
    // A member, so it is there before the constructor's body starts the game and stays until the
    // game has been left.
    ot2test::NewGameTexts texts_; // the messages the words post read them
    ConsoleWorld()
    {
        ot2test::write_file("text/uzenet.txt", ""); // messages posted find no text and go on
        start_simulation({7, 4, 20});
        // Sets once more what the base fixture had set, because starting the simulation changes
        // these switches.
        nolog = 0;
        singlelog = 1;
        debug_mode = 1;
        multiplayer_game = 0;
        game_running = 1;
        open_log_files();
        EN = 1;
        // The loop does not stop at the first match, so with several planets the highest number is
        // taken. Both variables for the chosen planet get the same value.
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == EN) current_planet = AktPlanet = p;
    }
    // Runs before the base destructor, so the game ends while the logs are still open.
    ~ConsoleWorld() override { leave_empty_game(); }
};

using ot2test::buildings_of_kinds;
using ot2test::spare_power;

// Planets are numbered from 1, so 0 can stand for "no other planet".
int other_planet()
{
    for (int p = 1; p <= HanyBolygo; ++p)
        if (p != current_planet) return p;
    return 0;
}

} // namespace

// Each command word as its row says: the state before and after.
TEST_F(ConsoleWorld, WordsChangeWhatTheirRowsSay)
{
    const int here = current_planet, there = other_planet();
    ASSERT_GT(there, 0);
    // Noted before the swap; afterwards neither planet has its old value to compare with.
    const float here_x = Bolygok[here].px, there_x = Bolygok[there].px;
    // Two rows share this counter: "dcounter" creates it with the value 50 and "jump" then has to
    // bring it to 1.
    const int counter = 7001;
    int defences_before = 0;
    // The rows run in this order on one game and build on each other. "dgenciv" provides for the
    // population set by "dlakossag", and "ddelp" stands last because it wipes the planet the
    // others use.
    std::vector<std::pair<std::string, std::function<bool()>>> rows = {
        {"xchg " + std::to_string(here) + " " + std::to_string(there),
         [&] { return Bolygok[here].px == there_x && Bolygok[there].px == here_x; }},
        {"dgazd 77", [&] { return Bolygok[here].pGazdagsag == 77; }},
        {"megismer 3", [] { return BirodalomIsmeri[EN][3] == 1; }},
        {"over", [] { return wait_screen_mode == 2; }},
        {"dcounter " + std::to_string(counter), [&] {
             for (int k = 1; k <= StoryCounterTable.count; ++k)
                 if (StoryCounterTable.entries[k].id == counter) return StoryCounterTable.entries[k].value == 50;
             return false;
         }},
        {"jump 2", [&] {
             for (int k = 1; k <= StoryCounterTable.count; ++k)
                 if (StoryCounterTable.entries[k].id == counter) return StoryCounterTable.entries[k].value == 1;
             return false;
         }},
        {"dlakossag 40000", [&] { return Bolygok[here].pLakossag >= 39700 && Bolygok[here].pLakossag < 40300; }},
        {"dgenciv " + std::to_string(here), [&] {
             const int P = Bolygok[here].pLakossag;
             // Checks that the buildings are enough for the population. With 40000 people and no
             // building of kind 3, kind 2 must occur five times, as 5 * 7000 + 5000 = 40000; kind
             // 6 needs five as well, as 5 * 7500 + 7500 = 45000.
             return 7000 * buildings_of_kinds(here, 2, 2) + 12000 * buildings_of_kinds(here, 3, 3) + 5000 >= P &&
                    7500 * buildings_of_kinds(here, 6, 6) + 7500 >= P && buildings_of_kinds(here, 8, 8) >= 1 &&
                    spare_power(here) >= 0;
         }},
        {"dgenmil " + std::to_string(here), [&] {
             // defences_before is captured by reference and filled in just before the rows run, so
             // this counts what has been added since.
             const int added = buildings_of_kinds(here, 28, 35) - defences_before;
             return added >= 1 && added <= 4 && spare_power(here) >= 0;
         }},
        {"dfelejt", [&] { return Bolygok[here].pFelderites[EN] == 0; }},
        {"kill2", [] { return BirodalomEl[2] == 0; }},
        {"ddelp", [&] {
             return std::string(Bolygok[here].pNev) == "n/a" && Bolygok[here].px == -300 &&
                    Bolygok[here].pTulaj == 0 && Bolygok[here].pFelderites[3] == -1;
         }},
    };
    // Set to the opposite of what "megismer" must leave, so the row cannot pass by chance; the
    // next line does the same for "over".
    BirodalomIsmeri[EN][3] = 0;
    wait_screen_mode = 0;
    defences_before = buildings_of_kinds(here, 28, 35);
    for (const auto& [line, after] : rows) {
        run_console_command(line.c_str());
        EXPECT_TRUE(after()) << line;
    }
    wait_screen_mode = 0;
}

// "dgenmil" on a planet with nothing but its colony hub: each time one to four defence
// buildings, and the power plants they need.
TEST_F(ConsoleWorld, MilitaryBuildingsComeWithTheirPower)
{
    const int here = current_planet;
    // Counting down keeps the numbers still to be visited valid even if a removal closes the gap.
    // Kind 0 and kind 1, the hub, are left alone.
    for (int b = BuildingCount[here]; b >= 1; --b)
        if (Buildings[here][b].eTipus != 0 && Buildings[here][b].eTipus != 1) remove_planet_object(here, b);
    ASSERT_EQ(buildings_of_kinds(here, 2, BUILDING_KINDS), 0);
    const std::string line = "dgenmil " + std::to_string(here);
    for (int k = 1; k <= 5; ++k) {
        run_console_command(line.c_str());
        const int defences = buildings_of_kinds(here, 28, 35);
        EXPECT_GE(defences, k);
        // Each run adds one to four, so after the third there are between 3 and 12.
        EXPECT_LE(defences, 4 * k);
        EXPECT_GE(spare_power(here), 0) << k;
    }
}

// "dres" finishes the invention under research; "r" develops every one begun.
TEST_F(ConsoleWorld, ResearchWords)
{
    int n = 0;
    // States 1 to 4 are those of an invention begun but not yet developed; the loop stops at the
    // first.
    for (int i = 1; i <= INVENTIONS && !n; ++i)
        if (Talalmanyok[i].rProjectAllapot[EN] >= 1 && Talalmanyok[i].rProjectAllapot[EN] <= 4) n = i;
    ASSERT_GT(n, 0);
    // Makes it the invention under research, which is what "dres" works on.
    ResearchAktFejlesztett[EN] = n;
    run_console_command("dres");
    EXPECT_EQ(Talalmanyok[n].rProjectAllapot[EN], STATE_DEVELOPED);
    run_console_command("r");
    for (int i = 1; i <= INVENTIONS; ++i) {
        const int s = Talalmanyok[i].rProjectAllapot[EN];
        // Inventions that were never begun may keep their state; none may be left between 1 and 4.
        EXPECT_FALSE(s >= 1 && s <= 4) << i;
    }
}

// In a network game every line is chat: no developer word changes the shared state.
TEST_F(ConsoleWorld, NetworkGameLinesChangeNothing)
{
    multiplayer_game = 1;
    SuperVisor = 0;
    const char* lines[] = {"m 5000", "xchg 1 2", "dgazd 77", "kill2", "ddelp", "dres", "r", "r2", "dfelejt",
                           "ismerkedes", "armageddon", "dcol", "dfinish", "ddesnev", "dcounter 9", "seten 2",
                           "dgenciv 1", "dgenmil 1"};
    for (const char* line : lines) {
        // A new snapshot is taken before each line, so a difference is blamed on the word that
        // caused it.
        const std::vector<uint8_t> before = state_test::whole_state();
        run_console_command(line);
        // An empty string means that the two snapshots are the same.
        EXPECT_EQ(state_test::stream_difference(before, state_test::whole_state()), "") << line;
    }
    // Single-player and host values again before the fixture leaves the game.
    multiplayer_game = 0;
    SuperVisor = 1;
}
