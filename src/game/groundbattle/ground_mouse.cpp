// The surface screen's unit commands: picking groups under the pointer, selecting them (this
// machine's own flags) and ordering them. Orders leave only as lockstep commands in the local
// empire's name; landing deployment works on the pending groups as the Part of the landing
// lets it (only a single-player battle has pending groups on screen).
#include "groundbattle/grwar.h"

#include "audio/speech.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "base/screen_state.h"
#include "surface/soldier_speech.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Turns the pointer's state into selection flags on tank groups and into move, waypoint and attack
// commands. handle_unit_commands first stores each active group's selection, then tries landing
// deployment, orders and selection in that order, stopping at the first that applies.
// update_frame_selection does the same for a dragged frame and reads the stored selection back
// when shift is held, so the store has to be made before the drag changes the flags. Both find the
// group under the pointer through groups_at_cell and use beyond_click to tell a click from a drag.
int ground_selection_owner = 0;

namespace {

constexpr float CLICK_REACH = 15; // a frame this small (Manhattan, virtual units) is a click
constexpr int PICK_CANDIDATES = 100;
constexpr float FAR_AWAY = 1.0e15f;

bool live(const TankGroup& g) { return !(g.flags & (TG_DEAD | TG_REMOVED)); }
bool inactive(const TankGroup& g) { return (g.flags2 & TG2_INACTIVE) != 0; }

bool viewed(const GrWar& w)
{
    return current_screen == SCREEN_COLONY && current_planet == w.planet && !screen_change_pending &&
           !screen_transition_active && !w.simulating;
}

void select(TankGroup& g)
{
    // The owner is noted only when the flag is really set, since handle_unit_commands uses it to
    // decide whether an own group may join the selection.
    if (g.flags & TG_REMOVED) return;
    g.flags |= TG_SELECTED;
    ground_selection_owner = g.owner;
}

void deselect(TankGroup& g)
{
    // ground_selection_owner is left alone here, so it can name an empire with nothing selected
    // any more; readers must also check that a selection exists.
    if (!(g.flags & TG_REMOVED)) g.flags &= ~TG_SELECTED;
}

bool any_live_selected(const GrWar& w)
{
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && live(*g) && (g->flags & TG_SELECTED)) return true;
    return false;
}

// The groups an order of this machine names: live, selected, the local empire's, not locked.
template <class F> void for_each_orderable(const GrWar& w, F f)
{
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s);
            g && live(*g) && (g->flags & TG_SELECTED) && g->owner == EN && !(g->flags & TG_LOCKED))
            f(s);
}

// The list must hold one value (a target) or two (a cell's x and y); its length decides how many
// fields the command carries.
void send_group_command(int type, const GrWar& w, int slot, std::initializer_list<int32_t> rest)
{
    int32_t v[3] = {};
    int n = 0;
    for (int32_t x : rest) v[n++] = x;
    const int32_t planet = w.planet, s = slot;
    if (n == 1)
        Multi_Send(type, EN, {cmd_field(planet), cmd_field(s), cmd_field(v[0])});
    else
        Multi_Send(type, EN, {cmd_field(planet), cmd_field(s), cmd_field(v[0]), cmd_field(v[1])});
}

void speak(int speaker, int category)
{
    play_speech(ground_speech, speaker, category);
}

bool has_pending_landing(const GrWar& w, int empire)
{
    // Empire -1 matches a pending group of any owner.
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && (g->flags & TG_LANDING) && (empire == -1 || g->owner == empire))
            return true;
    return false;
}

bool beyond_click(const SurfacePointer& p)
{
    // Without an active frame this is false, so the press counts as a click. A pointer moved by 10
    // and 5 is still a click (15), by 10 and 6 it is a drag (16).
    return p.frame_active && std::abs(p.x - p.frame_x) + std::abs(p.y - p.frame_y) > CLICK_REACH;
}

} // namespace

int get_group_count(const GrWar& w) { return w.hanytank(); }

void set_group_owner(GrWar& w, int slot, int owner)
{
    if (TankGroup* g = w.group(slot)) g->owner = owner;
}

void set_group_locked(GrWar& w, int slot, bool locked)
{
    if (TankGroup* g = w.group(slot)) {
        if (locked)
            g->flags |= TG_LOCKED;
        else
            g->flags &= ~TG_LOCKED;
    }
}

bool is_group_under_screen_point(const GrWar& w, int slot, float x, float y, GroupProjector project)
{
    const TankGroup* g = w.group(slot);
    if (!g || !project || (g->flags & TG_HIDDEN)) return false;
    // Turrets of these four designs cannot be picked by pointing. The drag frame projects groups
    // itself, and a click on the building selects by building number, so both still reach them.
    if ((g->flags & TG_TURRET) && g->design >= 161 && g->design <= 164) return false;
    GroupScreenPoint at;
    if (!project(w, slot, at)) return false;
    const float dx = x - at.x, dy = y - at.y;
    // The comparison is strict, so a group projected with radius 0 is never hit.
    return dx * dx + dy * dy < at.radius * at.radius;
}

// Takes screen coordinates and returns the slot whose projected centre lies nearest among the
// groups under the point, or -1. On equal distances the lower slot wins, because only a strictly
// smaller distance replaces the best.
int groups_at_cell(const GrWar& w, float x, float y, GroupProjector project)
{
    // With the local empire present in the battle, groups of every owner can be picked; otherwise
    // only its own.
    const bool all = EN >= 1 && EN <= GROUND_EMPIRES && w.present[EN];
    int best = -1, candidates = 0;
    float best_d2 = FAR_AWAY;
    for (int s = 0; s < w.hanytank() && candidates < PICK_CANDIDATES; ++s) {
        const TankGroup* g = w.group(s);
        if (!g || (g->flags & TG_DEAD) || (!all && g->owner != EN)) continue;
        if (!is_group_under_screen_point(w, s, x, y, project)) continue;
        ++candidates;
        GroupScreenPoint at;
        project(w, s, at);
        const float d2 = (x - at.x) * (x - at.x) + (y - at.y) * (y - at.y);
        if (d2 < best_d2) {
            best_d2 = d2;
            best = s;
        }
    }
    return best;
}

void send_move_order(const GrWar& w, int x, int y, bool from_click)
{
    int last = -1;
    for_each_orderable(w, [&](int s) {
        send_group_command(CMD_GROUP_MOVE, w, s, {x, y});
        // Turrets are sent the command too but do not count for the answer. The last other slot
        // picks the speaker: slot 7 gives 7 % 3 + 1 = 2, and speaker 0 answers when there was
        // none.
        if (!(w.group(s)->flags & TG_TURRET)) last = s;
    });
    if (from_click && viewed(w)) speak(last >= 0 ? last % 3 + 1 : 0, 0);
}

void send_waypoint_orders(const GrWar& w, int x, int y)
{
    for_each_orderable(w, [&](int s) { send_group_command(CMD_GROUP_WAYPOINT, w, s, {x, y}); });
}

// The target is a group's slot when it is zero or more, and a building's negated one-based number
// when below zero. The spoken answer depends on the first selected slot alone, hence the break.
void send_target_order(const GrWar& w, int target, bool from_click)
{
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        if (!g || !(g->flags & TG_SELECTED)) continue;
        if (!(g->flags & TG_TURRET) && from_click && viewed(w)) speak(s % 3 + 1, 2);
        break;
    }
    for_each_orderable(w, [&](int s) { send_group_command(CMD_GROUP_ATTACK, w, s, {target}); });
}

// Returns the number of the building to select, or 0 for none. press_taken is set only when
// landing deployment used the press.
int handle_unit_commands(GrWar& w, const SurfacePointer& p, GroupProjector project, int& selected_building,
                         bool& press_taken)
{
    const int E = EN;
    const int owner = w.planet >= 1 && w.planet < PLANET_TABLE_SIZE ? Bolygok[w.planet].pTulaj : 0;
    const bool selection = any_live_selected(w);
    // 1.
    for (int s = 0; s < w.hanytank(); ++s)
        if (TankGroup* g = w.group(s); g && live(*g) && !inactive(*g)) g->remembered_selection = (g->flags & TG_SELECTED) != 0;
    // 2. Deployment: a left click puts one pending group on the cell (or brings one down).
    if (p.left && has_pending_landing(w, E) && owner != E) {
        // An empty cell receives a pending group, and an own group standing there has its landing
        // flags updated. If another empire's group stands there, the press falls through to
        // ordinary picking.
        int standing = -1;
        for (int s = 0; s < w.hanytank() && standing < 0; ++s)
            if (const TankGroup* g = w.group(s);
                g && !(g->flags & TG_LANDING) && g->cell_x == p.cell_x && g->cell_y == p.cell_y)
                standing = s;
        if (standing < 0) {
            deploy_landing_group_at_cell(w, p.cell_x, p.cell_y, E);
            press_taken = true;
            return 0;
        }
        if (w.group(standing)->owner == E) {
            update_landing_group_flags(w, standing);
            press_taken = true;
            return 0;
        }
    }
    // 3. A right click puts every pending group near the cell.
    if (p.right && has_pending_landing(w, E)) {
        deploy_landing_groups_near_cell(w, p.cell_x, p.cell_y, E, false);
        press_taken = true;
        return 0;
    }
    // 4., 5.
    const int picked = beyond_click(p) ? -1 : groups_at_cell(w, p.x, p.y, project);
    // The pointer's building index starts at 0 and the building table at 1, so -1 (no building)
    // becomes 0 and index 2 becomes building 3.
    const int b = p.building + 1;
    // 6. Orders.
    if (selection && p.right) {
        // A right button that is merely held gives no new order, and returning here also keeps it
        // from changing the selection below.
        if (!p.pressed) return 0;
        const bool move = p.on_ground && !p.ctrl;
        // picked may be -1, so this relies on group() giving null for a slot out of range.
        const TankGroup* pg = w.group(picked);
        // Ctrl allows an attack on an own group. Alt turns the attack into a move to the cell, but
        // with ctrl held as well move is false and nothing is sent.
        if (pg && (pg->owner != E || p.ctrl)) {
            if (!p.alt)
                send_target_order(w, picked, true);
            else if (move)
                send_move_order(w, p.cell_x, p.cell_y, true);
            return 0;
        }
        // Buildings belong to the planet's owner, so on an own planet they are targets only with
        // ctrl. Building 3 is sent as target -3, which cannot clash with a slot.
        if (b != 0 && (owner != E || p.ctrl)) {
            if (!p.alt)
                send_target_order(w, -b, true);
            else if (move)
                send_move_order(w, p.cell_x, p.cell_y, true);
            return 0;
        }
        if (p.shift)
            send_waypoint_orders(w, p.cell_x, p.cell_y);
        else if (move)
            send_move_order(w, p.cell_x, p.cell_y, true);
        return 0;
    }
    // 7. Selection.
    if (!p.shift && !beyond_click(p))
        for (int s = 0; s < w.hanytank(); ++s)
            if (TankGroup* g = w.group(s); g && s != picked) deselect(*g);
    if (TankGroup* pg = w.group(picked)) {
        // selection was read before the deselecting above, so it tells whether anything was
        // selected when the press came. With shift, an own group is not added to another empire's
        // selection, nor another empire's group to any selection.
        if (pg->owner == E && (ground_selection_owner == E || !selection)) {
            select(*pg);
            return 0;
        }
        if (!p.shift) select(*pg);
        return 0;
    }
    // 8. Nothing picked: a building, or the turrets of a complete turret building.
    if (selected_building != 0 && any_live_selected(w)) selected_building = 0;
    if (b == 0) return 0;
    const int planet = w.planet;
    // Building numbers run from 1 to BuildingCount inclusive.
    if (planet >= 1 && planet < PLANET_TABLE_SIZE && Buildings[planet] && b <= BuildingCount[planet]) {
        const SurfaceBuilding& k = Buildings[planet][b];
        if (k.eTipus >= 32 && k.eTipus <= 35 && k.eEpIdo == 0) {
            for (int s = 0; s < w.hanytank(); ++s)
                if (TankGroup* g = w.group(s);
                    g && live(*g) && !inactive(*g) && (g->flags & TG_TURRET) && g->building == b)
                    select(*g);
            return 0;
        }
    }
    return b;
}

bool update_frame_selection(GrWar& w, const SurfacePointer& p, GroupProjector project, int& selected_building)
{
    // The group under the frame's first corner is taken even if its centre ends up outside the
    // frame.
    const int start = groups_at_cell(w, p.frame_x, p.frame_y, project);
    if (!p.frame_active || !p.any_button) return false;
    bool framed = false;
    if (beyond_click(p)) {
        framed = true;
        selected_building = 0;
        if (TankGroup* g = w.group(start)) select(*g);
        const float x0 = std::min(p.frame_x, p.x), x1 = std::max(p.frame_x, p.x);
        const float y0 = std::min(p.frame_y, p.y), y1 = std::max(p.frame_y, p.y);
        for (int s = 0; s < w.hanytank(); ++s) {
            TankGroup* g = w.group(s);
            if (!g || !live(*g) || inactive(*g) || s == start) continue;
            GroupScreenPoint at{5000, 5000, 0};
            // A hidden or unprojectable group is put at a far point so that it counts as outside
            // and loses its selection; at is reset because a failed projection may have written to
            // it.
            if ((g->flags & TG_HIDDEN) || !project || !project(w, s, at)) at = {5000, 5000, 0};
            const bool inside = at.x >= x0 && at.x <= x1 && at.y >= y0 && at.y <= y1;
            // Groups already in the right state are skipped, so they do not overwrite
            // ground_selection_owner.
            if (inside == ((g->flags & TG_SELECTED) != 0)) continue;
            if (inside)
                select(*g);
            else
                deselect(*g);
        }
        int selected = 0;
        for (int s = 0; s < w.hanytank(); ++s)
            if (const TankGroup* g = w.group(s); g && live(*g) && (g->flags & TG_SELECTED)) ++selected;
        // Another empire's group may stay selected only alone: a frame over two own groups and one
        // foreign one keeps the two, a frame over a single foreign one keeps it.
        if (selected != 1)
            for (int s = 0; s < w.hanytank(); ++s)
                if (TankGroup* g = w.group(s); g && (g->flags & TG_SELECTED) && g->owner != EN) deselect(*g);
    }
    // Shift joins the frame's result with the selection stored by handle_unit_commands. It runs
    // after the pruning above, so stored foreign groups come back.
    if (p.shift)
        for (int s = 0; s < w.hanytank(); ++s) {
            TankGroup* g = w.group(s);
            if (!g || !live(*g) || inactive(*g)) continue;
            if ((g->flags & TG_SELECTED) || g->remembered_selection)
                select(*g);
            else
                deselect(*g);
        }
    return framed;
}

// Shows the selected groups' weapons in turn, each for 120 units of the clock. With bits 0 and 3
// present and the clock at 250, turn is 2, 2 % 2 is 0, and bit 0 gives picture 166.
int pick_selected_weapon_icon(const GrWar& w, float clock)
{
    // The weapon component of each weapon bit; bit 4 (the slot-2 ammunition) shows none.
    static const int picture[18] = {166, 163, 168, 157, 0, 156, 154, 155, 161, 162, 164, 165, 169, 167, 170, 171, 172, 173};
    uint32_t present = 0;
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && (g->flags & TG_SELECTED)) present |= g->weapons;
    present &= 0x7fffffffu & ~0x10u;
    std::vector<int> bits;
    for (int b = 0; b <= 30; ++b)
        if (present & (1u << b)) bits.push_back(b);
    if (bits.empty()) return 0;
    // A negative or non-finite clock counts as 0, and the cap keeps the conversion to an integer
    // within range.
    const double t = clock > 0 && std::isfinite(clock) ? std::min<double>(clock, 1e15) : 0.0;
    const long long turn = static_cast<long long>(t) / 120;
    const int b = bits[static_cast<size_t>(turn % static_cast<long long>(bits.size()))];
    // Bits 18 to 30 have no picture but still take their turn, returning 0.
    return b < 18 ? picture[b] : 0;
}

// True when at least one live, active group is selected and every such group is a turret of the
// same building; an empty selection gives false.
bool selection_is_single_building_turrets(const GrWar& w)
{
    bool found = false;
    int building = 0;
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        if (!g || !(g->flags & TG_SELECTED) || (g->flags & (TG_DEAD | TG_REMOVED)) || (g->flags2 & TG2_INACTIVE))
            continue;
        if (!(g->flags & TG_TURRET) || (found && g->building != building)) return false;
        if (!found) building = g->building;
        found = true;
    }
    return found;
}
