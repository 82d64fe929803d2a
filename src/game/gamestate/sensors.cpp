// The sensor pass of every tenth galaxy tick: planet radar levels, fleet speeds and radars,
// supply, which empire sees which fleet, which has discovered which planet, who has met whom.
#include "gamestate/galaxy.h"

#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "gamestate/notices.h"
#include "story/story.h"
#include "story/story_world.h"
#include "info/tutorial.h"
#include "base/file.h"
#include "base/routines.h"

#include <cstdio>

#include <cmath>

// A fleet index into Flottak, with 0 for no scout. The scout counts as fully supplied wherever it
// is, and what it sees also goes to the empire story_scout_viewer() names.
int32_t story_scout_fleet = 0;

namespace {

constexpr int MESSAGE_FLEET_ATTACKS = 14;
// Compared with a fleet's fAzonosito: an attack by the fleet with this id posts no message and
// leaves the game speed alone.
constexpr int NOT_AN_ALARM = 8072;
constexpr int MAX_RADAR_LEVEL = 7;
// Values of fAzonosito. Fleets that carry one of these act as extra supply points in apply_supply,
// whoever owns them.
constexpr int BEACONS[] = {1011, 1021, 1311};
constexpr int MAX_BEACONS = 1024;

// Allies of each empire (alliance state 5), the empire itself first.
struct AllyList {
    // Rebuilt at the start of each sensor pass, so an alliance made or broken since then counts
    // from the next pass. The array has room for the empire itself and every other one. An index
    // that is no empire, such as 0, gets count 0, and loops over its list do nothing.
    int count;
    int empire[MAX_EMPIRES + 1];
};
AllyList allies[MAX_EMPIRES + 1];

float sensor_radius(int e) { return EmpireTechFactors[e].f[1]; }
// This is a squared distance, to be compared with distance2() without a square root. The level
// indexes a factor table, so callers pass 1 or a value already capped by radar_level().
float planet_reach(int e, int level) { return EmpireTechFactorsSquared[e].f[level] * RadarFactorSquared[e]; }

// Owner 0 means nobody, so this check comes before an owner is used as an index into the
// per-empire tables.
bool owner_ok(int e) { return e >= 1 && e <= MAX_EMPIRES; }

void build_ally_lists()
{
    for (int e = 0; e <= MAX_EMPIRES; ++e) {
        AllyList& a = allies[e];
        a.count = 0;
        if (!owner_ok(e)) continue;
        a.empire[a.count++] = e;
        for (int k = 1; k <= MAX_EMPIRES; ++k)
            if (k != e && Viszony[e][k].vSzovetsegiAllapot == 5) a.empire[a.count++] = k;
    }
}

// The cap keeps the level inside what planet_reach() is asked to look up: a planet with range 9
// sees as one with range 7.
int radar_level(const BolygoTipus& p) { return p.pRadarRange > MAX_RADAR_LEVEL ? MAX_RADAR_LEVEL : p.pRadarRange; }

// Observer of a planet's radar: its owner, or in a single-player game the local empire for
// an ownerless planet; 0 none.
int planet_observer(const BolygoTipus& p)
{
    // An owner outside the empire range gives 0 and does not fall through to the local empire. In
    // a network game an ownerless planet observes for nobody, because EN differs between machines
    // and the result goes into shared state.
    if (p.pTulaj) return owner_ok(p.pTulaj) ? p.pTulaj : 0;
    return multiplayer_game ? 0 : (owner_ok(EN) ? EN : 0);
}

float distance2(float x1, float y1, float x2, float y2) { return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2); }

// Empire k meets empire `other` (when it has not yet).
void meet(int k, int other)
{
    // Contact is recorded one way only: k now knows `other`, while the reverse needs its own call.
    // The test of BirodalomIsmeri makes repeated calls harmless, so callers need not check first,
    // and an ownerless planet or fleet (0) drops out here.
    if (!owner_ok(k) || !owner_ok(other) || BirodalomIsmeri[k][other]) return;
    BirodalomIsmeri[k][other] = 1;
    if (k == EN) {
        raise_story_special_event(11, k, other);
        get_or_add_contact(other, 1);
    }
}

bool discovered(int k, const BolygoTipus& p) { return p.pFelderites[k] != 0; }

// The notice flags of planets and fleets wait for a human player to see them. Every
// machine applies this for every human player, so the flags and the story calls stay
// shared state; the local player's own notices come from meet().
bool awaits_notice(int k, bool flag) { return flag && human_player_empire(k); }

// Empire k sees planet p: marks it discovered and meets its owner. `by_fleet`: a fleet's
// radar saw it, not a planet's.
void discover(int k, int planet, bool by_fleet)
{
    BolygoTipus& p = Bolygok[planet];
    bool notice = awaits_notice(k, p.pKellSzolniFelfedezeskor);
    // A planet already discovered is still worked through while its notice is pending, since a
    // computer empire may have found it before a human player did. Once both are settled the call
    // returns here, so a later change of owner does not lead to a meeting by this path.
    if (discovered(k, p) && !notice) return;
    const bool first = !discovered(k, p);
    p.pFelderites[k] = 1;
    // The tutorial (single player only) names the first world the player's fleet explores for
    // its lesson.
    if (by_fleet && first && k == EN && tutorial_waited_event == 1 && (tutorial_script_running || tutorial_guided_running)) {
        std::snprintf(p.pNev, sizeof p.pNev, "%s", get_text(2, 4, 6).c_str());
        signal_tutorial_event(1);
    }
    if (notice) {
        // The flag belongs to the planet and not to the empire, so the first human player to see
        // it uses it up. It is cleared before the story call.
        p.pKellSzolniFelfedezeskor = 0;
        Story_ArrivedToRadarRangeBolygo(k, planet);
    }
    meet(k, p.pTulaj);
}

// A used wormhole end is shown to every human player, on every machine alike (fLathato is
// shared state): its mark does not say whose fleet passed.
template <class F>
void for_each_human_player(F&& apply)
{
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        if (human_player_empire(e)) apply(e);
}

void compute_speeds_and_radars(int* beacons, int& beacon_count)
{
    // Both counters are totals over fleets, so they start from zero on every pass and are added up
    // again below from the fleets not flagged as already colonising or terraforming.
    for (int e = 1; e <= MAX_EMPIRES; ++e) FreeColonyShips[e] = FreeTerraformers[e] = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        BolygoTipus& b = Bolygok[p];
        // Levels of 2 and more are left as they are; only 0 and 1 are worked out here, from the
        // objects on an owned planet. An ownerless planet therefore falls back from 1 to 0 and can
        // observe only with level 2 or higher.
        if (b.pRadarRange > 1) continue;
        bool radar =
            b.pTulaj && owner_ok(b.pTulaj) && b.pFelderites[b.pTulaj] >= 0 && count_planet_objects(p, 1, false) > 0;
        b.pRadarRange = radar ? 1 : 0;
    }
    beacon_count = 0;
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f)) continue;
        FleetRecord& F = Flottak[f];
        // Cloaking, speed and radar are derived values: they are wiped here and built up again
        // from the ships in the loop below. A fleet that lost its last cloaking ship thus becomes
        // visible without further bookkeeping.
        F.display_flags &= static_cast<uint8_t>(~fCloaking);
        F.fSebesseg = 0;
        F.fRadar = 0;
        F.special_flags &= static_cast<uint8_t>(~FSPEC_MARKED);
        // The scout starts with a radar of 10 that needs no ship; a ship with a longer range can
        // still raise it below.
        if (f == story_scout_fleet && !(F.flags & fHidden)) F.fRadar = 40.0f / 4.0f;
        if (owner_ok(F.fTulaj)) {
            if (!(F.special_flags & fSpecKolonizalo)) FreeColonyShips[F.fTulaj] += F.fColonyShips;
            if (!(F.special_flags & fSpecTerraformalo)) FreeTerraformers[F.fTulaj] += F.fTerraformers;
        }
        for (int id : BEACONS)
            if (F.fAzonosito == id && beacon_count < MAX_BEACONS) beacons[beacon_count++] = f;
    }
    for (int s = 1; s <= ShipCount; ++s) {
        const ShipEntry& ship = ShipList[s];
        if (ship.design == ENTRY_FREE || !fleet_in_use(ship.fleet)) continue;
        FleetRecord& F = Flottak[ship.fleet];
        const TervTipus* d = design_record(F.fTulaj, ship.design);
        if (!d || ship.design < 1) continue;
        float v = d->tSebesseg;
        // For this one base type a quarter of the speed counts, even if that is zero. Any other
        // design without speed is skipped whole, so it neither slows the fleet nor adds radar or
        // cloaking.
        if (d->tAlapTalalmany == 80)
            v /= 4;
        else if (v <= 0)
            continue;
        // The first ship sets the speed and later ones can only lower it: ships of 8, 5 and 6 give
        // 8, then 5, then 5. A positive fAbszolutSebesseg overrides them all.
        if (F.fSebesseg <= 0.00001f) F.fSebesseg = v;
        F.fSebesseg = F.fAbszolutSebesseg > 0 ? F.fAbszolutSebesseg : std::fmin(F.fSebesseg, v);
        if (!(F.flags & fHidden)) {
            int level = d->tRadar > 5 ? 5 : d->tRadar;
            // The fleet takes the longest radar among its ships, not their sum. The level is
            // capped at 5 before it indexes the range table, and half the table value is scaled by
            // the owner's factor.
            float r = static_cast<float>(RadarRangeByLevel[level]) / 2 * RadarFactor[F.fTulaj];
            if (r > F.fRadar) F.fRadar = r;
        } else {
            F.fRadar = 0;
        }
        if (d->tFleetCloaking) F.display_flags |= fCloaking;
    }
    // The developer speed booster, once for each fleet after its slowest ship has set the
    // speed. A developer option is a machine's own setting, so a network game ignores it.
    if (init_speed && !multiplayer_game)
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f)) Flottak[f].fSebesseg *= 100;
}

void apply_supply(const int* beacons, int beacon_count)
{
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f)) continue;
        FleetRecord& F = Flottak[f];
        int owner = F.fTulaj;
        if (!owner_ok(owner)) continue;
        // The squared distance to the nearest supply point, starting at a value no map distance
        // reaches. A fleet whose side has neither a planet with radar nor a beacon keeps it and
        // loses its radar below. The scout starts at 0, which also ends the planet loop at once.
        float m = 1e20f;
        if (f == story_scout_fleet) m = 0;
        const AllyList& a = allies[owner];
        for (int p = 1; p <= HanyBolygo && m > 0; ++p) {
            const BolygoTipus& b = Bolygok[p];
            if (!b.pTulaj || !b.pRadarRange) continue;
            bool friendly = false;
            for (int i = 0; i < a.count && !friendly; ++i) friendly = a.empire[i] == b.pTulaj;
            if (!friendly) continue;
            float d = distance2(F.fX, F.fY, b.px, b.py);
            if (d < m) m = d;
        }
        for (int i = 0; i < beacon_count; ++i) {
            float dx = F.fX - Flottak[beacons[i]].fX, dy = F.fY - Flottak[beacons[i]].fY;
            float d = dx * dx + 2 * dy * dy + 1.5f * sensor_radius(owner);
            if (d < m) m = d;
        }
        float s = planet_reach(owner, 1);
        // With s the squared level 1 reach, the radar is whole up to twice that reach, fades in a
        // straight line and is gone at three times. At 2.5 times, m is 6.25 s and the factor is 3
        // - 2.5 = 0.5. The cut is applied to fRadar in place, so it must run once for each fresh
        // calculation of the radars.
        if (m > 4 * s) F.fRadar = m <= 9 * s ? F.fRadar * (3 - std::sqrt(m / s)) : 0;
    }
}

void update_fleet_visibility(const int* watchers, int watcher_count)
{
    const int scout_viewer = story_scout_viewer();
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f)) continue;
        FleetRecord& F = Flottak[f];
        // A fixed speed holds without ships too: the meteor is a fleet without any.
        if (F.fSebesseg <= 0) F.fSebesseg = F.fAbszolutSebesseg > 0 ? F.fAbszolutSebesseg : 0.06f;
        // The old marks are kept because the alarm and the meeting step act on a fleet coming into
        // sight, which shows only as a difference between the two states.
        uint8_t before[EMPIRE_SLOTS];
        for (int e = 0; e < EMPIRE_SLOTS; ++e) before[e] = F.fLathato[e];
        for (int e = 1; e <= ProgramPlayers2 && e <= MAX_EMPIRES; ++e) F.fLathato[e] = 0;
        int owner = F.fTulaj;
        if (owner_ok(owner)) F.fLathato[owner] = 1;
        bool cloaked = F.display_flags & fCloaking;

        for (int p = 1; p <= HanyBolygo; ++p) {
            const BolygoTipus& b = Bolygok[p];
            int level = radar_level(b);
            int o = level > 0 ? planet_observer(b) : 0;
            if (!o) continue;
            float reach = planet_reach(o, level);
            // Reaches are squared, so dividing by 25 cuts the distance to a fifth: a cloaked fleet
            // seen at 100 must come within 20. Observers whose sensor_radius is 50 or more are not
            // affected.
            if (cloaked && sensor_radius(o) < 50) reach /= 25;
            float d = distance2(F.fX, F.fY, b.px, b.py);
            if (d < reach)
                for (int i = 0; i < allies[o].count; ++i) F.fLathato[allies[o].empire[i]] = 1;
            // In a single-player game the local empire also sees through planets of others with
            // radar level 2 or more, measured with its own reach and without the cloaking cut. A
            // network game must skip this, as EN is not the same on every machine.
            if (!multiplayer_game && owner_ok(EN) && level > 1 && d < planet_reach(EN, level)) F.fLathato[EN] = 1;
        }
        for (int i = 0; i < watcher_count; ++i) {
            const FleetRecord& G = Flottak[watchers[i]];
            float reach = G.fRadar * G.fRadar;
            if (cloaked && owner_ok(G.fTulaj) && sensor_radius(G.fTulaj) < 50) reach /= 25;
            if (distance2(F.fX, F.fY, G.fX, G.fY) >= reach) continue;
            // What a fleet sees goes to its owner alone, whereas the planet loop above shares each
            // sighting with the observer's allies.
            if (owner_ok(G.fTulaj)) F.fLathato[G.fTulaj] = 1;
            if (watchers[i] == story_scout_fleet && scout_viewer) F.fLathato[scout_viewer] = 1;
        }
        if (f == story_scout_fleet && !(F.flags & fHidden) && scout_viewer) F.fLathato[scout_viewer] = 1;
        for (int w = 1; w <= WormholeCount && w <= MAX_WORMHOLES; ++w)
            for (const WormholeEnd& end : Wormholes[w].ends)
                if (end.fleet == f && end.zero) for_each_human_player([&](int e) { F.fLathato[e] = 1; });
        // The alarm is the local player's alone.
        if (owner_ok(EN)) {
            if (F.fLathato[EN] && !before[EN] && F.fMozgasTipus == MOVE_ATTACK && owner != 0 &&
                F.fAzonosito != NOT_AN_ALARM) {
                // For a planet or fleet target, fCelX holds its number. The target type and the
                // range are tested before the number is used as a planet index.
                int target = static_cast<int>(F.fCelX);
                bool ours = (F.fCelTipus == TARGET_PLANET && target >= 1 && target <= HanyBolygo &&
                             Bolygok[target].pTulaj == EN) ||
                            (F.fCelTipus == TARGET_FLEET && fleet_in_use(target) && Flottak[target].fTulaj == EN);
                if (ours) {
                    post_numbered_message(MESSAGE_FLEET_ATTACKS, "", 0, 0);
                    reset_game_speed();
                }
            }
        }
        for (int e = 1; e <= ProgramPlayers && e <= MAX_PLAYER_EMPIRES; ++e) {
            // Read anew for each empire, since the first human player to be told clears the flag.
            // A fleet already in sight is skipped unless that notice is still pending.
            bool tell = F.special_flags & fKellSzolniFelfedezeskor;
            if (!F.fLathato[e] || (before[e] && !tell)) continue;
            if (awaits_notice(e, tell)) {
                F.special_flags &= static_cast<uint8_t>(~fKellSzolniFelfedezeskor);
                Story_ArrivedToRadarRangeFleet(e, f);
            }
            meet(e, owner);
        }
    }
}

void discover_planets(const int* watchers, int watcher_count)
{
    const int scout_viewer = story_scout_viewer();
    for (int p = 1; p <= HanyBolygo; ++p) {
        const BolygoTipus& target = Bolygok[p];
        for (int q = 1; q <= HanyBolygo; ++q) {
            const BolygoTipus& b = Bolygok[q];
            int level = radar_level(b);
            int o = level > 0 ? planet_observer(b) : 0;
            if (!o) continue;
            // This skips pairs that can bring nothing new. The observer knowing the planet is not
            // enough to skip it: its allies, or the local empire through a level 2 radar, may not
            // know it yet.
            bool interested = !discovered(o, target) || awaits_notice(o, target.pKellSzolniFelfedezeskor) ||
                              allies[o].count > 1 || level > 1;
            float d = distance2(target.px, target.py, b.px, b.py);
            if (!interested || d >= planet_reach(o, level)) continue;
            for (int i = 0; i < allies[o].count; ++i) discover(allies[o].empire[i], p, false);
            if (!multiplayer_game && owner_ok(EN) && level > 1 && d < planet_reach(EN, level)) discover(EN, p, false);
        }
        for (int i = 0; i < watcher_count; ++i) {
            int g = watchers[i];
            const FleetRecord& G = Flottak[g];
            int o = G.fTulaj;
            if (!owner_ok(o)) continue;
            bool interested = !discovered(o, Bolygok[p]) || awaits_notice(o, Bolygok[p].pKellSzolniFelfedezeskor) ||
                              g == story_scout_fleet;
            if (!interested || distance2(Bolygok[p].px, Bolygok[p].py, G.fX, G.fY) >= G.fRadar * G.fRadar) continue;
            discover(o, p, true);
            // The viewer gets by_fleet false, so a world found through the scout is not taken for
            // one that the player's own fleet explored in the tutorial.
            if (g == story_scout_fleet && scout_viewer) discover(scout_viewer, p, false);
        }
    }
}

} // namespace

int story_scout_viewer()
{
    // A result of 0 means nobody shares the scout's view, and callers test for it before marking
    // anything. A story empire outside the player range also gives 0.
    if (story_scout_fleet == 0) return 0;
    const int e = story_empire();
    return e >= 1 && e <= MAX_PLAYER_EMPIRES ? e : 0;
}

void run_sensor_pass()
{
    static int beacons[MAX_BEACONS];
    int beacon_count = 0;
    // The order matters: supply needs the ally lists and the full radars, the watchers are picked
    // by the radar that supply leaves, and both sight steps need the finished watcher list.
    build_ally_lists();
    compute_speeds_and_radars(beacons, beacon_count);
    apply_supply(beacons, beacon_count);

    // Fleets that can see: in use, with a radar, and not on a redirect order.
    static int* watchers = nullptr;
    static int watcher_capacity = 0;
    if (watcher_capacity < FleetCount + 1) {
        delete[] watchers;
        // The spare room avoids a new array for each added fleet: with 250 fleets it holds 351
        // entries, enough up to 350 fleets. Old contents need no copying, because the list is
        // refilled on every pass.
        watcher_capacity = FleetCount + 101;
        watchers = new int[watcher_capacity];
    }
    int watcher_count = 0;
    for (int g = 1; g <= FleetCount; ++g)
        if (fleet_in_use(g) && Flottak[g].fRadar > 0 && !(Flottak[g].special_flags & fSpecAtiranyitott))
            watchers[watcher_count++] = g;
    update_fleet_visibility(watchers, watcher_count);
    discover_planets(watchers, watcher_count);
}
