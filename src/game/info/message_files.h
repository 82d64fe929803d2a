// The files that tell a message: the message index (speaker videos, speech and sender sound
// per part), the message's text file (its parts) and answer file (its conversation nodes),
// and the layout of a part into the page that the message screen reveals.
//
// All three are data: lengths, names and counts are bounded, and a bad line is skipped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int MESSAGE_INDEX_LIMIT = 100000;
constexpr int MESSAGE_FILE_LIMIT = 9998;
constexpr int MESSAGE_PAGE_SIZE = 10000;
constexpr int MESSAGE_NAME_SIZE = 256;
constexpr int MESSAGE_ANSWERS = 4;
constexpr int MESSAGE_ANSWER_TEXT = 80;
constexpr int MESSAGE_LIST_TEXT = 20; // 19 characters and a terminator
// A page line holds words up to this visible width.
constexpr int MESSAGE_PAGE_WIDTH = 54;

struct MessagePartFiles {
    std::string speaker_video;
    std::string wait_video;
    std::string speech;
    std::string loop_speech;
    int sender_sound_key = 0;
};

struct MessagePartHeader {
    int part = 0;
    int speed = 0;
    char speaker[3] = {};
    int map_number = 0;
    int side = 0; // 1 the player's side ("EN"), 2 the other party
};

struct MessageAnswer {
    char text[MESSAGE_ANSWER_TEXT];
    int answer_part;
    int next_node; // -1 ends the conversation
    uint8_t blocked;
};

// What the message list shows of a message, from the optional first line of its text file:
//     #L <I|-><!|-> "list 1" "list 2" "list 3"
// I: a conversation with answers, !: opened before the others. Without the line a message
// is a conversation when its answer file has node 00, not important, listed "Message %04d".
struct MessageDescriptor {
    int32_t id = 0;
    uint8_t interactive = 0;
    uint8_t important = 0;
    char texts[3][MESSAGE_LIST_TEXT] = {};
};

// ---- message_files.cpp: the loaded files and the page --------------------------------------

extern std::string MessageAnimationIndex;
extern std::string message_text_buffer;
extern std::string message_answer_buffer;
extern std::string message_page; // laid out text: CR ends a page line; "|C<side>" and "~x" set colours
extern int message_speed_override;
extern MessagePartHeader message_part_header;
extern MessagePartFiles message_part_files;
extern MessageAnswer message_answers[MESSAGE_ANSWERS];
extern int answer_count;
extern float reveal_delay;   // seconds per revealed character
extern uint8_t playback_due; // the other party's part waits for its video and speech
extern int message_map_number;
extern int message_parts_loaded; // parts laid out since the start (a developer figure of the map)

// Reads "text/uzenetanim_%d.txt" (the local empire when it is 1, 3 or 5, else 1). A missing
// index is reported with a box and a log line; the game goes on with no message files.
void load_message_animation_index();
void find_message_part_files(int message, int part, MessagePartFiles& out);
// Where the message's own line stands in the index (not a part line); -1 when it has none.
int find_message_line(int message);
// Reads the answer and text files of the selected queued message; its number becomes
// loaded_message_id.
void load_message_texts();
// The files of a message number alone (for the tests, the fuzzers and the developer checks).
void load_message_texts_of(int message);
// Lays out the first block of the part at or after `start`; the offset after it, or -1 when
// no header line of the part lies there.
int layout_message_part(int part, int start);
// Lays out every block of the part.
void layout_whole_message_part(int part);
// Offset of the first answer line of the node (blank lines skipped); -1 when there is none.
int find_message_node(int node);
// Reads the answers at the offset, after asking the story which to block.
void parse_message_answers(int offset);
// The n-th number (from 0) of the line: a run of digits, "." and "-" by its leading integer;
// -1 when the line ends first.
int nth_number_in_line(std::string_view line, int n);
// The colour in force at the start of page line n.
int parse_message_colour_code(int line);
// The colour a code letter or digit after "~" sets; -1 for the blinking colour.
int message_colour_of_code(char code);
// The part names a speech to wait for: its speech or loop speech name holds "mp2" or "mfx".
bool message_part_has_speech(const MessagePartFiles& files);
// The palette colour a page colour shows in: the blinking one is 2 in the blink phase, else 6.
int message_display_colour(int colour, bool blink_phase);
// Whether revealing page character `offset` is heard: the typing sound is the player's side's
// (colour 1) and stays silent for blanks and line ends.
bool message_typing_audible(int offset);
// Visible width of a page text: "~x" counts 0, a line opening "|C<side>" 0.
int message_visible_width(std::string_view text);
// The descriptor of a message number, read from its files on first use.
const MessageDescriptor& find_message_descriptor(int id);
// Forgets what was read of the message files (a new index, a new game).
void forget_message_files();
// The screen's per-session state starts afresh.
void reset_message_screen_session();

// ---- message_checks.cpp: reports for the people who make message data ----------------------

// "report.txt": each speech file (.mp2) of the folder whose name starts with a message number,
// and whether the index has that message.
void scan_message_sound_folder(const std::string& folder);
// "faj_<EN>_messages_errors.txt": per indexed message, the videos and speech its parts name
// that are missing under the data root.
void check_race_message_files(const std::string& root);
// The missing files of one part, appended to the report.
void check_message_files(int message, int part, const std::string& root, std::string& report);
