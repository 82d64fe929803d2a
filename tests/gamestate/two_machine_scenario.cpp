// The two-machine scenario: what happens in the game that the two machines must agree on.
// A feature that changes the shared game state adds its set-up to set_up_scenario and its
// players' commands to queue_scenario_commands, so that the harness keeps it in step.
#include "two_machines.h"

#include "empire/trade.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/empires.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/commands.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"

#include <algorithm>

namespace twomachines {

int least_ship_design(int empire, int32_t (*key)(const TervTipus&))
{
    int best = 0;
    for (int d = 1; d <= DesignCount[empire]; ++d) {
        const TervTipus* t = design_record(empire, d);
        if (t && t->tTipus == 1 && key(*t) > 0 && !t->tUrbazis && !t->tVadasz &&
            (!best || key(*t) < key(*design_record(empire, best))))
            best = d;
    }
    return best;
}

namespace {

int home_planet(int empire)
{
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == empire) return p;
    return 0;
}

// The empire's fleet in use with the lowest number, after skipping `skip` of them.
int fleet_of(int empire, int skip = 0)
{
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == empire && skip-- == 0) return f;
    return 0;
}

// A planet far from the empire's home, chosen by the day so that the fleets roam.
int roaming_target(int empire, int day) { return 1 + (day * 7 + empire * 13) % HanyBolygo; }

// The ship design quickest to build.
int first_ship_design(int empire)
{
    return least_ship_design(empire, [](const TervTipus& t) { return static_cast<int32_t>(t.tGyartasIdo); });
}

void move(int empire, int fleet, int kind, float x, float y = 0)
{
    if (!fleet) return;
    int32_t f = fleet, m = MOVE_GO, k = kind;
    Multi_Send(CMD_MOVE_FLEET, empire, {cmd_field(f), cmd_field(m), cmd_field(k), cmd_field(x), cmd_field(y)});
}

void change_production(int empire, int planet, int32_t mode, int32_t line, int32_t q)
{
    if (!planet) return;
    int32_t p = planet, position = 0, id = Bolygok[planet].gyartas.azonosito[line][0];
    Multi_Send(CMD_PRODUCTION_CHANGE, empire,
               {cmd_field(mode), cmd_field(p), cmd_field(line), cmd_field(position), cmd_field(id), cmd_field(q)});
}

// The first invention the empire may start whose laboratory requirements it meets (or,
// with `labs_met` false, does not meet); 0 none.
int research_choice(int empire, bool labs_met)
{
    for (int n = 1; n <= INVENTIONS; ++n) {
        const InventionRecord& inv = Talalmanyok[n];
        if (inv.rProjectAllapot[empire] != STATE_AVAILABLE) continue;
        bool met = true;
        for (int k = 1; k <= 3; ++k)
            if (inv.lab_levels[k] > 0 && LaborSzint[empire][k] < inv.lab_levels[k]) met = false;
        if (met == labs_met) return n;
    }
    return 0;
}

void start_research(int empire, int32_t invention)
{
    if (invention) Multi_Send(CMD_RESEARCH_START, empire, {cmd_field(invention)});
}

int virus_planet = 0;
int invaded_planet = 0;
int invasion_fleet = 0;

void attack(int empire, int fleet, int planet)
{
    if (!fleet || !planet) return;
    int32_t f = fleet, m = MOVE_ATTACK, k = TARGET_PLANET;
    float x = static_cast<float>(planet), y = 0;
    Multi_Send(CMD_MOVE_FLEET, empire, {cmd_field(f), cmd_field(m), cmd_field(k), cmd_field(x), cmd_field(y)});
}

// The empire's first ground unit design; 0 none.
int ground_design(int empire)
{
    for (int d = 1; d <= DesignCount[empire]; ++d)
        if (const TervTipus* t = design_record(empire, d); t && t->tTipus == 2) return d;
    return 0;
}

// A copy of the empire's ship design, finished in the designer as a new design.
void finish_design(int empire, int design)
{
    const TervTipus* d = design_record(empire, design);
    if (!d) return;
    int32_t mode = 1, number = 0;
    uint8_t later = 0;
    TervTipus r = *d;
    Multi_Send(CMD_DESIGN_FINISHED, empire, {cmd_field(mode), cmd_field(number), cmd_field(r), cmd_field(later)});
}

// One unit of the first offer on sale, delivered at the home's trade port.
void buy_from_market(int empire, int planet)
{
    for (int slot = 0; slot < trade_market.count; ++slot) {
        const TervTipus& o = trade_market.offers[slot];
        if (o.tTipus <= 0 || o.tKamuDarab < 1) continue;
        MarketPurchase p = {};
        p.aBolygo = planet;
        p.aNapok = 20 + empire;
        p.aHely = slot;
        p.aDarab = 1;
        p.aAr = static_cast<int32_t>(market_price(o, 1));
        p.aTerv = o;
        Multi_Send(CMD_MARKET_PURCHASE, empire, {cmd_field(p)});
        return;
    }
}

void sell_units(int empire, int design, int fleet)
{
    int32_t d = design, mode = 2, f = fleet;
    Multi_Send(CMD_DESIGN_DELETED, empire, {cmd_field(d), cmd_field(mode), cmd_field(f)});
}

void spy_command(int type, int empire, std::initializer_list<int32_t> values)
{
    static int32_t f[6];
    int n = 0;
    for (int32_t v : values) f[n++] = v;
    switch (n) {
    case 1: Multi_Send(type, empire, {cmd_field(f[0])}); break;
    case 2: Multi_Send(type, empire, {cmd_field(f[0]), cmd_field(f[1])}); break;
    case 3: Multi_Send(type, empire, {cmd_field(f[0]), cmd_field(f[1]), cmd_field(f[2])}); break;
    default:
        Multi_Send(
            type, empire,
            {cmd_field(f[0]), cmd_field(f[1]), cmd_field(f[2]), cmd_field(f[3]), cmd_field(f[4]), cmd_field(f[5])});
    }
}

// The player's spy orders: missions for every ready agent against the other player, a
// point spent, and every applicant hired.
void queue_spy_commands(int empire, int day)
{
    int other = empire == 1 ? 2 : 1;
    for (int s = 1; s <= spy_slot_count[empire]; ++s) {
        const KemTipus& k = spy_table[empire][s];
        if (k.sStatusz == SPY_READY && k.sUjonnanJelentkezett) spy_command(CMD_SPY_APPLICANT, empire, {1, s});
        if (k.sStatusz != SPY_READY || k.sUjonnanJelentkezett) continue;
        if (k.sSzetoszthato > 0) spy_command(CMD_SPY_POINT, empire, {s, 1 + (day + s) % 4});
        static const int missions[] = {1, 2, 3, 4, 5, 8, 13};
        int m = missions[(day / 10 + s) % 7];
        int target = spy_missions[m].mDetectable ? other : 0;
        int cel = m == SPY_MISSION_TRAINING ? 1 + s % 2 : 0;
        spy_command(CMD_SPY_MISSION, empire, {s, m, target, cel, 0, 10});
    }
    // A guard on counter intelligence goes home now and then.
    if (day % 90 == 0)
        for (int s = 1; s <= spy_slot_count[empire]; ++s)
            if (spy_table[empire][s].sKuldetes == SPY_MISSION_COUNTER) spy_command(CMD_SPY_RECALL, empire, {s});
}

// The players' diplomacy: each answers what the other offered, so that the answers act on
// both machines; a withdrawal, a call refusal and a forged reply (dropped everywhere) too.
void queue_diplomacy_commands(int empire, int day)
{
    int other = empire == 1 ? 2 : 1;
    auto message = [&](int kind, int d1, int d2, int d3 = -1, int d4 = -1) {
        DiplomacyMessage m = {};
        m.kitol2 = empire;
        m.kinek = other;
        m.fontos = 1;
        m.tipus = kind;
        m.Data1 = d1, m.Data2 = d2, m.Data3 = d3, m.Data4 = d4, m.Data5 = -1;
        Multi_Send(CMD_DIPLOMACY_MESSAGE, empire, {cmd_field(m)});
    };
    auto reply = [&](int igen) {
        const UnansweredMessage& open = unanswered_messages[other][empire];
        if (!open.open) return;
        DiplomacyReply r = {};
        r.Kitol = empire;
        r.Kinek = other;
        r.Tipus = open.message.tipus;
        r.IgenVagyNem = static_cast<uint8_t>(igen);
        r.Data1 = open.message.Data1, r.Data2 = open.message.Data2, r.Data3 = open.message.Data3;
        r.Data4 = open.message.Data4, r.Data5 = open.message.Data5;
        Multi_Send(CMD_DIPLOMACY_REPLY, empire, {cmd_field(r)});
    };
    int32_t target = other;
    switch (day % 60) {
    case 14:
        if (empire == 1)
            message(MSG_EXCHANGE, ITEM_MONEY, 20000 + day, ITEM_MAPS, 3);
        else
            message(MSG_RELATION, day % 120 < 60 ? ACT_FRIENDSHIP : ACT_TRADE_AGREEMENT, -1);
        break;
    case 16: reply(1); break;
    case 20: message(MSG_PROVOCATION, empire == 1 ? 0 : 1, -1); break;
    case 22: reply(empire == 1); break;
    case 30: message(MSG_OFFER, ITEM_MONEY, 5000); break;
    case 31: Multi_Send(CMD_WITHDRAW_MESSAGE, empire, {cmd_field(target)}); break;
    case 32: {
        // A yes to what was just withdrawn, and a call refusal lifted again.
        DiplomacyReply r = {};
        r.Kitol = empire;
        r.Kinek = other;
        r.Tipus = MSG_OFFER;
        r.IgenVagyNem = 1;
        r.Data2 = 5000;
        Multi_Send(CMD_DIPLOMACY_REPLY, empire, {cmd_field(r)});
        struct {
            uint8_t allowed, padding[3];
            int32_t target;
        } permission = {static_cast<uint8_t>(day % 120 < 60 ? 0 : 1), {}, other};
        Multi_Send(CMD_CALL_PERMISSION, empire, {cmd_field(permission)});
        break;
    }
    default: break;
    }
}

} // namespace

void set_up_scenario()
{
    // A wormhole from beside the first player's fleet to beside the second's.
    const FleetRecord& a = Flottak[fleet_of(1)];
    const FleetRecord& b = Flottak[fleet_of(2)];
    create_wormhole(static_cast<int>(a.fX) + 5, static_cast<int>(a.fY), static_cast<int>(b.fX) - 5,
                    static_cast<int>(b.fY));
    // Sensors: the first radar invention, radar on the starting ships and a radar level on
    // the homes, so that fleets and planets see and discover.
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        invention_developed(e, 33);
        if (TervTipus* d = design_record(e, 43)) d->tRadar = 2;
        if (int home = home_planet(e)) {
            Bolygok[home].pRadarRange = 3;
            // Enough capacity for a ship in about 200 ticks; the colony step gives a home a
            // tenth of its richness through its ship factory, so a rich home keeps it.
            if (int d = first_ship_design(e)) {
                int capacity = design_record(e, d)->tGyartasIdo / 48 + 1;
                Bolygok[home].pTermelesKapacitas0 = capacity;
                Bolygok[home].pGazdagsag = capacity * 10;
            }
            empire_money[e].money_balance = 40000000;
            empire_money[e].money_accounts[1] = 40000000; // the production account
            // A trade port, and the market's first offers from the set-up's designs.
            int port = build_on_planet(home, 50, true, 260.0f, 260.0f, 0);
            if (port > 0) Buildings[home][port].flags |= eAktiv;
        }
    }
    for (int e = 1; e <= 2; ++e)
        if (int d = first_ship_design(e)) {
            TervTipus& offer = trade_market.offers[trade_market.count++];
            offer = *design_record(e, d);
            offer.tKamuDarab = 4;
            offer.tKamuBeadasiEv = game_year;
            offer.tKamuBeadasiHonap = game_month;
            offer.tKamuBeadasiNap = game_day;
        }
    // An outbreak on an ownerless planet that the first player's fleet visits, and the
    // second player's fleet carrying it home.
    for (int p = 1; p <= HanyBolygo && !virus_planet; ++p)
        if (!Bolygok[p].pTulaj) virus_planet = p;
    Bolygok[virus_planet].pVirusIdo = 250;
    StoryAdat.VanVirus = 1;
    if (int f = fleet_of(2)) Flottak[f].special_flags |= fSpecVirus;
    // Discoveries that the story must hear of.
    for (int p = 1; p <= HanyBolygo; p += 5) Bolygok[p].pKellSzolniFelfedezeskor = 1;
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj > 2) Flottak[f].special_flags |= fKellSzolniFelfedezeskor;
    // Spy services: the players have met and keep three agents each, one of the second's on
    // counter intelligence; computer empires keep two.
    BirodalomIsmeri[1][2] = BirodalomIsmeri[2][1] = 1;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
        for (int n = spy_slot_count[e]; n < (e <= 2 ? 3 : 2) && PlayerFaj[e] != 5; ++n) recruit_spy(e);
    if (spy_slot_count[2] >= 3) {
        KemTipus& guard = spy_table[2][3];
        guard.sStatusz = SPY_ON_MISSION;
        guard.sKuldetes = SPY_MISSION_COUNTER;
        guard.sIdo = guard.sIdoHatra = 20 * SPY_TIME_PER_DAY;
        guard.sTudas[2] = 12;
    }
    recount_hired_spies();
    // A troop fleet of the second player beside the first player's home, for an invasion that
    // the home's garrison fights off screen.
    invaded_planet = home_planet(1);
    if (int d = ground_design(2); d && invaded_planet) {
        const BolygoTipus& home = Bolygok[invaded_planet];
        invasion_fleet = create_fleet("Landing", 2, 0, home.px + 3, home.py, 1.0f);
        if (invasion_fleet > 0) {
            for (int k = 0; k < 3; ++k) add_ship_entry(invasion_fleet, first_ship_design(2));
            TankNew(invasion_fleet, d, 6);
        }
    }
    if (int d = ground_design(1); d && invaded_planet) TankNew(-invaded_planet, d, 14);
}

void queue_scenario_commands(int empire, int day)
{
    int home = home_planet(empire);
    int ship = first_ship_design(empire);
    if (day >= 8 && day % 3 == 0) queue_spy_commands(empire, day);
    queue_diplomacy_commands(empire, day);
    switch (day) {
    case 1:
        change_production(empire, home, 4, 0, ship);
        change_production(empire, home, 2, 0, 5);
        break;
    case 5:
        // Beyond the laboratories: refused on every machine, whatever its developer options.
        start_research(empire, research_choice(empire, false));
        break;
    case 6: start_research(empire, research_choice(empire, true)); break;
    case 3:
        // Through the wormhole (it has two ends; a third machine's player takes the first).
        if (WormholeCount >= 1) move(empire, fleet_of(empire), TARGET_FLEET, Wormholes[1].ends[(empire - 1) % 2].fleet);
        break;
    case 40: move(empire, fleet_of(empire), TARGET_PLANET, empire == 1 ? virus_planet : home); break;
    case 10:
        if (empire == 2) attack(empire, invasion_fleet, invaded_planet);
        break;
    case 80: move(empire, fleet_of(empire), TARGET_PLANET, home); break;
    case 11: finish_design(empire, ship); break;
    case 12:
    case 150: buy_from_market(empire, home); break;
    case 90:
        // The second fleet's ships of the home design go back to the market.
        sell_units(empire, ship, fleet_of(empire, 1));
        break;
    default:
        // Every fleet of the player roams from day 100 on.
        if (day >= 100 && day % 25 == 0)
            for (int k = 0; k < 4; ++k)
                move(empire, fleet_of(empire, k), TARGET_PLANET, roaming_target(empire, day + k));
        if (day % 120 == 0) change_production(empire, home, 4, 0, ship);
        break;
    }
}

// ---- battles fought in real time ----------------------------------------------------------

namespace {

int ground_war_planet = 0;

// The slot of the running space battle that holds the empire's fleet; -1 none.
int battle_slot_of(int empire)
{
    for (int s = 0; s < BATTLE_SLOTS; ++s)
        for (int i = 0; i < space_battles[s].fleet_count && space_battles[s].active; ++i)
            if (space_battles[s].fleets[i].birodalom == empire) return s;
    return -1;
}

} // namespace

void start_real_time_battles()
{
    // Space: both players' first fleets and a computer fleet that the story makes the players'
    // ally; the story's combat bonuses and its ban on the player's retreat hold.
    const int ally = 3;
    int allied = create_fleet("Allies", ally, 0, Flottak[fleet_of(1)].fX, Flottak[fleet_of(1)].fY, 1.0f);
    for (int k = 0; k < 4 && allied > 0; ++k) add_ship_entry(allied, first_ship_design(ally));
    int fleets[3] = {fleet_of(1), fleet_of(2), std::max(allied, 0)};
    NextBattleParticipantCount = 0;
    for (int k = 0; k < 3; ++k) {
        if (!fleets[k]) continue;
        NextBattleParticipants[NextBattleParticipantCount++] = {
            static_cast<int16_t>(fleets[k]), static_cast<uint8_t>(k == 0 ? 1 : 2), {}};
        order_fleet_move(fleets[k], MOVE_STAND, TARGET_POINT, 0, 0);
    }
    NextBattlePlanet = 0;
    NextBattlePlanetFights = 0;
    StoryBattleAlly[ally] = 1;
    find_battle_slot_for_fleets();
    StoryBattleAlly[ally] = 0;
    StoryAdat.PermanentHitBonus = 25;
    StoryAdat.PermanentDamageBonus = 40;
    StoryAdat.PlayerNoRetreat = 1;
    // Ground: computer troops land on the first player's planet, which holds defenders.
    ground_war_planet = home_planet(1);
    int attackers = ground_design(ally), defenders = ground_design(1);
    if (!ground_war_planet || !attackers || !defenders) return;
    TankNew(-ground_war_planet, defenders, 6);
    const BolygoTipus& p = Bolygok[ground_war_planet];
    int f = create_fleet("Landing", ally, 0, p.px + 3, p.py, 1.0f);
    if (f <= 0) return;
    TankNew(f, attackers, 6);
    land_fleet_troops(f, ground_war_planet, false);
    start_ground_war(ground_war_planet);
    update_colony_battle_flags();
}

void queue_battle_commands(int empire, int day)
{
    if (day == 1 && empire == 1 && ground_war_planet) {
        // The owner blows the planet up: every group dies, and the war is decided off any view.
        int32_t planet = ground_war_planet;
        Multi_Send(CMD_SELF_DESTRUCT, empire, {cmd_field(planet)});
    }
    if (day == 1 && empire == 2) {
        // Refused everywhere: the story forbids the player to retreat.
        int32_t slot = battle_slot_of(empire);
        if (slot >= 0) Multi_Send(CMD_BATTLE_RETREAT, empire, {cmd_field(slot)});
    }
}

} // namespace twomachines
