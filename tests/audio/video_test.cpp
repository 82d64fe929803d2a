// Video playback of the sample clip into the display's surfaces, boxed and full-width, in
// the 16-bit (5-6-5 and 5-5-5) and 32-bit display modes.
#include "../display/display_support.h"
#include "audio/mpeg.h"
#include "audio/sound.h"
#include "audio_fixtures.h"
#include "platform/fs.h"
#include "platform/video.h"
#include "base/routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace ot2test;

namespace {

// The sample's videos in a folder of the test's own, and what their pictures look like.
struct VideoSample {
    TempDir dir;
    // Videos are opened by names relative to anim, so the tests need that folder where they run.
    // Being a copy, it can take broken, renamed and extra files without changing the sample.
    VideoSample() { copy_tree(std::string(OT2_SAMPLE_DIR) + "/anim", dir.file("anim")); }
    // A clip's first picture as the ffmpeg program decodes it, 0x00RRGGBB.
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint32_t> px;
        // Pixels are stored row by row from the top. There is no range check, so callers must stay
        // inside width and height.
        uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
    };
    // The size comes from the program's own decoder and the pixels from ffmpeg, so the count check
    // at the end also shows that both agree on the size. If the video does not open, the picture
    // returned is empty.
    Picture reference_first_frame(const std::string& name = "misc/copyright.bik")
    {
        Picture p;
        std::string error;
        platform::Video* v = platform::video_open("anim/" + name, nullptr, error);
        EXPECT_NE(v, nullptr) << name << ": " << error;
        if (!v) return p;
        p.width = platform::video_width(v);
        p.height = platform::video_height(v);
        platform::video_close(v);
        // The bgr0 layout stores blue, green, red and a zero byte, which a little-endian 32-bit
        // read turns into 0x00RRGGBB. The -y lets a second call replace ref.raw.
        ProcessResult r = run_process({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", "anim/" + name, "-frames:v", "1",
                                       "-f", "rawvideo", "-pix_fmt", "bgr0", "ref.raw"},
                                      dir.path());
        EXPECT_EQ(r.exit_code, 0) << r.output;
        std::string raw = read_file(dir.file("ref.raw"));
        p.px.resize(raw.size() / 4);
        std::memcpy(p.px.data(), raw.data(), p.px.size() * 4);
        EXPECT_EQ(p.px.size(), size_t(p.width) * size_t(p.height));
        return p;
    }
    static uint32_t pixel(const platform::Surface* s, int x, int y)
    {
        uint32_t v;
        platform::surface_read_argb(s, x, y, 1, 1, &v, 1);
        // The top byte is dropped, so black compares equal to 0 whatever the alpha.
        return v & 0x00FFFFFFu;
    }
    // Share of the first `rows` rows of the picture at (x, y), each of its pixels drawn
    // `scale_x` by `scale_y` times, within 3 levels per channel of the reference, plus one step
    // of the channel's precision (and the converter's dither) in 16 bits.
    double match(const platform::Surface* s, int x, int y, const Picture& ref, int scale_x = 1, int scale_y = 1,
                 int rows = -1)
    {
        if (rows < 0) rows = ref.height;
        // Five bits give 32 levels, about 8 of 255 apart, hence the extra 9 in 16-bit surfaces.
        const int tolerance = s->format.bits == 16 ? 3 + 9 : 3;
        int good = 0;
        for (int yy = 0; yy < rows; ++yy)
            for (int xx = 0; xx < ref.width; ++xx) {
                // Only the first of the repeated screen pixels is read. To check both copies of a
                // doubled row, call once with y and once with y + 1.
                uint32_t a = pixel(s, x + xx * scale_x, y + yy * scale_y), b = ref.at(xx, yy);
                bool ok = true;
                // All three channels must be within the tolerance; one that is off makes the whole
                // pixel count as wrong.
                for (int c = 0; c < 24; c += 8) ok &= std::abs(int((a >> c) & 255) - int((b >> c) & 255)) <= tolerance;
                good += ok;
            }
        // An empty reference yields 0, so it fails the callers' limit of 0.99 and never divides by
        // zero.
        return rows > 0 && ref.width > 0 ? good / double(ref.width * rows) : 0;
    }
};

// The parameter is the display depth: 16 for 5-6-5, 15 for 5-5-5, 32 for full colour. VideoSample
// is a base class, so the sample copy exists before the engine and display are made and outlasts
// them.
class Video : public ::testing::TestWithParam<int>, protected VideoSample {
protected:
    CapturedEngine engine;
    TestDisplay display{640, 480, GetParam()};
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test draws without a
        // display.
        ASSERT_TRUE(display.ok);
        setup_config = SetupConfig{};
        setup_config.width = 640;
        setup_config.height = 480;
        setup_config.bits_per_pixel = GetParam();
        // The player's state is global and part of it lasts beyond close_video, such as direct
        // copy being switched off, so each test has to start from a full reset.
        reset_video_for_tests();
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the video is let go while the display
        // and the engine still exist.
        reset_video_for_tests();
        setup_config = SetupConfig{};
    }
    static bool blank(const platform::Surface* s)
    {
        return std::all_of(s->pixels.begin(), s->pixels.end(), [](uint8_t b) { return b == 0; });
    }
    static uint64_t hash(const platform::Surface* s)
    {
        // Mixes in each byte by xor and multiply, so both values and their order count. Equal
        // results are taken to mean the same picture, without keeping a copy of the surface.
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : s->pixels) h = (h ^ b) * 1099511628211ull;
        return h;
    }
};

TEST_P(Video, BoxedFrameLandsInTheBackSurface)
{
    // The second argument chooses the path: 0 draws in a box at the given position, 1 across the
    // full width at a position of the player's own.
    ASSERT_TRUE(start_video("messages/envoy_talk.bik", 0, 201, 204, false, false));
    ASSERT_TRUE(video_playing());
    EXPECT_EQ(video_x, 201);
    EXPECT_EQ(video_y, 204);
    play_video(false, true, false);
    // Frames are counted from 1, so after a single frame has been drawn the next one is 2.
    EXPECT_EQ(video_next_frame, 2);
    const Picture ref = reference_first_frame("messages/envoy_talk.bik");
    EXPECT_GE(match(back_buffer, 201, 204, ref), 0.99);
    EXPECT_EQ(pixel(back_buffer, 200, 204), 0u); // nothing outside the box
    EXPECT_EQ(pixel(back_buffer, 201 + ref.width, 204), 0u);
    EXPECT_EQ(pixel(back_buffer, 201, 204 + ref.height), 0u);
}

TEST_P(Video, HoldLastKeepsTheLastFrameAndLoopingStartsAgain)
{
    ASSERT_TRUE(start_video("misc/copyright.bik", 0, 0, 0, false, false));
    // Each call draws one frame, and the clip has 30. The ten calls past the end must neither
    // start it again nor move the counter beyond 31.
    for (int i = 0; i < 40; ++i) play_video(false, true, true);
    EXPECT_EQ(video_next_frame, 31); // 30 frames, then held
    uint64_t held = hash(back_buffer);
    play_video(false, true, true);
    EXPECT_EQ(hash(back_buffer), held);
    EXPECT_TRUE(video_playing());
    close_video();

    ASSERT_TRUE(start_video("misc/copyright.bik", 0, 0, 0, false, false));
    // Without holding, the 30th call draws the last frame and sets the counter back: 2 after the
    // first call, 30 after the 29th, then 1 where holding would leave 31.
    for (int i = 0; i < 30; ++i) play_video(false, true, false);
    EXPECT_EQ(video_next_frame, 1); // starts again from the first frame
    EXPECT_TRUE(video_playing());
}

TEST_P(Video, FullWidthPlaysToTheEndStretched)
{
    // The position of 100, 100 is given on purpose: a full-width video ignores it and starts at
    // row 40.
    ASSERT_TRUE(start_video("misc/planet_destroyed.bik", 1, 100, 100, false, false));
    EXPECT_EQ(video_y, 40);
    EXPECT_EQ(video_screen_height, 440); // the picture's height doubled without direct copy
    // With the first argument set, the call plays the whole clip before it returns, so nothing is
    // playing afterwards.
    play_video(true, false, false);
    EXPECT_FALSE(video_playing());
    bool top_clear = true, picture = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 640; ++x) top_clear &= pixel(primary_surface, x, y) == 0;
    for (int x = 0; x < 640; ++x) picture |= pixel(primary_surface, x, 300) != 0;
    EXPECT_TRUE(top_clear);
    EXPECT_TRUE(picture);
    close_video();
    // The clip's tone went through the mixer.
    std::vector<int16_t> out = engine.take();
    int loud = 0;
    for (int16_t v : out) loud += std::abs(v) > 1000;
    EXPECT_GT(loud, 10000);
}

TEST_P(Video, DirectCopyOnlyUntilAnotherVideoOpens)
{
    // This word in the set-up asks for direct copy. Its case does not matter, as the scaling test
    // gets the same from "High".
    std::strcpy(setup_config.video_word, "HIGH");
    ASSERT_TRUE(start_video("misc/copyright.bik", 1, 0, 0, false, false));
    EXPECT_EQ(video_direct_copy, 1);
    // A direct copy goes straight to the screen, so there is no surface in between to stretch
    // from.
    EXPECT_EQ(video_surface, nullptr);
    play_video(false, true, false);
    EXPECT_GE(match(primary_surface, 0, 40, reference_first_frame()), 0.99);
    close_video();
    platform::make_directories("anim/msg");
    copy_tree("anim/misc", "anim/msg");
    ASSERT_TRUE(start_video("msg/copyright.bik", 0, 0, 0, false, false)); // the name still says copyright
    EXPECT_EQ(video_direct_copy, 1);
    close_video();
    std::rename("anim/msg/copyright.bik", "anim/msg/talk.bik");
    ASSERT_TRUE(start_video("msg/talk.bik", 0, 0, 0, false, false));
    EXPECT_EQ(video_direct_copy, 0);
    close_video();
    // Even the opening video cannot turn it back on. It now goes through its own surface, and only
    // a reset of the player's state restores the first behaviour.
    ASSERT_TRUE(start_video("misc/copyright.bik", 1, 0, 0, false, false));
    EXPECT_EQ(video_direct_copy, 0); // for the rest of the run
    EXPECT_NE(video_surface, nullptr);
}

TEST_P(Video, MissingOrBrokenFilesAreSkipped)
{
    EXPECT_FALSE(start_video("nothing.bik", 1, 0, 0, false, false));
    platform::make_directories("anim/folder.bik");
    EXPECT_FALSE(start_video("folder.bik", 1, 0, 0, false, false)); // not a regular file
    // The file begins like a real clip but holds no video. The return value tells whether a file
    // was found, so this gives true with nothing playing, while a missing name or a folder gives
    // false.
    write_file("anim/broken.bik", "BIKi this is not a video at all");
    EXPECT_TRUE(start_video("broken.bik", 1, 0, 0, false, false));
    EXPECT_FALSE(video_playing());
    play_video(true, false, false); // returns at once
    close_video();
}

TEST_P(Video, EscapeStopsThePumpingLoop)
{
    ASSERT_TRUE(start_video("misc/copyright.bik", 0, 0, 0, false, false));
    request_video_stop();
    // The request takes effect at once, without another play_video call to notice it.
    EXPECT_FALSE(video_playing());
    EXPECT_FALSE(video_wants_key_ring_cleared());
}

TEST_P(Video, BoxedFrameIsShownByTheFlipAndLeavesThePrimaryAlone)
{
    ASSERT_TRUE(start_video("messages/envoy_talk.bik", 0, 201, 204, false, false));
    // The low byte names the pixel layout the decoder writes, which must match the surface: 2 for
    // 32 bits, 4 for 5-6-5 and 3 for 5-5-5. The higher bits are masked off and not checked.
    EXPECT_EQ(video_copy_flags & 0xFF, GetParam() == 32 ? 2 : GetParam() == 16 ? 4 : 3);
    play_video(false, true, false);
    EXPECT_TRUE(blank(primary_surface)); // shown only by the flip
    flip_screen();
    EXPECT_GE(match(primary_surface, 201, 204, reference_first_frame("messages/envoy_talk.bik")), 0.99);
}

TEST_P(Video, FullWidthStretchedFrameAgreesWithTheDecoder)
{
    ASSERT_TRUE(start_video("misc/planet_destroyed.bik", 1, 0, 0, false, false));
    ASSERT_NE(video_surface, nullptr);
    EXPECT_EQ(video_surface->format, back_buffer->format);
    play_video(false, true, false);
    // Its rows doubled, the picture fills the screen from row 40 to the bottom.
    const Picture ref = reference_first_frame("misc/planet_destroyed.bik");
    EXPECT_EQ(40 + 2 * ref.height, 480);
    // The two calls read the first and the second copy of each doubled row, so a row left black or
    // shifted by one shows up in one of them.
    EXPECT_GE(match(primary_surface, 0, 40, ref, 1, 2), 0.99);
    EXPECT_GE(match(primary_surface, 0, 41, ref, 1, 2), 0.99);
    EXPECT_TRUE(blank(back_buffer)); // the back buffer is not touched
}

// The names returned here become part of the test names, where googletest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, Video, ::testing::Values(16, 15, 32), [](const ::testing::TestParamInfo<int>& p) {
    return p.param == 32 ? std::string("Bits32") : p.param == 16 ? std::string("Rgb565") : std::string("Rgb555");
});

// A full-width video at each display size a set-up file may name: from row (H - 1) * 40 / 479
// over (H - 1) * h / 479 rows (h its height, doubled unless the opening video is copied
// directly) across the whole width, each screen pixel the video's pixel the scaling puts there.
// The sample's full-width videos reach the screen's bottom edge.
TEST(VideoScaling, FullWidthVideosFillTheScreenBelowTheTopBarAtEveryDisplaySize)
{
    const struct {
        int width, height;
    } sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
    const struct {
        const char* video;
        bool direct;
    } videos[] = {{"misc/copyright.bik", true},
                  {"misc/planet_destroyed.bik", false},
                  {"misc/end_gameover.bik", false},
                  {"intro_human.bik", false}};
    VideoSample sample;
    for (const auto& size : sizes)
        for (const auto& clip : videos) {
            SCOPED_TRACE(std::string(clip.video) + " on " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            const int W = size.width, H = size.height;
            TestDisplay display{W, H, 32};
            ASSERT_TRUE(display.ok);
            setup_config = SetupConfig{};
            setup_config.width = W;
            setup_config.height = H;
            setup_config.bits_per_pixel = 32;
            // Set for every clip, although only the opening video may use it; the others must come
            // out as not direct because of their names.
            std::strcpy(setup_config.video_word, "High"); // the sample's set-up file
            // Needed on every pass: the clip before may have switched direct copy off, and the
            // opening video would then no longer get it at the next size.
            reset_video_for_tests();
            const VideoSample::Picture ref = sample.reference_first_frame(clip.video);
            ASSERT_GT(ref.width, 0);
            ASSERT_TRUE(start_video(clip.video, 1, 0, 0, false, false));
            EXPECT_EQ(video_direct_copy, clip.direct ? 1 : 0);
            // Integer division drops the fraction. At 800x600 the top is 599 * 40 / 479 = 50 and
            // the rows 599 * 440 / 479 = 550, together 600; at 1024x768 they are 64 and 704,
            // together 768.
            const int top = (H - 1) * 40 / 479, rows = (H - 1) * (clip.direct ? ref.height : 2 * ref.height) / 479;
            EXPECT_EQ(video_y, top);
            EXPECT_EQ(video_screen_height, rows);
            EXPECT_EQ(top + rows, H) << "the picture reaches the bottom edge";
            play_video(false, true, false);
            int above = 0, good = 0, checked = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; x += 3) {
                    const uint32_t got = VideoSample::pixel(primary_surface, x, y);
                    if (y < top) {
                        above += got != 0;
                        continue;
                    }
                    // Keeps the row looked up below inside the reference, even when the check of
                    // the bottom edge has failed, since that check does not end the test.
                    if (y >= top + rows) continue;
                    // Maps a screen pixel back to the video, rounding down. At 1024x768, x = 512
                    // gives column 512 * 640 / 1024 = 320, and row 416 of a doubled clip gives 352
                    // * 220 / 704 = 110.
                    const uint32_t want = ref.at(x * ref.width / W, (y - top) * ref.height / rows);
                    bool ok = true;
                    for (int c = 0; c < 24; c += 8) ok &= std::abs(int(got >> c & 255) - int(want >> c & 255)) <= 3;
                    good += ok;
                    ++checked;
                }
            EXPECT_EQ(above, 0) << "the rows above the picture stay black";
            EXPECT_GE(good, checked * 99 / 100) << good << " of " << checked << " pixels";
            // The display is destroyed at the end of this pass, so the video must be closed before
            // that.
            reset_video_for_tests();
        }
    setup_config = SetupConfig{};
}

TEST(VideoHeadless, WithoutADisplayTheVideoIsSkipped)
{
    TempDir dir;
    copy_tree(std::string(OT2_SAMPLE_DIR) + "/anim", dir.file("anim"));
    reset_video_for_tests();
    // A precondition more than a result: a display left by an earlier test would make the rest
    // meaningless.
    ASSERT_EQ(back_buffer, nullptr);
    // As with a broken file, the answer is true because the file is there, yet nothing plays.
    // Callers therefore need no special case for running without a display, in either the
    // full-width or the boxed path.
    EXPECT_TRUE(start_video("misc/copyright.bik", 1, 0, 0, false, false));
    EXPECT_FALSE(video_playing());
    play_video(true, false, false); // returns at once
    EXPECT_TRUE(start_video("misc/copyright.bik", 0, 201, 204, false, false));
    EXPECT_FALSE(video_playing());
    play_video(false, true, false);
    close_video();
}

} // namespace
