// Scenario catalogue built from the ".dsc" files of the "scenario" folder (archives first,
// then loose files), and the ten-place high-score table of each scenario in the registry.
#include "menu/scenarios.h"

#include "platform/dir_list.h"
#include "base/file.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/vocab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Turns ".dsc" description files into scenario entries, with their high scores attached, and keeps
// them in one global list sorted by difficulty and then title. Building the list finds the files,
// and each is parsed, given its score table and inserted; the `built` flag has to be set before an
// entry is added, and freeing the list clears it so that the next build reads the files again. The
// score functions go by scenario name and work on the registry through a scratch entry, so a new
// score does not change the entries already in the list.
ScenarioList scenario_list;

namespace {

constexpr int LANGUAGE_HUN = 4;

// The sizes are compared first, so a name that is only the beginning of the other does not match.
bool equal_nocase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Lines of a text file; CR LF, CR and LF all end a line.
std::vector<std::string> split_lines(const char* text, size_t size)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text + start, i - start);
        // The LF of a CR LF pair is skipped here, or each such line would be followed by an empty
        // one. "a\r\n\r\nb" gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Keeps a last line that has no line end; a text that ends in one gets no extra empty line.
    if (start < size) lines.emplace_back(text + start, size - start);
    return lines;
}

// Places count from 0 with two digits: name "x", kind "_point" and place 3 give "x_point_03".
std::string place_value_name(const char* name, const char* kind, int place)
{
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "_%02d", place);
    return std::string(name) + kind + suffix;
}

// Leaves `out` untouched when the value cannot be read. The buffer is sized for a player name and
// also serves for the numbers, which are stored as short text.
bool read_value(const std::string& name, std::string& out)
{
    char buffer[HIGH_SCORE_NAME_LENGTH + 1];
    if (!read_registry_string(name.c_str(), buffer, sizeof buffer)) return false;
    out = buffer;
    return true;
}

void clear_high_scores(ScenarioEntry& entry)
{
    for (int i = 0; i < HIGH_SCORE_PLACES; ++i) {
        // A result of 0 marks an empty place; high_score_place relies on it.
        entry.high_score_values[i] = 0;
        entry.high_score_names[i].clear();
    }
}

// The table from the default file: "scenario/player:days" lines, in file order.
void read_default_high_scores(const char* name, ScenarioEntry& entry)
{
    clear_high_scores(entry);
    DataFile fd;
    if (!open_data_file("text\\tolscr.txt", fd, 0)) {
        sys_log("High scores: no default table \"tolscr.txt\"");
        return;
    }
    int taken = 0;
    for (const std::string& line :
         split_lines(reinterpret_cast<const char*>(fd.data.get()), static_cast<size_t>(fd.size))) {
        // Further rows for the same scenario are ignored once the table is full. Nothing sorts the
        // rows, and high_score_place expects rising results, so the file has to list the fewest
        // days first.
        if (taken == HIGH_SCORE_PLACES) break;
        size_t slash = line.find('/');
        size_t colon = line.find(':');
        if (slash == std::string::npos || colon == std::string::npos || slash == 0 || slash > colon) continue;
        // strtol stops at the first character that is no digit, and gives 0 when there is no
        // number, which the next check rejects.
        long days = std::strtol(line.c_str() + colon + 1, nullptr, 10);
        // Above this the stored value would not fit its int.
        if (days <= 0 || days > 40000000) continue;
        if (!equal_nocase(line.substr(0, slash), name)) continue;
        entry.high_score_values[taken] = static_cast<int>(days) * HIGH_SCORE_UNITS_PER_DAY;
        // In "alpha/Bob:12" the slash is at 5 and the colon at 9, so 9 - 5 - 1 = 3 characters are
        // taken: "Bob".
        entry.high_score_names[taken] = line.substr(slash + 1, colon - slash - 1).substr(0, HIGH_SCORE_NAME_LENGTH);
        ++taken;
    }
}

// The first place a result enters: an empty one or one with a greater result; -1 none.
int high_score_place(const ScenarioEntry& entry, int value)
{
    // Lower results are better, and an equal one stays ahead of the newcomer. With 100, 200, 0 in
    // the table, 150 enters at place 1 and 200 at place 2.
    for (int i = 0; i < HIGH_SCORE_PLACES; ++i)
        if (entry.high_score_values[i] == 0 || entry.high_score_values[i] > value) return i;
    return -1;
}

// Stops at the first entry that is harder, or equally hard with a title not smaller. Titles
// compare by byte, so upper-case ASCII letters come before lower-case ones.
void insert_sorted(std::unique_ptr<ScenarioEntry> entry)
{
    auto& list = scenario_list.entries;
    size_t at = 0;
    while (at < list.size()) {
        const ScenarioEntry& other = *list[at];
        if (other.difficulty > entry->difficulty ||
            (other.difficulty == entry->difficulty && std::strcmp(other.title.c_str(), entry->title.c_str()) >= 0))
            break;
        ++at;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

} // namespace

uint32_t high_score_check_value(const ScenarioEntry& entry)
{
    // The FNV-1a hash in 32 bits; unsigned arithmetic lets the multiplication wrap. Any change
    // here makes the tables already stored fail their check, and the defaults then replace them.
    uint32_t h = 2166136261u;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 16777619u;
    };
    for (int i = 0; i < HIGH_SCORE_PLACES; ++i) {
        uint32_t v = static_cast<uint32_t>(entry.high_score_values[i]);
        // Shifting takes the lowest byte first on any machine, so the check does not depend on
        // byte order.
        for (int k = 0; k < 4; ++k) mix(static_cast<uint8_t>(v >> (8 * k)));
        for (char c : entry.high_score_names[i]) mix(static_cast<uint8_t>(c));
        mix(0);
    }
    // Folds the top byte into the lowest and keeps 24 bits, so the value is never negative as an
    // int and compares equal after being stored as a number and read back through atoi.
    return (h ^ (h >> 24)) & 0xFFFFFFu;
}

// The stored table counts only when every place is present and the check matches; otherwise the
// default file fills the table. Other fields of `entry` are left alone.
void read_high_scores(const char* name, ScenarioEntry& entry)
{
    std::string stored_check;
    if (read_value(std::string(name) + "_crc", stored_check)) {
        // Collected apart, so that a partly read table never reaches the caller's entry.
        ScenarioEntry read;
        int present = 0;
        for (int i = 0; i < HIGH_SCORE_PLACES; ++i) {
            std::string value, player;
            if (!read_value(place_value_name(name, "_point", i), value)) break;
            if (!read_value(place_value_name(name, "_name", i), player)) break;
            read.high_score_values[i] = std::atoi(value.c_str());
            read.high_score_names[i] = player;
            ++present;
        }
        if (present == HIGH_SCORE_PLACES) {
            int stored = std::atoi(stored_check.c_str());
            int computed = static_cast<int>(high_score_check_value(read));
            if (stored == computed) {
                for (int i = 0; i < HIGH_SCORE_PLACES; ++i) {
                    entry.high_score_values[i] = read.high_score_values[i];
                    entry.high_score_names[i] = read.high_score_names[i];
                }
                return;
            }
            log_print(5, "CRC failed!!! scenario name %s, read %d count %d", name, stored, computed);
        }
    }
    read_default_high_scores(name, entry);
}

// Names must already be cut to HIGH_SCORE_NAME_LENGTH: the check covers the full name, while
// read_value has room for no more than that.
void write_high_scores(const char* name, const ScenarioEntry& entry)
{
    for (int i = 0; i < HIGH_SCORE_PLACES; ++i) {
        write_registry_int(place_value_name(name, "_point", i).c_str(), entry.high_score_values[i]);
        write_registry_string(place_value_name(name, "_name", i).c_str(), entry.high_score_names[i].c_str());
    }
    write_registry_int((std::string(name) + "_crc").c_str(), static_cast<int>(high_score_check_value(entry)));
}

bool is_high_score(const char* name, int value)
{
    ScenarioEntry scratch;
    read_high_scores(name, scratch);
    return high_score_place(scratch, value) >= 0;
}

void add_high_score(const char* name, const char* player_name, int value)
{
    ScenarioEntry scratch;
    read_high_scores(name, scratch);
    int place = high_score_place(scratch, value);
    if (place >= 0) {
        // Runs from the bottom up so that no row is overwritten before it has been copied; the
        // last row drops out.
        for (int i = HIGH_SCORE_PLACES - 1; i > place; --i) {
            scratch.high_score_values[i] = scratch.high_score_values[i - 1];
            scratch.high_score_names[i] = scratch.high_score_names[i - 1];
        }
        scratch.high_score_values[place] = value;
        scratch.high_score_names[place] = std::string(player_name).substr(0, HIGH_SCORE_NAME_LENGTH);
    }
    // Written even when the result takes no place, which also puts a table that came from the
    // default file into the registry.
    write_high_scores(name, scratch);
}

void destroy_scenario_entry(ScenarioEntry& entry) { entry = ScenarioEntry{}; }

// Unknown keys are ignored, and a repeated key other than "desc" replaces the earlier value. On
// false the entry may be half filled, and the caller drops it.
bool apply_scenario_description(const char* path, const char* text, size_t size, ScenarioEntry& entry)
{
    int desc_lines = 0;
    for (const std::string& line : split_lines(text, size)) {
        if (line.empty() || line[0] == ';') continue;
        // Only the first blank separates key and value: "title Big War" gives "title" and "Big
        // War".
        size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        std::string key = line.substr(0, blank);
        std::string value = line.substr(blank + 1);
        if (equal_nocase(key, "title")) {
            entry.title = value;
        } else if (equal_nocase(key, "pic")) {
            entry.picture = "..\\scenario\\" + value;
        } else if (equal_nocase(key, "desc")) {
            // One bad file is skipped: it must not end the menu.
            if (desc_lines == SCENARIO_DESC_LINES) {
                sys_log("Scenario %s skipped: more than %d \"desc\" lines", path, SCENARIO_DESC_LINES);
                return false;
            }
            entry.description[desc_lines++] = value;
        } else if (equal_nocase(key, "difficulty")) {
            entry.difficulty = std::atoi(value.c_str());
        } else if (equal_nocase(key, "race")) {
            entry.race = std::atoi(value.c_str());
        }
    }
    return true;
}

bool add_scenario_from_description(const char* path)
{
    OT2_ASSERT(scenario_list.built); // "ScenarioList!=NULL"
    std::string p(path);
    size_t dot = p.find('.');
    // A path without an extension is skipped, not fatal ("i>0").
    if (dot == std::string::npos || dot == 0) {
        sys_log("Scenario %s skipped: no extension", path);
        return false;
    }
    auto entry = std::make_unique<ScenarioEntry>();
    // "scenario\\a.dsc" gives the map "scenario\\a.scn" and, once the folders are stripped below,
    // the name "a".
    entry->map_file = p.substr(0, dot) + ".scn";
    std::string name = p.substr(0, dot);
    for (size_t sep; (sep = name.find_first_of("\\/")) != std::string::npos;) name.erase(0, sep + 1);
    entry->name = name;
    // The first scenario of a name wins. As archives are read before loose files, a loose file
    // cannot replace an archived scenario.
    for (const auto& other : scenario_list.entries)
        if (equal_nocase(other->name, name)) return false;

    DataFile fd;
    if (!open_data_file(p, fd, 0)) {
        sys_log("Scenario %s skipped: cannot be read", path);
        return false;
    }
    read_high_scores(name.c_str(), *entry);
    if (!apply_scenario_description(path, reinterpret_cast<const char*>(fd.data.get()), static_cast<size_t>(fd.size),
                                    *entry))
        return false;
    insert_sorted(std::move(entry));
    return true;
}

int build_scenario_list()
{
    if (scenario_list.built) return scenario_list.count();
    // Set before any file is added, because add_scenario_from_description asserts it.
    scenario_list.built = true;
    scenario_list.entries.clear();
    scenario_list.entries.reserve(SCENARIO_LIST_MAX);

    auto consider = [](const char* name) {
        const char* dsc = std::strstr(name, ".dsc");
        // Names that start with the extension have no scenario name and are passed over, as is
        // everything after the list is full.
        if (!dsc || dsc == name || scenario_list.count() >= SCENARIO_LIST_MAX) return;
        add_scenario_from_description((std::string("scenario\\") + name).c_str());
    };
    reset_archive_entry_iterator();
    while (const char* name = next_archive_entry_name("scenario")) consider(name);
    // Loose files: a player's own scenarios beside the archives.
    for (const std::string& name : platform::list_files("scenario", ".dsc")) consider(name.c_str());

    int skirmish = 0;
    if (read_registry_int("Skirmish", skirmish) && skirmish != 0) {
        auto entry = std::make_unique<ScenarioEntry>();
        entry->skirmish = 1;
        entry->title = "Skirmish";
        // Under this language the fixed title stays; the others take the vocabulary's text unless
        // it is empty.
        if (LanguageId != LANGUAGE_HUN) {
            std::string t = get_text(19, 5, 1);
            if (!t.empty()) entry->title = t;
        }
        entry->picture = "..\\scenario\\pic\\spwar\\c30068.bmp";
        // Put in front after all the files, since insert_sorted could otherwise place an easier
        // scenario before it.
        scenario_list.entries.insert(scenario_list.entries.begin(), std::move(entry));
        // Makes room by dropping the last entry, which is among the hardest.
        if (scenario_list.count() > SCENARIO_LIST_MAX) scenario_list.entries.pop_back();
    }
    return scenario_list.count();
}

// Destroys the entries, so pointers to them must not be kept past this call.
void free_scenario_list()
{
    if (!scenario_list.built) return;
    scenario_list.entries.clear();
    scenario_list.built = false;
}

std::string join_scenario_description(const ScenarioEntry& entry)
{
    std::string text;
    for (const std::string& line : entry.description) {
        if (line.empty()) continue;
        text += line;
        // Adds a blank only where the line does not end in one: "A" and "B " give "A B ".
        if (line.back() != ' ') text += ' ';
    }
    if (text.size() > 9999) text.resize(9999);
    return text;
}
