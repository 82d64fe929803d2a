// Boxes and their handles, the tree operations (copies, freeing, world transforms, change
// marks), box lights and box lookup by name.
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "base/routines.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A one-triangle mesh with one owned material.
XVOStruct* small_mesh()
{
    // The mesh and its material are handed over to whatever box it is placed in. The tests free it
    // through free_model_tree, so a mesh that stays outside a tree must be freed by hand.
    XVOStruct* m = alloc_mesh(3, 1, 0, 3, 3, 1);
    m->hp = m->hv = m->hpn = m->hpu = 3;
    m->hf = 1;
    m->hm = 1;
    // The corners run counter-clockwise seen from +z: (1,0,0) × (0,1,0) = (0,0,1). The vertex
    // normal test relies on this order; swapping two corners would turn the expected nz of 1 into
    // -1.
    const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        m->vertices[i].x = p[i][0], m->vertices[i].y = p[i][1], m->vertices[i].z = p[i][2];
        m->faces[0].vertex[i] = uint16_t(i);
    }
    m->materials[0] = new XVMStruct{};
    m->materials[0]->owned = 1;
    return m;
}

// Keep names shorter than 16 characters: strncpy pads a shorter name with zeros but writes no
// terminator once it has copied 16. The longest used here have 8.
void name_box(XVBStruct* c, int i, const char* name) { std::strncpy(c->boxes[size_t(i)].name, name, 16); }

// root: box 0 "Alpha" -> container {box 0 "hull", box 1 "TURRET_A" -> container {box 0 "gun"}},
//       box 1 "turret_b" -> mesh.
struct Tree {
    XVBStruct* root = new_empty_container();
    XVBStruct* ship = new_empty_container();
    XVBStruct* turret = new_empty_container();
    XVOStruct* mesh = small_mesh();
    BoxHandle ship_box, mesh_box;
    // Built from the inside out. The fixed indices given to name_box rely on add_box filling a
    // fresh container from 0 upwards, and on the shown, model-less "hull" box not being reused
    // when the turret is added to the ship.
    Tree()
    {
        add_box(matrix_identity(), turret, small_mesh());
        name_box(turret, 0, "gun");
        add_box(matrix_identity(), ship, nullptr);
        name_box(ship, 0, "hull");
        add_box(matrix_identity(), ship, turret);
        name_box(ship, 1, "TURRET_A");
        ship_box = {root, add_box(matrix_identity(), root, ship)};
        name_box(root, 0, "Alpha");
        mesh_box = {root, add_box(matrix_identity(), root, mesh)};
        name_box(root, 1, "turret_b");
    }
    ~Tree() { free_model_tree(root, true); }
};

// The lookups by handle search the container inside a box, so a root needs a box around it. One
// holder serves all calls. It is remade if it has been freed and emptied before each use, so the
// handle returned has index 0.
BoxHandle root_handle(XVBStruct* root)
{
    static XVBStruct* holder = nullptr;
    if (!container_alive(holder)) holder = new_empty_container();
    holder->boxes.clear();
    return {holder, add_box(matrix_identity(), holder, root)};
}

} // namespace

TEST(SceneGraph, PositionsAreStoredOver1024AndReachTheWorld)
{
    XVBStruct* root = new_empty_container();
    XVOStruct* mesh = small_mesh();
    BoxHandle h{root, add_box(matrix_identity(), root, mesh)};
    // Cleared first, so that the 1 checked below can come only from set_box_position.
    mesh->changed = 0;
    set_box_position(h, 1024, 0, -2048);
    Vector3 p;
    get_box_position(h, p);
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.z, -2);
    EXPECT_EQ(mesh->changed, 1) << "moving marks the mesh";
    // World positions are read only after this pass. The stored (1, 0, -2) goes through the root's
    // 1024 scale and comes out as (1024, 0, -2048) again.
    update_world_transforms(root, -1, 0);
    get_box_world_position(h, p);
    EXPECT_FLOAT_EQ(p.x, 1024);
    EXPECT_FLOAT_EQ(p.z, -2048);
    EXPECT_FLOAT_EQ(root->boxes[0].world_matrix.m[1][1], 1024) << "a root's parent frame is diag(1024)";

    set_box_position({root, -1}, 5, 5, 5); // ignored
    // Frames are stored in 1/256 steps: 1.5 × 256 = 384, and -0.5 × 256 = -128.
    set_box_frame(h, 1.5f);
    EXPECT_EQ(root->boxes[0].frame, 384);
    set_box_frame(h, -0.5f);
    EXPECT_EQ(root->boxes[0].frame, -128);
    set_box_rotation(h, 0, 0, 3.14159265f / 2);
    EXPECT_NEAR(root->boxes[0].combined.m[1][0], 1, 1e-6) << "combined = rotation × base";
    // Shows the order of the product. With the quarter turn's m[1][0] = 1, rotation × base gives 1
    // × 2 = 2; base × rotation would give 3, the y scale.
    set_box_axis_scales(h, 2, 3, 4);
    float sx, sy, sz;
    get_box_axis_scales(h, sx, sy, sz);
    EXPECT_EQ(sy, 3);
    EXPECT_NEAR(root->boxes[0].combined.m[1][0], 2, 1e-6) << "the new base reaches the combined matrix";
    // Row 0 of the base is multiplied in place, 2 × 10 = 20, while combined still holds the 2 from
    // the call before.
    scale_box_rows(h, 10, 1, 1);
    EXPECT_NEAR(root->boxes[0].combined.m[1][0], 2, 1e-6) << "scale_box_rows leaves combined alone";
    EXPECT_EQ(root->boxes[0].base.m[0][0], 20);
    free_model_tree(root, true);
}

TEST(SceneGraph, FreeBoxesAreReusedAndHandlesFollowSwaps)
{
    XVBStruct* c = new_empty_container();
    XVOStruct* a = small_mesh();
    XVOStruct* b = small_mesh();
    BoxHandle ha{c, add_box(matrix_identity(), c, a)};
    BoxHandle hb{c, add_box(matrix_identity(), c, b)};
    // Both handles are passed to be changed: the contents trade places and the two indices trade
    // with them.
    swap_boxes(ha, hb);
    EXPECT_EQ(c->boxes[size_t(ha.mb)].model, a) << "each handle names the content it named";
    EXPECT_EQ(c->boxes[size_t(hb.mb)].model, b);
    // Kept aside because remove_box unsets the handle. The mesh is placed again below, so removing
    // its box must leave it alive.
    const int freed = ha.mb;
    remove_box(ha);
    EXPECT_FALSE(ha.set());
    EXPECT_EQ(add_box(matrix_identity(), c, a), freed) << "a removed box is reused";
    BoxHandle layer;
    add_empty_box(c, layer);
    EXPECT_EQ(c->boxes[size_t(layer.mb)].mask, 0xFFFFFFFFu);
    EXPECT_NE(add_box(matrix_identity(), c, nullptr), layer.mb) << "a shown drawing box is not reused";
    // While this object lives, a fatal error arrives as an exception that EXPECT_THROW can see, so
    // it has to be created before the failing call.
    ot2test::CatchFatalErrors fatal;
    BoxHandle mesh_handle{reinterpret_cast<XVBStruct*>(a), 0};
    (void)mesh_handle;
    BoxHandle past{c, c->hanybox()};
    EXPECT_THROW(set_box_transparency(past, 0.5f), FatalErrorException) << "index not below hanybox";
    free_model_tree(c, true);
}

TEST(SceneGraph, SubHandlesTexturesAndVertexNormals)
{
    Tree t;
    // The 77 is a marker: it tells an untouched handle from one that was filled with an index or
    // reset to -1.
    BoxHandle out{nullptr, 77};
    EXPECT_FALSE(get_sub_handle(t.mesh_box, out, 0)) << "a mesh has no sub boxes";
    EXPECT_EQ(out.mb, 77) << "out untouched";
    EXPECT_TRUE(get_sub_handle(t.ship_box, out, 1));
    EXPECT_EQ(out.xvbp, t.ship);
    // The ship holds boxes 0 and 1, so 2 is the first index past the end. Callers must go by the
    // return value, since the handle is written in this case too.
    EXPECT_FALSE(get_sub_handle(t.ship_box, out, 2)) << "index equal to hanybox";
    EXPECT_EQ(out.mb, 2) << "but out is filled";
    EXPECT_EQ(GetTexture(t.ship_box), nullptr) << "a container has no texture";
    // Not a real texture: the test only compares the address. It is taken out of the material
    // again below, before the Tree destructor frees the mesh.
    auto* fake = reinterpret_cast<TextureSet*>(0x10);
    set_box_model_texture(t.mesh_box, fake);
    EXPECT_EQ(GetTexture(t.mesh_box), fake);
    t.mesh->materials[0]->texture = nullptr;

    t.mesh->changed = 0;
    compute_vertex_normals(t.mesh_box);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(t.mesh->normals[i].nz, 1) << "a counter-clockwise face in z = 0 faces +z";
        EXPECT_FLOAT_EQ(t.mesh->normals[i].nx, 0);
    }
    EXPECT_EQ(t.mesh->changed, 1);
}

TEST(SceneGraph, ClonesAreDeepAndShownWithoutLights)
{
    Tree t;
    LightHandle l;
    // The light and the hiding come before the copy, so that a clone which carried them over would
    // fail the checks below.
    add_point_light(0xFF123456, t.ship_box, l);
    hide_box(t.ship_box);
    ModelNode* copy = clone_model(t.root, nullptr, -1);
    auto* c = static_cast<XVBStruct*>(copy);
    ASSERT_EQ(c->hanybox(), 2);
    EXPECT_EQ(c->boxes[0].hidden, 0);
    EXPECT_TRUE(c->boxes[0].lights.empty());
    EXPECT_NE(c->boxes[0].model, t.ship) << "deep";
    auto* ship_copy = static_cast<XVBStruct*>(c->boxes[0].model);
    // The parent link must lead to the copied container, not back into the source tree.
    EXPECT_EQ(ship_copy->parent, c);
    auto* mesh_copy = static_cast<XVOStruct*>(c->boxes[1].model);
    EXPECT_NE(mesh_copy->materials[0], t.mesh->materials[0]) << "materials are copied";
    EXPECT_EQ(mesh_copy->faces[0].vertex[2], 2);
    EXPECT_EQ(mesh_copy->vertices[1].x, 1);
    free_model_tree(copy, true);
    EXPECT_EQ(t.mesh->vertices[1].x, 1) << "the original is untouched by freeing the copy";

    // Not deep: the models placed in a root stay alive.
    XVBStruct* root = new_empty_container();
    XVOStruct* kept = small_mesh();
    add_box(matrix_identity(), root, kept);
    free_model_tree(root, false);
    // Reading the mesh after its root is gone shows that it was spared. It then belongs to the
    // test, which frees it on the next line.
    EXPECT_EQ(kept->hp, 3);
    free_model_tree(kept, true);
}

TEST(SceneGraph, StaleHandlesOfAFreedContainerDoNothing)
{
    XVBStruct* c = new_empty_container();
    BoxHandle h;
    add_empty_box(c, h);
    free_model_tree(c, true);
    // The handle still holds the freed container's address, so each call has to notice that before
    // touching the box. The light handle keeps its -1, and remove_box still unsets the handle.
    set_box_position(h, 1, 2, 3);
    set_box_frame(h, 2);
    hide_box(h);
    LightHandle l;
    add_point_light(1, h, l);
    EXPECT_EQ(l.light, -1);
    remove_box(h);
    EXPECT_FALSE(h.set());
}

TEST(BoxLights, SlotsNormalisingAndChangeMarks)
{
    Tree t;
    LightHandle a, b, d, r;
    add_point_light(0xAB102030, t.mesh_box, a);
    EXPECT_EQ(t.root->boxes[1].lights[0].colour, 0x102030u) << "top byte cleared";
    // Divided by its length: (0, 0, 2) / 2 = (0, 0, 1). The zero vector below has length 0, and
    // dividing by 1 instead keeps it zero rather than NaN.
    add_directional_light(0xFFFFFF, {0, 0, 2}, t.mesh_box, d);
    EXPECT_FLOAT_EQ(t.root->boxes[1].lights[1].direction[2], 1);
    add_directional_light(0xFFFFFF, {0, 0, 0}, t.mesh_box, b);
    EXPECT_FLOAT_EQ(t.root->boxes[1].lights[2].direction[2], 0) << "a zero vector is divided by 1";
    const float at[4] = {1, 2, 3, 9};
    add_range_light(0xFF, at, 1, t.mesh_box, r);
    EXPECT_FLOAT_EQ(t.root->boxes[1].lights[3].range_factor, 400);
    EXPECT_EQ(t.root->boxes[1].lights[3].position[3], 9) << "fourth word carried";

    // Frees slots 0 and 2. The list does not shrink, so d and r keep pointing at slots 1 and 3,
    // and the next light goes into slot 0 with the size still 4.
    remove_light(a);
    remove_light(b);
    LightHandle again;
    add_point_light(1, t.mesh_box, again);
    EXPECT_EQ(again.light, 0) << "the first free slot is reused";
    EXPECT_EQ(t.root->boxes[1].lights.size(), 4u);

    t.mesh->changed = 0;
    // (0, 0, 5) / 5 = (0, 0, 1), which the light already holds. The comparison comes after
    // normalising, so no change mark is set.
    const float same[4] = {0, 0, 5, 0};
    set_light_vector(d, same);
    EXPECT_EQ(t.mesh->changed, 0) << "normalises to the stored direction";
    set_light_colour(d, 0xFF000000u | 0xFFFFFF);
    EXPECT_EQ(t.mesh->changed, 0) << "equal after the top byte is cut";
    set_light_colour(d, 0x00FF00);
    EXPECT_EQ(t.mesh->changed, 1);
    t.mesh->changed = 0;
    set_light_range(r, 5);
    EXPECT_EQ(t.root->boxes[1].lights[3].range, 5);
    EXPECT_FLOAT_EQ(t.root->boxes[1].lights[3].range_factor, 400) << "the factor keeps its value";
    EXPECT_EQ(t.mesh->changed, 1);

    // Lights belong to the box: a reset master drops them.
    reset_model_tree(t.root, true);
    EXPECT_TRUE(t.root->boxes[1].lights.empty());
}

TEST(BoxLookup, SubstringExactAndPreOrder)
{
    Tree t;
    const BoxHandle top = root_handle(t.root);
    // The lookups differ in reach. For "turret", find_box_by_name sees only the root's own boxes
    // and returns 1 for "turret_b"; find_box_handle goes down into "Alpha" first and stops at the
    // ship's "TURRET_A".
    struct Case {
        const char* why;
        const char* text;
        int by_name;   // find_box_by_name on the root container
        bool found;    // find_box_handle
        XVBStruct* in; // its container
        int index;
        // The index within the container that holds the match, at whatever depth: "gun" gives 0
        // from two levels down.
        int exact; // find_box_by_exact_name
        // clang-format off
    } cases[] = {
        {"lower case text, upper case name, in the middle", "rret_", 1, true, t.ship, 1, -1},
        {"pre-order: below box 0 before box 1", "turret", 1, true, t.ship, 1, -1},
        {"two levels down", "GUN", -1, true, t.turret, 0, -1},
        {"exact, case-sensitive", "gun", -1, true, t.turret, 0, 0},
        {"exact in the first level", "turret_b", 1, true, t.root, 1, 1},
        {"no match", "zzz", -1, false, nullptr, -1, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(find_box_by_name(c.text, top), c.by_name) << c.why;
        // -5 rather than -1, so that a handle reset on failure would not pass for an untouched
        // one.
        BoxHandle out{nullptr, -5};
        EXPECT_EQ(find_box_handle(c.text, top, out), c.found) << c.why;
        if (c.found) {
            EXPECT_EQ(out.xvbp, c.in) << c.why;
            EXPECT_EQ(out.mb, c.index) << c.why;
        } else {
            EXPECT_EQ(out.mb, -5) << c.why << ": out untouched";
        }
        BoxHandle exact;
        EXPECT_EQ(find_box_by_exact_name(c.text, top, exact), c.exact) << c.why;
    }
    // The root has two boxes, so a search from 2 has nothing left to look at, although "turret_b"
    // at index 1 would match.
    EXPECT_EQ(find_box_by_name_from("turret", t.root, 2), -1) << "start at hanybox";
    EXPECT_EQ(find_box_by_name_from("a", t.mesh, 0), -1) << "a mesh";
    EXPECT_EQ(find_box_by_name("hull", t.mesh_box), -1) << "the box holds a mesh";
}
