// The colony screen's run step (what a click on each zone does) and its keys. Every change
// of the game is a lockstep command of the local empire.
#include "colonyscreen/colony_screen.h"

#include "audio/speech.h"
#include "colony/colony.h"
#include "colony/colony_view.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "platform/crt_random.h"
#include "platform/events.h"
#include "platform/fs.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/routines.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "surface/building_view.h"
#include "surface/soldier_speech.h"
#include "surface/surface_particles.h"
#include "surfaceview/surface_view.h"

#include <cstdio>
#include <cstring>

using namespace platform;

namespace {

ColonyScreenState& cs = colony_screen;

// Takes one to four values, the size of v. Their count picks the field list, so the command
// carries just the fields that were given.
void send(int type, std::initializer_list<int32_t> values)
{
    // Every field of the colony commands is one 4-byte int.
    int32_t v[4] = {};
    int n = 0;
    for (int32_t x : values) v[n++] = x;
    switch (n) {
    case 1: Multi_Send(type, EN, {cmd_field(v[0])}); break;
    case 2: Multi_Send(type, EN, {cmd_field(v[0]), cmd_field(v[1])}); break;
    case 3: Multi_Send(type, EN, {cmd_field(v[0]), cmd_field(v[1]), cmd_field(v[2])}); break;
    default: Multi_Send(type, EN, {cmd_field(v[0]), cmd_field(v[1]), cmd_field(v[2]), cmd_field(v[3])}); break;
    }
}

void click() { play_cue(0); }
void colony_cue(int n)
{
    // A number outside the table plays nothing, so callers may pass a computed cue.
    if (n >= 0 && n < COLONY_CUES) play_sound_cue(colony_cues[n], false);
}
void ground_cue(int n)
{
    if (n >= 0 && n < GROUND_WAR_CUES) play_sound_cue(ground_war_cues[n], false);
}

GrWar* shown_war() { return ground_war(current_planet); }

bool live(const TankGroup& g) { return !(g.flags & (TG_DEAD | TG_REMOVED)); }

// The first selected group of the shown planet; null none.
TankGroup* first_selected()
{
    // Slots can be empty, hence the null test on each group. Owner and live state are not looked
    // at here, unlike in for_each_selected_own_group.
    GrWar* w = shown_war();
    if (!w) return nullptr;
    for (int s = 0; s < w->hanytank(); ++s)
        if (TankGroup* g = w->group(s); g && (g->flags & TG_SELECTED)) return g;
    return nullptr;
}

// Kind 1 is the gate to all other building: without a counted one, row 81 is the one choosable row
// and kind 1 the one kind that surface_click will place.
bool has_active_hub(int planet) { return count_planet_objects(planet, 1, true) > 0; }

// Every selected, live, unlocked group of the local empire: the groups its orders name.
template <class F> void for_each_selected_own_group(F f)
{
    // f gets the slot number and not the group, because the commands name a group by planet and
    // slot.
    GrWar* w = shown_war();
    if (!w) return;
    for (int s = 0; s < w->hanytank(); ++s) {
        const TankGroup* g = w->group(s);
        if (g && (g->flags & TG_SELECTED) && live(*g) && !(g->flags & TG_LOCKED) && g->owner == EN) f(s);
    }
}

// Command 37 for every selected, live, unlocked group of the local empire.
void send_stop_order()
{
    for_each_selected_own_group([](int s) { send(CMD_GROUP_STOP, {current_planet, s}); });
}

// The building kind a row of the building menu stands for.
int row_kind(int row) { return row >= 81 && row <= 144 ? building_kind_of_row(row) : 0; }

} // namespace

bool building_row_disabled(int row) { return tutorial_building_disabled(row_kind(row)); }

bool building_row_choosable(int row) { return has_active_hub(current_planet) || row == 81; }

namespace {

void fill_building_menu()
{
    std::memset(cs.menu_column_count, 0, sizeof cs.menu_column_count);
    // EN is range-checked before it indexes PlayerFaj. Out of range it leaves race5 false, and the
    // loop below then skips every row.
    const bool race5 = EN >= 1 && EN <= MAX_EMPIRES && PlayerFaj[EN] == 5;
    for (int row = 81; row <= 144; ++row) {
        if (EN < 1 || EN > MAX_EMPIRES || Talalmanyok[row].rProjectAllapot[EN] != STATE_DEVELOPED) continue;
        if (race5 && (row == 105 || row == 129 || row == 130 || row == 131)) continue;
        // The 64 rows fall into four columns of 16: row 81 goes to column 0, row 97 to column 1
        // and row 144 to column 3. Skipped rows leave no gap, since the column's count is its next
        // free line.
        const int c = (row - 81) / 16;
        cs.menu_columns[c][cs.menu_column_count[c]++] = row;
    }
    cs.menu_rows = 0;
    for (int n : cs.menu_column_count) cs.menu_rows = std::max(cs.menu_rows, n);
}

// One press runs through several calls: the press stamps the time, holding opens the menu and
// tracks the row under the cursor, and the release acts on it. Nothing happens while a build
// command is still pending.
void building_menu()
{
    if (cs.PendingBuildCommands > 0) return;
    if (mouse_pressed) {
        click();
        cs.MenuPressTime = clock_now;
    }
    if (mouse_released) {
        // A release within MENU_OPEN_DELAY_MS counts as a plain click, choice 0, whatever row was
        // under the cursor. After a longer hold the tracked row is taken, or -1 when the cursor
        // was on none.
        const int choice = clock_now - cs.MenuPressTime > MENU_OPEN_DELAY_MS ? cs.MenuChoice : 0;
        const int kind = choice > 0 ? row_kind(choice) : 0;
        // A kind the tutorial locked while it was under the cursor is not taken.
        const bool locked = choice > 0 && building_row_disabled(choice);
        // Without an active hub this lets through row 81, or a release on no row while kind 1 is
        // the kind to place.
        if (!locked && (has_active_hub(current_planet) || choice == 81 || (PlaceType == 1 && choice == -1))) {
            if (choice > 0 && kind > 0) {
                PlaceType = kind;
                // Taking a new kind in the middle of a placement cancels the old one and asks for
                // the new model in the same step.
                if (cs.PlacingBuilding) cs.PlacementCancelled = true;
                cs.PlacingBuilding = true;
                cs.PlacementModelRequest = true;
            } else if (choice <= 0) {
                // No row taken: the release switches placement of the current PlaceType on or off.
                cs.PlacingBuilding = !cs.PlacingBuilding;
                if (cs.PlacingBuilding)
                    cs.PlacementModelRequest = true;
                else
                    cs.PlacementCancelled = true;
            }
        }
        cs.BuildMenuOpen = false;
        cs.MenuChoice = -1;
        return;
    }
    if (!mouse_button_down) return;
    if (!cs.BuildMenuOpen) {
        cs.BuildMenuOpen = true;
        cs.MenuX = mouse_x + 12;
        cs.MenuY = mouse_y - 17;
        // The menu is 477 wide, so 163 is the rightmost start that fits 640. A press at x 200
        // would start at 212 and end at 689, and is moved back to 163.
        if (cs.MenuX + 477 > 640) cs.MenuX = 163;
        // The rows are gathered once, at opening, so they do not shift under the cursor while the
        // button is held.
        fill_building_menu();
    }
    keep_zone = 1;
    // Worked out afresh on every call, so sliding off the rows before the release leaves -1.
    cs.MenuChoice = -1;
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < cs.menu_column_count[c]; ++l) {
            const int x = cs.MenuX + 120 * c, y = cs.MenuY + 13 * l;
            // Row l answers from MenuY + 13 * l + 14 to + 26, so neighbours do not overlap: row 0
            // covers 14 to 26 and row 1 covers 27 to 39. Columns are 120 apart but 114 wide, and
            // the gap between them picks nothing.
            if (mouse_x < x || mouse_x > x + 114 || mouse_y < y + 14 || mouse_y > y + 26) continue;
            const int row = cs.menu_columns[c][l];
            if (!building_row_disabled(row) && building_row_choosable(row)) cs.MenuChoice = row;
            // Reached for each row under the cursor, choosable or not: touching the list ends a
            // placement in progress.
            leave_placement_mode();
        }
}

// Zones 20, 24 and 26: the tax, auto-build and priority lists.
void drop_down_list(int z)
{
    // The reference binds to the open flag of the list that z names, so one body serves all three.
    bool& open = z == 20 ? cs.TaxListOpen : z == 24 ? cs.AutoBuildListOpen : cs.PriorityListOpen;
    if (mouse_released) {
        // Entry 0 is a real choice here, unlike in the building menu, so "none" has to be -1.
        if (open && cs.MenuChoice >= 0) {
            click();
            send(CMD_PLANET_SETTING, {current_planet, z == 20 ? 8 : z == 24 ? 9 : 10, cs.MenuChoice});
            if (z == 20) signal_tutorial_event(36);
            if (z == 24) signal_tutorial_event(37);
        }
        open = false;
        cs.MenuChoice = -1;
        return;
    }
    if (!mouse_button_down) return;
    if (!open) {
        open = true;
        cs.MenuX = mouse_x + 12;
        cs.MenuY = mouse_y - 20;
    }
    keep_zone = 1;
    const bool race5 = EN >= 1 && EN <= MAX_EMPIRES && PlayerFaj[EN] == 5;
    const int first = z == 26 ? 1 : 0;
    // The tax list runs 0 to 7, auto-build 0 to 8 (0 to 6 for race 5) and priority 1 to 3. The
    // entry number itself is sent as the setting's value.
    const int last = z == 20 ? 7 : z == 24 ? (race5 ? 6 : 8) : 3;
    cs.MenuChoice = -1;
    for (int i = first; i <= last; ++i) {
        // The priority list's first band starts at MenuY.
        const int top = cs.MenuY + 13 * (i - first);
        if (mouse_x >= cs.MenuX && mouse_x <= cs.MenuX + 120 && mouse_y >= top && mouse_y <= top + 12)
            cs.MenuChoice = i;
    }
}

// Zone 4: the information panel.
void info_panel()
{
    if (!mouse_released && !(mouse_left_down && mouse_right_down)) return;
    // Both buttons together are tested before the single releases, so that the chord is not also
    // taken as a left or right click.
    if (mouse_left_down && mouse_right_down) {
        if (InfoPanelMode == 0) start_colony_rename();
        mouse_all_released = 0;
        return;
    }
    if (mouse_left_released) {
        cs.SettingsPanelOpen = !cs.SettingsPanelOpen;
        if (cs.SettingsPanelOpen) {
            SelectedBuilding = 0;
            leave_placement_mode();
        }
        return;
    }
    // What is left is a release other than the left button's, which leads to the star map unless
    // one of the lists is open.
    if (screen_list_open || research_list_open || message_log_open) return;
    // A single-player battle is watched to its end here.
    if (is_ground_battle_running(current_planet) && !multiplayer_game && !cheat_mode) return;
    requested_screen = SCREEN_STARMAP;
}

// Zone 19: the surface view.
void surface_click()
{
    if (screen_entering || screen_change_pending) return;
    const int P = current_planet;
    GrWar* w = shown_war();
    keep_zone = 1;
    if (cs.StrikeMode == 1 || cs.StrikeMode == 2) {
        if (!mouse_released) return;
        // The strike travels as a command: every machine strikes the same cell.
        const int kind = cs.StrikeMode - 1;
        // StrikeMode 1 sends kind 0 and mode 2 sends kind 1, each with its own command. The mode
        // is cleared below so that the next release does not strike again.
        send(kind == 0 ? CMD_AIR_STRIKE_ONE : CMD_AIR_STRIKE_TWO,
             {P, surface_view.strike_cell_x, surface_view.strike_cell_y, kind});
        cs.StrikeMode = 0;
        return;
    }
    if (mouse_released) {
        surface_view.drag_selecting = false;
        // A selection made with the left button answers (mines do not).
        if (cs.left_was_held && w)
            for (int s = 0; s < w->hanytank(); ++s)
                if (const TankGroup* g = w->group(s); g && (g->flags & TG_SELECTED)) {
                    // The first selected group alone decides: if it is a mine or another empire's,
                    // nobody answers. The voice follows the slot, so slot 4 gives 4 % 3 + 1 = 2.
                    if (g->owner == EN && !(g->flags & TG_MINE)) play_speech(ground_speech, s % 3 + 1, 1);
                    break;
                }
        return;
    }
    // drag_selecting in the test keeps the start corner fixed: it is stored on the first call with
    // the left button down and not again until a release clears the flag.
    if (!cs.PlacingBuilding && mouse_left_down && !mouse_right_down && !surface_view.drag_selecting) {
        surface_view.drag_selecting = true;
        surface_view.drag_start_x = mouse_x, surface_view.drag_start_y = mouse_y;
    }
    // Called in placement mode too, though its result is used further down alone, where a value
    // above 0 is the index of the building under the cursor.
    const int under = handle_unit_commands(static_cast<float>(mouse_x), static_cast<float>(mouse_y));
    if (cs.PlacingBuilding) {
        if (mouse_right_down) {
            click();
            leave_placement_mode();
        } else if (PlaceType != 1 && !has_active_hub(P)) {
            set_scroll_message(get_text(3, 2, 1).c_str());
        } else if (surface_view.placement_valid && !surface_view.placement_blocked) {
            // The cue is picked with crt_rand and not with RANDOM_RANGE_LOGGED, because a sound on
            // one machine must not advance the game's own random stream.
            colony_cue(crt_rand() % 2);
            send(CMD_BUILD, {P, PlaceType, surface_view.placement_cell_x, surface_view.placement_cell_y});
            surface_view.placement_takeover = true;
            ++cs.PendingBuildCommands;
            cs.SelectNewBuilding = true;
            cs.BuildCommandInFlight = true;
            // Ends placement at once, so that a button still held does not send a second build
            // command on the next call. The pending count raised above also shuts the building
            // menu.
            cs.PlacingBuilding = false;
            mouse_all_released = 0;
        } else if (mouse_pressed) {
            const char* name = is_real_building_kind(PlaceType) ? Talalmanyok[BuildingType[PlaceType].bTypeRow].name : "";
            set_scroll_message(format_game_text(get_text(3, 2, 2), {name}).c_str());
        }
        return;
    }
    // EN is checked against GROUND_EMPIRES before it indexes present. An empire fighting on a
    // planet it does not own may select buildings there too.
    const bool takes_part = w && EN >= 1 && EN <= GROUND_EMPIRES && w->present[EN];
    if ((colony_planet_own() || takes_part) && !mouse_right_down) {
        if (under != SelectedBuilding) click();
        SelectedBuilding = under;
        // Building indices run from 1 to BuildingCount inclusive. PlaceType takes the selected
        // building's kind, which the developer keys later edit by.
        if (under > 0 && under <= BuildingCount[P] && Buildings[P]) {
            PlaceType = Buildings[P][under].eTipus;
            cs.SelectNewBuilding = false;
        }
    }
}

void air_strike_button(int z)
{
    GrWar* w = shown_war();
    if (!w || EN < 1 || EN > GROUND_EMPIRES) return;
    const int mode = z - 10;
    // Zone 11 is mode 1 and needs charge_a at 200; zone 12 is mode 2 and needs charge_b at 300.
    // Below that the click is ignored without a sound.
    const bool ready = mode == 1 ? w->charge_a[EN] == 200 : w->charge_b[EN] == 300;
    if (!ready) return;
    // Choosing the target is this machine's affair; the strike goes out with the view click.
    cs.StrikeMode = cs.StrikeMode == mode ? 0 : mode;
    click();
}

// Guards the retreat: one group still landing holds it back, and so does a planet without a ground
// war. A war with no groups counts as placed.
bool all_groups_placed()
{
    GrWar* w = shown_war();
    if (!w) return false;
    for (int s = 0; s < w->hanytank(); ++s) {
        const TankGroup* g = w->group(s);
        if (g && (g->flags & TG_LANDING)) return false;
    }
    return true;
}

// Kinds 1 to 60 have their own list; slot 0 takes every other number, so colony_light_marks can
// hand out a reference for any kind.
std::vector<ColonyLightMark> light_marks[61];

// A new mark at a random offset over the building, the current one.
void push_light_mark(std::vector<ColonyLightMark>& marks)
{
    // Keeps at most one mark current, which next_light_mark relies on.
    for (ColonyLightMark& m : marks) m.current = false;
    ColonyLightMark m;
    m.x = float(RANDOM_RANGE_LOGGED(0, -60, 60));
    m.y = float(RANDOM_RANGE_LOGGED(0, -60, 60));
    m.z = -200.0f;
    m.current = true;
    marks.insert(marks.begin(), m);
}

// The current mark moves one on, from the last back to the first.
void next_light_mark(std::vector<ColonyLightMark>& marks)
{
    if (marks.empty()) return;
    size_t at = 0;
    while (at < marks.size() && !marks[at].current) ++at;
    if (at < marks.size()) marks[at].current = false;
    // With three marks and the last current, at + 1 is 3 and the choice wraps to 0. If none was
    // current, at ends on the size and mark 0 is taken as well.
    marks[at + 1 < marks.size() ? at + 1 : 0].current = true;
}

void clear_planet_particles(int planet)
{
    if (PlanetParticles* p = planet_particles(planet)) {
        clear_particles(p->trails);
        clear_particles(p->main);
        clear_particles(p->flash);
    }
}

// The developer keys: what changes the game goes out as command 309, which only a
// single-player game takes; the rest is this machine's view.
void colony_cheat_keys(int code, int character, bool down)
{
    const int P = current_planet;
    auto cheat = [P](int key) {
        if (!multiplayer_game) send(CMD_COLONY_CHEAT_KEY, {P, key});
    };
    // Stands before the down test, so with Shift and Ctrl held a key's release sends the countdown
    // too.
    if (shift_down && ctrl_down) cheat(COLONY_KEY_COUNTDOWN);
    if (!down) return;
    // A character of 0 marks a raw key event, told apart by code; anything else is a typed
    // character and goes to the switches below.
    if (character == 0) {
        // Created, or emptied, beside the logs: never among the game's data.
        if (code == VK_INSERT) platform::write_file_atomic("EpuletVillogoPos.dat", "", 0);
        if (code == VK_MULTIPLY) cs.debug_statistics = !cs.debug_statistics;
        if (code == VK_BACK) cheat(COLONY_KEY_BACKSPACE);
        if (code == '7') cheat(COLONY_KEY_SEVEN);
        return;
    }
    switch (character) {
    case 'z': case 'x': case 'g': case 'v': case 'b': case 'n': case 'q': case '4': case '5': case '6':
    case 'd': case 's': case 'j': case 'k': case 'h': case 'f': case 'A': case '9': case '0': case 'e':
        cheat(character);
        break;
    case 'l': --surface_view.debug_scale; break;
    case ';': ++surface_view.debug_scale; break;
    default: break;
    }
    // The keys below change data kept per building kind, so they need a selected building and a
    // PlaceType from 1 to 60.
    if (SelectedBuilding == 0 || PlaceType < 1 || PlaceType > 60) return;
    switch (character) {
    case '~':
        // Draws from the game's stream: a network game keeps it out.
        if (multiplayer_game) return;
        push_light_mark(colony_light_marks(PlaceType));
        clear_planet_particles(P);
        break;
    case '$': clear_planet_particles(P); break;
    case '%':
        next_light_mark(colony_light_marks(PlaceType));
        clear_planet_particles(P);
        break;
    case ',':
    case '.': {
        // Both heights move by the same 5, so the marker keeps its distance from the stand.
        const float step = character == ',' ? -5.0f : 5.0f;
        BuildingStandHeight[PlaceType] += step;
        BuildingMarkerRaise[PlaceType] += step;
        break;
    }
    default: break;
    }
}

} // namespace

std::vector<ColonyLightMark>& colony_light_marks(int kind)
{
    return light_marks[kind >= 1 && kind <= 60 ? kind : 0];
}

// A selected building wins over a selected group. The result can be 0, so callers check it against
// the planet's range before using it as an index.
int colony_action_building()
{
    if (SelectedBuilding > 0) return SelectedBuilding;
    const TankGroup* g = first_selected();
    return g ? g->building : 0;
}

void start_colony_rename()
{
    if (!planet_in_table(current_planet)) return;
    copy_planet_name_for_entry(current_planet, cs.rename_buffer);
    // The planet is remembered here so that Return renames the one the editing began on, even if
    // current_planet has changed by then.
    cs.rename_planet = current_planet;
    text_input_active = 1;
    text_input_purpose = 31;
    text_input_buffer = cs.rename_buffer;
    text_input_max = 15;
    text_input_cursor = static_cast<int>(std::strlen(cs.rename_buffer));
    text_input_x = 50;
    text_input_y = 427;
    text_input_size = 2;
    text_input_colour = 34;
    text_input_replace = 1;
}

bool colony_editor_key(int code)
{
    // Purpose 31 is the tag set by start_colony_rename; for any other text input the key is
    // reported as not handled.
    if (text_input_purpose != 31) return false;
    // Return with an empty name sends nothing. Whatever the code, the editor closes below, so
    // other keys that arrive here cancel the rename.
    if (code == VK_RETURN && cs.rename_planet >= 1 && cs.rename_buffer[0]) send_planet_rename(cs.rename_planet, cs.rename_buffer);
    text_input_active = 0;
    cs.rename_planet = 0;
    return true;
}

void handle_colony_buttons()
{
    const int z = clicked_local_zone;
    const int P = current_planet;
    if (!planet_in_table(P)) return;
    switch (z) {
    case 1:
        cs.RepairBandOpen = true;
        leave_placement_mode();
        break;
    case 2: {
        const int b = colony_action_building();
        // The index is checked before Buildings is read. An index out of range leaves mafia false,
        // so the demolish band can open with no building chosen.
        const bool mafia = b > 0 && b <= BuildingCount[P] && Buildings[P] && (Buildings[P][b].flags & eMaffia);
        if (!mafia && !tutorial_running()) {
            cs.DemolishBandOpen = true;
            leave_placement_mode();
        }
        break;
    }
    case 4: info_panel(); break;
    case 5:
        cs.CameraGlide = true;
        cs.CameraGlideSpeed = 10.0f;
        // The point 572, 412 stands for the middle, target 0. A click at x 547 gives 25 / 50 *
        // 8192 / 2 = 2048, so left of the middle is positive.
        cs.CameraTargetX = (572.0f - mouse_x) / 50 * 8192 / 2;
        cs.CameraTargetY = (412.0f - mouse_y) / 50 * 8192 / 2;
        if (mouse_pressed) click();
        if (mouse_button_down) keep_zone = 1;
        break;
    case 6: building_menu(); break;
    case 8:
        send(CMD_CANCEL_SELF_DESTRUCT, {P});
        click();
        break;
    case 10:
        send(CMD_SELF_DESTRUCT, {P});
        click();
        break;
    case 11:
    case 12: air_strike_button(z); break;
    case 13:
    case 14:
        if (!mouse_pressed) break;
        // Zone 13 sends 0 and zone 14 sends 1, one command for each group.
        for_each_selected_own_group([&](int s) { send(CMD_DETONATOR, {P, z - 13, s}); });
        click();
        break;
    case 15:
        if (!mouse_pressed) break;
        for_each_selected_own_group([&](int s) { send(CMD_MINE_SWITCH, {P, s, 1}); });
        click();
        break;
    case 16:
        if (!mouse_pressed || tutorial_running()) break;
        if (all_groups_placed()) send(CMD_RETREAT, {P});
        click();
        break;
    case 17:
        if (!mouse_pressed || tutorial_running()) break;
        // A selected building is switched directly; failing that, a selected turret group stands
        // for the building it belongs to.
        if (SelectedBuilding > 0) {
            send(CMD_BUILDING_SWITCH, {P, SelectedBuilding});
        } else if (const TankGroup* g = first_selected(); g && (g->flags & TG_TURRET)) {
            send(CMD_BUILDING_SWITCH, {P, g->building});
        }
        click();
        break;
    case 18:
        if (!mouse_pressed) break;
        send_stop_order();
        click();
        break;
    case 19: surface_click(); break;
    case 20:
    case 24:
    case 26: drop_down_list(z); break;
    case 21:
    case 22:
    case 23:
    case 25:
    case 27:
    case 28:
    case 29: {
        // Indexed by z - 21, so zone 22 sends setting 1 and zone 29 sends setting 4. The two zeros
        // belong to zones 24 and 26, which the drop-down case above has already taken.
        static constexpr int KINDS[] = {5, 1, 2, 0, 6, 0, 7, 3, 4};
        click();
        send(CMD_PLANET_SETTING, {P, KINDS[z - 21], 0});
        if (z == 22 || z == 23) signal_tutorial_event(36);
        break;
    }
    case 31: cs.SettingsPanelOpen = false; break;
    default: break;
    }
    // Stored after the switch, so that during a release surface_click can still see that the left
    // button was down on the previous call.
    cs.left_was_held = mouse_left_down;
}

int colony_cycle_planet(int from, bool next, bool any_owner)
{
    const int count = HanyBolygo;
    if (count < 1) return 0;
    int p = from;
    for (int visited = 0; visited < count; ++visited) {
        // Steps through 1 to count with wrap-around. With five planets, next from 5 is 5 % 5 + 1 =
        // 1, and previous from 1 is (3 + 1) % 5 + 1 = 5.
        p = next ? p % count + 1 : (count - 2 + p) % count + 1;
        // Back at the start means no other planet qualified. The loop's own bound ends the search
        // when from lies outside the table and is never met again.
        if (p == from) return 0;
        if (!any_owner && Bolygok[p].pTulaj != EN) continue;
        if (!cheat_mode && (EN < 1 || EN > MAX_EMPIRES || Bolygok[p].pFelderites[EN] <= 0)) continue;
        return p;
    }
    return 0;
}

// The numbered steps are not exclusive, and their order counts: 's' stops the groups and in cheat
// mode also reaches colony_cheat_keys, while the return in step 9 cuts off all the steps after it.
void colony_key_input(int code, int character, bool down)
{
    const int P = current_planet;
    if (!planet_in_table(P)) return;
    GrWar* w = shown_war();
    const bool own = colony_planet_own(), battle = colony_planet_in_battle();
    // 1. Squad memories 4 to 9.
    if (down && character == 0 && code >= '4' && code <= '9' && w) {
        const int d = code - '0';
        // With Ctrl the selection is stored under the digit; without it the stored one replaces
        // the whole selection, so groups not in the memory are deselected.
        for (int s = 0; s < w->hanytank(); ++s) {
            TankGroup* g = w->group(s);
            if (!g) continue;
            if (ctrl_down)
                g->selection_memory[d] = (g->flags & TG_SELECTED) ? 1 : 0;
            else if (g->selection_memory[d])
                g->flags |= TG_SELECTED;
            else
                g->flags &= ~TG_SELECTED;
        }
    }
    // 2. Held camera keys.
    if (character == 0) {
        static constexpr int KEYS[6] = {VK_LEFT, VK_RIGHT, VK_DOWN, VK_UP, VK_ADD, VK_SUBTRACT};
        // Both the press and the release are recorded, so an entry stays 1 for as long as its key
        // is held. The order of KEYS fixes what each index of camera_keys means.
        for (int i = 0; i < 6; ++i)
            if (code == KEYS[i]) cs.camera_keys[i] = down ? 1 : 0;
    }
    // 3.
    if (character == 'i' || character == 'I') {
        cs.SettingsPanelOpen = !cs.SettingsPanelOpen;
        if (cs.SettingsPanelOpen) {
            SelectedBuilding = 0;
            leave_placement_mode();
        }
    }
    // 4.
    if (character == 's' || character == 'S') send_stop_order();
    // 5.
    if ((character == 'e' || character == 'E') && !battle && own) {
        int b = SelectedBuilding;
        // The same choice as zone 17, with the building first and then a turret group's building,
        // but here it needs an own planet that is not in battle.
        if (b <= 0)
            if (const TankGroup* g = first_selected(); g && (g->flags & TG_TURRET)) b = g->building;
        if (b > 0) send(CMD_BUILDING_SWITCH, {P, b});
        click();
    }
    // 6.
    if (code == VK_DELETE && down && character == 0 && shift_down && !battle && own) {
        const int b = colony_action_building();
        if (b >= 1 && b <= BuildingCount[P] && Buildings[P] && Buildings[P][b].eTipus != 0) {
            send(CMD_DEMOLISH, {P, b});
            cs.last_demolished = b;
            SelectedBuilding = 0;
            // Picks one of the cues 13 to 16.
            ground_cue(13 + crt_rand() % 4);
        }
    }
    // 7. Retreat by key is a developer's shortcut.
    if ((character == 'r' || character == 'R') && cheat_mode && !multiplayer_game && all_groups_placed())
        send(CMD_RETREAT, {P});
    // 8.
    if (down && character == 0 && (code == VK_PRIOR || code == VK_NEXT)) {
        // The same rule as the information panel's: a single-player ground battle may not be left
        // before it ends, except in cheat mode.
        const bool refused = is_ground_battle_running(P) && !multiplayer_game && !cheat_mode;
        const bool owns_one = EN >= 1 && EN <= MAX_EMPIRES && BirodalomHanyBolygo[EN] > 0;
        if (!refused && (owns_one || shift_down)) {
            signal_tutorial_event(27);
            SelectedBuilding = 0;
            // Shift lets the search stop at other empires' planets. A result of 0 means nowhere to
            // go, and the requested screen is then 0 as well.
            const int p = colony_cycle_planet(P, code == VK_NEXT, shift_down);
            requested_planet = p;
            requested_screen = p ? SCREEN_COLONY : 0;
        }
    }
    // 9.
    if (tutorial_locks.colony_screen) return;
    // 10. Select all.
    if (character == 'a' && w) {
        SelectedBuilding = 0;
        int first = -1;
        for (int s = 0; s < w->hanytank(); ++s) {
            TankGroup* g = w->group(s);
            if (!g || !live(*g)) continue;
            // Turrets are left out and lose any selection, as do other empires' groups. Dead or
            // removed groups were skipped above and keep their flags.
            if (g->owner == EN && !(g->flags & TG_TURRET)) {
                // The view starts the ring of a group that was not selected before.
                g->flags |= TG_SELECTED;
                ground_selection_owner = g->owner;
                if (first < 0) first = s;
            } else {
                g->flags &= ~TG_SELECTED;
            }
        }
        // Mines do not answer.
        if (first >= 0 && !(w->group(first)->flags & TG_MINE)) play_speech(ground_speech, first % 3 + 1, 1);
    }
    // 11. View presets.
    if (character == 'c') {
        static constexpr float ZOOM[3] = {-240.0f, -666.0f, -1100.0f};
        static constexpr float PITCH[3] = {-1.1139459609985352f, -0.3568040132522583f, -0.05f};
        // Cycles through four views: 0 to 2 take a zoom and pitch from the tables, and 3 is the
        // special camera. That camera is switched off first, so moving on from 3 returns to the
        // presets.
        cs.view_preset = (cs.view_preset + 1) % 4;
        surface_view.special_camera = false;
        if (cs.view_preset < 3) {
            surface_view.preset_zoom = ZOOM[cs.view_preset];
            surface_view.preset_pitch = PITCH[cs.view_preset];
            surface_view.preset_steps = 15;
        } else {
            surface_view.special_camera = true;
        }
    }
    // 12.
    if (code == VK_END && down && character == 0) {
        show_building_names = !show_building_names;
        // Written at once, so the choice does not depend on a later save.
        save_settings();
    }
    // 13.
    if (!cheat_mode) return;
    colony_cheat_keys(code, character, down);
}
