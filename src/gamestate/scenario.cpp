// Scenario keyword reader: line clean-up, keyword matching, value readers, the game-wide
// keywords, the record keywords and the finishing steps.
#include "gamestate/scenario.h"

#include "gamestate/calendar.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/random.h"
#include "platform/fs.h"
#include "shell/file.h"
#include "shell/routines.h"
#include "story/story.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns scenario text into game state and writes part of that state back as text. The reader cuts
// the data into lines, cleans each one, looks up its first word in a keyword table and hands the
// rest to that entry, which stores values straight into game-wide variables or reads past them. A
// required value that is missing throws, and the top-level reader turns that into a false result
// and a message in this string. Nothing is staged, so values stored before a failure stay. The
// export uses the same keywords and line ends, so its output can be read back.
std::string scenario_error_text;

namespace {

// White space and digits as the C library has them for 0..127; higher bytes are neither.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Commas count like blanks, so "1,2", "1, 2" and "1,,2" all give two values; an empty place
// between commas is not a value.
void skip_separators(std::string_view& line)
{
    size_t i = 0;
    while (i < line.size() && (is_blank(line[i]) || line[i] == ',')) ++i;
    line.remove_prefix(i);
}

// Counts characters that may occur in a number without checking their order. Callers drop the
// whole run even when the conversion uses only its start: "12-5" is one run of four characters
// that gives 12.
size_t count_number_run(std::string_view line, bool allow_dot)
{
    size_t n = 0;
    while (n < line.size() && (is_digit(line[n]) || line[n] == '-' || (allow_dot && line[n] == '.'))) ++n;
    return n;
}

// The C library's string-to-integer conversion over the counted run: an optional sign and
// digits, stopping at the first other character. Out-of-range values saturate as strtol's do
// and keep their low 32 bits, so no input is undefined.
int32_t convert_int(std::string_view run)
{
    bool negative = false;
    size_t i = 0;
    if (i < run.size() && run[i] == '-') {
        negative = true;
        ++i;
    }
    uint64_t magnitude = 0;
    bool saturated = false;
    for (; i < run.size() && is_digit(run[i]); ++i) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(run[i] - '0');
        if (magnitude > (1ull << 63)) {
            saturated = true;
            break;
        }
    }
    int64_t v;
    if (saturated || magnitude > static_cast<uint64_t>(INT64_MAX) + (negative ? 1u : 0u))
        v = negative ? INT64_MIN : INT64_MAX;
    else
        v = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    // Going through unsigned types keeps the low 32 bits: 4294967297 becomes 1 and 2147483648
    // becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

} // namespace

// Advances the view past the number, so repeated calls walk along the line. With no number next,
// value becomes def, the result is false and the view stays put, so later calls get their defaults
// too. From "7 1.5 9" the calls give 7, then 1, then defaults, because ".5 9" does not start with
// an integer.
bool read_int_value(std::string_view& line, int32_t& value, int32_t def)
{
    skip_separators(line);
    size_t n = count_number_run(line, false);
    // A lone minus is a run of one, so it passes here and converts to 0 with a true result.
    if (n == 0) {
        value = def;
        return false;
    }
    value = convert_int(line.substr(0, n));
    line.remove_prefix(n);
    return true;
}

// Narrows after the 32-bit read and keeps the low 16 bits: 70000 is stored as 4464. The result
// tells only whether a number was present.
bool read_short_value(std::string_view& line, int16_t& value, int16_t def)
{
    int32_t v = 0;
    bool ok = read_int_value(line, v, def);
    value = static_cast<int16_t>(v);
    return ok;
}

bool read_float_value(std::string_view& line, float& value, float def)
{
    skip_separators(line);
    size_t n = count_number_run(line, true);
    if (n == 0) {
        value = def;
        return false;
    }
    // The view has no terminator and strtod needs one, so the run is copied. For "1.2.3" the
    // conversion stops at 1.2, yet the whole run is dropped from the line.
    std::string run(line.substr(0, n));
    value = static_cast<float>(std::strtod(run.c_str(), nullptr));
    line.remove_prefix(n);
    return true;
}

namespace {

struct ScenarioFailure {
    std::string message;
};

// One call's state.
struct Reader {
    bool map_only = false;
    // Counts from 1 and includes blank and unknown lines, so the number in an error message
    // matches the text.
    int line_number = 0;
    bool redesign = false;
};

// Leaves the running keyword at once by an exception that read_scenario_text catches. The finished
// message is cut to 127 characters.
[[noreturn]] void fail(const Reader& r, const char* message)
{
    char text[128];
    std::snprintf(text, sizeof text, "Error in line %d: %s", r.line_number, message);
    throw ScenarioFailure{text};
}

// A missing value is no error here: read_int_value has then put def into v, so v is set on both
// paths.
int32_t get_int(std::string_view& line, int32_t def = 0)
{
    int32_t v;
    read_int_value(line, v, def);
    return v;
}

// For values that must be present. Among the keywords only Nehezseg uses it; the others take 0 for
// a missing number.
int32_t need_int(const Reader& r, std::string_view& line)
{
    int32_t v;
    if (!read_int_value(line, v, 0)) fail(r, "Insufficent parameter");
    return v;
}

float get_float(std::string_view& line)
{
    float v;
    read_float_value(line, v, 0.0f);
    return v;
}

// n values into entries first..first+n-1; missing values read as 0; narrower fields keep
// the low-order bits.
template <class T>
void read_ints(std::string_view& line, T* table, int first, int n)
{
    for (int i = 0; i < n; ++i) table[first + i] = static_cast<T>(get_int(line));
}

template <class T>
void read_floats(std::string_view& line, T* table, int first, int n)
{
    for (int i = 0; i < n; ++i) table[first + i] = static_cast<T>(get_float(line));
}

// Values of keywords whose table belongs to a subsystem that keeps no state yet: read (so
// the line is checked as it will be) and not stored.
void read_and_drop(std::string_view& line, int n)
{
    for (int i = 0; i < n; ++i) get_int(line);
}

// Entries marked full are passed over in a map_only read; those marked both run either way.
enum class Modes { both, full };

// run is a plain function pointer, so an entry cannot capture anything: what belongs to the
// current call goes through Reader, the rest into globals.
struct Keyword {
    const char* name;
    Modes modes;
    void (*run)(Reader& r, std::string_view& rest);
};

void ignore_line(Reader&, std::string_view&) {}

// The order is free, since a name matches only as a whole word and none appears twice. Entries
// store at once, so the last of several equal keywords wins, and a variable whose keyword is
// absent keeps its earlier value. The three entries that clear an allowed flag need no value after
// the word, and nothing here sets those flags back.
const Keyword keywords[] = {
    {"Title", Modes::both, ignore_line},
    {"EN", Modes::full, [](Reader&, std::string_view& l) { EN = get_int(l); }},
    {"Money", Modes::full,
     [](Reader&, std::string_view& l) {
         // Empires are numbered from 1. Amounts pass through float, so 16777217 is stored as
         // 16777216.
         for (int e = 1; e <= MAX_EMPIRES; ++e) empire_money[e].money_balance = static_cast<double>(get_float(l));
     }},
    {"Ev", Modes::full, [](Reader&, std::string_view& l) { game_year = get_int(l); }},
    {"Honap", Modes::full, [](Reader&, std::string_view& l) { game_month = get_int(l); }},
    {"Nap", Modes::full, [](Reader&, std::string_view& l) { game_day = get_int(l); }},
    {"Ido", Modes::full, [](Reader&, std::string_view& l) { GameTime = get_int(l); }},
    {"ProgramMode", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"ProgramDifficulty", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"ProgramSebesseg", Modes::full, [](Reader&, std::string_view& l) { ProgramSebesseg = get_int(l); }},
    {"ProgramPlayers", Modes::full, [](Reader&, std::string_view& l) { ProgramPlayers = get_int(l); }},
    {"ProgramPlayers2", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"ProgramMachines", Modes::full, [](Reader&, std::string_view& l) { ProgramMachines = get_int(l); }},
    {"ProgramGalaxyShape", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"PlayerKi", Modes::full, [](Reader&, std::string_view& l) { read_ints(l, PlayerKi, 1, MAX_EMPIRES); }},
    {"PlayerFaj", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, MAX_EMPIRES); }},
    {"BirodalomIsmeri", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1 + MAX_EMPIRES); }},
    {"RandSeed", Modes::full, [](Reader&, std::string_view& l) { read_ints(l, RandomStreams, 1, 20); }},
    {"CsaladtagElrabolvaKi", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 8); }},
    {"CsaladtagElrabolvaKiAltal", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 8); }},
    {"AktPlanet", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"AktFleet", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"StarmapMode", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"StarmapXStart", Modes::full, [](Reader&, std::string_view& l) { get_float(l); }},
    {"StarmapYStart", Modes::full, [](Reader&, std::string_view& l) { get_float(l); }},
    {"StarmapRotate", Modes::full, [](Reader&, std::string_view& l) { get_float(l); }},
    {"StarmapPitch", Modes::full, [](Reader&, std::string_view& l) { get_float(l); }},
    {"StarmapZoom", Modes::full, [](Reader&, std::string_view& l) { get_float(l); }},
    {"StarmapPlanetKering", Modes::full, [](Reader&, std::string_view& l) { get_float(l); }},
    {"KutatasSurgos", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, MAX_EMPIRES); }},
    {"ResearchAktFejlesztett", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, MAX_EMPIRES); }},
    {"ResearchTerulet", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"ResearchMezo", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"ResearchTalalmany", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"LaborSzint", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 4); }},
    {"DesignTervSorszam", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"AktTervMutato", Modes::full, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    {"ColonyXStart", Modes::both, ignore_line},
    {"ColonyYStart", Modes::both, ignore_line},
    {"ColonyZoom", Modes::both, ignore_line},
    {"ColonyPitch", Modes::both, ignore_line},
    {"ColonyRotate", Modes::both, ignore_line},
    {"BirodalomEro", Modes::both, [](Reader&, std::string_view& l) { read_and_drop(l, MAX_EMPIRES); }},
    {"BirodalomHanyBolygo", Modes::both, [](Reader&, std::string_view& l) { read_and_drop(l, MAX_EMPIRES); }},
    {"BirodalomEl", Modes::both, [](Reader&, std::string_view& l) { read_and_drop(l, MAX_EMPIRES); }},
    {"BirodalomVisszaSzamlalas", Modes::both,
     [](Reader&, std::string_view& l) { read_and_drop(l, MAX_EMPIRES); }},
    {"rNeeded", Modes::both, ignore_line},
    {"rKutatasSzint", Modes::both, ignore_line},
    {"rKutatasMoney", Modes::both, ignore_line},
    {"rKutatasIdo", Modes::both, ignore_line},
    // story keys
    {"vSet", Modes::both, [](Reader&, std::string_view& l) { read_and_drop(l, 2); }},
    {"szStart", Modes::both, [](Reader&, std::string_view& l) { read_and_drop(l, 2); }},
    {"story", Modes::both, [](Reader&, std::string_view& l) { read_and_drop(l, 1); }},
    // rules
    {"Diplomaciatiltas", Modes::full, [](Reader&, std::string_view&) { diplomacy_allowed = 0; }},
    {"tradetiltas", Modes::full, [](Reader&, std::string_view&) { trade_allowed = 0; }},
    {"spytiltas", Modes::full, [](Reader&, std::string_view&) { espionage_allowed = 0; }},
    {"ViszonyNemValtozhat", Modes::full, ignore_line},
    {"tervredesign", Modes::full, [](Reader& r, std::string_view&) { r.redesign = true; }},
    {"Nehezseg", Modes::full, [](Reader& r, std::string_view& l) { Nehezseg = need_int(r, l); }},
};

// The keyword the line begins with: same letters in any case, then the end or white space.
const Keyword* find_keyword(std::string_view line)
{
    for (const Keyword& k : keywords) {
        size_t n = std::strlen(k.name);
        // Keeps line[i] below inside the view; an empty line fails here for every name.
        if (line.size() < n) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) same = lower(line[i]) == lower(k.name[i]);
        if (!same) continue;
        // For "ProgramPlayers2 3" the entry ProgramPlayers meets '2' here and the search goes on.
        // A comma is not a blank, so "EN,3" finds nothing.
        if (line.size() == n || is_blank(line[n])) return &k;
    }
    return nullptr;
}

void clean_line(std::string_view& line)
{
    skip_separators(line);
    // Control characters at the end go, and so does every byte of 128 and above.
    while (!line.empty() && static_cast<signed char>(line.back()) < 32) line.remove_suffix(1);
}

void reset_before_reading(Reader& r)
{
    r.redesign = false;
    r.line_number = 0;
}

void finish_reading(Reader&)
{
    // Runs once after the last line, in map_only reads too, but not when a keyword has failed.
    reset_money_shares(true, 0);
}

// The next line as the text-file reader gives it: up to a carriage return, which may be
// followed by one line feed; at most 511 characters kept.
std::string_view next_line(const char* data, size_t size, size_t& pos)
{
    // A line feed alone does not end a line, so text with bare line feeds comes out as one long
    // line.
    size_t start = pos;
    size_t end = start;
    while (end < size && data[end] != '\r') ++end;
    pos = end;
    // At least one character is consumed even for an empty line, which lets the caller's loop end.
    // "A\r\n\r\nB" gives "A", "" and "B".
    if (pos < size) ++pos;
    if (pos < size && data[pos] == '\n') ++pos;
    size_t length = end - start;
    // Only the returned view is shortened. pos is already past the full line, so the surplus is
    // dropped and not taken for a new line.
    if (length > SCENARIO_LINE_BUFFER - 1) length = SCENARIO_LINE_BUFFER - 1;
    return std::string_view(data + start, length);
}

} // namespace

// The views passed around point into data, which must stay unchanged during the call. Empty data
// succeeds: no keyword runs, but the finishing step does.
bool read_scenario_text(const char* data, size_t size, bool map_only)
{
    Reader r;
    r.map_only = map_only;
    reset_before_reading(r);
    scenario_error_text.clear();
    try {
        size_t pos = 0;
        while (pos < size) {
            std::string_view line = next_line(data, size, pos);
            ++r.line_number;
            clean_line(line);
            const Keyword* k = find_keyword(line);
            if (!k || (map_only && k->modes == Modes::full)) continue;
            size_t n = std::strlen(k->name);
            // Drops the name and the one blank behind it, so "EN 3" leaves "3". A line that is
            // just the name has no such blank, and n + 1 would go past its end.
            line.remove_prefix(line.size() > n ? n + 1 : n);
            k->run(r, line);
        }
        finish_reading(r);
    } catch (const ScenarioFailure& f) {
        scenario_error_text = f.message;
        sys_log("Scenario read failed: %s", f.message.c_str());
        return false;
    }
    return true;
}

bool load_scenario_file(const char* path, bool map_only)
{
    DataFile fd;
    if (!open_data_file(path, fd, 0) || !fd.data) {
        scenario_error_text = std::string("Cannot open ") + path;
        sys_log("Scenario read failed: %s", scenario_error_text.c_str());
        return false;
    }
    // fd owns the bytes and lives until this call returns, which covers the views the reader makes
    // into them.
    return read_scenario_text(reinterpret_cast<const char*>(fd.data.get()), static_cast<size_t>(fd.size), map_only);
}

// --- export ---

namespace {

// Lines end in a carriage return and line feed because next_line splits at the carriage return.
struct LineWriter {
    std::string text;
    void line(const std::string& s)
    {
        text += s;
        text += "\r\n";
    }
};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    // Results are cut at 255 characters, so lists are joined from one call per number and the
    // title is appended without passing through here.
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

template <class T>
std::string int_list(const T* table, int first, int n)
{
    std::string s;
    // Each number brings its own leading space, so the list can follow a keyword directly: 1, 0, 2
    // give " 1 0 2".
    for (int i = first; i < first + n; ++i) s += format(" %d", static_cast<int>(table[i]));
    return s;
}

} // namespace

// A keyword written here needs an entry in the keywords table, or reading skips its line; TITLE
// finds the entry Title because case is ignored. Values must stand in the order that entry reads
// them, starting at index 1.
std::string scenario_text(const char* title)
{
    LineWriter w;
    w.line(std::string("TITLE ") + (title ? title : ""));
    w.line("");
    w.line(format("EN %d", EN));
    std::string money = "Money";
    // Narrowed to float as in the Money entry, then printed with two decimals, so finer fractions
    // are lost.
    for (int e = 1; e <= MAX_EMPIRES; ++e) money += format(" %.2f", static_cast<double>(static_cast<float>(empire_money[e].money_balance)));
    w.line(money);
    w.line(format("Ev %d", game_year));
    w.line(format("Honap %d", game_month));
    w.line(format("Nap %d", game_day));
    w.line(format("Ido %d", GameTime));
    w.line(format("ProgramSebesseg %d", ProgramSebesseg));
    w.line(format("ProgramPlayers %d", ProgramPlayers));
    w.line(format("ProgramMachines %d", ProgramMachines));
    w.line("PlayerKi" + int_list(PlayerKi, 1, MAX_EMPIRES));
    w.line("RandSeed" + int_list(RandomStreams, 1, 20));
    w.line("");
    return w.text;
}

bool write_scenario_file(const char* path, const char* title)
{
    std::string text = scenario_text(title);
    std::string resolved = platform::resolve_path(path);
    // Binary mode keeps the line ends as built; text mode on Windows would put a second carriage
    // return before each line feed.
    std::FILE* f = std::fopen(resolved.c_str(), "wb");
    // A failed open is only logged; scenario_error_text belongs to reading and stays as it was.
    if (!f) {
        sys_log("Cannot write the scenario export %s", path);
        return false;
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return true;
}
