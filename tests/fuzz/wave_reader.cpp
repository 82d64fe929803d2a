// The WAVE reader over arbitrary bytes, and the mixer playing whatever it accepts.
#include "audio/soundenginemain.h"
#include "platform/sound.h"

#include <cstdint>
#include <cstring>

// Copies the sample bytes of an input the parser takes into a buffer built from the header's own
// format fields, then plays it on a device shared by later inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WaveHeader h;
    if (parse_wave_file(data, size, h) != SE_OK) return 0;
    // Created at the first accepted input; if creation fails, the next accepted one tries again.
    static std::unique_ptr<platform::SoundDevice> device;
    if (!device) {
        platform::sound_capture_enable(true);
        if (platform::SoundDevice::create(1, device) != platform::SOUND_OK) return 0;
        device->set_primary_format(platform::SoundFormat{});
    }
    platform::SoundFormat f;
    f.channels = h.channels;
    f.rate = h.samples_per_second;
    f.bytes_per_second = h.bytes_per_second;
    f.block_align = h.block_align;
    f.bits = h.bits;
    std::unique_ptr<platform::SoundBuffer> buffer;
    if (device->create_buffer(platform::SOUND_BUFFER_CTRL_VOLUME, int(h.data_length), f, buffer) != platform::SOUND_OK)
        return 0;
    void *p1, *p2;
    int n1, n2;
    if (buffer->lock(0, int(h.data_length), &p1, &n1, &p2, &n2) == platform::SOUND_OK) {
        std::memcpy(p1, data + WAVE_HEADER_BYTES, size_t(n1));
        buffer->unlock(p1, n1, p2, n2);
    }
    // The rate follows the data length: 89999 bytes give 90199, while 90000 wrap round to the
    // lowest rate, 200.
    buffer->set_frequency(int(h.data_length % 90000) + 200);
    buffer->play(true);
    for (int i = 0; i < 4; ++i) device->update();
    platform::sound_capture_take();
    return 0;
}
