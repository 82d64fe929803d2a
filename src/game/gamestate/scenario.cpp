// Scenario keyword reader: line clean-up, keyword matching, value readers, the game-wide
// keywords, the record keywords and the finishing steps.
#include "gamestate/scenario.h"

#include "audio/soundenginemain.h"
#include "colony/colony.h"
#include "colony/design.h"
#include "colony/research_screen.h"
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/growable.h"
#include "gamestate/invention_table.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "gamestate/scenario_fields.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "platform/compiler.h"
#include "base/vocab.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/random.h"
#include "net/lobby.h"
#include "platform/fs.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "story/story.h"

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns keyword lines of text into the game's global tables, and writes those tables back as text
// of the same form. read_scenario_text cuts the data into lines, cleans each, looks it up first
// among the keywords and then among the record fields, and hands the remainder to a handler that
// reads its values. A record keyword opens a planet, fleet, design or the like, and the field
// lines after it fill the one opened last, so line order matters. That position is kept partly in
// Reader and partly in global counts such as HanyBolygo. A failed check throws, which becomes
// scenario_error_text and a false result.
std::string scenario_error_text;

namespace {

// White space and digits as the C library has them for 0..127; higher bytes are neither.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Changes A to Z alone and leaves other bytes as they are, so matching does not depend on the
// locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Commas count as white space between values, so "10.00, 20.00 3" and "10.00 20.00 3" read alike.
void skip_separators(std::string_view& line)
{
    size_t i = 0;
    while (i < line.size() && (is_blank(line[i]) || line[i] == ',')) ++i;
    line.remove_prefix(i);
}

// A minus or dot counts anywhere in the run, not just at its start. The run "1-2" is three
// characters long: convert_int takes 1 from it, and the caller then drops all three. A plus sign
// is not part of a run, so "+5" gives 0 here.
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
    // A lone "-" passes through the loop without digits and yields 0.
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
    // The magnitude 2^63 fits the signed type with a minus only, hence the limit that is one
    // higher for negative numbers. The negation is done on the unsigned value, because negating
    // 2^63 as a signed number would overflow.
    int64_t v;
    if (saturated || magnitude > static_cast<uint64_t>(INT64_MAX) + (negative ? 1u : 0u))
        v = negative ? INT64_MIN : INT64_MAX;
    else
        v = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    // The cut to 32 bits goes through unsigned types: 4294967301, which is 2^32 + 5, gives 5,
    // while INT64_MAX gives -1 and INT64_MIN gives 0.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

} // namespace

bool read_int_value(std::string_view& line, int32_t& value, int32_t def)
{
    skip_separators(line);
    size_t n = count_number_run(line, false);
    if (n == 0) {
        value = def;
        return false;
    }
    value = convert_int(line.substr(0, n));
    line.remove_prefix(n);
    return true;
}

// Reads through read_int_value and keeps the low 16 bits: 70000 becomes 70000 - 65536 = 4464. The
// default passes through the same variable, so it is stored when the number is missing.
bool read_short_value(std::string_view& line, int16_t& value, int16_t def)
{
    int32_t v = 0;
    bool ok = read_int_value(line, v, def);
    value = static_cast<int16_t>(v);
    return ok;
}

// The counterpart of read_int_value with dots allowed. Exponents are not part of the run: "1e5"
// gives 1 and leaves "e5" on the line.
bool read_float_value(std::string_view& line, float& value, float def)
{
    skip_separators(line);
    size_t n = count_number_run(line, true);
    if (n == 0) {
        value = def;
        return false;
    }
    // strtod needs a terminated string and a string_view has no terminator, so the run is copied
    // first.
    std::string run(line.substr(0, n));
    // A run of digits can exceed what a float holds: keep the largest one instead.
    double v = std::strtod(run.c_str(), nullptr);
    // The clamp happens while the value is still a double, because converting a double beyond the
    // float range is undefined.
    value = static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    line.remove_prefix(n);
    return true;
}

namespace {

// Carries the finished message from the point of failure up to read_scenario_text, which catches
// it. Handlers therefore need no error result of their own.
struct ScenarioFailure {
    std::string message;
};

// One call's state.
struct Reader {
    // When set, lines marked Modes::full are skipped, and reset_before_reading leaves spies,
    // design counts and relations as they were.
    bool map_only = false;
    int line_number = 0;
    // Set by a "tervredesign" line wherever it stands in the file; finish_reading acts on it once
    // the designs have been read.
    bool redesign = false;
    int building = 0;                   // of planet HanyBolygo; 0 none yet
    int invention = 0;                  // 1..192 once a "TALALMANY" line came
    int design_empire = 0, design = 0;  // 0: none yet
    int relation_a = 0, relation_b = 0; // 0: none yet
    int spy_empire = 0, spy = 0;        // 0: none yet
};

// Limits of what a file may add, so that no count outgrows the 16-bit numbers that other
// records keep of fleets, designs and buildings.
constexpr int MAX_SCENARIO_FLEETS = 32000;
constexpr int MAX_SCENARIO_DESIGNS = 32000;
constexpr int MAX_SCENARIO_BUILDINGS = 10000;
// fleet_ships makes one list entry for each ship, so this also bounds the loop that a single line
// can cause.
constexpr int MAX_SHIPS_PER_LINE = 10000;
constexpr int MAX_UNITS_PER_LINE = 10000;
// Units of one design at one place: many lines of the most a line may add stay far from
// the 32-bit count.
constexpr int MAX_UNITS_AT_A_PLACE = 1000000;

// Does not return, so code after a failed check can rely on the value being good. The line number
// comes from the reader, and a message too long for the buffer is cut.
[[noreturn]] void fail(const Reader& r, const char* message)
{
    char text[128];
    std::snprintf(text, sizeof text, "Error in line %d: %s", r.line_number, message);
    throw ScenarioFailure{text};
}

// For optional values: a missing number silently becomes def. Where the caller checks a range
// starting at 1, the default 0 turns a missing number into a range error.
int32_t get_int(std::string_view& line, int32_t def = 0)
{
    int32_t v;
    read_int_value(line, v, def);
    return v;
}

// For values a line cannot do without: a missing number ends the whole reading instead of giving a
// default.
int32_t need_int(const Reader& r, std::string_view& line)
{
    int32_t v;
    if (!read_int_value(line, v, 0)) fail(r, "Insufficent parameter");
    return v;
}

// A missing number reads as 0, as with get_int.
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
    // Each of the n entries is written, so a short line clears the rest instead of keeping their
    // old values. Callers pass first as 1, which leaves entry 0 of the tables untouched.
    for (int i = 0; i < n; ++i) table[first + i] = static_cast<T>(get_int(line));
}

// Works like read_ints, but the numbers may have fractions and are converted to the table's own
// type.
template <class T>
void read_floats(std::string_view& line, T* table, int first, int n)
{
    for (int i = 0; i < n; ++i) table[first + i] = static_cast<T>(get_float(line));
}

// Says when a line counts: "both" is read in either case, "full" is skipped when only the map is
// wanted.
enum class Modes { both, full };

// One entry of the keyword table. The handler gets the text behind the keyword with one separating
// character already removed, and may end the reading through fail.
struct Keyword {
    const char* name;
    Modes modes;
    void (*run)(Reader& r, std::string_view& rest);
};

// Accepts a keyword and drops its values. A line caught here is not tried against the record
// fields, as an unknown one would be.
void ignore_line(Reader&, std::string_view&) {}

// Both ends are allowed. Handlers that add a record pass the count plus one before raising it, so
// a full table is reported with the count unchanged: the message reads "building 10001 outside
// 1..10000".
void check_range(const Reader& r, int v, int lo, int hi, const char* what)
{
    if (v >= lo && v <= hi) return;
    char text[96];
    std::snprintf(text, sizeof text, "%s %d outside %d..%d", what, v, lo, hi);
    fail(r, text);
}

// Like need_int, for numbers with a fraction.
float need_float(const Reader& r, std::string_view& line)
{
    float v;
    if (!read_float_value(line, v, 0.0f)) fail(r, "Insufficent parameter");
    return v;
}

void new_planet(Reader& r, std::string_view&)
{
    // The next number is checked before the counts move, because it indexes the fixed planet
    // tables just below.
    check_range(r, HanyBolygo + 1, 1, MAX_PLANETS, "planet");
    int p = ++HanyBolygo;
    ++HanyBolygo2;
    BuildingCount[p] = BuildingUsed[p] = 0;
    // The cleared record is what lets a file leave out fields that are 0; write_planets relies on
    // this when it skips zero fields.
    std::memset(static_cast<void*>(&Bolygok[p]), 0, sizeof Bolygok[p]);
    // Without this, building fields that come before the planet's first BUILDING line would go to
    // a building number carried over from the planet before.
    r.building = 0;
}

// Adds a building to the planet opened last and makes it the target of the building fields that
// follow.
void new_building(Reader& r, std::string_view&)
{
    if (HanyBolygo == 0) fail(r, "BUILDING before the first planet");
    int p = HanyBolygo;
    check_range(r, BuildingUsed[p] + 1, 1, MAX_SCENARIO_BUILDINGS, "building");
    // Runs before the counts go up, so there is room for the new entry. The table may also not
    // exist yet for this planet, whatever its capacity says.
    if (BuildingUsed[p] >= BuildingCapacity[p] || !Buildings[p])
        grow_table(Buildings[p], BuildingCapacity[p], BuildingCapacity[p] + BUILDING_GROWTH);
    ++BuildingUsed[p];
    // new_planet sets both counts to 0 and they rise together here, so the number checked against
    // BuildingUsed is also the index taken from BuildingCount.
    int b = ++BuildingCount[p];
    std::memset(static_cast<void*>(&Buildings[p][b]), 0, sizeof(SurfaceBuilding));
    Buildings[p][b].planet = static_cast<uint8_t>(p);
    r.building = b;
}

// Inventions are numbered by the order of their lines; whatever follows the keyword is not read.
// The n-th TALALMANY line therefore fills entry n, and leaving one out would shift those after it.
void new_invention(Reader& r, std::string_view&)
{
    check_range(r, r.invention + 1, 1, INVENTIONS, "invention");
    ++r.invention;
}

// Appends a design to the empire named on the line. reset_before_reading sets each count to 40, so
// an empire's first TERV line becomes design 41 and its second 42.
void new_design(Reader& r, std::string_view& l)
{
    int e = get_int(l);
    check_range(r, e, 1, MAX_EMPIRES, "design empire");
    check_range(r, DesignCount[e] + 1, 1, MAX_SCENARIO_DESIGNS, "design");
    // The count rises before the call because grow_design_arrays is given no size and no empire.
    ++DesignCount[e];
    grow_design_arrays();
    r.design_empire = e;
    r.design = DesignCount[e];
}

// Must run before FleetCount is raised: the count is the last index in use, and the new fleet goes
// one past it. Pointers into Flottak should be taken after this call, since the table may be
// replaced.
void make_fleet_room()
{
    if (!Flottak) reset_fleet_tables();
    if (FleetCount >= FleetCapacity) grow_table(Flottak, FleetCapacity, FleetCapacity + FLEET_GROWTH);
}

void new_fleet(Reader& r, std::string_view& l)
{
    // By the time the next Fleet line comes, the previous fleet's lines have been read, so its
    // ships can be checked. Free slots, wormholes and meteors may be without ships.
    if (FleetCount >= 1) {
        const FleetRecord& last = Flottak[FleetCount];
        if (last.fTulaj != FLEET_FREE && last.fShips == 0 && !(last.display_flags & (fWormhole | fMeteor)))
            fail(r, "Last fleet empty");
    }
    // The values and both limits are checked before anything is changed, so a bad line does not
    // leave a half-made fleet or a wrong count in FleetsPerEmpire. Owner 0 is allowed.
    float x = need_float(r, l);
    float y = need_float(r, l);
    int owner = need_int(r, l);
    check_range(r, owner, 0, MAX_EMPIRES, "fleet owner");
    check_range(r, FleetCount + 1, 1, MAX_SCENARIO_FLEETS, "fleet");
    make_fleet_room();
    ++FleetsPerEmpire[owner];
    FleetRecord& f = Flottak[++FleetCount];
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    f.fTulaj = static_cast<uint8_t>(owner);
    f.fX = x;
    f.fY = y;
    // Default name, at most 20 characters, replaced if a name field follows. write_fleets leaves
    // out names equal to this one, so the two places must agree on the length.
    std::strncpy(f.fNev, fleet_word.c_str(), 20);
}

// Takes up a fleet number without a fleet. Fleets are numbered by line order, so these lines keep
// the numbers of later fleets the same as when they were written.
void new_dummy_fleet(Reader& r, std::string_view&)
{
    check_range(r, FleetCount + 1, 1, MAX_SCENARIO_FLEETS, "fleet");
    make_fleet_room();
    Flottak[++FleetCount].fTulaj = FLEET_FREE;
}

// Adds ships to the fleet opened last. The count may be missing: "fShip 12" adds one ship of
// design 12. The design is required even where the line then has no effect because no fleet
// exists.
void fleet_ships(Reader& r, std::string_view& l)
{
    int design = need_int(r, l);
    int count = get_int(l, 1);
    if (FleetCount < 1) return;
    check_range(r, count, 0, MAX_SHIPS_PER_LINE, "ship count");
    // For owner 9 the number 43 is entered as 8; the change has to come before the loop that makes
    // the entries.
    if (Flottak[FleetCount].fTulaj == 9 && design == 43) design = 8;
    // A result of 0 from add_ship_entry is taken as a full list and ends the reading; ships
    // entered before that stay in the list.
    for (int i = 0; i < count; ++i)
        if (add_ship_entry(FleetCount, design) == 0) fail(r, "ship list full");
}

// A unit line's count: within what a line may add, and within what the place may hold of
// the design with it.
void add_units_from_line(Reader& r, int place, int design, int count)
{
    // The line's own count is checked first, which rules out negative numbers and keeps the sum in
    // the next check from growing by more than 10000.
    check_range(r, count, 0, MAX_UNITS_PER_LINE, "unit count");
    check_range(r, units_at_place(place, design) + count, 0, MAX_UNITS_AT_A_PLACE, "units at one place");
    TankNew(place, design, count);
}

// Units in a fleet use the positive fleet number as their place; planet_units uses negative
// numbers, so both share one unit list.
void fleet_units(Reader& r, std::string_view& l)
{
    int design = need_int(r, l);
    int count = get_int(l, 1);
    if (FleetCount >= 1) add_units_from_line(r, FleetCount, design, count);
}

// The place of a planet's units is the negated planet number: units on planet 5 are stored at -5.
// write_planets looks for the same sign.
void planet_units(Reader& r, std::string_view& l)
{
    int design = need_int(r, l);
    int count = get_int(l, 1);
    if (HanyBolygo >= 1) add_units_from_line(r, -HanyBolygo, design, count);
}

// Opens the empire's next spy slot and makes it the target of the spy fields.
void new_spy(Reader& r, std::string_view& l)
{
    int e = get_int(l);
    check_range(r, e, 1, MAX_PLAYER_EMPIRES, "spy empire");
    check_range(r, spy_slot_count[e] + 1, 1, SPY_SLOTS, "spy");
    int s = ++spy_slot_count[e];
    // The slot starts from a default record, so nothing of a spy read earlier remains in fields
    // the file leaves out.
    spy_table[e][s] = KemTipus{};
    r.spy_empire = e;
    r.spy = s;
}

// Selects an existing entry instead of adding one. The pair has a direction: "1 2" and "2 1" are
// different records. Fields not named keep the values set by reset_before_reading.
void new_relation(Reader& r, std::string_view& l)
{
    int a = get_int(l);
    int b = get_int(l);
    check_range(r, a, 1, MAX_EMPIRES, "relation row");
    check_range(r, b, 1, MAX_EMPIRES, "relation column");
    r.relation_a = a;
    r.relation_b = b;
}

// One reader for four invention lines, chosen by the number in the keyword table. Rows before the
// first TALALMANY line are ignored, as there is no record to fill.
void invention_row(Reader& r, std::string_view& l, int what)
{
    if (r.invention == 0) return;
    InventionRecord& inv = Talalmanyok[r.invention];
    if (what == 0) read_ints(l, inv.rProjectAllapot, 1, MAX_EMPIRES);
    if (what == 1) read_ints(l, inv.rKutatasAktIdo, 1, MAX_EMPIRES);
    if (what == 2) read_ints(l, inv.rNeededNullazva, 1, MAX_EMPIRES);
    if (what == 3) {
        int row = get_int(l);
        check_range(r, row, 1, MAX_PLAYER_EMPIRES, "espionage row");
        // The table is flat with nine entries to a row: the third value of row 2 lands at 2 * 9 +
        // 3 = 21. finish_reading and write_inventions use the same layout.
        read_ints(l, inv.rKemkedeshezIsmeri + row * 9, 1, MAX_PLAYER_EMPIRES);
    }
}

// A field keyword of a record kind: which table, and the record it fills now (null: none).
struct FieldKind {
    const ScenarioField* fields;
    // Held as a pointer, so the count is read at the time of a lookup and not when this table is
    // built.
    const int* count;
    Modes modes;
    // Asked again for each field line, because adding records may replace the tables and would
    // leave a stored pointer stale.
    void* (*record)(const Reader& r);
};

// find_field takes the first match, so a key shared by two kinds would go to the kind listed
// earlier. Each function returns null until its first record is open, and apply_field then drops
// the line.
const FieldKind field_kinds[] = {
    {planet_fields, &planet_field_count, Modes::both,
     [](const Reader&) -> void* { return HanyBolygo >= 1 ? &Bolygok[HanyBolygo] : nullptr; }},
    {building_fields, &building_field_count, Modes::both,
     [](const Reader& r) -> void* {
         return HanyBolygo >= 1 && r.building >= 1 ? &Buildings[HanyBolygo][r.building] : nullptr;
     }},
    {fleet_fields, &fleet_field_count, Modes::full,
     [](const Reader&) -> void* { return FleetCount >= 1 ? &Flottak[FleetCount] : nullptr; }},
    {design_fields, &design_field_count, Modes::full,
     [](const Reader& r) -> void* { return r.design >= 1 ? &Tervek[r.design_empire][r.design] : nullptr; }},
    {spy_fields, &spy_field_count, Modes::full,
     [](const Reader& r) -> void* { return r.spy >= 1 ? &spy_table[r.spy_empire][r.spy] : nullptr; }},
    {relation_fields, &relation_field_count, Modes::full,
     [](const Reader& r) -> void* { return r.relation_a >= 1 ? &Viszony[r.relation_a][r.relation_b] : nullptr; }},
};

// Writes the values of one field line into the current record. Numbers missing from the line are
// stored as 0, so a short line overwrites the entire field.
void apply_field(const Reader& r, const FieldKind& kind, const ScenarioField& f, std::string_view& l)
{
    void* record = kind.record(r);
    if (!record) return; // no record of its kind yet
    if (f.type == FieldType::name) {
        // A name takes the rest of the line, inner blanks included. size_or_bit is the greatest
        // length in characters, and clearing one byte more supplies the terminator, so the field
        // must be one byte longer than that.
        char* text = static_cast<char*>(record) + f.offset;
        size_t n = l.size() < static_cast<size_t>(f.size_or_bit) ? l.size() : static_cast<size_t>(f.size_or_bit);
        std::memset(text, 0, static_cast<size_t>(f.size_or_bit) + 1);
        std::memcpy(text, l.data(), n);
        return;
    }
    for (int i = 1; i <= f.count; ++i) {
        if (f.type == FieldType::f32)
            set_field_float(record, f, i, get_float(l));
        else
            set_field_int(record, f, i, get_int(l));
    }
}

// Keywords are tried in this order, before the record fields. One that begins another needs no
// special place: "ProgramPlayers" does not match a "ProgramPlayers2" line, because white space or
// the end must follow the name.
const Keyword keywords[] = {
    {"Title", Modes::both, ignore_line},
    {"EN", Modes::full,
     [](Reader& r, std::string_view& l) {
         int e = get_int(l);
         check_range(r, e, 0, MAX_PLAYER_EMPIRES, "local empire");
         EN = e;
         grow_design_arrays(); // the designer lists follow the empire in use
     }},
    {"Money", Modes::full,
     [](Reader&, std::string_view& l) {
         // The balance is a double but is read through a float, which holds about seven digits:
         // 16777217 arrives as 16777216. Empires missing at the end of the line get 0.
         for (int e = 1; e <= MAX_EMPIRES; ++e) empire_money[e].money_balance = static_cast<double>(get_float(l));
     }},
    {"Ev", Modes::full, [](Reader&, std::string_view& l) { game_year = get_int(l); }},
    {"Honap", Modes::full, [](Reader&, std::string_view& l) { game_month = get_int(l); }},
    {"Nap", Modes::full, [](Reader&, std::string_view& l) { game_day = get_int(l); }},
    {"Ido", Modes::full, [](Reader&, std::string_view& l) { GameTime = get_int(l); }},
    {"ProgramMode", Modes::full, [](Reader&, std::string_view& l) { ProgramMode = get_int(l); }},
    {"ProgramDifficulty", Modes::full, [](Reader&, std::string_view& l) { ProgramDifficulty = get_int(l); }},
    {"ProgramSebesseg", Modes::full, [](Reader&, std::string_view& l) { ProgramSebesseg = get_int(l); }},
    {"ProgramPlayers", Modes::full, [](Reader&, std::string_view& l) { ProgramPlayers = get_int(l); }},
    {"ProgramPlayers2", Modes::full, [](Reader&, std::string_view& l) { ProgramPlayers2 = get_int(l); }},
    {"ProgramMachines", Modes::full, [](Reader&, std::string_view& l) { ProgramMachines = get_int(l); }},
    {"ProgramGalaxyShape", Modes::full, [](Reader&, std::string_view& l) { ProgramGalaxyShape = get_int(l); }},
    {"PlayerKi", Modes::full, [](Reader&, std::string_view& l) { read_ints(l, PlayerKi, 1, MAX_EMPIRES); }},
    {"PlayerFaj", Modes::full, [](Reader&, std::string_view& l) { read_ints(l, PlayerFaj, 1, MAX_EMPIRES); }},
    {"BirodalomIsmeri", Modes::full,
     [](Reader& r, std::string_view& l) {
         // The row comes first on the line and is checked before it indexes the table; the
         // remaining numbers are that row's entries.
         int row = get_int(l);
         check_range(r, row, 1, MAX_EMPIRES, "BirodalomIsmeri row");
         read_ints(l, BirodalomIsmeri[row], 1, MAX_EMPIRES);
     }},
    {"RandSeed", Modes::full, [](Reader&, std::string_view& l) { read_ints(l, RandomStreams, 1, 20); }},
    {"CsaladtagElrabolvaKi", Modes::full,
     [](Reader&, std::string_view& l) { read_ints(l, CsaladtagElrabolvaKi, 1, MAX_PLAYER_EMPIRES); }},
    {"CsaladtagElrabolvaKiAltal", Modes::full,
     [](Reader&, std::string_view& l) { read_ints(l, CsaladtagElrabolvaKiAltal, 1, MAX_PLAYER_EMPIRES); }},
    {"AktPlanet", Modes::full, [](Reader&, std::string_view& l) { current_planet = AktPlanet = get_int(l); }},
    {"AktFleet", Modes::full, [](Reader&, std::string_view& l) { AktFleet = get_int(l); }},
    {"StarmapMode", Modes::full, [](Reader&, std::string_view& l) { StarmapMode = get_int(l); }},
    {"StarmapXStart", Modes::full, [](Reader&, std::string_view& l) { StarmapXStart = get_float(l); }},
    {"StarmapYStart", Modes::full, [](Reader&, std::string_view& l) { StarmapYStart = get_float(l); }},
    {"StarmapRotate", Modes::full, [](Reader&, std::string_view& l) { StarmapRotate = get_float(l); }},
    {"StarmapPitch", Modes::full, [](Reader&, std::string_view& l) { StarmapPitch = get_float(l); }},
    // Beyond the closest view the edge scrolling would run backwards.
    {"StarmapZoom", Modes::full,
     [](Reader&, std::string_view& l) { StarmapZoom = std::min(get_float(l), STARMAP_ZOOM_LIMIT); }},
    {"StarmapPlanetKering", Modes::full, [](Reader&, std::string_view& l) { StarmapPlanetKering = get_float(l); }},
    {"KutatasSurgos", Modes::full, [](Reader&, std::string_view& l) { read_ints(l, KutatasSurgos, 1, MAX_EMPIRES); }},
    {"ResearchAktFejlesztett", Modes::full,
     [](Reader&, std::string_view& l) { read_ints(l, ResearchAktFejlesztett, 1, MAX_EMPIRES); }},
    {"ResearchTerulet", Modes::full,
     [](Reader& r, std::string_view& l) {
         // Checked in a local variable, so a number out of range does not reach the global.
         int v = get_int(l);
         check_range(r, v, 1, RESEARCH_CATEGORIES, "ResearchTerulet");
         ResearchTerulet = v;
     }},
    {"ResearchMezo", Modes::full,
     [](Reader& r, std::string_view& l) {
         int v = get_int(l);
         // Besides the list rows, -1 is a permitted value, so it bypasses the range check.
         if (v != -1) check_range(r, v, 1, RESEARCH_LIST_ROWS, "ResearchMezo");
         ResearchMezo = v;
     }},
    {"ResearchTalalmany", Modes::full,
     [](Reader& r, std::string_view& l) {
         int v = get_int(l);
         check_range(r, v, 0, INVENTIONS, "ResearchTalalmany");
         ResearchTalalmany = v;
     }},
    {"LaborSzint", Modes::full,
     [](Reader& r, std::string_view& l) {
         int e = get_int(l);
         check_range(r, e, 1, MAX_EMPIRES, "LaborSzint empire");
         read_ints(l, LaborSzint[e], 1, 3);
     }},
    // The designer's list position and shown design; the designer keeps them within its list.
    {"DesignTervSorszam", Modes::full, [](Reader&, std::string_view& l) { ListPos = std::max(get_int(l), 0); }},
    {"AktTervMutato", Modes::full, [](Reader&, std::string_view& l) { SelectedDesign = std::max(get_int(l), 0); }},
    {"ColonyXStart", Modes::both, ignore_line},
    {"ColonyYStart", Modes::both, ignore_line},
    {"ColonyZoom", Modes::both, ignore_line},
    {"ColonyPitch", Modes::both, ignore_line},
    {"ColonyRotate", Modes::both, ignore_line},
    {"BirodalomEro", Modes::both, [](Reader&, std::string_view& l) { read_floats(l, BirodalomEro, 1, MAX_EMPIRES); }},
    {"BirodalomHanyBolygo", Modes::both,
     [](Reader&, std::string_view& l) { read_ints(l, BirodalomHanyBolygo, 1, MAX_EMPIRES); }},
    {"BirodalomEl", Modes::both, [](Reader&, std::string_view& l) { read_ints(l, BirodalomEl, 1, MAX_EMPIRES); }},
    {"BirodalomVisszaSzamlalas", Modes::both,
     [](Reader&, std::string_view& l) { read_ints(l, BirodalomVisszaSzamlalas, 1, MAX_EMPIRES); }},
    {"rNeeded", Modes::both, ignore_line},
    {"rKutatasSzint", Modes::both, ignore_line},
    {"rKutatasMoney", Modes::both, ignore_line},
    {"rKutatasIdo", Modes::both, ignore_line},
    // story keys
    {"vSet", Modes::both,
     [](Reader&, std::string_view& l) {
         // The id is read in a statement of its own because both reads consume the same line and
         // C++ does not fix the order in which call arguments are evaluated. With both in one
         // call, id and value could be swapped.
         int32_t id = get_int(l);
         set_story_value(id, get_int(l));
     }},
    {"szStart", Modes::both,
     [](Reader&, std::string_view& l) {
         // Read ahead of the call for the same reason as in "vSet".
         int32_t id = get_int(l);
         start_story_counter(id, get_int(l));
     }},
    {"story", Modes::both, [](Reader&, std::string_view& l) { start_story(get_int(l), false); }},
    // rules
    {"Diplomaciatiltas", Modes::full, [](Reader&, std::string_view&) { diplomacy_allowed = 0; }},
    {"tradetiltas", Modes::full, [](Reader&, std::string_view&) { trade_allowed = 0; }},
    {"spytiltas", Modes::full, [](Reader&, std::string_view&) { espionage_allowed = 0; }},
    {"ViszonyNemValtozhat", Modes::full, [](Reader&, std::string_view&) { ViszonyNemValtozhat = 1; }},
    {"tervredesign", Modes::full, [](Reader& r, std::string_view&) { r.redesign = true; }},
    {"Nehezseg", Modes::full, [](Reader& r, std::string_view& l) { Nehezseg = need_int(r, l); }},
    // records
    {"planet", Modes::both, new_planet},
    {"BUILDING", Modes::both, new_building},
    {"pazon", Modes::both,
     [](Reader& r, std::string_view& l) {
         // A missing id fails the file even before the first planet; a given id is dropped there.
         // A planet may have several such lines, one for each id.
         int32_t id = need_int(r, l);
         if (HanyBolygo >= 1) st_bAddNewAzonosito(HanyBolygo, id);
     }},
    {"pTank", Modes::both, planet_units},
    {"SPY", Modes::full, new_spy},
    {"TALALMANY", Modes::full, new_invention},
    {"rProjectAllapot", Modes::full, [](Reader& r, std::string_view& l) { invention_row(r, l, 0); }},
    {"rKutatasAktIdo", Modes::full, [](Reader& r, std::string_view& l) { invention_row(r, l, 1); }},
    {"rNeededNullazva", Modes::full, [](Reader& r, std::string_view& l) { invention_row(r, l, 2); }},
    {"rKemkedeshezIsmeri", Modes::full, [](Reader& r, std::string_view& l) { invention_row(r, l, 3); }},
    {"TERV", Modes::full, new_design},
    {"Fleet", Modes::full, new_fleet},
    {"DUMMYFLEET", Modes::full, new_dummy_fleet},
    {"fAzon", Modes::full,
     [](Reader& r, std::string_view& l) {
         int32_t v = need_int(r, l);
         if (FleetCount >= 1) Flottak[FleetCount].fAzonosito = static_cast<int16_t>(v);
     }},
    {"fShip", Modes::full, fleet_ships},
    {"fTank", Modes::full, fleet_units},
    {"VISZONY", Modes::full, new_relation},
};

// Whether the line begins with the keyword: same letters in any case, then the end or
// white space.
// Every line is tried against every key: most differ at the first letter, so stop there.
bool starts_with_keyword(std::string_view line, const char* name)
{
    // The end of the line is tested before its character is read, so a line shorter than the
    // keyword does not match and is not read past its end.
    size_t n = 0;
    for (; name[n]; ++n)
        if (n == line.size() || lower(line[n]) != lower(name[n])) return false;
    // "EV 2300" matches "Ev", but "Event" does not, and neither does "Ev,2300", since a comma does
    // not end a keyword.
    return line.size() == n || is_blank(line[n]);
}

// Gives null for an empty or unknown line; the caller then tries the record fields.
const Keyword* find_keyword(std::string_view line)
{
    for (const Keyword& k : keywords)
        if (starts_with_keyword(line, k.name)) return &k;
    return nullptr;
}

// On a match, kind tells the caller which record the field belongs to and in which modes it
// counts. Without a match kind is left as it was.
const ScenarioField* find_field(std::string_view line, const FieldKind*& kind)
{
    for (const FieldKind& k : field_kinds)
        for (int i = 0; i < *k.count; ++i)
            if (starts_with_keyword(line, k.fields[i].key)) {
                kind = &k;
                return &k.fields[i];
            }
    return nullptr;
}

void clean_line(std::string_view& line)
{
    // Removes the indentation that the export puts before field names; without this,
    // starts_with_keyword would fail at the first blank.
    skip_separators(line);
    // Control characters at the end go, and so does every byte of 128 and above.
    while (!line.empty() && static_cast<signed char>(line.back()) < 32) line.remove_suffix(1);
}

// Sets the starting state that a file builds on. Fleets are not reset here: new_fleet adds after
// whatever FleetCount holds.
void reset_before_reading(Reader& r)
{
    r.redesign = false;
    r.line_number = 0;
    // The file's "vSet" lines are the story values the game starts with.
    StoryValueTable.count = 0;
    HanyBolygo = HanyBolygo2 = 0;
    if (r.map_only) return;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) spy_slot_count[e] = 0;
    // Numbers up to 40 are kept out of the file's reach: TERV lines add from 41 on, and
    // write_designs starts at 41.
    for (int e = 1; e <= MAX_EMPIRES; ++e) DesignCount[e] = 40;
    grow_design_arrays();
    for (int a = 1; a <= MAX_EMPIRES; ++a)
        for (int b = 1; b <= MAX_EMPIRES; ++b) {
            // These are the values a file need not state. write_relations leaves out fields equal
            // to its own list of defaults, so a change here must be made there too.
            RelationRecord& v = Viszony[a][b];
            v.vLebukottKemek = 0;
            v.vRegiHaboruk = 5000;
            v.vStoryViszony = 5000;
            v.vDiplomViszony = 5000;
            v.vDiplomTulSokszorZavartal = 0;
            v.vMegbizhatatlan = 0;
            v.vEroviszony = 5000;
            v.vSzovetsegiRendszer = 5000;
            v.vTavolsag = 0;
            v.vViszony = 2500;
            v.vTradeAgreement = 0;
            v.vSzovetsegiAllapot = 3;
        }
}

// A planet without a surface kind 1 to 8 has no model, terrain or star on the maps, and the
// star map cannot show the galaxy: the file is refused instead.
void check_surface_kinds()
{
    // Can run only after the last line, since the surface field may stand anywhere after its
    // planet line. The message names the planet rather than a line, and the name is limited to 20
    // characters.
    for (int p = 1; p <= HanyBolygo; ++p) {
        const int kind = Bolygok[p].pFelszin;
        if (kind >= 1 && kind <= 8) continue;
        char text[128];
        std::snprintf(text, sizeof text, "Planet %d (%.20s) has surface kind %d outside 1..8", p, Bolygok[p].pNev,
                      kind);
        throw ScenarioFailure{text};
    }
}

void finish_reading(Reader& r)
{
    // Every planet slot gets the order lists of a new colony.
    for (int p = 1; p <= MAX_PLANETS; ++p)
        for (int line = 0; line < 2; ++line)
            for (int k = 0; k < 4; ++k) Bolygok[p].gyartas.azonosito[line][k] = static_cast<uint8_t>(k + 1);
    // Finished buildings of owned planets man their turrets.
    for (int p = 1; p <= HanyBolygo; ++p) {
        // Unowned planets and planets without a building table have nothing to man.
        if (Bolygok[p].pTulaj == 0 || !Buildings[p]) continue;
        for (int b = 1; b <= BuildingUsed[p]; ++b) {
            const SurfaceBuilding& s = Buildings[p][b];
            // Empty slots and buildings with time left in eEpIdo are passed over.
            if (s.eTipus == 0 || s.eEpIdo != 0) continue;
            add_turret_for_building(s.eTipus, 100, Bolygok[p].pTulaj, b, p);
            reactivate_turret_of_building(p, b);
        }
    }
    // Done at the end because the flags come from field lines read after the Fleet line that set
    // the owner.
    for (int f = 1; f <= FleetCount; ++f)
        if (Flottak[f].display_flags & fWormhole) Flottak[f].fTulaj = FLEET_FREE;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
        for (int s = 1; s <= spy_slot_count[e]; ++s) {
            KemTipus& k = spy_table[e][s];
            // These two replacements come before the validity check, so the check sees the new
            // value.
            if (k.sFaj == 11) k.sFaj = 4;
            if (k.sFaj == 5) k.sFaj = 7;
            // An agent whose numbers the spy step could not index leaves the service.
            if (!spy_record_valid(k)) {
                game_log("Scenario spy %d of empire %d has values outside their ranges: slot freed", s, e);
                // The slot is blanked but stays counted, so the empire's other spies keep their
                // numbers.
                k = KemTipus{};
            }
        }
    reset_money_shares(true, 0);
    rebuild_planet_objects();
    // What the built-in table holds back from an empire the file cannot give it, nor may any
    // player's spies know it of that empire.
    for (int e = 1; e <= ProgramPlayers2 && e <= MAX_EMPIRES; ++e)
        for (int n = 1; n <= INVENTIONS; ++n) {
            // A state of 0 in the built-in table overrides what the file said for this empire;
            // other states leave the file's value alone.
            if (template_invention_state(n, e) != 0) continue;
            Talalmanyok[n].rProjectAllapot[e] = 0;
            // Here the empire picks the row of the flat table, and rows exist for player empires
            // only, hence the extra limit on e.
            if (e <= MAX_PLAYER_EMPIRES)
                for (int k = 1; k <= MAX_PLAYER_EMPIRES; ++k) Talalmanyok[n].rKemkedeshezIsmeri[e * 9 + k] = 0;
        }
    // Has to follow the loop above, so that availability is worked out from the corrected states.
    update_invention_availability();
    simulate_colony(0, 0);
    if (r.redesign) {
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
            if (!BirodalomEl[e]) continue;
            // Covers the file's own designs, which start at 41. The parts are checked before the
            // statistics are computed from them.
            for (int d = 41; d <= DesignCount[e]; ++d) {
                if (Tervek[e][d].tTipus < 0) continue;
                check_design_parts(e, d, false);
                update_design_stats(e, d, false, true);
            }
        }
        // Fleet totals are counted again after the loop, because the designs of their ships may
        // have new statistics.
        recount_fleet_totals();
    }
    // Other languages name the file's designs after their base inventions. The name is
    // always terminated, also when it has 19 characters or more.
    if (LanguageId != 1) {
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
            if (!BirodalomEl[e]) continue;
            for (int d = 41; d <= DesignCount[e]; ++d) {
                TervTipus& t = Tervek[e][d];
                // The base invention number comes from the file, so it is checked before it serves
                // as an index.
                if (t.tTipus < 0 || t.tAlapTalalmany < 1 || t.tAlapTalalmany > INVENTIONS) continue;
                const char* name = Talalmanyok[t.tAlapTalalmany].name;
                // At most 19 characters are copied into the cleared field, which leaves a zero
                // behind the name.
                size_t n = strnlen(name, 19);
                std::memset(t.tNev, 0, sizeof t.tNev);
                std::memcpy(t.tNev, name, n);
            }
        }
    }
}

// The next line as the text-file reader gives it: up to a carriage return, which may be
// followed by one line feed; at most 511 characters kept.
std::string_view next_line(const char* data, size_t size, size_t& pos)
{
    // For "Ev 5", CR, LF, "Nap" the line is the characters 0 to 3 and pos becomes 6, the start of
    // "Nap". A last line without a carriage return ends at the end of the data.
    size_t start = pos;
    size_t end = start;
    while (end < size && data[end] != '\r') ++end;
    pos = end;
    if (pos < size) ++pos;
    if (pos < size && data[pos] == '\n') ++pos;
    size_t length = end - start;
    // pos has already moved past the whole line, so the part cut off here is dropped and not read
    // as a further line.
    if (length > SCENARIO_LINE_BUFFER - 1) length = SCENARIO_LINE_BUFFER - 1;
    return std::string_view(data + start, length);
}

// The number of the first line (as next_line counts them) that holds a line feed without a
// carriage return before it; 0 when there is none.
int bare_line_feed_line(const char* data, size_t size)
{
    // Counts lines from 1 at each carriage return. In "A", CR, LF, "B", LF the first pair raises
    // the count to 2, and the lone line feed then returns 2.
    int line = 1;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') return line;
        if (data[i] != '\r') continue;
        ++line;
        // Steps over the line feed of a proper pair, which would otherwise be reported on the next
        // pass.
        if (i + 1 < size && data[i + 1] == '\n') ++i;
    }
    return 0;
}

} // namespace

// Runs the whole reading: refuse bare line feeds, reset, read line by line, check, finish. On
// failure after the reset, the tables keep what was read so far, so the caller must not go on as
// if the old game were still there.
bool read_scenario_text(const char* data, size_t size, bool map_only)
{
    // Lines end at a carriage return: a file written with bare line feeds would read as one
    // long line and give an empty game without a word. It is refused before anything changes.
    if (int line = bare_line_feed_line(data, size)) {
        char text[120];
        std::snprintf(text, sizeof text, "Error in line %d: Line feed without carriage return (lines end in CR LF)",
                      line);
        scenario_error_text = text;
        sys_log("Scenario read failed: %s", text);
        return false;
    }
    Reader r;
    r.map_only = map_only;
    reset_before_reading(r);
    scenario_error_text.clear();
    try {
        size_t pos = 0;
        while (pos < size) {
            poll_sound(1); // a large map must not starve the music
            std::string_view line = next_line(data, size, pos);
            // Counted before the line is handled, so messages number lines from 1. Blank and
            // skipped lines count too.
            ++r.line_number;
            clean_line(line);
            if (const Keyword* k = find_keyword(line)) {
                if (map_only && k->modes == Modes::full) continue;
                size_t n = std::strlen(k->name);
                // Removes the keyword and one separator: "Ev 5" has four characters, so three go
                // and "5" remains. A line that is just the keyword has no separator to remove, and
                // removing n + 1 would go past its end.
                line.remove_prefix(line.size() > n ? n + 1 : n);
                k->run(r, line);
                continue;
            }
            const FieldKind* kind = nullptr;
            // A line that is neither keyword nor field is skipped without a message, so a misspelt
            // name has no effect.
            if (const ScenarioField* f = find_field(line, kind)) {
                if (map_only && kind->modes == Modes::full) continue;
                size_t n = std::strlen(f->key);
                line.remove_prefix(line.size() > n ? n + 1 : n);
                apply_field(r, *kind, *f, line);
            }
        }
        // Comes before finish_reading, so a file with a bad surface kind is refused before turrets
        // and planet objects are made.
        check_surface_kinds();
        finish_reading(r);
    } catch (const ScenarioFailure& f) {
        scenario_error_text = f.message;
        sys_log("Scenario read failed: %s", f.message.c_str());
        return false;
    }
    return true;
}

// Reads a file through read_scenario_text. The lines are views into fd's data, which stays alive
// until that call has returned.
bool load_scenario_file(const char* path, bool map_only)
{
    DataFile fd;
    // Opening may succeed without giving data; that is reported as a failure to open as well.
    if (!open_data_file(path, fd, 0) || !fd.data) {
        scenario_error_text = std::string("Cannot open ") + path;
        sys_log("Scenario read failed: %s", scenario_error_text.c_str());
        return false;
    }
    return read_scenario_text(reinterpret_cast<const char*>(fd.data.get()), static_cast<size_t>(fd.size), map_only);
}

// --- export ---

namespace {

// Collects the export in memory. Each line ends in CR LF, because read_scenario_text refuses text
// with bare line feeds.
struct LineWriter {
    std::string text;
    void line(const std::string& s)
    {
        text += s;
        text += "\r\n";
    }
};

std::string format(const char* fmt, ...) OT2_PRINTF(1, 2);
std::string format(const char* fmt, ...)
{
    // Results over 255 characters are cut, so lists and names are joined as strings instead of
    // being formatted in one call.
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
    // Each number brings its own leading blank, so callers append the list directly to a keyword.
    std::string s;
    for (int i = first; i < first + n; ++i) s += format(" %d", static_cast<int>(table[i]));
    return s;
}

} // namespace

namespace {

// Two decimals are kept: 0.004 is written as 0.00 and comes back as 0.
std::string float_text(float v) { return format("%.2f", static_cast<double>(v)); }

// Writes values in the order in which apply_field reads them, numbered from 1, each with a leading
// blank.
std::string field_values(const void* record, const ScenarioField& f)
{
    std::string s;
    for (int i = 1; i <= f.count; ++i)
        s += " " +
             (f.type == FieldType::f32 ? float_text(field_float(record, f, i)) : format("%d", field_int(record, f, i)));
    return s;
}

// True if every value of the field is 0. Floats are compared unrounded, so 0.004 is still written
// even though it prints as 0.00.
bool field_is_zero(const void* record, const ScenarioField& f)
{
    for (int i = 1; i <= f.count; ++i)
        if (f.type == FieldType::f32 ? field_float(record, f, i) != 0.0f : field_int(record, f, i) != 0) return false;
    return true;
}

// The length is bounded by the field, so a name that fills it completely needs no terminator.
std::string name_of(const void* record, const ScenarioField& f)
{
    const char* text = static_cast<const char*>(record) + f.offset;
    return std::string(text, strnlen(text, static_cast<size_t>(f.size_or_bit)));
}

// Writes planets in number order, as new_planet numbers them by line. Each planet's own fields
// come first, then its units, then its buildings.
void write_planets(LineWriter& w)
{
    for (int p = 1; p <= HanyBolygo; ++p) {
        const BolygoTipus& b = Bolygok[p];
        w.line("PLANET");
        for (int i = 0; i < planet_field_count; ++i) {
            // The name and the first three table entries are written even when empty or 0. The
            // rest are left out when 0, which new_planet's cleared record supplies on reading.
            const ScenarioField& f = planet_fields[i];
            if (f.type == FieldType::name) {
                w.line(" pNev " + name_of(&b, f));
                // The planet's story ids follow its name, one line each, picked out of a table
                // shared by all planets.
                for (int k = 1; k <= PlanetStoryIdTable.count && k <= PLANET_STORY_ID_CAPACITY; ++k)
                    if (PlanetStoryIdTable.entries[k].planet == p)
                        w.line(format(" pAzon %d", PlanetStoryIdTable.entries[k].id));
            } else if (i <= 2)
                w.line(std::string(" ") + f.key + " " + float_text(field_float(&b, f, 1)));
            else if (!field_is_zero(&b, f))
                w.line(std::string(" ") + f.key + (f.count > 1 ? "" : "") + field_values(&b, f));
        }
        if (b.pHarcbanAll) {
            // The format has no record of a running ground battle: the planet keeps its
            // units and buildings out of the export rather than stop it.
            sys_log("Scenario export: planet %d is in a ground battle, its units and buildings are left out", p);
            w.line("");
            continue;
        }
        for (int u = 1; u <= TankokCount; ++u)
            if (Tankok[u].place == -p) w.line(format(" pTank %d %d", Tankok[u].kTerv, Tankok[u].count));
        for (int k = 1; Buildings[p] && k <= BuildingCount[p]; ++k) {
            const SurfaceBuilding& s = Buildings[p][k];
            // Empty slots are not written, so buildings after a gap get lower numbers when the
            // text is read back.
            if (s.eTipus == 0) continue;
            w.line(" BUILDING");
            for (int i = 0; i < building_field_count; ++i) {
                const ScenarioField& f = building_fields[i];
                // Floating-point fields are written even when 0; the others rely on the cleared
                // record that new_building makes.
                bool always = f.type == FieldType::f32;
                if (always || !field_is_zero(&s, f)) w.line(std::string("   ") + f.key + field_values(&s, f));
            }
        }
        w.line("");
    }
}

void write_fleets(LineWriter& w)
{
    for (int n = 1; n <= FleetCount; ++n) {
        const FleetRecord& f = Flottak[n];
        if (f.fTulaj == FLEET_FREE) {
            // A free slot still needs a line, otherwise every later fleet would move down by one
            // number.
            w.line("DUMMYFLEET");
            continue;
        }
        // Position and owner stand on the keyword line itself, in the order in which new_fleet
        // reads them.
        w.line(format("FLEET %.2f, %.2f %d", static_cast<double>(f.fX), static_cast<double>(f.fY), f.fTulaj));
        for (int i = 0; i < fleet_field_count; ++i) {
            const ScenarioField& field = fleet_fields[i];
            if (field.type == FieldType::name) {
                // The default name is left out because new_fleet fills it in. Only its first 20
                // characters are compared, as no more are stored.
                std::string name = name_of(&f, field);
                if (name != fleet_word.substr(0, 20)) w.line(" fNev " + name);
            } else if (!field_is_zero(&f, field)) {
                w.line(std::string(" ") + field.key + field_values(&f, field));
            }
        }
        // One line for each ship entry, without a count, which fleet_ships reads as 1.
        for (int s = 1; s <= ShipCount; ++s)
            if (ShipList[s].fleet == n && ShipList[s].design != ENTRY_FREE)
                w.line(format(" fShip %d", ShipList[s].design));
        for (int u = 1; u <= TankokCount; ++u)
            if (Tankok[u].place == n) w.line(format(" fTank %d %d", Tankok[u].kTerv, Tankok[u].count));
        w.line("");
    }
}

void write_designs(LineWriter& w)
{
    // Starts at 41, the number new_design gives to an empire's first TERV line, so designs return
    // under the same numbers. An empire without a design table is passed over.
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        for (int d = 41; Tervek[e] && d <= DesignCount[e]; ++d) {
            const TervTipus& t = Tervek[e][d];
            w.line(format("TERV %d", e));
            for (int i = 0; i < design_field_count; ++i) {
                // Zero values are written too, since new_design does not clear the record itself.
                const ScenarioField& f = design_fields[i];
                if (f.type == FieldType::name)
                    w.line(" tNev " + name_of(&t, f));
                else
                    w.line(std::string(" ") + f.key + field_values(&t, f));
            }
            w.line("");
        }
    w.line("");
}

// Every counted slot gets a SPY line, even a blank one, so the spies behind it keep their numbers.
void write_spies(LineWriter& w)
{
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
        for (int s = 1; s <= spy_slot_count[e]; ++s) {
            const KemTipus& k = spy_table[e][s];
            w.line(format("SPY %d", e));
            for (int i = 0; i < spy_field_count; ++i) {
                const ScenarioField& f = spy_fields[i];
                if (f.type == FieldType::name)
                    w.line(" sNev " + name_of(&k, f));
                else if (f.count > 1 || !field_is_zero(&k, f))
                    w.line(std::string(" ") + f.key + field_values(&k, f));
            }
            w.line("");
        }
}

void write_inventions(LineWriter& w)
{
    for (int i = 1; i <= INVENTIONS; ++i) {
        const InventionRecord& r = Talalmanyok[i];
        // The number and name after the semicolon are for people reading the file; new_invention
        // does not read them. What counts is that all inventions are written in order.
        w.line(format("TALALMANY ; %3d %s", i, std::string(r.name, strnlen(r.name, sizeof r.name)).c_str()));
        w.line(" rProjectAllapot" + int_list(r.rProjectAllapot, 1, MAX_EMPIRES));
        w.line(" rKutatasAktIdo" + int_list(r.rKutatasAktIdo, 1, MAX_EMPIRES));
        w.line(" rNeededNullazva" + int_list(r.rNeededNullazva, 1, MAX_EMPIRES));
        for (int row = 1; row <= MAX_PLAYER_EMPIRES; ++row)
            w.line(format(" rKemkedeshezIsmeri %3d   ", row) +
                   int_list(r.rKemkedeshezIsmeri + row * 9, 1, MAX_PLAYER_EMPIRES));
        w.line("");
    }
}

void write_relations(LineWriter& w)
{
    // Listed in the order of relation_fields, which differs from the order of the assignments in
    // reset_before_reading. A field added to that table needs an entry here, as i indexes both.
    static const int16_t defaults[] = {0, 0, 5000, 5000, 5000, 0, 5000, 5000, 0, 2500, 0, 3};
    for (int a = 1; a <= MAX_EMPIRES; ++a)
        for (int b = 1; b <= MAX_EMPIRES; ++b) {
            bool opened = false;
            for (int i = 0; i < relation_field_count; ++i) {
                int v = field_int(&Viszony[a][b], relation_fields[i], 1);
                if (v == defaults[i]) continue;
                // The heading is written with the first value that differs, so a pair with default
                // values alone leaves no trace in the text.
                if (!opened) w.line(format("VISZONY %d %d", a, b));
                opened = true;
                w.line(format(" %s %d", relation_fields[i].key, v));
            }
        }
}

} // namespace

// Builds the complete export: game-wide keywords first, then the records, then the story values. A
// null title is written as an empty one.
std::string scenario_text(const char* title)
{
    LineWriter w;
    w.line(std::string("TITLE ") + (title ? title : ""));
    w.line("");
    w.line(format("EN %d", EN));
    std::string money = "Money";
    // Money passes through a float and two decimals, so large balances lose their last digits.
    for (int e = 1; e <= MAX_EMPIRES; ++e) money += " " + float_text(static_cast<float>(empire_money[e].money_balance));
    w.line(money);
    w.line(format("Ev %d", game_year));
    w.line(format("Honap %d", game_month));
    w.line(format("Nap %d", game_day));
    w.line(format("Ido %d", GameTime));
    w.line(format("ProgramMode %d", ProgramMode));
    w.line(format("ProgramDifficulty %d", ProgramDifficulty));
    w.line(format("ProgramSebesseg %d", ProgramSebesseg));
    w.line(format("ProgramPlayers %d", ProgramPlayers));
    w.line(format("ProgramPlayers2 %d", ProgramPlayers2));
    w.line(format("ProgramMachines %d", ProgramMachines));
    w.line(format("ProgramGalaxyShape %d", ProgramGalaxyShape));
    w.line("PlayerKi" + int_list(PlayerKi, 1, MAX_EMPIRES));
    w.line("PlayerFaj" + int_list(PlayerFaj, 1, MAX_EMPIRES));
    for (int row = 1; row <= MAX_EMPIRES; ++row)
        w.line(format("BirodalomIsmeri %3d   ", row) + int_list(BirodalomIsmeri[row], 1, MAX_EMPIRES));
    w.line("RandSeed" + int_list(RandomStreams, 1, 20));
    w.line("CsaladtagElrabolvaKi" + int_list(CsaladtagElrabolvaKi, 1, MAX_PLAYER_EMPIRES));
    w.line("CsaladtagElrabolvaKiAltal" + int_list(CsaladtagElrabolvaKiAltal, 1, MAX_PLAYER_EMPIRES));
    // Only current_planet is written; on reading, this one number sets both current_planet and
    // AktPlanet.
    w.line(format("AktPlanet %d", current_planet));
    w.line(format("AktFleet %d", AktFleet));
    w.line(format("StarmapMode %d", StarmapMode));
    const std::pair<const char*, float> view[] = {
        {"StarmapXStart", StarmapXStart}, {"StarmapYStart", StarmapYStart}, {"StarmapRotate", StarmapRotate},
        {"StarmapPitch", StarmapPitch},   {"StarmapZoom", StarmapZoom},     {"StarmapPlanetKering", StarmapPlanetKering}};
    for (const auto& [key, value] : view) w.line(std::string(key) + " " + float_text(value));
    w.line("KutatasSurgos" + int_list(KutatasSurgos, 1, MAX_EMPIRES));
    w.line("ResearchAktFejlesztett" + int_list(ResearchAktFejlesztett, 1, MAX_EMPIRES));
    w.line(format("ResearchTerulet %d", ResearchTerulet));
    w.line(format("ResearchMezo %d", ResearchMezo));
    w.line(format("ResearchTalalmany %d", ResearchTalalmany));
    for (int e = 1; e <= MAX_EMPIRES; ++e) w.line(format("LaborSzint %3d   ", e) + int_list(LaborSzint[e], 1, 3));
    w.line(format("DesignTervSorszam %d", ListPos));
    w.line(format("AktTervMutato %d", SelectedDesign));
    std::string strength = "BirodalomEro";
    for (int e = 1; e <= MAX_EMPIRES; ++e) strength += " " + float_text(BirodalomEro[e]);
    w.line(strength);
    w.line("BirodalomHanyBolygo" + int_list(BirodalomHanyBolygo, 1, MAX_EMPIRES));
    w.line("BirodalomEl" + int_list(BirodalomEl, 1, MAX_EMPIRES));
    w.line("BirodalomVisszaSzamlalas" + int_list(BirodalomVisszaSzamlalas, 1, MAX_EMPIRES));
    w.line("");
    write_spies(w);
    write_inventions(w);
    write_designs(w);
    write_planets(w);
    write_fleets(w);
    write_relations(w);
    w.line("");
    // Values of 0 are left out. Reading empties the story table first, so these ids simply have no
    // entry afterwards.
    for (int k = 1; k <= StoryValueTable.count && k <= STORY_VALUE_CAPACITY; ++k) {
        const StoryIdValue& v = StoryValueTable.entries[k];
        if (v.value != 0) w.line(format("vSet %d %d", v.id, v.value));
    }
    return w.text;
}

bool write_scenario_file(const char* path, const char* title)
{
    // The text is complete before the file is opened, so an existing file is not emptied until
    // there is something to put in it.
    std::string text = scenario_text(title);
    std::string resolved = platform::resolve_path(path);
    // Binary mode keeps the CR LF pairs as they are; text mode on Windows would add a second
    // carriage return to each line.
    std::FILE* f = std::fopen(resolved.c_str(), "wb");
    if (!f) {
        sys_log("Cannot write the scenario export %s", path);
        return false;
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return true;
}
