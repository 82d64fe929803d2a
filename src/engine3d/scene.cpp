// The scene tree: nodes, boxes and their handle operations, the tree walks (change marking,
// world transforms, reference counts, copies, freeing) and the render walk.
#include "engine3d/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/rotate.h"
#include "base/routines.h"

using namespace platform;

namespace {

// Every container alive, so a handle left over from a freed scene does nothing instead of
// writing freed memory. Only looked up, never iterated.
std::unordered_set<const XVBStruct*>& live_containers()
{
    // Never destroyed: the model cache frees its containers at exit, after function statics go.
    static auto* set = new std::unordered_set<const XVBStruct*>;
    return *set;
}

// Rounds up to the next multiple of 8 and leaves exact multiples alone: 13 becomes 20 & ~7 = 16,
// and 16 stays 16.
constexpr size_t align8(size_t n) { return (n + 7) & ~size_t(7); }

// Gives null for a dead handle, an empty box or a box that holds a container, so the material and
// mesh calls below turn into no-ops there. The cast is valid only because obj == 1 was tested
// first.
XVOStruct* mesh_of(const BoxHandle& h)
{
    BoxType* b = box_of(h);
    return b && b->model && b->model->obj == 1 ? static_cast<XVOStruct*>(b->model) : nullptr;
}

// May be null even when the mesh has materials, because a slot itself can be empty.
XVMStruct* first_material(const BoxHandle& h)
{
    XVOStruct* m = mesh_of(h);
    return m && m->hm > 0 ? m->materials[0] : nullptr;
}

// Frees a chain that may mix meshes and containers. Materials go only when marked owned; the
// others belong to someone else and are left alone. They must be released before the block, since
// the pointer array lives inside it.
void free_mesh_chain(XVOStruct* mesh)
{
    while (mesh) {
        // Read before the node is destroyed, because the link is part of the memory about to be
        // released.
        ModelNode* next = mesh->chain_next;
        for (int i = 0; i < mesh->hm; ++i)
            if (mesh->materials[i] && mesh->materials[i]->owned) delete mesh->materials[i];
        // alloc_mesh built the mesh by placement new in a raw block, so the destructor is called
        // by hand and the block is released separately. The vertex, face and other arrays lie in
        // that block and go with it.
        mesh->~XVOStruct();
        ::operator delete(static_cast<void*>(mesh));
        // A container needs the other release path. free_model_tree also follows the rest of the
        // chain, hence the return.
        if (next && next->obj == 0) {
            free_model_tree(next, true);
            return;
        }
        mesh = static_cast<XVOStruct*>(next);
    }
}

// Has to follow every change of base or rotation that should become visible:
// update_world_transforms reads only the combined matrix.
void rebuild_combined(BoxType& b) { matrix_multiply(b.base, b.rotation, b.combined); }

// The members of a chain stand in for each other in one box, so each gets the same parent and
// index. Only the link matching the node's own type is written.
void link_chain_to_box(ModelNode* model, XVBStruct* container, int index)
{
    for (ModelNode* n = model; n; n = n->chain_next) {
        if (n->obj == 0) {
            static_cast<XVBStruct*>(n)->parent = container;
            static_cast<XVBStruct*>(n)->parent_box = index;
        } else {
            static_cast<XVOStruct*>(n)->parent = container;
            static_cast<XVOStruct*>(n)->parent_box = index;
        }
    }
}

// A slot is reusable only when it has no model and is hidden, the state remove_box leaves behind.
// Slots are never erased, because handles store indices and erasing would shift them. Growing the
// array can move it, so take BoxType references only after this call.
int free_box(XVBStruct* container)
{
    auto& boxes = container->boxes;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (!boxes[i].model && boxes[i].hidden) return int(i);
    boxes.emplace_back();
    return int(boxes.size() - 1);
}

// Common path of the simple setters: a dead handle changes nothing and marks nothing. The change
// is a plain function pointer, so the lambdas passed in cannot capture and get their values
// through args.
void change_box(const BoxHandle& h, void (*change)(BoxType&, const float*), const float* args)
{
    if (BoxType* b = box_of(h)) {
        change(*b, args);
        mark_model_changed(b->model);
    }
}

// The range is half open, so mb to mb + 1 covers exactly this box, along with whatever is nested
// in it.
void update_one_box(const BoxHandle& h)
{
    if (box_of(h)) update_world_transforms(h.xvbp, h.mb, h.mb + 1);
}

} // namespace

// ---- nodes ----

XVBStruct::XVBStruct() { live_containers().insert(this); }
XVBStruct::~XVBStruct() { live_containers().erase(this); }

// Looks up the address without reading through it, so it can be asked about a container that has
// already been freed.
bool container_alive(const XVBStruct* container) { return container && live_containers().count(container) != 0; }

// The gate for nearly all handle operations. The pointer it returns points into the container's
// array and holds only until a box is added there.
BoxType* box_of(const BoxHandle& h)
{
    // The order matters: hanybox() reads the container, so the container must be known to be alive
    // first.
    if (!container_alive(h.xvbp) || h.mb < 0 || h.mb >= h.xvbp->hanybox()) return nullptr;
    return &h.xvbp->boxes[size_t(h.mb)];
}

XVBStruct* new_empty_container() { return new XVBStruct; }

// Puts the mesh header and its seven arrays into one block, so a mesh is one allocation and one
// release. Negative counts are taken as 0. The count fields of the mesh (hp, hf, hm and so on) are
// not filled in here; the caller sets them, as clone_model does.
XVOStruct* alloc_mesh(int vertices, int faces, int frame_records, int normals, int uvs, int materials)
{
    const size_t counts[7] = {size_t(std::max(vertices, 0)),      size_t(std::max(faces, 0)),
                              size_t(std::max(frame_records, 0)), size_t(std::max(normals, 0)),
                              size_t(std::max(uvs, 0)),           size_t(std::max(faces, 0)),
                              size_t(std::max(materials, 0))};
    const size_t sizes[7] = {sizeof(VertType),     sizeof(FaceType), sizeof(XVOFrames),
                             sizeof(vertexnormal), sizeof(vertexuv), 1,
                             sizeof(XVMStruct*)};
    size_t offsets[7], total = align8(sizeof(XVOStruct));
    // Each array starts on an 8-byte boundary. With 3 faces, the face_bytes array takes 3 bytes,
    // and the material pointers start 8 bytes after its beginning.
    for (int i = 0; i < 7; ++i) {
        offsets[i] = total;
        total = align8(total + counts[i] * sizes[i]);
    }
    auto* block = static_cast<uint8_t*>(::operator new(total));
    // Cleared before the constructor runs, so that its initial values are not wiped. The arrays
    // begin as zeroes, which makes the unused material slots null, and other code tests for that.
    std::memset(block, 0, total);
    auto* m = new (block) XVOStruct;
    // The type tag every walk relies on before casting a ModelNode: 1 is a mesh, 0 a container.
    m->obj = 1;
    m->vertices = reinterpret_cast<VertType*>(block + offsets[0]);
    m->faces = reinterpret_cast<FaceType*>(block + offsets[1]);
    m->frames = reinterpret_cast<XVOFrames*>(block + offsets[2]);
    m->normals = reinterpret_cast<vertexnormal*>(block + offsets[3]);
    m->uvs = reinterpret_cast<vertexuv*>(block + offsets[4]);
    m->face_bytes = block + offsets[5];
    m->materials = reinterpret_cast<XVMStruct**>(block + offsets[6]);
    return m;
}

// ---- placing and removing ----

int add_box(const matrix33& base, XVBStruct* container, ModelNode* model)
{
    // Taken before the reference below, since finding a slot may grow and move the box array.
    const int i = free_box(container);
    BoxType& b = container->boxes[size_t(i)];
    // A reused slot still carries the old box's particles, lines, flags and lights, so it is reset
    // completely.
    b = BoxType{};
    b.model = model;
    b.base = base;
    b.rotation = matrix_identity();
    b.combined = base;
    b.flags = 15;
    // Only bit 16 is clear here. set_box_flags and clear_box_flags later clear the mask bit of
    // each flag they touch.
    b.mask = 0xFFFEFFFFu;
    // Must come before the transform update: a nested container finds its parent matrix through
    // these links.
    link_chain_to_box(model, container, i);
    update_world_transforms(container, -1, 0);
    return i;
}

namespace {

void place_model(ModelNode* model, XVBStruct* container, const matrix33& base, BoxHandle& out)
{
    // Cleared first, so that a failed placement leaves the caller with an empty handle and not an
    // old one.
    out = BoxHandle{};
    if (!model || !container_alive(container)) {
        log_print(5, "3dsystem: no model or container to place");
        return;
    }
    out = BoxHandle{container, add_box(base, container, model)};
    mark_model_changed(model);
    // Counts the whole subtree once per placement, so a model placed twice is counted twice.
    add_model_refs(model);
}

} // namespace

// Scales the extents so that the largest becomes size and the proportions stay. Extents 2, 4, 1
// with size 8 give 4, 8, 2; a container with scale 0.5 halves that to 2, 4, 1.
void model_axis_scales(const ModelNode* model, float size, float out[3])
{
    const float* e = model->extents;
    float s = size;
    if (model->obj == 0) s *= static_cast<const XVBStruct*>(model)->scale;
    float largest = std::max({e[0], e[1], e[2]});
    if (!(largest > 0)) largest = 1; // a flat or empty model: no division by zero
    for (int a = 0; a < 3; ++a) out[a] = e[a] * s / largest;
}

void add_model_sized(ModelNode* model, XVBStruct* container, float size, BoxHandle& out)
{
    // Goes through place_model only for its log line and the cleared handle; the matrix is not
    // used. Returning here keeps the null model's extents from being read.
    if (!model) return place_model(model, container, matrix33{}, out);
    float k[3];
    model_axis_scales(model, size, k);
    place_model(model, container, matrix_diagonal(k[0], k[1], k[2]), out);
}

// Multiplies the extents directly, without normalising them and without a container's own scale:
// extents 2, 4, 1 with factor 8 give 16, 32, 8.
void add_model_scaled(ModelNode* model, XVBStruct* container, float factor, BoxHandle& out)
{
    if (!model) return place_model(model, container, matrix33{}, out);
    const float* e = model->extents;
    place_model(model, container, matrix_diagonal(factor * e[0], factor * e[1], factor * e[2]), out);
}

// Needs no transform update, because update_world_transforms skips boxes without a model.
void add_empty_box(XVBStruct* container, BoxHandle& out)
{
    out = BoxHandle{};
    if (!container_alive(container)) return;
    const int i = free_box(container);
    BoxType& b = container->boxes[size_t(i)];
    b = BoxType{};
    b.base = b.rotation = b.combined = matrix_identity();
    b.flags = 0x1000F;
    b.mask = 0xFFFFFFFFu;
    out = BoxHandle{container, i};
}

// Only detaches the model: it is neither freed nor are its reference counts lowered. Clearing the
// model and setting hidden together is what lets free_box hand the slot out again.
void remove_box(BoxHandle& handle)
{
    if (!handle.xvbp) assertion_failed("3dsystem", __LINE__, "obj && obj->xvbp");
    if (BoxType* b = box_of(handle)) {
        b->model = nullptr;
        b->callback = nullptr;
        b->hidden = 1;
    }
    handle = BoxHandle{};
}

// ---- position and orientation ----

void set_box_position(const BoxHandle& h, float x, float y, float z)
{
    if (h.mb < 0 || !h.xvbp) return;
    const float p[3] = {x, y, z};
    change_box(
        h,
        [](BoxType& b, const float* a) {
            // Positions are stored in units of 1024. The root matrix in update_world_transforms
            // multiplies by 1024 again, so 2048 is stored as 2 and comes out as 2048 in a
            // container without a parent.
            for (int i = 0; i < 3; ++i) b.position[i] = a[i] / 1024;
        },
        p);
}

void move_box(const BoxHandle& h, float dx, float dy, float dz)
{
    const float d[3] = {dx, dy, dz};
    change_box(
        h,
        [](BoxType& b, const float* a) {
            for (int i = 0; i < 3; ++i) b.position[i] += a[i] / 1024;
        },
        d);
}

// Returns the stored units, not those passed to set_box_position: after setting 2048 this gives 2.
// A dead handle leaves out untouched.
void get_box_position(const BoxHandle& h, Vector3& out)
{
    if (BoxType* b = box_of(h)) out = {b->position[0], b->position[1], b->position[2]};
}

// The value dates from the last update_world_transforms; moving or rotating the box does not
// refresh it. Reading it also marks the model as changed.
void get_box_world_position(const BoxHandle& h, Vector3& out)
{
    if (BoxType* b = box_of(h)) {
        out = {b->world_position[0], b->world_position[1], b->world_position[2]};
        mark_model_changed(b->model);
    }
}

void get_box_view_position(const BoxHandle& h, float out[4])
{
    if (BoxType* b = box_of(h)) std::memcpy(out, b->view_position, sizeof b->view_position);
}

void set_box_rotation(const BoxHandle& h, float a, float b, float c)
{
    const float e[3] = {a, b, c};
    change_box(
        h,
        [](BoxType& box, const float* e) {
            // The angles are kept because add_box_rotation adds to them and cannot recover them
            // from the matrix.
            std::memcpy(box.euler, e, sizeof box.euler);
            matrix_from_euler(e[0], e[1], e[2], box.rotation);
            rebuild_combined(box);
        },
        e);
}

// Starts from the stored angles and rebuilds the rotation from them. Turns made by turn_box or
// set_box_rotation_matrix do not enter those angles, so this call replaces them.
void add_box_rotation(const BoxHandle& h, float da, float db, float dc)
{
    if (BoxType* b = box_of(h)) set_box_rotation(h, b->euler[0] + da, b->euler[1] + db, b->euler[2] + dc);
}

namespace {

void turn_box(const BoxHandle& h, const matrix33& r)
{
    if (BoxType* b = box_of(h)) {
        // The result is written over the first operand, so matrix_multiply has to cope with an
        // output that is also an input.
        matrix_multiply(b->rotation, r, b->rotation);
        rebuild_combined(*b);
        mark_model_changed(b->model);
    }
}

} // namespace

void rotate_box_axis(const BoxHandle& h, const Vector3& axis, float angle)
{
    Vector3 a = axis;
    vector_normalize(a);
    matrix33 r;
    matrix_from_axis_angle(a, angle, r);
    turn_box(h, r);
}

// The direction matrix is applied on top of the present rotation; it does not replace it.
void orient_box_to_direction(const BoxHandle& h, const Vector3& direction, float roll)
{
    Vector3 d = direction;
    vector_normalize(d);
    matrix33 r;
    matrix_from_direction(d, roll, r);
    turn_box(h, r);
}

void set_box_rotation_matrix(const BoxHandle& h, const matrix33& m)
{
    if (BoxType* b = box_of(h)) {
        b->rotation = m;
        rebuild_combined(*b);
        mark_model_changed(b->model);
    }
}

void get_box_rotation_matrix(const BoxHandle& h, matrix33& out)
{
    if (BoxType* b = box_of(h)) out = b->rotation;
}

void set_box_axis_scales(const BoxHandle& h, float sx, float sy, float sz)
{
    if (BoxType* b = box_of(h)) {
        b->base = matrix_diagonal(sx, sy, sz);
        rebuild_combined(*b);
        // Follows rebuild_combined because it reads the combined matrix. Unlike the position and
        // rotation setters, the scale setters refresh the world values at once.
        update_one_box(h);
        mark_model_changed(b->model);
    }
}

// Reads only the diagonal, which is the full scale as long as the base came from matrix_diagonal;
// add_box accepts any matrix.
void get_box_axis_scales(const BoxHandle& h, float& sx, float& sy, float& sz)
{
    if (BoxType* b = box_of(h)) {
        sx = b->base.m[0][0];
        sy = b->base.m[1][1];
        sz = b->base.m[2][2];
    }
}

namespace {

void scale_rows(const BoxHandle& h, float sx, float sy, float sz, bool rebuild)
{
    if (BoxType* b = box_of(h)) {
        const float s[3] = {sx, sy, sz};
        // Row r is multiplied by s[r], so repeated calls accumulate: a diagonal of 2, 2, 2 scaled
        // by 3, 1, 1 becomes 6, 2, 2.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) b->base.m[r][c] *= s[r];
        if (rebuild) rebuild_combined(*b);
        update_one_box(h);
        mark_model_changed(b->model);
    }
}

} // namespace

void scale_box(const BoxHandle& h, float sx, float sy, float sz) { scale_rows(h, sx, sy, sz, true); }
// Leaves the combined matrix as it was, so the new base takes effect only when a later call
// rebuilds it.
void scale_box_rows(const BoxHandle& h, float sx, float sy, float sz) { scale_rows(h, sx, sy, sz, false); }

// Replaces the base by the same formula as add_model_scaled, so calls do not accumulate. It needs
// a model, since the extents come from there.
void set_box_scale(const BoxHandle& h, float factor)
{
    BoxType* b = box_of(h);
    if (!b || !b->model) return;
    const float* e = b->model->extents;
    b->base = matrix_diagonal(factor * e[0], factor * e[1], factor * e[2]);
    rebuild_combined(*b);
    update_one_box(h);
    mark_model_changed(b->model);
}

// Exchanges the two slots and then the two indices, so each handle still names the box it named
// before and only the order in the container changes. Boxes of different containers are refused.
void swap_boxes(BoxHandle& h1, BoxHandle& h2)
{
    BoxType* a = box_of(h1);
    BoxType* b = box_of(h2);
    if (!a || !b || h1.xvbp != h2.xvbp) return;
    std::swap(*a, *b);
    std::swap(h1.mb, h2.mb);
}

// ---- appearance ----

void hide_box(const BoxHandle& handle)
{
    if (BoxType* b = box_of(handle)) b->hidden = 1;
}

void show_box(const BoxHandle& handle)
{
    if (BoxType* b = box_of(handle)) b->hidden = 0;
}

// Clears the mask bit as well as setting the flag; clear_box_flags does the same with the mask.
// Clearing bit 4 on a box fresh from add_box turns flags 15 into 11 and the mask 0xFFFEFFFF into
// 0xFFFEFFFB.
void set_box_flags(const BoxHandle& h, uint32_t bits)
{
    if (BoxType* b = box_of(h)) {
        b->flags |= bits;
        b->mask &= ~bits;
    }
}

void clear_box_flags(const BoxHandle& h, uint32_t bits)
{
    if (BoxType* b = box_of(h)) {
        b->flags &= ~bits;
        b->mask &= ~bits;
    }
}

void set_box_flag1(const BoxHandle& h, int on)
{
    if (on)
        set_box_flags(h, 1);
    else
        clear_box_flags(h, 1);
}

void set_box_transparency(const BoxHandle& h, float t)
{
    if (!h.xvbp) assertion_failed("3dsystem", __LINE__, "obj && obj->xvbp");
    // A handle into a freed scene is ignored quietly, while a bad index into a live container is
    // reported by the assertions below.
    if (!container_alive(h.xvbp)) return;
    if (h.xvbp->obj != 0) assertion_failed("3dsystem", __LINE__, "!obj->xvbp->obj");
    if (!(h.xvbp->hanybox() > h.mb) || h.mb < 0) assertion_failed("3dsystem", __LINE__, "obj->xvbp->hanybox>obj->mb");
    BoxType& b = h.xvbp->boxes[size_t(h.mb)];
    // An unchanged value does not mark the model, so setting the same transparency every frame
    // costs no walk through the tree.
    if (b.transparency != t) {
        b.transparency = t;
        mark_model_changed(b.model);
    }
}

void set_box_frame(const BoxHandle& h, float x)
{
    BoxType* b = box_of(h);
    if (!b) return;
    // The frame is kept as fixed point with 8 fraction bits, cut toward zero: 1.5 becomes 384.
    const float f = std::trunc(x * 256);
    // Converting a float outside the int32_t range is undefined, so infinities, NaN and values of
    // 2.0e9 or more in size become -2.
    const int32_t frame = std::isfinite(f) && std::fabs(f) < 2.0e9f ? int32_t(f) : -2;
    if (frame != b->frame) {
        b->frame = frame;
        mark_model_changed(b->model);
    }
}

void set_box_relative(const BoxHandle& h, int on)
{
    if (BoxType* b = box_of(h)) b->relative = uint8_t(on);
}

void set_box_lit_in_own_frame(const BoxHandle& h, int on)
{
    if (BoxType* b = box_of(h)) {
        b->lit_in_own_frame = uint8_t(on);
        mark_model_changed(b->model);
    }
}

void set_box_draw_callback(const BoxHandle& handle, BoxDrawCallback callback, int argument)
{
    if (BoxType* b = box_of(handle)) {
        b->callback = callback;
        b->callback_argument = argument;
    }
}

// Only the pointer is kept: the lists stay the caller's and must outlive their use by the box. The
// same holds for attach_box_lines.
void attach_box_particles(const BoxHandle& h, ParticleList* lists, int count)
{
    if (BoxType* b = box_of(h)) {
        b->particle_lists = lists;
        b->particle_list_count = count;
    }
}

// The value is stored as the box's floor level.
void set_box_user(const BoxHandle& h, float value)
{
    if (BoxType* b = box_of(h)) b->floor_level = value;
}

void set_box_bracket_colour(const BoxHandle& h, uint32_t colour)
{
    if (BoxType* b = box_of(h)) b->bracket_colour = colour;
}

void attach_box_lines(const BoxHandle& h, WorldLine* lines, int count)
{
    if (BoxType* b = box_of(h)) {
        b->lines = lines;
        b->line_count = count;
    }
}

// ---- the model in a box ----

bool get_sub_handle(const BoxHandle& h, BoxHandle& out, int i)
{
    BoxType* b = box_of(h);
    if (!b || !b->model || b->model->obj != 0) return false;
    auto* c = static_cast<XVBStruct*>(b->model);
    // The handle is filled even when i is out of range; the return value tells whether it names a
    // box. A box without a container leaves out untouched.
    out = BoxHandle{c, i};
    return i >= 0 && i < c->hanybox();
}

// Writes into the mesh's own material, so every box showing this mesh changes with it. A model
// from clone_model has its own materials. The texture's use count is not adjusted.
void set_box_model_texture(const BoxHandle& h, TextureSet* texture)
{
    if (XVMStruct* m = first_material(h)) m->texture = texture;
}

void set_box_model_texture2(const BoxHandle& h, TextureSet* texture)
{
    if (XVMStruct* m = first_material(h)) m->second_texture = texture;
}

// A container has no material of its own, so it is logged and gives null; get_sub_handle reaches
// the boxes inside.
TextureSet* GetTexture(const BoxHandle& h)
{
    BoxType* b = box_of(h);
    if (b && b->model && b->model->obj == 0) {
        log_print(5, "3dsystem::GetTexture fauilure");
        return nullptr;
    }
    XVMStruct* m = first_material(h);
    return m ? m->texture : nullptr;
}

// The old material is not freed. Whether the new one is deleted with the mesh depends on its owned
// mark.
void set_model_material_pointer(const BoxHandle& h, XVMStruct* material)
{
    XVOStruct* m = mesh_of(h);
    if (m && m->hm > 0) m->materials[0] = material;
}

void get_model_material_pointer(const BoxHandle& h, XVMStruct*& out)
{
    XVOStruct* m = mesh_of(h);
    if (m && m->hm > 0) out = m->materials[0];
}

void get_model_material(const BoxHandle& h, XVMStruct& out)
{
    if (XVMStruct* m = first_material(h)) out = *m;
}

// Hands out the mesh's own array, not a copy; it is valid only while the mesh lives.
void get_model_mesh(const BoxHandle& h, VertType*& out_vertices, int& out_count)
{
    if (XVOStruct* m = mesh_of(h)) {
        out_vertices = m->vertices;
        out_count = m->hp;
    }
}

// Sums the unit normals of the faces around each vertex, averages them and normalises the result.
// Because each face normal has length 1 before it is added, large and small faces weigh the same.
void compute_vertex_normals(const BoxHandle& h)
{
    XVOStruct* m = mesh_of(h);
    if (!m) return;
    std::vector<Vector3> sums(size_t(std::max(m->hp, 0)));
    std::vector<int> counts(sums.size(), 0);
    for (int f = 0; f < m->hf; ++f) {
        const FaceType& face = m->faces[f];
        // A face pointing past the vertex array is left out, since its indices are used to read
        // the vertices and to write the sums.
        if (face.vertex[0] >= m->hp || face.vertex[1] >= m->hp || face.vertex[2] >= m->hp) continue;
        const VertType& a = m->vertices[face.vertex[0]];
        const VertType& b = m->vertices[face.vertex[1]];
        const VertType& c = m->vertices[face.vertex[2]];
        Vector3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z}, n;
        vector_cross(e1, e2, n);
        n = {-n.x, -n.y, n.z};
        const float l = vector_length(n);
        // A face without area has a zero normal; it adds nothing to the sum and must not be
        // divided by its length.
        n = l != 0 ? Vector3{n.x / l, n.y / l, n.z / l} : Vector3{};
        for (uint16_t v : face.vertex) {
            vector_add_to(n, sums[v]);
            ++counts[v];
        }
    }
    // Normals are written by vertex index; a mesh whose normals were welded below its vertex
    // count keeps the others.
    const int n = std::min(m->hp, m->hpn);
    for (int i = 0; i < n; ++i) {
        // A vertex that no face uses keeps this unit vector, which avoids dividing by a count of
        // 0.
        Vector3 v{1, 0, 0};
        if (counts[size_t(i)]) {
            v = vector_scale(sums[size_t(i)], 1.0f / float(counts[size_t(i)]));
            vector_normalize(v);
        }
        m->normals[i].nx = v.x;
        m->normals[i].ny = v.y;
        m->normals[i].nz = v.z;
    }
    mark_model_changed(m);
}

// ---- tree operations ----

void mark_model_changed(ModelNode* node)
{
    // The loop follows the chain and the recursion goes into boxes, so all levels of detail are
    // reached. Only meshes carry the mark, and the cost grows with the size of the subtree.
    for (; node; node = node->chain_next) {
        if (node->obj == 1) {
            auto* m = static_cast<XVOStruct*>(node);
            m->changed = 1;
            std::memset(m->changed_spare, 0, sizeof m->changed_spare);
        } else {
            for (BoxType& b : static_cast<XVBStruct*>(node)->boxes) mark_model_changed(b.model);
        }
    }
}

// Works from the top down: a box's world matrix is its combined matrix times the parent box's
// world matrix, which must already be up to date. A first of -1 means all boxes; otherwise the
// range is half open and is cut to the array.
void update_world_transforms(XVBStruct* container, int first, int last)
{
    if (!container || container->obj != 0) return;
    matrix33 p = matrix_diagonal(1024, 1024, 1024);
    Vector3 t{};
    // The parent link may outlast the parent, so it is checked before use. Without a valid parent
    // the container counts as a root, with the 1024 scale and no offset.
    if (container_alive(container->parent) && container->parent_box >= 0 &&
        container->parent_box < container->parent->hanybox()) {
        const BoxType& pb = container->parent->boxes[size_t(container->parent_box)];
        p = pb.world_matrix;
        t = {pb.world_position[0], pb.world_position[1], pb.world_position[2]};
    }
    if (first == -1) {
        first = 0;
        last = container->hanybox();
    }
    first = std::max(first, 0);
    last = std::min(last, container->hanybox());
    for (int i = first; i < last; ++i) {
        BoxType& b = container->boxes[size_t(i)];
        if (!b.model) continue;
        Vector3 w;
        matrix_transform_vector({b.position[0], b.position[1], b.position[2]}, w, p);
        b.world_position[0] = w.x + t.x;
        b.world_position[1] = w.y + t.y;
        b.world_position[2] = w.z + t.z;
        matrix_multiply(b.combined, p, b.world_matrix);
        float sq = 0;
        // Adds the squares of the row sums, which gives the length of the matrix applied to the
        // corner (1, 1, 1): a diagonal of 2, 3, 6 gives sqrt(4 + 9 + 36) = 7.
        for (auto& row : b.world_matrix.m) sq += (row[0] + row[1] + row[2]) * (row[0] + row[1] + row[2]);
        b.bounding_length = std::sqrt(sq);
        // Comes after this box's matrix is written, because the nested container reads it through
        // its parent link.
        if (b.model->obj == 0) update_world_transforms(static_cast<XVBStruct*>(b.model), -1, 0);
    }
    // The range is not passed on, because its indices belong to this container only.
    if (container->chain_next && container->chain_next->obj == 0)
        update_world_transforms(static_cast<XVBStruct*>(container->chain_next), -1, 0);
}

// Counts per use, not per object: a texture in two material slots goes up by two, and a model in
// two boxes of one container is counted for each.
void add_model_refs(ModelNode* node)
{
    for (; node; node = node->chain_next) {
        if (node->obj == 0) {
            auto* c = static_cast<XVBStruct*>(node);
            ++c->reference_count;
            for (BoxType& b : c->boxes) add_model_refs(b.model);
        } else {
            auto* m = static_cast<XVOStruct*>(node);
            ++m->reference_count;
            for (int i = 0; i < m->hm; ++i) {
                XVMStruct* mat = m->materials[i];
                if (!mat) continue;
                ++mat->use_count;
                if (mat->texture) ++mat->texture->use_count;
                if (mat->second_texture) ++mat->second_texture->use_count;
            }
        }
    }
}

ModelNode* clone_model(const ModelNode* node, XVBStruct* parent, int parent_box)
{
    if (!node) return nullptr;
    ModelNode* copy = nullptr;
    if (node->obj == 0) {
        const auto* src = static_cast<const XVBStruct*>(node);
        auto* c = new XVBStruct;
        c->obj = 0;
        std::memcpy(c->extents, src->extents, sizeof c->extents);
        c->chain_value = src->chain_value;
        c->hanyframe = src->hanyframe;
        c->frames = src->frames;
        // Copies the boxes whole, so their particle and line pointers are shared with the source.
        // The model pointers still lead to the source too, until the loop below replaces each with
        // its clone.
        c->boxes = src->boxes;
        c->parent = parent;
        c->parent_box = parent_box;
        c->reference_count = src->reference_count;
        c->scale = src->scale;
        for (size_t i = 0; i < c->boxes.size(); ++i) {
            BoxType& b = c->boxes[i];
            b.hidden = 0;
            b.lights.clear();
            b.model = clone_model(b.model, c, int(i));
        }
        copy = c;
    } else {
        const auto* src = static_cast<const XVOStruct*>(node);
        // The sizes must match the copies below. Frame records are stored per frame and hv: 10
        // frames with an hv of 24 need 240.
        XVOStruct* m = alloc_mesh(src->hp, src->hf, src->hanyframe * src->hv, src->hpn, src->hpu, src->hm);
        std::memcpy(m->extents, src->extents, sizeof m->extents);
        m->chain_value = src->chain_value;
        m->hanyframe = src->hanyframe;
        m->hv = src->hv;
        m->hp = src->hp;
        m->hpu = src->hpu;
        m->hpn = src->hpn;
        m->hf = src->hf;
        m->hm = src->hm;
        m->uv_density = src->uv_density;
        m->reference_count = src->reference_count;
        std::memcpy(m->mesh_world_inverse, src->mesh_world_inverse, sizeof m->mesh_world_inverse);
        std::memcpy(m->mesh_world_origin, src->mesh_world_origin, sizeof m->mesh_world_origin);
        auto copy_array = [](auto* dst, const auto* from, int n) {
            if (n > 0) std::memcpy(dst, from, size_t(n) * sizeof *from);
        };
        copy_array(m->vertices, src->vertices, src->hp);
        copy_array(m->faces, src->faces, src->hf);
        copy_array(m->frames, src->frames, src->hanyframe * src->hv);
        copy_array(m->normals, src->normals, src->hpn);
        copy_array(m->uvs, src->uvs, src->hpu);
        copy_array(m->face_bytes, src->face_bytes, src->hf);
        for (int i = 0; i < src->hm; ++i) {
            if (!src->materials[i]) continue;
            // Materials are copied but the textures they point to are shared, and no use counts
            // change here.
            m->materials[i] = new XVMStruct(*src->materials[i]);
            m->materials[i]->owned = 1; // allocated for this copy: freed with it
        }
        m->parent = parent;
        m->parent_box = parent_box;
        m->changed = 0;
        copy = m;
    }
    // Chain members share one box, so the rest of the chain gets the same parent and index.
    copy->chain_next = clone_model(node->chain_next, parent, parent_box);
    return copy;
}

// With deep set, the models in the boxes are freed too; without it, only the containers and any
// meshes along the chain go. Reference counts are not consulted, so the caller must know that no
// other box still holds the model.
void free_model_tree(ModelNode* node, bool deep)
{
    if (!node) return;
    if (node->obj == 1) return free_mesh_chain(static_cast<XVOStruct*>(node));
    auto* c = static_cast<XVBStruct*>(node);
    if (deep)
        for (BoxType& b : c->boxes) {
            b.lights.clear();
            free_model_tree(b.model, true);
            b.model = nullptr;
        }
    // Saved and unlinked before the delete; the rest of the chain is then freed according to the
    // type of its next member.
    ModelNode* next = c->chain_next;
    c->chain_next = nullptr;
    delete c;
    if (next && next->obj == 0)
        free_model_tree(next, deep);
    else if (next)
        free_mesh_chain(static_cast<XVOStruct*>(next));
}

// Drops the light lists and shows all boxes again without freeing any model. It handles containers
// only and stops at the first mesh in the chain. Without deep it just walks the chain and changes
// nothing.
void reset_model_tree(ModelNode* node, bool deep)
{
    while (node && node->obj == 0) {
        auto* c = static_cast<XVBStruct*>(node);
        if (deep)
            for (BoxType& b : c->boxes) {
                b.lights.clear();
                b.hidden = 0;
                if (b.model && b.model->obj == 0) reset_model_tree(b.model, true);
            }
        node = c->chain_next;
    }
}

// ---- the frame ----

void set_2d_screen_camera()
{
    // Sets only the focus, the screen centre and the near distance; the camera angles and eye stay
    // as they were. The centre's x of 320 is half the virtual width of 640, while its y of 250 is
    // 10 more than half of 480.
    camera_focus[0] = 30;
    camera_focus[1] = 25;
    camera_focus[2] = -210;
    screen_center_x = 320;
    screen_center_y = 250;
    near_distance = 0.1f;
}
