// A message queue filled as a load fills it.
#pragma once
#include "info/message_files.h"
#include "info/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace msgtest {

// The fields of a message that the tests vary, in the order of their braced lists: {1004, 0, 0, 2}
// is an unread message 1004 with expiry 0 and date 2.
struct Queued {
    int id;
    int read;
    int expiry;
    int date;
};

inline MessageRecord record(int id)
{
    MessageRecord r{};
    r.id = id;
    for (auto& alias : r.aliases) std::snprintf(alias, MESSAGE_ALIAS_SIZE, "%s", UNSET_ALIAS);
    return r;
}

// Clears the whole arrays and not just the used slots, so a shorter queue keeps nothing of a
// longer one, including its types and answer paths. The list must fit into message_queue_records.
inline void fill(const std::vector<Queued>& queue)
{
    std::memset(message_queue_records, 0, sizeof message_queue_records);
    std::memset(MessageType, 0, sizeof MessageType);
    std::memset(message_answer_paths, 0, sizeof message_answer_paths);
    message_count = static_cast<int>(queue.size());
    for (size_t k = 0; k < queue.size(); ++k) {
        MessageRecord& r = message_queue_records[k];
        r = record(queue[k].id);
        r.read = static_cast<uint8_t>(queue[k].read);
        r.expiry = queue[k].expiry;
        r.date = queue[k].date;
    }
}

inline std::vector<int> ids()
{
    std::vector<int> out;
    for (int k = 0; k < message_count; ++k) out.push_back(message_queue_records[k].id);
    return out;
}

// Starts and ends each test with an empty queue and no loaded or selected message, since all of
// this lives in globals.
class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fill({});
        message_build_index = 0;
        loaded_message_id = -1;
        selected_index = -1;
    }
    void TearDown() override
    {
        fill({});
        message_build_index = 0;
        loaded_message_id = -1;
        selected_index = -1;
        message_parameter_count = 0;
    }
    // Lets tests outside msgtest write fill({...}) unqualified; a braced list has no type through
    // which the namespace function could be found.
    static void fill(const std::vector<Queued>& queue) { msgtest::fill(queue); }
};

} // namespace msgtest
