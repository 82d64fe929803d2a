// Render state: the device's render and texture stage states, and the pipeline a draw call
// takes from them (the stages and their textures, the span loops that fit). The device's
// first states are set where it starts its workers (submit.cpp).
#include "platform/raster/depth_early_out.h"
#include "platform/raster/raster_internal.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

using namespace raster_detail;

namespace {

// These settings are shared by every device in the process. prepare_pipeline copies what they
// decide into the pipeline, so changing one does not alter a pipeline already prepared. That is
// why each setter below also moves settings_serial.
bool fast_paths = true;
bool depth_early_out = true;
uint32_t settings_serial = 0;
// The AVX2 build where the processor has it; OT2_RASTER_AVX2=0 or raster_set_avx2 turn it off.
bool avx2_wanted = [] {
    // Read once, while the program's statics are initialised. Only the first character counts: "0"
    // turns the build off, while "off" or an unset variable leaves it on.
    const char* env = std::getenv("OT2_RASTER_AVX2");
    return !(env && env[0] == '0');
}();

// Stage 0's colour is the vertex colour, or the vertex colour times something: black stays black.
bool colour_is_diffuse_scaled(uint32_t op, uint32_t a1, uint32_t a2)
{
    // At stage 0 no earlier stage has run, so the current colour is still the diffuse. Other ops
    // give false, since an addition, for one, can turn a black vertex into a visible colour.
    auto diffuse = [](uint32_t a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
    if (op == D3DTOP_SELECTARG1) return diffuse(a1);
    if (op == D3DTOP_SELECTARG2) return diffuse(a2);
    return op == D3DTOP_MODULATE && (diffuse(a1) || diffuse(a2));
}
} // namespace

namespace raster_detail {

namespace {

// Each row's first and last column not black in the texture's ARGB view (the view taken).
const int32_t* shown_columns(Surface* t)
{
    // The table is kept on the surface and rebuilt only when the ARGB view has a new version or
    // the height no longer fits. It reads argb_cache directly, so surface_argb_view must have run
    // for this texture first, as prepare_pipeline's stage loop does.
    if (t->shown_columns_version != t->argb_cache_version || t->shown_columns.size() != size_t(t->height) * 2) {
        t->shown_columns.resize(size_t(t->height) * 2);
        const int w = t->width;
        for (int y = 0; y < t->height; ++y) {
            const uint32_t* row = t->argb_cache.data() + size_t(y) * size_t(w);
            // Alpha is masked off, so a transparent texel with colour still counts as shown. In a
            // row 8 wide with colour in columns 2 to 5 the result is 2, 5. A black row runs
            // `first` up to 8 and leaves `last` at 7, which is the first > last that marks it
            // empty.
            int first = 0, last = w - 1;
            while (first < w && (row[first] & 0x00FFFFFFu) == 0) ++first;
            while (last >= first && (row[last] & 0x00FFFFFFu) == 0) --last;
            t->shown_columns[2 * size_t(y)] = first, t->shown_columns[2 * size_t(y) + 1] = last;
        }
        t->shown_columns_version = t->argb_cache_version;
    }
    // The surface owns this storage and the pipeline only borrows the pointer.
    return t->shown_columns.data();
}

} // namespace

const RasterIsa& current_isa()
{
#if defined(OT2_RASTER_HAVE_AVX2)
    // The processor is asked once, but avx2_wanted is read at each call, so raster_set_avx2 takes
    // effect from the next pipeline prepared.
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    if (avx2_wanted && has_avx2) return raster_isa_avx2;
#endif
    return raster_isa_sse2;
}

uint32_t pipeline_settings_serial() { return settings_serial; }

// Fills p from the states in dependent order: the build first, because the span loops come from
// its table, then the stages, then the flags and loops that depend on what the stages read.
// Several fields are set only when their case applies (fused, long_fused, tex[0].shown), and
// uv_sets is only added to, so these must hold their defaults on entry.
void prepare_pipeline(Pipeline& p, const uint32_t* rs, const uint32_t (*tss_)[D3DTSS_COUNT], Surface* const* textures_,
                      Surface* target_, Surface* depth_, Rect viewport)
{
    p.isa = &current_isa();
    p.target_surface = target_;
    p.depth_surface = depth_;
    p.viewport = viewport;
    p.cull = rs[D3DRENDERSTATE_CULLMODE];
    // Without a depth surface the test is off whatever the state says. Depth writes hang on the
    // test, so ZWRITEENABLE alone writes nothing.
    p.ztest = rs[D3DRENDERSTATE_ZENABLE] != 0 && depth_ != nullptr;
    p.zwrite = p.ztest && rs[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    p.zfunc = rs[D3DRENDERSTATE_ZFUNC];
    p.stages = 0;
    for (int s = 0; s < RASTER_STAGES; ++s) {
        // The first disabled colour op ends the chain: with DISABLE at stage 1, stages is 1 and
        // later stages are ignored even if they are set up.
        if (tss_[s][D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        p.colour_op[s] = tss_[s][D3DTSS_COLOROP];
        // The low four bits select the argument's source. The mask drops the modifier bits above
        // them, so the comparisons with D3DTA_ values below match.
        p.colour_arg1[s] = tss_[s][D3DTSS_COLORARG1] & 0xF;
        p.colour_arg2[s] = tss_[s][D3DTSS_COLORARG2] & 0xF;
        p.alpha_op[s] = tss_[s][D3DTSS_ALPHAOP];
        p.alpha_arg1[s] = tss_[s][D3DTSS_ALPHAARG1] & 0xF;
        p.alpha_arg2[s] = tss_[s][D3DTSS_ALPHAARG2] & 0xF;
        // A select op looks only at the argument it selects: SELECTARG2 with the texture as its
        // first argument does not read the texture. Other enabled ops read both.
        auto reads = [](uint32_t op, uint32_t a1, uint32_t a2) {
            return (op == D3DTOP_SELECTARG1 && a1 == D3DTA_TEXTURE) ||
                   (op == D3DTOP_SELECTARG2 && a2 == D3DTA_TEXTURE) ||
                   (op != D3DTOP_DISABLE && op != D3DTOP_SELECTARG1 && op != D3DTOP_SELECTARG2 &&
                    (a1 == D3DTA_TEXTURE || a2 == D3DTA_TEXTURE));
        };
        Surface* t = textures_[s];
        bool reads_texture = reads(p.colour_op[s], p.colour_arg1[s], p.colour_arg2[s]) ||
                             reads(p.alpha_op[s], p.alpha_arg1[s], p.alpha_arg2[s]);
        // Colour and alpha are both replaced, even if only one of them read the texture. The
        // second arguments can stay, since SELECTARG1 ignores them.
        if (reads_texture && !t) {
            // A stage that reads a texture that is not there passes the colour on, so
            // untextured drawing shows its vertex colour and alpha whatever the stage says.
            p.colour_op[s] = p.alpha_op[s] = D3DTOP_SELECTARG1;
            p.colour_arg1[s] = p.alpha_arg1[s] = D3DTA_CURRENT;
        }
        p.uses_texture[s] = t && reads_texture;
        if (p.uses_texture[s]) {
            StageTexture& st = p.tex[s];
            st.texels = surface_argb_view(t);
            st.w = t->width;
            st.h = t->height;
            // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is
            // 32. Both sides must pass.
            st.pow2 = (t->width & (t->width - 1)) == 0 && (t->height & (t->height - 1)) == 0;
            st.clamp = tss_[s][D3DTSS_ADDRESSU] == D3DTADDRESS_CLAMP;
            st.linear = tss_[s][D3DTSS_MAGFILTER] == D3DTFG_LINEAR;
            // Attr carries two coordinate sets, so the index is held to 0 or 1; an index of 2
            // reads set 0.
            st.coord = tss_[s][D3DTSS_TEXCOORDINDEX] & 1;
            // Comes last because the sampler is chosen from the fields filled in above.
            st.span = p.isa->texel_span_for(st, fast_paths);
        }
        ++p.stages;
    }
    p.colour_key = rs[D3DRENDERSTATE_COLORKEYENABLE] != 0 && p.stages > 0 && p.uses_texture[0];
    p.alpha_test = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    p.alpha_func = rs[D3DRENDERSTATE_ALPHAFUNC];
    p.alpha_ref = int(rs[D3DRENDERSTATE_ALPHAREF] & 0xFF);
    p.specular = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    p.fog = rs[D3DRENDERSTATE_FOGENABLE] != 0;
    uint32_t fc = rs[D3DRENDERSTATE_FOGCOLOR];
    p.fog_r = int((fc >> 16) & 0xFF);
    p.fog_g = int((fc >> 8) & 0xFF);
    p.fog_b = int(fc & 0xFF);
    p.blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    p.src_blend = rs[D3DRENDERSTATE_SRCBLEND];
    p.dst_blend = rs[D3DRENDERSTATE_DESTBLEND];
    p.blend_kind = !p.blend                                                                    ? 0
                   : (p.src_blend == D3DBLEND_ONE && p.dst_blend == D3DBLEND_ONE)              ? 1
                   : (p.src_blend == D3DBLEND_SRCALPHA && p.dst_blend == D3DBLEND_INVSRCALPHA) ? 2
                                                                                               : 3;
    p.flat = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    // Needs a target that is not null. Any format that is neither 32 bits nor 555 is drawn as 565.
    if (target_->format.bits == 32)
        p.target = TargetKind::X888;
    else
        p.target = target_->format == FORMAT_555 ? TargetKind::R555 : TargetKind::R565;
    p.dither = p.target != TargetKind::X888 && rs[D3DRENDERSTATE_DITHERENABLE] != 0;
    p.fast = fast_paths;
    // Each condition rules out a way for a black triangle to matter beyond its depths. Fog or
    // specular could add light, and an alpha test or colour key could reject pixels whose depths
    // would then be wrongly written. plan_triangle relies on this to draw depths only, or to drop
    // the triangle when depth is not written.
    p.black_adds_nothing = fast_paths && p.blend_kind == 1 &&
                           !p.fog && !p.specular && !p.alpha_test && !p.colour_key && p.stages == 1 &&
                           colour_is_diffuse_scaled(p.colour_op[0], p.colour_arg1[0], p.colour_arg2[0]);
    if (fast_paths && p.stages <= 1 && !p.alpha_test) {
        const int blend = p.blend_kind;
        p.fused = p.isa->fused_span(p.stages == 1 && p.uses_texture[0], p.ztest && depth_, blend, int(p.target));
        p.fused_long = p.isa->long_span(p.ztest && depth_, blend, int(p.target));
        // Any other op multiplies its arguments; an argument not the texture reads the diffuse.
        auto times_diffuse = [](uint32_t op, uint32_t a1, uint32_t a2) {
            // The inequality asks for exactly one texture argument: texture times texture and
            // diffuse times diffuse both fail.
            return op != D3DTOP_SELECTARG1 && op != D3DTOP_SELECTARG2 && op != D3DTOP_DISABLE &&
                   (a1 == D3DTA_TEXTURE) != (a2 == D3DTA_TEXTURE);
        };
        const bool texture_alpha = (p.alpha_op[0] == D3DTOP_SELECTARG1 && p.alpha_arg1[0] == D3DTA_TEXTURE) ||
                                   (p.alpha_op[0] == D3DTOP_SELECTARG2 && p.alpha_arg2[0] == D3DTA_TEXTURE);
        p.modulate_alpha = times_diffuse(p.alpha_op[0], p.alpha_arg1[0], p.alpha_arg2[0]);
        // Narrower than `modulates` below: a stage whose alpha is the diffuse's alone is left out
        // here but may still take the long loop.
        p.modulate_texture = p.stages == 1 && p.uses_texture[0] &&
                             times_diffuse(p.colour_op[0], p.colour_arg1[0], p.colour_arg2[0]) &&
                             (texture_alpha || p.modulate_alpha);
        // Untextured, a stage that selects an argument passes the diffuse on (the texture's
        // place reads the current colour, the diffuse at the first stage).
        auto selects = [](uint32_t op) { return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2; };
        // A stage rewritten above for its missing texture lands here, as SELECTARG1 of the current
        // colour.
        const bool diffuse_only =
            !(p.stages == 1 && p.uses_texture[0]) &&
            (p.stages == 0 || (selects(p.colour_op[0]) && (p.alpha_op[0] == D3DTOP_DISABLE || selects(p.alpha_op[0]))));
        // Textured, the alpha is the texture's, the diffuse's or their product.
        const bool diffuse_alpha = p.alpha_op[0] == D3DTOP_DISABLE ||
                                   (p.alpha_op[0] == D3DTOP_SELECTARG1 && p.alpha_arg1[0] != D3DTA_TEXTURE) ||
                                   (p.alpha_op[0] == D3DTOP_SELECTARG2 && p.alpha_arg2[0] != D3DTA_TEXTURE);
        // The diffuse is also what remains when no case fits, such as an alpha of texture times
        // texture. That does no harm: `modulates` is then false, so a textured call gets no
        // long_fused.
        p.long_alpha = texture_alpha ? LONG_ALPHA_TEXTURE : p.modulate_alpha ? LONG_ALPHA_PRODUCT : LONG_ALPHA_DIFFUSE;
        const bool modulates = p.stages == 1 && p.uses_texture[0] &&
                               times_diffuse(p.colour_op[0], p.colour_arg1[0], p.colour_arg2[0]) &&
                               (texture_alpha || p.modulate_alpha || diffuse_alpha);
        // Specular or fog rules out the long loop only together with blending; an opaque fogged
        // call can still take it.
        p.long_fused = ((!p.specular && !p.fog) || !p.blend) && (modulates || diffuse_only);
        // Sprites whose black texels leave the target as it is keep out of the rows' black ends.
        if (p.long_fused && p.uses_texture[0] && (p.colour_key || p.blend_kind == 1))
            p.tex[0].shown = shown_columns(textures_[0]);
    }
    // Two stages that both use set 0 give 1, and sets 0 and 1 give 3. plan_triangle sets up planes
    // only for the bits found here, so a missing bit would leave that set's coordinates at zero.
    for (int s = 0; s < p.stages; ++s)
        if (p.uses_texture[s]) p.uv_sets |= 1u << p.tex[s].coord;
    p.needs_specular = p.specular || p.fog;
    // Only LESS and LESSEQUAL: a stored depth nearer than every depth of a span fails both.
    p.early_out = p.ztest && depth_early_out && (p.zfunc == D3DCMP_LESS || p.zfunc == D3DCMP_LESSEQUAL);
}

} // namespace raster_detail

void raster_set_fast_paths(bool on)
{
    fast_paths = on;
    ++settings_serial;
}
bool raster_fast_paths() { return fast_paths; }
void raster_set_depth_early_out(bool on)
{
    depth_early_out = on;
    ++settings_serial;
}

// Returns whether the AVX2 build is now in use, not what was asked for: turning it on still gives
// false where the processor or the compiled program lacks it.
bool raster_set_avx2(bool on)
{
    avx2_wanted = on;
    ++settings_serial;
    return &current_isa() != &raster_isa_sse2;
}

// A new target resets the viewport to its full size, so a smaller viewport must be set afterwards.
// A null target leaves an empty one, and set_viewport then refuses until there is a target.
void RasterDevice::set_render_target(Surface* target, Surface* depth)
{
    flush();
    states_changed_ = true;
    target_ = target;
    depth_ = depth;
    viewport_ = target ? Rect{0, 0, target->width, target->height} : Rect{0, 0, 0, 0};
}

int32_t RasterDevice::set_render_state(uint32_t state, uint32_t value)
{
    if (state >= D3DRENDERSTATE_COUNT) return DDERR_INVALIDPARAMS;
    // Only the call itself is recorded, not the stage 0 states it changes below.
    if (recorder_) recorder_->calls.push_back({RasterCall::RENDER_STATE, state, 0, value, 0});
    rs_[state] = value;
    states_changed_ = true;
    // The older single-stage states map onto stage 0.
    switch (state) {
    case D3DRENDERSTATE_TEXTUREMAG:
        tss_[0][D3DTSS_MAGFILTER] = value == D3DFILTER_NEAREST ? D3DTFG_POINT : D3DTFG_LINEAR;
        break;
    case D3DRENDERSTATE_TEXTUREMIN:
        tss_[0][D3DTSS_MINFILTER] = value == D3DFILTER_NEAREST ? D3DTFN_POINT : D3DTFN_LINEAR;
        break;
    case D3DRENDERSTATE_TEXTUREADDRESS:
        // prepare_pipeline reads ADDRESSU and never ADDRESS, so the combined state has to be
        // copied to the separate axes.
        tss_[0][D3DTSS_ADDRESS] = tss_[0][D3DTSS_ADDRESSU] = tss_[0][D3DTSS_ADDRESSV] = value;
        break;
    case D3DRENDERSTATE_TEXTUREMAPBLEND:
        // Overwrites all six of stage 0's colour and alpha settings, so whichever is set last
        // wins, this or the stage states. D3DTBLEND_MODULATE, for example, gives texture times
        // diffuse with the texture's alpha, which prepare_pipeline recognises as modulate_texture.
        tss_[0][D3DTSS_COLOROP] = value == D3DTBLEND_DECAL ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE;
        tss_[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        tss_[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
        tss_[0][D3DTSS_ALPHAOP] = value == D3DTBLEND_MODULATEALPHA ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
        tss_[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        tss_[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
        break;
    default: break;
    }
    return DD_OK;
}

uint32_t RasterDevice::render_state(uint32_t state) const { return state < D3DRENDERSTATE_COUNT ? rs_[state] : 0; }

int32_t RasterDevice::set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= RASTER_STAGES || type >= D3DTSS_COUNT) return DDERR_INVALIDPARAMS;
    if (recorder_) recorder_->calls.push_back({RasterCall::STAGE_STATE, stage, type, value, 0});
    tss_[stage][type] = value;
    states_changed_ = true;
    // Setting one axis later changes that axis alone and leaves the combined value as it was.
    if (type == D3DTSS_ADDRESS) tss_[stage][D3DTSS_ADDRESSU] = tss_[stage][D3DTSS_ADDRESSV] = value;
    return DD_OK;
}

uint32_t RasterDevice::texture_stage_state(uint32_t stage, uint32_t type) const
{
    return (stage < RASTER_STAGES && type < D3DTSS_COUNT) ? tss_[stage][type] : 0;
}

// Null is accepted and unbinds the stage; prepare_pipeline then passes the colour through if the
// stage reads a texture.
int32_t RasterDevice::set_texture(uint32_t stage, Surface* texture)
{
    if (stage >= RASTER_STAGES) return DDERR_INVALIDPARAMS;
    if (recorder_) recorder_->calls.push_back({RasterCall::TEXTURE, stage, 0, 0, 0});
    textures_[stage] = texture;
    states_changed_ = true;
    return DD_OK;
}

Surface* RasterDevice::texture(uint32_t stage) const { return stage < RASTER_STAGES ? textures_[stage] : nullptr; }

int32_t RasterDevice::set_viewport(int x, int y, int w, int h)
{
    if (!target_ || w <= 0 || h <= 0) return DDERR_INVALIDPARAMS;
    viewport_.left = std::clamp(x, 0, target_->width);
    viewport_.top = std::clamp(y, 0, target_->height);
    // The right edge comes from the unclamped x, so a viewport hanging over the left side is cut,
    // not shifted: x = -10 with w = 100 covers columns 0 to 89. One wholly to the right of the
    // target ends up empty and still returns DD_OK. Using the clamped left as the lower bound
    // keeps right from falling below it.
    viewport_.right = std::clamp(x + w, viewport_.left, target_->width);
    viewport_.bottom = std::clamp(y + h, viewport_.top, target_->height);
    states_changed_ = true;
    return DD_OK;
}

int32_t RasterDevice::begin_scene()
{
    in_scene_ = true;
    dither_calls_ = 0; // every frame dithers alike, whatever was drawn before it
    return DD_OK;
}

int32_t RasterDevice::end_scene()
{
    flush();
    in_scene_ = false;
    return DD_OK;
}

int32_t RasterDevice::end_scene_queued()
{
    submit_batch();
    in_scene_ = false;
    return DD_OK;
}

} // namespace platform
