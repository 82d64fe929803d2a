// Side by side with Mesa's llvmpipe (through OSMesa): the rasterizer's workloads drawn by our
// device and by llvmpipe from the same vertex records, textures, blending and depth buffer,
// at one thread and at all threads, with the ratio of each pair (ours / llvmpipe: under 1
// is faster). Each thread count runs in a child process, as llvmpipe reads its thread count
// (LP_NUM_THREADS) once per process; one thread is llvmpipe drawing on the calling thread
// (LP_NUM_THREADS=0), as ours does at one raster thread. The two are timed in turns, round
// after round, and the medians printed: the machine's speed drifts, the ratio of a round
// much less. Where OSMesa is missing it says "skipped: no OSMesa".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "raster_workloads.h"

#if defined(OT2_HAVE_OSMESA)
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if !defined(OT2_HAVE_OSMESA)
int main()
{
    std::puts("skipped: no OSMesa");
    return 0;
}
#else

using namespace platform;
using namespace raster_workloads;

namespace {

struct Row {
    const char* name;
    int w, h;
    bool triangles;
    bool textured; // triangles: with the 64x64 texture
    bool linear;   // quads: bilinear
    int frames;    // frames a round, so a round is long enough to time
};

constexpr Row ROWS[] = {
    {"quad 640x480 point", 640, 480, false, true, false, 8},
    {"quad 640x480 bilinear", 640, 480, false, true, true, 4},
    {"quad 1024x768 point", 1024, 768, false, true, false, 4},
    {"quad 1024x768 bilinear", 1024, 768, false, true, true, 2},
    {"10k triangles untextured z16", TRIANGLES_W, TRIANGLES_H, true, false, false, 4},
    {"10k triangles textured z16", TRIANGLES_W, TRIANGLES_H, true, true, false, 4},
};

constexpr int ROUNDS = 15;

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Our device drawing one row's frames.
struct Ours {
    Surface *back, *depth = nullptr, *tex;
    RasterDevice* dev;
    std::vector<TL> v;
    const Row& row;
    explicit Ours(const Row& r) : row(r)
    {
        back = surface_create(r.w, r.h, FORMAT_565);
        if (r.triangles) depth = surface_create(r.w, r.h, FORMAT_Z16);
        tex = r.textured ? make_texture(r.triangles ? 64 : 256) : nullptr;
        dev = new RasterDevice(back, depth);
        if (r.triangles) {
            set_up_triangles(*dev, tex);
            v = small_triangles();
        } else {
            set_up_quads(*dev, tex, r.linear);
            v = quad_corners(r.w, r.h);
        }
    }
    ~Ours()
    {
        delete dev;
        for (Surface* s : {back, depth, tex})
            if (s) surface_release(s);
    }
    void frame()
    {
        if (row.triangles) {
            dev->clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
            dev->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0x18);
        } else {
            dev->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 4, QUAD_INDICES, 6, 0x18);
        }
        dev->flush();
    }
};

// llvmpipe drawing the same: positions in pixels (w = 1 / rhw, so texture coordinates are
// interpolated with the same perspective), the window depth z, colours as bytes.
struct Theirs {
    OSMesaContext ctx = nullptr;
    std::vector<uint16_t> buffer;
    std::vector<float> xyzw, uv;
    std::vector<uint8_t> rgba;
    std::vector<uint32_t> indices;
    GLuint tex = 0;
    const Row& row;
    explicit Theirs(const Row& r) : row(r)
    {
        ctx = OSMesaCreateContextExt(OSMESA_RGB_565, r.triangles ? 16 : 0, 0, 0, nullptr);
        buffer.assign(size_t(r.w) * size_t(r.h), 0);
        if (!ctx || !OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_SHORT_5_6_5, r.w, r.h)) {
            std::puts("skipped: no OSMesa context");
            std::fflush(stdout);
            _exit(0);
        }
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        glViewport(0, 0, r.w, r.h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, r.w, r.h, 0, 0, -1); // pixels, y down; window depth = z
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DITHER);
        glDisable(GL_CULL_FACE);
        glShadeModel(GL_SMOOTH);
        const std::vector<TL> v = r.triangles ? small_triangles() : quad_corners(r.w, r.h);
        for (const TL& t : v) {
            const float w = 1.0f / t.rhw;
            xyzw.insert(xyzw.end(), {t.sx * w, t.sy * w, t.sz * w, w});
            uv.insert(uv.end(), {t.tu, t.tv});
            rgba.insert(rgba.end(),
                        {uint8_t(t.color >> 16), uint8_t(t.color >> 8), uint8_t(t.color), uint8_t(t.color >> 24)});
        }
        if (r.triangles)
            for (uint32_t i = 0; i < v.size(); ++i) indices.push_back(i);
        else
            indices.assign(std::begin(QUAD_INDICES), std::end(QUAD_INDICES));
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(4, GL_FLOAT, 0, xyzw.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba.data());
        if (r.textured) {
            // The texels our device samples (the 565 texture read back), as ARGB bytes.
            const int size = r.triangles ? 64 : 256;
            Surface* s = make_texture(size);
            std::vector<uint32_t> argb(size_t(size) * size_t(size));
            surface_read_argb(s, 0, 0, size, size, argb.data(), size);
            surface_release(s);
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
            const GLint filter = (r.triangles || r.linear) ? GL_LINEAR : GL_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnable(GL_TEXTURE_2D);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
        }
        if (r.triangles) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_TRUE);
            glClearDepth(1.0);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
        }
        glFinish();
    }
    ~Theirs()
    {
        if (tex) glDeleteTextures(1, &tex);
        OSMesaDestroyContext(ctx);
    }
    void frame()
    {
        if (row.triangles) glClear(GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
        glFinish();
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One thread count's rows; in the child process.
void run_rows(int threads)
{
    raster_set_thread_count(threads);
    bool first = true;
    for (const Row& r : ROWS) {
        Ours ours(r);
        Theirs theirs(r);
        if (first)
            std::printf("(%s, LP_NUM_THREADS=%s)\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                        std::getenv("LP_NUM_THREADS"));
        first = false;
        ours.frame(), theirs.frame(); // warm: caches, llvmpipe's compiled shaders
        std::vector<double> a, b, ratio;
        for (int round = 0; round < ROUNDS; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            for (int f = 0; f < r.frames; ++f) ours.frame();
            a.push_back(seconds_since(t0) * 1000.0 / r.frames);
            t0 = std::chrono::steady_clock::now();
            for (int f = 0; f < r.frames; ++f) theirs.frame();
            b.push_back(seconds_since(t0) * 1000.0 / r.frames);
            ratio.push_back(a.back() / b.back());
        }
        std::printf("%-30s %3d  %9.3f  %9.3f  %6.2f\n", r.name, threads, median(a), median(b), median(ratio));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Optional: the thread counts to run (default 1 and all).
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty()) counts = {1, int(std::max(1u, std::thread::hardware_concurrency()))};
    // No context here: llvmpipe's screen and threads are made in each child, after the fork.
    std::printf("median of %d interleaved rounds; ratio = ours / llvmpipe\n", ROUNDS);
    std::printf("%-30s %3s  %9s  %9s  %6s\n", "workload", "thr", "ours ms", "llvm ms", "ratio");
    std::fflush(stdout);
    for (int threads : counts) {
        const pid_t child = fork();
        if (child == 0) {
            // llvmpipe's threads: none besides the caller's for one, else one each.
            setenv("LP_NUM_THREADS", std::to_string(threads == 1 ? 0 : threads).c_str(), 1);
            run_rows(threads);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the %d-thread run failed\n", threads);
            return 1;
        }
    }
    return 0;
}
#endif
