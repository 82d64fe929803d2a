// Saved-game files, the block serialiser and the network snapshot.
#include "gamestate/save.h"

#include "audio/soundenginemain.h"
#include "gamestate/calendar.h"
#include "gamestate/newgame.h"
#include "platform/fs.h"
#include "story/story.h"
#include "base/routines.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

int32_t LoadSaveMode = 0;
// 1 while a network snapshot or a backup is written or read, 0 for saved-game files.
uint8_t MPSAVE = 0;
// The empire a snapshot is made for: the player passed to pack_game_state, or the local empire
// while a backup is taken.
int32_t snapshot_receiver = 0;
int32_t save_stream_version = SAVE_VERSION;
// Why the last operation failed. The functions here fill it in and return false; the outermost
// caller logs it.
std::string save_error_text;

namespace {

// The serialiser's current source or destination.
struct StreamState {
    // In memory form a block is preceded by its length in four bytes; in file form the bare bytes
    // follow one another.
    bool memory_form = true;
    bool saving = false;
    bool look = false; // a save that changes nothing
    // Stays set until the next begin or end call, so after one bad block the following non-empty
    // blocks are refused as well.
    bool failed = false;
    std::vector<uint8_t> out;    // save
    // Borrowed and not copied: the caller's bytes must stay in place until end_stream.
    const uint8_t* in = nullptr; // load
    size_t in_size = 0;
    size_t pos = 0; // read position of a load
};
// There is one stream for the whole program, so streams cannot be nested: beginning one discards
// whatever the previous one held.
StreamState stream;

void put_int32(std::vector<uint8_t>& v, int32_t x)
{
    size_t at = v.size();
    v.resize(at + 4);
    // Copied bytewise because the position in the buffer need not be aligned for an int32_t.
    std::memcpy(v.data() + at, &x, 4);
}

int32_t get_int32(const uint8_t* p)
{
    int32_t x;
    std::memcpy(&x, p, 4);
    return x;
}

} // namespace

void begin_stream_save(bool memory_form) { begin_stream_save_into(memory_form, {}); }

void begin_stream_save_into(bool memory_form, std::vector<uint8_t>&& buffer)
{
    stream = StreamState{};
    stream.memory_form = memory_form;
    stream.saving = true;
    stream.out = std::move(buffer);
    // clear drops the old contents but keeps the room, so a buffer handed in again and again is
    // not allocated anew each time.
    stream.out.clear();
    stream.out.reserve(100000);
}

void begin_stream_look_into(bool memory_form, std::vector<uint8_t>&& buffer)
{
    begin_stream_save_into(memory_form, std::move(buffer));
    stream.look = true;
}

// False during a backup as well, which lets code that acts on a real save leave the running game
// alone.
bool stream_saves_game() { return stream.saving && !stream.look; }

// Must be called before end_stream, which throws the bytes away. Unlike stream_saved_bytes it
// hands the buffer over and leaves the stream without it.
std::vector<uint8_t> take_stream_saved_bytes() { return std::move(stream.out); }

void begin_stream_load(const uint8_t* data, size_t size, bool memory_form)
{
    stream = StreamState{};
    stream.memory_form = memory_form;
    stream.in = data;
    // Null data counts as empty, so the first block fails the length check instead of reading
    // through the pointer.
    stream.in_size = data ? size : 0;
}

const std::vector<uint8_t>& stream_saved_bytes() { return stream.out; }
size_t stream_bytes_left() { return stream.saving ? 0 : stream.in_size - stream.pos; }
void end_stream() { stream = StreamState{}; }

// Looks at the next length without moving the read position. The answer is -1 where no length can
// be read: in a save, in file form, after a failure, or with fewer than four bytes left.
int64_t next_stream_block_length()
{
    if (stream.saving || !stream.memory_form || stream.failed || stream.in_size - stream.pos < 4) return -1;
    return get_int32(stream.in + stream.pos);
}
bool stream_failed() { return stream.failed; }

void fail_stream(const char* format, ...)
{
    // Only the first failure is recorded, because later ones are mostly its consequences and would
    // hide the cause.
    if (stream.failed) return;
    stream.failed = true;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    save_error_text = text;
    sys_log("Game state stream: %s", text);
}

// The one place where bytes enter or leave the stream. A block of 12 bytes takes 16 in memory form
// and 12 in file form, and the read position moves only after its checks have passed.
bool serialise_block(void* p, int n, int mode)
{
    poll_sound(1); // a long save or load must not starve the music
    // An empty block leaves no trace in the stream, not even a length, so the load must arrive at
    // the same n to stay in step.
    if (n <= 0) return true;
    if (stream.failed) return false;
    // Catches a caller whose mode disagrees with the way the stream was opened, before p is read
    // or overwritten.
    if ((mode == SAVE_MODE) != stream.saving) {
        fail_stream("block of %d bytes in the wrong direction", n);
        return false;
    }
    if (stream.saving) {
        if (stream.memory_form) put_int32(stream.out, n);
        const uint8_t* b = static_cast<const uint8_t*>(p);
        stream.out.insert(stream.out.end(), b, b + n);
        return true;
    }
    size_t need = static_cast<size_t>(n) + (stream.memory_form ? 4 : 0);
    // Written as a subtraction because pos never passes in_size, so it cannot wrap around, whereas
    // a sum with a large block might.
    if (stream.in_size - stream.pos < need) {
        fail_stream("block of %d bytes at offset %zu runs past the end (%zu bytes)", n, stream.pos, stream.in_size);
        return false;
    }
    if (stream.memory_form) {
        int32_t stored = get_int32(stream.in + stream.pos);
        // The stored length shows at the first wrong block that the layouts of writer and reader
        // differ. In file form there is no such check.
        if (stored != n) {
            fail_stream("block at offset %zu holds %d bytes where %d are expected", stream.pos, stored, n);
            return false;
        }
        stream.pos += 4;
    }
    std::memcpy(p, stream.in + stream.pos, static_cast<size_t>(n));
    stream.pos += static_cast<size_t>(n);
    return true;
}

// Saves or loads the number of elements that follow. A count outside 0..max is not written. On a
// load it is also compared with the bytes left, so that callers can size their arrays by it.
bool serialise_count(int32_t& n, int max, int64_t element, int extra, const char* what, int mode)
{
    if (mode != LOAD_MODE && (n < 0 || n > max)) {
        fail_stream("%s count %d outside 0..%d, not saved", what, n, max);
        return false;
    }
    if (!serialise_block(&n, 4, mode)) return false;
    if (mode != LOAD_MODE) return true;
    if (n < 0 || n > max) return refuse_stream_value((std::string(what) + " count").c_str(), n, 0, max);
    // With count 100, extra 1 and elements of 8 bytes, 808 bytes must remain. The product is taken
    // in 64 bits, so a large count cannot overflow it.
    if ((static_cast<int64_t>(n) + extra) * element > static_cast<int64_t>(stream_bytes_left())) {
        fail_stream("%s count %d larger than the rest of the stream", what, n);
        return false;
    }
    return true;
}

bool serialise_text(std::string& text, const char* what, int mode)
{
    int32_t n = static_cast<int32_t>(text.size());
    if (!serialise_count(n, 65536, 1, 0, what, mode)) return false;
    // The string gets its full length first, because the block is read straight into its
    // characters.
    if (mode == LOAD_MODE) text.assign(static_cast<size_t>(n), '\0');
    return serialise_block(text.data(), n, mode);
}

bool serialise_zeros(int64_t n, int mode)
{
    if (n <= 0) return true;
    // Checked before the scratch buffer grows, so a false length does not cause a large
    // allocation.
    if (mode == LOAD_MODE && static_cast<uint64_t>(n) > stream_bytes_left()) {
        fail_stream("block of %lld bytes runs past the end", static_cast<long long>(n));
        return false;
    }
    // One scratch buffer for every such block: a stream has hundreds of them.
    static std::vector<uint8_t> bytes;
    if (bytes.size() < static_cast<size_t>(n)) bytes.resize(static_cast<size_t>(n));
    // The shared buffer may still hold bytes read by an earlier load, so it is cleared again
    // before a save writes it.
    if (mode != LOAD_MODE) std::memset(bytes.data(), 0, static_cast<size_t>(n));
    return serialise_block(bytes.data(), static_cast<int>(n), mode);
}

bool refuse_stream_value(const char* what, int64_t n, int64_t lo, int64_t hi)
{
    fail_stream("%s %lld outside %lld..%lld", what, static_cast<long long>(n), static_cast<long long>(lo),
                static_cast<long long>(hi));
    // The result is always false, so a caller can refuse a value and return in one statement.
    return false;
}

bool stream_limit_outside(const char* what, int64_t n, int64_t lo, int64_t hi)
{
    if (n >= lo && n <= hi) return false;
    // Here true means that the value is refused. refuse_stream_value returns false, hence the
    // negation.
    if (!save_restoring_backup) return !refuse_stream_value(what, n, lo, hi);
    // While a backup is put back the value is logged and kept, since refusing it would leave the
    // player without the game that was running.
    sys_log("Game state stream: %s %lld outside %lld..%lld kept while putting the game back", what,
            static_cast<long long>(n), static_cast<long long>(lo), static_cast<long long>(hi));
    return false;
}

// --- zlib framing ---

bool compress_stream(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed)
{
    // compressBound gives the largest size the result can have, so compress does not run out of
    // room; the buffer is cut to the real size afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    packed.resize(size);
    int rc = compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    if (rc != Z_OK) {
        save_error_text = "compression failed (zlib " + std::to_string(rc) + ")";
        packed.clear();
        return false;
    }
    packed.resize(size);
    return true;
}

// Inflates a body and accepts it only if the compressed data ends properly and yields exactly the
// stated number of bytes. On failure raw may hold part of the data and must not be used.
bool inflate_stream(const uint8_t* packed, size_t packed_size, int32_t inflated_size, std::vector<uint8_t>& raw)
{
    if (inflated_size < 0 || inflated_size > MAX_STREAM_SIZE) {
        save_error_text = "inflated size " + std::to_string(inflated_size) + " out of range";
        return false;
    }
    // Deflate packs at most 1032 bytes into one: a larger stated size is a damaged file, and
    // is refused before its room is allocated.
    if (static_cast<uint64_t>(inflated_size) > static_cast<uint64_t>(packed_size) * 1032 + 64) {
        save_error_text = "inflated size " + std::to_string(inflated_size) + " beyond what " +
                          std::to_string(packed_size) + " compressed bytes can hold";
        return false;
    }
    // The room grows with what really inflates: a damaged file stating a large size costs
    // only what it holds. One byte beyond the stated size shows a body longer than stated.
    // The caller's room is reused where it has some.
    const size_t limit = static_cast<size_t>(inflated_size) + 1;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        save_error_text = "no memory to inflate";
        return false;
    }
    z.next_in = const_cast<Bytef*>(packed);
    z.avail_in = static_cast<uInt>(packed_size);
    raw.assign(std::min<size_t>(limit, 1 << 16), 0);
    size_t done = 0;
    int rc = Z_OK;
    // Input that ends too early makes inflate return something other than Z_OK, which ends the
    // loop and is reported below as damaged data.
    while (rc == Z_OK && done < limit) {
        // The room doubles up to the limit, or takes at once what a reused buffer already has. For
        // a stated 100000 bytes a new buffer has 65536 and then 100001.
        if (done == raw.size()) raw.resize(std::min(limit, std::max(raw.size() * 2, raw.capacity())));
        z.next_out = raw.data() + done;
        z.avail_out = static_cast<uInt>(raw.size() - done);
        rc = inflate(&z, Z_NO_FLUSH);
        done = raw.size() - z.avail_out;
    }
    inflateEnd(&z);
    raw.resize(std::min(done, limit - 1));
    // Tested before the zlib result, because a body that fills the extra byte may not have reached
    // its end yet and would be reported as damaged.
    if (done == limit) {
        save_error_text = "inflates to more than the " + std::to_string(inflated_size) + " bytes stated";
        return false;
    }
    if (rc != Z_STREAM_END) {
        save_error_text = "damaged compressed data (zlib " + std::to_string(rc) + ")";
        return false;
    }
    if (done != static_cast<size_t>(inflated_size)) {
        save_error_text =
            "inflated " + std::to_string(done) + " bytes where " + std::to_string(inflated_size) + " were stated";
        return false;
    }
    return true;
}

// --- slot header ---

std::string save_slot_path(int slot)
{
    char path[64];
    std::snprintf(path, sizeof path, "saves/save%d.sav", slot);
    return path;
}

std::vector<uint8_t> write_save_header(const SaveSlotHeader& h)
{
    std::vector<uint8_t> v(SAVE_HEADER_SIZE, 0);
    // Nine bytes: the eight characters and their closing zero. The name starts right after them.
    std::memcpy(v.data(), "VERS0002", 9);
    // At most SAVE_NAME_SIZE - 1 characters are copied, so the zero already in the buffer ends the
    // name.
    std::memcpy(v.data() + 9, h.name, strnlen(h.name, SAVE_NAME_SIZE - 1));
    size_t at = 9 + SAVE_NAME_SIZE;
    // parse_save_header reads these at fixed offsets, so their order must not change.
    for (int32_t x : {h.version, h.year, h.month, h.day, h.game_time, h.last_day, h.empire, h.campaign}) {
        std::memcpy(v.data() + at, &x, 4);
        at += 4;
    }
    return v;
}

bool parse_save_header(const uint8_t* data, size_t size, SaveSlotHeader& h, size_t& used)
{
    h = SaveSlotHeader{};
    // The smallest header, with six numbers after the name. The empire and the campaign follow
    // only from version 101 on.
    constexpr size_t base = 9 + SAVE_NAME_SIZE + 6 * 4;
    if (size < base) {
        save_error_text = "file too short for a save header";
        return false;
    }
    if (std::memcmp(data, "VERS", 4) != 0) {
        save_error_text = "not a saved game";
        return false;
    }
    // The format number is the digits after "VERS"; anything else is the bare-block form.
    int format = 0;
    for (int i = 4; i < 8; ++i) {
        if (data[i] < '0' || data[i] > '9') {
            format = -1;
            break;
        }
        format = format * 10 + (data[i] - '0');
    }
    // "VERS0002" gives 2, and a character that is not a digit gives -1. load_game_from_bytes
    // treats any number but 2 as the bare-block form.
    h.format = format;
    std::memcpy(h.name, data + 9, SAVE_NAME_SIZE);
    // The name comes from the file and may lack its closing zero, so one is set here.
    h.name[SAVE_NAME_SIZE - 1] = 0;
    const uint8_t* p = data + 9 + SAVE_NAME_SIZE;
    h.version = get_int32(p);
    if (h.version > SAVE_VERSION || h.version < SAVE_VERSION_OLDEST) {
        char text[96];
        std::snprintf(text, sizeof text, "Save game version mismatch! %d instead of %d", h.version, SAVE_VERSION);
        save_error_text = text;
        return false;
    }
    h.year = get_int32(p + 4);
    h.month = get_int32(p + 8);
    h.day = get_int32(p + 12);
    h.game_time = get_int32(p + 16);
    h.last_day = get_int32(p + 20);
    // Tells the caller where the body starts, which depends on the version: eight bytes later from
    // version 101 on.
    used = base;
    if (h.version >= 101) {
        if (size < base + 8) {
            save_error_text = "file too short for a save header";
            return false;
        }
        h.empire = get_int32(p + 24);
        h.campaign = get_int32(p + 28);
        used += 8;
    }
    return true;
}

// --- whole files ---

namespace {

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::string resolved = platform::resolve_path(path);
    std::FILE* f = std::fopen(resolved.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Stops a huge file from filling the memory. What was read so far is still returned, and
        // the later checks decide on it.
        if (bytes.size() > static_cast<size_t>(MAX_STREAM_SIZE) * 2) break;
    }
    // fread also returns 0 on a read error, so this tells an error from the end of the file.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

std::vector<uint8_t> backup_game_state()
{
    std::vector<uint8_t> bytes;
    backup_game_state(bytes);
    return bytes;
}

// Writes the game into the caller's buffer and reuses its room. MPSAVE and snapshot_receiver are
// set for the duration and then put back, so a backup can be taken in the middle of a snapshot
// load.
void backup_game_state(std::vector<uint8_t>& into)
{
    uint8_t old_mpsave = MPSAVE;
    int32_t old_receiver = snapshot_receiver;
    MPSAVE = 1;
    snapshot_receiver = current_local_empire();
    begin_stream_look_into(true, std::move(into));
    LoadSaveVariables(SAVE_MODE);
    into = take_stream_saved_bytes();
    end_stream();
    MPSAVE = old_mpsave;
    snapshot_receiver = old_receiver;
}

void restore_game_state(const std::vector<uint8_t>& backup, int blocks)
{
    // Reading the backup may write its own error text, but the caller needs the reason why the
    // load failed, so that is kept and put back at the end.
    std::string cause = save_error_text;
    uint8_t old_mpsave = MPSAVE;
    MPSAVE = 1;
    begin_stream_load(backup.data(), backup.size(), true);
    // Set only around this load: stream_limit_outside then keeps values it would otherwise refuse.
    save_restoring_backup = true;
    bool ok = LoadSaveVariables(LOAD_MODE, blocks);
    save_restoring_backup = false;
    end_stream();
    MPSAVE = old_mpsave;
    // Our own stream of a moment ago reads back unless the game had outgrown what a stream
    // holds; that is logged, never the end of the program.
    if (!ok) sys_log("Restoring the game after a failed load failed: %s", save_error_text.c_str());
    save_error_text = cause;
}

// Called by load_stream_over_game before the stream is read. It is a pointer and can be replaced
// at run time.
void (*prepare_game_for_load)() = [] { prepare_new_game(0, GAME_LOADED, 0, 2); };
// When false, no backup is taken, and a load that fails leaves the partly loaded game in place.
bool back_up_game_for_load = true;

namespace {

// Loads a stream (memory or file form) over the running game; on failure the game is put
// back as it was.
bool load_stream_over_game(const uint8_t* data, size_t size, bool memory_form)
{
    // One buffer for every load's backup: a game state is large, and a player (or a test)
    // loading again and again would otherwise allocate and fault in all of it each time.
    static std::vector<uint8_t> backup;
    // Must come before the preparation below, which empties the game that the backup is to
    // preserve.
    if (back_up_game_for_load) backup_game_state(backup);
    // The stream fills an empty game of the loaded kind: what it does not hold starts fresh
    // instead of staying from the game that ran before. The difficulty comes from the
    // stream, never from this machine's config.
    prepare_game_for_load();
    // The loaded game's stories run on this machine's story data files: a broken one refuses it.
    bool ok = story_data_error.empty();
    if (!ok) {
        save_error_text = "Story data error: " + story_data_error;
    } else {
        begin_stream_load(data, size, memory_form);
        ok = LoadSaveVariables(LOAD_MODE);
        // Bytes left over mean that the stream holds more than this program read, so the load is
        // refused although each block fitted. File form is not checked.
        if (ok && memory_form && stream_bytes_left() != 0) {
            fail_stream("%zu bytes after the last block", stream_bytes_left());
            ok = false;
        }
        end_stream();
    }
    if (!ok && back_up_game_for_load) restore_game_state(backup);
    // Runs after a failed load too, because the game state was replaced in that case as well, by
    // the backup.
    after_game_state_loaded();
    return ok;
}

} // namespace

bool load_game_from_bytes(const uint8_t* data, size_t size)
{
    save_error_text.clear();
    SaveSlotHeader h;
    size_t used = 0;
    // A bad header is refused here, before the running game is touched.
    if (!parse_save_header(data, size, h, used)) return false;
    MPSAVE = 0;
    if (h.format != 2) return load_stream_over_game(data + used, size - used, false);

    // A format 2 body begins with two lengths of four bytes each, compressed and then inflated,
    // followed by the compressed bytes.
    if (size - used < 8) {
        save_error_text = "file ends before the body's lengths";
        return false;
    }
    int32_t packed_size = get_int32(data + used);
    int32_t raw_size = get_int32(data + used + 4);
    used += 8;
    // The sign is tested first, since a negative length turned into size_t would become a huge
    // number.
    if (packed_size < 0 || static_cast<size_t>(packed_size) > size - used) {
        save_error_text = "compressed length " + std::to_string(packed_size) + " does not fit the file";
        return false;
    }
    // One buffer for every load's body, as for the backup: a game's stream is large.
    static std::vector<uint8_t> raw;
    // The whole body is inflated before the game is replaced, so damage found here needs no backup
    // to be put back.
    if (!inflate_stream(data + used, static_cast<size_t>(packed_size), raw_size, raw)) return false;
    return load_stream_over_game(raw.data(), raw.size(), true);
}

bool save_game_to_bytes(const char* name, std::vector<uint8_t>& out)
{
    save_error_text.clear();
    MPSAVE = 0;
    begin_stream_save(true);
    bool ok = LoadSaveVariables(SAVE_MODE);
    // Copied before end_stream, which empties the stream's own buffer.
    std::vector<uint8_t> raw = stream_saved_bytes();
    end_stream();
    if (!ok) return false;
    std::vector<uint8_t> packed;
    if (!compress_stream(raw, packed)) return false;

    // The header is built only once the body has been saved and compressed, and out is not changed
    // when either of them fails.
    SaveSlotHeader h;
    if (name) std::memcpy(h.name, name, strnlen(name, SAVE_NAME_SIZE - 1));
    fill_save_header(h);
    out = write_save_header(h);
    put_int32(out, static_cast<int32_t>(packed.size()));
    put_int32(out, static_cast<int32_t>(raw.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return true;
}

bool save_or_load_game(int slot, const char* name, int mode)
{
    bool ok = false;
    std::string path = save_slot_path(slot);
    save_error_text.clear();
    // Paired with end_game_state_transfer below. There is no return in between, so a bad slot or a
    // failed load reaches the end call too.
    begin_game_state_transfer();
    if (slot < 1 || slot > SAVE_SLOT_COUNT) {
        save_error_text = "no such slot";
    } else if (mode == SAVE_MODE) {
        std::vector<uint8_t> bytes;
        if (save_game_to_bytes(name, bytes)) {
            // What a save killed mid-write left behind goes before the next one.
            if (int stale = platform::remove_stale_temporary_files("saves"))
                sys_log("Removed %d unfinished save file(s) from \"saves\"", stale);
            // A new save replaces the slot whole or not at all.
            if (!platform::make_directories("saves"))
                save_error_text = "cannot create the folder \"saves\"";
            else if (!platform::write_file_atomic(path, bytes.data(), bytes.size()))
                save_error_text = "cannot write " + path + ": " + std::strerror(errno);
            else
                ok = true;
        }
        // Only after the file has been written in full; a failed save skips this and is reported
        // at the end.
        if (ok) after_game_saved(slot, name);
    } else if (mode == LOAD_MODE) {
        std::vector<uint8_t> bytes;
        if (!read_whole_file(path, bytes))
            save_error_text = "cannot read " + path;
        else
            ok = load_game_from_bytes(bytes.data(), bytes.size());
    } else {
        save_error_text = "bad mode";
    }
    end_game_state_transfer();
    if (!ok) {
        sys_log("%s of slot %d failed: %s", mode == SAVE_MODE ? "Save" : "Load", slot, save_error_text.c_str());
        if (mode == SAVE_MODE) report_failed_save();
    }
    return ok;
}

// Reads just the header, so a list of slots need not load whole games. On failure the name is
// empty and the numbers keep the values the caller gave them.
bool read_save_slot_header(int slot, std::string& name, int& year, int& month, int& day, int& empire, int& campaign)
{
    name.clear();
    std::string resolved = platform::resolve_path(save_slot_path(slot));
    std::FILE* f = std::fopen(resolved.c_str(), "rb");
    if (!f) return false;
    uint8_t bytes[SAVE_HEADER_SIZE];
    size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    SaveSlotHeader h;
    size_t used = 0;
    // Passes the number of bytes really read, so the parser refuses a file that is too short
    // instead of using unset bytes.
    if (!parse_save_header(bytes, n, h, used)) return false;
    name = std::string(h.name, strnlen(h.name, 30));
    year = h.year;
    month = h.month;
    day = h.day;
    empire = h.empire;
    campaign = h.campaign;
    return true;
}

// --- network snapshot ---

std::vector<uint8_t> pack_game_state(int player)
{
    // The snapshot flag and the receiver must be set before the state is written, because the save
    // code runs under them.
    MPSAVE = 1;
    snapshot_receiver = player;
    begin_stream_save(true);
    bool ok = LoadSaveVariables(SAVE_MODE);
    std::vector<uint8_t> raw = stream_saved_bytes();
    end_stream();
    MPSAVE = 0;
    std::vector<uint8_t> packed;
    // Packing our own state cannot meet bad input; a failure is a fault of the program.
    OT2_ASSERT(ok && compress_stream(raw, packed));
    std::vector<uint8_t> block;
    // The same layout as the body of a saved game but without the header: two lengths, then the
    // compressed bytes. unpack_game_state expects exactly this.
    put_int32(block, static_cast<int32_t>(packed.size()));
    put_int32(block, static_cast<int32_t>(raw.size()));
    block.insert(block.end(), packed.begin(), packed.end());
    return block;
}

// Returns 1 when the snapshot has replaced the game and 0 when it was refused. Wrong lengths and
// damaged data are found before the running game is touched.
int unpack_game_state(const uint8_t* block, size_t size)
{
    save_error_text.clear();
    bool ok = false;
    if (!block || size < 8) {
        save_error_text = "snapshot shorter than its lengths";
    } else {
        int32_t packed_size = get_int32(block);
        int32_t raw_size = get_int32(block + 4);
        static std::vector<uint8_t> raw; // reused, as a load's body is
        // The 8 bytes of the two lengths are taken off first; size is known to be at least 8 here,
        // so the subtraction cannot wrap.
        if (packed_size < 0 || static_cast<size_t>(packed_size) > size - 8)
            save_error_text = "snapshot compressed length " + std::to_string(packed_size) + " does not fit";
        else if (inflate_stream(block + 8, static_cast<size_t>(packed_size), raw_size, raw)) {
            // Raised only around the load itself, so a snapshot refused earlier leaves the flag as
            // it was.
            MPSAVE = 1;
            ok = load_stream_over_game(raw.data(), raw.size(), true);
            MPSAVE = 0;
        }
    }
    if (!ok) multi_log("Game state snapshot refused: %s", save_error_text.c_str());
    return ok ? 1 : 0;
}
