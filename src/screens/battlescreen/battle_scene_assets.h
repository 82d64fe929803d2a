// The shown battle's scene parts loaded from the battle's own models and pictures: the
// particle pools' sheets, the craft pools with their fighter, the planet's two shells and the
// height marker's rings.
#pragma once
#include "battlescreen/battle_craft_pools.h"
#include "engine3d/scene.h"

#include <vector>

struct TextureSet;

// ---- battle_scene_assets.cpp ----------------------------------------------------------------

// The pictures of the five effect pools in pool order; the flashes' three are sheets of 25
// frames that a particle's age steps through.
constexpr int POOL_SHEET_FRAMES = 25;
extern const char* const PARTICLE_POOL_TEXTURES[5];
// From the current texture folder.
TextureSet* load_particle_pool_texture(int pool);

// The fighter "vad10.xvb" from the current model folder as the craft pools' model, each pool
// on its own empty box of `container`, and the particles put where their groups are.
void attach_craft_pools(const SpaceBattle& battle, CraftPools& pools, BoxHandle boxes[CRAFT_POOLS],
                        XVBStruct* container, float scale);

// The planet's two haze shells "bolygo3.xvb" at 1.02 and 1.04 times its radius, over the
// globe at the planet's place, seven tenths clear.
void add_planet_shells(const SpaceBattle& battle, XVBStruct* container, BoxHandle shells[2]);

// The height marker: two "lap.xvb" rings, hidden, half clear, unlit.
constexpr float HEIGHT_RING_SIZE = 0.0015f;
void add_height_rings(XVBStruct* container, BoxHandle rings[2]);
// While a height drag runs the first ring lies flat at the target the drag has snapped to and
// a green guide line stands through the battle's height over `foot`, the pressed point (the
// drag's plane point, up to half a cell beside the snapped one); otherwise the rings are hidden.
void update_height_marker(const SpaceBattle& battle, BoxHandle rings[2], bool dragging, const Vec3& foot,
                          const Vec3& target, std::vector<WorldLine>& lines);
