// Reading the message index, text and answer files, and laying a part out into the page.
#include "info/message_files.h"

#include "gamestate/lockstep.h"
#include "info/messages.h"
#include "platform/msgbox.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/vocab.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

// Turns the index, text and answer files into the page, the answers on offer and the list entries
// that the message screen uses. A message's two files go into shared buffers first. Laying out a
// part or looking up a node then searches those buffers, so load_message_texts_of or
// load_message_texts must run before either. A part's header line sets speed, side and map number,
// its text lines are wrapped onto the end of message_page, and a node's offset goes to
// parse_message_answers. Offsets handed between these functions point into the buffers and lose
// their meaning once another message is loaded.
std::string MessageAnimationIndex;
std::string message_text_buffer;
std::string message_answer_buffer;
std::string message_page;
// Any value but 0 replaces the speed in each part's header line.
int message_speed_override = 0;
MessagePartHeader message_part_header;
MessagePartFiles message_part_files;
MessageAnswer message_answers[MESSAGE_ANSWERS];
// Only the first answer_count entries of message_answers are current; those after them may still
// hold an earlier node's answers.
int answer_count = 0;
float reveal_delay = 0.4f;
uint8_t playback_due = 0;
int message_map_number = 0;
int message_parts_loaded = 0;

namespace {

// Filled by find_message_descriptor. It hands out references into this map, which stay valid while
// entries are added but not after forget_message_files.
std::map<int, MessageDescriptor> descriptors;

// A whole data file, cut at `limit` bytes with a log line; false when it cannot be opened.
bool read_bounded(const std::string& path, int limit, std::string& out)
{
    // Cleared before the open, so a caller that ignores a failure sees an empty text rather than
    // the previous file's.
    out.clear();
    DataFile fd;
    if (!datafile_open_quiet(fd, path)) return false;
    int size = fd.size;
    if (size > limit) {
        log_print(5, "%s: %d bytes, only the first %d are read", path.c_str(), size, limit);
        size = limit;
    }
    out.assign(reinterpret_cast<const char*>(fd.data.get()), static_cast<size_t>(size));
    return true;
}

// A text or answer file: a missing one is empty; a last line without its end gets CR LF.
void read_message_file(const std::string& path, std::string& out)
{
    if (!read_bounded(path, MESSAGE_FILE_LIMIT, out)) return;
    // parse_message_answers copies an answer together with its line end, so the last line must
    // have one like the others. A file cut at 9998 bytes grows to 10000 at most.
    if (!out.empty() && out.back() != '\n') out += "\r\n";
}

// "." and "-" belong to a number, so "3-4" is a single run that reads as 3.
bool is_number_char(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }
bool is_line_end(char c) { return c == '\r' || c == '\n' || c == 0; }

size_t line_end(const std::string& s, size_t at)
{
    size_t e = s.find_first_of("\r\n", at);
    return e == std::string::npos ? s.size() : e;
}
// Steps past the next LF, so a CR alone does not end a line here although line_end stops at it. At
// the end of the text it returns the size, which is what stops the loops built on it.
size_t next_line(const std::string& s, size_t at)
{
    size_t e = s.find('\n', at);
    return e == std::string::npos ? s.size() : e + 1;
}

// A name after "!": to the next blank or line end; "misc/" names stand alone, the others
// are in "messages/".
std::string video_name(const std::string& line, size_t& at)
{
    // `at` is left on the blank or line end behind the name, where find_message_part_files looks
    // for the next mark.
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && !is_line_end(line[end])) ++end;
    std::string name = line.substr(at, end - at);
    at = end;
    std::string full = name.find("misc/") != std::string::npos ? name : "messages/" + name;
    full += ".bik";
    if (full.size() >= MESSAGE_NAME_SIZE) {
        log_print(5, "Message video name cut: %s", full.c_str());
        full.resize(MESSAGE_NAME_SIZE - 1);
    }
    return full;
}

char two_digit(int n, char out[3])
{
    // Numbers outside 0 to 99 become "00" because the buffer holds just two digits and a
    // terminator: 3 gives "03", 120 gives "00".
    std::snprintf(out, 3, "%02d", n < 0 || n > 99 ? 0 : n);
    return out[0];
}

// The selected message's record (an empty one when none is selected).
const MessageRecord& selected_record()
{
    // Static because the function returns a reference, which must outlive the call.
    static MessageRecord none{};
    const MessageRecord* r = queued_message(selected_index);
    return r ? *r : none;
}

// The line's text with its placeholders replaced as a page shows them.
std::string expand_page_line(std::string_view text, int side)
{
    // Replaces "#0#" to "#9#" by the record's alias. For side 2 the alias is wrapped in "~f" and
    // "~s", so it shows in colour 3 and the text goes back to 2, that side's own colour. Side 1
    // gets no codes: its colour 1 is what makes typing audible, and no "~" code can bring it back.
    const MessageRecord& record = selected_record();
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < 1000; ++i) {
        if (text[i] == '#' && i + 2 < text.size() && text[i + 2] == '#' && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            const char* alias = message_alias_for_placeholder(record, text[i + 1] - '0');
            if (!alias)
                out += ALIAS_ERROR_TEXT;
            else if (side == 2)
                out += std::string("~f") + std::string(alias, strnlen(alias, MESSAGE_ALIAS_SIZE)) + "~s";
            else
                out += std::string(alias, strnlen(alias, MESSAGE_ALIAS_SIZE));
            i += 2;
        } else {
            out += text[i];
        }
    }
    // The loop tests the length before each step, so an alias put in near the limit can still run
    // past 1000.
    if (out.size() > 1000) out.resize(1000);
    return localized_text_copy(out);
}

void page_append(std::string_view text)
{
    // The page stops at 9999 characters. The inner minimum keeps the unsigned subtraction from
    // wrapping: a page of 9990 leaves room for 9, a full one for 0.
    size_t room = MESSAGE_PAGE_SIZE - 1 - std::min<size_t>(message_page.size(), MESSAGE_PAGE_SIZE - 1);
    if (text.size() > room) {
        log_print(5, "Message %d: the page is full", loaded_message_id);
        text = text.substr(0, room);
    }
    message_page.append(text);
}

// Width of the page's last line.
int current_line_width()
{
    size_t start = message_page.rfind('\r');
    start = start == std::string::npos ? 0 : start + 1;
    return message_visible_width(std::string_view(message_page).substr(start));
}
bool current_line_empty()
{
    size_t start = message_page.rfind('\r');
    start = start == std::string::npos ? 0 : start + 1;
    std::string_view line = std::string_view(message_page).substr(start);
    // A line holding just "|C<side>" counts as empty, so a part's first word is placed directly
    // behind its colour code.
    if (line.size() >= 3 && line[0] == '|') line.remove_prefix(3);
    return line.empty();
}

void load_message_part(const std::string& line)
{
    // The header line has fixed columns: part in 0-1, speed in 8-9, speaker in 11-12, and the map
    // number from 15 if column 14 is "#". Each field is read only when the line is long enough;
    // otherwise it keeps the zero from the reset. That reset also supplies the terminator behind
    // the two speaker letters, which the comparisons below need.
    MessagePartHeader& h = message_part_header;
    h = {};
    ++message_parts_loaded;
    h.part = std::atoi(line.substr(0, 2).c_str());
    h.speed = line.size() > 9 ? std::atoi(line.substr(8, 2).c_str()) : 0;
    if (line.size() > 12) {
        h.speaker[0] = line[11];
        h.speaker[1] = line[12];
    }
    if (line.size() > 14 && line[14] == '#') h.map_number = std::atoi(line.c_str() + 15);
    h.side = std::strcmp(h.speaker, "EN") == 0 ? 1 : 2;
    if (message_speed_override != 0) h.speed = message_speed_override;
    // A speed of 33 gives 0.2 seconds per character and 66 gives 0.4, so a higher number reveals
    // more slowly.
    reveal_delay = static_cast<float>(h.speed) / 165.0f;
    // Other speakers leave message_part_files and playback_due as the last "TE" part set them.
    if (std::strcmp(h.speaker, "TE") == 0) {
        find_message_part_files(loaded_message_id, h.part, message_part_files);
        playback_due = 1;
    }
    // A part without a map number keeps the one from an earlier part, until
    // reset_message_screen_session clears it.
    if (h.map_number != 0) message_map_number = h.map_number;
}

void parse_descriptor(int id, MessageDescriptor& d)
{
    // Works on the loaded buffers, so the files of `id` must be in them already. The default list
    // text goes in first and stays if the "#L" line has no complete quoted text.
    d = {};
    d.id = id;
    std::snprintf(d.texts[0], MESSAGE_LIST_TEXT, "Message %04d", id);
    const std::string& t = message_text_buffer;
    if (t.compare(0, 3, "#L ") == 0 && t.size() >= 5) {
        d.interactive = t[3] == 'I';
        d.important = t[4] == '!';
        size_t at = 5, end = line_end(t, 0);
        for (auto& text : d.texts) {
            // A quote that is not found gives npos, which is also at or beyond `end`, so one test
            // covers both a missing quote and one on a later line. Texts not reached keep what
            // they had.
            size_t open = t.find('"', at);
            if (open >= end) break;
            size_t close = t.find('"', open + 1);
            if (close >= end) break;
            std::snprintf(text, MESSAGE_LIST_TEXT, "%.*s", static_cast<int>(close - open - 1), t.c_str() + open + 1);
            at = close + 1;
        }
        return;
    }
    d.interactive = find_message_node(0) >= 0;
}

} // namespace

// References obtained from find_message_descriptor must not be used after this.
void forget_message_files() { descriptors.clear(); }

void reset_message_screen_session()
{
    message_page.clear();
    answer_count = 0;
    playback_due = 0;
    message_map_number = 0;
    reveal_delay = 0.4f;
}

void load_message_animation_index()
{
    int n = EN == 1 || EN == 3 || EN == 5 ? EN : 1;
    char path[40];
    std::snprintf(path, sizeof path, "text/uzenetanim_%d.txt", n);
    // Done even if the read below fails, so list entries are read afresh from the message files in
    // either case.
    forget_message_files();
    if (!read_bounded(path, MESSAGE_INDEX_LIMIT, MessageAnimationIndex)) {
        log_print(5, "The message index %s is missing: no message shows its videos", path);
        // The box appears once per run, while the log line is written at each failed load.
        static bool told = false;
        if (!std::exchange(told, true))
            platform::message_box("Orvandel2", std::string("Missing message index: ") + path, platform::BoxButtons::Ok,
                              platform::BoxIcon::Error);
    }
}

int nth_number_in_line(std::string_view line, int n)
{
    // For "0012 3 45", n = 0 gives 12, n = 1 gives 3 and n = 3 gives -1. A lone "-" also counts as
    // a number and reads as 0.
    size_t i = 0;
    for (int k = 0;; ++k) {
        while (i < line.size() && !is_line_end(line[i]) && !is_number_char(line[i])) ++i;
        if (i >= line.size() || is_line_end(line[i])) return -1;
        size_t start = i;
        while (i < line.size() && is_number_char(line[i])) ++i;
        if (k == n) return std::atoi(std::string(line.substr(start, i - start)).c_str());
    }
}

int find_message_line(int message)
{
    if (message < 0 || message > 9999) return -1;
    const std::string& idx = MessageAnimationIndex;
    char number[8];
    std::snprintf(number, sizeof number, "%04d", message);
    // The search starts at 1 because the test below reads the character before the match; a number
    // at the very first byte is therefore not matched.
    for (size_t at = idx.find(number, 1); at != std::string::npos; at = idx.find(number, at + 1)) {
        // The neighbours must not be number characters, so 0012 is not found inside 10012. Lines
        // with a "!" are part lines and are passed over as well.
        bool whole = !is_number_char(idx[at - 1]) && (at + 4 >= idx.size() || !is_number_char(idx[at + 4]));
        size_t start = idx.find_last_of('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        bool part_line = idx.substr(start, line_end(idx, at) - start).find('!') != std::string::npos;
        if (whole && !part_line) return static_cast<int>(at);
    }
    return -1;
}

void find_message_part_files(int message, int part, MessagePartFiles& out)
{
    char number[32];
    std::snprintf(number, sizeof number, "%04d_%02d.mp2", message, part);
    // These defaults stand when the index has nothing for the part. The speech names are built
    // from the numbers alone, such as 0012_03.mp2 and 0012_00-LOOP.mp2 for part 3 of message 12;
    // the index supplies only videos and the sound key.
    out = {};
    out.speaker_video = out.wait_video = "messages/";
    out.speech = number;
    std::snprintf(number, sizeof number, "%04d_00-LOOP.mp2", message);
    out.loop_speech = number;

    const std::string& idx = MessageAnimationIndex;
    int message_line = find_message_line(message);
    if (message_line < 0) return;
    size_t found = static_cast<size_t>(message_line);

    char code[3];
    two_digit(part, code);
    // Part lines follow the message's line directly; the first line that does not open with a
    // number character ends the search.
    for (size_t at = next_line(idx, found); at < idx.size() && is_number_char(idx[at]); at = next_line(idx, at)) {
        std::string line = idx.substr(at, line_end(idx, at) - at);
        if (line.compare(0, 2, code) != 0) continue;
        size_t p = line.find('!');
        if (p == std::string::npos) return;
        ++p;
        out.speaker_video = video_name(line, p);
        // One blank separates the marks. In "03 !a !b #7" the first name ends at column 5, the "!"
        // at 6 makes "b" the waiting video, and the "#" at 9 gives sound key 7.
        if (p + 1 < line.size() && line[p + 1] == '!') {
            p += 2;
            out.wait_video = video_name(line, p);
        }
        if (p + 1 < line.size() && line[p + 1] == '#') {
            int key = nth_number_in_line(std::string_view(line).substr(p + 2), 0);
            // A key outside 1 to 19, or a "#" with no number after it, becomes 1. Without the "#"
            // the key stays 0.
            out.sender_sound_key = key < 1 || key > 19 ? 1 : key;
        }
        return;
    }
}

// Both buffers and loaded_message_id change together, even when a file is missing. The buffer is
// then empty, so layout_message_part and find_message_node answer -1.
void load_message_texts_of(int message)
{
    char path[40];
    std::snprintf(path, sizeof path, "uzenetek/msg%04d.txt", message);
    read_message_file(path, message_answer_buffer);
    std::snprintf(path, sizeof path, "uzenetek/txt%04d.txt", message);
    read_message_file(path, message_text_buffer);
    loaded_message_id = message;
}

void load_message_texts()
{
    const MessageRecord* r = queued_message(selected_index);
    // With no message selected, the files loaded before stay in place.
    if (r) load_message_texts_of(r->id);
}

int message_visible_width(std::string_view text)
{
    int w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') continue;
        // The -1 for "~" cancels the letter after it, so "~fBob~s" comes to 3. A "|C<side>" is
        // taken off only at the start of the text.
        w += text[i] == '~' ? -1 : 1;
    }
    if (!text.empty() && text[0] == '|') w -= 3;
    return w;
}

int layout_message_part(int part, int start)
{
    const std::string& t = message_text_buffer;
    char code[3];
    two_digit(part, code);
    // A negative start becomes the end of the text, so the call returns -1.
    size_t at = start < 0 ? t.size() : static_cast<size_t>(start);
    while (at < t.size() && t.compare(at, 2, code) != 0) at = next_line(t, at);
    if (at >= t.size()) return -1;
    load_message_part(t.substr(at, line_end(t, at) - at));
    int side = message_part_header.side;
    // The side is stored as a raw byte 1 or 2, not as a digit, and is read back directly as the
    // colour.
    page_append(std::string{'|', 'C', static_cast<char>(side)});
    for (at = next_line(t, at); at < t.size() && (t[at] == '-' || t[at] == '+'); at = next_line(t, at)) {
        size_t end = line_end(t, at);
        bool joins = t[at] == '-';
        // A character directly behind the "-" or "+" is skipped with it. If a blank follows, the
        // text starts at that blank, whose empty word the loop below drops.
        size_t text_start = at + 1 < end && t[at + 1] != ' ' ? at + 2 : at + 1;
        std::string line = expand_page_line(std::string_view(t).substr(std::min(text_start, end), end - std::min(text_start, end)), side);
        // A "-" line continues the previous page line, so up to two line ends are taken back.
        // Directly after the part's colour code there are none to take.
        if (joins) {
            for (int k = 0; k < 2 && !message_page.empty() && message_page.back() == '\r'; ++k) message_page.pop_back();
        } else if (!current_line_empty()) {
            page_append("\r");
        }
        bool first = true;
        size_t w = 0;
        while (w < line.size()) {
            size_t e = line.find(' ', w);
            if (e == std::string::npos) e = line.size();
            std::string word = line.substr(w, e - w);
            w = e + 1;
            if (word.empty()) continue;
            if (e >= line.size()) word += '\r'; // the line's end stays with its last word
            int width = current_line_width();
            bool empty = current_line_empty();
            // The first word of a "-" line also needs a blank, since it follows text from the line
            // before.
            bool blank = !empty && (!first || joins);
            // The total must stay below 54: at width 48 a word of 4 fits with its blank (53), a
            // word of 5 wraps (54). A word too long for any line still goes onto an empty one,
            // since wrapping again would gain nothing.
            if (width + (blank ? 1 : 0) + message_visible_width(word) < MESSAGE_PAGE_WIDTH || empty) {
                if (blank) page_append(" ");
            } else {
                page_append("\r");
            }
            page_append(word);
            first = false;
        }
        // With a trailing blank the last word is empty and the loop adds no line end, so it is
        // added here. An empty "+" line becomes a blank page line this way.
        if (line.empty() || line.back() == ' ') page_append("\r");
    }
    return static_cast<int>(at);
}

void layout_whole_message_part(int part)
{
    // Each call returns the offset behind its block, where the next search starts, until no
    // further header is found.
    for (int at = 0; (at = layout_message_part(part, at)) >= 0;) {}
}

// Answer lines open with "-", so they are not mistaken for a node. A node with nothing behind it
// gives the buffer's size, from which parse_message_answers reads no answers. Test for a next_node
// of -1 before calling, because two_digit would turn it into node 00.
int find_message_node(int node)
{
    const std::string& a = message_answer_buffer;
    char code[3];
    two_digit(node, code);
    for (size_t at = 0; at < a.size(); at = next_line(a, at)) {
        if (a.compare(at, 2, code) != 0) continue;
        size_t next = next_line(a, at);
        while (next < a.size() && (a[next] == '\r' || a[next] == '\n')) next = next_line(a, next);
        return static_cast<int>(next);
    }
    return -1;
}

void parse_message_answers(int offset)
{
    // The count is cleared before the story call and read after it, so the loop below sees only
    // the answers blocked for this node. event_node must be set before this function is called.
    message_parameter_count = 0;
    message_story_calls.event(loaded_message_id, event_node);
    answer_count = 0;
    const std::string& a = message_answer_buffer;
    const MessageRecord& record = selected_record();
    size_t at = offset < 0 ? a.size() : static_cast<size_t>(offset);
    for (; at < a.size() && a[at] == '-'; at = next_line(a, at)) {
        if (answer_count == MESSAGE_ANSWERS) {
            log_print(5, "Message %d: a node offers more than %d answers; the rest are left out", loaded_message_id,
                      MESSAGE_ANSWERS);
            break;
        }
        size_t end = line_end(a, at);
        std::string line = a.substr(at, end - at);
        MessageAnswer& answer = message_answers[answer_count];
        answer = {};
        // Columns 2-3 hold the answer part, 5-6 the next node, and the text starts at 8: "- 05 12
        // Yes" gives part 5 and node 12. A line too short for a next node ends the conversation.
        answer.answer_part = line.size() > 3 ? std::atoi(line.substr(2, 2).c_str()) : 0;
        answer.next_node = line.size() > 6 ? std::atoi(line.substr(5, 2).c_str()) : -1;
        // Blocking goes by part number, so two answers that share a part are blocked together.
        for (int i = 0; i < message_parameter_count && i < MESSAGE_PARAMETERS; ++i)
            if (message_parameters[i] == answer.answer_part) answer.blocked = 1;
        std::string text;
        // This lies behind the LF, so the answer's text keeps its line end.
        size_t text_end = next_line(a, at);
        for (size_t i = at + 8; i < text_end; ++i) {
            // The digit indexes the aliases directly, so only 0 to 5 are replaced; "#7#" stays as
            // written.
            if (a[i] == '#' && i + 2 < text_end && a[i + 2] == '#' && a[i + 1] >= '0' && a[i + 1] <= '5') {
                text.append(record.aliases[a[i + 1] - '0'], strnlen(record.aliases[a[i + 1] - '0'], MESSAGE_ALIAS_SIZE));
                i += 2;
            } else {
                text += a[i];
            }
        }
        if (text.size() >= MESSAGE_ANSWER_TEXT) {
            log_print(5, "Message %d: an answer is cut at %d characters", loaded_message_id, MESSAGE_ANSWER_TEXT - 1);
            text.resize(MESSAGE_ANSWER_TEXT - 1);
        }
        std::memcpy(answer.text, text.c_str(), text.size() + 1);
        ++answer_count;
    }
}

// Each colour has a letter and a digit. Unknown codes give 2, and no code gives 1, which comes
// only from "|C<side>" or the start of the page.
int message_colour_of_code(char code)
{
    switch (code) {
    case 's': case '0': return 2;
    case 'p': case '1': return 6;
    case 'k': case '2': return 8;
    case 'f': case '3': return 3;
    case 'z': case '4': return 7;
    case 'v': case '5': return -1;
    default: return 2;
    }
}

bool message_part_has_speech(const MessagePartFiles& files)
{
    // Names filled in by find_message_part_files pass this test, as they end in ".mp2" even
    // without an index line.
    for (const std::string* name : {&files.speech, &files.loop_speech})
        if (name->find("mp2") != std::string::npos || name->find("mfx") != std::string::npos) return true;
    return false;
}

int message_display_colour(int colour, bool blink_phase) { return colour >= 0 ? colour : (blink_phase ? 2 : 6); }

bool message_typing_audible(int offset)
{
    const std::string& p = message_page;
    if (offset < 0 || static_cast<size_t>(offset) >= p.size() || p[offset] == ' ' || p[offset] == '\r') return false;
    int colour = 1;
    // The colour depends on the codes before the offset, so the page is scanned from its start on
    // each call.
    for (size_t i = 0; i < static_cast<size_t>(offset); ++i) {
        if (p[i] == '|' && i + 2 < p.size() && p[i + 1] == 'C') {
            colour = p[i + 2];
            i += 2;
        } else if (p[i] == '~' && i + 1 < p.size()) {
            colour = message_colour_of_code(p[i + 1]);
            ++i;
        }
    }
    return colour == 1;
}

int parse_message_colour_code(int line)
{
    int colour = 1, n = 0;
    const std::string& p = message_page;
    for (size_t i = 0; i < p.size() && n < line; ++i) {
        if (p[i] == '\r') {
            ++n;
        } else if (p[i] == '|' && i + 2 < p.size() && p[i + 1] == 'C') {
            colour = p[i + 2];
            i += 2;
        } else if (p[i] == '~' && i + 1 < p.size()) {
            colour = message_colour_of_code(p[i + 1]);
            ++i;
        }
    }
    return colour;
}

const MessageDescriptor& find_message_descriptor(int id)
{
    auto it = descriptors.find(id);
    if (it != descriptors.end()) return it->second;
    // Read with this message's files, then the loaded message's files come back.
    std::string text = message_text_buffer, answers = message_answer_buffer;
    int loaded = loaded_message_id;
    load_message_texts_of(id);
    // The entry is kept even when the message has no files, so its default text stays until
    // forget_message_files.
    MessageDescriptor& d = descriptors[id];
    parse_descriptor(id, d);
    message_text_buffer = std::move(text);
    message_answer_buffer = std::move(answers);
    loaded_message_id = loaded;
    return d;
}
