// The 3D frame at 1024x768: a whole frame of lit, textured, fogged spheres with sprites,
// world lines and a 2D overlay; and the mesh vertex processing of 10,000 faces inside the
// view and across its planes (the mesh kept small on the screen, so rasterizing is cheap).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include "bench_folder.h"
#include "keep_frame.h"

#include "../tests/engine3d/render_scene.h"
#include "platform/raster.h"

namespace {

bool bring_up(int w, int h)
{
    if (!set_display_mode(w, h, 16)) return false;
    clip_rect = ClipRect{0, w - 1, 0, h - 1};
    apply_clip_viewport();
    create_root_scene();
    return true;
}

void BM_FullFrame1024(benchmark::State& state)
{
    BenchFolder folder("ot2_frame_bench");
    if (!bring_up(1024, 768)) return state.SkipWithError("no display mode");
    render_scene::Scene scene;
    render_scene::build(scene, 6, 24, 14); // 36 spheres of 672 faces and a cube
    int faces = 0;
    for (auto _ : state) {
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
        end_scene(); // the frame's pixels are all drawn
        faces = frame_stats.faces_submitted;
        frame_stats = FrameStats{};
    }
    keep_frame();
    state.counters["faces"] = faces;
    state.counters["raster_threads"] = platform::raster_thread_count();
    end_scene();
    free_model_cache();
    release_display_objects(1);
}
BENCHMARK(BM_FullFrame1024)->Unit(benchmark::kMillisecond);

void mesh_processing(benchmark::State& state, float x)
{
    BenchFolder folder("ot2_frame_bench");
    if (!bring_up(1024, 768)) return state.SkipWithError("no display mode");
    render_scene::write_textures();
    render_scene::write_models(100, 50); // 10,000 faces
    set_model_folder("vector/");
    set_texture_folder("textures/");
    purge_model_cache();
    reset_root_scene();
    BoxHandle ball;
    add_model_sized(load_model_by_name("ball.xvb", 0), scene_layer, 0.05f, ball);
    set_box_position(ball, x, 0, 0);
    set_box_flags(ball, 0x20); // both sides: every face is processed
    near_distance = 25;
    camera_focus[0] = camera_focus[1] = camera_focus[2] = 0;
    camera_eye[0] = camera_eye[1] = 0, camera_eye[2] = 8000;
    camera_angles[0] = camera_angles[1] = camera_angles[2] = 0;
    for (auto _ : state) {
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
        end_scene();
    }
    state.counters["raster_threads"] = platform::raster_thread_count();
    free_model_cache();
    release_display_objects(1);
}
void BM_MeshFacesInside(benchmark::State& s) { mesh_processing(s, 0); }
void BM_MeshFacesAcrossThePlanes(benchmark::State& s) { mesh_processing(s, -4260); }
BENCHMARK(BM_MeshFacesInside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshFacesAcrossThePlanes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
