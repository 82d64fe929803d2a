// The help browser's data: the topic index, page formatting and markup, the line table and
// the page's pictures.
#include "info/help.h"

#include "display/grafika.h"
#include "info/info.h"
#include "info/tutorial.h"
#include "base/routines.h"

#include <cstring>

// Turns a text index and marked-up page files into the tables a help screen draws from.
// load_help_index fills help_topics and topic_count through parse_help_index and has to run first,
// as open_help_topic takes a page's file name from there. Opening a topic formats its page into
// help_page, then lists the pictures and builds help_lines from that finished string, so their
// order and offsets fit that page alone. The line table, the picture list and the subtopic search
// share parse_help_markup and so agree on what a tag is.
HelpTopic help_topics[HELP_TOPICS];
int topic_count = 0;
std::string help_page;
std::vector<HelpLine> help_lines;
std::vector<std::string> help_pictures;
int current_topic = 0, remembered_topic = 0;
int help_return_screen = 0;

namespace {

bool starts(const char* text, size_t available, const char* word)
{
    size_t n = std::strlen(word);
    return available >= n && std::memcmp(text, word, n) == 0;
}

// Copies text up to `stop` (exclusive) into a name of `size` bytes; returns the characters read.
size_t read_name(const char* text, size_t available, char stop, char* name, size_t size, const char* what)
{
    size_t n = 0;
    while (n < available && text[n] != stop) ++n;
    // One byte stays free for the closing zero: a 50-byte name holds at most 49 characters.
    size_t kept = n < size - 1 ? n : size - 1;
    if (kept < n) sys_log("Help: %s cut to %zu characters", what, size - 1);
    std::memcpy(name, text, kept);
    name[kept] = 0;
    // This is the full length, not the kept one, so a caller steps over the whole of a name that
    // was cut.
    return n;
}

// Each bracket counts -1 to cancel the two characters inside a short tag: "<C2>" gives -1 + 1 + 1
// - 1 = 0. Longer tags keep some width: "<SUBTOPIC>" comes to 8 - 2 = 6.
int visible_width(const char* text, size_t length, bool tilde_counts_back)
{
    int w = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        w += c == '<' || c == '>' || (tilde_counts_back && c == '~') ? -1 : 1;
    }
    return w;
}

// Width of the page's last line (after its last CR).
int last_line_width(const std::string& page)
{
    size_t start = page.rfind('\r');
    start = start == std::string::npos ? 0 : start + 1;
    return visible_width(page.data() + start, page.size() - start, false);
}

} // namespace

int parse_help_index(const char* text, size_t size)
{
    // Clearing the whole table also zeroes the subtopic counts, so a second load does not add to
    // the first.
    std::memset(help_topics, 0, sizeof help_topics);
    topic_count = 0;
    if (size > HELP_INDEX_SIZE) {
        sys_log("Help: the index holds %zu bytes; only %zu are read", size, HELP_INDEX_SIZE);
        size = HELP_INDEX_SIZE;
    }
    HelpTopic* topic = nullptr;
    for (size_t i = 0; i < size; ++i) {
        if (starts(text + i, size - i, "<TOPIC")) {
            // Cleared before the limit test, so the subtopics of a topic left out are dropped too
            // and do not land in the last one kept.
            topic = nullptr;
            if (topic_count >= HELP_TOPICS) {
                sys_log("Help: more than %d topics; the rest are left out", HELP_TOPICS);
                continue;
            }
            topic = &help_topics[topic_count++];
            size_t at = i + 6;
            at += read_name(text + at, size - at, ',', topic->name, sizeof topic->name, "topic name");
            if (at < size) ++at;
            read_name(text + at, size - at, '>', topic->file_name, sizeof topic->file_name, "page name");
            topic->name_length = int(std::strlen(topic->name));
        } else if (topic && starts(text + i, size - i, "<SUBTOPIC")) {
            if (topic->subtopic_count >= HELP_SUBTOPICS) {
                sys_log("Help: more than %d subtopics in %s; the rest are left out", HELP_SUBTOPICS, topic->name);
                continue;
            }
            HelpSubtopic& sub = topic->subtopics[topic->subtopic_count++];
            size_t at = i + 9;
            read_name(text + at, size - at, '>', sub.name, sizeof sub.name, "subtopic name");
            sub.name_length = int(std::strlen(sub.name));
        } else if (starts(text + i, size - i, "<T")) {
            // A "<T" that does not begin "<TOPIC" closes the topic: subtopics after it are ignored
            // until the next "<TOPIC".
            topic = nullptr;
        }
    }
    return topic_count;
}

void wrap_help_paragraph(std::string& page, const char* text, size_t length)
{
    // Starting from the width already on the last line lets a paragraph run on from the text
    // before it.
    int width = last_line_width(page);
    size_t i = 0;
    while (i < length) {
        while (i < length && text[i] == ' ') ++i;
        size_t start = i;
        while (i < length && text[i] != ' ') ++i;
        if (i == start) break;
        // The room test takes a column off for a tilde; the running width below counts it as a
        // column.
        int word = visible_width(text + start, i - start, true);
        // Width 0 alone is not enough: a line that so far holds just "<C2>" also has width 0, yet
        // its next word still gets a blank.
        if (width == 0 && (page.empty() || page.back() == '\r')) {
            // the word opens the line
        } else if (width + 1 + word <= HELP_WRAP_WIDTH) {
            page += ' ';
            ++width;
        } else {
            // The joining blank counts: at width 63 a word of 5 fits (63 + 1 + 5 = 69) and a word
            // of 6 opens a new line. A word wider than the limit is not split.
            page += '\r';
            width = 0;
        }
        page.append(text + start, i - start);
        width += visible_width(text + start, i - start, false);
    }
}

std::string format_help_page(const char* data, size_t size)
{
    if (size > HELP_FILE_SIZE) {
        sys_log("Help: a page of %zu bytes; only %zu are read", size, HELP_FILE_SIZE);
        size = HELP_FILE_SIZE;
    }
    std::string page;
    size_t i = 0;
    while (i < size) {
        const char marker = data[i];
        // Every source line has to start with a marker; the first one that does not, an empty line
        // included, ends the page.
        if (marker != '-' && marker != '+' && marker != '*') break;
        size_t start = i + 1, end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n') ++end;
        // The line end: CR LF, CR or LF.
        size_t next = end;
        if (next < size && data[next] == '\r') ++next;
        if (next < size && data[next] == '\n') ++next;
        i = next;
        if (end == start) {
            page += '\r';
        } else if (marker == '*') {
            page.append(data + start, end - start);
            page += '\r';
        } else {
            // A "-" paragraph continues the text before it. Two CRs cover the end of the last
            // paragraph and one empty line: "+A", "+", "-B" turns "A" CR CR back into "A", then
            // into "A B" CR. After two empty lines one CR remains and the text opens a new line.
            if (marker == '-') {
                // The blank that joins the paragraph comes from the wrap.
                for (int k = 0; k < 2 && !page.empty() && page.back() == '\r'; ++k) page.pop_back();
            } else if (!page.empty() && page.back() != '\r') {
                page += '\r';
            }
            wrap_help_paragraph(page, data + start, end - start);
            page += '\r';
        }
        // Tested once per source line, so the page may pass the limit before it is cut back. The
        // cut can fall inside a line, which then has no CR.
        if (page.size() > HELP_PAGE_SIZE) {
            sys_log("Help: the formatted page passes %zu bytes; the rest is left out", HELP_PAGE_SIZE);
            page.resize(HELP_PAGE_SIZE);
            break;
        }
    }
    return page;
}

HelpTag parse_help_markup(const char* text, size_t available)
{
    HelpTag tag;
    if (available < 2 || text[0] != '<') return tag;
    const char kind = text[1];
    if (kind == 'C' || kind == 'F') {
        size_t n = 0;
        while (n < 2 && 2 + n < available && text[2 + n] >= '0' && text[2 + n] <= '9') ++n;
        if (n == 0) return tag;
        int value = 0;
        for (size_t k = 0; k < n; ++k) value = value * 10 + (text[2 + k] - '0');
        tag.kind = kind == 'C' ? HelpTag::Colour : HelpTag::Font;
        // The font indexes the line heights, so it is held to 1 to 4: "<F0>" gives 1 and "<F9>"
        // gives 4. A colour keeps its one or two digits as they are.
        tag.value = tag.kind == HelpTag::Font ? (value < 1 ? 1 : value > 4 ? 4 : value) : value;
        tag.length = int(3 + n);
        return tag;
    }
    if (kind == 'P') {
        size_t n = 0;
        while (2 + n < available && text[2 + n] != '>' && text[2 + n] != '\r') ++n;
        tag.kind = HelpTag::Picture;
        tag.name.assign(text + 2, n < HELP_NAME_SIZE - 1 ? n : HELP_NAME_SIZE - 1);
        // Counts the name as it stands in the text, so the tail of a cut name is not taken for
        // page text.
        tag.length = int(3 + n);
        return tag;
    }
    if (available >= 10 && text[1] == 'S' && text[3] == 'B' && text[5] == 'O') {
        tag.kind = HelpTag::Subtopic;
        tag.length = 10;
    }
    // Any other "<" is an ordinary character.
    return tag;
}

std::vector<HelpLine> build_help_line_table(const std::string& page, const int (&font_height)[5])
{
    std::vector<HelpLine> lines;
    // This entry exists even for an empty page, so lines.back() is valid from the start and the
    // table is never empty.
    lines.push_back({1, 1, 0, 0, font_height[1] + 3});
    int colour = 1, font = 1;
    size_t i = 0;
    while (i < page.size() && int(lines.size()) < HELP_LINES) {
        // Taken anew on each round, since the push_back below may move the lines in memory.
        HelpLine& line = lines.back();
        if (page[i] == '<') {
            HelpTag t = parse_help_markup(page.data() + i, page.size() - i);
            if (t.kind == HelpTag::Colour) colour = t.value;
            if (t.kind == HelpTag::Font) font = t.value;
            if (t.kind == HelpTag::Picture) line.has_picture = 1;
            i += size_t(t.length);
            continue;
        }
        if (page[i] == '\r') {
            // Filled in at the CR, so the last tags on a line decide for all of it: a line that
            // ends in a font of height 16 is 19 high, whatever font it began in.
            line.colour = colour;
            line.font = font;
            line.next_offset = int(i + 1);
            line.height = font_height[font] + 3;
            // A CR at the very end opens no further line. A last line without a CR keeps
            // next_offset 0.
            if (i + 1 < page.size()) lines.push_back({colour, font, 0, 0, font_height[font] + 3});
        }
        ++i;
    }
    if (int(lines.size()) >= HELP_LINES && i < page.size()) sys_log("Help: a page past %d lines is cut", HELP_LINES);
    return lines;
}

std::vector<std::string> collect_help_pictures(const std::string& page)
{
    std::vector<std::string> names;
    for (size_t i = 0; i + 1 < page.size(); ++i) {
        if (page[i] != '<' || page[i + 1] != 'P') continue;
        HelpTag t = parse_help_markup(page.data() + i, page.size() - i);
        if (int(names.size()) >= HELP_PICTURES) {
            sys_log("Help: more than %d pictures on a page; the rest are left out", HELP_PICTURES);
            break;
        }
        // The place in this list matters: open_help_topic loads entry k into slot
        // HELP_PICTURE_SLOT + k.
        names.push_back(t.name);
    }
    return names;
}

int help_subtopic_line(const std::string& page, const std::vector<HelpLine>& lines, int k)
{
    int seen = 0;
    // Moves forward together with i, so one pass over the page is enough; a next_offset of 0 marks
    // a line with no successor and stops it.
    size_t line = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        while (line + 1 < lines.size() && int(i) >= lines[line].next_offset && lines[line].next_offset > 0) ++line;
        if (page[i] != '<') continue;
        HelpTag t = parse_help_markup(page.data() + i, page.size() - i);
        if (t.kind == HelpTag::Subtopic && seen++ == k) return int(line);
    }
    return -1;
}

int help_scroll_target(const std::string& page, const std::vector<HelpLine>& lines, int k)
{
    int line = help_subtopic_line(page, lines, k);
    if (line < 0) return -1;
    auto height_from = [&lines](int from) {
        int h = 0;
        for (size_t i = size_t(from); i < lines.size(); ++i) h += lines[i].height;
        return h;
    };
    while (line > 0 && height_from(line) < 383) --line;
    return line;
}

int help_drag_line(int lines, int mouse_y)
{
    if (lines < HELP_VISIBLE_LINES + 1) return 0;
    // 13212 is 367 * 36, so the thumb takes the share of 367 that the visible lines take of the
    // page. With at least 37 lines the thumb is at most 357, which keeps track at 10 or more and
    // the division below valid.
    const int thumb = 13212 / lines, track = 367 - thumb;
    // Adding track / 2 rounds to the nearest line. With 72 lines the thumb is 183 and track 184; y
    // 249 gives (92 + 92 * 36) / 184 = 18, half way through 0 to 36.
    int line = (track / 2 + (mouse_y - thumb / 2 - 66) * (lines - HELP_VISIBLE_LINES)) / track;
    return line < 0 ? 0 : line > lines - HELP_VISIBLE_LINES ? lines - HELP_VISIBLE_LINES : line;
}

bool load_help_index()
{
    // The index is read whole and scanned at once, so the game needs no steps kept up meanwhile.
    std::vector<uint8_t> bytes;
    if (!read_tutorial_file("help/helpmain.txt", bytes)) {
        sys_log("Help: help/helpmain.txt is missing; the help is empty");
        // Parsing an empty text clears the topics of an earlier load.
        parse_help_index("", 0);
        return false;
    }
    parse_help_index(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

void open_help_topic(int topic)
{
    help_page.clear();
    if (topic >= 0 && topic < topic_count) {
        std::vector<uint8_t> bytes;
        std::string path = std::string("help/") + help_topics[topic].file_name;
        if (read_tutorial_file(path.c_str(), bytes))
            help_page = format_help_page(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        else
            sys_log("Help: the page %s is missing; it shows empty", path.c_str());
    }
    help_pictures = collect_help_pictures(help_page);
    for (size_t k = 0; k < help_pictures.size(); ++k) {
        const int slot = HELP_PICTURE_SLOT + int(k);
        // Unloaded before the file is looked for, so a missing picture does not leave an earlier
        // page's image in the slot.
        unload_image(slot);
        std::vector<uint8_t> probe;
        // A picture the data lacks draws nothing (the loader would stop the program).
        if (help_pictures[k].empty() || !read_tutorial_file(("help/" + help_pictures[k]).c_str(), probe)) {
            sys_log("Help: the picture %s is missing", help_pictures[k].c_str());
            continue;
        }
        set_image_file(slot, ("../help/" + help_pictures[k]).c_str(), 1);
        load_image(slot);
    }
    int heights[5] = {0};
    for (int f = 1; f <= 4; ++f) heights[f] = font_sizes[f].height;
    help_lines = build_help_line_table(help_page, heights);
    if (topic >= 0 && topic < topic_count) {
        help_topics[topic].line_count = int(help_lines.size());
        help_topics[topic].page_length = int(help_page.size());
    }
}
