// The message and information blocks in the saved game: round trips, older versions, hostile
// values, and what the shared hash of two machines sets aside.
#include "../gamestate/saved_game_fixture.h"
#include "gamestate/newgame.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "info/info.h"
#include "info/messages.h"
#include "info/starlog.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// Carries the saved-game variables through a byte stream: a test builds one state, takes its bytes
// with blocks(), builds another state over the same globals and hands the bytes to load(). What
// the globals hold afterwards then shows what the stream carried.
class InfoSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPSAVE = 0;
        ot2test::write_new_game_texts(dir.path());
    }
    // Repeats the version reset that ends blocks(), so a save left early by an exception cannot
    // make the next test write an older format.
    void TearDown() override
    {
        save_write_version = SAVE_VERSION;
        saved_game::leave_empty_loaded_game();
    }
    // Uses EXPECT_TRUE because ASSERT_TRUE needs a function returning void; after a failed save
    // the stream is still closed and the write version still put back.
    static std::vector<uint8_t> blocks(int version)
    {
        save_write_version = version;
        begin_stream_save(true);
        EXPECT_TRUE(LoadSaveVariables(SAVE_MODE)) << save_error_text;
        std::vector<uint8_t> bytes = stream_saved_bytes();
        end_stream();
        save_write_version = SAVE_VERSION;
        return bytes;
    }
    // A load counts as good only when the reader accepts the stream and has also used its last
    // byte, which catches a reader and writer that disagree on a block's length.
    static bool load(const std::vector<uint8_t>& bytes)
    {
        begin_stream_load(bytes.data(), bytes.size(), true);
        bool ok = LoadSaveVariables(LOAD_MODE) && stream_bytes_left() == 0;
        end_stream();
        return ok;
    }
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors fatal;
};

// Equal bytes alone would also pass if a variable were left out of both saving and loading, so two
// values are checked directly too.
TEST_F(InfoSaveTest, MessageAndInformationBlocksComeBackByteForByte)
{
    saved_game::build(1);
    std::vector<uint8_t> first = blocks(SAVE_VERSION);
    saved_game::build(2);
    ASSERT_TRUE(load(first)) << save_error_text;
    EXPECT_EQ(blocks(SAVE_VERSION), first);
    EXPECT_EQ(message_count, 41);
    EXPECT_EQ(chart_kind, 4);
}

TEST_F(InfoSaveTest, OlderVersionsHoldWhatTheyHeld)
{
    // Version 107 stands apart: it is expected to bring no information block, while 90, 95, 104
    // and SAVE_VERSION do, so no single version threshold describes that block.
    struct Case {
        int version;
        bool info_block;
        int types_kept; // message types that come back
    } cases[] = {{90, true, 0}, {95, true, 1}, {104, true, 100}, {107, false, 100}, {SAVE_VERSION, true, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        saved_game::build(1);
        int32_t types[MESSAGE_QUEUE_SIZE];
        // Gives 1 to 14 and never 0, so a slot that did not come back cannot be mistaken for one
        // that did. For version 95 slot 0 returns as 1 and slot 1 must be 0, though 2 was set
        // before saving.
        for (int k = 0; k < MESSAGE_QUEUE_SIZE; ++k) MessageType[k] = types[k] = 1 + k % 14;
        std::vector<uint8_t> stream = blocks(c.version);
        saved_game::build(2);
        // Sets the values expected when the stream has no information block (chart_kind 0,
        // star_log_count 0, statistics_raw[0] -1), which differ from the 4, 151 and 0 that the
        // block brings.
        reset_info_statistics();
        clear_star_log();
        chart_kind = 0;
        ASSERT_TRUE(load(stream)) << save_error_text;
        for (int k = 0; k < MESSAGE_QUEUE_SIZE; ++k) EXPECT_EQ(MessageType[k], k < c.types_kept ? types[k] : 0) << k;
        EXPECT_EQ(chart_kind, c.info_block ? 4 : 0);
        EXPECT_EQ(star_log_count, c.info_block ? 151 : 0);
        EXPECT_EQ(statistics_raw[0], c.info_block ? 0.0f : -1.0f);
        // Not tied to info_block: 90 and 95 expect 0, while 107 expects 18 * 3 + 1 = 55 although
        // it has no information block.
        EXPECT_EQ(battles_won[18], c.version >= 98 ? 18 * 3 + 1 : 0) << "older versions start with none";
    }
}

TEST_F(InfoSaveTest, ValuesLaterCodeIndexesByAreRefused)
{
    struct Case {
        const char* why;
        void (*spoil)();
    };
    // Each entry spoils one global after build(1), and saving still succeeds, so the refusal has
    // to come from the load. The shown slot is tried with -2 because -1 means that no message is
    // shown.
    const Case cases[] = {
        {"message count", [] { message_count = 101; }},
        {"negative message count", [] { message_count = -1; }},
        {"parameter count", [] { message_parameter_count = 21; }},
        {"answer path", [] { message_answer_paths[7].count = 21; }},
        {"selected slot", [] { selected_index = 100; }},
        {"shown slot", [] { shown_message_index = -2; }},
        {"list scroll", [] { message_list_scroll = 100; }},
        {"star log count", [] { star_log_count = 201; }},
        {"star log view", [] { star_log_view_offset = -1; }},
        {"chart kind", [] { chart_kind = 10; }},
        {"chart offset", [] { chart_offset = 5; }},
        {"statistics sample", [] { statistics_raw[17] = std::numeric_limits<float>::infinity(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        saved_game::build(1);
        c.spoil();
        std::vector<uint8_t> stream = blocks(SAVE_VERSION);
        saved_game::build(2);
        EXPECT_FALSE(load(stream));
        // Every case starts with this flag off, whatever the refused load left in it.
        save_restoring_backup = false;
    }
    // Unterminated aliases and star log lines are cut at their last byte.
    saved_game::build(1);
    // Fills the alias to its last byte and leaves no terminating zero. Text like this is repaired
    // and not refused: after the load strnlen finds 19 characters here and 35 in the star log
    // line.
    std::memset(message_queue_records[3].aliases[2], 'x', MESSAGE_ALIAS_SIZE);
    std::memset(star_log_lines[5].text, 'y', sizeof star_log_lines[5].text);
    std::vector<uint8_t> stream = blocks(SAVE_VERSION);
    ASSERT_TRUE(load(stream)) << save_error_text;
    EXPECT_EQ(strnlen(message_queue_records[3].aliases[2], MESSAGE_ALIAS_SIZE), 19u);
    EXPECT_EQ(strnlen(star_log_lines[5].text, sizeof star_log_lines[5].text), 35u);
}

TEST_F(InfoSaveTest, TheSharedHashSetsAsideMessagesAndTheViewButNotTheHistory)
{
    saved_game::build(1);
    const uint64_t base = shared_state_hash();
    struct Case {
        const char* why;
        void (*change)();
        bool shared;
    };
    const Case cases[] = {
        {"another queue", [] { message_count = 3; message_queue_records[0].id = 77; }, false},
        {"another message type", [] { MessageType[4] = 9; }, false},
        {"another answer path", [] { message_answer_paths[2].answers[0] = 5; }, false},
        {"another shown message", [] { shown_message_id = 4; }, false},
        {"another chart", [] { chart_kind = 7; }, false},
        {"another viewed empire", [] { info_viewed_empire = 5; }, false},
        {"another knob", [] { money_knob_x = 280; }, false},
        {"another page", [] { info_star_log_page = 9; }, false},
        {"another statistic", [] { statistics_raw[100] = 12345; }, true},
        {"another star log line", [] { star_log_lines[10].text[0] = 'Q'; }, true},
        {"another battle count", [] { battles_won[2] = 99; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Starting again from the state behind base leaves the one change as the only possible
        // reason for a different hash.
        saved_game::build(1);
        c.change();
        saved_game::Images before = saved_game::capture();
        EXPECT_EQ(shared_state_hash() != base, c.shared);
        EXPECT_EQ(saved_game::capture(), before) << "the hash puts back what it set aside";
    }
}

} // namespace
