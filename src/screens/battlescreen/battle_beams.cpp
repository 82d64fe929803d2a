/*
 * Turns the battle's lightning and hold records into beam effects that live on from step to step.
 * The step function handles the shot records first and the holds after them, because a hold's beam
 * starts at a point of a main beam that must already be updated. Each holder remembers which
 * record its beams were made for: while that still matches, only the end points move, otherwise
 * new beams replace the old ones. Drawing just walks the stored lists and skips empty holders.
 */
#include "battlescreen/battle_beams.h"

#include "battlescreen/battle_effects.h"

#include <algorithm>

namespace {

BeamPoint beam_point(const Vec3& p) { return BeamPoint{p.x, p.y, p.z, 0}; }

// The set-ups of a lightning's seven beams: brightness, subdivisions and flare. The first is the
// bright main beam with the flare on the target; the others are fainter strands around it.
struct StrandSetup {
    float brightness;
    int subdivisions;
    bool flare;
};
constexpr StrandSetup STRANDS[LIGHTNING_BEAMS] = {{1.0f, 4, true},  {0.2f, 3, false}, {0.2f, 3, false},
                                                  {0.2f, 3, false}, {0.1f, 3, false}, {0.1f, 3, false},
                                                  {0.1f, 3, false}};

std::unique_ptr<BeamEffect> strand(const StrandSetup& s, const Vec3& from, const Vec3& to)
{
    auto beam = std::make_unique<BeamEffect>();
    beam->setup_beam(12, 1.0f, s.brightness, 1.6667f, s.subdivisions, s.flare, 3.0f, -0.05f, 15, -1, 1,
                     beam_point(from), beam_point(to));
    return beam;
}

// An empty holder never matches, so a lightning's first step sets its beams up. Beams last stepped
// at age 12 are not kept for a record that now shows age 0, even with shooter and target
// unchanged.
bool same_shot(const LightningShotBeams& l, const BattleShot& s)
{
    // A record fires anew with its age back at 0, perhaps at the same target.
    return l.beams[0] && l.shooter_kind == s.shooter_kind && l.shooter == s.shooter && l.target == s.target &&
           s.age >= l.age;
}

void step_shot(const SpaceBattle& b, int index, LightningShotBeams& l)
{
    Vec3 from, to;
    if (!lightning_target(b, LIGHTNING_SHOT_ROW, index, from, to)) {
        // Assigning an empty holder frees the seven beams and clears the remembered shot, so the
        // record's next lightning starts with new ones.
        l = LightningShotBeams{};
        return;
    }
    const BattleShot& s = b.shots[LIGHTNING_SHOT_ROW][static_cast<size_t>(index)];
    if (!same_shot(l, s)) {
        for (int k = 0; k < LIGHTNING_BEAMS; ++k) l.beams[k] = strand(STRANDS[k], from, to);
        l.shooter_kind = s.shooter_kind, l.shooter = s.shooter, l.target = s.target;
    } else {
        for (auto& beam : l.beams) beam->set_beam_endpoints(beam_point(from), beam_point(to));
    }
    // Stored at every step, not only at set-up: a remembered age still at 0 would let a record
    // that fires again at 0 pass for the old shot.
    l.age = s.age;
    for (auto& beam : l.beams) beam->update_beam();
}

// The start of a hold's beam: the hold point of the holding lightning's main beam.
bool hold_start(const SpaceBattle& b, const LightningBeams& beams, int row, int shot, BeamPoint& start, Vec3& target)
{
    Vec3 from;
    if (row != LIGHTNING_SHOT_ROW || shot < 0 || shot >= static_cast<int>(beams.shots.size()) ||
        !lightning_target(b, row, shot, from, target))
        return false;
    const BeamEffect* main = beams.shots[static_cast<size_t>(shot)].beams[0].get();
    // The main beam is null once its lightning has ended, and point 9 exists only from ten points
    // up. In both cases the caller drops the hold's beam.
    if (!main || main->count <= LIGHTNING_HOLD_POINT) return false;
    start = main->points[LIGHTNING_HOLD_POINT];
    return true;
}

void step_hold(const SpaceBattle& b, const LightningBeams& beams, bool active, int row, int shot, const Vec3& at,
               HeldBeam& h)
{
    BeamPoint start;
    Vec3 target;
    if (!active || !hold_start(b, beams, row, shot, start, target)) {
        h = HeldBeam{};
        return;
    }
    if (!h.beam || h.row != row || h.shot != shot) {
        h.beam = std::make_unique<BeamEffect>();
        // Set up from the lightning's target, but the call after this block moves the start to the
        // hold point before the first update.
        h.beam->setup_beam(10, 0.5f, 0.5f, 3.3333f, 4, true, 3.0f, -0.05f, 15, -1, 1, beam_point(target),
                           beam_point(at));
        h.row = row, h.shot = shot;
    }
    h.beam->set_beam_endpoints(start, beam_point(at));
    h.beam->update_beam();
}

} // namespace

void step_lightning_beams(const SpaceBattle& b, LightningBeams& beams)
{
    const auto& records = b.shots[LIGHTNING_SHOT_ROW];
    beams.shots.resize(records.size());
    for (size_t k = 0; k < records.size(); ++k) step_shot(b, static_cast<int>(k), beams.shots[k]);
    // The count is held to the slots that exist, and a negative one becomes 0. When the list
    // shrinks, the resize frees the beams of the slots cut off.
    const int entities = std::clamp(b.entity_count, 0, static_cast<int>(b.entities.size()));
    beams.entities.resize(static_cast<size_t>(entities));
    for (int i = 0; i < entities; ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        step_hold(b, beams, e.active != 0, e.beam_shot_row, e.beam_shot, e.position,
                  beams.entities[static_cast<size_t>(i)]);
    }
    beams.craft.resize(b.craft_groups.size());
    for (size_t g = 0; g < b.craft_groups.size(); ++g) {
        const BattleCraftGroup& c = b.craft_groups[g];
        step_hold(b, beams, c.active != 0, c.beam_shot_row, c.beam_shot, c.position, beams.craft[g]);
    }
}

void draw_lightning_beams(const LightningBeams& beams)
{
    for (const LightningShotBeams& l : beams.shots)
        for (const auto& beam : l.beams)
            if (beam) beam->draw_beam();
    for (const std::vector<HeldBeam>* held : {&beams.entities, &beams.craft})
        for (const HeldBeam& h : *held)
            if (h.beam) h.beam->draw_beam();
}

void release_lightning_beams(LightningBeams& beams) { beams = LightningBeams{}; }
