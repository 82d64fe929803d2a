// What the attach builds of a battle's scene that does not depend on the 3D engine.
#pragma once
#include "spacebattle/spacewar.h"

#include <string>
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

// The ship-info panel's model: the largest (model row + 12 model group) of the selected
// entities; else 50000 + the building slot of the last selected live gun; else 5000.
constexpr int PREVIEW_NONE_SELECTED = 5000;
constexpr int PREVIEW_GUN_BASE = 50000;
int selection_model_key(const SpaceBattle& battle);
// The model file of a key and whether it lies in the space battle's folders (else the
// inventions'); "" when nothing is to be loaded: a key outside the model table, or a building
// slot that the battle's planet does not hold.
std::string preview_model_name(const SpaceBattle& battle, int key, bool& battle_folders);

// A hit mark's animation frame t ticks after it appeared; the mark is freed once it passes 30.
constexpr float HIT_MARK_LAST_FRAME = 30;
float hit_mark_frame(int ticks);
