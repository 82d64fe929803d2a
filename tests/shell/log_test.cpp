#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "base/dumps.h"
#include "base/routines.h"
#include "platform/sock1.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using ot2test::read_lines;
using ot2test::TempDir;

namespace {

struct LogSettings {
    int nolog_, singlelog_, loglevel_;
    uint8_t multiplayer_;
    LogSettings(int n, int s, int l, uint8_t mp)
        : nolog_(nolog), singlelog_(singlelog), loglevel_(loglevel), multiplayer_(multiplayer_game)
    {
        nolog = n;
        singlelog = s;
        loglevel = l;
        multiplayer_game = mp;
    }
    ~LogSettings()
    {
        close_log_files();
        nolog = nolog_;
        singlelog = singlelog_;
        loglevel = loglevel_;
        multiplayer_game = multiplayer_;
        GameTime = 0;
        current_story_number = 0;
    }
};

} // namespace

TEST(Logging, DefaultsWriteNothing)
{
    TempDir dir;
    LogSettings s(1, 0, 3, 0);
    open_log_files();
    sys_log("hello");
    game_log("hello");
    close_log_files();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Logging, SingleplayerNeedsSinglelog)
{
    struct Case {
        int singlelog;
        uint8_t multiplayer;
        bool written;
    } cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}, {1, 1, true}};
    for (const auto& c : cases) {
        TempDir dir;
        LogSettings s(0, c.singlelog, 3, c.multiplayer);
        sys_log("line");
        close_log_files();
        EXPECT_EQ(std::filesystem::exists("syslog.!"), c.written) << c.singlelog << " " << int(c.multiplayer);
    }
}

TEST(Logging, DumpsAreWrittenOnlyWithLoggingOnInANetworkGame)
{
    EXPECT_EQ(socket_dump_hook, &append_dump_line) << "the socket layer's sends are dumped here";
    struct Case {
        int nolog;
        uint8_t multiplayer;
        bool written;
    } cases[] = {{0, 1, true}, {1, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        TempDir dir;
        LogSettings s(c.nolog, 1, 3, c.multiplayer);
        append_dump_line("senddump.!", "  2  -  0A FF");
        append_dump_line("senddump.!", "  1  -  00");
        EXPECT_EQ(std::filesystem::exists("senddump.!"), c.written) << c.nolog << " " << int(c.multiplayer);
        if (c.written) {
            const std::vector<std::string> expected = {"  2  -  0A FF", "  1  -  00"};
            EXPECT_EQ(read_lines("senddump.!"), expected);
        }
    }
}

TEST(Logging, LevelsPrefixesAndChannels)
{
    TempDir dir;
    LogSettings s(0, 1, 3, 0);
    multi_log_level(4, "too detailed");
    multi_log_level(3, "kept");
    GameTime = 1550;
    game_log("START");
    current_story_number = 120;
    story_error("bad %d", 7);
    log_print(9, "unknown channel");
    close_log_files();
    EXPECT_EQ(read_lines("multilog.!"), std::vector<std::string>{"kept"});
    EXPECT_EQ(read_lines("prglog.!"), std::vector<std::string>{"1550 START"});
    EXPECT_EQ(read_lines("storyerr.!"), std::vector<std::string>{"120: bad 7"});
    EXPECT_EQ(read_lines("story.!"), std::vector<std::string>{"120: bad 7"});
    EXPECT_EQ(read_lines("syslog.!"), std::vector<std::string>{"unknown channel"});
}

// The logs of the run start empty; the files the last run kept across runs (the permanent log,
// the IRC log, the story errors) are kept once beside them, so that none grows from run to run.
TEST(Logging, OpenEmptiesTheRunLogsAndKeepsTheLastRunsPermanentOnesOnce)
{
    TempDir dir;
    LogSettings s(0, 1, 3, 0);
    for (const char* name : {"permsys.!", "irclog.!", "storyerr.!", "prglog.!"}) ot2test::write_file(name, "old\n");
    open_log_files();
    for (const char* name : {"permsys.!", "irclog.!", "storyerr.!"}) {
        EXPECT_FALSE(std::filesystem::exists(name)) << name << " kept the last run's lines";
        EXPECT_EQ(read_lines(std::string(name) + ".old"), std::vector<std::string>{"old"}) << name;
    }
    EXPECT_TRUE(read_lines("prglog.!").empty());
    EXPECT_TRUE(std::filesystem::exists("hexdump.!"));
    log_print(5, "new");
    close_log_files();
    open_log_files(); // the next run: only the last one's lines stay
    EXPECT_EQ(read_lines("permsys.!.old"), std::vector<std::string>{"new"});
}

// A run of one repeated line, or of two lines in turn (a waiting machine's frame), leaves its
// first lines and one count; other lines and other channels are written as they come.
TEST(Logging, RepeatedLinesAreFoldedIntoACount)
{
    TempDir dir;
    LogSettings s(0, 1, 3, 1);
    open_log_files();
    log_flush_mark = 0; // no periodic closing within the test's lines (it would write the counts so far)
    for (int k = 0; k < 600; ++k) multi_log("Waiting for: Server");
    multi_log("Data came");
    for (int k = 0; k < 400; ++k) {
        multi_log("Data not arrived at 77");
        sys_log("not folded away: %d", k % 2);
        multi_log("Returning - no change");
    }
    multi_log("tick 78");
    multi_log("tick 79");
    multi_log("tick 78");
    multi_log("tick 80");
    for (uint32_t k = 0; k < 1 + LOG_FOLD_AFTER; ++k) multi_log("a short run");
    for (uint32_t k = 0; k < 3 + LOG_FOLD_AFTER; ++k) multi_log("at the end");
    close_log_files();
    std::vector<std::string> want(1 + LOG_FOLD_AFTER, "Waiting for: Server");
    want.push_back("(the line above " + std::to_string(600 - 1 - LOG_FOLD_AFTER) + " times more)");
    want.push_back("Data came");
    // The two lines, the first again: then the lines are in turn.
    for (uint32_t k = 0; k < 3 + LOG_FOLD_AFTER; ++k)
        want.push_back(k % 2 ? "Returning - no change" : "Data not arrived at 77");
    want.push_back("(the two lines above in turn, " + std::to_string(800 - 3 - LOG_FOLD_AFTER) + " lines more)");
    for (const char* line : {"tick 78", "tick 79", "tick 78", "tick 80"}) want.push_back(line);
    want.insert(want.end(), 1 + LOG_FOLD_AFTER, "a short run");
    want.insert(want.end(), 1 + LOG_FOLD_AFTER, "at the end");
    want.push_back("(the line above 2 times more)");
    EXPECT_EQ(read_lines("multilog.!"), want);
    EXPECT_EQ(read_lines("syslog.!").size(), 4u + LOG_FOLD_AFTER) << "two lines in turn, then their count";
}

TEST(Logging, LongMessagesAreCutNotOverflowed)
{
    TempDir dir;
    LogSettings s(0, 1, 3, 0);
    std::string big(5000, 'x');
    sys_log("%s", big.c_str());
    close_log_files();
    auto lines = read_lines("syslog.!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(LOG_BUFFER_SIZE - 1));
}

TEST(FatalError, ReachesTheHandlerAndThePermanentLog)
{
    TempDir dir;
    LogSettings s(0, 1, 3, 0);
    ot2test::CatchFatalErrors catcher;
    try {
        fatal_error("File not found: %s", "x.bmp");
        FAIL() << "fatal_error returned";
    } catch (const FatalErrorException& e) {
        EXPECT_EQ(e.message, "File not found: x.bmp");
    }
    close_log_files();
    EXPECT_EQ(read_lines("permsys.!"), std::vector<std::string>{"Aborting: File not found: x.bmp"});

    try {
        OT2_ASSERT(1 + 1 == 3);
        FAIL();
    } catch (const FatalErrorException& e) {
        EXPECT_EQ(e.message.rfind("Assertion failed in file log_test.cpp at line ", 0), 0u) << e.message;
        EXPECT_NE(e.message.find("(1 + 1 == 3)."), std::string::npos);
    }
}

TEST(FatalError, NoLogStillReachesTheHandler)
{
    TempDir dir;
    LogSettings s(1, 0, 3, 0);
    ot2test::CatchFatalErrors catcher;
    EXPECT_THROW(fatal_error("boom"), FatalErrorException);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A log file, a channel's or a dump, stops at a quarter of the logs' limit with a last line that
// says so, all of them together at the limit; they start again empty when the logs are opened
// for the next run. The files under their share go on.
TEST(Logging, EachFileStopsAtItsShareAndAllTogetherAtTheLimit)
{
    TempDir dir;
    LogSettings s(0, 1, 3, 1);
    const int64_t old_limit = log_total_limit;
    log_total_limit = 16000;
    open_log_files();
    const std::string last = "Log limit reached (4000 bytes a file, 16000 in all): nothing more is written to this file";
    for (int k = 0; k < 200; ++k) {
        multi_log("%s %03d", std::string(95, 'n').c_str(), k); // 100 bytes a line with its end
        append_dump_line("hexdump.!", std::string(99, 'n').c_str());
    }
    sys_log("the system log goes on");
    close_log_files();
    for (const char* file : {"multilog.!", "hexdump.!"}) {
        EXPECT_LE(std::filesystem::file_size(file), 4000u) << file;
        std::vector<std::string> lines = read_lines(file);
        ASSERT_GE(lines.size(), 2u) << file;
        EXPECT_EQ(lines.back(), last) << file;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), last), 1) << file;
    }
    EXPECT_EQ(read_lines("syslog.!"), std::vector<std::string>{"the system log goes on"});
    // Every channel and dump floods: all of them together stay within the limit.
    open_log_files();
    for (int k = 0; k < 200; ++k) {
        for (int channel = 1; channel <= 7; ++channel) log_print(channel, "%s %03d", std::string(95, 'c').c_str(), k);
        for (const char* dump : {"senddump.!", "truedump.!", "recvdump.!", "hexdump.!"})
            append_dump_line(dump, (std::string(95, 'd') + std::to_string(k)).c_str());
    }
    close_log_files();
    std::uintmax_t all = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".!") all += entry.file_size();
    EXPECT_LE(all, 16000u) << "the logs of one run together";
    EXPECT_GT(all, 12000u) << "the limit left unused";
    open_log_files();
    multi_log("next run");
    close_log_files();
    EXPECT_EQ(read_lines("multilog.!"), std::vector<std::string>{"next run"});
    log_total_limit = old_limit;
}

// While the trace is muted the network log, channel 5 and the dumps take nothing; lines under
// an unmute and the other channels are written; a fatal message is written all the same.
TEST(Logging, AMutedTraceLeavesOnlyWhatMustShow)
{
    TempDir dir;
    LogSettings s(0, 1, 3, 1);
    open_log_files();
    {
        LogMuted mute;
        EXPECT_TRUE(log_muted());
        multi_log("muted");
        log_print(5, "muted");
        append_dump_line("hexdump.!", "muted");
        game_log("kept");
        {
            LogUnmuted shown;
            EXPECT_FALSE(log_muted());
            multi_log("shown");
        }
        multi_log("muted again");
    }
    EXPECT_FALSE(log_muted());
    multi_log("after");
    close_log_files();
    EXPECT_EQ(read_lines("multilog.!"), (std::vector<std::string>{"shown", "after"}));
    EXPECT_TRUE(read_lines("permsys.!").empty());
    EXPECT_TRUE(read_lines("hexdump.!").empty());
    EXPECT_EQ(read_lines("prglog.!"), std::vector<std::string>{"0 kept"});
}
