// Sound engine and streams.
#include "audio/soundenginemain.h"

#include "platform/cdrom.h"
#include "platform/fs.h"
#include "platform/sound.h"
#include "base/file.h"
#include "base/routines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using platform::SoundBuffer;
using platform::SoundDevice;
using platform::SoundFormat;

// Plays sounds from three tables of slots: static sounds and positional sounds, each held whole in
// one buffer, and streams, which keep a ring buffer filled from an open file. A handle is the slot
// index plus the base of its table, and each call looks the handle up afresh and passes the work
// to the record found. init_sound_engine must succeed before a load can, since the buffers come
// from the device it stores in SoundEngine. From then on sound_engine_poll has to run regularly:
// it pumps the mixer, tops up the rings of playing streams, writes the log of new starts and frees
// finished sounds marked for auto-release.
SoundEngineState SoundEngine;

namespace {

// The drive roots are asked for once and then kept, so the C strings handed out by
// list_cdrom_drives stay valid until a test replaces the list.
bool g_cdrom_listed = false;
std::vector<std::string> g_cdrom_roots;

// Whole files of sounds, through the data archives (or the disk behind them).
bool read_sound_file(const std::string& path, bool quiet, std::vector<uint8_t>& bytes)
{
    DataFile f;
    int opened = quiet ? datafile_open_quiet(f, path) : datafile_open(f, path);
    if (!opened) {
        datafile_destroy(f);
        return false;
    }
    bytes.assign(f.data.get(), f.data.get() + datafile_size(f));
    datafile_destroy(f);
    return true;
}

// Puts the value together byte by byte, low byte first, so neither the machine's byte order nor
// the pointer's alignment matters: 44 AC 00 00 gives 0x0000AC44, which is 44100.
uint32_t read_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

SoundFormat format_of(const WaveHeader& h)
{
    SoundFormat f;
    f.tag = 1;
    f.channels = h.channels;
    f.rate = h.samples_per_second;
    f.bytes_per_second = h.bytes_per_second;
    f.block_align = h.block_align;
    f.bits = h.bits;
    return f;
}

// Takes the lowest free slot of a table or grows it by one; the record is made by the caller.
template <typename Record>
int take_index(std::vector<std::unique_ptr<Record>>& records, std::vector<uint8_t>& used, int& count, int& index)
{
    // The slot is marked used while its record may still be null, so the caller must fill it or
    // free it. With used flags 1,0,1 the index is 1 and count stays 3; with 1,1 a third entry is
    // added and the index is 2.
    try {
        for (index = 0; index < count; ++index)
            if (!used[size_t(index)]) break;
        if (index == count) {
            records.emplace_back();
            used.push_back(0);
            ++count;
        }
    } catch (const std::bad_alloc&) {
        return SE_MEMORY;
    }
    used[size_t(index)] = 1;
    return SE_OK;
}

// Also makes the record. When that allocation fails the slot is given back at once, so an error
// from here leaves nothing for the caller to free.
template <typename Record>
int take_slot(std::vector<std::unique_ptr<Record>>& records, std::vector<uint8_t>& used, int& count, int& index)
{
    int r = take_index(records, used, count, index);
    if (r != SE_OK) return r;
    try {
        records[size_t(index)] = std::make_unique<Record>();
    } catch (const std::bad_alloc&) {
        used[size_t(index)] = 0;
        return SE_MEMORY;
    }
    return SE_OK;
}

// The count does not shrink, because the indices of later slots are part of handles still in use.
// The slot goes to the next load that finds it lowest, so a handle must not be used after its
// release.
template <typename Record>
void free_slot(std::vector<std::unique_ptr<Record>>& records, std::vector<uint8_t>& used, int index)
{
    records[size_t(index)].reset();
    used[size_t(index)] = 0;
}

// A range that runs over the end of a ring comes back as two parts, p1/n1 and p2/n2. A lost buffer
// is restored and the lock tried once more; a second failure goes to the caller.
int lock_restoring(SoundBuffer& b, int offset, int bytes, void** p1, int* n1, void** p2, int* n2)
{
    int r = b.lock(offset, bytes, p1, n1, p2, n2);
    if (r == platform::SOUNDERR_BUFFERLOST) {
        b.restore();
        r = b.lock(offset, bytes, p1, n1, p2, n2);
    }
    return r;
}

int play_restoring(SoundBuffer& b, bool looping)
{
    int r = b.play(looping);
    if (r == platform::SOUNDERR_BUFFERLOST) {
        b.restore();
        r = b.play(looping);
    }
    // These three results count as a failed start. Any other, even a second lost buffer, is
    // reported as SE_OK, so callers go on as if the sound had started.
    if (r == platform::SOUNDERR_INVALIDCALL || r == platform::SOUNDERR_INVALIDPARAM ||
        r == platform::SOUNDERR_PRIOLEVELNEEDED)
        return SE_PLAY;
    return SE_OK;
}

// A buffer of the data's length filled with the samples.
int make_filled_buffer(int flags, const WaveHeader& h, const uint8_t* samples, std::unique_ptr<SoundBuffer>& out)
{
    // If a later step fails, the new buffer stays in the caller's record; load_whole_file drops it
    // together with the slot.
    if (SoundEngine.directsound->create_buffer(flags, int(h.data_length), format_of(h), out) != platform::SOUND_OK)
        return SE_BUFFER_CREATE;
    void *p1, *p2;
    int n1, n2;
    if (lock_restoring(*out, 0, int(h.data_length), &p1, &n1, &p2, &n2) != platform::SOUND_OK) return SE_BUFFER_LOCK;
    std::memcpy(p1, samples, size_t(n1));
    if (p2 && n2 > 0) std::memcpy(p2, samples + n1, size_t(n2));
    if (out->unlock(p1, n1, p2, n2) != platform::SOUND_OK) return SE_BUFFER_UNLOCK;
    return SE_OK;
}

// Opens a file from the working folder, else from each CD-ROM drive root.
std::FILE* open_on_any_drive(const std::string& path)
{
    if (std::FILE* f = std::fopen(platform::resolve_path(path).c_str(), "rb")) return f;
    for (int i = 0; const char* root = list_cdrom_drives(i); ++i)
        if (std::FILE* f = std::fopen(platform::resolve_path(std::string(root) + path).c_str(), "rb")) return f;
    return nullptr;
}

} // namespace

// ---- WAVE ----

int parse_wave_header(const uint8_t* b, size_t size, WaveHeader& out)
{
    // Accepts one fixed layout: "fmt " at byte 12 and "data" at byte 36, so a file with other
    // chunks in between is refused. A missing RIFF mark gives SE_NOT_WAVE, everything else
    // SE_UNKNOWN_WAVE, and out is written only on success.
    if (size < 4 || std::memcmp(b, "RIFF", 4) != 0) return SE_NOT_WAVE;
    if (size < WAVE_HEADER_BYTES) return SE_UNKNOWN_WAVE;
    if (std::memcmp(b + 8, "WAVE", 4) != 0 || std::memcmp(b + 12, "fmt ", 4) != 0) return SE_UNKNOWN_WAVE;
    WaveHeader h;
    h.channels = read_u16(b + 22);
    // Dropping the top bit keeps the rate from turning negative as an int.
    h.samples_per_second = int(read_u32(b + 24) & 0x7FFFFFFF);
    h.bytes_per_second = int(read_u32(b + 28) & 0x7FFFFFFF);
    h.block_align = read_u16(b + 32);
    h.bits = read_u16(b + 34);
    // The byte rate must follow from the other fields: 16 bits * 22050 Hz * 2 channels / 8 =
    // 88200. The product is taken in 64 bits because header values are arbitrary and could
    // overflow an int.
    if (int64_t(h.bytes_per_second) != int64_t(h.bits) * h.samples_per_second * h.channels / 8) return SE_UNKNOWN_WAVE;
    if (h.block_align != h.channels * (h.bits / 8)) return SE_UNKNOWN_WAVE;
    if (std::memcmp(b + 36, "data", 4) != 0) return SE_UNKNOWN_WAVE;
    h.data_length = read_u32(b + 40);
    out = h;
    return SE_OK;
}

// For files held whole in memory; WaveStream::open has just the header bytes at hand and calls
// parse_wave_header directly. The subtraction below cannot wrap, since shorter input has already
// been refused. A 1044-byte file may declare up to 1000 data bytes.
int parse_wave_file(const uint8_t* bytes, size_t size, WaveHeader& out)
{
    int r = parse_wave_header(bytes, size, out);
    if (r != SE_OK) return r;
    // A data length beyond the file would read past it.
    if (out.data_length > size - WAVE_HEADER_BYTES) return SE_UNKNOWN_WAVE;
    return SE_OK;
}

// ---- engine ----

const char* list_cdrom_drives(int n)
{
    if (!g_cdrom_listed) {
        g_cdrom_roots = platform::cdrom_drive_roots();
        g_cdrom_listed = true;
    }
    // Null past the last root is what ends the drive loop in open_on_any_drive.
    if (n < 0 || n >= int(g_cdrom_roots.size())) return nullptr;
    return g_cdrom_roots[size_t(n)].c_str();
}

void set_cdrom_drives_for_tests(const std::vector<std::string>& roots)
{
    g_cdrom_roots = roots;
    g_cdrom_listed = true;
}

int init_sound_engine(void* window, const std::string& device_description, int sample_rate)
{
    SoundEngine.device_description = device_description;
    constexpr int NO_DEVICE = 666;
    int chosen = NO_DEVICE;
    // Exact, case-sensitive; the default device has no identifier; the last match wins.
    for (const auto& d : platform::enumerate_sound_devices())
        if (d.description == device_description && d.identifier != 0) chosen = d.identifier;
    if (chosen == NO_DEVICE) return SE_NO_DEVICE;
    // The device stays local until each step has succeeded, so a failed start leaves
    // SoundEngine.directsound as it was. While that is null, sound_engine_load refuses and
    // sound_engine_poll does nothing.
    std::unique_ptr<SoundDevice> device;
    if (SoundDevice::create(chosen, device) != platform::SOUND_OK) return SE_DEVICE_FAILED;
    if (device->set_cooperative_level(3) != platform::SOUND_OK) return SE_COOPERATIVE_LEVEL;
    if (device->create_primary_buffer() != platform::SOUND_OK) return SE_DEVICE_FAILED;
    SoundFormat primary;
    primary.channels = 2;
    primary.rate = sample_rate;
    // Two channels of 16-bit samples make 4 bytes a frame, so 22050 Hz needs 88200 bytes a second.
    primary.bytes_per_second = sample_rate * 4;
    primary.block_align = 4;
    primary.bits = 16;
    if (device->set_primary_format(primary) != platform::SOUND_OK) return SE_DEVICE_FAILED;
    (void)window;
    SoundEngine.directsound = std::move(device);
    return SE_OK;
}

// Null for a handle outside the stream range, for a free slot, and for a slot whose stream is
// still being opened, because sound_engine_load stores the stream only after open succeeds.
SoundStream* sound_engine_stream(SoundHandle handle)
{
    int i = handle - STREAM_HANDLE_BASE;
    if (handle < STREAM_HANDLE_BASE || handle >= 200000 || i >= SoundEngine.stream_count) return nullptr;
    if (!SoundEngine.stream_used[size_t(i)]) return nullptr;
    return SoundEngine.streams[size_t(i)].get();
}

namespace {

StaticSound* static_sound(SoundHandle h)
{
    if (h < 0 || h >= SoundEngine.static_count || !SoundEngine.static_used[size_t(h)]) return nullptr;
    return SoundEngine.statics[size_t(h)].get();
}

PositionalSound* positional_sound(SoundHandle h)
{
    int i = h - POSITIONAL_HANDLE_BASE;
    if (h < POSITIONAL_HANDLE_BASE || i >= SoundEngine.positional_count || !SoundEngine.positional_used[size_t(i)])
        return nullptr;
    return SoundEngine.positionals[size_t(i)].get();
}

// Streams are left out: the callers try sound_engine_stream first and come here with what remains.
// Null means that the handle names no live sound.
SoundBuffer* buffer_of(SoundHandle h)
{
    if (StaticSound* s = static_sound(h)) return s->buffer.get();
    if (PositionalSound* p = positional_sound(h)) return p->buffer.get();
    return nullptr;
}

// Reads and checks a whole WAVE file; the samples follow the 44-byte header.
int load_wave_file(const std::string& path, bool quiet, std::vector<uint8_t>& bytes, WaveHeader& h)
{
    if (!read_sound_file(path, quiet, bytes)) return SE_NOT_FOUND;
    return parse_wave_file(bytes.data(), bytes.size(), h);
}

} // namespace

namespace {

// A whole-file or positional sound: a slot, the file, a buffer holding its samples.
template <typename Record>
int load_whole_file(std::vector<std::unique_ptr<Record>>& records, std::vector<uint8_t>& used, int& count,
                    const std::string& path, bool quiet, int buffer_flags, int handle_base, SoundHandle& out)
{
    // The slot is taken before the file is read, so each failure after this point has to go
    // through free_slot. The handle is written to out only at the end; on an error the caller's
    // value is unchanged.
    int index = 0;
    int r = take_slot(records, used, count, index);
    if (r != SE_OK) return r;
    Record& rec = *records[size_t(index)];
    std::vector<uint8_t> bytes;
    WaveHeader h;
    r = load_wave_file(path, quiet, bytes, h);
    if (r == SE_OK) r = make_filled_buffer(buffer_flags, h, bytes.data() + WAVE_HEADER_BYTES, rec.buffer);
    if (r != SE_OK) {
        free_slot(records, used, index);
        return r;
    }
    rec.file = path;
    rec.size = int(h.data_length);
    rec.block_align = h.block_align;
    rec.frequency = h.samples_per_second;
    out = index + handle_base;
    return SE_OK;
}

// A new record of the same table sharing the source's samples; the device's result.
template <typename Record>
int duplicate_into(std::vector<std::unique_ptr<Record>>& records, std::vector<uint8_t>& used, int& count, int source,
                   SoundHandle& out_index)
{
    int index = 0;
    if (take_slot(records, used, count, index) != SE_OK) return platform::SOUNDERR_OUTOFMEMORY;
    const Record& src = *records[size_t(source)];
    Record& d = *records[size_t(index)];
    d.file = src.file;
    d.frequency = src.frequency;
    d.block_align = src.block_align;
    // Rounds down to whole frames: 1001 bytes with a block_align of 4 become 1000. A block_align
    // of 0 keeps the size as it is and avoids a division by zero.
    d.size = src.block_align ? src.size / src.block_align * src.block_align : src.size;
    int r = SoundEngine.directsound->duplicate_buffer(*src.buffer, d.buffer);
    if (r != platform::SOUND_OK) {
        free_slot(records, used, index);
        return r;
    }
    // The copy starts at 0 attenuation, the file's own rate and centre pan, whatever the source is
    // set to at the moment.
    d.buffer->set_volume(0);
    d.buffer->set_frequency(d.frequency);
    d.buffer->set_pan(0);
    out_index = index;
    return platform::SOUND_OK;
}

} // namespace

int sound_engine_load(const std::string& path, int flags, SoundHandle& out)
{
    SoundEngineState& e = SoundEngine;
    if (!e.directsound) return SE_DEVICE_FAILED;
    int index = 0;
    if (flags & SOUND_STREAM) {
        int r = take_index(e.streams, e.stream_used, e.stream_count, index);
        if (r != SE_OK) return r;
        std::unique_ptr<SoundStream> stream;
        try {
            // The third character from the end picks the decoder: "a.mp2" has 'm' there and gets
            // an MpegStream, "a.wav" has 'w' and gets a WaveStream. The test is for a lower-case
            // letter.
            if (path.size() >= 3 && path[path.size() - 3] == 'm')
                stream = std::make_unique<MpegStream>();
            else
                stream = std::make_unique<WaveStream>();
        } catch (const std::bad_alloc&) {
            free_slot(e.streams, e.stream_used, index);
            return SE_MEMORY;
        }
        // The stream is opened before it enters the table, so a failed one is destroyed here by
        // its unique_ptr. Callers see SE_NOT_FOUND whatever the real cause was.
        if (stream->open(path, flags, e.directsound.get(), e.stream_ms) != SE_OK) {
            free_slot(e.streams, e.stream_used, index);
            return SE_NOT_FOUND;
        }
        e.streams[size_t(index)] = std::move(stream);
        out = index + STREAM_HANDLE_BASE;
        return SE_OK;
    }
    // Reached only without SOUND_STREAM, which therefore wins when both flags are set.
    if (flags & SOUND_POSITIONAL)
        return load_whole_file(e.positionals, e.positional_used, e.positional_count, path, false,
                               platform::SOUND_BUFFER_CTRL_3D, POSITIONAL_HANDLE_BASE, out);
    return load_whole_file(e.statics, e.static_used, e.static_count, path, true,
                           platform::SOUND_BUFFER_CTRL_FREQUENCY | platform::SOUND_BUFFER_CTRL_PAN |
                               platform::SOUND_BUFFER_CTRL_VOLUME,
                           0, out);
}

// Copies static and positional sounds; a stream handle matches neither table and gives
// SE_DUPLICATE. The copy has its own slot and handle and must be released on its own.
int sound_engine_duplicate(SoundHandle source, SoundHandle& out)
{
    SoundEngineState& e = SoundEngine;
    if (source >= POSITIONAL_HANDLE_BASE) {
        if (!positional_sound(source)) return SE_DUPLICATE;
        int r =
            duplicate_into(e.positionals, e.positional_used, e.positional_count, source - POSITIONAL_HANDLE_BASE, out);
        if (r != SE_OK) return SE_DUPLICATE;
        out += POSITIONAL_HANDLE_BASE;
        return SE_OK;
    }
    if (!static_sound(source)) return SE_DUPLICATE;
    int r = duplicate_into(e.statics, e.static_used, e.static_count, source, out);
    // For static sounds these five device results are fatal, and a failure to get a slot arrives
    // here as out of memory too. Positional sounds hand each failure back as SE_DUPLICATE instead.
    // The cases have no break, so they depend on fatal_error not returning.
    switch (r) {
    case platform::SOUNDERR_INVALIDPARAM: fatal_error("Duplicate: DSERR_INVALIDPARAM");
    case platform::SOUNDERR_OUTOFMEMORY: fatal_error("Duplicate: DSERR_OUTOFMEMORY");
    case platform::SOUNDERR_ALLOCATED: fatal_error("Duplicate: DSERR_ALLOCATED");
    case platform::SOUNDERR_INVALIDCALL: fatal_error("Duplicate: DSERR_INVALIDCALL");
    case platform::SOUNDERR_UNINITIALIZED: fatal_error("Duplicate: DSERR_UNINITIALIZED");
    case platform::SOUND_OK: return SE_OK;
    default: return SE_DUPLICATE;
    }
}

// Destroying the record frees its buffer and, for a stream, closes its file. A handle that names
// nothing is ignored and still gives SE_OK.
int sound_engine_release(SoundHandle handle)
{
    SoundEngineState& e = SoundEngine;
    if (sound_engine_stream(handle)) {
        free_slot(e.streams, e.stream_used, handle - STREAM_HANDLE_BASE);
    } else if (positional_sound(handle)) {
        free_slot(e.positionals, e.positional_used, handle - POSITIONAL_HANDLE_BASE);
    } else if (static_sound(handle)) {
        free_slot(e.statics, e.static_used, handle);
    }
    return SE_OK;
}

namespace {

struct StartedSoundRecord {
    std::vector<StartedSound> kept;
    size_t logged = 0; // kept[0 .. logged) are in the log
};
StartedSoundRecord started_record;

void note_start(const std::string& file, SoundHandle handle, int volume)
{
    StartedSoundRecord& r = started_record;
    r.kept.push_back({file, handle, volume});
    if (r.kept.size() > STARTED_SOUNDS_KEPT) {
        r.kept.erase(r.kept.begin());
        // logged is an index into kept, so it has to move down with the entries: 5 becomes 4 when
        // the oldest goes. At 0 the dropped start had not been logged yet, and it leaves without a
        // log line.
        if (r.logged > 0) --r.logged;
    }
}

// Corrects the newest start while it is still unlogged, so a volume set between the start and the
// next poll is the one that reaches the log. Older starts and those already logged keep their
// value.
void note_volume(SoundHandle handle, int volume)
{
    StartedSoundRecord& r = started_record;
    if (r.kept.size() > r.logged && r.kept.back().handle == handle) r.kept.back().volume = volume;
}

void log_new_starts()
{
    StartedSoundRecord& r = started_record;
    for (; r.logged < r.kept.size(); ++r.logged)
        sys_log("Sound started: %s, volume %d", r.kept[r.logged].file.c_str(), r.kept[r.logged].volume);
}

} // namespace

// This is the live list, not a copy: the next start can move its entries or drop the oldest.
const std::vector<StartedSound>& started_sounds() { return started_record.kept; }

void clear_started_sounds() { started_record = StartedSoundRecord{}; }

// Auto-release is set anew by each play, so playing a static sound again without the flag keeps
// it. Positional sounds take no notice of that flag. Streams return early and do not appear in
// started_sounds.
int sound_engine_play(SoundHandle handle, int flags)
{
    if (SoundStream* s = sound_engine_stream(handle)) return s->play(flags);
    if (StaticSound* s = static_sound(handle)) {
        s->auto_release = (flags & SOUND_AUTO_RELEASE) ? 1 : 0;
        const int r = play_restoring(*s->buffer, (flags & SOUND_LOOP) != 0);
        if (r == SE_OK) note_start(s->file, handle, s->buffer->volume());
        return r;
    }
    if (PositionalSound* p = positional_sound(handle)) {
        const int r = play_restoring(*p->buffer, (flags & SOUND_LOOP) != 0);
        if (r == SE_OK) note_start(p->file, handle, p->buffer->volume());
        return r;
    }
    return SE_PLAY;
}

// Stopping an auto-release static sound gives it up: the next poll finds it idle and frees the
// slot. A stream stopped here is kept, because SoundStream::stop sets its stopped mark.
int sound_engine_stop(SoundHandle handle)
{
    if (SoundStream* s = sound_engine_stream(handle)) return s->stop();
    SoundBuffer* b = buffer_of(handle);
    if (!b || b->stop() != platform::SOUND_OK) return SE_STOP;
    return SE_OK;
}

int sound_engine_set_volume(SoundHandle handle, int hundredths)
{
    if (SoundStream* s = sound_engine_stream(handle)) return s->set_volume(hundredths);
    if (SoundBuffer* b = buffer_of(handle)) {
        b->set_volume(hundredths);
        // Notes the volume read back from the buffer, which need not be the number asked for.
        note_volume(handle, b->volume());
    }
    return SE_OK;
}

int sound_engine_set_pan(SoundHandle handle, int pan)
{
    if (SoundStream* s = sound_engine_stream(handle)) return s->set_pan(pan);
    if (StaticSound* s = static_sound(handle)) s->buffer->set_pan(pan);
    return SE_OK;
}

// Counts in frames and converts to bytes for whole-file sounds: frame 1000 with a block_align of 4
// is byte 4000. For a WaveStream it moves the place read next in the file, and an MpegStream
// ignores the number and starts over.
int sound_engine_set_position(SoundHandle handle, int frames)
{
    if (SoundStream* s = sound_engine_stream(handle)) return s->set_position(frames);
    if (StaticSound* s = static_sound(handle))
        s->buffer->set_current_position(frames * s->block_align);
    else if (PositionalSound* p = positional_sound(handle))
        p->buffer->set_current_position(frames * p->block_align);
    return SE_OK;
}

// The answer is 2 while the sound plays and 1 otherwise, which includes a handle that names
// nothing.
int sound_engine_get_status(SoundHandle handle, int& status)
{
    if (SoundStream* s = sound_engine_stream(handle)) return s->status(status);
    status = 1;
    if (SoundBuffer* b = buffer_of(handle)) {
        uint32_t word = 0;
        b->get_status(&word);
        status = word ? 2 : 1;
    }
    return SE_OK;
}

void sound_engine_poll(int lazy)
{
    SoundEngineState& e = SoundEngine;
    if (!e.directsound) return;
    e.directsound->update(); // the mixer is pumped from here
    log_new_starts();
    for (int i = 0; i < e.stream_count; ++i) {
        if (!e.stream_used[size_t(i)]) continue;
        SoundStream& s = *e.streams[size_t(i)];
        // Comes before the auto-release test because refill is what stops a one-shot stream that
        // has run out; its slot can then be freed in this same pass.
        s.refill(lazy);
        if (s.auto_release) {
            int status = 0;
            s.status(status);
            // A stream halted by stop() has stopped at 1 and stays for a later play; one that ran
            // out had it cleared in refill and goes. The reference s is dead after this call.
            if (status != 2 && !s.stopped) sound_engine_release(i + STREAM_HANDLE_BASE);
        }
    }
    for (int i = 0; i < e.static_count; ++i) {
        if (!e.static_used[size_t(i)] || !e.statics[size_t(i)]->auto_release) continue;
        uint32_t word = 0;
        e.statics[size_t(i)]->buffer->get_status(&word);
        if (word == 0) sound_engine_release(i);
    }
}

void reset_sound_engine_for_tests()
{
    clear_started_sounds();
    SoundEngineState& e = SoundEngine;
    e.streams.clear();
    e.statics.clear();
    e.positionals.clear();
    e.stream_used.clear();
    e.static_used.clear();
    e.positional_used.clear();
    e.stream_count = e.static_count = e.positional_count = 0;
    e.stream_ms = 5000;
    // The device goes last, after the records whose buffers it made.
    e.directsound.reset();
}

// ---- streams: the common operations ----

SoundStream::~SoundStream() = default;

int SoundStream::lock_ring(int offset, int bytes, void** p1, int* n1, void** p2, int* n2)
{
    return lock_restoring(*buffer, offset, bytes, p1, n1, p2, n2);
}

// The ring itself is played looping even for a one-shot sound, since it is refilled while it
// plays; the loop field tells fill whether to start the file again at its end. Play does not
// rewind: it goes on with what the ring holds.
int SoundStream::play(int flags)
{
    loop = (flags & SOUND_LOOP) ? 1 : 0;
    stopped = 0;
    auto_release = (flags & SOUND_AUTO_RELEASE) ? 1 : 0;
    return play_restoring(*buffer, true);
}

int SoundStream::stop()
{
    stopped = 1;
    return buffer->stop() == platform::SOUND_OK ? SE_OK : SE_STOP;
}

int SoundStream::set_volume(int hundredths)
{
    buffer->set_volume(hundredths);
    return SE_OK;
}

int SoundStream::set_frequency(int hz)
{
    buffer->set_frequency(hz);
    return SE_OK;
}

int SoundStream::set_pan(int pan)
{
    buffer->set_pan(pan);
    return SE_OK;
}

int SoundStream::length(int& out) const
{
    out = block_align ? size / block_align : 0;
    return SE_OK;
}

int SoundStream::status(int& out) const
{
    uint32_t word = 0;
    buffer->get_status(&word);
    out = word ? 2 : 1;
    return SE_OK;
}

int SoundStream::get_block_align(int& out) const
{
    out = block_align;
    return SE_OK;
}

int SoundStream::get_rate(int& out) const
{
    out = rate;
    return SE_OK;
}

// Tells how far filling has got, not what is heard: the play cursor lags behind by the samples
// waiting in the ring. Silence added after the end counts as well.
int SoundStream::position(int& out) const
{
    out = block_align ? (file_pos - data_start) / block_align : 0;
    return SE_OK;
}

int SoundStream::place(int x, int y, int z)
{
    uint32_t word = 0;
    buffer->get_status(&word);
    if (!word) return SE_OK;
    // x is measured from the middle of a 640-wide screen. With x 480 and y and z 0, pan is 160 /
    // 320 * 4000 = 2000 and volume is -320. Volume bottoms out at -2000 from a distance of 1000,
    // and a negative z lowers the rate by up to 1000 Hz.
    double dx = x - 320.0, dy = y, dz = z;
    double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    buffer->set_pan(int((x - 320) / 320.0 * 4000));
    buffer->set_volume(-int(std::min(2.0 * distance, 2000.0)));
    buffer->set_frequency(z < 0 ? rate + std::max(z, -1000) : rate);
    return SE_OK;
}

// Free bytes of the ring between write_pos and the play cursor.
static int ring_free_space(int play, int write_pos, int ring_size)
{
    // In a ring of 1000 with write_pos 800 and play 200, 400 bytes are free; with the two swapped,
    // 600. Equal offsets mean a full ring, not an empty one, so there is nothing to write.
    return play >= write_pos ? play - write_pos : ring_size - write_pos + play;
}

// ---- WaveStream ----

WaveStream::~WaveStream()
{
    buffer.reset();
    if (fd) std::fclose(fd);
}

// Reads straight from disk, not through the data archives, and fills the ring once so that play
// can start at once. The file stays open for refill and belongs to the stream; each failure closes
// it and clears fd so that the destructor does not close it again.
int WaveStream::open(const std::string& path, int flags, SoundDevice* directsound, int stream_ms)
{
    fd = open_on_any_drive(path);
    if (!fd) return SE_NOT_FOUND;
    uint8_t head[WAVE_HEADER_BYTES];
    size_t got = std::fread(head, 1, sizeof head, fd);
    WaveHeader h;
    int r = parse_wave_header(head, got, h);
    if (r != SE_OK) {
        std::fclose(fd);
        fd = nullptr;
        return r;
    }
    block_align = h.block_align;
    rate = h.samples_per_second;
    data_start = file_pos = WAVE_HEADER_BYTES;
    // stream_ms worth of sound: 4 bytes * 22050 Hz * 5000 ms / 1000 = 441000 bytes. The product is
    // taken in 64 bits because it is far larger than the result.
    ring_size = int(int64_t(block_align) * rate * stream_ms / 1000);
    if (directsound->create_buffer(platform::SOUND_BUFFER_CTRL_FREQUENCY | platform::SOUND_BUFFER_CTRL_PAN |
                                       platform::SOUND_BUFFER_CTRL_VOLUME,
                                   ring_size, format_of(h), buffer) != platform::SOUND_OK) {
        buffer.reset();
        std::fclose(fd);
        fd = nullptr;
        return SE_BUFFER_CREATE;
    }
    std::fseek(fd, 0, SEEK_END);
    // Reading ends at the file's real length, capped to an int; the header's data_length goes only
    // into size, for length().
    file_end = int(std::min<long>(std::ftell(fd), 0x7FFFFFFF));
    loop = (flags & SOUND_LOOP) ? 1 : 0;
    void *p1, *p2;
    int n1, n2;
    if (lock_ring(0, ring_size, &p1, &n1, &p2, &n2) != platform::SOUND_OK) {
        std::fclose(fd);
        fd = nullptr;
        return SE_BUFFER_LOCK;
    }
    std::fseek(fd, file_pos, SEEK_SET);
    size_t n = std::fread(p1, 1, size_t(n1), fd);
    file_pos += int(n);
    // A full read wraps to 0, where the cursor also starts, and ring_free_space takes that as
    // full. A shorter file leaves write_pos at n, and the first refill during play goes on from
    // there with the loop or with silence.
    write_pos = int(n) == ring_size ? 0 : int(n);
    if (buffer->unlock(p1, n1, p2, n2) != platform::SOUND_OK) {
        std::fclose(fd);
        fd = nullptr;
        return SE_BUFFER_UNLOCK;
    }
    size = int(h.data_length);
    return SE_OK;
}

// Moves the reading place only; samples already in the ring are still heard first. Frame 1000 with
// a block_align of 4 is byte 44 + 4000. Clearing end_marker lets fill read again instead of
// padding.
int WaveStream::set_position(int n)
{
    file_pos = data_start + n * block_align;
    end_marker = -1;
    return SE_OK;
}

// Fills a part of the ring from the file; at its end a looping stream goes on from the first
// sample without a gap, a one-shot stream marks where the sound ends and pads with silence.
int WaveStream::fill(uint8_t* dst, int bytes)
{
    int done = 0;
    // Set by a rewind and cleared by a read that gave bytes. A file that yields nothing after a
    // rewind therefore gets an end mark instead of being rewound for ever.
    bool rewound = false;
    while (done < bytes) {
        if (end_marker != -1 || !fd) {
            std::memset(dst + done, 0, size_t(bytes - done));
            // file_pos runs on past file_end on purpose: refill judges from it how much silence
            // has been written.
            file_pos += bytes - done;
            return bytes;
        }
        if (file_pos >= file_end) {
            if (loop && !rewound && file_end > data_start) {
                file_pos = data_start;
                rewound = true;
                continue;
            }
            end_marker = (write_pos + done) % ring_size;
            continue;
        }
        std::fseek(fd, file_pos, SEEK_SET);
        size_t want = size_t(std::min(bytes - done, file_end - file_pos));
        size_t n = std::fread(dst + done, 1, want, fd);
        if (n == 0) {
            file_end = file_pos; // the file shrank: treat this as its end
            continue;
        }
        done += int(n);
        file_pos += int(n);
        rewound = false;
    }
    return done;
}

int WaveStream::refill(int)
{
    uint32_t word = 0;
    buffer->get_status(&word);
    // Room appears only as the cursor moves, so once more than a full ring of silence has been
    // written, the last sample has been played. With file_end 10000 and a ring of 4000, the stream
    // stops when file_pos passes 14000. Clearing stopped lets the poll release it.
    if (end_marker != -1 && int64_t(file_pos) > int64_t(file_end) + ring_size) {
        buffer->stop();
        stopped = 0;
    }
    if (word == 0) return SE_OK;
    int play = 0, write = 0;
    buffer->get_current_position(&play, &write);
    int free = ring_free_space(play, write_pos, ring_size);
    if (free <= 0) return SE_OK;
    void *p1, *p2;
    int n1, n2;
    if (lock_ring(write_pos, free, &p1, &n1, &p2, &n2) != platform::SOUND_OK) return SE_BUFFER_LOCK;
    int a = fill(static_cast<uint8_t*>(p1), n1);
    int b = 0;
    if (p2 && n2 > 0) {
        int saved = write_pos;
        write_pos = (write_pos + a) % ring_size; // where the second part starts, for the end mark
        b = fill(static_cast<uint8_t*>(p2), n2);
        write_pos = saved;
    }
    if (buffer->unlock(p1, n1, p2, n2) != platform::SOUND_OK) return SE_BUFFER_UNLOCK;
    // Write_pos was put back above because a and b are both added here. In a ring of 1000 with
    // write_pos 800 and play 200 the parts are 200 bytes each, and (800 + 400) % 1000 = 200, right
    // at the cursor.
    write_pos = (write_pos + a + b) % ring_size;
    return SE_OK;
}

// ---- MpegStream ----

MpegStream::~MpegStream()
{
    buffer.reset();
    if (decoder_open) close_mp2_stream(decoder);
    decoder.chunks.clear();
}

// Starts the file again from its beginning, using the name kept by open. If it cannot be opened
// now, decoder_open stays 0 and fill writes silence.
void MpegStream::reopen_decoder()
{
    if (decoder_open) close_mp2_stream(decoder);
    decoder_open = 0;
    if (create_mp2_source(decoder, name)) {
        open_mp2_stream(decoder);
        decoder_open = 1;
    }
}

int MpegStream::open(const std::string& path, int flags, SoundDevice* directsound, int stream_ms)
{
    name = path;
    if (!create_mp2_source(decoder, path)) {
        close_mp2_stream(decoder);
        return SE_UNKNOWN_WAVE;
    }
    decoder_open = 1;
    open_mp2_stream(decoder);
    const Mp2FrameHeader& h = *decoder.header;
    int channels = mp2_channels(h);
    rate = mp2_sampling_rate(h);
    block_align = 2 * channels;
    ring_size = int(double(stream_ms) / 1000.0 * block_align * rate);
    SoundFormat f;
    f.channels = channels;
    f.rate = rate;
    f.bits = 16;
    f.block_align = block_align;
    f.bytes_per_second = 44100 * block_align;
    if (directsound->create_buffer(platform::SOUND_BUFFER_CTRL_FREQUENCY | platform::SOUND_BUFFER_CTRL_PAN |
                                       platform::SOUND_BUFFER_CTRL_VOLUME,
                                   ring_size, f, buffer) != platform::SOUND_OK) {
        buffer.reset();
        return SE_BUFFER_CREATE;
    }
    loop = (flags & SOUND_LOOP) ? 1 : 0;
    void *p1, *p2;
    int n1, n2;
    if (lock_ring(0, ring_size, &p1, &n1, &p2, &n2) != platform::SOUND_OK) return SE_BUFFER_LOCK;
    // Fills seven eighths of the ring, so write_pos stays below ring_size and needs no wrap. For
    // 16-bit stereo at 44100 Hz and 5000 ms the ring is 882000 bytes and the first read at most
    // 771750.
    int n = read_decoded_chunks(decoder, p1, 7 * (ring_size / 8));
    file_pos += n;
    write_pos = n;
    if (buffer->unlock(p1, n1, p2, n2) != platform::SOUND_OK) return SE_BUFFER_UNLOCK;
    // A fixed figure, not measured from the file: for 16-bit stereo, length() answers 2500000
    // frames whatever is playing.
    size = 10000000;
    return SE_OK;
}

int MpegStream::set_position(int)
{
    end_marker = -1;
    reopen_decoder();
    return SE_OK;
}

// Decoded bytes into a part of the ring. A looping stream reopens its file when it ends and
// goes on in the same part, so the loop has no gap; a one-shot stream marks its end and pads.
int MpegStream::fill(uint8_t* dst, int bytes)
{
    int done = 0;
    int idle = 0; // reads in a row that gave nothing
    while (done < bytes) {
        if (end_marker != -1 || !decoder_open) {
            std::memset(dst + done, 0, size_t(bytes - done));
            return bytes;
        }
        int n = read_decoded_chunks(decoder, dst + done, bytes - done);
        done += n;
        if (done >= bytes) break;
        idle = n ? 0 : idle + 1;
        // The source can reach its end while decoded chunks still wait to be copied, so both
        // conditions are needed or the tail would be cut.
        bool ended = decoder.end_of_stream && decoder.chunks.empty();
        // The idle limit also covers looping streams: a file that decodes to nothing would
        // otherwise be reopened without end, and after three empty reads in a row it gets an end
        // mark like a one-shot.
        if (loop && idle < 3) {
            if (ended) reopen_decoder();
            continue;
        }
        if (!ended && idle < 3) continue; // three silent frames: the file goes on
        // The end: the play cursor passes this ring offset once the sound is over.
        end_marker = (write_pos + done) % ring_size;
    }
    return bytes;
}

int MpegStream::refill(int lazy)
{
    uint32_t word = 0;
    buffer->get_status(&word);
    if (word == 0) return SE_OK;
    int play = 0, write = 0;
    buffer->get_current_position(&play, &write);
    int free = ring_free_space(play, write_pos, ring_size);
    // A mark of ring_size or more means that the cursor must wrap before the end counts. In a ring
    // of 1000 with play 700 and the end at offset 100, the mark is 1100; at play 50 it drops to
    // 100, and at play 130 the stream stops.
    if (end_marker != -1) {
        if (end_marker < ring_size) {
            if (play > end_marker) {
                buffer->stop();
                stopped = 0;
                // Puts the decoder back at the start and clears the end mark, so a stream that is
                // kept can be played again.
                set_position(0);
                return SE_OK;
            }
        } else if (play < end_marker - ring_size) {
            end_marker -= ring_size;
        }
    }
    // Skips small top-ups: a ring of 882000 bytes waits for 22050 free bytes, or for 441000 when
    // the poll is lazy.
    if (free < ring_size / 40) return SE_OK;
    if (lazy && free < ring_size / 2) return SE_OK;
    // With both offsets inside the ring, ring_free_space gives at most ring_size - 1.
    OT2_ASSERT(free != ring_size);
    void *p1, *p2;
    int n1, n2;
    if (lock_ring(write_pos, free, &p1, &n1, &p2, &n2) != platform::SOUND_OK) return SE_BUFFER_LOCK;
    // Taken before the fills, which may set end_marker: only a mark set in this pass may be moved
    // up by a ring below, or an old one would be pushed back again.
    const bool had_end = end_marker != -1;
    int a = fill(static_cast<uint8_t*>(p1), n1);
    int b = 0;
    if (p2 && n2 > 0) {
        int saved = write_pos;
        write_pos = (write_pos + a) % ring_size;
        b = fill(static_cast<uint8_t*>(p2), n2);
        write_pos = saved;
    }
    // A freshly set end lies ahead of the cursor; when it sits at a lower offset the cursor
    // has to wrap once more before it gets there.
    if (!had_end && end_marker != -1 && play > end_marker) end_marker += ring_size;
    if (buffer->unlock(p1, n1, p2, n2) != platform::SOUND_OK) return SE_BUFFER_UNLOCK;
    // Unlike WaveStream::fill, the fill here leaves file_pos alone, so the count is added once for
    // both parts.
    file_pos += a + b;
    write_pos = (write_pos + a + b) % ring_size;
    return SE_OK;
}
