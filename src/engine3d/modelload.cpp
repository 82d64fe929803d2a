// Model loading: a freshly read tree is flattened (the file's box transforms baked into the
// mesh vertices), normalised (every mesh into -1..1 of its box, every box base diagonal) and
// its meshes get face planes, texture density and welded vertices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine3d/models.h"

namespace {

// Working state of one load: the root's bounds and whether the next root-level node starts them.
ModelBounds model_bounds;
// Set to true before each load's transform pass; otherwise the new model's bounds would be merged
// with those of the previous one.
bool first_node = true;

// A box keeps the bounds of its subtree in its world matrix while the model loads.
ModelBounds bounds_of(const BoxType& b)
{
    // Row a of the matrix is one axis: minimum, maximum, pivot. The layout has to match
    // `store_bounds`.
    ModelBounds r;
    for (int a = 0; a < 3; ++a) {
        r.min[a] = b.world_matrix.m[a][0];
        r.max[a] = b.world_matrix.m[a][1];
        r.pivot[a] = b.world_matrix.m[a][2];
    }
    return r;
}

void store_bounds(BoxType& b, const ModelBounds& r)
{
    for (int a = 0; a < 3; ++a) {
        b.world_matrix.m[a][0] = r.min[a];
        b.world_matrix.m[a][1] = r.max[a];
        b.world_matrix.m[a][2] = r.pivot[a];
    }
}

ModelBounds point_bounds(const Vector3& p)
{
    const float v[3] = {p.x, p.y, p.z};
    ModelBounds r;
    for (int a = 0; a < 3; ++a) r.min[a] = r.max[a] = r.pivot[a] = v[a];
    return r;
}

// Leaves the pivot of `into` alone; only the extremes grow.
void merge(ModelBounds& into, const ModelBounds& b)
{
    for (int a = 0; a < 3; ++a) {
        into.min[a] = std::min(into.min[a], b.min[a]);
        into.max[a] = std::max(into.max[a], b.max[a]);
    }
}

// Half extent per axis about the pivot; 1 where it is 0 so nothing divides by zero.
void half_extents(const ModelBounds& b, float e[3])
{
    // The pivot need not be the centre, so the farther side counts: minimum 2, maximum 10 and
    // pivot 4 give max(2, 6) = 6.
    for (int a = 0; a < 3; ++a) {
        e[a] = std::max(std::fabs(b.min[a] - b.pivot[a]), std::fabs(b.max[a] - b.pivot[a]));
        if (e[a] == 0) e[a] = 1;
    }
}

// Bounds of a node inside a box go into that box, where `normalise` reads them back. Root-level
// nodes have no box, so the first one starts `model_bounds` and the chained ones after it widen
// them.
void record(BoxType* parent_box, ModelBounds bounds, const Vector3& p)
{
    bounds.pivot[0] = p.x;
    bounds.pivot[1] = p.y;
    bounds.pivot[2] = p.z;
    if (parent_box) {
        store_bounds(*parent_box, bounds);
    } else if (first_node) {
        model_bounds = bounds;
        first_node = false;
    } else {
        merge(model_bounds, bounds);
        for (int a = 0; a < 3; ++a) model_bounds.pivot[a] = bounds.pivot[a];
    }
}

// Walks down with the accumulated position and matrix and rewrites mesh vertices into the root's
// space. Bounds travel back up through the boxes: each child stores its own in the box, and the
// container merges them for its parent.
void transform(ModelNode* node, const Vector3& p, const matrix33& m, BoxType* parent_box)
{
    if (!node) return;
    if (node->obj == 1) {
        auto* mesh = static_cast<XVOStruct*>(node);
        // Only a mesh without vertices keeps this single point; the first vertex replaces it, so
        // the pivot does not stretch the bounds by itself.
        ModelBounds b = point_bounds(p);
        for (int i = 0; i < mesh->hp; ++i) {
            VertType& v = mesh->vertices[i];
            Vector3 w;
            matrix_transform_vector({v.x, v.y, v.z}, w, m);
            v.x = w.x + p.x;
            v.y = w.y + p.y;
            v.z = w.z + p.z;
            const float c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                if (i == 0 || c[a] < b.min[a]) b.min[a] = c[a];
                if (i == 0 || c[a] > b.max[a]) b.max[a] = c[a];
            }
        }
        record(parent_box, b, p);
        return; // chained meshes keep the coordinates they were read with
    }
    auto* c = static_cast<XVBStruct*>(node);
    bool any = false;
    ModelBounds b = point_bounds(p);
    for (BoxType& box : c->boxes) {
        Vector3 q;
        // The box position is turned by the parent's matrix only; the box's own base applies to
        // what lies inside it and goes into `mm`.
        matrix_transform_vector({box.position[0], box.position[1], box.position[2]}, q, m);
        vector_add_to(p, q);
        matrix33 mm;
        matrix_multiply(box.base, m, mm);
        if (!box.model) continue;
        transform(box.model, q, mm, &box);
        const ModelBounds child = bounds_of(box);
        // The first child replaces the starting point instead of merging with it, so a container's
        // pivot counts towards its bounds only when none of its boxes has a model.
        if (!any)
            b = child;
        else
            merge(b, child);
        any = true;
    }
    record(parent_box, b, p);
    transform(c->chain_next, p, m, parent_box);
}

// Expects vertices and box bounds as `transform` left them, in root space. Each mesh is divided by
// the half extents of its own box, and the box gets the scale and offset that undo this relative
// to its parent.
void normalise(ModelNode* node, const ModelBounds& bounds)
{
    if (!node) return;
    float e[3];
    half_extents(bounds, e);
    if (node->obj == 1) {
        auto* mesh = static_cast<XVOStruct*>(node);
        for (int i = 0; i < mesh->hp; ++i) {
            VertType& v = mesh->vertices[i];
            v.x = (v.x - bounds.pivot[0]) / e[0];
            v.y = (v.y - bounds.pivot[1]) / e[1];
            v.z = (v.z - bounds.pivot[2]) / e[2];
        }
        // Dividing each axis by a different amount changes the face directions, so the planes are
        // computed only now.
        build_face_normals(mesh);
        return;
    }
    auto* c = static_cast<XVBStruct*>(node);
    if (c->boxes.empty()) return;
    for (BoxType& box : c->boxes) {
        if (!box.model) continue;
        const ModelBounds b = bounds_of(box);
        float be[3];
        half_extents(b, be);
        // Example on one axis: parent pivot 0 and extent 10, child pivot 4 and extent 2 give scale
        // 0.2 and position 0.4. A vertex at 5 becomes 0.5 in the child, and 0.5 * 0.2 + 0.4 = 0.5
        // in the parent, which is 5 / 10.
        box.base = matrix_diagonal(be[0] / e[0], be[1] / e[1], be[2] / e[2]);
        for (int a = 0; a < 3; ++a) box.position[a] = (b.pivot[a] - bounds.pivot[a]) / e[a];
        // `combined` depends on the base, so it has to be rebuilt after the base is replaced.
        matrix_multiply(box.base, box.rotation, box.combined);
        normalise(box.model, b);
    }
    normalise(c->chain_next, bounds);
}

// Looks only at the root and the nodes chained to it, not at models inside boxes. The frame count
// sits in a different field for containers (`obj` 0) and meshes, hence the two casts.
bool animated(const ModelNode* root)
{
    for (const ModelNode* n = root; n; n = n->chain_next) {
        const int frames =
            n->obj == 0 ? static_cast<const XVBStruct*>(n)->hanyframe : static_cast<const XVOStruct*>(n)->hanyframe;
        if (frames > 2) return true;
    }
    return false;
}

// Exact-equality key of a few floats: +0 and -0 are one value; a NaN never equals anything.
template <int N>
struct FloatKey {
    uint32_t bits[N];
    bool operator==(const FloatKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};
template <int N>
struct FloatKeyHash {
    size_t operator()(const FloatKey<N>& k) const
    {
        // An FNV-1a style mix, one 32-bit word at a time. Collisions cost only time, since
        // equality compares all the bits.
        uint64_t h = 1469598103934665603ull;
        for (uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
        return size_t(h);
    }
};

// False means the element holds a NaN and cannot be matched; the caller then keeps it as its own
// entry.
template <int N>
bool make_key(const float (&v)[N], FloatKey<N>& key)
{
    for (int i = 0; i < N; ++i) {
        if (std::isnan(v[i])) return false;
        // The two zeros differ in their sign bit, so without this the bitwise comparison would
        // keep them apart.
        const float f = v[i] == 0 ? 0.0f : v[i];
        std::memcpy(&key.bits[i], &f, 4);
    }
    return true;
}

// Keeps the first of every run of equal elements; `remap` gets each element's new index.
template <int N, class Get>
int weld_exact(int count, Get get, std::vector<int>& remap, std::vector<int>& kept)
{
    // Maps a value to its index in `kept`. Equal elements need not be adjacent: A, B, A, C give
    // remap 0, 1, 0, 2 and kept 0, 1, 3.
    std::unordered_map<FloatKey<N>, int, FloatKeyHash<N>> first;
    first.reserve(size_t(count));
    remap.assign(size_t(count), 0);
    kept.clear();
    for (int i = 0; i < count; ++i) {
        float v[N];
        get(i, v);
        FloatKey<N> key;
        if (make_key(v, key)) {
            auto [it, inserted] = first.try_emplace(key, int(kept.size()));
            if (!inserted) {
                remap[size_t(i)] = it->second;
                continue;
            }
        }
        remap[size_t(i)] = int(kept.size());
        kept.push_back(i);
    }
    return int(kept.size());
}

// Vertices join the first kept vertex within squared distance 1e-6. A grid of cells twice that
// distance wide finds the candidates, so the scan is not quadratic; among the candidates the
// lowest kept index wins, which is the first match of an in-order scan.
int weld_positions(const XVOStruct* mesh, std::vector<int>& remap, std::vector<int>& kept)
{
    constexpr double CELL = 2e-3;
    // A neighbour cell is searched when the vertex lies this close to its side (the match
    // distance with room for float rounding).
    constexpr double REACH = 1.1e-3;
    // Vertices are compared with kept ones only, so closeness does not spread along a row. At x =
    // 0, 0.0008 and 0.0016 the second joins the first, but the third is 0.0016 away from it and is
    // kept.
    const int count = mesh->hp;
    remap.assign(size_t(count), 0);
    kept.clear();
    struct CellKey {
        int64_t x, y, z;
        bool operator==(const CellKey&) const = default;
    };
    struct CellHash {
        size_t operator()(const CellKey& k) const
        {
            return size_t(uint64_t(k.x) * 0x9E3779B97F4A7C15ull ^ uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full ^
                          uint64_t(k.z) * 0x165667B19E3779F9ull);
        }
    };
    struct Chain {
        int head, tail;
    };
    std::unordered_map<CellKey, Chain, CellHash> grid; // cell -> kept indices, ascending
    grid.reserve(size_t(count));
    // Links the kept vertices of one cell into a list without a container per cell; -1 ends it.
    std::vector<int> next; // per kept index: the next kept index of its cell
    next.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const VertType& v = mesh->vertices[i];
        int found = -1;
        // Not numbers and infinities never match anything (their differences are not numbers or
        // infinite) and stay out of the grid. Beyond 1e12 floats lie far wider apart than the
        // match distance, so there an axis matches only when equal: its cell is its value.
        const bool finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        const float coords[3] = {v.x, v.y, v.z};
        int64_t home[3], lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            if (!finite) {
                home[a] = lo[a] = hi[a] = 0;
            } else if (std::fabs(coords[a]) >= 1e12f) {
                uint32_t bits;
                std::memcpy(&bits, &coords[a], 4);
                // Ordinary cell numbers stay below about 5e14 in size, so values from 2^62 upwards
                // cannot collide with them.
                home[a] = lo[a] = hi[a] = (int64_t(1) << 62) + bits;
            } else {
                // `f` is the distance from the cell's lower side. For 0.0025 the cell is 1 and `f`
                // is 0.0005, below REACH, so cells 0 and 1 are searched. Close to the middle both
                // neighbours are, which makes at most 27 cells over three axes.
                const double p = double(coords[a]) / CELL, c = std::floor(p), f = (p - c) * CELL;
                home[a] = int64_t(c);
                lo[a] = home[a] - (f < REACH ? 1 : 0);
                hi[a] = home[a] + (f > CELL - REACH ? 1 : 0);
            }
        }
        if (finite)
            for (int64_t x = lo[0]; x <= hi[0]; ++x)
                for (int64_t y = lo[1]; y <= hi[1]; ++y)
                    for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                        auto it = grid.find({x, y, z});
                        if (it == grid.end()) continue;
                        // The list ascends, so its first match is its lowest, and the walk can
                        // stop once it reaches an index no better than the one already found in
                        // another cell.
                        for (int k = it->second.head; k >= 0 && (found < 0 || k < found); k = next[size_t(k)]) {
                            const VertType& w = mesh->vertices[kept[size_t(k)]];
                            const float ex = v.x - w.x, ey = v.y - w.y, ez = v.z - w.z;
                            if (ex * ex + ey * ey + ez * ez < 1e-6f) {
                                found = k;
                                break;
                            }
                        }
                    }
        if (found >= 0) {
            remap[size_t(i)] = found;
            continue;
        }
        const int k = int(kept.size());
        remap[size_t(i)] = k;
        kept.push_back(i);
        // Pushed for non-finite vertices as well, since `next` has to stay parallel to `kept`.
        next.push_back(-1);
        if (!finite) continue;
        auto [it, inserted] = grid.try_emplace(CellKey{home[0], home[1], home[2]}, Chain{k, k});
        if (!inserted) {
            // A new index is higher than all earlier ones, so appending at the tail keeps the
            // cell's list ascending, which the search relies on.
            next[size_t(it->second.tail)] = k;
            it->second.tail = k;
        }
    }
    return int(kept.size());
}

template <class T>
void compact(T* array, const std::vector<int>& kept)
{
    // `kept` ascends and kept[i] is never below i, so copying forwards in place never reads a slot
    // that was already overwritten.
    for (size_t i = 0; i < kept.size(); ++i) array[i] = array[kept[i]];
}

} // namespace

ModelNode* load_model(const char* name, int texture_option, XVBStruct* parent, int parent_box, int texture_mode,
                      int reserved)
{
    return load_model_item(name, name, texture_option, parent, parent_box, texture_mode, reserved);
}

// Returns null if the package does not open or the object cannot be read. Once the package is
// open, both ways out have to close it.
ModelNode* load_model_item(const char* package_name, const char* name, int texture_option, XVBStruct* parent,
                           int parent_box, int texture_mode, int reserved)
{
    if (!name || !open_model_package(package_name)) return nullptr;
    char prefix[64];
    std::string base(package_name);
    // The package name up to its first dot, cut to 62 characters so that the dash and the
    // terminator still fit in `prefix`.
    base = base.substr(0, base.find('.')).substr(0, 62);
    std::snprintf(prefix, sizeof prefix, "%s-", base.c_str());
    XVBStruct* root = load_object_file(name, prefix, texture_option, parent, parent_box, texture_mode, reserved);
    if (!root) {
        close_model_package();
        return nullptr;
    }
    // A root with several boxes whose first holds another container keeps its own box transforms,
    // as does an animated one; both skip the flattening and normalising below.
    const bool nested = root->hanybox() > 1 && root->boxes[0].model && root->boxes[0].model->obj == 0;
    if (!nested && !animated(root)) {
        first_node = true;
        transform_model_tree(root, {}, matrix_diagonal(root->extents[0], root->extents[1], root->extents[2]));
        float e[3];
        // Unlike `half_extents`, a flat axis stays 0 here, so the root's extents report the true
        // size while the normalising pass divides by 1.
        for (int a = 0; a < 3; ++a)
            e[a] = std::max(std::fabs(model_bounds.min[a] - model_bounds.pivot[a]),
                            std::fabs(model_bounds.max[a] - model_bounds.pivot[a]));
        // Tests the extents as read from the file, so it has to come before they are overwritten.
        // A largest new half extent of 512 gives a scale of 0.5.
        if (std::max({root->extents[0], root->extents[1], root->extents[2]}) == 1024.0f)
            root->scale = std::max({e[0], e[1], e[2]}) / 1024;
        std::memcpy(root->extents, e, sizeof e);
        normalise_model_tree(root, model_bounds);
    }
    close_model_package();
    return root;
}

// With no parent box, the result for the root lands in `model_bounds`. `first_node` has to be true
// beforehand for a fresh start.
void transform_model_tree(ModelNode* node, const Vector3& position, const matrix33& matrix)
{
    transform(node, position, matrix, nullptr);
}

// Valid only after `transform_model_tree` on the same tree and before anything else writes the
// boxes' world matrices, because these still hold the bounds.
void normalise_model_tree(ModelNode* node, const ModelBounds& bounds) { normalise(node, bounds); }

void build_face_normals(XVOStruct* mesh)
{
    for (int i = 0; i < mesh->hf; ++i) {
        FaceType& f = mesh->faces[i];
        const VertType& a = mesh->vertices[f.vertex[0]];
        const VertType& b = mesh->vertices[f.vertex[1]];
        const VertType& c = mesh->vertices[f.vertex[2]];
        Vector3 n;
        // The normal is the cross product of the edges from the first corner, so the order of the
        // corners decides which way it points.
        vector_cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}, n);
        vector_normalize(n);
        f.face_normal[0] = n.x;
        f.face_normal[1] = n.y;
        f.face_normal[2] = n.z;
        // A point p lies in the face's plane when the dot product of p and the normal equals this
        // distance.
        f.plane_distance = n.x * a.x + n.y * a.y + n.z * a.z;
    }
}

// Averages over the faces how much texture length falls on a length of mesh, each face counting
// equally whatever its size. The square roots turn areas into lengths.
void compute_uv_density(XVOStruct* mesh)
{
    std::vector<Vector3> scaled(size_t(std::max(mesh->hp, 0)));
    for (int i = 0; i < mesh->hp; ++i)
        scaled[size_t(i)] = {mesh->vertices[i].x * 1024, mesh->vertices[i].y * 1024, mesh->vertices[i].z * 1024};
    float sum = 0;
    int count = 0;
    for (int i = 0; i < mesh->hf; ++i) {
        const FaceType& f = mesh->faces[i];
        const Vector3 &a = scaled[f.vertex[0]], &b = scaled[f.vertex[1]], &c = scaled[f.vertex[2]];
        const float a3 = triangle_area_3d(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
        const vertexuv &u0 = mesh->uvs[f.uv[0]], &u1 = mesh->uvs[f.uv[1]], &u2 = mesh->uvs[f.uv[2]];
        const float a2 = triangle_area_2d(u0.u, u0.v, u1.u, u1.v, u2.u, u2.v);
        // Faces without area in space or in the texture would divide by zero or add nothing, and
        // one NaN would spoil the whole sum.
        if (a3 == 0 || a2 == 0 || std::isnan(a3) || std::isnan(a2)) continue;
        // For a3 = 1048576 and a2 = 0.25 this adds 0.5 / (1024 / 2 / 1024) = 1.
        sum += std::sqrt(a2) / (std::sqrt(a3) / 2 / 1024);
        ++count;
    }
    mesh->uv_density = sum / float(count ? count : 1);
    // Also covers a mesh whose faces were all skipped, so the density is never left at 0.
    if (mesh->uv_density == 0) mesh->uv_density = 1.0f;
}

// Welds positions, optionally normals, and texture coordinates in turn, each with its own index
// list in the faces. Meshes of one or two faces are left as they are. The arrays are not
// reallocated; only the counts shrink.
void weld_mesh(XVOStruct* mesh, bool weld_normals)
{
    if (mesh->hf <= 2) return;
    std::vector<int> remap, kept;
    mesh->hp = weld_positions(mesh, remap, kept);
    // Face indices have to be below the old count, since `remap` has one element per old vertex. A
    // new index is never higher than the old one, so it still fits in 16 bits.
    for (int i = 0; i < mesh->hf; ++i)
        for (uint16_t& v : mesh->faces[i].vertex) v = uint16_t(remap[v]);
    compact(mesh->vertices, kept);
    if (weld_normals) {
        mesh->hpn = weld_exact<3>(
            mesh->hpn,
            [&](int i, float(&v)[3]) {
                v[0] = mesh->normals[i].nx, v[1] = mesh->normals[i].ny, v[2] = mesh->normals[i].nz;
            },
            remap, kept);
        for (int i = 0; i < mesh->hf; ++i)
            for (uint16_t& v : mesh->faces[i].normal) v = uint16_t(remap[v]);
        // Has to happen before the next weld, which refills `remap` and `kept`.
        compact(mesh->normals, kept);
    }
    // Texture coordinates join only when exactly equal; there is no tolerance as there is for
    // positions.
    mesh->hpu = weld_exact<2>(
        mesh->hpu, [&](int i, float(&v)[2]) { v[0] = mesh->uvs[i].u, v[1] = mesh->uvs[i].v; }, remap, kept);
    for (int i = 0; i < mesh->hf; ++i)
        for (uint16_t& v : mesh->faces[i].uv) v = uint16_t(remap[v]);
    compact(mesh->uvs, kept);
}
