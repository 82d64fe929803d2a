// Model packages from our writer through the reader and the loading passes: welding,
// normalising, chains, and crafted packages that must be refused without harm.
#include "engine3d/models.h"
#include "engine3d/xvwrite.h"
#include "base/routines.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

using namespace xvwrite;

namespace {

// Puts the items in the package in the order given, which the tests with crafted offsets depend
// on. A test may call it again with the same name to replace the package between loads.
void write_package(const std::string& file, const std::vector<Item>& items)
{
    const std::vector<uint8_t> bytes = package(items);
    ot2test::write_file("vector/" + file, std::string(bytes.begin(), bytes.end()));
}

// The box name is the middle part of an item name: "body" in package "box" leads to "box-body.xvo"
// or "box-body.xvb". The prefix comes from the package, not from the container that has the box.
Container one_box(const std::string& name, std::array<float, 3> extents = {1, 1, 1})
{
    Container c;
    c.extents = extents;
    Box b;
    b.name = name;
    c.boxes.push_back(b);
    return c;
}

// A single triangle that spans x0 to x1. The third vertex repeats x0, so it is raised to y = 1;
// otherwise it would weld with the first and the face would have no area.
Mesh line_mesh(float x0, float x1)
{
    Mesh m;
    m.materials = {"m"};
    for (float x : {x0, x1, x0}) {
        Vertex v;
        v.position = {x, 0, 0};
        v.normal = {0, 1, 0};
        m.vertices.push_back(v);
    }
    m.vertices[2].position[1] = 1;
    m.faces.push_back({0, 1, 2, 0});
    return m;
}

// Zeroes the global chain counter so that each load starts its chains afresh. The cast fits only
// items whose root is a container, so pass .xvb names.
XVBStruct* load(const char* name)
{
    chain_counter = 0;
    return static_cast<XVBStruct*>(load_model(name, 0, nullptr, -1, 1, 0));
}

// Gives null for a missing container, a box index past the end, an empty box, or a model that is
// not a mesh (obj 1; containers have obj 0). The obj test must come before the cast, and one null
// check in a test covers all four cases.
XVOStruct* mesh_in(XVBStruct* c, int box)
{
    if (!c || box >= c->hanybox() || !c->boxes[size_t(box)].model || c->boxes[size_t(box)].model->obj != 1)
        return nullptr;
    return static_cast<XVOStruct*>(c->boxes[size_t(box)].model);
}

class ModelPackages : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    void SetUp() override
    {
        std::filesystem::create_directories("vector");
        set_model_folder("vector/");
        // Refusals add up over loads, so the count is zeroed here to let a test check exact
        // numbers. A test that loads several times and wants a count for each load has to zero it
        // again itself.
        model_load_refusals = 0;
        background_model = nullptr;
    }
    void TearDown() override { background_model = nullptr; }
};

} // namespace

TEST_F(ModelPackages, CubeWeldsToEightVerticesWithSixNormals)
{
    // The mesh has four vertices on each of six sides, 24 in all. Each corner is shared by three
    // sides, which leaves 8 positions; the four vertices of a side share a normal, which leaves 6;
    // and the sides reuse the same 4 uv pairs.
    Mesh cube = cube_mesh("hull");
    write_package("box.xv", {{"BOX.XVB", encode(one_box("body"))},
                             {"Box-Body.Xvo", encode(cube)},
                             {"box-hull.xvm", encode(Material{"label", "hull.bmp", "", 0.5f})},
                             {"quad.xvb", encode(one_box("quadpatch"))},
                             {"box-quadpatch.xvo", encode(cube)}});
    XVBStruct* root = load("box.xvb"); // lower case finds upper and mixed case entries
    ASSERT_NE(root, nullptr);
    XVOStruct* m = mesh_in(root, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->hv, 24);
    EXPECT_EQ(m->hp, 8);
    EXPECT_EQ(m->hpn, 6);
    EXPECT_EQ(m->hpu, 4);
    EXPECT_EQ(m->hf, 12);
    for (int f = 0; f < m->hf; ++f) {
        const FaceType& face = m->faces[f];
        const vertexnormal& n = m->normals[face.normal[0]];
        // The absolute parts of a unit vector add up to 1 only when it lies along an axis. A
        // diagonal one gives more, for example 0.707 + 0.707 = 1.414.
        EXPECT_FLOAT_EQ(std::fabs(n.nx) + std::fabs(n.ny) + std::fabs(n.nz), 1) << "unit axis normal";
        // Face indices must point into the welded list of 8. An index left from the 24 file
        // vertices would show here.
        for (int c = 0; c < 3; ++c) EXPECT_LT(face.vertex[c], 8);
        const float len =
            std::sqrt(face.face_normal[0] * face.face_normal[0] + face.face_normal[1] * face.face_normal[1] +
                      face.face_normal[2] * face.face_normal[2]);
        EXPECT_NEAR(len, 1, 1e-6);
        const VertType& a = m->vertices[face.vertex[0]];
        // The plane distance is the dot product of the face normal with a point on the face. For a
        // cube reaching one unit from its centre that is 1 or -1, depending on which way the
        // normal points.
        EXPECT_NEAR(face.plane_distance,
                    face.face_normal[0] * a.x + face.face_normal[1] * a.y + face.face_normal[2] * a.z, 1e-6);
        EXPECT_NEAR(std::fabs(face.plane_distance), 1, 1e-6) << "every side is one unit out";
    }
    for (float e : root->extents) EXPECT_FLOAT_EQ(e, 1);
    EXPECT_FLOAT_EQ(root->scale, 1);
    ASSERT_EQ(m->hm, 1);
    EXPECT_STREQ(m->materials[0]->texture_name, "hull.bmp");
    EXPECT_FLOAT_EQ(m->materials[0]->transparency, 0.5f);
    EXPECT_EQ(m->materials[0]->owned, 1);
    EXPECT_NE(m->materials[0]->texture, nullptr) << "a missing texture file still leaves an (empty) set";
    free_model_tree(root, true);

    // Loads a second container from the same package by its item name. Its box is called
    // "quadpatch", which turns off the merging of normals, so all 24 stay while positions still
    // weld to 8.
    root = static_cast<XVBStruct*>(load_model_item("box", "quad.xvb", 0, nullptr, -1, 1, 0));
    ASSERT_NE(mesh_in(root, 0), nullptr);
    EXPECT_EQ(mesh_in(root, 0)->hpn, 24) << "quadpatch meshes keep their normals apart";
    EXPECT_EQ(mesh_in(root, 0)->hp, 8);
    free_model_tree(root, true);
    EXPECT_EQ(model_load_refusals, 0);
}

TEST_F(ModelPackages, FlatteningAndNormalising)
{
    // In the first case the farthest point is 500 from the origin, so -300 becomes -0.6 and 500
    // becomes 1, and the extents take over the 500. In the second the distance is 2: the extents
    // grow to 1024 * 2 = 2048 and the scale becomes 2. In the third the three frames keep the
    // loader from rescaling, so vertices and extents stay as they were.
    struct Case {
        const char* why;
        std::array<float, 3> extents;
        float x0, x1;
        int frames;
        float want_min, want_max, want_extent, want_scale;
    } cases[] = {
        {"extents 1: divided by the larger distance", {1, 1, 1}, -300, 500, 0, -0.6f, 1.0f, 500, 1},
        {"extents 1024: the scale word", {1024, 1024, 1024}, 0, 2, 0, 0, 1, 2048, 2},
        {"3 frames: as read", {1, 1, 1}, -300, 500, 3, -300, 500, 1, 1},
    };
    for (const Case& c : cases) {
        Container top = one_box("body", c.extents);
        top.hanyframe = c.frames;
        // The key list has to be as long as the frame count written beside it.
        top.keys.resize(size_t(c.frames));
        write_package("flat.xv", {{"flat.xvb", encode(top)}, {"flat-body.xvo", encode(line_mesh(c.x0, c.x1))}});
        XVBStruct* root = load("flat.xvb");
        ASSERT_NE(root, nullptr) << c.why;
        XVOStruct* m = mesh_in(root, 0);
        ASSERT_NE(m, nullptr) << c.why;
        float lo = 1e9f, hi = -1e9f;
        // Only the first hp records are the welded vertices, so the range is taken over hp and not
        // over hv, the count as read.
        for (int i = 0; i < m->hp; ++i) lo = std::fmin(lo, m->vertices[i].x), hi = std::fmax(hi, m->vertices[i].x);
        EXPECT_FLOAT_EQ(lo, c.want_min) << c.why;
        EXPECT_FLOAT_EQ(hi, c.want_max) << c.why;
        EXPECT_FLOAT_EQ(root->extents[0], c.want_extent) << c.why;
        EXPECT_FLOAT_EQ(root->scale, c.want_scale) << c.why;
        EXPECT_FLOAT_EQ(root->boxes[0].base.m[0][0], 1) << c.why;
        EXPECT_FLOAT_EQ(root->boxes[0].position[0], 0) << c.why;
        free_model_tree(root, true);
    }
}

TEST_F(ModelPackages, NestedContainersChainsAndEmptyBoxes)
{
    // Box 0 holds a container whose chain lives in another package; box 1 is read after it
    // from this package; box 2 names no item.
    Container top = one_box("inner");
    // Pushing a copy of the vector's own element is allowed: push_back must cope with an argument
    // that lives in the vector, even when it has to grow.
    top.boxes.push_back(top.boxes[0]);
    top.boxes[1].name = "after";
    top.boxes.push_back(top.boxes[0]);
    top.boxes[2].name = "nothing";
    Container inner = one_box("part");
    inner.chain = "fine.xvb";
    inner.chain_value = 40;
    Container fine = one_box("part");
    write_package("nest.xv", {{"nest.xvb", encode(top)},
                              {"nest-inner.xvb", encode(inner)},
                              {"nest-part.xvo", encode(line_mesh(0, 1))},
                              {"nest-after.xvo", encode(cube_mesh("x"))}});
    write_package("fine.xv", {{"fine.xvb", encode(fine)}, {"fine-part.xvo", encode(cube_mesh("x"))}});
    XVBStruct* root = load("nest.xvb");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->hanybox(), 3);
    ASSERT_NE(root->boxes[0].model, nullptr);
    ASSERT_EQ(root->boxes[0].model->obj, 0);
    auto* in = static_cast<XVBStruct*>(root->boxes[0].model);
    EXPECT_FLOAT_EQ(in->chain_value, 40);
    ASSERT_NE(in->chain_next, nullptr);
    // Both packages have an item for "part": a triangle in nest and a cube in fine. Eight vertices
    // therefore prove that the chained container read its mesh from fine.
    EXPECT_EQ(mesh_in(static_cast<XVBStruct*>(in->chain_next), 0)->hp, 8) << "the chain's own package";
    EXPECT_EQ(static_cast<XVBStruct*>(in->chain_next)->parent, root) << "the chain hangs in the same box";
    EXPECT_NE(mesh_in(root, 1), nullptr) << "the chain did not close the package its sibling reads";
    EXPECT_EQ(root->boxes[2].model, nullptr);
    EXPECT_EQ(root->boxes[0].mask, 0xFFFAFFFFu);
    free_model_tree(root, true);

    // The chain limit stops a chain that leads back to its own package.
    Container self = one_box("part");
    self.chain = "self.xvb";
    write_package("self.xv", {{"self.xvb", encode(self)}, {"self-part.xvo", encode(line_mesh(0, 1))}});
    // The first model does not count against the limit, so a limit of 3 gives a list of 1 + 3 = 4
    // models. The limit is a global and is set back to 5 below.
    chain_limit = 3;
    root = load("self.xvb");
    int length = 0;
    for (ModelNode* n = root; n; n = n->chain_next) ++length;
    EXPECT_EQ(length, 4);
    free_model_tree(root, true);
    chain_limit = 5;
}

// A box name fills its 16-byte field at most: one byte more would be cut and name another
// item (or none), so the writer refuses it.
TEST_F(ModelPackages, ABoxNameLongerThanItsFieldIsRefusedByTheWriter)
{
    // This name has exactly 16 characters and leaves no room for an ending zero, so it loads only
    // if the reader takes the whole field without needing one.
    Container top = one_box("sixteen_bytes_ab");
    write_package("long.xv", {{"long.xvb", encode(top)}, {"long-sixteen_bytes_ab.xvo", encode(cube_mesh("x"))}});
    XVBStruct* root = load("long.xvb");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(mesh_in(root, 0), nullptr) << "sixteen bytes name the part in full";
    free_model_tree(root, true);

    top.boxes[0].name = "seventeen_bytes_a";
    EXPECT_THROW(encode(top), std::length_error);
    // Material names are held to the same kind of limit; this one has 18 characters.
    Mesh m = cube_mesh("a_material_name_17");
    EXPECT_THROW(encode(m), std::length_error);
}

TEST_F(ModelPackages, ItemFieldsAsTheFileHasThem)
{
    // Integer extents, material tables, a zero normal.
    Container top = one_box("a");
    top.integer_extents = true;
    top.extents = {512, 7, 9};
    // Three frames keep the loader from rescaling, so the extents can be compared directly with
    // the 512, 7 and 9 written here.
    top.hanyframe = 3; // kept as read
    top.keys.resize(3);
    top.boxes.push_back(top.boxes[0]);
    top.boxes[1].name = "b";
    Mesh none = line_mesh(0, 1);
    none.materials.clear();
    // A normal of length zero cannot be scaled to length one without dividing by zero, so the
    // loader needs a fixed substitute.
    none.vertices[0].normal = {0, 0, 0};
    Mesh three = line_mesh(0, 1);
    three.materials = {"p", "q", "r"};
    // Only indices 0 to 2 exist. The expected result of 2 shows that the index is held to the last
    // material and not wrapped, which would give 7 % 3 = 1.
    three.faces[0].material = 7;
    write_package("fields.xv", {{"fields.xvb", encode(top)},
                                {"fields-a.xvo", encode(none)},
                                {"fields-b.xvo", encode(three)},
                                {"fields-r.xvm", encode(Material{"", "r.bmp", "", 0})}});
    XVBStruct* root = load("fields.xvb");
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->extents[0], 512);
    EXPECT_FLOAT_EQ(root->extents[1], 7);
    EXPECT_FLOAT_EQ(root->extents[2], 9);
    XVOStruct* a = mesh_in(root, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->hm, 1) << "count 0: one material without a name";
    EXPECT_EQ(a->faces[0].material, 0);
    EXPECT_FLOAT_EQ(a->normals[0].nx, 1) << "a zero normal becomes (1, 0, 0)";
    XVOStruct* b = mesh_in(root, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->hm, 3);
    EXPECT_EQ(b->faces[0].material, 2) << "index 7 of 3 materials";
    EXPECT_STREQ(b->materials[2]->texture_name, "r.bmp");
    free_model_tree(root, true);
}

TEST_F(ModelPackages, ReflectionWithoutABackgroundModelTouchesNothing)
{
    write_package("shine.xv", {{"shine.xvb", encode(one_box("body"))},
                               {"shine-body.xvo", encode(cube_mesh("m"))},
                               {"shine-m.xvm", encode(Material{"", "hull.bmp", "reflec.bmp", 0})}});
    XVBStruct* root = load("shine.xvb");
    ASSERT_NE(mesh_in(root, 0), nullptr);
    EXPECT_STREQ(mesh_in(root, 0)->materials[0]->second_name, "reflec.bmp");
    // With a background, its first material's texture is the reflection.
    XVBStruct* bg = load("shine.xvb");
    // Changes the loaded model only, not the package. The texture that reaches the next load must
    // therefore come from the background model in memory.
    std::strcpy(mesh_in(bg, 0)->materials[0]->texture_name, "sky.bmp");
    background_model = bg;
    XVBStruct* again = load("shine.xvb");
    EXPECT_STREQ(mesh_in(again, 0)->materials[0]->second_name, "sky.bmp");
    // The earlier background stays alive in bg and is freed with the others below. With no box 0
    // to look into, the loader has to fall back on the name from the material file.
    background_model = new_empty_container(); // set, but box 0 missing
    XVBStruct* third = load("shine.xvb");
    EXPECT_STREQ(mesh_in(third, 0)->materials[0]->second_name, "reflec.bmp");
    // The casts give the list one element type, without which the loop would not compile. The
    // background model is freed here as well, and TearDown then sets the global pointer to null.
    for (ModelNode* n : {static_cast<ModelNode*>(root), static_cast<ModelNode*>(bg), static_cast<ModelNode*>(again),
                         static_cast<ModelNode*>(third), background_model})
        free_model_tree(n, true);
}

TEST(Welding, FirstMatchOrderAndUvDensity)
{
    // B joins A (within 1e-3); C is too far from A and B is no longer a kept vertex, so C is new.
    XVOStruct* m = alloc_mesh(4, 3, 0, 4, 4, 0);
    m->hp = m->hv = m->hpn = m->hpu = 4;
    m->hf = 3;
    // A is at 0 and is kept. B is 0.0009 away and joins it. C is 0.0009 from B but 0.0018 from A,
    // and only kept vertices are compared, so C is kept as the second. D is 0.0002 from A and
    // joins it, which turns face {1, 2, 3} into {0, 1, 0}.
    const float xs[4] = {0, 0.0009f, 0.0018f, 0.0002f};
    for (int i = 0; i < 4; ++i) {
        m->vertices[i].x = xs[i];
        m->uvs[i] = {0.5f, 0.5f};
        m->normals[i] = {0, 0, 1, 0, 0};
    }
    const uint16_t faces[3][3] = {{0, 1, 2}, {1, 2, 3}, {3, 2, 0}};
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < 3; ++c) m->faces[f].vertex[c] = m->faces[f].normal[c] = m->faces[f].uv[c] = faces[f][c];
    // With identical uv pairs no face covers any area of the texture, so there is nothing to
    // average and the density must come out as 1.
    compute_uv_density(m);
    EXPECT_FLOAT_EQ(m->uv_density, 1.0f) << "equal uv pairs: no face counts";
    weld_mesh(m, true);
    EXPECT_EQ(m->hp, 2);
    EXPECT_EQ(m->faces[1].vertex[0], 0) << "B joined A";
    EXPECT_EQ(m->faces[1].vertex[1], 1) << "C is the second kept vertex";
    EXPECT_EQ(m->faces[1].vertex[2], 0) << "D joined A, the first match";
    EXPECT_FLOAT_EQ(m->vertices[1].x, 0.0018f) << "kept records are their first member's";
    EXPECT_EQ(m->hpn, 1);
    EXPECT_EQ(m->hpu, 1);
    EXPECT_EQ(m->hv, 4) << "hv stays as read";
    free_model_tree(m, true);
}

namespace {

// A small valid package and the offsets of its fields, for crafting damage.
struct Crafted {
    std::vector<uint8_t> bytes;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* why;
};

// Overwrites a field in place, so the offsets of the other fields stay valid. Name T explicitly to
// match the width of the field, and keep the write inside the vector, since nothing here checks
// it. Copying bytes also works at offsets that are not aligned for T.
template <class T>
void poke(std::vector<uint8_t>& b, size_t at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

} // namespace

TEST_F(ModelPackages, DamagedPackagesAreRefused)
{
    Container top = one_box("body");
    const std::vector<uint8_t> container_bytes = encode(top);
    const std::vector<uint8_t> mesh_bytes = encode(cube_mesh("m"));
    const std::vector<uint8_t> good =
        package({{"bad.xvb", container_bytes}, {"bad-body.xvo", mesh_bytes}, {"bad-m.xvm", encode(Material{})}});
    const size_t mesh_at = container_bytes.size(), size = good.size();
    // The package ends with a directory of 68-byte entries, a 4-byte offset and a 64-byte name
    // each, followed by a 4-byte entry count. With three entries it starts 3 * 68 + 4 = 208 bytes
    // before the end.
    const size_t dir = size - 4 - 3 * 68;
    // Mesh header: marker 2, extents 12, n 4, k 4, unused 4, chain 16, f 2, m 4.
    const size_t n_at = mesh_at + 14, k_at = n_at + 4, f_at = mesh_at + 14 + 28, faces_at = f_at + 2 + 4 + 16 + 24 * 32;
    // The values sit on or just past a limit where there is one: 1400 entries against 1399, or
    // vertex index 24 where 0 to 23 exist. The huge counts check that multiplying by a record size
    // does not wrap round and pass for a small one.
    const Crafted cases[] = {
        // Cut after the third entry's offset: that offset becomes the entry count.
        {good, [&](auto& b) { b.resize(dir + 2 * 68 + 4); }, "truncated"},
        {good, [&](auto& b) { poke<int32_t>(b, size - 4, 1400); }, "entry count above 1399"},
        {good, [&](auto& b) { poke<int32_t>(b, size - 4, -1); }, "negative entry count"},
        {good, [&](auto& b) { poke<int32_t>(b, size - 4, 1000); }, "more entries than the file holds"},
        {good, [&](auto& b) { std::memset(b.data() + dir + 4, 'A', 64); }, "entry name without its end"},
        {good, [&](auto& b) { poke<int32_t>(b, dir, -8); }, "negative offset"},
        {good, [&](auto& b) { poke<int32_t>(b, dir, int32_t(size)); }, "offset at the end"},
        {good, [&](auto& b) { poke<int32_t>(b, n_at, -5); }, "negative vertex count"},
        {good, [&](auto& b) { poke<int32_t>(b, k_at, -5); }, "negative frame count"},
        {good, [&](auto& b) { poke<int32_t>(b, 14, -1); }, "negative key count"},
        {good, [&](auto& b) { poke<int32_t>(b, n_at, 0x7FFFFFFF); }, "vertex count past the end"},
        {good, [&](auto& b) { poke<int32_t>(b, k_at, 0x7FFFFFFF); }, "frames past the end, without overflow"},
        {good, [&](auto& b) { poke<int32_t>(b, 14, 0x7FFFFFFF); }, "keys past the end"},
        {good, [&](auto& b) { poke<uint16_t>(b, 14 + 4 + 4 + 16, 0xFFFF); }, "boxes past the end"},
        {good, [&](auto& b) { poke<int32_t>(b, f_at + 2, 0x7FFFFFF); }, "material names past the end"},
        {good, [&](auto& b) { poke<uint16_t>(b, faces_at + 2, 24); }, "face index equal to the vertex count"},
    };
    for (const Crafted& c : cases) {
        // Each case damages a fresh copy, so one fault cannot hide another.
        std::vector<uint8_t> bytes = c.bytes;
        c.damage(bytes);
        ot2test::write_file("vector/bad.xv", std::string(bytes.begin(), bytes.end()));
        model_load_refusals = 0;
        // Damage to the directory can make the whole load fail, while damage to the mesh can leave
        // a container with an empty box. mesh_in gives null either way.
        XVBStruct* root = load("bad.xvb");
        EXPECT_GT(model_load_refusals, 0) << c.why;
        EXPECT_EQ(mesh_in(root, 0), nullptr) << c.why;
        free_model_tree(root, true);

        // The same bytes also go through the package checker, which must agree with the loader.
        // Directory faults show in the parse, item faults as a negative result for that item. The
        // loop stops at the first damaged item, so the error text is the one that belongs to it.
        ModelPackage p;
        std::string error;
        bool damaged = !parse_model_package(bytes, p, error);
        for (size_t i = 0; !damaged && i < p.directory.size(); ++i) damaged = check_package_item(p, int(i), error) < 0;
        EXPECT_TRUE(damaged) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

TEST_F(ModelPackages, LoopsAreRefusedNotFollowed)
{
    Container top = one_box("a");
    top.boxes.push_back(top.boxes[0]);
    top.boxes[1].name = "m";
    // Box names take the package's prefix at any depth, so "a" inside loop-a leads to loop-a
    // again.
    Container a = one_box("a"); // LOOP-A.XVB names itself
    Mesh m = line_mesh(0, 1);
    m.chain = "loop-n.xvo";
    Mesh n = line_mesh(0, 1);
    n.chain = "loop-m.xvo"; // back to the first mesh
    write_package(
        "loop.xv",
        {{"loop.xvb", encode(top)}, {"loop-a.xvb", encode(a)}, {"loop-m.xvo", encode(m)}, {"loop-n.xvo", encode(n)}});
    XVBStruct* root = load("loop.xvb");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->boxes[0].model, nullptr);
    EXPECT_EQ(static_cast<XVBStruct*>(root->boxes[0].model)->boxes[0].model, nullptr)
        << "the box leading back stays empty";
    ASSERT_NE(mesh_in(root, 1), nullptr);
    ASSERT_NE(mesh_in(root, 1)->chain_next, nullptr);
    EXPECT_EQ(mesh_in(root, 1)->chain_next->chain_next, nullptr) << "the chain back to the first mesh is cut";
    // One refusal for the container that holds itself and one for the mesh chain that returns to
    // its start. The rest of the tree is still loaded.
    EXPECT_EQ(model_load_refusals, 2);
    free_model_tree(root, true);
}

TEST(Welding, GridAgreesWithTheInOrderScan)
{
    // Points on a fine lattice with jitter around the match distance, some far out, some not
    // numbers: the grid must give exactly what comparing with every kept vertex in order gives.
    const int n = 3000;
    XVOStruct* m = alloc_mesh(n, 3, 0, n, n, 0);
    m->hp = m->hv = m->hpn = m->hpu = n;
    m->hf = 3;
    uint32_t seed = 12345;
    // A fixed seed and unsigned arithmetic, which wraps in a defined way, give the same points on
    // each run. The shift drops the low bits, which vary least in a generator of this kind.
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
    for (int i = 0; i < n; ++i) {
        VertType& v = m->vertices[i];
        // One lattice step of 0.0007 matches and two steps, 0.0014, do not. A diagonal step in x
        // and y is 0.00099, so the jitter of up to 0.000099 decides whether it matches. The z
        // values of about -0.001, 0 and 0.001 put points on both sides of zero, a full match
        // distance apart.
        v.x = float(rnd() % 8) * 0.0007f + float(rnd() % 100) * 1e-6f;
        v.y = float(rnd() % 8) * 0.0007f;
        v.z = float(rnd() % 3) * 0.001f - 0.001f;
        // Counted in match distances, 3e15 is 3e18 steps from the origin, far more than a 32-bit
        // cell number can hold.
        if (i % 97 == 0) v.x = 3e15f;
        // Comparisons with NAN are false, so such a point matches nothing, not even another like
        // it, and each one must be kept as a vertex of its own.
        if (i % 101 == 0) v.y = NAN;
    }
    std::vector<int> want(static_cast<size_t>(n)), kept;
    // The plain scan that sets the expected result. kept lists the file index of each vertex that
    // started a group, in order, and a point takes the position of the first one within 1e-3 (1e-6
    // squared). Taking the nearest instead would give other numbers.
    for (int i = 0; i < n; ++i) {
        const VertType& v = m->vertices[i];
        int found = -1;
        for (size_t k = 0; k < kept.size() && found < 0; ++k) {
            const VertType& w = m->vertices[kept[k]];
            const float dx = v.x - w.x, dy = v.y - w.y, dz = v.z - w.z;
            if (dx * dx + dy * dy + dz * dz < 1e-6f) found = int(k);
        }
        if (found < 0) {
            found = int(kept.size());
            kept.push_back(i);
        }
        want[size_t(i)] = found;
    }
    // Welding shows where a vertex went only through the faces, so nine corners sample the points
    // from 0 to 2666, all below 3000.
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < 3; ++c) m->faces[f].vertex[c] = uint16_t(f * 1000 + c * 333);
    weld_mesh(m, false);
    EXPECT_EQ(m->hp, int(kept.size()));
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m->faces[f].vertex[c], want[size_t(f * 1000 + c * 333)]);
    free_model_tree(m, true);
}

namespace {

// Levels of containers whose boxes all name the next level ("<base>-l<n>.xvb").
std::vector<Item> shared_levels(const std::string& base, int levels, int boxes)
{
    std::vector<Item> items;
    // The boxes of the last level name a level that is not in the list. For 3 levels the items are
    // the base, l1 and l2, and the boxes of l2 ask for l3, which the caller adds if the tree is to
    // end cleanly.
    for (int level = 0; level < levels; ++level) {
        Container c;
        for (int b = 0; b < boxes; ++b) {
            Box box;
            box.name = "l" + std::to_string(level + 1);
            c.boxes.push_back(box);
        }
        items.push_back({level == 0 ? base + ".xvb" : base + "-l" + std::to_string(level) + ".xvb", encode(c)});
    }
    return items;
}

} // namespace

TEST_F(ModelPackages, SharedChildrenCannotBlowUpALoad)
{
    // Thirty levels of four boxes that all name the next level: 4^30 items if followed.
    write_package("dag.xv", shared_levels("dag", 30, 4));
    XVBStruct* root = load("dag.xvb");
    // The load gives up partway but still returns the part of the tree it has built.
    EXPECT_NE(root, nullptr);
    EXPECT_GT(model_load_refusals, 0);
    free_model_tree(root, true);
}

namespace {

// Counts a node and what hangs in its boxes, and does not follow chains. An item loaded for
// several boxes counts once for each box, which is what the item limit has to hold down.
int nodes_in(const ModelNode* n)
{
    if (!n) return 0;
    int count = 1;
    if (n->obj == 0)
        for (const BoxType& b : static_cast<const XVBStruct*>(n)->boxes) count += nodes_in(b.model);
    return count;
}

} // namespace

TEST_F(ModelPackages, AWideSharedTreeStopsAtTheItemLimit)
{
    // Three levels of sixteen boxes naming the next level, then an empty container: 4,369
    // small items from a package padded to 16 KB, well inside its byte budget.
    std::vector<Item> items = shared_levels("wide", 3, 16);
    items.push_back({"wide-l3.xvb", encode(Container{})});
    items.push_back({"wide-pad.bin", std::vector<uint8_t>(16384)});
    write_package("wide.xv", items);
    XVBStruct* root = load("wide.xvb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(nodes_in(root), MODEL_ITEM_LIMIT);
    // Many boxes are still unfilled when the limit is reached, yet the refusal is counted once and
    // not again for each of them.
    EXPECT_EQ(model_load_refusals, 1);
    // The word in the message shows that the item limit stopped the load and not the byte budget,
    // which the padding was added to keep out of the way.
    EXPECT_NE(model_load_last_refusal.find("items"), std::string::npos) << model_load_last_refusal;
    free_model_tree(root, true);

    // A tree within the limit loads whole.
    items = shared_levels("wide", 2, 16);
    items.push_back({"wide-l2.xvb", encode(Container{})});
    write_package("wide.xv", items);
    // The refusal from the first half is still counted, so it is cleared before the smaller tree
    // is loaded.
    model_load_refusals = 0;
    root = load("wide.xvb");
    EXPECT_EQ(nodes_in(root), 1 + 16 + 256);
    EXPECT_EQ(model_load_refusals, 0);
    free_model_tree(root, true);
}
