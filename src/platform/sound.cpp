// Software mixer behind the DirectSound-like interface. Everything runs on the caller's
// thread: each call first mixes the time that passed on the program clock, so cursors move
// in real time (or in virtual time under OT2_CLOCK_STEP_MS) and the output is pushed to SDL.
#include "platform/sound.h"

#include "platform/clock.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace platform {

namespace {

// Playing buffers are resampled, scaled and summed into stereo 16-bit blocks, which then go to
// SDL, to the capture vector or nowhere. SoundDevice::update() turns elapsed clock time into a
// number of frames due and has Mixer produce them from the buffers registered in State. Calls such
// as play(), lock() and set_volume() run update() first, so time already passed is mixed with the
// old settings and the change takes effect from now. Buffers register themselves on construction
// and leave on destruction; a device that dies first clears their back pointers, so either side
// may go first.
bool g_capture = false;
// Interleaved left and right samples, shared by all capturing devices; it grows until
// sound_capture_take() or sound_capture_enable() empties it.
std::vector<int16_t> g_captured;

constexpr int MIX_BLOCK = 1024;             // frames mixed at once
constexpr uint32_t MAX_CATCH_UP_MS = 10000; // a longer silence of the caller is not replayed
constexpr int SDL_LEAD_MS = 80;             // mixed ahead of the clock so SDL never runs dry

// Turns hundredths of a decibel into a linear factor, 10^(h / 2000): -2000 gives 0.1 and -600
// about 0.5. The floor returns an exact zero, which Mixer::mix() relies on to recognise a silent
// voice.
float attenuation_gain(int hundredths)
{
    if (hundredths <= SOUND_VOLUME_MIN) return 0.0f;
    if (hundredths >= 0) return 1.0f;
    return float(std::pow(10.0, hundredths / 2000.0));
}

// Null still mixes and moves the voices but drops the result, so cursors and endings behave the
// same without a sound card.
enum class Backend { Null, Sdl, Capture };

} // namespace

struct SoundDevice::State {
    // Not owned: the SoundBuffer constructor adds itself and its destructor removes itself.
    std::vector<SoundBuffer*> buffers;
    int rate = 44100;
    // While false, the next update() only sets the time origin and mixes nothing.
    bool started = false;
    uint32_t last_tick = 0;
    uint64_t elapsed_ms = 0;
    // Counted from the same origin as elapsed_ms and at the current rate, so the two must be reset
    // together.
    uint64_t frames_done = 0;
    Backend backend = Backend::Null;
    SDL_AudioDeviceID sdl_device = 0;
    // Sums are kept in float, so loud voices may pass the 16-bit range until the final clamp.
    float mix[2 * MIX_BLOCK];
    int16_t out[2 * MIX_BLOCK];
};

// ---- mixing ----

struct Mixer {
    // Reads one frame on the 16-bit scale whatever the source. 8-bit samples are unsigned around
    // 128, so 128 becomes 0, 0 becomes -32768 and 255 becomes 32512. Mono gives the same value to
    // both sides.
    template <int Bits, int Channels>
    static inline void fetch(const uint8_t* data, int index, float& left, float& right)
    {
        if constexpr (Bits == 16) {
            const int16_t* s = reinterpret_cast<const int16_t*>(data) + index * Channels;
            left = s[0];
            right = Channels == 2 ? s[1] : s[0];
        } else {
            const uint8_t* s = data + index * Channels;
            left = float((int(s[0]) - 128) * 256);
            right = Channels == 2 ? float((int(s[1]) - 128) * 256) : left;
        }
    }

    // Adds n output frames of one voice to acc, interpolating linearly between source frames.
    // Position and step are 32.32 fixed point. The buffer must hold at least one frame, or the
    // modulo and the index of the last frame make no sense.
    template <int Bits, int Channels>
    static void mix_voice(SoundBuffer& b, float* acc, int n, uint64_t step)
    {
        const uint8_t* data = b.data_->data();
        const uint64_t end = uint64_t(b.frames_) << 32;
        const int last = b.frames_ - 1;
        const float gl = b.gain_left_, gr = b.gain_right_;
        uint64_t pos = b.position_;
        for (int i = 0; i < n; ++i) {
            // Tested before reading, since the previous step or block may have left the position
            // at or past the end. A finished one-shot goes back to 0, so the next play() starts
            // from the beginning.
            if (pos >= end) {
                if (!b.looping_) {
                    b.playing_ = false;
                    pos = 0;
                    break;
                }
                // A modulo, not one subtraction, because a step can be longer than a very short
                // loop; the fraction survives the wrap.
                pos %= end;
            }
            int index = int(pos >> 32);
            float frac = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
            // The last frame blends into the first one when looping, which keeps the seam smooth,
            // and into itself otherwise, so nothing past the end is read.
            int next = index < last ? index + 1 : (b.looping_ ? 0 : index);
            float l0, r0, l1, r1;
            fetch<Bits, Channels>(data, index, l0, r0);
            fetch<Bits, Channels>(data, next, l1, r1);
            // With l0 = 1000, l1 = 2000 and frac = 0.25 the left sample is 1250 before the gain.
            acc[2 * i] += gl * (l0 + (l1 - l0) * frac);
            acc[2 * i + 1] += gr * (r0 + (r1 - r0) * frac);
            pos += step;
        }
        b.position_ = pos;
    }

    // A voice nobody can hear still moves on and ends as it would.
    static void advance_silent(SoundBuffer& b, int n, uint64_t step)
    {
        const uint64_t end = uint64_t(b.frames_) << 32;
        // One multiplication stands for n steps. The product fits easily in 64 bits, as n is at
        // most MIX_BLOCK and the rates are limited by the setters.
        uint64_t pos = b.position_ + step * uint64_t(n);
        if (pos >= end) {
            if (b.looping_) {
                pos %= end;
            } else {
                b.playing_ = false;
                pos = 0;
            }
        }
        b.position_ = pos;
    }

    // Produces one block of n frames, at most MIX_BLOCK because mix and out are that long. It does
    // not touch the clock counters; update() advances frames_done after it returns.
    static void mix(SoundDevice::State& s, int n)
    {
        std::fill(s.mix, s.mix + 2 * n, 0.0f);
        for (SoundBuffer* b : s.buffers) {
            if (!b->playing_ || b->lost_) continue;
            if (b->frames_ <= 0) {
                b->playing_ = false;
                continue;
            }
            int hz = b->frequency_ ? b->frequency_ : b->format_.rate;
            // Source frames per output frame in 32.32: a 22050 Hz voice in a 44100 Hz mix moves by
            // 0.5, stored as 0x80000000.
            uint64_t step = (uint64_t(uint32_t(hz)) << 32) / uint64_t(s.rate);
            if (b->gain_left_ == 0.0f && b->gain_right_ == 0.0f) {
                advance_silent(*b, n, step);
                continue;
            }
            // The sample layout is chosen once per voice, so the inner loop has no format tests.
            // format_valid() admits just these four combinations.
            const int bits = b->format_.bits, ch = b->format_.channels;
            if (bits == 16 && ch == 2)
                mix_voice<16, 2>(*b, s.mix, n, step);
            else if (bits == 16)
                mix_voice<16, 1>(*b, s.mix, n, step);
            else if (ch == 2)
                mix_voice<8, 2>(*b, s.mix, n, step);
            else
                mix_voice<8, 1>(*b, s.mix, n, step);
        }
        // Clamped before the cast, as a sum such as 30000 + 30000 would otherwise not fit into 16
        // bits.
        for (int i = 0; i < 2 * n; ++i) {
            float v = s.mix[i];
            s.out[i] = v >= 32767.0f ? int16_t(32767) : v <= -32768.0f ? int16_t(-32768) : int16_t(std::lrint(v));
        }
        switch (s.backend) {
        case Backend::Capture: g_captured.insert(g_captured.end(), s.out, s.out + 2 * n); break;
        // The limit of rate * 4 bytes is one second of stereo 16-bit sound. A block above it is
        // dropped, but update() still counts its frames, so the voices keep time.
        case Backend::Sdl:
            // Under a clock that runs ahead of the sound card the queue would only grow.
            if (SDL_GetQueuedAudioSize(s.sdl_device) < uint32_t(s.rate) * 4)
                SDL_QueueAudio(s.sdl_device, s.out, uint32_t(n) * 4);
            break;
        case Backend::Null: break;
        }
    }
};

// ---- devices ----

std::vector<SoundDeviceEntry> enumerate_sound_devices()
{
    // These identifiers are the ones SoundDevice::create() accepts; both lead to the same mixer.
    return {{"Primary Sound Driver", 0}, {SOFTWARE_MIXER_DESCRIPTION, 1}};
}

SoundDevice::SoundDevice() : state_(std::make_unique<State>()) {}

SoundDevice::~SoundDevice()
{
    // Surviving buffers must not reach the dead device: with a null pointer they skip update(),
    // and play() reports SOUNDERR_UNINITIALIZED.
    for (SoundBuffer* b : state_->buffers) b->device_ = nullptr;
    if (state_->sdl_device) SDL_CloseAudioDevice(state_->sdl_device);
}

int SoundDevice::create(int identifier, std::unique_ptr<SoundDevice>& out)
{
    if (identifier != 0 && identifier != 1) return SOUNDERR_NODRIVER;
    std::unique_ptr<SoundDevice> device(new (std::nothrow) SoundDevice());
    if (!device) return SOUNDERR_OUTOFMEMORY;
    // The flag is read only here, so capture has to be enabled before the device is created.
    if (g_capture) device->state_->backend = Backend::Capture;
    out = std::move(device);
    return SOUND_OK;
}

int SoundDevice::set_cooperative_level(int) { return SOUND_OK; }

int SoundDevice::create_primary_buffer() { return SOUND_OK; }

int SoundDevice::set_primary_format(const SoundFormat& f)
{
    if (f.channels != 2 || f.bits != 16 || f.rate < 8000 || f.rate > 192000) return SOUNDERR_INVALIDPARAM;
    State& s = *state_;
    s.rate = f.rate;
    // Frames done were counted at the old rate, so the next update() starts a new time origin.
    // Voices keep their places, which are held in source frames.
    s.started = false;
    if (s.backend == Backend::Capture || virtual_clock_active()) return SOUND_OK;
    // Real time: play through SDL when it has a device, else keep time on the null device.
    if (!s.sdl_device && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        // The zeroed spec has no callback, which is what lets SDL_QueueAudio() feed the device.
        SDL_AudioSpec want{}, have{};
        want.freq = f.rate;
        want.format = AUDIO_S16LSB;
        want.channels = 2;
        want.samples = 1024;
        // Allowing no changes makes SDL convert to the hardware format itself, so mixed blocks can
        // be queued as they are.
        s.sdl_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (s.sdl_device) {
            // Set only once a device is open; on failure the backend stays as it was and the call
            // still succeeds.
            s.backend = Backend::Sdl;
            SDL_PauseAudioDevice(s.sdl_device, 0);
        }
    }
    return SOUND_OK;
}

int SoundDevice::mix_rate() const { return state_->rate; }

// Compares the frames due since the origin with the frames done and mixes the difference in
// blocks.
void SoundDevice::update()
{
    State& s = *state_;
    uint32_t now = tick_count();
    if (!s.started) {
        s.started = true;
        s.last_tick = now;
        s.elapsed_ms = 0;
        s.frames_done = 0;
        return;
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFB to 5 is 10 ms.
    uint32_t delta = now - s.last_tick;
    s.last_tick = now;
    if (delta > MAX_CATCH_UP_MS) {
        // Skip what nobody called for; mix only the latest stretch.
        s.frames_done += uint64_t(delta - MAX_CATCH_UP_MS) * uint64_t(s.rate) / 1000;
        // Skipped time enters both counters, so it is never mixed later, and voices do not move
        // through it. After a gap of 12000 ms, 2000 ms are skipped and 10000 mixed.
        s.elapsed_ms += delta - MAX_CATCH_UP_MS;
        delta = MAX_CATCH_UP_MS;
    }
    s.elapsed_ms += delta;
    uint64_t lead = s.backend == Backend::Sdl ? uint64_t(SDL_LEAD_MS) : 0;
    // Derived from the total time, not from this call's delta, so fractions of a frame are not
    // lost: at 44100 Hz 1 ms is 44.1 frames, and ten such calls still give 441.
    uint64_t target = (s.elapsed_ms + lead) * uint64_t(s.rate) / 1000;
    while (s.frames_done < target) {
        // The last block is shorter: 4410 frames due make four blocks of 1024 and one of 314.
        int n = int(std::min<uint64_t>(MIX_BLOCK, target - s.frames_done));
        Mixer::mix(s, n);
        s.frames_done += uint64_t(n);
    }
}

// block_align must agree with channels and bits because frame counts and cursors are computed from
// it; tag and bytes_per_second are not checked.
static bool format_valid(const SoundFormat& f)
{
    return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate >= 100 && f.rate <= 200000 &&
           f.block_align == f.channels * f.bits / 8;
}

int SoundDevice::create_buffer(int flags, int bytes, const SoundFormat& format, std::unique_ptr<SoundBuffer>& out)
{
    if (flags & SOUND_BUFFER_PRIMARY) return SOUNDERR_INVALIDCALL;
    // At least one whole frame is required, which keeps frames_ above zero for the mixer.
    if (!format_valid(format) || bytes < format.block_align || bytes > (1 << 28)) return SOUNDERR_INVALIDPARAM;
    try {
        // Silence is 128 in unsigned 8-bit samples and 0 in 16-bit ones.
        auto data = std::make_shared<std::vector<uint8_t>>(size_t(bytes), uint8_t(format.bits == 8 ? 128 : 0));
        out.reset(new SoundBuffer(this, std::move(data), format, flags));
    } catch (const std::bad_alloc&) {
        return SOUNDERR_OUTOFMEMORY;
    }
    return SOUND_OK;
}

// The new buffer shares the sample memory, so data written through either one is heard in both,
// while position and play state are its own. A source from another device, or one whose device is
// gone, is refused.
int SoundDevice::duplicate_buffer(const SoundBuffer& source, std::unique_ptr<SoundBuffer>& out)
{
    if (source.device_ != this) return SOUNDERR_INVALIDPARAM;
    try {
        out.reset(new SoundBuffer(this, source.data_, source.format_, source.flags_));
    } catch (const std::bad_alloc&) {
        return SOUNDERR_OUTOFMEMORY;
    }
    out->frequency_ = source.frequency_;
    return SOUND_OK;
}

// ---- buffers ----

SoundBuffer::SoundBuffer(SoundDevice* device, std::shared_ptr<std::vector<uint8_t>> data, const SoundFormat& format,
                         int flags)
    : device_(device), data_(std::move(data)), format_(format), flags_(flags)
{
    // Trailing bytes that make no whole frame are never played: 10 bytes at 4 a frame are 2
    // frames.
    frames_ = int(data_->size()) / format_.block_align;
    device_->state_->buffers.push_back(this);
}

SoundBuffer::~SoundBuffer()
{
    if (!device_) return;
    // Mixes the time up to now while this voice is still listed, so its sound is not cut short.
    device_->update();
    auto& list = device_->state_->buffers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int SoundBuffer::size() const { return int(data_->size()); }

// Pan only weakens the opposite side: 600 leaves the right at full volume and takes the left to
// about half; SOUND_PAN_RIGHT silences the left.
void SoundBuffer::update_gains()
{
    float v = attenuation_gain(volume_);
    gain_left_ = v * (pan_ > 0 ? attenuation_gain(-pan_) : 1.0f);
    gain_right_ = v * (pan_ < 0 ? attenuation_gain(pan_) : 1.0f);
}

// Hands out pointers straight into the samples. In a 1000-byte buffer, offset 900 with 300 bytes
// gives 100 bytes at the end and 200 from the start. As bytes may not exceed the size, the two
// parts never overlap.
int SoundBuffer::lock(int offset, int bytes, void** part1, int* bytes1, void** part2, int* bytes2)
{
    if (device_) device_->update();
    if (lost_) return SOUNDERR_BUFFERLOST;
    const int total = size();
    if (offset < 0 || offset >= total || bytes <= 0 || bytes > total) return SOUNDERR_INVALIDPARAM;
    int first = std::min(bytes, total - offset);
    *part1 = data_->data() + offset;
    *bytes1 = first;
    if (part2) *part2 = bytes > first ? data_->data() : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return SOUND_OK;
}

// Nothing to copy back, since lock() gave direct access to the memory.
int SoundBuffer::unlock(void*, int, void*, int) { return lost_ ? SOUNDERR_BUFFERLOST : SOUND_OK; }

// Does not touch the position: a stopped voice goes on where it was, and a playing one only takes
// the new looping setting.
int SoundBuffer::play(bool looping)
{
    if (!device_) return SOUNDERR_UNINITIALIZED;
    device_->update();
    if (lost_) return SOUNDERR_BUFFERLOST;
    playing_ = true;
    looping_ = looping;
    return SOUND_OK;
}

int SoundBuffer::stop()
{
    if (device_) device_->update();
    playing_ = false;
    return SOUND_OK;
}

int SoundBuffer::set_volume(int hundredths)
{
    if (device_) device_->update();
    // A refused value leaves the old volume and gains in force.
    if (hundredths > 0 || hundredths < SOUND_VOLUME_MIN) return SOUNDERR_INVALIDPARAM;
    volume_ = hundredths;
    update_gains();
    return SOUND_OK;
}

int SoundBuffer::set_pan(int pan)
{
    if (device_) device_->update();
    if (pan < SOUND_PAN_LEFT || pan > SOUND_PAN_RIGHT) return SOUNDERR_INVALIDPARAM;
    pan_ = pan;
    update_gains();
    return SOUND_OK;
}

int SoundBuffer::set_frequency(int hz)
{
    if (device_) device_->update();
    if (hz != 0 && (hz < 100 || hz > 200000)) return SOUNDERR_INVALIDPARAM;
    frequency_ = hz;
    return SOUND_OK;
}

int SoundBuffer::set_current_position(int byte_offset)
{
    if (device_) device_->update();
    if (byte_offset < 0 || byte_offset >= size()) return SOUNDERR_INVALIDPARAM;
    // Rounded down to a whole frame, and the fraction is cleared: byte 10 at 4 bytes a frame
    // selects frame 2.
    position_ = uint64_t(byte_offset / format_.block_align) << 32;
    return SOUND_OK;
}

// Either pointer may be null. While playing, the write cursor is 15 ms ahead at the format's rate,
// wrapped at the end: 330 frames, or 1320 bytes, for 22050 Hz stereo 16-bit.
int SoundBuffer::get_current_position(int* play_cursor, int* write_cursor)
{
    if (device_) device_->update();
    int play = int(position_ >> 32) * format_.block_align;
    // A block can finish exactly at the end, before the mixer has wrapped or ended the voice.
    if (play >= size()) play = 0;
    if (play_cursor) *play_cursor = play;
    if (write_cursor) {
        // The mixer has already taken the next few milliseconds.
        int lead = (format_.rate * 15 / 1000) * format_.block_align;
        *write_cursor = playing_ ? (play + lead) % size() : play;
    }
    return SOUND_OK;
}

// Looping is reported only together with playing. The update() beforehand lets a one-shot whose
// time has run out show as ended.
int SoundBuffer::get_status(uint32_t* status)
{
    if (device_) device_->update();
    uint32_t s = 0;
    if (playing_) s |= SOUND_STATUS_PLAYING | (looping_ ? SOUND_STATUS_LOOPING : 0);
    if (lost_) s |= SOUND_STATUS_LOST;
    *status = s;
    return SOUND_OK;
}

// Only clears the mark; samples and position stay. The mixer skips lost voices, so one that was
// playing goes on from where it stood.
int SoundBuffer::restore()
{
    lost_ = false;
    return SOUND_OK;
}

// ---- capture ----

void sound_capture_enable(bool on)
{
    g_capture = on;
    g_captured.clear();
}

// Returns what has been mixed so far and leaves the store empty. It does not call update(), so
// time passed since the last mix is not included.
std::vector<int16_t> sound_capture_take()
{
    std::vector<int16_t> out;
    out.swap(g_captured);
    return out;
}

} // namespace platform
