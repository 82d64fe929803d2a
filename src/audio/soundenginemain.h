// The sound engine: the one owner of every sound buffer, handing out integer handles for
// whole-file sounds, their duplicates, streams and positional sounds.
#pragma once
#include "audio/mp2.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class SoundBuffer;
class SoundDevice;
} // namespace platform

using SoundHandle = int;

// Load and play flags.
constexpr int SOUND_AUTO_RELEASE = 1;
constexpr int SOUND_STREAM = 2;
constexpr int SOUND_LOOP = 4;
constexpr int SOUND_POSITIONAL = 8;

constexpr SoundHandle STREAM_HANDLE_BASE = 100000;
constexpr SoundHandle POSITIONAL_HANDLE_BASE = 300000;

// Engine error codes (0 success); the front end's messages are listed with report_sound_error.
enum SoundEngineCode : int {
    SE_OK = 0,
    SE_DEVICE_FAILED = 1,
    SE_COOPERATIVE_LEVEL = 2,
    SE_MEMORY = 4,
    SE_NOT_FOUND = 5,
    SE_NOT_WAVE = 6,
    SE_UNKNOWN_WAVE = 7,
    SE_BUFFER_CREATE = 8,
    SE_BUFFER_LOCK = 9,
    SE_BUFFER_UNLOCK = 10,
    SE_PLAY = 11,
    SE_STOP = 12,
    SE_DUPLICATE = 13,
    SE_3D = 14,
    SE_NO_DEVICE = 15,
};

// ---- soundenginemain.cpp: WAVE files ----

struct WaveHeader {
    int channels = 0;
    int samples_per_second = 0;
    int bytes_per_second = 0;
    int block_align = 0;
    int bits = 0;
    uint32_t data_length = 0;
};
constexpr int WAVE_HEADER_BYTES = 44;
// Checks the 44-byte header (a 16-byte format chunk followed at once by "data"); returns
// 0, 6 (no "RIFF") or 7 (anything else this engine does not read).
int parse_wave_header(const uint8_t* bytes, size_t size, WaveHeader& out);
// A whole WAVE file in memory: the header, and data that lies within the file.
int parse_wave_file(const uint8_t* bytes, size_t size, WaveHeader& out);

// ---- soundenginemain.cpp: records ----

struct StaticSound {
    std::unique_ptr<platform::SoundBuffer> buffer;
    std::string file; // as loaded; a duplicate keeps its source's
    int size = 0;
    int block_align = 0;
    int frequency = 0;
    uint8_t auto_release = 0;
};

struct PositionalSound {
    std::unique_ptr<platform::SoundBuffer> buffer;
    std::string file;
    int size = 0;
    int block_align = 0;
    int frequency = 0;
};

class SoundStream {
public:
    virtual ~SoundStream();
    virtual int open(const std::string& path, int flags, platform::SoundDevice* directsound, int stream_ms) = 0;
    int play(int flags);
    int stop();
    int set_volume(int hundredths);
    int set_frequency(int hz);
    int set_pan(int pan);
    // WaveStream: moves to sample frame n at the next refill. MpegStream: restarts the file.
    virtual int set_position(int n) = 0;
    int length(int& out) const;
    int status(int& out) const;
    int get_block_align(int& out) const;
    int get_rate(int& out) const;
    int position(int& out) const;
    virtual int refill(int lazy) = 0;
    int place(int x, int y, int z);

    std::unique_ptr<platform::SoundBuffer> buffer;
    int size = 0;
    int block_align = 0;
    int rate = 0;
    int file_pos = 0;
    uint8_t loop = 0;
    int ring_size = 0;
    int write_pos = 0;
    int file_end = 0;
    int end_marker = -1;
    int data_start = 0;
    uint8_t auto_release = 0;
    uint8_t stopped = 0;
    std::string name; // MpegStream only

protected:
    // Locks `bytes` of the ring from write_pos, restoring a lost buffer once.
    int lock_ring(int offset, int bytes, void** p1, int* n1, void** p2, int* n2);
};

class WaveStream : public SoundStream {
public:
    ~WaveStream() override;
    int open(const std::string& path, int flags, platform::SoundDevice* directsound, int stream_ms) override;
    int set_position(int n) override;
    int refill(int lazy) override;

    std::FILE* fd = nullptr;

private:
    int fill(uint8_t* dst, int bytes);
};

class MpegStream : public SoundStream {
public:
    ~MpegStream() override;
    int open(const std::string& path, int flags, platform::SoundDevice* directsound, int stream_ms) override;
    int set_position(int n) override; // rewind
    int refill(int lazy) override;

    uint8_t decoder_open = 0;
    Mp2StreamDecoder decoder;

private:
    void reopen_decoder();
    // Decoded bytes into dst; a looping stream continues from the file's start.
    int fill(uint8_t* dst, int bytes);
};

struct SoundEngineState {
    std::vector<std::unique_ptr<StaticSound>> statics;
    std::vector<std::unique_ptr<PositionalSound>> positionals;
    std::vector<uint8_t> static_used;
    std::vector<uint8_t> positional_used;
    int static_count = 0;
    int positional_count = 0;
    int stream_ms = 5000;
    std::vector<std::unique_ptr<SoundStream>> streams;
    int stream_count = 0;
    std::vector<uint8_t> stream_used;
    std::unique_ptr<platform::SoundDevice> directsound;
    std::string device_description;
};
extern SoundEngineState SoundEngine;

// ---- soundenginemain.cpp: the record of started sounds ----

// A whole-file or positional sound the engine started: its file and the volume it plays at
// (hundredths of a dB). A volume set right after the start, before anything else is started
// or the engine is polled, is the start's volume: the speech banks set it so.
struct StartedSound {
    std::string file;
    SoundHandle handle = -1;
    int volume = 0;
};
constexpr size_t STARTED_SOUNDS_KEPT = 256;
// The last starts, oldest first. The poll writes each new one to the system log as
// "Sound started: FILE, volume V", so that a run's log tells what it played.
const std::vector<StartedSound>& started_sounds();
void clear_started_sounds();

int init_sound_engine(void* window, const std::string& device_description, int sample_rate);
int sound_engine_load(const std::string& path, int flags, SoundHandle& out);
int sound_engine_duplicate(SoundHandle source, SoundHandle& out);
int sound_engine_release(SoundHandle handle);
int sound_engine_play(SoundHandle handle, int flags);
int sound_engine_stop(SoundHandle handle);
int sound_engine_set_volume(SoundHandle handle, int hundredths);
int sound_engine_set_pan(SoundHandle handle, int pan);
int sound_engine_set_position(SoundHandle handle, int frames);
int sound_engine_get_status(SoundHandle handle, int& status);
void sound_engine_poll(int lazy);
// Services the engine once: playing streams refill, finished ones are released. Long loads
// call it (flag 1) so that music keeps playing; the frame passes 0.
void poll_sound(int flag);
// The n-th CD-ROM drive root (from 0), or nullptr.
const char* list_cdrom_drives(int n);

// The stream of a handle in use, or nullptr (the tutorial voice looks at streams by name).
SoundStream* sound_engine_stream(SoundHandle handle);

// Tests: drop every sound and the device, and use these drive roots instead of the system's.
void reset_sound_engine_for_tests();
void set_cdrom_drives_for_tests(const std::vector<std::string>& roots);
