// A clean story state for each test, and the story blocks of the stream taken alone.
#pragma once
#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace storytest {

// The story state is global and outlives a test, so everything the tests may have changed is reset
// here. New global story state belongs here too, or one test's values could reach the next.
inline void clear_story_world()
{
    clear_story_lists();
    ViewedMessageList = {};
    GrantedTechnologyQueue = {};
    for (auto& t : story_scripts) t.clear();
    OzonvizCount = 0;
    for (auto& s : Ozonviz) s = {};
    // Only the counts are reset. The old entries stay in memory beyond the count.
    StoryValueTable.count = StoryCounterTable.count = StoryFlagTable.count = PlanetStoryIdTable.count = 0;
    StoryEventFlags = {};
    DispatchGuard = 0;
    current_story_number = 0;
    multiplayer_game = 0;
    clear_story_data();
    story_data_error.clear();
}

class StoryTest : public ::testing::Test {
protected:
    void SetUp() override { clear_story_world(); }
    void TearDown() override { clear_story_world(); }
    // As a member it is built before SetUp and destroyed after TearDown, so it also covers both
    // resets.
    ot2test::CatchFatalErrors fatal;
};

// The five story rows of the stream, written in file form.
inline std::vector<uint8_t> save_story_blocks()
{
    begin_stream_save(false);
    // The rows carry meaning by their order, and load_story_blocks must read them in the same one.
    // The chain stops at the first row that fails.
    bool ok = serialise_story_key_list(SAVE_MODE, StoryListKind::active) &&
              serialise_story_key_list(SAVE_MODE, StoryListKind::finished) &&
              serialise_story_key_list(SAVE_MODE, StoryListKind::pending) &&
              serialise_story_key_list(SAVE_MODE, StoryListKind::viewed) && serialise_story_state(SAVE_MODE);
    // Taken before end_stream closes the stream.
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    EXPECT_TRUE(ok);
    return bytes;
}

// Reports failure through its result and not as a test failure, so a caller can also check that
// bytes are refused.
inline bool load_story_blocks(const std::vector<uint8_t>& bytes)
{
    begin_stream_load(bytes.data(), bytes.size(), false);
    // The blocks are read as the current version, which is set after the stream has been opened.
    save_stream_version = SAVE_VERSION;
    bool ok = serialise_story_key_list(LOAD_MODE, StoryListKind::active) &&
              serialise_story_key_list(LOAD_MODE, StoryListKind::finished) &&
              serialise_story_key_list(LOAD_MODE, StoryListKind::pending) &&
              serialise_story_key_list(LOAD_MODE, StoryListKind::viewed) && serialise_story_state(LOAD_MODE);
    // Asked before the stream is closed. A stream failure counts even if each row reported
    // success.
    ok = ok && !stream_failed();
    end_stream();
    return ok;
}

} // namespace storytest
