// What the attach builds of a battle's scene that does not depend on the 3D engine.
#pragma once
#include "spacebattle/spacewar.h"

#include <vector>

// ---- battle_scene.cpp -----------------------------------------------------------------------

struct BattleStar {
    Vec3 position;
    uint32_t colour; // grey in each colour byte
    float size;
};
constexpr int BATTLE_STARS = 1000;
// The star field behind every battle: the C library generator seeded with 102, so every battle
// shows the same sky.
std::vector<BattleStar> make_battle_star_field();
