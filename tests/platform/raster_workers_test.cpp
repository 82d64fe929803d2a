// The hand-over of draw calls to the raster workers: batches handed over mid-scene, split
// when large, waited for by surface reads and target changes, must each be drawn once and in
// order, whatever the number of threads and however their timing falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"
#include "raster_test_support.h"
#include "test_support.h"

using namespace platform;

namespace {

using TL = D3DTLVERTEX;

// A small xorshift: the same scene on every run.
struct Dice {
    uint32_t s = 0x2545F491u;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float in(float lo, float hi) { return lo + (hi - lo) * float(next() & 0xFFFF) / 65535.0f; }
};

void triangle(std::vector<TL>& out, Dice& dice, float x, float y, float size)
{
    const float z = dice.in(0.1f, 0.9f);
    // Translucent colours whose mix depends on the order they are drawn in.
    const uint32_t c = (0x30u + (dice.next() & 0x7F)) << 24 | (dice.next() & 0xFFFFFFu);
    out.push_back({x, y, z, 1.0f, c, 0, 0.1f, 0.2f});
    out.push_back({x + size, y + dice.in(0, size), z, 1.0f, c ^ 0x00FF00u, 0, 0.9f, 0.3f});
    out.push_back({x + dice.in(0, size), y + size, z, 1.0f, c ^ 0x0000FFu, 0, 0.4f, 0.8f});
}

struct Drawn {
    std::vector<uint8_t> target, depth, texture;
    std::vector<uint32_t> read_mid_scene, presented;
};

// Who converts the last frame for the window while its drawing may still be under way.
enum class Presenter {
    Device,      // the drawing device's own threads, after its calls row by row
    OtherDevice, // a device made later, whose threads must wait for the first's calls
};

// Several frames of many small calls (each worth a hand-over to idle workers), one call
// large enough to be split, clears, viewport changes, a read of the target mid-scene, and a
// texture drawn into and then drawn from. The last frame ends without waiting for its pixels
// and is converted for presenting straight away.
Drawn draw_scene(int threads, Presenter presenter = Presenter::Device)
{
    raster_set_thread_count(threads);
    NoisyTarget surfaces(FORMAT_565);
    SurfacePtr drawn_texture(surface_create(64, 64, FORMAT_565));
    RasterDevice dev(surfaces.back.get(), surfaces.z.get());
    std::unique_ptr<RasterDevice> later;
    if (presenter == Presenter::OtherDevice) later = std::make_unique<RasterDevice>(surfaces.back.get(), nullptr);
    EXPECT_EQ(dev.worker_count(), threads == 1 ? 0 : threads);
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
    dev.set_render_state(D3DRENDERSTATE_DITHERENABLE, 1);
    dev.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    blend_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)(dev);
    Drawn out;
    Dice dice;
    std::vector<TL> v;
    for (int frame = 0; frame < 3; ++frame) {
        dev.begin_scene();
        dev.set_viewport(0, 0, 256, 192);
        dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
        for (int call = 0; call < 400; ++call) {
            if (call % 50 == 25) dev.set_viewport(int(dice.next() % 64), int(dice.next() % 64), 160, 120);
            if (call % 50 == 0) dev.set_viewport(0, 0, 256, 192);
            if (call % 97 == 13) {
                const Rect r{int(dice.next() % 200), int(dice.next() % 150), 0, 0};
                const Rect rect{r.left, r.top, r.left + 40, r.top + 30};
                dev.clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, &rect, 1, dice.next(), 0.7f);
            }
            v.clear();
            for (int k = 0; k < 3; ++k) triangle(v, dice, dice.in(-8, 250), dice.in(-8, 186), dice.in(4, 40));
            dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0);
            if (frame == 1 && call == 200) {
                out.read_mid_scene.resize(256 * 192);
                surface_read_argb(surfaces.back.get(), 0, 0, 256, 192, out.read_mid_scene.data(), 256);
            }
        }
        // One call of more triangles than a batch holds.
        v.clear();
        for (int k = 0; k < 5000; ++k) triangle(v, dice, dice.in(0, 250), dice.in(0, 186), 3.0f);
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0);
        // Into the texture, then from it: its drawing must be in it before it is read.
        dev.set_render_target(drawn_texture.get(), nullptr);
        dev.set_render_state(D3DRENDERSTATE_ZENABLE, 0);
        for (int k = 0; k < 40; ++k) {
            v.clear();
            triangle(v, dice, dice.in(-4, 60), dice.in(-4, 60), 20.0f);
            dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 3, 0);
        }
        dev.set_render_target(surfaces.back.get(), surfaces.z.get());
        dev.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
        dev.set_texture(0, drawn_texture.get());
        dev.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        for (int k = 0; k < 60; ++k) {
            v.clear();
            triangle(v, dice, dice.in(0, 220), dice.in(0, 160), 36.0f);
            dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 3, 0);
        }
        dev.set_texture(0, nullptr);
        dev.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        if (frame < 2) {
            dev.end_scene();
            continue;
        }
        dev.end_scene_queued();
        out.presented.resize(256 * 192);
        display_convert_for_present(surfaces.back.get(), out.presented.data(), 256);
        dev.flush();
    }
    out.target = surfaces.back->pixels;
    out.depth = surfaces.z->pixels;
    out.texture = drawn_texture->pixels;
    return out;
}

TEST(RasterWorkers, EveryHandedOverCallIsDrawnOnceAndInOrder)
{
    FastPathsOn restore;
    const Drawn reference = draw_scene(1);
    // Timing decides when batches go over and which thread draws what: run it many times.
    for (int threads : {2, 3, 8})
        for (int run = 0; run < 12; ++run) {
            SCOPED_TRACE("threads " + std::to_string(threads) + " run " + std::to_string(run));
            const Presenter presenter = run % 3 == 2 ? Presenter::OtherDevice : Presenter::Device;
            const Drawn d = draw_scene(threads, presenter);
            ASSERT_TRUE(d.presented == reference.presented);
            ASSERT_TRUE(d.read_mid_scene == reference.read_mid_scene);
            ASSERT_TRUE(d.texture == reference.texture);
            ASSERT_TRUE(d.target == reference.target);
            ASSERT_TRUE(d.depth == reference.depth);
        }
}

// Rows handed over while the workers sleep: each hand-over must wake them, and each set a
// worker finishes must wake the device's thread waiting for it. The device's thread holds its
// first stripe until a worker has run one (so a worker left asleep shows as a failure, after
// a bound far beyond any wake-up), and a worker's stripe keeps it busy a while (so the
// device's thread, done with its own sets, goes to sleep on it). The pauses before each
// hand-over let the workers fall asleep.
struct Stripes {
    std::thread::id device;
    std::atomic<bool> worker_came{false}, gave_up{false};
    std::atomic<int> rows{0};
};

void stripe_job(void* context, int y0, int y1)
{
    auto& s = *static_cast<Stripes*>(context);
    s.rows += y1 - y0;
    if (std::this_thread::get_id() != s.device) {
        s.worker_came = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!s.worker_came && !s.gave_up)
        if (std::chrono::steady_clock::now() > bound) s.gave_up = true;
}

// Rounds of rows handed over to a device of each thread count once its workers have fallen
// asleep; `round` runs one hand-over and checks it (with gtest's fatal assertions).
template <typename Round>
void hand_overs_to_sleeping_workers(std::initializer_list<int> thread_counts, int rounds, Round round)
{
    for (int threads : thread_counts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        raster_set_thread_count(threads);
        NoisyTarget surfaces(FORMAT_565);
        RasterDevice dev(surfaces.back.get(), nullptr);
        for (int r = 0; r < rounds; ++r) {
            SCOPED_TRACE("round " + std::to_string(r));
            // Every worker asleep first: what the round hands over must wake them.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (dev.workers_asleep() < threads - 1 && std::chrono::steady_clock::now() < bound)
                std::this_thread::yield();
            ASSERT_EQ(dev.workers_asleep(), threads - 1) << "workers asleep before the hand-over";
            round(dev, threads);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(RasterWorkers, SleepingThreadsAreWokenByEveryHandOver)
{
    FastPathsOn restore;
    hand_overs_to_sleeping_workers({2, 3, 8}, 20, [](RasterDevice& dev, int) {
        Stripes s;
        s.device = std::this_thread::get_id();
        dev.run_rows(512, stripe_job, &s);
        ASSERT_FALSE(s.gave_up) << "no worker ran a stripe";
        ASSERT_EQ(s.rows, 512);
    });
}

// A hand-over wakes one sleeping worker and each woken worker wakes more: every worker must
// come, however many sleep. Each thread holds its first stripe until all have come (a bound
// far beyond any wake-up turns a worker left asleep into a failure).
struct Gathering {
    int expected = 0;
    std::mutex m;
    std::vector<std::thread::id> came;
    std::atomic<bool> gave_up{false};
};

void gathering_job(void* context, int, int)
{
    auto& g = *static_cast<Gathering*>(context);
    std::unique_lock<std::mutex> lock(g.m);
    const auto me = std::this_thread::get_id();
    if (std::find(g.came.begin(), g.came.end(), me) != g.came.end()) return;
    g.came.push_back(me);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (int(g.came.size()) < g.expected && !g.gave_up) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        lock.lock();
        if (std::chrono::steady_clock::now() > bound) g.gave_up = true;
    }
}

TEST(RasterWorkers, EverySleepingWorkerJoinsAHandOver)
{
    FastPathsOn restore;
    hand_overs_to_sleeping_workers({2, 5, 8}, 5, [](RasterDevice& dev, int threads) {
        Gathering g;
        g.expected = threads;
        dev.run_rows(1024, gathering_job, &g);
        ASSERT_FALSE(g.gave_up) << g.came.size() << " of " << threads << " threads came";
    });
}

// A hand-over is drawn by the row sets it has calls on, the others done with it at once: a
// small triangle near the top by the set of its one stripe of rows, a clear of a band by the
// sets of its stripes, a triangle over the whole surface by every set. (Each set drawing a
// batch whose rows it lacks would wake a thread for nothing.)
TEST(RasterWorkers, OnlyTheRowSetsACallReachesDrawIt)
{
    FastPathsOn restore;
    raster_set_thread_count(8); // 16 row sets of 16-row stripes: 40 stripes of 640 rows
    SurfacePtr back(surface_create(64, 640, FORMAT_565));
    RasterDevice dev(back.get(), nullptr);
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    const int sets = 2 * dev.worker_count();
    ASSERT_EQ(sets, 16);
    struct Case {
        const char* why;
        float top, bottom; // the triangle's rows; a clear of them where clear
        bool clear;
        int64_t sets;
    };
    const Case cases[] = {
        {"a triangle within the first stripe", 2, 12, false, 1},
        {"a triangle within the fifth stripe", 68, 76, false, 1},
        {"a clear of stripes 2 to 4", 40, 70, true, 3},
        {"a triangle of stripes 17 to 19, sets 1 to 3", 276, 310, false, 3},
        {"a triangle over every row", 0, 640, false, 16},
    };
    for (const Case& c : cases) {
        const int64_t before = dev.row_sets_drawn();
        if (c.clear) {
            const Rect r{0, int(c.top), 64, int(c.bottom)};
            dev.clear(D3DCLEAR_TARGET, &r, 1, 0xFF00FF00u, 0);
        } else {
            TL v[3] = {{1, c.top, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                       {60, c.top, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                       {30, c.bottom, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
            dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0);
        }
        dev.flush();
        EXPECT_EQ(dev.row_sets_drawn() - before, c.sets) << c.why;
    }
}

// A queued row job (the present's): queue_rows returns at once and the workers run it; its end
// runs once, after every row, on whichever thread ran the last, also when some row sets hold
// none of its rows. Ten jobs queued back to back, for timings of every kind.
struct QueuedRows {
    std::vector<std::atomic<int>> ran;
    std::atomic<int> ends{0};
    std::atomic<int> rows_at_end{-1};
    explicit QueuedRows(int rows) : ran(size_t(rows)) {}
};

TEST(RasterWorkers, AQueuedRowJobEndsOnceAfterItsLastRow)
{
    for (int threads : {2, 5, 8})
        for (int rows : {1, 7, 53, 768}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(rows) + " rows");
            raster_set_thread_count(threads);
            SurfacePtr target(surface_create(16, rows, FORMAT_565));
            RasterDevice dev(target.get(), nullptr);
            std::vector<std::unique_ptr<QueuedRows>> jobs;
            for (int k = 0; k < 10; ++k) {
                jobs.push_back(std::make_unique<QueuedRows>(rows));
                dev.queue_rows(
                    rows,
                    [](void* c, int y0, int y1) {
                        for (int y = y0; y < y1; ++y) static_cast<QueuedRows*>(c)->ran[size_t(y)]++;
                    },
                    jobs.back().get(),
                    [](void* c) {
                        auto& q = *static_cast<QueuedRows*>(c);
                        int done = 0;
                        for (const auto& r : q.ran) done += r.load() == 1;
                        q.rows_at_end = done;
                        q.ends++;
                    },
                    jobs.back().get(), target.get(), nullptr);
            }
            // Ended by the workers alone: this thread draws nothing until it has waited.
            ot2test::wait_until([&] { return jobs.back()->ends.load() > 0; }, 20);
            dev.flush();
            for (const auto& q : jobs) {
                EXPECT_EQ(q->ends.load(), 1);
                EXPECT_EQ(q->rows_at_end.load(), rows) << "ended before its last row";
                for (const auto& r : q->ran) ASSERT_EQ(r.load(), 1);
            }
        }
    raster_set_thread_count(0);
}

// The comparison means something only if the calls change what they draw over.
TEST(RasterWorkers, TheSceneDrawsEverywhere)
{
    FastPathsOn restore;
    const Drawn d = draw_scene(1);
    NoisyTarget untouched(FORMAT_565);
    int changed_rows = 0;
    for (int y = 0; y < 192; ++y)
        changed_rows += !std::equal(d.target.begin() + y * untouched.back->pitch,
                                    d.target.begin() + (y + 1) * untouched.back->pitch,
                                    untouched.back->pixels.begin() + y * untouched.back->pitch);
    EXPECT_EQ(changed_rows, 192);
    EXPECT_NE(d.read_mid_scene, std::vector<uint32_t>(256 * 192, d.read_mid_scene[0]));
    EXPECT_NE(d.texture, std::vector<uint8_t>(d.texture.size(), 0));
}

} // namespace

namespace {

// A screen rectangle as two triangles, the texture once across it.
std::vector<TL> rectangle(float x, float y, float w, float h)
{
    const uint32_t white = 0xFFFFFFFFu;
    return {{x, y, 0.5f, 1.0f, white, 0, 0.0f, 0.0f},         {x + w, y, 0.5f, 1.0f, white, 0, 1.0f, 0.0f},
            {x, y + h, 0.5f, 1.0f, white, 0, 0.0f, 1.0f},     {x + w, y, 0.5f, 1.0f, white, 0, 1.0f, 0.0f},
            {x + w, y + h, 0.5f, 1.0f, white, 0, 1.0f, 1.0f}, {x, y + h, 0.5f, 1.0f, white, 0, 0.0f, 1.0f}};
}

uint32_t pixel(const Surface* s, int x, int y)
{
    uint32_t argb = 0;
    surface_read_argb(s, x, y, 1, 1, &argb, 1);
    return argb & 0xFFFFFFu;
}

} // namespace

// Draw calls with no state set between them take the pipeline the first one made; what the
// states do not show must still reach the later ones: a texture written in between, and the
// surfaces a call reads or writes, waited for by a read after a flush.
TEST(RasterWorkers, CallsWithoutStateChangesSeeWhatChangedBetweenThem)
{
    FastPathsOn restore;
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        raster_set_thread_count(threads);
        NoisyTarget surfaces(FORMAT_565);
        SurfacePtr texture(surface_create(8, 8, FORMAT_565));
        const std::vector<uint32_t> red(64, 0xFFFF0000u), green(64, 0xFF00FF00u);
        surface_write_argb(texture.get(), 0, 0, 8, 8, red.data(), 8);
        RasterDevice dev(surfaces.back.get(), nullptr);
        dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev.set_texture(0, texture.get());
        dev.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev.begin_scene();
        std::vector<TL> v = rectangle(10, 10, 40, 40);
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 6, 0);
        surface_write_argb(texture.get(), 0, 0, 8, 8, green.data(), 8);
        v = rectangle(60, 10, 40, 40);
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 6, 0);
        EXPECT_EQ(pixel(surfaces.back.get(), 30, 30), 0xFF0000u);
        EXPECT_EQ(pixel(surfaces.back.get(), 80, 30), 0x00FF00u);
        // Wholly above the target: nothing drawn, yet the target is pending until a read.
        v = rectangle(10, -60, 40, 40);
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 6, 0);
        pixel(surfaces.back.get(), 0, 100);
        v = rectangle(110, 10, 40, 40);
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 6, 0);
        EXPECT_EQ(pixel(surfaces.back.get(), 130, 30), 0x00FF00u);
        dev.end_scene();
    }
}
