// Synchronisation check: equal machines give equal records; differences are reported.
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"
#include "lockstep_fixture.h"
#include "net/multipl.h"
#include "starmap/starmap.h"

#include "galaxy_cleanup.h"

#include "sample_folder.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// One machine's run: a record every 500 ticks.
std::vector<SynchRecord> run_machine(int seed, const std::string& script_text)
{
    // A script that fails to parse is reported with its error text, since a run without its
    // commands would otherwise look like a synchronisation problem.
    CommandScript script;
    std::string error;
    EXPECT_TRUE(parse_command_script(script_text, script, error)) << error;
    InSampleFolder sample;
    start_simulation({seed, 5, 60});
    std::vector<SynchRecord> records;
    for (int t = 1; t <= 10000; ++t) {
        run_simulation_tick(&script);
        if (t % 500 == 0) {
            // Starts from zeroes, so a field that were left unfilled could not bring stray memory
            // into the byte comparison.
            SynchRecord r{};
            fill_synch_record(r);
            records.push_back(r);
        }
    }
    return records;
}

// Leaving the game does not cover the two network globals for these tests, so they are put back by
// hand and the next test starts in single player without a warning.
class Synch : public ::testing::Test {
protected:
    void TearDown() override
    {
        leave_empty_game();
        multiplayer_game = 0;
        desync_detected = 0;
    }
};

TEST_F(Synch, TwoMachinesWithTheSameSeedAndCommandsStayEqualFor10000Ticks)
{
    const std::string script = "5 21 1 1 1 0 120.5 -40.0\n"
                               "40 25 1 0 2 0\n"
                               "300 21 1 1 1 0 -100.0 100.0\n";
    std::vector<SynchRecord> a = run_machine(2024, script);
    std::vector<SynchRecord> b = run_machine(2024, script);
    // One record every 500 ticks over 10000 ticks makes 20.
    ASSERT_EQ(a.size(), 20u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(synch_records_match(a[i], b[i])) << i;
        // The match above allows small differences in money and position; two runs of one program
        // must agree to the last bit.
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(SynchRecord)), 0) << i;
    }
    // The run did something: the scripted fleet moved.
    EXPECT_NE(a.front().position_sums[1], a.back().position_sums[1]);
    std::vector<SynchRecord> c = run_machine(2025, script);
    // Another seed must fail to match, which shows that the comparison can tell runs apart at all.
    EXPECT_FALSE(synch_records_match(a.back(), c.back()));
}

TEST_F(Synch, DifferencesAreReportedAsThePartSays)
{
    lstest::LogToTempDir log;
    ot2test::write_new_game_texts(".");
    start_simulation({7, 3, 40});
    std::snprintf(PlayerNames[2], sizeof PlayerNames[2], "Bob");
    // This record is the reference for the whole test; each case changes a copy of it.
    fill_synch_record(local_synch_record);
    struct Case {
        const char* why;
        void (*change)(SynchRecord&);
        bool match;
    } cases[] = {
        {"money 0.99 apart", [](SynchRecord& r) { r.money[1] += 0.99f; }, true},
        {"money 1.0 apart", [](SynchRecord& r) { r.money[1] += 1.0f; }, false},
        {"position 0.00005 higher", [](SynchRecord& r) { r.position_sums[1] += 0.00005f; }, true},
        {"position 0.00005 lower", [](SynchRecord& r) { r.position_sums[1] -= 0.00005f; }, true},
        {"position 0.01 lower", [](SynchRecord& r) { r.position_sums[1] -= 0.01f; }, false},
        {"a random stream", [](SynchRecord& r) { r.random_states[6] ^= 1; }, false},
        {"a dead empire's sums", [](SynchRecord& r) { r.planet_sums[8] += 5; }, true},
    };
    // The sums of a dead empire are left out of the comparison, so the last case needs empire 8 to
    // be dead for certain.
    BirodalomEl[8] = 0;
    for (const Case& c : cases) {
        SynchRecord received = local_synch_record;
        c.change(received);
        EXPECT_EQ(synch_records_match(local_synch_record, received), c.match) << c.why;
    }
    SynchRecord received = local_synch_record;
    received.money[1] += 1.0f;
    compare_synch_record(2, received);
    // The flag holds the number of the empire whose record differed, not just yes or no.
    EXPECT_EQ(desync_detected, 2);
    EXPECT_NE(std::string(StatusLines[7]).find("Bob sent invalid synch!"), std::string::npos);
    compare_synch_record(2, local_synch_record); // the same machine matches again
    EXPECT_EQ(desync_detected, 0);
    // The matching record clears the warning, but the name of the last offender stays in the
    // report.
    EXPECT_EQ(synch_report, "Bob");
    EXPECT_TRUE(log.contains("multilog.!", "Bob sent invalid synch!"));
    EXPECT_TRUE(log.contains("multilog.!", "---Desynch: ver 2, ido "));
    EXPECT_TRUE(log.contains("multilog.!", "   Arrived: bolygo:1:"));
    received = local_synch_record;
    // A wrong game time counts as a mismatch too and has its own line in the log.
    received.game_time += 8;
    compare_synch_record(2, received);
    EXPECT_EQ(desync_detected, 2);
    EXPECT_TRUE(log.contains("multilog.!", "---Time synch error: "));
}

// Records travel as commands: every machine's counts, in the name of the empire its connection
// carries; none with a sum that is not a number, one per machine and tick, and a huge one is
// a mismatch like any other.
TEST_F(Synch, EveryMachinesRecordCountsAndEveryNumberIsCheckedFirst)
{
    lstest::LogToTempDir log;
    ot2test::write_new_game_texts(".");
    start_simulation({7, 3, 40});
    multiplayer_game = 1;
    ServerBirodalom = 1;
    std::snprintf(PlayerNames[2], sizeof PlayerNames[2], "Bob");
    fill_synch_record(local_synch_record);
    // Builds a command payload: the local record with one change applied, as raw bytes. The
    // parameter is a plain function pointer, so the lambdas passed in must not capture anything.
    auto record = [](void (*change)(SynchRecord&)) {
        SynchRecord r = local_synch_record;
        change(r);
        std::vector<uint8_t> bytes(sizeof r);
        std::memcpy(bytes.data(), &r, sizeof r);
        return bytes;
    };
    auto send = [](std::vector<std::vector<uint8_t>> commands) {
        // The tick is static and grows with each call. Only one record per machine counts in a
        // tick, so a repeated tick would get later cases dropped as duplicates.
        static int tick = 100;
        lstest::load_executing_tick(tick++, commands);
        dispatch_commands(1, 32767);
    };
    auto same = [](SynchRecord&) {};
    // Each case sets the warning flag to desync_before, sends one record and expects desync
    // afterwards. A refused record must leave the flag alone, while a compared one sets it to the
    // sender or clears it. The value 3e38 is still a finite float, so unlike NaN and infinity it
    // is compared and raises the warning for empire 1.
    struct Case {
        const char* why;
        int sender;
        void (*change)(SynchRecord&);
        int desync_before, desync;
    } cases[] = {
        {"a client's differing record", 2, [](SynchRecord& r) { r.money[1] += 500; }, 0, 2},
        {"the same client's equal record ends its warning", 2, same, 2, 0},
        {"money that is not a number", 1, [](SynchRecord& r) { r.money[2] = std::numeric_limits<float>::quiet_NaN(); },
         0, 0},
        {"an endless position", 2, [](SynchRecord& r) { r.position_sums[3] = -std::numeric_limits<float>::infinity(); },
         0, 0},
        {"the host's equal record", 1, same, 0, 0},
        {"the host's record with huge money", 1, [](SynchRecord& r) { r.money[1] = 3e38f; }, 0, 1},
    };
    for (const Case& c : cases) {
        desync_detected = static_cast<uint8_t>(c.desync_before);
        send({lstest::encode(CMD_SYNCH_RECORD, c.sender, {record(c.change)})});
        EXPECT_EQ(desync_detected, c.desync) << c.why;
        // A dropped command must be taken off the queue like an executed one, or it would block
        // whatever follows it.
        EXPECT_EQ(peek_command_type(1, 32767), -1) << c.why;
    }
    EXPECT_TRUE(log.contains("multilog.!", "Bob sent invalid synch!"));
    EXPECT_TRUE(log.contains("prglog.!", "---Synch arrived from Bob"));
    EXPECT_TRUE(log.contains("prglog.!", "Command 1025 from 1 dropped: a sum that is not a number"));
    EXPECT_TRUE(log.contains("prglog.!", "Command 1025 from 2 dropped: a sum that is not a number"));
    EXPECT_TRUE(log.contains("multilog.!", "Arrived: bolygo:1:")) << "the huge record is written out";
    // 3e38 does not fit an int, so the whole part is written as the largest int.
    EXPECT_TRUE(log.contains("multilog.!", "penz:1:2147483647.")) << log.file("multilog.!");

    // One record per machine and tick: a second, differing one is dropped unread.
    desync_detected = 0;
    // The first record matches and the second is off by 500. Had the second been compared as well,
    // the flag would be 2 afterwards.
    send({lstest::encode(CMD_SYNCH_RECORD, 2, {record(same)}),
          lstest::encode(CMD_SYNCH_RECORD, 2, {record([](SynchRecord& r) { r.money[1] += 500; })})});
    EXPECT_EQ(desync_detected, 0);
    EXPECT_TRUE(log.contains("prglog.!", "Command 1025 from 2 dropped: sent more than once this tick"));

    // A client answers the host's request by filling its record and sending it.
    EN = 2;
    // Emptying the send buffer puts the answer at offset 0, where the checks below read it.
    new_data.osszhossz = 0;
    new_data.data.clear();
    // Moves time on so that the old local record is out of date; equal times afterwards prove that
    // it was filled again.
    GameTime += 50;
    lstest::load_executing_tick(200, lstest::encode(CMD_SYNCH_REQUEST, 1, {}));
    dispatch_commands(1, 32767);
    EXPECT_EQ(local_synch_record.game_time, GameTime);
    ASSERT_EQ(new_data.osszhossz, 4 + 2 + static_cast<int>(sizeof(SynchRecord)) + 2);
    // Numbers travel low byte first: the type 1025 is sent as 1 and 4, and 1 + 4 * 256 gives 1025
    // again.
    EXPECT_EQ(new_data.data[0] | new_data.data[1] << 8, CMD_SYNCH_RECORD);
    EXPECT_EQ(new_data.data[2] | new_data.data[3] << 8, 2) << "in the client's own name";
    // TearDown does not reset EN, so the test does it here.
    EN = 1;
}

TEST_F(Synch, TextForms)
{
    SynchRecord r{};
    r.version = 2;
    r.game_time = 4000;
    for (int i = 0; i < 20; ++i) r.random_states[i] = i;
    ProgramPlayers = 2;
    r.money[1] = 12.05f;
    r.money[2] = 7.5f;
    r.planet_sums[1] = 10;
    r.position_sums[2] = 1.5f;
    // The text counts the random streams from 1 but the array from 0, so random_states[0] appears
    // as "1:0" and random_states[1] as "2:1".
    EXPECT_EQ(format_synch_header(r).substr(0, 29), "ver 2, ido 4000, rand:1:0 2:1");
    EXPECT_EQ(format_synch_header(r).back(), ' ');
    // Money is written as the whole part, a dot and the number of hundredths without a leading
    // zero: 12.05 has 5 hundredths and gives "12.5", while 7.5 has 50 and gives "7.50".
    // ProgramPlayers limits each list to two empires.
    EXPECT_EQ(format_synch_counts(r), "bolygo:1:10 2:0 flotta:1:0 2:0 terv:1:0 2:0 penz:1:12.5 2:7.50 ");
    EXPECT_EQ(format_synch_fleet_positions(r), "flotta hely:0.000000 1.500000 ");

    // A peer's record may hold any float in its money: what an int cannot hold prints saturated.
    struct Case {
        float money;
        const char* text;
    } cases[] = {{1e25f, "1:2147483647.0 "},
                 {-1e25f, "1:-2147483648.0 "},
                 {std::numeric_limits<float>::infinity(), "1:2147483647.0 "},
                 {std::numeric_limits<float>::quiet_NaN(), "1:0.0 "},
                 {3e7f, "1:30000000.0 "}};
    // With a single player the money list has one entry, so everything after "penz:" can be
    // compared as a whole. The case of 3e7 fits an int and shows that ordinary large sums are not
    // clipped.
    ProgramPlayers = 1;
    for (const Case& c : cases) {
        r.money[1] = c.money;
        const std::string text = format_synch_counts(r);
        EXPECT_EQ(text.substr(text.find("penz:") + 5), c.text) << c.money;
    }
}

TEST_F(Synch, TheHostAsksEvery3000TimeUnits)
{
    SingleStartGame();
    multiplayer_game = 1;
    SuperVisor = 1;
    // With this start value the first call only notes the current time and sends nothing. The wait
    // is then counted from 10000, which is why 13000 is still too early and 13001 is not.
    last_synch_request_time = INT32_MAX;
    GameTime = 10000;
    send_synch_request();
    EXPECT_EQ(new_data.osszhossz, 0);
    GameTime = 13000;
    send_synch_request();
    EXPECT_EQ(new_data.osszhossz, 0); // exactly 3000 later is not enough
    GameTime = 13001;
    send_synch_request();
    // Six bytes are one request without any payload.
    EXPECT_EQ(new_data.osszhossz, 6);
    SuperVisor = 0;
    // 6999 units have passed since the last request, so only the cleared SuperVisor flag can be
    // what holds this one back.
    GameTime = 20000;
    send_synch_request();
    EXPECT_EQ(new_data.osszhossz, 6); // a client never asks
    SuperVisor = 1;
}

} // namespace
