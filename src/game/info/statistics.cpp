// The monthly statistics of the player empires, and the information screen's saved block.
#include "info/info.h"

#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "info/starlog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Samples ten figures for each of eight empires when the month changes, keeps raw and smoothed
// histories of them, and saves them with the star log and the view settings. The tick compares
// game_month with the month last sampled; recording shifts the rows, gathers the figures from
// planets, fleets, units, inventions, spies and relations, and stores them through the function
// that also redoes the smoothing. A raw value of -1 stands for no sample. Loading checks local
// copies before it touches the globals. Setting the view aside zeroes the view settings alone and
// leaves histories and log lines in place.
float statistics_raw[STATISTIC_VALUES];
float statistics_smoothed[STATISTIC_VALUES];
int32_t statistics_last_month = -1;

int32_t chart_kind = 0;
int32_t chart_offset = 0;
int32_t money_knob_x = 309;
int32_t money_knob_y = 70;
int32_t info_details_offset = 0;
int32_t info_details_lines = 0;
uint8_t info_statistics_page = 1;
uint8_t info_star_log_page = 0;
uint8_t info_details_open = 0;
int32_t info_viewed_empire = 1;
int32_t info_selected_row = 0;
int32_t info_list_offset = 0;
int32_t info_row_count = 0;

namespace {

// The eight factors add up to 24, the divisor in store_statistic_sample, so the two must change
// together.
constexpr float SMOOTHING[8] = {1, 2, 4, 5, 5, 4, 2, 1};

// Gives nullptr for a free entry, a number outside the owner's table or a record with tTipus -1;
// the callers then leave that ship or unit out of their sums.
const TervTipus* used_design(int owner, int design)
{
    if (design == ENTRY_FREE || !design_in_table(owner, design)) return nullptr;
    const TervTipus* d = design_record(owner, design);
    return d && d->tTipus != -1 ? d : nullptr;
}

// The geometric mean of the two values: tEro 20 and tHP 45 give sqrt(900) = 30, and a 0 in either
// gives 0. The cast makes the product a double, so it cannot overflow an integer.
double design_strength(const TervTipus& d) { return std::sqrt(static_cast<double>(d.tEro) * d.tHP); }

} // namespace

// The -1 in statistics_last_month makes the next tick take a sample at once instead of waiting for
// the month to change.
void reset_info_statistics()
{
    for (float& v : statistics_raw) v = -1.0f;
    statistics_last_month = -1;
    money_knob_x = 309;
    money_knob_y = 70;
    std::memset(battles_won, 0, sizeof battles_won);
}

// Any change of month counts, a lower number included, and further ticks in the same month do
// nothing.
void update_info_per_tick()
{
    if (game_month == statistics_last_month) return;
    record_info_statistics(0);
    statistics_last_month = game_month;
}

// The sum is truncated after each ship or group of units, so strengths 2.7 and 2.7 give 2, then 4,
// and not 5. Truncating once at the end would give other results. A fleet not in use has strength
// 0.
int compute_fleet_strength(int f)
{
    if (!fleet_in_use(f)) return 0;
    int owner = Flottak[f].fTulaj;
    double total = 0;
    for (int s = 1; s <= ShipCount; ++s)
        if (ShipList[s].fleet == f)
            if (const TervTipus* d = used_design(owner, ShipList[s].design))
                total = std::trunc(total + design_strength(*d));
    // Units aboard add to the fleet only if their design has tVadasz set, multiplied by their
    // count. The others go into the ground figure of record_info_statistics, so no unit is counted
    // in both.
    for (int u = 1; u <= TankokCount; ++u)
        if (Tankok[u].place == f)
            if (const TervTipus* d = used_design(owner, Tankok[u].kTerv); d && d->tVadasz)
                total = std::trunc(total + design_strength(*d) * Tankok[u].count);
    return static_cast<int>(total);
}

// For k = 1000, 5000, 3, 200, 100, 4, 6, 2 the bracket is 100 + 300 + 50 + 100 + 100 + 200 = 850;
// a tenth of it is 85, and 2 * 10 brings the score to 105. The fraction is dropped.
int statistics_score(const float k[8])
{
    double score = ((static_cast<double>(k[5]) + k[6]) * 10 + static_cast<double>(k[2]) * 100 + k[1] / 100.0 +
                    k[0] / 10.0 + k[4] + k[3]) /
                       10 +
                   static_cast<double>(k[7]) * 10;
    return static_cast<int>(score);
}

// Only offset 0 passes the range test. The value goes to place 54 of the row, and then the
// smoothed row is worked out anew.
void store_statistic_sample(int kind, int i, int offset, float value)
{
    if (kind < 0 || kind >= STATISTIC_KINDS || i < 0 || i >= 8 || offset < 0 || offset > 0) return;
    int r = statistic_index(kind, i, offset);
    statistics_raw[r + 54] = value;
    // Forty-seven windows of eight samples fill the smoothed entries 4 to 50: entry k + 4 comes
    // from samples k to k + 7.
    for (int k = 0; k <= 46; ++k) {
        float sum = 0;
        for (int j = 0; j < 8; ++j) {
            float product = statistics_raw[r + k + j] * SMOOTHING[j];
            // A missing sample, -1, adds 0 while the divisor stays 24. Eight samples of 10 give
            // 240 / 24 = 10, but seven missing ones followed by a 24 give 24 * 1 / 24 = 1, so a
            // young history rises gradually.
            sum += product < 0 ? 0 : product;
        }
        statistics_smoothed[r + k + 4] = sum / 24;
    }
}

// Pass 0 as offset: the rows are shifted before store_statistic_sample tests it, and with another
// value nothing would be stored.
void record_info_statistics(int offset)
{
    for (int i = 0; i < 8; ++i) {
        int e = i + 1;
        for (int kind = 0; kind < STATISTIC_KINDS; ++kind) {
            float* row = &statistics_raw[statistic_index(kind, i, offset)];
            // Drops the oldest sample and moves the rest one place towards the start, which must
            // come before the new value is stored.
            std::memmove(row, row + 1, sizeof(float) * (STATISTIC_SAMPLES - 1));
        }
        // An empire not in play still gets its rows shifted and a -1 stored, so that the same
        // place means the same month for all eight.
        if (!BirodalomEl[e]) {
            for (int kind = 0; kind < STATISTIC_KINDS; ++kind) store_statistic_sample(kind, i, offset, -1);
            continue;
        }
        double tax = 0, population = 0, planets = 0, fleets = 0, ground = 0, inventions = 0, spies = 0, relations = 0;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == e) {
                tax += Bolygok[p].pOldTax;
                population += Bolygok[p].pLakossag;
                ++planets;
            }
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == e) fleets += compute_fleet_strength(f);
        // Ground units of the empire's fleets and planets, fighters apart.
        for (int u = 1; u <= TankokCount; ++u) {
            int place = Tankok[u].place;
            // A positive place is a fleet number and a negative one a planet number with its sign
            // turned, so -12 means planet 12. A place of 0 belongs to no empire here.
            bool own = place > 0 ? fleet_in_use(place) && Flottak[place].fTulaj == e
                                 : place < 0 && -place <= HanyBolygo && Bolygok[-place].pTulaj == e;
            if (!own) continue;
            if (const TervTipus* d = used_design(e, Tankok[u].kTerv); d && !d->tVadasz)
                ground = std::trunc(ground + design_strength(*d) * Tankok[u].count);
        }
        for (int n = 1; n <= INVENTIONS; ++n)
            if (Talalmanyok[n].rProjectAllapot[e] == STATE_DEVELOPED) ++inventions;
        // Adds up sRang instead of counting heads: two spies that qualify, with 3 and 5, give 8.
        for (int s = 1; s <= spy_slot_count[e] && s <= SPY_SLOTS; ++s) {
            const KemTipus& spy = spy_table[e][s];
            if (spy.sStatusz > 0 && spy.sUjonnanJelentkezett == 0) spies += spy.sRang;
        }
        for (int m = 1; m <= MAX_EMPIRES; ++m)
            if (BirodalomEl[m]) {
                // The running sum is lifted back to 0 after each empire, so order matters: 20, -50
                // and 10 give 20, 0 and 10, although their plain sum is -20.
                relations += Viszony[e][m].vViszony;
                if (relations < 0) relations = 0;
            }
        // The position in this array is the kind number passed to store_statistic_sample. The
        // first eight must be filled before the score at 9 is computed from them; the relations at
        // 8 do not enter it.
        float kinds[10] = {static_cast<float>(tax),       static_cast<float>(population),
                           static_cast<float>(planets),   static_cast<float>(fleets),
                           static_cast<float>(ground),    static_cast<float>(inventions),
                           static_cast<float>(spies),     static_cast<float>(battles_won[e]),
                           static_cast<float>(relations), 0};
        kinds[9] = static_cast<float>(statistics_score(kinds));
        for (int kind = 0; kind < STATISTIC_KINDS; ++kind) store_statistic_sample(kind, i, offset, kinds[kind]);
    }
}

// The order of the calls is the stream layout for both directions, so a change to it breaks the
// reading of existing saves. The static arrays are shared by all calls.
bool save_info_state(int mode)
{
    int32_t kind = chart_kind, offset = chart_offset, knob_x = money_knob_x, knob_y = money_knob_y,
            details_offset = info_details_offset, details_lines = info_details_lines, log_count = star_log_count,
            log_entries = star_log_entries, viewed = info_viewed_empire, selected = info_selected_row,
            list_offset = info_list_offset, rows = info_row_count, view_offset = star_log_view_offset;
    uint8_t statistics_page = info_statistics_page, star_log_page = info_star_log_page, details = info_details_open;
    static float raw[STATISTIC_VALUES], smoothed[STATISTIC_VALUES];
    static StarLogLine lines[STAR_LOG_LINES];
    std::memcpy(raw, statistics_raw, sizeof raw);
    std::memcpy(smoothed, statistics_smoothed, sizeof smoothed);
    std::memcpy(lines, star_log_lines, sizeof lines);
    bool ok = serialise_value(kind, mode) && serialise_value(offset, mode) && serialise_value(knob_x, mode) &&
              serialise_value(knob_y, mode) && serialise_value(details_offset, mode) &&
              serialise_value(details_lines, mode) && serialise_value(statistics_page, mode) &&
              serialise_value(star_log_page, mode) && serialise_value(details, mode) &&
              serialise_value(log_count, mode) && serialise_value(log_entries, mode) &&
              serialise_value(viewed, mode) && serialise_value(selected, mode) && serialise_value(list_offset, mode) &&
              serialise_value(rows, mode) && serialise_value(view_offset, mode) && serialise_value(raw, mode) &&
              serialise_value(smoothed, mode) && serialise_value(lines, mode);
    if (!ok || mode != LOAD_MODE) return ok;
    if (log_count < 0 || log_count > STAR_LOG_LINES)
        return refuse_stream_value("star log line count", log_count, 0, STAR_LOG_LINES);
    if (view_offset < 0 || view_offset > STAR_LOG_LINES)
        return refuse_stream_value("star log view offset", view_offset, 0, STAR_LOG_LINES);
    if (kind < 0 || kind >= STATISTIC_KINDS) return refuse_stream_value("chart kind", kind, 0, STATISTIC_KINDS - 1);
    // The chart reads samples 4..50 moved by the offset.
    if (offset < -4 || offset > 4) return refuse_stream_value("chart offset", offset, -4, 4);
    // The view only indexes within the rows it rebuilds each frame; an empire outside 1..8
    // shows the local one.
    if (viewed < 1 || viewed > MAX_PLAYER_EMPIRES) viewed = 0;
    // Ends each line in its last byte at the latest, so text from the stream cannot run past the
    // 36-byte field.
    for (StarLogLine& line : lines) line.text[sizeof line.text - 1] = 0;
    // A single NaN or infinity would spread into the smoothed value of each window that holds it,
    // so one is enough to refuse the block.
    for (float v : raw)
        if (!std::isfinite(v)) return refuse_stream_value("statistics sample", 0, 0, 0);

    // From here on nothing can be refused; a new check belongs above this point, or a bad stream
    // would leave the state half replaced.
    chart_kind = kind;
    chart_offset = offset;
    money_knob_x = knob_x;
    money_knob_y = knob_y;
    info_details_offset = details_offset;
    info_details_lines = details_lines;
    info_statistics_page = statistics_page;
    info_star_log_page = star_log_page;
    info_details_open = details;
    star_log_count = log_count;
    star_log_entries = log_entries;
    info_viewed_empire = viewed;
    info_selected_row = selected;
    info_list_offset = list_offset;
    info_row_count = rows;
    star_log_view_offset = view_offset;
    std::memcpy(statistics_raw, raw, sizeof raw);
    std::memcpy(statistics_smoothed, smoothed, sizeof smoothed);
    std::memcpy(star_log_lines, lines, sizeof lines);
    // A sampled history was sampled in the month the game was saved in (the calendar came first
    // in the stream): a loaded game takes its next sample when a new month begins, as the game
    // that was never stopped does. A game saved before its first sample takes it on its next
    // tick, as the new game did.
    bool sampled = std::any_of(std::begin(statistics_raw), std::end(statistics_raw), [](float v) { return v != -1.0f; });
    statistics_last_month = sampled ? game_month : -1;
    return true;
}

// Empires count from 1, so entry 0 is left out of the stream. Reading into a copy keeps the
// counters unchanged when the stream fails.
bool serialise_battles_won(int mode)
{
    int32_t wins[MAX_EMPIRES];
    std::memcpy(wins, &battles_won[1], sizeof wins);
    if (!serialise_value(wins, mode)) return false;
    if (mode == LOAD_MODE) std::memcpy(&battles_won[1], wins, sizeof wins);
    return true;
}

namespace {

// Each array needs at least as many places as its pointer list below: 11 pointers use the 12
// values, and 3 fill the bytes completely, so one more byte pointer needs a larger array.
struct LocalView {
    int32_t values[12];
    uint8_t bytes[3];
};
LocalView view_copy;
int32_t* const VIEW_VALUES[] = {&chart_kind,         &chart_offset,       &money_knob_x,     &money_knob_y,
                                &info_details_offset, &info_details_lines, &info_viewed_empire, &info_selected_row,
                                &info_list_offset,    &info_row_count,     &star_log_view_offset};
uint8_t* const VIEW_BYTES[] = {&info_statistics_page, &info_star_log_page, &info_details_open};

} // namespace

// Call with true, then with false. A second true in a row would replace the copy with zeros, and
// the player's view would be lost.
void set_aside_local_info_view(bool aside)
{
    for (size_t i = 0; i < std::size(VIEW_VALUES); ++i) {
        if (aside)
            view_copy.values[i] = *VIEW_VALUES[i], *VIEW_VALUES[i] = 0;
        else
            *VIEW_VALUES[i] = view_copy.values[i];
    }
    for (size_t i = 0; i < std::size(VIEW_BYTES); ++i) {
        if (aside)
            view_copy.bytes[i] = *VIEW_BYTES[i], *VIEW_BYTES[i] = 0;
        else
            *VIEW_BYTES[i] = view_copy.bytes[i];
    }
}
