// The game-mode stories 1001 to 1006: a network game's contest with a victory rule of its own.
// They run on every machine alike, so what they change in the world is written against the
// shared state only; what each player reads (the status lines) is worded for the local empire.
#include "story/story_modes.h"
#include "story/story_world.h"

#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool counter_stopped(int32_t id)
{
    return StoryEventFlags.flags[EV_COUNTER_STOPPED] && StoryEventFlags.StoppedCounter == id;
}
bool special(int type) { return StoryEventFlags.flags[EV_SPECIAL] && StoryEventFlags.SpecialType == type; }
bool ground_battle_finished() { return StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] != 0; }
int quiet_planet(int32_t id) { return st_bSearch(id, 1); }
const char* name_of(int empire) { return empire >= 0 && empire <= 18 ? empire_names[empire].c_str() : ""; }

// The mode's planet shown to every player: each of a network game's players plays for it.
void show_mode_planet(int32_t id)
{
    add_planet_info_string(id, -1);
    int p = quiet_planet(id);
    if (!p || !multiplayer_game) return;
    for (int e = 1; e <= 8; ++e)
        if (human_player_empire(e) && Bolygok[p].pFelderites[e] <= 0) Bolygok[p].pFelderites[e] = 1;
}

void status(const std::string& text, int colour) { push_status_line(text.c_str(), colour); }

// The winner's machine reads its own line, every other machine the winner's name.
void announce_winner(int winner, const char* own_line, int colour)
{
    if (winner == EN)
        status(own_line, colour);
    else
        status(std::string(name_of(winner)) + " is the winner!", colour);
    story_log("Winner: %d", winner);
}

// ---- 1001 and 1002: hold one planet -------------------------------------------------------------

struct HoldMode {
    int32_t story;
    int32_t planet;       // story planet, and the holder's value
    int32_t counter;      // the day counter
    int32_t days_setting; // the days a holder needs when the scenario sets them
    int default_days;
    int32_t info_none, info_local, info_other;
    bool total; // days add up over every hold (1002) instead of restarting (1001)
    int colour;
};
const HoldMode hold_one = {1001, 10011, 10011, 10010, 150, 10011, 10012, 10013, false, 7};
const HoldMode hold_longest = {1002, 10021, 10021, 10020, 600, 10021, 10022, 10023, true, 2};

// Whose days the game infos call "yours": the same empire on every machine (the infos are
// shared state).
int32_t holder_info(const HoldMode& m, int holder)
{
    if (holder == 0) return m.info_none;
    return holder == story_empire() ? m.info_local : m.info_other;
}
int32_t days_value(const HoldMode& m, int holder) { return m.total ? 10041 + holder : m.planet + 1; }
int setting_or(int32_t id, int fallback)
{
    int v = st_vGet(id);
    return v != 0 ? v : fallback;
}

void show_days(const HoldMode& m, int holder)
{
    int32_t info = holder_info(m, holder);
    remove_story_game_info(info);
    if (holder == 0)
        add_story_game_info(info, 0, 0, 0, 1, -1);
    else
        add_story_game_info(info, st_vGet(days_value(m, holder)), 0, 0, 1, -1);
}

void hold_setup(const HoldMode& m)
{
    if (!quiet_planet(m.planet)) {
        int p = st_bSearch(0, 0);
        if (!p) story_check_failed("story", __LINE__, "st_bSearch(0)");
        st_bAddNewAzonosito(p, m.planet);
    }
    add_story_game_info(m.info_none, 0, 0, 0, 1, -1);
    show_mode_planet(m.planet);
    set_story_value(m.planet, 0);
    if (m.total)
        for (int e = 1; e <= 8; ++e) set_story_value(10041 + e, setting_or(m.days_setting, m.default_days));
}

void hold_step(const HoldMode& m)
{
    int p = quiet_planet(m.planet);
    if (!p) return;
    bool check = ground_battle_finished() ? StoryEventFlags.GroundPlanet == p : false;
    check = check || special(10) || counter_stopped(m.counter);
    int owner = Bolygok[p].pTulaj, holder = st_vGet(m.planet);
    if (check && owner != holder) {
        remove_story_game_info(holder_info(m, holder));
        set_story_value(m.planet, owner);
        holder = owner;
        if (!m.total) set_story_value(days_value(m, holder), setting_or(m.days_setting, m.default_days));
        // A planet nobody holds counts for nobody.
        if (holder != 0)
            start_story_counter(m.counter, 1);
        else
            stop_story_counter(m.counter);
        show_days(m, holder);
        return;
    }
    if (!counter_stopped(m.counter) || holder == 0) return;
    int left = st_vGet(days_value(m, holder)) - 1;
    set_story_value(days_value(m, holder), left);
    if (left > 0) {
        show_days(m, holder);
        start_story_counter(m.counter, 1);
        return;
    }
    announce_winner(holder, "AMAZING! YOU ARE THE WINNER!", m.colour);
    end_story(0, true);
}

void story_1001(bool setup)
{
    if (setup) hold_setup(hold_one);
    hold_step(hold_one);
}

void story_1002(bool setup)
{
    if (setup) hold_setup(hold_longest);
    hold_step(hold_longest);
}

// ---- 1003: three planets and the radar -----------------------------------------------------

// The empires that bought the radar, bit e for empire e: every machine runs each buyer's radar,
// and the buyer alone sees what it shows. A game saved before kept its one buyer in 10035.
constexpr int32_t RADAR_BUYERS = 10037;
constexpr int32_t RADAR_BUYER = 10035;
constexpr int RADAR_PLANET = 10031, RADAR_INFO = 10032;
// Story commands of the offer's answers: asked again in 50 days, or in 100 once it expired.
constexpr int32_t OFFER_LATER = 10034;
constexpr int32_t OFFER_EXPIRED = 10036;

double planet_gap(int a, int b)
{
    double dx = Bolygok[a].px - Bolygok[b].px, dy = Bolygok[a].py - Bolygok[b].py;
    return std::sqrt(dx * dx + dy * dy);
}

void choose_three_planets()
{
    int best[3] = {0, 0, 0};
    double best_sum = -1;
    for (int draw = 0; draw < 51; ++draw) {
        int a = st_bSearch(0, 2), b = st_bSearch(0, 2), c = st_bSearch(0, 2);
        if (a == b || b == c || a == c) continue;
        double sum = planet_gap(a, b) + planet_gap(b, c) + planet_gap(a, c);
        if (sum <= best_sum) continue;
        best_sum = sum;
        best[0] = a, best[1] = b, best[2] = c;
    }
    if (!best[0]) story_check_failed("story", __LINE__, "three planets");
    for (int k = 0; k < 3; ++k) st_bAddNewAzonosito(best[k], 10031 + k);
}

// A story value read without marking a missing one as an error (the screens read it too).
int32_t quiet_value(int32_t id)
{
    int i = find_story_value(id);
    return i ? StoryValueTable.entries[i].value : 0;
}

int radar_buyers()
{
    int buyers = quiet_value(RADAR_BUYERS);
    if (int old = quiet_value(RADAR_BUYER); old >= 1 && old <= 8) buyers |= 1 << old;
    return buyers & 0x1fe;
}

bool player_fleet(int f) { return fleet_in_use(f) && Flottak[f].fTulaj >= 1 && Flottak[f].fTulaj <= 8; }

// The daily radar of every buyer: yesterday's marks go, the fleets of other players within 80
// of a story planet the buyer owns are marked for that buyer, and the planet's warning names
// the nearest of them.
void radar_pass()
{
    const int buyers = radar_buyers();
    uint8_t marks = 0;
    for (int e = 1; e <= 8; ++e)
        if (buyers & (1 << e)) marks |= radar_mark_bit(e);
    for (int f = 1; f <= FleetCount; ++f)
        if (player_fleet(f)) Flottak[f].fLathato[FLEET_RADAR_MARKS] &= static_cast<uint8_t>(~marks);
    for (int k = 0; k < 3; ++k) {
        remove_story_game_info(RADAR_INFO + k);
        int p = quiet_planet(RADAR_PLANET + k);
        const int buyer = p ? Bolygok[p].pTulaj : 0;
        if (buyer < 1 || buyer > 8 || !(buyers & (1 << buyer))) continue;
        auto foreign = [buyer](int f) { return player_fleet(f) && Flottak[f].fTulaj != buyer; };
        int nearest = 0;
        double nearest_distance = 1000;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!foreign(f)) continue;
            double dx = Flottak[f].fX - Bolygok[p].px, dy = Flottak[f].fY - Bolygok[p].py;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d < 80) Flottak[f].fLathato[FLEET_RADAR_MARKS] |= radar_mark_bit(buyer);
            if (d < nearest_distance) nearest_distance = d, nearest = f;
        }
        const char* word = nearest_distance < 50 ? "RED" : nearest_distance < 80 ? "YELLOW" : "GREEN";
        int colour = nearest_distance < 50 ? 6 : nearest_distance < 80 ? 3 : 7;
        if (nearest && nearest_distance < 110)
            add_story_game_info_text(RADAR_INFO + k, {name_of(Flottak[nearest].fTulaj), word}, colour, -1);
    }
}

void story_1003(bool setup)
{
    if (setup && !quiet_planet(10031)) {
        choose_three_planets();
        for (int k = 0; k < 3; ++k) show_mode_planet(10031 + k);
        add_story_game_info(10031, 0, 0, 0, 1, -1);
        start_story_counter(10031, 10);
        start_story_counter(10034, 50);
    }
    if (counter_stopped(10034)) {
        post_message(9031, 0);
        set_message_alias_text(1, name_of(EN));
    }
    // The offer is each player's own, the counter that brings it is shared: "later" (answer 4)
    // and an offer left to expire come back to every machine as a story command.
    if (StoryEventFlags.flags[EV_MESSAGE_SELECTED] && StoryEventFlags.MessageId == 9031) {
        if (StoryEventFlags.MessageAnswer == 2) send_story_special(10031);
        if (StoryEventFlags.MessageAnswer == 4) send_story_special(OFFER_LATER);
    }
    if (StoryEventFlags.flags[EV_MESSAGE_EXPIRED] && StoryEventFlags.MessageId == 9031) send_story_special(OFFER_EXPIRED);
    if (special(15) && StoryEventFlags.SpecialData[2] == OFFER_LATER) start_story_counter(10034, 50);
    if (special(15) && StoryEventFlags.SpecialData[2] == OFFER_EXPIRED) start_story_counter(10034, 100);
    if (special(15) && StoryEventFlags.SpecialData[2] == 10031) {
        int buyer = StoryEventFlags.SpecialData[1] >= 1 ? StoryEventFlags.SpecialData[1] : story_empire();
        CHANGE_MONEY_LOGGED(buyer, -1, -20000);
        if (buyer >= 1 && buyer <= 8) set_story_value(RADAR_BUYERS, radar_buyers() | (1 << buyer));
        // A later buyer's radar runs in the same daily pass.
        if (!is_story_counter_running(10033)) start_story_counter(10033, 1);
    }
    if (counter_stopped(10033)) {
        start_story_counter(10033, 1);
        radar_pass();
    }
    if (ground_battle_finished() || special(10) || counter_stopped(10031)) {
        start_story_counter(10031, 10);
        int owner = 0;
        bool same = true;
        for (int k = 0; k < 3; ++k) {
            int p = quiet_planet(10031 + k);
            int o = p ? Bolygok[p].pTulaj : 0;
            if (k == 0) owner = o;
            same = same && o == owner;
        }
        if (same && owner != 0) {
            announce_winner(owner, "YOU ARE THE WINNER!", 7);
            end_story(0, true);
        }
    }
}

void story_1004(bool) { story_error("Ilyen nincs."); }

// ---- 1005: capture the flag between empires 1 and 2 ----------------------------------------

int carrier_design(int empire) { return st_vGet(10050 + empire); }
bool carries_flag(int empire) { return st_vGet(10052 + empire) != 0; }

int make_flag_carrier(int empire)
{
    int d = new_design(empire, empire);
    TervTipus* t = d ? design_record(empire, d) : nullptr;
    if (!t) return 0;
    std::memset(t, 0, sizeof *t);
    std::snprintf(t->tNev, sizeof t->tNev, "%s", "Flag Carrier");
    t->tTipus = 1;
    t->tLathato = 1;
    t->tNemLehetModositani = 1;
    t->tEredetiTulaj = static_cast<int16_t>(empire);
    t->tAlap = 1;
    t->tSebesseg = 1;
    update_design_stats(empire, d, false, true);
    return d;
}

// The last ship entry of the fleet of its owner's carrier design; 0 none.
int carrier_ship(int fleet)
{
    int owner = Flottak[fleet].fTulaj;
    if (owner != 1 && owner != 2) return 0;
    for (int i = ShipCount; i >= 1; --i)
        if (ShipList[i].fleet == fleet && ShipList[i].design == carrier_design(owner)) return i;
    return 0;
}

bool empire_has_carrier(int empire)
{
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].design == carrier_design(empire) && fleet_in_use(ShipList[i].fleet) &&
            Flottak[ShipList[i].fleet].fTulaj == empire)
            return true;
    return false;
}

void draw_score_line()
{
    story_log("CTF kiiras");
    char line[160];
    std::snprintf(line, sizeof line, "%s: %4d/%d %c   %s: %4d/%d %c", name_of(1), st_vGet(10055), st_vGet(10057),
                  carries_flag(1) ? 'F' : ' ', name_of(2), st_vGet(10056), st_vGet(10058), carries_flag(2) ? 'F' : ' ');
    remove_story_game_info(10051);
    add_story_game_info_text(10051, {std::string(line)}, 3, -1);
}

void ctf_setup()
{
    if (!quiet_planet(10051)) {
        int bases[3] = {0, 0, 0};
        for (int w = 1; w <= 2; ++w) {
            float x = 0, y = 0;
            get_empire_planet_centroid(x, y, w);
            bases[w] = st_bGetNearest(static_cast<int>(x), static_cast<int>(y), 0);
        }
        if (bases[2] == bases[1]) bases[2] = st_bSearch(0, 0);
        for (int w = 1; w <= 2; ++w) {
            if (!bases[w]) story_check_failed("story", __LINE__, "base");
            std::snprintf(Bolygok[bases[w]].pNev, sizeof Bolygok[bases[w]].pNev, "Base %d", w);
            st_bAddNewAzonosito(bases[w], 10050 + w);
        }
    }
    if (st_vGet(10051) == 0) {
        set_story_value(10051, make_flag_carrier(1));
        set_story_value(10052, make_flag_carrier(2));
    }
    show_mode_planet(10051);
    show_mode_planet(10052);
    set_story_value(10055, 0);
    set_story_value(10056, 0);
    if (st_vGet(10059) == 0) set_story_value(10059, 250);
    if (st_vGet(10060) == 0) set_story_value(10060, 50);
    add_story_game_info_text(10051, {std::string()}, 3, -1);
}

// Returns whether the score line must be redrawn.
bool ctf_arrival()
{
    if (!StoryEventFlags.flags[EV_FLEET_ARRIVED] || StoryEventFlags.ArrivedTargetKind != TARGET_PLANET) return false;
    int fleet = StoryEventFlags.ArrivedFleet;
    if (!fleet_in_use(fleet)) return false;
    int planet = StoryEventFlags.ArrivedTarget;
    int w = planet == quiet_planet(10051) ? 1 : planet == quiet_planet(10052) ? 2 : 0;
    if (w == 0) return false;
    int g = Flottak[fleet].fTulaj;
    story_log("CTF: Fleet of %d arrived to Base %d", g, w);
    if (g != 1 && g != 2) return false;
    const int other = 3 - g;
    if (w == other && !carries_flag(g)) {
        story_log("CTF elkap: %d", g);
        // The base is the other empire's by the mode, never by ownership: the bases stay unowned.
        if (EN == g) status(std::string("You have the flag of ") + name_of(other) + "!", 7);
        if (EN == other) status(std::string(name_of(g)) + " has your flag!", 7);
        set_story_value(10052 + g, 1);
        add_ship_entry(fleet, carrier_design(g));
        return true;
    }
    int ship = carrier_ship(fleet);
    if (!ship) return false;
    if (!carries_flag(g)) {
        story_error("CTF error: carrier spawn");
        return false;
    }
    // Home, and one's own flag still there.
    if (w != g || carries_flag(other)) return false;
    if (EN == g) status("TOUCHDOWN!!!", 7);
    if (EN == other) status(std::string(name_of(g)) + " has captured your flag!", 7);
    set_story_value(10052 + g, 0);
    remove_ship_entry(ship);
    add_to_story_value(10054 + g, st_vGet(10059) + st_vGet(10060) * st_vGet(10056 + g));
    increment_story_value(10056 + g);
    return true;
}

bool ctf_battle()
{
    if (!StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) return false;
    bool ours = false;
    for (int i = 0; i < SpaceWarParticipantCount && i < 3; ++i)
        ours = ours || SpaceWarParticipants[i].birodalom == 1 || SpaceWarParticipants[i].birodalom == 2;
    if (!ours) return false;
    // The first participant fought on side 1, the second on side 2.
    const int side_empire[2] = {SpaceWarParticipantCount > 0 ? SpaceWarParticipants[0].birodalom : 0,
                                SpaceWarParticipantCount > 1 ? SpaceWarParticipants[1].birodalom : 0};
    story_log("CTF values: %d (%d) %d (%d)", AutoBattleSideValue[0], side_empire[0], AutoBattleSideValue[1],
              side_empire[1]);
    for (int g = 1; g <= 2; ++g) {
        for (int side = 0; side < 2; ++side) {
            if (side_empire[side] != g) continue;
            add_to_story_value(10054 + g, AutoBattleSideValue[side]);
            story_log("CTF %d-es pluszpont: %d", g, AutoBattleSideValue[side]);
            break;
        }
    }
    for (int g = 1; g <= 2; ++g) {
        if (carries_flag(g) && !empire_has_carrier(g)) {
            story_log("CTF %d-es elveszt", g);
            set_story_value(10052 + g, 0);
            if (EN == g) status("You have lost the flag!", 7);
            if (EN == 3 - g) status("Your flag has been returned!", 7);
        } else if (!carries_flag(g) && empire_has_carrier(g)) {
            story_error("Error in CTF -> Carrier spawn %d %d", g, st_vGet(10052 + g));
        }
    }
    return true;
}

void story_1005(bool setup)
{
    if (setup) ctf_setup();
    if (special(10)) {
        int planet = StoryEventFlags.SpecialData[2];
        if (planet >= 1 && (planet == quiet_planet(10051) || planet == quiet_planet(10052))) {
            if (StoryEventFlags.SpecialData[1] == EN)
                status(std::string("You cannot colonize ") + Bolygok[planet].pNev + "!", 7);
            SetBolygoTulaj(planet, 0, 0);
        }
    }
    bool redraw = ctf_arrival();
    redraw = ctf_battle() || redraw;
    if (redraw) draw_score_line();
}

void story_1006(bool) {}

} // namespace

bool story_game_info_shown_to(int32_t azon, int empire)
{
    // The radar's warnings are its buyer's: shown to the owner of the planet, when it bought
    // the radar.
    if (azon < RADAR_INFO || azon > RADAR_INFO + 2) return true;
    const int p = quiet_planet(RADAR_PLANET + (azon - RADAR_INFO));
    return p && empire >= 1 && empire <= 8 && Bolygok[p].pTulaj == empire && (radar_buyers() & (1 << empire)) != 0;
}

const StoryBlockTable game_mode_blocks = {
    {1001, story_1001}, {1002, story_1002}, {1003, story_1003},
    {1004, story_1004}, {1005, story_1005}, {1006, story_1006},
};

void run_game_mode_stories()
{
    run_story_blocks(story_scripts[SCRIPT_GAME_MODE]);
    run_story_blocks(game_mode_blocks);
}
