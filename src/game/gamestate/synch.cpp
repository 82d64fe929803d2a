// Synchronisation check of a network game: every machine sums up its state at the same tick
// and compares every record that arrives with its own.
#include "gamestate/commands.h"
#include "gamestate/galaxy.h"

#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "net/multipl.h"
#include "base/switches.h"
#include "base/routines.h"
#include "gamestate/notices.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

// Detects machines of a network game whose state has drifted apart. send_synch_request asks for a
// check at intervals; on its arrival each machine fills local_synch_record and sends it out, and
// compare_synch_record sets every record that comes back against that stored snapshot. The
// snapshot must therefore be filled before the records arrive. A mismatch is shown, logged with
// both sides' figures and remembered in desync_detected, while matching senders are collected in
// synch_report for finish_synch_report. The format functions turn a record into text for the logs.
SynchRecord local_synch_record = {};
// Starting at the maximum makes the first call of send_synch_request set it to the current game
// time, so the first request follows one interval later and not at once.
int32_t last_synch_request_time = INT_MAX;
// Number of the player whose record last failed to match, 0 for none. A later failure of another
// player replaces it.
uint8_t desync_detected = 0;
std::string synch_report;
bool synch_compared_this_tick = false;

namespace {

// Goes into each record; records with different versions never count as equal, whatever else they
// hold.
constexpr int32_t SYNCH_VERSION = 2;
constexpr int32_t SYNCH_INTERVAL = 3000;
constexpr int32_t DEAD_EMPIRE_CHECKSUM = 9999;

int players()
{
    // Kept between 0 and the table size, as it bounds the loops over the per-empire arrays of a
    // record.
    return ProgramPlayers < 0 ? 0 : ProgramPlayers > MAX_PLAYER_EMPIRES ? MAX_PLAYER_EMPIRES : ProgramPlayers;
}

// Folds the designs of one empire into a number with exclusive or, so the order of the terms does
// not matter. A dead empire gives a fixed value, so leftovers in its table cannot cause a
// difference.
int32_t design_checksum(int e)
{
    if (!BirodalomEl[e]) return DEAD_EMPIRE_CHECKSUM;
    int32_t h = 1111;
    for (int k = 1; k <= DesignCount[e] && Tervek[e]; ++k) {
        const TervTipus& d = Tervek[e][k];
        if (d.tTipus < 0) continue;
        h ^= static_cast<int32_t>(d.tEredetiTulaj) ^ d.tAlapTalalmany ^ d.tAlap ^ d.tUpgradeMire ^
             static_cast<int32_t>(d.tTipus) ^ d.tHanyPod;
        // The raw count has already gone into h, so a difference there shows; only the loops use
        // the value limited to 12, to stay inside the pod arrays.
        int pods = d.tHanyPod < 0 ? 0 : d.tHanyPod > 12 ? 12 : d.tHanyPod;
        for (int i = 1; i <= pods; ++i) h ^= d.tPodTalalmany[i];
        for (int i = 1; i <= pods; ++i) h ^= d.tPodDarab[i];
    }
    return h;
}

const char* name_of(int e) { return (e >= 0 && e <= MAX_EMPIRES) ? PlayerNames[e] : ""; }

void log_both(const char* lead, const char* follow, const SynchRecord& local, const SynchRecord& received)
{
    multi_log("%s%s", lead, format_synch_header(local).c_str());
    multi_log("%s%s", follow, format_synch_header(received).c_str());
    // lead + 3 skips the three dashes and three spaces take their place, which keeps the columns
    // aligned. A lead therefore needs at least three characters.
    multi_log("   %s%s", lead + 3, format_synch_counts(local).c_str());
    multi_log("%s%s", follow, format_synch_counts(received).c_str());
    multi_log("   %s%s", lead + 3, format_synch_fleet_positions(local).c_str());
    multi_log("%s%s", follow, format_synch_fleet_positions(received).c_str());
}

} // namespace

void send_synch_request()
{
    if (!game_running) return;
    // The game clock can stand before the last request, at the start or when an earlier time is
    // restored; without this no request would go out until the clock had caught up.
    if (GameTime < last_synch_request_time) last_synch_request_time = GameTime;
    // The sum is made in 64 bits because it can pass the 32-bit limit. The test is strict: with
    // the last request at 1000, 4000 is too early and 4001 sends.
    if (static_cast<int64_t>(GameTime) > static_cast<int64_t>(last_synch_request_time) + SYNCH_INTERVAL) {
        last_synch_request_time = GameTime;
        // The time above is advanced on every machine but only the supervisor sends, so there is
        // one request per interval and not one per player.
        if (SuperVisor && multiplayer_game) Multi_Send(CMD_SYNCH_REQUEST, EN, {});
    }
}

void fill_synch_record(SynchRecord& r)
{
    r.version = SYNCH_VERSION;
    r.game_time = GameTime;
    for (int i = 1; i <= 20; ++i) r.random_states[i - 1] = RandomStreams[i];
    int n = players();
    // The loops below add to these sums, and the record is reused from check to check, so they
    // must start from 0. Entries outside 1 to n are left as they are.
    for (int e = 1; e <= n; ++e) r.planet_sums[e] = r.fleet_sums[e] = 0, r.position_sums[e] = 0;
    for (int e = 1; e <= n; ++e) r.money[e] = static_cast<float>(available_money(e, 0));
    for (int p = 1; p <= HanyBolygo; ++p) {
        int o = Bolygok[p].pTulaj;
        // Planets without an owner, or with one beyond the player count, belong to no sum.
        if (o >= 1 && o <= n) r.planet_sums[o] += Bolygok[p].pLakossag + Bolygok[p].pHangulat;
    }
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f)) continue;
        const FleetRecord& F = Flottak[f];
        if (F.fTulaj >= 1 && F.fTulaj <= n)
            r.fleet_sums[F.fTulaj] += F.fShips + F.fGroundStrength + F.fGroundUnits + F.fAttack;
    }
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f)) continue;
        const FleetRecord& F = Flottak[f];
        // Float sums depend on the order of adding, so all machines must go through the fleet
        // table in the same order.
        if (F.fTulaj >= 1 && F.fTulaj <= n) r.position_sums[F.fTulaj] += F.fY + F.fX;
    }
    for (int e = 1; e <= n; ++e) r.design_checksums[e] = design_checksum(e);
}

bool synch_records_match(const SynchRecord& local, const SynchRecord& received)
{
    if (local.version != received.version) return false;
    for (int i = 0; i < 20; ++i)
        if (local.random_states[i] != received.random_states[i]) return false;
    for (int e = 1; e <= players(); ++e) {
        // Whether an empire lives is judged by this machine's table; the figures of a dead one are
        // not compared.
        if (!BirodalomEl[e]) continue;
        if (local.planet_sums[e] != received.planet_sums[e] || local.fleet_sums[e] != received.fleet_sums[e])
            return false;
        // Either way round a drift counts.
        if (std::fabs(received.position_sums[e] - local.position_sums[e]) >= 0.0001f) return false;
        if (local.design_checksums[e] != received.design_checksums[e]) return false;
        // A difference below 1 passes; kept a float, as a huge one overflows an int.
        if (!(std::fabs(received.money[e] - local.money[e]) < 1.0f)) return false;
    }
    return true;
}

void compare_synch_record(int s, const SynchRecord& received)
{
    synch_compared_this_tick = true;
    const SynchRecord& local = local_synch_record;
    // Compared first, because figures taken at different times would differ even between machines
    // that agree. This case gets its own message and the contents are not checked.
    if (received.game_time != local.game_time) {
        std::string line = std::string(name_of(s)) + " sent synch at " + std::to_string(received.game_time) +
                           ", not at " + std::to_string(local.game_time) + "!";
        push_status_line(line.c_str(), 6);
        log_both("---Time synch error: ", "            Arrived: ", local, received);
        desync_detected = static_cast<uint8_t>(s);
        return;
    }
    if (!synch_records_match(local, received)) {
        push_status_line((std::string(name_of(s)) + " sent invalid synch!").c_str(), 2);
        multi_log("%s sent invalid synch!", name_of(s));
        log_both("---Desynch: ", "   Arrived: ", local, received);
        game_log("---Desynch: %s", format_synch_header(local).c_str());
        game_log("   Desynch: %s", format_synch_counts(local).c_str());
        game_log("   Desynch: %s", format_synch_fleet_positions(local).c_str());
        desync_detected = static_cast<uint8_t>(s);
        return;
    }
    // A machine's own record is compared too, but its name is left out of the report.
    if (s != EN) {
        // Only the player who was flagged can clear the flag, by sending a record that matches
        // again; a good record from someone else says nothing about that one.
        if (desync_detected == s) desync_detected = 0;
        if (!synch_report.empty()) synch_report += ", ";
        synch_report += name_of(s);
    }
    game_log("---Synch arrived from %s", name_of(s));
}

void finish_synch_report()
{
    // The line on screen appears in cheat mode only and needs at least one name; the log entry is
    // written every time, even with an empty list.
    if (cheat_mode && !synch_report.empty()) push_status_line((synch_report + " sent synch").c_str(), 8);
    multi_log("Synchro time: %d by %s", local_synch_record.game_time, synch_report.c_str());
}

std::string format_synch_header(const SynchRecord& r)
{
    std::string s = "ver " + std::to_string(r.version) + ", ido " + std::to_string(r.game_time) + ", rand:";
    for (int i = 1; i <= 20; ++i) s += std::to_string(i) + ":" + std::to_string(r.random_states[i - 1]) + " ";
    return s;
}

namespace {

// A peer's record may hold any float: one that an int cannot hold prints saturated (NaN as 0)
// instead of converting out of range.
int truncated_int(float v)
{
    if (std::isnan(v)) return 0;
    // 2147483648 is a power of two and so exact as a float, unlike INT32_MAX. It is itself too
    // large and is caught by >=, while -2147483648 still fits an int and passes the strict test
    // below.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return static_cast<int>(v);
}

} // namespace

std::string format_synch_counts(const SynchRecord& r)
{
    int n = players();
    std::string s = "bolygo:";
    for (int e = 1; e <= n; ++e) s += std::to_string(e) + ":" + std::to_string(r.planet_sums[e]) + " ";
    s += "flotta:";
    for (int e = 1; e <= n; ++e) s += std::to_string(e) + ":" + std::to_string(r.fleet_sums[e]) + " ";
    s += "terv:";
    for (int e = 1; e <= n; ++e) s += std::to_string(e) + ":" + std::to_string(r.design_checksums[e]) + " ";
    s += "penz:";
    for (int e = 1; e <= n; ++e) {
        int whole = truncated_int(r.money[e]);
        const float scaled = r.money[e] * 100;
        // Scaling can leave the int range even if the amount itself fits, and then 0 is printed;
        // NaN fails the test and gives 0 too. For -12.5 the scaled value is -1250 and the
        // remainder -50, so the sign is taken off before printing "-12.50".
        int hundredths = std::fabs(scaled) < 2147483648.0f ? static_cast<int>(scaled) % 100 : 0;
        s += std::to_string(e) + ":" + std::to_string(whole) + "." + std::to_string(std::abs(hundredths)) + " ";
    }
    return s;
}

std::string format_synch_fleet_positions(const SynchRecord& r)
{
    std::string s = "flotta hely:";
    char buffer[64];
    for (int e = 1; e <= players(); ++e) {
        // Even the largest float prints with 39 digits before the point, so with sign, point, six
        // decimals, space and zero it needs 49 of the 64 bytes.
        std::snprintf(buffer, sizeof buffer, "%f ", static_cast<double>(r.position_sums[e]));
        s += buffer;
    }
    return s;
}
