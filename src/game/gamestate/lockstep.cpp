#include "gamestate/commands.h"
#include "gamestate/lockstep.h"

#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "colony/colony.h"
#include "colony/design.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/galaxy.h"
#include "gamestate/notices.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "info/info.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"
#include "net/irccon.h"
#include "net/lobby.h"
#include "net/multipl.h"
#include "net/session.h"
#include "net/allowance.h"
#include "platform/clock.h"
#include "base/screen_state.h"
#include "base/routines.h"
#include "base/switches.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

int32_t Multi_ido = 0;
int32_t MG_ido = 0;
int32_t last_sent_ido = 0;
uint8_t game_running = 0;
uint8_t multiplayer_game = 0;
uint8_t lockstep_active = 0;
uint8_t lockstep_wait = 0;
uint8_t slow_player_wait = 0;
int32_t tick_data_arrived = 0;
uint8_t lockstep_recheck = 0;

int32_t EN = 1;
uint8_t SuperVisor = 0;
int32_t ProgramPlayers = 0;
int32_t ProgramMachines = 0;
int32_t ServerBirodalom = 1;
int32_t MultiSpeed = 1;
uint8_t PlayerKi[MAX_EMPIRES + 1] = {};
int16_t PlayerHanyasKliens[MAX_PLAYER_EMPIRES + 1] = {};

uint32_t wait_start_time = 0;
std::string wait_string = "-";
uint8_t wait_vector[MAX_PLAYER_EMPIRES + 1] = {};
int32_t wait_vector_valid = 0;

int32_t MultiPlayer_JoinLock = 0;
int32_t MultiPlayer_ClientJoinNo = 0;
int32_t MultiPlayer_JoinLockUnlocked = 0;
int32_t MultiPlayerJoinKi = 0;
int32_t MultiPlayerJoinIdo = -1;
char joining_player_name[11] = {};

CommandBuffer new_data;
TickRecord* datarecv_list[TICK_RING_SIZE] = {};
int32_t datarecv_lasts[MAX_PLAYER_EMPIRES + 1] = {};
int32_t datasend_lasts[MAX_PLAYER_EMPIRES + 1] = {};
int32_t ProgramMachinesAtStart = 0;
int32_t silent_player_limit_ms = SILENT_PLAYER_LIMIT_MS;
int32_t slow_player_window_ms = SLOW_PLAYER_WINDOW_MS;
int32_t lockstep_pace_ms = 0;
int32_t lost_host_empire = 0;
int32_t lost_host_last_tick = 0;

CommandHandler lockstep_command_handlers[COMMAND_HANDLER_COUNT] = {
    handle_colony_commands,    handle_research_commands, run_star_map_commands,        handle_design_commands,
    handle_diplomacy_commands, handle_spy_command,       receive_money_slider_command, handle_story_net_messages,
    run_trade_commands,        handle_battle_commands,
};

namespace {

constexpr int MAX_FIELD_LENGTH = 32767;
constexpr int SEND_BUDGET = 500;
// How far from the running tick a peer may name a tick: the ring holds ticks up to 50
// ahead, and records of ticks 10 behind are still around.
constexpr int WINDOW_BEHIND = 10;
constexpr int WINDOW_AHEAD = 49;

int slot_of(int tick) { return ((tick % TICK_RING_SIZE) + TICK_RING_SIZE) % TICK_RING_SIZE; }

int16_t read_i16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void put_i16(std::vector<uint8_t>& out, int v)
{
    int16_t s = static_cast<int16_t>(v);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&s);
    out.insert(out.end(), p, p + 2);
}

bool is_network_host() { return multiplayer_game && SuperVisor; }

// Clock of the last tick packet that arrived from each player empire (host only).
uint32_t last_heard_from[MAX_PLAYER_EMPIRES + 1] = {};

void hear_from(int e)
{
    if (e >= 1 && e <= MAX_PLAYER_EMPIRES) last_heard_from[e] = platform::tick_count();
}
bool is_human(int e) { return e >= 1 && e <= MAX_EMPIRES && PlayerKi[e] == 1; }
int player_count() { return std::clamp(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); }
int lasts_of(int e) { return (e >= 0 && e <= MAX_PLAYER_EMPIRES) ? datarecv_lasts[e] : INT32_MIN; }

// Walks one command at `offset`; returns its length in bytes, or 0 when it runs past
// `end` or carries a bad field length.
int command_length(const uint8_t* data, int offset, int end)
{
    int pos = offset + COMMAND_HEADER_SIZE;
    for (;;) {
        if (pos + 2 > end) return 0;
        int16_t len = read_i16(data + pos);
        pos += 2;
        if (len == 0) return pos - offset;
        if (len < 0 || pos + len > end) return 0;
        pos += len;
    }
}

TickRecord* record_in_slot(int tick)
{
    TickRecord* r = datarecv_list[slot_of(tick)];
    return (r && r->ido == tick) ? r : nullptr;
}

void free_slot(int slot)
{
    free_tick_record(datarecv_list[slot]);
    datarecv_list[slot] = nullptr;
}

const char* player_name(int e) { return (e >= 0 && e <= MAX_EMPIRES) ? PlayerNames[e] : ""; }

bool is_client_connection_live(int client_id)
{
    for (int k = 0; k < MultiListNum; ++k)
        if (MultiList[k] && MultiList[k]->has_socket() && MultiList[k]->my_id == client_id) return true;
    return false;
}

void log_connections()
{
    for (int k = 0; k < MultiListNum; ++k)
        if (MultiList[k]) multi_log("MultiList[%d]->my_id=%d;", k, MultiList[k]->my_id);
}

void drop_lost_players()
{
    for (int e = 1; e <= player_count(); ++e) {
        if (!is_human(e) || e == EN || datarecv_lasts[e] >= Multi_ido) continue;
        int client = PlayerHanyasKliens[e];
        if (client < 0) {
            multi_log("Player %d (%s) has invalid PlayerHanyasKliens, it's %d, dropping", e, player_name(e), client);
        } else if (!is_client_connection_live(client)) {
            multi_log("Player %d (%s): my_id not found, Kliens=%d, dropping", e, player_name(e), client);
        } else {
            continue;
        }
        drop_player(e);
    }
}

} // namespace

namespace {

// What the game waited for each player over the watch's while, in parts of it: the parts that
// have passed the while are forgotten one by one.
constexpr int WAIT_PARTS = 6;
struct WaitAccount {
    uint32_t held_ms[WAIT_PARTS] = {};   // waits beyond a tick's time charged to it, by part
    uint32_t cut_bytes[WAIT_PARTS] = {}; // of its commands, left out over its share, by part
    bool owed = false;     // it owed its packet at the last look
    uint32_t owing_ms = 0; // of the wait under way
    bool backlog = false;  // in the wait under way the host's data to it had not gone out
    uint32_t held() const
    {
        uint32_t n = 0;
        for (uint32_t ms : held_ms) n += ms;
        return n;
    }
    uint32_t cut() const
    {
        uint32_t n = 0;
        for (uint32_t b : cut_bytes) n += b;
        return n;
    }
};
WaitAccount wait_accounts[MAX_PLAYER_EMPIRES + 1];
int wait_part = 0;            // the part under way
uint32_t wait_part_start = 0; // its start
uint32_t last_wait_look = 0;
bool wait_looking = false;

uint32_t wait_part_ms() { return static_cast<uint32_t>(std::max(slow_player_window_ms / WAIT_PARTS, 1)); }

// The parts that ended since the last look are forgotten.
void move_wait_parts(uint32_t now)
{
    for (int k = 0; k < WAIT_PARTS && now - wait_part_start >= wait_part_ms(); ++k) {
        wait_part = (wait_part + 1) % WAIT_PARTS;
        wait_part_start += wait_part_ms();
        for (WaitAccount& a : wait_accounts) a.held_ms[wait_part] = a.cut_bytes[wait_part] = 0;
    }
    if (now - wait_part_start >= wait_part_ms()) wait_part_start = now; // a long gap: all forgotten
}

// The player was sent what it needs for the running tick and has not sent its packet for it.
// A machine that sent all it could is held back by another's packets, not by itself.
bool owes_packet(int e)
{
    return is_human(e) && e != EN && datarecv_lasts[e] < Multi_ido &&
           datarecv_lasts[e] < datasend_lasts[e] + NETWORK_SEND_AHEAD;
}

// What the host sent the player has not gone out on its line: the player cannot answer what it
// has not got.
bool behind_on_its_line(int e)
{
    const MultiPlayer* c = find_client_connection(e);
    return c && c->socket && c->socket->unsent_bytes() > SEND_BACKLOG_BYTES;
}

// Whom a wait for player e is charged to: e, unless the host's data to it is stuck on its line
// and another player's commands went over their share meanwhile (that traffic fills the line;
// honest commands never go over it), then the one of those with the most left out.
int wait_charged_to(int e, const WaitAccount& a)
{
    if (!a.backlog) return e;
    int cause = e;
    uint32_t most = 0;
    for (int h = 1; h <= player_count(); ++h)
        if (h != e && h != EN && is_human(h) && wait_accounts[h].cut() > most) {
            most = wait_accounts[h].cut();
            cause = h;
        }
    return cause;
}

} // namespace

void note_share_cut(int e, int bytes)
{
    if (e < 1 || e > MAX_PLAYER_EMPIRES || bytes <= 0) return;
    move_wait_parts(platform::tick_count());
    wait_accounts[e].cut_bytes[wait_part] += static_cast<uint32_t>(bytes);
}

void reset_player_waits()
{
    for (WaitAccount& a : wait_accounts) a = WaitAccount{};
    wait_part = 0;
    wait_part_start = platform::tick_count();
    wait_looking = false;
}

int32_t lockstep_tick_ms()
{
    return lockstep_pace_ms > 0 ? lockstep_pace_ms : GAME_FRAME_MS * std::max<int32_t>(MultiSpeed, 1);
}

void watch_player_waits(bool waiting)
{
    const uint32_t now = platform::tick_count();
    const uint32_t tick_ms = static_cast<uint32_t>(std::max<int32_t>(lockstep_tick_ms(), 0));
    move_wait_parts(now);
    for (int e = 1; e <= player_count(); ++e) {
        WaitAccount& a = wait_accounts[e];
        if (wait_looking && a.owed) {
            // The time since the last look held the game as far as the wait is beyond a tick's:
            // it counts as it passes, so a single long wait counts too.
            const uint32_t before = a.owing_ms;
            a.owing_ms += now - last_wait_look;
            const uint32_t beyond = a.owing_ms > tick_ms ? a.owing_ms - std::max(before, tick_ms) : 0;
            wait_accounts[wait_charged_to(e, a)].held_ms[wait_part] += beyond;
        }
        a.owed = waiting && owes_packet(e);
        if (a.owed) {
            if (behind_on_its_line(e)) a.backlog = true;
        } else {
            a.owing_ms = 0;
            a.backlog = false;
        }
    }
    wait_looking = waiting;
    last_wait_look = now;
    const uint32_t limit = static_cast<uint32_t>(std::max(slow_player_window_ms, 1)) / 2;
    for (int e = 1; e <= player_count(); ++e) {
        WaitAccount& a = wait_accounts[e];
        if (!is_human(e) || e == EN || a.held() <= limit) continue;
        multi_log("Player %d (%s) held the game for %u of the last %d ms, dropping", e, player_name(e), a.held(),
                  slow_player_window_ms);
        a = WaitAccount{};
        kick_player(e, DISCONNECT_WAIT_KICK);
    }
}

// A connected player who sends nothing is as gone as one whose connection broke, only later.
void drop_silent_players()
{
    uint32_t now = platform::tick_count();
    for (int e = 1; e <= player_count(); ++e) {
        if (!is_human(e) || e == EN || datarecv_lasts[e] >= Multi_ido) continue;
        // A machine runs only the ticks it was sent: one that sent its packets for all of them
        // is held back by another's, and its silence counts from when it owes one again.
        if (datarecv_lasts[e] >= datasend_lasts[e] + NETWORK_SEND_AHEAD) {
            hear_from(e);
            continue;
        }
        uint32_t silent = now - last_heard_from[e];
        if (silent <= static_cast<uint32_t>(std::max(silent_player_limit_ms, 0))) continue;
        multi_log("Player %d (%s) sent nothing for %u ms, dropping", e, player_name(e), silent);
        kick_player(e, DISCONNECT_WAIT_KICK);
    }
}

namespace {

void start_wait()
{
    tick_data_arrived = 0;
    multi_log("Waiting started");
    std::string text;
    if (SuperVisor) {
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
            bool awaited = PlayerKi[e] == 1 && datarecv_lasts[e] < Multi_ido;
            wait_vector[e] = awaited ? 1 : 0;
            if (!awaited) continue;
            if (!text.empty()) text += ", ";
            text += std::string(PlayerNames[e], strnlen(PlayerNames[e], sizeof PlayerNames[e]));
        }
        wait_vector[0] = 0;
        if (multiplayer_game) {
            send_to_other_humans(CHUNK_WAIT_STRING, static_cast<int>(text.size()) + 1, text.c_str(), 0);
            send_to_other_humans(CHUNK_WAIT_VECTOR, MAX_PLAYER_EMPIRES + 1, wait_vector, 0);
        }
        multi_log("Sending WAIT STRING: %s", text.c_str());
        multi_log("Sending WAIT VECT %d %d %d %d %d %d %d %d", wait_vector[1], wait_vector[2], wait_vector[3],
                  wait_vector[4], wait_vector[5], wait_vector[6], wait_vector[7], wait_vector[8]);
        wait_string = text;
        wait_vector_valid = 1;
    } else {
        text = wait_string == "-" ? "Server" : wait_string;
    }
    wait_start_time = platform::tick_count();
    if (text.empty()) game_log("PlayerKi: %d %d %d %d", PlayerKi[1], PlayerKi[2], PlayerKi[3], PlayerKi[4]);
    multi_log("Waiting for: %s", text.c_str());
    lockstep_wait = 1;
}

// A new game starts with nobody awaited and no join pending.
void reset_wait_and_join()
{
    lockstep_wait = 0;
    lockstep_recheck = 0;
    slow_player_wait = 0;
    tick_data_arrived = 0;
    wait_start_time = 0;
    wait_string.assign(1, '-');
    wait_vector_valid = 0;
    MultiPlayer_JoinLock = 0;
    MultiPlayer_JoinLockUnlocked = 0;
    MultiPlayer_ClientJoinNo = 0;
    MultiPlayerJoinKi = 0;
    MultiPlayerJoinIdo = -1;
    joining_player_name[0] = 0;
}

void run_tick()
{
    if (MultiPlayerJoinIdo == Multi_ido) {
        if (MultiPlayerJoinKi >= 1 && MultiPlayerJoinKi <= MAX_PLAYER_EMPIRES) {
            take_in_joining_player(MultiPlayerJoinKi);
            game_log("Player joined: %d", MultiPlayerJoinKi);
        }
        MultiPlayerJoinIdo = -1;
        MultiPlayerJoinKi = 0;
    }
    if (multiplayer_game && !SuperVisor) {
        int lead = ((datarecv_lasts[0] - Multi_ido) % TICK_RING_SIZE + TICK_RING_SIZE) % TICK_RING_SIZE;
        game_tick_clock += client_clock_pace_ms(lead);
    }
    MG_ido = Multi_ido;
    decompose_tick_data(record_in_slot(Multi_ido));
    for (CommandHandler handler : lockstep_command_handlers)
        if (handler) handler();
    MultiGetFinished();
}

void queue_command(int type, int empire, const CommandField* fields, size_t count);

} // namespace

// ---- commands ---------------------------------------------------------------------------

void Multi_Send(int type, int empire, ...)
{
    std::vector<CommandField> fields;
    va_list args;
    va_start(args, empire);
    for (;;) {
        int length = va_arg(args, int);
        if (length == 0) break;
        const void* data = va_arg(args, const void*);
        fields.push_back({data, length});
        if (fields.size() > 1000) break; // a missing 0 at the end
    }
    va_end(args);
    queue_command(type, empire, fields.data(), fields.size());
}

void Multi_Send(int type, int empire, std::initializer_list<CommandField> fields)
{
    queue_command(type, empire, fields.begin(), fields.size());
}

namespace {

void queue_command(int type, int empire, const CommandField* fields, size_t count)
{
    if (!game_running) {
        multi_log("MS: call before GameStart, tipus=%d, birodalom=%d", type, empire);
        return;
    }
    multi_log("MS: tipus=%d, bir=%d, @%d", type, empire, Multi_ido);
    std::vector<uint8_t> command;
    command.reserve(COMMAND_HEADER_SIZE + COMMAND_END_SIZE);
    put_i16(command, type);
    put_i16(command, empire);
    for (size_t k = 0; k < count; ++k) {
        const CommandField& f = fields[k];
        if (f.length == 0) break; // a 0 length ends the field list
        // A bad length or a tick's commands past what one chunk carries is this machine's own
        // fault: the command is logged and dropped, the game goes on.
        if (f.length < 0 || f.length > MAX_FIELD_LENGTH || !f.data) {
            multi_log("MS: bad field length %d in command %d, dropped", f.length, type);
            return;
        }
        put_i16(command, f.length);
        const uint8_t* p = static_cast<const uint8_t*>(f.data);
        command.insert(command.end(), p, p + f.length);
    }
    put_i16(command, 0);
    if (new_data.osszhossz + static_cast<int>(command.size()) > MAX_TICK_DATA) {
        multi_log("MS: buffer full (%d bytes), command %d dropped", new_data.osszhossz, type);
        return;
    }
    append_to_send_buffer(static_cast<int>(command.size()), command.data());
}

} // namespace

void append_to_send_buffer(int length, const void* bytes)
{
    if (length <= 0) return;
    if (new_data.data.capacity() == 0) new_data.data.reserve(1000);
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    new_data.data.resize(new_data.osszhossz);
    new_data.data.insert(new_data.data.end(), p, p + length);
    new_data.osszhossz = static_cast<int16_t>(new_data.data.size());
}

void snapshot_send_buffer()
{
    new_data.sent.tick = new_data.tick;
    new_data.sent.osszhossz = new_data.osszhossz;
    new_data.sent.birodalom = new_data.birodalom;
    new_data.sent.data.assign(new_data.data.begin(), new_data.data.begin() + new_data.osszhossz);
    new_data.sent.data.push_back(0); // a block of osszhossz + 1 bytes
}

bool validate_command_data(const uint8_t* bytes, int length, int only_empire, int tick)
{
    int pos = 0;
    while (pos < length) {
        if (length - pos < COMMAND_HEADER_SIZE + COMMAND_END_SIZE) {
            multi_log("Bad command data at %d: %d stray bytes", tick, length - pos);
            return false;
        }
        int16_t type = read_i16(bytes + pos);
        int16_t empire = read_i16(bytes + pos + 2);
        int n = command_length(bytes, pos, length);
        if (n == 0) {
            multi_log("Bad command data at %d: command %d of %d has a field past the data", tick, type, empire);
            return false;
        }
        if (empire < 0 || empire > MAX_EMPIRES) {
            multi_log("Bad command data at %d: command %d names empire %d", tick, type, empire);
            return false;
        }
        if (only_empire > 0 && empire != only_empire) {
            multi_log("Forged command at %d: command %d for empire %d from empire %d", tick, type, empire, only_empire);
            return false;
        }
        pos += n;
    }
    return true;
}

void decompose_tick_data(TickRecord* record)
{
    if (!record) return;
    if (record->unpacked) {
        multi_log("Warning! already decomped!");
        return;
    }
    record->unpacked = 1;
    record->commands.clear();
    const uint8_t* data = record->data.data();
    int end = record->data_mut();
    int pos = 0;
    while (pos < end) {
        int n = command_length(data, pos, end);
        if (n == 0) {
            // Data is checked when it arrives; this only guards the walk.
            multi_log("Bad command data at %d, offset %d: rest dropped", record->ido, pos);
            break;
        }
        record->commands.push_back({read_i16(data + pos), read_i16(data + pos + 2), pos});
        pos += n;
    }
    // Highest empire first; one empire's commands keep the order in which they were sent.
    std::stable_sort(record->commands.begin(), record->commands.end(),
                     [](const CommandListEntry& a, const CommandListEntry& b) { return a.empire > b.empire; });
    if (record->commands.empty()) {
        multi_log("Packet empty at %d", record->ido);
        return;
    }
    if (nolog) return; // the list is only built for the log
    std::string list;
    char item[32];
    for (const CommandListEntry& c : record->commands) {
        std::snprintf(item, sizeof item, "%d(%d) ", c.type, c.empire);
        list += item;
        if (list.size() > LOG_BUFFER_SIZE) break;
    }
    multi_log("Packet at ido=%d consist of %d commands: %s", record->ido, static_cast<int>(record->commands.size()),
              list.c_str());
}

int16_t peek_command_type(int lo, int hi)
{
    TickRecord* r = record_in_slot(MG_ido);
    if (!r) return -1;
    for (const CommandListEntry& c : r->commands)
        if (c.type != -1 && c.type >= lo && c.type <= hi) return c.type;
    return -1;
}

bool Multi_Get(int type, int* empire, std::initializer_list<CommandFieldOut> fields)
{
    TickRecord* r = record_in_slot(MG_ido);
    if (!r || type == -1) return false;
    auto it = std::find_if(r->commands.begin(), r->commands.end(),
                           [type](const CommandListEntry& c) { return c.type == static_cast<int16_t>(type); });
    if (it == r->commands.end()) return false;
    it->type = -1;
    const uint8_t* data = r->data.data();
    int end = r->data_mut();
    // Check every field before anything is written.
    int pos = it->offset + COMMAND_HEADER_SIZE;
    int index = 0;
    for (const CommandFieldOut& f : fields) {
        ++index;
        int16_t len = pos + 2 <= end ? read_i16(data + pos) : 0;
        if (len <= 0 || pos + 2 + len > end) {
            multi_log("Multi_Get: command %d from %d lacks field %d, dropped", type, it->empire, index);
            return false;
        }
        if (len > f.capacity || (f.exact && len != f.capacity)) {
            multi_log("Multi_Get: field %d of command %d from %d has %d bytes, %d expected, dropped", index, type,
                      it->empire, len, f.capacity);
            return false;
        }
        pos += 2 + len;
    }
    if (pos + 2 <= end && read_i16(data + pos) != 0)
        multi_log("Invalid Multi_Get call! Type %d, birodalom %d", type, it->empire);
    pos = it->offset + COMMAND_HEADER_SIZE;
    for (const CommandFieldOut& f : fields) {
        int16_t len = read_i16(data + pos);
        std::memcpy(f.buffer, data + pos + 2, len);
        if (f.length) *f.length = len;
        pos += 2 + len;
    }
    if (empire) *empire = it->empire;
    multi_log("MG: type %d from %d arrived at %d", type, it->empire, MG_ido);
    return true;
}

CommandListEntry* first_untaken_command(int type)
{
    TickRecord* r = record_in_slot(MG_ido);
    if (!r || type == -1) return nullptr;
    auto it = std::find_if(r->commands.begin(), r->commands.end(),
                           [type](const CommandListEntry& c) { return c.type == static_cast<int16_t>(type); });
    return it == r->commands.end() ? nullptr : &*it;
}

namespace {
int count_untaken_commands_in(int lo, int hi, int empire)
{
    const TickRecord* r = record_in_slot(MG_ido);
    if (!r) return 0;
    return static_cast<int>(std::count_if(r->commands.begin(), r->commands.end(), [&](const CommandListEntry& c) {
        return c.type >= lo && c.type <= hi && c.empire == empire;
    }));
}
} // namespace

bool untaken_command_of(int lo, int hi, int empire) { return count_untaken_commands_in(lo, hi, empire) > 0; }

int count_untaken_commands(int type, int empire) { return count_untaken_commands_in(type, type, empire); }

bool peek_command(int type, int* empire, int field, int32_t* value)
{
    CommandListEntry* c = first_untaken_command(type);
    if (!c) return false;
    if (empire) *empire = c->empire;
    if (field < 0) return true;
    const TickRecord* r = record_in_slot(MG_ido);
    const uint8_t* data = r->data.data();
    int end = r->data_mut();
    int pos = c->offset + COMMAND_HEADER_SIZE;
    for (int i = 0;; ++i) {
        int16_t len = pos + 2 <= end ? read_i16(data + pos) : 0;
        if (len <= 0 || pos + 2 + len > end) return false;
        if (i == field) {
            if (len != 4) return false;
            std::memcpy(value, data + pos + 2, 4);
            return true;
        }
        pos += 2 + len;
    }
}

int skip_command(int type)
{
    CommandListEntry* c = first_untaken_command(type);
    if (!c) return 0;
    c->type = -1;
    return c->empire;
}

void discard_commands(int lo, int hi, const char* handler)
{
    int16_t type;
    while ((type = peek_command_type(lo, hi)) > 0) {
        int empire = 0;
        Multi_Get(type, &empire, {});
        multi_log("Command %d of %d dropped: %s does not take it", type, empire, handler);
    }
}

void MultiGetFinished()
{
    TickRecord* r = record_in_slot(MG_ido);
    if (r && r->unpacked) {
        for (const CommandListEntry& c : r->commands)
            if (c.type != -1) {
                multi_log("MultiGetFinished called but buffer is not empty!");
                break;
            }
        r->commands.clear();
        r->commands.shrink_to_fit();
    }
    int old = slot_of(MG_ido - 5);
    if (datarecv_list[old] && datarecv_list[old]->ido <= MG_ido - 5) free_slot(old);
    int older = slot_of(MG_ido - 10);
    if (datarecv_list[older] && datarecv_list[older]->ido <= MG_ido - 10) {
        log_print(5, "Post-deleting detected at %d", MG_ido - 10);
        multi_log("Post-deleting detected at %d", MG_ido - 10);
        free_slot(older);
    }
}

void free_tick_record(TickRecord* record)
{
    if (!record) return;
    multi_log("Deleting MG full data: %X, place_list=%X (at %d)",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(record)),
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(record->place_list.data())), record->ido);
    delete record;
}

namespace {

// Command 1028: every machine takes player e out at the same tick.
void send_player_left(int e)
{
    multi_log("Send Client leaving: %d", e);
    dump_multiplayer_info();
    int32_t gone = e;
    Multi_Send(CMD_PLAYER_LEFT, EN, {cmd_field(gone)});
}

} // namespace

void drop_player(int e)
{
    dump_multiplayer_info();
    log_connections();
    GameDataPacket empty{0, static_cast<int16_t>(e), nullptr};
    for (int t = Multi_ido - 10; t <= Multi_ido + 6; ++t) receive_game_data(empty, t);
    send_player_left(e);
}

void kick_player(int e, int reason)
{
    // A kick takes the player out with its connection; one without a live connection goes alone.
    if (find_client_connection(e))
        MultiKickClient(PlayerHanyasKliens[e], reason);
    else
        drop_player(e);
}

void player_connection_lost(int client_id)
{
    const int e = client_id >= 1 ? empire_of_client(client_id) : 0;
    if (!release_join_of(client_id) && e != 0) {
        const int last = datarecv_lasts[e];
        multi_log("Player out: %d (%s), last is %d, now is %d", e, player_name(e), last, Multi_ido);
        // The host ran every tick before Multi_ido with e's packet: a last tick far back (one
        // that never came) needs no walk through the whole game.
        GameDataPacket empty{0, static_cast<int16_t>(e), nullptr};
        for (int t = std::max(last + 1, Multi_ido - 10); t <= Multi_ido + 6; ++t) {
            multi_log("Clearing out %d for %d", t, e);
            receive_game_data(empty, t);
        }
        for (int i = 1; i <= MAX_PLAYER_EMPIRES; ++i)
            if (lobby_portrait_owner[i] == client_id) lobby_portrait_owner[i] = -1;
        send_player_left(e);
        if (debug_mode) push_status_line((std::string(player_name(e)) + " leaving the game.").c_str(), 6);
        multi_log("Player %d (%s) leaving the game.", e, player_name(e));
    }
    HandleSendFullData();
    lockstep_recheck = 1;
}

void prepare_host_takeover(bool alone, int lost_host)
{
    lost_host_empire = alone ? 0 : lost_host;
    lost_host_last_tick = lasts_of(EN);
    // A machine may be one tick more behind this one than it sends ahead: this machine ran
    // tick Multi_ido - 1, which it had whole only once every player had sent it, and a player
    // sends a tick NETWORK_SEND_AHEAD ticks before it runs it, so the slowest may still lack
    // Multi_ido - NETWORK_SEND_AHEAD - 1. The ring still holds that tick.
    const int oldest = Multi_ido - NETWORK_SEND_AHEAD - 1;
    for (int t = oldest; t <= Multi_ido + NETWORK_SEND_AHEAD; ++t) {
        TickRecord* r = record_in_slot(t);
        if (!r) continue;
        // A tick it already has complete goes to the others whole, as they may lack the old
        // host's part of it.
        if (!alone && r->ready) r->full = 1;
    }
    for (int e = 0; e <= player_count(); ++e) datasend_lasts[e] = oldest - 1;
    // Alone, a tick is complete as a host's is: with this machine's own packet, which it may not
    // have sent yet, and the old host's, until the tick that takes the old host out (its part as
    // it came, an empty packet where none came). What the old host sent is then no tick whole.
    if (alone) datarecv_lasts[0] = 0;
    // The players' silence and waits are counted from the change of host on: as a client this
    // machine never heard from them.
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) hear_from(e);
    reset_player_waits();
    reset_command_shares();
}

// ---- tick ring and exchange -------------------------------------------------------------

void empty_tick_ring()
{
    for (int i = 0; i < TICK_RING_SIZE; ++i) {
        delete datarecv_list[i];
        datarecv_list[i] = nullptr;
    }
}

bool tick_in_window(int tick)
{
    return tick >= FIRST_GAME_TICK - NETWORK_SEND_AHEAD && tick >= Multi_ido - WINDOW_BEHIND &&
           tick <= Multi_ido + WINDOW_AHEAD;
}

TickRecord* GetFullDataByIdo(int tick)
{
    if (tick < 0) {
        multi_log("GetFullDataByIdo: no tick %d", tick);
        return nullptr;
    }
    int slot = slot_of(tick);
    TickRecord* r = datarecv_list[slot];
    if (r && r->ido == tick) return r;
    if (r && r->ido < tick) {
        multi_log("Fatal Error, ido (%d)>datarcv_list[i]->ido (%d)", tick, r->ido);
        free_slot(slot);
    } else if (r) {
        multi_log("Fatal Error, ido (%d)<datarcv_list[i]->ido (%d)", tick, r->ido);
        return nullptr;
    }
    r = new TickRecord;
    r->ido = tick;
    datarecv_list[slot] = r;
    return r;
}

namespace {

int tick_share()
{
    int humans = 0;
    for (int h = 1; h <= player_count(); ++h) humans += is_human(h);
    return MAX_TICK_DATA / std::max(humans, 1);
}

int tick_room(const TickRecord& record, int e)
{
    int room = MAX_TICK_DATA - record.data_mut();
    // While a change of host rebuilds ticks that machines may have run, only the chunk's own
    // limit holds: a share taken now could cut what they ran.
    if (!multiplayer_game || Reconnecting) return room;
    for (int h = 1; h <= player_count(); ++h)
        if (h != e && is_human(h) && datarecv_lasts[h] < record.ido) room -= tick_share();
    return room;
}

} // namespace

void addgamedata(TickRecord* record, const GameDataPacket& packet)
{
    int e = packet.birodalom;
    // A packet's sender and length come from the network: a bad one is dropped, never fatal.
    if (e < 0 || e > MAX_PLAYER_EMPIRES || packet.osszhossz < 0) {
        multi_log("birodalom=%d at addgamedata: packet of %d bytes dropped", e, packet.osszhossz);
        return;
    }
    bool keeps_place_list = (multiplayer_game && SuperVisor) || (Reconnecting && SuperVisorLesz);
    if (keeps_place_list && record->place_list.size() >= PLACE_LIST_SIZE) {
        log_print(5, "Place list full at %d: packet of %d dropped", record->ido, e);
        return;
    }
    // One packet per empire and tick: a repeat would take another empire's place.
    if (keeps_place_list && std::any_of(record->place_list.begin(), record->place_list.end(),
                                        [e](const PlaceListEntry& p) { return p.birodalom == e; })) {
        multi_log("Repeated packet of %d at %d (%d bytes) dropped", e, record->ido, packet.osszhossz);
        return;
    }
    int length = packet.osszhossz;
    if (SuperVisor && length > tick_room(*record, e)) {
        // The host sends a tick in one chunk; what does not fit is lost for everyone alike.
        multi_log("Tick data too long at %d: %d bytes of %d dropped", record->ido, length, e);
        length = 0;
    }
    if (datarecv_lasts[e] >= record->ido)
        multi_log("ERROR datarecv_lasts[d->birodalom] (%d)>=ido (%d)", datarecv_lasts[e], record->ido);
    else
        datarecv_lasts[e] = record->ido;
    hear_from(e);

    if (!multiplayer_game) {
        record->ready = 1;
        tick_data_arrived = 1;
    } else if (!SuperVisor) {
        if (datarecv_lasts[0] >= record->ido && lasts_of(EN) >= record->ido && !record->ready) {
            record->ready = 1;
            tick_data_arrived = 1;
            multi_log("AGD: GameData ready: %d", record->ido);
        }
    } else {
        bool all = true;
        for (int h = 1; h <= player_count(); ++h)
            if (is_human(h) && datarecv_lasts[h] < record->ido) all = false;
        if (all) {
            record->ready = 1;
            tick_data_arrived = 1;
        }
    }

    if (keeps_place_list) {
        if (!record->has_place_list) {
            record->has_place_list = true;
            record->place_list.reserve(PLACE_LIST_SIZE);
            multi_log("Allocating in %X, place_list=%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(record)),
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(record->place_list.data())));
        }
        if (static_cast<int>(record->place_list.size()) >= ProgramPlayers) {
            log_print(5, "Too many addgamedata at %d: max %d", record->ido, ProgramMachinesAtStart);
            log_print(5, "Place_list dump:");
            for (size_t k = 0; k < record->place_list.size(); ++k)
                log_print(5, "  %d bir=%2d start=%2d end=%2d", static_cast<int>(k), record->place_list[k].birodalom,
                          record->place_list[k].start, record->place_list[k].end);
        }
        record->place_list.push_back({static_cast<int16_t>(e), record->data_mut(), record->data_mut() + length});
    }
    if (length > 0) record->data.insert(record->data.end(), packet.bytes, packet.bytes + length);
}

void receive_game_data(const GameDataPacket& packet, int tick)
{
    multi_log("Receive Game Data: %d (from %d)", tick, packet.birodalom);
    TickRecord* r = GetFullDataByIdo(tick);
    if (!r) {
        multi_log("GetFullDataByIdo returned NULL");
        return;
    }
    if (r->ready) {
        multi_log("RGD: Receiving GameData to full buffer!");
        return;
    }
    addgamedata(r, packet);
    HandleSendFullData();
}

namespace {

// What the host took of each player's packets: the share left, and the log's allowance of notes
// of what was left out.
struct CommandShare {
    int32_t left = PLAYER_DATA_RESERVE;
    int32_t tick = 0;
    bool started = false;
    Allowance notes{SHARE_NOTE_BURST, SHARE_NOTE_INTERVAL_MS};
    uint32_t untold = 0; // left out and not noted
};
CommandShare command_shares[MAX_PLAYER_EMPIRES + 1];

// Whether what was just left out of the empire's packets gets its line in the log; the count of
// those that did not comes with the next one that does.
bool note_left_out(CommandShare& share, int empire)
{
    if (!share.notes.take(platform::tick_count())) {
        ++share.untold;
        return false;
    }
    if (share.untold) multi_log("Commands of %d: %u more left out of the ticks before", empire, share.untold);
    share.untold = 0;
    return true;
}

} // namespace

void reset_command_shares()
{
    for (CommandShare& share : command_shares) share = CommandShare{};
}

bool take_client_commands(int empire, int tick, const uint8_t* data, int length, std::vector<uint8_t>& kept)
{
    kept.clear();
    if (empire < 1 || empire > MAX_PLAYER_EMPIRES) return length == 0;
    CommandShare& share = command_shares[empire];
    if (!share.started || tick > share.tick) {
        // One packet a tick: the share grows by the ticks since the last one.
        const int64_t grown = share.started ? int64_t(tick - share.tick) * PLAYER_DATA_PER_TICK : PLAYER_DATA_RESERVE;
        share.left = static_cast<int32_t>(std::min<int64_t>(PLAYER_DATA_RESERVE, share.left + grown));
        share.tick = tick;
        share.started = true;
    }
    int taken = 0;
    for (int pos = 0; pos < length;) {
        const int n = command_length(data, pos, length);
        if (n == 0) break; // the packet was checked whole before
        const uint8_t* command = data + pos;
        pos += n;
        if (const char* why = refused_from_client(command, n, empire)) {
            if (note_left_out(share, empire))
                multi_log("Command %d from %d left out of tick %d: %s", read_i16(command), empire, tick, why);
            continue;
        }
        if (taken + n > PLAYER_TICK_DATA || n > share.left) {
            // The rest of the packet goes with it: a player's commands run in the order given.
            const int rest = length - (pos - n);
            if (note_left_out(share, empire))
                multi_log("Commands of %d left out of tick %d: %d bytes over its share", empire, tick, rest);
            note_share_cut(empire, rest);
            break;
        }
        share.left -= n;
        taken += n;
        kept.insert(kept.end(), command, command + n);
    }
    return static_cast<int>(kept.size()) == length;
}

void send_tick_data(int tick)
{
    int stamped = multiplayer_game ? tick + NETWORK_SEND_AHEAD : tick;
    multi_log_level(4, "Data SendOk: ido=%d, length=%d", stamped, new_data.osszhossz);
    if (!multiplayer_game || SuperVisor) {
        snapshot_send_buffer();
        multi_log("Clearing/1 new_data at %d", tick);
        new_data.osszhossz = 0;
        new_data.data.clear();
        receive_game_data({new_data.sent.osszhossz, static_cast<int16_t>(EN), new_data.sent.data.data()}, stamped);
        return;
    }
    // A client keeps to its share itself: the host would take no more of its packet, and the
    // tick this machine runs holds what the others' hold.
    std::vector<uint8_t> own;
    if (!take_client_commands(EN, stamped, new_data.data.data(), new_data.osszhossz, own)) {
        new_data.data = own;
        new_data.osszhossz = static_cast<int16_t>(own.size());
    }
    std::vector<uint8_t> body(4 + new_data.osszhossz);
    int32_t t = stamped;
    std::memcpy(body.data(), &t, 4);
    std::copy_n(new_data.data.begin(), new_data.osszhossz, body.begin() + 4);
    snapshot_send_buffer();
    multi_log("Clearing/2 new_data at %d", tick);
    new_data.osszhossz = 0;
    new_data.data.clear();
    receive_game_data({new_data.sent.osszhossz, static_cast<int16_t>(EN), new_data.sent.data.data()}, stamped);
    // Without a host (it was lost and the change of host is yet to run) the packet stays in
    // the ring: the new host gets it with the others this machine resends.
    if (!MultiServer || !MultiServer->has_socket()) return;
    MultiServer->send_chunk(CHUNK_TICK_DATA, static_cast<int16_t>(body.size()), static_cast<int16_t>(EN), body.data(),
                            static_cast<int>(body.size()));
}

void HandleSendFullData()
{
    if (!is_network_host()) return;
    for (int t = Multi_ido - 9; t <= Multi_ido + 8; ++t) {
        TickRecord* r = record_in_slot(t);
        if (!r || r->ready) continue;
        bool all = true;
        for (int h = 1; h <= player_count(); ++h)
            if (is_human(h) && datarecv_lasts[h] < t) all = false;
        if (all) {
            multi_log(" set ready at %d in HandleSendFullData", t);
            r->ready = 1;
        }
    }
    int budget = SEND_BUDGET;
    for (int i = 1; i <= player_count(); ++i) {
        if (!is_human(i) || i == EN) continue;
        if (MultiPlayer_JoinLock && datasend_lasts[i] >= MultiPlayer_JoinLock) continue;
        for (;;) {
            int s = datasend_lasts[i];
            bool lacking = false;
            for (int j = 1; j <= player_count(); ++j)
                if (j != i && is_human(j) && datarecv_lasts[j] <= s) lacking = true;
            if (lacking && datarecv_lasts[0] <= s) break;
            if (MultiPlayer_JoinLock && s >= MultiPlayer_JoinLock) break;
            // The rest waits for the next call; a host that has sent this much is not stuck.
            if (budget-- <= 0) {
                multi_log("HandleSendFullData: send budget used up at %d", s);
                return;
            }
            bool full = datarecv_lasts[i] > s || datarecv_lasts[0] > s;
            datasend_lasts[i] = s + 1;
            TickRecord* r = record_in_slot(s + 1);
            multi_log("HandleSendFullData: available data for %d at %d, full:%d %s", i, s + 1, full ? 1 : 0,
                      r ? "" : " - empty data");
            if (!r) continue;
            if (full) {
                r->ready = 1;
                tick_data_arrived = 1;
            }
            socket_send_failed = false;
            SendFullDataTo(r, s + 1, i);
            if (socket_send_failed) return;
        }
    }
}

void SendFullDataTo(TickRecord* record, int tick, int i)
{
    int16_t type = record->full ? CHUNK_FULL_TICK_DATA : CHUNK_TICK_DATA;
    int client = (i >= 1 && i <= MAX_PLAYER_EMPIRES) ? PlayerHanyasKliens[i] : -2;
    MultiPlayer* connection = nullptr;
    for (int k = 0; k < MultiListNum && !connection; ++k)
        if (MultiList[k] && MultiList[k]->has_socket() && MultiList[k]->my_id == client) connection = MultiList[k];
    if (!connection) {
        multi_log("SendFulllDataTo at %d to %d: Sorry, not found! my_id should be %d", tick, i, client);
        multi_log("MultiListNum=%d", MultiListNum);
        log_connections();
        multi_log("PlayerHanyasKliens = %d %d %d %d %d %d %d %d", PlayerHanyasKliens[1], PlayerHanyasKliens[2],
                  PlayerHanyasKliens[3], PlayerHanyasKliens[4], PlayerHanyasKliens[5], PlayerHanyasKliens[6],
                  PlayerHanyasKliens[7], PlayerHanyasKliens[8]);
        return;
    }
    std::vector<uint8_t> body(4);
    int32_t t = tick;
    std::memcpy(body.data(), &t, 4);
    auto own = record->place_list.end();
    if (!record->full && datarecv_lasts[i] >= record->ido) {
        own = std::find_if(record->place_list.begin(), record->place_list.end(),
                           [i](const PlaceListEntry& p) { return p.birodalom == i; });
        // No packet of its own at this tick: its packets went past it (a joining player's
        // first comes some ticks after the join), so it had nothing there and gets the whole
        // tick. Sending nothing would leave it waiting for this tick until it is dropped.
        if (own == record->place_list.end())
            multi_log("fd->place_mut==%d, not found bir. %d at %d: the whole tick goes to it",
                      static_cast<int>(record->place_list.size()), i, tick);
    }
    if (own != record->place_list.end()) {
        body.insert(body.end(), record->data.begin(), record->data.begin() + own->start);
        body.insert(body.end(), record->data.begin() + own->end, record->data.end());
    } else {
        body.insert(body.end(), record->data.begin(), record->data.end());
        multi_log("SendFullDataTo: sending to %d, ido: %d, hossz: %d socket:%d", i, tick, static_cast<int>(body.size()),
                  client);
    }
    connection->send_chunk(type, static_cast<int16_t>(body.size()), static_cast<int16_t>(EN), body.data(),
                           static_cast<int>(body.size()));
}

void receive_full_tick_data(const GameDataPacket& packet, int tick)
{
    if (tick < 0) return;
    int slot = slot_of(tick);
    TickRecord* r = datarecv_list[slot];
    // The tick comes from the network: one the ring cannot hold is logged, never fatal.
    if (r && r->ido > tick) {
        multi_log("datarecv_list[i]->ido>ido (timetrip) at recv.full.dat., %d!=%d", r->ido, tick);
        return;
    }
    if (r && r->ido < tick) {
        multi_log("datarecv_list[i]->ido<ido (old) at recv.full.dat., %d!=%d", r->ido, tick);
        free_slot(slot);
    } else if (r) {
        if (r->ready) {
            multi_log("Already have ido=%d", tick);
            return;
        }
        free_slot(slot);
    }
    r = new TickRecord;
    r->ido = tick;
    r->ready = 1;
    r->full = 1;
    datarecv_list[slot] = r;
    tick_data_arrived = 1;
    if (packet.osszhossz > 0) {
        r->data.assign(packet.bytes, packet.bytes + packet.osszhossz);
        if (datarecv_lasts[0] >= tick)
            multi_log("ERROR datarecv_lasts[d->birodalom] (%d)>=ido (%d)", datarecv_lasts[0], tick);
        else
            datarecv_lasts[0] = tick;
        HandleSendFullData();
    }
}

namespace {

// The lost host's part of a tick this machine lacks, as a machine that ran the tick gives it:
// into the place of the empty packet that took the lost host out, or as its packet.
void take_lost_host_part(TickRecord* r, const std::vector<uint8_t>& part, int from)
{
    r->lost_host_part = true;
    auto entry = std::find_if(r->place_list.begin(), r->place_list.end(),
                              [](const PlaceListEntry& p) { return p.birodalom == lost_host_empire; });
    // The old host sent the whole tick in one chunk: a part that makes it longer is no copy of it.
    const bool held = entry != r->place_list.end() && entry->end != entry->start;
    if (held || r->data_mut() + static_cast<int>(part.size()) > MAX_TICK_DATA) {
        multi_log("Lost host's part of tick %d (%d bytes) from %d not taken: %d bytes held", r->ido,
                  static_cast<int>(part.size()), from, r->data_mut());
        return;
    }
    multi_log("Lost host's part of tick %d (%d bytes) taken from %d", r->ido, static_cast<int>(part.size()), from);
    if (entry == r->place_list.end()) {
        addgamedata(r, {static_cast<int16_t>(part.size()), static_cast<int16_t>(lost_host_empire), part.data()});
        return;
    }
    // The commands run by empire, so where the part lies in the data does not matter.
    entry->start = r->data_mut();
    r->data.insert(r->data.end(), part.begin(), part.end());
    entry->end = r->data_mut();
}

} // namespace

void receive_resent_full_tick(const GameDataPacket& packet, int tick)
{
    TickRecord* r = GetFullDataByIdo(tick);
    if (!r) return;
    if (r->ready) {
        multi_log("Already have ido=%d", tick);
        return;
    }
    // No machine left holds the old host's data to check such a copy against. The sender's own
    // part counts as its own packet. The lost host's part is taken only where that host could
    // have sent the tick whole (so someone may have run it): it is then needed, and what a
    // hostile sender could put there acts only as the lost host's empire, for a few ticks,
    // through the handlers' checks, before command 1028 takes that empire out.
    const int lost = lost_host_empire;
    const bool relay = lost >= 1 && lost != packet.birodalom && tick <= lost_host_last_tick && !r->lost_host_part;
    std::vector<uint8_t> own, host;
    int others = 0;
    for (int pos = 0; pos < packet.osszhossz;) {
        int n = command_length(packet.bytes, pos, packet.osszhossz);
        if (n == 0) break;
        int16_t e = read_i16(packet.bytes + pos + 2);
        if (e == packet.birodalom)
            own.insert(own.end(), packet.bytes + pos, packet.bytes + pos + n);
        else if (relay && e == lost)
            host.insert(host.end(), packet.bytes + pos, packet.bytes + pos + n);
        else
            ++others;
        pos += n;
    }
    if (others > 0)
        multi_log("Complete tick %d resent by %d: %d commands of other empires not taken", tick, packet.birodalom,
                  others);
    if (relay) take_lost_host_part(r, host, packet.birodalom);
    addgamedata(r, {static_cast<int16_t>(own.size()), packet.birodalom, own.data()});
    HandleSendFullData();
}

void MultiSendAllFullData()
{
    multi_log("MultiSendAllFullData called at %d", Multi_ido);
    if (!MultiServer || !MultiServer->has_socket()) return;
    // The new host may be a tick more behind this machine than the players send ahead (see
    // prepare_host_takeover): it needs this machine's part of every tick from there on.
    for (int t = Multi_ido - NETWORK_SEND_AHEAD - 1; t <= Multi_ido + NETWORK_SEND_AHEAD; ++t) {
        TickRecord* r = record_in_slot(t);
        if (!r) {
            multi_log("Client data not exist at %d", t);
            continue;
        }
        int16_t type = r->ready ? CHUNK_FULL_TICK_DATA : CHUNK_TICK_DATA;
        multi_log("Client full data: ido=%d, tipus=%d", t, type);
        std::vector<uint8_t> body(4);
        int32_t tt = t;
        std::memcpy(body.data(), &tt, 4);
        body.insert(body.end(), r->data.begin(), r->data.end());
        socket_send_failed = false;
        MultiServer->send_chunk(type, static_cast<int16_t>(body.size()), static_cast<int16_t>(EN), body.data(),
                                static_cast<int>(body.size()));
        if (socket_send_failed) return;
    }
}

void send_to_other_humans(int type, int length, const void* bytes, int except_empire)
{
    for (int e = 1; e <= player_count(); ++e) {
        if (!is_human(e) || e == EN || e == except_empire) continue;
        if (MultiPlayer* c = find_client_connection(e))
            c->send_chunk(static_cast<int16_t>(type), static_cast<int16_t>(length), HOST_NOTICE_SENDER, bytes, length);
    }
}

int count_ready_ticks(int from_tick)
{
    int n = 0;
    while (n < TICK_RING_SIZE - 1) {
        TickRecord* r = record_in_slot(from_tick + n);
        if (!r || !r->ready) break;
        ++n;
    }
    return n;
}

namespace {

// The lines of a wait that every frame's pass would write: the first pass at a tick writes
// them, then one pass in WAIT_LINE_INTERVAL_MS, with the count of the passes between.
struct WaitLines {
    int32_t tick = INT32_MIN;
    Allowance lines{1, WAIT_LINE_INTERVAL_MS};
    uint32_t passes = 0; // passes at the tick since the last lines
    bool write = true;   // this pass writes them
} wait_lines;

void pass_of_wait(int tick)
{
    if (tick != wait_lines.tick) {
        wait_lines.tick = tick;
        wait_lines.passes = 0;
        wait_lines.lines = Allowance{1, WAIT_LINE_INTERVAL_MS};
    }
    ++wait_lines.passes;
    wait_lines.write = wait_lines.lines.take(platform::tick_count());
}

} // namespace

bool check_tick_arrived(int tick)
{
    TickRecord* r = record_in_slot(tick);
    bool ready = r && r->ready;
    if (MultiPlayer_JoinLock == 0 || MultiPlayer_JoinLock >= tick) {
        if (!ready) {
            pass_of_wait(tick);
            if (wait_lines.write) multi_log("Data not arrived at %d (%u passes)", tick, wait_lines.passes);
        }
        return ready;
    }
    if (!MultiPlayer_JoinLockUnlocked) {
        pass_of_wait(tick);
        if (wait_lines.write) {
            multi_log("Joining locks at %d bir %d, SuperVisor=%d (%u passes)", tick, MultiPlayer_ClientJoinNo,
                      SuperVisor, wait_lines.passes);
            multi_log("MultiPlayer_JoinLockUnlocked not set, returning");
        }
        return false;
    }
    multi_log("Joining locks at %d bir %d, SuperVisor=%d", tick, MultiPlayer_ClientJoinNo, SuperVisor);
    multi_log("Joining unlocked!!!");
    int joining = MultiPlayer_ClientJoinNo;
    if (joining < 0 || joining > MAX_PLAYER_EMPIRES) joining = 0;
    JoinModifyRecord join{};
    join.player = joining;
    if (joining) {
        std::memcpy(join.name, joining_player_name, sizeof join.name);
        join.client_id = PlayerHanyasKliens[joining];
        join.picture = lobby_portrait_owner[joining];
        std::memcpy(join.address, player_addresses[joining], sizeof join.address);
    }
    multi_log("The client no is %d", joining);
    send_to_other_humans(CHUNK_JOIN_MODIFY, sizeof join, &join, joining);
    MultiPlayerJoinKi = joining;
    if (joining == 0) {
        MultiPlayer_JoinLock = 0;
        return false;
    }
    multi_log("Filling buffer");
    datasend_lasts[joining] = Multi_ido - 5;
    datarecv_lasts[joining] = Multi_ido - 5;
    hear_from(joining);
    for (int t = Multi_ido - 4; t <= Multi_ido - 1; ++t) {
        if (TickRecord* old = record_in_slot(t)) old->ready = 0;
        receive_game_data({0, static_cast<int16_t>(joining), nullptr}, t);
    }
    if (MultiPlayerJoinIdo != Multi_ido)
        multi_log("Join target %d differs from the running tick %d", MultiPlayerJoinIdo, Multi_ido);
    send_game_state_to_joining_client();
    MultiPlayer_JoinLock = 0;
    HandleSendFullData();
    return false;
}

void take_in_joining_player(int e)
{
    if (e < 1 || e > MAX_PLAYER_EMPIRES || PlayerKi[e] == 1) return;
    ProgramMachines += 1;
    PlayerKi[e] = 1;
    if (joining_player_name[0]) std::memcpy(PlayerNames[e], joining_player_name, sizeof joining_player_name);
    PlayerNames[e][sizeof PlayerNames[e] - 1] = 0;
}

void set_join_target(int player_empire, int tick)
{
    MultiPlayerJoinKi = player_empire;
    MultiPlayerJoinIdo = tick;
}

bool release_join_of(int client_id)
{
    const int joining = MultiPlayer_ClientJoinNo;
    // Also before the joiner was ready (no lock yet) and after the host's unlock (the join step
    // then ends the lock with nobody taken in).
    if (joining < 1 || joining > MAX_PLAYER_EMPIRES || PlayerHanyasKliens[joining] != client_id) return false;
    multi_log("Joining player kicked: %d (%s)", joining, player_name(joining));
    PlayerHanyasKliens[joining] = -2;
    MultiPlayer_ClientJoinNo = 0;
    MultiPlayer_JoinLockUnlocked = 1;
    return true;
}

void cancel_join_in_progress()
{
    if (!MultiPlayer_JoinLock || MultiPlayer_JoinLockUnlocked) return;
    if (MultiPlayer_ClientJoinNo >= 1 && MultiPlayer_ClientJoinNo <= MAX_PLAYER_EMPIRES)
        MultiKickClient(PlayerHanyasKliens[MultiPlayer_ClientJoinNo], 8);
    MultiPlayer_ClientJoinNo = 0;
    MultiPlayer_JoinLockUnlocked = 1;
}

// ---- lockstep step and game start -------------------------------------------------------

int client_clock_pace_ms(int lead)
{
    if (lead <= 0) return 20;
    if (lead >= 2) return -20;
    return 0;
}

void run_lockstep_step()
{
    if (!lockstep_active || !game_running) return;
    if (Multi_ido != last_sent_ido) {
        send_tick_data(Multi_ido);
        last_sent_ido = Multi_ido;
    }
    int ahead = slot_of(Multi_ido + 50);
    if (datarecv_list[ahead]) {
        multi_log("Warning! Post-deleting called!");
        free_slot(ahead);
    }
    bool ready = check_tick_arrived(Multi_ido);
    if (lockstep_wait && tick_data_arrived == 0 && !ready && !lockstep_recheck) {
        if (is_network_host()) {
            watch_player_waits(true);
            drop_silent_players();
        }
        if (wait_start_time != 0) {
            uint32_t waited = platform::tick_count() - wait_start_time;
            uint32_t limit = MultiPlayerJoinIdo > 0 ? 1000 : 5000;
            if (SuperVisor && waited > 1000 && ProgramPlayers >= 1) drop_lost_players();
            if (waited > limit) {
                wait_start_time = 0;
                slow_player_wait = 1;
                std::string text = "Multiplayer wait: " + (wait_string == "-" ? std::string("Server") : wait_string);
                multi_log("Multiplayer wait (after 5 sec): %s", text.c_str());
                dump_multiplayer_info();
            }
        }
        if (wait_lines.write) multi_log("Returning - no change");
        return;
    }
    lockstep_recheck = 0;
    slow_player_wait = 0;
    const bool waits = Multi_ido >= FIRST_GAME_TICK + NETWORK_SEND_AHEAD && !ready;
    if (is_network_host()) watch_player_waits(waits);
    if (waits) {
        start_wait();
        return;
    }
    wait_string.assign(1, '-');
    wait_vector_valid = 0;
    lockstep_wait = 0;
    if (ready)
        run_tick();
    else
        multi_log("TMP: Data has not arrived! %d", Multi_ido);
    Multi_ido += 1;
    multi_log_level(7, "Multi ido inc: %d", Multi_ido);
}

void MultiStartGame(bool joined)
{
    multi_log(" ******************** MultiStartGame%s ************************* ", joined ? "  (joined)" : "");
    empty_tick_ring();
    if (joined) multi_log("MultiStartGame at %d (multi:%d)", GameTime, Multi_ido);
    for (int k = 0; k < MultiListNum; ++k)
        if (MultiList[k] && MultiList[k]->has_socket()) MultiList[k]->flush_receive_at_game_start();
    if (!SuperVisor && MultiServer) MultiServer->flush_receive_at_game_start();
    new_data.birodalom = static_cast<int16_t>(EN);
    new_data.osszhossz = 0;
    new_data.data.clear();
    ProgramMachines = 0;
    for (int e = 1; e <= player_count(); ++e)
        if (PlayerKi[e] == 1) ++ProgramMachines;
    ProgramMachinesAtStart = ProgramMachines;
    empty_tick_ring();
    if (!joined) {
        MultiSpeed = 1;
        Multi_ido = FIRST_GAME_TICK;
    }
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
        datasend_lasts[e] = Multi_ido + 3;
        datarecv_lasts[e] = Multi_ido - 10;
        hear_from(e);
    }
    reset_player_waits();
    reset_command_shares();
    MG_ido = Multi_ido - 10;
    last_sent_ido = 0;
    multiplayer_game = 1;
    game_running = 1;
    lockstep_active = 1;
    session_active = 1;
    lost_host_empire = 0;
    reset_wait_and_join();
    if (via_irc_lobby) {
        irc_disconnect(0);
        via_irc_lobby = 0;
    }
    if (joined) {
        multi_log("Filling pre-buffer at %d", Multi_ido);
        new_data.osszhossz = 0;
        new_data.data.clear();
        // The host closed the ticks up to Multi_ido + 4 before this machine came in: its
        // own packets for them stay empty, and the first one it sends is for the next tick.
        for (int t = Multi_ido - 3; t <= Multi_ido + NETWORK_SEND_AHEAD; ++t)
            receive_game_data({0, static_cast<int16_t>(EN), nullptr}, t);
        last_sent_ido = Multi_ido;
    }
}

void announce_leaving()
{
    if (!multiplayer_game || !game_running || !lockstep_active) return;
    int32_t self = EN;
    Multi_Send(CMD_PLAYER_LEFT, EN, {cmd_field(self)});
    // The packet of the next unsent tick carries it; those before have gone out already.
    int tick = last_sent_ido == Multi_ido ? Multi_ido + 1 : Multi_ido;
    send_tick_data(tick);
    last_sent_ido = tick;
    multi_log("Leaving the game: %d, last packet for %d", EN, tick + NETWORK_SEND_AHEAD);
}

void SingleStartGame()
{
    sys_log("SingleStartGame   %d", 0);
    Multi_ido = FIRST_GAME_TICK;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        datasend_lasts[e] = FIRST_GAME_TICK;
        datarecv_lasts[e] = 0;
    }
    empty_tick_ring();
    new_data.birodalom = static_cast<int16_t>(EN);
    new_data.osszhossz = 0;
    new_data.data.clear();
    MG_ido = 0;
    last_sent_ido = 0;
    multiplayer_game = 0;
    reset_wait_and_join();
    MultiSpeed = 1;
    ServerBirodalom = 1;
    SuperVisor = 1;
    game_running = 1;
    lockstep_active = 1;
}

int32_t ProgramDifficulty = 0;

bool serialise_session_clocks(int mode) { return serialise_values(mode, Multi_ido, MultiSpeed, GameTickCount); }

bool serialise_local_empire(int mode)
{
    int32_t empire = MPSAVE && mode != LOAD_MODE ? snapshot_receiver : EN;
    if (!serialise_value(empire, mode)) return false;
    if (mode != LOAD_MODE) return true;
    // Every per-empire table is indexed by it.
    if (empire < 1 || empire > MAX_EMPIRES) return refuse_stream_value("local empire", empire, 1, MAX_EMPIRES);
    EN = empire;
    return true;
}

bool serialise_game_settings(int mode, int version)
{
    const bool with_set_up = version >= SAVE_VERSION_SET_UP;
    int32_t difficulty = ProgramDifficulty;
    int32_t sizes[4] = {ProgramSebesseg, ProgramPlayers, ProgramPlayers2, ProgramMachines};
    uint8_t controllers[sizeof PlayerKi], races[sizeof PlayerFaj];
    char names[MAX_EMPIRES + 1][sizeof PlayerNames[0]];
    static_assert(sizeof controllers == 19 && sizeof races == 19 && sizeof names == 209);
    std::memcpy(controllers, PlayerKi, sizeof controllers);
    std::memcpy(races, PlayerFaj, sizeof races);
    std::memcpy(names, PlayerNames, sizeof names);
    int32_t game_mode = ProgramMode, shape = ProgramGalaxyShape;
    if (!serialise_value(game_mode, mode)) return false;
    if (!(with_set_up ? serialise_value(difficulty, mode) : serialise_zeros(4, mode))) return false;
    for (int32_t& v : sizes)
        if (!serialise_value(v, mode)) return false;
    if (!serialise_value(shape, mode) || !serialise_value(controllers, mode) || !serialise_value(races, mode))
        return false;
    if (!(with_set_up ? serialise_value(names, mode) : serialise_zeros(sizeof names, mode))) return false;
    if (mode != LOAD_MODE) return true;
    ProgramMode = game_mode;
    ProgramGalaxyShape = shape;
    ProgramSebesseg = sizes[0];
    ProgramPlayers = sizes[1];
    ProgramPlayers2 = sizes[2];
    ProgramMachines = sizes[3];
    std::memcpy(PlayerKi, controllers, sizeof controllers);
    std::memcpy(PlayerFaj, races, sizeof races);
    // Older files hold zeros here: the names and difficulty of the running game stay.
    if (!with_set_up) return true;
    ProgramDifficulty = difficulty;
    for (auto& name : names) name[sizeof name - 1] = 0; // every name ends inside its slot
    std::memcpy(PlayerNames, names, sizeof names);
    return true;
}
