/*
 * Keeps the buildings on each planet's surface and carries through a planet's change of owner.
 * Buildings live in one growable list per planet, where a removed building leaves a free slot for
 * a later one, so an index stays with its building until removal. Placing and removing also update
 * the colony view, the surface grid and the turrets. planet_event_roll decides whether a planet is
 * lost and to whom, and BolygoElfoglal then resets the planet and passes on turrets and
 * inventions. Saving and loading handle the sizes of all lists first, because these give the
 * length of the list data.
 */
#include "gamestate/buildings.h"

#include "audio/soundenginemain.h"
#include "colony/colony.h"
#include "colony/colony_view.h"
#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/growable.h"
#include "gamestate/lockstep.h"
#include "gamestate/infos.h"
#include "gamestate/random.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "surface/building_view.h"
#include "gamestate/notices.h"
#include "gamestate/selection.h"
#include "story/story.h"
#include "story/story.h"
#include "surface/colony3d.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

// Slot 0 holds no building, so a list with room for n has n + 1 entries. The pointer is null until
// a list is made.
SurfaceBuilding* Buildings[201] = {};
// The highest slot filled so far; it does not fall when a building goes. BuildingUsed counts the
// filled slots, so Used below Count means there is a free slot.
int BuildingCount[201] = {};
int BuildingUsed[201] = {};
int BuildingCapacity[201] = {};

namespace {

bool valid_kind(int kind) { return is_real_building_kind(kind); }

bool valid_entry(int planet, int index)
{
    return planet_in_table(planet) && Buildings[planet] && index >= 1 && index <= BuildingCount[planet] &&
           Buildings[planet][index].eTipus != 0;
}

bool colony_screen_shows(int planet) { return current_screen == SCREEN_COLONY && current_planet == planet; }

int tutorial_event_of_kind(int kind)
{
    switch (kind) {
    case 2: return 19;
    case 4: return 41;
    case 7: return 29;
    case 14: return 35;
    case 19: return 23;
    case 21: return 24;
    case 50: return 38;
    case 52: return 20;
    default: return 0;
    }
}

// Works out a modifier based on 100 from the kind and the planet's infos and surface. Factors
// multiply in turn and each step drops the fraction: kind 54 with info 1611 on surface 4 goes from
// 100 to 133 to 199.
uint8_t modifier_of(int planet, int kind)
{
    int m = 100;
    const BolygoTipus& p = Bolygok[planet];
    if (kind == 53 && planet_has_info(planet, 1561))
        m = 0;
    else if (kind == 53 && planet_has_info(planet, 1531))
        m = st_vGet(1531);
    if (kind >= 19 && kind <= 22) {
        if (planet_has_info(planet, 1551))
            m = st_vGet(1551);
        else if (planet_has_info(planet, 1641))
            m = 120;
        if (planet_has_info(planet, -1651)) m = 0;
    }
    if (kind == 54 && planet_has_info(planet, 1611)) m = static_cast<int>(static_cast<float>(m) * 1.33f);
    if (kind == 53 && p.pFelszin == 3) m = static_cast<int>(static_cast<float>(m) * 1.5f);
    if (kind == 54 && p.pFelszin == 4) m = static_cast<int>(static_cast<float>(m) * 1.5f);
    return static_cast<uint8_t>(m < 0 ? 0 : (m > 255 ? 255 : m));
}

} // namespace

void reset_building_tables()
{
    for (int p = 0; p <= 200; ++p) {
        std::free(Buildings[p]);
        Buildings[p] = nullptr;
        BuildingCount[p] = BuildingUsed[p] = BuildingCapacity[p] = 0;
    }
}

// Returns the slot of the new building, or 0 when nothing was built. The position is taken as
// given; build_on_planet_checked looks for a free one first. The list may be regrown here, so
// pointers into it must not be kept across the call.
int build_on_planet(int planet, int kind, bool instant, float x, float y, int damage_percent)
{
    if (!planet_in_table(planet) || !valid_kind(kind)) return 0;
    BolygoTipus& p = Bolygok[planet];
    if (p.pTulaj == EN) {
        if (int ev = tutorial_event_of_kind(kind)) signal_tutorial_event(ev);
    }
    int index = 0;
    // Fewer used than counted means a freed slot exists, and the lowest is taken. If none is found
    // the two counts disagree and nothing is built.
    if (BuildingUsed[planet] < BuildingCount[planet]) {
        for (int i = 1; i <= BuildingCount[planet] && index == 0; ++i)
            if (Buildings[planet][i].eTipus == 0) index = i;
        if (index == 0) return 0;
    } else {
        if (BuildingCount[planet] >= BuildingCapacity[planet])
            grow_table(Buildings[planet], BuildingCapacity[planet], BuildingCapacity[planet] + BUILDING_GROWTH);
        index = ++BuildingCount[planet];
    }
    ++BuildingUsed[planet];
    const BuildingTypeRecord& type = BuildingType[kind];
    SurfaceBuilding& b = Buildings[planet][index];
    b.eTipus = static_cast<uint8_t>(kind);
    // eDamage counts hit points lost, not left: 400 hit points at 25 percent start with a damage
    // of 100.
    b.eDamage = type.bHitPoints * damage_percent / 100;
    // A reused slot still holds the flags of the building before it, so they are cleared here and
    // below.
    b.flags &= static_cast<uint8_t>(~(eRepair | 0x20 | 0x40));
    b.eTulaj = p.pTulaj;
    int time = 0;
    if (!instant) {
        // Build time is 50 units a day, and race 4 needs two thirds of it: 30 days give 1500, or
        // 1000 for that race.
        time = type.bBuildDays * 50;
        if (empire_in_range(p.pTulaj) && PlayerFaj[p.pTulaj] == 4)
            time = static_cast<int>(static_cast<float>(time) / 1.5f);
    }
    b.eEpIdo = static_cast<int16_t>(time > SHRT_MAX ? SHRT_MAX : time);
    b.planet = static_cast<uint8_t>(planet);
    b.x = x;
    b.y = y;
    // Where it rests is the rules' to say, the same on every machine (the view keeps its own
    // fit of the model).
    b.height = building_rest_height(planet, kind, x, y);
    b.eModosito = modifier_of(planet, kind);
    b.flags &= static_cast<uint8_t>(~(eAktiv | eTooDamaged | eNincsAram | eMaffia));
    b.eMennyiEnergy = static_cast<int16_t>(type.bEnergy);
    b.eMennyiEmber = static_cast<int16_t>(type.bWorkers);
    b.eMennyireMukodik = 256;
    if (colony_screen_shows(planet) && !screen_change_pending) add_building_to_view(index, &b);
    forget_surface_grid(planet);
    add_turret_for_building(kind, 100, p.pTulaj, index, planet);
    if (instant) reactivate_turret_of_building(planet, index);
    poll_sound(1);
    return index;
}

int build_on_planet_checked(int planet, int kind, bool instant, int damage_percent, float x, float y)
{
    // find_free_position gets the addresses of x and y and may change them, so the building can
    // end up beside the wanted place.
    if (!planet_in_table(planet) || !find_free_position(planet, kind, &x, &y)) return 0;
    return build_on_planet(planet, kind, instant, x, y, damage_percent);
}

void remove_planet_object(int planet, int index)
{
    // A free entry has nothing to remove; counting it again would corrupt BuildingUsed.
    if (!valid_entry(planet, index)) return;
    SurfaceBuilding& b = Buildings[planet][index];
    // Whatever needs the building's kind, place or turret runs before eTipus is set to 0, as that
    // frees the slot.
    if (b.eTipus == 43) forget_kind43_building(planet);
    if (colony_screen_shows(planet)) {
        remove_building_from_view(index, b.eTipus, static_cast<int>(b.x), static_cast<int>(b.y));
        SelectedBuilding = 0;
    }
    remove_turret_of_building(planet, index);
    forget_group_references(planet, -index);
    b.eTipus = 0;
    --BuildingUsed[planet];
    forget_surface_grid(planet);
}

// Negative damage repairs, but eDamage never falls below 0. Reaching the full hit points does not
// remove the building here.
void damage_planet_object(int planet, int index, int damage, bool no_ground_war, int extra)
{
    if (!valid_entry(planet, index)) return;
    SurfaceBuilding& b = Buildings[planet][index];
    b.eDamage += damage;
    if (b.eDamage < 0) b.eDamage = 0;
    if (!no_ground_war) add_turret_for_new_building(planet, index, damage, extra);
}

// A building under construction is left out even with only_active false, as eEpIdo must be 0. Kind
// 0 gives 0, or free slots would be counted.
int count_planet_objects(int planet, int kind, bool only_active)
{
    if (!planet_in_table(planet) || !Buildings[planet]) return 0;
    int n = 0;
    for (int i = 1; i <= BuildingCount[planet]; ++i) {
        const SurfaceBuilding& b = Buildings[planet][i];
        if (b.eTipus == kind && kind != 0 && b.eEpIdo == 0 && (!only_active || (b.flags & eAktiv))) ++n;
    }
    return n;
}

// Takes up each building on the owned planets and places it anew. It goes to the lowest free slot,
// which is never above i, so the loop does not meet it twice. It comes back finished and
// undamaged, whatever its state before.
void rebuild_planet_objects()
{
    for (int planet = 1; planet <= HanyBolygo && planet < PLANET_TABLE_SIZE; ++planet) {
        if (Bolygok[planet].pTulaj == 0 || !Buildings[planet]) continue;
        for (int i = 1; i <= BuildingCount[planet]; ++i) {
            if (Buildings[planet][i].eTipus == 0) continue;
            int kind = Buildings[planet][i].eTipus;
            float x = Buildings[planet][i].x, y = Buildings[planet][i].y;
            remove_planet_object(planet, i);
            // Without another free place the building goes back where it stood: it is never lost.
            float nx = x, ny = y;
            if (!find_free_position(planet, kind, &nx, &ny)) {
                nx = x;
                ny = y;
            }
            build_on_planet(planet, kind, true, nx, ny, 0);
        }
    }
}

// Steps that depend on the old owner come first, while pTulaj still names him; the owner field
// changes only after turrets and inventions have been dealt with.
void BolygoElfoglal(int planet, int new_owner)
{
    if (!planet_in_table(planet)) return;
    BolygoTipus& p = Bolygok[planet];
    int old_owner = p.pTulaj;
    if (planet == current_planet) SelectedBuilding = 0;
    p.gyartas = default_production_block();
    if (old_owner != 0) {
        for (int j = 1; j <= FleetCount; ++j) {
            const FleetRecord& f = Flottak[j];
            if (fleet_in_use(j) && f.fMozgasTipus == MOVE_ATTACK && f.fCelTipus == TARGET_PLANET &&
                static_cast<int>(f.fCelX) == planet)
                order_fleet_move(j, 0, 0, 0, 0);
        }
    }
    // A place of -planet marks tanks stationed on the planet; they are deleted, not handed over.
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].place == -planet)
            TankDelete(-planet, Tankok[i].kTerv, Tankok[i].count);
    hand_over_building_turrets(planet, new_owner);
    for (int q = 1; q <= HanyBolygo && q < PLANET_TABLE_SIZE; ++q)
        if (Bolygok[q].pTulaj != 0 && Bolygok[q].gyartas.redirect_planet == planet)
            Bolygok[q].gyartas.redirect_planet = 0;
    if (star_map_panels.planet_panel_open && planet == current_planet) {
        star_map_panels.planet_panel_open = false;
        if (star_map_hooks.restore_view) star_map_hooks.restore_view();
        star_map_panels.fleet_panel_refresh = true;
        star_map_panels.transfer_rebuild = true;
    }
    // The new owner gains the invention behind each finished building he takes over. One already
    // beyond STATE_IN_PROGRESS is skipped; the others become developed, with their research time
    // entered as spent.
    if (empire_in_range(new_owner) && Buildings[planet]) {
        float race = research_race_factor(PlayerFaj[new_owner]);
        for (int i = 1; i <= BuildingCount[planet]; ++i) {
            const SurfaceBuilding& b = Buildings[planet][i];
            if (b.eTipus == 0 || b.eEpIdo != 0 || !valid_kind(b.eTipus)) continue;
            int tech = BuildingType[b.eTipus].bTypeRow;
            if (tech < 1 || tech > INVENTIONS) continue;
            InventionRecord& inv = Talalmanyok[tech];
            if (inv.rProjectAllapot[new_owner] > STATE_IN_PROGRESS) continue;
            inv.rNeededNullazva[new_owner] = 1;
            inv.rKutatasAktIdo[new_owner] = static_cast<int32_t>(static_cast<float>(inv.research_time) * race);
            inv.rProjectAllapot[new_owner] = STATE_DEVELOPED;
            update_invention_availability();
            if (new_owner == EN) post_numbered_message(7, inv.name, 0, 0);
        }
    }
    p.pTulaj = static_cast<uint8_t>(new_owner);
    p.pAutoBuild = 1;
    p.pPrioritas = 2;
    p.pAdo = 3;
    p.pAutoBuildOsszegyultPrioritas = 0;
    p.pHangulat = 500;
    p.pSpBaseHany = 0;
    game_log("BolygoElfoglal(%d, %d)", planet, new_owner);
    // Living empires that have explored the planet and did not know the new owner now do. Only the
    // local empire also gets the story event and the contact.
    if (new_owner >= 1 && new_owner <= MAX_PLAYER_EMPIRES) {
        for (int k = 1; k <= MAX_PLAYER_EMPIRES; ++k) {
            if (k == new_owner || !BirodalomEl[k] || p.pFelderites[k] <= 0 || BirodalomIsmeri[k][new_owner]) continue;
            BirodalomIsmeri[k][new_owner] = 1;
            if (k == EN) {
                raise_story_special_event(11, EN, new_owner);
                get_or_add_contact(new_owner, 1);
            }
        }
    }
    forget_kind43_building(planet);
    if (new_owner > 0)
        for (int k = 0; k < EMPIRE_SLOTS; ++k)
            if (p.pFelderites[k] < 0) p.pFelderites[k] = 0;
    if (!multiplayer_game && new_owner != EN && p.pVirusIdo > 0) {
        BolygoInfoRemove(planet, 100, false);
        p.pVirusIdo = 0;
        start_virus(planet); // ends the outbreak on this planet
    }
    if (planet == current_planet) run_shown_planet_lost();
}

// Returns 4 when the planet stays with its owner, and 1, 2 or 3 after a change of owner, where 2
// means the rebels took it.
int planet_event_roll(int planet, int empire, bool no_morale_check)
{
    if (!planet_in_table(planet)) return 4;
    BolygoTipus& p = Bolygok[planet];
    if (!multiplayer_game && !is_planet_owned_by_empire(p)) return 4;
    int owner = p.pTulaj;
    int candidate = 0;
    reset_weighted_pick();
    for (int d = 1; d <= MAX_PLAYER_EMPIRES; ++d) {
        if (d == owner || owner > 18 || !BirodalomIsmeri[owner][d]) continue;
        int sum = 0, count = 0;
        for (int q = 1; q <= HanyBolygo && q < PLANET_TABLE_SIZE; ++q) {
            if (Bolygok[q].pTulaj != d) continue;
            sum += std::abs(static_cast<int>(Bolygok[q].px - p.px)) + std::abs(static_cast<int>(Bolygok[q].py - p.py));
            ++count;
        }
        if (!BirodalomEl[d] || count == 0) continue;
        int average = sum / count;
        // Nearer empires weigh more: an average distance of 99 gives 1000 / 100 = 10, 999 gives 1,
        // and from 1000 on the weight is 0. The + 1 prevents a division by zero.
        if (weighted_pick_roll(1, 1000 / (average + 1))) candidate = d;
    }
    int r = random_range_logged(8, 1, 100, __FILE__, __LINE__);
    // A pHangulat of 1000 gives a limit of 50, so rolls of 1 to 49 keep the planet. The roll is
    // made even with no_morale_check, so the flag does not shift the next draw on stream 8.
    if (r < p.pHangulat / 20 && !no_morale_check) {
        p.pMoralCSokkentoBarkacs = 400;
        p.pMoralCSokkentoBarkacsSebesseg = 1;
        return 4;
    }
    r = random_range_logged(8, 1, 3, __FILE__, __LINE__);
    int new_owner = EMPIRE_REBELS;
    int result = 2;
    // Without a candidate the rebels take over whatever was rolled. With one, 1 gives the planet
    // to empire if that is set and else to the candidate, 2 to the rebels, 3 to the candidate.
    if (candidate) {
        result = r;
        if (r == 1) new_owner = empire >= 1 ? empire : candidate;
        if (r == 3) new_owner = candidate;
    }
    BolygoElfoglal(planet, new_owner);
    if (new_owner == EN) post_numbered_message(19, p.pNev, 0, 0);
    if (candidate && r == 1 && empire >= 1) return 1;
    return result;
}

// The per-planet list sizes (entries in use, highest slot, room), then every planet's list
// 0 to its room; loading regrows each list to the stored room. Removing a building frees its
// slot without lowering the highest one, so a list may hold fewer entries than its highest slot.
bool serialise_buildings(int mode)
{
    constexpr int PLANET_SLOTS = 201;
    constexpr int MOST_BUILDINGS = 10000;
    int32_t used[PLANET_SLOTS], count[PLANET_SLOTS], capacity[PLANET_SLOTS];
    for (int p = 0; p < PLANET_SLOTS; ++p) {
        used[p] = BuildingUsed[p];
        count[p] = BuildingCount[p];
        capacity[p] = BuildingCapacity[p];
    }
    if (!serialise_value(used, mode) || !serialise_value(count, mode) || !serialise_value(capacity, mode)) return false;
    if (mode == LOAD_MODE) {
        int64_t total = 0;
        for (int p = 1; p < PLANET_SLOTS; ++p) {
            // Each limit rests on the one before: count within capacity, then used within count.
            if (stream_limit_outside("building capacity", capacity[p], 0, MOST_BUILDINGS) ||
                stream_limit_outside("highest building slot", count[p], 0, capacity[p]) ||
                stream_limit_outside("buildings in use", used[p], 0, count[p]))
                return false;
            total += static_cast<int64_t>(capacity[p] + 1) * static_cast<int64_t>(sizeof(SurfaceBuilding));
        }
        // Checked before memory is set aside, so a stream too short for its stated sizes fails
        // here. A room of 10 counts as 11 entries because of slot 0.
        if (total > static_cast<int64_t>(stream_bytes_left())) {
            fail_stream("building lists larger than the rest of the stream");
            return false;
        }
    }
    // Loaded lists wait here until the last one is read; only then are the planets' tables
    // changed, so a failed read leaves them as they were.
    std::vector<std::vector<SurfaceBuilding>> lists(PLANET_SLOTS);
    for (int p = 1; p < PLANET_SLOTS; ++p) {
        std::vector<SurfaceBuilding>& list = lists[static_cast<size_t>(p)];
        // A planet whose list was never made holds nothing: the stream holds its empty slot 0.
        const bool made = mode == LOAD_MODE || Buildings[p];
        list.resize(made ? static_cast<size_t>(capacity[p]) + 1 : 1);
        if (mode != LOAD_MODE && made) std::memcpy(list.data(), Buildings[p], list.size() * sizeof(SurfaceBuilding));
        if (!serialise_block(list.data(), static_cast<int>(list.size() * sizeof(SurfaceBuilding)), mode)) return false;
    }
    if (mode != LOAD_MODE) return true;
    for (int p = 1; p < PLANET_SLOTS; ++p) {
        int room = BuildingCapacity[p];
        // Must come before the copy below, which writes capacity + 1 entries into the planet's
        // list.
        grow_table(Buildings[p], room, capacity[p]);
        BuildingCapacity[p] = capacity[p];
        BuildingUsed[p] = used[p];
        BuildingCount[p] = count[p];
        const std::vector<SurfaceBuilding>& list = lists[static_cast<size_t>(p)];
        std::memcpy(Buildings[p], list.data(), list.size() * sizeof(SurfaceBuilding));
    }
    return true;
}
