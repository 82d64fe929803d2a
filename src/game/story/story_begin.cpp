// The opening stories of a campaign: short episodes of its first years, each drawn by master
// story 401 and each ending itself. They act for the story empire (the local player's).
#include "story/story_modes.h"
#include "story/story_random.h"
#include "story/story_world.h"

#include "audio/mpeg.h"
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/detmath.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/money.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "base/vocab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The flags say which events happened, while the data words keep the last event of their kind. So
// the helpers below test the flag first and the word second; a word read without its flag may
// belong to an earlier event.
const StoryEventData& ev = StoryEventFlags;
bool special(int type) { return ev.flags[EV_SPECIAL] && ev.SpecialType == type; }
// StoppedCounter holds a single id, so of several counters tested in one pass at most one can
// answer true.
bool counter_stopped(int32_t id) { return ev.flags[EV_COUNTER_STOPPED] && ev.StoppedCounter == id; }
// Selection, expiry and viewing share the one MessageId word, and the flag tells them apart. That
// is why answered, expired and viewed must each test their own flag.
bool answered(int message, int answer)
{
    return ev.flags[EV_MESSAGE_SELECTED] && ev.MessageId == message && ev.MessageAnswer == answer;
}
bool expired(int message) { return ev.flags[EV_MESSAGE_EXPIRED] && ev.MessageId == message; }
bool viewed(int message) { return ev.flags[EV_MESSAGE_VIEWED] && ev.MessageId == message; }
bool new_day() { return ev.flags[EV_NEW_DAY] != 0; }
int player() { return story_empire(); }
// Every opening story pays through the story engine's one payment line, which the money log names.
void pay(int amount) { change_money_logged(player(), -1, amount, "story", 3585); }
// Difficulty 1..4 picks entry 0..3. A value outside the range takes the nearest end: 0 reads the
// first entry, 7 the last.
int by_difficulty(const int (&table)[4]) { return table[std::clamp(Nehezseg, 1, 4) - 1]; }
// Returns empty text for 0 or a number out of range, so the result of a planet search that found
// nothing can be passed straight in.
const char* planet_name(int p) { return p >= 1 && p <= HanyBolygo ? Bolygok[p].pNev : ""; }
// story_check_failed does not return: the story ends at the block's catch. Code after a CHECK may
// therefore rely on its condition, and the rest of the body is skipped, later event tests
// included.
#define CHECK(condition, line, text)                                                                                   \
    if (!(condition)) story_check_failed("st_begin", line, text)

// ---- fleets that come for the player -----------------------------------------------------------

constexpr int PIRATES = 10;

int player_fleet_count()
{
    int n = 0;
    for (int f = 1; f <= FleetCount; ++f) n += fleet_in_use(f) && Flottak[f].fTulaj == player();
    return n;
}

// A random fleet of the player, else a random planet of the player. A player without fleets is
// no error of the story, so the fleet search is asked only when there is one.
void attack_player(int32_t fleet)
{
    // A negative id names an empire instead of a story object. When the fleet attack cannot be
    // ordered, control falls through to the planet attack below.
    if (player_fleet_count() > 0 && attack_fleet_with_story_fleet(fleet, -player())) return;
    attack_planet_with_story_fleet(fleet, -player());
}

bool fleet_exists(int32_t id) { return st_fSearch(id, 1) != 0; }
// Planet 0 gives -1, which equals no empire. A story planet that cannot be found thus counts as
// not held by the pirates, and tests such as "owner is no longer PIRATES" come out true for it.
int owner_of(int planet) { return planet ? Bolygok[planet].pTulaj : -1; }
int story_planet_owner(int32_t id) { return owner_of(st_bSearch(id, 1)); }
// True when the fleet took part in the battle that ended, whether it won or lost; the callers ask
// about the outcome separately.
bool war_ended_with(int32_t id) { return ev.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(id) > 0; }

struct PirateFleet {
    // The id serves twice: as the story identifier by which the fleet is found later, and as the
    // number of its name in string group 5.
    int32_t id;
    int big, small, tanks; // units of slots 3 and 2, ground units of slot 1
};

// The fleet must be created first, because units are added by story identifier and not by fleet
// index. Zero counts of small ships and ground units are skipped: {63, 1, 0, 0} makes a fleet with
// one unit of slot 3 and nothing else.
int make_pirate_fleet(const PirateFleet& p, int owner, float speed, int planet)
{
    int f = create_story_fleet(get_string_by_id(5, p.id).c_str(), owner, p.id, speed, 2, planet);
    add_units_to_story_fleet(p.id, 3, p.big);
    if (p.small) add_units_to_story_fleet(p.id, 2, p.small);
    if (p.tanks) add_tanks_to_story_fleet(p.id, 1, p.tanks);
    return f;
}

// ---- 1: the pirate base and its three fleets ---------------------------------------------------

const int base_days[4] = {500, 350, 350, 250};

// Fleet 14 is built only when counter 11 stops, so before that it counts as gone too. Destroying
// 11 and 12 early is then enough.
bool base_fleets_gone() { return !fleet_exists(11) && !fleet_exists(12) && !fleet_exists(14); }

// Fleet 11 sails at once and fleet 12 after 30 days; the first sighting or battle starts the clock
// for fleet 14. The number 11 names a planet, a fleet, a message, a flag and a counter at once;
// these live in separate tables and do not disturb one another. The story ends when the base is
// out of pirate hands and the three fleets are gone, whichever comes last.
void story_1(bool setup)
{
    if (setup) {
        // The campaign's map names the base; a map without it ends only this story.
        const int b = st_bSearch(11, 1);
        CHECK(b != 0, 20, "b");
        reveal_planet_to_all(11);
        SetBolygoTulaj(b, PIRATES, -1);
        set_planet_report_on_discovery(11, 1);
        place_story_buildings(11);
        place_story_units(11);
        Bolygok[b].pFelderites[player()] = 0;
        make_pirate_fleet({11, 2, 3, 2}, PIRATES, 0.06f, b);
        start_story_counter(18, 30);
        attack_player(11);
        // Clear means the base has not been noticed yet. Whichever comes first, the radar sighting
        // or a battle with one of the fleets, sets the flag, so counters 11 and 12 are started
        // once.
        clear_story_flag(11);
        start_story_counter(19, 10);
    }
    if (counter_stopped(18)) {
        make_pirate_fleet({12, 2, 3, 2}, PIRATES, 0.06f, st_bSearch(11, 1));
        attack_player(12);
    }
    // The message that names the base is posted a day or a few after the discovery, and not at all
    // if the pirates have lost the planet in the meantime.
    if (counter_stopped(12) && story_planet_owner(11) == PIRATES) {
        set_story_flag(11);
        post_message(11, 0);
        // The alias calls take no message id. Throughout these stories they follow the post they
        // belong to, with no other post in between; keep that order when adding messages.
        set_message_alias_text(1, planet_name(st_bSearch(11, 1)));
    }
    if (viewed(11)) {
        add_planet_info_string(11, -1);
        add_story_game_info_text(11, {planet_name(st_bSearch(11, 1))}, 1, -1);
    }
    if (ev.flags[EV_SPACE_WAR_STARTING] && (space_war_start_has_story_fleet(11) || space_war_start_has_story_fleet(12)))
        StoryAdat.EnemyNoRetreat = 1;
    // Fleet id 0 asks for no particular fleet, so a battle for the base matches whoever fought it.
    if (ground_battle_finished_matches(0, 11) && ev.GroundWin) {
        post_message(12, 0);
        pay(12000);
        remove_story_game_info(11);
        // Story number 0 stands for the story that is running. If a pirate fleet is still about,
        // the story goes on, and the test after the space battles below ends it.
        if (base_fleets_gone()) end_story(0, true);
    }
    // A ten-day heartbeat that restarts itself: a fleet which has finished or lost its order gets
    // a new target. Fleets still under way are left alone.
    if (counter_stopped(19)) {
        for (int32_t id : {11, 12, 14})
            if (fleet_exists(id) && is_fleet_idle(id)) attack_player(id);
        start_story_counter(19, 10);
    }
    // This counter runs from the discovery, not from the start of the story: 500 days at
    // difficulty 1, 250 at difficulty 4.
    if (counter_stopped(11)) {
        // The third fleet starts at the base, as the other two did.
        make_pirate_fleet({14, 3, 5, 4}, PIRATES, 0.06f, st_bSearch(11, 1));
        attack_player(14);
        post_message(13, 0);
    }
    // The search gives 0 when no planet has the identifier, and an empty event word is 0 too.
    // Without the test for 0 the two would match.
    const bool base_seen = ev.flags[EV_PLANET_IN_RADAR] && ev.RadarEventPlanet != 0 &&
                           ev.RadarEventPlanet == st_bSearch(11, 1);
    if (base_seen && is_story_flag_clear(11)) {
        set_story_flag(11);
        start_story_counter(12, 1);
        start_story_counter(11, by_difficulty(base_days));
    }
    if (war_ended_with(11) || war_ended_with(12) || war_ended_with(14)) {
        if (is_story_flag_clear(11)) {
            set_story_flag(11);
            // After a battle the message about the base waits 5 days; a sighting of the planet
            // itself brings it after 1.
            start_story_counter(12, 5);
            start_story_counter(11, by_difficulty(base_days));
        }
        if (base_fleets_gone() && story_planet_owner(11) != PIRATES) end_story(0, true);
    }
    // A winner that survived gets its next target at once instead of waiting for counter 19. The
    // existence test matters because the battle record still lists the participants afterwards.
    if (ev.flags[EV_SPACE_WAR_ENDED])
        for (int32_t id : {14, 12, 11})
            if (space_war_won_by_story_fleet(id) && fleet_exists(id)) attack_player(id);
}

// ---- 4: the virus carrier --------------------------------------------------------------------

const int carrier_short_of[4] = {1, 5, 15, 25};
// Days the carrier waits at its stopping point before the infection: 60 at difficulty 1, 10 at
// difficulty 4. Together with the distances above, this decides how much time the player has to
// catch it.
const int carrier_wait[4] = {60, 30, 20, 10};

// The test on best lets the first planet of the player in even with no buildings. Later ones must
// have strictly more, so the lowest number keeps a tie. The result is 0 when the player owns no
// planet.
int planet_with_most_buildings()
{
    int best = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == player() && (!best || BuildingUsed[p] > BuildingUsed[best])) best = p;
    return best;
}

// The carrier does not go to the planet but to a point k units short of it on the straight line. A
// fleet at (0, 0), a planet at (100, 0) and k = 5 give the point (95, 0). A fleet that starts
// closer than k is sent outwards to that distance.
void send_carrier(int p)
{
    int f = create_story_fleet(get_string_by_id(5, 41).c_str(), PIRATES, 41, 0.04f, 1, p * 65536);
    add_story_game_info(41, 0, 0, 0, 1, -1);
    if (!f) return;
    const FleetRecord& r = Flottak[f];
    const double k = by_difficulty(carrier_short_of);
    const double dx = Bolygok[p].px - r.fX, dy = Bolygok[p].py - r.fY;
    double d = std::sqrt(dx * dx + dy * dy);
    // Keeps the division below from dividing by zero. Both differences are 0 in that case, so the
    // target is the planet's own position.
    if (d == 0) d = 1.0;
    const double x = Bolygok[p].px - dx * k / d, y = Bolygok[p].py - dy * k / d;
    game_log("Moving to %d:%d from %d:%d towards %d:%d", static_cast<int>(x), static_cast<int>(y),
             static_cast<int>(r.fX), static_cast<int>(r.fY), static_cast<int>(Bolygok[p].px),
             static_cast<int>(Bolygok[p].py));
    // The order must aim at a point: story 4 recognises the carrier's arrival by the target kind
    // TARGET_POINT.
    order_fleet_move(f, MOVE_GO, TARGET_POINT, static_cast<float>(x), static_cast<float>(y));
}

// The message offers a choice: paying 7000 ends the story, other answers or silence send the
// carrier. When it has waited at its point, the planet is infected and flag 41 is set. From then
// on the flag splits the outcomes: before it, destroying the carrier prevents the outbreak; after
// it, it shortens the illness.
void story_4(bool setup)
{
    if (setup) {
        int best = planet_with_most_buildings();
        CHECK(best != 0, 343, "best");
        // Marks the planet so that later passes can find it again. It can change hands while the
        // carrier is under way, so its owner is tested anew at each step.
        st_bAddNewAzonosito(best, 41);
        post_message(41, 100);
        clear_story_flag(41);
    }
    if (answered(41, 7)) {
        pay(-7000);
        end_story(0, true);
    }
    if (answered(41, 4) || answered(41, 6) || expired(41)) {
        const int p = st_bSearch(41, 1);
        if (p && Bolygok[p].pTulaj == player())
            send_carrier(p);
        else
            end_story(0, true);
    }
    if (ev.flags[EV_FLEET_ARRIVED] && ev.ArrivedTargetKind == TARGET_POINT && ev.ArrivedFleetId == 41)
        start_story_counter(49, by_difficulty(carrier_wait));
    if (counter_stopped(49)) {
        const int p = st_bSearch(41, 1);
        if (fleet_exists(41) && p && Bolygok[p].pTulaj == player()) {
            remove_story_game_info(41);
            add_story_game_info(42, 0, 0, 0, 1, -1);
            set_fleet_wandering(41);
            // Adds to whatever is left of an earlier infection: 0 becomes 20, 5 becomes 25.
            Bolygok[p].pVirusIdo = static_cast<int16_t>(Bolygok[p].pVirusIdo + 20);
            mark_planet_virus(p);
            set_story_flag(41);
            post_message(44, 0);
        } else {
            end_story(0, true);
        }
    }
    // After the infection the carrier roams; an idle one is sent off again each day. If it has
    // disappeared in some other way, the story ends without a message.
    if (new_day() && is_story_flag_set(41)) {
        if (!fleet_exists(41))
            end_story(0, true);
        else if (is_fleet_idle(41))
            set_fleet_wandering(41);
    }
    // A lost battle alone is not enough, since part of the fleet may have survived; the fleet must
    // also be gone.
    if (ev.flags[EV_SPACE_WAR_ENDED] && space_war_lost_by_story_fleet(41) && !fleet_exists(41)) {
        if (is_story_flag_set(41)) {
            const int p = st_bSearch(41, 1);
            if (p && Bolygok[p].pVirusIdo > 0 && Bolygok[p].pTulaj == player()) {
                post_message(46, 0);
                // Shortens the illness but never lengthens it: 20 becomes 5, while 3 stays 3.
                Bolygok[p].pVirusIdo = std::min<int16_t>(Bolygok[p].pVirusIdo, 5);
            }
        } else {
            post_message(42, 0);
        }
        end_story(0, true);
    }
}

// ---- 5: the raider of empire 13, and 51 its reward ---------------------------------------------

const int raider_speed[4] = {5, 6, 7, 8};

// Drops the fractions of both coordinates before subtracting, unlike whole_distance2 further down,
// which drops the fraction of the difference. For 3.1 and 2.9 this one sees a distance of 1, the
// other 0.
int whole_distance(float ax, float ay, float bx, float by)
{
    int dx = static_cast<int>(ax) - static_cast<int>(bx), dy = static_cast<int>(ay) - static_cast<int>(by);
    return static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// The player's fleet the raider goes for: by strength class when classed (weaker first), then the
// nearest; 0 when the player has none.
int raider_target(int raider, bool classed)
{
    const FleetRecord& r = Flottak[raider];
    // The starting class 4 is worse than any real class, so the first fleet is accepted although
    // best_d starts at 0.
    int best = 0, best_class = 4, best_d = 0;
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
        int c = 1;
        // For a raider with attack 100, fleets up to 50 are class 1, up to 100 class 2 and
        // stronger ones class 3. Class outweighs distance: a weak fleet far away is chosen before
        // a strong one nearby. Unclassed, they are all 1 and distance alone decides.
        if (classed) c = Flottak[f].fAttack <= r.fAttack / 2 ? 1 : Flottak[f].fAttack <= r.fAttack ? 2 : 3;
        int d = whole_distance(r.fX, r.fY, Flottak[f].fX, Flottak[f].fY);
        if (c < best_class || (c == best_class && d < best_d)) best = f, best_class = c, best_d = d;
    }
    return best;
}

// Value 53 remembers the surrender of the hunt, so the daily step in story 5 can set the raider
// wandering again whenever it has come to rest.
void raider_gives_up()
{
    set_fleet_wandering(51);
    clear_fleet_always_visible(51);
    set_story_value(53, 1);
}

// The reward story is requested first, while story 5 is still the running one that end_story(0)
// closes.
void raider_beaten()
{
    post_message(52, 0);
    start_story(51, false);
    end_story(0, true);
}

// Each new day chooses the raider's target afresh, so it reacts to fleets lost or built since. The
// story ends with the raider beaten in space or on the ground, with special event 16 for it, or
// when a new day no longer finds the fleet.
void story_5(bool setup)
{
    if (setup || counter_stopped(59)) {
        CHECK(player_fleet_count() > 0, 455, "st_fSearch(-EN)");
        const int b = st_bSearch(-player(), 1);
        CHECK(b != 0, 458, "b");
        st_bAddNewAzonosito(b, 51);
        create_story_fleet(get_string_by_id(5, 51).c_str(), 13, 51, static_cast<float>(by_difficulty(raider_speed)),
                           1, 120);
        attack_planet_with_story_fleet(51, 51);
        post_message(51, 0);
        set_message_alias_text(1, planet_name(b));
        // Values 51 and 52 make messages 54 and 53 appear once at most; 53 marks a raider that has
        // given up.
        for (int32_t id : {51, 52, 53}) set_story_value(id, 0);
    }
    if (viewed(51)) {
        add_story_game_info(51, 0, 0, 0, 1, -1);
        set_fleet_always_visible(51);
    }
    if (new_day()) {
        const int f = st_fSearch(51, 0);
        CHECK(f != 0, 482, "f1");
        // Difficulty 1 hunts the nearest fleet, 2 weighs strength as well. From 3 on the raider
        // first tries to take planet 51 while it carries ground units and does not hold it. At 4
        // it moves to planet 51 when the player has no fleet left and no landing is planned; at
        // lower levels an empty fleet search makes it give up.
        int mode = Nehezseg <= 1 ? 1 : 2;
        if (Nehezseg >= 3) {
            if (story_planet_owner(51) == 13)
                mode = 2;
            else if (Flottak[f].fGroundUnits != 0)
                mode = 3;
        }
        if (Nehezseg >= 4 && mode != 3 && player_fleet_count() == 0) mode = 4;
        if (mode == 4) {
            move_story_fleet_to_planet(51, 51);
        } else if (mode == 3) {
            attack_planet_with_story_fleet(51, 51);
        } else if (int target = raider_target(f, mode == 2)) {
            order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(target), 0);
        } else {
            raider_gives_up();
        }
    }
    if (new_day() && st_vGet(53) != 0 && fleet_exists(51) && is_fleet_idle(51)) set_fleet_wandering(51);
    if (special(16) && ev.SpecialData[1] == 51) end_story(0, true);
    // Battles of the raider against others are ignored; the player must have been in it.
    if (war_ended_with(51) && space_war_slot_of_empire(player()) > 0) {
        if (space_war_lost_by_story_fleet(51)) {
            raise_global_morale(20);
            raider_beaten();
        } else if (st_vGet(52) == 0 && Nehezseg > 2 && st_bSearch(-player(), 1)) {
            set_story_value(52, 1);
            post_message(53, 0);
        }
    }
    // After a failed landing the raider gives up if its fleet still exists; if not, it counts as
    // beaten and the reward follows.
    if (ground_battle_finished_matches(0, 51)) {
        if (ev.GroundWin) {
            if (st_vGet(51) == 0) {
                set_story_value(51, 1);
                if (st_bSearch(-player(), 1)) post_message(54, 0);
            }
        } else if (fleet_exists(51)) {
            raider_gives_up();
        } else {
            raider_beaten();
        }
    }
}

void story_51(bool setup)
{
    // The work is done in the set-up pass, which also ends the story. The halved price is written
    // to the empire's own copy of the design, not to the story's data.
    if (!setup) return;
    if (TervTipus* t = design_record(player(), give_story_design(player(), 511, 3))) t->tAr /= 2;
    add_log_message(get_string_by_id(5, 511).c_str(), 1, 1, 0);
    end_story(0, true);
}

// ---- 6: the pirate base planet 61 --------------------------------------------------------------

void story_6(bool setup)
{
    if (setup) {
        // As story 1: a map without the planet ends only this story.
        const int b = st_bSearch(61, 1);
        CHECK(b != 0, 680, "b");
        SetBolygoTulaj(b, PIRATES, -1);
        place_story_buildings(61);
        place_story_units(61);
        make_pirate_fleet({61, 2, 4, 0}, PIRATES, 0.1f, b);
        start_story_counter(61, 250);
        start_story_counter(62, 150);
        post_message(61, 0);
        set_message_alias_text(1, planet_name(b));
        set_story_value(61, 0);
    }
    // Read after the set-up, so the first pass already sees the new owner. If the planet is not
    // found, b is 0 and pirate_base false, and the branches that use the planet's position are not
    // entered.
    const int b = st_bSearch(61, 1);
    const bool pirate_base = owner_of(b) == PIRATES;
    if (viewed(61)) {
        add_planet_info_string(61, -1);
        add_story_game_info_text(61, {planet_name(b)}, 1, -1);
        set_story_value(61, 2);
    }
    if (new_day()) {
        // The order of the conditions does the work: the planet attack is tried first, and the
        // fleet attack follows only if that failed and the player has a fleet.
        if (fleet_exists(63) && is_fleet_idle(63) && !attack_planet_with_story_fleet(63, -player()) &&
            player_fleet_count() > 0)
            attack_fleet_with_story_fleet(63, -player());
        // The helper is sent again while the pirates hold the planet and removed once they do not.
        if (fleet_exists(69) && is_fleet_idle(69)) {
            if (pirate_base)
                attack_planet_with_story_fleet(69, 61);
            else
                delete_story_fleet(69);
        }
        if (st_vGet(61) == 1 && pirate_base) {
            add_story_game_info_text(61, {planet_name(b)}, 1, -1);
            set_story_value(61, 2);
        } else if (st_vGet(61) == 2 && !pirate_base) {
            remove_story_game_info(61);
            set_story_value(61, 1);
        }
    }
    // The helper's own battle must be tested before the one with fleet id 0, which would match it
    // as well and pay the player for it. Won or lost, its battle ends the story without a reward.
    if (ground_battle_finished_matches(69, 61)) {
        if (fleet_exists(69)) delete_story_fleet(69);
        end_story(0, true);
    } else if (ground_battle_finished_matches(0, 61) && ev.GroundWin) {
        // With a helper on its way the player gets 10000 instead of 15000 and 8 points of relation
        // with empire 9 instead of 10.
        const bool helped = st_vGet(69) != 0;
        post_message(helped ? 64 : 62, 0);
        pay(helped ? 10000 : 15000);
        add_relation(player(), 9, helped ? 8 : 10);
        set_fleet_wandering(69);
        end_story(0, true);
    }
    if (counter_stopped(62) && pirate_base) {
        make_pirate_fleet({63, 1, 0, 0}, PIRATES, 0.09f, b);
        attack_planet_with_story_fleet(63, -player());
    }
    if (counter_stopped(61)) {
        if (pirate_base) {
            SendSingal(6, 2);
            post_message(63, 0);
            const int e = st_GetNearestBir(static_cast<int>(Bolygok[b].px), static_cast<int>(Bolygok[b].py));
            if (e == 0) {
                end_story(0, true);
            } else {
                // LastNearestPlanet belongs to the nearest-empire search above, so no other such
                // search may come between the two.
                make_pirate_fleet({69, 3, 6, 6}, e, 0.1f, LastNearestPlanet);
                attack_planet_with_story_fleet(69, 61);
                set_story_value(69, 1);
            }
        } else {
            // No ground battle has closed the story, yet the pirates no longer hold the planet:
            // the full reward is given as for an unaided victory.
            post_message(62, 0);
            pay(15000);
            add_relation(player(), 9, 10);
            end_story(0, true);
        }
    }
}

// ---- 19: the saboteur ----------------------------------------------------------------------

// A building of the player's (power plants in mode 1) is damaged, never destroyed; false when
// the player has none left to damage.
bool sabotage(int mode)
{
    int planet = 0, slot = 0;
    if (!search_empire_building(player(), &planet, &slot, mode) || !Buildings[planet]) return false;
    // The struck planet takes over identifier 191, which is how the message ten days later finds
    // the name. A later strike moves the identifier to its own planet.
    st_bAddNewAzonosito(planet, 191);
    SurfaceBuilding& b = Buildings[planet][slot];
    const int hp = BuildingType[std::clamp<int>(b.eTipus, 0, BUILDING_KINDS)].bHitPoints;
    // Adds 40 to 90 percent of the full hit points. With 200 hit points and a roll of 60 that is
    // 120; a second such strike would reach 240 and is held at 199 below.
    b.eDamage += hp * RANDOM_RANGE_LOGGED(5, 40, 90) / 100;
    if (b.eDamage >= hp) b.eDamage = std::max(hp - 1, 0);
    const std::string building = invention_name(BuildingType[std::clamp<int>(b.eTipus, 0, BUILDING_KINDS)].bTypeRow);
    add_log_message(format_game_text(get_string_by_id(5, 191), {building, planet_name(planet)}).c_str(), 1, 0, 0);
    return true;
}

// The caught saboteur gives away a spy of another empire.
void report_foreign_spy()
{
    const int e = pick_random_other_empire(5, 1, 0);
    if (e < 1 || e > 8) return;
    int spy = 0;
    // The loop does not stop at a match, so the used spy in the highest slot is reported. Without
    // one there is no report.
    for (int s = 1; s <= std::min(spy_slot_count[e], SPY_SLOTS); ++s)
        if (spy_table[e][s].sStatusz != 0) spy = s;
    if (spy) add_spy_report(3, StoryCaughtSpy, 0, 0, 0, 0, e, spy, 0, 0, 0, 0, 0, 0);
}

// The first strike comes at the start and is explained by a message 10 days later. That message
// starts the other clocks, so further strikes fall on days 90, 150 and 210 and the last test on
// day 310. A successful counter-intelligence test ends the story at any of these steps.
void story_19(bool setup)
{
    // Both last for this pass only. The branches just choose what happens; the strike and the
    // report are carried out at the bottom, and a caught saboteur leaves mode at 0, so the two
    // exclude each other.
    int mode = 0;
    bool caught = false;
    if (setup) {
        if (try_counter_intelligence(20)) {
            caught = true;
            end_story(0, true);
        } else {
            mode = 1;
            start_story_counter(196, 10);
        }
    }
    if (counter_stopped(196)) {
        post_message(191, 0);
        play_story_video(get_string_by_id(6, 191).c_str());
        set_message_alias_text(1, planet_name(st_bSearch(191, 1)));
        start_story_counter(191, 300);
        start_story_counter(195, 80);
        start_story_counter(197, 140);
        start_story_counter(198, 200);
    }
    if (counter_stopped(195) || counter_stopped(198) || counter_stopped(197)) {
        if (try_counter_intelligence(40)) {
            caught = true;
            end_story(0, true);
        } else {
            mode = 2;
        }
    }
    if (counter_stopped(191)) {
        if (try_counter_intelligence(40)) {
            post_message(193, 0);
            const int me = std::clamp(player(), 0, 8);
            // The caught spy's slot is checked before it indexes the table; outside the valid
            // slots the message falls back to type 1.
            set_message_type(StoryCaughtSpy >= 1 && StoryCaughtSpy <= SPY_SLOTS ? spy_table[me][StoryCaughtSpy].sFaj : 1);
        }
        end_story(0, true);
    }
    if (mode != 0 && !sabotage(mode)) {
        end_story(0, true);
        return;
    }
    if (caught) report_foreign_spy();
}

// ---- 20: steal an invention -------------------------------------------------------------

const char* empire_name(int e) { return empire_names[std::clamp(e, 0, 18)].c_str(); }

// The first living empire (1-8) the player has met; else the owner of the foreign planet nearest
// the player's, which the player then meets.
int theft_target()
{
    // An empire the player already knows is returned at once, without message 201 or a marked
    // planet. These come with the search below, where the empire is met for the first time.
    for (int e = 1; e <= 8; ++e)
        if (e != player() && BirodalomIsmeri[player()][e] && BirodalomEl[e]) return e;
    int best = 0, best_distance = 1000000;
    for (int p = 1; p <= HanyBolygo; ++p) {
        int owner = Bolygok[p].pTulaj;
        // Skips unowned planets, the player's own and those of empire 5.
        if (owner == 0 || owner == player() || owner == 5) continue;
        int d = distance_to_empire_planets(p, -1);
        if (d < best_distance) best = p, best_distance = d;
    }
    CHECK(best != 0, 2092, "b");
    st_bAddNewAzonosito(best, 201);
    add_planet_info_string(201, -1);
    const int e = Bolygok[best].pTulaj;
    FelfedezBirodalom(e);
    post_message(201, 0);
    set_message_alias_text(1, empire_name(e));
    set_message_alias_text(2, planet_name(best));
    return e;
}

bool spy_report(int mission)
{
    // Value 201 must hold the target empire before this is asked; reports about other empires do
    // not move the story on.
    const KemBeszolasTipus& r = last_spy_event;
    return ev.flags[EV_SPY] && ev.SpyEventKind == 3 && r.MiTortent == 1 && r.Sikeres && r.Kuldetes == mission &&
           r.CelBirodalom == st_vGet(201);
}

// One of the inventions the spy found that the player has not developed; 0 none.
int pick_found_invention()
{
    const KemBeszolasTipus& r = last_spy_event;
    int picked = 0, k = 0;
    for (int32_t n : {r.BeszolasParam1, r.BeszolasParam2, r.BeszolasParam3, r.BeszolasParam4, r.BeszolasParam5}) {
        if (n < 1 || n > INVENTIONS) continue;
        int state = Talalmanyok[n].rProjectAllapot[player()];
        if (state < 1 || state > 4) continue;
        // k counts the eligible inventions so far, and number k replaces the pick with a chance of
        // 1 in k: the first is always taken, the second with 1/2, the third with 1/3. Each ends up
        // equally likely without collecting them in a list first.
        if (random_range(5, 1, ++k) < 2) picked = n;
    }
    return picked;
}

// Value 202 is the phase: 1 the player has been asked to spy, 2 one report brought nothing useful,
// 3 the invention in value 203 is the goal. A second empty report ends the story in failure.
void story_20(bool setup)
{
    if (setup) {
        const int e = theft_target();
        start_story_counter(201, 20);
        set_story_value(201, e);
    }
    if (counter_stopped(201)) {
        post_message(202, 0);
        set_message_alias_text(1, empire_name(st_vGet(201)));
        set_story_value(202, 1);
    }
    // Read once before the reports are handled. The mission 8 test below uses this same copy, so a
    // change of phase made in this pass counts from the next one.
    const int phase = st_vGet(202);
    if (spy_report(4) && (phase == 1 || phase == 2)) {
        if (int n = pick_found_invention()) {
            post_message(203, 0);
            set_message_alias_text(1, invention_name(n).c_str());
            set_story_value(203, n);
            set_story_value(202, 3);
        } else if (phase == 1) {
            post_message(206, 0);
            set_story_value(202, 2);
        } else {
            post_message(207, 0);
            end_story(0, true);
        }
    }
    if (spy_report(8) && phase == 3 && last_spy_event.Cel == st_vGet(203)) {
        const int spy = last_spy_event.Kem;
        post_message(204, 0);
        set_message_type(spy >= 1 && spy <= SPY_SLOTS ? spy_table[std::clamp(player(), 0, 8)][spy].sFaj : 1);
        end_story(0, true);
        return;
    }
    const int n = st_vGet(203);
    // Value 202 is read again here. If the player develops the invention without the theft, there
    // is nothing left to steal and the story closes with a message of its own.
    if (st_vGet(202) == 3 && n >= 1 && n <= INVENTIONS && Talalmanyok[n].rProjectAllapot[player()] == STATE_DEVELOPED) {
        post_message(205, 0);
        end_story(0, true);
    }
}

// ---- 21: a turned spy --------------------------------------------------------------------

// One pass of a weighted pick: the candidate replaces the pick when the roll over the running
// total falls within its weight.
bool weighted_roll(int& total, int weight)
{
    // The total must start at 0 and grow over every candidate. With weights 10 and then 1, the
    // first is always taken (roll 1..10) and the second replaces it only on a 1 out of 1..11.
    total += weight;
    return random_range(5, 1, total) <= weight;
}

void story_21(bool setup)
{
    const int me = std::clamp(player(), 0, 8);
    if (setup) {
        int employer = 0, total = 0;
        for (int e = 1; e <= 8; ++e) {
            if (e == player() || e == 5 || !BirodalomEl[e]) continue;
            // A known empire is ten times as likely to be the employer as one the player has not
            // met.
            if (weighted_roll(total, BirodalomIsmeri[player()][e] ? 10 : 1)) employer = e;
        }
        CHECK(employer != 0, 2173, "bb");
        int slot = 0;
        // The second pick needs a fresh running total; carried over, the first spies would be too
        // unlikely and perhaps none chosen.
        total = 0;
        for (int s = 1; s <= std::min(spy_slot_count[me], SPY_SLOTS); ++s) {
            const KemTipus& k = spy_table[me][s];
            if (k.sStatusz == 0) continue;
            if (k.sKinekKettosKem != 0) {
                // Already a double agent: the same master keeps it.
                slot = s;
                employer = k.sKinekKettosKem;
                break;
            }
            if (weighted_roll(total, k.sStatusz == 1 ? 10 : 1)) slot = s;
        }
        CHECK(slot != 0, 2188, "sb");
        spy_table[me][slot].sKinekKettosKem = static_cast<uint8_t>(employer);
        set_story_value(211, slot);
        post_message(211, 0);
        start_story_counter(211, 360);
    }
    // Slot 0 means that no spy has been recorded; the tests below leave the table alone in that
    // case.
    const int slot = std::clamp(st_vGet(211), 0, SPY_SLOTS);
    if (counter_stopped(211)) {
        post_message(213, 0);
        raise_global_morale(-4);
        end_story(0, true);
    }
    const KemBeszolasTipus& r = last_spy_event;
    if (ev.flags[EV_SPY] && ev.SpyEventKind == 3 && r.MiTortent == 1 && r.MitSzolBe == 1 && slot != 0 &&
        r.Kem == slot) {
        post_message(214, 0);
        end_story(0, true);
    } else if (new_day() && slot != 0 && spy_table[me][slot].sStatusz == 0 && is_story_active(21, false)) {
        // The spy's slot has become empty. The test for the active story keeps this message away
        // in a pass where counter 211 has just ended the story.
        post_message(215, 0);
        end_story(0, true);
    }
}

// ---- 22: reach the nearest candidate planet --------------------------------------------------

void story_22(bool setup)
{
    if (setup) {
        CHECK(st_fSearch(-player(), 1) != 0, 2259, "st_fSearch(-EN, TEST)");
        // Value 500 is the number of candidates, whose planets carry the identifiers from 500 on:
        // 3 candidates are 500, 501 and 502. The chosen position plus one is the number of the
        // text in string group 29.
        const int candidates = st_vGet(500);
        CHECK(candidates != 0, 2260, "m");
        int best = 0, best_choice = 0, best_distance = 1000000;
        for (int c = 0; c < candidates; ++c) {
            int p = st_bSearch(500 + c, 1);
            CHECK(p != 0, 2264, "b");
            // Candidates with a nonzero entry for the player are passed over. If that leaves none,
            // the check after the loop ends the story.
            if (Bolygok[p].pFelderites[player()] != 0) continue;
            int d = distance_to_empire_planets(p, -1);
            if (d < best_distance) best = p, best_choice = c, best_distance = d;
        }
        CHECK(best != 0, 2273, "best");
        st_bAddNewAzonosito(best, 221);
        // Campaign 2 has its own wording for this message and for the one on success.
        post_message(CAMP == 2 ? 9221 : 221, 0);
        set_message_alias_text(1, get_string_by_id(29, best_choice + 1).c_str());
    }
    const int p = st_bSearch(221, 1);
    if (!p) return;
    bool colonised = special(10) && ev.SpecialData[2] == p;
    // Either a colony founded there by the player or the arrival of one of the player's fleets
    // will do.
    bool reached = (colonised && ev.SpecialData[1] == player()) ||
                   (ev.flags[EV_FLEET_ARRIVED] && ev.ArrivedTargetKind == TARGET_PLANET && ev.ArrivedTarget == p &&
                    fleet_in_use(ev.ArrivedFleet) && Flottak[ev.ArrivedFleet].fTulaj == player());
    if (reached) {
        // A fleet may arrive at a planet that another empire has taken: the story then ends
        // without message or money.
        if (Bolygok[p].pTulaj == 0 || Bolygok[p].pTulaj == player()) {
            post_message(CAMP == 2 ? 9223 : 223, 0);
            pay(20000);
            set_message_alias_text(1, Bolygok[p].pNev);
        }
        end_story(0, true);
    } else if (colonised) {
        // Another empire founded its colony there first.
        end_story(0, true);
    }
}

// ---- 7: the troop order ---------------------------------------------------------------------

constexpr int TROOP_PRICE = 15000;
const int troop_days[4] = {1000, 780, 630, 500};

// The player's known planet that produces and holds the most; the first keeps a tie.
int busiest_planet()
{
    int best = 0, best_score = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || Bolygok[p].pFelderites[player()] < 0) continue;
        int score = Bolygok[p].pTermelesKapacitas1 + BuildingUsed[p];
        if (!best || score > best_score) best = p, best_score = score;
    }
    return best;
}

// Units of base 19 standing on the planet itself (a fleet at the planet is no delivery).
bool is_delivered_unit(const UnitEntry& u, int planet)
{
    if (u.kTerv == ENTRY_FREE || u.place != -planet) return false;
    // A unit's design number counts within its owner's designs, so the owner of the place has to
    // be found before the record can be read.
    const TervTipus* t = design_record(place_owner(u.place), u.kTerv);
    return t && t->tTipus == 2 && t->tAlap == 19;
}

void take_delivered_units(int planet, int wanted)
{
    for (int i = 1; i <= TankokCount && wanted > 0; ++i) {
        // A copy, because TankDelete changes the table. To take 4 from stacks of 3 and 5, the loop
        // removes 3 from the first and 1 from the second.
        const UnitEntry u = Tankok[i];
        if (!is_delivered_unit(u, planet)) continue;
        int n = std::min(wanted, u.count);
        TankDelete(u.place, u.kTerv, n);
        wanted -= n;
    }
}

// Two offers in a row. The first asks for 4 units at 15000 each, 60000 in all, on the busiest
// planet; flag 71 is set while the delivery is awaited. A completed delivery may bring the second
// offer, message 73, whose acceptance switches the build discount on for 360 days.
void story_7(bool setup)
{
    if (setup) {
        start_story_counter(71, 20);
        post_message(71, 0);
        clear_story_flag(71);
    }
    if (counter_stopped(71)) {
        int p = busiest_planet();
        CHECK(p != 0, 858, "max_b");
        st_bAddNewAzonosito(p, 73);
        set_story_value(71, 4);
        post_message(72, 150);
        set_message_alias_number(1, st_vGet(71));
        set_message_alias_number(2, TROOP_PRICE * st_vGet(71));
        set_message_alias_text(3, planet_name(p));
        set_message_alias_number(4, by_difficulty(troop_days));
    }
    if (answered(72, 2)) {
        start_story_counter(72, by_difficulty(troop_days));
        set_story_flag(71);
    }
    if (answered(72, 3) || expired(72)) end_story(0, true);
    if (new_day() && is_story_flag_set(71)) {
        const int p = st_bSearch(73, 1);
        // The info line contains the days left, so it is taken away and written again each day.
        remove_story_game_info(71);
        add_story_game_info_text(71, {planet_name(p), story_counter_days_left(72)}, 1, -1);
        int held = 0;
        for (int i = 1; i <= TankokCount; ++i)
            if (p && is_delivered_unit(Tankok[i], p)) held += Tankok[i].count;
        story_log("Tankok szama: %d, kell: %d", held, st_vGet(71));
        if (p && held >= st_vGet(71)) {
            take_delivered_units(p, st_vGet(71));
            // Without this, counter 72 would run out later and report a failed order during the
            // second offer.
            stop_story_counter(72);
            pay(TROOP_PRICE * st_vGet(71));
            if (pick_planet_between_distances(80, 0))
                post_message(73, 0);
            else
                end_story(0, true);
            clear_story_flag(71);
            remove_story_game_info(71);
        }
    }
    if (answered(73, 2)) {
        add_story_game_info(73, 0, 0, 0, 1, -1);
        start_story_counter(73, 360);
        StoryAdat.DestroyerBuildFlag = 1;
    }
    if (answered(73, 3)) end_story(0, true);
    if (counter_stopped(72)) {
        post_message(74, 0);
        end_story(0, true);
    }
    if (counter_stopped(73)) {
        // Must go back to 0 here, or the discount would outlast the story.
        StoryAdat.DestroyerBuildFlag = 0;
        end_story(0, true);
    }
}

// ---- 8: a design on the market ------------------------------------------------------------

bool story_design_on_market()
{
    for (int i = 0; i < trade_market.count; ++i)
        if (trade_market.offers[i].tTipus > 0 && trade_market.offers[i].tStoryId == 81) return true;
    return false;
}

void story_8(bool setup)
{
    if (setup) {
        post_message(81, 0);
        // The count, the date and the price are set before the record is copied to the market,
        // since the offer is a copy and does not follow later changes.
        TervTipus* t = design_record(player(), give_story_design(player(), 81, 3));
        CHECK(t != nullptr, __LINE__, "t");
        t->tKamuDarab = 3;
        t->tKamuBeadasiEv = game_year;
        t->tKamuBeadasiHonap = game_month;
        t->tKamuBeadasiNap = game_day;
        t->tAr /= 3;
        // A full market takes no more offers: the story then ends on its first day.
        if (trade_market.count < MARKET_SLOTS)
            trade_market.offers[trade_market.count++] = *t;
        else
            story_error("The market is full: no offer of story design 81");
        set_story_value(89, 0);
    }
    if (viewed(81)) add_story_game_info(81, 0, 0, 0, 1, -1);
    if (new_day() && !story_design_on_market()) {
        post_message(82, 0);
        end_story(0, true);
    }
    // Value 89 makes the thanks appear once, although the player may buy more than one of the
    // units.
    if (special(19) && ev.SpecialData[1] == player() && st_vGet(89) == 0) {
        const TervTipus* bought = design_record(player(), ev.SpecialData[2]);
        if (bought && bought->tStoryId == 81) {
            post_message(83, 0);
            set_story_value(89, 1);
        }
    }
}

// ---- 9: the trade agreement ---------------------------------------------------------------

void offer_trade(int message)
{
    post_message(message, 120);
    set_message_alias_text(1, empire_names[std::clamp(st_vGet(92), 0, 18)].c_str());
    set_message_alias_number(2, st_vGet(91));
}

// Value 91 holds the price and 92 the partner, so both survive between passes and both offers show
// the same terms. Putting off message 91 brings it back after 300 days as message 92, where the
// same answer 3 is final.
void story_9(bool setup)
{
    if (setup) {
        int e = pick_random_known_other_empire(0, 0, 0);
        CHECK(!Viszony[player()][e].vTradeAgreement, 1142, "!Viszony[EN][bir].vTradeAgreement");
        set_story_value(91, 1000);
        set_story_value(92, e);
        offer_trade(91);
    }
    const int e = st_vGet(92);
    if (counter_stopped(91)) {
        // The partner may have been wiped out during the 300 days.
        CHECK(e >= 1 && e <= 18 && BirodalomEl[e], 1151, "BirodalomEl[st_vGet (92)]");
        offer_trade(92);
    }
    if (answered(91, 2) || answered(92, 2)) {
        pay(-st_vGet(91));
        // The agreement is stored once for each direction, and both entries must be set together.
        Viszony[player()][e].vTradeAgreement = 1;
        Viszony[e][player()].vTradeAgreement = 1;
        if (int p = st_bSearch(-e, 1)) build_on_planet_checked(p, 48, true, 0, -1, -1);
        add_relation(player(), e, 20);
        end_story(0, true);
    }
    if (answered(91, 3)) start_story_counter(91, 300);
    if (answered(91, 4) || answered(92, 3) || answered(92, 4) || expired(91) || expired(92)) end_story(0, true);
}

// ---- 10: grow the new colony --------------------------------------------------------------

const int offer_days[4] = {2000, 1600, 1200, 1000};
// 36 months of 30 days, the month length that the info line also uses.
constexpr int GROW_DAYS = 1080;
const int grow_thousands[4] = {5, 7, 8, 10};

void show_colony_time(int p)
{
    // The three lines replace each other, so they are all removed before at most one is added.
    for (int32_t id : {101, 102, 105}) remove_story_game_info(id);
    if (!p) return;
    if (!pick_random_building_on_planet(p, 1)) {
        add_story_game_info_text(105, {planet_name(p)}, 1, -1);
        return;
    }
    int d = story_counter_days_left(101);
    // Rounds up to whole months: 31 and 60 days both show 2, 61 shows 3. From 30 days down the
    // line counts days, and on the last day none is shown.
    if (d > 30)
        add_story_game_info_text(101, {(d + 29) / 30, planet_name(p)}, 1, -1);
    else if (d > 1)
        add_story_game_info_text(102, {d, planet_name(p)}, 1, -1);
}

// Value 101 says that the colony exists, 102 that its message has been viewed and 103 that the
// opening message has. Until the colony is founded counter 109 limits the wait; then counter 101
// takes over with the time for growth.
void story_10(bool setup)
{
    if (setup) {
        if (BirodalomHanyBolygo[player()] >= 3) {
            end_story(0, true);
            return;
        }
        start_story_counter(109, by_difficulty(offer_days));
        set_story_value(101, 0);
        set_story_value(102, 0);
        post_message(111, 0);
        set_story_value(103, 0);
    }
    if (viewed(111)) set_story_value(103, 1);
    if (counter_stopped(109)) {
        post_message(113, 0);
        end_story(0, true);
    }
    if (special(10) && ev.SpecialData[1] == player() && st_vGet(101) == 0) {
        stop_story_counter(109);
        st_bAddNewAzonosito(ev.SpecialData[2], 101);
        start_story_counter(101, GROW_DAYS);
        post_message(101, 0);
        set_message_alias_text(1, planet_name(ev.SpecialData[2]));
        set_message_alias_number(2, by_difficulty(grow_thousands));
        add_planet_info_string(101, -1);
        set_story_value(101, 1);
        remove_story_game_info(103);
    }
    if (viewed(101)) set_story_value(102, 1);
    // Stays 0 until the colony is founded, so an identifier left on some planet earlier is not
    // taken for it.
    const int p = st_vGet(101) != 0 ? st_bSearch(101, 1) : 0;
    if (viewed(101) || (new_day() && st_vGet(102) != 0)) show_colony_time(p);
    // On the pass where the time runs out, the population is still tested first: a colony that is
    // large enough by then earns the reward.
    const bool grown_out = counter_stopped(101);
    if (p && ((new_day() && story_counter_days_left(101) > 0) || grown_out)) {
        if (Bolygok[p].pLakossag >= by_difficulty(grow_thousands) * 1000) {
            // Each full 90 days left adds 5000 to the basic 20000. With 500 days left that is 5 *
            // 5000 + 20000 = 45000, shown in the message as 45.
            int reward = story_counter_days_left(101) / 90 * 5000 + 20000;
            post_message(102, 0);
            pay(reward);
            set_message_alias_number(1, reward / 1000);
            end_story(0, true);
        } else if (grown_out) {
            post_message(104, 0);
            end_story(0, true);
        }
    }
    // The steps above may have ended the story in this same pass; the info lines must not be put
    // back after that.
    if (!new_day() || !is_story_active(10, false)) return;
    if (st_vGet(101) != 0 && (!p || Bolygok[p].pTulaj != player())) {
        // A message not yet viewed would speak of a colony that is already lost, so it is
        // withdrawn.
        if (st_vGet(102) == 0) remove_story_message(101);
        end_story(0, true);
    } else if (st_vGet(103) != 0) {
        if (st_vGet(101) != 0) {
            remove_story_game_info(103);
            remove_story_game_info(104);
        } else {
            bool ship = empire_has_colony_ship(player());
            remove_story_game_info(ship ? 103 : 104);
            add_story_game_info(ship ? 104 : 103, 0, 0, 0, 1, -1);
        }
    }
}

// ---- 11: found a colony in time ----------------------------------------------------------

void story_11(bool setup)
{
    // Story 10 posts message 111 too and reacts to its viewing, so a change to this message
    // concerns both stories.
    if (setup) post_message(111, 90);
    if (viewed(111)) {
        start_story_counter(111, 920);
        // Colonies count from the viewing on; one founded before that earns nothing here.
        set_story_value(111, 1);
    }
    if (expired(111)) end_story(0, true);
    if (special(10) && ev.SpecialData[1] == player() && st_vGet(111) != 0) {
        post_message(112, 0);
        raise_global_morale(30);
        end_story(0, true);
    }
    if (counter_stopped(111)) {
        post_message(113, 0);
        end_story(0, true);
    }
}

// ---- 12: a cheap invention ---------------------------------------------------------------

// The invention table's ordering key (the byte before the prerequisites); 0 counts as 20.
int invention_order_key(int n)
{
    int key = Talalmanyok[n].prerequisites[0];
    return key == 0 ? 20 : key;
}

bool prerequisites_developed(int n)
{
    for (int k = 1; k <= 3; ++k) {
        int pre = Talalmanyok[n].prerequisites[k];
        if (pre != 0 && Talalmanyok[pre].rProjectAllapot[player()] != STATE_DEVELOPED) return false;
    }
    return true;
}

void choose_cheap_invention()
{
    int best = 0;
    for (int n = 1; n <= INVENTIONS; ++n) {
        int state = Talalmanyok[n].rProjectAllapot[player()];
        if (state < 1 || state > 3 || !prerequisites_developed(n)) continue;
        // The lowest ordering key wins, and the lowest invention number keeps a tie.
        if (!best || invention_order_key(n) < invention_order_key(best)) best = n;
    }
    if (!best) {
        end_story(0, true);
        return;
    }
    set_story_value(121, best);
    post_message(121, 0);
    set_message_alias_text(1, invention_name(best).c_str());
    // A third of everything, so the share already done stays the same.
    InventionRecord& inv = Talalmanyok[best];
    // Cost and time are single values in the table, not kept per empire; the progress is the
    // player's own. With 90 of 300 done, the player stands at 30 of 100 afterwards.
    inv.money_cost /= 3;
    inv.research_time /= 3;
    inv.rKutatasAktIdo[player()] /= 3;
}

void story_12(bool setup)
{
    const bool developed = special(13) && ev.SpecialData[1] == player();
    if (setup) {
        set_story_value(121, 0);
        // While the player is developing something, the choice waits for that to finish or for 180
        // days, whichever comes first. Value 129 marks the wait and is cleared below, so the
        // choice is made once.
        if (ResearchAktFejlesztett[player()] != 0) {
            set_story_value(129, 1);
            start_story_counter(129, 180);
        } else {
            choose_cheap_invention();
        }
    }
    if ((counter_stopped(129) || developed) && st_vGet(129) != 0) {
        set_story_value(129, 0);
        choose_cheap_invention();
    }
    if (developed && st_vGet(121) != 0 && ev.SpecialData[2] == st_vGet(121)) {
        post_message(122, 0);
        end_story(0, true);
    }
    if (new_day() && st_vGet(121) != 0 &&
        Talalmanyok[st_vGet(121)].rProjectAllapot[player()] == STATE_DEVELOPED)
        end_story(0, true);
}

// ---- 23: the elusive fleet and its escort --------------------------------------------------

const int elusive_speed[4] = {6, 7, 7, 8};

// Squared distance of the whole-number coordinate differences.
int whole_distance2(float ax, float ay, float bx, float by)
{
    int dx = static_cast<int>(ax - bx), dy = static_cast<int>(ay - by);
    return dx * dx + dy * dy;
}

// Off, away from (x, y), 30 units on at an angle turned by up to 50 degrees.
void flee_from(int fleet, float x, float y)
{
    const FleetRecord& f = Flottak[fleet];
    double dx = f.fX - x, dy = f.fY - y;
    double len = std::sqrt(dx * dx + dy * dy);
    // A fleet on top of its pursuer has no direction to flee in. The made-up values give a ratio
    // of 0.5, an angle of about 60 degrees, and prevent a division by zero.
    if (len < 0.1) dx = 0.05, len = 0.1;
    dx = std::clamp(dx, -len, len);
    // The arc cosine, written with the arc sine. It covers only the half circle from 0 to 180
    // degrees, so a negative dy is mirrored into the other half on the next line. With the pursuer
    // 10 units to the left and no turn, the target lies 10 + 30 = 40 units to the right.
    double a = 1.5707963267948966 - det_asin(dx / len);
    if (dy < 0) a = 6.283 - a;
    a += RANDOM_RANGE_LOGGED(5, -50, 50) * 3.1415 / 180;
    order_fleet_move(fleet, MOVE_GO, TARGET_POINT, static_cast<float>(f.fX + dx + 30 * det_cos(a)),
                     static_cast<float>(f.fY + dy + 30 * det_sin(a)));
}

void roam(int fleet)
{
    const FleetRecord& f = Flottak[fleet];
    int planet = 0, planet_d = 1000000, chaser = 0, chaser_d = 1000000;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || !planet_known(p)) continue;
        int d = whole_distance2(f.fX, f.fY, Bolygok[p].px, Bolygok[p].py);
        if (d < planet_d) planet = p, planet_d = d;
    }
    for (int e = 1; e <= FleetCount; ++e) {
        if (!fleet_in_use(e) || Flottak[e].fTulaj != player()) continue;
        int d = whole_distance2(f.fX, f.fY, Flottak[e].fX, Flottak[e].fY);
        if (d < chaser_d) chaser = e, chaser_d = d;
    }
    CHECK(planet != 0, 2344, "bbest");
    // The distances are squared: 144 stands for 12 units and 100 for 10. A player's fleet within
    // 12 units is fled from first; otherwise the fleet approaches the nearest known planet and
    // turns away once it is closer than 10.
    if (chaser && chaser_d <= 144)
        flee_from(fleet, Flottak[chaser].fX, Flottak[chaser].fY);
    else if (planet_d >= 100)
        order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0);
    else
        flee_from(fleet, Bolygok[planet].px, Bolygok[planet].py);
}

bool war_ended_without(int32_t id)
{
    // The fleet took part and can no longer be found, so it was destroyed and not merely beaten.
    return ev.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(id) > 0 && !st_fSearch(id, 1);
}

// Value 232 is 1 while the fleet dodges about day by day, and value 231 is 1 once an escort has
// been sent. The escort's arrival or its destruction switches from dodging to plain wandering. A
// late victory, after the escort was sent, pays 14000 instead of 25000.
void story_23(bool setup)
{
    if (setup) {
        int f = create_story_fleet(get_string_by_id(5, 231).c_str(), 9, 231,
                                   static_cast<float>(by_difficulty(elusive_speed)), 1, 0);
        add_units_to_story_fleet(231, 3, 2);
        post_message(231, 0);
        // Gives the player 200 days at difficulty 1 and 320 at difficulty 4 before the escort is
        // sent.
        start_story_counter(231, std::clamp(Nehezseg, 1, 4) * 40 + 160);
        if (f) order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(StoryFleetPlacement.planet), 0);
        set_story_value(232, 1);
    }
    if (new_day() && st_vGet(232) != 0) {
        int f = st_fSearch(231, 0);
        CHECK(f != 0, 2334, "ft");
        roam(f);
    }
    if (counter_stopped(231)) {
        int f = st_fSearch(231, 0);
        CHECK(f != 0, 2402, "f");
        int escort = create_story_fleet(get_string_by_id(5, 232).c_str(), 9, 232, 0, 2, st_bSearch(-player(), 0));
        add_units_to_story_fleet(232, 3, 3);
        add_units_to_story_fleet(232, 2, 5);
        if (escort) order_fleet_move(escort, MOVE_GO, TARGET_FLEET, static_cast<float>(f), 0);
        set_story_value(231, 1);
    }
    if (fleet_arrived_at_fleet_matches(232, 231)) {
        // From here on both fleets answer to 231 and a search for 232 finds nothing. The story's
        // victory therefore needs both of them destroyed.
        if (int escort = st_fSearch(232, 1)) Flottak[escort].fAzonosito = 231;
        int f = st_fSearch(231, 0);
        CHECK(f != 0, 2422, "f");
        Flottak[f].fAbszolutSebesseg = 0;
        std::snprintf(Flottak[f].fNev, sizeof Flottak[f].fNev, "%s", get_string_by_id(5, 231).c_str());
        post_message(232, 0);
        set_fleet_wandering(231);
        set_story_value(232, 0);
    }
    if (war_ended_without(232)) {
        post_message(236, 0);
        set_fleet_wandering(231);
        set_story_value(232, 0);
    }
    if (war_ended_without(231)) {
        bool escorted = st_vGet(231) != 0;
        post_message(escorted ? 233 : 234, 0);
        pay(escorted ? 14000 : 25000);
        end_story(0, true);
    }
    if (special(16) && ev.SpecialData[1] == 231) {
        post_message(235, 0);
        end_story(0, true);
    }
}

// ---- 24: the stranded friendly ship -------------------------------------------------------

void story_24(bool setup)
{
    if (setup) start_story_counter(241, 10);
    if (counter_stopped(241)) {
        // The search also fills in the distance. If no convoy is visible within 80 units, counter
        // 241 is started again and the search is repeated ten days later.
        int distance = 0, f = nearest_visible_convoy(distance);
        if (f && distance < 80) {
            hold_convoy(f, 241);
            post_message(241, 0);
            set_message_alias_text(1, Flottak[f].fNev);
            start_story_counter(242, 400);
        } else {
            start_story_counter(241, 10);
        }
    }
    const bool helped = fleet_arrived_at_fleet_matches(0, 241) && fleet_in_use(ev.ArrivedFleet) &&
                        Flottak[ev.ArrivedFleet].fTulaj == player();
    const bool lost = counter_stopped(242);
    if (!helped && !lost) return;
    // The convoy is released in both outcomes, rescue and timeout, before its name is used. If it
    // no longer exists, the check ends the story without a message.
    int f = release_convoy(241, 0);
    CHECK(f != 0, 2514, "f");
    if (helped) {
        order_fleet_move(ev.ArrivedFleet, 0, 0, 0, 0);
        // Otherwise the 400-day limit would still be running for a convoy that has been helped.
        stop_story_counter(242);
        post_message(242, 0);
        pay(4000);
    } else {
        post_message(243, 0);
    }
    set_message_alias_text(1, Flottak[f].fNev);
    end_story(0, true);
}

} // namespace

// The blocks run in this order within a pass, and each body only while its story is active. The
// number must be that of the function beside it, because the bodies end themselves as the running
// story.
const StoryBlockTable opening_blocks = {
    {1, story_1},   {4, story_4},   {5, story_5},   {51, story_51}, {6, story_6},
    {7, story_7},   {8, story_8},   {9, story_9},   {10, story_10}, {11, story_11},
    {12, story_12}, {19, story_19}, {20, story_20}, {21, story_21},
    {22, story_22}, {23, story_23}, {24, story_24},
};

void run_opening_stories()
{
    // A test's own table stands in for the file's (its story numbers are the file's own).
    if (!story_scripts[SCRIPT_OPENING].empty()) return run_story_blocks(story_scripts[SCRIPT_OPENING]);
    run_story_blocks(opening_blocks);
}
