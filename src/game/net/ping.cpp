/*
 * Measures the round trips to the other human players' machines and turns them into a lockstep
 * speed level. send_ping closes the previous round, takes a new id and stamps each awaited empire
 * with a negative clock; receive_pong turns the stamp into a round trip and tries to close the
 * round early. Closing blends the slowest answer into a running mean and sends a command if the
 * level must change. The sign of PingTimes carries the state between these calls.
 */
#include "net/ping.h"

#include "gamestate/commands.h"
#include "gamestate/notices.h"
#include "net/multipl.h"
#include "platform/clock.h"
#include "base/routines.h"
#include "base/switches.h"

#include <algorithm>
#include <cstdio>

int32_t PingTimes[MAX_PLAYER_EMPIRES + 1] = {};
int32_t ping_current_id = 0;
int32_t ping_checked_id = 0;
int32_t ping_mean = 0;

namespace {

// Both tables are indexed by MultiSpeed - 1, and their bands overlap so that a mean near a border
// does not flip the speed back and forth. Index 1 is left upwards above 550, but index 2 falls
// back to it only below 400.
constexpr int STEP_DOWN_BELOW[PING_LEVELS] = {0, 200, 400, 600, 900, 1300};
constexpr int STEP_UP_ABOVE[PING_LEVELS] = {400, 550, 700, 1100, 1500, 9999};

// Thirty bits keep the clock non-negative, so negating it and subtracting 1 cannot overflow.
int32_t ping_clock() { return static_cast<int32_t>(platform::tick_count() & 0x3fffffff); }

bool awaited_human(int e) { return e != EN && PlayerKi[e] == 1; }

int human_limit() { return std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); }

} // namespace

void send_ping()
{
    update_ping_speed(true);
    ++ping_current_id;
    for (int e = 1; e <= human_limit(); ++e) {
        if (!awaited_human(e)) continue;
        PingTimes[e] = -ping_clock() - 1; // never 0, so an answer always finds it negative
        // The stamp is already set, so a player without a connection in game framing counts as
        // missing when the round is forced shut.
        MultiPlayer* c = find_client_connection(e);
        if (!c) continue;
        if (c->receive_state >= RECEIVE_GAME_HEADER)
            c->send_chunk(CHUNK_PING, static_cast<int16_t>(ping_current_id), static_cast<int16_t>(EN), nullptr, 0);
        multi_log("Ping sent to %d", e);
    }
}

void receive_pong(int empire, int id)
{
    if (empire < 1 || empire > MAX_PLAYER_EMPIRES || !awaited_human(empire)) {
        multi_log("Ping: PONG from empire %d ignored", empire);
        return;
    }
    // The id travels in a 16-bit chunk field, so both sides are compared at that width.
    if (static_cast<int16_t>(id) != static_cast<int16_t>(ping_current_id)) {
        multi_log("Ping: Received pong out - of time packet from %d, now is %d", empire, ping_current_id);
        return;
    }
    if (PingTimes[empire] >= 0) {
        multi_log("Ping: second PONG from %d for id %d ignored", empire, id);
        return;
    }
    // A stamp made at clock 5000 is -5001; an answer at 5120 gives -5001 + 5120 + 1 = 120. The
    // floor of 0 covers a masked clock that wrapped in between.
    PingTimes[empire] = std::max(0, PingTimes[empire] + ping_clock() + 1);
    update_ping_speed(false);
}

void update_ping_speed(bool forced)
{
    if (ping_checked_id > ping_current_id) {
        multi_log("Ping: correcting id %d to current: %d", ping_checked_id, ping_current_id);
        ping_checked_id = ping_current_id;
    }
    if (ping_checked_id == ping_current_id) {
        multi_log("Ping: id %d already checked", ping_current_id);
        return;
    }
    if (!forced) {
        for (int e = 1; e <= human_limit(); ++e) {
            if (awaited_human(e) && PingTimes[e] < 0) {
                multi_log("Ping: answer not full at %d, PingTimes[%d]=%d", ping_current_id, e, PingTimes[e]);
                return;
            }
        }
    }
    int max = 0, min = 0;
    for (int e = 1; e <= human_limit(); ++e) {
        if (!awaited_human(e)) continue;
        int t = PingTimes[e] < 0 ? PING_MISSING : PingTimes[e];
        max = std::max(max, t);
        if (t > 0 && (min == 0 || t < min)) min = t;
        // Zero reads as answered, so a repeated PONG for a closed round is ignored.
        PingTimes[e] = 0;
    }
    int humans = 0;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) humans += PlayerKi[e] == 1;
    // No human player left is no fault here: a host whose own empire is out and whose players
    // have left still closes its last round.
    if (humans <= 1)
        ping_mean = 0;
    else
        ping_mean = std::min(max, PING_CLAMP) / 3 + (2 * ping_mean) / 3;
    multi_log("Ping mean value: %d (pp:%d, speed=%d)", ping_mean, humans, MultiSpeed);
    // One round may move several levels: from index 0, a mean of 800 passes 400, 550 and 700 and
    // stops at index 3, speed 4.
    int level = std::clamp(MultiSpeed - 1, 0, PING_LEVELS - 1);
    while (level > 0 && ping_mean < STEP_DOWN_BELOW[level]) --level;
    while (level < PING_LEVELS - 1 && ping_mean > STEP_UP_ABOVE[level]) ++level;
    OT2_ASSERT(SuperVisor); // only the host measures pings and sets the speed
    if (level + 1 != MultiSpeed) {
        int32_t speed = level + 1;
        Multi_Send(CMD_SET_MULTI_SPEED, EN, {cmd_field(speed)});
        multi_log("Setting new speed: %d", speed);
    }
    const char* forced_text = forced ? " (forced)" : "";
    multi_log("Ping statistics at %d: min %d max %d%s", ping_current_id, min, max, forced_text);
    if (cheat_mode) {
        char line[96];
        std::snprintf(line, sizeof line, "Ping statistics: min %d max %d%s", min, max, forced_text);
        push_status_line(line, 3);
    }
    // Marks the round closed; further calls return early until send_ping takes a new id.
    ping_checked_id = ping_current_id;
}
