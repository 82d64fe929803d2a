// The message queue, its records and the message blocks of the saved game.
#include "info/messages.h"

#include "gamestate/calendar.h"
#include "gamestate/save.h"
#include "info/message_files.h"
#include "base/routines.h"
#include "story/story.h"

#include <cstdio>
#include <cstring>
#include <iterator>

// Keeps up to 100 messages in three parallel arrays (record, type, answer path) that share one
// slot number, along with the state of the screen that shows them. Slots below message_count are
// queued; the setters write to the slot at message_build_index, and only while it lies at or past
// that count. The tick looks for an expired message, tells the story and closes the gap by moving
// later slots down. Loading fills local copies and reaches the globals once its checks pass. The
// set-aside function swaps this state for zeros and back, so its two directions must alternate.
MessageRecord message_queue_records[MESSAGE_QUEUE_SIZE];
int32_t MessageType[MESSAGE_QUEUE_SIZE];
MessageAnswerPath message_answer_paths[MESSAGE_QUEUE_SIZE];
int32_t message_count = 0;
int32_t message_build_index = 0;
int32_t message_parameters[MESSAGE_PARAMETERS];
int32_t message_parameter_count = 0;
char alias_text_buffer[ALIAS_TEXT_SIZE];

// Filled by position. The viewed and expired members have the same signature, so the compiler
// would accept the two swapped; keep the order of the struct.
MessageStoryCalls message_story_calls = {on_message_viewed, on_message_event, on_message_selected, on_message_expired};

// The selected, shown and important indexes hold a queue slot or -1. Removing a slot does not
// adjust them, so a kept index may name another message afterwards, or lie past the count, where
// queued_message returns nullptr.
int32_t selected_index = -1;
int32_t message_list_scroll = 0;
int32_t shown_message_id = -1;
int32_t shown_message_index = -1;
int32_t remembered_list_row = -1;
int32_t remembered_list_scroll = -1;
int32_t loaded_message_id = -1;
int32_t current_node = -1;
int32_t event_node = 0;
int32_t answer_pending = -1;
int32_t list_choice = -1;
int32_t important_message_id = -1;
int32_t important_message_index = -1;
int32_t replay_started = 0;
uint8_t auto_select_unread = 1;
int32_t message_descriptor_count = 0;

uint8_t message_reserved_byte = 0;
int32_t message_reserved_int = 0;

namespace {

// The record the setters fill: the build slot, only while no queued message holds it.
MessageRecord* build_record()
{
    // The first test catches a negative index too, since message_count is at least 0.
    if (message_build_index < message_count || message_build_index >= MESSAGE_QUEUE_SIZE) return nullptr;
    return &message_queue_records[message_build_index];
}

void log_alias_limit(int n) { log_print(5, "Error: Alias Limit Exceeded! Current Alias number is: %d", n); }

// With no free build slot the text is dropped without a log line. A null text is stored as an
// empty string, which later counts as a set alias, unlike the UNSET_ALIAS marker.
void store_alias(int n, const char* text)
{
    // Slots 0 to 5 exist; any other n is logged and nothing is written.
    if (n < 0 || n >= MESSAGE_ALIASES) return log_alias_limit(n);
    MessageRecord* r = build_record();
    if (!r) return;
    // Longer texts are cut: the slot holds 19 characters and the terminator.
    std::snprintf(r->aliases[n], MESSAGE_ALIAS_SIZE, "%s", text ? text : "");
}

} // namespace

void (*message_posted_hook)(int id, int days) = nullptr;

void post_message(int id, int days)
{
    if (message_posted_hook) message_posted_hook(id, days);
}

// Types 1 to 8, 13 and 14 are kept and any other becomes 1, so 0 or 9 is stored as 1. As with the
// aliases, nothing happens while the build index points at a queued slot.
void set_message_type(int type)
{
    if (message_build_index < message_count || message_build_index < 0 || message_build_index >= MESSAGE_QUEUE_SIZE)
        return;
    MessageType[message_build_index] = (type >= 1 && type <= 8) || type == 13 || type == 14 ? type : 1;
}

void set_message_alias_text(int n, const char* text) { store_alias(n, text); }

void set_message_alias_number(int n, int value)
{
    // Sixteen bytes are enough for the longest value, -2147483648, with its 11 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    store_alias(n, text);
}

void push_message_parameter(int value)
{
    // With 20 values held, the twenty-first is logged and dropped; the earlier ones stay as they
    // are.
    if (message_parameter_count < 0 || message_parameter_count >= MESSAGE_PARAMETERS) {
        log_print(5, "Message parameter %d dropped: the list holds %d", value, MESSAGE_PARAMETERS);
        return;
    }
    message_parameters[message_parameter_count++] = value;
}

// The pointer leads into the queue array itself. After remove_message_slot has moved records down
// it may show a different message, so fetch it again after a removal.
MessageRecord* queued_message(int slot)
{
    return slot >= 0 && slot < message_count ? &message_queue_records[slot] : nullptr;
}

void remove_message_slot(int k)
{
    if (k < 0 || k >= message_count) return;
    // With 5 messages and k = 2, after is 2: slots 3 and 4 move to 2 and 3 and the count becomes
    // 4. For the last slot it is 0 and nothing moves. All three arrays must shift alike, or a
    // message would get the type or answers of its neighbour.
    int after = message_count - k - 1;
    std::memmove(&message_queue_records[k], &message_queue_records[k + 1], sizeof(MessageRecord) * after);
    std::memmove(&MessageType[k], &MessageType[k + 1], sizeof(int32_t) * after);
    std::memmove(&message_answer_paths[k], &message_answer_paths[k + 1], sizeof(MessageAnswerPath) * after);
    --message_count;
}

// Returning right after the removal means the loop never goes on over shifted slots. Further
// messages with the same id stay queued.
int remove_messages_with_id(int id)
{
    for (int k = 0; k < message_count; ++k)
        if (message_queue_records[k].id == id) {
            remove_message_slot(k);
            return 1;
        }
    return 0;
}

// The first match from the newest end decides: if that one was read, the result is false even when
// an older unread message has the same id.
bool take_message_with_id(int id, int)
{
    for (int k = message_count - 1; k >= 0; --k)
        if (message_queue_records[k].id == id) {
            if (message_queue_records[k].read) return false;
            remove_message_slot(k);
            return true;
        }
    return false;
}

bool has_unread_message()
{
    for (int k = 0; k < message_count; ++k)
        if (!message_queue_records[k].read) return true;
    return false;
}

// One call expires at most one message. The return after the callback also avoids walking on
// through a queue the story may have altered, so messages due together go on successive calls,
// lowest slot first.
void update_messages_per_tick()
{
    for (int k = 0; k < message_count; ++k) {
        const MessageRecord& r = message_queue_records[k];
        // The expiry test is strict: a message with expiry 500 is still kept at GameTime 500 and
        // goes at 501. Read messages and the one in loaded_message_id are passed over whatever
        // their expiry.
        if (r.expiry == 0 || r.expiry >= GameTime || r.read || r.id == loaded_message_id) continue;
        // Copied before the callback, because r refers to the slot and the slot may hold another
        // message afterwards.
        int id = r.id;
        message_story_calls.expired(id);
        // The story may have changed the queue meanwhile: the slot goes only if it still
        // holds the message that expired.
        if (k < message_count && message_queue_records[k].id == id) remove_message_slot(k);
        return;
    }
}

// An empty alias counts as set and shows as nothing. Only a slot holding the marker text, or a d
// outside 0 to 5, is logged and gives nullptr.
const char* message_alias_for_placeholder(const MessageRecord& record, int d)
{
    if (d >= 0 && d < MESSAGE_ALIASES && std::strncmp(record.aliases[d], UNSET_ALIAS, MESSAGE_ALIAS_SIZE) != 0)
        return record.aliases[d];
    log_print(5, "Alias nem volt beallitva: uzenet %d, alias %d", record.id, d);
    return nullptr;
}

// With alias 0 set to "Bob", "Hi #0#!" becomes "Hi Bob!". Inserted text is not scanned again, so a
// placeholder inside an alias stays as written. The result lasts until the next call, and text
// must not lie in alias_text_buffer itself: a long alias would overwrite characters not yet read.
const char* substitute_message_aliases(const char* text, const MessageRecord& record)
{
    size_t n = 0;
    bool cut = false;
    auto put = [&](const char* s, size_t len) {
        for (size_t i = 0; i < len; ++i) {
            // One byte stays free for the terminator, so at most 99 characters are stored. Once
            // full, n no longer moves and later pieces are dropped too; the flag lets the log line
            // be written once, after the loop.
            if (n + 1 >= ALIAS_TEXT_SIZE) {
                cut = true;
                return;
            }
            alias_text_buffer[n++] = s[i];
        }
    };
    for (size_t i = 0; text[i]; ++i) {
        // The tests run left to right, so the terminator ends them before a byte beyond it is
        // read. Digits 6 to 9 match as well and show the error text, since no such alias exists;
        // "#a#" is copied unchanged.
        if (text[i] == '#' && text[i + 1] && text[i + 2] == '#' && text[i + 1] >= '0' && text[i + 1] <= '9') {
            const char* alias = message_alias_for_placeholder(record, text[i + 1] - '0');
            if (!alias) alias = ALIAS_ERROR_TEXT;
            put(alias, strnlen(alias, MESSAGE_ALIAS_SIZE));
            // Two here and one from the loop step over the three characters of the placeholder.
            i += 2;
        } else {
            put(&text[i], 1);
        }
    }
    alias_text_buffer[n] = 0;
    if (cut) log_print(5, "Message %d: a text with its aliases is cut at %d characters", record.id, ALIAS_TEXT_SIZE - 1);
    return alias_text_buffer;
}

void reset_messages_for_new_game()
{
    // The zero count is what empties the queue: old records stay in their slots, where
    // queued_message no longer reaches them.
    message_count = 0;
    message_parameter_count = 0;
    message_list_scroll = 0;
    list_choice = answer_pending = important_message_id = -1;
    shown_message_id = shown_message_index = remembered_list_row = remembered_list_scroll = -1;
    current_node = selected_index = -1;
    auto_select_unread = 1;
    reset_message_screen_session();
    load_message_animation_index();
}

// The order of the calls is the layout of the stream, the same for saving and loading, so moving,
// adding or removing one breaks the reading of existing saves. A failed or refused load leaves the
// live queue as it was.
bool serialise_messages(int mode, int version)
{
    // Versions before 91 have no type table, 91 to 98 only its first slot.
    int type_bytes = version >= 99 ? static_cast<int>(sizeof MessageType) : version >= 91 ? 4 : 0;
    // The three copies take 22400 bytes, kept off the stack. Being static they are shared by all
    // calls, so this function must not be entered again while it runs.
    static MessageRecord records[MESSAGE_QUEUE_SIZE];
    static int32_t types[MESSAGE_QUEUE_SIZE];
    static MessageAnswerPath paths[MESSAGE_QUEUE_SIZE];
    std::memcpy(records, message_queue_records, sizeof records);
    std::memcpy(types, MessageType, sizeof types);
    std::memcpy(paths, message_answer_paths, sizeof paths);
    // Slots that an older version's shorter or absent type block does not cover get type 0 instead
    // of keeping the types of the game played before.
    if (mode == LOAD_MODE) std::memset(types, 0, sizeof types);
    if (!serialise_block(records, sizeof records, mode) || (type_bytes && !serialise_block(types, type_bytes, mode)) ||
        !serialise_block(paths, sizeof paths, mode))
        return false;

    int32_t shown_id = shown_message_id, shown_index = shown_message_index, row = remembered_list_row,
            scroll = remembered_list_scroll, node = current_node, pending = answer_pending, choice = list_choice,
            loaded = loaded_message_id, selected = selected_index, event = event_node, build = message_build_index,
            spare = message_reserved_int, count = message_count, list = message_list_scroll, important = important_message_id,
            important_index = important_message_index, replay = replay_started, parameter_count = message_parameter_count,
            descriptors = message_descriptor_count;
    uint8_t auto_select = auto_select_unread, spare_byte = message_reserved_byte;
    int32_t parameters[MESSAGE_PARAMETERS];
    std::memcpy(parameters, message_parameters, sizeof parameters);
    bool ok = serialise_value(shown_id, mode) && serialise_value(shown_index, mode) && serialise_value(row, mode) &&
              serialise_value(scroll, mode) && serialise_value(auto_select, mode) && serialise_value(node, mode) &&
              serialise_value(pending, mode) && serialise_value(choice, mode) && serialise_value(loaded, mode) &&
              serialise_value(selected, mode) && serialise_value(event, mode) && serialise_value(spare_byte, mode) &&
              serialise_value(build, mode) && serialise_value(spare, mode) && serialise_value(count, mode) &&
              serialise_value(list, mode) && serialise_value(important, mode) &&
              serialise_value(important_index, mode) && serialise_value(replay, mode) &&
              serialise_value(parameters, mode) && serialise_value(parameter_count, mode) &&
              serialise_value(descriptors, mode);
    if (!ok || mode != LOAD_MODE) return ok;

    // Every number later code indexes by.
    if (count < 0 || count > MESSAGE_QUEUE_SIZE) return refuse_stream_value("message count", count, 0, 100);
    if (parameter_count < 0 || parameter_count > MESSAGE_PARAMETERS)
        return refuse_stream_value("message parameter count", parameter_count, 0, MESSAGE_PARAMETERS);
    // Paths of unqueued slots are checked as well, since the whole table is copied in.
    for (int k = 0; k < MESSAGE_QUEUE_SIZE; ++k)
        if (paths[k].count < 0 || paths[k].count > MESSAGE_PATH_SIZE)
            return refuse_stream_value("message answer path length", paths[k].count, 0, MESSAGE_PATH_SIZE);
    // Slots may outlive the messages that expired after them: only the table's bounds hold.
    for (int32_t slot : {shown_index, selected, important_index})
        if (slot < -1 || slot >= MESSAGE_QUEUE_SIZE) return refuse_stream_value("message slot", slot, -1, 99);
    if (list < 0 || list >= MESSAGE_QUEUE_SIZE) return refuse_stream_value("message list scroll", list, 0, 99);
    // A terminator forced into the last byte keeps string functions inside the 20-byte slot,
    // whatever the stream held.
    for (MessageRecord& r : records)
        for (auto& alias : r.aliases) alias[MESSAGE_ALIAS_SIZE - 1] = 0;

    std::memcpy(message_queue_records, records, sizeof records);
    std::memcpy(MessageType, types, sizeof types);
    std::memcpy(message_answer_paths, paths, sizeof paths);
    std::memcpy(message_parameters, parameters, sizeof parameters);
    shown_message_id = shown_id;
    shown_message_index = shown_index;
    remembered_list_row = row;
    remembered_list_scroll = scroll;
    auto_select_unread = auto_select;
    current_node = node;
    answer_pending = pending;
    list_choice = choice;
    loaded_message_id = loaded;
    selected_index = selected;
    event_node = event;
    message_reserved_byte = spare_byte;
    // Taken without a range check: the setters test the index against the count and the queue size
    // at each use.
    message_build_index = build;
    message_reserved_int = spare;
    message_count = count;
    message_list_scroll = list;
    important_message_id = important;
    important_message_index = important_index;
    replay_started = replay;
    message_parameter_count = parameter_count;
    message_descriptor_count = descriptors;
    return true;
}

namespace {

struct LocalMessages {
    MessageRecord records[MESSAGE_QUEUE_SIZE];
    int32_t types[MESSAGE_QUEUE_SIZE];
    MessageAnswerPath paths[MESSAGE_QUEUE_SIZE];
    int32_t values[20];
    int32_t parameters[MESSAGE_PARAMETERS];
    uint8_t bytes[2];
};
LocalMessages aside_copy;

// Value i of the copy belongs to pointer i, so saving and restoring must walk the same list. The
// 19 pointers fit the 20 places of values, and the assertion below stops a list that outgrows
// them.
int32_t* const LOCAL_VALUES[] = {&message_count, &message_build_index, &message_parameter_count, &selected_index,
                                 &message_list_scroll, &shown_message_id, &shown_message_index, &remembered_list_row,
                                 &remembered_list_scroll, &loaded_message_id, &current_node, &event_node,
                                 &answer_pending, &list_choice, &important_message_id, &important_message_index,
                                 &replay_started, &message_descriptor_count, &message_reserved_int};
static_assert(std::size(LOCAL_VALUES) <= std::size(LocalMessages{}.values));

} // namespace

// Call with true first, then with false. A second true in a row would overwrite the copy with the
// zeros just written and lose the player's queue. While set aside the variables are 0, not the -1
// many of them start with.
void set_aside_local_messages(bool aside)
{
    LocalMessages& c = aside_copy;
    if (aside) {
        std::memcpy(c.records, message_queue_records, sizeof c.records);
        std::memcpy(c.types, MessageType, sizeof c.types);
        std::memcpy(c.paths, message_answer_paths, sizeof c.paths);
        std::memcpy(c.parameters, message_parameters, sizeof c.parameters);
        // The comma operator orders the two steps: the value is copied first and zeroed after.
        for (size_t i = 0; i < std::size(LOCAL_VALUES); ++i) c.values[i] = *LOCAL_VALUES[i], *LOCAL_VALUES[i] = 0;
        c.bytes[0] = auto_select_unread, c.bytes[1] = message_reserved_byte;
        std::memset(message_queue_records, 0, sizeof message_queue_records);
        std::memset(MessageType, 0, sizeof MessageType);
        std::memset(message_answer_paths, 0, sizeof message_answer_paths);
        std::memset(message_parameters, 0, sizeof message_parameters);
        auto_select_unread = message_reserved_byte = 0;
    } else {
        std::memcpy(message_queue_records, c.records, sizeof c.records);
        std::memcpy(MessageType, c.types, sizeof c.types);
        std::memcpy(message_answer_paths, c.paths, sizeof c.paths);
        std::memcpy(message_parameters, c.parameters, sizeof c.parameters);
        for (size_t i = 0; i < std::size(LOCAL_VALUES); ++i) *LOCAL_VALUES[i] = c.values[i];
        auto_select_unread = c.bytes[0], message_reserved_byte = c.bytes[1];
    }
}
