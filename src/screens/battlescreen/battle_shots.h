// The shown battle's shots: each live shot record drawn as a box of its row's model (a bolt, a
// missile, a field), kept in step with the record (place, heading, size, transparency,
// animation frame), and the row's trail effect written into the particle pools once per battle
// step. Cosmetic: the battle never reads any of it.
#pragma once
#include "battlescreen/battle_particles.h"
#include "engine3d/scene.h"
#include "spacebattle/spacewar.h"

#include <vector>

// One battle step of one shot row: the row's emitter (smoke, sparks, glow, explosion) at each
// live shot.
void emit_shot_trails(const SpaceBattle& battle, int row, BattleParticlePools& pools);

struct ShotBoxes {
    std::vector<BoxHandle> boxes[SHOT_ROWS];
    std::vector<float> frames[SHOT_ROWS];
};

// At asset load: per record of a used row a hidden box of the row's model in container
// (additive, with the row's render flags). Rows whose model is missing stay undrawn.
void load_shot_models(ShotBoxes& shots, XVBStruct* container);
// Each battle step: the records' boxes follow their shots; free records are hidden.
void sync_shot_boxes(const SpaceBattle& battle, ShotBoxes& shots);
void release_shot_boxes(ShotBoxes& shots);

// A live shot's drawn size in battle units and transparency byte.
float shot_drawn_size(const SpaceBattle& battle, const BattleShot& shot, int row);
int shot_alpha(const BattleShot& shot, int row);
// Where the shot's shooter stands; false when the record names none.
bool shot_shooter_position(const SpaceBattle& battle, const BattleShot& shot, Vec3& out);
