// Lockstep engine: commands, the tick ring, the tick exchange between host and clients,
// the lockstep step and the game starts.
//
// Every change of the shared game state is a command queued with Multi_Send and executed
// at a numbered tick by the command handlers on every machine. Each command type is a row
// of the command table (commands.h) that names its payload and who may send it; the
// dispatcher checks the sender there, then the row's handler takes its command like this:
//
//     int empire = 0;
//     int32_t invention = 0;
//     if (!Multi_Get(CMD_RESEARCH_START, &empire, {get_field(invention)})) return; // malformed: dropped
//     ... check every number against its table, log and drop what fails, then act ...
#pragma once
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "commands are little-endian on the wire");

// ---- lockstep.cpp: shared lockstep and session state -----------------------------------

constexpr int MAX_EMPIRES = 18;       // empires 1..18
constexpr int MAX_PLAYER_EMPIRES = 8; // player empires 1..8
constexpr int TICK_RING_SIZE = 100;
constexpr int FIRST_GAME_TICK = 10;
constexpr int NETWORK_SEND_AHEAD = 4; // a network game stamps its commands Multi_ido + 4

extern int32_t Multi_ido;     // the tick whose commands run next
extern int32_t MG_ido;        // the tick whose handlers run
extern int32_t last_sent_ido; // the tick for which this machine last sent its buffer
extern uint8_t game_running;
extern uint8_t multiplayer_game;
extern uint8_t lockstep_active;
extern uint8_t lockstep_wait;
extern uint8_t slow_player_wait;
extern int32_t tick_data_arrived;
// Set when the players a wait may be for changed (one taken out, a join let go, the session
// lost): the next lockstep step starts its wait again, for the players still awaited.
extern uint8_t lockstep_recheck;

extern int32_t EN;                                         // the local empire
extern uint8_t SuperVisor;                                 // this machine hosts (a single-player machine hosts itself)
extern int32_t ProgramPlayers;                             // the player empires are 1..ProgramPlayers
extern int32_t ProgramMachines;                            // machines with a human player
extern int32_t ProgramDifficulty;                          // the difficulty a scenario file names, kept with the game
extern int32_t ServerBirodalom;                            // the hosting player's empire
extern int32_t MultiSpeed;                                 // game ticks per lockstep step in a network game
extern uint8_t PlayerKi[MAX_EMPIRES + 1];                  // 1 human, 2 computer
extern int16_t PlayerHanyasKliens[MAX_PLAYER_EMPIRES + 1]; // client id per player empire; 0 host, -2 none

extern uint32_t wait_start_time; // clock of the current wait's start; 0 none
extern std::string wait_string;  // who is awaited; "-" nobody
extern uint8_t wait_vector[MAX_PLAYER_EMPIRES + 1];
extern int32_t wait_vector_valid;

// Join of a player into a running game.
extern int32_t MultiPlayer_JoinLock;
extern int32_t MultiPlayer_ClientJoinNo;
extern int32_t MultiPlayer_JoinLockUnlocked;
extern int32_t MultiPlayerJoinKi;
extern int32_t MultiPlayerJoinIdo;
// The joining player's name until the join tick: the host has it from the joiner, the others
// from the join notice, each at another moment; it enters PlayerNames at the join tick.
extern char joining_player_name[11];
// The join tick's change of the shared state, alike on every machine: empire `e` becomes
// human, its machine is counted and it gets its name. A second call changes nothing.
void take_in_joining_player(int e);

// ---- lockstep.cpp: commands -------------------------------------------------------------

// Wire layout of one command: int16 type, int16 empire, then fields {int16 length 1..32767,
// bytes}, then an int16 0.
constexpr int COMMAND_HEADER_SIZE = 4;
constexpr int COMMAND_END_SIZE = 2;
// One machine's commands for one tick, and one tick's data, travel in one chunk whose
// length is an int16 that also counts the 4-byte tick.
constexpr int MAX_TICK_DATA = 32767 - 4;

// One field handed to Multi_Send.
struct CommandField {
    const void* data;
    int length;
};
template <class T>
CommandField cmd_field(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "command fields are raw bytes");
    return {&value, static_cast<int>(sizeof(T))};
}
inline CommandField cmd_bytes(const void* data, int length) { return {data, length}; }

// One field that Multi_Get fills. A field longer than the buffer, or of another size than
// an exact field asks for, makes the command malformed.
struct CommandFieldOut {
    void* buffer;
    int capacity;
    int* length; // may be null
    bool exact;
};
template <class T>
CommandFieldOut get_field(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "command fields are raw bytes");
    return {&value, static_cast<int>(sizeof(T)), nullptr, true};
}
inline CommandFieldOut get_bytes(void* buffer, int capacity, int* length) { return {buffer, capacity, length, false}; }

struct GameDataPacket {
    int16_t osszhossz = 0; // byte count, may be 0
    int16_t birodalom = 0; // sending empire; 0 the host's part on a client
    const uint8_t* bytes = nullptr;
};

struct CommandBuffer {
    int32_t tick = 0; // not used
    int16_t osszhossz = 0;
    int16_t birodalom = -1;
    std::vector<uint8_t> data; // capacity is the block's size
    // The last sent copy (snapshot_send_buffer).
    struct SentCopy {
        int32_t tick = 0;
        int16_t osszhossz = 0;
        int16_t birodalom = -1;
        std::vector<uint8_t> data;
    } sent;
};
extern CommandBuffer new_data;

struct CommandListEntry {
    int16_t type; // -1 once taken
    int16_t empire;
    int32_t offset; // first byte of the command in the record's data
};
struct PlaceListEntry {
    int16_t birodalom;
    int32_t start, end; // bytes [start, end) of the data came from this empire's packet
};
constexpr int PLACE_LIST_SIZE = 9;

struct TickRecord {
    int32_t ido = 0;
    int32_t ready = 0;
    int32_t full = 0;     // arrived complete from another machine
    int32_t unpacked = 0; // decompose_tick_data has run
    std::vector<CommandListEntry> commands;
    bool has_place_list = false;
    std::vector<PlaceListEntry> place_list;
    std::vector<uint8_t> data;   // every added packet's bytes, in the order added
    bool lost_host_part = false; // a machine that ran the tick has given the lost host's part of it
    int32_t data_mut() const { return static_cast<int32_t>(data.size()); }
};

void Multi_Send(int type, int empire, std::initializer_list<CommandField> fields);
// The same with (int length, const void* pointer) pairs ended by a length of 0.
void Multi_Send(int type, int empire, ...);
void append_to_send_buffer(int length, const void* bytes);
void snapshot_send_buffer();
void decompose_tick_data(TickRecord* record);
// Type of the first command of the executing tick not yet taken whose type lies in
// [lo, hi]; -1 when there is none.
int16_t peek_command_type(int lo, int hi);
// Takes the first command of the type not yet taken. False when there is none, and when
// the command's fields do not fit what was asked for (the command is then taken, logged
// and dropped).
bool Multi_Get(int type, int* empire, std::initializer_list<CommandFieldOut> fields = {});
// The executing tick's first command of the type not yet taken; nullptr when none.
CommandListEntry* first_untaken_command(int type);
// How many commands of the type from the empire the executing tick holds not yet taken.
int count_untaken_commands(int type, int empire);
// The first command of the type not yet taken, left in place: its empire, and when `field`
// is 0 or more, that field as an int32. False when there is no such command or the field
// is missing or not 4 bytes long.
bool peek_command(int type, int* empire, int field = -1, int32_t* value = nullptr);
// Whether the executing tick holds a command of the empire with a type in [lo, hi] not yet taken.
bool untaken_command_of(int lo, int hi, int empire);
// Takes the first command of the type not yet taken without reading its fields; returns
// its empire (0 when there is none).
int skip_command(int type);
// Takes and drops, with a log line, every command of the executing tick in [lo, hi]; for
// handlers whose subsystem does not act on a range.
void discard_commands(int lo, int hi, const char* handler);
void MultiGetFinished();
void free_tick_record(TickRecord* record);

// Checks a packet's bytes: whole commands, field lengths inside the data, empires 0..18,
// and when `only_empire` is above 0, every command given for that empire. Logs why not.
bool validate_command_data(const uint8_t* bytes, int length, int only_empire, int tick);

// ---- lockstep.cpp: tick ring and exchange -----------------------------------------------

extern TickRecord* datarecv_list[TICK_RING_SIZE];
extern int32_t datarecv_lasts[MAX_PLAYER_EMPIRES + 1];
extern int32_t datasend_lasts[MAX_PLAYER_EMPIRES + 1];
extern int32_t ProgramMachinesAtStart; // human machines at game start (the "Too many addgamedata" line)

TickRecord* GetFullDataByIdo(int tick);
// Adds an empire's packet to the tick. On the host of a network game the packet may take what
// the tick's chunk has left less an even share of it (MAX_TICK_DATA over the human empires)
// for each other human empire whose packet is yet to come, so that no empire's data crowds
// out another's; a packet past that is dropped whole and still counts as arrived.
void addgamedata(TickRecord* record, const GameDataPacket& packet);
void receive_game_data(const GameDataPacket& packet, int tick);
// One player's share of the ticks the host sends: its commands of one tick take at most
// PLAYER_TICK_DATA bytes (every ship and gun of a battle ordered at once take some 5.5 KB), and
// over the ticks PLAYER_DATA_PER_TICK bytes a tick, with PLAYER_DATA_RESERVE in reserve for
// such a burst. The game's own commands stay far within it; what is beyond is left out of the
// tick for everyone alike, so that no player's traffic buries another's line.
constexpr int PLAYER_TICK_DATA = 8192;
constexpr int PLAYER_DATA_PER_TICK = 512;
constexpr int PLAYER_DATA_RESERVE = 16384;
// The host takes of a client's packet for `tick` the commands some machine will run
// (refused_from_client, commands.h), in their order, as far as they fit the sender's share (a
// client keeps its own packets to it alike, so that it runs the tick the others run); a
// note in the log says now and then what was left out. `kept` gets the bytes; false when it is
// not the whole packet. (A tick a machine
// resends to its new host is taken as it was sent: another machine may have run it so.)
bool take_client_commands(int empire, int tick, const uint8_t* data, int length, std::vector<uint8_t>& kept);
// Every player's share starts full (a new game, a change of host, a join).
void reset_command_shares();
void send_tick_data(int tick);
void HandleSendFullData();
void SendFullDataTo(TickRecord* record, int tick, int empire);
void receive_full_tick_data(const GameDataPacket& packet, int tick);
// A complete tick a reconnecting client resends to the new host: a tick this machine holds
// complete stands; into one it lacks the sender's own commands are taken, and the lost host's
// when the lost host could have completed that tick (see lost_host_empire) and no machine gave
// them before. Commands of any other empire are dropped.
void receive_resent_full_tick(const GameDataPacket& packet, int tick);
void MultiSendAllFullData();
void send_to_other_humans(int type, int length, const void* bytes, int except_empire);
int count_ready_ticks(int from_tick);
bool check_tick_arrived(int tick);
void set_join_target(int player_empire, int tick);
// A machine that waits for a tick logs that it does at the first pass, then once in this time
// with the count of its passes.
constexpr uint32_t WAIT_LINE_INTERVAL_MS = 1000;
void cancel_join_in_progress();
// The joining machine's connection is gone, or its join was dropped: the join ends with nobody
// taken in (a join lock, if there was one, is released). False when that machine was not
// joining.
bool release_join_of(int client_id);
void empty_tick_ring();
// Whether a tick number that a peer names can be held by the ring now.
bool tick_in_window(int tick);

// The host takes player `e` out of the lockstep: empty packets of e for the ticks around the
// running one and command 1028.
void drop_player(int e);
// The host kicks player `e` (the disconnect `reason` goes to its machine) and takes it out as
// drop_player does.
void kick_player(int e, int reason);
// The host's connection to a machine closed in a running game: a joiner's join is released; a
// player's missing packets up to Multi_ido + 6 become empty ones and command 1028 takes the
// player out, without waiting for the lockstep to notice.
void player_connection_lost(int client_id);
// This machine becomes the host of a running game: resending starts 5 ticks back (the
// oldest tick another machine may still lack) and the players' silence is counted from now.
// `alone`: nobody else plays (the old host is then taken out by drop_player); otherwise the
// ticks it has complete are sent whole. `lost_host`: the empire of the host that was lost.
void prepare_host_takeover(bool alone, int lost_host);
// The lost host may have sent a tick whole to one machine and not to this one: the machine
// that ran it holds the lost host's commands, which this machine would replace by nothing. The
// lost host could complete only ticks for which it had this machine's packet, so for ticks up
// to this machine's last sent one (lost_host_last_tick) a machine coming back may give them;
// the first copy stands. 0: no host was lost.
extern int32_t lost_host_empire;
extern int32_t lost_host_last_tick;

// ---- lockstep.cpp: lockstep step and game start -----------------------------------------

void run_lockstep_step();
void MultiStartGame(bool joined);
void SingleStartGame();

// This machine's player is out of a network game: queues command 1028 for `EN` and sends it
// at once, so that the others stop waiting for this machine's ticks before it stops.
void announce_leaving();
// The host drops an awaited human whose connection is open but who has sent no tick data for
// this long (ms of the platform clock): a hung or stopped machine must not hold the game for
// ever. Tests may shorten it.
constexpr int32_t SILENT_PLAYER_LIMIT_MS = 30000;
extern int32_t silent_player_limit_ms;
// The host's check while it waits: drops the awaited players silent past the limit.
void drop_silent_players();
// The host drops a human for whom the game waited more than half of the last while, counted in
// time, however many waits it took: a machine that sends each packet just when it is needed,
// and late, or holds each one until just before the silence limit, holds everyone at its pace
// without ever being silent. A machine that stalls once (loading a game) stays within it.
// Tests may shorten the while.
constexpr int32_t SLOW_PLAYER_WINDOW_MS = 30000;
extern int32_t slow_player_window_ms;
// The time of a lockstep tick at the game's pace (a frame of 50 ms for each step of
// MultiSpeed); a tool that paces its ticks itself sets its own. A wait for a player counts
// only beyond it: the host that waits a tick's time for a packet would have idled that long
// anyway, and a player whose packets come just in time keeps the game at its pace.
constexpr int32_t GAME_FRAME_MS = 50;
extern int32_t lockstep_pace_ms; // 0: the game's own
int32_t lockstep_tick_ms();
// The host's watch over whom the game waits for, at every lockstep step (`waiting`: the step
// waits for tick data); drops a player at once when it has held the game too long.
void watch_player_waits(bool waiting);
// The watch starts over (a new game, a change of host).
void reset_player_waits();
// Bytes of player e's commands the host left out over its share (take_client_commands): a wait
// for another player whose line is full of that traffic is charged to e.
void note_share_cut(int e, int bytes);
// A host's data to a player that has not gone out beyond this many bytes: its line is behind.
constexpr int SEND_BACKLOG_BYTES = 65536;
// What the host leaves out of a player's packets is noted in the log, a few lines, then one in
// this time with the count of the others.
constexpr uint32_t SHARE_NOTE_BURST = 8;
constexpr uint32_t SHARE_NOTE_INTERVAL_MS = 10000;

// How far a client moves its game-tick clock at a run tick (ms, positive = later), from
// the number of ticks by which the host's data is ahead.
int client_clock_pace_ms(int lead);

// The handlers in their fixed order; tests may replace entries.
using CommandHandler = void (*)();
constexpr int COMMAND_HANDLER_COUNT = 10;
extern CommandHandler lockstep_command_handlers[COMMAND_HANDLER_COUNT];

// ---- lockstep.cpp: saved blocks ----------------------------------------------------------

// Multi_ido, MultiSpeed and the galaxy tick count: a snapshot's only.
bool serialise_session_clocks(int mode);
// EN; a snapshot carries its receiver's empire instead.
bool serialise_local_empire(int mode);
// The game set-up: difficulty, speed, player counts, controllers, races and player names.
bool serialise_game_settings(int mode, int version);
