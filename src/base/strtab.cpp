/*
 * Loads two kinds of text file into fixed arrays and looks their texts up by number. String-table
 * files are appended to StrTab one after another, and the loader insists on strictly rising ids
 * because get_string_by_id searches by halving. The first file has to be loaded with first set,
 * the later ones in rising group order. Info strings have their own array, are read up to the
 * first malformed line and are found by a plain scan.
 */
#include "base/strtab.h"

#include "base/file.h"
#include "base/routines.h"

#include <cstdlib>

StrTabEntry StrTab[MAX_STR_TABL];
int StrTabMut = -1;
InfoString info_strings[MAX_INFO_STRINGS];
int info_string_count = 0;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits of an entry number; an overlong one saturates instead of overflowing.
int read_entry_number(std::string_view s, size_t& i)
{
    int value = 0;
    while (i < s.size() && is_digit(s[i])) {
        // The largest product, 99999999 * 10 + 9, still fits an int; after that each further digit
        // leaves 999999999 in place.
        value = value < 100000000 ? value * 10 + (s[i] - '0') : 999999999;
        ++i;
    }
    return value;
}

std::string_view strip_quotes(std::string_view text)
{
    // The size test leaves a lone quote mark alone, since it would count as both front and back.
    // Only one pair is taken off.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

} // namespace

// A line is a run of optional marks (! * #), the entry number, a bar or blanks, then the text. In
// group 5 the line !12|"Hello" becomes id 327692 (5 * 65536 + 12) with the text Hello; the marks
// are not kept.
void load_string_table(int group, std::string_view file_name, int first)
{
    if (first) {
        // Loading with first set a second time needs clear_string_table in between, which puts -1
        // back.
        if (StrTabMut != -1) assertion_failed(__FILE__, __LINE__, "!first || (StrTabMut==-1)");
        StrTabMut = 0;
    } else if (StrTabMut < 0) {
        assertion_failed(__FILE__, __LINE__, "StrTabMut>=0");
    }
    TextFile tf;
    load_text_file(tf, file_name);
    char buffer[STRTAB_LINE_BUFFER];
    while (!text_file_at_end(tf)) {
        text_file_read_line(tf, buffer, sizeof buffer);
        std::string_view line(buffer);
        // Control characters and bytes 128-255 (both below 32 as signed bytes) end no text.
        while (!line.empty() && static_cast<signed char>(line.back()) < 32) line.remove_suffix(1);
        size_t i = 0;
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size() || line[i] == ';') continue;
        size_t marks = i;
        while (i < line.size() && (line[i] == '!' || line[i] == '*' || line[i] == '#')) ++i;
        if (i > marks)
            while (i < line.size() && line[i] == ' ') ++i;
        int number = read_entry_number(line, i);
        // Without any digit the number is also 0, so this one test rejects both a missing number
        // and entry 0.
        if (number == 0 || i >= line.size() || (line[i] != '|' && line[i] != ' '))
            assertion_failed(__FILE__, __LINE__, "id");
        if (line[i] == '|') {
            ++i;
        } else {
            while (i < line.size() && line[i] == ' ') ++i;
        }
        // Worked out in 64 bits because from group 32768 on the product no longer fits an int.
        int64_t wide_id = static_cast<int64_t>(group) * 65536 + number;
        int id = wide_id > INT32_MAX ? INT32_MAX : static_cast<int>(wide_id);
        // Equal ids fail too, and the check also spans files: the first entry of a file must come
        // after the last entry of the file before it.
        if (StrTabMut > 0 && StrTab[StrTabMut - 1].id >= id)
            assertion_failed(__FILE__, __LINE__, "!StrTabMut || (StrTab[StrTabMut-1].id<id)");
        if (StrTabMut >= MAX_STR_TABL - 2) assertion_failed(__FILE__, __LINE__, "StrTabMut<MAX_STR_TABL-2");
        StrTab[StrTabMut].id = id;
        StrTab[StrTabMut].text = std::string(strip_quotes(line.substr(i)));
        ++StrTabMut;
    }
    free_text_file(tf);
}

void load_start_up_string_tables()
{
    // The groups rise from 5 to 59, as the id order check demands; swapping two files would trip
    // it.
    load_string_table(5, "s_story.txt", 1);
    load_string_table(6, "s_anims.txt", 0);
    load_string_table(10, "s_races.txt", 0);
    load_string_table(29, "s_stname.txt", 0);
    load_string_table(59, "s_design.txt", 0);
}

// Halves the range between low and high; an unknown id, or a table not yet loaded, gives an empty
// string.
std::string get_string_by_id(int group, int entry)
{
    int id = group * 65536 + entry;
    if (StrTabMut <= 0) return {};
    // The loop never probes index 0, because middle is at least low + 1, so that entry is tested
    // here. With four entries it probes 2, then 1 or 3.
    if (StrTab[0].id == id) return StrTab[0].text;
    int low = 0, high = StrTabMut;
    while (low + 1 < high) {
        int middle = (low + high) / 2;
        if (id < StrTab[middle].id)
            high = middle;
        else if (id == StrTab[middle].id)
            return StrTab[middle].text;
        else
            low = middle;
    }
    return {};
}

void clear_string_table()
{
    for (auto& e : StrTab) e = {};
    StrTabMut = -1;
}

void load_info_strings()
{
    // The count doubles as the loaded mark, so a file that yielded no entry is read again on the
    // next call.
    if (info_string_count != 0) return;
    TextFile tf;
    load_text_file(tf, "infostr.txt");
    char buffer[INFOSTR_LINE_BUFFER];
    while (!text_file_at_end(tf)) {
        text_file_read_line(tf, buffer, sizeof buffer);
        std::string_view line(buffer);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        size_t run = 0;
        while (run < line.size() && (is_digit(line[run]) || line[run] == '-' || line[run] == ' ' || line[run] == '\t'))
            ++run;
        std::string shown(line);
        // After the number and its blank there must be two letters of kind, a separator and at
        // least one character of text. In "12 II Hello" run is 3, the kind is at 3 and the text
        // starts at 6.
        if (run == 0 || (line[run - 1] != ' ' && line[run - 1] != '\t') || line.size() - run < 4) {
            log_print(5, "InfoStr error in file, line %d, str:%s", info_string_count, shown.c_str());
            break;
        }
        std::string_view kind = line.substr(run, 2);
        if (kind != "II" && kind != "NN") {
            log_print(5, "InfoStr error (II or N expected) in file, line %d, str:%s", info_string_count, shown.c_str());
            break;
        }
        if (info_string_count >= MAX_INFO_STRINGS) {
            log_print(5, "InfoStr error: more than %d lines", info_string_count);
            break;
        }
        long number = std::strtol(std::string(line.substr(0, run)).c_str(), nullptr, 10);
        info_strings[info_string_count].number = static_cast<int16_t>(number);
        info_strings[info_string_count].kind = kind == "II" ? 1 : 0;
        info_strings[info_string_count].text = std::string(line.substr(run + 3));
        ++info_string_count;
    }
    free_text_file(tf);
}

int info_string_index(int number)
{
    // When a number occurs twice, the lower position wins.
    for (int i = 1; i < info_string_count; ++i)
        if (info_strings[i].number == number) return i;
    return 0;
}

std::string info_string_text(int number)
{
    int i = info_string_index(number);
    return i ? info_strings[i].text : std::string("- Error -");
}

void clear_info_strings()
{
    for (int i = 0; i < info_string_count; ++i) info_strings[i] = {};
    info_string_count = 0;
}
