/*
 * Keeps two kinds of notes, the game-wide messages whose texts come from gameinfo.txt and the
 * numbered infos in each planet's slots, and runs the virus outbreak on top of the latter.
 * Messages are looked up by number in the definition table and copied into a packed list of active
 * ones, which is what gets saved. The virus lives in three places that must agree: a level and an
 * info on the planet, a flag on carrier fleets, and the story's VanVirus switch. The allocator
 * that enlarges the game's tables is here too.
 */
#include "gamestate/infos.h"

#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "base/file.h"
#include "base/switches.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "base/vocab.h"
#include "gamestate/notices.h"
#include "story/story.h"
#include "story/story.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Active messages refer to a definition by its index here, and that index is saved. Changing the
// order of the lines in gameinfo.txt would therefore make loaded messages point to other
// definitions.
GameInfo game_info_defs[GAME_INFO_CAPACITY];
int32_t game_info_def_count = 0;
ActiveGameInfo active_game_infos[GAME_INFO_CAPACITY];
// Number of active messages. They fill the first GameInfoMut entries without gaps, and the slots
// behind them are blank.
int32_t GameInfoMut = 0;
int32_t GameInfoAlloc = GAME_INFO_CAPACITY;

namespace {

int find_definition(int azon)
{
    for (int k = 0; k < game_info_def_count; ++k)
        if (game_info_defs[k].azon == azon) return k;
    return -1;
}

} // namespace

void load_game_info()
{
    // Each line is a number, a blank and the text: "12 Hello there" gives azon 12 and "Hello
    // there". Lines without a blank are skipped.
    game_info_def_count = 0;
    TextFile tf;
    load_text_file(tf, "gameinfo.txt");
    while (!text_file_at_end(tf)) {
        std::string line = text_file_read_line_string(tf);
        size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        if (game_info_def_count >= GAME_INFO_CAPACITY) {
            log_print(5, "gameinfo.txt holds more than %d definitions; the rest is ignored", GAME_INFO_CAPACITY);
            break;
        }
        GameInfo& def = game_info_defs[game_info_def_count++];
        def.azon = std::atoi(line.substr(0, blank).c_str());
        def.text = line.substr(blank + 1);
    }
    free_text_file(tf);
}

void free_game_info()
{
    // Clears only the active messages; the definitions stay loaded for the next game.
    for (ActiveGameInfo& info : active_game_infos) info = ActiveGameInfo{};
    GameInfoMut = 0;
    GameInfoAlloc = GAME_INFO_CAPACITY;
}

int add_game_info(int azon, int a1, int a2, int a3, int value)
{
    // Returns the number of active messages whether or not one was added, so a caller can detect a
    // refusal only by comparing counts. An unknown number or a message already active changes
    // nothing.
    int def = find_definition(azon);
    if (def < 0) {
        log_print(5, "GameInfo azon not found: %d", azon);
        return GameInfoMut;
    }
    for (int k = 0; k < GameInfoMut; ++k)
        if (active_game_infos[k].definition == def) {
            game_log("Multiple GameInfo azon: %d", azon);
            return GameInfoMut;
        }
    if (GameInfoMut >= GameInfoAlloc) {
        // Definitions are at most the capacity and each is active once, so this cannot
        // happen with one definition table; a story must not end the game over it.
        log_print(5, "GameInfoMut>=GameInfoAlloc");
        return GameInfoMut;
    }
    const std::string& text = game_info_defs[def].text;
    ActiveGameInfo& info = active_game_infos[GameInfoMut++];
    info.definition = def;
    // A value of 0 is stored as 1.
    info.value = value == 0 ? 1 : value;
    // The text is filled in once, when the message is added, and saved in that form. With a1 equal
    // to 0 the text is taken as it is, and a2 and a3 are ignored.
    info.text = localized_text_copy(a1 != 0 ? format_game_text(text, {a1, a2, a3}) : text);
    return GameInfoMut;
}

int remove_game_info(int azon)
{
    for (int k = 0; k < GameInfoMut; ++k) {
        int def = active_game_infos[k].definition;
        // A loaded message may hold an index beyond the definitions read this time, so the range
        // is tested before the table is used.
        if (def < 0 || def >= game_info_def_count || game_info_defs[def].azon != azon) continue;
        // Closes the gap and keeps the order: removing the first of A, B, C leaves B, C and blanks
        // the old last slot.
        std::move(active_game_infos + k + 1, active_game_infos + GameInfoMut, active_game_infos + k);
        active_game_infos[--GameInfoMut] = ActiveGameInfo{};
        return GameInfoMut;
    }
    log_print(5, "GameInfo azon not found on remove: %d", azon);
    return GameInfoMut;
}

// ---- planet special infos and the virus ----------------------------------------------------

namespace {

bool valid_planet(int p) { return p >= 1 && p <= HanyBolygo && p < PLANET_TABLE_SIZE; }
int16_t no_planet_count = 0;

// Whether an info string of that number is of the kind counted on the planet.
bool counted_info(int n)
{
    int index = info_string_index(n);
    return index != 0 && info_strings[index].kind == 1;
}

int built_hospitals(int p)
{
    // Building lists are numbered from 1, and a planet may have none. Only hospitals with no build
    // time left count.
    if (p < 1 || p > 200 || !Buildings[p]) return 0;
    int h = 0;
    for (int k = 1; k <= BuildingCount[p]; ++k)
        if (Buildings[p][k].eTipus == HOSPITAL_BUILDING && Buildings[p][k].eEpIdo == 0) ++h;
    return h;
}

} // namespace

int16_t& planet_counted_specials(int p)
{
    // A bad planet number yields a reference to a spare counter, set to 0 on each call, so callers
    // can add to the result without touching a real planet.
    if (!valid_planet(p)) {
        no_planet_count = 0;
        return no_planet_count;
    }
    // Slot 0 holds the count of infos of the counted kind; the infos themselves start at slot 1.
    return Bolygok[p].pSpecials[0];
}

void BolygoInfoAdd(int p, int n, bool allow_twice)
{
    if (!valid_planet(p)) {
        game_log("BolygoInfoAdd: no planet %d", p);
        return;
    }
    BolygoTipus& b = Bolygok[p];
    // A repeated info is dropped silently unless the caller allows it twice.
    if (!allow_twice && planet_has_info(p, n)) return;
    for (int k = 1; k <= PLANET_INFO_SLOTS; ++k) {
        // 0 marks a free slot. If none is free, the info is lost and only the log tells.
        if (b.pSpecials[k] != 0) continue;
        b.pSpecials[k] = static_cast<int16_t>(n);
        if (counted_info(n)) planet_counted_specials(p) += 1;
        return;
    }
    log_print(5, "BolygoInfoAdd overflow, bolygo %d, specials:, %d, %d, %d, %d, %d", p, b.pSpecials[1], b.pSpecials[2],
              b.pSpecials[3], b.pSpecials[4], b.pSpecials[5]);
}

void BolygoInfoRemove(int p, int n, bool quiet)
{
    if (valid_planet(p)) {
        BolygoTipus& b = Bolygok[p];
        for (int k = 1; k <= PLANET_INFO_SLOTS; ++k) {
            // Removes the first match only, so a second copy stays. The other infos keep their
            // slots, and the gap is reused by the next addition.
            if (b.pSpecials[k] != n) continue;
            b.pSpecials[k] = 0;
            if (counted_info(n) && planet_counted_specials(p) > 0) planet_counted_specials(p) -= 1;
            return;
        }
    }
    if (!quiet) game_log("BolygoInfoRemove failed on %d num %d", p, n);
}

bool planet_has_info(int p, int n)
{
    if (!valid_planet(p)) return false;
    for (int k = 1; k <= PLANET_INFO_SLOTS; ++k)
        if (Bolygok[p].pSpecials[k] == n) return true;
    return false;
}

bool planet_has_free_info_slot(int p)
{
    if (!valid_planet(p)) return false;
    for (int k = 1; k <= PLANET_INFO_SLOTS; ++k)
        if (Bolygok[p].pSpecials[k] != 0) return true;
    return false;
}

int16_t planet_info_in_range(int p, int lo, int hi)
{
    if (!valid_planet(p)) return 0;
    for (int k = 1; k <= PLANET_INFO_SLOTS; ++k) {
        int16_t v = Bolygok[p].pSpecials[k];
        // Both ends are included and the lowest slot wins. As 0 also means nothing found, a range
        // should not include 0.
        if (v >= lo && v <= hi) return v;
    }
    return 0;
}

void clear_planet_info_slot(int p)
{
    // Marks the planet as having the virus and switches the outbreak on; no slot is freed and the
    // planet's virus level is not touched.
    if (!planet_has_info(p, VIRUS_INFO)) BolygoInfoAdd(p, VIRUS_INFO, true);
    StoryAdat.VanVirus = 1;
}

bool immunity_roll(int p)
{
    // Every machine rolls for every human player's colony: the draws and their outcome are
    // shared state. Only the status lines are the local player's.
    if (!valid_planet(p) || !human_player_empire(Bolygok[p].pTulaj)) return false;
    BolygoTipus& b = Bolygok[p];
    bool local = b.pTulaj == EN;
    int h = built_hospitals(p);
    // Each finished hospital raises the limit by 2500 people. Below it the planet cannot fall ill;
    // this also keeps the population above 0 for the division that follows.
    if (b.pLakossag < 2500 * (h + 1)) {
        if (debug_mode && local) push_status_line("Immunis", 3);
        return false;
    }
    // Chance in percent to be spared. Without a hospital, 2500 people give 100, 4000 give 24
    // (250000 / 4000 is 62 in whole numbers) and 5000 give 0.
    int r = 2 * (250000 * (h + 1) / b.pLakossag) - 100;
    if (debug_mode && local) push_status_line(("Esely: " + std::to_string(r)).c_str(), 3);
    if (random_range_logged(VIRUS_STREAM, 0, 99, "routines", 3578) < r) return false;
    int level_before = b.pVirusIdo;
    int level = random_range_logged(VIRUS_STREAM, 200, 300, "routines", 3580);
    // A new infection can raise the level but never shortens one that would last longer.
    if (b.pVirusIdo < level) b.pVirusIdo = static_cast<int16_t>(level);
    if (!planet_has_info(p, VIRUS_INFO)) BolygoInfoAdd(p, VIRUS_INFO, false);
    StoryAdat.VanVirus = 1;
    // The story hears only of a planet that was healthy before, not of a repeated infection.
    if (level_before == 0) raise_story_special_event(14, p, 0);
    return true;
}

void start_virus(int p)
{
    // This is the clean-up after a planet's illness: it takes the virus info away, cures the
    // owner's fleets nearby and ends the outbreak if nothing is left of it. The planet's level
    // must already be 0, or the check below keeps the outbreak going.
    BolygoInfoRemove(p, VIRUS_INFO, false);
    // A scenario can give a planet a virus level without an outbreak under way; the
    // clean-up is sound all the same.
    if (!StoryAdat.VanVirus) game_log("start_virus on %d without an outbreak", p);
    if (valid_planet(p)) {
        const BolygoTipus& b = Bolygok[p];
        for (int f = 1; f <= FleetCount; ++f) {
            FleetRecord& fl = Flottak[f];
            if (fl.fTulaj == FLEET_FREE || fl.fTulaj != b.pTulaj || !(fl.special_flags & fSpecVirus)) continue;
            // The offsets are cut to whole units, so the reach is a little over 10: offsets of 9.9
            // and 4.9 count as 9 and 4, giving 97, and the fleet is cured.
            int dx = static_cast<int>(fl.fX - b.px), dy = static_cast<int>(fl.fY - b.py);
            if (dx * dx + dy * dy < 100) fl.special_flags &= static_cast<uint8_t>(~fSpecVirus);
        }
    }
    // One planet with a level or one carrier fleet anywhere keeps the outbreak alive. Only after
    // both searches fail are the switch and the alert infos cleared.
    for (int q = 1; q <= HanyBolygo; ++q)
        if (Bolygok[q].pVirusIdo > 0) return;
    for (int f = 1; f <= FleetCount; ++f)
        if (Flottak[f].fTulaj != FLEET_FREE && (Flottak[f].special_flags & fSpecVirus)) return;
    StoryAdat.VanVirus = 0;
    for (int q = 1; q <= HanyBolygo; ++q)
        if (planet_has_info(q, VIRUS_ALERT_INFO)) BolygoInfoRemove(q, VIRUS_ALERT_INFO, true);
}

void grow_array(void** array, int element_size, int* count, int new_count)
{
    OT2_ASSERT(array && count && element_size > 0 && new_count >= 0);
    // Two elements more than the count, since tables are used from index 1 and keep a spare slot
    // at the end.
    size_t bytes = static_cast<size_t>(element_size) * (static_cast<size_t>(new_count) + 2);
    // Zeroed, so that no uninitialised byte reaches the game state or a saved game.
    void* block = std::calloc(1, bytes);
    if (!block) fatal_error("Out of memory growing a table to %d entries", new_count);
    int old_count = *count;
    // Copies slots 0 to the smaller count: growing from 4 to 8 copies 5 elements into a block of
    // 10. Pointers into the old block are invalid after this call.
    if (old_count > 0 && new_count > 0 && *array)
        std::memcpy(block, *array, static_cast<size_t>(element_size) * (std::min(old_count, new_count) + 1));
    // A table of room 0 holds a block too (its slots 0 and 1).
    std::free(*array);
    *array = block;
    *count = new_count;
}

bool serialise_game_infos(int mode)
{
    int32_t n = GameInfoMut;
    const int room = GameInfoAlloc < GAME_INFO_CAPACITY ? GameInfoAlloc : GAME_INFO_CAPACITY;
    if (!serialise_count(n, room, 12, 0, "game info", mode)) return false;
    // Loads into a separate list first, so a broken or refused stream leaves the active messages
    // as they were.
    std::vector<ActiveGameInfo> infos(static_cast<size_t>(n));
    if (mode != LOAD_MODE) std::copy(active_game_infos, active_game_infos + n, infos.begin());
    for (ActiveGameInfo& info : infos) {
        if (!serialise_text(info.text, "game info text", mode) || !serialise_value(info.definition, mode) ||
            !serialise_value(info.value, mode))
            return false;
        if (mode == LOAD_MODE && (info.definition < 0 || info.definition >= GAME_INFO_CAPACITY))
            return refuse_stream_value("game info definition", info.definition, 0, GAME_INFO_CAPACITY - 1);
    }
    if (mode != LOAD_MODE) return true;
    // Old messages are blanked first, because a shorter loaded list would otherwise leave some of
    // them behind its end.
    for (int i = 0; i < GameInfoMut && i < GAME_INFO_CAPACITY; ++i) active_game_infos[i] = ActiveGameInfo{};
    std::move(infos.begin(), infos.end(), active_game_infos);
    GameInfoMut = n;
    return true;
}
