// The game-state stream: every piece of the shared state in one fixed order of blocks.
// Blocks of subsystems that keep no state yet are carried with their sizes (zeros when
// saving, read and checked when loading) so the stream keeps its shape; each subsystem
// takes its blocks over when it is built.
#include "gamestate/save.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/growable.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/random.h"
#include "gamestate/scenario.h"
#include "groundbattle/grwar.h"
#include "shell/main.h"
#include "shell/messageline.h"
#include "shell/routines.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Limits of what a stream may announce: fleet, ship, design and route numbers are 16-bit
// fields elsewhere in the state.
constexpr int MAX_FLEETS_IN_STREAM = MAX_FLEETS;
constexpr int MAX_SHIPS_IN_STREAM = MAX_SHIPS;
constexpr int MAX_WAYPOINTS_IN_STREAM = MAX_WAYPOINTS;
constexpr int MAX_DESIGNS_IN_STREAM = 32000;
constexpr int MAX_BUILDINGS_IN_STREAM = 10000;

struct StreamAbort {};

int stream_mode = 0;

bool loading() { return stream_mode == LOAD_MODE; }

void block(void* p, int n)
{
    if (!serialise_block(p, n, stream_mode)) throw StreamAbort{};
}

template <class T>
void value(T& v)
{
    block(&v, static_cast<int>(sizeof v));
}

// A block that no built subsystem owns yet: zeros out, checked and dropped in.
void carried(int64_t n)
{
    if (n <= 0) return;
    if (loading() && static_cast<uint64_t>(n) > stream_bytes_left()) {
        fail_stream("block of %lld bytes runs past the end", static_cast<long long>(n));
        throw StreamAbort{};
    }
    // One scratch buffer for every such block: a stream has hundreds of them.
    static std::vector<uint8_t> bytes;
    if (bytes.size() < static_cast<size_t>(n)) bytes.resize(static_cast<size_t>(n));
    if (!loading()) std::memset(bytes.data(), 0, static_cast<size_t>(n));
    block(bytes.data(), static_cast<int>(n));
}

// Several such blocks in a row, each with its own length in memory form.
void carried_blocks(std::initializer_list<int> sizes)
{
    for (int n : sizes) carried(n);
}

// A count read from the stream, checked against its table before anything is sized by it:
// 0..max, and the elements it announces (of `element` bytes each, plus `extra` elements)
// must fit in what is left of the stream.
void checked_count(int32_t& n, int max, int64_t element, int extra, const char* what)
{
    // A table past its limit is not written: the file could never be loaded.
    if (!loading() && (n < 0 || n > max)) {
        fail_stream("%s count %d outside 0..%d, not saved", what, n, max);
        throw StreamAbort{};
    }
    value(n);
    if (!loading()) return;
    if (n < 0 || n > max) {
        fail_stream("%s count %d outside 0..%d", what, n, max);
        throw StreamAbort{};
    }
    if ((static_cast<int64_t>(n) + extra) * element > static_cast<int64_t>(stream_bytes_left())) {
        fail_stream("%s count %d larger than the rest of the stream", what, n);
        throw StreamAbort{};
    }
}

// A counted list that no built subsystem owns yet: count, then (count + extra) elements.
void carried_list(int element, int extra, int max, const char* what)
{
    int32_t n = 0;
    checked_count(n, max, element, extra, what);
    carried(static_cast<int64_t>(n + extra) * element);
}

// A list of {key, value} pairs written as two 4-byte blocks each.
void carried_pairs(int max, const char* what)
{
    int32_t n = 0;
    checked_count(n, max, 8, 0, what);
    for (int i = 0; i < n; ++i) {
        carried(4);
        carried(4);
    }
}

// A text as its length and its bytes.
void text_block(std::string& text, const char* what)
{
    int32_t n = static_cast<int32_t>(text.size());
    checked_count(n, 65536, 1, 0, what);
    if (loading()) text.assign(static_cast<size_t>(n), '\0');
    block(text.data(), n);
}

void game_info_blocks()
{
    int32_t n = GameInfoMut;
    checked_count(n, GameInfoAlloc < GAME_INFO_CAPACITY ? GameInfoAlloc : GAME_INFO_CAPACITY, 12, 0, "game info");
    for (int i = 0; i < n; ++i) {
        ActiveGameInfo& info = active_game_infos[i];
        text_block(info.text, "game info text");
        value(info.definition);
        value(info.value);
        if (loading() && (info.definition < 0 || info.definition >= GAME_INFO_CAPACITY)) {
            fail_stream("game info definition %d outside 0..%d", info.definition, GAME_INFO_CAPACITY - 1);
            throw StreamAbort{};
        }
    }
    if (loading()) {
        for (int i = n; i < GameInfoMut && i < GAME_INFO_CAPACITY; ++i) active_game_infos[i] = ActiveGameInfo{};
        GameInfoMut = n;
    }
}

[[noreturn]] void refuse(const char* what, int n, int lo, int hi)
{
    fail_stream("%s %d outside %d..%d", what, n, lo, hi);
    throw StreamAbort{};
}

void fleet_blocks()
{
    int32_t n = FleetCount;
    checked_count(n, MAX_FLEETS_IN_STREAM, sizeof(FleetRecord), 1, "fleet");
    grow_table(Flottak, FleetCapacity, n + FLEET_GROWTH);
    if (loading()) FleetCount = n;
    block(Flottak, (n + 1) * static_cast<int>(sizeof(FleetRecord)));
    value(FleetsPerEmpire);
}

void unit_blocks()
{
    int32_t n = ShipCount;
    checked_count(n, MAX_SHIPS_IN_STREAM, sizeof(ShipEntry), 1, "ship");
    grow_table(ShipList, ShipCapacity, n + SHIP_GROWTH);
    if (loading()) ShipCount = n;
    block(ShipList, (n + 1) * static_cast<int>(sizeof(ShipEntry)));
    if (loading()) forget_free_ship_entries();

    int32_t units = TankokCount;
    checked_count(units, MAX_UNIT_ENTRIES, sizeof(UnitEntry), 1, "unit");
    if (loading()) TankokCount = units;
    block(Tankok, (units + 1) * static_cast<int>(sizeof(UnitEntry)));
    value(FreeColonyShips);
    value(FreeTerraformers);
}

void wormhole_blocks()
{
    int32_t n = WormholeCount;
    checked_count(n, MAX_WORMHOLES, 0, 0, "wormhole");
    if (loading()) WormholeCount = n;
    static_assert(sizeof Wormholes == 168);
    value(Wormholes);
}

void waypoint_blocks()
{
    int32_t n = WaypointUsed;
    checked_count(n, MAX_WAYPOINTS_IN_STREAM, sizeof(WaypointRecord), 1, "waypoint");
    if (loading()) WaypointUsed = n;
    if (n == 0) return;
    if (loading()) {
        std::free(Waypoints);
        Waypoints = nullptr;
        WaypointCapacity = 0;
        grow_table(Waypoints, WaypointCapacity, n + 100);
    }
    block(Waypoints, (n + 1) * static_cast<int>(sizeof(WaypointRecord)));
}

void planet_blocks(int v)
{
    int32_t n = HanyBolygo, n2 = HanyBolygo2;
    checked_count(n, MAX_PLANETS, sizeof(BolygoTipus), 1, "planet");
    value(n2);
    if (loading()) {
        HanyBolygo = n;
        HanyBolygo2 = n2;
    }
    block(Bolygok, (n + 1) * static_cast<int>(sizeof(BolygoTipus)));
    if (!serialise_colony_planet_tables(stream_mode, v)) throw StreamAbort{};
    // The seventh per-planet table, from version 94: the fleet that took each planet's last
    // finished unit.
    static_assert(sizeof PlanetProductionFleet == 804);
    if (v >= 94) value(PlanetProductionFleet);
}

void design_blocks()
{
    int32_t counts[19];
    for (int e = 0; e < 19; ++e) counts[e] = DesignCount[e];
    value(counts);
    if (loading()) {
        int64_t total = 0;
        for (int e = 1; e <= MAX_EMPIRES; ++e) {
            if (counts[e] < 0 || counts[e] > MAX_DESIGNS_IN_STREAM) refuse("design count", counts[e], 0, MAX_DESIGNS_IN_STREAM);
            total += static_cast<int64_t>(counts[e] + 1) * sizeof(TervTipus);
        }
        if (total > static_cast<int64_t>(stream_bytes_left())) {
            fail_stream("designs larger than the rest of the stream");
            throw StreamAbort{};
        }
        for (int e = 0; e < 19; ++e) DesignCount[e] = counts[e];
    }
    grow_design_arrays();
    for (int e = 1; e <= MAX_EMPIRES; ++e) block(Tervek[e], (DesignCount[e] + 1) * static_cast<int>(sizeof(TervTipus)));
}

void building_blocks()
{
    constexpr int PLANET_SLOTS = 201;
    int32_t used[PLANET_SLOTS], count[PLANET_SLOTS], capacity[PLANET_SLOTS];
    for (int p = 0; p < PLANET_SLOTS; ++p) {
        used[p] = BuildingUsed[p];
        count[p] = BuildingCount[p];
        capacity[p] = BuildingCapacity[p];
    }
    value(used);
    value(count);
    value(capacity);
    if (loading()) {
        int64_t total = 0;
        for (int p = 1; p < PLANET_SLOTS; ++p) {
            if (capacity[p] < 0 || capacity[p] > MAX_BUILDINGS_IN_STREAM)
                refuse("building capacity", capacity[p], 0, MAX_BUILDINGS_IN_STREAM);
            if (used[p] < 0 || used[p] > capacity[p]) refuse("highest building slot", used[p], 0, capacity[p]);
            if (count[p] < 0 || count[p] > used[p]) refuse("building count", count[p], 0, used[p]);
            total += static_cast<int64_t>(capacity[p] + 1) * sizeof(SurfaceBuilding);
        }
        if (total > static_cast<int64_t>(stream_bytes_left())) {
            fail_stream("building lists larger than the rest of the stream");
            throw StreamAbort{};
        }
    }
    for (int p = 1; p < PLANET_SLOTS; ++p) {
        if (loading()) {
            // grow_array keeps (and frees) no block of a list whose capacity is 0
            if (BuildingCapacity[p] == 0) {
                std::free(Buildings[p]);
                Buildings[p] = nullptr;
            }
            int cap = BuildingCapacity[p];
            grow_table(Buildings[p], cap, capacity[p]);
            BuildingCapacity[p] = capacity[p];
            BuildingUsed[p] = used[p];
            BuildingCount[p] = count[p];
        }
        if (!Buildings[p]) {
            // A planet whose list was never made holds nothing: the stream holds its empty slot 0.
            SurfaceBuilding empty[1] = {};
            block(empty, static_cast<int>(sizeof empty));
            continue;
        }
        block(Buildings[p], (capacity[p] + 1) * static_cast<int>(sizeof(SurfaceBuilding)));
    }
}

// Cross-references between the loaded tables: everything later code indexes by.
void check_loaded_references()
{
    for (int f = 1; f <= FleetCount; ++f) {
        int head = Flottak[f].fWaypointHead;
        if (head < 0 || head > WaypointUsed) refuse("fleet route start", head, 0, WaypointUsed);
    }
    for (int w = 1; w <= WaypointUsed; ++w) {
        int next = Waypoints[w].next;
        if (next < -1 || next > WaypointUsed) refuse("waypoint link", next, -1, WaypointUsed);
    }
    for (int s = 1; s <= ShipCount; ++s) {
        if (ShipList[s].design == ENTRY_FREE) continue;
        int fleet = ShipList[s].fleet;
        if (fleet < 0 || fleet > FleetCount) refuse("ship's fleet", fleet, 0, FleetCount);
    }
    for (int u = 1; u <= TankokCount; ++u) {
        if (Tankok[u].kTerv == ENTRY_FREE) continue;
        int place = Tankok[u].place;
        if (place > FleetCount || place < -HanyBolygo) refuse("unit's place", place, -HanyBolygo, FleetCount);
    }
    for (int p = 1; p <= 200; ++p)
        for (int b = 1; b <= BuildingUsed[p]; ++b)
            if (Buildings[p][b].eTipus != 0 && Buildings[p][b].planet != p && Buildings[p][b].planet != 0)
                refuse("building's planet", Buildings[p][b].planet, p, p);
}

// The money table is kept per empire; the stream holds it per field over all empires.
void money_blocks()
{
    double balance[19];
    for (int e = 0; e < 19; ++e) balance[e] = empire_money[e].money_balance;
    value(balance);
    if (loading())
        for (int e = 0; e < 19; ++e) empire_money[e].money_balance = balance[e];
    using Row = double[MONEY_AREAS + 1];
    Row EmpireMoney::*tables[] = {&EmpireMoney::money_accounts, &EmpireMoney::money_reserved,
                                  &EmpireMoney::money_sliders, &EmpireMoney::money_shares};
    for (Row EmpireMoney::*t : tables) {
        double all[19][MONEY_AREAS + 1];
        static_assert(sizeof all == 912);
        for (int e = 0; e < 19; ++e) std::memcpy(all[e], empire_money[e].*t, sizeof all[e]);
        value(all);
        if (loading())
            for (int e = 0; e < 19; ++e) std::memcpy(empire_money[e].*t, all[e], sizeof all[e]);
    }
}

void stream_body()
{
    int32_t version = save_write_version;
    value(version);
    if (loading() && (version > SAVE_VERSION || version < SAVE_VERSION_OLDEST)) {
        fail_stream("Save game version mismatch! %d instead of %d", version, SAVE_VERSION);
        throw StreamAbort{};
    }
    save_stream_version = version;
    const int v = version;

    // 2. calendar and rules
    value(game_year);
    value(game_month);
    value(game_day);
    value(GameTime);
    value(last_day_seen);
    value(Nehezseg);
    carried(4); // date_advance_count
    if (v >= 92) {
        value(ScoreStartTime);
        value(ScoreScenario);
    }

    // 3. snapshot only; the joining machine also takes the host's galaxy tick count, whose
    // remainder times the sensor pass (a loaded game starts it again on every machine)
    if (MPSAVE) {
        value(Multi_ido);
        value(MultiSpeed);
        value(GameTickCount);
    }

    // 4. diplomacy module
    if (!save_load_diplomacy(stream_mode, v)) throw StreamAbort{};
    // 5. rule flags
    value(diplomacy_allowed);
    value(trade_allowed);
    value(espionage_allowed);
    // 6. information screen and star log (serialise themselves; no state yet)
    // 7. information screen values
    if (v >= 98) carried(72);
    // 8. research screen selection: a value and 13 ints (the screen keeps no state yet)
    carried_blocks({4, 52});

    // 9. messages
    carried(13600);
    if (v >= 99) carried(400);
    else if (v >= 91) carried(4);
    carried(8400);
    static const int message_screen[22] = {4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 4, 80, 4, 4};
    for (int n : message_screen) carried(n);

    // 10. message line queue and log
    if (!serialise_message_line(stream_mode)) throw StreamAbort{};

    // 11. story key lists
    carried_pairs(100000, "active story");
    carried_pairs(100000, "finished story");
    if (v >= 93) carried_pairs(100000, "pending story start");
    if (v >= 104) carried_pairs(100000, "viewed message");

    // 12. story state
    carried_list(12, 0, 100000, "story record");
    carried(4);
    carried(296);
    value(CampaignNumber);
    carried(4);
    for (int i = 0; i < 4; ++i) carried_list(8, 1, 100000, "story list");
    carried(4);

    // 13. star map status lines
    if (!serialise_status_lines(stream_mode)) throw StreamAbort{};

    // 14. active game infos
    game_info_blocks();

    // 15. local empire; a snapshot carries its receiver's
    {
        int32_t empire = MPSAVE && !loading() ? snapshot_receiver : EN;
        value(empire);
        if (loading()) EN = empire;
    }

    // 16. money
    money_blocks();

    // 17. game settings
    carried_blocks({4, 4}); // ProgramMode, ProgramDifficulty
    value(ProgramSebesseg);
    value(ProgramPlayers);
    value(ProgramPlayers2);
    value(ProgramMachines);
    carried(4); // ProgramGalaxyShape
    static_assert(sizeof PlayerKi == 19);
    value(PlayerKi);
    value(PlayerFaj);
    carried(209); // player names

    // 18. empire standings
    static_assert(sizeof BirodalomEro == 76 && sizeof BirodalomHanyBolygo == 76 && sizeof BirodalomEl == 19);
    value(BirodalomEro);
    static_assert(sizeof empire_fleet_strength == 76 && sizeof BirodalomVisszaSzamlalas == 76);
    value(empire_fleet_strength);
    value(BirodalomHanyBolygo);
    value(BirodalomEl);
    value(BirodalomVisszaSzamlalas);
    static_assert(sizeof BirodalomIsmeri == 361);
    value(BirodalomIsmeri);
    static_assert(sizeof WarDelay == 1444);
    value(WarDelay);
    static_assert(sizeof empire_war_situation == 76);
    value(empire_war_situation);
    value(story_offer_countdown);
    carried(4); // the story's discount on market offers
    static_assert(sizeof RandomStreams == 84);
    value(RandomStreams);
    if (!serialise_colony_empire_tables(stream_mode)) throw StreamAbort{};

    // 19. spies
    if (!serialise_spy_agents(stream_mode)) throw StreamAbort{};
    if (!serialise_colony_spy_tables(stream_mode)) throw StreamAbort{};
    if (!serialise_spy_hostages_and_missions(stream_mode)) throw StreamAbort{};

    // 20. fleets
    fleet_blocks();
    // 21. ships and units
    unit_blocks();
    // 22. wormholes
    wormhole_blocks();
    // 23. waypoints
    waypoint_blocks();
    // 24. planets
    planet_blocks(v);

    // 25. star map view
    if (!serialise_star_map_view(stream_mode)) throw StreamAbort{};

    // 26. inventions
    for (int i = 1; i <= INVENTIONS; ++i) {
        InventionRecord& r = Talalmanyok[i];
        value(r.rProjectAllapot);
        value(r.rKutatasAktIdo);
        value(r.rNeededNullazva);
        value(r.prerequisites);
        value(r.lab_levels);
        value(r.money_cost);
        value(r.research_time);
        value(r.rKemkedeshezIsmeri);
    }

    // 27. research
    value(KutatasSurgos);
    value(ResearchAktFejlesztett);
    carried_blocks({4, 4, 4}); // ResearchTerulet, ResearchMezo, ResearchTalalmany
    static_assert(sizeof LaborSzint == 304);
    value(LaborSzint);
    if (!serialise_colony_research_centres(stream_mode)) throw StreamAbort{};

    // 28. designs
    carried_blocks({4, 4}); // DesignTervSorszam, AktTervMutato
    design_blocks();

    // 29. trade
    if (!serialise_trade_market(stream_mode)) throw StreamAbort{};

    // 30. planet buildings
    carried(4);
    building_blocks();

    // 31. ground battles (each object serialises itself; streams before 105 hold none)
    if (v >= 105 && !serialise_ground_wars(stream_mode, v)) throw StreamAbort{};
    if (v < 105 && loading() && !garrison_planets_of_old_save()) throw StreamAbort{};

    // 32. colony and planet surface views
    carried_blocks({4, 4, 4, 4, 4});

    // 33. computer players and relations
    static_assert(sizeof Viszony == 13718);
    value(Viszony);
    static_assert(sizeof DiplomacyTimer == 324);
    if (v >= 88) value(DiplomacyTimer);
    if (!serialise_computer_players(stream_mode)) throw StreamAbort{};
    if (!serialise_colony_conquests(stream_mode)) throw StreamAbort{};
    if (!serialise_computer_player_timers(stream_mode, v)) throw StreamAbort{};
    if (!serialise_abandoned_colony_targets(stream_mode, v)) throw StreamAbort{};
}

} // namespace

int32_t save_write_version = SAVE_VERSION;
bool save_restoring_backup = false;

bool LoadSaveVariables(int mode)
{
    multi_log("LoadSaveVariables (LoadSaveMode=%d) MPSAVE=%d", mode, MPSAVE);
    LoadSaveMode = mode;
    stream_mode = mode;
    save_stream_version = SAVE_VERSION;
    bool ok = true;
    try {
        stream_body();
        HanyBolygo2 = HanyBolygo;
        if (mode == LOAD_MODE && !save_restoring_backup) check_loaded_references();
        if (mode == LOAD_MODE) recount_trade_ports();
    } catch (const StreamAbort&) {
        ok = false;
    }
    if (stream_failed()) ok = false;
    return ok;
}

void fill_save_header(SaveSlotHeader& h)
{
    h.year = game_year;
    h.month = game_month;
    h.day = game_day;
    h.game_time = GameTime;
    h.last_day = last_day_seen;
    h.empire = EN;
    h.campaign = 0; // the campaign number belongs to the story engine, not built yet
}

int32_t current_local_empire() { return EN; }

void begin_game_state_transfer()
{
    screen_transition_active = 1; // holds the game tick
    MPSAVE = 0;
}

void end_game_state_transfer()
{
    // The time spent here must not become a burst of ticks.
    resync_game_clock();
    screen_transition_active = 0;
    recount_fleet_totals();
}

void after_game_state_loaded()
{
    if (Nehezseg < 1 || Nehezseg > 4) Nehezseg = 2;
    // The speed of a network game is the one its lobby chose, which the stream carries; the
    // speed this machine ran at before the load must not stay.
    if (multiplayer_game) {
        int32_t locked = game_speed_locked;
        game_speed_locked = 0;
        set_game_speed(1);
        game_speed_locked = locked;
    }
}

void after_game_saved(int slot, const char* name)
{
    if (!init_savescenario) return;
    char path[64];
    std::snprintf(path, sizeof path, "saves/scen%d.txt", slot);
    write_scenario_file(path, name ? name : "");
}

void report_failed_save() { add_log_message("Failed to save game!", 1, 1, 1); }
