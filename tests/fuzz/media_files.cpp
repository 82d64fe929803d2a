// Media files the game reads from disk as it plays them: an animation streamed frame by frame,
// a WAVE file streamed into a sound ring, an MPEG audio file decoded from the file, a texture
// set built from a picture (mip levels, frame grid), and the video wrapper over a file. The
// first input byte picks the kind, the second its options; the rest is the file.
#include "audio/soundenginemain.h"
#include "data_fuzz_support.h"
#include "display/anim.h"
#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "display/render_state.h"
#include "mp2_fuzz.h"
#include "platform/sound.h"
#include "platform/video.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

platform::SoundDevice* sound_device()
{
    static std::unique_ptr<platform::SoundDevice> device;
    if (!device) {
        platform::sound_capture_enable(true);
        if (platform::SoundDevice::create(1, device) != platform::SOUND_OK) return nullptr;
        device->set_primary_format(platform::SoundFormat{});
    }
    return device.get();
}

void streamed_animation(const uint8_t* data, size_t size, uint8_t options)
{
    static const bool display = set_display_mode(640, 480, 32);
    if (!display || check_anim_header(data, size)) return;
    // Frames larger than the display are refused at the header; their pixels are not played.
    AnimHeader h;
    std::memcpy(&h, data, sizeof h);
    if (int64_t(h.width) * h.height > int64_t(640) * 480) return;
    open_anim("media.bin", 1, 0, 1000, options & 1);
    for (int i = 0; anim_player.open && i <= anim_player.frame_count + 1 && i < 2000; ++i) {
        read_next_anim_frame();
        decode_anim_frame();
        anim_player.current_frame++;
    }
    close_anim();
}

void streamed_wave(uint8_t options)
{
    platform::SoundDevice* device = sound_device();
    if (!device) return;
    WaveStream stream;
    // A short ring: the stream wraps within the few refills below.
    if (stream.open("media.bin", (options & 1) ? SOUND_LOOP : 0, device, 20 + options % 100) != SE_OK) return;
    stream.play((options & 1) ? SOUND_LOOP : 0);
    for (int i = 0; i < 8; ++i) {
        device->update();
        stream.refill(i & 1);
        if (i == 4 && (options & 2)) stream.set_position(options);
    }
    platform::sound_capture_take();
}

void mpeg_audio_file()
{
    Mp2StreamDecoder d;
    decode_mp2_source(d, create_mp2_source(d, "media.bin"));
}

void texture_set(uint8_t options)
{
    static const bool ready = [] {
        texture_pixel_format = platform::FORMAT_1555;
        max_texture_level = 9;
        return true;
    }();
    (void)ready;
    TextureSet set;
    texture_set_init(&set);
    texture_set_load(&set, nullptr, nullptr, "media.bin", options & 1, (options >> 1) % 40, 0, 0);
    texture_set_release(&set);
}

// The options pick the display format the frames are copied in.
void video_file(uint8_t options)
{
    static const platform::VideoCopyFormat formats[] = {platform::VIDEO_COPY_32, platform::VIDEO_COPY_24,
                                                        platform::VIDEO_COPY_555, platform::VIDEO_COPY_565};
    std::string error;
    platform::Video* v = platform::video_open("media.bin", sound_device(), error);
    if (!v) return;
    static std::vector<uint8_t> pixels(320 * 240 * 4);
    for (int i = 0; i < 4 && i <= platform::video_frame_count(v); ++i) {
        platform::video_do_frame(v);
        platform::video_copy_to_buffer(v, pixels.data(), 320 * 4, 320, 240, -8, 8, formats[options % 4]);
        platform::video_next_frame(v);
    }
    platform::video_close(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::enter_work_folder();
        return true;
    }();
    (void)ready;
    if (size < 2 || size > 300000) return 0;
    const uint8_t kind = data[0] % 5, options = data[1];
    data += 2;
    size -= 2;
    fuzz_support::write_bytes("media.bin", data, size);
    fuzz_support::guarded([&] {
        switch (kind) {
        case 0: streamed_animation(data, size, options); break;
        case 1: streamed_wave(options); break;
        case 2: mpeg_audio_file(); break;
        case 3: texture_set(options); break;
        default: video_file(options); break;
        }
    });
    return 0;
}
