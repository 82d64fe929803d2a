// The scene traversal: per node the pick size test and the level of detail; per container
// one context per box (transform, animation, visibility, transparency, lights), the
// far-to-near order where asked, then each box's model, particles, lines and draw callback.
#include <cmath>
#include <cstring>

#include "engine3d/rotate.h"
#include "engine3d/models.h"

// Draws a tree of models by mutual recursion. render_model_node picks a level of detail and draws
// a mesh or enters a container; render_container fills a context for each box, sorts them if asked
// and passes them to draw_box, which calls render_model_node for the box's model. Transforms,
// flags, lights and transparency flow down through the contexts, which live on the arena and are
// gone once their container returns. begin_box_deferral has to run before each frame's walk.
int lod_base_threshold = 1600;
BoxLight* frame_light_list[15];
int frame_light_count = 0;
// While non-zero, the next box that has lights copies its list into frame_light_list and clears
// this again.
uint8_t frame_lights_pending = 0;
int debug_box_brackets = 0;

namespace {

int traversal_depth = 0;
// A container placed inside itself would recurse without end: deeper than this is not drawn.
constexpr int MAX_TRAVERSAL_DEPTH = 64;

matrix33 product(const matrix33& left, const matrix33& right)
{
    matrix33 out;
    matrix_multiply(right, left, out); // left · right
    return out;
}

Vector3 transform(const matrix33& m, float x, float y, float z)
{
    Vector3 r;
    matrix_transform_vector({x, y, z}, r, m);
    return r;
}

// Compares the centre with each side plane, with the radius scaled to the plane's slope. With
// slope 1 and norm 1.414, a sphere of radius 2 at x 10, z -5 gives 2.83 + 5 = 7.83, less than 10,
// so it is outside on the right. One at x 0, z 5 is behind the eye and fails too: 2.83 - 5 is
// below 0.
bool sphere_outside(float x, float y, float z, float r)
{
    return frustum_norm_left * r - z < -frustum_slope_left * x ||
           frustum_norm_right * r - z < frustum_slope_right * x || frustum_norm_top * r - z < -frustum_slope_top * y ||
           frustum_norm_bottom * r - z < frustum_slope_bottom * y;
}

// Combines the parent's context with one box. A relative box is placed by its parent, with or
// without key frames; any other box supplies its own view transform. The resulting position is
// also written back to the box.
void fill_context(const NodeRenderContext& p, XVBStruct* container, int index, NodeRenderContext& c)
{
    BoxType& b = container->boxes[size_t(index)];
    c = NodeRenderContext{};
    c.box = &b;
    c.box_index = index;
    if (b.hidden) {
        // The rest of a hidden box's context stays at its defaults, and the box keeps its old
        // view_position.
        c.culled = 1;
        return;
    }
    c.clip_test = p.clip_test;
    c.plane_mask = 0;
    c.all_planes = p.all_planes;
    // Bits in the box's mask come from the parent, the rest from the box: flags 1100, mask 0110
    // and parent 0010 give 1010.
    c.flags = (b.flags & ~b.mask) | (b.mask & p.flags);
    c.view_frame = b.relative ? p.view_frame : b.lit_in_own_frame;
    if (b.relative) {
        c.frame = b.frame == -1 ? p.frame : b.frame;
        Vector3 t = transform(p.model_to_view, b.position[0], b.position[1], b.position[2]);
        c.view_translation[0] = t.x + p.view_translation[0];
        c.view_translation[1] = t.y + p.view_translation[1];
        c.view_translation[2] = t.z + p.view_translation[2];
        const int keys = container->hanyframe;
        const int boxes = container->hanybox();
        // Frames are stored key by key, one entry per box. The size check keeps the indexing
        // inside the array; a container without enough entries is treated as not animated.
        if (c.frame >= 0 && keys > 0 && size_t(keys) * size_t(boxes) <= container->frames.size()) {
            // The frame number counts in 1/256 of a key: 640 is halfway between keys 2 and 3.
            int k = c.frame / 256;
            float t_frac = float(c.frame % 256) / 256.0f;
            // At or past the last key the pose is held, which also keeps k + 1 inside the array.
            if (k >= keys - 1) k = keys - 1, t_frac = 0;
            XVBFrames key = container->frames[size_t(k) * size_t(boxes) + size_t(index)];
            if (t_frac != 0) {
                const XVBFrames& next = container->frames[size_t(k + 1) * size_t(boxes) + size_t(index)];
                auto* a = reinterpret_cast<float*>(&key);
                const auto* n = reinterpret_cast<const float*>(&next);
                // Blends the entry as 21 floats in a row, matrices included, so the layout of
                // XVBFrames must stay in step with this count.
                for (int i = 0; i < 21; ++i) a[i] += (n[i] - a[i]) * t_frac;
            }
            // Only the movement since the first key is added to the box's position: position 100
            // with keys 10 and 25 gives 115.
            const XVBFrames& key0 = container->frames[size_t(index)];
            Vector3 pos = transform(p.model_to_view, b.position[0] + key.position[0] - key0.position[0],
                                    b.position[1] + key.position[1] - key0.position[1],
                                    b.position[2] + key.position[2] - key0.position[2]);
            c.view_translation[0] = pos.x + p.view_translation[0];
            c.view_translation[1] = pos.y + p.view_translation[1];
            c.view_translation[2] = pos.z + p.view_translation[2];
            c.rotation_to_view = product(product(p.rotation_to_view, key.second), b.rotation);
            c.model_to_view = product(product(p.model_to_view, key.first), b.rotation);
            // Animated boxes skip the sphere test and are clipped against every plane instead.
            c.clip_test = 0;
            c.all_planes = 1;
        } else {
            c.model = b.model;
            if (p.clip_test && !(c.flags & (0x10000 | 0x8000000))) {
                c.all_planes = 0;
                c.clip_test = 1;
                // The test needs only the translation, so a culled box is spared its matrix
                // products.
                if (sphere_outside(c.view_translation[0], c.view_translation[1], c.view_translation[2],
                                   b.bounding_length)) {
                    c.culled = 1;
                    c.clip_test = 0;
                    c.plane_mask = 0;
                } else {
                    c.model_to_view = product(p.model_to_view, b.combined);
                    // Needs model_to_view, so it comes after the product.
                    classify_box_view_planes(c);
                }
            } else {
                c.model_to_view = product(p.model_to_view, b.combined);
                // A box the sphere test passes by under a parent that crosses the view planes
                // may cross them too: its faces are clipped against every plane, never drawn
                // through the eye from behind it (a ground under the camera would otherwise
                // cover the screen many times over with faces from behind).
                if (p.clip_test && (c.flags & 0x10000) && !(c.flags & 0x8000000)) c.all_planes = 1;
            }
            if (!c.culled) c.rotation_to_view = product(p.rotation_to_view, b.rotation);
        }
        if (!c.culled) {
            c.floor_level = b.floor_level != 0 ? b.floor_level : p.floor_level;
            c.model = b.model;
            // Opacities multiply: a half transparent box under a half transparent parent comes out
            // 0.75 transparent.
            c.transparency = 1.0f - (1.0f - b.transparency) * (1.0f - p.transparency);
        }
    } else {
        // The box's own values are used as they are, with no parent transform or transparency. The
        // floor level still comes from the parent, as do the masked flags.
        c.model_to_view = b.combined;
        c.rotation_to_view = b.rotation;
        std::memcpy(c.view_translation, b.position, sizeof b.position);
        std::memcpy(&c.view_translation[3], &b.w, 4);
        c.frame = b.frame;
        c.transparency = b.transparency;
        c.model = b.model;
        c.clip_test = 0;
        c.all_planes = 1;
        c.floor_level = p.floor_level;
    }
    std::memcpy(b.view_position, c.view_translation, sizeof b.view_position);
}

// Collects the parent's lights, unless flag 0x40000 shuts them out, then the box's own. Black
// lights are dropped and the list stops at 15, so inherited lights win when there are too many.
void build_light_list(const NodeRenderContext& p, NodeRenderContext& c, BoxType& b, BoxLight** buffer)
{
    int n = 0;
    if (!(c.flags & 0x40000))
        for (int i = 0; i < p.light_count && n < 15; ++i)
            if (p.lights[i]->colour != 0) buffer[n++] = p.lights[i];
    for (BoxLight& l : b.lights) {
        if (n >= 15) break;
        if (l.kind < 0 || l.colour == 0) continue;
        buffer[n++] = &l;
        if (l.kind == 1) {
            // The direction is turned by the parent's rotation, not the box's own. If the parent
            // is flagged view_frame, view_matrix is applied after that rotation.
            const matrix33 frame = p.view_frame ? product(view_matrix, p.rotation_to_view) : p.rotation_to_view;
            Vector3 d = transform(frame, l.direction[0], l.direction[1], l.direction[2]);
            l.view_direction[0] = d.x, l.view_direction[1] = d.y, l.view_direction[2] = d.z;
        }
    }
    // The buffer is shared by the boxes of one container, so this list holds only until the next
    // box is drawn.
    c.lights = buffer;
    c.light_count = n;
    if (frame_lights_pending && n > 0) {
        for (int i = 0; i < n; ++i) frame_light_list[i] = buffer[i];
        frame_light_count = n;
        frame_lights_pending = 0;
    }
}

void draw_box(NodeRenderContext& p, XVBStruct* container, NodeRenderContext& c, BoxLight** lights);

// The boxes set aside this frame (with the parent and container they were walked under), drawn
// once the box they wait for is drawn.
struct Deferred {
    // These pointers lead into the arena blocks of containers still being walked, so an entry must
    // be drawn before its container returns.
    NodeRenderContext* parent;
    XVBStruct* container;
    NodeRenderContext* context;
};
Deferred deferred_boxes[8];
int deferred_count = 0;
bool deferral_decided = false, deferral_on = false;

// Returns true if the box was set aside. When the eight places are taken, further boxes are drawn
// in their normal turn.
bool defer_box(NodeRenderContext& p, XVBStruct* container, NodeRenderContext& c)
{
    const BoxDeferral& d = box_deferral;
    if (!d.container || container != d.container || c.box_index < d.first || c.box_index > d.last) return false;
    if (!deferral_decided) {
        // The condition is asked once per frame, at the first box in the range, so all of them get
        // the same answer.
        deferral_decided = true;
        deferral_on = d.when && d.when();
    }
    if (!deferral_on || deferred_count == int(std::size(deferred_boxes))) return false;
    deferred_boxes[deferred_count++] = {&p, container, &c};
    return true;
}

bool draw_deferred_after(const XVBStruct* container, int index)
{
    return deferred_count > 0 && container == box_deferral.after.xvbp && index == box_deferral.after.mb;
}

void draw_deferred()
{
    // Their own light buffer: the one of their container may hold the lights of the box that
    // is being walked.
    auto* lights = static_cast<BoxLight**>(arena_push(sizeof(BoxLight*) * 15));
    const int n = deferred_count;
    // Emptied before drawing, because draw_box can walk containers that check for waiting boxes
    // and would start the same list again.
    deferred_count = 0;
    for (int i = 0; i < n; ++i) {
        const Deferred& d = deferred_boxes[i];
        if (d.context->box_index < d.container->hanybox()) draw_box(*d.parent, d.container, *d.context, lights);
    }
    arena_pop();
}

void render_container(NodeRenderContext& p, XVBStruct* container)
{
    const int count = container->hanybox();
    if (count == 0) return;
    auto* contexts = static_cast<NodeRenderContext*>(arena_push(sizeof(NodeRenderContext) * size_t(count)));
    auto* lights = static_cast<BoxLight**>(arena_push(sizeof(BoxLight*) * 15));
    // Every context is filled before anything is drawn, since the sort needs all the depths.
    for (int i = 0; i < count; ++i) fill_context(p, container, i, contexts[i]);
    // A selection sort by view z, most negative first, which is farthest first: -10, -50, -30
    // become -50, -30, -10. Culled boxes keep their places.
    if (p.flags & 0x20000)
        for (int i = 0; i < count; ++i) {
            if (contexts[i].culled) continue;
            int best = -1;
            float best_z = contexts[i].view_translation[2];
            for (int j = i + 1; j < count; ++j)
                if (!contexts[j].culled && contexts[j].view_translation[2] < best_z)
                    best = j, best_z = contexts[j].view_translation[2];
            if (best >= 0) std::swap(contexts[i], contexts[best]);
        }
    for (int i = 0; i < count; ++i) {
        NodeRenderContext& c = contexts[i];
        // Callbacks may add boxes, moving the array: the box is found again by its index.
        if (c.box_index >= container->hanybox()) continue;
        if (defer_box(p, container, c)) continue;
        draw_box(p, container, c, lights);
        // Drawn after the box they wait for, and at the latest after the box that follows them
        // (the one that holds the box they wait for).
        if (draw_deferred_after(container, c.box_index) ||
            (deferred_count > 0 && container == box_deferral.container && c.box_index > box_deferral.last))
            draw_deferred();
    }
    arena_pop();
    arena_pop();
}

void draw_box(NodeRenderContext& p, XVBStruct* container, NodeRenderContext& c, BoxLight** lights)
{
    // Looked up again because the array may have moved since the context was filled.
    BoxType* b = &container->boxes[size_t(c.box_index)];
    c.box = b;
    if (!c.culled) {
        if (debug_box_brackets || b->bracket_colour != 0) {
            const Vector3 t{c.view_translation[0], c.view_translation[1], c.view_translation[2]};
            draw_box_corners(c.model_to_view, t, debug_box_brackets ? 0x80FFFFFFu : b->bracket_colour);
        }
        build_light_list(p, c, *b, lights);
        if (c.model) {
            float z = c.view_translation[2];
            // Pixels per unit at the box's depth. The clamp to -0.001 keeps the divisor from
            // reaching zero or changing sign for a box at or behind the eye.
            const float k = focal_length / -(z > -0.001f ? -0.001f : z);
            // The row sums are the matrix applied to (1, 1, 1), the offset from the box's centre
            // to a corner. A length of 3 with focal length 500 at z -100 gives 15 pixels, stored
            // squared as 225.
            const Vector3 sums{c.model_to_view.m[0][0] + c.model_to_view.m[0][1] + c.model_to_view.m[0][2],
                               c.model_to_view.m[1][0] + c.model_to_view.m[1][1] + c.model_to_view.m[1][2],
                               c.model_to_view.m[2][0] + c.model_to_view.m[2][1] + c.model_to_view.m[2][2]};
            const float s = vector_length(sums) * k;
            c.projected_size = s * s;
            render_model_node(c);
            // The model's callbacks may have moved the box array, so the old pointer cannot be
            // used below.
            b = &container->boxes[size_t(c.box_index)];
        }
        if (b->particle_lists && b->particle_list_count > 0)
            draw_particle_lists(b->particle_lists, b->particle_list_count, c.rotation_to_view, c.view_translation,
                                c.flags);
        if (b->lines && b->line_count > 0) draw_world_lines(b->lines, b->line_count);
    }
    // Runs for culled and hidden boxes too, so a callback can still update a box that is not
    // drawn.
    if (b->callback) b->callback(b->callback_argument);
}

} // namespace

BoxDeferral box_deferral;

// Without this call the previous frame's decision would stay in force, and waiting entries could
// point into released arena memory.
void begin_box_deferral()
{
    deferred_count = 0;
    deferral_decided = deferral_on = false;
}

// Moves along the chain while the model looks large enough, with the threshold growing 30 times
// per step. Starting at 1600 with chain values of 1, a size of 2500 passes the first test but not
// the second, at 48,000, so the second level is used. Flag 0x4000000 goes straight to the last
// level; a null model is returned as null.
ModelNode* choose_level_of_detail(ModelNode* model, float size, uint32_t flags)
{
    float threshold = float(lod_base_threshold);
    int step = 0;
    // model_detail_level limits the steps only for models with this flag; the others may take up
    // to 10.
    const int highest = (flags & 0x10000000) ? model_detail_level : 10;
    while (model && model->chain_next) {
        if (!(flags & 0x4000000)) {
            if (model->chain_value * model->chain_value * size <= threshold || step >= highest) break;
        }
        threshold *= 30.0f;
        ++step;
        model = model->chain_next;
    }
    return model;
}

void render_model_node(NodeRenderContext& c)
{
    ++frame_stats.boxes_visited;
    if (c.flags & 0x80) {
        float d = c.view_translation[2];
        // Keeps the division below away from zero for a box level with the eye.
        if (std::fabs(d) < near_distance) d = near_distance;
        const float k = -(focal_length / d);
        const float x = screen_center_x + k * c.view_translation[0] - pick_probe.x;
        const float y = screen_center_y + k * c.view_translation[1] - pick_probe.y;
        // Both sides are squared pixels. If the probe is farther from the centre than the
        // projected size, picking is dropped for this node, and for boxes below that inherit the
        // flag.
        if (x * x + y * y > c.projected_size) c.flags &= ~0x80u;
    }
    // Four times the square is the square of twice the length: 15 pixels become 30, 225 becomes
    // 900. The pick test above needs the value before this step.
    c.projected_size *= 4.0f;
    ModelNode* model = choose_level_of_detail(c.model, c.projected_size, c.flags);
    if (!model) return;
    ++frame_stats.boxes_drawn;
    if (model->obj == 1) return render_leaf_mesh(c, static_cast<XVOStruct*>(model));
    if (traversal_depth >= MAX_TRAVERSAL_DEPTH) return;
    ++traversal_depth;
    render_container(c, static_cast<XVBStruct*>(model));
    --traversal_depth;
}
