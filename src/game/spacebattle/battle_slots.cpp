// The ten battle slots: taking or joining a slot for a fleet meeting, the reset, the per-tick
// dispatch and the hand-back of a finished battle to the strategic game and the story.
#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "base/screen_state.h"
#include "base/routines.h"
#include "colony/colony.h"
#include "gamestate/research.h"
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"
#include "story/story.h"

#include <cstring>

// Owns the battle slots and carries a battle from fleet meeting to result. A meeting is left in
// the NextBattle globals; find_battle_slot_for_fleets joins it to a running battle or resets a
// free slot, has it filled, and then sets who is hostile to whom. step_space_battles makes each
// slot current in turn and steps it, and finished battles are reported to the story and released
// by leave_finished_battles. Much battle code reads the current battle from a global, so a slot
// has to be made current before it is worked on.
BattleParticipant NextBattleParticipants[MAX_BATTLE_PARTICIPANTS] = {};
int NextBattleParticipantCount = 0;
int32_t NextBattlePlanet = 0;
uint8_t NextBattlePlanetFights = 0;

SpaceBattle space_battles[BATTLE_SLOTS];
// Kept in step with current_battle_index: both must name the same slot, and code that changes one
// has to change the other.
SpaceBattle* current_battle = &space_battles[0];
int current_battle_index = 0;
int last_space_battle_winner = 0;
uint8_t battle_screen_open = 0;
int battle_exit_screen = 0;
uint8_t asteroids_switch = 0;
uint8_t battle_editor_mode = 0;
SpaceBattleStats space_battle_stats;

namespace {

struct SlotConstructor {
    SlotConstructor()
    {
        for (SpaceBattle& b : space_battles) init_space_battle_defaults(b);
    }
};
// Must stay below space_battles: objects in one source file are initialised in order of
// definition, so the slots exist by the time this fills them.
SlotConstructor slot_constructor;

// Releasing a slot leaves its fleet list in place, so callers must test active before trusting a
// match.
bool roster_holds(const SpaceBattle& b, int fleet)
{
    for (int i = 0; i < b.fleet_count; ++i)
        if (b.fleets[i].fleet == fleet) return true;
    return false;
}

int participant_count()
{
    int n = NextBattleParticipantCount;
    return n < 0 ? 0 : (n > MAX_BATTLE_PARTICIPANTS ? MAX_BATTLE_PARTICIPANTS : n);
}

} // namespace

// The slot number indexes the array unchecked, so it must lie in 0..BATTLE_SLOTS - 1.
CurrentBattleScope::CurrentBattleScope(int slot) : saved_battle(current_battle), saved_index(current_battle_index)
{
    current_battle = &space_battles[slot];
    current_battle_index = slot;
}
CurrentBattleScope::~CurrentBattleScope()
{
    current_battle = saved_battle;
    current_battle_index = saved_index;
}

// Starts as 1, so battles run without a screen until something clears it.
uint8_t battle_viewer_headless = 1;
BattleSceneHooks battle_scene_hooks;

void drop_from_selection(SpaceBattle& b, uint8_t& selected)
{
    // A ship that was not selected leaves the selection unchanged, so the screen is not told.
    if (!selected) return;
    selected = 0;
    if (b.scene_attached && battle_scene_hooks.selection_changed) battle_scene_hooks.selection_changed(b);
}

bool human_side(int side) { return side >= 1 && side < BATTLE_SIDES && PlayerKi[side] == 1; }

bool side_is_planned(const SpaceBattle& b, int side)
{
    if (side < 0 || side >= BATTLE_SIDES) return false;
    return b.sides[side].computer_controlled || (battle_viewer_headless && human_side(side));
}

// A kind or technology row outside its table is worth 0. Both upper limits are inclusive.
int building_type_value(int kind)
{
    if (kind < 1 || kind > BUILDING_KINDS) return 0;
    int tech = BuildingType[kind].bTypeRow;
    return tech >= 0 && tech <= INVENTIONS ? Talalmanyok[tech].unit_cost : 0;
}

// Overwrites the whole slot and makes all different sides from 1 upward hostile to each other. The
// planet's position and radius and the end test interval are set here and not in
// reset_battle_object, so they last from one battle to the next.
int init_space_battle_defaults(SpaceBattle& b)
{
    b = SpaceBattle{};
    b.planet_pos[0] = 1200, b.planet_pos[1] = 200, b.planet_pos[2] = 1200;
    b.planet_radius = 1;
    b.end_test_interval = 100;
    b.local_side = EN;
    for (int i = 1; i < BATTLE_SIDES; ++i)
        for (int j = 1; j < BATTLE_SIDES; ++j) b.relation[i][j] = i != j;
    b.experience_armed = 1;
    return 1;
}

// Prepares a slot for a new battle but leaves it inactive; start_space_battle switches it on.
void reset_battle_object(SpaceBattle& b)
{
    for (BattleSideRoster& s : b.sides) s = BattleSideRoster{};
    std::memset(b.model_count, 0, sizeof b.model_count);
    for (int i = 0; i < BATTLE_SIDES; ++i)
        for (int j = 0; j < BATTLE_SIDES; ++j) {
            // The index tests come first, so the diplomacy table is not read for side 0. War gives
            // 1, the one value hostile() accepts, and any other state between two empires gives 2.
            bool war = i >= 1 && j >= 1 && Viszony[i][j].vSzovetsegiAllapot == 1;
            b.relation[i][j] = (i == 0 || j == 0 || i == j) ? 0 : (war ? 1 : 2);
        }
    std::memset(b.present_sides, 0, sizeof b.present_sides);
    std::memset(b.present_kinds, 0, sizeof b.present_kinds);
    b.present_side_count = 0;
    // Cell size, cell counts, bounds and world size describe one grid and must change together:
    // 128 cells of 3 make 384, from -192 to 192, and 10 cells of 3 make 30.
    b.cell_size[0] = b.cell_size[1] = b.cell_size[2] = 3.0f;
    b.cells[0] = 128, b.cells[1] = 128, b.cells[2] = 10;
    const float bounds[6] = {-192, 192, -192, 192, -15, 15};
    std::memcpy(b.bounds, bounds, sizeof bounds);
    b.world_size[0] = 384, b.world_size[1] = 384, b.world_size[2] = 30;
    b.path_layers = 8;
    for (BattleSideRoster& s : b.sides) {
        s.facing = {1.57075f, 0, -1.57075f};
        s.fighter_aggression = 50;
    }
    b.sides[0].position = {0, 0, -60};
    b.sides[1].position = {0, 0, 60};
    b.craft_groups.clear();
    b.guns.clear();
    // The array is allocated at full size while entity_count is 0, which is why valid_entity tests
    // both.
    b.entities.assign(MAX_BATTLE_ENTITIES + 1, BattleEntity{});
    b.entity_count = 0;
    b.planet_side = -1;
    b.active = b.scene_attached = 0;
    b.leaving = b.finished = 0;
    b.landing = 0;
    b.winner = 0;
    b.fleet_count = 0;
    b.end_test_countdown = 0;
    b.stealth_countdown = 1;
    // A new battle plans at once: a countdown left by an earlier battle of the slot would make
    // a game loaded from a save fight differently from the one that went on.
    b.plan_countdown = 0;
    b.meteors_enabled = 0;
    b.meteor_count[0] = b.meteor_count[1] = b.meteor_count[2] = 0;
    // With the switch on, no random number is drawn for this choice. With it off, the counts may
    // still be drawn, but start_space_battle places meteors only when the switch is on.
    bool meteors = asteroids_switch || BATTLE_RANDOM(0, 1) == 1;
    if (meteors) {
        b.meteors_enabled = 1;
        b.meteor_count[0] = BATTLE_RANDOM(0, 2);
        b.meteor_count[1] = BATTLE_RANDOM(0, 5);
        b.meteor_count[2] = BATTLE_RANDOM(0, 7);
    }
    b.unstarted = 1;
    b.formation_mode = b.formation_closing = 0;
    b.formation_chosen = 0;
    b.formation_loaded = -1;
    b.retreat_flags[0] = b.retreat_flags[1] = 0;
    b.invasion_started = 0;
    b.step_count = 0;
    b.voice_clock = 0;
    b.last_voice = -1000;
    b.experience_armed = 1;
    init_shot_records(b);
    recompute_weapon_damage();
}

// Returns the slot used, or -1 when the fleets join no battle and no slot is free. It leaves that
// slot current and changes NextBattleParticipants, so the list cannot be used again for the same
// meeting.
int find_battle_slot_for_fleets()
{
    int n = participant_count();
    int slot = -1;
    for (int s = 0; s < BATTLE_SLOTS && slot < 0; ++s) {
        SpaceBattle& b = space_battles[s];
        if (!b.active) continue;
        bool joins = false;
        // The test for a positive number passes over entries already marked -1.
        for (int i = 0; i < n; ++i)
            joins |= NextBattleParticipants[i].fleet > 0 && roster_holds(b, NextBattleParticipants[i].fleet);
        if (!joins) continue;
        // Participants already fighting here are marked -1 so that start_space_battle skips them.
        // If slot 2 holds fleet 4 and fleets 4 and 9 meet, only fleet 9 is added.
        slot = s;
        for (int i = 0; i < n; ++i)
            if (roster_holds(b, NextBattleParticipants[i].fleet)) NextBattleParticipants[i].fleet = -1;
    }
    if (slot < 0) {
        for (int s = 0; s < BATTLE_SLOTS && slot < 0; ++s)
            if (!space_battles[s].active) slot = s;
        if (slot < 0) return -1;
        current_battle = &space_battles[slot];
        current_battle_index = slot;
        reset_battle_object(space_battles[slot]);
        space_battle_stats.space_started++;
    }
    // Needed for a join as well: start_space_battle's helpers write to *current_battle.
    current_battle = &space_battles[slot];
    current_battle_index = slot;
    SpaceBattle& b = *current_battle;
    start_space_battle(b);
    // Replaces the relations that the reset took from diplomacy: in a battle, all different sides
    // from 1 upward fight. The story's exceptions below must come after this, or they would be
    // overwritten.
    for (int i = 1; i < BATTLE_SIDES; ++i)
        for (int j = 1; j < BATTLE_SIDES; ++j) b.relation[i][j] = i != j;
    // The story's allies are the human player's.
    for (int h = 1; h < BATTLE_SIDES; ++h)
        if (human_side(h))
            for (int i = 1; i < BATTLE_SIDES; ++i)
                if (StoryBattleAlly[i] == 1) b.relation[h][i] = b.relation[i][h] = 0;
    // The story's truce: that empire and empire 9 leave each other alone in this battle.
    if (const int t = story_battle_truce_empire; t >= 1 && t < BATTLE_SIDES) b.relation[t][9] = b.relation[9][t] = 0;
    return slot;
}

bool fleet_has_ship_in_running_battle(int fleet)
{
    for (const SpaceBattle& b : space_battles)
        if (b.active && roster_holds(b, fleet)) return true;
    return false;
}

bool any_space_battle_active()
{
    for (const SpaceBattle& b : space_battles)
        if (b.active) return true;
    return false;
}

// Frees the contents but keeps winner, fleets and fleet_count. An inactive slot is left alone, so
// a second call does nothing.
void release_battle_resources(SpaceBattle& b)
{
    if (!b.active) return;
    for (auto& row : b.shots) row.clear();
    b.entities.clear();
    b.craft_groups.clear();
    b.guns.clear();
    b.entity_count = 0;
    for (BattleSideRoster& s : b.sides) {
        s.groups.clear();
        s.items.clear();
    }
    b.active = 0;
    b.scene_attached = 0;
}

// Drops the battles without a result: unlike leave_finished_battles, it does not call the story or
// change the last winner.
void release_all_battles()
{
    for (SpaceBattle& b : space_battles) release_battle_resources(b);
    battle_screen_open = 0;
    // A game loaded from the options screen over a battle: no battle holds the speed any more.
    game_speed_locked = 0;
}

// The story is called before the release, so during that call the battle still counts as active
// and its fleets as fighting.
void report_battle_result(SpaceBattle& b)
{
    last_space_battle_winner = b.winner;
    on_space_war_ended(b.fleets, b.fleet_count, 1);
    space_battle_stats.space_finished++;
    release_battle_resources(b);
}

void leave_finished_battles()
{
    for (int s = 0; s < BATTLE_SLOTS; ++s) {
        SpaceBattle& b = space_battles[s];
        if (!b.active || !b.finished) continue;
        // The slot is current while its result is handed back, and the previous one returns after
        // each pass.
        CurrentBattleScope scope(s);
        report_battle_result(b);
    }
    if (!any_space_battle_active()) battle_screen_open = 0;
}

// Shown battles run only while the battle screen shows them, and their result goes back when
// the screen is left. Without a screen (tools, tests) every active slot steps as if screen 11
// were shown, and a finished one is handed back at once.
void step_space_battles()
{
    if (!any_space_battle_active()) return;
    // With a screen in use, battles stand still while any other screen is shown.
    if (!battle_viewer_headless && current_screen != SCREEN_BATTLE) return;
    for (int s = 0; s < BATTLE_SLOTS; ++s) {
        CurrentBattleScope scope(s);
        // Called for inactive slots too, as no test of active comes before it.
        step_space_battle_entry(s);
    }
    if (!battle_viewer_headless) return;
    leave_finished_battles();
    // Once no battle is left, a pending request for the battle screen is withdrawn, since there
    // would be nothing to show.
    if (!any_space_battle_active() && requested_screen == SCREEN_BATTLE) requested_screen = 0;
}
