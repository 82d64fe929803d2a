// The Direct3D 6 stand-in: a deterministic software rasterizer of pre-transformed vertices
// drawing into a surface, with a 16-bit depth surface. Names and values of the constants are
// those of the Direct3D 6 headers, so code written against that device reads the same.
//
// Rules: pixel centres lie on whole coordinates; a triangle covers a pixel whose centre is
// inside it, or on its top or left edge (so shared edges draw every pixel once); texture
// coordinates are interpolated perspective-correct by rhw, colours and depth linearly on
// the screen; the viewport is an inclusive scissor. The same calls give the same pixels.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace platform {

// Primitive types.
constexpr uint32_t D3DPT_POINTLIST = 1;
constexpr uint32_t D3DPT_LINELIST = 2;
constexpr uint32_t D3DPT_TRIANGLELIST = 4;

// Flexible vertex format bits. Supported: XYZRHW with any of DIFFUSE, SPECULAR, TEX1, TEX2.
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_SPECULAR = 0x080;
constexpr uint32_t D3DFVF_TEX1 = 0x100;
constexpr uint32_t D3DFVF_TEX2 = 0x200;
constexpr uint32_t D3DFVF_TLVERTEX = 0x1C4;

// The pre-transformed vertex of format D3DFVF_TLVERTEX (32 bytes).
struct D3DTLVERTEX {
    float sx, sy, sz, rhw;
    uint32_t color, specular;
    float tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

// Draw flags (accepted, no effect: nothing here keeps extents or lights vertices).
constexpr uint32_t D3DDP_DONOTUPDATEEXTENTS = 0x8;
constexpr uint32_t D3DDP_DONOTLIGHT = 0x10;

// Render states.
constexpr uint32_t D3DRENDERSTATE_ANTIALIAS = 2;
constexpr uint32_t D3DRENDERSTATE_TEXTUREADDRESS = 3;
constexpr uint32_t D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
constexpr uint32_t D3DRENDERSTATE_WRAPU = 5;
constexpr uint32_t D3DRENDERSTATE_WRAPV = 6;
constexpr uint32_t D3DRENDERSTATE_ZENABLE = 7;
constexpr uint32_t D3DRENDERSTATE_SHADEMODE = 9;
constexpr uint32_t D3DRENDERSTATE_ZWRITEENABLE = 14;
constexpr uint32_t D3DRENDERSTATE_ALPHATESTENABLE = 15;
constexpr uint32_t D3DRENDERSTATE_LASTPIXEL = 16;
constexpr uint32_t D3DRENDERSTATE_TEXTUREMAG = 17;
constexpr uint32_t D3DRENDERSTATE_TEXTUREMIN = 18;
constexpr uint32_t D3DRENDERSTATE_SRCBLEND = 19;
constexpr uint32_t D3DRENDERSTATE_DESTBLEND = 20;
constexpr uint32_t D3DRENDERSTATE_TEXTUREMAPBLEND = 21;
constexpr uint32_t D3DRENDERSTATE_CULLMODE = 22;
constexpr uint32_t D3DRENDERSTATE_ZFUNC = 23;
constexpr uint32_t D3DRENDERSTATE_ALPHAREF = 24;
constexpr uint32_t D3DRENDERSTATE_ALPHAFUNC = 25;
constexpr uint32_t D3DRENDERSTATE_DITHERENABLE = 26;
constexpr uint32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
constexpr uint32_t D3DRENDERSTATE_FOGENABLE = 28;
constexpr uint32_t D3DRENDERSTATE_SPECULARENABLE = 29;
constexpr uint32_t D3DRENDERSTATE_SUBPIXEL = 31;
constexpr uint32_t D3DRENDERSTATE_STIPPLEDALPHA = 33;
constexpr uint32_t D3DRENDERSTATE_FOGCOLOR = 34;
constexpr uint32_t D3DRENDERSTATE_COLORKEYENABLE = 41;
constexpr uint32_t D3DRENDERSTATE_COUNT = 256;

constexpr uint32_t D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
                   D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8,
                   D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10;
constexpr uint32_t D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5,
                   D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8;
constexpr uint32_t D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
constexpr uint32_t D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2;
constexpr uint32_t D3DFILTER_NEAREST = 1, D3DFILTER_LINEAR = 2;
constexpr uint32_t D3DTBLEND_DECAL = 1, D3DTBLEND_MODULATE = 2, D3DTBLEND_MODULATEALPHA = 4;
constexpr uint32_t D3DANTIALIAS_NONE = 0;

// Texture stage states (stages 0 to 2).
constexpr uint32_t D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
                   D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6, D3DTSS_TEXCOORDINDEX = 11, D3DTSS_ADDRESS = 12,
                   D3DTSS_ADDRESSU = 13, D3DTSS_ADDRESSV = 14, D3DTSS_MAGFILTER = 16, D3DTSS_MINFILTER = 17,
                   D3DTSS_MIPFILTER = 18;
constexpr uint32_t D3DTSS_COUNT = 32;
constexpr uint32_t D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4;
constexpr uint32_t D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2;
constexpr uint32_t D3DTADDRESS_WRAP = 1, D3DTADDRESS_CLAMP = 3;
constexpr uint32_t D3DTFG_POINT = 1, D3DTFG_LINEAR = 2; // magnification
constexpr uint32_t D3DTFN_POINT = 1, D3DTFN_LINEAR = 2; // minification

constexpr int RASTER_STAGES = 3;

constexpr uint32_t D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2;

constexpr int32_t D3DERR_INVALIDPRIMITIVETYPE = int32_t(0x88760000u + 736);
constexpr int32_t D3DERR_INVALIDVERTEXFORMAT = int32_t(0x88760800u);

struct DeviceCaps {
    int max_simultaneous_textures = RASTER_STAGES;
    int max_texture_blend_stages = RASTER_STAGES;
    int max_texture_width = 2048, max_texture_height = 2048;
};

// A log of the calls a device receives (tests): state changes and draws with their format,
// flags and vertex count.
struct RasterCall {
    enum Kind { RENDER_STATE, STAGE_STATE, TEXTURE, DRAW, DRAW_INDEXED } kind;
    uint32_t a = 0, b = 0, c = 0; // state / stage, type, value; draws: primitive, format, flags
    uint32_t count = 0;           // vertices (indices for an indexed draw)
};
struct RasterRecorder {
    std::vector<RasterCall> calls;
};

// Waits for every device whose workers still read or write the surface.
void raster_wait_for_surface(const Surface* s);

namespace raster_detail {
struct Pipeline;
}

class RasterDevice {
public:
    // Draws into `target` (16 or 32 bits) with `depth` (16-bit, may be null).
    RasterDevice(Surface* target, Surface* depth);
    ~RasterDevice();
    RasterDevice(const RasterDevice&) = delete;
    RasterDevice& operator=(const RasterDevice&) = delete;

    void set_render_target(Surface* target, Surface* depth);
    Surface* render_target() const { return target_; }
    Surface* depth_surface() const { return depth_; }

    int32_t set_render_state(uint32_t state, uint32_t value);
    uint32_t render_state(uint32_t state) const;
    int32_t set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value);
    uint32_t texture_stage_state(uint32_t stage, uint32_t type) const;
    int32_t set_texture(uint32_t stage, Surface* texture);
    Surface* texture(uint32_t stage) const;

    // The viewport in pixels: drawing is limited to x..x+w-1, y..y+h-1.
    int32_t set_viewport(int x, int y, int w, int h);
    Rect viewport() const { return viewport_; }

    int32_t begin_scene();
    // Also waits until the scene's pixels are in the surfaces.
    int32_t end_scene();
    // Ends the scene with its drawing still under way on the drawing threads: whatever reads
    // or changes a surface it draws waits for it first (as after any hand-over mid-scene).
    int32_t end_scene_queued();
    bool in_scene() const { return in_scene_; }

    int32_t draw_primitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags);
    int32_t draw_indexed_primitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t vertex_count,
                                   const uint16_t* indices, uint32_t index_count, uint32_t flags);

    // Clears rectangles (null: the viewport) of the target and / or the depth surface.
    int32_t clear(uint32_t flags, const Rect* rects, int rect_count, uint32_t argb, float z);

    // With workers, draw calls are queued and drawn on all cores, each set of rows by one
    // thread at a time; the pixels are those of drawing every call here, in order. Waits,
    // drawing rows itself, until every call so far is in the surfaces. The surface functions of the display (lock, copies,
    // reads, present, release) wait by themselves for a surface the workers still use.
    void flush();
    // Runs job over the rows [0, rows) as flush draws: each stripe of rows by the thread that
    // draws it, after the calls so far; returns when every stripe is done.
    void run_rows(int rows, RowJob job, void* context);
    // The same, without waiting: done(done_context) runs once every stripe is done, on the
    // thread that did the last (at once, on this one, without workers). Until then `reads`
    // and `writes` (null: none) count as used by queued calls.
    void queue_rows(int rows, RowJob job, void* context, RowsDone done, void* done_context, const Surface* reads,
                    const Surface* writes);
    // Queued calls not drawn yet draw into or read from the surface.
    bool uses_pending(const Surface* s) const;
    // Threads that draw this device's calls: its workers and, in flush, the calling thread
    // (0: it draws each call on the calling thread as it is made).
    int worker_count() const;
    // Worker threads asleep until the next hand-over (for tests).
    int workers_asleep() const;
    // Row sets' drawings of handed-over calls so far: a set with none of a hand-over's calls on
    // its rows draws nothing of it (for tests).
    int64_t row_sets_drawn() const;

    DeviceCaps caps() const { return DeviceCaps{}; }
    // Every later call is appended to the recorder (null: none).
    void set_recorder(RasterRecorder* recorder) { recorder_ = recorder; }

    struct Vertex {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float uv[2][2];
    };
    struct Batch;
    struct Workers;

private:
    template <typename VertexAt>
    int32_t draw_list(uint32_t type, uint32_t count, const VertexAt& vertex_at);
    raster_detail::Pipeline& current_pipeline();
    void note_pending(const Surface* s);
    void submit_batch();
    void record_job(int rows, RowJob job, void* context, RowsDone done, void* done_context);
    void fill(Surface* s, const Rect& r, uint32_t value);
    friend void raster_wait_for_surface(const Surface* s);

    Surface* target_ = nullptr;
    Surface* depth_ = nullptr;
    Surface* textures_[RASTER_STAGES] = {};
    uint32_t rs_[D3DRENDERSTATE_COUNT] = {};
    uint32_t dither_calls_ = 0;
    uint32_t tss_[RASTER_STAGES][D3DTSS_COUNT] = {};
    Rect viewport_{0, 0, 0, 0};
    bool in_scene_ = false;
    // The pipeline the states give, prepared again only after a state, a texture's pixels or
    // a setting changed: a scene of many small draw calls mostly repeats the same one.
    raster_detail::Pipeline* pipeline_ = nullptr;
    bool states_changed_ = true;
    uint32_t pipeline_settings_ = 0;
    uint64_t pipeline_version_ = 0; // moves whenever *pipeline_ is prepared again
    RasterRecorder* recorder_ = nullptr;
    Workers* workers_ = nullptr;                   // null: no workers
    Batch* recording_ = nullptr;                   // calls not yet handed to the workers
    std::vector<const Surface*> pending_surfaces_; // read or written by calls not yet drawn
};

// Worker count for devices made from now on: 0 (the default) takes OT2_RASTER_THREADS, or
// the core count when that is not set; 1 draws on the calling thread.
void raster_set_thread_count(int count);
int raster_thread_count();

// Fast paths on (the default) or off: both give the same pixels; tests and benchmarks
// turn them off to compare against the general path.
void raster_set_fast_paths(bool on);
bool raster_fast_paths();

// The AVX2 build of the rasterizer on (the default; also OT2_RASTER_AVX2=0 turns it off) or
// off, for draw calls made from now on; it runs only where the processor has AVX2. Both give
// the same pixels. Returns whether draw calls now take it.
bool raster_set_avx2(bool on);

// Bytes of one vertex of a supported format, 0 for a format the rasterizer does not take.
int fvf_vertex_size(uint32_t fvf);

} // namespace platform
