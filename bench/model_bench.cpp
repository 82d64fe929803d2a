// Welding a mesh of 20,000 vertices (a grid whose quads repeat their shared corners), and
// loading the largest package of the sample folder (read, flattened, normalised, welded).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine3d/models.h"
#include "base/routines.h"

namespace {

// 50 × 100 quads of 4 corners each: 20,000 vertices, 10,000 triangles, about 5,151 distinct.
XVOStruct* grid_mesh()
{
    const int cols = 100, rows = 50, n = cols * rows * 4, f = cols * rows * 2;
    XVOStruct* m = alloc_mesh(n, f, 0, n, n, 0);
    m->hp = m->hv = m->hpn = m->hpu = n;
    m->hf = f;
    int v = 0, face = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Neighbouring quads compute a shared corner from the same whole number: the right
            // edge of column 4 and the left edge of column 5 are both 5 * 0.01f, equal to the bit,
            // so the weld has exact duplicates to find.
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& k : corners) {
                m->vertices[v].x = (float(c) + k[0]) * 0.01f;
                m->vertices[v].y = (float(r) + k[1]) * 0.01f;
                m->vertices[v].z = 0;
                m->normals[v] = {0, 0, 1, 0, 0};
                // Every quad spans its own 0 to 1 square, so a corner shared by two quads side by
                // side has one position but two uvs, u = 1 in the left quad and 0 in the right.
                m->uvs[v] = {k[0], k[1]};
                ++v;
            }
            // v is already past the four corners, so v - 4 is the first of them: base 4 gives the
            // triangles 4, 5, 6 and 4, 6, 7. The highest index is 19,999; a grid of more than
            // 65,536 vertices would overflow the 16 bits.
            const auto base = uint16_t(v - 4);
            const uint16_t tri[2][3] = {{base, uint16_t(base + 1), uint16_t(base + 2)},
                                        {base, uint16_t(base + 2), uint16_t(base + 3)}};
            for (const auto& t : tri) {
                for (int i = 0; i < 3; ++i)
                    m->faces[face].vertex[i] = m->faces[face].normal[i] = m->faces[face].uv[i] = t[i];
                ++face;
            }
        }
    return m;
}

void BM_WeldMesh20000(benchmark::State& state)
{
    XVOStruct* master = grid_mesh();
    for (auto _ : state) {
        state.PauseTiming();
        // Welding changes the mesh it is given, so every iteration takes a new copy of the
        // unwelded master, with copying and freeing off the clock.
        auto* copy = static_cast<XVOStruct*>(clone_model(master, nullptr, -1));
        state.ResumeTiming();
        weld_mesh(copy, true);
        benchmark::DoNotOptimize(copy->hp);
        state.PauseTiming();
        free_model_tree(copy, true);
        state.ResumeTiming();
    }
    free_model_tree(master, true);
}
BENCHMARK(BM_WeldMesh20000)->Unit(benchmark::kMillisecond);

// The sample folder: OT2_SAMPLE_DIR, else build/sample-pristine below the working folder.
void BM_LoadLargestSamplePackage(benchmark::State& state)
{
    const char* env = std::getenv("OT2_SAMPLE_DIR");
    const std::filesystem::path sample = env ? env : "build/sample-pristine";
    std::filesystem::path largest;
    std::error_code ec;
    // With ec, a missing folder gives an empty loop instead of an exception, and largest stays
    // empty for the skip below.
    for (const auto& e : std::filesystem::directory_iterator(sample / "vector", ec))
        if (e.path().extension() == ".xv" && (largest.empty() || e.file_size() > std::filesystem::file_size(largest)))
            largest = e.path();
    if (largest.empty()) {
        state.SkipWithError("no sample packages: run from the source folder or set OT2_SAMPLE_DIR");
        return;
    }
    const std::filesystem::path old = std::filesystem::current_path();
    // The model folder set next is relative, so the loads run from inside the sample folder. The
    // scan has to come before this, since sample may itself be relative to the old working folder.
    std::filesystem::current_path(sample);
    set_model_folder("vector/");
    const std::string name = largest.stem().string() + ".xvb";
    for (auto _ : state) {
        ModelNode* model = load_model(name.c_str(), 0, nullptr, -1, 1, 0);
        benchmark::DoNotOptimize(model);
        free_model_tree(model, true);
    }
    state.SetLabel(largest.filename().string());
    std::filesystem::current_path(old);
}
BENCHMARK(BM_LoadLargestSamplePackage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
