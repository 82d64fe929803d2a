/*
 * Checks the animation player against files that animwriter builds in memory: known pixels are
 * written, opened through open_anim or open_anim_from_memory, decoded, and compared with slot 32,
 * the back buffer or a texture. The run decoder, the LZSS unpacker and the header check are also
 * called directly on small hand-made byte streams. The player is one global, anim_player, which
 * shares slot 32 with the image code, so an open animation has to be closed before the next test
 * starts. Tests about timing put the clock in virtual mode, where sleep_ms decides when a frame
 * falls due.
 */
#include "../../tools/mkdata/anim_writer.h"
#include "display/anim.h"
#include "display/d3dtex.h"
#include "display_support.h"
#include "platform/clock.h"
#include "base/routines.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>

using ot2test::CatchFatalErrors;
using ot2test::ScopedEnv;
using ot2test::TempDir;

namespace {

// The salt shifts blue alone, so two palettes with different salts differ in all their colours
// while red and green stay the same. Red and green add up to 255, which keeps a colour from
// turning black even after it is cut to 5-6-5.
animwriter::Palette test_palette(int salt)
{
    animwriter::Palette p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i);
        p[3 * i + 1] = static_cast<uint8_t>(255 - i); // never black: black is the frame's colour key
        p[3 * i + 2] = static_cast<uint8_t>(i * 7 + salt);
    }
    return p;
}

// Gives 0x00RRGGBB, the form TestDisplay::px is compared with and the pixel word of a 32-bit
// frame. Colour 9 of test_palette(0) has red 9, green 246 and blue 63, so it becomes 0x09F63F.
uint32_t rgb(const animwriter::Palette& p, int c)
{
    return (uint32_t(p[3 * c]) << 16) | (uint32_t(p[3 * c + 1]) << 8) | p[3 * c + 2];
}

// The pixel value a palette colour becomes in the frame surface (5-6-5 or 0x00RRGGBB).
uint32_t pixel_value(const animwriter::Palette& p, int c, int bytes)
{
    // For two bytes the low bits of the channels are dropped, not rounded. Colour 9 of
    // test_palette(0), with red 9, green 246 and blue 63, gives the fields 1, 61 and 7, which make
    // 0x0FA7.
    uint32_t r = p[3 * c], g = p[3 * c + 1], b = p[3 * c + 2];
    return bytes == 2 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3) : (r << 16) | (g << 8) | b;
}

// The raw pixel words of image slot 32, row by row without the pitch's padding.
std::vector<uint32_t> frame_words()
{
    platform::Surface* s = get_image_surface(ANIM_FRAME_SLOT);
    std::vector<uint32_t> out;
    // Without a surface the list is empty, so a caller that compares sizes or whole lists fails
    // its check instead of reading through a null pointer.
    if (!s) return out;
    for (int y = 0; y < s->height; ++y) {
        const uint8_t* row = platform::surface_row(s, y);
        for (int x = 0; x < s->width; ++x) {
            if (s->format.bits == 16) {
                uint16_t v;
                // The bytes are copied into a variable because the row is a byte pointer; reading
                // it through a wider pointer type would break the aliasing rules of C++.
                std::memcpy(&v, row + 2 * x, 2);
                out.push_back(v);
            } else {
                uint32_t v;
                std::memcpy(&v, row + 4 * x, 4);
                out.push_back(v);
            }
        }
    }
    return out;
}

// Frames with flat areas, noise, unchanged stretches, long runs (beyond 63 and 127) and
// colours above 127 (which the 128-code set can only fill).
std::vector<animwriter::Frame> test_frames(int w, int h, int count)
{
    // The bands depend on h: with 9 rows, rows 0 to 2 change, 3 to 5 stay and 6 to 8 are noise.
    // With 2 rows there is no changing band, and with one row the whole frame is noise. A count
    // below 3 gives no frame with a palette of its own.
    std::vector<animwriter::Frame> frames;
    // A fixed seed makes the noise the same on each run, so a failure can be repeated and two
    // calls with the same arguments return the same frames.
    uint32_t seed = 12345;
    for (int f = 0; f < count; ++f) {
        animwriter::Frame frame;
        frame.pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The generator steps for the flat pixels too, and its unsigned product wraps by
                // definition. The noise takes bits 16 to 23, because the low bits of such a
                // generator repeat after very short cycles.
                seed = seed * 1103515245 + 12345;
                uint8_t c;
                if (y < h / 3)
                    c = static_cast<uint8_t>(200 + f); // changes every frame
                else if (y < 2 * h / 3)
                    c = static_cast<uint8_t>(x < w / 2 ? 7 : 250); // never changes
                else
                    c = static_cast<uint8_t>((seed >> 16) & 0xFF); // noise
                frame.pixels[static_cast<size_t>(y) * w + x] = c;
            }
        // The palette changes in the middle of the file, so a decoder that keeps using the file's
        // own palette gets blue wrong from frame 2 on.
        if (f == 2) {
            frame.new_palette = true;
            frame.palette = test_palette(99);
        }
        frames.push_back(frame);
    }
    return frames;
}

std::vector<uint8_t> to_bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A display of the given depth; the clock is virtual while the test runs and real again
// after it.
class AnimPlayerTest : public ::testing::Test {
protected:
    explicit AnimPlayerTest(int bpp = 32) : display(640, 480, bpp) {}
    ~AnimPlayerTest() override
    {
        // The body of the destructor runs before the members are destroyed, so the player lets go
        // of slot 32 while the display still exists.
        close_anim();
        // The variable has to be put back before the clock is reset, or the reset would find the
        // virtual setting still in place. In a test that never asked for the virtual clock the
        // pointer is null and this does nothing.
        clock_env.reset();
        platform::reset_clock_for_tests();
    }
    void use_virtual_clock()
    {
        // Set before the reset below, which is what makes the clock take up the new setting. The
        // object stays in the fixture so that the variable outlives this call and lasts until the
        // destructor.
        clock_env = std::make_unique<ScopedEnv>("OT2_CLOCK_STEP_MS", "10");
        platform::reset_clock_for_tests();
    }
    TestDisplay display;
    std::unique_ptr<ScopedEnv> clock_env;
};

// One way of writing a file. The options are filled by position: the first flag picks the 256-code
// run set, the second turns LZSS on, and the third stores the frames unpacked although the LZSS
// flag is set.
struct Mode {
    animwriter::Options options;
    const char* why;
};

// The parameter pairs a Mode with the display's bits per pixel. The depth has to reach the
// display's constructor, because it fixes the pixel format that the decoder's colour table is
// built for.
class AnimDecoder : public ::testing::TestWithParam<std::tuple<Mode, int>> {
protected:
    AnimDecoder() : display(640, 480, std::get<1>(GetParam())) {}
    ~AnimDecoder() override { close_anim(); }
    TestDisplay display;
};

// Decodes four frames in order and compares them pixel by pixel with what went into the writer. A
// frame is coded against the one before it, so an error in one frame also shows up in later ones
// wherever pixels are skipped.
TEST_P(AnimDecoder, DecodesWhatOurWriterWroteIntoSlot32)
{
    const Mode& mode = std::get<0>(GetParam());
    const int bytes = std::get<1>(GetParam()) == 16 ? 2 : 4;
    ASSERT_TRUE(display.ok);
    // 150 pixels a row: the surface's rows are padded, so the pitch matters.
    const int w = 150, h = 9;
    auto frames = test_frames(w, h, 4);
    auto file = animwriter::write_anim(w, h, test_palette(0), frames, mode.options);
    ASSERT_TRUE(open_anim_from_memory("t.ani", file, 0, 10));
    // The writer's choices must come back out of the file: nothing passed to the open call says
    // which run set or packing was used.
    EXPECT_EQ(anim_player.run_set, mode.options.codes256 ? 256 : 128);
    EXPECT_EQ(anim_player.lzss, mode.options.lzss);
    ASSERT_TRUE(image_slots[ANIM_FRAME_SLOT].loaded);
    EXPECT_EQ(anim_player.format.bytes, bytes);
    EXPECT_EQ(anim_player.frame_pixels, lock_image(ANIM_FRAME_SLOT)) << "the frame pixels are slot 32's memory";
    for (size_t f = 0; f < frames.size(); ++f) {
        ASSERT_TRUE(decode_anim_frame()) << "frame " << f;
        // A palette inside the file holds for its own frame and for those after it, so frame 3 is
        // checked with frame 2's colours. The conditional yields a temporary copy, and binding it
        // to a const reference keeps it alive to the end of the loop body.
        const auto& palette = f >= 2 ? frames[2].palette : test_palette(0);
        auto words = frame_words();
        ASSERT_EQ(words.size(), frames[f].pixels.size());
        for (size_t i = 0; i < words.size(); ++i)
            ASSERT_EQ(words[i], pixel_value(palette, frames[f].pixels[i], bytes))
                << mode.why << " frame " << f << " pixel " << i;
    }
    // The position has to stand exactly at the end of the file, which shows that the chunk sizes
    // were followed and no byte was left over or counted twice.
    EXPECT_EQ(anim_player.position, static_cast<int>(file.size()));
    EXPECT_FALSE(decode_anim_frame()) << "nothing after the last frame";
    close_anim();
    EXPECT_FALSE(image_slots[ANIM_FRAME_SLOT].loaded) << "closing frees slot 32";
}

// Five modes times two depths make ten runs. The last mode is there for the path where the file is
// marked as LZSS but a frame's data must be used as it stands.
INSTANTIATE_TEST_SUITE_P(RunSets, AnimDecoder,
                         ::testing::Combine(::testing::Values(Mode{{true, false, false}, "256 codes"},
                                                              Mode{{false, false, false}, "128 codes"},
                                                              Mode{{true, true, false}, "256 codes, LZSS"},
                                                              Mode{{false, true, false}, "128 codes, LZSS"},
                                                              Mode{{true, true, true}, "LZSS flag, frames stored"}),
                                            ::testing::Values(16, 32)));

// Runs the decoder on one row of six pixels. A code below 80 is a literal run in the 256-code set
// but a single pixel in the 128-code set; codes from 81 skip and codes from C1 fill in both. The
// codes 00, 80 and C0 take their count from the next two bytes, low byte first.
TEST(AnimRuns, CodeTable)
{
    uint32_t table[256];
    // Colour c becomes 1000 + c, which can't be confused with the starting value 1, so a pixel the
    // decoder left alone is easy to tell from a painted one.
    for (int i = 0; i < 256; ++i) table[i] = 1000u + i;
    // In the first case 02 takes the two bytes after it as colours 5 and 6, giving 1005 and 1006,
    // then 82 skips two pixels and the stream ends with the rest still 1. A run that doesn't fit
    // the frame, or whose bytes are missing, is dropped whole and not clipped: after 81 five
    // pixels are left, so C7, a fill of seven, paints none of them.
    struct Case {
        std::vector<uint8_t> stream;
        int run_set;
        std::vector<uint32_t> expected; // 6 pixels, starting at 1 each
        const char* why;
    } cases[] = {
        {{0x02, 5, 6, 0x82}, 256, {1005, 1006, 1, 1, 1, 1}, "literal run then skip"},
        {{0x00, 3, 0, 9, 8, 7}, 256, {1009, 1008, 1007, 1, 1, 1}, "literal run with a 16-bit count"},
        {{0x05, 1, 2, 3, 4, 5}, 256, {1001, 1002, 1003, 1004, 1005, 1}, "256 codes: 05 is five literal pixels"},
        {{0x05, 1, 2, 3, 4, 5}, 128, {1005, 1001, 1002, 1003, 1004, 1005}, "128 codes: 05 is one pixel of colour 5"},
        {{0xC3, 7}, 256, {1007, 1007, 1007, 1, 1, 1}, "C3 07 paints three pixels of colour 7"},
        {{0xC3, 7}, 128, {1007, 1007, 1007, 1, 1, 1}, "the same in the 128-code set"},
        {{0xC0, 4, 0, 17}, 256, {1017, 1017, 1017, 1017, 1, 1}, "fill with a 16-bit count"},
        {{0x80, 2, 0, 0xC1, 3}, 256, {1, 1, 1003, 1, 1, 1}, "skip with a 16-bit count"},
        {{0x05, 0x7F, 0x81, 0xC1, 0x90}, 128, {1005, 1127, 1, 1144, 1, 1}, "128 codes: one pixel per code"},
        {{0x81, 0xC7, 3}, 256, {1, 1, 1, 1, 1, 1}, "a fill past the frame writes nothing"},
        {{0x87, 0xC1, 3}, 256, {1, 1, 1, 1, 1, 1}, "a skip past the frame ends it"},
        {{0x02, 5}, 256, {1, 1, 1, 1, 1, 1}, "a literal run cut short writes nothing"},
        {{0xC1, 4, 0x00, 0x01}, 256, {1004, 1, 1, 1, 1, 1}, "a 16-bit count cut short ends the frame"},
        {{0xC2}, 256, {1, 1, 1, 1, 1, 1}, "a fill without its colour"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(6, 1);
        // The last four arguments are bytes per pixel, width, height and pitch: 4, 6, 1 and 24,
        // where 24 is 6 pixels of 4 bytes without padding.
        decode_anim_runs(c.stream.data(), c.stream.size(), c.run_set, table, reinterpret_cast<uint8_t*>(pixels.data()),
                         4, 6, 1, 24);
        EXPECT_EQ(pixels, c.expected) << c.why;
    }
}

TEST(AnimRuns, RunsWrapToTheNextRowAcrossThePitch)
{
    uint32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = 0x100u + i;
    // 3 x 3 pixels of 2 bytes in rows of 8 bytes: 2 bytes of padding after each row.
    constexpr uint16_t PAD = 0xEEEE;
    std::vector<uint16_t> rows(12, 0);
    for (int r = 0; r < 3; ++r) rows[r * 4 + 3] = PAD;
    // C4 01 paints the three pixels of row 0 and the first of row 1, 82 skips the other two of row
    // 1, and 03 puts 7, 8 and 9 into row 2. Runs count pixels and not bytes, so the padding word
    // must be stepped over in the middle of the fill.
    const uint8_t stream[] = {0xC4, 1, 0x82, 0x03, 7, 8, 9};
    decode_anim_runs(stream, sizeof stream, 256, table, reinterpret_cast<uint8_t*>(rows.data()), 2, 3, 3, 8);
    const std::vector<uint16_t> expected = {0x101, 0x101, 0x101, PAD, 0x101, 0, 0, PAD, 0x107, 0x108, 0x109, PAD};
    EXPECT_EQ(rows, expected);
}

TEST(AnimRuns, LongFillPaints300Pixels)
{
    uint32_t table[256] = {};
    table[2] = 0xABCD;
    std::vector<uint32_t> pixels(20 * 15, 0);
    // The count bytes 2C 01 mean 0x012C = 300, which is exactly 20 x 15. The fill ends on the last
    // pixel of the frame and so also tests that a run of just the remaining length is accepted.
    const uint8_t stream[] = {0xC0, 0x2C, 0x01, 2}; // count 300
    decode_anim_runs(stream, sizeof stream, 128, table, reinterpret_cast<uint8_t*>(pixels.data()), 4, 20, 15, 80);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xABCDu), 300);
}

TEST(AnimRuns, OnePixelSkipKeepsItsColour)
{
    // Colour 5 maps to 0 here, so if the fill after the skip were carried out, the pixel would
    // change from 0xBEEF to 0 and the test would notice.
    uint32_t table[256] = {};
    uint16_t pixel = 0xBEEF;
    const uint8_t stream[] = {0x81, 0xC1, 5};
    decode_anim_runs(stream, sizeof stream, 256, table, reinterpret_cast<uint8_t*>(&pixel), 2, 1, 1, 2);
    EXPECT_EQ(pixel, 0xBEEF) << "the skip ends the frame; nothing after it is read";
}

// A 65535 x 65535 frame has more pixels than an int holds: the count must not wrap to a
// negative number that ends the frame before its first code.
TEST(AnimRuns, PixelCountOfTheLargestFrameDoesNotWrap)
{
    uint32_t table[256] = {};
    table[7] = 0x1234;
    // 65535 x 65535 is 4294836225, which as a signed 32-bit number would be -131071.
    constexpr int WIDTH = 65535, PITCH = WIDTH * 2;
    // The buffer holds just two rows although the decoder is told there are 65535. That is enough
    // because the stream skips 65535 pixels and writes one; a longer stream here would run past
    // the buffer.
    std::vector<uint16_t> rows(size_t(WIDTH) * 2, 0);
    const uint8_t stream[] = {0x80, 0xFF, 0xFF, 0x01, 7}; // skip the first row, then one pixel
    decode_anim_runs(stream, sizeof stream, 256, table, reinterpret_cast<uint8_t*>(rows.data()), 2, WIDTH, WIDTH,
                     PITCH);
    EXPECT_EQ(rows[WIDTH], 0x1234) << "the pixel starting the second row";
    // One word differs from 0, so the skip wrote nothing and the literal landed in a single place.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 0), long(rows.size()) - 1);
}

// The first byte is a set of flags read from the lowest bit: 1 means a literal byte, 0 a pair. A
// pair holds the low eight offset bits, then a byte with the upper four offset bits in its high
// half and the length minus 3 in its low half.
TEST(AnimLzss, WindowStart)
{
    uint8_t window[ANIM_LZSS_WINDOW];
    // In 03 'a' 'b' EE F0 the two set flags emit a and b, which go to 4078 and 4079 of the window.
    // The pair then reads three bytes from 0xFEE = 4078: a, b, and at 4080 the a that this same
    // match has just written. The copy must therefore go byte by byte.
    struct Case {
        std::vector<uint8_t> packed;
        std::vector<uint8_t> expected;
        const char* why;
        // clang-format off
    } cases[] = {
        {{0x00, 0x01, 0xF2}, {0, 0, 0, 0, 0}, "01 F2 (offset 0xF01, length 5) copies five zeros of a fresh window"},
        {{0x00, 0x00, 0x00}, {0, 0, 0}, "a match at position 0"},
        // Literals go in at 4078 (0xFEE): a match there repeats them.
        {{0x03, 'a', 'b', 0xEE, 0xF0}, {'a', 'b', 'a', 'b', 'a'}, "a match at the write start repeats the literals"},
        {{0x01, 'x', 0xEE, 0xF2}, {'x', 'x', 'x', 'x', 'x', 'x'}, "a match may overlap the bytes it writes"},
        {{0x00, 0x05}, {}, "a pair cut short ends the data"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Old content is put in on purpose: the cases that expect zeros would give 0x55 if the
        // unpacker relied on the caller to clear the window.
        std::memset(window, 0x55, sizeof window); // the unpacker clears it before every frame
        std::vector<uint8_t> out(64);
        size_t n = unpack_anim_lzss(c.packed.data(), c.packed.size(), out.data(), out.size(), window);
        out.resize(n);
        EXPECT_EQ(out, c.expected) << c.why;
    }
    // Output is bounded by the buffer.
    std::vector<uint8_t> out(4);
    // The pair asks for 15 + 3 = 18 bytes but the buffer has room for four, so the match has to
    // stop in the middle and the returned length is 4.
    const uint8_t long_match[] = {0x00, 0x00, 0x0F};
    EXPECT_EQ(unpack_anim_lzss(long_match, sizeof long_match, out.data(), out.size(), window), 4u);
}

TEST(AnimLzss, WriterRoundTrip)
{
    std::vector<uint8_t> data;
    // The pattern repeats every 13 bytes and rises by one after each 100, so there are plenty of
    // matches but they keep breaking off.
    for (int i = 0; i < 3000; ++i) data.push_back(static_cast<uint8_t>((i * i) % 13 + (i / 100)));
    auto packed = animwriter::pack_lzss(data);
    EXPECT_LT(packed.size(), data.size()) << "repetitive data packs";
    uint8_t window[ANIM_LZSS_WINDOW];
    // The ten spare bytes let an unpacker that produces too much show it as a longer result; a
    // buffer of the exact size would hide that behind the output limit.
    std::vector<uint8_t> out(data.size() + 10);
    out.resize(unpack_anim_lzss(packed.data(), packed.size(), out.data(), out.size(), window));
    EXPECT_EQ(out, data);
}

// A wrong magic or version is told in a box and the file plays all the same; a header that
// gives no frame size is told and refused, and leaves the slot empty.
TEST_F(AnimPlayerTest, BadHeadersAreToldAndOnlyASizeWithoutPixelsIsRefused)
{
    TempDir dir;
    ScopedEnv answers("OT2_BOX_ANSWERS", nullptr);
    const auto palette = test_palette(0);
    const auto frames = test_frames(2, 2, 1);
    auto good = animwriter::write_anim(2, 2, palette, frames, {});
    struct Case {
        size_t at;
        uint8_t value;
        const char* box; // the text told
        bool plays;
    } cases[] = {
        {0, 'w', "ERROR: Unknow anim format (file may be corrupted)!", true},
        {8, '3', "ERROR: Bad version of animation!", true},
        {13, 0, "ERROR: Bad size of animation!", false},
    };
    // The expected words are in 0x00RRGGBB form because the fixture's display is 32 bits deep
    // unless a test says otherwise.
    std::vector<uint32_t> first_frame;
    for (uint8_t c : frames[0].pixels) first_frame.push_back(rgb(palette, c));
    for (const Case& c : cases) {
        auto file = good;
        file[c.at] = c.value;
        // The width takes two bytes, 13 and 14, low byte first, and is refused when both together
        // give 0.
        if (c.at == 13) file[14] = 0;
        // Both ways of opening must judge a header alike, so each case runs once from memory and
        // once from a file.
        for (bool from_disk : {false, true}) {
            const std::string why = std::string(c.box) + (from_disk ? " (from the disk)" : " (in memory)");
            ::testing::internal::CaptureStderr();
            bool opened;
            if (from_disk) {
                ot2test::write_file("bad.ani", std::string(file.begin(), file.end()));
                open_anim("bad.ani", 1, 0, 10, 0);
                // open_anim's result is taken from the player's state, while the in-memory call
                // returns it directly.
                opened = anim_player.open;
            } else {
                opened = open_anim_from_memory("bad.ani", file, 0, 10);
            }
            // Ends the capture begun above. The two calls have to stay paired, since GoogleTest
            // allows one capture of stderr at a time.
            const std::string told = ::testing::internal::GetCapturedStderr();
            EXPECT_NE(told.find(std::string("Orvandel2: ") + c.box), std::string::npos) << why << ": " << told;
            EXPECT_EQ(opened, c.plays) << why;
            EXPECT_EQ(anim_file_name(), c.plays ? "bad.ani" : "") << why;
            EXPECT_EQ(image_slots[ANIM_FRAME_SLOT].loaded != 0, c.plays) << why;
            if (c.plays) {
                read_next_anim_frame(); // the disk's file streams frame by frame
                EXPECT_TRUE(decode_anim_frame()) << why;
                EXPECT_EQ(frame_words(), first_frame) << why << ": what the file holds is played";
            } else {
                update_anim(0, 0); // draws nothing, decodes nothing
                EXPECT_FALSE(image_slots[ANIM_FRAME_SLOT].loaded) << why;
            }
            close_anim();
        }
    }
    // Ten bytes end before the width at byte 13, so the header can't be judged and the file must
    // be refused.
    EXPECT_FALSE(open_anim_from_memory("short.ani", std::vector<uint8_t>(good.begin(), good.begin() + 10), 0, 10));
}

// The pixel count is a 64-bit product: 65535 x 65535 must not wrap under the limit.
TEST(AnimHeader, SizeLimitHoldsForEveryWidthAndHeight)
{
    struct Case {
        uint16_t width, height;
        bool accepted;
    } cases[] = {
        {1, 1, true},        {4096, 4096, true},    {65535, 256, true},    {256, 65535, true}, {4097, 4096, false},
        {65535, 257, false}, {65535, 65535, false}, {32768, 65535, false}, {0, 100, false},    {100, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> header(ANIM_HEADER_SIZE, 0);
        // Nine characters are copied without the closing zero; bytes 9 to 12 stay 0 and the sizes
        // follow at 13.
        std::memcpy(header.data(), "WexelAni2", 9);
        header[13] = uint8_t(c.width), header[14] = uint8_t(c.width >> 8);
        header[15] = uint8_t(c.height), header[16] = uint8_t(c.height >> 8);
        const char* error = check_anim_header(header.data(), header.size());
        EXPECT_EQ(error == nullptr, c.accepted) << c.width << " x " << c.height;
        if (!c.accepted) {
            EXPECT_STREQ(error, "ERROR: Bad size of animation!") << c.width << " x " << c.height;
        }
    }
}

TEST_F(AnimPlayerTest, TruncatedDataStopsPlayback)
{
    auto file = animwriter::write_anim(20, 20, test_palette(0), test_frames(20, 20, 2), {});
    // Five bytes are taken from the end, which hits the second frame and leaves the first one
    // whole.
    file.resize(file.size() - 5);
    ASSERT_TRUE(open_anim_from_memory("cut.ani", file, 0, 10));
    EXPECT_TRUE(decode_anim_frame());
    EXPECT_FALSE(decode_anim_frame()) << "the cut chunk is not decoded";
    // Decoding also returns false after a normal last frame; broken is what tells damaged data
    // from a regular end.
    EXPECT_TRUE(anim_player.broken);
}

TEST_F(AnimPlayerTest, OneByOneSkipKeepsThePixel)
{
    // Our writer codes an unchanged pixel as the skip code 81.
    animwriter::Frame first, second;
    first.pixels = {9};
    second.pixels = {9};
    auto file = animwriter::write_anim(1, 1, test_palette(0), {first, second}, {});
    // Makes sure the file really ends in a skip, so that the test can't pass because the writer
    // painted the same colour again.
    const std::vector<uint8_t> second_data(file.end() - 1, file.end());
    ASSERT_EQ(second_data, std::vector<uint8_t>{0x81});
    ASSERT_TRUE(open_anim_from_memory("one.ani", file, 0, 10));
    ASSERT_TRUE(decode_anim_frame());
    ASSERT_EQ(frame_words(), std::vector<uint32_t>{rgb(test_palette(0), 9)});
    ASSERT_TRUE(decode_anim_frame());
    // The second frame writes nothing, so its picture is whatever the slot still holds. This is
    // why the frame surface must not be cleared or replaced between two frames.
    EXPECT_EQ(frame_words(), std::vector<uint32_t>{rgb(test_palette(0), 9)});
}

// A texture set whose level 8 is a texture of w x h.
struct FrameTexture {
    FrameTexture(int w, int h)
    {
        texture_set_init(&set);
        // With no texture format chosen yet, its bits are 0, and 5-6-5 is used instead so that a
        // surface can be made at all.
        set.pixel_format = texture_pixel_format.bits ? texture_pixel_format : platform::FORMAT_565;
        TextureLevel& level = set.levels[ANIM_TEXTURE_LEVEL];
        // Both fields point to the same surface, which is why the destructor releases it through
        // just one of them.
        level.texture_surface = level.texture = platform::surface_create(w, h, set.pixel_format);
        level.width = w, level.height = h;
    }
    ~FrameTexture() { platform::surface_release(set.levels[ANIM_TEXTURE_LEVEL].texture_surface); }
    // What a colour becomes in the texture, fully opaque.
    uint32_t expected(uint32_t rgb) const
    {
        const platform::PixelFormat& f = set.pixel_format;
        // Packing and unpacking again drops the bits the texture's format can't hold, so the
        // comparison is exact in formats with fewer bits as well. The alpha is then forced to
        // full, which requires the player to write opaque pixels.
        return platform::unpack_argb(f, platform::pack_argb(f, 0xFF000000u | rgb)) | 0xFF000000u;
    }
    uint32_t at(int x, int y) const
    {
        uint32_t v;
        platform::surface_read_argb(set.levels[ANIM_TEXTURE_LEVEL].texture_surface, x, y, 1, 1, &v, 1);
        return v;
    }
    TextureSet set;
};

TEST_F(AnimPlayerTest, ASlotUnloadedUnderTheAnimationStopsIt)
{
    CatchFatalErrors fatal;
    use_virtual_clock();
    auto file = animwriter::write_anim(6, 5, test_palette(0), test_frames(6, 5, 4), {});
    ASSERT_TRUE(open_anim_from_memory("gone.ani", file, 1, 10));
    update_anim(0, 0);
    ASSERT_EQ(anim_player.current_frame, 1);
    unload_image(ANIM_FRAME_SLOT); // a screen freeing its slots
    // At 10 frames a second 100 ms make the next frame due; otherwise the call below would not
    // have to decode and would miss the case.
    platform::sleep_ms(100);
    EXPECT_NO_THROW(update_anim(0, 0)) << "the slot's placeholder name is not loaded";
    EXPECT_TRUE(anim_player.broken);
    EXPECT_FALSE(image_slots[ANIM_FRAME_SLOT].loaded);
    // The size matches the animation, so an error about a wrong texture size can't get mixed up
    // with the missing slot.
    FrameTexture texture(6, 5);
    platform::sleep_ms(100);
    EXPECT_NO_THROW(play_anim_frame(&texture.set));
    EXPECT_FALSE(decode_anim_frame());
}

// At 25 frames a second a frame lasts 40 ms. The calls fall at 0, 39, 40, 60, 80, 280 and 320 ms,
// and the counter moves at 0, 40, 80, 280 and 320. Between 80 and 280 five periods pass but one
// frame is decoded, since a frame builds on the one before and can't be left out.
TEST_F(AnimPlayerTest, FramesFallDueByTheClock)
{
    use_virtual_clock();
    auto file = animwriter::write_anim(4, 4, test_palette(0), test_frames(4, 4, 10), {});
    ASSERT_TRUE(open_anim_from_memory("clock.ani", file, 0, 25));
    struct Step {
        uint32_t wait_ms;
        int frame;
        const char* why;
    } steps[] = {
        {0, 1, "the first frame is due at once"},
        {39, 1, "0.039 s is short of 1/25 s: the same picture again"},
        {1, 2, "0.04 s after the last due frame"},
        {20, 2, "the time is counted from the last due frame"},
        {20, 3, "..."},
        {200, 4, "a late call decodes one frame, not the missed ones"},
        {40, 5, "the next one 0.04 s later"},
    };
    for (const Step& s : steps) {
        platform::sleep_ms(s.wait_ms);
        update_anim(0, 0);
        EXPECT_EQ(anim_player.current_frame, s.frame) << s.why;
    }
}

// Where update_anim draws: the picture of the current frame at virtual (x, y) of the back
// buffer, black (the colour key) left out.
TEST_F(AnimPlayerTest, UpdateDrawsTheFrameOnTheBackBuffer)
{
    use_virtual_clock();
    animwriter::Palette palette = test_palette(0);
    palette[0] = palette[1] = palette[2] = 0; // colour 0 is black
    animwriter::Frame frame;
    frame.pixels = {10, 20, 0, 30, 40, 50};
    auto file = animwriter::write_anim(3, 2, palette, {frame}, {});
    ASSERT_TRUE(open_anim_from_memory("draw.ani", file, 0, 10));
    // The background is a colour that none of the picture's pixels has, so an untouched pixel can
    // be recognised both inside the picture and just outside its right and lower edges.
    TestDisplay::clear(0x123456);
    update_anim(100, 50);
    EXPECT_EQ(TestDisplay::px(100, 50), rgb(palette, 10));
    EXPECT_EQ(TestDisplay::px(101, 50), rgb(palette, 20));
    EXPECT_EQ(TestDisplay::px(102, 50), 0x123456u) << "black is not drawn";
    EXPECT_EQ(TestDisplay::px(100, 51), rgb(palette, 30));
    EXPECT_EQ(TestDisplay::px(102, 51), rgb(palette, 50));
    EXPECT_EQ(TestDisplay::px(103, 50), 0x123456u);
    EXPECT_EQ(TestDisplay::px(100, 52), 0x123456u);
}

// current_frame counts decoded frames, so without a loop it stops at 3, the length of the file.
// With a loop the call that decodes the third frame also rewinds, and 0 is seen instead of 3.
TEST_F(AnimPlayerTest, EndingWithAndWithoutLoop)
{
    use_virtual_clock();
    auto frames = test_frames(8, 3, 3);
    auto file = animwriter::write_anim(8, 3, test_palette(0), frames, {});
    struct Case {
        int loop;
        std::vector<int> frames_after_calls; // current frame after each due call
        bool drawn_after_end;
    } cases[] = {
        {0, {1, 2, 3, 3, 3}, false},
        {1, {1, 2, 0, 1, 2}, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(open_anim_from_memory("end.ani", file, c.loop, 10));
        std::vector<int> seen;
        for (size_t i = 0; i < c.frames_after_calls.size(); ++i) {
            update_anim(0, 0);
            seen.push_back(anim_player.current_frame);
            platform::sleep_ms(100);
        }
        EXPECT_EQ(seen, c.frames_after_calls) << "loop " << c.loop;
        // Wipes the last picture away so that the next call alone decides what pixel (0, 0) shows.
        // That pixel lies in the band with colours from 200 up, which are never black, so a drawn
        // frame can't look like the background.
        TestDisplay::clear(0x010203);
        update_anim(0, 0);
        EXPECT_EQ(TestDisplay::px(0, 0) != 0x010203u, c.drawn_after_end) << "loop " << c.loop;
        close_anim();
    }
}

TEST_F(AnimPlayerTest, PlayLoadsEachFrameIntoTextureLevel8)
{
    use_virtual_clock();
    const int w = 8, h = 4;
    auto frames = test_frames(w, h, 3);
    auto file = animwriter::write_anim(w, h, test_palette(0), frames, {true, true, false});
    FrameTexture texture(w, h);
    // After the end without a loop the texture keeps frame 2; with a loop the fourth call shows
    // frame 0 again.
    struct Case {
        int loop;
        std::vector<int> shown; // the frame in the texture after each due call
    } cases[] = {
        {0, {0, 1, 2, 2, 2}},
        {1, {0, 1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(open_anim_from_memory("tex.ani", file, c.loop, 10));
        bool new_palette = false; // frame 2's palette stays in force after a rewind
        for (size_t call = 0; call < c.shown.size(); ++call) {
            play_anim_frame(&texture.set);
            const int f = c.shown[call];
            new_palette |= f == 2;
            const auto& palette = new_palette ? frames[2].palette : test_palette(0);
            for (int i = 0; i < w * h; ++i)
                ASSERT_EQ(texture.at(i % w, i / w), texture.expected(rgb(palette, frames[f].pixels[i])))
                    << "loop " << c.loop << " call " << call << " pixel " << i;
            // Two waits of 50 ms make up one frame at 10 a second, and the call between them comes
            // too early. If it decoded anyway, the next round of the loop would find the texture
            // one frame ahead.
            platform::sleep_ms(50);
            play_anim_frame(&texture.set); // not due yet: nothing changes
            platform::sleep_ms(50);
        }
        close_anim();
    }
}

TEST_F(AnimPlayerTest, ATextureOfAnotherSizeIsADisplayError)
{
    // Lets the fatal error arrive as an exception that the test can expect.
    CatchFatalErrors fatal;
    auto file = animwriter::write_anim(8, 4, test_palette(0), test_frames(8, 4, 1), {});
    FrameTexture texture(16, 16);
    ASSERT_TRUE(open_anim_from_memory("size.ani", file, 0, 10));
    EXPECT_THROW(play_anim_frame(&texture.set), FatalErrorException);
}

TEST_F(AnimPlayerTest, StreamedPlaybackLoopsFromTheBuffer)
{
    TempDir dir;
    use_virtual_clock();
    auto frames = test_frames(16, 6, 3);
    auto file = animwriter::write_anim(16, 6, test_palette(0), frames, {true, true, false});
    ot2test::write_file("talk.ani", std::string(file.begin(), file.end()));

    open_anim("talk.ani", 1, 0, 10, 0);
    ASSERT_EQ(anim_file_name(), "talk.ani");
    EXPECT_TRUE(anim_player.file_open);
    // Opening reads no further than the first frame's start; the rest comes in during playback, as
    // the file still being open shows.
    EXPECT_EQ(anim_player.bytes_read, ANIM_FIRST_FRAME);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        update_anim(0, 0);
        seen.push_back(anim_player.current_frame);
        // The third call decodes the last frame and rewinds. By then the whole file has passed
        // into the buffer, so the file isn't needed any more.
        if (i == 2) {
            EXPECT_FALSE(anim_player.file_open) << "closed at the rewind";
        }
        platform::sleep_ms(100);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1, 2, 0})) << "the second pass plays from the buffer";
    // The third frame's palette stays in force: a rewind starts behind the file's own.
    auto words = frame_words();
    // The sixth call has decoded the third frame for the second time, so slot 32 holds that
    // picture although current_frame is already back at 0.
    for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(words[i], rgb(frames[2].palette, frames[2].pixels[i]));
    close_anim();
    EXPECT_EQ(anim_file_name(), "");
    EXPECT_FALSE(image_slots[ANIM_FRAME_SLOT].loaded);
    open_anim("missing.ani", 1, 1, 10, 0);
    EXPECT_EQ(anim_file_name(), "") << "a missing file leaves the player closed";
}

// Every head of the sample plays to its end; between them they use both run-code sets, packed,
// stored and plain frames, and a frame with a palette of its own.
TEST_F(AnimPlayerTest, SampleHeadsPlayToTheEnd)
{
    // Collected over all the files and judged after the loop, since a single head need not use
    // more than one kind.
    std::set<int> run_sets;
    std::set<std::string> frame_kinds;
    int frame_palettes = 0;
    for (const char* name :
         {"human.ani", "ufo.ani", "politikus.ani", "radioaktiv.ani", "brutal.ani", "dyno.ani", "lamer.ani",
          "tremor.ani", "keresk.ani", "kaloz.ani", "harrowan.ani", "b5.ani", "ures.ani"}) {
        std::string path = std::string(OT2_SAMPLE_DIR) + "/anim/fejek/" + name;
        auto text = ot2test::read_file(path);
        ASSERT_FALSE(text.empty()) << path;
        ASSERT_TRUE(open_anim_from_memory(name, to_bytes(text), 0, 10));
        run_sets.insert(anim_player.run_set);
        int frames = 0;
        for (;;) {
            // Looks at the chunk that comes next without moving the position, so decode_anim_frame
            // still starts at the same byte. A palette chunk stands before its frame's data and is
            // stepped over to reach the data's own header.
            const uint8_t* at = anim_player.buffer.data() + anim_player.position;
            if (anim_player.position + 10 <= anim_player.bytes_read) {
                if (std::memcmp(at, "Pal ", 4) == 0) {
                    ++frame_palettes;
                    at += ANIM_PALETTE_CHUNK;
                }
                // Bytes 6 and 7 form a 16-bit number, low byte first, and the value ANIM_STORED
                // marks a frame that isn't packed. They are looked at only if the file has the
                // LZSS flag.
                if (std::memcmp(at, "Data", 4) == 0)
                    frame_kinds.insert(!anim_player.lzss                     ? "plain"
                                       : (at[6] | at[7] << 8) == ANIM_STORED ? "stored"
                                                                             : "packed");
            }
            if (!decode_anim_frame()) break;
            ++frames;
        }
        // The loop ends at the first false, so both checks are needed: the count shows that no
        // frame is missing, and broken that the end wasn't caused by bad data.
        EXPECT_EQ(frames, anim_player.frame_count) << name;
        EXPECT_FALSE(anim_player.broken) << name;
        close_anim();
    }
    EXPECT_EQ(run_sets, (std::set<int>{128, 256}));
    EXPECT_EQ(frame_kinds, (std::set<std::string>{"plain", "packed", "stored"}));
    EXPECT_GT(frame_palettes, 0);
}

} // namespace
