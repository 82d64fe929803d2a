// Saved games, the game-state stream and the network snapshot.
#pragma once
#include "platform/compiler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "saved games are little-endian");

constexpr int SAVE_VERSION = 111;       // written
constexpr int SAVE_VERSION_OLDEST = 82; // oldest read
// From this version the stream holds the player names, the set-up difficulty and the star
// map's status lines; older files hold zeros in their place.
constexpr int SAVE_VERSION_SET_UP = 106;
// From this version the stream holds the story record and the count of date advances.
constexpr int SAVE_VERSION_STORY_RECORD = 107;
// From this version the stream holds the information screen's block again (105 to 107 lacked it).
constexpr int SAVE_VERSION_INFO_BLOCK = 108;
// From this version a saved game holds the galaxy tick count, whose remainder times the sensor
// pass: a game resumed from the file senses on the ticks the game that never stopped did.
constexpr int SAVE_VERSION_TICK_COUNT = 110;
// From this version the stream holds the scenario's ban on relation changes: a scenario game
// resumed from a file or joined over the network keeps its relations frozen.
constexpr int SAVE_VERSION_FROZEN_RELATIONS = 111;
constexpr int SAVE_SLOT_COUNT = 24; // slots 1..24; 23 the crash save, 24 the autosave
constexpr int SAVE_NAME_SIZE = 31;  // 30 characters and a terminator
constexpr int LOAD_MODE = 1;
constexpr int SAVE_MODE = 2;
// No stream of ours comes near this; a larger stated size is a damaged or hostile file.
constexpr int32_t MAX_STREAM_SIZE = 64 * 1024 * 1024;

// --- serialiser state ---
extern int32_t LoadSaveMode;        // 1 load, 2 save
extern uint8_t MPSAVE;              // serialising a network snapshot
extern int32_t snapshot_receiver;   // the receiving player of the snapshot being packed
extern int32_t save_stream_version; // version of the stream being read (SAVE_VERSION when saving)
extern bool save_restoring_backup;  // reading back our own state after a failed load
extern int32_t save_write_version;  // SAVE_VERSION; the tests write the layouts of older versions with it
extern std::string save_error_text; // why the last save or load failed

// Where serialise_block reads or writes. Memory form puts each block's length before it;
// file form has the blocks bare. A load reads from a caller's buffer, a save appends.
void begin_stream_save(bool memory_form);
// Saving into the given buffer's room (its bytes are dropped); take_stream_saved_bytes hands
// the buffer back.
void begin_stream_save_into(bool memory_form, std::vector<uint8_t>&& buffer);
// A save that only looks (a hash, the backup taken before a load): the game goes on as if
// nothing had been saved, so what a save changes stays as it is.
void begin_stream_look_into(bool memory_form, std::vector<uint8_t>&& buffer);
// Saving a game or a snapshot, not looking.
bool stream_saves_game();
std::vector<uint8_t> take_stream_saved_bytes();
void begin_stream_load(const uint8_t* data, size_t size, bool memory_form);
// The bytes written since begin_stream_save.
const std::vector<uint8_t>& stream_saved_bytes();
// Bytes of a load not read yet.
size_t stream_bytes_left();
// The length stored before the next block of a memory-form load; -1 for a file-form stream,
// a save, or fewer than four bytes left. For blocks that older writers left out.
int64_t next_stream_block_length();
void end_stream();
// True once a block failed; every later block then fails too, so one check at the end
// of a sequence is enough.
bool stream_failed();
// Marks the stream failed with a message (kept: the first failure is the cause).
void fail_stream(const char* format, ...) OT2_PRINTF(1, 2);

// Reads or writes one block in the current form; false (and the stream failed) when the
// block does not fit, its stored length differs or a write fails.
bool serialise_block(void* p, int n, int mode);

// --- helpers of the blocks that each subsystem serialises itself (save.cpp) ---
// A block function of a subsystem takes the mode (and, where its blocks changed, the version
// being read): saving writes its tables; loading reads into temporaries, checks them and only
// then changes the tables. It returns false once the stream failed (with the reason logged).

template <class T>
bool serialise_value(T& v, int mode)
{
    return serialise_block(&v, static_cast<int>(sizeof v), mode);
}
// A count before the elements it announces, each `element` bytes, (count + extra) of them.
// Saving refuses a count outside 0..max (such a file could never be loaded); loading refuses
// one outside 0..max or whose elements would run past the end of the stream.
bool serialise_count(int32_t& n, int max, int64_t element, int extra, const char* what, int mode);
// A text as its length (0..65536) and its bytes.
bool serialise_text(std::string& text, const char* what, int mode);
// n bytes that no table holds: zeros when saving, read and dropped when loading.
bool serialise_zeros(int64_t n, int mode);
// Marks the stream failed with "<what> <n> outside <lo>..<hi>"; returns false.
bool refuse_stream_value(const char* what, int64_t n, int64_t lo, int64_t hi);
// A loaded limit (not an index into a fixed table) outside lo..hi: true, with the stream
// refused as above. Our own backup being put back held the running game's state: it is
// taken as it is (and logged), so a refused load never leaves the game half-loaded.
bool stream_limit_outside(const char* what, int64_t n, int64_t lo, int64_t hi);
// Every element first.. of a table within lo..hi; otherwise the stream fails naming it.
template <class T, size_t N>
bool stream_values_within(const T (&table)[N], size_t first, int64_t lo, int64_t hi, const char* what)
{
    for (size_t i = first; i < N; ++i)
        if (table[i] < lo || table[i] > hi) return refuse_stream_value(what, table[i], lo, hi);
    return true;
}

// A table through the stream by way of a copy: written from the copy, read into it, and
// put into the table by commit() once everything read has been checked.
template <class T>
struct StreamCopy {
    T& live;
    T copy;
    explicit StreamCopy(T& table) : live(table) { std::memcpy(&copy, &table, sizeof copy); }
    bool pass(int mode) { return serialise_value(copy, mode); }
    void commit() { std::memcpy(&live, &copy, sizeof copy); }
};

// Several variables or tables, each its own block, by way of copies: a load changes them only
// once every one was read.
template <class... T>
bool serialise_values(int mode, T&... live)
{
    std::tuple<StreamCopy<T>...> copies{StreamCopy<T>(live)...};
    bool ok = std::apply([mode](auto&... c) { return (c.pass(mode) && ...); }, copies);
    if (ok && mode == LOAD_MODE) std::apply([](auto&... c) { (c.commit(), ...); }, copies);
    return ok;
}

// The whole game state as one fixed sequence of blocks; false when a load failed (then
// the tables may hold a partial state: callers restore it, see save_or_load_game). `blocks`
// stops after that many blocks of the sequence: a backup's first blocks put back alone.
constexpr int ALL_STREAM_BLOCKS = 1 << 30;
bool LoadSaveVariables(int mode, int blocks = ALL_STREAM_BLOCKS);
// The most blocks of the sequence that a load entered since this was last zeroed (putting a
// backup back does not count): all that such loads can have changed lies in those blocks.
extern int stream_blocks_entered;

// --- the slot files "saves/save%d.sav" ---
struct SaveSlotHeader {
    int32_t format = 2; // the number after "VERS"
    char name[SAVE_NAME_SIZE] = {};
    int32_t version = SAVE_VERSION;
    int32_t year = 0, month = 0, day = 0;
    int32_t game_time = 0;
    int32_t last_day = 0;
    int32_t empire = 1;   // before version 101: 1
    int32_t campaign = 0; // before version 101: 0
};
constexpr int SAVE_HEADER_SIZE = 9 + SAVE_NAME_SIZE + 6 * 4 + 2 * 4;

std::string save_slot_path(int slot);
// The header's bytes as written; parse_save_header reads them back (false: too short, bad
// magic or a version outside 82..106, with save_error_text set). `used` is the header's size.
std::vector<uint8_t> write_save_header(const SaveSlotHeader& h);
bool parse_save_header(const uint8_t* data, size_t size, SaveSlotHeader& h, size_t& used);

// Saves (mode 2) or loads (mode 1) one slot; false when it failed. A failed load leaves the
// running game as it was; a failed save leaves the slot's previous file in place. Neither is
// fatal: the failure is logged and a failed save reported in the message log.
bool save_or_load_game(int slot, const char* name, int mode);
// Loads a slot file's bytes (what save_or_load_game does after reading the file).
bool load_game_from_bytes(const uint8_t* data, size_t size);
// The slot file's bytes for the current game (what save_or_load_game writes).
bool save_game_to_bytes(const char* name, std::vector<uint8_t>& out);

// For the load and save screen: false (and an empty name) when the slot has no readable file.
bool read_save_slot_header(int slot, std::string& name, int& year, int& month, int& day, int& empire, int& campaign);

// --- what the files need of the rest of the game (save_stream.cpp) ---
// Date, local empire and campaign of the running game into a header.
void fill_save_header(SaveSlotHeader& h);
int32_t current_local_empire();
// Around a save or load: the game tick is held, and the clock resynchronised afterwards.
void begin_game_state_transfer();
void end_game_state_transfer();
// After a load, a snapshot or a restored backup: what derives from the loaded state (the
// game speed of a network game) is set from it, alike on every machine.
void after_game_state_loaded();
// After a complete save (the developer's scenario export).
void after_game_saved(int slot, const char* name);
// "Failed to save game!" in the message log.
void report_failed_save();

// The whole state as a memory-form snapshot stream, and putting such a stream back (our own
// stream of a moment ago: failing to read it is a fault of the program).
std::vector<uint8_t> backup_game_state();
// The same into a caller's buffer, whose room is reused: a caller backing up before every
// load keeps one buffer instead of allocating the whole state each time.
void backup_game_state(std::vector<uint8_t>& into);
// `blocks` puts back only the backup's first blocks (see stream_blocks_entered).
void restore_game_state(const std::vector<uint8_t>& backup, int blocks = ALL_STREAM_BLOCKS);
// Empties the game before a load fills it, so that what the stream does not hold starts
// fresh: a new game of the loaded kind. Whoever loads many streams in a row may put back a
// copy of that empty game instead, which is much cheaper.
extern void (*prepare_game_for_load)();
// True (the default): a load backs up the game it replaces and puts it back when the stream
// fails. Only whoever puts the game back itself after every load, failed or not, turns it off.
extern bool back_up_game_for_load;

// --- network snapshot: [int32 compressed][int32 inflated][zlib data] ---
std::vector<uint8_t> pack_game_state(int player);
// 1 when the state was taken over; 0 when the block was refused (the game is unchanged).
int unpack_game_state(const uint8_t* block, size_t size);

// zlib one-shot helpers shared by the save body and the snapshot.
bool compress_stream(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed);
bool inflate_stream(const uint8_t* packed, size_t packed_size, int32_t inflated_size, std::vector<uint8_t>& raw);
