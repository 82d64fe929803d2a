// Element stories of the pirates: their planets that raid the player (804), their offer around
// a planet and a fleet (807), the pirate planet with the building of type 43 (814), the pirate
// base of master story 403 and its hunters (816 to 818), the hidden pirate base and the traders
// it hunts (820, 821), the pirate triangle (839), pirate fleets passing planet 8044 (843) and
// pirates crossing the player's space with a trader hunt after them (844). Story 805 is empty.
#include "story/story_elements_script.h"

#include "base/routines.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "engine3d/3drout.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/detmath.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/notices.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "info/messages.h"
#include "net/multipl.h"
#include "spacebattle/spacewar.h"
#include "story/story_modes.h"
#include "story/story_random.h"
#include "story/story_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace elemstory {

// ---- 804: the pirate planets that raid the player ---------------------------------------------

bool pirates_hold(int32_t planet_id) { return owned_by(planet_id, PIRATES); }

// Three planets send raiders from their own counters, while counter 8049 regularly gathers the
// pirate fleets and gives idle ones new targets. The player wins when none of the three planets is
// in pirate hands any more.
void story_804(bool setup)
{
    if (setup) {
        for (int32_t id : {8040, 8041}) {
            create_story_fleet(text(id).c_str(), PIRATES, id, 0.06f, -st_bSearch(id, 0), 5);
            if (id == 8041)
                for (int k = 0; k < 2; ++k) add_units_to_story_fleet(8041, 3, 1);
        }
        // A negative number stands for an empire instead of a planet id, so both fleets set out
        // against a planet of the player.
        for (int32_t id : {8040, 8041}) attack_planet_with_story_fleet(id, -player());
        for (int32_t id : {8040, 8041, 8042}) {
            place_story_units(id);
            place_story_buildings(id);
        }
        start_story_counter(8044, 100);
        start_story_counter(8045, 500);
        start_story_counter(8046, 350);
        start_story_counter(8049, 3);
        add_story_game_info(8041, 0, 0, 0, 1, -1);
        if (Nehezseg == 1) Bolygok[st_bSearch(8040, 0)].pFelderites[player()] = 1;
    }
    for (int32_t counter : {8044, 8045, 8046}) {
        // Subtracting 4 turns the counter into its planet: 8044 belongs to 8040, 8045 to 8041,
        // 8046 to 8042. If the pirates have lost that planet, the counter is not started again, so
        // its raids stop for good.
        if (!counter_stopped(counter) || !pirates_hold(counter - 4)) continue;
        const int key = draw(8042, 8044);
        const int f = create_story_fleet("", PIRATES, key, 0.05f, 2, st_bSearch(counter - 4, 0));
        if (f) {
            // The fleet gets the common id 8049, so the regular sweep below can merge it with
            // others and send it out again when it stands still.
            Flottak[f].fAzonosito = 8049;
            if (const int target = st_bSearch(-player(), 1))
                order_fleet_move(f, MOVE_ATTACK, TARGET_PLANET, static_cast<float>(target), 0);
        }
        start_story_counter(counter, 1000);
    }
    if (counter_stopped(8049)) {
        // Restarted first, so the sweep repeats every 3 whatever happens below.
        start_story_counter(8049, 3);
        for (int32_t id : {8040, 8041, 8042})
            if (pirates_hold(id)) tag_fleets_at_story_planet(id, 8049);
        merge_colocated_story_fleets(8049);
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f)) continue;
            FleetRecord& r = Flottak[f];
            if (r.fAzonosito != 8049 || r.fTulaj != PIRATES || r.fMozgasTipus != 0) continue;
            // Idle fleets with ground units go for a planet of the player, the rest for the
            // player's nearest fleet. If no target is found, the fleet stays and is tried again at
            // the next sweep.
            if (r.fGroundUnits != 0) {
                if (const int target = st_bSearch(-player(), 1))
                    order_fleet_move(f, MOVE_ATTACK, TARGET_PLANET, static_cast<float>(target), 0);
            } else if (const int target = st_fGetNearest(static_cast<int>(r.fX), static_cast<int>(r.fY), player())) {
                order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(target), 0);
            }
        }
    }
    // Value 8049 makes this victory happen once; without it every later ground battle would repeat
    // it. It is separate from the counter of the same number.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && !st_vGet(8049) && !pirates_hold(8040) &&
        !pirates_hold(8041) && !pirates_hold(8042)) {
        SendSingal(current_story_number, 2);
        remove_story_game_info(8041);
        // Planet 8040 is the fallback. If the battle that ended the pirates' hold was fought on
        // one of the three, that planet gets the id 8044 instead.
        int taken = st_bSearch(8040, 0);
        for (int32_t id : {8040, 8041, 8042})
            if (st_bSearch(id, 1) == StoryEventFlags.GroundPlanet) taken = StoryEventFlags.GroundPlanet;
        st_bAddNewAzonosito(taken, 8044);
        set_story_value(8049, 1);
    }
}

// ---- 805 ----------------------------------------------------------------------------------------

void story_805(bool) { end(); }

// ---- 820, 821: the hidden pirate base and the traders it hunts ------------------------------------

int own_planets() { return BirodalomHanyBolygo[player()]; }
bool planet_in_radar(int p)
{
    return StoryEventFlags.flags[EV_PLANET_IN_RADAR] && StoryEventFlags.RadarEventPlanet == p;
}

// The base stays out of play until the player has two planets and has read message 8206. It is
// then moved near the player, and story 821 runs beside this one with the traders. The base is
// looked up again on every call.
void story_820(bool setup)
{
    // The campaign map's base: a map (or saved game) without it ends this story, not the program.
    const int base = st_bSearch(8200, 1);
    ELEM_CHECK(base, 820, "b");
    if (setup) {
        SetBolygoTulaj(base, PIRATES, -1);
        place_story_units(8200);
        place_story_buildings(8200);
        start_story_counter(8201, 1);
    }
    if (counter_stopped(8201)) {
        // Story 821 needs two planets to send its trader between, so the start is retried every 10
        // until the player has them.
        if (own_planets() >= 2) {
            post(8206);
            start(821);
            add_planet_info_by_id(8200, -8200, -1);
            set_story_value(8209, 0);
        } else {
            start_story_counter(8201, 10);
        }
    }
    // Reading the message triggers the move of the base, its guard fleet and the counter. After
    // that, radar contact or the end of the 420 reports where the base is.
    if (viewed(8206)) {
        reveal_planet_to_all(8200);
        set_planet_report_on_discovery(8200, 1);
        place_planet_near_own_territory(base, 50);
        create_story_fleet(text(8201).c_str(), PIRATES, 8201, 0.06f, 2, base);
        start_story_counter(8209, 420);
    }
    // Either event may come first. Value 8209 lets the report go out once, so the later one has no
    // effect.
    if ((planet_in_radar(base) || counter_stopped(8209)) && !st_vGet(8209)) {
        post(8203);
        alias_planet(1, base);
        add_planet_info_string(8200, -1);
        set_story_value(8209, 1);
    }
    // The reward depends on the pirates having lost the base, not on the player being its new
    // owner.
    if (ground_battle_finished_matches(0, 8200) && Bolygok[base].pTulaj != PIRATES) {
        post(8205);
        set_message_alias_number(1, 234000);
        pay(player(), 234000);
        end();
    }
}

void move_to(int fleet, int planet) { order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0); }

// A trader, fleet 8207, travels between the player's planets while hunters, fleet 8202, leave the
// base to catch it; hunters on their way home carry the id 8203. Value 8219 is 1 while a new
// trader is due, 8218 is 1 once the base has fallen, 8217 holds the trader's next planet, 8201
// counts the hunts and 8211 the traders lost since the last hunt.
void story_821(bool setup)
{
    if (setup) {
        start_story_counter(8219, 10);
        set_story_value(8201, 0);
        set_story_value(8211, 0);
        set_story_value(8219, 1);
        set_story_value(8218, 0);
    }
    int trip_start = 0;
    if (counter_stopped(8219)) {
        if (own_planets() < 2) {
            start_story_counter(8219, 10);
        } else {
            start_story_counter(8200, draw(150, 200));
            const int p = st_bSearch(-player(), 0);
            create_story_fleet(text(8206).c_str(), 9, 8207, 0.06f, 2, p);
            add_units_to_story_fleet(8207, 8, 1);
            set_fleet_friendly(8207, 1);
            set_fleet_always_visible(8207);
            trip_start = p;
            set_story_value(8219, 0);
        }
    }
    if (fleet_arrived_at_planet_matches(8207, 0)) {
        // With the base fallen, the trader's next arrival is the end of its route and of the
        // story. Otherwise the planet it reached becomes the start of a new trip.
        if (st_vGet(8218)) {
            delete_story_fleet(8207);
            return end();
        }
        trip_start = StoryEventFlags.ArrivedTarget;
    }
    if (trip_start && own_planets() >= 2) {
        int next = 0;
        // Draws random planets until one differs from the start, with a bound of 99 so that the
        // loop ends in any case. If none is found, value 8217 becomes 0 and the daily check picks
        // a target once the trader stands still.
        for (int k = 0; k < 99 && !next; ++k) {
            const int q = st_bSearch(-player(), 1);
            if (q != trip_start) next = q;
        }
        if (const int trader = st_fSearch(8207, 1); trader && next) move_to(trader, next);
        set_story_value(8217, next);
    }
    const int base = st_bSearch(8200, 1);
    const bool base_held = base && Bolygok[base].pTulaj == PIRATES;
    if (new_day()) {
        const int trader = st_fSearch(8207, 1);
        // The trader is gone although no replacement is on its way. A new one follows after 90,
        // unless the base has fallen, in which case there is nothing left to tell.
        if (!trader && !st_vGet(8219)) {
            if (st_vGet(8218)) return end();
            start_story_counter(8219, 90);
            set_story_value(8219, 1);
        } else if (trader) {
            if (Flottak[trader].fMozgasTipus == 0) {
                if (!st_vGet(8217) && own_planets() >= 2) set_story_value(8217, st_bSearch(-player(), 1));
                if (st_vGet(8217)) move_to(trader, st_vGet(8217));
            }
            const FleetRecord& f = Flottak[trader];
            // For a planet target, fCelX holds the planet's number as a float, just as move_to
            // passes it. It is checked with story_planet_ok before it is used as an index.
            const int goal = static_cast<int>(f.fCelX);
            if (f.fMozgasTipus == MOVE_GO && f.fCelTipus == TARGET_PLANET && story_planet_ok(goal) &&
                Bolygok[goal].pTulaj != player()) {
                const int q = st_bSearch(-player(), 1);
                if (q) move_to(trader, q);
                set_story_value(8217, q);
            }
        }
        if (!base_held) {
            // Value 8218 is set right after this, so the hunters are set wandering once and not
            // again each day.
            if (!st_vGet(8218)) set_fleet_wandering(8202);
            set_story_value(8218, 1);
        }
        // Idle hunters take up the chase again while a trader exists. Without one they get the id
        // 8203, and because the next step runs in the same pass, they are sent home or deleted at
        // once.
        if (const int pirates = st_fSearch(8202, 1); pirates && Flottak[pirates].fMozgasTipus == 0) {
            if (st_fSearch(8207, 1))
                attack_fleet_with_story_fleet(8202, 8207);
            else
                Flottak[pirates].fAzonosito = 8203;
        }
        if (const int returning = st_fSearch(8203, 1); returning && Flottak[returning].fMozgasTipus == 0) {
            if (base_held)
                move_story_fleet_to_planet(8203, 8200);
            else
                delete_story_fleet(8203);
        }
    }
    if (fleet_arrived_at_planet_matches(8203, 8200)) delete_story_fleet(8203);
    // At most three hunts take place. Value 8201 goes up even when the base is no longer held and
    // no fleet is made.
    if (counter_stopped(8200) && st_vGet(8201) < 3) {
        if (base_held) {
            create_story_fleet(text(8202).c_str(), PIRATES, 8202, 0.08f, 2, base);
            // The hunters grow with the traders lost since the last hunt: the amount is 3 with
            // none lost and 4 * 2 + 3 = 11 after two. The count then starts again from 0.
            add_units_to_story_fleet(8202, 3, 4 * st_vGet(8211) + 3);
            set_story_value(8211, 0);
            add_units_to_story_fleet(8202, 2, 20);
            attack_fleet_with_story_fleet(8202, 8207);
        }
        set_story_value(8201, st_vGet(8201) + 1);
    }
    // When hunters and trader meet, the player's fleets near the trader are drawn into the battle,
    // so the player can defend it.
    if (space_war_start_has_story_fleet(8202) && space_war_start_has_story_fleet(8207)) {
        const int trader = st_fSearch(8207, 1);
        ELEM_CHECK(trader, 821, "f0");
        if (join_nearby_player_fleets(trader)) set_battle_flags();
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(8207)) {
        // If the trader is still found, it survived: the remaining hunters turn home and the next
        // hunt comes after 120. Message 8202 is sent the first time only.
        if (st_fSearch(8207, 1)) {
            if (const int pirates = st_fSearch(8202, 1)) {
                Flottak[pirates].fAzonosito = 8203;
                move_story_fleet_to_planet(8203, 8200);
            }
            start_story_counter(8200, 120);
            if (!st_vGet(8216)) {
                post(8202);
                set_story_value(8216, 1);
            }
        } else {
            post(8201);
            // Draws an amount from 22000 to 30000 that the player loses. No hunt is scheduled
            // here; the next trader starts counter 8200 when it is created.
            const int amount = 1000 * draw(2, 10) + 20000;
            set_message_alias_number(1, amount);
            start_story_counter(8219, 90);
            set_story_value(8219, 1);
            set_story_value(8211, st_vGet(8211) + 1);
            pay(player(), -amount);
        }
    }
}

// ---- 807: the pirates' offer --------------------------------------------------------------------

constexpr int MERCENARY_DESIGNS[] = {7801, 7811, 7821};

// The ships and fighters of a fleet, counted as the pirates judge an escort.
struct EscortCount {
    // Ships fall into classes by the hull value of their design. A single ship in the last class
    // makes the whole escort unacceptable.
    int light = 0, heavy = 0, other = 0, fighters = 0;
    bool acceptable() const { return light <= 6 && heavy <= 2 && fighters <= 20 && other == 0; }
};

// Walks the ship table and the unit table, since ships and fighters are kept apart. Design numbers
// are looked up with the fleet's owner, so the same number can mean something else for another
// empire.
EscortCount count_escort(int fleet)
{
    EscortCount c;
    const int owner = Flottak[fleet].fTulaj;
    for (int i = 1; i <= ShipCount; ++i) {
        if (ShipList[i].fleet != fleet || ShipList[i].design == ENTRY_FREE) continue;
        const TervTipus* d = design_record(owner, ShipList[i].design);
        // A missing design counts as hull 0 and so falls into the last class, which makes the
        // escort unacceptable.
        const int hull = d ? d->tAlapTalalmany : 0;
        if (hull == 5 || hull == 6)
            ++c.light;
        else if (hull == 7 || hull == 8)
            ++c.heavy;
        else
            ++c.other;
    }
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        if (u.place != fleet || u.kTerv == ENTRY_FREE) continue;
        const TervTipus* d = design_record(owner, u.kTerv);
        if (d && d->tVadasz) c.fighters += u.count;
    }
    return c;
}

// Returns the first of the player's fleets found with one of these designs, in table order, or 0.
// Story 807 takes 0 to mean that the mercenaries are gone.
int mercenary_fleet_807()
{
    for (int design : MERCENARY_DESIGNS)
        if (const int f = find_fleet_with_design(player(), design)) return f;
    return 0;
}

// A story fleet placed beside a random planet of the player heads for that planet.
void fleet_to_players_planet(const char* name, int owner, int32_t id, float speed)
{
    const int f = create_story_fleet(name, owner, id, speed, -st_bSearch(-player(), 0), 0);
    // StoryFleetPlacement describes the fleet created last, so it is read before another fleet is
    // made. This way the fleet heads for the very planet it was placed beside.
    if (f) move_to(f, StoryFleetPlacement.planet);
}

// Two messages lead to a meeting at planet 8070, where the player must have a modest fleet waiting
// when the counter ends. Pirates attack that fleet, and after a victory the answer to message 8074
// decides who comes: mercenaries for the player, or a pirate fleet that ends the story.
void story_807(bool setup)
{
    if (setup) post(6840);
    if (answered(6840, 4)) start_story_counter(8078, 30);
    if (answered(6840, 5) || answered(6840, 6)) return end();
    if (counter_stopped(8078)) post(6841);
    if (answered(6841, 3)) start_story_counter(8070, 360);
    if (answered(6841, 4)) return end();
    if (counter_stopped(8070)) {
        int p = st_bSearch(8070, 1);
        // A map may lack planet 8070. Then the one found nearest to a planet of the player is
        // marked with that id, so the later lookup by number works either way.
        if (!p) {
            const int own = st_bSearch(-player(), 0);
            p = st_bGetNearest(static_cast<int>(Bolygok[own].px), static_cast<int>(Bolygok[own].py), 0);
            ELEM_CHECK(p, 807, "b");
            st_bAddNewAzonosito(p, 8070);
        }
        add_planet_info_string(8070, -1);
        post(8070);
        alias_planet(1, p);
        start_story_counter(8071, 360);
        char date[32];
        // The shown date is one year ahead and belongs to the 360 of the counter above; change
        // both together.
        std::snprintf(date, sizeof date, "%d.%2d.%2d", game_year + 1, game_month, game_day);
        add_story_game_info_text(8071, {planet_name(p), date}, 1, -1);
    }
    if (counter_stopped(8071)) {
        remove_story_game_info(8071);
        const int p = st_bSearch(8070, 0);
        const int px = static_cast<int>(Bolygok[p].px), py = static_cast<int>(Bolygok[p].py);
        bool near = false;
        int taken = 0;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
            const int dx = static_cast<int>(Flottak[f].fX) - px, dy = static_cast<int>(Flottak[f].fY) - py;
            // The distance is cut to whole units before the comparison. An offset of 14 and 14
            // gives 19.8, so 19, and counts as near; exactly 20 does not.
            if (static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy))) >= 20) continue;
            near = true;
            // One acceptable fleet is enough, even if larger ones stand beside it. If several
            // qualify, the last in the table is chosen.
            if (count_escort(f).acceptable()) taken = f;
        }
        if (!near || !taken) {
            // Message 8072 means that fleets were there but none was acceptable, 8071 that no
            // fleet came at all.
            post(near ? 8072 : 8071);
            return end();
        }
        const int pirates =
            create_story_fleet_at(text(8070).c_str(), PIRATES, 8070, static_cast<int>(Flottak[taken].fX),
                                  static_cast<int>(Flottak[taken].fY), 10);
        if (pirates) order_fleet_move(pirates, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(taken), 0);
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(8070)) {
        // The result is read before the pirate fleet is deleted, because the lookup goes by its
        // story id. If the pirates lost, the story continues with the answers to 8074.
        const bool pirates_won = space_war_won_by_story_fleet(8070);
        post(pirates_won ? 8079 : 8074);
        delete_story_fleet(8070);
        if (pirates_won) return end();
    }
    bool send_pirates = false;
    if (answered(8074, 3) || answered(8074, 4) || answered(8074, 5)) {
        add_relation(player(), PIRATES, 10);
        add_relation(player(), 9, answered(8074, 4) ? 16 : 12);
        if (answered(8074, 3)) set_story_value(8070, 1);
        // Answer 5 brings the mercenaries after 60, while answers 3 and 4 set the flag for the
        // pirate fleet. Answer 4 improves relations with empire 9 by 16 instead of 12.
        if (answered(8074, 5))
            start_story_counter(8074, 60);
        else
            send_pirates = true;
    }
    if (counter_stopped(8074)) {
        fleet_to_players_planet(text(8074).c_str(), player(), 8074, 0.1f);
        // The fleet belongs to the player from the start and becomes an ordinary one when its
        // story id is cleared. After that the story recognises it by its ship designs.
        clear_fleet_story_id(8074);
        post(8075);
        start_story_counter(8079, 30);
    }
    // Checks every 30 whether a mercenary ship is left, and ends the story when none is.
    if (counter_stopped(8079)) {
        if (!mercenary_fleet_807()) return end();
        start_story_counter(8079, 30);
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_STARTING]) {
        // The bonus applies when the first mercenary fleet found is in the battle. If the
        // mercenaries are split over several fleets, the others are not looked at.
        const int f = mercenary_fleet_807();
        if (f && space_war_start_has_fleet(f)) StoryAdat.BattleDamageBonus += 10;
    }
    if (send_pirates) {
        // Made with speed 0: the fleet table's default speed.
        fleet_to_players_planet(text(8072).c_str(), PIRATES, 8072, 0);
        set_fleet_always_visible(8072);
        end();
    }
}

// ---- 816, 818: the pirate base of master story 403 --------------------------------------------

constexpr int HUNTERS = 11;

// True if the space battle that just ended involved both the story fleet and the given empire. It
// does not say who won.
bool space_war_had(int empire, int32_t story_fleet)
{
    if (!StoryEventFlags.flags[EV_SPACE_WAR_ENDED] || !space_war_slot_of_story_fleet(story_fleet)) return false;
    for (int i = 0; i < SpaceWarParticipantCount; ++i)
        if (SpaceWarParticipants[i].birodalom == empire) return true;
    return false;
}

bool any_fleet_of_403()
{
    for (int32_t id = 4030; id <= 4039; ++id)
        if (st_fSearch(id, 1)) return true;
    return false;
}

// Runs the base at planet 8160 together with master story 403. Value 8161 is 1 while the
// information about the base is shown; value 8181 becomes 1 when the wandering fleet is sent and 2
// some time after the player has fought it.
void story_816(bool setup)
{
    const int base = st_bSearch(8160, 0);
    if (setup) {
        add_planet_info_string(8160, -1);
        st_bAddNewAzonosito(base, 4031);
        place_story_units(8160);
        place_story_buildings(8160);
        start(403);
        game_info_text(8161, planet_name(base));
        set_story_value(8161, 1);
    }
    // This local variable hides the function of the same name for the rest of the method, so here
    // it is a plain value computed once per call.
    const bool pirates_hold = base && Bolygok[base].pTulaj == PIRATES;
    if ((StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] || StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) &&
        !pirates_hold) {
        // The condition can hold again after each later battle, so value 8161 makes the removal
        // happen once. The story itself goes on until a battle ends with no fleet of 403 left.
        if (st_vGet(8161)) {
            remove_story_game_info(8161);
            BolygoInfoRemove(base, -8160, false);
            set_story_value(8161, 0);
        }
        if (!any_fleet_of_403()) return end();
    }
    if (counter_stopped(8183) && pirates_hold) {
        post(5614);
        start_story_counter(8189, 80);
    }
    if (counter_stopped(8189)) {
        create_story_fleet(text(8185).c_str(), PIRATES, 8185, 0.06f, 2, base);
        set_fleet_wandering(8185);
        set_story_value(8181, 1);
    }
    // The wandering pirates reached the point they chose: whether fought or not, they are gone.
    if (StoryEventFlags.flags[EV_FLEET_ARRIVED] && StoryEventFlags.ArrivedFleetId == 8185 &&
        StoryEventFlags.ArrivedTargetKind == TARGET_POINT)
        return end();
    // A battle with the player leads on to the ending with value 8181 at 2. If the fleet reaches
    // its point first, the story ends with the value still at 1.
    if (space_war_had(player(), 8185)) {
        post(5615);
        start_story_counter(5619, 10);
    }
    if (counter_stopped(5619)) {
        set_story_value(8181, 2);
        end();
    }
}

// ---- 817: the hunters ------------------------------------------------------------------------------

void story_817(bool setup)
{
    if (setup) {
        create_story_fleet(text(8170).c_str(), HUNTERS, 8170, 0.07f, 3, 0);
        // The first target depends on earlier stories. A value in 7250 sends the hunters at the
        // player at once; otherwise they go to planet 5030 unless value 8001 is 2, and then to
        // 8011 if the player owns it.
        if (st_vGet(7250)) {
            attack_planet_with_story_fleet(8170, -player());
        } else if (st_vGet(8001) != 2) {
            post(CAMP == 3 ? 5635 : 5035);
            attack_planet_with_story_fleet(8170, 5030);
        } else {
            attack_planet_with_story_fleet(8170, owned_by(8011, player()) ? 8011 : -player());
        }
        start_story_counter(8179, 20);
        add_story_game_info(8171, 0, 0, 0, 1, -1);
    }
    if (counter_stopped(8179)) {
        // The first check comes after 20 and later ones every 10. Hunters standing still are sent
        // against the player again, and the story ends once the fleet no longer exists.
        if (!st_fSearch(8170, 1)) return end();
        if (is_fleet_idle(8170)) attack_planet_with_story_fleet(8170, -player());
        start_story_counter(8179, 10);
    }
    if (new_day() && Nehezseg == 4)
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (Bolygok[p].pTulaj != HUNTERS) continue;
            // Counts down from the last building, so that a removal cannot move an entry that is
            // still to be visited.
            for (int i = BuildingCount[p]; i >= 1; --i)
                if (Buildings[p][i].eTipus) remove_planet_object(p, i);
            // After its buildings are gone the planet is handed to owner 0, so at Nehezseg 4 the
            // hunters do not keep what they conquer beyond the next daily pass.
            BolygoElfoglal(p, 0);
        }
}

void story_818(bool setup)
{
    // This story wraps 816: it sets value 8189, starts 816 and ends when that one has ended.
    if (setup) {
        set_story_value(8189, 1);
        start(816);
    }
    if (ended(816)) end();
}

// ---- 814: the pirate planet with the building of type 43 ----------------------------------------

bool has_finished_kind43(int p)
{
    bool found = false;
    // The pointer is tested first, as a planet may have no building array. The loop does not stop
    // at the first match, so the log gets every one.
    for (int b = 1; Buildings[p] && b <= BuildingCount[p]; ++b)
        if (Buildings[p][b].eTipus == 43 && Buildings[p][b].eEpIdo == 0) {
            story_log("Found 43 at %d", b);
            found = true;
        }
    return found;
}

// The player must take the planet before counter 8140 runs out and with the building of type 43
// still standing. The answer to message 8140 then decides between good relations, a price discount
// and money.
void story_814(bool setup)
{
    const int p = st_bSearch(8140, 1);
    if (setup) {
        // The campaign start checks the planet; a map without it ends only this story.
        if (!p) {
            story_error("814: map without planet 8140");
            return end();
        }
        SetBolygoTulaj(p, PIRATES, -1);
        start_story_counter(8140, 720);
        place_story_units(8140);
        place_story_buildings(8140);
        game_info_text(8141, planet_name(p));
        add_planet_info_string(8140, -1);
        return;
    }
    if (counter_stopped(8140)) return end();
    // The destruction countdown is set when the ground battle starts and put to -1 when it
    // finishes, each time only if the planet has a ground war record.
    if (p && ground_battle_started_matches(0, 8140))
        if (GrWar* w = ground_war(p)) w->destruction_countdown = 3000;
    if (p && ground_battle_finished_matches(0, 8140)) {
        if (GrWar* w = ground_war(p)) w->destruction_countdown = -1;
        // Two facts decide the result. Winning with the building intact brings message 8140 and
        // stops the deadline; failing while it stands brings 8142 and leaves room for another
        // attempt; without the building the story ends, whoever holds the planet.
        const bool lost = Bolygok[p].pTulaj != player(), found = has_finished_kind43(p);
        if (!lost && found) {
            BolygoInfoRemove(p, -8140, false);
            post(8140);
            stop_story_counter(8140);
            remove_story_game_info(8141);
        } else if (found) {
            post(8142);
        } else {
            post(8141);
            return end();
        }
    }
    // The flag lives in StoryAdat and is set by answer 2 below, so it outlasts this run of the
    // story.
    if (message_event(8140) && StoryAdat.Story814Answered) push_message_parameter(2);
    if (answered(8140, 2)) {
        add_relation(player(), 9, 100);
        StoryAdat.Story814Answered = 1;
        return end();
    }
    // Letting the message expire counts as answer 3.
    if (answered(8140, 3) || expired(8140)) {
        switch_story_price_discount(true);
        add_relation(player(), 9, 80);
    }
    if (answered(8140, 4)) {
        pay(player(), 500000);
        add_relation(player(), 9, 90);
        add_story_game_info(8140, 0, 0, 0, 1, -1);
        start_story_counter(8141, 30);
    }
    if (counter_stopped(8141)) {
        // Pays 10000 to 20000 in steps of 100 and starts the counter again, so the payment returns
        // every 30.
        const int amount = 100 * draw(100, 200);
        add_log_message(format_with_numbers(text(8140), amount, 0).c_str(), 1, 0, 0);
        pay(player(), amount);
        start_story_counter(8141, 30);
    }
}

// ---- shared by 839, 843 and 844 ------------------------------------------------------------------

constexpr int TRADERS = 9;

bool space_war_ended() { return StoryEventFlags.flags[EV_SPACE_WAR_ENDED] != 0; }
bool arrived_at_point(int32_t id)
{
    return StoryEventFlags.flags[EV_FLEET_ARRIVED] && StoryEventFlags.ArrivedTargetKind == TARGET_POINT &&
           StoryEventFlags.ArrivedFleetId == id;
}
// Returns 0 both for a planet without an owner and for an id that is not on the map, so callers
// can test the result as a plain yes or no.
int owner_of(int32_t planet_id)
{
    const int p = st_bSearch(planet_id, 1);
    return p >= 1 && p <= HanyBolygo ? Bolygok[p].pTulaj : 0;
}

// ---- 839: the pirate triangle ----------------------------------------------------------------

void story_839(bool setup)
{
    // A pirate fleet circles between three marked planets, resting and growing on the way. The
    // player can destroy it for a reward; after 600 it turns to attack instead.
    if (setup) {
        set_up_triangle_planets();
        const int p = st_bSearch(8391, 0);
        ELEM_CHECK(p, 4310, "b");
        create_story_fleet(text(8390).c_str(), PIRATES, 8390, 0.08f, 2, p);
        add_units_to_story_fleet(8390, 3, 1000);
        move_story_fleet_to_planet(8390, 8392);
        start_story_counter(8399, 600);
        start_story_counter(8398, 10);
        post(8390);
    }
    if (viewed(8390)) game_info(8390);
    // Somebody settled the triangle: it moves elsewhere.
    bool regen = false;
    // Checked every 5, and at once when the player founds a colony. If one of the three planets
    // has an owner, the triangle is set up again elsewhere.
    if (counter_stopped(8398) || colony_founded_by_player()) {
        if (owner_of(8391) || owner_of(8392) || owner_of(8393)) {
            game_log("Regen at 839: %d %d %d", owner_of(8391), owner_of(8392), owner_of(8393));
            // The old planets lose their ids before new ones are chosen, so that each id names one
            // planet when the fleet is sent on.
            for (int32_t id : {8391, 8392, 8393}) remove_planet_story_id(id);
            set_up_triangle_planets();
            // Pending rests are cancelled because the fleet gets a new order right below. Once
            // value 8399 is 1 the final attack phase has begun and the counters are left alone.
            if (st_vGet(8399) == 0) {
                stop_story_counter(8391);
                stop_story_counter(8392);
            }
            regen = true;
        }
        start_story_counter(8398, 5);
    }
    if (fleet_arrived_at_planet_matches(8390, 0) || regen) {
        // After a move of the triangle the draw stops at 3, so the fleet is sure to get a new
        // target. On a normal arrival 1 to 3 mean planets 8391 to 8393, 4 a rest of 20 with
        // reinforcements and 5 a rest of 30.
        const int r = regen ? draw(1, 3) : draw(1, 5);
        game_log("Arrived %d rnd=%d", StoryEventFlags.ArrivedTarget, r);
        if (r <= 3) move_story_fleet_to_planet(8390, 8390 + r);
        if (r == 4) start_story_counter(8391, 20);
        if (r == 5) start_story_counter(8392, 30);
    }
    if (counter_stopped(8391)) {
        add_units_to_story_fleet(8390, 3, 1);
        for (int i = 0; i < 3; ++i) add_units_to_story_fleet(8390, 2, 1);
        move_story_fleet_to_planet(8390, draw(8391, 8393));
    }
    if (counter_stopped(8392)) move_story_fleet_to_planet(8390, draw(8391, 8393));
    // A space battle with the fleet has ended and the fleet is no longer found, so it was
    // destroyed. The reward is 25000 to 32000.
    if (space_war_ended() && space_war_slot_of_story_fleet(8390) && !st_fSearch(8390, 0)) {
        const int amount = draw(25, 32) * 1000;
        pay(player(), amount);
        post(8391);
        set_message_alias_number(1, amount);
        return end();
    }
    if (counter_stopped(8399)) {
        set_story_value(8399, 1);
        // Repeats every 5, so the pirates keep turning to whichever of the player's fleets is
        // nearest at that moment.
        start_story_counter(8399, 5);
        const int f = st_fSearch(8390, 0);
        if (!f) return end();
        const int e = st_fGetNearest(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY), player());
        if (e) {
            order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(e), 0);
        } else {
            // The minus sign passes a fleet index where other calls pass a story id. With no fleet
            // of the player left to attack, the pirates wander off and the story ends.
            set_fleet_wandering(-f);
            end();
        }
    }
}

// ---- 843: pirate fleets pass by planet 8044 -------------------------------------------------------

void send_passing_fleet(int k)
{
    // Takes k from 0 to 2, which selects both the fleet's id, 8430 to 8432, and its name text,
    // 8340 to 8342.
    const int p = st_bSearch(8044, 0);
    // The campaign maps do not have to give the planet: without it the story cannot go on.
    ELEM_CHECK(p, 4530, "b");
    const int32_t id = 8430 + k;
    const int f = create_story_fleet(text(8340 + k).c_str(), PIRATES, id, 0.04f, -p, 5);
    add_units_to_story_fleet(id, 2, 5);
    add_units_to_story_fleet(id, 3, 2);
    const int q = StoryFleetPlacement.planet;
    ELEM_CHECK(f && q >= 1 && q <= HanyBolygo, 4536, "f");
    // The angle is in degrees and is turned into radians. The target lies 300 units from the
    // planet in that direction: at 90 degrees x stays nearly the same and y grows by 300.
    const double a = StoryFleetPlacement.angle * 3.141592 / 180;
    order_fleet_move(f, MOVE_GO, TARGET_POINT, static_cast<float>(Bolygok[q].px + 300 * det_cos(a)),
                     static_cast<float>(Bolygok[q].py + 300 * det_sin(a)));
}

// Three fleets pass, at the start, after 30 and after another 20. The story closes with message
// 8431 at 300, or without it when a space battle ends and none of the fleets is found.
void story_843(bool setup)
{
    if (setup) {
        game_info(8431);
        send_passing_fleet(0);
        start_story_counter(8435, 30);
        start_story_counter(8430, 300);
    }
    if (counter_stopped(8435)) {
        start_story_counter(8436, 20);
        send_passing_fleet(1);
    }
    if (counter_stopped(8436)) send_passing_fleet(2);
    if (counter_stopped(8430)) {
        post(8431);
        return end();
    }
    if (space_war_ended() && !st_fSearch(8430, 0) && !st_fSearch(8431, 0) && !st_fSearch(8432, 0)) return end();
    // A fleet that reaches its point has passed and is removed. That alone does not end the story.
    for (int32_t id : {8430, 8431, 8432})
        if (arrived_at_point(id)) delete_story_fleet(id);
}

// ---- 844: pirates cross the player's space; a trader to hunt -----------------------------------

void order_to_planet(int f, int p) { order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0); }

// The trader's destination: a planet of empire B, marked 8441.
int mark_destination(int b)
{
    const int p = st_bSearch(-b, 0);
    ELEM_CHECK(p, 4610, "b");
    st_bAddNewAzonosito(p, 8441);
    return p;
}

// First pirates cross the player's space; beaten or not, they lead to a trader travelling from
// empire a to empire b, which the player may hunt. Both empires are kept in values 8449 and 8448,
// because later calls need them again.
void story_844(bool setup)
{
    if (setup) {
        const int a = pick_random_other_empire(0, 0, 0);
        set_story_value(8449, a);
        // The first empire is passed along so that the second pick differs from it.
        const int b = pick_random_other_empire(a, 0, 0);
        set_story_value(8448, b);
        post(8441);
        const int f = create_story_fleet(text(8443).c_str(), PIRATES, 8443, 8, -st_bSearch(-player(), 0), 0);
        add_units_to_story_fleet(8443, 3, 3);
        add_units_to_story_fleet(8443, 2, 10);
        ELEM_CHECK(f, 4580, "f");
        float cx = 0, cy = 0;
        get_empire_planet_centroid(cx, cy, player());
        // Through the middle of the player's planets, to the mirror point.
        order_fleet_move(f, MOVE_GO, TARGET_POINT, 2 * cx - Flottak[f].fX, 2 * cy - Flottak[f].fY);
    }
    // Read after the setup block, so the values are already right in the very call that draws
    // them.
    const int a = st_vGet(8449), b = st_vGet(8448);
    auto name_both = [&] {
        alias_empire(1, a);
        alias_empire(2, b);
    };
    if (arrived_at_point(8443)) {
        post(8442);
        name_both();
        delete_story_fleet(8443);
        start_story_counter(8441, 90);
    }
    if (space_war_start_has_story_fleet(8443)) StoryAdat.EnemyNoRetreat = 0;
    if (space_war_ended() && space_war_lost_by_story_fleet(8443)) {
        post(8443);
        name_both();
        delete_story_fleet(8443);
        start_story_counter(8441, 90);
    }
    if (counter_stopped(8441)) {
        // The range is tested before the number is used to look up the empire. Either empire may
        // have died during the 90 since the pirates left.
        ELEM_CHECK(b >= 0 && b <= 18 && alive(b), 4601, "BirodalomEl[st_vGet(8448)]");
        ELEM_CHECK(a >= 0 && a <= 18 && alive(a), 4602, "BirodalomEl[st_vGet(8449)]");
        const int from = st_bSearch(-a, 0);
        ELEM_CHECK(from, 4604, "b");
        const int f = create_story_fleet(text(8441).c_str(), TRADERS, 8441, 6, 2, from);
        ELEM_CHECK(f, 4606, "f");
        order_to_planet(f, mark_destination(b));
        // Marks that the trader exists. Without this value the daily check below would take the
        // time before its departure for its loss and end the story.
        set_story_value(8441, 1);
    }
    if (space_war_start_has_story_fleet(8441)) StoryAdat.EnemyNoRetreat = StoryAdat.PlayerNoRetreat = 1;
    if (space_war_ended() && space_war_lost_by_story_fleet(8441)) {
        post(8444);
        pay(player(), 100000);
        return end();
    }
    if (new_day() && st_vGet(8441) != 0) {
        const int f = st_fSearch(8441, 0);
        if (!f) return end();
        // The range test comes first because b is an index here. If that empire has no planets
        // left, the trader has no destination and is removed.
        if (b < 0 || b > 18 || BirodalomHanyBolygo[b] < 1) {
            delete_story_fleet(8441);
            return end();
        }
        const FleetRecord& r = Flottak[f];
        const int target = static_cast<int>(r.fCelX);
        // The trader is on course only if it is moving to a valid planet that still belongs to
        // empire b. A halt, another kind of target or a change of owner gives it a new order.
        const bool heading_to_b = r.fMozgasTipus == MOVE_GO && r.fCelTipus == TARGET_PLANET && target >= 1 &&
                                  target <= HanyBolygo && Bolygok[target].pTulaj == b;
        if (!heading_to_b) {
            int p = st_bSearch(8441, 1);
            if (!p || Bolygok[p].pTulaj != b) {
                // The old mark is removed before a new planet gets it; otherwise two planets could
                // carry 8441 and the search might return the lost one.
                remove_planet_story_id(8441);
                p = mark_destination(b);
            }
            order_to_planet(f, p);
        }
    }
    // The trader got through, so the story ends without the payment made for defeating it.
    if (fleet_arrived_at_planet_matches(8441, 0)) {
        delete_story_fleet(8441);
        end();
    }
}

} // namespace elemstory
