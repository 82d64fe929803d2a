// Orders: move, attack a ship, attack a gun, let a gun attack, and the retreat of a side.
#include "audio/speech.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "base/screen_state.h"
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"
#include "story/story.h"

// Turns commands into the state that the movement step and the guns read later; nothing moves
// here. Ship orders fill order, target and target_kind, and those with a place to go also set
// waypoints[0] and make the old plan stale. A retreat marks ships and craft groups as leaving,
// then withdraws the side's fleets on the star map. Requests with bad indices are dropped
// silently.
void order_entity_attack_entity(SpaceBattle& b, int e, int t)
{
    if (!valid_entity(b, e) || !valid_entity(b, t)) return;
    BattleEntity& en = b.entities[e];
    if (en.paralysis > 0 || en.range_min == 0) return;
    // Clamping first keeps the goal two cells inside the battle box even when the target is
    // outside that margin.
    Vec3 p = clamp_into_box(b, b.entities[t].position);
    world_to_grid(b, p, en.waypoints[0]);
    en.target_point = grid_to_world(b, en.waypoints[0][0], en.waypoints[0][1], en.waypoints[0][2]);
    en.order = 3;
    en.target = t;
    en.target_kind = 1;
    en.stop_at_goal = 1;
    en.order_mark = -1.0f;
    en.last_plan_pos = {};
    // Makes the plan look long out of date, so move_battle_entities searches a path on its next
    // step.
    en.last_plan_step = -1000;
}

// Kind 2 makes target an index into b.guns instead of b.entities. The waypoints and the plan stay
// as they were.
void order_entity_attack_gun(SpaceBattle& b, int e, int g)
{
    if (!valid_entity(b, e) || g < 0 || g >= static_cast<int>(b.guns.size())) return;
    BattleEntity& en = b.entities[e];
    if (en.range_min == 0) return;
    en.order = 3;
    en.target_kind = 2;
    en.target = g;
}

void order_gun_attack_entity(SpaceBattle& b, int g, int e)
{
    if (!valid_entity(b, e) || g < 0 || g >= static_cast<int>(b.guns.size())) return;
    b.guns[g].target = e;
}

// The point is converted to a cell and back, so the ship heads for the cell's own position and not
// the exact coordinates. waypoint_count is left alone, which lets move_battle_entities call this
// in the middle of a route.
void order_entity_move_to_point(SpaceBattle& b, float x, float y, float z, int e)
{
    if (!valid_entity(b, e)) return;
    BattleEntity& en = b.entities[e];
    if (en.paralysis > 0) return;
    world_to_grid(b, Vec3{x, y, z}, en.waypoints[0]);
    en.target_point = grid_to_world(b, en.waypoints[0][0], en.waypoints[0][1], en.waypoints[0][2]);
    en.steer_goal = en.target_point;
    for (int k = 0; k < 3; ++k) en.next_cell[k] = en.waypoints[0][k];
    en.order = 1;
    en.stop_at_goal = 1;
    en.order_mark = -1.0f;
    en.last_plan_pos = {};
    en.last_plan_step = -1000;
    en.stuck_count = 0;
}

// Repeating the call is harmless: units already leaving are skipped, and if no unit is newly sent
// off, the fleets and the voice are not touched.
void order_side_retreat(SpaceBattle& b, int s)
{
    if (s < 1 || s >= BATTLE_SIDES) return;
    if ((human_side(s) && StoryAdat.PlayerNoRetreat) || !b.sides[s].mobile) return;
    bool flagged = false;
    // Only the fleets of a side this call sends off leave the star map's meeting point.
    bool sent_off = false;
    for (int i = 0; i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[i];
        // Membership goes by home_side, and a ship under manipulation stays behind.
        if (!e.active || e.home_side != s || e.paralysis > 0 || e.manipulation > 0 || e.retreating) continue;
        if (model_of(e).max_speed == 0) continue;
        e.retreating = 1;
        // Drawn once per departing unit in slot order, ships before craft groups. Changing the
        // loops or the skips shifts the later values of the logged stream.
        e.doomed = BATTLE_RANDOM(0, 2) == 0;
        e.selected = 0;
        flagged = sent_off = true;
    }
    for (BattleCraftGroup& g : b.craft_groups) {
        if (!g.active || g.side != s || g.leaving) continue;
        Vec3 d = is_zero(g.position) ? Vec3{1, 0, 0} : normalised(g.position);
        g.goal = g.position + d * 600;
        g.target = -1;
        g.target_kind = 0;
        g.state = 3;
        g.leaving = 1;
        g.doomed = BATTLE_RANDOM(0, 2) == 0;
        g.leaving_counter = 0;
        flagged = sent_off = true;
    }
    // Entry 0 belongs to the local side and entry 1 to any other side.
    if (flagged) b.retreat_flags[s == b.local_side ? 0 : 1] = 1;
    if (!sent_off) return;
    bool moved = false;
    for (int i = 0; i < b.fleet_count; ++i) {
        BattleFleetEntry& f = b.fleets[i];
        if (f.birodalom != s || f.status == 2) continue;
        move_fleet_toward_empire_point(f.fleet);
        // Status 2 marks the fleet as withdrawn, so a later call does not move it again.
        f.status = 2;
        moved = true;
    }
    if (moved) battle_voice(b, 1, s == b.local_side ? VOICE_RETREAT : VOICE_ENEMY_RETREAT);
}
