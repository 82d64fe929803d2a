// Building damage from space battles, the hand-over of a planet after a ground battle, and
// the colony screen's per-step panel mode.
#include "colony/colony.h"
#include "colony/colony_view.h"

#include "gamestate/buildings.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "base/screen_state.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "story/story.h"

#include <cmath>

// Settles what battles leave behind on planets and picks the colony screen's info panel. Building
// damage adds up until the building is removed, and a separate search finds a nearby fleet with
// room for returning ground units. The hand-over of a planet runs in a fixed order, because its
// early steps need the former owner and its last ones the final owner. The panel mode is 1 with
// live groups selected, 2 with only a building selected and 0 otherwise.
int InfoPanelMode = 0;

void damage_building(int planet, int index, int amount)
{
    if (planet < 1 || planet >= PLANET_TABLE_SIZE || !Buildings[planet] || index < 1 || index > BuildingCount[planet])
        return;
    SurfaceBuilding& b = Buildings[planet][index];
    if (b.eTipus < 1 || b.eTipus > BUILDING_KINDS) return;
    int hp = BuildingType[b.eTipus].bHitPoints;
    // A building already at its limit is left alone, so it is not removed twice. With 100 hit
    // points, damage of 90 plus 15 reaches 105 and removes it.
    if (b.eDamage >= hp) return;
    b.eDamage += amount;
    if (b.eDamage >= hp) remove_planet_object(planet, index);
}

int fleet_for_returning_units(int empire, int planet)
{
    if (planet < 1 || planet >= PLANET_TABLE_SIZE) return 0;
    const BolygoTipus& p = Bolygok[planet];
    int best = 0;
    float best_distance = 20;
    for (int f = 1; f <= FleetCount; ++f) {
        const FleetRecord& F = Flottak[f];
        if (!fleet_in_use(f) || F.fTulaj != empire || F.fGroundUnits >= F.fGroundCapacity) continue;
        float d = std::fabs(F.fX - p.px) + std::fabs(F.fY - p.py);
        // The first fleet may lie at exactly 20, measured as the x and y differences added
        // together. Later ones must be strictly nearer, so on a tie the lower fleet number wins.
        if (d <= best_distance && (best == 0 || d < best_distance)) {
            best = f;
            best_distance = d;
        }
    }
    return best;
}

void hand_over_colony(int planet, int new_owner, bool quiet)
{
    if (planet < 1 || planet >= PLANET_TABLE_SIZE) return;
    BolygoTipus& p = Bolygok[planet];
    game_log("Registered number of %s is %d", source_file_name(__FILE__).c_str(), __LINE__);
    remove_special_groups(planet);
    int attacker = ground_battle_attacking_fleet(planet);
    if (attacker >= 1 && attacker <= FleetCount) Flottak[attacker].flags &= static_cast<uint8_t>(~1);
    p.pHarcbanAll = 0;
    // -10 means the owner stays. It has to be resolved before the comparison, or it would count as
    // a change.
    if (new_owner == -10) new_owner = p.pTulaj;
    bool changes = new_owner != p.pTulaj;
    if (!quiet) on_ground_battle_finished(attacker, planet, changes);
    if (new_owner == EN) signal_tutorial_event(33);
    if (!quiet) return_from_ground_battle_view(planet);
    if (colony_screen_hooks.planet_handed_over) colony_screen_hooks.planet_handed_over(planet);
    // Runs before BolygoElfoglal, while the planet record still names the former owner.
    return_losing_groups(planet, p.pTulaj);
    if (!quiet && changes) {
        if (p.pTulaj == EN) post_numbered_message(11, p.pNev, 1, 0);
        if (new_owner == EN && planet != StoryAdat.QuietCapturePlanet) post_numbered_message(12, p.pNev, 1, 0);
        BolygoElfoglal(planet, new_owner);
        if (new_owner >= 1 && new_owner <= MAX_EMPIRES) {
            ++EmpirePlanetsConquered[new_owner];
            ++battles_won[new_owner]; // the information screen's "battles won" counts a taken planet
        }
    }
    // A planet with no buildings in use goes to owner 0, even right after a capture and in a quiet
    // call.
    if (BuildingUsed[planet] == 0) BolygoElfoglal(planet, 0);
    if (!quiet) dispatch_ground_battle_result();
    release_surface_grid(planet);
    clear_retreat_flags(planet);
    repair_all_groups(planet);
    // Reads the owner from the record again, so the groups are arranged for whoever holds the
    // planet after the steps above.
    RearrangeTankGroups(planet, p.pTulaj);
    if (planet == current_planet) run_shown_planet_lost();
}

void colony_tick_alerts()
{
    if (current_screen != SCREEN_COLONY) {
        InfoPanelMode = 0;
        return;
    }
    if (colony_screen_hooks.input_step) colony_screen_hooks.input_step();
    // Evaluated after the input step, so a selection changed there counts at once. Selected groups
    // take precedence over a selected building.
    if (selected_live_group_count(current_planet) > 0)
        InfoPanelMode = 1;
    else
        InfoPanelMode = SelectedBuilding != 0 ? 2 : 0;
}
