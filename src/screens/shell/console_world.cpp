// The developer commands that change the game's world: stories, empires, planets, fleets,
// inventions and the battle layouts. They act on this machine's tables directly; a network
// game never reaches them (there every console line is chat).
#include "shell/console.h"
#include "shell/console_words.h"

#include "colony/design.h"
#include "designscreen/designer.h"
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "audio/mpeg.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/strtab.h"
#include "net/waitscreen.h"
#include "platform/crt_random.h"
#include "spacebattle/spacewar.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "story/story.h"
#include "story/story_world.h"
#include "surface/terrain.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace console_words;

// Planet numbers start at 1, so the 0 that a missing or malformed argument yields is refused here.
// The number has to lie within both the planets in play and the table itself.
bool planet_ok(int p) { return p >= 1 && p <= HanyBolygo && p < PLANET_TABLE_SIZE; }
bool player_empire(int e) { return e >= 1 && e <= MAX_PLAYER_EMPIRES; }

// Gives 0 unless the star map is in mode 2 and the current fleet number belongs to a fleet in use;
// callers treat 0 as nothing to act on.
int selected_fleet() { return StarmapMode == 2 && AktFleet >= 1 && fleet_in_use(AktFleet) ? AktFleet : 0; }

void meet(int e)
{
    // Both numbers index the table below, so both are checked first.
    if (!player_empire(e) || !empire_in_range(EN)) return;
    BirodalomIsmeri[EN][e] = 1;
    get_or_add_contact(e, 1);
}

// Every invention the test accepts is developed for the local empire.
template <class Accept>
void develop_inventions(Accept accept)
{
    // Has to come before the loop, because the tests passed in read the project state at index EN
    // without checking it.
    if (!empire_in_range(EN)) return;
    for (int n = 1; n <= INVENTIONS; ++n) {
        if (!accept(n)) continue;
        invention_developed(EN, n);
        // Each invention raises its own story event, while the availability is worked out once,
        // after the loop.
        raise_story_special_event(13, EN, 5);
    }
    update_invention_availability();
}

// The layout of the first battle slot, when it is the battle on screen and running.
void battle_layout_command(const char* line, bool load)
{
    SpaceBattle& b = space_battles[0];
    // Does nothing, and shows no message, when another battle is on screen or this one is not
    // active.
    if (current_battle != &b || !b.active) return;
    // "spwload " and "spwsave " are both eight characters long, so one offset serves loading and
    // saving.
    const std::string name = name_after(line, 8);
    char text[96];
    bool ok = load ? load_battle_layout(b, name) : save_battle_layout(b, name);
    // Each of the four formats takes exactly the name as its argument; snprintf cuts a long name
    // to fit the buffer.
    std::snprintf(text, sizeof text, ok ? (load ? "felallas %s loaded" : "felallas %s saved")
                                        : (load ? "Error loading felallas %s" : "Error saving felallas %s"),
                  name.c_str());
    push_status_line(text, ok ? 7 : 6);
}

// Another empire becomes the local one; `take_over` also hands it the human's controls.
void change_local_empire(int n, bool take_over)
{
    // Logged ahead of the range check, so a refused number appears in the log as well.
    game_log("EN valtoztatas %d -> %d", EN, n);
    if (!empire_in_range(n)) return;
    // EN is overwritten below, and the design upkeep at the end still needs the previous empire.
    const int old = EN;
    // Without the take-over only EN changes; PlayerKi stays as it was, so control of the empires
    // does not move.
    if (!take_over) {
        push_status_line("You have changed your race gfx", 7);
        EN = n;
        return;
    }
    // The exchange happens only with an empire whose PlayerKi is 2. The old empire gets that 2 and
    // the new one gets 1, which keeps a single human for the pair.
    if (PlayerKi[n] == 2) {
        push_status_line("You have changed your race", 7);
        PlayerKi[old] = 2;
        PlayerKi[n] = 1;
        EN = n;
    }
    select_first_design();
    maintain_ai_designs(old, 1);
}

void advance_story_counters(int days)
{
    // A day is 50 counter units, so "jump 3" takes 150 off each running counter.
    const int units = days * 50;
    for (int k = 1; k <= StoryCounterTable.count && k <= STORY_COUNTER_CAPACITY; ++k) {
        int32_t& left = StoryCounterTable.entries[k].value;
        if (left <= 0) continue; // stopped or run out
        // A counter that would run out is left at 1, because 0 means stopped: with 150 units to
        // take, 400 becomes 250 and 120 becomes 1.
        left = left > units ? left - units : 1;
    }
}

// The owned planets lose their surface objects and are founded anew with their buildings.
void found_owned_planets_anew()
{
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        // Owner and race are read before the buildings go, as both are needed to found the colony
        // again.
        const int owner = Bolygok[p].pTulaj;
        if (owner == 0) continue;
        const int race = Bolygok[p].pFaj;
        // Runs from the highest building number down, with the count read once at the start. A
        // planet without a building table starts at 0 and skips the loop.
        for (int b = Buildings[p] ? BuildingCount[p] : 0; b >= 1; --b)
            if (Buildings[p][b].eTipus != 0) remove_planet_object(p, b);
        found_colony_with_buildings(p, owner, race, true, false, 0, 0);
    }
}

void swap_planet_positions(const char* line)
{
    // Both start at 0, which planet_ok refuses, so a line with fewer than two numbers changes
    // nothing. For "xchg 3 7" the scan starts at the blank after the word, and %d skips it.
    int a = 0, b = 0;
    if (std::strlen(line) > 4) std::sscanf(line + 4, "%d %d", &a, &b);
    if (!planet_ok(a) || !planet_ok(b)) return;
    // Only the coordinates change places; owner, name and buildings stay with their planet number.
    std::swap(Bolygok[a].px, Bolygok[b].px);
    std::swap(Bolygok[a].py, Bolygok[b].py);
}

void delete_current_planet()
{
    const int p = current_planet;
    if (!planet_ok(p)) return;
    // The planet gives up its owner first. The record itself stays in the table and HanyBolygo is
    // unchanged, so the other planets keep their numbers.
    BolygoElfoglal(p, 0);
    BolygoTipus& b = Bolygok[p];
    // Clearing the whole field leaves nothing of the old name behind the short new one.
    std::memset(b.pNev, 0, sizeof b.pNev);
    std::strcpy(b.pNev, "n/a");
    b.px = b.py = -300;
    // The negative mark also makes forget_explored_planets pass this planet over.
    for (int16_t& seen : b.pFelderites) seen = -1;
}

// The selected fleet under way stands at its target at once.
void fleet_to_target()
{
    const int f = selected_fleet();
    if (!f) return;
    FleetRecord& r = Flottak[f];
    if (r.fMozgasTipus == MOVE_STAND) return;
    // fCelX has two uses: an x coordinate for a point target, and the number of the planet or
    // fleet for the other kinds.
    const int target = static_cast<int>(r.fCelX);
    if (r.fCelTipus == TARGET_POINT) {
        // Only the position is written; the movement type and the target remain set. A target
        // number that fails its check leaves the fleet where it is.
        r.fX = r.fCelX, r.fY = r.fCelY;
    } else if (r.fCelTipus == TARGET_PLANET && planet_ok(target)) {
        r.fX = Bolygok[target].px, r.fY = Bolygok[target].py;
    } else if (r.fCelTipus == TARGET_FLEET && target >= 1 && fleet_in_use(target)) {
        r.fX = Flottak[target].fX, r.fY = Flottak[target].fY;
    }
}

void forget_explored_planets()
{
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        int16_t* seen = Bolygok[p].pFelderites;
        // A negative first entry, as delete_current_planet writes it, must survive; resetting it
        // to 0 would make the planet look like an ordinary unexplored one.
        if (seen[0] < 0) continue;
        for (int k = 0; k < 8; ++k) seen[k] = 0;
    }
}

void name_designs_after_hulls()
{
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
        for (int d = 40; Tervek[e] && d <= DesignCount[e]; ++d) {
            TervTipus& t = Tervek[e][d];
            // The hull number becomes an index into the inventions, so designs with a number out
            // of range keep their name.
            if (t.tAlapTalalmany < 1 || t.tAlapTalalmany > INVENTIONS) continue;
            const InventionRecord& hull = Talalmanyok[t.tAlapTalalmany];
            std::memset(t.tNev, 0, sizeof t.tNev);
            // At most one character less than the field is copied, so the cleared last byte
            // remains as the terminator.
            std::memcpy(t.tNev, hull.name, strnlen(hull.name, sizeof t.tNev - 1));
        }
}

void regenerate_planets()
{
    form_planet_clusters();
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) roll_planet_attributes(p, 1);
    assign_terrain_maps();
    // Comes last so that the colonies are founded on the new attributes and terrain; "dfelszin"
    // keeps the same order.
    found_owned_planets_anew();
}

void centre_view_on_selection()
{
    // In fleet mode a missing fleet leaves the view alone; it does not fall back to the current
    // planet.
    if (StarmapMode == 2) {
        if (const int f = selected_fleet()) center_star_map_view(Flottak[f].fX, Flottak[f].fY);
    } else if (planet_ok(current_planet)) {
        center_star_map_view(Bolygok[current_planet].px, Bolygok[current_planet].py);
    }
}

void play_video_command(const char* line)
{
    // "anim 12" looks up string 12, while "anim intro" converts to 0 and is taken as a file name.
    // A name that begins with digits is therefore read as a number.
    const int n = number_after(line, 4);
    if (n != 0)
        play_story_video(get_string_by_id(6, n).c_str());
    else
        play_story_video(name_after(line, 4));
}

} // namespace

// Tests run from top to bottom and the first match wins. "win", "kil" and "des" compare three
// letters only, so a new word starting with one of them has to be placed above it.
bool run_world_command(const char* line)
{
    // May hold no valid planet; the branches that use it check it with planet_ok first.
    const int here = current_planet;
    if (prefix(line, "win", 3)) {
        end_story(number_after(line, 3), true);
    } else if (prefix(line, "kil", 3)) {
        // Reading from the fifth character lets both "kil 3" and "kill 3" give 3; without a number
        // the result is 0.
        const int e = number_after(line, 4);
        if (empire_in_range(e)) empire_defeated(e);
    } else if (prefix(line, "des", 3)) {
        if (planet_ok(here)) destroy_planet(here);
    } else if (prefix(line, "armageddon", 10)) {
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
            if (e != EN) empire_defeated(e);
    } else if (exact(line, "over")) {
        wait_screen_mode = 2;
    } else if (exact(line, "r")) {
        develop_inventions([](int n) {
            // Takes the inventions whose project state for the local empire lies between 1 and 4.
            const int s = Talalmanyok[n].rProjectAllapot[EN];
            return s >= 1 && s <= 4;
        });
    } else if (exact(line, "r2")) {
        develop_inventions([](int n) {
            // Skips what the local empire has already developed, then accepts an invention as soon
            // as one player empire has a state above 0 for it.
            if (Talalmanyok[n].rProjectAllapot[EN] == STATE_DEVELOPED) return false;
            for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
                if (Talalmanyok[n].rProjectAllapot[e] > 0) return true;
            return false;
        });
    } else if (prefix(line, "spwload ", 8)) {
        battle_layout_command(line, true);
    } else if (prefix(line, "spwsave ", 8)) {
        battle_layout_command(line, false);
    } else if (exact(line, "ismerkedes")) {
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) meet(e);
    } else if (prefix(line, "megismer ", 9)) {
        meet(number_after(line, 9));
    } else if (prefix(line, "kozepre", 7)) {
        centre_view_on_selection();
    } else if (prefix(line, "xchg", 4)) {
        swap_planet_positions(line);
    } else if (prefix(line, "jump", 4)) {
        advance_story_counters(number_after(line, 5));
    } else if (prefix(line, "seten", 5)) {
        change_local_empire(number_after(line, 5), true);
    } else if (prefix(line, "setgfx", 6)) {
        change_local_empire(number_after(line, 6), false);
    } else if (prefix(line, "anim", 4)) {
        play_video_command(line);
    } else if (prefix(line, "dfelszin", 8)) {
        assign_terrain_maps();
        found_owned_planets_anew();
    } else if (prefix(line, "depulete", 8)) {
        rebuild_planet_objects();
    } else if (prefix(line, "dcounter", 8)) {
        start_story_counter(number_after(line, 8), 1);
    } else if (exact(line, "dcol")) {
        if (planet_ok(here) && empire_in_range(EN)) found_colony_with_buildings(here, EN, PlayerFaj[EN], true, false, 0, 0);
    } else if (exact(line, "ddelp")) {
        delete_current_planet();
    } else if (exact(line, "ddelf")) {
        if (const int f = selected_fleet()) remove_fleet_units(f);
    } else if (exact(line, "dres")) {
        // An EN out of range gives 0, which the next test refuses along with the case of no
        // current research.
        const int n = empire_in_range(EN) ? ResearchAktFejlesztett[EN] : 0;
        if (n >= 1 && n <= INVENTIONS) {
            // Writes the state directly, without the invention_developed call and the story event
            // that "r" and "r2" go through.
            Talalmanyok[n].rProjectAllapot[EN] = STATE_DEVELOPED;
            update_invention_availability();
        }
    } else if (prefix(line, "dlakossag", 9)) {
        // Spreads the number by up to 300 either way: "dlakossag 5000" gives a value from 4700 to
        // 5299.
        if (planet_ok(here)) Bolygok[here].pLakossag = number_after(line, 9) - 300 + platform::crt_rand() % 600;
    } else if (prefix(line, "dgazd", 5)) {
        if (planet_ok(here)) Bolygok[here].pGazdagsag = number_after(line, 5);
    } else if (exact(line, "dgy")) {
        // Of the two production entries, only one with a design in it gets its time set to -1; an
        // empty entry is left alone.
        if (planet_ok(here))
            for (int l = 0; l < 2; ++l)
                if (Bolygok[here].gyartas.terv[l][0] != 0) Bolygok[here].gyartas.ido[l] = -1;
    } else if (exact(line, "dgo")) {
        fleet_to_target();
    } else if (exact(line, "dfinish")) {
        // The planet check stands in the loop condition ahead of the table accesses, so an invalid
        // planet or one without buildings ends the loop before the first pass.
        for (int b = 1; planet_ok(here) && Buildings[here] && b <= BuildingCount[here]; ++b)
            Buildings[here][b].eEpIdo = 0;
    } else if (exact(line, "dfelejt")) {
        forget_explored_planets();
    } else if (exact(line, "ddesnev")) {
        name_designs_after_hulls();
    } else if (exact(line, "dnames")) {
        form_planet_clusters();
    } else if (prefix(line, "dregen", 6)) {
        regenerate_planets();
    } else if (prefix(line, "dgenciv", 7)) {
        // This command and "dgenmil" take the planet from the line, not the current one.
        const int p = number_after(line, 7);
        if (planet_ok(p)) {
            build_colony_by_population(p);
            balance_story_planet_buildings(p);
        }
    } else if (prefix(line, "dgenmil", 7)) {
        const int p = number_after(line, 7);
        if (planet_ok(p)) build_random_military_buildings(p);
    } else {
        // Tells run_console_command that no table knew the line, which then goes out as chat.
        return false;
    }
    return true;
}
