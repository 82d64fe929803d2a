#include "../../tools/mkdata/anim_writer.h"
#include "display/anim.h"
#include "platform/clock.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using ot2test::ScopedEnv;
using ot2test::TempDir;

namespace {

animwriter::Palette test_palette(int salt)
{
    animwriter::Palette p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i);
        p[3 * i + 1] = static_cast<uint8_t>(255 - i);
        p[3 * i + 2] = static_cast<uint8_t>(i * 7 + salt);
    }
    return p;
}

uint32_t rgb(const animwriter::Palette& p, int c)
{
    return (uint32_t(p[3 * c]) << 16) | (uint32_t(p[3 * c + 1]) << 8) | p[3 * c + 2];
}

std::vector<uint32_t> frame_pixels()
{
    std::vector<uint32_t> out(anim_player.frame_pixels.size() / 4);
    std::memcpy(out.data(), anim_player.frame_pixels.data(), out.size() * 4);
    return out;
}

// Frames with flat areas, noise, unchanged stretches, long runs (beyond 63 and 127) and
// colours above 127 (which the 128-code set can only fill).
std::vector<animwriter::Frame> test_frames(int w, int h, int count)
{
    std::vector<animwriter::Frame> frames;
    uint32_t seed = 12345;
    for (int f = 0; f < count; ++f) {
        animwriter::Frame frame;
        frame.pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245 + 12345;
                uint8_t c;
                if (y < h / 3) c = static_cast<uint8_t>(200 + f);          // changes every frame
                else if (y < 2 * h / 3) c = static_cast<uint8_t>(x < w / 2 ? 7 : 250); // never changes
                else c = static_cast<uint8_t>((seed >> 16) & 0xFF);        // noise
                frame.pixels[static_cast<size_t>(y) * w + x] = c;
            }
        if (f == 2) {
            frame.new_palette = true;
            frame.palette = test_palette(99);
        }
        frames.push_back(frame);
    }
    return frames;
}

struct Mode {
    animwriter::Options options;
    const char* why;
};

class AnimDecoder : public ::testing::TestWithParam<Mode> {
protected:
    ~AnimDecoder() override { close_anim(); }
};

TEST_P(AnimDecoder, DecodesWhatOurWriterWrote)
{
    const int w = 150, h = 9;
    auto frames = test_frames(w, h, 4);
    auto file = animwriter::write_anim(w, h, test_palette(0), frames, GetParam().options);
    ASSERT_TRUE(open_anim_from_memory("t.ani", file, 0, 10, AnimPixelFormat{}));
    EXPECT_EQ(anim_player.run_set, GetParam().options.codes256 ? 256 : 128);
    EXPECT_EQ(anim_player.lzss, GetParam().options.lzss);
    for (size_t f = 0; f < frames.size(); ++f) {
        ASSERT_TRUE(decode_anim_frame()) << "frame " << f;
        const auto& palette = f >= 2 ? frames[2].palette : test_palette(0);
        auto pixels = frame_pixels();
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], rgb(palette, frames[f].pixels[i])) << GetParam().why << " frame " << f << " pixel " << i;
    }
    EXPECT_EQ(anim_player.position, static_cast<int>(file.size()));
    EXPECT_FALSE(decode_anim_frame()) << "nothing after the last frame";
}

INSTANTIATE_TEST_SUITE_P(RunSets, AnimDecoder,
                         ::testing::Values(Mode{{true, false, false}, "256 codes"},
                                           Mode{{false, false, false}, "128 codes"},
                                           Mode{{true, true, false}, "256 codes, LZSS"},
                                           Mode{{false, true, false}, "128 codes, LZSS"},
                                           Mode{{true, true, true}, "LZSS flag, frames stored"}));

TEST(AnimRuns, CodeTable)
{
    uint32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = 1000u + i;
    struct Case {
        std::vector<uint8_t> stream;
        int run_set;
        std::vector<uint32_t> expected; // 4 pixels, starting at 1 each
        const char* why;
    } cases[] = {
        {{0x02, 5, 6, 0x82}, 256, {1005, 1006, 1, 1}, "literal run then skip"},
        {{0x00, 3, 0, 9, 8, 7}, 256, {1009, 1008, 1007, 1}, "literal run with a 16-bit count"},
        {{0xC3, 200}, 256, {1200, 1200, 1200, 1}, "short fill"},
        {{0xC0, 4, 0, 17}, 256, {1017, 1017, 1017, 1017}, "fill with a 16-bit count"},
        {{0x80, 2, 0, 0xC1, 3}, 256, {1, 1, 1003, 1}, "skip with a 16-bit count"},
        {{0x05, 0x7F, 0x81, 0xC1, 0x90}, 128, {1005, 1127, 1, 1144}, "128 codes: one pixel per code"},
        {{0xC5, 3}, 256, {1, 1, 1, 1}, "a fill past the frame writes nothing"},
        {{0x02, 5}, 256, {1, 1, 1, 1}, "a literal run cut short writes nothing"},
        {{0xC1, 4, 0x00, 0x01}, 256, {1004, 1, 1, 1}, "a 16-bit count cut short ends the frame"},
        {{0xC2}, 256, {1, 1, 1, 1}, "a fill without its colour"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(4, 1);
        decode_anim_runs(c.stream.data(), c.stream.size(), c.run_set, table,
                         reinterpret_cast<uint8_t*>(pixels.data()), 4, 4);
        EXPECT_EQ(pixels, c.expected) << c.why;
    }
}

TEST(AnimRuns, OnePixelSkipKeepsItsColour)
{
    uint32_t table[256] = {};
    uint16_t pixel = 0xBEEF;
    const uint8_t stream[] = {0x81, 0xC1, 5};
    decode_anim_runs(stream, sizeof stream, 256, table, reinterpret_cast<uint8_t*>(&pixel), 2, 1);
    EXPECT_EQ(pixel, 0xBEEF) << "the skip ends the frame; nothing after it is read";
}

TEST(AnimLzss, WindowStart)
{
    uint8_t window[ANIM_LZSS_WINDOW];
    struct Case {
        std::vector<uint8_t> packed;
        std::vector<uint8_t> expected;
        const char* why;
    } cases[] = {
        // Position 0 of a fresh window holds zeros.
        {{0x00, 0x00, 0x00}, {0, 0, 0}, "a match in the zeroed window"},
        // Literals go in at 4078 (0xFEE): a match there repeats them.
        {{0x03, 'a', 'b', 0xEE, 0xF0}, {'a', 'b', 'a', 'b', 'a'}, "a match at the write start repeats the literals"},
        {{0x01, 'x', 0xEE, 0xF2}, {'x', 'x', 'x', 'x', 'x', 'x'}, "a match may overlap the bytes it writes"},
        {{0x00, 0x05}, {}, "a pair cut short ends the data"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(64);
        size_t n = unpack_anim_lzss(c.packed.data(), c.packed.size(), out.data(), out.size(), window);
        out.resize(n);
        EXPECT_EQ(out, c.expected) << c.why;
    }
    // Output is bounded by the buffer.
    std::vector<uint8_t> out(4);
    const uint8_t long_match[] = {0x00, 0x00, 0x0F};
    EXPECT_EQ(unpack_anim_lzss(long_match, sizeof long_match, out.data(), out.size(), window), 4u);
}

TEST(AnimLzss, WriterRoundTrip)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < 3000; ++i) data.push_back(static_cast<uint8_t>((i * i) % 13 + (i / 100)));
    auto packed = animwriter::pack_lzss(data);
    EXPECT_LT(packed.size(), data.size()) << "repetitive data packs";
    uint8_t window[ANIM_LZSS_WINDOW];
    std::vector<uint8_t> out(data.size() + 10);
    out.resize(unpack_anim_lzss(packed.data(), packed.size(), out.data(), out.size(), window));
    EXPECT_EQ(out, data);
}

TEST(AnimFile, BadHeadersAreRefused)
{
    ScopedEnv answers("OT2_BOX_ANSWERS", nullptr);
    auto good = animwriter::write_anim(2, 2, test_palette(0), test_frames(2, 2, 1), {});
    struct Case {
        size_t at;
        uint8_t value;
        const char* why;
    } cases[] = {
        {0, 'w', "magic"}, {8, '3', "version"}, {13, 0, "zero width"},
    };
    for (const Case& c : cases) {
        auto file = good;
        file[c.at] = c.value;
        if (c.at == 13) file[14] = 0;
        EXPECT_FALSE(open_anim_from_memory("bad.ani", file, 0, 10, AnimPixelFormat{})) << c.why;
        EXPECT_EQ(anim_file_name(), "") << c.why;
    }
    EXPECT_FALSE(open_anim_from_memory("short.ani", std::vector<uint8_t>(good.begin(), good.begin() + 10), 0, 10,
                                       AnimPixelFormat{}));
}

TEST(AnimFile, TruncatedDataStopsPlayback)
{
    auto file = animwriter::write_anim(20, 20, test_palette(0), test_frames(20, 20, 2), {});
    file.resize(file.size() - 5);
    ASSERT_TRUE(open_anim_from_memory("cut.ani", file, 0, 10, AnimPixelFormat{}));
    EXPECT_TRUE(decode_anim_frame());
    EXPECT_FALSE(decode_anim_frame()) << "the cut chunk is not decoded";
    EXPECT_TRUE(anim_player.broken);
    close_anim();
}

TEST(AnimFile, SixteenBitPixels)
{
    animwriter::Palette p{};
    p[3] = 0xFF, p[4] = 0x80, p[5] = 0x08; // colour 1
    animwriter::Frame frame;
    frame.pixels = {1, 0};
    auto file = animwriter::write_anim(2, 1, p, {frame}, {});
    AnimPixelFormat f565; // 5-6-5
    f565.bytes = 2;
    ASSERT_TRUE(open_anim_from_memory("565.ani", file, 0, 10, f565));
    ASSERT_TRUE(decode_anim_frame());
    uint16_t px[2];
    std::memcpy(px, anim_player.frame_pixels.data(), 4);
    EXPECT_EQ(px[0], (0x1F << 11) | (0x20 << 5) | 0x01);
    EXPECT_EQ(px[1], 0);
    close_anim();
}

TEST(AnimFile, StreamedPlaybackLoopsFromTheBuffer)
{
    TempDir dir;
    ScopedEnv step("OT2_CLOCK_STEP_MS", "100");
    platform::reset_clock_for_tests();
    auto frames = test_frames(16, 6, 3);
    auto file = animwriter::write_anim(16, 6, test_palette(0), frames, {true, true, false});
    ot2test::write_file("talk.ani", std::string(file.begin(), file.end()));

    open_anim("talk.ani", 1, 0, 10, 0);
    ASSERT_EQ(anim_file_name(), "talk.ani");
    EXPECT_TRUE(anim_player.file_open);
    EXPECT_EQ(anim_player.bytes_read, ANIM_FIRST_FRAME);
    int decoded = 0;
    for (int i = 0; i < 40 && decoded < 6; ++i) {
        if (advance_anim()) {
            ++decoded;
            if (decoded == 3) {
                EXPECT_FALSE(anim_player.file_open) << "closed at the rewind";
                EXPECT_EQ(anim_player.current_frame, 0);
            }
        }
        platform::advance_virtual_clock_on_present();
    }
    EXPECT_EQ(decoded, 6) << "the second pass plays from the buffer";
    // The third frame's palette stays in force: a rewind starts behind the file's own.
    auto pixels = frame_pixels();
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], rgb(frames[2].palette, frames[2].pixels[i]));
    close_anim();
    EXPECT_EQ(anim_file_name(), "");
    open_anim("missing.ani", 1, 1, 10, 0);
    EXPECT_EQ(anim_file_name(), "") << "a missing file leaves the player closed";
}

} // namespace

namespace {

TEST(AnimFile, SampleHeadsPlayToTheEnd)
{
    for (const char* name : {"human.ani", "ufo.ani", "ures.ani"}) {
        std::string path = std::string(OT2_SAMPLE_DIR) + "/anim/fejek/" + name;
        auto text = ot2test::read_file(path);
        ASSERT_FALSE(text.empty()) << path;
        ASSERT_TRUE(open_anim_from_memory(name, std::vector<uint8_t>(text.begin(), text.end()), 0, 10,
                                          AnimPixelFormat{}));
        int frames = 0;
        while (decode_anim_frame()) ++frames;
        EXPECT_EQ(frames, anim_player.frame_count) << name;
        EXPECT_FALSE(anim_player.broken) << name;
        close_anim();
    }
}

} // namespace
