// String tables (texts by group and number) and the info strings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int MAX_STR_TABL = 1000;
constexpr int STRTAB_LINE_BUFFER = 5000;
constexpr int MAX_INFO_STRINGS = 1000;
constexpr int INFOSTR_LINE_BUFFER = 256;

struct StrTabEntry {
    int id = 0; // group * 65536 + entry number
    std::string text;
};

// Sorted by `id`; `StrTabMut` entries are filled, -1 before the first file.
extern StrTabEntry StrTab[MAX_STR_TABL];
extern int StrTabMut;

// Appends one string-table file (a bare name is looked for under "text\"); first = 1
// empties the table.
void load_string_table(int group, std::string_view file_name, int first);
// Start-up's five files in their order: "s_story.txt" (group 5, first), "s_anims.txt" (6),
// "s_races.txt" (10), "s_stname.txt" (29), "s_design.txt" (59).
void load_start_up_string_tables();
std::string get_string_by_id(int group, int entry);
// Forgets every string (tests).
void clear_string_table();

struct InfoString {
    int16_t number = 0;
    uint8_t kind = 0; // 1 "II", 0 "NN"
    std::string text;
};
extern InfoString info_strings[MAX_INFO_STRINGS];
extern int info_string_count;

// Reads "infostr.txt" once per run.
void load_info_strings();
// Position of the first string with that number, 0 when none (position 0 is never found).
int info_string_index(int number);
// Its text, or "- Error -".
std::string info_string_text(int number);
void clear_info_strings();
