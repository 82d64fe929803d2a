// Frame synchronisation, the chunk queue and the bounds on crafted frames.
#include "audio/mp2.h"
#include "mp2_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct MemoryDecoder {
    std::vector<uint8_t> bytes;
    Mp2StreamDecoder d;
    bool ok = false;
    explicit MemoryDecoder(std::vector<uint8_t> b) : bytes(std::move(b))
    {
        ok = create_mp2_source_memory(d, bytes.data(), bytes.size());
        if (ok) open_mp2_stream(d);
    }
    ~MemoryDecoder() { close_mp2_stream(d); }
    int read(int n)
    {
        std::vector<uint8_t> buf(size_t(n) + 1);
        return read_decoded_chunks(d, buf.data(), n);
    }
};

TEST(Mp2Frames, ChunkSizesByLayerAndChannels)
{
    uint32_t seed = 1;
    std::vector<uint8_t> l1;
    append_layer1_frame(l1, 0, 0, false, 0, seed);
    append_layer1_frame(l1, 0, 0, false, 0, seed);
    struct Case {
        std::vector<uint8_t> file;
        size_t chunk;
    } cases[] = {{concat({layer2_frame(true), layer2_frame(true)}), 2304},
                 {concat({layer2_frame(false), layer2_frame(false)}), 4608},
                 {l1, 1536}};
    for (auto& c : cases) {
        MemoryDecoder m(c.file);
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.read(1), 1);
        ASSERT_FALSE(m.d.chunks.empty());
        EXPECT_EQ(m.d.chunks.front().bytes.size(), c.chunk);
    }
}

TEST(Mp2Frames, PartialReadLeavesRestOfChunk)
{
    MemoryDecoder m(concat({layer2_frame(false), layer2_frame(false)}));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.read(10), 10);
    ASSERT_FALSE(m.d.chunks.empty());
    EXPECT_EQ(int(m.d.chunks.front().bytes.size()) - m.d.chunks.front().consumed, 4598);
}

TEST(Mp2Frames, EndOfFileReturnsTheRestThenZero)
{
    MemoryDecoder m(concat({layer2_frame(true), layer2_frame(true), layer2_frame(true)}));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.read(100000), 3 * 2304);
    EXPECT_EQ(m.read(100), 0);
    EXPECT_EQ(m.read(100), 0);
}

TEST(Mp2Frames, GarbageBeforeFirstFrameIsSkipped)
{
    std::vector<uint8_t> junk = {0x00, 0xFF, 0x12, 0xFF, 0xE0, 0x55, 0xFF};
    MemoryDecoder m(concat({junk, layer2_frame(true), layer2_frame(true)}));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.d.header->mode, 3);
    EXPECT_EQ(m.read(100000), 2 * 2304);
}

TEST(Mp2Frames, FalseSyncWithOtherChannelsIsSkipped)
{
    // A stereo header inside a mono stream (between frames) is not taken for a frame.
    std::vector<uint8_t> stereo_header = {0xFF, 0xFD, 0xA0, 0x00};
    MemoryDecoder m(concat({layer2_frame(true), stereo_header, layer2_frame(true)}));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.read(100000), 2 * 2304);
}

TEST(Mp2Frames, ThreeSilentFramesMakeOneShortRead)
{
    auto l3 = layer3_frame();
    MemoryDecoder m(concat({layer2_frame(true), l3, l3, l3, l3, l3, layer2_frame(true), layer2_frame(true)}));
    ASSERT_TRUE(m.ok);
    // Frames are decoded three at a time: the first group holds one Layer II frame, the
    // second only Layer III frames, so that request comes back empty although data follows.
    EXPECT_EQ(m.read(2304), 2304);
    EXPECT_EQ(m.read(100000), 0);
    EXPECT_FALSE(m.d.end_of_stream);
    EXPECT_EQ(m.read(100000), 2 * 2304);
}

TEST(Mp2Frames, InvalidHeadersAreNoFrames)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> header;
    } cases[] = {
        {"layer bits 00", {0xFF, 0xF9, 0xA0, 0xC0}},
        {"bit rate index 15", {0xFF, 0xFD, 0xF0, 0xC0}},
        {"free format", {0xFF, 0xFD, 0x00, 0xC0}},
        {"reserved frequency", {0xFF, 0xFD, 0xAC, 0xC0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> only = c.header;
        only.resize(800, 0);
        MemoryDecoder alone(only);
        EXPECT_FALSE(alone.ok) << c.why;
        MemoryDecoder before(concat({c.header, layer2_frame(true)}));
        EXPECT_TRUE(before.ok) << c.why;
        EXPECT_EQ(before.read(100000), 2304) << c.why;
    }
}

TEST(Mp2Frames, Layer1Allocation15RejectsTheFrame)
{
    std::vector<uint8_t> frame = {0xFF, 0xFF, 0xE0, 0xC0}; // Layer I mono 448 kbit/s
    frame.resize(484, 0);
    std::vector<uint8_t> bad = frame;
    bad[4] = 0xF0; // subband 0 allocation 15
    MemoryDecoder m(concat({frame, bad, frame}));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.read(100000), 2 * 768);
}

TEST(Mp2Frames, FieldsPastTheFrameEndReadZeros)
{
    Mp2BitReader r;
    r.frame_length = 2;
    r.frame[0] = 0xAB;
    r.frame[1] = 0xCD;
    r.frame[2] = 0xFF; // beyond the frame: must not be read
    r.frame[3] = 0xFF;
    r.bit_pos = 8;
    EXPECT_EQ(get_bits(r, 12), 0xCD0u);
    EXPECT_EQ(get_bits(r, 16), 0u);
    EXPECT_EQ(get_bits(r, 16), 0u);
}

TEST(Mp2Frames, FullScaleClipsWithoutWrapping)
{
    // Subband 0 at the largest code and scale factor 2.0 drives the output far past full scale.
    std::vector<uint8_t> f = layer2_frame(true, 10, 65534, 0);
    MemoryDecoder m(concat({f, f, f}));
    ASSERT_TRUE(m.ok);
    std::vector<int16_t> pcm(3 * 1152);
    ASSERT_EQ(read_decoded_chunks(m.d, pcm.data(), int(pcm.size() * 2)), int(pcm.size() * 2));
    int top = 0;
    for (size_t i = 1152; i < pcm.size(); ++i) {
        EXPECT_GE(pcm[i], 0) << i;
        if (pcm[i] == 32767) ++top;
    }
    EXPECT_GT(top, 1000);
}

TEST(Mp2Frames, SilentSubbandsGiveSilence)
{
    MemoryDecoder m(concat({layer2_frame(false), layer2_frame(false)}));
    ASSERT_TRUE(m.ok);
    std::vector<int16_t> pcm(2 * 2304);
    ASSERT_EQ(read_decoded_chunks(m.d, pcm.data(), int(pcm.size() * 2)), int(pcm.size() * 2));
    for (int16_t s : pcm) ASSERT_EQ(s, 0);
}

TEST(Mp2Frames, CrcRegisterFeedsMostSignificantFirst)
{
    // CRC-16 with polynomial 0x8005 and start value 0xFFFF, most significant bit first, no
    // reflection or final xor: "123456789" gives 0xAEE7, the published check value of
    // that CRC; the other values were worked out bit by bit outside this code.
    Mp2Crc check;
    for (char ch : std::string("123456789")) crc16_update(check, uint8_t(ch), 8);
    EXPECT_EQ(check.reg, 0xAEE7);
    struct Case {
        unsigned value;
        int bits;
        uint16_t reg;
    } cases[] = {{0xA0, 8, 0xFEC2}, {0, 16, 0x800D}, {0x1234, 16, 0x6CB6}};
    for (const Case& c : cases) {
        Mp2Crc whole, bitwise;
        crc16_update(whole, c.value, c.bits);
        EXPECT_EQ(whole.reg, c.reg) << std::hex << c.value;
        for (int i = c.bits - 1; i >= 0; --i) crc16_update(bitwise, (c.value >> i) & 1, 1);
        EXPECT_EQ(bitwise.reg, c.reg) << std::hex << c.value << " a bit at a time";
    }
}

TEST(Mp2Frames, MissingFileOrEmptyName)
{
    Mp2StreamDecoder d;
    EXPECT_FALSE(create_mp2_source(d, ""));
    EXPECT_FALSE(create_mp2_source(d, "/nonexistent/file.mp2"));
    close_mp2_stream(d);
}

} // namespace
