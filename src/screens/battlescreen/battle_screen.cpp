/*
 * Runs the space battle as a game screen, from entry through clicks and keys to the way out. Entry
 * picks a battle slot, locks the other screens, loads the scene and then the sounds; the run step
 * turns clicked zones into camera moves and weapon orders. Leaving takes two passes: the first
 * starts the fly-out and puts this screen back, the second takes the scene down and settles the
 * locks. The steps share current_battle with its index, the per-slot cameras in battle_screen and
 * the flight and mouse state in battle_scene. The saved screen locks and battle_screen_open tie an
 * entry to its leave, so a look at the options does not count as a new battle.
 */
#include "battlescreen/battle_screen.h"

#include "audio/sound.h"
#include "battlescreen/battle_backdrop.h"
#include "battlescreen/battle_camera.h"
#include "battlescreen/battle_controls.h"
#include "battlescreen/battle_cues.h"
#include "battlescreen/battle_scene.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "display/blend.h"
#include "display/grafika.h"
#include "engine3d/scene.h"
#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "info/tutorial.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "starmap/scene.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// Windows virtual-key codes, compared with the key code and not with the typed character.
constexpr int VK_BACK = 0x08, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
              VK_DOWN = 0x28, VK_DELETE = 0x2E;
constexpr int VK_ADD = 0x6B, VK_SUBTRACT = 0x6D;

// The records are filled and usable only while cues_loaded is set; the functions below test it
// before they touch them.
SoundCue battle_cues[BATTLE_CUES];
bool cues_loaded = false;

// Resets each record before the load, so nothing of an earlier visit, such as a changed volume or
// an old handle, is carried over.
void load_battle_cues()
{
    const std::vector<std::string> files = battle_cue_files();
    for (int i = 0; i < BATTLE_CUES; ++i) {
        battle_cues[i] = SoundCue{};
        // A list shorter than the table leaves the remaining names empty, and a name longer than
        // the field is cut but still ends in a zero.
        std::snprintf(battle_cues[i].file, sizeof battle_cues[i].file, "%s",
                      i < static_cast<int>(files.size()) ? files[static_cast<size_t>(i)].c_str() : "");
        battle_cues[i].handle = battle_cues[i].duplicate1 = battle_cues[i].duplicate2 = -1;
        battle_cues[i].volume = 100;
        battle_cues[i].flags = i == 22 ? 4 : 0;
    }
    load_screen_cues(battle_cues, BATTLE_CUES);
    cues_loaded = true;
}

// Does nothing when no cues are loaded, so the leave step can call it after an entry that returned
// before loading them.
void release_battle_cues()
{
    if (!cues_loaded) return;
    release_screen_cues(battle_cues, BATTLE_CUES);
    cues_loaded = false;
}

} // namespace

SoundCue* battle_cue_table() { return cues_loaded ? battle_cues : nullptr; }

// Cue numbers outside the table are ignored. A volume of 0 or more is written into the record and
// stays there: after a call with 40, a call with -1 leaves the record at 40, not at the 100 it was
// loaded with.
void play_battle_cue(int cue, int volume)
{
    if (!cues_loaded || cue < 0 || cue >= BATTLE_CUES) return;
    if (volume >= 0) battle_cues[cue].volume = volume;
    play_sound_cue(battle_cues[cue], false);
}

// The button zones carry the formation texts while the formations are offered; a battle that
// waits for its start without them offers "Start battle" on its last button.
void label_battle_menu_buttons(const SpaceBattle& b)
{
    // The first ten text entries are the weapon groups', the next ten the formations'. Button 9
    // thus reads entry 20 while formations are offered or the battle waits for its start, and
    // entry 10 otherwise; button 0 changes between 11 and 1 with the formations alone.
    const bool start_offered = battle_waits_for_start(b);
    for (int k = 0; k < 10; ++k) {
        const bool formation_text = b.formation_mode || (start_offered && k == 9);
        const std::string t = zone_tooltip_text(11, 3, formation_text ? 11 + k : 1 + k);
        // The ten buttons are mouse zones 3 to 12, so define_battle_menu has to make them before
        // this runs.
        set_mouse_zone_text(3 + k, t.c_str());
    }
}

namespace {

// Null both when no battle is current and when the current one is no longer active, so callers
// need one test.
SpaceBattle* shown_battle()
{
    if (!current_battle || !current_battle->active) return nullptr;
    return current_battle;
}


// Shared by the turn, zoom and tilt buttons, which act for as long as they are held: the click
// sounds only with the press, while keep_zone is set again on each call.
void camera_zone(int button)
{
    if (mouse_pressed) play_cue(0);
    keep_zone = 1;
    battle_screen.camera_buttons.light(button, mouse_pressed != 0);
}

// Called for presses only, with k from 0 to 9. The left button acts at once, the right one picks a
// group to fire; which of them was pressed is read from mouse_left_down.
void handle_menu_button(SpaceBattle& b, int slot, int k)
{
    BattleViewMouse& m = battle_scene.mouse;
    if (mouse_left_down) {
        // This test comes first: until the battle has started, a left click can only choose a
        // formation or start, and never reaches the retreat menu or the weapon switches.
        if (b.formation_mode || battle_waits_for_start(b)) {
            if (k == 9) {
                // The last button starts the battle in both cases, but there is a formation choice
                // to close only in formation mode. Speed and pause are then released together.
                if (b.formation_mode) b.formation_closing = 1;
                set_game_speed(1);
                game_paused = 0;
            } else if (b.formation_mode) {
                b.formation_chosen = k;
            }
            return;
        }
        if (k == 9) {
            m.retreat_menu_open = true;
            return;
        }
        const WeaponGroupStats s = weapon_group_stats(b);
        // A negative state marks a group that cannot be switched, so no order goes out for it.
        if (s.state[k] < 0) return;
        send_weapon_group_switch(b, slot, k, s.state[k]);
        return;
    }
    if (b.formation_mode || k == 9) return;
    // A second right click on the same button takes the choice back, one on another button
    // replaces it: with group 2 chosen, button 4 makes it 4, and button 4 again makes it -1. The
    // cursor changes with it so that the two agree.
    if (m.fire_group == k) {
        m.fire_group = -1;
        m.cursor = CURSOR_NONE;
    } else {
        m.fire_group = k;
        m.cursor = CURSOR_FIRE_GROUP;
    }
}

// The zone numbers tested here are the indices in define_battle_menu plus 30: the radar, zone 1,
// arrives as 31, the ten buttons 3 to 12 as 33 to 42, and the whole-screen zone 46 as 76. Adding
// or moving a zone means changing both places.
void handle_battle_buttons_and_camera(SpaceBattle& b, int slot)
{
    BattleCamera& c = battle_screen.cameras[slot];
    const bool released = mouse_released != 0;
    const int zone = clicked_zone;
    BattleViewMouse& m = battle_scene.mouse;
    if (zone == 31) {
        // The radar steers the view.
        plane_from_radar(radar_map(b, c.yaw_snap), static_cast<float>(mouse_x), static_cast<float>(mouse_y), c.pan_goal.y,
                         c.pan_goal.z);
        if (mouse_pressed) keep_zone = 1;
    } else if (zone == 76) {
        // Only the press and its place are noted here; what the click means is decided by the
        // view's own mouse handling.
        if (mouse_left_pressed) m.left_down = true, m.left_x = mouse_x, m.left_y = mouse_y;
        if (mouse_right_pressed) m.right_down = true, m.right_x = mouse_x, m.right_y = mouse_y;
        if (mouse_left_pressed || mouse_right_pressed) keep_zone = 1;
    } else if (zone == 70 || zone == 73) {
        if (mouse_pressed) {
            play_cue(0);
            // A flight under way is not started over, though the button still clicks and lights.
            if (!battle_scene.flight.flying) begin_overview_flight(b, zone == 70 ? PITCH_DOWN : -0.8f);
            battle_screen.camera_buttons.light(zone == 70 ? 4 : 1, true);
        }
    } else if ((zone == 71 || zone == 72) && !released) {
        camera_zone(zone == 71 ? 5 : 2);
        const float d = zone == 71 ? -0.1f : 0.1f;
        // One button turns both ways: zone 71 adds -0.1 with the left mouse button and 0.1 with
        // the right, and zone 72 does the reverse. The step is added on each pass while the button
        // is held.
        c.yaw += mouse_left_down ? d : -d;
    } else if (zone == 74) {
        if (released) {
            // Zoom is set as a speed and not added in steps like yaw and pitch, so the release has
            // to stop it or the camera would go on zooming.
            c.zoom_speed = 0;
        } else {
            camera_zone(0);
            c.zoom_speed = mouse_left_down ? 1.0f : -1.0f;
        }
    } else if (zone == 75 && !released) {
        camera_zone(3);
        // The clamp is applied to the sum, so holding the button at the end of the range leaves
        // the pitch there.
        c.pitch = clamp_pitch(c.pitch + (mouse_left_down ? 0.0314159f : -0.0314159f));
    } else if (zone == 66 && !released && mouse_pressed) {
        toggle_ship_view(b);
    } else if (zone == 55 && !released) {
        keep_zone = 1;
        battle_screen.fighter_aggression_setting = fighter_aggression_slider_value(mouse_x);
    } else if (zone >= 33 && zone <= 42 && !released && mouse_pressed) {
        handle_menu_button(b, slot, zone - 33);
    }
}

} // namespace

// Rebuilds the whole zone table of the screen, so it can run again on each entry, also when the
// fly-out puts the screen back.
void define_battle_menu()
{
    clear_mouse_zones(1, MOUSE_SCREEN_ZONES);
    // The camera buttons are the control panel's, keyed in the star map's mask map.
    mouse_mask_enabled = 1;
    const auto tip = [](int entry) { return zone_tooltip_text(11, 2, entry); };
    define_mouse_zone(1, 0, 274, 388, 94, 67, tip(1).c_str(), 0, 1);
    // The weapon group names are only a first text: they stay when no battle is shown, and are
    // replaced by the labelling at the end otherwise.
    for (int k = 0; k < 10; ++k) define_mouse_zone(3 + k, 0, 0, 0, 40, 40, WeaponGroups[k].name, 1, 1);
    define_mouse_zone(25, 0, 50, 461, 113, 9, tip(4).c_str(), 0, 1);
    define_mouse_zone(36, 0, 0, 424, 166, 56, tip(5).c_str(), 0, 1);
    // Zones 40 to 43 share one rectangle and 44 and 45 another; the mask key in the second
    // argument is what tells them apart.
    define_mouse_zone(40, 15, 0, 20, 640, 440, tip(6).c_str(), 1, 1);
    define_mouse_zone(41, 16, 0, 20, 640, 440, tip(7).c_str(), 0, 1);
    define_mouse_zone(42, 17, 0, 20, 640, 440, tip(8).c_str(), 0, 1);
    define_mouse_zone(43, 18, 0, 20, 640, 440, tip(9).c_str(), 1, 1);
    define_mouse_zone(44, 11, 212, 377, 40, 32, tip(10).c_str(), 0, 1);
    define_mouse_zone(45, 12, 212, 377, 40, 32, tip(11).c_str(), 0, 1);
    define_mouse_zone(46, 0, 0, 0, 640, 480, "", 0, 1);
    mouse_zone_count = 46;
    disable_mouse_zones(2, 35);
    if (SpaceBattle* b = shown_battle()) label_battle_menu_buttons(*b);
}

// The locks are copied in both directions by the length of the source array, so a different size
// would overrun one of the two.
static_assert(sizeof battle_screen.saved_screen_locks == sizeof screen_disabled, "one saved lock per screen");

// Saves nothing: the locks to give back must already be in saved_screen_locks, or they are lost.
void lock_all_screens()
{
    game_speed_locked = 1;
    std::fill(std::begin(screen_disabled), std::end(screen_disabled), uint8_t{1});
}

void lock_screens_for_battle()
{
    // Back from the options the battle is still open: the locks it keeps are those of its
    // first entry, so they are not saved again.
    if (!battle_screen_open) {
        // With the speed already locked the screens may be locked by the battle itself. Saving
        // them now would store a 1 for every screen, and the later restore would lock the game for
        // good.
        if (game_speed_locked) return;
        std::copy(std::begin(screen_disabled), std::end(screen_disabled), battle_screen.saved_screen_locks);
    }
    lock_all_screens();
}

void unlock_options_after_flight()
{
    // A second call changes nothing. The options screen gets its saved lock, so it stays closed if
    // it was closed before the battle.
    if (!game_speed_locked) return;
    game_speed_locked = 0;
    screen_disabled[SCREEN_OPTIONS] = battle_screen.saved_screen_locks[SCREEN_OPTIONS];
}

void restore_screen_locks()
{
    std::copy(std::begin(battle_screen.saved_screen_locks), std::end(battle_screen.saved_screen_locks),
              screen_disabled);
    game_speed_locked = 0;
}

// The steps run from the cheapest refusal to the load: a returning fly-out, a wrong previous
// screen and a missing battle each leave before anything is locked.
void enter_space_battle()
{
    // The fly-out put the screen back: the main loop enters it again, and only the zones
    // need making again.
    if (battle_scene.attached && battle_scene.flight.leaving) return;
    log_print(1, "spacewar belep");
    tutorial.wait_battle = 0; // a lesson waiting for a battle goes on
    requested_screen = 0;
    int x = mouse_x, y = mouse_y;
    // A pointer at the rim is drawn 2 percent towards the screen's centre: x 639 becomes 632, x 0
    // becomes 6 and y 479 becomes 474. Positions further in stay as they are.
    if (x < 1 || x > 635) x = static_cast<int>((x - 320) * 0.98 + 320);
    if (y < 1 || y > 473) y = static_cast<int>((y - 240) * 0.98 + 240);
    set_mouse_position(x, y, true);
    // A refused entry locks nothing: no battle is shown that would give the locks back.
    if (previous_screen != SCREEN_STARMAP && previous_screen != SCREEN_OPTIONS) {
        // Entry is possible from the star map or the options only. From elsewhere the change is
        // turned to the star map, and battle_exit_screen keeps the battle as the screen that was
        // wanted.
        battle_exit_screen = SCREEN_BATTLE;
        current_screen = SCREEN_STARMAP;
        screen_change_pending = 1;
        return;
    }
    // The galaxy stands behind the battle: back from the options screen it is built again.
    if (!star_map_scene_alive()) build_star_map_scene();
    battle_editor_mode = debug_switches.battle_editor ? 1 : 0;
    if (battle_editor_mode) {
        SpaceBattle& editor = space_battles[0];
        // A battle of the game in slot 0 is not thrown away for the editor's.
        if (editor.active && editor.fleet_count > 0) {
            log_print(1, "battle editor: slot 0 holds a battle of the game");
        } else {
            lock_screens_for_battle();
            current_battle_index = 0;
            current_battle = &editor;
            battle_scene.flight.speed = 1.0f;
            // An editor battle whose scene is still attached is kept with its layout; only one
            // without a scene is started afresh.
            if (!editor.scene_attached) start_new_space_battle(editor);
            load_space_battle_assets(editor, 0);
            load_image(31);
            select_image_target(31);
            return;
        }
    }
    // An index out of range falls back to slot 0, and an inactive slot gives way to the lowest
    // active one. If none is active the slot stays, and the test below sends the player back.
    int slot = current_battle_index >= 0 && current_battle_index < BATTLE_SLOTS ? current_battle_index : 0;
    if (!space_battles[slot].active) {
        for (int s = 0; s < BATTLE_SLOTS; ++s)
            if (space_battles[s].active) {
                slot = s;
                break;
            }
    }
    current_battle_index = slot;
    current_battle = &space_battles[slot];
    if (!current_battle->active) {
        // Nothing to show: straight back to the star map.
        current_screen = SCREEN_STARMAP;
        screen_change_pending = 1;
        return;
    }
    lock_screens_for_battle();
    // Set before the load because the load starts the fly-in.
    battle_scene.flight.speed = previous_screen == SCREEN_OPTIONS ? 5.0f : 1.0f;
    load_space_battle_assets(*current_battle, slot);
    // Back from a look at the options the battle's music still plays.
    if (!demo_mode && !battle_screen_open) play_space_battle_music(false);
    seed_battle_effects_generator();
    load_battle_cues();
    load_image(31);
    select_image_target(31);
    // Set last: the lock saving and the music test above read the old value to tell a first entry
    // from a return.
    battle_screen_open = 1;
}

// Makes each active battle with a scene the current one while its input is handled, because called
// code may read the globals instead of the argument.
void run_space_battle_screen()
{
    const int keep = current_battle_index;
    for (int s = 0; s < BATTLE_SLOTS; ++s) {
        SpaceBattle& b = space_battles[s];
        if (!b.active || !b.scene_attached) continue;
        current_battle_index = s;
        current_battle = &b;
        handle_battle_buttons_and_camera(b, s);
    }
    // The index goes back exactly as it was; the pointer falls to slot 0 if that index is out of
    // range, so it is never left null or on the last slot visited.
    current_battle_index = keep;
    current_battle = &space_battles[keep >= 0 && keep < BATTLE_SLOTS ? keep : 0];
}

// Runs twice for a battle with a scene. The first pass starts the fly-out and cancels the screen
// change; the second, with flight.leaving set, takes the scene down and lets the change go on.
void leave_space_battle()
{
    SpaceBattle* b = current_battle;
    // Read before the first pass writes the battle back into current_screen; it is the only record
    // of where the player wants to go.
    const int next = current_screen;
    if (b && b->active && b->scene_attached && !battle_scene.flight.leaving) {
        begin_leave_flight(*b, next);
        current_screen = SCREEN_BATTLE;
        screen_change_pending = 0;
        // The end of the fly-in may have freed the speed and the options screen. They are locked
        // again without saving, since the saved locks from the entry still hold.
        if (!game_speed_locked) lock_all_screens();
        game_paused = 1;
        battle_exit_screen = next == SCREEN_STARMAP ? 0 : next;
        return;
    }
    // The overlay screens show the battle's last frame (the end of the fly-out) behind them.
    if (b && b->scene_attached && (next == SCREEN_OPTIONS || next == SCREEN_HELP || next == SCREEN_MESSAGES))
        create_work_surface(2);
    if (b) detach_battle_scene(*b);
    // The next screen builds its own scene (the star map its galaxy again): the galaxy must not
    // be drawn by another screen's camera.
    reset_root_scene();
    // A lesson that waits for the battle's end; a look at the options, help or messages is none.
    if (next != SCREEN_OPTIONS && next != SCREEN_HELP && next != SCREEN_MESSAGES) signal_tutorial_event(32);
    // Screens other than the star map and the options are reached by way of the star map, with the
    // wanted one kept in battle_exit_screen.
    if (next != SCREEN_STARMAP && next != SCREEN_OPTIONS) {
        battle_exit_screen = next;
        current_screen = SCREEN_STARMAP;
        screen_change_pending = 1;
    }
    // Three endings: a finished battle is reported and the locks are given back; one still running
    // stays locked and paused, with battle_screen_open kept so that the return does not save the
    // locks again; with no active battle the locks are simply given back.
    if (b && b->active && b->finished) {
        report_battle_result(*b);
        if (!any_space_battle_active()) battle_screen_open = 0;
        restore_screen_locks();
    } else if (b && b->active) {
        game_speed_locked = 1;
        game_paused = 1;
    } else {
        battle_screen_open = any_space_battle_active() ? battle_screen_open : 0;
        restore_screen_locks();
    }
    // Done on the second pass only, so the cues can still sound during the fly-out.
    release_battle_cues();
}

namespace {

// The layout editor's keys: they rearrange the selected entities on this machine only (an editor
// battle is nobody else's).
void battle_editor_key(SpaceBattle& b, int code, int ch)
{
    const int n = entity_limit(b);
    if (ch == 'C' && !battle_scene.flight.flying) {
        // Pairwise from both ends: the selected records come back in reverse table order.
        std::vector<size_t> picked;
        // Collects table indices in rising order; the swaps below rely on that to reverse the
        // selection.
        for (int i = 0; i < n; ++i)
            if (b.entities[static_cast<size_t>(i)].active && b.entities[static_cast<size_t>(i)].selected)
                picked.push_back(static_cast<size_t>(i));
        // With five picked, 0 swaps with 4 and 1 with 3, and the middle one stays. Writing the
        // test as i + 1 < j keeps it right for an empty list, where j - 1 would wrap round.
        for (size_t i = 0, j = picked.size(); i + 1 < j; ++i, --j) {
            std::swap(b.entities[picked[i]], b.entities[picked[j - 1]]);
            // The scene's models belong to the table's slots: each shows its new record's.
            load_entity_model(b, static_cast<int>(picked[i]));
            load_entity_model(b, static_cast<int>(picked[j - 1]));
        }
        log_print(1, "battle editor: %d selected entities reversed in the table", static_cast<int>(picked.size()));
    }
    if (code == VK_DELETE) {
        for (int i = 0; i < n; ++i) {
            BattleEntity& e = b.entities[static_cast<size_t>(i)];
            if (!e.selected) continue;
            if (ctrl_down) {
                // With Ctrl the ship stays and only its route goes: a single waypoint on its own
                // cell is left.
                e.waypoint_count = 1;
                for (int k = 0; k < 3; ++k) e.waypoints[0][k] = e.cell[k];
                log_print(1, "battle editor: entity %d keeps only its own cell", i);
            } else {
                // The selected mark is cleared along with active and both counters go down by one,
                // so the selection totals still match the table; own_selected falls with the last
                // pick.
                e.active = 0;
                e.selected = 0;
                --battle_selection.selection_count;
                --battle_selection.selected_entities;
                if (battle_selection.selection_count == 0) battle_selection.own_selected = 0;
                log_print(1, "battle editor: entity %d removed", i);
            }
        }
        return;
    }
    // The step in cells along the three grid axes. Plain arrows use the first two, Shift with Up
    // or Down the third, where Up is -1; Shift with Left or Right moves nothing.
    int d[3] = {};
    int row = 0;
    if (!shift_down) {
        d[0] = code == VK_RIGHT ? 1 : code == VK_LEFT ? -1 : 0;
        d[1] = code == VK_UP ? 1 : code == VK_DOWN ? -1 : 0;
    } else {
        d[2] = code == VK_UP ? -1 : code == VK_DOWN ? 1 : 0;
    }
    if (code == VK_PRIOR) row = -1;
    if (code == VK_NEXT) row = 1;
    const bool moved = d[0] != 0 || d[1] != 0 || d[2] != 0 || row != 0;
    // Every key press puts the selected entities on their cells' centres, facing ahead.
    for (int i = 0; i < n; ++i) {
        BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (!e.active || !e.selected) continue;
        const int was_row = e.model_row;
        // The row stops at 0 and 11 and does not wrap: Page Down on row 11 leaves it there, and
        // the model is then not loaded again.
        e.model_row = std::clamp(e.model_row + row, 0, 11);
        if (e.model_row != was_row) load_entity_model(b, i);
        int cell[3];
        world_to_grid(b, e.position, cell);
        // Limits the loop to waypoints 0 to 3 whatever the count holds.
        const int waypoints = std::clamp(e.waypoint_count, 0, 4);
        for (int k = 0; k < 3; ++k) {
            // The waypoints take the same step as the ship, so the route keeps its shape: Right
            // moves a ship from 3,4,5 to 4,4,5 and its waypoint from 7,4,5 to 8,4,5.
            cell[k] += d[k];
            for (int w = 0; w < waypoints; ++w) e.waypoints[w][k] += d[k];
        }
        set_entity_grid_position(b, 0, cell, i);
        if (moved)
            log_print(1, "battle editor: entity %d at cell %d,%d,%d, model row %d", i, cell[0], cell[1], cell[2],
                      e.model_row);
    }
}

} // namespace

// Called for presses and releases alike. Commands act on the press only; the camera keys need
// both, as the release is what stops the movement.
void battle_keyboard(int code, int character, bool down)
{
    SpaceBattle* b = shown_battle();
    if (!b) return;
    BattleCamera& c = battle_screen.cameras[current_battle_index];
    // 1 on a press and 0 on a release, so the same assignments below start a camera movement and
    // end it.
    const int v = down ? 1 : 0;
    const int ch = character >= 'a' && character <= 'z' ? character - 32 : character;
    // The editor sees the key first, and the commands below still run for it; only C and the
    // arrows are kept from their usual meaning there.
    if (down && battle_editor_mode) battle_editor_key(*b, code, ch);
    if (down) {
        if (ch == 'Q') {
            if (!cheat_mode)
                log_print(1, "battle: Q needs cheat mode");
            else if (b->scene_attached)
                log_print(1, "battle: Q: the scene is already loaded");
            else {
                load_space_battle_assets(*b, current_battle_index);
                log_print(1, "battle: Q loaded the scene");
            }
        } else if (ch == 'C' && !battle_editor_mode) {
            // The switch flips even when no craft is flying. The goal is asked for only to word
            // the log line; its group and points are not used here.
            battle_scene.follow.on = !battle_scene.follow.on;
            int group = -1;
            Vec3 eye, look;
            log_print(1, "battle: craft follow %s%s", battle_scene.follow.on ? "on" : "off",
                      battle_scene.follow.on && !craft_follow_goal(*b, group, eye, look) ? " (no craft in flight)" : "");
        } else if (ch == 'U') {
            if (cheat_mode) {
                uint8_t& a = b->sides[b->local_side].computer_controlled;
                a = !a;
                log_print(1, a ? "battle: auto battle on" : "battle: auto battle off");
            } else {
                log_print(1, "battle: U needs cheat mode");
            }
        } else if (ch == 'A') {
            select_all_own(*b);
        } else if (ch == 'R' && cheat_mode) {
            choose_retreat_menu_row(current_battle_index, 1);
        } else if (code >= '1' && code <= '9') {
            // The key code is tested because Ctrl changes the typed character but not the code.
            // Key 1 stands for group 0, key 9 for group 8.
            if (ctrl_down) {
                assign_selection_to_group(*b, code - '1');
            } else if (!battle_scene.flight.flying) {
                // A group waiting for its target is dropped with its cursor, so the next click in
                // the view is not taken as a fire order for the new selection.
                battle_scene.mouse.fire_group = -1;
                battle_scene.mouse.cursor = CURSOR_NONE;
                select_entity_group(*b, code - '1');
            }
        } else if (code == VK_BACK) {
            if (cheat_mode)
                send_destroy_selected(*b, current_battle_index);
            else
                log_print(1, "battle: Backspace needs cheat mode");
        }
    }
    // In the editor the arrows move ships, not the camera.
    if (!battle_editor_mode) {
        if (code == VK_LEFT) c.yaw_speed = static_cast<float>(-v);
        if (code == VK_RIGHT) c.yaw_speed = static_cast<float>(v);
        if (code == VK_UP) c.pitch_speed = static_cast<float>(-v);
        if (code == VK_DOWN) c.pitch_speed = static_cast<float>(v);
    }
    // The zoom keys stay with the camera in the editor too, as no editor command uses them.
    if (code == VK_ADD) c.zoom_speed = static_cast<float>(v);
    if (code == VK_SUBTRACT) c.zoom_speed = static_cast<float>(-v);
}

void register_battle_screen()
{
    // The program shows its battles: they wait for the player and step only on this screen.
    battle_viewer_headless = 0;
    // Drawing is handed to draw_space_battles, so the run step registered here handles the buttons
    // and camera only.
    register_screen(SCREEN_BATTLE, {.enter_load = enter_space_battle,
                                    .enter_zones = define_battle_menu,
                                    .run = run_space_battle_screen,
                                    .leave = leave_space_battle,
                                    .render = draw_space_battles,
                                    .key = battle_keyboard});
}
