// Help browser (screen 1): the topic index, the formatted pages and their line table. The
// index and pages are data files: a missing or oversized one is logged and shows an empty page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int HELP_TOPICS = 20;
constexpr int HELP_SUBTOPICS = 20;
constexpr int HELP_NAME_SIZE = 50;
constexpr int HELP_SUBTOPIC_NAME_SIZE = 52;
constexpr size_t HELP_INDEX_SIZE = 3004;
constexpr size_t HELP_FILE_SIZE = 100000;
constexpr size_t HELP_PAGE_SIZE = 50000;
constexpr int HELP_LINES = 5000;
constexpr int HELP_PICTURES = 25;
constexpr int HELP_PICTURE_SLOT = 35;
constexpr int HELP_WRAP_WIDTH = 69;
// Lines a page shows at once: a longer page scrolls.
constexpr int HELP_VISIBLE_LINES = 36;

struct HelpSubtopic {
    char name[HELP_SUBTOPIC_NAME_SIZE];
    int name_length;
};

struct HelpTopic {
    char name[HELP_NAME_SIZE];
    char file_name[HELP_NAME_SIZE];
    int name_length;
    int line_count;
    int page_length;
    int subtopic_count;
    HelpSubtopic subtopics[HELP_SUBTOPICS];
};

struct HelpLine {
    int colour;      // in force at the line's end
    int font;        // 1 to 4, in force at the line's end
    int next_offset; // of the line after it
    int has_picture;
    int height; // the font's line height + 3
};

extern HelpTopic help_topics[HELP_TOPICS];
extern int topic_count;
// The current topic's page: lines end in CR.
extern std::string help_page;
extern std::vector<HelpLine> help_lines; // entry 0: colour 1, font 1, offset 0
extern std::vector<std::string> help_pictures;
extern int current_topic, remembered_topic;

// Reads the topic index ("<TOPIC" name "," file ">" then "<SUBTOPIC" name ">" entries).
int parse_help_index(const char* text, size_t size);
// Formats a page file's bytes.
std::string format_help_page(const char* data, size_t size);
// Appends one paragraph's words to the page, wrapped at 69 visible columns.
void wrap_help_paragraph(std::string& page, const char* text, size_t length);

// One tag at text[0] == '<': what it sets and how many characters it takes.
struct HelpTag {
    enum Kind { None, Colour, Font, Picture, Subtopic } kind = None;
    int value = 0;    // colour or font
    std::string name; // picture
    int length = 1;   // characters the tag takes
};
HelpTag parse_help_markup(const char* text, size_t available);
// The line table of a page, given the line height of fonts 1 to 4.
std::vector<HelpLine> build_help_line_table(const std::string& page, const int (&font_height)[5]);
// The names of every "<P" tag, in order (at most 25, names cut at 49 characters).
std::vector<std::string> collect_help_pictures(const std::string& page);
// The line of the k-th (0-based) "<SUBTOPIC>" marker, -1 none.
int help_subtopic_line(const std::string& page, const std::vector<HelpLine>& lines, int k);

// Where choosing subtopic k scrolls: its marker's line, moved up while the lines from there
// to the page's end are lower than the page (383 units); -1 when the page lacks the marker.
int help_scroll_target(const std::string& page, const std::vector<HelpLine>& lines, int k);
// The first line while the scroll bar is dragged with the mouse at y.
int help_drag_line(int lines, int mouse_y);

// Loads "help/helpmain.txt"; false (logged) when it is missing.
bool load_help_index();
// Opens a topic: its page, pictures and line table; a missing page is empty.
void open_help_topic(int topic);
