// In-game messages: the queue of numbered messages the story sends the player, the records
// that travel with them, and the saved state of the message screen.
//
// Nothing in this edition adds a message: post_message does nothing and the setters fill
// only the free record at the build index. The queue is filled by loaded saves alone.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int MESSAGE_QUEUE_SIZE = 100;
constexpr int MESSAGE_ALIASES = 6;
constexpr int MESSAGE_ALIAS_SIZE = 20; // 19 characters and a terminator
constexpr int MESSAGE_PATH_SIZE = 20;
constexpr int MESSAGE_PARAMETERS = 20;
constexpr int ALIAS_TEXT_SIZE = 100;
// The text of an alias that was never set.
constexpr const char* UNSET_ALIAS = "#=#";
// What an unset or unknown alias shows: the word error, blinking.
constexpr const char* ALIAS_ERROR_TEXT = "(~verror~s)";

struct MessageRecord {
    int32_t id;
    uint8_t read;
    uint8_t viewed_reported;
    uint8_t padding[2];
    int32_t expiry; // GameTime; 0 never
    int32_t date;   // GameTime of posting
    char aliases[MESSAGE_ALIASES][MESSAGE_ALIAS_SIZE];
};
static_assert(sizeof(MessageRecord) == 136);
static_assert(offsetof(MessageRecord, expiry) == 8);
static_assert(offsetof(MessageRecord, aliases) == 16);

struct MessageAnswerPath {
    int32_t count;
    int32_t answers[MESSAGE_PATH_SIZE];
};
static_assert(sizeof(MessageAnswerPath) == 84);

// ---- messages.cpp: the queue --------------------------------------------------------------

extern MessageRecord message_queue_records[MESSAGE_QUEUE_SIZE]; // oldest first
extern int32_t MessageType[MESSAGE_QUEUE_SIZE];
extern MessageAnswerPath message_answer_paths[MESSAGE_QUEUE_SIZE];
extern int32_t message_count;
extern int32_t message_build_index;
extern int32_t message_parameters[MESSAGE_PARAMETERS];
extern int32_t message_parameter_count;
extern char alias_text_buffer[ALIAS_TEXT_SIZE];

void post_message(int id, int days);
// Told of every post_message call (headless drivers answer for the absent player); null in the game.
extern void (*message_posted_hook)(int id, int days);
void set_message_type(int type);
void set_message_alias_text(int n, const char* text);
void set_message_alias_number(int n, int value);
void push_message_parameter(int value);
// Removes the oldest queued message with the id; 1 when one was removed, else 0.
int remove_messages_with_id(int id);
// Takes the newest message with the id out of the queue unless it was read; whether it did.
bool take_message_with_id(int id, int flag);
bool has_unread_message();
void update_messages_per_tick();
// The text with every "#d#" replaced by alias d of the record, in alias_text_buffer.
const char* substitute_message_aliases(const char* text, const MessageRecord& record);
// Alias d of the record as a placeholder shows it: nullptr when unset or out of range (the
// caller shows ALIAS_ERROR_TEXT; the log line is written here).
const char* message_alias_for_placeholder(const MessageRecord& record, int d);
// Removes queue slot k; the later records, types and paths move down.
void remove_message_slot(int k);
// The loaded record of a slot; nullptr when the slot is not queued.
MessageRecord* queued_message(int slot);

// The story engine's message calls; tests put recording ones in their place.
struct MessageStoryCalls {
    void (*viewed)(int id);
    void (*event)(int id, int node);
    void (*selected)(int id, int answer);
    void (*expired)(int id);
};
extern MessageStoryCalls message_story_calls;

// ---- messages.cpp: the message screen's saved state ---------------------------------------

extern int32_t selected_index;
extern int32_t message_list_scroll;
extern int32_t shown_message_id;
extern int32_t shown_message_index;
extern int32_t remembered_list_row;
extern int32_t remembered_list_scroll;
extern int32_t loaded_message_id;
extern int32_t current_node;
extern int32_t event_node;
extern int32_t answer_pending;
extern int32_t list_choice;
extern int32_t important_message_id;
extern int32_t important_message_index;
extern int32_t replay_started;
extern uint8_t auto_select_unread;
extern int32_t message_descriptor_count;
// Saved and loaded, used by nothing else.
extern uint8_t message_reserved_byte;
extern int32_t message_reserved_int;

// At every new game: the queue empties and the screen state starts afresh, then the message
// index is loaded.
void reset_messages_for_new_game();

// The message blocks of the game-state stream, after the research screen's.
bool serialise_messages(int mode, int version);

// The queue and the screen state are this machine's own (what its player was told and
// looked at): the shared hash sets them aside, then puts them back.
void set_aside_local_messages(bool aside);
