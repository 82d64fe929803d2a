// The geometry of the render side as value tables: projection, the near-plane lerp, view
// volume classification, polygon clipping, fog, light and level-of-detail tables.
#include "display/ddutil.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A camera at the origin looking down -z, centre (320, 240), focal length 1200.
void plain_camera()
{
    camera_position = {0, 0, 0};
    view_matrix = matrix_identity();
    view_offset = {0, 0, 0};
    screen_center_x = 320, screen_center_y = 240;
    focal_length = 1200;
    near_distance = 100;
    near_clip_distance = 105;
    near_clip_z = -105;
}

ClipVertex cv(float x, float y, float z, uint32_t diffuse = 0)
{
    return ClipVertex{x, y, z, vertex_outcode(x, y, z), diffuse, 0, 0, 0};
}

} // namespace

TEST(Camera, ProjectionAndTheNearPlaneLerp)
{
    plain_camera();
    for (float z : {-105.0f, -1000.0f, -1e6f}) {
        Vector3 out{};
        project_to_screen({0, 0, z}, out);
        EXPECT_EQ(out.x, 320) << z;
        EXPECT_EQ(out.y, 240) << z;
    }
    Vector3 s;
    world_to_screen({0, 0, -500}, s);
    EXPECT_EQ(s.x, 320);
    EXPECT_LT(s.z, 0) << "in front of the eye";
    EXPECT_FLOAT_EQ(perspective_scale(10, -1200), 10);
    EXPECT_FLOAT_EQ(depth_interpolate(-200, -800, 0), 0);
    EXPECT_FLOAT_EQ(depth_interpolate(-200, -800, 1), 1);

    // Colour bytes truncate toward zero; z lands on the plane; rhw and specular come from a.
    struct {
        uint32_t a, b, want;
    } colours[] = {{200, 100, 150}, {201, 100, 151}, {100, 201, 150}};
    for (const auto& c : colours) {
        TLVertex a{0, 0, -50, 7, c.a, 11, 0, 0}, b{10, 20, -160, 9, c.b, 12, 1, 1}, out{};
        clip_lerp_vertex(a, b, out); // t = (-105 + 50) / (-110) = 0.5
        EXPECT_EQ(out.color & 0xFF, c.want) << c.a << " to " << c.b;
        EXPECT_EQ(out.sz, near_clip_z);
        EXPECT_FLOAT_EQ(out.sx, 5);
        EXPECT_EQ(out.rhw, 7);
        EXPECT_EQ(out.specular, 11u);
    }
    TLVertex on{3, 4, -105, 0, 0, 0, 0, 0}, far{9, 9, -900, 0, 0, 0, 0, 0}, out{};
    clip_lerp_vertex(on, far, out);
    EXPECT_EQ(out.sx, 3) << "a point on the plane stays where it is";
}

TEST(Camera, ScreenPointOntoAWorldPlane)
{
    plain_camera();
    display_width = 640, display_height = 480;
    // Turn the view so that it heads toward +x: view z axis is world -x.
    view_matrix = matrix33{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
    camera_position = {-1000, 0, 0};
    const float centre[2] = {639.0f * 320 / 639, 479.0f * 240 / 479};
    Vector3 out;
    screen_to_world_plane(centre, 0, out);
    EXPECT_EQ(out.x, 0);
    EXPECT_NEAR(out.y, 0, 1e-3);
    EXPECT_NEAR(out.z, 0, 1e-3);
    view_matrix = matrix_identity(); // parallel to the plane x = 0: the least slope keeps it finite
    screen_to_world_plane(centre, 0, out);
    EXPECT_TRUE(std::isfinite(out.y) && std::isfinite(out.z));
}

TEST(Clipping, ClassifyingBoxesAgainstTheViewVolume)
{
    plain_camera();
    frustum_slope_left = frustum_slope_right = frustum_slope_top = frustum_slope_bottom = 1200.0f / 320;
    struct {
        float x, z;
        uint8_t culled, clip_test;
        const char* why;
    } cases[] = {
        {0, -1000, 0, 0, "wholly inside"},
        {-2000, -1000, 1, 0, "all corners beyond the left plane"},
        {-300, -1000, 0, 1, "across the left plane"},
        {-2000, -110, 0, 1, "beyond the left plane, some corners also before the near plane"},
    };
    for (const auto& c : cases) {
        NodeRenderContext ctx{};
        ctx.model_to_view = matrix_diagonal(50, 50, 50);
        ctx.view_translation[0] = c.x, ctx.view_translation[2] = c.z;
        classify_box_view_planes(ctx);
        EXPECT_EQ(ctx.culled, c.culled) << c.why;
        EXPECT_EQ(ctx.clip_test, c.clip_test) << c.why;
    }
}

TEST(Clipping, OneTriangleAgainstOnePlane)
{
    plain_camera();
    ClipVertex buf[16];
    // One corner beyond the right plane (x = -z): two triangles, three records appended.
    buf[0] = cv(0, 0, -100 * 4), buf[1] = cv(800, 0, -400, 0xFF), buf[2] = cv(0, 100, -400);
    int count = 3;
    uint32_t outcode = buf[0].outcode | buf[1].outcode | buf[2].outcode;
    EXPECT_EQ(clip_transformed_polygon(buf, OUT_RIGHT, 0, count, outcode), 1);
    EXPECT_EQ(count, 6);
    for (int i = 0; i < 6; ++i) EXPECT_LE(buf[i].x, -buf[i].z + 1e-3f) << i;
    EXPECT_EQ(buf[1].x, 400) << "the moved corner lies exactly on the plane";

    // Wholly outside: a zero-area triangle at the near plane with outcode 0 stays.
    buf[0] = cv(900, 0, -400), buf[1] = cv(800, 0, -400), buf[2] = cv(900, 10, -400);
    count = 3;
    EXPECT_EQ(clip_transformed_polygon(buf, OUT_RIGHT, 0, count, outcode), 0);
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buf[i].x, 0);
        EXPECT_EQ(buf[i].z, near_clip_z);
        EXPECT_EQ(buf[i].outcode, 0u);
    }
    // A point exactly on a side plane is inside.
    EXPECT_EQ(vertex_outcode(400, 0, -400) & OUT_RIGHT, 0u);
    // A vertex made on the near plane carries no near bit.
    ClipVertex a = cv(0, 0, -50), b = cv(0, 0, -300), out{};
    uint32_t oc = 0;
    clip_edge_to_view_plane(out, a, b, OUT_NEAR, oc);
    EXPECT_EQ(out.z, near_clip_z);
    EXPECT_EQ(out.outcode & OUT_NEAR, 0u);
}

TEST(Clipping, EdgeColoursRoundTheFractionToEven)
{
    plain_camera();
    struct {
        uint32_t a, b;
        float t;
        uint32_t want;
    } cases[] = {{100, 200, 0.5f, 150}, {200, 100, 0.5f, 150}, {0, 255, 0.25f, 63}};
    for (const auto& c : cases) {
        // The near plane at t: a.z = -105 + 100 t / (1 - t) chosen so (a.z + 105) / (a.z - b.z) = t.
        const float az = -5, bz = az - 100.0f / c.t;
        ClipVertex a = cv(0, 0, az, c.a), b = cv(0, 0, bz, c.b), out{};
        uint32_t oc = 0;
        clip_edge_to_view_plane(out, a, b, OUT_NEAR, oc);
        EXPECT_EQ(out.diffuse & 0xFF, c.want) << c.a << " to " << c.b << " at " << c.t;
    }
}

TEST(Clipping, AFaceGrowsThroughThePlanesInOrder)
{
    plain_camera();
    ClipVertex buf[128];
    // A big triangle crossing all four side planes and the near plane.
    buf[0] = cv(-5000, -5000, -400), buf[1] = cv(5000, -5000, -400), buf[2] = cv(0, 5000, -20);
    int count = 3;
    const int n = clip_face(buf, 0, count, nullptr);
    EXPECT_GT(n, 1);
    EXPECT_EQ(count, 3 * n);
    EXPECT_LE(n, 32);
    for (int i = 0; i < count; ++i) {
        const ClipVertex& v = buf[i];
        if (v.outcode == 0 && v.x == 0 && v.y == 0) continue; // a piece clipped away
        EXPECT_EQ(vertex_outcode(v.x * 0.999f, v.y * 0.999f, v.z) & 0x2F, 0u) << i;
    }
}

TEST(EngineTables, FogLightAndDetail)
{
    fog_start = 100, fog_range = 10000;
    build_light_tables(2.0f);
    EXPECT_EQ(fog_table[0], 254);
    EXPECT_EQ(fog_table[100], 254);
    EXPECT_NEAR(fog_table[5100], 127, 1);
    EXPECT_EQ(fog_table[10100], 0);
    EXPECT_EQ(fog_table[14999], 0);
    EXPECT_EQ(fog_colour_table[0], 0xFF000000u + 253u * 0x010101u);
    set_fog_parameters(100, 400);
    EXPECT_FLOAT_EQ(fog_range, 10000);
    fog_range = 0; // a zero range is guarded: a step, no division by zero
    build_fog_ramp();
    EXPECT_EQ(fog_table[99], 254);
    EXPECT_EQ(fog_table[100], 254);
    EXPECT_EQ(fog_table[101], 0);
    set_fog_parameters(100, 400);

    EXPECT_EQ(light_table_main[0], 255);
    EXPECT_EQ(light_table_main[2895], int(255.0f * std::sqrt(1.0f / 2896)));
    EXPECT_EQ(light_table_main[2896], 0);
    EXPECT_EQ(light_table_highlight[0], 255);
    EXPECT_EQ(light_table_highlight[1448], int(255.0f * std::pow(std::cos(1448 * 3.141f / 2896 / 2), 64.0f)));

    EXPECT_TRUE(device_description_is_savage4("S3 Savage4 PCI"));
    EXPECT_FALSE(device_description_is_savage4((std::string(127, 'x') + "SAVAGE4").c_str()));
}

TEST(EngineTables, LevelOfDetailThresholds)
{
    XVBStruct a, b, c;
    a.chain_value = b.chain_value = c.chain_value = 1;
    a.chain_next = &b;
    b.chain_next = &c;
    lod_base_threshold = 1600;
    struct {
        float size;
        uint32_t flags;
        int detail;
        const ModelNode* want;
    } cases[] = {
        {1600, 0, 5, &a},          {1601, 0, 5, &b},          {48000, 0, 5, &b},     {48001, 0, 5, &c},
        {1e9f, 0x10000000, 0, &a}, {1e9f, 0x10000000, 1, &b}, {1, 0x4000000, 5, &c},
    };
    for (const auto& k : cases) {
        model_detail_level = k.detail;
        EXPECT_EQ(choose_level_of_detail(&a, k.size, k.flags), k.want) << k.size << " flags " << k.flags;
    }
    a.chain_next = b.chain_next = nullptr;
    model_detail_level = 5;
}

// A directional light (given as the way it travels) lights the faces turned towards it
// whatever way the model is turned: the normal that the model's rotation carries against the
// light's view-space direction is the brightest, the one carried along it dark.
TEST(MeshLighting, TheFaceTurnedToTheLightIsLitInEveryTurn)
{
    build_light_tables(2.0f);
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    vertexnormal normals[6];
    XVOStruct mesh;
    mesh.hpn = 6;
    mesh.normals = normals;
    BoxLight light;
    light.kind = 1;
    light.colour = 0xFFFFFF;
    BoxLight* list[1] = {&light};
    NodeRenderContext c{};
    c.flags = 0x1;
    c.lights = list;
    c.light_count = 1;
    struct Turn {
        const char* why;
        Vector3 axis;
        float angle;
    };
    const Turn turns[] = {{"unturned", {0, 1, 0}, 0},           {"a quarter turn about y", {0, 1, 0}, 1.5707964f},
                          {"the other way about y", {0, 1, 0}, -1.5707964f}, {"a quarter turn about x", {1, 0, 0}, 1.5707964f},
                          {"a half turn about y", {0, 1, 0}, 3.1415927f}};
    const Vector3 lights[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    for (const Turn& t : turns)
        for (const Vector3& v : lights) {
            matrix_from_axis_angle(t.axis, t.angle, c.rotation_to_view);
            light.view_direction[0] = v.x, light.view_direction[1] = v.y, light.view_direction[2] = v.z;
            for (int i = 0; i < 6; ++i) normals[i] = {axes[i].x, axes[i].y, axes[i].z, 0, 0};
            light_mesh_normals(c, &mesh, 255);
            // The model normal that the turn carries against the light, and its opposite.
            int lit = -1, dark = -1;
            for (int i = 0; i < 6; ++i) {
                Vector3 seen;
                matrix_transform_vector(axes[i], seen, c.rotation_to_view);
                const float along = seen.x * v.x + seen.y * v.y + seen.z * v.z;
                if (along < -0.99f) lit = i;
                if (along > 0.99f) dark = i;
            }
            ASSERT_GE(lit, 0);
            ASSERT_GE(dark, 0);
            EXPECT_GE(normals[lit].diffuse & 0xFF, 240u)
                << t.why << ", light (" << v.x << ", " << v.y << ", " << v.z << ")";
            EXPECT_EQ(normals[dark].diffuse & 0xFF, 0u)
                << t.why << ", light (" << v.x << ", " << v.y << ", " << v.z << ")";
        }
}
