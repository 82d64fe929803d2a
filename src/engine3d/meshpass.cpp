// The leaf mesh pass: lighting of the normals, the mesh's render states, and the ways of
// drawing a mesh: the vertex-processing variants (plain, shadowed, unclipped, floor), the
// inline face path and the wireframe path, with the pick tests of every drawn batch.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/rotate.h"
#include "engine3d/scene.h"

using namespace platform;

// Turns a mesh into pre-transformed Direct3D vertices on the CPU and submits them in batches.
// render_leaf_mesh drives it: it takes a new render stamp, refreshes the lit normals when asked,
// sets the render states and then picks one drawing path from the context flags. Most paths run
// the process template, which transforms each vertex once, culls, clips and projects face by face,
// and lets a Batcher draw whenever the material changes or the buffer fills. The vertex buffer,
// the stamp, current_material and the detail level are globals shared by these steps, so the code
// handles one mesh at a time. Functions here also change the caller's context (flags, matrix
// rows), so their order matters.
alignas(16) uint8_t mesh_vertex_buffer[240000];
// Records left in the buffer by the last plain variant, counted from the last time the buffer was
// restarted. render_leaf_mesh hands this count to black_pass.
int last_mesh_vertex_count = 0;
// Goes up by one per rendered mesh. A vertex whose render_stamp equals it has already been
// transformed in this render, so faces sharing the vertex reuse the result.
int mesh_render_stamp = 0;
// Index of the material whose texture the batch under way uses. The value -1 matches no ordinary
// face material and so forces a flush check and a fresh bind at the next face.
int current_material = -1;
// Set for each mesh by apply_mesh_render_states and read by bind_level, so the states must be
// applied before a texture is bound.
int texture_detail_level = 8;
uint32_t glow_colour = 0;
uint8_t glow_pass_enabled = 1;

namespace {

// Position with rhw takes 16 bytes, the two colours 8 and the two texture coordinate pairs 16: 40
// bytes, the stride that pick_test_triangles_dual steps by.
constexpr uint32_t FVF_DUAL = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

// The level the detail asks for, or the nearest level the set has.
Surface* texture_level(TextureSet* set, int level)
{
    // Searches outwards from the clamped level, the lower index first at equal distance: for level
    // 5 it tries 5, then 4, 6, 3, 7 and so on within the range. A null set or a set with no
    // textures gives null.
    if (!set) return nullptr;
    level = std::clamp(level, 0, TEXTURE_LEVELS - 1);
    for (int d = 0; d < TEXTURE_LEVELS; ++d) {
        if (level - d >= 0 && set->levels[level - d].texture) return set->levels[level - d].texture;
        if (level + d < TEXTURE_LEVELS && set->levels[level + d].texture) return set->levels[level + d].texture;
    }
    return nullptr;
}

void bind_level(TextureSet* set) { set_texture_surface_cached(texture_level(set, texture_detail_level)); }

XVMStruct* material_of(const XVOStruct* mesh, int index)
{
    return index >= 0 && index < mesh->hm ? mesh->materials[index] : nullptr;
}

} // namespace

// With flag 0x800 the mesh is drawn untextured. Otherwise a material that is missing or has no
// texture leaves the current binding as it was.
void bind_material_texture(int material, const NodeRenderContext& context, const XVOStruct* mesh)
{
    if (context.flags & 0x800) {
        set_texture_surface_cached(nullptr);
        return;
    }
    XVMStruct* m = material_of(mesh, material);
    if (m && m->texture) bind_level(m->texture);
}

namespace {

uint32_t with_alpha(uint32_t colour, int alpha) { return (colour & 0x00FFFFFFu) | uint32_t(alpha & 255) << 24; }

// The fog tables' entry for view distance d; past their end the clipping variants take the
// first entry and the unclipped ones the last.
int fog_index(float d, bool far_is_last)
{
    // Negative distances, NaN and distances from 2147483520 up take entry 0 before the table size
    // is looked at. Distances from 8388607 up to there skip the conversion and use 15000, which
    // the next line then checks against the table size.
    int i = d >= 0 && d < 2147483520.0f ? (d < 8388607.0f ? float_to_int_fast(d) : 15000) : 0;
    if (i >= FOG_TABLE_SIZE || i < 0) i = far_is_last ? FOG_TABLE_SIZE - 1 : 0;
    return i;
}

int fog_factor(float d, int limit, bool far_is_last) { return std::min(int(fog_table[fog_index(d, far_is_last)]), limit); }

struct Face {
    const FaceType* f;
};

// The variants differ in record type, clipping and extra passes. The UNCLIPPED ones skip outcodes
// and clipping, while FLOOR and INLINE_FACES send each face that survives rejection through
// clip_face. The SHADOWED ones use dual records to carry a second texture coordinate pair.
enum Variant { PLAIN, PLAIN_UNCLIPPED, SHADOWED, SHADOWED_UNCLIPPED, FLOOR, INLINE_FACES };

// Draws records b..c-1 and the extra passes of the variant.
template <class V>
struct Batcher {
    NodeRenderContext& ctx;
    const XVOStruct* mesh;
    Variant variant;
    bool glow;
    V* buffer;
    // c is one past the last record written and b is the first record not yet drawn. Records
    // before b stay in the buffer because later faces may copy their projected positions.
    int c = 0, b = 0;

    // Draws b..c-1 but leaves both indices alone, so the caller must move b up to c or restart at
    // 0, or the same records are drawn again. It has to run before current_material changes, since
    // the glow pass looks up its texture through that index.
    void flush()
    {
        if (c <= b) return;
        const bool dual = sizeof(V) == sizeof(ClipVertexDual);
        const uint32_t fvf = dual ? FVF_DUAL : D3DFVF_TLVERTEX;
        const bool unclipped = variant == PLAIN_UNCLIPPED || variant == SHADOWED_UNCLIPPED;
        // Flag 0x80000 gives the whole batch one depth of 0.5. The outcode field holds the bits of
        // rhw once a record is projected, hence the copy through memcpy.
        if ((ctx.flags & 0x80000) && variant != FLOOR && variant != INLINE_FACES)
            for (int i = b; i < c; ++i) {
                float half = 0.5f;
                std::memcpy(&buffer[i].z, &half, 4);
                std::memcpy(&buffer[i].outcode, &half, 4);
            }
        const uint32_t flags = unclipped ? primitive_draw_flags_noclip : primitive_draw_flags;
        check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, fvf, buffer + b, uint32_t(c - b), flags),
                        "rotate", 4200);
        // The pick test reads the screen positions of the batch as drawn, so clipped and culled
        // geometry is already accounted for.
        if (ctx.flags & 0x80) {
            if (dual)
                pick_test_triangles_dual(buffer + b, c - b, mesh);
            else
                pick_test_triangles(buffer + b, c - b, mesh);
        }
        // Draws the same triangles again, added onto the first pass with the second texture.
        // Overwriting diffuse is harmless to later faces: they take their own diffuse from the
        // normals and copy only position, rhw and fog from earlier records.
        if (glow && (variant == PLAIN || variant == PLAIN_UNCLIPPED)) {
            XVMStruct* m = material_of(mesh, current_material);
            if (m && m->second_texture) bind_level(m->second_texture);
            // The glow texture may now be bound in place of the material's own, so the next face
            // must not assume that its texture is still there.
            current_material = -1;
            set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
            for (int i = b; i < c; ++i) buffer[i].diffuse = glow_colour;
            check_dd_result(
                d3d_device->draw_primitive(D3DPT_TRIANGLELIST, fvf, buffer + b, uint32_t(c - b), primitive_draw_flags),
                "rotate", 4201);
            // Puts back the blend factors that apply_mesh_render_states chose from the same flag.
            const bool alpha = ctx.flags & 0x8;
            set_render_state_cached(D3DRENDERSTATE_SRCBLEND, alpha ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
            set_render_state_cached(D3DRENDERSTATE_DESTBLEND, alpha ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
        }
        if ((variant == SHADOWED || variant == SHADOWED_UNCLIPPED) && !single_pass_dual_texture) shadow_pass(fvf);
    }

    // Darkens what the first pass drew: with ZERO and INVSRCCOLOR the frame buffer becomes
    // destination * (1 - source), so a source channel of 0.25 leaves 75 percent of the
    // destination. It is used only when the device does not blend both textures in one pass.
    void shadow_pass(uint32_t fvf)
    {
        // A copy by value, because the cached setters below update render_state_cache itself and
        // the old values are needed at the end.
        RenderStateCache saved = render_state_cache;
        bind_level(shadow_map_texture);
        set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
        set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 1);
        set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
        set_render_state_cached(D3DRENDERSTATE_ALPHATESTENABLE, 0);
        set_render_state_cached(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
        set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
        // Makes stage 0 read the second coordinate pair of the dual records. It goes back to 0
        // after the draw, since the next batch's main texture uses the first pair.
        set_stage0_state_cached(D3DTSS_TEXCOORDINDEX, 1);
        check_dd_result(
            d3d_device->draw_primitive(D3DPT_TRIANGLELIST, fvf, buffer + b, uint32_t(c - b), primitive_draw_flags),
            "rotate", 4202);
        set_stage0_state_cached(D3DTSS_TEXCOORDINDEX, 0);
        set_texture_surface_cached(saved.bound_texture);
        set_render_state_cached(D3DRENDERSTATE_SRCBLEND, saved.src_blend);
        set_render_state_cached(D3DRENDERSTATE_DESTBLEND, saved.dest_blend);
        set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, saved.specular_enable);
        set_render_state_cached(D3DRENDERSTATE_FOGENABLE, saved.fog_enable);
        set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, saved.alpha_blend_enable);
        set_render_state_cached(D3DRENDERSTATE_ALPHATESTENABLE, saved.alpha_test_enable);
        set_render_state_cached(D3DRENDERSTATE_ALPHAFUNC, saved.alpha_func);
        set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, saved.colour_key_enable);
    }
};

void black_pass(int count)
{
    set_texture_surface_cached(nullptr);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 1);
    auto* v = reinterpret_cast<TLVertex*>(mesh_vertex_buffer);
    for (int i = 0; i < count; ++i) {
        v[i].sz *= 0.95f;
        v[i].rhw = 1.0f - v[i].sz;
        v[i].color = 0xFF000000u;
    }
    check_dd_result(
        d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, uint32_t(count), primitive_draw_flags),
        "rotate", 4203);
}

// Scales the x and y rows so that the side planes of the frustum become x = -z, x = z, y = -z and
// y = z, which lets the outcode tests compare coordinates directly. It changes the caller's
// context in place, so it must run once per render.
void scale_context(NodeRenderContext& c)
{
    for (int j = 0; j < 3; ++j) c.model_to_view.m[0][j] *= frustum_slope_x, c.model_to_view.m[1][j] *= frustum_slope_y;
    c.view_translation[0] *= frustum_slope_x;
    c.view_translation[1] *= frustum_slope_y;
}

// Returns inverse(M) * t, which is the eye position in model space negated, because the eye p
// satisfies M * p + t = 0. The scaling by scale_context cancels out, as it is applied to both M
// and t.
Vector3 eye_in_model(const NodeRenderContext& c)
{
    matrix33 inv;
    matrix_invert(c.model_to_view, inv);
    Vector3 e;
    matrix_transform_vector({c.view_translation[0], c.view_translation[1], c.view_translation[2]}, e, inv);
    return e;
}

void reflection_uv(const vertexnormal& n, const VertType& p, const Vector3& e, float& tu, float& tv)
{
    // Because e is the negated eye, -e - p points from the vertex to the eye. The texture
    // coordinates are the x and y of that unit direction less those of the normal.
    Vector3 d{-e.x - p.x, -e.y - p.y, -e.z - p.z};
    vector_normalize(d);
    tu = d.x - n.nx;
    tv = d.y - n.ny;
}

// Forget the projected records of this render: the buffer is being reused from record 0.
void forget_projected(XVOStruct* mesh)
{
    // Both marks must go: the clipping variants test VERTEX_PROJECTED and the unclipped ones test
    // the stamp. A mark left behind would make a later face copy a position from a record that has
    // since been overwritten.
    for (int i = 0; i < mesh->hp; ++i) {
        mesh->vertices[i].outcode_word &= ~int32_t(VERTEX_PROJECTED);
        mesh->vertices[i].render_stamp = mesh_render_stamp - 1;
    }
}

// Walks the faces in mesh order: back-face test, room check, material change, transform and
// outcodes, then either the direct path or the clipping path. The scratch array needs four floats
// per vertex. The clipping variants leave ctx scaled by the frustum slopes.
template <class V>
void process(NodeRenderContext& ctx, XVOStruct* mesh, float* scratch, Variant variant)
{
    constexpr bool dual = sizeof(V) == sizeof(ClipVertexDual);
    constexpr int capacity = int(sizeof mesh_vertex_buffer / sizeof(V));
    // The most records one face can become: 64 triangles through the floor and five planes.
    constexpr int face_room = 192;
    const uint32_t flags = ctx.flags;
    const bool unclipped = variant == PLAIN_UNCLIPPED || variant == SHADOWED_UNCLIPPED;
    const bool always_clip = variant == FLOOR || variant == INLINE_FACES;
    // A plane bit missing from m means that plane is not tested in the outcodes, so faces are
    // neither rejected nor clipped on account of it.
    uint32_t m = ctx.all_planes ? 255u : ctx.plane_mask;
    float w = near_distance;
    if (flags & 0x2000000) {
        w = 1.0f;
        if (variant == PLAIN || variant == SHADOWED || variant == INLINE_FACES) m &= ~uint32_t(OUT_NEAR);
    }
    // These two variants ignore the context's plane mask: they test all planes, or none with flag
    // 0x8000000.
    if (variant == FLOOR || variant == INLINE_FACES) m = (flags & 0x8000000) ? 0 : 255;
    XVMStruct* first = material_of(mesh, 0);
    const bool glow = first && first->second_texture && glow_pass_enabled;
    if (!unclipped) scale_context(ctx);
    // The frames hold a record per vertex only in a mesh never welded (hp = hv).
    const bool animated = variant == PLAIN && ctx.frame >= 0 && mesh->hanyframe >= 3 && mesh->hp == mesh->hv;
    int fa = 0, fb = 0;
    float ft = 0;
    // The frame is fixed point with 8 fraction bits: 640 is 2 * 256 + 128, so frames 2 and 3 are
    // blended with ft = 0.5. At or past the last frame both indices stay on the last one with no
    // blend.
    if (animated) {
        const int f = ctx.frame >> 8;
        ft = float(ctx.frame & 255) / 256.0f;
        if (f < mesh->hanyframe - 1)
            fa = f, fb = f + 1;
        else
            fa = fb = mesh->hanyframe - 1, ft = 0;
    }
    const bool culling = !(flags & (0x20 | 0x40));
    const bool reflect = (variant == FLOOR || variant == INLINE_FACES) && (flags & 0x4000);
    Vector3 e{};
    if (culling || reflect) e = eye_in_model(ctx);
    const matrix33& mv = ctx.model_to_view;
    const float tx = ctx.view_translation[0], ty = ctx.view_translation[1], tz = ctx.view_translation[2];
    const bool fog_on = flags & 0x2000;
    const bool far_last = unclipped;
    // When clipping, x and y already carry the frustum slopes, so the projection uses the half
    // width and the aspect. Unclipped, the matrix is untouched and the focal length does the whole
    // job.
    const float proj_scale = unclipped ? focal_length : frustum_half_width;
    const float aspect = unclipped ? 1.0f : frustum_aspect;
    const float cx = screen_center_x, cy = screen_center_y;
    const bool fog_word =
        (variant == SHADOWED || variant == SHADOWED_UNCLIPPED) && (flags & 0x2000) && (flags & 0x800000);

    Batcher<V> batch{ctx, mesh, variant, glow, reinterpret_cast<V*>(mesh_vertex_buffer)};
    V* buf = batch.buffer;
    // Visible points have negative z. Depth is 1 + w / z, from 0 at distance w towards 1 far away,
    // and rhw is the remainder: with w = 1 and z = -4 they are 0.75 and 0.25. The rhw bits replace
    // the outcode, so a record must be finished with clipping before it is projected.
    auto project = [&](V& r, float x, float y, float z) {
        const float p = -proj_scale / z;
        const float q = 1.0f + w / z;
        r.x = p * x + cx;
        r.y = (variant == INLINE_FACES ? p * aspect * y : p * y * aspect) + cy;
        r.z = q;
        const float rhw = 1.0f - q;
        std::memcpy(&r.outcode, &rhw, 4);
    };
    for (int fi = 0; fi < mesh->hf; ++fi) {
        const FaceType& f = mesh->faces[fi];
        if (culling) {
            // Since e is the negated eye, s is the plane distance minus normal dot eye. For normal
            // (0,0,1) and distance 2, an eye at z = 5 gives -3 and the face is drawn, while an eye
            // at z = 1 gives 1 and it is skipped.
            const float s = f.face_normal[0] * e.x + f.face_normal[1] * e.y + f.face_normal[2] * e.z + f.plane_distance;
            // The variants draw a face whose value carries the sign bit (-0 too), the inline
            // face path only one below zero.
            if (variant == INLINE_FACES ? !(s < 0) : !std::signbit(s)) continue;
        }
        // Checked before any record of the face is written, so one face never straddles a restart
        // of the buffer.
        if (batch.c + face_room > capacity) {
            // The buffer is full: draw what it holds and start again at its first record.
            batch.flush();
            // The black pass has to cover these records now, because the restart discards them. It
            // comes after the flush because it overwrites their colours and depth.
            if ((flags & 0x10) && (variant == PLAIN || variant == PLAIN_UNCLIPPED)) black_pass(batch.c);
            batch.c = batch.b = 0;
            current_material = -1;
            forget_projected(mesh);
        }
        // The pending batch is drawn with the old texture still bound, and only then is the new
        // one bound and a new batch opened.
        if (f.material != current_material) {
            batch.flush();
            current_material = f.material;
            XVMStruct* mat = material_of(mesh, f.material);
            if ((variant == FLOOR || variant == INLINE_FACES) && (flags & 0x4000)) {
                if (mat && mat->second_texture) bind_level(mat->second_texture);
            } else {
                bind_material_texture(f.material, ctx, mesh);
            }
            batch.b = batch.c;
        }
        uint32_t o[3] = {0, 0, 0};
        const float* view[3];
        for (int k = 0; k < 3; ++k) {
            const int vi = f.vertex[k];
            VertType& v = mesh->vertices[vi];
            float* sv = scratch + 4 * vi;
            view[k] = sv;
            if (unclipped) continue;
            // First use of this vertex in the render: its view position goes to scratch, where
            // every later face that shares it finds it.
            if (v.render_stamp != mesh_render_stamp) {
                v.render_stamp = mesh_render_stamp;
                float px = v.x, py = v.y, pz = v.z;
                if (animated) {
                    const float* a = mesh->frames[size_t(fa) * size_t(mesh->hp) + size_t(vi)].v;
                    const float* bb = mesh->frames[size_t(fb) * size_t(mesh->hp) + size_t(vi)].v;
                    px = a[0] + (bb[0] - a[0]) * ft, py = a[1] + (bb[1] - a[1]) * ft, pz = a[2] + (bb[2] - a[2]) * ft;
                }
                const float x = mv.m[0][0] * px + mv.m[0][1] * py + mv.m[0][2] * pz + tx;
                const float y = mv.m[1][0] * px + mv.m[1][1] * py + mv.m[1][2] * pz + ty;
                const float z = mv.m[2][0] * px + mv.m[2][1] * py + mv.m[2][2] * pz + tz;
                sv[0] = x, sv[1] = y, sv[2] = z;
                uint32_t oc = 0;
                const float d = -z;
                if (variant == FLOOR) {
                    if (m) oc = vertex_outcode(x, y, z);
                } else {
                    // With the slopes applied, a point is right of the frustum when x exceeds its
                    // distance d: x = 3 at z = -2 sets OUT_RIGHT, x = 1 does not.
                    if ((m & OUT_RIGHT) && d < x) oc |= OUT_RIGHT;
                    if ((m & OUT_LEFT) && -x > d) oc |= OUT_LEFT;
                    if ((m & OUT_BOTTOM) && d < y) oc |= OUT_BOTTOM;
                    if ((m & OUT_TOP) && -y > d) oc |= OUT_TOP;
                    if ((m & OUT_NEAR) && d < near_clip_distance) oc |= OUT_NEAR;
                }
                // Storing the whole word also clears VERTEX_PROJECTED left from an earlier render,
                // so no stale record pointer is followed.
                v.outcode_word = int32_t(oc);
            }
            o[k] = uint32_t(v.outcode_word);
        }
        // A bit common to all three outcodes means the whole face lies beyond that one plane. The
        // mask keeps VERTEX_PROJECTED out of the test.
        if (!unclipped && (o[0] & o[1] & o[2] & 0x3F)) continue;
        const uint32_t k_out = (o[0] | o[1] | o[2]) & 0x3F;
        const int s = batch.c;
        // The direct path: with no plane crossed the face is just three records, projected at
        // once.
        if (unclipped || (!always_clip && k_out == 0)) {
            for (int k = 0; k < 3; ++k) {
                const int vi = f.vertex[k];
                VertType& v = mesh->vertices[vi];
                V& r = buf[batch.c++];
                const vertexnormal& n = mesh->normals[f.normal[k]];
                const vertexuv& uv = mesh->uvs[f.uv[k]];
                r.tu = uv.u, r.tv = uv.v;
                if constexpr (dual) r.tu2 = v.second_uv[0], r.tv2 = v.second_uv[1];
                r.diffuse = n.diffuse;
                r.specular = n.specular;
                // The unclipped variants use the stamp as their projected mark, as they do not go
                // through the outcode step above.
                const bool shared =
                    unclipped ? v.render_stamp == mesh_render_stamp : (v.outcode_word & int32_t(VERTEX_PROJECTED)) != 0;
                if (shared) {
                    // Position, rhw and fog depend only on the vertex, so they are copied from its
                    // first record. Texture coordinates and colours come from this face's own
                    // corner, since faces may share a vertex but not its normal or uv.
                    const V& p = *static_cast<const V*>(v.projected_vertex);
                    r.x = p.x, r.y = p.y, r.z = p.z, r.outcode = p.outcode;
                    r.specular = with_alpha(r.specular, int(p.specular >> 24));
                    continue;
                }
                v.projected_vertex = &r;
                float x, y, z;
                if (unclipped) {
                    v.render_stamp = mesh_render_stamp;
                    x = mv.m[0][0] * v.x + mv.m[0][1] * v.y + mv.m[0][2] * v.z + tx;
                    y = mv.m[1][0] * v.x + mv.m[1][1] * v.y + mv.m[1][2] * v.z + ty;
                    z = mv.m[2][0] * v.x + mv.m[2][1] * v.y + mv.m[2][2] * v.z + tz;
                } else {
                    v.outcode_word |= int32_t(VERTEX_PROJECTED);
                    x = view[k][0], y = view[k][1], z = view[k][2];
                }
                if (fog_on) {
                    const int i = fog_index(-z, far_last);
                    // The fog factor travels in the alpha of specular, where Direct3D reads vertex
                    // fog for transformed vertices. The vertex's fog_limit caps it.
                    r.specular = with_alpha(r.specular, std::min(int(fog_table[i]), v.fog_limit));
                    if (fog_word) v.fog_colour_word = fog_colour_table[i];
                }
                project(r, x, y, z);
            }
            continue;
        }
        // Crossing planes (or a variant that always clips): clip vertices, clip, project.
        for (int k = 0; k < 3; ++k) {
            const int vi = f.vertex[k];
            VertType& v = mesh->vertices[vi];
            V& r = buf[batch.c++];
            const vertexnormal& n = mesh->normals[f.normal[k]];
            if (reflect) {
                reflection_uv(n, v, e, r.tu, r.tv);
            } else {
                const vertexuv& uv = mesh->uvs[f.uv[k]];
                r.tu = uv.u, r.tv = uv.v;
            }
            if constexpr (dual) r.tu2 = v.second_uv[0], r.tv2 = v.second_uv[1];
            r.diffuse = n.diffuse;
            r.specular = n.specular;
            r.x = view[k][0], r.y = view[k][1], r.z = view[k][2];
            r.outcode = uint32_t(v.outcode_word) & 0x3F;
            int fog;
            // If an earlier face projected this vertex, its fog is taken from that record instead
            // of being looked up again.
            if (!always_clip && (v.outcode_word & int32_t(VERTEX_PROJECTED)))
                fog = int(static_cast<const V*>(v.projected_vertex)->specular >> 24);
            else
                fog = fog_factor(-r.z, v.fog_limit, false);
            r.specular = with_alpha(r.specular, fog);
        }
        const bool floor_plane = variant == FLOOR || (variant == INLINE_FACES && (flags & 0x1000000));
        // Clipping may change the number of records, so the loop below runs to the updated
        // batch.c. The context is passed on only when the floor plane takes part.
        clip_face(buf, s, batch.c, floor_plane ? &ctx : nullptr);
        for (int i = s; i < batch.c; ++i) project(buf[i], buf[i].x, buf[i].y, buf[i].z);
    }
    batch.flush();
    // Only the plain variants record the count, as only they can be followed by black_pass.
    if (variant == PLAIN || variant == PLAIN_UNCLIPPED) last_mesh_vertex_count = batch.c;
}

} // namespace

// Use when the mesh may cross a frustum plane. On return the context's x and y rows are scaled.
void process_mesh_vertices(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch)
{
    process<ClipVertex>(context, mesh, view_scratch, PLAIN);
}
// Does no outcode tests or clipping, so the caller must know that the mesh lies inside the planes.
void process_mesh_vertices_unclipped(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch)
{
    process<ClipVertex>(context, mesh, view_scratch, PLAIN_UNCLIPPED);
}
void process_mesh_vertices_shadowed(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch)
{
    process<ClipVertexDual>(context, mesh, view_scratch, SHADOWED);
}
void process_mesh_vertices_shadowed_unclipped(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch)
{
    process<ClipVertexDual>(context, mesh, view_scratch, SHADOWED_UNCLIPPED);
}
void process_mesh_vertices_floor(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch)
{
    process<ClipVertex>(context, mesh, view_scratch, FLOOR);
}

namespace {

// Draws the marked edges as separate lines. Vertices are projected without clipping, using the
// focal length on the unscaled matrix, and scratch holds screen x, y and depth instead of view
// positions.
void wireframe(NodeRenderContext& ctx, XVOStruct* mesh, float* scratch)
{
    auto* buf = reinterpret_cast<TLVertex*>(mesh_vertex_buffer);
    int c = 0;
    auto flush = [&] {
        if (c > 0)
            check_dd_result(d3d_device->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, buf, uint32_t(c), 0x18),
                            "rotate", 4300);
        c = 0;
    };
    const matrix33& mv = ctx.model_to_view;
    for (int fi = 0; fi < mesh->hf; ++fi) {
        const FaceType& f = mesh->faces[fi];
        if (f.material != current_material) {
            flush();
            current_material = f.material;
            bind_material_texture(f.material, ctx, mesh);
        }
        for (int k = 0; k < 3; ++k) {
            VertType& v = mesh->vertices[f.vertex[k]];
            if (v.render_stamp == mesh_render_stamp) continue;
            v.render_stamp = mesh_render_stamp;
            float* s = scratch + 4 * f.vertex[k];
            const float z = mv.m[2][0] * v.x + mv.m[2][1] * v.y + mv.m[2][2] * v.z + ctx.view_translation[2];
            const float kk = -(focal_length / z);
            s[0] = (mv.m[0][0] * v.x + mv.m[0][1] * v.y + mv.m[0][2] * v.z + ctx.view_translation[0]) * kk +
                   screen_center_x;
            s[1] = (mv.m[1][0] * v.x + mv.m[1][1] * v.y + mv.m[1][2] * v.z + ctx.view_translation[1]) * kk +
                   screen_center_y;
            s[2] = 1.0f + near_distance / z;
        }
        // Bit k of a face's byte enables edge k, in this order: a byte of 5 draws corners 2-0 and
        // 1-2 and leaves out 0-1.
        static const int edge[3][2] = {{2, 0}, {0, 1}, {1, 2}};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(mesh->face_bytes[fi] & (1 << bit))) continue;
            // Makes room for both ends together, so that a line is never split between two draws.
            if (c + 2 > MESH_VERTEX_RECORDS) flush();
            for (int e : edge[bit]) {
                const float* s = scratch + 4 * f.vertex[e];
                const vertexnormal& n = mesh->normals[f.normal[e]];
                const vertexuv& uv = mesh->uvs[f.uv[e]];
                // The specular alpha is forced to 255, which is no fog for Direct3D, so the lines
                // keep their full colour.
                buf[c++] = TLVertex{s[0], s[1], s[2], 1.0f - s[2], n.diffuse, n.specular | 0xFF000000u, uv.u, uv.v};
            }
        }
    }
    flush();
}

// Finds the triangle under the probe in screen space, then works back to view space to get the
// depth of the hit. The stride is the record size in bytes, and leftover vertices after the last
// full triangle are ignored.
template <size_t Stride>
void pick_test(const void* vertices, int n, const XVOStruct* mesh)
{
    const auto* base = static_cast<const uint8_t*>(vertices);
    const float px = pick_probe.x, py = pick_probe.y;
    // Points a and b fix the line through the eye and the probed pixel. Both lie on the positive z
    // side, behind the eye, and the line carries on to the geometry at negative z.
    const Vector3 a{-(px - screen_center_x) / focal_length + view_offset.x,
                    -(py - screen_center_y) / focal_length + view_offset.y, 1.0f + view_offset.z};
    const Vector3 b{-10.0f * (px - screen_center_x) / focal_length + view_offset.x,
                    -10.0f * (py - screen_center_y) / focal_length + view_offset.y, 10.0f + view_offset.z};
    for (int i = 0; i < n / 3; ++i) {
        const float* v[3];
        for (int k = 0; k < 3; ++k) v[k] = reinterpret_cast<const float*>(base + Stride * size_t(3 * i + k));
        if (!point_in_triangle_2d(v[0][0], v[0][1], v[1][0], v[1][1], v[2][0], v[2][1], px, py)) continue;
        Vector3 corner[3];
        for (int k = 0; k < 3; ++k) {
            // Undoes the projection: depth 0.75 with a near distance of 1 gives z = -4, and
            // dividing the centred screen position by focal_length / 4 gives back x and y.
            const float z = -(near_distance / (1.0f - v[k][2]));
            const float kk = -(focal_length / z);
            corner[k] = {(v[k][0] - screen_center_x) / kk + view_offset.x,
                         (v[k][1] - screen_center_y) / kk + view_offset.y, z + view_offset.z};
        }
        Vector3 hit = pick_probe.best;
        hit.z = -1e30f;
        if (!solve_line_plane(corner[0], corner[1], corner[2], a, b, hit)) continue;
        // In front of the eye z is negative, so the greater z is the nearer hit. The best value
        // carries over from batch to batch, and an equal hit does not replace an earlier one.
        if (hit.z > pick_probe.best.z) {
            pick_probe.best = hit;
            matrix33 t;
            matrix_transpose(view_matrix, t);
            Vector3 w;
            matrix_transform_vector(hit, w, t);
            // The transposed view rotation turns the hit back into world axes, and the camera
            // position then moves it into place.
            pick_probe.world = {camera_position.x + w.x, camera_position.y + w.y, camera_position.z + w.z};
            pick_probe.mesh = mesh;
            // Counts triangles within the tested batch, after culling and clipping, so it is not
            // an index into mesh->faces.
            pick_probe.triangle = i;
        }
    }
}

} // namespace

void pick_test_triangles(const void* vertices, int count, const XVOStruct* mesh)
{
    pick_test<32>(vertices, count, mesh);
}
void pick_test_triangles_dual(const void* vertices, int count, const XVOStruct* mesh)
{
    pick_test<40>(vertices, count, mesh);
}

// Writes a lit colour into each normal, where the drawing paths read it. Light directions are
// turned into model space by the transposed rotation, so one transform per light replaces one per
// normal.
void light_mesh_normals(const NodeRenderContext& c, XVOStruct* mesh, int a)
{
    matrix33 rt;
    if (c.view_frame) {
        // Lit as if its rotation turned it in the world under the camera (see `view_frame`).
        matrix33 lit;
        matrix_multiply(c.rotation_to_view, view_matrix, lit);
        matrix_transpose(lit, rt);
    } else {
        matrix_transpose(c.rotation_to_view, rt);
    }
    const XVMStruct* m0 = material_of(mesh, 0);
    const uint16_t* main_table = m0 && m0->main_light_table ? m0->main_light_table : light_table_main;
    const uint16_t* highlight = m0 ? m0->highlight_light_table : nullptr;
    vertexnormal* normals = mesh->normals;
    const int count = mesh->hpn;
    for (int i = 0; i < count; ++i) normals[i].diffuse = normals[i].specular = 0;
    auto add_scaled = [](uint32_t& target, uint32_t colour, int intensity) {
        uint32_t scaled = 0;
        // Each channel is scaled by intensity / 256 before the saturating add: 200 at intensity
        // 128 adds 100. The alpha byte of the added colour stays 0.
        for (int shift = 0; shift < 24; shift += 8)
            scaled |= uint32_t(uint8_t((int(colour >> shift & 255) * intensity) / 256)) << shift;
        add_rgb_saturated(reinterpret_cast<uint8_t*>(&target), scaled);
    };
    if (c.flags & 0x1) {
        for (int l = 0; l < c.light_count; ++l) {
            const BoxLight* light = c.lights[l];
            if (light->kind == 0) {
                for (int i = 0; i < count; ++i)
                    add_rgb_saturated(reinterpret_cast<uint8_t*>(&normals[i].diffuse), light->colour);
            } else if (light->kind == 1) {
                Vector3 L;
                matrix_transform_vector({light->view_direction[0], light->view_direction[1], light->view_direction[2]},
                                        L, rt);
                for (int i = 0; i < count; ++i) {
                    vertexnormal& n = normals[i];
                    // L is the way the light travels: brightest on the normal facing back
                    // along it, whatever way the model is turned.
                    const float dx = n.nx + L.x, dy = n.ny + L.y, dz = n.nz + L.z;
                    // For unit vectors the squared length of n + L runs from 0 to 4, so the index
                    // runs from 0 (facing the light) through 4094 (side on) to 8188 (facing away).
                    // The cap at 8191 covers vectors slightly too long, and the tables must reach
                    // that entry.
                    int index = float_to_int_fast(std::min((dx * dx + dy * dy + dz * dz) * 2047.0f, 8191.0f));
                    add_scaled(n.diffuse, light->colour, main_table[index]);
                    if (light->flag1 && highlight) add_scaled(n.diffuse, light->colour, highlight[index]);
                }
            }
        }
    } else if (c.flags & 0x100) {
        for (int l = 0; l < c.light_count; ++l) {
            const BoxLight* light = c.lights[l];
            for (int i = 0; i < count; ++i) {
                if (light->kind == 0)
                    add_rgb_saturated(reinterpret_cast<uint8_t*>(&normals[i].diffuse), light->colour);
                else if (light->kind == 1)
                    add_scaled(normals[i].diffuse, light->colour, main_table[1024]);
            }
        }
    } else {
        for (int i = 0; i < count; ++i) normals[i].diffuse = 0x00FFFFFF, normals[i].specular = 0x80000000u;
    }
    for (int i = 0; i < count; ++i) {
        uint32_t& d = normals[i].diffuse;
        // With flag 0x8 the opacity goes into alpha for source-alpha blending. Otherwise the blend
        // factors ignore alpha, so the colour itself is dimmed: a channel of 200 with a = 128
        // becomes 100.
        if (c.flags & 0x8) {
            d = with_alpha(d, a);
        } else {
            uint32_t r = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) r |= ((d >> shift & 255) * uint32_t(a) / 256) << shift;
            d = r;
        }
    }
}

namespace {
// Fogged (and so not blended), with no colour key or alpha test that the texels would decide,
// no glow pass, and every vertex's fog capped at 0.
bool fogged_out(const NodeRenderContext& c, const XVOStruct* mesh)
{
    // Relies on apply_mesh_render_states having run, since that call clears the fog flag of
    // translucent meshes and sets 0x200 for colour-keyed textures.
    if (!(c.flags & 0x2000) || (c.flags & (0x200 | 0x800))) return false;
    const XVMStruct* m0 = material_of(mesh, 0);
    if (m0 && m0->second_texture && glow_pass_enabled) return false;
    for (int i = 0; i < mesh->hp; ++i)
        if (mesh->vertices[i].fog_limit != 0) return false;
    // A mesh without vertices passes the loop untested, so it is answered with false here.
    return mesh->hp > 0;
}
} // namespace

void apply_mesh_render_states(NodeRenderContext& c, XVOStruct* mesh, int a)
{
    // A translucent mesh is blended and not fogged. The flag is cleared in the caller's context,
    // so the drawing path that follows sees the same choice.
    if (a < 255) {
        set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        c.flags &= ~0x2000u;
    }
    const XVMStruct* m0 = material_of(mesh, 0);
    if (m0 && m0->texture && m0->texture->colour_keyed) c.flags |= 0x200;
    // A density of 0 counts as 1, which keeps the division below defined. With a projected size of
    // 32 and a density of 2, the level is taken from 64 / 4 = 16.
    const float density = mesh->uv_density != 0 ? mesh->uv_density : 1.0f;
    texture_detail_level = float_level_log4(2.0f * c.projected_size / (density * density));
    const uint32_t filter = (c.flags & 0x200000) ? D3DTFN_POINT : D3DTFN_LINEAR;
    set_stage0_state_cached(D3DTSS_MINFILTER, filter);
    set_stage0_state_cached(D3DTSS_MAGFILTER, filter);
    if (single_pass_dual_texture) {
        set_stage1_state_cached(D3DTSS_MINFILTER, filter);
        set_stage1_state_cached(D3DTSS_MAGFILTER, filter);
    }
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, (c.flags & 0x2) ? 1 : 0);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, (c.flags & 0x4) ? 1 : 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    const bool alpha = c.flags & 0x8;
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, alpha ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, alpha ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
    if (c.flags & 0x800) set_texture_surface_cached(nullptr);
    const bool fog = c.flags & 0x2000;
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, fog);
    // Specular follows fog: the two are switched on and off together, and blending is off whenever
    // fog is on.
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, fog);
    if (fog) set_render_state_cached(D3DRENDERSTATE_FOGCOLOR, fog_colour);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, fog ? 0 : 1);
    if (c.flags & 0x200) {
        // With colour_key_textures set the colour key alone drops texels and the alpha test is
        // off. Otherwise the alpha test drops them as well.
        set_render_state_cached(D3DRENDERSTATE_ALPHATESTENABLE, colour_key_textures ? 0 : 1);
        set_render_state_cached(D3DRENDERSTATE_ALPHAFUNC, colour_key_textures ? D3DCMP_ALWAYS : D3DCMP_GREATER);
        set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 1);
    } else {
        set_render_state_cached(D3DRENDERSTATE_ALPHATESTENABLE, 0);
        set_render_state_cached(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
        set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    }
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
}

void render_leaf_mesh(NodeRenderContext& c, XVOStruct* mesh)
{
    if (!d3d_device || mesh->hm <= 0 || !mesh->materials[0]) return;
    // The lit colours stay in the mesh's normals between renders, with the opacity already worked
    // in. A change of light or transparency therefore shows only when flag 0x1000 or mesh->changed
    // asks for relighting.
    const bool relight = (c.flags & 0x1000) || mesh->changed;
    // Must come before any vertex is processed: the new value is what makes the positions cached
    // by the previous render stale.
    ++mesh_render_stamp;
    ++frame_stats.meshes_drawn;
    mesh->changed = 0;
    // A nonzero transparency in the context overrides the first material's, and zero means use the
    // material's. A value of 0.25 gives 255 - 63.75, so a = 191.
    const float t = c.transparency != 0 ? c.transparency : mesh->materials[0]->transparency;
    const int a = std::clamp(float_to_int_fast(std::clamp(255.0f - 255.0f * t, 0.0f, 255.0f)), 0, 255);
    // Repeats the opacity in all four bytes, so the added glow fades along with the mesh: a = 128
    // gives 0x80808080.
    glow_colour = uint32_t(a) * 0x01010101u;
    frame_stats.vertices_submitted += mesh->hp;
    frame_stats.faces_submitted += mesh->hf;
    // Four floats per vertex, with room for at least one. The block is released by the arena_pop
    // at the end, so a return added in between would leave it pushed.
    auto* scratch = static_cast<float*>(arena_push(sizeof(float) * 4 * size_t(std::max(mesh->hp, 1))));
    current_material = -1;
    if (relight) light_mesh_normals(c, mesh, a);
    apply_mesh_render_states(c, mesh, a);
    const bool needs_clipping = !(c.flags & 0x8000000) && (c.all_planes || c.plane_mask);
    // The order of the tests sets the priority when several flags are present: inline faces,
    // floor, wireframe, shadowed, then plain.
    if (c.flags & 0x8000) {
        process<ClipVertex>(c, mesh, scratch, INLINE_FACES);
    } else if (c.flags & 0x1000000) {
        process_mesh_vertices_floor(c, mesh, scratch);
    } else if (c.flags & 0x40) {
        wireframe(c, mesh, scratch);
    } else if ((c.flags & 0x800000) && shadows_enabled) {
        if (single_pass_dual_texture) {
            // The second stage multiplies the shadow map into the first stage's colour and passes
            // the diffuse alpha through, so no separate shadow_pass is needed.
            set_stage1_texture_cached(texture_level(shadow_map_texture, 0));
            set_stage1_state_cached(D3DTSS_TEXCOORDINDEX, 1);
            set_stage1_state_cached(D3DTSS_COLORARG1, D3DTA_TEXTURE);
            set_stage1_state_cached(D3DTSS_COLORARG2, D3DTA_CURRENT);
            set_stage1_state_cached(D3DTSS_COLOROP, D3DTOP_MODULATE);
            set_stage1_state_cached(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            set_stage1_state_cached(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        }
        if (needs_clipping)
            process_mesh_vertices_shadowed(c, mesh, scratch);
        else
            process_mesh_vertices_shadowed_unclipped(c, mesh, scratch);
        if (single_pass_dual_texture) {
            // Switches the second stage off again, or the next mesh with a single texture would
            // still be multiplied by the shadow map.
            set_stage1_state_cached(D3DTSS_COLOROP, D3DTOP_DISABLE);
            set_stage1_state_cached(D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
    } else {
        // Fog that hides every vertex leaves the fog colour alone on each pixel (the raster's
        // fog at factor 0 is exact): the texels cannot show, so none are fetched.
        if (fogged_out(c, mesh)) c.flags |= 0x800;
        if (needs_clipping)
            process_mesh_vertices(c, mesh, scratch);
        else
            process_mesh_vertices_unclipped(c, mesh, scratch);
        // Covers the records since the last buffer restart. Fuller buffers before that had their
        // black pass inside process.
        if ((c.flags & 0x10) && last_mesh_vertex_count != 0) black_pass(last_mesh_vertex_count);
    }
    arena_pop();
}
