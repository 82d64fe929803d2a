// Group targets and the wiping of references to groups and buildings that have gone.
#include "groundbattle/grwar.h"

#include "engine3d/beams.h"
#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "platform/crt_random.h"
#include "base/screen_state.h"
#include "surface/building_view.h"
#include "surface/surface_particles.h"

#include <algorithm>

namespace {

// A target from a command is checked here: a live group, or minus a building slot of the
// planet (compared before any negation, which INT32_MIN would overflow).
bool target_in_range(const GrWar& w, int t)
{
    if (t >= 0) return w.group(t) != nullptr;
    int planet = w.planet;
    if (planet < 1 || planet >= PLANET_TABLE_SIZE || !Buildings[planet]) return false;
    // With 12 buildings, -12 passes and -13 is refused.
    return t >= -BuildingCount[planet];
}

} // namespace

// Returns 0 on each path, so callers read TG_ATTACK and attack_target to learn whether the order
// took. A refused order, NO_TARGET included, leaves the earlier one standing; orders are dropped
// through clear_group_move_flags or stop_group_record.
int set_group_target(GrWar& w, int slot, int t)
{
    TankGroup* g = w.group(slot);
    if (!g || t == slot) return 0;
    if (t != NO_TARGET && !target_in_range(w, t)) return 0;
    if ((g->flags & TG_TURRET) && t == -g->building) return 0;
    if (g->flags & (TG_HELD | TG_DISPLACED)) return 0;
    if (t == NO_TARGET) return 0;
    // A repeated order for the same target keeps the path state; a new target starts it afresh.
    if (t != g->attack_target) {
        g->path_counter = 0;
        g->goal_radius = -1;
    }
    g->attack_target = t;
    g->flags |= TG_ATTACK;
    if (t >= 0) {
        TankGroup* o = w.group(t);
        if (o && o->owner != o->side && o->owner == g->owner) o->stun_countdown = 0;
    } else {
        int half = 0, kind = Buildings[w.planet][-t].eTipus;
        // A building is reached at its edge, not its centre, so half its width is added: range 12
        // and width 9 give 16, the half being cut to 4.
        if (kind >= 1 && kind <= 60) half = BuildingViewTable[kind].width / 2;
        g->range_to_target = g->weapon_range + static_cast<float>(half);
    }
    return 0;
}

// attack_target keeps its old number here, which is why readers test TG_ATTACK along with it.
void clear_group_move_flags(TankGroup& g) { g.flags &= ~(TG_ATTACK | TG_CHASING); }

void stop_group_record(TankGroup& g)
{
    if (g.flags & TG_HELD) return;
    g.path_counter = 0;
    g.flags &= ~(TG_SLIDE | TG_ATTACK | TG_MOVING | TG_CHASING);
    g.move_x = g.cell_x;
    g.move_y = g.cell_y;
    g.goal_radius = -1;
    g.attack_target = NO_TARGET;
}

// Wipes attack orders and automatic targets that name k, then passes k on to the projectiles, so
// that nothing keeps aiming at a number whose holder is gone or has changed sides. The affected
// groups get retarget set.
void forget_group_references(GrWar& w, int k)
{
    if (k == NO_TARGET) return;
    for (int s = 0; s < w.hanytank(); ++s) {
        TankGroup* g = w.group(s);
        if (!g) continue;
        if ((g->flags & TG_ATTACK) && g->attack_target == k) {
            clear_group_move_flags(*g);
            g->retarget = 1;
        }
        if (g->auto_target == k) {
            g->auto_target = NO_TARGET;
            g->retarget = 1;
        }
    }
    forget_projectile_references(w, k);
}

void forget_group_references(int planet, int reference)
{
    if (GrWar* w = ground_war(planet)) forget_group_references(*w, reference);
}

void repair_all_groups(GrWar& w)
{
    for (int s = 0; s < w.hanytank(); ++s) {
        TankGroup* g = w.group(s);
        if (!g || (g->flags & TG_TURRET)) continue;
        // Fallen units stay fallen: with maxhp 400, hit points of 0, 120 and 400 become 0, 400 and
        // 400.
        for (int32_t& hp : g->hp)
            if (hp > 0) hp = g->maxhp;
    }
}

void repair_all_groups(int planet)
{
    if (GrWar* w = ground_war(planet)) repair_all_groups(*w);
}

// Each hook is tested before it is called, so the battle also runs with none set.
GroundViewHooks ground_view_hooks;

namespace {

bool heard(const GrWar& w) { return !w.simulating && battle_on_screen(w); }

} // namespace

// Does not look at simulating, so callers that must stay quiet during an off-screen battle test
// that as well.
bool battle_on_screen(const GrWar& w)
{
    return current_screen == SCREEN_COLONY && current_planet == w.planet && !screen_change_pending &&
           !screen_transition_active;
}

void ground_trail(const GrWar& w, float h, float x, float y, int r, int g, int b, int fade, float size, int kind)
{
    using platform::crt_rand;
    // The C library's random numbers are drawn here only when the picture is shown, so they must
    // not decide anything in the battle itself.
    PlanetParticles* pp = battle_on_screen(w) ? planet_particles(w.planet) : nullptr;
    if (!pp) return;
    const float vh = float(crt_rand() % 3 - 1);
    const float vx = float(crt_rand() % 3 - 1);
    const float vy = float(crt_rand() % 3 - 1);
    add_particle(pp->trails, h, x, y, vh, vx, vy, r, g, b, fade, size, kind);
}

void ground_flash(const GrWar& w, float h, float x, float y, int base, int spread)
{
    PlanetParticles* pp = battle_on_screen(w) ? planet_particles(w.planet) : nullptr;
    // The size runs from base to base + spread - 1 (10 and 30 give 10 to 39), and spread must not
    // be 0.
    if (pp) add_particle(pp->main, h, x, y, 0, 0, 0, 255, 255, 255, 0, float(base + platform::crt_rand() % spread), 4);
}

void spawn_impact_effect(const GrWar& w, int target, const float from[3], const float to[3], float out[3])
{
    float at[3];
    const float* p = to;
    // The hook fills at, which is read just when the hook returns true; otherwise out receives the
    // plain end point.
    if (ground_view_hooks.impact_on_model && battle_on_screen(w) &&
        ground_view_hooks.impact_on_model(w, target, from, to, at))
        p = at;
    std::copy(p, p + 3, out);
}

void ground_laser_beam(const GrWar& w, const float from[3], const float to[3])
{
    if (!battle_on_screen(w)) return;
    auto* beam = new BeamEffect;
    beam->setup_beam(12, 10.0f, 1.0f, 0.6f, 4, true, 3.0f, -0.05f, 15, 20, 1, BeamPoint{from[0], from[1], from[2], 0},
                     BeamPoint{to[0], to[1], to[2], 0});
    add_global_beam(beam);
}

void ground_sound(const GrWar& w, int first, int count)
{
    // A cue is picked from first to first + count - 1; the count test comes before the modulo,
    // which a zero would break.
    if (ground_view_hooks.sound && count >= 1 && heard(w)) ground_view_hooks.sound(first + platform::crt_rand() % count);
}

void ground_speech_line(const GrWar& w, int speaker, int category)
{
    if (ground_view_hooks.speech && heard(w)) ground_view_hooks.speech(speaker, category);
}

void clear_group_marks(GrWar& w)
{
    if (ground_view_hooks.clear_marks) ground_view_hooks.clear_marks(w);
    if (!ground_view_hooks.draw_selection_marker) return;
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && !(g->flags & TG_DEAD)) ground_view_hooks.draw_selection_marker(w, s);
}

void release_group_models(GrWar& w)
{
    for (int s = 0; s < w.hanytank(); ++s) {
        TankGroup* g = w.group(s);
        if (!g) continue;
        // The view's own answer, when there is one, goes before the flag.
        const bool made = ground_view_hooks.models_made ? ground_view_hooks.models_made(w, s) : (g->flags & TG_MODELS);
        if (made && ground_view_hooks.release_models) ground_view_hooks.release_models(w, s);
        g->flags &= ~TG_MODELS;
    }
}
