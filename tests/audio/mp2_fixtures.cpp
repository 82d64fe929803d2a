/*
 * Supplies MPEG audio tests with input and with PCM to compare. External programs synthesise a
 * signal and decode files independently, while decode_file runs the same kind of file through the
 * project's decoder; all of them end as interleaved 16-bit samples. The frame builders write
 * headers and payload bit by bit through BitWriter, then pad to the length the header implies, so
 * that frames can be joined directly into a stream.
 */
#include "mp2_fixtures.h"

#include "audio/mp2.h"
#include "test_support.h"

using namespace ot2test;

// Joins little-endian byte pairs whatever the host's byte order; an odd last byte is dropped.
static std::vector<int16_t> to_samples(const std::string& raw)
{
    std::vector<int16_t> s(raw.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(uint16_t(uint8_t(raw[2 * i])) | uint16_t(uint8_t(raw[2 * i + 1]) << 8));
    return s;
}

bool make_test_signal(const std::string& dir, const std::string& name, int rate, int channels, double seconds)
{
    std::string expr = "0.6*sin(2*PI*440*t)+0.15*sin(2*PI*3520*t)+0.1*(random(0)-0.5)";
    if (channels == 2) expr += "|0.4*sin(2*PI*1234*t+1)+0.2*sin(2*PI*97*t)+0.1*(random(1)-0.5)";
    std::string src = "aevalsrc=" + expr + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds);
    ProcessResult r = run_process({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", src, "-ac",
                                   std::to_string(channels), "-f", "s16le", name},
                                  dir);
    return r.exit_code == 0;
}

bool decode_file(const std::string& path, std::vector<int16_t>& pcm, int& rate, int& channels)
{
    Mp2StreamDecoder d;
    if (!create_mp2_source(d, path)) {
        close_mp2_stream(d);
        return false;
    }
    open_mp2_stream(d);
    rate = mp2_sampling_rate(*d.header);
    channels = mp2_channels(*d.header);
    std::string raw;
    char buf[8192];
    for (;;) {
        int n = read_decoded_chunks(d, buf, sizeof buf);
        raw.append(buf, size_t(n));
        // A read of 0 alone is not the end: a group of frames that yields no PCM also returns 0
        // while data follows.
        if (n == 0 && d.end_of_stream) break;
    }
    close_mp2_stream(d);
    pcm = to_samples(raw);
    return true;
}

std::vector<int16_t> reference_decode_mpg123(const std::string& dir, const std::string& name)
{
    run_process({"/usr/bin/mpg123", "-q", "-w", "ref123.wav", name}, dir);
    std::string wav = read_file(dir + "/ref123.wav");
    // Anything shorter than the 44-byte WAVE header holds no samples and gives an empty result.
    if (wav.size() < 44) return {};
    return to_samples(wav.substr(44));
}

std::vector<int16_t> reference_decode_ffmpeg(const std::string& dir, const std::string& name, int channels)
{
    run_process({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", name, "-ac", std::to_string(channels), "-f", "s16le",
                 "refff.raw"},
                dir);
    return to_samples(read_file(dir + "/refff.raw"));
}

// Walks from header to header using the computed frame lengths, without searching for sync, so it
// stops at the first bytes that are not a header.
std::vector<size_t> frame_offsets(const std::string& bytes)
{
    std::vector<size_t> out;
    size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        auto b = [&](size_t i) { return uint8_t(bytes[pos + i]); };
        if (b(0) != 0xFF || (b(1) & 0xF0) != 0xF0) break;
        // The layer bits count downwards: 3 is Layer I, 2 is Layer II, 1 is Layer III.
        int version = (b(1) >> 3) & 1, layer = 4 - ((b(1) >> 1) & 3);
        int rate = mp2_bitrate(version, layer, b(2) >> 4), hz = mp2_sampling_rate(version, (b(2) >> 2) & 3);
        int pad = (b(2) >> 1) & 1;
        size_t size = layer == 1 ? size_t((12 * rate / hz + pad) * 4) : size_t(144 * rate / hz + pad);
        // Without this a length of 0 would leave pos unchanged and the loop would never end.
        if (size < 4) break;
        out.push_back(pos);
        pos += size;
    }
    return out;
}

// Appends the low n bits of value, most significant first, opening a zero byte at each byte
// boundary. put(5, 3) on an empty writer leaves 0xA0.
void BitWriter::put(uint32_t value, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        if (bits % 8 == 0) bytes.push_back(0);
        if ((value >> i) & 1) bytes.back() |= uint8_t(0x80 >> (bits % 8));
        ++bits;
    }
}

static uint32_t next_random(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped before
    // callers take a remainder.
    return seed >> 8;
}

void append_layer1_frame(std::vector<uint8_t>& out, int mode, int mode_extension, bool crc, int frequency,
                         uint32_t& seed)
{
    const int hz[3] = {44100, 48000, 32000};
    const int size = (12 * 448000 / hz[frequency]) * 4;
    const int channels = mode == 3 ? 1 : 2;
    // In joint stereo, subbands from the bound upwards share one allocation and one set of
    // samples: extension 0 gives bound 4, extension 3 gives 16.
    const int bound = mode == 1 ? 4 * (mode_extension + 1) : 32;
    int alloc[2][32] = {};
    // Twenty subbands at no more than 6 bits a sample keep the worst stereo frame with CRC at 428
    // bytes, within the smallest frame size of 448 at 48000 Hz, so the final resize never cuts
    // data.
    for (int sb = 0; sb < 20; ++sb) {
        alloc[0][sb] = int(next_random(seed) % 6);
        alloc[1][sb] = sb < bound ? int(next_random(seed) % 6) : alloc[0][sb];
    }
    BitWriter w;
    // The protection bit is inverted: 0 announces a CRC, 1 means none.
    uint32_t header = 0xFFF00000u | (1u << 19) | (3u << 17) | (crc ? 0u : 1u << 16) | (14u << 12) |
                      (uint32_t(frequency) << 10) | (uint32_t(mode) << 6) | (uint32_t(mode_extension) << 4);
    w.put(header, 32);
    // The allocations are built apart because the CRC covers them but stands before them in the
    // frame.
    BitWriter side;
    for (int sb = 0; sb < 32; ++sb) {
        if (sb < bound)
            for (int ch = 0; ch < channels; ++ch) side.put(uint32_t(alloc[ch][sb]), 4);
        else
            side.put(uint32_t(alloc[0][sb]), 4);
    }
    if (crc) {
        Mp2Crc c;
        // The CRC takes only the low 16 header bits, then the allocation bits in stream order.
        crc16_update(c, header & 0xFFFF, 16);
        for (int i = 0; i < side.bits; ++i) crc16_update(c, (side.bytes[size_t(i / 8)] >> (7 - i % 8)) & 1, 1);
        w.put(c.reg, 16);
    }
    for (int i = 0; i < side.bits; ++i) w.put((side.bytes[size_t(i / 8)] >> (7 - i % 8)) & 1, 1);
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (alloc[ch][sb]) w.put(3 + next_random(seed) % 60, 6);
    for (int s = 0; s < 12; ++s)
        for (int sb = 0; sb < 32; ++sb) {
            int n = sb < bound ? channels : 1;
            for (int ch = 0; ch < n; ++ch) {
                int a = alloc[ch][sb];
                // Allocation a means a + 1 bits per sample. The remainder leaves out the all-ones
                // code: for a = 1 the values are 0 to 2.
                if (a) w.put(next_random(seed) % ((1u << (a + 1)) - 1), a + 1);
            }
        }
    w.bytes.resize(size_t(size), 0);
    out.insert(out.end(), w.bytes.begin(), w.bytes.end());
}

std::vector<uint8_t> layer2_frame(bool mono, int bitrate_index, int level, int sf)
{
    const int size = 144 * mp2_bitrate(1, 2, bitrate_index) / 44100;
    BitWriter w;
    w.put(0xFFFD0000u | (uint32_t(bitrate_index) << 12) | (mono ? 3u << 6 : 0u), 32);
    int channels = mono ? 1 : 2;
    // The allocation table depends on the bit rate per channel, so a stereo index is mapped to the
    // mono index of half its rate: 10 (192 kbit/s) becomes 6 (96 kbit/s), which selects 30
    // subbands.
    int index = mono ? bitrate_index : (bitrate_index == 4 ? 1 : bitrate_index - 4);
    int limit = (index == 1 || index == 2) ? 8 : (index >= 3 && index <= 5) ? 27 : 30;
    for (int sb = 0; sb < limit; ++sb) {
        // The width of the allocation field shrinks in higher subbands; a wrong width would shift
        // every field after it.
        int nbal = limit == 8 ? (sb < 2 ? 4 : 3) : sb < 11 ? 4 : sb < 23 ? 3 : 2;
        for (int ch = 0; ch < channels; ++ch) w.put(sb == 0 && level ? 15 : 0, nbal); // 15: 65535 steps
    }
    if (level) {
        for (int ch = 0; ch < channels; ++ch) w.put(2, 2); // one scale factor for the frame
        for (int ch = 0; ch < channels; ++ch) w.put(uint32_t(sf), 6);
        // Only subband 0 has an allocation, so the 12 groups of three samples for each channel are
        // all the sample data.
        for (int g = 0; g < 12; ++g)
            for (int ch = 0; ch < channels; ++ch)
                for (int s = 0; s < 3; ++s) w.put(uint32_t(level), 16);
    }
    w.bytes.resize(size_t(size), 0);
    return w.bytes;
}

std::vector<uint8_t> layer3_frame()
{
    // 128 kbit/s at 44.1 kHz gives 417 bytes, matching the rate and frequency bits in 0x90.
    std::vector<uint8_t> f(144 * 128000 / 44100, 0);
    f[0] = 0xFF;
    f[1] = 0xFB;
    f[2] = 0x90;
    f[3] = 0xC0; // single channel, like the Layer II frames around it
    return f;
}
