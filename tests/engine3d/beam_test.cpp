// Beam effects: set-up and its refusals, the wander of the inner points, flicker and dark
// frames, the life count, the scrolling texture offset, scaling, moving ends, and the ribbon
// and flare drawn through the software device.
#include "engine_display.h"
#include "engine3d/beams.h"
#include "test_support.h"

#include "platform/crt_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Checks beam effects through their public fields and through the pixels they leave. The first
// group of tests needs no display: it sets a beam up, calls update_beam once per frame and
// compares points, colours and offsets with the rules set-up laid down. The second group opens the
// software display, draws updated beams, then counts recorded draw calls or reads the back buffer.
// Both groups share the C random generator, seeded where the course of a run matters, and the
// global beam textures, which each fixture forgets in its TearDown.
BeamPoint at(float x, float y, float z) { return BeamPoint{x, y, z, 0x12345678u}; }

float distance(const BeamPoint& a, const BeamPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The planet surface's lightning, as the ground battle sets it up.
bool lightning(BeamEffect& b, int count = 12, int dark = 15, int life = 20, float scroll = -0.05f, int subdivisions = 4,
               bool flare = true)
{
    // These fixed arguments give the numbers the tests rely on: width 10 and brightness 1, then
    // 0.6, which times the width makes the amplitude of 6. The 1 before the ends is the texture
    // style. The ends lie 600 apart on the x axis, so a sideways displacement shows in y and z
    // alone.
    return b.setup_beam(count, 10, 1, 0.6f, subdivisions, flare, 3, scroll, dark, life, 1, at(-300, 0, 0),
                        at(300, 0, 0));
}

// Leaves the texture cache as the test found it.
class Beam : public ::testing::Test {
protected:
    void TearDown() override { render_scene::forget_beam_textures(); }
};

} // namespace

TEST_F(Beam, SetUpPlacesInnerPointsAroundTheLineAndRefusesBadCounts)
{
    platform::crt_srand(7);
    // A beam needs its two ends, so any count below 2 is refused and leaves the effect empty.
    for (int count : {-1, 0, 1}) {
        BeamEffect b;
        EXPECT_FALSE(lightning(b, count)) << count;
        EXPECT_EQ(b.count, 0);
        EXPECT_TRUE(b.points.empty());
    }
    BeamEffect b;
    ASSERT_TRUE(lightning(b, 12));
    ASSERT_EQ(b.points.size(), 12u);
    EXPECT_FLOAT_EQ(b.amplitude, 6);
    // at() gives both ends the colour 0x12345678, so finding half-transparent white here proves
    // that set-up writes its own colour.
    for (const BeamPoint* p : {&b.points[0], &b.points[11], &b.base_points[0], &b.base_points[11]})
        EXPECT_EQ(p->colour, 0x80FFFFFFu) << "the given colours are not kept";
    EXPECT_FLOAT_EQ(b.points[0].x, -300);
    EXPECT_FLOAT_EQ(b.points[11].x, 300);
    // The divisor is the count, not the number of gaps, so the spacing is uneven at the far end:
    // with 12 points the bases run from -250 to 200 in steps of 50, and the last gap, from 200 to
    // 300, is 100.
    for (int i = 1; i <= 10; ++i) {
        const BeamPoint& base = b.base_points[size_t(i)];
        const BeamPoint& p = b.points[size_t(i)];
        EXPECT_FLOAT_EQ(base.x, -300 + 600.0f * float(i) / 12) << "at i / count of the way";
        EXPECT_NEAR(distance(p, base), 6, 1e-4f) << "one amplitude off the line";
        EXPECT_NEAR(p.x, base.x, 1e-4f) << "perpendicular to the beam";
        EXPECT_EQ(p.colour, 0x80FFFFFFu);
        const BeamPoint& v = b.velocities[size_t(i)];
        // The amplitude of 6 divided by 6 gives a speed of one unit per update.
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1, 1e-4f) << "amplitude / 6";
        EXPECT_NEAR(v.x, 0, 1e-4f);
    }
    // A second set-up changes nothing.
    const std::vector<BeamPoint> before = b.points;
    // The arguments differ from the first set-up, so a partial overwrite would show in the count,
    // the width or the points.
    EXPECT_FALSE(b.setup_beam(5, 1, 1, 1, 0, false, 1, 0, 0, 5, 2, at(0, 0, 0), at(1, 1, 1)));
    EXPECT_EQ(b.count, 12);
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(std::memcmp(before.data(), b.points.data(), before.size() * sizeof(BeamPoint)), 0);

    // Two points: just the ends.
    BeamEffect two;
    // Two is the smallest count accepted; there are no inner points to displace.
    ASSERT_TRUE(lightning(two, 2));
    EXPECT_EQ(two.points.size(), 2u);
    EXPECT_FLOAT_EQ(two.points[1].x, 300);
}

TEST_F(Beam, LifeEndsOnItsLastUpdate)
{
    BeamEffect b;
    lightning(b, 12, 15, 20);
    for (int i = 1; i <= 19; ++i) EXPECT_FALSE(b.update_beam()) << i;
    EXPECT_TRUE(b.update_beam()) << "the twentieth";
    // A life of zero or less means endless. The 300 updates go far beyond the 20 that ended the
    // beam above.
    for (int life : {-1, 0}) {
        BeamEffect forever;
        lightning(forever, 12, 15, life);
        for (int i = 0; i < 300; ++i) ASSERT_FALSE(forever.update_beam()) << life << " update " << i;
    }
    // An effect that was not set up also answers false, so that answer alone does not tell a
    // living beam from an empty one.
    BeamEffect idle;
    EXPECT_FALSE(idle.update_beam()) << "not set up";
}

TEST_F(Beam, DarkFramesAndFlicker)
{
    platform::crt_srand(3);
    BeamEffect dark;
    // The dark chance is a percentage: 100 blackens the beam on each update, and 0 leaves the
    // flicker of the grey level alone.
    lightning(dark, 12, 100);
    BeamEffect lit;
    lightning(lit, 12, 0);
    BeamEffect dim;
    // Set up directly because lightning() fixes the brightness at 1; here it is 0.5, and 3 for the
    // next beam.
    dim.setup_beam(12, 10, 0.5f, 0.6f, 4, true, 3, -0.05f, 0, 20, 1, at(-300, 0, 0), at(300, 0, 0));
    BeamEffect bright;
    bright.setup_beam(12, 10, 3, 0.6f, 4, true, 3, -0.05f, 0, 20, 1, at(-300, 0, 0), at(300, 0, 0));
    // The life of 20 runs out during these fifty updates. The return values are ignored, and the
    // colour ranges must hold on the later frames too.
    for (int frame = 0; frame < 50; ++frame) {
        dark.update_beam();
        lit.update_beam();
        dim.update_beam();
        bright.update_beam();
        for (size_t i = 0; i < 12; ++i) {
            ASSERT_EQ(dark.points[i].colour, 0x80000000u) << "dark chance 100: always black";
            const uint32_t c = lit.points[i].colour, g = c & 255;
            // Red, green and blue carry the same level under a constant alpha of 0x80: a level of
            // 0x90 gives 0x80909090.
            ASSERT_EQ(c, 0x80000000u | g * 0x010101u);
            ASSERT_GE(g, 128u) << "dark chance 0: never dark";
            const uint32_t h = dim.points[i].colour & 255;
            // Half of the full-brightness range 128 to 255 is 64 to 127.5, cut down to 127.
            ASSERT_GE(h, 64u);
            ASSERT_LE(h, 127u) << "grey times the brightness";
        }
        EXPECT_EQ(lit.points[0].colour, lit.points[11].colour) << "both ends alike";
        // Even the lowest grey, 128, times 3 is 384, so the clamp to 255 applies whatever level
        // was drawn.
        EXPECT_EQ(bright.points[5].colour, 0x80FFFFFFu) << "a brightness above 1 saturates at white";
        EXPECT_GE(lit.flare_size, 40);
        EXPECT_LE(lit.flare_size, 59.8f);
    }
}

TEST_F(Beam, TextureOffsetWrapsWithinOneEitherWay)
{
    // Whole steps are taken off only while the offset lies beyond 1 in either direction, so
    // exactly 1 or -1 stays. With 2.5 per update: 2.5 becomes 0.5, then 3.0 becomes 1.0, then 3.5
    // becomes 0.5. The sign of the scroll is kept.
    const struct {
        float scroll;
        std::vector<float> offsets;
    } cases[] = {
        {-0.3f, {-0.3f, -0.6f, -0.9f, -0.2f, -0.5f}},
        {0.7f, {0.7f, 0.4f, 0.1f, 0.8f}},
        {2.5f, {0.5f, 1.0f, 0.5f}}, // more than one step back per update
        {-2.25f, {-0.25f, -0.5f, -0.75f, -1.0f, -0.25f}},
    };
    for (const auto& c : cases) {
        BeamEffect b;
        lightning(b, 4, 0, -1, c.scroll);
        for (size_t k = 0; k < c.offsets.size(); ++k) {
            b.update_beam();
            EXPECT_NEAR(b.texture_offset, c.offsets[k], 1e-5f) << c.scroll << " update " << k + 1;
        }
    }
}

TEST_F(Beam, InnerPointsWanderButArePulledBack)
{
    platform::crt_srand(11);
    BeamEffect b;
    // An endless life lets the beam run for all 600 updates, and no dark frames are wanted here.
    lightning(b, 12, 0, -1);
    const std::vector<BeamPoint> start = b.points;
    bool moved = false;
    for (int frame = 0; frame < 600; ++frame) {
        b.update_beam();
        for (int i = 1; i <= 10; ++i) {
            const float d = distance(b.points[size_t(i)], b.base_points[size_t(i)]);
            // The limit is twice the amplitude of 6 plus 1, the speed set-up gives a point, with a
            // little room for rounding.
            ASSERT_LE(d, 2 * 6 + 1 + 1e-3f) << "frame " << frame << " point " << i;
            // A beam that never moved would stay 6 from its base and pass the limit above, so
            // movement is checked separately.
            moved |= distance(b.points[size_t(i)], start[size_t(i)]) > 1;
        }
    }
    EXPECT_TRUE(moved);
}

TEST_F(Beam, ScalingAndMovingTheEnds)
{
    BeamEffect b;
    lightning(b);
    b.update_beam();
    // Taken after an update, so that the flare size and the points being compared are those of a
    // running beam.
    const BeamEffect copy = b;
    // Scaling multiplies the coordinates themselves: the end at x 300 goes to 600, while its base
    // point keeps its x.
    b.scale_beam(2);
    EXPECT_FLOAT_EQ(b.width, 20);
    EXPECT_FLOAT_EQ(b.flare_size, copy.flare_size * 2);
    EXPECT_FLOAT_EQ(b.amplitude, copy.amplitude) << "amplitude kept";
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(b.points[i].x, copy.points[i].x * 2);
        EXPECT_FLOAT_EQ(b.points[i].z, copy.points[i].z * 2);
        EXPECT_FLOAT_EQ(b.base_points[i].x, copy.base_points[i].x) << "base points kept";
    }

    BeamEffect m;
    lightning(m);
    const std::vector<BeamPoint> inner = m.points;
    m.set_beam_endpoints(at(0, 100, 0), at(1200, 100, 0));
    EXPECT_FLOAT_EQ(m.points[0].y, 100);
    EXPECT_FLOAT_EQ(m.points[11].x, 1200);
    EXPECT_EQ(m.points[11].colour, 0x80FFFFFFu);
    // The base points are laid out anew by the i / count rule: 1200 * 6 / 12 is 600.
    EXPECT_FLOAT_EQ(m.base_points[6].x, 600);
    EXPECT_FLOAT_EQ(m.base_points[6].y, 100);
    EXPECT_FLOAT_EQ(m.points[6].x, inner[6].x) << "inner points stay until updates pull them";
    // The direction is the whole vector from start to end, not a unit vector.
    EXPECT_FLOAT_EQ(m.direction.x, 1200);
}

namespace {

// Beams drawn through the software device on a black display, the camera 2000 units in
// front of the origin.
class BeamDraw : public ::testing::Test {
protected:
    // As a member it exists before SetUp copies the textures and lasts until TearDown has released
    // the display.
    ot2test::TempDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(render_scene::open_engine_display());
        // The camera lives in globals that take effect through apply_camera, so they are all
        // filled in first.
        near_distance = 25;
        camera_focus[0] = camera_focus[1] = camera_focus[2] = 0;
        camera_eye[0] = camera_eye[1] = 0, camera_eye[2] = 2000;
        camera_angles[0] = camera_angles[1] = camera_angles[2] = 0;
        apply_camera();
        set_view_volume();
        clear();
    }
    void TearDown() override
    {
        // The recorders are locals of the test bodies and are gone by now, so the device must not
        // keep a pointer to one. The check covers a SetUp that stopped before there was a device.
        if (d3d_device) d3d_device->set_recorder(nullptr);
        end_scene();
        render_scene::forget_beam_textures();
        release_display_objects(1);
    }
    static void clear()
    {
        fill_rect_wrapper(0, 0, 640, 480, 0, 1);
        // The fill above blackens the colours; this resets the depth to 1, the farthest value, so
        // nothing hides the beam.
        d3d_device->clear(platform::D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
    }
    static int lit_pixels()
    {
        int n = 0;
        for (uint32_t p : render_scene::back_buffer_pixels()) n += p != 0;
        return n;
    }
    static void keep(const char* name)
    {
        // Pictures are written only when the environment variable names a folder; no test result
        // depends on them.
        if (const char* folder = std::getenv("OT2_RENDER_BMP"))
            render_scene::save_bmp(std::string(folder) + "/" + name);
    }
};

} // namespace

TEST_F(BeamDraw, RibbonAndFlareLightTheBeamsPath)
{
    platform::crt_srand(5);
    BeamEffect b;
    lightning(b, 12, 0, -1);
    ASSERT_NE(beam_strip_texture, nullptr);
    b.update_beam();
    platform::RasterRecorder recorder;
    // The recorder is attached around draw_beam alone, so the count below holds no other drawing.
    d3d_device->set_recorder(&recorder);
    b.draw_beam();
    d3d_device->set_recorder(nullptr);
    int draws = 0;
    for (const auto& c : recorder.calls) draws += c.kind == platform::RasterCall::DRAW_INDEXED;
    EXPECT_EQ(draws, 2) << "ribbon and flare";
    const std::vector<uint32_t> px = render_scene::back_buffer_pixels();
    // The ribbon runs across the middle; the flare sits at the right end; the corners stay black.
    int along = 0;
    // Samples the 16 columns from 240 to 390 and counts each at most once. The 20 rows either side
    // of the centre leave room for the wander: 13 units are about 4 pixels at scale 0.3.
    for (int x = 240; x < 400; x += 10)
        for (int y = 220; y < 260; ++y)
            if (px[size_t(y) * 640 + size_t(x)] != 0) {
                ++along;
                break;
            }
    EXPECT_EQ(along, 16) << "every sampled column of the ribbon lit";
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[size_t(479) * 640 + 639], 0u);
    // The end at x 300 lands 90 pixels right of the centre column 320, on the middle row.
    EXPECT_NE(px[size_t(240) * 640 + 320 + 90], 0u) << "flare at the end (x 300 at scale 0.3)";
    keep("beam.bmp");
}

TEST_F(BeamDraw, DarkBeamDrawsNothingAndAFlareBehindTheEyeIsSkipped)
{
    BeamEffect dark;
    // The flare is switched off so that the ribbon alone is judged.
    lightning(dark, 12, 100, -1, -0.05f, 4, false);
    dark.update_beam();
    dark.draw_beam();
    EXPECT_EQ(lit_pixels(), 0) << "black is invisible when added";

    BeamEffect behind;
    // The beam runs from the origin to z 2500 while the eye is at 2000, so the end that carries
    // the flare lies 500 behind it.
    behind.setup_beam(6, 10, 1, 0.6f, 0, true, 3, 0, 0, -1, 2, at(0, 0, 0), at(0, 0, 2500));
    behind.update_beam();
    platform::RasterRecorder recorder;
    d3d_device->set_recorder(&recorder);
    behind.draw_beam();
    d3d_device->set_recorder(nullptr);
    int draws = 0;
    for (const auto& c : recorder.calls) draws += c.kind == platform::RasterCall::DRAW_INDEXED;
    EXPECT_EQ(draws, 1) << "the ribbon only";
    // The dark beam before this one used style 1, so the shared pointer must have been switched
    // since.
    EXPECT_EQ(beam_strip_texture, beam_strip_texture_2) << "style 2 picks the second pair";
}

TEST_F(BeamDraw, TexturesSurviveEmptyingTheCache)
{
    BeamEffect b;
    lightning(b);
    auto cached = [](const char* name) {
        int n = 0;
        for (const auto& e : texture_cache) n += strcasecmp(e.path, name) == 0;
        return n;
    };
    // Setting up one beam of style 1 loads the strips of both styles.
    EXPECT_EQ(cached("textures/spacewar/villam.bmp"), 1);
    EXPECT_EQ(cached("textures/spacewar/villam2.bmp"), 1);
    // Emptying the cache must bring the beam textures back at once: two strips and one flare, with
    // the current strip pointer aimed at the reloaded texture of style 1.
    free_all_textures();
    EXPECT_EQ(cached("textures/spacewar/villam.bmp"), 1);
    EXPECT_EQ(cached("textures/spacewar/flare.bmp"), 1);
    EXPECT_EQ(texture_cache.size(), 3u) << "the flare shared by both pairs";
    EXPECT_EQ(beam_strip_texture, beam_strip_texture_1);
    EXPECT_STREQ(texture_folder, "textures/") << "folder put back";
}

TEST_F(BeamDraw, BeamScene)
{
    // Three beams of both styles, smoothed and not, seen from nearer; kept as a picture when asked.
    camera_eye[2] = 900;
    // SetUp has already applied a distance of 2000, so the nearer eye needs a second call to
    // count.
    apply_camera();
    platform::crt_srand(9);
    BeamEffect beams[3];
    lightning(beams[0], 12, 0, -1);
    // The fourth argument is relative to the width, so 10 / 3 at width 6 gives an amplitude of 20,
    // and 5 / 3 at width 8 below gives about 13.3.
    beams[1].setup_beam(10, 6, 0.8f, 10.0f / 3, 3, true, 3, -0.05f, 0, -1, 2, at(-500, -250, 0), at(250, 300, -400));
    beams[2].setup_beam(12, 8, 1, 5.0f / 3, 0, false, 3, -0.05f, 0, -1, 1, at(-400, 300, 200), at(500, 150, -200));
    for (int frame = 0; frame < 5; ++frame)
        for (BeamEffect& b : beams) b.update_beam();
    for (BeamEffect& b : beams) b.draw_beam();
    // A loose lower limit: it shows that a good part of the scene was drawn without fixing the
    // exact picture.
    EXPECT_GT(lit_pixels(), 3000);
    keep("beams.bmp");
}
