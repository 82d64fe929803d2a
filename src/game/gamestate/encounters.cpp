// Fleet encounters: whether a fight is resolved at once or in real time, the at-once space
// battle on stream 7, and the ground invasion.
#include "gamestate/galaxy.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "net/multipl.h"
#include "base/file.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "gamestate/notices.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"
#include "story/story_world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Indexed by empire; raised here for space battles and ground invasions that are resolved at once.
int32_t battles_won[19] = {};
// After an at-once space battle, [0] is the attack destroyed on the defender's side and [1] that
// on the attacker's, so each side's credit stands under its own index.
int32_t AutoBattleSideValue[2] = {};

namespace {

constexpr int BATTLE_STREAM = 7;
constexpr int SCREEN_SPACE_BATTLE = 11;
constexpr float BATTLE_PLANET_RADIUS = 20.0f;

enum CombatantKind { SHIP = 1, FIGHTER = 2, SPACE_BASE = 3, DEFENCE_BUILDING = 4 };

// One fighting item copied out of the game tables, so that the battle can run without touching
// them until apply_losses. The attack is a full turn's damage and does not fall as hit_points do.
struct Combatant {
    int index;  // ship entry, unit entry, base slot or building entry
    int design; // for fighters and bases
    int attack;
    int hit_points;
    int kind;
    bool dead;
};

// living, fighters and buildings count what is still alive and must be lowered together when an
// entry dies, since stalemate compares them. power is the attack at the start and is not reduced.
// The list keeps dead entries, so positions hold for the whole battle.
struct Side {
    std::vector<Combatant> list;
    int living = 0, fighters = 0, buildings = 0;
    int target = -1; // current target, -1 none
    long long power = 0;

    void add(const Combatant& c)
    {
        list.push_back(c);
        ++living;
        if (c.kind == FIGHTER) ++fighters;
        if (c.kind == DEFENCE_BUILDING) ++buildings;
        power += c.attack;
    }
    long long hit_points() const
    {
        long long hp = 0;
        for (const Combatant& c : list)
            if (!c.dead) hp += c.hit_points;
        return hp;
    }
};

// The attack of a side's entries that died: what the other side is credited with.
int32_t destroyed_attack(const Side& side)
{
    long long total = 0;
    for (const Combatant& c : side.list)
        if (c.dead) total += c.attack;
    return static_cast<int32_t>(std::min<long long>(total, INT32_MAX));
}

bool human(int empire) { return empire >= 1 && empire <= MAX_EMPIRES && PlayerKi[empire] == 1; }
bool is_trader_id(int id) { return id >= 10000 && id <= 10999; }
int fleet_owner(int fleet) { return fleet_in_use(fleet) ? Flottak[fleet].fTulaj : 0; }

// Adds each ship, and each fighter of a unit entry separately: an entry with count 3 becomes three
// combatants that can die one by one. Units with a tTipus other than 1 stay out. Design numbers
// below 1 are refused because design_record would answer with the scratch design.
void add_fleet(Side& side, int fleet)
{
    if (!fleet_in_use(fleet)) return;
    int owner = Flottak[fleet].fTulaj;
    for (int s = 1; s <= ShipCount; ++s) {
        const ShipEntry& e = ShipList[s];
        if (e.fleet != fleet || e.design == ENTRY_FREE) continue;
        const TervTipus* d = design_record(owner, e.design);
        if (d && e.design >= 1) side.add({s, e.design, d->tEro, 30 * d->tHP, SHIP, false});
    }
    for (int u = 1; u <= TankokCount; ++u) {
        const UnitEntry& e = Tankok[u];
        if (e.place != fleet || e.kTerv == ENTRY_FREE) continue;
        const TervTipus* d = design_record(owner, e.kTerv);
        if (!d || e.kTerv < 1 || d->tTipus != 1) continue;
        for (int k = 0; k < e.count; ++k) side.add({u, e.kTerv, d->tEro, 30 * d->tHP, FIGHTER, false});
    }
}

// Adds the space bases, and the buildings of types 28 to 31 whose eEpIdo is 0. Hit points are
// multiplied by 30 as for ships, so that both sides are on the same scale.
void add_planet(Side& side, int planet)
{
    const BolygoTipus& p = Bolygok[planet];
    int bases = p.pSpBaseHany < 0 ? 0 : p.pSpBaseHany > MAX_SPACE_BASES ? MAX_SPACE_BASES : p.pSpBaseHany;
    for (int i = 1; i <= bases; ++i) {
        const TervTipus* d = design_record(p.pTulaj, p.pSpBase[i]);
        if (d && p.pSpBase[i] >= 1) side.add({i, p.pSpBase[i], d->tEro, 30 * d->tHP, SPACE_BASE, false});
    }
    if (!Buildings[planet]) return;
    for (int i = 1; i <= BuildingCount[planet]; ++i) {
        const SurfaceBuilding& b = Buildings[planet][i];
        if (b.eTipus < 28 || b.eTipus > 31 || b.eEpIdo != 0) continue;
        int attack = 0, hp = 0;
        building_combat_values(b.eTipus, &attack, &hp);
        side.add({i, 0, attack, 30 * hp, DEFENCE_BUILDING, false});
    }
}

bool cannot_hit(int shooter, int target)
{
    return (shooter == FIGHTER && target == DEFENCE_BUILDING) || (shooter == DEFENCE_BUILDING && target == FIGHTER);
}

// The t-th living entry (1-based), moved on past pairs that cannot hit; -1 when only such
// pairs remain.
int choose_target(const Side& side, int t, int shooter_kind)
{
    int n = static_cast<int>(side.list.size());
    int pos = -1;
    for (int i = 0, seen = 0; i < n; ++i)
        if (!side.list[i].dead && ++seen == t) pos = i;
    if (pos < 0) return -1;
    // With living entries at 0, 2 and 3 and t = 2, the search starts at 2; if that kind cannot be
    // hit it goes on to 3, then wraps to 0. The n tries visit each entry once, so it ends even
    // when nothing can be hit.
    for (int tries = 0; tries < n; ++tries, pos = (pos + 1) % n)
        if (!side.list[pos].dead && !cannot_hit(shooter_kind, side.list[pos].kind)) return pos;
    return -1;
}

// One side is down to fighters and the other to defence buildings: by cannot_hit neither can pick
// the other as a target, so fight stops.
bool stalemate(const Side& a, const Side& b)
{
    return (a.living == a.fighters && b.living == b.buildings) || (b.living == b.fighters && a.living == a.buildings);
}

// Damage dealt by one shooter's turn.
long long shoot(const Combatant& shooter, Side& other)
{
    // The attack is spent like a budget, and what is left after a kill goes to another target: 100
    // against hit points of 60 and 90 kills the first and leaves the second 50. A wounded target
    // stays in other.target, so the next shooter goes on with it.
    long long budget = shooter.attack, dealt = 0;
    while (budget > 0 && other.living > 0) {
        if (other.target < 0) {
            int t = RANDOM_RANGE_LOGGED(BATTLE_STREAM, 1, other.living);
            other.target = choose_target(other, t, shooter.kind);
            if (other.target < 0) break;
        }
        Combatant& c = other.list[other.target];
        long long hit = budget < c.hit_points ? budget : c.hit_points;
        c.hit_points -= static_cast<int>(hit);
        budget -= hit;
        dealt += hit;
        if (c.hit_points <= 0) {
            c.dead = true;
            --other.living;
            if (c.kind == FIGHTER) --other.fighters;
            if (c.kind == DEFENCE_BUILDING) --other.buildings;
            other.target = -1;
        }
    }
    return dealt;
}

// Entries of both lists shoot in turn on one ring of n places, beginning after a random place and
// passing over the dead. Ten entries in a and four in b make n 14, and place 11 is the first of b.
void fight(Side& a, Side& b)
{
    int n = static_cast<int>(a.list.size() + b.list.size());
    if (n == 0) return;
    int k = RANDOM_RANGE_LOGGED(BATTLE_STREAM, 1, n);
    int idle_turns = 0;
    auto entry = [&](int i) -> Combatant& {
        return i <= static_cast<int>(a.list.size()) ? a.list[i - 1] : b.list[i - 1 - a.list.size()];
    };
    auto living_attack = [&] {
        long long total = 0;
        for (const Side* s : {&a, &b})
            for (const Combatant& c : s->list)
                if (!c.dead) total += c.attack;
        return total;
    };
    while (a.living > 0 && b.living > 0 && living_attack() > 0 && !stalemate(a, b)) {
        do k = k % n + 1;
        while (entry(k).dead);
        bool first = k <= static_cast<int>(a.list.size());
        long long dealt = shoot(entry(k), first ? b : a);
        // A full round in which nobody can hurt anybody ends the battle.
        idle_turns = dealt > 0 ? 0 : idle_turns + 1;
        // n counts the dead as well, so at least one whole round of the living has passed without
        // damage.
        if (idle_turns >= n) break;
    }
}

// Carries the deaths over to the game tables. Dead bases are first set to 0 and closed up only
// afterwards, because c.index refers to the old places: bases 3, 8, 5 with the second dead become
// 3, 0, 5, then 3, 5 with a count of 2. The attacker's side comes with planet 0 and stops before
// that.
void apply_losses(const Side& side, int fleet, int planet)
{
    for (const Combatant& c : side.list) {
        if (!c.dead) continue;
        switch (c.kind) {
        case SHIP: remove_ship_entry(c.index); break;
        case FIGHTER: TankDelete(fleet, c.design, 1); break;
        case SPACE_BASE: Bolygok[planet].pSpBase[c.index] = 0; break;
        case DEFENCE_BUILDING: remove_planet_object(planet, c.index); break;
        }
    }
    if (planet < 1) return;
    BolygoTipus& p = Bolygok[planet];
    int kept = 0, bases = p.pSpBaseHany < 0 ? 0 : p.pSpBaseHany > MAX_SPACE_BASES ? MAX_SPACE_BASES : p.pSpBaseHany;
    for (int i = 1; i <= bases; ++i)
        if (p.pSpBase[i]) p.pSpBase[++kept] = p.pSpBase[i];
    for (int i = kept + 1; i <= MAX_SPACE_BASES; ++i) p.pSpBase[i] = 0;
    p.pSpBaseHany = kept;
}

std::string empire_display_name(int e)
{
    if (e >= 1 && e <= MAX_PLAYER_EMPIRES && PlayerKi[e] == 1) return PlayerNames[e];
    return (e >= 0 && e <= MAX_EMPIRES) ? empire_names[e] : std::string();
}

std::string power_text(long long power, long long hp)
{
    return " (pwr:" + std::to_string(power) + " HP:" + std::to_string(hp);
}

// The texts show the power from the start of the battle but the hit points left after it. A
// stalemate is worded as the attacker's defeat. The log line is written in any language, the
// status line only for LanguageId 1.
void report(int attacker_owner, int defender_owner, int defender_fleet, const Side& a, const Side& b,
            bool ended_in_stalemate, bool attacker_has_ships)
{
    std::string text;
    bool good;
    if (attacker_owner == EN) {
        bool won = attacker_has_ships && !ended_in_stalemate;
        text = "You" + power_text(a.power, a.hit_points()) + ") have " + (won ? "vanquished " : "been defeated by ") +
               empire_display_name(defender_owner);
        if (defender_fleet) text += power_text(b.power, b.hit_points()) + ").";
        good = attacker_has_ships;
    } else {
        bool won = attacker_has_ships && !ended_in_stalemate;
        text = empire_display_name(attacker_owner) + power_text(a.power, a.hit_points()) + ") has " +
               (won ? "vanquished you (pwr:" : "been defeated by our forces (pwr:") + std::to_string(b.power) +
               " HP:" + std::to_string(b.hit_points()) + ").";
        good = !attacker_has_ships;
    }
    multi_log("%s", text.c_str());
    if (LanguageId == 1) push_status_line(text.c_str(), good ? 7 : 6);
}

void remove_if_empty(int fleet)
{
    if (fleet_in_use(fleet) && Flottak[fleet].fShips <= 0 && Flottak[fleet].fGroundUnits <= 0 &&
        Flottak[fleet].fFighters <= 0)
        remove_fleet_units(fleet);
}

} // namespace

// Fights the battle on copies, applies the losses and returns the winning owner, or 0 when both
// sides or neither survive. The planet joins the second side together with fleet b; the owner of
// b, if there is one, counts as the defender.
int auto_resolve_space_battle(int a, int b, int planet)
{
    if (a < 0 || b < 0 || !fleet_in_use(a)) return 0;
    if (b && !fleet_in_use(b)) b = 0;
    if (planet < 1 || planet > HanyBolygo) planet = 0;
    int attacker_owner = Flottak[a].fTulaj;
    int defender_owner = b ? Flottak[b].fTulaj : planet ? Bolygok[planet].pTulaj : 0;
    // The number is only logged, but the draw moves the battle stream on: without it the starting
    // place and the targets would come out differently.
    int r0 = RANDOM_RANGE_LOGGED(BATTLE_STREAM, 0, 100);
    game_log("Simulating space battle: %d (ero=%d) vs %d (ero=%d) rnd:%d", a, Flottak[a].fAttack, b,
             b ? Flottak[b].fAttack : 0, r0);

    Side first, second;
    add_fleet(first, a);
    add_fleet(second, b);
    if (planet) add_planet(second, planet);
    fight(first, second);
    AutoBattleSideValue[0] = destroyed_attack(second);
    AutoBattleSideValue[1] = destroyed_attack(first);
    bool ended_in_stalemate = first.living > 0 && second.living > 0;

    apply_losses(first, a, 0);
    apply_losses(second, b, planet);
    bool attacker_has_ships = fleet_in_use(a) && Flottak[a].fShips > 0;
    if (attacker_owner == EN || (defender_owner == EN && EN != 0))
        report(attacker_owner, defender_owner, b, first, second, ended_in_stalemate, attacker_has_ships);
    remove_if_empty(a);
    remove_if_empty(b);
    if (second.living == 0 && first.living > 0) return attacker_owner;
    if (first.living == 0 && second.living > 0) return defender_owner;
    return 0;
}

void start_fleet_battle(int a, int b, int planet)
{
    if (!b && !planet) return;
    if (!fleet_in_use(a)) return;
    if (b && !fleet_in_use(b)) b = 0;
    if (planet < 0 || planet > HanyBolygo) planet = 0;
    if (!b && !planet) return;

    int count = 0;
    // The NextBattle globals must be filled before on_space_war_starting, because a story may add
    // fleets to them; the count is read back after that call.
    NextBattleParticipants[count++] = {static_cast<int16_t>(a), 1, {}};
    if (b) NextBattleParticipants[count++] = {static_cast<int16_t>(b), 2, {}};
    NextBattleParticipantCount = count;
    int battle_planet = planet;
    // A battle in open space is placed at a planet within BATTLE_PLANET_RADIUS if that belongs to
    // one of the two owners. NextBattlePlanetFights stays false for it.
    if (!battle_planet) {
        int near = nearest_planet_to_fleet(a, BATTLE_PLANET_RADIUS, false, false);
        if (near && (Bolygok[near].pTulaj == fleet_owner(a) || (b && Bolygok[near].pTulaj == fleet_owner(b))))
            battle_planet = near;
    }
    NextBattlePlanet = battle_planet;
    NextBattlePlanetFights = planet != 0;

    exchange_invention_knowledge_of_fleets();
    no_op_hook_starmap();
    on_space_war_starting(a, b ? b : planet);
    int attacker_owner = fleet_owner(a);
    int defender_owner = b ? fleet_owner(b) : Bolygok[planet].pTulaj;
    // NoWarDeclaration holds for one battle and is cleared right after; a network game declares
    // war regardless of it.
    if (multiplayer_game || !StoryAdat.NoWarDeclaration) declare_war(attacker_owner, defender_owner, 0, 0);
    StoryAdat.NoWarDeclaration = 0;
    if (SpaceWarTurnedArrival) return;
    // A story may have brought more fleets into the battle.
    count = std::clamp(NextBattleParticipantCount, 0, MAX_BATTLE_PARTICIPANTS);

    bool human_involved = false, local_involved = false;
    for (int i = 0; i < count; ++i) {
        int o = fleet_owner(NextBattleParticipants[i].fleet);
        human_involved |= human(o);
        local_involved |= o == EN;
    }
    if (battle_planet) {
        human_involved |= human(Bolygok[battle_planet].pTulaj);
        local_involved |= Bolygok[battle_planet].pTulaj == EN;
    }

    bool lopsided = false;
    if (count <= 2) {
        const FleetRecord& A = Flottak[a];
        double g = planet ? PlanetGunPower[planet] : 0;
        double bterm = b ? std::sqrt(static_cast<double>(Flottak[b].fAttack) * Flottak[b].fHitPoints) : 0;
        // Strength is the root of attack times hit points. An attacker with 400 and 900 has 600, a
        // fleet with 100 and 100 has 100; with no planet guns the ratio is about 600 / 100.1 =
        // 5.99, above 5, so the battle can count as lopsided. The 0.1 prevents a division by zero.
        double ratio = std::sqrt(static_cast<double>(A.fAttack) * A.fHitPoints + 0.1) / (bterm + g + 0.1);
        lopsided = (ratio > 5 || ratio < 0.2) && space_overrun_off == 0 && !space_battles_resolved &&
                   !is_trader_id(A.fAzonosito) && !(b && is_trader_id(Flottak[b].fAzonosito));
    }
    // Resolving at once handles just fleets a and b, so outside a network game three or more
    // participants go to a battle slot. With two, a battle without a human is resolved at once,
    // and one with a human only by option or when lopsided, unless StoryPlanetBattle is set.
    bool at_once =
        multiplayer_game ||
        (count <= 2 && (!human_involved || ((space_battles_resolved || lopsided) && !StoryPlanetBattle)));
    if (!at_once) {
        for (int i = 0; i < count; ++i)
            order_fleet_move(NextBattleParticipants[i].fleet, MOVE_STAND, TARGET_POINT, 0, 0);
        if (find_battle_slot_for_fleets() >= 0) {
            if (local_involved) {
                requested_screen = SCREEN_SPACE_BATTLE;
                reset_game_speed();
                // A shown battle waits for the player: its "Start battle" button goes on.
                if (!battle_viewer_headless) game_paused = 1;
            }
            return;
        }
        // Every battle slot is busy: the fight is not lost, it is resolved at once.
        game_log("No space battle slot free: battle of %d resolved at once", a);
    }
    // The stories hear of the battle at the end of the galaxy step, like of one fought on screen.
    BattleFleetEntry roster[MAX_BATTLE_PARTICIPANTS];
    int listed = 0;
    // Recorded before the battle, while the fleets still exist; those that are gone afterwards are
    // marked with status 1.
    for (int i = 0; i < count; ++i)
        if (fleet_in_use(NextBattleParticipants[i].fleet))
            roster[listed++] = battle_fleet_entry(NextBattleParticipants[i].fleet);
    int winner = auto_resolve_space_battle(a, b, battle_planet);
    if (winner >= 1 && winner <= MAX_EMPIRES) ++battles_won[winner];
    for (int i = 0; i < listed; ++i)
        if (!fleet_in_use(roster[i].fleet)) roster[i].status = 1;
    last_space_battle_winner = winner;
    on_space_war_ended(roster, listed, 0);
    if (local_involved) {
        bool won = winner == EN;
        int line = lopsided && !multiplayer_game ? (won ? 15 : 16) : (won ? 17 : 18);
        post_numbered_message(line, "", 0, 0);
    }
    // The planet argument is tested, not battle_planet: a fight that merely took place near a
    // planet does not lead to a landing there. The fleet is checked again because the battle may
    // have removed it.
    if (planet && fleet_in_use(a) && Flottak[a].fShips > 0 && Flottak[a].fGroundUnits > 0)
        start_ground_invasion(a, planet);
}

void start_ground_invasion(int fleet, int planet)
{
    if (!fleet_in_use(fleet) || planet < 1 || planet > HanyBolygo) return;
    if (Flottak[fleet].fGroundUnits <= 0) return;
    // The story planet that no one may land on: the landing fleet is lost.
    if (planet_has_info(planet, -8620)) return destroy_fleet_landing_on_story_planet(fleet);
    int attacker = Flottak[fleet].fTulaj, defender = Bolygok[planet].pTulaj;
    exchange_invention_knowledge_at_planet(fleet, planet);
    no_op_hook_starmap();
    // A strength of 600 against fortress 50 and tanks 50 gives 600.1 / 100.1, about 5.995, which
    // is above 5. The 0.1 allows for an undefended planet: strength 1 gives 1.1 / 0.1 = 11. Unlike
    // in space, only a stronger attacker makes the fight lopsided.
    double ratio = (Flottak[fleet].fGroundStrength + 0.1) /
                   (static_cast<double>(PlanetFortressPower[planet]) + Bolygok[planet].pTankStrength + 0.1);
    bool lopsided = ground_overrun_off == 0 && !space_battles_resolved && ratio > 5;

    check_story_ground_battle_planet(fleet, planet);
    // A network game and a battle without a human are resolved at once even when StoryPlanetBattle
    // is set; the option and the lopsided rule give way to it.
    bool at_once = ((ground_battles_resolved || lopsided) && !StoryPlanetBattle) ||
                   (!human(attacker) && !human(defender)) || multiplayer_game;
    land_fleet_troops(fleet, planet, at_once);
    on_ground_battle_started(fleet, planet);
    if (multiplayer_game || !StoryAdat.NoWarDeclaration) declare_war(attacker, defender, 0, 0);
    StoryAdat.NoWarDeclaration = 0;

    if (at_once) {
        simulate_ground_battle(planet);
        // The fleet keeps the planet's units exactly when its side won; a stand-off or a
        // loss captures nothing.
        bool kept = ground_battle_outcome(planet) == attacker;
        on_ground_battle_finished(fleet, planet, kept);
        const char* name = Bolygok[planet].pNev;
        auto tell = [&](int empire, int line) {
            if (empire == EN) post_numbered_message(line, name, 0, 0);
        };
        if (lopsided && !kept) {
            tell(defender, 24);
            tell(attacker, 25);
        } else if (lopsided) {
            tell(defender, 23);
            tell(attacker, 22);
        } else if (kept && planet != StoryAdat.StoryBattlePlanet) {
            tell(defender, 11);
            tell(attacker, 12);
        }
        if (kept) {
            // Compared before BolygoElfoglal hands the planet over; a planet the attacker already
            // holds is not counted as captured.
            if (Bolygok[planet].pTulaj != attacker) ++ground_battle_stats.captured;
            BolygoElfoglal(planet, attacker);
            if (attacker >= 1 && attacker <= MAX_EMPIRES) ++battles_won[attacker];
        }
    } else {
        start_ground_war(planet);
    }
    update_colony_battle_flags();
}
