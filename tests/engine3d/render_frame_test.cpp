// Whole frames of a fixed scene through the software device: the frame hash, what the
// scene puts on screen, the pick through the drawn triangles.
#include "render_scene.h"
#include "../display/display_support.h"
#include "base/switches.h"
#include "platform/clock.h"
#include "base/screen_state.h"
#include "platform/raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

class RenderFrame : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    render_scene::Scene scene;
    bool ok = false;
    void SetUp() override
    {
        ok = set_display_mode(640, 480, 32);
        ASSERT_TRUE(ok);
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        create_root_scene();
        render_scene::build(scene, 4, 16, 10);
    }
    void TearDown() override
    {
        end_scene();
        free_model_cache();
        release_display_objects(1);
    }
    // Keeps a picture of the frame when OT2_RENDER_BMP names a folder (for looking at it).
    static void keep(const char* name)
    {
        if (const char* folder = std::getenv("OT2_RENDER_BMP"))
            render_scene::save_bmp(std::string(folder) + "/" + name);
    }
};

} // namespace

TEST_F(RenderFrame, DrawsTheScene)
{
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    keep("scene.bmp");
    EXPECT_EQ(scene.callback_runs, 1);
    EXPECT_GT(frame_stats.meshes_drawn, 0);
}

namespace {

// A scene of one cube at a view position, drawn with a recording device.
class OneCube : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    BoxHandle cube;
    platform::RasterRecorder recorder;
    void SetUp() override
    {
        ASSERT_TRUE(set_display_mode(640, 480, 32));
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        create_root_scene();
        render_scene::write_textures();
        render_scene::write_models(8, 6);
        set_model_folder("vector/");
        set_texture_folder("textures/");
        purge_model_cache();
        reset_root_scene();
        add_model_sized(load_model_by_name("cube.xvb", 0), scene_layer, 0.2f, cube);
        near_distance = 25;
        camera_focus[0] = camera_focus[1] = camera_focus[2] = 0;
        camera_eye[0] = camera_eye[1] = 0, camera_eye[2] = 2000;
        camera_angles[0] = camera_angles[1] = camera_angles[2] = 0;
    }
    void TearDown() override
    {
        if (d3d_device) d3d_device->set_recorder(nullptr);
        end_scene();
        free_model_cache();
        release_display_objects(1);
    }
    std::vector<platform::RasterCall> frame()
    {
        recorder.calls.clear();
        d3d_device->set_recorder(&recorder);
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
        d3d_device->set_recorder(nullptr);
        return recorder.calls;
    }
    // The mesh draws: triangle lists of the mesh format after the depth reset (which ends by
    // setting the depth function back).
    static std::vector<platform::RasterCall> mesh_draws(const std::vector<platform::RasterCall>& calls)
    {
        std::vector<platform::RasterCall> out;
        for (const auto& c : calls) {
            if (c.kind == platform::RasterCall::RENDER_STATE && c.a == platform::D3DRENDERSTATE_ZFUNC) out.clear();
            if (c.kind == platform::RasterCall::DRAW && c.b == platform::D3DFVF_TLVERTEX &&
                c.a == platform::D3DPT_TRIANGLELIST)
                out.push_back(c);
        }
        return out;
    }
    static float min_mesh_x(int count)
    {
        float m = 1e9f;
        const auto* v = reinterpret_cast<const TLVertex*>(mesh_vertex_buffer);
        for (int i = 0; i < count; ++i) m = std::min(m, v[i].sx);
        return m;
    }
};

} // namespace

TEST_F(OneCube, InsideTheViewIsDrawnUnclippedAcrossTheLeftPlaneClipped)
{
    set_box_rotation(cube, 0.4f, 0.5f, 0);
    auto draws = mesh_draws(frame());
    ASSERT_EQ(draws.size(), 1u) << "one material, one batch";
    EXPECT_EQ(draws[0].c, primitive_draw_flags_noclip) << "the unclipped variant's flags";
    EXPECT_EQ(draws[0].c, 0x1Cu);
    EXPECT_EQ(int(draws[0].count), last_mesh_vertex_count);
    EXPECT_EQ(draws[0].count, 3u * 6) << "three sides of the cube face the eye: six triangles";
    EXPECT_GT(min_mesh_x(last_mesh_vertex_count), 0);

    // Moved half out through the left edge: clipped at x = 0, pieces appended.
    set_box_position(cube, -1150, 0, 0); // its centre at x -25 on the screen
    draws = mesh_draws(frame());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].c, primitive_draw_flags);
    EXPECT_EQ(int(draws[0].count), last_mesh_vertex_count);
    EXPECT_GT(draws[0].count, 0u);
    // The left plane lies at pixel 0 before the render tests' centre correction moves it.
    EXPECT_NEAR(min_mesh_x(last_mesh_vertex_count), screen_center_offset_x, 0.01) << "nothing left of the left plane";

    // Wholly beyond the left plane: culled, nothing drawn.
    set_box_position(cube, -9000, 0, 0);
    EXPECT_TRUE(mesh_draws(frame()).empty());
}

// A box the sphere test passes by (0x10000, as the ground of the surface view) under a parent
// that crosses a view plane is clipped like any other, never drawn unclipped through the plane.
TEST_F(OneCube, AnUntestedBoxUnderACrossingParentIsClipped)
{
    XVBStruct* holder = create_container();
    BoxHandle holder_box, inner;
    add_model_sized(holder, scene_layer, 1.0f, holder_box);
    add_model_sized(load_model_by_name("cube.xvb", 0), holder, 0.2f, inner);
    // The flag on the model's own boxes, as the ground's sub-boxes carry it.
    BoxHandle part;
    for (int k = 0; get_sub_handle(inner, part, k); ++k) set_box_flags(part, 0x10000);
    hide_box(cube);
    set_box_rotation(inner, 0.4f, 0.5f, 0);
    set_box_position(holder_box, -1150, 0, 0); // the cube half out through the left edge
    auto draws = mesh_draws(frame());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].c, primitive_draw_flags) << "the clipped variant's flags";
    EXPECT_NEAR(min_mesh_x(last_mesh_vertex_count), screen_center_offset_x, 0.01) << "nothing left of the left plane";

    // Wholly inside the view the holder crosses no plane: drawn unclipped as before.
    set_box_position(holder_box, 0, 0, 0);
    draws = mesh_draws(frame());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].c, primitive_draw_flags_noclip);
}

TEST_F(OneCube, RenderStatesReachTheDeviceOnlyWhenTheyChange)
{
    frame();
    const auto calls = frame();
    std::map<uint32_t, uint32_t> last;
    int states = 0;
    for (const auto& c : calls) {
        if (c.kind != platform::RasterCall::RENDER_STATE || c.a == platform::D3DRENDERSTATE_ZFUNC) continue;
        ++states;
        auto it = last.find(c.a);
        if (it != last.end()) {
            EXPECT_NE(it->second, c.c) << "state " << c.a << " sent twice with " << c.c;
        }
        last[c.a] = c.c;
    }
    EXPECT_LT(states, 20) << "a second frame of the same scene changes few states";
}

TEST_F(OneCube, PickFindsTheNearerTriangleAndEmptySpaceGivesTheSentinel)
{
    set_box_flags(cube, 0x80);
    const float centre[3] = {320, 240, 0};
    PickResult r{};
    render_3d_scene(-1, nullptr, centre, &r, 0);
    ASSERT_NE(r.mesh, nullptr) << "the cube is under the centre";
    // The cube of half size 0.2 * 1024 at the origin, seen from +z: its near side. The
    // camera frame is the view plus the eye offset, so at the pivot it is the world again.
    EXPECT_NEAR(r.world[2], 0.2f * 1024, 0.5f);
    EXPECT_NEAR(r.world[0], 0, 0.5f);
    EXPECT_NEAR(r.camera[2], 0.2f * 1024, 0.5f);

    const float corner[3] = {5, 5, 0};
    render_3d_scene(-1, nullptr, corner, &r, 0);
    EXPECT_EQ(r.world[0], PICK_NOTHING);
    EXPECT_EQ(r.camera[2], -1e13f);
    EXPECT_EQ(r.mesh, nullptr);

    // Two triangles over one pixel, the far one first: the nearer wins with its index.
    camera_position = {0, 0, 0};
    view_matrix = matrix_identity();
    view_offset = {0, 0, 0};
    pick_probe = PickProbe{};
    pick_probe.x = 320, pick_probe.y = 240;
    auto tri = [](float z) {
        const float sz = 1 + near_distance / z;
        std::vector<TLVertex> t = {
            {300, 200, sz, 1 - sz, 0, 0, 0, 0}, {360, 220, sz, 1 - sz, 0, 0, 0, 0}, {310, 280, sz, 1 - sz, 0, 0, 0, 0}};
        return t;
    };
    std::vector<TLVertex> both = tri(-800);
    for (const TLVertex& v : tri(-300)) both.push_back(v);
    XVOStruct* dummy = reinterpret_cast<XVOStruct*>(&both);
    pick_test_triangles(both.data(), 6, dummy);
    EXPECT_EQ(pick_probe.triangle, 1);
    EXPECT_NEAR(pick_probe.best.z, -300, 0.1);
    EXPECT_NEAR(pick_probe.world.z, -300, 0.1);
    EXPECT_NEAR(pick_probe.world.x, 0, 0.01);
}

// A change of any pixel of the fixed scene shows here (the picture: OT2_RENDER_BMP).
constexpr uint64_t FIXED_SCENE_HASH = 0x5f31e8fbc934b8e5ull;

TEST_F(RenderFrame, TheFrameIsTheSameEveryTime)
{
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    const uint64_t first = render_scene::frame_hash();
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(render_scene::frame_hash(), first);
    EXPECT_EQ(first, FIXED_SCENE_HASH) << std::hex << first;
}

// The frame's own choices: the clip flags follow whether the centre is the clip rectangle's
// middle, the sub-pixel correction lasts one frame only, and every camera mode but 0 looks at.
TEST_F(RenderFrame, FlagsCentreAndCameraModeFollowTheRequest)
{
    struct Case {
        const char* why;
        float centre_x, centre_y;
        int mode;
        float eye[3], focus[3];
        uint32_t flags;
    };
    const Case cases[] = {
        {"centre at the middle", 320, 240, 0, {0, 0, 3000}, {0, 0, 0}, 0x1C},
        {"centre a pixel right", 321, 240, 0, {0, 0, 3000}, {0, 0, 0}, 0x18},
        {"centre a pixel up", 320, 239, 0, {0, 0, 3000}, {0, 0, 0}, 0x18},
        {"look-at, mode 1", 320, 240, 1, {0, 0, 3000}, {0, 0, 0}, 0x1C},
        {"look-at, mode 2", 320, 240, 2, {0, 0, 3000}, {0, 0, 0}, 0x1C},
        {"look-at along x", 320, 240, 2, {3000, 0, 0}, {0, 0, 0}, 0x1C},
    };
    screen_center_offset_x = 0.01f, screen_center_offset_y = -0.01f;
    for (const Case& c : cases) {
        screen_center_x = c.centre_x, screen_center_y = c.centre_y;
        camera_angles[0] = 0.3f, camera_angles[1] = 0.2f, camera_angles[2] = 0.1f;
        for (int i = 0; i < 3; ++i) camera_eye[i] = c.eye[i], camera_focus[i] = c.focus[i];
        render_3d_scene(-1, nullptr, nullptr, nullptr, c.mode);
        EXPECT_EQ(primitive_draw_flags, c.flags) << c.why;
        EXPECT_EQ(primitive_draw_flags_noclip, 0x1Cu) << c.why;
        EXPECT_EQ(screen_center_x, c.centre_x) << c.why << ": the correction is undone after the frame";
        EXPECT_EQ(screen_center_y, c.centre_y) << c.why;
        if (c.mode == 0) {
            EXPECT_EQ(camera_position.z, c.focus[2]) << c.why << ": the Euler camera pivots on the focus";
            continue;
        }
        EXPECT_EQ(camera_position.x, c.eye[0]) << c.why << ": the look-at camera stands at the eye";
        EXPECT_EQ(camera_position.z, c.eye[2]) << c.why;
        EXPECT_EQ(view_offset.z, 0.0f) << c.why;
        const float toward[3] = {c.focus[0] - c.eye[0], c.focus[1] - c.eye[1], c.focus[2] - c.eye[2]};
        const float len = std::sqrt(toward[0] * toward[0] + toward[1] * toward[1] + toward[2] * toward[2]);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(view_matrix.m[2][j], -toward[j] / len, 1e-6) << c.why << ": the third row is backwards";
        if (c.eye[1] == 0 && c.eye[2] == 0) {
            for (int j = 0; j < 3; ++j) EXPECT_EQ(view_matrix.m[0][j], 0.0f) << c.why << ": no first row";
        }
    }
    screen_center_offset_x = screen_center_offset_y = 0;
    screen_center_x = 320, screen_center_y = 240;
}

// The black background: the device that needs it clears the whole back buffer, others only the
// clip rectangle. An inset frame leaves the statistics of the outer frame alone.
TEST_F(RenderFrame, BackgroundClearAndStatisticsFollowTheDeviceAndTheInset)
{
    struct Case {
        const char* why;
        uint8_t savage4, inset;
        uint32_t outside_clip; // low byte of a pixel left of the clip rectangle
        int counter_after;     // the debug counter, 7 before the frame
    };
    const Case cases[] = {
        {"other device", 0, 0, 0xFF, 0},
        {"SAVAGE4", 1, 0, 0x00, 0},
        {"other device, inset", 0, 1, 0xFF, 7},
    };
    write_font_picture(dir.file("screen/CHARSET.BMP"), [](int) { return 0xFFFFFFu; });
    cheat_mode = 1;
    for (const Case& c : cases) {
        clip_rect = ClipRect{0, 639, 0, 479};
        fill_rect_wrapper(0, 0, 640, 480, 2, 1);
        clip_rect = ClipRect{200, 639, 0, 479};
        screen_center_x = 420, screen_center_y = 240;
        device_is_savage4 = c.savage4;
        inset_view_active = c.inset;
        frame_stats.debug_counter = 7;
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(frame_stats.debug_counter, c.counter_after) << c.why;
        ASSERT_TRUE(lock_back_buffer());
        const uint32_t outside = read_screen_pixel(100, 300) & 255;
        unlock_back_buffer();
        EXPECT_EQ(outside, c.outside_clip) << c.why;
    }
    cheat_mode = 0, device_is_savage4 = 0, inset_view_active = 0;
    clip_rect = ClipRect{0, 639, 0, 479};
    screen_center_x = 320, screen_center_y = 240;
}

// The frame rate counts render calls over a second of the clock; the surface view renders twice
// a frame, so on its screen the rate shown is half the calls.
TEST_F(RenderFrame, TheSurfaceViewShowsHalfTheRenderCallsAsItsFrameRate)
{
    ot2test::ScopedEnv step("OT2_CLOCK_STEP_MS", "1");
    platform::reset_clock_for_tests();
    for (int screen : {0, 3}) {
        current_screen = screen;
        for (int frame = 0; frame < 250; ++frame) {
            render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
            platform::sleep_ms(10);
        }
        EXPECT_NEAR(frames_per_second, screen == 3 ? 50.0f : 100.0f, 1.0f) << "screen " << screen;
    }
    current_screen = 0;
    platform::reset_clock_for_tests();
}

// The raster workers split the rows between them: the frame is the same whatever their number.
TEST_F(RenderFrame, TheFrameIsTheSameWithAnyNumberOfRasterWorkers)
{
    std::vector<uint64_t> hashes;
    for (int threads : {1, 2, 8}) {
        TearDown();
        scene = render_scene::Scene{};
        platform::raster_set_thread_count(threads);
        SetUp();
        EXPECT_EQ(d3d_device->worker_count(), threads == 1 ? 0 : threads);
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
        hashes.push_back(render_scene::frame_hash());
    }
    platform::raster_set_thread_count(0);
    EXPECT_EQ(hashes[0], FIXED_SCENE_HASH) << std::hex << hashes[0];
    EXPECT_EQ(hashes[1], hashes[0]);
    EXPECT_EQ(hashes[2], hashes[0]);
}

TEST(RenderArena, GrowsPastItsFirstBlockAndKeepsPointers)
{
    arena_reset();
    auto* a = static_cast<uint8_t*>(arena_push(1000));
    a[999] = 7;
    auto* big = static_cast<uint8_t*>(arena_push(VERTEX_ARENA_SIZE)); // more than is left
    big[VERTEX_ARENA_SIZE - 1] = 9;
    EXPECT_EQ(a[999], 7) << "an earlier block does not move";
    EXPECT_GE(arena_block_count(), 2);
    arena_pop();
    arena_pop();
    EXPECT_EQ(arena_bytes_in_use(), 0u);
    auto* again = static_cast<uint8_t*>(arena_push(16));
    EXPECT_EQ(again, a) << "popped space is used again";
    arena_pop();
}

TEST_F(OneCube, AMeshLargerThanTheVertexBufferIsDrawnInBatches)
{
    render_scene::write_models(160, 80); // 25,600 faces; the near cap seen from close by is a third
    free_model_cache();
    purge_model_cache();
    reset_root_scene();
    BoxHandle ball;
    add_model_sized(load_model_by_name("ball.xvb", 0), scene_layer, 0.3f, ball);
    int total = 0, batches = 0;
    for (const auto& d : mesh_draws(frame())) {
        EXPECT_LE(int(d.count), MESH_VERTEX_RECORDS) << "a batch fits the buffer";
        EXPECT_EQ(d.count % 3, 0u);
        total += int(d.count), ++batches;
    }
    EXPECT_GT(batches, 1);
    EXPECT_GT(total, MESH_VERTEX_RECORDS) << "every face facing the eye is drawn";
    EXPECT_GT(total, 3 * 25600 * 3 / 10);
    EXPECT_LT(total, 3 * 25600 / 2) << "faces turned away from the eye are culled";
}

TEST_F(OneCube, ParticlesBehindTheNearPlaneAreNotMirrored)
{
    hide_box(cube);
    std::vector<ParticlePoint> points(2, ParticlePoint{});
    for (ParticlePoint& p : points) p.colour = 0x00FFFFFF, p.size = 50, p.fade = 1;
    points[0].z = 1900; // view z -100: in front of the near plane
    points[1].z = 2200; // view z +200: behind the eye
    TextureSet* sprite = load_texture_flags("dots.bmp", 0);
    ParticleList sprites{points.data(), sprite, nullptr, 0, 2, 100.0f};
    ParticleList dots{points.data(), nullptr, nullptr, 0, 2, 100.0f};
    BoxHandle holder;
    add_empty_box(scene_layer, holder);
    for (ParticleList* list : {&sprites, &dots}) {
        attach_box_particles(holder, list, 1);
        uint32_t drawn = 0;
        for (const auto& c : frame())
            if (c.kind == platform::RasterCall::DRAW_INDEXED ||
                (c.kind == platform::RasterCall::DRAW && c.b == (platform::D3DFVF_XYZRHW | platform::D3DFVF_DIFFUSE)))
                drawn += c.count;
        EXPECT_EQ(drawn, list == &sprites ? 6u : 3u) << "only the particle in front is drawn";
    }
}

TEST_F(OneCube, ParticleSystemDrawsItsVisibleParticlesInOneCallWithItsBlendMode)
{
    hide_box(cube);
    frame(); // the camera of the frame
    std::vector<Particle> store(7, Particle{{0, 0, 0}, 200, 100, 50, 0, 10.0f, 0, 0});
    store[1].position = {100, 0, 0};
    store[2].kind = 4;                  // not drawn here
    store[3].size = 0;                  // no size
    store[4].position = {0, 0, 2200};   // behind the eye
    store[5].position = {100000, 0, 0}; // far off the screen
    store[6].frame = 99;                // beyond the sheet: its last frame
    std::vector<Particle*> pointers;
    for (Particle& p : store) pointers.push_back(&p);
    pointers.insert(pointers.begin() + 2, nullptr);
    ParticleSystem system{pointers.data(), int32_t(pointers.size()), 0, load_texture_flags("dots.bmp", 0)};

    struct Case {
        int mode;
        uint32_t src, dst, zwrite;
    } cases[] = {
        {0, platform::D3DBLEND_ONE, platform::D3DBLEND_ONE, 0},
        {1, platform::D3DBLEND_ZERO, platform::D3DBLEND_INVSRCCOLOR, 0},
        {2, platform::D3DBLEND_SRCALPHA, platform::D3DBLEND_INVSRCALPHA, 1},
        {7, platform::D3DBLEND_SRCALPHA, platform::D3DBLEND_INVSRCALPHA, 1}, // unknown: left as they were
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        system.blend_mode = c.mode;
        recorder.calls.clear();
        d3d_device->set_recorder(&recorder);
        const int faces = frame_stats.other_faces;
        draw_particle_system(&system);
        d3d_device->set_recorder(nullptr);
        std::vector<platform::RasterCall> draws;
        for (const auto& call : recorder.calls)
            if (call.kind == platform::RasterCall::DRAW || call.kind == platform::RasterCall::DRAW_INDEXED)
                draws.push_back(call);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].kind, platform::RasterCall::DRAW_INDEXED);
        EXPECT_EQ(draws[0].count, 6u * 3) << "three particles are on the screen";
        EXPECT_EQ(frame_stats.other_faces - faces, 6);
        EXPECT_EQ(d3d_device->render_state(platform::D3DRENDERSTATE_SRCBLEND), c.src);
        EXPECT_EQ(d3d_device->render_state(platform::D3DRENDERSTATE_DESTBLEND), c.dst);
        EXPECT_EQ(d3d_device->render_state(platform::D3DRENDERSTATE_ZWRITEENABLE), c.zwrite);
        EXPECT_EQ(d3d_device->render_state(platform::D3DRENDERSTATE_ZENABLE), 1u);
        EXPECT_EQ(d3d_device->render_state(platform::D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
    }
    // Nothing to draw, or no system: no call.
    for (Particle* p : pointers)
        if (p) p->size = 0;
    recorder.calls.clear();
    d3d_device->set_recorder(&recorder);
    draw_particle_system(&system);
    draw_particle_system(nullptr);
    d3d_device->set_recorder(nullptr);
    for (const auto& call : recorder.calls) EXPECT_NE(call.kind, platform::RasterCall::DRAW_INDEXED);
}

// The ways of drawing a leaf mesh, by its box's flags: the shadowed variants (two passes, or
// one with the shadow map on the second stage), the floor variant, the inline face path and
// the wireframe path, each seen in the draws it sends.
TEST_F(OneCube, EachMeshPathSendsItsFormatFlagsAndPasses)
{
    const uint8_t dual_before = single_pass_dual_texture, shadows_before = shadows_enabled;
    TextureSet* const map_before = shadow_map_texture;
    shadow_map_texture = load_texture_flags("dots.bmp", 0);
    shadows_enabled = 1;
    using platform::RasterCall;
    constexpr uint32_t TRI = platform::D3DPT_TRIANGLELIST, LINE = platform::D3DPT_LINELIST;
    constexpr uint32_t FVF = platform::D3DFVF_TLVERTEX, FVF2 = 0x2C4;
    struct Draw {
        uint32_t type, fvf, flags, count; // count 0: any whole number of triangles
    };
    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t dual;
        bool across; // half out through the left edge
        std::vector<Draw> draws;
    };
    // An eye off the centre of the view: the clipping variants then ask the device to clip.
    const float centre_before = screen_center_x;
    screen_center_x = 300;
    frame();
    const uint32_t clip = primitive_draw_flags, noclip = primitive_draw_flags_noclip;
    ASSERT_NE(clip, noclip);
    // clang-format off
    const Case cases[] = {
        {"shadowed inside", 0x800000, 0, false, {{TRI, FVF2, noclip, 18}, {TRI, FVF2, clip, 18}}},
        {"shadowed across", 0x800000, 0, true, {{TRI, FVF2, clip, 0}, {TRI, FVF2, clip, 0}}},
        {"shadowed one pass", 0x800000, 1, false, {{TRI, FVF2, noclip, 18}}},
        {"floor", 0x1000000, 0, false, {{TRI, FVF, clip, 0}}},
        {"inline faces", 0x8000, 0, false, {{TRI, FVF, clip, 18}}},
        {"inline faces across", 0x8000, 0, true, {{TRI, FVF, clip, 0}}},
        {"wireframe", 0x40, 0, false, {{LINE, FVF, 0x18, 2 * 2 * 12}}}, // two marked edges a face
    };
    // clang-format on
    set_box_rotation(cube, 0.4f, 0.5f, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        single_pass_dual_texture = c.dual;
        set_box_flags(cube, c.flags);
        set_box_position(cube, c.across ? -1150.0f : 0.0f, 0, 0);
        const auto calls = frame();
        clear_box_flags(cube, c.flags);
        // The mesh's calls follow the depth reset, which ends by setting the depth function.
        size_t from = 0;
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].kind == RasterCall::RENDER_STATE && calls[i].a == platform::D3DRENDERSTATE_ZFUNC) from = i + 1;
        std::vector<RasterCall> draws;
        int coord_index_changes = 0;
        uint32_t src_blend_at_last_draw = 0, src_blend = 0;
        for (size_t i = from; i < calls.size(); ++i) {
            const RasterCall& k = calls[i];
            if (k.kind == RasterCall::RENDER_STATE && k.a == platform::D3DRENDERSTATE_SRCBLEND) src_blend = k.c;
            if (k.kind == RasterCall::STAGE_STATE && k.a == 0 && k.b == platform::D3DTSS_TEXCOORDINDEX)
                ++coord_index_changes;
            if (k.kind == RasterCall::DRAW) {
                draws.push_back(k);
                src_blend_at_last_draw = src_blend;
            }
        }
        ASSERT_EQ(draws.size(), c.draws.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].a, c.draws[i].type) << i;
            EXPECT_EQ(draws[i].b, c.draws[i].fvf) << i;
            EXPECT_EQ(draws[i].c, c.draws[i].flags) << i;
            if (c.draws[i].count != 0)
                EXPECT_EQ(draws[i].count, c.draws[i].count) << i;
            else
                EXPECT_TRUE(draws[i].count > 0 && draws[i].count % 3 == 0) << i << ": " << draws[i].count;
        }
        if (c.draws.size() == 2) {
            EXPECT_EQ(draws[1].count, draws[0].count) << "the shadow pass draws the same records";
            EXPECT_EQ(src_blend_at_last_draw, platform::D3DBLEND_ZERO) << "the shadow pass darkens";
            EXPECT_EQ(coord_index_changes, 2) << "the second coordinates for the pass, then back";
            EXPECT_EQ(d3d_device->texture_stage_state(0, platform::D3DTSS_TEXCOORDINDEX), 0u);
        }
    }
    single_pass_dual_texture = dual_before;
    shadows_enabled = shadows_before;
    shadow_map_texture = map_before;
    screen_center_x = centre_before;
}

// A list drawn in model mode puts the model at each particle as a box of the particle's size
// would stand: its largest extent equals the size (in the units of the list's box) and its
// other extents keep their proportion. The craft of a battle are drawn so, beside hulls
// placed as boxes.
TEST_F(OneCube, AParticleDrawnAsAModelStandsAsABoxOfThatModelAndSize)
{
    // A plank: long along x, thin along y.
    render_scene::write_cube_model("plank", "grid", {1, 0, 0, 0, 0.25f, 0, 0, 0, 0.5f});
    struct Extent {
        float w = 0, h = 0;
    };
    const auto on_screen = [&]() {
        const auto draws = mesh_draws(frame());
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        const auto* v = reinterpret_cast<const TLVertex*>(mesh_vertex_buffer);
        for (int i = 0; i < last_mesh_vertex_count; ++i)
            x0 = std::min(x0, v[i].sx), x1 = std::max(x1, v[i].sx), y0 = std::min(y0, v[i].sy), y1 = std::max(y1, v[i].sy);
        return draws.empty() ? Extent{} : Extent{x1 - x0, y1 - y0};
    };
    hide_box(cube);
    std::vector<ParticlePoint> points(1, ParticlePoint{});
    BoxHandle holder;
    add_empty_box(scene_layer, holder);
    for (const char* name : {"cube.xvb", "plank.xvb"}) {
        SCOPED_TRACE(name);
        const float size = 150;
        // The model as a box of that size (box sizes are stored divided by 1024).
        BoxHandle box;
        add_model_sized(load_model_by_name(name, 0), scene_layer, size / 1024, box);
        attach_box_particles(holder, nullptr, 0);
        const Extent as_box = on_screen();
        ASSERT_GT(as_box.w, 20.0f);
        hide_box(box);

        // The same model as one particle of that size at the same place, its axes along the box's.
        ParticlePoint& p = points[0];
        p = ParticlePoint{};
        p.colour = 0x00FFFFFF, p.size = p.base_size = size, p.fade = 1;
        p.vx = 1;
        ParticleList craft{points.data(), nullptr, load_model_by_name(name, 0), 1, 1, 100.0f};
        attach_box_particles(holder, &craft, 1);
        const Extent as_particle = on_screen();
        EXPECT_NEAR(as_particle.w, as_box.w, as_box.w / 50);
        EXPECT_NEAR(as_particle.h, as_box.h, as_box.h / 50);
        attach_box_particles(holder, nullptr, 0);
    }
}

// Fog capped at 0 on every vertex leaves the fog colour alone on each pixel the mesh covers, as
// the same mesh drawn without its texture (which it then is); one vertex out of the fog lets
// the texture show again. Drawn fogged (0x2000) and unlit on a cleared screen; the cover is
// what is not background.
TEST_F(OneCube, AMeshFoggedOutAtEveryVertexShowsTheFogColourOverItsWholeCover)
{
    BoxHandle body;
    ASSERT_TRUE(get_sub_handle(cube, body, 0));
    VertType* vertices = nullptr;
    int count = 0;
    get_model_mesh(body, vertices, count);
    ASSERT_GT(count, 1);
    set_box_rotation(cube, 0.4f, 0.5f, 0);
    set_box_flags(cube, 0x2000);
    clear_box_flags(cube, 0x1 | 0x100); // unlit: white, whatever lights the tests before left
    const uint32_t fog_before = fog_colour;
    const float start_before = fog_start, range_before = fog_range;
    constexpr uint32_t FOG = 0x336699;
    set_fog_colour(FOG);
    set_fog_parameters(5000, 5100); // the cube, 2000 away, stands in the clear
    auto draw = [&](int limit, int first_limit, bool untextured) {
        for (int i = 0; i < count; ++i) vertices[i].fog_limit = i == 0 ? first_limit : limit;
        if (untextured) set_box_flags(cube, 0x800);
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
        clear_box_flags(cube, 0x800);
        std::vector<uint32_t> px = render_scene::back_buffer_pixels();
        const uint32_t background = px[0]; // the corner
        for (uint32_t& p : px) p = p == background ? ~0u : p;
        return px;
    };
    const std::vector<uint32_t> open = draw(255, 255, false);
    struct Case {
        const char* name;
        int limit, first_limit;
        bool fog_alone;
    };
    const Case cases[] = {{"every vertex fogged out", 0, 0, true}, {"one vertex in the clear", 0, 255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> px = draw(c.limit, c.first_limit, false);
        int covered = 0, fog = 0, cover_differs = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            covered += px[i] != ~0u;
            fog += px[i] == FOG;
            cover_differs += (px[i] != ~0u) != (open[i] != ~0u);
        }
        EXPECT_GT(covered, 2000);
        EXPECT_EQ(cover_differs, 0) << "the fog changes no pixel's cover";
        EXPECT_EQ(fog == covered, c.fog_alone);
        EXPECT_EQ(px == draw(c.limit, c.first_limit, true), c.fog_alone) << "the texture shows only in the clear";
    }
    set_fog_colour(fog_before);
    fog_start = start_before, fog_range = range_before;
    build_fog_ramp();
    for (int i = 0; i < count; ++i) vertices[i].fog_limit = 255;
}

// The 2D screens set their own near plane with their camera: a model a little in front of the
// eye is drawn whatever near plane the screen before left behind (the start value, 100, clips
// everything nearer than 105).
TEST_F(OneCube, A2DScreenCameraDrawsWhatStandsCloseInFrontOfTheEye)
{
    hide_box(cube);
    std::vector<ParticlePoint> points(1, ParticlePoint{});
    points[0].colour = 0x00FFFFFF, points[0].size = 1, points[0].fade = 1;
    ParticleList dots{points.data(), nullptr, nullptr, 0, 1, 100.0f};
    BoxHandle holder;
    add_empty_box(scene_layer, holder);
    attach_box_particles(holder, &dots, 1);
    // The camera is engine-wide: the tests after this one find it as the fixture set it.
    float focus[4], eye[4];
    std::copy(camera_focus, camera_focus + 4, focus);
    std::copy(camera_eye, camera_eye + 4, eye);
    const float centre_x = screen_center_x, centre_y = screen_center_y, near = near_distance;
    for (float left_behind : {100.0f, 25.0f, 0.05f}) {
        near_distance = left_behind;
        set_2d_screen_camera();
        camera_eye[0] = camera_eye[1] = camera_eye[2] = 0; // the eye at the focus, looking along -z
        points[0].x = camera_focus[0], points[0].y = camera_focus[1], points[0].z = camera_focus[2] - 50;
        uint32_t drawn = 0;
        for (const auto& c : frame())
            if (c.kind == platform::RasterCall::DRAW && c.b == (platform::D3DFVF_XYZRHW | platform::D3DFVF_DIFFUSE))
                drawn += c.count;
        EXPECT_EQ(drawn, 3u) << "a point 50 in front of the eye, near plane left at " << left_behind;
        EXPECT_FLOAT_EQ(near_distance, 0.1f);
    }
    std::copy(focus, focus + 4, camera_focus);
    std::copy(eye, eye + 4, camera_eye);
    screen_center_x = centre_x, screen_center_y = centre_y, near_distance = near;
}
