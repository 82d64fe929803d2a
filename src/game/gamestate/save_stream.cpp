// The game-state stream: every piece of the shared state in one fixed order of blocks. Each
// subsystem writes and reads its own blocks (its serialise_* function, next to its code);
// this file keeps their order and the versions from which they are in the stream.
#include "gamestate/save.h"

#include "colony/colony.h"
#include "colony/design.h"
#include "colony/research_screen.h"
#include "colony/colony_view.h"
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
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/scenario.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "info/info.h"
#include "info/messages.h"
#include "base/screen_state.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "gamestate/selection.h"
#include "story/story.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Versions from which a block is in the stream. A file of an older version lacks it, and the
// table keeps the value the empty game set up before the load.
constexpr int SINCE_DIPLOMACY_TIMERS = 88;
constexpr int SINCE_SCORE = 92;
constexpr int SINCE_PENDING_STORY_STARTS = 93;
constexpr int SINCE_PRODUCTION_FLEETS = 94;
constexpr int SINCE_INFO_SCREEN_VALUES = 98;
constexpr int SINCE_VIEWED_MESSAGES = 104;
// SAVE_VERSION_SET_UP (save.h) is checked by the owners of the blocks it added.

bool version_block(int mode, int)
{
    int32_t version = save_write_version;
    if (!serialise_value(version, mode)) return false;
    if (mode == LOAD_MODE && (version > SAVE_VERSION || version < SAVE_VERSION_OLDEST)) {
        fail_stream("Save game version mismatch! %d instead of %d", version, SAVE_VERSION);
        return false;
    }
    save_stream_version = version;
    return true;
}

// A block function of a subsystem that takes the mode alone.
template <bool (*serialise)(int)>
bool by_mode(int mode, int)
{
    return serialise(mode);
}

struct StreamBlock {
    int since; // the first version that holds it
    bool (*serialise)(int mode, int version);
};

// The stream, in order.
const StreamBlock STREAM[] = {
    // 1. version
    {0, version_block},
    // 2. calendar and rules
    {0, by_mode<serialise_calendar>},
    {SINCE_SCORE, by_mode<serialise_score_state>},
    // 3. the session clocks in a snapshot; a saved game holds the galaxy tick count alone,
    // whose remainder times the sensor pass (older files start it again)
    {0, [](int mode, int v) { return MPSAVE ? serialise_session_clocks(mode) : serialise_galaxy_tick_count(mode, v); }},
    // snapshot only: a joining machine takes the host's story day clock, so new days come on
    // the same ticks everywhere
    {0, [](int mode, int) { return serialise_story_day_clock(mode); }},
    // 4. diplomacy module
    {0, save_load_diplomacy},
    // 5. rule flags
    {0, by_mode<serialise_rule_flags>},
    // 6. information screen and star log; this project's versions 105 to 107 lacked it
    {0, [](int mode, int v) { return !stream_has_info_block(v) || save_info_state(mode); }},
    // 7. battle counters
    {SINCE_INFO_SCREEN_VALUES, by_mode<serialise_battles_won>},
    // 8. research screen selection
    {0, by_mode<serialise_research_screen>},
    // 9. messages
    {0, serialise_messages},
    // 10. message line queue and log
    {0, by_mode<serialise_message_line>},
    // 11. story key lists
    {0, [](int mode, int) { return serialise_story_key_list(mode, StoryListKind::active); }},
    {0, [](int mode, int) { return serialise_story_key_list(mode, StoryListKind::finished); }},
    {SINCE_PENDING_STORY_STARTS, [](int mode, int) { return serialise_story_key_list(mode, StoryListKind::pending); }},
    {SINCE_VIEWED_MESSAGES, [](int mode, int) { return serialise_story_key_list(mode, StoryListKind::viewed); }},
    // 12. story state
    {0, by_mode<serialise_story_state>},
    // 13. star map status lines
    {0, serialise_status_lines},
    // 14. active game infos
    {0, by_mode<serialise_game_infos>},
    // 15. local empire; a snapshot carries its receiver's
    {0, by_mode<serialise_local_empire>},
    // 16. money
    {0, by_mode<serialise_money>},
    // 17. game settings
    {0, serialise_game_settings},
    // 18. empire standings
    {0, by_mode<serialise_empire_standings>},
    {0, by_mode<serialise_random_streams>},
    {0, by_mode<serialise_colony_empire_tables>},
    // 19. spies
    {0, by_mode<serialise_spy_agents>},
    {0, by_mode<serialise_colony_spy_tables>},
    {0, by_mode<serialise_spy_hostages_and_missions>},
    // 20. fleets
    {0, by_mode<serialise_fleets>},
    // 21. ships and units
    {0, by_mode<serialise_units>},
    // 22. wormholes
    {0, by_mode<serialise_wormholes>},
    // 23. waypoints
    {0, by_mode<serialise_waypoints>},
    // 24. planets and the per-planet tables
    {0, by_mode<serialise_planets>},
    {0, serialise_colony_planet_tables},
    {SINCE_PRODUCTION_FLEETS, by_mode<serialise_production_fleets>},
    // 25. star map view
    {0, serialise_star_map_view},
    // 26. inventions
    {0, by_mode<serialise_inventions>},
    // 27. research
    {0, by_mode<serialise_research>},
    {0, by_mode<serialise_colony_research_centres>},
    // 28. designs, after the designer's selection
    {0, by_mode<serialise_designer_selection>},
    {0, by_mode<serialise_designs>},
    // 29. trade
    {0, by_mode<serialise_trade_market>},
    // 30. planet buildings, after a value of the planet surface view
    {0, by_mode<serialise_surface_view>},
    {0, by_mode<serialise_buildings>},
    // 31. ground battles (each object serialises itself, in the form of the stream's version)
    {0, serialise_ground_wars},
    // 32. colony and planet surface views
    {0, by_mode<serialise_colony_views>},
    // 33. computer players and relations
    {0, by_mode<serialise_relations>},
    {0, serialise_frozen_relations},
    {SINCE_DIPLOMACY_TIMERS, by_mode<serialise_diplomacy_timers>},
    {0, by_mode<serialise_computer_players>},
    {0, by_mode<serialise_colony_conquests>},
    {0, serialise_computer_player_timers},
    {0, serialise_abandoned_colony_targets},
    // 34. what the ground groups steer by beyond their records
    {0, serialise_ground_orders},
};
constexpr int STREAM_BLOCKS = static_cast<int>(std::size(STREAM));

bool stream_body(int mode, int blocks)
{
    save_stream_version = SAVE_VERSION;
    bool counted = mode == LOAD_MODE && !save_restoring_backup;
    for (int i = 0; i < blocks && i < STREAM_BLOCKS; ++i) {
        const StreamBlock& b = STREAM[i];
        if (counted) stream_blocks_entered = std::max(stream_blocks_entered, i + 1);
        if (save_stream_version >= b.since && !b.serialise(mode, save_stream_version)) return false;
    }
    return true;
}

// Cross-references between the loaded tables: everything later code indexes by.
bool check_loaded_references()
{
    for (int f = 1; f <= FleetCount; ++f) {
        int head = Flottak[f].fWaypointHead;
        if (head < 0 || head > WaypointUsed) return refuse_stream_value("fleet route start", head, 0, WaypointUsed);
    }
    for (int w = 1; w <= WaypointUsed; ++w) {
        int next = Waypoints[w].next;
        if (next < -1 || next > WaypointUsed) return refuse_stream_value("waypoint link", next, -1, WaypointUsed);
    }
    for (int s = 1; s <= ShipCount; ++s) {
        if (ShipList[s].design == ENTRY_FREE) continue;
        int fleet = ShipList[s].fleet;
        if (fleet < 0 || fleet > FleetCount) return refuse_stream_value("ship's fleet", fleet, 0, FleetCount);
    }
    for (int u = 1; u <= TankokCount; ++u) {
        if (Tankok[u].kTerv == ENTRY_FREE) continue;
        int place = Tankok[u].place;
        if (place > FleetCount || place < -HanyBolygo)
            return refuse_stream_value("unit's place", place, -HanyBolygo, FleetCount);
    }
    for (int p = 1; p <= 200; ++p)
        for (int b = 1; b <= BuildingCount[p]; ++b)
            if (Buildings[p][b].eTipus != 0 && Buildings[p][b].planet != p && Buildings[p][b].planet != 0)
                return refuse_stream_value("building's planet", Buildings[p][b].planet, p, p);
    return true;
}

} // namespace

int32_t save_write_version = SAVE_VERSION;
bool save_restoring_backup = false;
int stream_blocks_entered = 0;

bool LoadSaveVariables(int mode, int blocks)
{
    multi_log("LoadSaveVariables (LoadSaveMode=%d) MPSAVE=%d", mode, MPSAVE);
    LoadSaveMode = mode;
    bool ok = stream_body(mode, blocks);
    // The campaign's storyline and map follow story values 4003 and 4002 as the story block
    // is read; a save only reads the game, so that it changes nothing another machine holds.
    if (ok) HanyBolygo2 = HanyBolygo;
    if (ok && mode == LOAD_MODE && !save_restoring_backup) ok = check_loaded_references();
    if (ok && mode == LOAD_MODE) recount_trade_ports();
    return ok && !stream_failed();
}

void fill_save_header(SaveSlotHeader& h)
{
    h.year = game_year;
    h.month = game_month;
    h.day = game_day;
    h.game_time = GameTime;
    h.last_day = last_day_seen;
    h.empire = EN;
    h.campaign = CAMP;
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
    run_resync_game_clock();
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
