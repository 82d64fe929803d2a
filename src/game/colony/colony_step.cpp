// The colony economy step: which buildings work, power, capacities, construction, the
// statistics the rest of the game reads, and the periodic part that lets colonies live.
#include "colony/colony.h"

#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/empires.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "platform/crt_random.h"
#include "platform/clock.h"
#include "base/screen_state.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "gamestate/selection.h"
#include "groundbattle/grwar.h"
#include "story/story.h"
#include "surface/colony3d.h"
#include "surface/terrain.h"

#include <cstring>

namespace {

// Flag bit for a building left idle in the worker pass for want of people.
// evaluate_colony_buildings clears it together with eNincsAram on every entry before it hands out
// workers, so it describes only the latest evaluation.
constexpr uint8_t NO_PEOPLE = 0x40;

// These kinds are exempt from the too-damaged stop: they keep working past half damage, only with
// a lower condition value.
bool is_defence_kind(int t) { return t >= 28 && t <= 43; }

// Takes a shortfall from the categories 6 down to 0.
void cut_needs(int32_t need[7], int64_t shortfall)
{
    // With needs of 4 in category 6 and 10 in category 5, a shortfall of 7 takes all 4 from the
    // first and 3 from the second, leaving 0 and 7. A shortfall larger than the sum leaves every
    // category at zero.
    for (int k = 6; k >= 0 && shortfall > 0; --k) {
        int64_t take = need[k] < shortfall ? need[k] : shortfall;
        need[k] -= static_cast<int32_t>(take);
        shortfall -= take;
    }
}

// What one building adds to its kind's capacity. Unscaled kinds add 1 each, so their capacity is a
// plain count. Scaled kinds multiply condition, modifier and output, where condition 256 means
// undamaged: condition 128, modifier 1 and output 10 give 5. The condition is read from the
// building, so for an active one it must be stored before this is called; an idle one brings the
// value of its last active evaluation.
int32_t contribution(const BuildingTypeRecord& type, const SurfaceBuilding& b)
{
    if (!type.bScaled) return 1;
    return static_cast<int32_t>(static_cast<int64_t>(b.eMennyireMukodik) * b.eModosito * type.bOutput / 256);
}

// The weather and sky each planet's surface shows, kept in its ground war: cosmetic, from the C
// library generator, per machine (not saved).
void weather_step()
{
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE && p <= GROUND_WARS; ++p) {
        // The current planet keeps its weather and sky while StarmapMode is 1, so neither changes
        // under the viewer.
        if (p == current_planet && StarmapMode == 1) continue;
        GrWar& war = ground_wars[p - 1];
        war.weather = 0;
        int surface = Bolygok[p].pFelszin;
        if (surface == 2 || surface == 5) {
            // Info 1910 makes this weather certain; otherwise it comes on half of the rolls. The
            // planet's weather was set to 0 above, so a failed roll clears it.
            if (platform::crt_rand() % 2 == 0 || planet_has_info(p, 1910)) war.weather = 2;
        } else if (surface == 7) {
            if (platform::crt_rand() % 2 == 0) war.weather = 1;
        }
        // Each machine's own roll: the system log, never the game log that machines compare.
        if (surface == 2 || surface == 5 || surface == 7)
            sys_log("Weather of planet %d: %d at %u ms", p, war.weather, platform::program_clock_ms());
        // A map number beyond the loaded terrain maps would index past the list, so such a planet
        // keeps its old sky.
        if (Bolygok[p].pMap >= terrain_maps.size()) continue;
        int sky = next_sky_background(terrain_maps[Bolygok[p].pMap], platform::crt_rand() % 20 + 1);
        // A catalogue whose skies fit no terrain map is bad data, not a broken program: the
        // planet keeps its sky and the game goes on.
        if (sky >= 0)
            war.sky = sky;
        else
            log_print(1, "Weather: no sky background suits terrain map %d", int(Bolygok[p].pMap));
    }
}

// Advances the planet's unfinished buildings by one step and returns true when at least one was
// completed. The caller's capacities are then out of date and have to be evaluated again.
bool construction_step(int planet, const ColonyCapacities& c)
{
    bool finished = false;
    // The speed is fixed before the loop, so a building finished in this call does not speed up
    // the ones after it. With cap[1] at 2 the step is 2100, and a building with 5000 left goes to
    // 2900, 800 and then 0 on the third call.
    int step = 900 * c.cap[1] + 300;
    for (int i = 1; i <= BuildingCount[planet]; ++i) {
        SurfaceBuilding& b = Buildings[planet][i];
        if (b.eTipus == 0 || b.eEpIdo <= 0) continue;
        int left = b.eEpIdo - step;
        b.eEpIdo = static_cast<int16_t>(left > 0 ? left : 0);
        if (b.eEpIdo == 0) {
            release_building_stands(planet, i);
            // Periodic 0 re-evaluates the planet's flags and needs without coming back into the
            // construction step.
            simulate_colony(0, planet);
            finished = true;
        }
    }
    return finished;
}

// Gives the planet's buildings of kinds 28 to 31 a chance to remove each player's satellite. A
// better building kind shortens the odds, and satellite kind 2 is much harder to remove than kind
// 1.
void satellite_step(int planet)
{
    static const int odds[3][5] = {{0, 0, 0, 0, 0}, {0, 120, 90, 60, 30}, {0, 1440, 720, 540, 360}};
    int level = 0;
    // The loop climbs without stopping, so the highest kind present decides; several buildings of
    // one kind do not improve the odds.
    for (int l = 1; l <= 4; ++l)
        if (count_planet_objects(planet, 27 + l, true) > 0) level = l;
    if (level == 0) return;
    BolygoTipus& p = Bolygok[planet];
    for (int e = 1; e <= ProgramPlayers && e <= MAX_EMPIRES; ++e) {
        int kind = p.pMuholdak[e];
        if (kind != 1 && kind != 2) continue;
        // The table entry divided by 6 is the upper bound of the roll: a kind 1 satellite faces 30
        // / 6 = 5 at level 4, a kind 2 one 1440 / 6 = 240 at level 1. Other satellite values draw
        // no number at all.
        if (RANDOM_RANGE_LOGGED(3, 1, odds[kind][level] / 6) != 1) continue;
        p.pMuholdak[e] = 0;
        if (e == EN) post_numbered_message(13, p.pNev, 0, 0);
    }
}

// Adds one planet to the empire totals. It only accumulates, so it must run once per owned planet
// after reset_all_planet_tables; a call from a single-planet evaluation would count the planet
// twice.
void statistics_step(int planet, const ColonyCapacities& c)
{
    int o = Bolygok[planet].pTulaj;
    if (o < 1 || o > MAX_EMPIRES) return;
    for (int j = 1; j <= 3; ++j) {
        // Two different measures: the laboratory level sums scaled capacity, while the centre
        // count sums buildings, including idle ones and those still under construction.
        LaborSzint[o][j] += c.cap[13 + j];
        EmpireResearchCentres[o][j] += c.working[13 + j] + c.idle[13 + j];
        // In single player the story's partner empire shares its laboratories: their capacity is
        // added to the local empire as well as to their owner.
        if (!multiplayer_game && StoryAdat.LabPartnerEmpire == o && EN >= 1 && EN <= MAX_EMPIRES)
            LaborSzint[EN][j] += c.cap[13 + j];
    }
    int64_t defence = 0, guns = 0, forts = 0;
    // The overall defence counts idle buildings too, while the gun and fortress powers below count
    // only working ones. Two working and one idle building of kind 28 count three times here but
    // twice in the gun power.
    for (int t = 28; t <= 43; ++t)
        defence += static_cast<int64_t>(c.working[t] + c.idle[t]) * type_row_defence(BuildingType[t].bTypeRow);
    for (int t = 28; t <= 31; ++t)
        guns += static_cast<int64_t>(c.working[t]) * TypeRowStrength[BuildingType[t].bTypeRow];
    for (int t = 32; t <= 35; ++t)
        forts += static_cast<int64_t>(c.working[t]) * TypeRowStrength[BuildingType[t].bTypeRow];
    // The sums are 64-bit and are capped before they are narrowed, so a heavily fortified planet
    // cannot wrap to a negative strength.
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(v > 2000000000 ? 2000000000 : v); };
    PlanetDefence[planet] = clamp32(defence);
    PlanetGunPower[planet] = clamp32(guns);
    PlanetFortressPower[planet] = clamp32(forts);
    // Damage points repaired per building and speed unit in simulate_all_colonies. Three working
    // buildings of kind 8 give 25; without one the rate is still 1.
    PlanetRepairRate[planet] = 8 * c.working[8] + 1;
    // The spy and trade tables have only nine entries, so empires above the player range must stay
    // out of them.
    if (o <= MAX_PLAYER_EMPIRES) {
        spy_capacity[o] += c.cap[26];
        // The total starts at 1 from the reset and is capped after each planet: 1 + 5 + 8 ends at
        // 12, not 14.
        if (spy_capacity[o] > 12) spy_capacity[o] = 12;
        int spies = c.working[26] + c.idle[26];
        EmpireSpyCentres[o] += spies;
        EmpirePlanetSpyCentres[o][planet] += spies;
        EmpireTradePorts[o] += c.working[50] + c.idle[50];
    }
}

// Gives up an owned planet on which no building is left, unless a ground battle is going on there.
// It relies on the BuildingUsed count that the evaluation has just refreshed.
void abandon_if_empty(int planet)
{
    BolygoTipus& p = Bolygok[planet];
    if (BuildingUsed[planet] > 0 || p.pHarcbanAll) return;
    int o = p.pTulaj;
    // The empire's pending proposal is dropped when it names this planet, because
    // autobuild_placement runs after the planet loop and would otherwise act on a planet the
    // empire no longer holds.
    if (o >= 1 && o <= MAX_EMPIRES && AutoBuildProposals[o].planet == planet) AutoBuildProposals[o] = {};
    if (o == EN) post_numbered_message(5, p.pNev, 1, 0);
    BolygoElfoglal(planet, 0);
}

// Marks the building types each watcher can see on other planets. Marks are only ever set here, so
// a type stays known after the satellite or the building is gone.
void learn_buildings()
{
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        const BolygoTipus& planet = Bolygok[p];
        int o = planet.pTulaj;
        if (o < 1 || o > MAX_PLAYER_EMPIRES || !Buildings[p]) continue;
        for (int v = 1; v <= MAX_PLAYER_EMPIRES; ++v) {
            // A watcher needs a satellite at the planet; empire 7 sees every player's planets
            // without one.
            if (planet.pMuholdak[v] < 1 && v != 7) continue;
            for (int i = 1; i <= BuildingCount[p]; ++i) {
                int t = Buildings[p][i].eTipus;
                if (t >= 1 && t <= BUILDING_KINDS) BuildingKnown[BuildingType[t].bTypeRow][v][o] = 1;
            }
        }
    }
}

// Prepares the empire and planet tables for a full pass over all planets. The previous counts must
// be copied before the current ones are cleared: during the pass the current counts are only
// partly summed, so the proposals read the copies.
void reset_all_planet_tables()
{
    std::memset(PlanetDefence, 0, sizeof PlanetDefence);
    std::memset(PlanetGunPower, 0, sizeof PlanetGunPower);
    std::memset(PlanetFortressPower, 0, sizeof PlanetFortressPower);
    // The base rate of 1 also covers planets the pass skips because nobody owns them.
    for (int32_t& r : PlanetRepairRate) r = 1;
    std::memcpy(PreviousResearchCentres, EmpireResearchCentres, sizeof PreviousResearchCentres);
    std::memset(EmpireResearchCentres, 0, sizeof EmpireResearchCentres);
    // The local empire starts from the story's extra laboratories in single player; everybody else
    // starts from zero.
    for (int e = 0; e <= MAX_EMPIRES; ++e)
        for (int j = 1; j <= 3; ++j) LaborSzint[e][j] = (!multiplayer_game && e == EN) ? StoryAdat.ExtraLabs[j - 1] : 0;
    std::memcpy(PreviousSpyCentres, EmpireSpyCentres, sizeof PreviousSpyCentres);
    std::memcpy(PreviousTradePorts, EmpireTradePorts, sizeof PreviousTradePorts);
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
        spy_capacity[e] = 1;
        EmpireSpyCentres[e] = 1;
        EmpireTradePorts[e] = 0;
    }
    // Rebuilt by every evaluation: a centre that is gone no longer counts.
    std::memset(EmpirePlanetSpyCentres, 0, sizeof EmpirePlanetSpyCentres);
    // The penalty moves toward zero from either side and stops there instead of crossing over:
    // with a step of 3, a value of 5 becomes 2 and then 0, and -5 becomes -2 and then 0.
    if (MoralPenalty > 0) {
        MoralPenalty -= MoralPenaltyStep;
        if (MoralPenalty < 0) MoralPenalty = 0;
    } else if (MoralPenalty < 0) {
        MoralPenalty += MoralPenaltyStep;
        if (MoralPenalty > 0) MoralPenalty = 0;
    }
}

// Turns the factory capacities into ship and ground unit production, as percentages of the
// planet's base. A base of 200 with kinds 19 and 20 totalling 150 gives 300, and any capacity of
// kind 25 raises that to 450; more of kind 25 adds nothing further.
void production_capacities(int planet, const ColonyCapacities& c)
{
    BolygoTipus& p = Bolygok[planet];
    int64_t base = planet_production_capacity(planet);
    int64_t ships = base * (c.cap[19] + c.cap[20]) / 100;
    int64_t units = base * (c.cap[21] + c.cap[22]) / 100;
    if (c.cap[25] > 0) {
        ships = static_cast<int64_t>(static_cast<double>(ships) * 1.5);
        units = static_cast<int64_t>(static_cast<double>(units) * 1.5);
    }
    p.pTermelesKapacitas0 = static_cast<int32_t>(ships > 2000000000 ? 2000000000 : ships);
    p.pTermelesKapacitas1 = static_cast<int32_t>(units > 2000000000 ? 2000000000 : units);
}

} // namespace

// The header declares 193 rows, so INVENTIONS has to be 192 for the two to agree.
uint8_t BuildingKnown[INVENTIONS + 1][9][9] = {};

// Decides in turn which buildings are fit to run, which get workers, how much power the staffed
// plants make, and which get power; only then are capacities counted. Each pass clears eAktiv on
// what it rejects, so the order matters. Shortages are first cut from whole categories, then each
// category's remainder is handed out in list order.
void evaluate_colony_buildings(int planet, ColonyCapacities& c)
{
    std::memset(&c, 0, sizeof c);
    BolygoTipus& p = Bolygok[planet];
    // Without a building list the capacities stay zero and the planet needs nothing; BuildingUsed
    // is left as it was.
    if (!Buildings[planet]) {
        p.pEmberIgeny = p.pAramTermeles = p.pAramIgeny = 0;
        return;
    }
    int owner = p.pTulaj;
    bool human = owner >= 1 && owner <= MAX_EMPIRES && PlayerKi[owner] == 1;
    int32_t workers[7] = {}, power[7] = {};
    SurfaceBuilding* list = Buildings[planet];
    int n = BuildingCount[planet];
    int typed = 0;
    for (int i = 1; i <= n; ++i) {
        SurfaceBuilding& b = list[i];
        int t = b.eTipus;
        if (t < 1 || t > BUILDING_KINDS) {
            b.flags &= static_cast<uint8_t>(~eAktiv);
            continue;
        }
        // Unfinished buildings count as well, so a planet whose only building is still under
        // construction is not abandoned.
        ++typed;
        if (b.eEpIdo != 0) {
            b.flags &= static_cast<uint8_t>(~eAktiv);
            continue;
        }
        const BuildingTypeRecord& type = BuildingType[t];
        // The off switch holds only for owners with PlayerKi 1; for all others it is cleared on
        // every evaluation.
        if (!human) b.flags &= static_cast<uint8_t>(~BUILDING_SWITCHED_OFF);
        // Exactly half damage still works: of 100 hit points, 50 lost is accepted and 51 stops the
        // building.
        bool damaged = !is_defence_kind(t) && 2 * static_cast<int64_t>(b.eDamage) > type.bHitPoints;
        if (damaged)
            b.flags |= eTooDamaged;
        else
            b.flags &= static_cast<uint8_t>(~eTooDamaged);
        if (damaged || (b.flags & BUILDING_SWITCHED_OFF)) {
            b.flags &= static_cast<uint8_t>(~eAktiv);
            continue;
        }
        b.flags |= eAktiv;
        power[type.bCategory] += type.bEnergy;
        workers[type.bCategory] += type.bWorkers;
    }
    // Placement keeps the count; a list from a saved game or a scenario is counted anew here.
    BuildingUsed[planet] = typed;
    int64_t worker_need = 0, power_need = 0;
    for (int k = 0; k < 7; ++k) worker_need += workers[k], power_need += power[k];
    p.pEmberIgeny = static_cast<int32_t>(worker_need);
    // A negative population counts as none, so the shortfall never exceeds the whole need. A need
    // of 120 against 100 people removes 20, from category 6 first.
    if (worker_need > p.pLakossag) cut_needs(workers, worker_need - (p.pLakossag > 0 ? p.pLakossag : 0));

    bool factories_stopped = planet_has_info(planet, -1651);
    for (int i = 1; i <= n; ++i) {
        SurfaceBuilding& b = list[i];
        int t = b.eTipus;
        b.flags &= static_cast<uint8_t>(~(eNincsAram | NO_PEOPLE));
        if (t < 1 || t > BUILDING_KINDS) continue;
        // Stopped before workers are handed out, so these factories use none of their category's
        // allotment, although their need was already counted above.
        if (factories_stopped && t >= 19 && t <= 22) b.flags &= static_cast<uint8_t>(~eAktiv);
        if (!(b.flags & eAktiv)) continue;
        const BuildingTypeRecord& type = BuildingType[t];
        // The allotment is tested per building, not per category: with 25 workers left, two
        // buildings of 10 run and a third stops, yet a later one needing 5 still gets them.
        if (workers[type.bCategory] >= type.bWorkers) {
            workers[type.bCategory] -= type.bWorkers;
        } else {
            b.flags &= static_cast<uint8_t>(~eAktiv);
            b.flags |= NO_PEOPLE;
        }
    }

    // Only plants that passed the worker check produce. This is summed before power is handed out,
    // so a plant that loses its own supply below still counts. With 200 hit points, 50 damage,
    // modifier 1 and output 100 it yields 75.
    int64_t production = 0;
    for (int i = 1; i <= n; ++i) {
        const SurfaceBuilding& b = list[i];
        int t = b.eTipus;
        if (!(b.flags & eAktiv) || !((t >= 52 && t <= 55) || t == 1)) continue;
        const BuildingTypeRecord& type = BuildingType[t];
        production +=
            (static_cast<int64_t>(type.bHitPoints) - b.eDamage) * b.eModosito * type.bOutput / type.bHitPoints;
    }
    // The need still includes buildings that failed the worker check, since it was summed before
    // that pass.
    if (power_need > production) cut_needs(power, power_need - production);
    p.pAramTermeles = static_cast<int32_t>(production);
    p.pAramIgeny = static_cast<int32_t>(power_need);

    for (int i = 1; i <= n; ++i) {
        SurfaceBuilding& b = list[i];
        int t = b.eTipus;
        if (t < 1 || t > BUILDING_KINDS || !(b.flags & eAktiv)) continue;
        const BuildingTypeRecord& type = BuildingType[t];
        if (power[type.bCategory] >= type.bEnergy) {
            power[type.bCategory] -= type.bEnergy;
            b.flags &= static_cast<uint8_t>(~eNincsAram);
        } else {
            b.flags &= static_cast<uint8_t>(~eAktiv);
            b.flags |= eNincsAram;
        }
    }

    for (int i = 1; i <= n; ++i) {
        SurfaceBuilding& b = list[i];
        int t = b.eTipus;
        if (t < 1 || t > BUILDING_KINDS) continue;
        const BuildingTypeRecord& type = BuildingType[t];
        if (b.flags & eAktiv) {
            b.eMennyiEmber = static_cast<int16_t>(type.bWorkers);
            b.eMennyiEnergy = static_cast<int16_t>(type.bEnergy);
            // Scaled so that 256 is undamaged: 25 damage on 100 hit points gives 192. It has to be
            // stored before the contribution on the next line reads it.
            b.eMennyireMukodik =
                static_cast<int16_t>((static_cast<int64_t>(type.bHitPoints) - b.eDamage) * 256 / type.bHitPoints);
            c.cap[t] += contribution(type, b);
            ++c.working[t];
            continue;
        }
        if (b.eEpIdo == 0 && type.bCountsIdle) c.cap[t] += contribution(type, b);
        // Idle covers every typed building that is not active, so the ones under construction are
        // counted both here and in building[t].
        ++c.idle[t];
        if (b.eEpIdo > 0) ++c.building[t];
    }
}

void simulate_colony(int periodic, int planet)
{
    if (planet < 0 || planet >= PLANET_TABLE_SIZE) return;
    if (periodic == 1) weather_step();
    // The monthly part needs a periodic pass over all planets on the first day of the month; a
    // single-planet call never triggers it.
    bool monthly = game_day == 1 && periodic == 1 && planet == 0;
    if (planet == 0) {
        // The tables are cleared before the loop because statistics_step and the proposals build
        // them up planet by planet.
        reset_all_planet_tables();
        for (AutoBuildProposal& a : AutoBuildProposals) a = {};
        if (monthly) {
            std::memset(EmpireMonthGdp, 0, sizeof EmpireMonthGdp);
            std::memset(EmpireMonthTax, 0, sizeof EmpireMonthTax);
        }
    }
    int first = planet == 0 ? 1 : planet, last = planet == 0 ? HanyBolygo : planet;
    if (last >= PLANET_TABLE_SIZE) last = PLANET_TABLE_SIZE - 1;
    for (int q = first; q <= last; ++q) {
        if (Bolygok[q].pTulaj == 0) continue;
        ColonyCapacities c;
        evaluate_colony_buildings(q, c);
        if (periodic == 1) {
            colony_unrest_step(q);
            if (Bolygok[q].pTulaj == 0) continue; // the revolt left it to nobody
            // A finished construction re-evaluates the planet: the capacities follow.
            if (construction_step(q, c)) evaluate_colony_buildings(q, c);
            int32_t targets[20] = {};
            // The needs step fills the targets that the morale step and the auto-build proposal
            // read, so it has to come before both.
            colony_needs_step(q, c, targets);
            colony_morale_step(q, targets);
            if (monthly) colony_population_step(q, c);
            colony_tax_step(q, monthly);
            autobuild_proposal(q, c, targets);
            satellite_step(q);
        }
        production_capacities(q, c);
        // Skipped for a single planet, whose share is already in the totals of the last full pass.
        if (planet == 0) statistics_step(q, c);
        abandon_if_empty(q);
    }
    if (planet == 0) {
        autobuild_placement();
        if (monthly) colony_yearly_tax_step();
    }
    // Runs after the auto-build placement, so a building placed in this pass is already visible to
    // the watchers.
    if (periodic == 1 && planet == 0) learn_buildings();
}

// Repairs damaged buildings on all owned planets in proportion to the game speed, then
// re-evaluates the planets where something changed.
void simulate_all_colonies()
{
    int speed = IdoSpeed > 0 ? IdoSpeed : 1;
    for (int q = 1; q <= HanyBolygo && q < PLANET_TABLE_SIZE; ++q) {
        BolygoTipus& p = Bolygok[q];
        if (p.pTulaj == 0) continue;
        // During a ground battle nothing is repaired, but the planet is evaluated on every call,
        // so battle damage shows in its capacities at once.
        if (p.pHarcbanAll) {
            simulate_colony(0, q);
            continue;
        }
        bool repaired = false;
        for (int i = 1; i <= BuildingCount[q] && Buildings[q]; ++i) {
            const SurfaceBuilding& b = Buildings[q][i];
            if (b.eTipus == 0 || b.eDamage <= 0) continue;
            // Limited to the damage that is there before the speed factor is applied: with 40
            // damage, rate 9 and speed 2, the call passes -18, negative damage being a repair.
            int amount = b.eDamage < PlanetRepairRate[q] ? b.eDamage : PlanetRepairRate[q];
            damage_planet_object(q, i, -amount * speed, false, 0);
            repaired = true;
        }
        if (repaired) simulate_colony(0, q);
    }
}
