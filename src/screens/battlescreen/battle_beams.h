// The chain lightnings of the shown battle drawn as the engine's beam effects: seven beams
// from each lightning's shooter to its target, and one beam from its main beam to every ship
// and craft group it holds. The battle keeps only which shot strikes or holds what; the beams
// follow that at every battle step. Cosmetic: the C library generator only, and nothing here
// writes the battle.
#pragma once
#include "engine3d/beams.h"
#include "spacebattle/spacewar.h"

#include <memory>
#include <vector>

// ---- battle_beams.cpp -----------------------------------------------------------------------

constexpr int LIGHTNING_SHOT_ROW = 21;
constexpr int LIGHTNING_BEAMS = 7;
// The point of a lightning's main beam where the beams of the ships it holds begin.
constexpr int LIGHTNING_HOLD_POINT = 9;

// The beams of one shot record of the lightning row, and the shot they were made for: a record
// that fires anew gets new beams.
struct LightningShotBeams {
    std::unique_ptr<BeamEffect> beams[LIGHTNING_BEAMS];
    int shooter_kind = SHOOTER_NONE, shooter = -1, target = -1, age = 0;
};

// The beam of a held ship or craft group, and the shot record (row, index) it was made for.
struct HeldBeam {
    std::unique_ptr<BeamEffect> beam;
    int row = -1, shot = -1;
};

struct LightningBeams {
    std::vector<LightningShotBeams> shots; // by record of the lightning row
    std::vector<HeldBeam> entities, craft; // by entity slot and craft group
};

// One battle step: a lightning that was fired gets its beams, one that ended loses them, the
// others are stretched to where shooter and target are now; holds likewise; every beam flickers
// once.
void step_lightning_beams(const SpaceBattle& battle, LightningBeams& beams);
// Every beam through its draw operation (inside the 3D pass, with the battle's camera).
void draw_lightning_beams(const LightningBeams& beams);
void release_lightning_beams(LightningBeams& beams);
