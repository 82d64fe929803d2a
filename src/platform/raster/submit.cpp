// Draw calls in: vertices read and grouped into primitives, batched and handed to the worker
// threads, each drawing its own rows; clears; the device's start (first states, workers) and
// end.
#include "platform/raster/raster_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

using namespace raster_detail;

namespace {

RasterDevice::Vertex read_vertex(const uint8_t* p, uint32_t fvf)
{
    RasterDevice::Vertex v{};
    std::memcpy(&v.x, p, 16);
    p += 16;
    v.diffuse = 0xFFFFFFFFu;
    if (fvf & D3DFVF_DIFFUSE) {
        std::memcpy(&v.diffuse, p, 4);
        p += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        std::memcpy(&v.specular, p, 4);
        p += 4;
    }
    int texcount = int((fvf >> 8) & 0xF);
    for (int t = 0; t < texcount && t < 2; ++t) {
        std::memcpy(v.uv[t], p, 8);
        p += 8;
    }
    if (texcount == 1) {
        v.uv[1][0] = v.uv[0][0];
        v.uv[1][1] = v.uv[0][1];
    }
    return v;
}

// Fills our rows of a rectangle already inside the surface.
void fill_rows(Surface* s, const Rect& r, uint32_t value, const Rows& rows)
{
    for (int y = rows.first_from(r.top); y < r.bottom; y = rows.first_from(y + 1)) {
        if (s->format.bits == 16) {
            auto* row = reinterpret_cast<uint16_t*>(surface_row(s, y));
            std::fill(row + r.left, row + r.right, uint16_t(value));
        } else {
            auto* row = reinterpret_cast<uint32_t*>(surface_row(s, y));
            std::fill(row + r.left, row + r.right, value);
        }
    }
}

// Rows a primitive may touch, from its vertices' y, widened by a pixel either way; the
// drawing decides the exact rows. Empty (y0 > y1) when it lies wholly off the viewport.
void row_range(const Rect& vp, const Vertex* const* v, int n, int& y0, int& y1)
{
    float lo = v[0]->y, hi = v[0]->y;
    bool nan = false;
    for (int i = 0; i < n; ++i) {
        nan = nan || std::isnan(v[i]->y);
        lo = std::min(lo, v[i]->y);
        hi = std::max(hi, v[i]->y);
    }
    if (nan) {
        y0 = vp.top, y1 = vp.bottom - 1;
        return;
    }
    y0 = std::max(vp.top, floor_int(limit_coord(lo, COORD_LIMIT)) - 1);
    y1 = std::min(vp.bottom - 1, floor_int(limit_coord(hi, COORD_LIMIT)) + 2);
}

int thread_count_setting = 0;

// Calls a batch gathers before idle workers are handed it between draw calls: fewer would
// cost each row set a wake-up for little to draw.
constexpr size_t HANDOVER_CALLS = 32;

// A thread with nothing to draw watches for news this long before it sleeps: the next batch
// of a scene, or the present's rows, mostly comes sooner, and then neither it pays for
// falling asleep nor the thread handing over for waking it. Bounded, so idle workers sleep.
constexpr auto SPIN_FOR = std::chrono::microseconds(30);
constexpr int SPIN_PAUSES = 1 << 16; // a bound that holds even where the clock stands still

inline void cpu_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

int fvf_vertex_size(uint32_t fvf)
{
    if ((fvf & D3DFVF_XYZRHW) == 0) return 0;
    if (fvf & ~uint32_t(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | 0xF00)) return 0;
    int texcount = int((fvf >> 8) & 0xF);
    if (texcount > 2) return 0;
    return 16 + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) + ((fvf & D3DFVF_SPECULAR) ? 4 : 0) + 8 * texcount;
}

// Draw calls handed to the workers: each call's pipeline and vertices are copies, so
// nothing the caller changes afterwards reaches a worker.
struct RasterDevice::Batch {
    enum Kind : uint8_t { TRIANGLE, LINE, POINT, FILL, JOB };
    struct Call {
        Kind kind;
        bool opens;     // the first primitive of its draw call
        uint32_t index; // pipeline, or fill
        uint32_t first; // first vertex
        int y0, y1;     // rows it may touch
        // Whether it and the next call form a quad: 0 not looked at yet, QUAD, NO_QUAD. The
        // first row set to look keeps the answer for the others (each finds the same one).
        mutable uint8_t quad = 0;
    };
    static constexpr uint8_t QUAD = 1, NO_QUAD = 2;
    struct Fill {
        Surface* surface;
        Rect rect;
        uint32_t value;
    };
    std::vector<Pipeline> pipelines;
    std::vector<Vertex> vertices;
    std::vector<Fill> fills;
    struct Job {
        RowJob run = nullptr;
        void* context = nullptr;
        RowsDone done = nullptr; // run by the last row set to finish the job
        void* done_context = nullptr;
        mutable std::atomic<int> sets_left{0};
    };
    std::deque<Job> jobs; // a deque: the counters stay put
    std::vector<Call> calls;
    // The device's pipeline as recorded here, one copy for each dither offset (the last:
    // undithered), while the device's pipeline_version_ is `reused_version`: a scene of many
    // small calls would otherwise copy the same pipeline for every one.
    static constexpr uint32_t NONE = ~0u;
    static constexpr int REUSE_SLOTS = 17;
    uint64_t reused_version = 0;
    uint32_t reused[REUSE_SLOTS];
    // The row sets with a call on their rows (set k: touches[k]), found at the hand-over: the
    // others are done with the batch at once, so no thread is woken to look through it.
    std::vector<uint8_t> touches;

    void reset()
    {
        pipelines.clear();
        vertices.clear();
        fills.clear();
        jobs.clear();
        calls.clear();
        reused_version = 0;
    }
    // Which of `sets` row sets of 2^shift-row stripes the calls reach. A job reaches every set:
    // each one counts its end down.
    void find_touched(int sets, int shift)
    {
        touches.assign(size_t(sets), 0);
        int left = sets;
        for (const Call& c : calls) {
            if (c.kind == JOB) return touches.assign(size_t(sets), 1);
            const int first = c.y0 >> shift, last = std::min(c.y1 >> shift, first + sets - 1);
            for (int stripe = first; stripe <= last; ++stripe) {
                uint8_t& t = touches[size_t(stripe % sets)];
                left -= t == 0;
                t = 1;
            }
            if (left == 0) return;
        }
    }
    // A triangle and the next of its draw call that form a screen-aligned quad; found here,
    // on the drawing threads, so that recording stays short, and once for every row set.
    bool quad_at(size_t k) const
    {
        std::atomic_ref<uint8_t> known(calls[k].quad);
        uint8_t q = known.load(std::memory_order_relaxed);
        if (q == 0) {
            q = find_quad(k) ? QUAD : NO_QUAD;
            known.store(q, std::memory_order_relaxed);
        }
        return q == QUAD;
    }
    bool find_quad(size_t k) const
    {
        const Call &c = calls[k], &d = calls[k + 1];
        if (d.kind != TRIANGLE || d.opens || d.first != c.first + 3 || !pipelines[c.index].fast) return false;
        const Vertex* v = vertices.data() + c.first;
        const Vertex* q[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
        return forms_quad(q);
    }
    void run(const Rows& rows) const
    {
        for (size_t k = 0; k < calls.size(); ++k) {
            const Call& c = calls[k];
            if (c.kind == JOB) {
                run_job(jobs[c.index], c, rows);
                continue;
            }
            // Off our rows: skipped before looking for a quad, so each drawer looks only at
            // its own calls (a quad's two triangles span the same rows).
            if (rows.first_from(c.y0) > c.y1) continue;
            const Vertex* v = vertices.data() + c.first;
            if (c.kind == TRIANGLE && k + 1 < calls.size() && quad_at(k)) {
                ++k;
                const Vertex* q[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
                pipelines[c.index].isa->draw_quad(pipelines[c.index], q, rows);
                continue;
            }
            switch (c.kind) {
            case TRIANGLE: pipelines[c.index].isa->draw_triangle(pipelines[c.index], v[0], v[1], v[2], rows); break;
            case LINE: pipelines[c.index].isa->draw_line(pipelines[c.index], v[0], v[1], rows); break;
            case POINT: pipelines[c.index].isa->draw_point(pipelines[c.index], v[0], rows); break;
            case FILL: fill_rows(fills[c.index].surface, fills[c.index].rect, fills[c.index].value, rows); break;
            case JOB: break;
            }
        }
    }
    // A set without rows of the job counts down too.
    static void run_job(const Job& job, const Call& c, const Rows& rows)
    {
        for (int y = rows.first_from(c.y0); y <= c.y1; y = rows.first_from(y + 1)) {
            const int end = int(std::min<int64_t>(rows.stripe_last(y), c.y1)) + 1;
            job.run(job.context, y, end);
            y = end - 1;
        }
        if (job.done && job.sets_left.fetch_sub(1, std::memory_order_acq_rel) == 1) job.done(job.done_context);
    }
};

// The rows are dealt out into row sets, more sets than drawing threads. A set's rows of
// every batch are drawn in the order the batches were handed over, by one thread at a time:
// whichever thread claims the set next, so the workers share out uneven work and the
// device's own thread draws sets while it waits in flush. Which thread draws a row never
// changes its pixels. A batch goes back to the spares when every set is done with it.
struct RasterDevice::Workers {
    static constexpr int STRIPE_SHIFT = 4; // 16 rows a stripe
    static constexpr int SETS_PER_THREAD = 2;
    std::vector<std::thread> threads;
    const int drawers; // the workers and the device's own thread
    std::mutex m;
    // Bumped with the lock held: `handed` when a batch is handed over (or at the stop), `drawn`
    // when a set finishes a batch. A thread with nothing to claim reads one under the lock and
    // sleeps until it moves, so no news is lost. Counters on the futex rather than condition
    // variables: a broadcast on those may wait for the threads its last one woke to run, which
    // stalled the recording thread at every hand-over on a busy machine.
    std::atomic<uint32_t> handed{0}, drawn{0};
    // Threads asleep (or about to be) on each counter: a counter moved while none is asleep
    // needs no wake-up, as a thread counts itself in before it reads the counter one last
    // time (both sides sequentially consistent, so one of them sees the other).
    std::atomic<int> asleep_handed{0}, asleep_drawn{0};
    // Sets' drawings of handed-over batches not finished yet: the recording thread asks after
    // every call whether the workers are idle, and so takes no lock for it.
    std::atomic<int64_t> undrawn{0};
    std::atomic<int64_t> sets_drawn{0}; // for tests
    std::deque<Batch*> queue;             // handed over, not finished by every set
    uint64_t first_seq = 0, next_seq = 0; // number of queue.front(); of the next handed over
    std::vector<uint64_t> finished;       // batches each row set has finished
    std::vector<uint8_t> busy;            // a thread draws this set now
    std::vector<std::unique_ptr<Batch>> owned;
    std::vector<Batch*> spare;
    bool stop = false;

    explicit Workers(int drawer_count)
        : drawers(drawer_count), finished(size_t(drawer_count * SETS_PER_THREAD), 0),
          busy(size_t(drawer_count * SETS_PER_THREAD), 0)
    {
        for (int w = 0; w + 1 < drawers; ++w) threads.emplace_back([this, w] { work(w); });
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
            handed.fetch_add(1, std::memory_order_relaxed);
        }
        handed.notify_all();
        for (std::thread& t : threads) t.join();
    }
    int sets() const { return int(finished.size()); }
    // The free set with the oldest batch to draw, from `from` on; -1: none. With the lock held.
    int claimable(int from) const
    {
        int best = -1;
        for (int k = 0; k < sets(); ++k) {
            const int r = (from + k) % sets();
            if (busy[size_t(r)] || finished[size_t(r)] >= next_seq) continue;
            if (best < 0 || finished[size_t(r)] < finished[size_t(best)]) best = r;
        }
        return best;
    }
    // Set r (not busy) past the batches that have nothing on its rows. With the lock held.
    void skip_untouched(int r)
    {
        uint64_t& done = finished[size_t(r)];
        while (done < next_seq && !queue[size_t(done - first_seq)]->touches[size_t(r)]) {
            ++done;
            undrawn.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    // Batches every set is done with back to the spares. With the lock held.
    void recycle()
    {
        const uint64_t all = *std::min_element(finished.begin(), finished.end());
        while (first_seq < all) {
            spare.push_back(queue.front());
            queue.pop_front();
            ++first_seq;
        }
    }
    // A batch just handed over: the idle sets it has nothing for are done with it.
    void handed_over()
    {
        for (int r = 0; r < sets(); ++r)
            if (!busy[size_t(r)]) skip_untouched(r);
        recycle();
    }
    // Draws set r's rows of its next batch, first waking up to `wakes` sleeping workers when
    // other sets are left to claim. Called and returns with the lock held.
    void draw_set(std::unique_lock<std::mutex>& lock, int r, int wakes = 0)
    {
        busy[size_t(r)] = 1;
        const Batch* b = queue[size_t(finished[size_t(r)] - first_seq)];
        if (wakes > 0 && claimable(r) < 0) wakes = 0;
        lock.unlock();
        for (int k = 0; k < wakes; ++k) wake_a_worker();
        b->run(Rows{STRIPE_SHIFT, sets(), r});
        lock.lock();
        busy[size_t(r)] = 0;
        ++finished[size_t(r)];
        sets_drawn.fetch_add(1, std::memory_order_relaxed);
        undrawn.fetch_sub(1, std::memory_order_relaxed);
        skip_untouched(r);
        recycle();
        // The device's thread may wait for this set or for the last batch.
        drawn.fetch_add(1, std::memory_order_seq_cst);
        wake(drawn, asleep_drawn);
    }
    // Wakes whoever sleeps on a counter just moved (sequentially consistent).
    static void wake(std::atomic<uint32_t>& signal, const std::atomic<int>& asleep)
    {
        if (asleep.load(std::memory_order_seq_cst) > 0) signal.notify_all();
    }
    // A hand-over wakes one sleeping worker, which wakes two more as it starts, and so on:
    // waking every worker at once costs the handing thread a system call's wake-up for each
    // (in a virtual machine a tenth of a millisecond for a dozen), this one only one.
    void wake_a_worker()
    {
        if (asleep_handed.load(std::memory_order_seq_cst) > 0) handed.notify_one();
    }
    static constexpr int WAKES_PASSED_ON = 2;
    // Waits, the lock let go, until `signal` moves from what it was with the lock held:
    // watching it for a while, then asleep. True when it slept.
    bool sleep_on(std::unique_lock<std::mutex>& lock, std::atomic<uint32_t>& signal, std::atomic<int>& asleep)
    {
        const uint32_t seen = signal.load(std::memory_order_relaxed);
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + SPIN_FOR;
        for (int k = 1; k <= SPIN_PAUSES; ++k) {
            if (signal.load(std::memory_order_relaxed) != seen) {
                lock.lock();
                return false;
            }
            cpu_pause();
            if (k % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
        }
        asleep.fetch_add(1, std::memory_order_seq_cst);
        signal.wait(seen, std::memory_order_seq_cst);
        asleep.fetch_sub(1, std::memory_order_relaxed);
        lock.lock();
        return true;
    }
    void work(int w)
    {
        const int from = w * SETS_PER_THREAD;
        std::unique_lock<std::mutex> lock(m);
        bool woken = false; // woken from sleep: passes the wake-up on
        while (!stop) {
            const int r = claimable(from);
            if (r >= 0) {
                draw_set(lock, r, woken ? WAKES_PASSED_ON : 0);
                woken = false;
            } else {
                woken = sleep_on(lock, handed, asleep_handed);
            }
        }
    }
    // The device's thread: draws free sets until every batch is drawn.
    void finish_all()
    {
        const int from = (drawers - 1) * SETS_PER_THREAD;
        std::unique_lock<std::mutex> lock(m);
        while (!queue.empty()) {
            const int r = claimable(from);
            if (r >= 0)
                draw_set(lock, r);
            else
                sleep_on(lock, drawn, asleep_drawn);
        }
    }
    // Every row set has drawn every batch handed over.
    bool idle() const { return undrawn.load(std::memory_order_relaxed) == 0; }
    Batch* take_spare() // with the lock held
    {
        if (spare.empty()) {
            owned.push_back(std::make_unique<Batch>());
            return owned.back().get();
        }
        Batch* b = spare.back();
        spare.pop_back();
        return b;
    }
};

void raster_set_thread_count(int count) { thread_count_setting = std::clamp(count, 0, 64); }

int raster_thread_count()
{
    if (thread_count_setting > 0) return thread_count_setting;
    if (const char* env = std::getenv("OT2_RASTER_THREADS")) {
        int n = std::atoi(env);
        if (n >= 1) return std::min(n, 64);
    }
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
}

namespace {
std::vector<RasterDevice*> threaded_devices; // devices with workers (the drawing thread's)
} // namespace

void raster_wait_for_surface(const Surface* s)
{
    for (RasterDevice* d : threaded_devices)
        if (d->uses_pending(s)) d->flush();
}

bool RasterDevice::uses_pending(const Surface* s) const
{
    return std::find(pending_surfaces_.begin(), pending_surfaces_.end(), s) != pending_surfaces_.end();
}

void RasterDevice::note_pending(const Surface* s)
{
    if (s && !uses_pending(s)) pending_surfaces_.push_back(s);
}

int RasterDevice::worker_count() const { return workers_ ? workers_->drawers : 0; }

int RasterDevice::workers_asleep() const
{
    return workers_ ? workers_->asleep_handed.load(std::memory_order_seq_cst) : 0;
}

int64_t RasterDevice::row_sets_drawn() const
{
    return workers_ ? workers_->sets_drawn.load(std::memory_order_relaxed) : 0;
}

void RasterDevice::submit_batch()
{
    if (!workers_) return;
    if (recording_->calls.empty()) {
        // It may hold pipelines of calls wholly off the viewport, whose surfaces were noted
        // pending: a flush forgets those, so the pipelines must not be taken again.
        recording_->reset();
        return;
    }
    recording_->find_touched(workers_->sets(), Workers::STRIPE_SHIFT);
    bool claimable;
    {
        std::lock_guard<std::mutex> lock(workers_->m);
        workers_->queue.push_back(recording_);
        ++workers_->next_seq;
        workers_->undrawn.fetch_add(workers_->sets(), std::memory_order_relaxed);
        workers_->handed_over();
        claimable = workers_->claimable(0) >= 0;
        workers_->handed.fetch_add(1, std::memory_order_seq_cst);
        recording_ = workers_->take_spare();
    }
    // No worker is woken where every set with something of the batch is busy with an earlier
    // one: each takes it when done.
    if (claimable) workers_->wake_a_worker();
    recording_->reset();
}

void RasterDevice::run_rows(int rows, RowJob job, void* context)
{
    if (rows <= 0) return;
    if (!workers_) return job(context, 0, rows);
    record_job(rows, job, context, nullptr, nullptr);
    flush();
}

void RasterDevice::queue_rows(int rows, RowJob job, void* context, RowsDone done, void* done_context,
                              const Surface* reads, const Surface* writes)
{
    if (!workers_ || rows <= 0) {
        if (rows > 0) job(context, 0, rows);
        return done(done_context);
    }
    note_pending(reads);
    note_pending(writes);
    record_job(rows, job, context, done, done_context);
    submit_batch();
}

// A call of its own after those so far: each row set runs it on its stripes once its earlier
// calls are drawn there.
void RasterDevice::record_job(int rows, RowJob job, void* context, RowsDone done, void* done_context)
{
    recording_->calls.push_back({Batch::JOB, true, uint32_t(recording_->jobs.size()), 0, 0, rows - 1});
    Batch::Job& j = recording_->jobs.emplace_back();
    j.run = job;
    j.context = context;
    j.done = done;
    j.done_context = done_context;
    j.sets_left.store(workers_->sets(), std::memory_order_relaxed);
}

namespace {
// The job goes after the drawing of the last device made, which each row set finishes on its
// rows before it runs the job there; any other device drawing into `after` finishes first.
void run_rows_on_workers(const Surface* after, int rows, RowJob job, void* context, RowsDone done, void* done_context,
                         const Surface* writes)
{
    if (threaded_devices.empty()) {
        job(context, 0, rows);
        if (done) done(done_context);
        return;
    }
    RasterDevice* runner = threaded_devices.back();
    for (RasterDevice* d : threaded_devices)
        if (d != runner && (d->uses_pending(after) || (writes && d->uses_pending(writes)))) d->flush();
    if (!done) return runner->run_rows(rows, job, context);
    runner->queue_rows(rows, job, context, done, done_context, after, writes);
}
} // namespace

void RasterDevice::flush()
{
    if (!workers_) return;
    submit_batch();
    workers_->finish_all();
    pending_surfaces_.clear();
}

RasterDevice::RasterDevice(Surface* target, Surface* depth) : pipeline_(new Pipeline)
{
    set_render_target(target, depth);
    rs_[D3DRENDERSTATE_ZENABLE] = 0;
    rs_[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    rs_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    rs_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    rs_[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    rs_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    rs_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    rs_[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs_[D3DRENDERSTATE_LASTPIXEL] = 1;
    rs_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    for (uint32_t s = 0; s < RASTER_STAGES; ++s) {
        tss_[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        tss_[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        tss_[s][D3DTSS_COLORARG2] = s == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT;
        tss_[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        tss_[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        tss_[s][D3DTSS_ALPHAARG2] = s == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT;
        tss_[s][D3DTSS_TEXCOORDINDEX] = s;
        tss_[s][D3DTSS_ADDRESS] = tss_[s][D3DTSS_ADDRESSU] = tss_[s][D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        tss_[s][D3DTSS_MAGFILTER] = D3DTFG_POINT;
        tss_[s][D3DTSS_MINFILTER] = D3DTFN_POINT;
    }
    const int threads = raster_thread_count();
    if (threads > 1) {
        workers_ = new Workers(threads);
        recording_ = workers_->take_spare();
        if (threaded_devices.empty()) {
            set_surface_wait_hook(raster_wait_for_surface);
            set_row_runner(run_rows_on_workers);
        }
        threaded_devices.push_back(this);
    }
}

RasterDevice::~RasterDevice()
{
    if (workers_) {
        flush();
        delete workers_;
        threaded_devices.erase(std::find(threaded_devices.begin(), threaded_devices.end(), this));
        if (threaded_devices.empty()) {
            set_surface_wait_hook(nullptr);
            set_row_runner(nullptr);
        }
    }
    delete pipeline_;
}

Pipeline& RasterDevice::current_pipeline()
{
    Pipeline& p = *pipeline_;
    bool stale = states_changed_ || pipeline_settings_ != pipeline_settings_serial();
    // A texture drawn into or written since is read again into its view, which may move; its
    // black ends, where the pipeline reads them, are found again.
    for (int s = 0; s < p.stages && !stale; ++s)
        if (p.uses_texture[s]) {
            Surface* t = textures_[s];
            stale = surface_argb_view(t) != p.tex[s].texels || t->width != p.tex[s].w || t->height != p.tex[s].h ||
                    (p.tex[s].shown && t->shown_columns_version != t->argb_cache_version);
        }
    if (stale) {
        p = Pipeline{};
        prepare_pipeline(p, rs_, tss_, textures_, target_, depth_, viewport_);
        states_changed_ = false;
        pipeline_settings_ = pipeline_settings_serial();
        ++pipeline_version_;
    }
    return p;
}

int32_t RasterDevice::clear(uint32_t flags, const Rect* rects, int rect_count, uint32_t argb, float z)
{
    if (!target_) return DDERR_GENERIC;
    Rect whole = viewport_;
    if (!rects) {
        rects = &whole;
        rect_count = 1;
    }
    uint32_t zv = uint32_t(std::clamp(z, 0.0f, 1.0f) * 65535.0f + 0.5f);
    for (int i = 0; i < rect_count; ++i) {
        Rect r{std::max(rects[i].left, viewport_.left), std::max(rects[i].top, viewport_.top),
               std::min(rects[i].right, viewport_.right), std::min(rects[i].bottom, viewport_.bottom)};
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (flags & D3DCLEAR_TARGET) fill(target_, r, pack_argb(target_->format, argb));
        if ((flags & D3DCLEAR_ZBUFFER) && depth_) fill(depth_, r, zv);
    }
    return DD_OK;
}

void RasterDevice::fill(Surface* s, const Rect& r, uint32_t value)
{
    surface_touch(s);
    if (!workers_) return fill_rows(s, r, value, Rows{});
    note_pending(s);
    recording_->calls.push_back({Batch::FILL, true, uint32_t(recording_->fills.size()), 0, r.top, r.bottom - 1});
    recording_->fills.push_back({s, r, value});
}

template <typename VertexAt>
int32_t RasterDevice::draw_list(uint32_t type, uint32_t count, const VertexAt& vert)
{
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_LINELIST && type != D3DPT_POINTLIST)
        return D3DERR_INVALIDPRIMITIVETYPE;
    Pipeline& p = current_pipeline();
    if (p.dither) {
        // Moves the 4x4 pattern through all sixteen of its offsets, one per dithered call.
        static constexpr uint8_t ORDER[16] = {0, 10, 5, 15, 8, 2, 13, 7, 1, 11, 4, 14, 9, 3, 12, 6};
        const int k = ORDER[dither_calls_++ & 15];
        p.dither_dx = k & 3;
        p.dither_dy = k >> 2;
    }
    const int per = type == D3DPT_TRIANGLELIST ? 3 : type == D3DPT_LINELIST ? 2 : 1;
    // Triangles are taken in pairs where a pair is a screen-aligned quad (with workers, by
    // the workers).
    const bool quads = per == 3 && p.fast && !workers_;
    Vertex v[6];
    const Vertex* vp[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
    // The next primitive's vertices into v; its vertex count (6: a quad), 0 at the end.
    uint32_t i = 0;
    bool ahead = false; // v[3..5] hold the next triangle already
    auto next = [&]() -> int {
        if (i + uint32_t(per) > count) return 0;
        if (ahead) {
            v[0] = v[3], v[1] = v[4], v[2] = v[5];
            ahead = false;
        } else {
            for (int k = 0; k < per; ++k) v[k] = vert(i + uint32_t(k));
        }
        i += uint32_t(per);
        if (!quads || i + 3 > count) return per;
        for (int k = 0; k < 3; ++k) v[3 + k] = vert(i + uint32_t(k));
        if (!forms_quad(vp)) {
            ahead = true;
            return per;
        }
        i += 3;
        return 6;
    };
    if (!workers_) {
        const Rows all;
        for (int n; (n = next()) != 0;) {
            if (n == 6)
                p.isa->draw_quad(p, vp, all);
            else if (n == 3)
                p.isa->draw_triangle(p, v[0], v[1], v[2], all);
            else if (n == 2)
                p.isa->draw_line(p, v[0], v[1], all);
            else
                p.isa->draw_point(p, v[0], all);
        }
        return DD_OK;
    }
    // The batch's copy of this pipeline: one an earlier call made, or a new one, whose
    // surfaces are then pending.
    auto recorded = [&]() -> uint32_t {
        Batch& b = *recording_;
        if (b.reused_version != pipeline_version_) {
            b.reused_version = pipeline_version_;
            std::fill(b.reused, b.reused + Batch::REUSE_SLOTS, Batch::NONE);
        }
        uint32_t& slot = b.reused[p.dither ? p.dither_dy * 4 + p.dither_dx : Batch::REUSE_SLOTS - 1];
        if (slot == Batch::NONE) {
            note_pending(target_);
            if (p.ztest) note_pending(depth_);
            for (int s = 0; s < p.stages; ++s)
                if (p.uses_texture[s]) note_pending(textures_[s]);
            slot = uint32_t(b.pipelines.size());
            b.pipelines.push_back(p);
        }
        return slot;
    };
    const auto kind = per == 3 ? Batch::TRIANGLE : per == 2 ? Batch::LINE : Batch::POINT;
    uint32_t pipeline = recorded();
    bool opens = true;
    for (int n; (n = next()) != 0;) {
        int y0, y1;
        row_range(viewport_, vp, n, y0, y1);
        if (y0 > y1) continue;
        recording_->calls.push_back({kind, opens, pipeline, uint32_t(recording_->vertices.size()), y0, y1});
        opens = false;
        recording_->vertices.insert(recording_->vertices.end(), v, v + n);
        // Large batches go to the workers while the caller goes on with the next.
        if (recording_->calls.size() >= 4096) {
            submit_batch();
            pipeline = recorded();
        }
    }
    // Workers with nothing left to draw take what is recorded so far, so they draw while the
    // caller records the rest of the scene rather than all of it at its end.
    if (recording_->calls.size() >= HANDOVER_CALLS && workers_->idle()) submit_batch();
    return DD_OK;
}
int32_t RasterDevice::draw_primitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags)
{
    if (recorder_) recorder_->calls.push_back({RasterCall::DRAW, type, fvf, flags, count});
    int size = fvf_vertex_size(fvf);
    if (size == 0) return D3DERR_INVALIDVERTEXFORMAT;
    if (!target_) return DDERR_GENERIC;
    if (count == 0) return DD_OK;
    if (!vertices) return DDERR_INVALIDPARAMS;
    const auto* base = static_cast<const uint8_t*>(vertices);
    return draw_list(type, count, [&](uint32_t i) { return read_vertex(base + size_t(i) * size_t(size), fvf); });
}

int32_t RasterDevice::draw_indexed_primitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t vertex_count,
                                             const uint16_t* indices, uint32_t index_count, uint32_t flags)
{
    if (recorder_) recorder_->calls.push_back({RasterCall::DRAW_INDEXED, type, fvf, flags, index_count});
    int size = fvf_vertex_size(fvf);
    if (size == 0) return D3DERR_INVALIDVERTEXFORMAT;
    if (!target_) return DDERR_GENERIC;
    if (index_count == 0) return DD_OK;
    if (!vertices || !indices) return DDERR_INVALIDPARAMS;
    for (uint32_t i = 0; i < index_count; ++i)
        if (indices[i] >= vertex_count) return DDERR_INVALIDPARAMS;
    const auto* base = static_cast<const uint8_t*>(vertices);
    return draw_list(type, index_count,
                     [&](uint32_t i) { return read_vertex(base + size_t(indices[i]) * size_t(size), fvf); });
}

} // namespace platform
