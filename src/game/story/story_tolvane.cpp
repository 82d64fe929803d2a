// The Tolvane series: events around the Traders' convoys (empire 9), the three ways to the upgrade
// trader of master story 404, and events on the player's planets and research. Single player
// only; they act for the story empire.
#include "story/story_modes.h"
#include "story/story_script.h"
#include "story/story_world.h"

#include "audio/mpeg.h"
#include "empire/spy.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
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
#include "spacebattle/spacewar.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace storyscript;

// A reference, not a copy: the helpers below read the event as it stands at the moment of the
// call.
const StoryEventData& ev = StoryEventFlags;
// The flag is tested as well as the number, since MessageId means something here only together
// with its event.
bool viewed(int message) { return ev.flags[EV_MESSAGE_VIEWED] && ev.MessageId == message; }
bool war_ended() { return ev.flags[EV_SPACE_WAR_ENDED] != 0; }
// Positive: the player receives; negative: the player pays.
void money(int amount) { CHANGE_MONEY_LOGGED(player(), -1, amount); }
// Ends the story with the finished record set. Many steps write "return finish()" so that nothing
// after it runs for a story that has ended.
void finish() { end_story(0, true); }
// Ended without the finished record: the story may come again.
void drop() { end_story(0, false); }
// Texts come from string group 5; the video name in story 311 is read from group 6.
std::string text(int id) { return get_string_by_id(5, id); }
// Campaign 3 tells the same events in its own words.
int variant(int id) { return CAMP == 3 ? id + 1000 : id; }
// Reports a failed condition under this file's tag. The text names the tested value in the report,
// and the code after a CHECK uses that value as an index without testing it again.
#define CHECK(condition, line, text)                                                                                   \
    if (!(condition)) story_check_failed("st_tolvane", line, text)

// ---- the convoys ---------------------------------------------------------------------------

bool is_convoy_id(int id) { return id >= 10000 && id <= 11000; }
// A convoy is known by its owner and by a story number from 10000 to 11000, both ends included. A
// story that gives a convoy its own number, such as 3011 or 3041, therefore takes it out of later
// draws.
bool is_convoy(int f) { return fleet_in_use(f) && Flottak[f].fTulaj == 9 && is_convoy_id(Flottak[f].fAzonosito); }

// Up to 100 draws among the Traders' fleets for a convoy; 0 none.
int draw_convoy()
{
    // A negative number searches by owner, here empire 9. Fleets that are not convoys use up a
    // draw too.
    for (int i = 0; i < 100; ++i)
        if (int f = st_fSearch(-9, 1); is_convoy(f)) return f;
    // 0 says that no draw hit a convoy, which is not proof that none exists. Callers treat both
    // cases alike and end the story.
    return 0;
}

// Looks through the participants of the space war, so it is useful only while handling an event of
// such a war.
bool empire_took_part(int empire)
{
    for (int i = 0; i < SpaceWarParticipantCount; ++i)
        if (SpaceWarParticipants[i].birodalom == empire) return true;
    return false;
}
// The test for 0 matters because callers pass story values, and a value not yet set reads as 0.
bool story_fleet_lost_war(int32_t id) { return id != 0 && war_ended() && space_war_lost_by_story_fleet(id); }
// True if the fleet took part at all, whether it won or lost; story_fleet_lost_war asks for the
// defeat.
bool story_fleet_in_war(int32_t id) { return id != 0 && war_ended() && space_war_slot_of_story_fleet(id) > 0; }

// ---- 301: a convoy turns on the player who killed another ------------------------------------

void hunt_301()
{
    // The counter is started first, so the hunt aims anew every 10 for as long as the fleet
    // exists. A target that moved away or was destroyed is replaced on the next round.
    start_story_counter(3011, 10);
    // Finds the fleet by the number story_301 gave it; if it is gone, the story is over.
    const int f = st_fSearch(3011, 1);
    if (!f) return finish();
    // Takes the player's fleet nearest to the hunter. If the player has none, the hunter is sent
    // wandering and the story ends.
    if (int target = st_fGetNearest(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY), player())) {
        order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(target), 0);
    } else {
        set_fleet_wandering(3011);
        finish();
    }
}

void story_301(bool)
{
    // Value 3011 is 0 until a hunter has been chosen, so later wars do not choose a second one.
    // Both the player and the Traders must have fought.
    if (war_ended() && st_vGet(3011) == 0 && empire_took_part(player()) && empire_took_part(9)) {
        const BattleFleetEntry* dead = nullptr;
        for (int i = 0; i < SpaceWarParticipantCount && !dead; ++i)
            if (is_convoy_id(SpaceWarParticipants[i].story_id)) dead = &SpaceWarParticipants[i];
        // A war without a convoy is no reason to end: the story stays and waits for the next one.
        if (!dead) return;
        story_log("Died: %d", dead->fleet);
        int chosen = 0, best = 0;
        // Keeps the nearest convoy farther than 60 from the planets, so the hunter does not appear
        // on top of them. With drawn distances 90, 50 and 75, the 50 is refused and 75 wins over
        // 90. The first convoy is left out by its fleet number.
        for (int i = 0; i < 100; ++i) {
            const int f = st_fSearch(-9, 1);
            if (!is_convoy(f) || f == dead->fleet) continue;
            const int d = fleet_distance_to_empire_planets(f, -1);
            if (d > 60 && (!chosen || d < best)) chosen = f, best = d;
        }
        if (!chosen) return finish();
        set_story_value(3011, 1);
        FleetRecord& r = Flottak[chosen];
        post(variant(3011));
        set_message_alias_text(1, r.fNev);
        // The buffer is filled with zeros before the copy, so the name is terminated even if its
        // field is full. This holds as long as the field is shorter than 25 bytes.
        char dead_name[25] = {};
        std::memcpy(dead_name, dead->name, sizeof dead->name);
        set_message_alias_text(2, dead_name);
        // The hunter is no longer marked friendly, its name is shown, and the next line takes away
        // its hiding, so the player can see it coming.
        r.display_flags = static_cast<uint8_t>((r.display_flags & ~fBarat) | fNeveLatszik);
        r.flags &= static_cast<uint8_t>(~fHidden);
        // The new number lets hunt_301 find the fleet again and puts it outside the convoy range.
        r.fAzonosito = 3011;
        fill_story_fleet_from_templates(chosen, 3011);
        return hunt_301();
    }
    // A war with the hunter also calls the hunt: if it survived it gets a new target at once, and
    // if it was destroyed the story ends.
    if (counter_stopped(3011) || story_fleet_in_war(3011)) hunt_301();
}

// ---- 302 and 304: a reward for a convoy's defeat ---------------------------------------------

void story_302(bool setup)
{
    if (setup) {
        // 302 and 304 both reward a convoy's defeat, so 302 steps back while 304 is active and may
        // come again later.
        if (is_story_active(304, false)) return drop();
        const int f = draw_convoy();
        if (!f) return finish();
        post(variant(3021));
        set_message_alias_text(1, Flottak[f].fNev);
        Flottak[f].display_flags |= fNeveLatszik;
        // Remembers the convoy's own number instead of giving it a new one, so this fleet can
        // still be drawn by other stories.
        set_story_value(3021, Flottak[f].fAzonosito);
    }
    if (story_fleet_lost_war(st_vGet(3021))) {
        // The defeated fleet may still exist under its number; what is left of it is removed
        // before the reward is considered.
        if (int f = st_fSearch(st_vGet(3021), 1)) remove_fleet_units(f);
        // If others beat the convoy without the player, the story ends with no message and no
        // money.
        if (!empire_took_part(player())) return finish();
        post(variant(3022));
    }
    // The reward is paid when the message is viewed, not when the war ends. Both numbers are
    // tested because variant() turns 3022 into 4022 in campaign 3.
    if (viewed(3022) || viewed(4022)) {
        money(24000);
        finish();
    }
}

void story_304(bool setup)
{
    if (setup) {
        if (is_story_active(305, false)) return drop();
        const int f = draw_convoy();
        if (!f) return finish();
        post(variant(3041));
        set_message_alias_text(1, Flottak[f].fNev);
        Flottak[f].display_flags |= fNeveLatszik;
        // Unlike 302, this renumbers the convoy, and the defeat is then recognised by the fixed
        // number 3041.
        Flottak[f].fAzonosito = 3041;
    }
    if (story_fleet_lost_war(3041)) {
        if (empire_took_part(player())) {
            post(variant(3042));
            // Paid at once with the message. Without the player in the war the story just ends.
            money(36000);
        }
        finish();
    }
}

// ---- 303: a convoy stopped near the player waits for help --------------------------------------

void story_303(bool setup)
{
    if (setup) start_story_counter(3031, 10);
    if (counter_stopped(3031)) {
        int distance = 0;
        // The distance is filled in by the call and is read only if a convoy was found. With none
        // closer than 80, the counter tries again after 10.
        const int f = nearest_visible_convoy(distance);
        if (f && distance < 80) {
            // Holding the convoy under 3031 lets the arrival test and release_convoy below find it
            // by that number.
            hold_convoy(f, 3031);
            post(3031);
            set_message_alias_text(1, Flottak[f].fNev);
            start_story_counter(3032, 240);
        } else {
            start_story_counter(3031, 10);
        }
    }
    // The arrival must be at the held convoy and by a fleet of the player; the fleet is tested for
    // use before its record is read.
    const bool reached = fleet_arrived_at_fleet_matches(0, 3031) && fleet_in_use(ev.ArrivedFleet) &&
                         Flottak[ev.ArrivedFleet].fTulaj == player();
    const bool waited = counter_stopped(3032);
    if (!reached && !waited) return;
    // A convoy destroyed while it waited leaves nothing to send on.
    if (!release_convoy(3031, 1)) return finish();
    // If the time ran out and help arrived in the same call, the timeout wins and nothing is paid.
    if (waited) {
        post(3032);
    } else {
        // Stops the waiting counter so that it cannot fire after the help has come.
        stop_story_counter(3032);
        money(10000);
        post(3033);
    }
    finish();
}

// ---- 305: the radar contract -------------------------------------------------------------------

// The contracted convoy's radar counts as the player's (the sensor pass reads the scout fleet).
void set_radar_fleet(int fleet) { StoryAdat.RadarFleet = story_scout_fleet = fleet; }

void story_305(bool setup)
{
    if (setup) {
        int distance = 0;
        const int f = nearest_visible_convoy(distance);
        if (!f) return finish();
        post(3051, 100);
        set_message_alias_text(1, Flottak[f].fNev);
        set_story_value(3051, Flottak[f].fAzonosito);
    }
    // Applies before the contract is signed, while 3052 is 0. If the convoy is lost, its message
    // is withdrawn and the story ends, so the searches below do not look for a fleet that is gone.
    // After signing, the daily check at the end watches over it.
    if (st_vGet(3052) == 0 && story_fleet_lost_war(st_vGet(3051))) {
        take_message_with_id(3051, 0);
        return finish();
    }
    if (answered(3051, 3)) {
        // The fleet is searched again by its number because the answer comes in a later call than
        // the setup.
        const int f = st_fSearch(st_vGet(3051), 0);
        CHECK(f, __LINE__, "f");
        set_story_value(3052, 1);
        money(-14000);
        set_radar_fleet(f);
        add_ozonviz(14, 0, 305);
        Flottak[f].display_flags |= fNeveLatszik;
        story_log("Radaros Flotta: %d (%s)", f, Flottak[f].fNev);
        start_story_counter(3051, 1440);
    }
    // Answer 4 puts the offer off: after 60 the same message is posted again with the convoy's
    // name, and this can repeat.
    if (answered(3051, 4)) start_story_counter(3053, 60);
    if (counter_stopped(3053)) {
        const int f = st_fSearch(st_vGet(3051), 0);
        CHECK(f, 348, "f");
        post(3051, 100);
        set_message_alias_text(1, Flottak[f].fNev);
    }
    if (answered(3051, 5) || expired(3051)) return finish();
    // Read after the signing step, so a contract signed in this call is already seen.
    const int radar = StoryAdat.RadarFleet;
    if (counter_stopped(3051)) {
        if (radar == 0 || !fleet_in_use(radar)) return finish();
        // The contract ends only when the fleet is hidden. While it is in view, 3051 is started
        // again with 10, so the 1440 is a minimum.
        if (Flottak[radar].flags & fHidden) {
            Flottak[radar].display_flags &= static_cast<uint8_t>(~fNeveLatszik);
            // From here the shared radar number is 0, so the message below takes the name through
            // the local copy.
            set_radar_fleet(0);
            post(3052);
            set_message_alias_text(1, Flottak[radar].fNev);
            return finish();
        }
        start_story_counter(3051, 10);
    }
    // Once a day a contracted fleet that is gone or no longer belongs to the Traders gives up the
    // radar role, and the story ends without a message.
    if (new_day() && radar != 0 && (!fleet_in_use(radar) || Flottak[radar].fTulaj != 9)) {
        set_radar_fleet(0);
        finish();
    }
}

// ---- 307: the map of a wormhole ----------------------------------------------------------------

void show_wormhole(int w)
{
    // Marks both ends and makes their fleets visible for good. The field zero, once set, keeps
    // story_307 from offering this wormhole again.
    for (WormholeEnd& end : Wormholes[w].ends) {
        end.zero = 1;
        if (fleet_in_use(end.fleet)) Flottak[end.fleet].display_flags |= fMindigLathato;
    }
}

void story_307(bool setup)
{
    if (setup) {
        // The weighted pick keeps its state between rolls, so it must be cleared before a new
        // series.
        reset_weighted_pick();
        int chosen = 0;
        for (int w = 1; w <= WormholeCount; ++w) {
            const WormholeRecord& r = Wormholes[w];
            if (r.ends[0].fleet < 1 || r.ends[1].fleet < 1) continue;
            if (!fleet_in_use(r.ends[0].fleet) || !fleet_in_use(r.ends[1].fleet)) continue;
            // A wormhole with one end still unmarked has something left to show and stays in the
            // choice.
            if (r.ends[0].zero && r.ends[1].zero) continue;
            // Every candidate rolls with the same weight, and the last roll that wins decides
            // which wormhole is chosen.
            if (weighted_pick_roll(5, 1)) chosen = w;
        }
        if (!chosen) return finish();
        set_story_value(3071, chosen);
        post(3071, 100);
    }
    if (answered(3071, 4)) {
        money(-12000);
        const int w = st_vGet(3071);
        // The number comes back from a story value, so its range is tested before it is used as an
        // index.
        if (w >= 1 && w <= WormholeCount) show_wormhole(w);
        return finish();
    }
    if (answered(3071, 3) || answered(3071, 5) || expired(3071)) finish();
}

// ---- 308: planets of an empire marked for 90 days ---------------------------------------------

void unmark_308(bool all)
{
    // Value 3081 holds the empire, while 3081 to 3084 as planet numbers are the up to four marked
    // planets. With all false, a planet still owned by that empire keeps its mark, and one that
    // changed hands loses it.
    const int e = st_vGet(3081);
    for (int32_t id = 3081; id <= 3084; ++id) {
        const int p = st_bSearch(id, 1);
        if (!p || (!all && Bolygok[p].pTulaj == e)) continue;
        BolygoInfoRemove(p, -3081, false);
        Bolygok[p].pRadarRange = 0;
    }
}

void story_308(bool setup)
{
    if (setup) {
        const int e = pick_random_other_living_empire(5, 1, 3);
        set_story_value(3081, e);
        // The empire is needed both for the name in the message and for the planet search after
        // the answer, so the story cannot go on with 0.
        CHECK(e, 445, "bir");
        post(3081, 100);
        set_message_alias_text(1, empire_names[e].c_str());
    }
    if (answered(3081, 2)) {
        money(-2000);
        const int e = st_vGet(3081);
        int marked = 0;
        // Draws may hit the same planet again; info -3081 shows that and the draw is wasted. The
        // limit of 100 ends the loop for an empire with fewer than four planets: with two planets
        // at most 3081 and 3082 are given out.
        for (int draw = 0; draw < 100 && marked < 4; ++draw) {
            const int p = st_bSearch(-e, 0);
            const bool seen = p && planet_has_info(p, -3081);
            story_log("Bolygo found: %d, info: %d", p, seen ? 1 : 0);
            if (!p || seen) continue;
            st_bAddNewAzonosito(p, 3081 + marked++);
            BolygoInfoAdd(p, -3081, true);
            Bolygok[p].pRadarRange = 4;
        }
        start_story_counter(3082, 90);
    }
    if (answered(3081, 3) || expired(3081)) return finish();
    // Runs daily for planets that changed owner; when 3082 stops after 90, the rest are unmarked
    // whatever their owner.
    if (new_day()) unmark_308(false);
    if (counter_stopped(3082)) {
        unmark_308(true);
        add_log_message(text(3081).c_str(), 1, 0, 0);
        finish();
    }
}

// ---- 309, 310, 311: the ways to the upgrade trader --------------------------------------------

// The first of the three to start keeps the others out for the rest of the game.
#define TOLVANE_GATE(line)                                                                                             \
    do {                                                                                                               \
        CHECK(!st_vGet(3099), line, "!st_vGet(3099)");                                                                 \
        set_story_value(3099, 1);                                                                                      \
    } while (0)

void story_309(bool setup)
{
    if (setup) {
        // The gate is taken during setup, before the player has answered, so refusing this offer
        // does not open the way for 310 or 311.
        TOLVANE_GATE(525);
        post(3091, 120);
    }
    // Answer 3 starts this counter with 90, after which the same offer returns, as often as the
    // player puts it off.
    if (counter_stopped(3091)) post(3091, 120);
    if (answered(3091, 2)) {
        money(-20000);
        start_story(404, false);
        return finish();
    }
    if (answered(3091, 3)) start_story_counter(3091, 90);
    if (answered(3091, 4)) finish();
}

// The spy is recognised by name alone. The name field may have cut the text short, so both are
// compared over the field's usable length: a text longer than the field matches on the part that
// fits.
bool is_hired_spy(const KemTipus& k)
{
    return std::strncmp(k.sNev, text(3092).c_str(), sizeof k.sNev - 1) == 0 &&
           std::strlen(k.sNev) == std::min(text(3092).size(), sizeof k.sNev - 1);
}

// Ends the trader's fleet, story 404 and story 310 together. The stories are named by number,
// because 404 is not the one running here.
void lose_the_trader()
{
    set_fleet_wandering(4041);
    end_story(404, true);
    end_story(310, true);
}

void story_310(bool setup)
{
    const int e = player();
    // The player's number indexes the spy tables below, so values outside 1 to 8 leave before any
    // access.
    if (e < 1 || e > 8) return;
    if (setup) {
        // The gate is written out here so that the test for a free spy slot comes before it is
        // taken.
        CHECK(!st_vGet(3099), 564, "!st_vGet(3099)");
        CHECK(spy_slot_count[e] < SPY_SLOTS, 565, "OsszHanyKem[EN]<MAXHANYKEM");
        set_story_value(3099, 1);
        post(3092, 120);
        set_story_value(3101, 0);
    }
    if (answered(3092, 2)) {
        // The offer may be answered long after setup and the slots may have filled meanwhile, so
        // the result is tested again.
        const int s = recruit_spy(e);
        CHECK(s > 0, 580, "i>0");
        KemTipus& k = spy_table[e][s];
        // Clears the whole record first, so that nothing of an earlier spy in this slot remains in
        // fields not set below.
        k = KemTipus{};
        k.sStatusz = 1;
        k.sFaj = 1;
        k.sKep = 4;
        k.sKuldetes = 4;
        k.sCelFaj = 3;
        k.sIdo = 1000;
        k.sTudas[1] = 1;
        k.sRang = 1;
        // Writes the name is_hired_spy looks for, cut to the field in the way that test expects.
        std::snprintf(k.sNev, sizeof k.sNev, "%s", text(3092).c_str());
        k.sUjonnanJelentkezett = 1;
        k.sXP = RANDOM_RANGE_LOGGED(5, 500, 1000);
        // The report's own spy event is no news to the stories.
        DispatchGuard = 1;
        add_spy_report(2, s, 0, 0, 0, 0, e, 0, 0);
        DispatchGuard = 0;
        start_story(404, false);
        start_story_counter(3101, 180);
        // Turns on the daily check at the end of the function. Before this a missing spy is
        // normal, because none has been hired yet.
        set_story_value(3101, 1);
    }
    // A refused or lapsed offer ends the story (the gate stays taken).
    if (answered(3092, 3) || answered(3092, 4) || expired(3092)) return finish();
    if (counter_stopped(3101)) {
        for (int s = 1; s <= spy_slot_count[e]; ++s) {
            // A spy who still counts as newly signed on after 180 is struck off. The next daily
            // check then finds no hired spy and the trader is lost.
            KemTipus& k = spy_table[e][s];
            if (k.sStatusz > 0 && k.sUjonnanJelentkezett != 0 && is_hired_spy(k)) k.sStatusz = 0;
        }
    }
    // The spy number from the event is checked against 1 to SPY_SLOTS before it indexes the table;
    // events about other spies are ignored.
    if (ev.flags[EV_SPY] && ev.SpyEventKind == 3 && last_spy_event.MiTortent == 1 && last_spy_event.MitSzolBe == 1 &&
        last_spy_event.Kem >= 1 && last_spy_event.Kem <= SPY_SLOTS && is_hired_spy(spy_table[e][last_spy_event.Kem])) {
        post(3093);
        return lose_the_trader();
    }
    if (new_day() && st_vGet(3101) != 0) {
        // One active hired spy is enough to go on. The early return is harmless because this is
        // the last step.
        for (int s = 1; s <= spy_slot_count[e]; ++s)
            if (spy_table[e][s].sStatusz > 0 && is_hired_spy(spy_table[e][s])) return;
        lose_the_trader();
    }
}

void story_311(bool setup)
{
    if (setup) {
        TOLVANE_GATE(654);
        // The clamp keeps the player's number inside the table. With three planets or fewer the
        // story is dropped.
        if (BirodalomHanyBolygo[std::clamp(player(), 0, 18)] <= 3) return drop();
        play_story_video(get_string_by_id(6, 3094).c_str());
        post(3094);
        const int trader = create_story_fleet(text(4041).c_str(), 9, 4041, 0.03f, 1, 0);
        CHECK(trader, __LINE__, "f");
        // Copied before any further fleet is made, so the trader's place is still at hand when the
        // second fleet is positioned.
        const StoryFleetPlacementRecord at = StoryFleetPlacement;
        order_fleet_move(trader, MOVE_GO, TARGET_PLANET, static_cast<float>(at.planet), 0);
        set_fleet_always_visible(4041);
        set_fleet_blinking(4041, 1);
        set_fleet_friendly(4041, 1);
        const int px = story_planet_ok(at.planet) ? static_cast<int>(Bolygok[at.planet].px) : at.x;
        const int py = story_planet_ok(at.planet) ? static_cast<int>(Bolygok[at.planet].py) : at.y;
        // Puts fleet 3111 opposite the planet, as seen from the trader. With the planet at x = 100
        // and the trader at 130, it appears at 2 * 130 - 100 = 160. Without a usable planet px
        // equals at.x, and both fleets stand in the same place.
        create_story_fleet_at(text(3111).c_str(), 10, 3111, 2 * at.x - px, 2 * at.y - py, 0.07f);
        attack_fleet_with_story_fleet(3111, 4041);
        set_story_value(3112, 0);
    }
    // Just as the two fleets start to fight, the player's fleets near the trader are drawn in.
    if (space_war_start_has_story_fleet(3111) && space_war_start_has_story_fleet(4041)) {
        const int trader = st_fSearch(4041, 1);
        CHECK(trader, 681, "f0");
        const float tx = Flottak[trader].fX, ty = Flottak[trader].fY;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
            // The distance is cut to a whole number before the test, so 9.9 counts as 9 and joins,
            // while 10.0 stays out.
            if (static_cast<int>(std::sqrt(static_cast<double>(story_distance2(Flottak[f].fX, Flottak[f].fY, tx, ty)))) >=
                10)
                continue;
            story_log("adding fleet to spwar!");
            add_fleet_to_space_war(f);
            // Both settings are made only when a fleet of the player joins; a fight without the
            // player leaves them as they were.
            StoryAdat.NoWarDeclaration = 1;
            StoryAdat.EnemyNoRetreat = 1;
        }
    }
    if (story_fleet_in_war(3111)) {
        // The searches tell who survived. Only 3111 left: it is sent wandering and the story ends.
        // Only the trader left: message 3095 offers the choice. Neither left: the story ends. Both
        // left: nothing is decided and the story waits for another fight.
        const bool pirates = st_fSearch(3111, 1) != 0, trader = st_fSearch(4041, 1) != 0;
        if (pirates && !trader) {
            set_fleet_wandering(3111);
            return finish();
        }
        if (!pirates && trader) {
            set_fleet_blinking(4041, 0);
            clear_fleet_always_visible(4041);
            post(3095);
            set_story_value(3112, 1);
        }
        if (!pirates && !trader) return finish();
    }
    // 3112 is 1 while the rescued trader waits for an answer. If its fleet is gone by then, every
    // copy of 3095 is removed, so the player cannot answer about it.
    if (new_day() && st_vGet(3112) != 0 && !st_fSearch(4041, 1)) {
        while (remove_messages_with_id(3095)) {
        }
        return finish();
    }
    // Answer 2 hands the trader over to story 404. Answer 3 sends it away and brings the player
    // 13500.
    if (answered(3095, 2)) {
        start_story(404, false);
        return finish();
    }
    if (answered(3095, 3)) {
        set_fleet_wandering(4041);
        money(13500);
        finish();
    }
}

// ---- 312 to 316: the player's planets and research ---------------------------------------------

int random_own_planet() { return st_bSearch(-player(), 1); }

void story_312(bool setup)
{
    if (setup) {
        // An offer about no planet would be empty: a player without planets ends it here.
        const int b = random_own_planet();
        CHECK(b, __LINE__, "b");
        // The number 3121 on the planet carries the choice over to later calls, where the answer
        // and the repeated offer search for it.
        st_bAddNewAzonosito(b, 3121);
        post(3120, 100);
        set_message_alias_text(1, planet_name(b));
    }
    // The first offer 3120 and its repeat 3121 take the same answers. Answer 3 to either one
    // starts the counter that posts 3121 after 70, so the offer can be put off again and again.
    for (int m : {3120, 3121}) {
        if (answered(m, 2)) {
            money(-2000);
            const int p = st_bSearch(3121, 0);
            CHECK(p, __LINE__, "b");
            BolygoInfoAdd(p, 3120, true);
            return finish();
        }
        if (answered(m, 3)) start_story_counter(3120, 70);
        if (answered(m, 4) || expired(m)) return finish();
    }
    if (counter_stopped(3120)) {
        const int p = st_bSearch(3121, 0);
        CHECK(p, __LINE__, "b");
        post(3121, 50);
        set_message_alias_text(1, planet_name(p));
    }
}

// Does all its work in one call: a planet gets the info, the message is posted and the story ends.
void story_313(bool)
{
    const int b = random_own_planet();
    CHECK(b, 796, "b");
    st_bAddNewAzonosito(b, 3130);
    BolygoInfoAdd(b, 3130, true);
    post(variant(3130));
    set_message_alias_text(1, planet_name(b));
    finish();
}

void story_314(bool setup)
{
    if (setup) {
        const int b = random_own_planet();
        CHECK(b, 817, "b");
        st_bAddNewAzonosito(b, 3140);
        post(variant(3140));
        set_message_alias_text(1, planet_name(b));
        add_planet_info_string(3140, -1);
        start_story_counter(3140, 30);
    }
    if (counter_stopped(3140)) {
        const int p = st_bSearch(3140, 1);
        // The second message needs the planet to be still the player's after 30; if it was lost,
        // the story ends silently.
        if (p && Bolygok[p].pTulaj == player()) {
            post(variant(3141));
            set_message_alias_text(1, planet_name(p));
        }
        finish();
    }
}

// One laboratory of any of the three kinds is enough, but something must also be under research.
bool researching_with_a_lab(int e)
{
    bool lab = false;
    for (int kind = 1; kind <= 3; ++kind) lab = lab || LaborSzint[e][kind] != 0;
    return lab && ResearchAktFejlesztett[e] > 0;
}

void story_315(bool setup)
{
    if (setup) start_story_counter(3151, 10);
    if (counter_stopped(3151)) {
        // Waits in steps of 10 until research is running, so the penalty does not start while it
        // would have no effect.
        if (researching_with_a_lab(player())) {
            post(3150);
            StoryAdat.ResearchBonus -= 30;
            start_story_counter(3150, 150);
        } else {
            start_story_counter(3151, 10);
        }
    }
    if (counter_stopped(3150)) {
        post(3151);
        // Gives back exactly the 30 taken when 3150 was started. The two amounts must be changed
        // together, or a lasting difference stays in the bonus.
        StoryAdat.ResearchBonus += 30;
        finish();
    }
}

void story_316(bool setup)
{
    if (setup) {
        int p = 0;
        // Up to 10 draws for a planet that already has radar range. A player without planets
        // leaves the loop on the first draw, and without a hit the story ends quietly.
        for (int i = 0; i < 10; ++i) {
            const int q = random_own_planet();
            if (!q) break;
            if (Bolygok[q].pRadarRange != 0) {
                p = q;
                break;
            }
        }
        if (!p) return finish();
        post(variant(3160));
        set_message_alias_text(1, planet_name(p));
        start_story_counter(3161, 360);
        st_bAddNewAzonosito(p, 3161);
        add_planet_info_string(3161, -1);
        // The range is 2 while counter 3161 runs for 360, and the step below sets it again at the
        // end.
        Bolygok[p].pRadarRange = 2;
    }
    if (counter_stopped(3161)) {
        const int p = st_bSearch(3161, 1);
        const bool own = p && Bolygok[p].pTulaj == player();
        if (own) {
            post(3161);
            set_message_alias_text(1, planet_name(p));
        }
        // A planet still owned by the player goes to range 1; one that changed hands goes to 0 and
        // brings no message.
        if (p) Bolygok[p].pRadarRange = own ? 1 : 0;
        finish();
    }
}

// The table for the normal game. A story function without a row here is not run.
const StoryBlock tolvane_blocks[] = {
    {301, story_301}, {302, story_302}, {303, story_303}, {304, story_304}, {305, story_305},
    {307, story_307}, {308, story_308}, {309, story_309}, {310, story_310}, {311, story_311},
    {312, story_312}, {313, story_313}, {314, story_314}, {315, story_315}, {316, story_316},
};

} // namespace

// A non-empty table in story_scripts replaces this file's stories entirely; the two are not run
// together.
void run_tolvane_stories()
{
    // A test's own table stands in for the file's.
    if (!story_scripts[SCRIPT_TOLVANE].empty()) return run_story_blocks(story_scripts[SCRIPT_TOLVANE]);
    for (const StoryBlock& block : tolvane_blocks) run_story_block(block);
}
