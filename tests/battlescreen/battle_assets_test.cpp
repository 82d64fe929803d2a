// Every model and picture a shown battle loads by name opens from the sample game folder,
// textures and all, in the shape the battle uses it.
#include "display/d3dtex.h"
#include "engine3d/3drout.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "engine3d/scene_walk.h"
#include "engine3d/texcache.h"
#include "spacebattle/spacewar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool texture_loaded(const TextureSet* t)
{
    return t && t->levels[t->top_level_to_build].texture_surface != nullptr;
}

// Walks the model: the number of meshes, the most animation frames of one, and whether every
// mesh's every material found its picture.
struct ModelShape {
    int meshes = 0, frames = 0;
    bool textured = true;
};

void walk(const ModelNode* n, ModelShape& s)
{
    if (!n) return;
    if (n->obj == 1) {
        const auto* m = static_cast<const XVOStruct*>(n);
        ++s.meshes;
        s.frames = std::max(s.frames, m->hanyframe);
        for (int i = 0; i < m->hm; ++i)
            if (!m->materials[i] || !texture_loaded(m->materials[i]->texture)) s.textured = false;
        return;
    }
    for (const BoxType& b : static_cast<const XVBStruct*>(n)->boxes) walk(b.model, s);
}

// How far the model's vertices reach from its centre when placed at `size` as a scene places
// it (one unit is 1024 world units): the farthest distance, and the largest distance along
// one axis (the extent the size gives).
struct Reach {
    float radius = 0, extent = 0;
};

Reach drawn_reach(ModelNode* model, float size)
{
    XVBStruct holder;
    BoxHandle h;
    add_model_sized(model, &holder, size, h);
    Reach r;
    const float origin[4] = {0, 0, 0, 0};
    auto visit = [&](auto& self, const matrix33& m, const float* t, ModelNode* n) -> void {
        for (; n; n = n->chain_next) {
            if (n->obj == 1) {
                const auto* mesh = static_cast<const XVOStruct*>(n);
                for (int i = 0; i < mesh->hp; ++i) {
                    const Vector3 p = place_vertex(m, t, mesh->vertices[i]);
                    r.radius = std::max(r.radius, vector_length(p));
                    r.extent = std::max({r.extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
                }
                continue;
            }
            walk_shown_boxes(m, t, static_cast<XVBStruct*>(n), 0,
                             [&](const matrix33& cm, const float* ct, ModelNode* child, uint32_t) { self(self, cm, ct, child); });
        }
    };
    walk_shown_boxes(matrix_identity(), origin, &holder, 0,
                     [&](const matrix33& m, const float* t, ModelNode* child, uint32_t) { visit(visit, m, t, child); });
    return r;
}

class BattleAssets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
        models = set_model_folder("vector/spacewar/");
        textures = set_texture_folder("textures/spacewar/");
    }
    void TearDown() override
    {
        set_model_folder(models.c_str());
        set_texture_folder(textures.c_str());
        free_model_cache();
        free_all_textures();
        ASSERT_EQ(chdir(cwd), 0);
    }
    // Loads the model from the given folders; its shape, or no meshes when it is missing.
    static ModelShape shape_of(const std::string& name, const char* kind = "spacewar")
    {
        set_model_folder(("vector/" + std::string(kind) + "/").c_str());
        set_texture_folder(("textures/" + std::string(kind) + "/").c_str());
        ModelShape s;
        ModelNode* m = load_model_by_name(name.c_str(), 0);
        walk(m, s);
        if (m) release_model(m);
        return s;
    }

    char cwd[4096] = {};
    std::string models, textures;
};

// The entity models: every row of the model table (bases by the unit types' names).
TEST_F(BattleAssets, EveryModelTableRowOpensWithItsPictures)
{
    int rows = 0;
    for (int g = 0; g < 19; ++g)
        for (int r = 0; r < 8; ++r) {
            const BattleModelRow& row = BattleModels[12 * g + r];
            const std::string name(row.name, strnlen(row.name, sizeof row.name));
            SCOPED_TRACE("group " + std::to_string(g) + " row " + std::to_string(r) + ": " + name);
            const ModelShape s = shape_of(name);
            EXPECT_GT(s.meshes, 0);
            EXPECT_TRUE(s.textured);
            ++rows;
        }
    EXPECT_EQ(rows, 152);
    for (const char* base : {"ur_kurbazis.xvb", "ur_urbazis.xvb", "ur_nehezur.xvb", "ur_murbazis.xvb"}) {
        SCOPED_TRACE(base);
        const ModelShape s = shape_of(base, "talalmanyok");
        EXPECT_GT(s.meshes, 0);
        EXPECT_TRUE(s.textured);
    }
}

// The scene's own models: the planet, its shells, marks, debris, the fighters of the craft
// pools, the height marker, the weapon-group bar; frames where the battle animates them.
TEST_F(BattleAssets, EverySceneModelOpensWithItsFrames)
{
    struct Case {
        std::string name;
        const char* kind;
        int frames; // 0: not animated
    };
    std::vector<Case> cases = {{"bolygo3.xvb", "spacewar", 0}, {"karika.xvb", "spacewar", 31},
                               {"darab1.xvb", "spacewar", 0},  {"darab2.xvb", "spacewar", 0},
                               {"darab3.xvb", "spacewar", 0},  {"vad10.xvb", "spacewar", 0},
                               {"vad11.xvb", "spacewar", 0},   {"lap.xvb", "spacewar", 0},
                               {"ora.xvb", "spacewar", 33},    {"no.xvb", "spacewar", 0}};
    for (int d = 0; d <= 9; ++d) cases.push_back({"ikon" + std::to_string(d) + ".xvb", "spacewar", 0});
    for (int t = 0; t < 8; ++t) cases.push_back({"b" + std::to_string(t) + "2.xvb", "starmap", 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelShape s = shape_of(c.name, c.kind);
        EXPECT_GT(s.meshes, 0);
        EXPECT_TRUE(s.textured);
        EXPECT_EQ(s.frames, c.frames);
    }
}

// The overlay picture, the formation picture and the particle pools' pictures; the first three
// pools' are sheets of 25 frames, each frame its own picture.
TEST_F(BattleAssets, EveryPictureOpensAndTheSheetsHoldTwentyFiveFrames)
{
    for (const char* name : {"szar.bmp", "star.bmp", "texcsor.bmp", "final2x.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(texture_loaded(load_texture(name, 0, 0)));
    }
    for (const char* name : {"animated.bmp", "anim2.bmp", "smoke.bmp"}) {
        SCOPED_TRACE(name);
        const TextureSet* t = load_texture_flags(name, 25);
        ASSERT_TRUE(texture_loaded(t));
        ASSERT_EQ(t->frame_count, 25);
        ASSERT_EQ(t->frame_origins.size(), 50u);
        // The frames differ from each other: a picture of one frame copied 25 times is no sheet.
        const std::string bmp = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/textures/spacewar/" + name);
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(read_bmp_pixels(std::vector<uint8_t>(bmp.begin(), bmp.end()), name, pixels, &w, &h));
        ASSERT_EQ(w, h);
        ASSERT_EQ(w % 5, 0);
        const int cell = w / 5;
        auto frame = [&](int f) {
            std::string out;
            for (int y = 0; y < cell; ++y)
                out.append(reinterpret_cast<const char*>(pixels.data()) + (size_t((f / 5) * cell + y) * size_t(w) +
                                                                           size_t((f % 5) * cell)) * 3,
                           size_t(cell) * 3);
            return out;
        };
        for (int f = 1; f < 25; ++f) EXPECT_NE(frame(f), frame(f - 1)) << "frame " << f;
    }
}

// The battle draws its planet at 1.16 times the planet's radius and stands the planet's guns on
// the radius: the globe of every planet model must come out at the radius, or the guns, their
// shots and the hit rings lie inside it. A space base at its model row's size keeps that size
// (the planet panel and the research screen place it by the same rule), a speck beside the
// globe rather than a wall round it.
TEST_F(BattleAssets, ThePlanetsGlobeCarriesItsGunsAndTheBasesKeepTheirSize)
{
    const float gun_radius = 1; // planet_radius 1: 1024 world units from the centre
    for (int t = 0; t < 8; ++t) {
        const std::string name = "b" + std::to_string(t) + "2.xvb";
        SCOPED_TRACE(name);
        set_model_folder("vector/starmap/");
        set_texture_folder("textures/starmap/");
        ModelNode* m = load_model_by_name(name.c_str(), 0);
        ASSERT_NE(m, nullptr);
        const float globe = drawn_reach(m, gun_radius * 1.16f).radius;
        EXPECT_LE(globe, gun_radius * 1.001f) << "the guns stand inside the globe";
        EXPECT_GE(globe, gun_radius * 0.98f) << "the guns float above the globe";
        release_model(m);
    }
    const float base_size = BattleModels[8].size;
    for (const char* base : {"ur_kurbazis.xvb", "ur_urbazis.xvb", "ur_nehezur.xvb", "ur_murbazis.xvb"}) {
        SCOPED_TRACE(base);
        set_model_folder("vector/talalmanyok/");
        set_texture_folder("textures/talalmanyok/");
        ModelNode* m = load_model_by_name(base, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(drawn_reach(m, base_size).extent / base_size, 1, 0.02);
        release_model(m);
    }
}

// A hit mark is turned by (1.57075, 1.57075, 0) when the battle loads it and then along the shot
// (from the hit towards the ship that fired): its ring must then face that ship, not show it
// its edge.
TEST_F(BattleAssets, TheHitRingFacesTheShooterOnceTurned)
{
    ModelNode* m = load_model_by_name("karika.xvb", 0);
    ASSERT_NE(m, nullptr);
    const XVOStruct* ring = nullptr;
    for (const BoxType& b : static_cast<const XVBStruct*>(m)->boxes)
        if (b.model && b.model->obj == 1 && !ring) ring = static_cast<const XVOStruct*>(b.model);
    ASSERT_NE(ring, nullptr);
    ASSERT_GT(ring->hf, 0);
    // The ring's axis: the normal of a face.
    const FaceType& f = ring->faces[0];
    const VertType &a = ring->vertices[f.vertex[0]], &b = ring->vertices[f.vertex[1]], &c = ring->vertices[f.vertex[2]];
    Vector3 axis;
    vector_cross(Vector3{b.x - a.x, b.y - a.y, b.z - a.z}, Vector3{c.x - a.x, c.y - a.y, c.z - a.z}, axis);
    ASSERT_GT(vector_normalize(axis), 0);
    matrix33 load, along, turned;
    matrix_from_euler(1.57075f, 1.57075f, 0, load);
    for (Vector3 d : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, -1}, Vector3{0.3f, -0.5f, 0.8f}}) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        vector_normalize(d);
        matrix_from_direction(d, 0, along);
        matrix_multiply(load, along, turned); // the facing turn after the load turn
        Vector3 n;
        matrix_transform_vector(axis, n, turned);
        EXPECT_NEAR(std::fabs(n.x * d.x + n.y * d.y + n.z * d.z), 1, 1e-3);
    }
    release_model(m);
}

} // namespace
