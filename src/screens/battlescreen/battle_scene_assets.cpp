#include "battlescreen/battle_scene_assets.h"

#include "engine3d/models.h"
#include "engine3d/texcache.h"

const char* const PARTICLE_POOL_TEXTURES[5] = {"animated.bmp", "anim2.bmp", "smoke.bmp", "star.bmp", "texcsor.bmp"};

TextureSet* load_particle_pool_texture(int pool)
{
    if (pool < 0 || pool >= 5) return nullptr;
    const char* name = PARTICLE_POOL_TEXTURES[pool];
    return pool < 3 ? load_texture_flags(name, POOL_SHEET_FRAMES) : load_texture(name, 0, 0);
}

void attach_craft_pools(const SpaceBattle& b, CraftPools& pools, BoxHandle boxes[CRAFT_POOLS], XVBStruct* container,
                        float scale)
{
    ModelNode* fighter = load_model_by_name("vad10.xvb", 1);
    build_craft_pools(b, pools, fighter);
    for (int k = 0; k < CRAFT_POOLS; ++k) {
        add_empty_box(container, boxes[k]);
        // An empty box has no size: the sphere test would drop its particles with it.
        set_box_flags(boxes[k], 0x10000);
        attach_box_particles(boxes[k], &pools.lists[k], 1);
    }
    // No camera rides a craft while the scene is being built.
    sync_craft_group_objects(b, pools, scale, -1);
}

void add_planet_shells(const SpaceBattle& b, XVBStruct* container, BoxHandle shells[2])
{
    static const float RADII[2] = {1.02f, 1.04f};
    for (int i = 0; i < 2; ++i) {
        shells[i] = BoxHandle{};
        if (b.planet_side == -1) continue;
        ModelNode* m = load_model_by_name("bolygo3.xvb", 0);
        if (!m) continue;
        add_model_sized(m, container, static_cast<float>(b.planet_radius) * RADII[i], shells[i]);
        set_box_rotation(shells[i], 0, 1.57075f, 0);
        set_box_position(shells[i], static_cast<float>(b.planet_pos[0]), static_cast<float>(b.planet_pos[1]),
                         static_cast<float>(b.planet_pos[2]));
        set_box_transparency(shells[i], 0.7f);
        // A haze: what lies inside it (the guns, their shots leaving them) shows through.
        clear_box_flags(shells[i], 0x4);
    }
}

void add_height_rings(XVBStruct* container, BoxHandle rings[2])
{
    for (int i = 0; i < 2; ++i) {
        rings[i] = BoxHandle{};
        ModelNode* m = load_model_by_name("lap.xvb", 0);
        if (!m) continue;
        add_model_sized(m, container, HEIGHT_RING_SIZE, rings[i]);
        clear_box_flags(rings[i], 0x1);
        hide_box(rings[i]);
        set_box_transparency(rings[i], 0.5f);
        set_box_flags(rings[i], 0x4);
    }
}

void update_height_marker(const SpaceBattle& b, BoxHandle rings[2], bool dragging, const Vec3& foot, const Vec3& target,
                          std::vector<WorldLine>& lines)
{
    for (int i = 0; i < 2; ++i)
        if (rings[i].set()) hide_box(rings[i]);
    if (!dragging) return;
    const float cells = static_cast<float>(b.cells[2]), sz = b.cell_size[2];
    const uint32_t green = 0x0000FF00u;
    // The line stands where the button went down: the mouse's height is read along it.
    lines.push_back(WorldLine{-(cells / 2 - 1 + 0.2f) * sz, foot.y, foot.z, green, (cells / 2 + 1) * sz, foot.y, foot.z,
                              green});
    if (!rings[0].set()) return;
    show_box(rings[0]);
    set_box_position(rings[0], target.x, target.y, target.z);
    // The ring lies in its model's x-z plane; the battle's height axis is x.
    set_box_rotation(rings[0], 0, 0, 1.57075f);
}
