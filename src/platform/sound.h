// The DirectSound stand-in: a software mixer of PCM buffers with volume, pan, frequency,
// looping, duplicates sharing their samples, and play cursors that move with the program
// clock. Output goes to SDL2 audio, to a null device (headless, virtual clock) or, in
// tests, to a capture device that records everything mixed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Results of the operations, named after the DirectSound results the callers tell apart.
enum SoundResult : int {
    SOUND_OK = 0,
    SOUNDERR_BUFFERLOST,
    SOUNDERR_INVALIDCALL,
    SOUNDERR_INVALIDPARAM,
    SOUNDERR_OUTOFMEMORY,
    SOUNDERR_ALLOCATED,
    SOUNDERR_UNINITIALIZED,
    SOUNDERR_PRIOLEVELNEEDED,
    SOUNDERR_NODRIVER,
    SOUNDERR_GENERIC,
};

// Status bits of a buffer.
constexpr uint32_t SOUND_STATUS_PLAYING = 1;
constexpr uint32_t SOUND_STATUS_LOST = 2;
constexpr uint32_t SOUND_STATUS_LOOPING = 4;

// Buffer creation flags.
constexpr int SOUND_BUFFER_PRIMARY = 0x1;
constexpr int SOUND_BUFFER_CTRL_3D = 0x10;
constexpr int SOUND_BUFFER_CTRL_FREQUENCY = 0x20;
constexpr int SOUND_BUFFER_CTRL_PAN = 0x40;
constexpr int SOUND_BUFFER_CTRL_VOLUME = 0x80;

constexpr int SOUND_VOLUME_MIN = -10000; // hundredths of a decibel: silent
constexpr int SOUND_PAN_LEFT = -10000;
constexpr int SOUND_PAN_RIGHT = 10000;

// The one device the stand-in offers besides the default entry.
constexpr const char* SOFTWARE_MIXER_DESCRIPTION = "Orvandel Software Mixer";

struct SoundDeviceEntry {
    std::string description;
    int identifier = 0; // 0: the default device, which has no identifier
};
// The devices in enumeration order: the default entry first, then the software mixer.
std::vector<SoundDeviceEntry> enumerate_sound_devices();

struct SoundFormat {
    int tag = 1; // PCM
    int channels = 2;
    int rate = 44100;
    int bytes_per_second = 176400;
    int block_align = 4;
    int bits = 16;
};

class SoundDevice;

class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Up to two regions: from `offset` to the end of the buffer, then from its start.
    int lock(int offset, int bytes, void** part1, int* bytes1, void** part2, int* bytes2);
    int unlock(void* part1, int bytes1, void* part2, int bytes2);
    int play(bool looping);
    int stop();
    int set_volume(int hundredths_db);
    int set_pan(int pan);
    int set_frequency(int hz); // 0: the format's rate
    int set_current_position(int byte_offset);
    int get_current_position(int* play_cursor, int* write_cursor);
    int get_status(uint32_t* status);
    int restore();

    int size() const;
    const SoundFormat& format() const { return format_; }
    int volume() const { return volume_; }
    int pan() const { return pan_; }
    // Test hook: the buffer behaves as after the device took its memory away.
    void mark_lost() { lost_ = true; }

private:
    friend class SoundDevice;
    friend struct Mixer;
    SoundBuffer(SoundDevice* device, std::shared_ptr<std::vector<uint8_t>> data, const SoundFormat& format, int flags);

    SoundDevice* device_;
    std::shared_ptr<std::vector<uint8_t>> data_;
    SoundFormat format_;
    int flags_;
    int frames_;            // whole sample frames in the buffer
    uint64_t position_ = 0; // in frames, 32.32 fixed point
    int volume_ = 0;
    int pan_ = 0;
    int frequency_ = 0;
    bool playing_ = false;
    bool looping_ = false;
    bool lost_ = false;
    float gain_left_ = 1.0f, gain_right_ = 1.0f;
    void update_gains();
};

class SoundDevice {
public:
    // The DirectSound object of a device from the enumeration (by identifier).
    static int create(int identifier, std::unique_ptr<SoundDevice>& out);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    int set_cooperative_level(int level);
    // The primary buffer has no memory of its own; setting its format sets the mix rate.
    int create_primary_buffer();
    int set_primary_format(const SoundFormat& format);
    int create_buffer(int flags, int bytes, const SoundFormat& format, std::unique_ptr<SoundBuffer>& out);
    int duplicate_buffer(const SoundBuffer& source, std::unique_ptr<SoundBuffer>& out);

    // Mixes everything due up to the current program time.
    void update();
    int mix_rate() const;

private:
    friend class SoundBuffer;
    friend struct Mixer;
    SoundDevice();
    struct State;
    std::unique_ptr<State> state_;
};

// Capture of the mixed output (tests): while on, every mixed frame is kept as 16-bit
// stereo samples instead of being played.
void sound_capture_enable(bool on);
std::vector<int16_t> sound_capture_take();

} // namespace platform
