// The story's hand on the ground battle: groups that a story has taken over (their story mark)
// fight on their own, now and then picking a target or taking a step of their normal update.
#include "story/story.h"

#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "groundbattle/grwar.h"

namespace {

constexpr int STORY_STREAM = 5;
constexpr int NEAR_CELLS = 7; // buildings this close are picked at random, others by distance

int draw_percent() { return RANDOM_RANGE_LOGGED(STORY_STREAM, 0, 99); }

// A building of the group's planet to attack: at random among the intact ones nearer than
// NEAR_CELLS, else the nearest; 0 when the planet has none.
int pick_story_building(const GrWar& w, const TankGroup& g)
{
    int planet = w.planet;
    if (planet < 1 || planet >= PLANET_TABLE_SIZE || !Buildings[planet]) return 0;
    int best = 0, best_d2 = 0, near_seen = 0;
    for (int i = 1; i <= BuildingCount[planet]; ++i) {
        const SurfaceBuilding& b = Buildings[planet][i];
        if (b.eTipus == 0 || b.eDamage != 0) continue;
        int dx = surface_cell(b.x) - g.cell_x, dy = surface_cell(b.y) - g.cell_y;
        int d2 = dx * dx + dy * dy;
        bool near = d2 < NEAR_CELLS * NEAR_CELLS;
        // Each near building replaces the pick with chance 1/k: an even pick among them.
        bool picked = near && RANDOM_RANGE_LOGGED(STORY_STREAM, 0, near_seen++) == 0;
        if (best == 0 || picked || d2 < best_d2) {
            best = i;
            best_d2 = d2;
        }
    }
    return best;
}

} // namespace

void story_ground_battle_tick(GrWar& w, int slot, void (*normal_update)(GrWar&, int))
{
    TankGroup* g = w.group(slot);
    if (!g || g->owner != EN) return;
    bool busy = (g->flags & (TG_ATTACK | TG_MOVING)) != 0;
    if (!busy && draw_percent() < 3) {
        int target = nearest_visible_group(w, slot);
        if (target != NO_TARGET) set_group_target(w, slot, target);
        return;
    }
    if (!busy && draw_percent() == 0) {
        if (int building = pick_story_building(w, *g)) set_group_target(w, slot, -building);
        return;
    }
    if (draw_percent() < 5 && normal_update) normal_update(w, slot);
}
