// One hand-made triangle through the leaf mesh pass and its vertex-processing variants, on the
// software device with a recording: the records each variant writes, read back from the shared
// vertex buffer, and the working fields it leaves in the mesh's vertices.
#include "display/ddutil.h"
#include "display/d3dtex.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "engine3d/scene.h"
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class MeshVariants : public ::testing::Test {
protected:
    XVOStruct* mesh = nullptr;
    XVMStruct material{};
    platform::RasterRecorder recorder;
    uint8_t shadows_before = shadows_enabled, dual_before = single_pass_dual_texture;

    void SetUp() override
    {
        ASSERT_TRUE(set_display_mode(640, 480, 32));
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        create_root_scene();
        // A camera at the origin looking down -z: focal length 1200, centre (320, 240).
        camera_position = {0, 0, 0};
        view_matrix = inverse_view_matrix = matrix_identity();
        view_offset = {0, 0, 0};
        screen_center_x = 320, screen_center_y = 240;
        near_distance = 100;
        near_clip_distance = 105;
        near_clip_z = -105;
        set_view_volume();
        primitive_draw_flags = 0x1C, primitive_draw_flags_noclip = 0x1C;
        mesh = alloc_mesh(3, 1, 4 * 3, 3, 3, 1);
        mesh->hp = mesh->hv = 3;
        mesh->hpn = mesh->hpu = 3;
        mesh->hf = 1;
        mesh->hm = 1;
        mesh->materials[0] = &material;
        FaceType& f = mesh->faces[0];
        for (uint16_t k = 0; k < 3; ++k) f.vertex[k] = f.normal[k] = f.uv[k] = k;
        f.material = 0;
        for (int k = 0; k < 3; ++k) {
            mesh->normals[k].diffuse = 0xFF808080u;
            mesh->normals[k].specular = 0xFF000000u;
            mesh->vertices[k].fog_limit = 255;
            mesh->vertices[k].render_stamp = -1;
        }
    }
    void TearDown() override
    {
        if (d3d_device) d3d_device->set_recorder(nullptr);
        ::operator delete(mesh);
        shadows_enabled = shadows_before;
        single_pass_dual_texture = dual_before;
        end_scene();
        free_model_cache();
        release_display_objects(1);
    }
    void place(float x0, float y0, float x1, float y1, float x2, float y2, float z)
    {
        const float p[3][2] = {{x0, y0}, {x1, y1}, {x2, y2}};
        for (int k = 0; k < 3; ++k) {
            VertType& v = mesh->vertices[k];
            v.x = p[k][0], v.y = p[k][1], v.z = z;
        }
    }
    // Draws the mesh as the leaf pass does with the given flags; returns the vertex count of the
    // first triangle-list draw (the main pass of the mesh's one batch).
    int frame = -1; // the box's animation frame x 256
    int draw(uint32_t flags, bool clipped, float floor_level = 0, bool culling = false)
    {
        NodeRenderContext c{};
        c.model_to_view = matrix_identity();
        c.rotation_to_view = matrix_identity();
        c.frame = frame;
        c.flags = culling ? flags : flags | 0x20; // 0x20: no back-face culling
        c.all_planes = clipped ? 1 : 0;
        c.floor_level = floor_level;
        recorder.calls.clear();
        d3d_device->set_recorder(&recorder);
        render_leaf_mesh(c, mesh);
        d3d_device->set_recorder(nullptr);
        for (const platform::RasterCall& k : recorder.calls)
            if (k.kind == platform::RasterCall::DRAW && k.a == platform::D3DPT_TRIANGLELIST) return int(k.count);
        return 0;
    }
};

} // namespace

// A shadowed, fogged vertex keeps the fog colour of its distance; beyond the table's end the
// clipping variant takes the table's first entry, as it does for the fog factor, and the
// unclipped one its last.
TEST_F(MeshVariants, TheFogColourWordOfAShadowedVertexFollowsItsFogIndex)
{
    shadows_enabled = 1;
    single_pass_dual_texture = 1;
    ASSERT_NE(fog_colour_table[0], fog_colour_table[FOG_TABLE_SIZE - 1]);
    ASSERT_NE(fog_table[0], fog_table[FOG_TABLE_SIZE - 1]);
    struct Case {
        const char* why;
        float z;
        bool clipped;
        int index; // of the fog tables
    } cases[] = {
        {"near, clipping variant", -1000, true, 1000},
        {"near, unclipped variant", -1000, false, 1000},
        {"beyond the table, clipping variant", -20000, true, 0},
        {"beyond the table, unclipped variant", -20000, false, FOG_TABLE_SIZE - 1},
    };
    for (const Case& c : cases) {
        const float s = -c.z / 10; // well inside the view
        place(0, 0, s, 0, 0, s, c.z);
        ASSERT_EQ(draw(0x800000 | 0x2000, c.clipped), 3) << c.why;
        const auto* records = reinterpret_cast<const ClipVertexDual*>(mesh_vertex_buffer);
        for (int k = 0; k < 3; ++k) {
            const int i = c.index == 1000 ? std::min(int(-c.z), FOG_TABLE_SIZE - 1) : c.index;
            EXPECT_EQ(mesh->vertices[k].fog_colour_word, fog_colour_table[i]) << c.why << ", vertex " << k;
            EXPECT_EQ(records[k].specular >> 24, fog_table[i]) << c.why << ", vertex " << k;
        }
    }
}

// The floor plane (world x = floor level here: the camera looks along -z with x up the floor's
// normal) cuts every face of both paths that clip at it: the floor variant and the inline face
// path with the floor flag. Nothing drawn lies below it.
TEST_F(MeshVariants, BothPathsWithTheFloorFlagCutTheFaceAtTheFloor)
{
    struct Case {
        const char* why;
        uint32_t flags;
        bool cut;
    } cases[] = {
        {"floor variant", 0x1000000, true},
        {"inline faces with the floor flag", 0x8000 | 0x1000000, true},
        {"inline faces alone", 0x8000, false},
    };
    for (const Case& c : cases) {
        place(-100, 0, 100, 0, 0, 100, -1000);
        const int n = draw(c.flags, true, 0);
        ASSERT_GT(n, 0) << c.why;
        ASSERT_EQ(n % 3, 0) << c.why;
        const auto* records = reinterpret_cast<const ClipVertex*>(mesh_vertex_buffer);
        float least = 1e9f;
        for (int i = 0; i < n; ++i) least = std::min(least, records[i].x);
        if (c.cut)
            EXPECT_NEAR(least, screen_center_x, 0.01) << c.why << ": the cut edge lies on the floor";
        else
            EXPECT_NEAR(least, screen_center_x - focal_length * 100 / 1000, 0.01) << c.why << ": the whole face";
    }
}

// The inline face path projects its records as (-k × aspect) × y for the screen y, k the half
// width over z; the plain variant as (p × y) × aspect. Both bit for bit.
TEST_F(MeshVariants, EachPathProjectsByItsOwnFormula)
{
    // Points where the two orders of the products round apart.
    place(0, -66, 30, -40, -20, 77, -200);
    mesh->vertices[2].z = -214;
    struct Case {
        const char* why;
        uint32_t flags;
        bool aspect_first;
    } cases[] = {{"inline faces", 0x8000, true}, {"plain variant", 0, false}};
    for (const Case& c : cases) {
        ASSERT_EQ(draw(c.flags, true), 3) << c.why;
        const auto* records = reinterpret_cast<const ClipVertex*>(mesh_vertex_buffer);
        for (int k = 0; k < 3; ++k) {
            const VertType& v = mesh->vertices[k];
            const float x = v.x * frustum_slope_x, y = v.y * frustum_slope_y;
            const float p = -frustum_half_width / v.z;
            const float sy = c.aspect_first ? p * frustum_aspect * y + screen_center_y
                                            : p * y * frustum_aspect + screen_center_y;
            EXPECT_EQ(records[k].x, p * x + screen_center_x) << c.why << ", vertex " << k;
            EXPECT_EQ(records[k].y, sy) << c.why << ", vertex " << k;
        }
    }
}

// With the eye at the model's origin a face's test value is its plane's distance alone: a
// face is drawn when the value is below zero; at zero the variants draw a face whose value
// carries the sign bit (-0), the inline face path does not.
TEST_F(MeshVariants, AFaceThroughTheEyeIsCulledByItsPathsRule)
{
    place(0, 0, 100, 0, 0, 100, -1000);
    FaceType& f = mesh->faces[0];
    f.face_normal[0] = f.face_normal[1] = f.face_normal[2] = -0.57735f;
    struct Case {
        const char* why;
        uint32_t flags;
        float distance;
        bool drawn;
    } cases[] = {
        {"plain variant, below zero", 0, -1, true},
        {"plain variant, -0", 0, -0.0f, true},
        {"plain variant, +0", 0, 0.0f, false},
        {"plain variant, above zero", 0, 1, false},
        {"inline faces, below zero", 0x8000, -1, true},
        {"inline faces, -0", 0x8000, -0.0f, false},
        {"inline faces, +0", 0x8000, 0.0f, false},
    };
    for (const Case& c : cases) {
        f.plane_distance = c.distance;
        EXPECT_EQ(draw(c.flags, true, 0, true), c.drawn ? 3 : 0) << c.why;
    }
}

// Animation: the positions of two frames mixed by the frame's fraction, the last frame past the
// end; meshes of one or two frames and a box without animation keep their own positions.
TEST_F(MeshVariants, AnAnimatedMeshTakesItsPositionsFromItsFrames)
{
    place(100, 0, 0, 100, 0, 0, -1000);
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 3; ++k) {
            const VertType& v = mesh->vertices[k];
            float* q = mesh->frames[f * 3 + k].v;
            q[0] = k == 0 ? 10.0f * float(f) : v.x, q[1] = v.y, q[2] = v.z;
        }
    struct Case {
        const char* why;
        int frames, frame;
        float x; // of vertex 0
    } cases[] = {
        {"no animation: frame -1", 4, -1, 100},
        {"a mesh of two frames is not animated", 2, 256, 100},
        {"frame 0 of four", 4, 0, 0},
        {"frame 384 of four: halfway between frames 1 and 2", 4, 384, 15},
        {"frame 512 of three: frame 2 alone", 3, 512, 20},
        {"frame 700 of three: past the end, the last frame", 3, 700, 20},
    };
    for (const Case& c : cases) {
        mesh->hanyframe = c.frames;
        frame = c.frame;
        ASSERT_EQ(draw(0, true), 3) << c.why;
        const auto* records = reinterpret_cast<const ClipVertex*>(mesh_vertex_buffer);
        const float p = -frustum_half_width / -1000.0f;
        EXPECT_EQ(records[0].x, p * (c.x * frustum_slope_x) + screen_center_x) << c.why;
    }
}

// Depth: sz = 1 - w / d and rhw = w / d with w the near distance, or 1 with render flag
// 0x2000000 (which also drops the near-plane test); flat depth puts both at 0.5.
TEST_F(MeshVariants, DepthAndItsFlags)
{
    struct Case {
        const char* why;
        uint32_t flags;
        float z;
        int drawn;
        float w; // 0: flat depth
    } cases[] = {
        {"plain", 0, -1000, 3, 100},
        {"on the near clip plane", 0, -105, 3, 100},
        {"depth scale one", 0x2000000, -1000, 3, 1},
        {"before the near plane: rejected", 0, -50, 0, 100},
        {"before the near plane with depth scale one: drawn", 0x2000000, -50, 3, 1},
        {"flat depth", 0x80000, -1000, 3, 0},
    };
    for (const Case& c : cases) {
        const float s = -c.z / 10;
        place(0, 0, s, 0, 0, s, c.z);
        ASSERT_EQ(draw(c.flags, true), c.drawn) << c.why;
        if (!c.drawn) continue;
        const auto* records = reinterpret_cast<const ClipVertex*>(mesh_vertex_buffer);
        const float q = c.w == 0 ? 0.5f : 1 - (-(c.w / c.z));
        float rhw;
        std::memcpy(&rhw, &records[0].outcode, 4);
        EXPECT_EQ(records[0].z, q) << c.why;
        EXPECT_EQ(rhw, c.w == 0 ? 0.5f : 1 - q) << c.why;
    }
    place(0, 0, 10.5f, 0, 0, 10.5f, -105);
    draw(0, true);
    EXPECT_NEAR(reinterpret_cast<const ClipVertex*>(mesh_vertex_buffer)[0].z, 1 - 1 / 1.05f, 1e-6f);
}

// A first material with a second texture gives every batch of the plain variants a glow pass:
// the same records drawn again with the mesh's opacity as their diffuse colour. The shadowed
// variants draw none.
TEST_F(MeshVariants, ASecondTextureAddsTheGlowPass)
{
    TextureSet glow{};
    material.second_texture = &glow;
    shadows_enabled = 1;
    single_pass_dual_texture = 1;
    place(0, 0, 100, 0, 0, 100, -1000);
    struct Case {
        const char* why;
        uint32_t flags;
        bool clipped;
        size_t draws;
    } cases[] = {
        {"plain variant", 0, true, 2},
        {"plain unclipped variant", 0, false, 2},
        {"shadowed variant", 0x800000, true, 1},
    };
    for (const Case& c : cases) {
        draw(c.flags, c.clipped);
        std::vector<platform::RasterCall> draws;
        for (const platform::RasterCall& k : recorder.calls)
            if (k.kind == platform::RasterCall::DRAW) draws.push_back(k);
        ASSERT_EQ(draws.size(), c.draws) << c.why;
        if (c.draws != 2) continue;
        EXPECT_EQ(draws[1].count, draws[0].count) << c.why;
        EXPECT_EQ(draws[1].c, primitive_draw_flags) << c.why;
        EXPECT_EQ(glow_colour, 0xFFFFFFFFu) << c.why << ": opaque";
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(reinterpret_cast<const ClipVertex*>(mesh_vertex_buffer)[k].diffuse, glow_colour) << c.why;
        EXPECT_EQ(current_material, -1) << c.why;
    }
    material.second_texture = nullptr;
}

// Two faces inside the view share a vertex: the second copies its screen position, depth and
// fog from the first's record and takes its own colours and texture coordinates.
TEST_F(MeshVariants, ASharedVertexIsCopiedWithTheFacesOwnColoursAndCoordinates)
{
    XVOStruct* quad = alloc_mesh(4, 2, 0, 4, 4, 1);
    quad->hp = quad->hv = quad->hpn = quad->hpu = 4;
    quad->hf = 2;
    quad->hm = 1;
    quad->materials[0] = &material;
    const float corners[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (int k = 0; k < 4; ++k) {
        VertType& v = quad->vertices[k];
        v.x = corners[k][0], v.y = corners[k][1], v.z = -1000 - 300.0f * float(k);
        v.fog_limit = 255;
        v.render_stamp = -1;
        quad->normals[k] = {0, 0, 1, 0xFF000010u * uint32_t(k + 1), 0x00000020u * uint32_t(k + 1)};
        quad->uvs[k] = {0.25f * float(k), 0.5f};
    }
    const uint16_t faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k) {
            FaceType& f = quad->faces[i];
            f.vertex[k] = faces[i][k];
            f.normal[k] = f.uv[k] = faces[i][k];
            f.material = 0;
        }
    // The second face's corner on vertex 0 names normal 3 and texture pair 3.
    quad->faces[1].normal[0] = quad->faces[1].uv[0] = 3;
    std::swap(mesh, quad);
    for (bool clipped : {true, false}) {
        SCOPED_TRACE(clipped ? "plain variant" : "plain unclipped variant");
        ASSERT_EQ(draw(0x2000, clipped), 6);
        const auto* r = reinterpret_cast<const ClipVertex*>(mesh_vertex_buffer);
        EXPECT_EQ(r[3].x, r[0].x);
        EXPECT_EQ(r[3].y, r[0].y);
        EXPECT_EQ(r[3].z, r[0].z);
        EXPECT_EQ(r[3].outcode, r[0].outcode) << "rhw";
        EXPECT_EQ(r[3].specular >> 24, r[0].specular >> 24) << "fog";
        EXPECT_EQ(r[3].diffuse, mesh->normals[3].diffuse);
        EXPECT_EQ(r[3].specular & 0xFFFFFFu, mesh->normals[3].specular & 0xFFFFFFu);
        EXPECT_EQ(r[3].tu, mesh->uvs[3].u);
        EXPECT_EQ(r[0].diffuse, mesh->normals[0].diffuse);
        EXPECT_EQ(r[4].x, r[2].x) << "vertex 2 too";
    }
    std::swap(mesh, quad);
    ::operator delete(quad);
}
