// The story messages of the sample as rows: each row gives one message's text file, its
// answer file and its entry in the message index of every campaign race. A file adds its
// stories' messages with MKDATA_STORY_MESSAGES(rows); the "message files" writer writes them all.
#pragma once
#include "mkdata.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace mkdata {

// The index's part line after the part number: speaker video, wait video and sender voice.
inline constexpr const char* SPEAKER_ADVISOR = "advisor_talk !advisor_wait #12";
inline constexpr const char* SPEAKER_OFFICER = "officer_talk !officer_wait #13";
inline constexpr const char* SPEAKER_PIRATE = "pirate_talk !pirate_wait #5";
inline constexpr const char* SPEAKER_TRADER = "trader_talk !trader_wait #8";
inline constexpr const char* SPEAKER_ENVOY = "envoy_talk !envoy_wait #11";
inline constexpr const char* SPEAKER_SPY = "spy_talk !spy_wait #14";

// One answer the player may give: its part shows `choice` (the player's side), then `reply`.
// An answer with `next` leads on to node `next` (its part number), which offers the answers
// whose `node` it is, instead of closing the message.
struct StoryMessageAnswer {
    int part = 0; // 2-99; 0 ends the list
    const char* choice = "";
    const char* reply = "";
    int node = 1;  // the node that offers it
    int next = -1; // the node it leads to; -1 closes the message
};

// Answers a row may hold; the message screen shows at most four of them in one node.
inline constexpr int STORY_MESSAGE_ANSWERS = 8;

// A message: `text` is what the other party says first ("\n" starts a new page line; "#d#" is
// alias d, which the posting story must set). With answers it is a conversation: the text,
// then the answers; with `detail`, a "Tell me more." answer (part 02) shows it and offers the
// answers of node 1 again. Without answers it is a notice.
struct StoryMessageRow {
    int id = 0;
    const char* speaker = SPEAKER_ADVISOR;
    bool important = false;
    const char* title = "";  // the message list's first line (19 characters at most)
    const char* second = ""; // its second line
    const char* text = "";
    StoryMessageAnswer answers[STORY_MESSAGE_ANSWERS] = {};
    const char* detail = nullptr;
};

struct StoryMessageTable {
    const StoryMessageRow* rows;
    size_t count;
};

struct StoryMessageRegistrar {
    StoryMessageRegistrar(const StoryMessageRow* rows, size_t count);
};

// Every registered table, in the order the files registered them.
const std::vector<StoryMessageTable>& story_message_tables();

} // namespace mkdata

#define MKDATA_STORY_MESSAGES(rows)                                                                                    \
    static ::mkdata::StoryMessageRegistrar MKDATA_CONCAT(mkdata_messages_, __LINE__)(rows, std::size(rows))
