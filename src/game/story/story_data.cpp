// The story data files: fleet templates, story designs and their colours, story planet
// buildings and story values, read at every new game; and the lookups over them.
#include "story/story.h"
#include "story/story_world.h"

#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "base/routines.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

// Reads the story text files into fixed tables and answers lookups over them. A load opens one
// file, cuts it into lines and hands them to that file's parser, which uses a Cursor to split
// tokens and appends to a table with its own count. A parser returns true to go on, also for
// ignored or skipped lines, and false through fail to stop the file with story_data_error set.
// Fleet lines are spread over nine levels, so the gaps between levels are filled once the last
// line is in. Loads append to what is there, so clear_story_data has to come before a reload.
StoryFlottaEntry StoryFlottaData[MAX_StoryFlottaDataMut];
int32_t StoryFlottaDataMut = 0;
StoryDesignEntry StoryDesignData[MAX_StoryDesignDataMut];
int32_t StoryDesignDataMut = 0;
StoryDesignColorEntry StoryDesignColorData[MAX_StoryDesignColorDataMut];
int32_t StoryDesignColorDataMut = 0;
StoryBuildingEntry StoryBuildingData[MAX_StoryBuildingDataMut];
int32_t StoryBuildingDataMut = 0;
StoryIdValue StoryValueData[MAX_StoryValueDataMut];
int32_t StoryValueDataMut = 0;
// The next automatic design id. Ids from STORY_DESIGN_FIRST_ID up to one below this have been
// handed out, and that is the range pick_random_story_design draws from.
int32_t StoryDesignElsoTerv = STORY_DESIGN_FIRST_ID;
// The level, 1 to 9, that fleet lines are being read for. A "level" line changes it, and it stays
// in force for the lines that follow.
int32_t akt_flotta_level = 1;
std::string story_data_error;

namespace {

struct Keyword {
    const char* name;
    // Must not be 0, because keyword_number returns 0 for an unknown word.
    int number;
};
// DesignStrKonv: the fleet lines' design slots, and the design lines' hull classes.
const Keyword FLEET_KEYWORDS[] = {{"FIGHTER", 2},      {"FIGHTER1", 2},     {"FIGHTER2", 11}, {"FIGHTER3", 12},
                                  {"FIGHTER4", 13},    {"DESTROYER", 3},    {"COLONIZATION", 4},
                                  {"SZALLITO", 8}};
// log_story_design also searches this table, by number, so each number should keep a single
// keyword.
const Keyword DESIGN_KEYWORDS[] = {
    {"Fighter1", 1},   {"Fighter2", 2},      {"Fighter3", 3},   {"Fighter4", 4},   {"Destroyer", 5},
    {"HDestroyer", 6}, {"Corvette", 7},      {"HCorvette", 8},  {"Cruiser", 9},    {"HCruiser", 10},
    {"Battleship", 11}, {"Transport", 12},   {"Colonization", 13}, {"Terraformer", 14}, {"Base1", 15},
    {"Base2", 16},     {"Base3", 17},        {"Base4", 18},     {"Tank1", 19},     {"Tank2", 20},
    {"Tank3", 21},     {"Tank4", 22},        {"Tank5", 23}};

// Where the line being read comes from, for the error text.
const char* reading_file = "";
int reading_line = 0;

bool equal_nocase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts to unsigned char are needed since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <size_t N>
int keyword_number(const Keyword (&list)[N], std::string_view word)
{
    for (const Keyword& k : list)
        if (equal_nocase(k.name, word)) return k.number;
    return 0;
}

// Stops the file: parsers pass this false on, and parse_lines reads no further line.
bool fail(const std::string& text)
{
    // The first error is kept and later ones do not replace it; the log line repeats the kept
    // text.
    if (story_data_error.empty())
        story_data_error = text + " (" + reading_file + ", line " + std::to_string(reading_line) + ")";
    log_print(5, "%s", story_data_error.c_str());
    return false;
}

bool assertion(const char* expression)
{
    return fail(std::string("Assertion failed in story data (") + expression + ")");
}

// A line refused for a value outside its table: logged, and the file goes on.
bool reject(const char* why, long long value)
{
    log_print(5, "Story data line skipped (%s, line %d): %s %lld", reading_file, reading_line, why, value);
    return true;
}

bool separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The line being cut into tokens.
struct Cursor {
    // A view, not a copy: the text has to outlive the cursor, and so do the tokens cut from it.
    std::string_view s;
    void skip_separators()
    {
        while (!s.empty() && separator(s.front())) s.remove_prefix(1);
    }
    bool empty() const { return s.empty(); }
    // Runs of blanks, tabs and commas count as one separator, so there are no empty fields between
    // two commas. At the end of the line the token is empty, which number_of reads as 0.
    std::string_view token()
    {
        skip_separators();
        size_t n = 0;
        while (n < s.size() && !separator(s[n])) ++n;
        std::string_view t = s.substr(0, n);
        s.remove_prefix(n);
        return t;
    }
    // What remains after the separators; empty when nothing does.
    bool more()
    {
        skip_separators();
        return !s.empty();
    }
};

// The C library's atoi over a view: white space, a sign, digits.
long long number_of(std::string_view t)
{
    size_t i = 0;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    long long v = 0;
    // The cap at 2^40 is applied after every digit, so a very long number cannot overflow; int_of
    // then brings it into the int range. Reading stops at the first character that is no digit, so
    // "12/3" gives 12.
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) v = std::min(v * 10 + (t[i] - '0'), 1LL << 40);
    return negative ? -v : v;
}

// The lower limit is -2147483647 rather than the smallest int, so the result can be negated
// without overflow.
int32_t int_of(std::string_view t) { return static_cast<int32_t>(std::clamp(number_of(t), -2147483647LL, 2147483647LL)); }

// A selector token: a key, or a condition story, a slash and a key.
void selector(std::string_view t, int32_t& condition, int32_t& key)
{
    size_t slash = t.find('/');
    if (slash == std::string_view::npos) {
        condition = 0;
        key = int_of(t);
        return;
    }
    condition = int_of(t.substr(0, slash));
    // "12/345" gives condition 12 and key 345, and a plain "345" gives condition 0. With a 0
    // before the slash the key becomes 0 as well, which makes the callers ignore the line.
    key = condition == 0 ? 0 : int_of(t.substr(slash + 1));
}

// The design token of a fleet line; false with the error set when it names nothing.
bool fleet_design(std::string_view t, int32_t& design, bool& rejected)
{
    rejected = false;
    // A number is taken as it stands, and a negative one names a design slot: -3 is slot 3, the
    // same value that the keyword DESTROYER gives below. A word reads as 0 and goes on to the
    // keywords.
    if (int32_t n = int_of(t); n != 0) {
        design = n;
        // reject returns true, which here sets the flag: the caller skips this line only, while a
        // false from this method ends the whole file.
        if (n < 0 && -static_cast<long long>(n) > DESIGN_QUOTA) rejected = reject("design slot", -static_cast<long long>(n));
        return true;
    }
    if (int n = keyword_number(FLEET_KEYWORDS, t)) {
        design = -n;
        return true;
    }
    if (t.size() >= 7 && equal_nocase(t.substr(0, 7), "HOSHAJO")) {
        std::string rest(t.substr(7));
        // number_of skips white space but stops at a bracket, so brackets become blanks:
        // "HOSHAJO(3)" leaves " 3 ", read as 3 and stored as 3 - 8 = -5.
        for (char& c : rest)
            if (c == '(' || c == ')' || c == '+') c = ' ';
        long long n = number_of(rest);
        // Eight special ships: design slots 7 down to 0.
        if (n >= 1 && n <= 8) {
            design = static_cast<int32_t>(n - 8);
            return true;
        }
        // A number above 8 costs only this line. A missing, zero or negative number falls through
        // to the error below.
        if (n > 0) {
            rejected = reject("HOSHAJO number", n);
            return true;
        }
    }
    return fail("Error in fleet text file: " + std::string(t));
}

// The line must not be empty, and the view points into the caller's string. The callers test the
// first letter before they come here.
std::string_view strip_letter(const std::string& line) { return std::string_view(line).substr(1); }

// Declared ahead because parse_story_fleet_line, which also accepts colour and design lines, comes
// before the definitions.
bool colour_line(std::string_view s);
bool design_line(std::string_view s);

} // namespace

// Only the counts go back to 0; the old entries stay in memory but lie beyond the counts. Without
// this, reading the same fleet file again would find its cells already filled and fail.
void clear_story_data()
{
    StoryFlottaDataMut = StoryDesignDataMut = StoryDesignColorDataMut = StoryBuildingDataMut = StoryValueDataMut = 0;
    StoryDesignElsoTerv = STORY_DESIGN_FIRST_ID;
    akt_flotta_level = 1;
}

// Handles four kinds of line: "level" sets the level, a leading D or C passes the rest on as a
// design or a colour, and anything else is a fleet row of selector, design and four numbers.
bool parse_story_fleet_line(const std::string& line)
{
    if (line.size() >= 5 && equal_nocase(std::string_view(line).substr(0, 5), "level")) {
        akt_flotta_level = int_of(std::string_view(line).substr(5));
        if (akt_flotta_level < 1 || akt_flotta_level > 9) {
            // Put back to 1 before failing, so the level stays usable as an index into db.
            akt_flotta_level = 1;
            return assertion("akt_flotta_level>=1 && akt_flotta_level<=9");
        }
        return true;
    }
    if (!line.empty() && (line[0] == 'D' || line[0] == 'd')) return design_line(strip_letter(line));
    if (!line.empty() && (line[0] == 'C' || line[0] == 'c')) return colour_line(strip_letter(line));
    Cursor c{line};
    int32_t condition = 0, key = 0;
    selector(c.token(), condition, key);
    // Blank lines and remarks end here, since text that does not start with a number gives key 0.
    // A key with nothing after it is ignored too.
    if (key == 0 || !c.more()) return true;
    int32_t design = 0;
    bool rejected = false;
    if (!fleet_design(c.token(), design, rejected)) return false;
    if (rejected) return true;
    int entry = 0;
    // Rows with the same condition, key and design under different levels share one entry, each
    // filling its own level column.
    while (entry < StoryFlottaDataMut && !(StoryFlottaData[entry].condition == condition &&
                                           StoryFlottaData[entry].key == key && StoryFlottaData[entry].design == design))
        ++entry;
    if (entry == StoryFlottaDataMut) {
        // The + 1 keeps the last slot of the array unused: a table of 10 would hold 9 entries. The
        // other tables are checked the same way.
        if (StoryFlottaDataMut + 1 >= MAX_StoryFlottaDataMut)
            return assertion("StoryFlottaDataMut<MAX_StoryFlottaDataMut");
        StoryFlottaEntry& e = StoryFlottaData[StoryFlottaDataMut++];
        e.condition = condition;
        e.key = key;
        e.design = design;
        // 36 cells are four rows of nine levels. -1 marks a cell the file has not given, which
        // both the duplicate check and the filling of gaps rely on.
        std::fill(&e.db[0][0], &e.db[0][0] + 36, int16_t{-1});
    }
    StoryFlottaEntry& e = StoryFlottaData[entry];
    for (int l = 0; l < 4; ++l) {
        int16_t& cell = e.db[l][akt_flotta_level - 1];
        // A second row for the same entry and level is an error, not an overwrite.
        if (cell != -1) return assertion("StoryFlottaData[elozo].db[l][akt_flotta_level-1]==-1");
        // Kept within int16_t. Any negative number becomes -1 and so counts as not given.
        cell = static_cast<int16_t>(std::clamp(number_of(c.token()), -1LL, 32767LL));
        // The first three numbers must each be followed by another, so a row with fewer than four
        // fails.
        if (l < 3 && !c.more()) return assertion("l==3 || s.GetLength()");
    }
    return true;
}

// Run once after the last line, when all levels the file gives are known. Afterwards no cell is
// -1, so a further row for an existing entry would be refused as a duplicate.
bool fill_story_fleet_levels()
{
    for (int i = 0; i < StoryFlottaDataMut; ++i) {
        for (auto& column : StoryFlottaData[i].db) {
            int lo = 0;
            while (lo < 9 && column[lo] < 0) ++lo;
            // A row without a number at any level has nothing to fill from, and the load fails.
            if (lo >= 9) return assertion("r<9");
            int hi = 8;
            while (hi >= 0 && column[hi] < 0) --hi;
            if (hi < 0) return assertion("r>=0");
            // The lowest given level is copied down to level 1 and the highest up to level 9. This
            // also guarantees that the searches for a and b below find a value before leaving the
            // array.
            column[0] = column[lo];
            column[8] = column[hi];
            // Every gap lies between the levels the file gave, never between filled ones: the
            // truncation of one filled level must not move the next.
            int16_t given[9];
            std::copy(std::begin(column), std::end(column), given);
            for (int d = 1; d < 8; ++d) {
                if (given[d] >= 0) continue;
                int a = d - 1, b = d + 1;
                while (given[a] < 0) --a;
                while (given[b] < 0) ++b;
                // Linear between the nearest given levels, cut to a whole number. With 10 at level
                // 1 and 20 at level 5, level 2 gets (10 * 3 + 20 * 1) / 4 = 12 and level 3 gets
                // 15.
                column[d] = static_cast<int16_t>((given[a] * (b - d) + given[b] * (d - a)) / (b - a));
            }
        }
    }
    return true;
}

namespace {

// Reads an optional id, the quoted name, II or NN, the owner, the hull and then invention/count
// pairs. The entry is built in a local and appended at the end, so a refused line leaves no
// half-filled design.
bool design_line(std::string_view text)
{
    Cursor c{text};
    c.skip_separators();
    int32_t id = 0;
    if (!c.empty() && std::isdigit(static_cast<unsigned char>(c.s.front()))) {
        id = int_of(c.token());
        c.skip_separators();
    } else if (!c.empty() && c.s.front() == '"') {
        // A line that starts with the quote takes the next automatic id. The id is used up even if
        // the line is refused further down.
        id = StoryDesignElsoTerv++;
    }
    // A line that starts with neither a digit nor a quote is passed over as a remark, as is one
    // with id 0 or an id alone.
    if (id == 0 || c.empty()) return true;
    std::string_view s = c.s;
    if (s.empty() || s[0] != '"') return assertion("s.GetLength() && s[0]=='\\\"'");
    size_t close = s.find('"', 1);
    if (close == std::string_view::npos) return assertion("i>=1 && i<s.GetLength() && s[i]=='\\\"'");
    std::string_view name = s.substr(1, close - 1);
    if (name.size() > 20) return assertion("sr.GetLength()<=20");
    c.s = s.substr(close + 1);
    c.skip_separators();
    if (c.s.size() <= 2) return assertion("s.GetLength()>2");
    int visible;
    if (equal_nocase(c.s.substr(0, 2), "II"))
        visible = 1;
    else if (equal_nocase(c.s.substr(0, 2), "NN"))
        visible = 0;
    else
        return assertion("0");
    c.s.remove_prefix(2);
    StoryDesignEntry d{};
    d.id = id;
    std::memcpy(d.name, name.data(), name.size());
    d.visible = visible;
    d.original_owner = int_of(c.token());
    std::string_view hull = c.token();
    d.hull = int_of(hull);
    // The hull may be a number or a keyword: "Cruiser" reads as 0 and is then looked up as 9.
    if (d.hull == 0) d.hull = keyword_number(DESIGN_KEYWORDS, hull);
    if (d.hull == 0) return assertion("DesignStrKonv[r].name");
    while (c.more()) {
        // Counted up before use, so the equipment lies at indexes 1 to hanypod and index 0 stays
        // unused. The limit is tested before anything is written to the arrays.
        if (++d.hanypod > MAXHANYPOD) return assertion("StoryDesignData[StoryDesignDataMut].hanypod<=MAXHANYPOD");
        size_t slash = c.s.find('/');
        if (slash == std::string_view::npos) return assertion("i<s.GetLength() && s[i]=='/'");
        int32_t invention = int_of(c.s.substr(0, slash));
        c.s.remove_prefix(slash + 1);
        int32_t count = int_of(c.token());
        // Out-of-range equipment drops the whole design but not the file, unlike the syntax errors
        // above.
        if (invention < 1 || invention > INVENTIONS) return reject("design invention", invention);
        if (count < 0 || count > 255) return reject("design equipment count", count);
        d.invention[d.hanypod] = invention;
        d.count[d.hanypod] = count;
    }
    if (StoryDesignDataMut + 1 >= MAX_StoryDesignDataMut)
        return assertion("StoryDesignDataMut<MAX_StoryDesignDataMut");
    StoryDesignData[StoryDesignDataMut++] = d;
    return true;
}

bool colour_line(std::string_view text)
{
    // The id must be the very first character; blanks before it make the line a remark.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return true;
    Cursor c{text};
    StoryDesignColorEntry e{};
    e.id = int_of(c.token());
    // A channel beyond a byte would spill into its neighbour in the packed 0xRRGGBB colour.
    auto channel = [&c] { return static_cast<int32_t>(std::clamp(number_of(c.token()), 0LL, 255LL)); };
    // Each call moves the cursor on, so the order of these three lines is the order of the
    // channels in the file. A missing channel reads as 0.
    e.red = channel();
    e.green = channel();
    e.blue = channel();
    if (StoryDesignColorDataMut + 1 >= MAX_StoryDesignColorDataMut)
        return assertion("StoryDesignColorDataMut<MAX_StoryDesignColorDataMut");
    StoryDesignColorData[StoryDesignColorDataMut++] = e;
    return true;
}

} // namespace

// Here a design line carries no leading letter; only colour lines are marked, with a C.
bool parse_story_design_line(const std::string& line)
{
    if (!line.empty() && (line[0] == 'C' || line[0] == 'c')) return colour_line(strip_letter(line));
    return design_line(line);
}

bool parse_story_design_color_line(const std::string& line) { return colour_line(line); }

bool parse_story_building_line(const std::string& line)
{
    Cursor c{line};
    StoryBuildingEntry e{};
    selector(c.token(), e.condition, e.planet_id);
    if (e.planet_id == 0 || !c.more()) return true;
    e.type = int_of(c.token());
    // A missing or zero type is an error that ends the file, while a missing damage simply reads
    // as 0.
    if (e.type == 0) return assertion("r");
    e.damage = int_of(c.token());
    if (StoryBuildingDataMut + 1 >= MAX_StoryBuildingDataMut)
        return assertion("StoryBuildingDataMut<MAX_StoryBuildingDataMut");
    StoryBuildingData[StoryBuildingDataMut++] = e;
    return true;
}

bool parse_story_value_line(const std::string& line)
{
    Cursor c{line};
    int32_t key = int_of(c.token());
    if (key == 0 || !c.more()) return true;
    if (StoryValueDataMut + 1 >= MAX_StoryValueDataMut) return assertion("StoryValueDataMut<MAX_StoryValueDataMut");
    // A key given twice is stored twice, and get_story_value_scaled uses the first.
    StoryValueData[StoryValueDataMut++] = {key, int_of(c.token())};
    return true;
}

namespace {

using LineParser = bool (*)(const std::string&);

// Every line of the text, a carriage return (and a line feed after it) ending each.
bool parse_lines(const char* file, std::string_view text, LineParser parse)
{
    // Only the pointer is kept for later error texts, so the name must outlive the reading; string
    // literals do.
    reading_file = file;
    reading_line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\r', pos);
        if (end == std::string_view::npos) end = text.size();
        ++reading_line;
        if (!parse(std::string(text.substr(pos, end - pos)))) return false;
        pos = end < text.size() ? end + 1 : end;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return true;
}

bool read_fleet_text(const char* file, std::string_view text)
{
    // Rows ahead of the first "level" line belong to level 1, whatever an earlier reading left
    // behind.
    akt_flotta_level = 1;
    reading_file = file;
    reading_line = 0;
    if (Nehezseg < 1 || Nehezseg > 4) return assertion("1<=Nehezseg && 4>=Nehezseg");
    if (!parse_lines(file, text, parse_story_fleet_line)) return false;
    // The gaps are filled after the last line, so an error there is reported as one line past the
    // end of the file.
    ++reading_line;
    return fill_story_fleet_levels();
}

// The short name selects the parser, and the longer one goes into error texts. An unknown name
// returns false without setting an error text.
bool read_text(const char* file, std::string_view text)
{
    std::string_view name(file);
    if (name == "fleet.txt") return read_fleet_text("text/fleet.txt", text);
    if (name == "values.txt") return parse_lines("text/values.txt", text, parse_story_value_line);
    if (name == "building.txt") return parse_lines("text/building.txt", text, parse_story_building_line);
    if (name == "designs.txt") return parse_lines("text/designs.txt", text, parse_story_design_line);
    return false;
}

bool load_file(const char* name)
{
    DataFile fd;
    std::string path = std::string("text\\") + name;
    if (!open_data_file(path, fd, 0)) {
        reading_file = "";
        reading_line = 0;
        // Replaces an earlier error, unlike fail, and names no line because none was read.
        story_data_error = std::string("Unable to load from file:text/") + name;
        log_print(5, "%s", story_data_error.c_str());
        return false;
    }
    // The view looks into fd's buffer, so the parsing has to finish while fd is alive. A negative
    // size is read as an empty file.
    std::string_view text(reinterpret_cast<const char*>(fd.data.get()), static_cast<size_t>(std::max(fd.size, 0)));
    return read_text(name, text);
}

} // namespace

bool read_story_data_text(const char* file, const std::string& text) { return read_text(file, text); }

bool load_story_fleets() { return load_file("fleet.txt"); }
bool load_story_values() { return load_file("values.txt"); }
bool load_story_buildings() { return load_file("building.txt"); }
bool load_story_designs() { return load_file("designs.txt"); }

// ---- lookups ----------------------------------------------------------------------------------

int empire_level_by_planets()
{
    static const int thresholds[] = {2, 4, 6, 9, 12, 15, 19, 24};
    // The story's player, the same on every machine of a network game.
    const int e = story_empire();
    int n = empire_in_range(e) ? BirodalomHanyBolygo[e] : 0;
    int level = 1;
    // One level for each threshold reached, giving 1 to 9: 10 planets pass 2, 4, 6 and 9, so the
    // level is 5. An empire out of range counts as having no planets.
    for (int t : thresholds)
        if (n >= t) ++level;
    return level;
}

int get_story_value_scaled(int32_t key)
{
    for (int i = 0; i < StoryValueDataMut; ++i) {
        if (StoryValueData[i].id != key) continue;
        // Indexed by Nehezseg 1 to 4: a value of 100 becomes 200 at 1 and stays 100 at 4.
        static const float factors[] = {2.0f, 1.3f, 1.3f, 1.0f};
        float factor = Nehezseg >= 1 && Nehezseg <= 4 ? factors[Nehezseg - 1] : 1.0f;
        // The product is kept wider than a float, so 10 at 1.3 gives 12.99... and 12; a value
        // from the file too large for the scale stops at the int range.
        double scaled = static_cast<double>(static_cast<float>(StoryValueData[i].value)) * factor;
        return static_cast<int>(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
    }
    story_error("Value not found: %d", key);
    // An unknown key is logged and yields 10, unscaled, so the caller cannot tell it from a real
    // value.
    return 10;
}

int32_t get_story_design_color(int32_t id)
{
    for (int i = 0; i < StoryDesignColorDataMut; ++i) {
        const StoryDesignColorEntry& e = StoryDesignColorData[i];
        // Packs red, green and blue into one number: 1, 2, 3 gives 65536 + 512 + 3 = 66051. An
        // unknown id returns 0, the same as black.
        if (e.id == id) return e.red * 65536 + e.green * 256 + e.blue;
    }
    return 0;
}

// Changes only the first entry with this id; an id without an entry is ignored and none is added.
void set_story_design_color(int32_t id, int red, int green, int blue)
{
    for (int i = 0; i < StoryDesignColorDataMut; ++i) {
        StoryDesignColorEntry& e = StoryDesignColorData[i];
        if (e.id != id) continue;
        e.red = std::clamp(red, 0, 255);
        e.green = std::clamp(green, 0, 255);
        e.blue = std::clamp(blue, 0, 255);
        return;
    }
}

int pick_random_story_design(int* hull)
{
    if (hull) *hull = 0;
    // Without automatic ids there is nothing to draw from.
    if (StoryDesignElsoTerv <= STORY_DESIGN_FIRST_ID) {
        story_error("No story design with an automatic id to pick");
        return 0;
    }
    // The draw covers every automatic id handed out, both ends included. An id whose line was
    // refused has no entry, and then the result is 0 with *hull left at 0.
    int id = RANDOM_RANGE_LOGGED(11, STORY_DESIGN_FIRST_ID, StoryDesignElsoTerv - 1);
    for (int i = 0; i < StoryDesignDataMut; ++i)
        if (StoryDesignData[i].id == id) {
            if (hull) *hull = StoryDesignData[i].hull;
            return id;
        }
    return 0;
}

// Writes a design in the layout that design_line reads, starting with the quoted name, so that it
// would get an automatic id. A bad empire or slot, or a hull without a keyword, logs nothing.
void log_story_design(int empire, int slot)
{
    if (!empire_in_range(empire) || !Tervek[empire] || slot < 1 || slot > DesignCount[empire]) return;
    const TervTipus& t = Tervek[empire][slot];
    const char* keyword = nullptr;
    for (const Keyword& k : DESIGN_KEYWORDS)
        if (k.number == t.tAlap) keyword = k.name;
    if (!keyword) return;
    // One byte longer than the field and zeroed, so a name that fills tNev still ends in a zero.
    char name[sizeof t.tNev + 1] = {};
    std::memcpy(name, t.tNev, sizeof t.tNev);
    std::string text = "\"" + std::string(name) + "\", NN, " + std::to_string(t.tEredetiTulaj) + ", " + keyword;
    for (int k = 1; k <= std::min<int>(t.tHanyPod, MAXHANYPOD); ++k)
        text += ", " + std::to_string(t.tPodTalalmany[k]) + "/" + std::to_string(t.tPodDarab[k]);
    log_print(5, "%s", text.c_str());
}
