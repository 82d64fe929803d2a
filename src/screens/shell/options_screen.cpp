// Screen 13: the options and load/save screen's data, zones, flows and leave animation.
#include "shell/options_screen.h"

#include "audio/mpeg.h"
#include "audio/sound.h"
#include "colony/colony.h"
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/screen_layers.h"
#include "display/render_state.h"
#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "groundbattle/grwar.h"
#include "info/info.h"
#include "info/tutorial.h"
#include "net/session.h"
#include "platform/events.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "shell/topbar.h"
#include "starmap/starmap.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Entry 0 is the music volume, 1 the sound volume and 2 the gamma.
OptionSlider option_sliders[OPTION_SLIDER_COUNT] = {};
// Indexed by the slot number itself, so entry 0 is never filled from a save.
SaveSlotListEntry save_slot_list[25] = {};
float options_open_progress = 0;
uint8_t options_opening = 0;
uint8_t options_closing = 0;
int options_close_counter = 0;
uint8_t quit_confirm_pending = 0;
// The pause flag found on entry, put back by leave_options_screen; a successful load sets it to 0.
uint8_t saved_pause_state = 0;
// Value and mouse position at the moment a slider was grabbed. Each pass of the drag is computed
// from these two.
int slider_drag_value = 0;
int slider_drag_x = 0;
BoxHandle options_boxes[3];
PanelSet options_panels = {};

namespace {

// The tutorial's recorder position and button latch, kept while its script runs.
int saved_recording_index = -1;
int saved_recording_last_step = -1;
uint8_t saved_button_down = 0;

void copy_text(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

// True only in the pass where the first button goes down; released is its counterpart for the last
// button coming up.
bool pressed() { return mouse_button_down && mouse_buttons_changed; }
bool released() { return !mouse_button_down && mouse_buttons_changed; }

// Writes the target straight into current_screen, which is where leave_options_screen picks it up.
void switch_at_once(int screen)
{
    current_screen = screen;
    screen_change_pending = 1;
}

// Leaves shown and enabled alone; set_slider_flags_for_page decides those from the current page.
void fill_slider(OptionSlider& s, int x, int y, int value, int title, bool gamma)
{
    s.x = x;
    s.y = y;
    s.width = 220;
    s.value = value;
    s.continuous = true;
    copy_text(s.title, sizeof s.title, get_text(13, 4, title));
    for (int i = 0; i < 6; ++i) {
        // The gamma slider's lowest label is its own; the rest are shared with the volumes.
        int entry = gamma && i == 0 ? 9 : i + 1;
        copy_text(s.labels[i], sizeof s.labels[i], "- " + get_text(13, 4, entry));
    }
}

void open_save_name_editor()
{
    SaveSlotListEntry& e = save_slot_list[save_slot];
    text_input_active = 1;
    text_input_purpose = SAVE_NAME_EDITOR_PURPOSE;
    text_input_x = 380;
    // Lines the editor up with the row of its slot: slot 3 gives 154, and select_save_slot_row
    // turns 154 back into row 3.
    text_input_y = 118 + 12 * save_slot;
    text_input_max = 30;
    text_input_size = 2;
    text_input_colour = 2;
    text_input_replace = 1;
    text_input_buffer = e.name;
    text_input_cursor = static_cast<int>(std::strlen(e.name));
}

// Loads the chosen slot and picks the screen to go to. The checks that can refuse come first, so a
// refusal leaves the pause flag and the target screen as they were.
void load_selected_slot()
{
    int slot = save_slot;
    if (!options_slot_exists(slot)) return;
    const SaveSlotListEntry& e = save_slot_list[slot];
    if (e.campaign > 0) {
        // A campaign save needs the video set of its empire: empire 3 uses set 3, empire 5 uses
        // set 4, and the others use set 2. Without that set the load is given up.
        int set = e.empire == 3 ? 3 : e.empire == 5 ? 4 : 2;
        screen_transition_active = 1;
        bool available = video_is_available(set);
        screen_transition_active = 0;
        if (!available) return;
    }
    if (!save_or_load_game(slot, "", LOAD_MODE)) {
        // The running game is untouched: stay here rather than enter a screen without a game.
        read_all_save_slot_headers();
        return;
    }
    load_message_animation_index();
    set_game_speed(1);
    set_star_map_pending_switch(0);
    // The flag belonged to the game that was just replaced. With 0 here, leaving the screen starts
    // the loaded game unpaused.
    saved_pause_state = 0;
    options_from_menu = 0;
    switch_at_once(start_screen);
    // A save made during a ground battle asks for the colony screen of that planet. The loop does
    // not stop at the first match, so with several battles the highest planet number is the one
    // requested.
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (is_ground_battle_running(p) != 1) continue;
        requested_screen = SCREEN_COLONY;
        requested_planet = p;
        colony_screen.view_mode = 2;
        colony_screen.view_submode = 0;
        colony_screen.view_planet = p;
    }
}

// The press stores the starting point and holds the zone, so the drag goes on when the cursor
// slips off the bar; the release lets go and leaves the last value standing.
void run_slider(int i)
{
    OptionSlider& s = option_sliders[i];
    if (!s.shown || !s.enabled) return;
    if (pressed()) {
        slider_drag_value = s.value;
        slider_drag_x = mouse_x;
        keep_zone = 1;
    }
    if (released()) keep_zone = 0;
    if (keep_zone) s.value = slider_drag(slider_drag_value, slider_drag_x, mouse_x, s.width);
}

// Return saves under the edited name. Another code passed here drops the edit by reading the
// stored names again. False tells the caller that the editor belongs to something else.
bool options_editor_key(int code)
{
    if (text_input_purpose != SAVE_NAME_EDITOR_PURPOSE) return false;
    if (code == platform::VK_RETURN)
        refresh_save_slots();
    else
        reload_save_slot_headers();
    return true;
}

// The third box: the tooltip's box, which the status line of the first box cannot keep on this
// screen (the background layer empties the queue here), queued for the front layer.
void draw_tooltip_backing(int) { draw_tooltip_box(); }

} // namespace

bool options_tutorial_mode() { return tutorial_running(); }

// The tutorial has one more zone, number 9, which pushes the later ones up by one: the page
// buttons start at zone 10 normally and at 11 in the tutorial. Constants for zones after that
// point need this offset added.
int options_zone_offset() { return options_tutorial_mode() ? 1 : 0; }

bool options_game_runs() { return game_running && !options_from_menu; }

// The range test has to come first, since it guards the array access.
bool options_slot_exists(int slot) { return slot >= 1 && slot <= SAVE_SLOT_COUNT && save_slot_list[slot].exists; }

// Only slots 1 to 22 can be written by the player; 23 and 24 are kept for the crash save and the
// autosave. A game entered from battle can be saved only in cheat mode.
bool options_save_allowed()
{
    return options_game_runs() && (!options_from_battle || cheat_mode) && !multiplayer_game && save_slot >= 1 &&
           save_slot < 23 && !options_tutorial_mode();
}

bool options_load_allowed()
{
    return options_slot_exists(save_slot) && !options_tutorial_mode() && !quit_confirm_pending && !multiplayer_game;
}

void register_options_screen()
{
    register_screen(SCREEN_OPTIONS, {.enter_load = enter_options_screen,
                                     .enter_zones = setup_options_buttons,
                                     .enter_update = update_options_buttons,
                                     .run = options_screen_frame,
                                     .leave = leave_options_screen,
                                     .render = options_screen_overlay,
                                     .editor_key = options_editor_key});
}

// Clears every slider before showing those of the page. The music and gamma sliders sit at the
// same place, so they must not be shown together.
void set_slider_flags_for_page()
{
    for (OptionSlider& s : option_sliders) {
        s.shown = false;
        s.enabled = true;
    }
    if (options_page == 0) option_sliders[0].shown = option_sliders[1].shown = true;
    if (options_page == 1) {
        option_sliders[2].shown = true;
        option_sliders[2].enabled = gamma_available != 0;
    }
}

// Works from the grabbed value and the total distance, so rounding does not add up during a drag.
// On a bar 220 wide, a start of 50 moved by 5 pixels gives 52.27 and so 52; a move of 110 gives
// 100. A width of zero or less returns the start value.
int slider_drag(int start_value, int start_x, int mouse, int width)
{
    if (width <= 0) return start_value;
    float v =
        static_cast<float>(start_value) + static_cast<float>(mouse - start_x) / static_cast<float>(width) * 100.0f;
    int value = static_cast<int>(v); // toward zero
    return value < 0 ? 0 : value > 100 ? 100 : value;
}

void select_save_slot_row(int y)
{
    // Rows are 12 high from y 130, so 154 gives row 3. The zone reaches beyond the list at both
    // ends, hence the limits: 113 counts as row 1, and 448 would be row 27 and becomes 24.
    int row = (y - 130) / 12 + 1;
    if (row < 1) row = 1;
    if (row > 24) row = 24;
    // The crash save and the autosave can be chosen only when they hold a game.
    if (row >= 23 && !options_slot_exists(row)) return;
    save_slot = row;
}

// Presets 0 to 2 overwrite the options marked as preset controlled. Preset 3, the custom button,
// changes no option and is only remembered as the choice.
void apply_detail_preset(int preset)
{
    if (preset >= 0 && preset <= 2) {
        for (OptionRecord& r : option_table)
            if (r.preset_controlled) r.value = r.preset_values[preset];
    }
    detail_preset = preset;
    save_settings();
}

void read_all_save_slot_headers()
{
    for (int slot = 1; slot <= SAVE_SLOT_COUNT; ++slot) {
        SaveSlotListEntry& e = save_slot_list[slot];
        std::string name;
        // Starts from an empty entry, so a slot without a save keeps nothing from an earlier read.
        e = SaveSlotListEntry{};
        e.exists = read_save_slot_header(slot, name, e.year, e.month, e.day, e.empire, e.campaign);
        copy_text(e.name, sizeof e.name, e.exists ? name : std::string());
    }
}

// Ends the name editor, saves if that is allowed and returns to the previous screen. The save has
// to come before the headers are read, because that read replaces the typed name in the list.
void refresh_save_slots()
{
    text_input_active = 0;
    if (options_save_allowed()) save_or_load_game(save_slot, save_slot_list[save_slot].name, SAVE_MODE);
    read_all_save_slot_headers();
    // From a battle, or a screen numbered above it, the player stays here after saving.
    if (options_return_screen < SCREEN_BATTLE) switch_at_once(options_return_screen);
}

void reload_save_slot_headers()
{
    text_input_active = 0;
    read_all_save_slot_headers();
}

// A battle is not entered directly: the star map becomes the current screen and is given the
// battle as its pending switch.
void options_go_back()
{
    if (options_return_screen == SCREEN_BATTLE) {
        switch_at_once(SCREEN_STARMAP);
        set_star_map_pending_switch(SCREEN_BATTLE);
    } else {
        switch_at_once(options_return_screen);
    }
}

void enter_options_screen()
{
    if (previous_screen == SCREEN_BATTLE) {
        release_screen_layers();
        remove_top_bar();
    }
    // Stays set until mouse_button clears it on the next press.
    zone_hold = 1;
    if (tutorial_script_running || tutorial_guided_running) stop_tutorial_voice();
    screen_transition_active = 1;
    reset_panel_set(options_panels);

    // Coming from the options screen itself keeps the stored return screen. Help and messages are
    // replaced by the screen they were opened from, so going back does not reopen them.
    if (previous_screen != SCREEN_OPTIONS) {
        int back = previous_screen;
        if (back == SCREEN_HELP) back = help_return_screen;
        if (back == SCREEN_MESSAGES) back = message_return_screen;
        // A screen that was never entered has nothing to go back to but the map.
        if (back < 1 || back >= SCREEN_COUNT || back == SCREEN_OPTIONS) back = SCREEN_STARMAP;
        options_return_screen = back;
    }
    options_closing = 0;
    options_close_counter = 0;

    fill_slider(option_sliders[0], 30, 110, music_volume, 7, false);
    fill_slider(option_sliders[1], 30, 150, sound_volume, 8, false);
    fill_slider(option_sliders[2], 30, 110, gamma_setting, 10, true);

    // A multiplayer game is neither paused here nor restored on leaving; both places test the same
    // flag.
    if (!multiplayer_game) {
        saved_pause_state = game_paused;
        game_paused = 1;
    }

    for (BoxHandle& b : options_boxes) b = BoxHandle{};
    release_screen_layers();
    remove_top_bar();
    current_sprite_table = nullptr; // the screen draws no sprites

    // The stored slot is taken without a range test; the list shows only slots 1 to 24.
    if (save_slot < 1 || save_slot > SAVE_SLOT_COUNT) save_slot = 1;
    read_all_save_slot_headers();

    if (options_game_runs()) {
        purge_model_cache();
        reset_root_scene();
        create_overlay_layer();
        set_2d_screen_camera();
        clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
        apply_clip_viewport();
    }
    set_texture_folder("textures/design/screen/");
    default_2d_texture = load_texture("dt.bmp", 0, 0);

    install_top_bar_buttons();
    // The order of these calls places each box before the layer created after it: input before the
    // background layer, the page before the middle layer, and the tooltip before the front layer.
    add_empty_box(scene_layer, options_boxes[0]);
    set_box_draw_callback(options_boxes[0], options_screen_input, 0);
    create_background_layer();
    add_empty_box(scene_layer, options_boxes[1]);
    set_box_draw_callback(options_boxes[1], options_screen_draw, 0);
    create_middle_layer();
    add_empty_box(scene_layer, options_boxes[2]);
    set_box_draw_callback(options_boxes[2], draw_tooltip_backing, 0);
    install_top_bar_display();
    create_front_layer();

    options_open_progress = 0;
    options_opening = 0;
    screen_transition_active = 0;

    if (tutorial_script_running) {
        saved_recording_index = recording_index;
        saved_recording_last_step = recording_last_step;
        saved_button_down = mouse_button_down;
    }

    options_menu_background_shown = 0;
    set_slider_flags_for_page();
    quit_confirm_pending = 0;
    // The mark survives only when the way back leads to the colony or the battle; otherwise it
    // would keep blocking saves through options_save_allowed.
    if (options_return_screen != SCREEN_COLONY && options_return_screen != SCREEN_BATTLE) options_from_battle = 0;
}

// Numbers also set priority, since the hit test favours the lowest. The large areas therefore come
// last: the left panel is 17 and the left half 18, both plus the tutorial offset, and the buttons
// and sliders on top of them still get their clicks.
void setup_options_buttons()
{
    const int t = options_zone_offset();
    const bool tutorial = t != 0;
    mouse_zone_count = 18 + t;
    clear_mouse_zones(1, 18 + t);
    define_mouse_zone(1, 0, 366, 62, 78, 37, zone_tooltip_text(13, 1, 1).c_str(), 1, 1);
    define_mouse_zone(2, 0, 452, 62, 78, 37, zone_tooltip_text(13, 1, 2).c_str(), 0, 1);
    if (tutorial)
        define_mouse_zone(3, 0, 441, 62, 178, 37, "", 0, 1);
    else
        define_mouse_zone(3, 0, 541, 62, 78, 37, zone_tooltip_text(13, 1, options_from_menu ? 13 : 3).c_str(), 0, 1);
    define_mouse_zone(4, 0, 358, 113, 269, 336, zone_tooltip_text(13, 1, 4).c_str(), 0, 1);
    for (int i = 0; i < OPTION_SLIDER_COUNT; ++i) {
        const OptionSlider& s = option_sliders[i];
        // The zone begins 10 pixels left of the bar and ends with it: a slider at 30, 110 covers x
        // 20 to 249 and y 105 to 134. Kind 0 keeps the step running while the button is held,
        // which dragging needs.
        define_mouse_zone(5 + i, 0, s.x - 10, s.y - 5, s.width + 10, 30, s.title, 0, 1);
        disable_mouse_zone(5 + i); // the drawing defines the shown ones each frame
    }
    disable_mouse_zone(8);
    if (tutorial) define_mouse_zone(9, 0, 441, 102, 178, 37, "", 1, 1);
    disable_mouse_zone(9 + t);
    static const int tabs[3] = {13, 108, 203};
    for (int i = 0; i < 3; ++i)
        define_mouse_zone(10 + t + i, 0, tabs[i], 66, 90, 20, zone_tooltip_text(13, 1, 5 + i).c_str(), 1, 1);
    static const int presets[4] = {13, 84, 155, 225};
    for (int i = 0; i < 4; ++i)
        define_mouse_zone(13 + t + i, 0, presets[i], 422, 67, 20, zone_tooltip_text(13, 1, 8 + i).c_str(), 1, 1);
    define_mouse_zone(17 + t, 0, 9, 62, 288, 384, "", 0, 1);
    define_mouse_zone(18 + t, 0, 0, 0, 345, 479, zone_tooltip_text(13, 1, 12).c_str(), 1, 1);
}

void update_options_buttons()
{
    const int t = options_zone_offset();
    const bool tutorial = t != 0;
    set_mouse_zone_enabled(OPTIONS_ZONE_LOAD, options_load_allowed());
    // A pending quit question enables this button even where saving is not allowed, because it
    // then serves as the confirmation.
    set_mouse_zone_enabled(OPTIONS_ZONE_SAVE, !tutorial && (quit_confirm_pending || options_save_allowed()));
    enable_mouse_zone(OPTIONS_ZONE_EXIT);
    if (tutorial)
        set_mouse_zone_text(OPTIONS_ZONE_EXIT, "");
    else
        set_mouse_zone_text(OPTIONS_ZONE_EXIT, zone_tooltip_text(13, 1, options_from_menu ? 13 : 3).c_str());
    // The list is locked while a name is being typed; a change of save_slot would send the edited
    // name to a different slot.
    set_mouse_zone_enabled(OPTIONS_ZONE_SLOTS, !text_input_active && !tutorial);
    enable_mouse_zones(OPTIONS_ZONE_PAGE0 + t, OPTIONS_ZONE_PAGE0 + t + 2);
    set_mouse_zone_enabled(OPTIONS_ZONE_LEFT_PANEL + t, true);
    set_mouse_zone_enabled(OPTIONS_ZONE_LEFT_HALF + t, true);
    for (int z = OPTIONS_ZONE_PRESET_LOW; z <= OPTIONS_ZONE_CUSTOM; ++z)
        set_mouse_zone_enabled(z + t, options_page == 1);
}

// Opening adds 0.6 a tick, so 0 to 100 takes 167 ticks; closing takes off 2 and needs 50. Does
// nothing while another screen is current.
void options_screen_tick()
{
    if (current_screen != SCREEN_OPTIONS) return;
    step_panel_set(options_panels);
    if (options_opening && options_open_progress < 100) {
        options_open_progress += 0.6f;
        // Held at exactly 100, because options_screen_frame compares with 100 before it lets the
        // left half act as a back button.
        if (options_open_progress > 100) options_open_progress = 100;
    }
    if (options_closing && options_close_counter != 0) {
        options_close_counter -= 2;
        if (options_close_counter < 0) options_close_counter = 0;
    }
}

// Handles the clicked zone in a fixed order: quitting and saving come first, and the pending
// question then stops the pass before slots, sliders and pages are reached.
void options_screen_frame()
{
    const int t = options_zone_offset();
    const bool tutorial = t != 0;
    const int z = clicked_local_zone;

    if (z == OPTIONS_ZONE_EXIT && pressed()) {
        play_cue(0);
        // Only a running game outside the tutorial asks first; otherwise the main menu opens at
        // once.
        if (options_game_runs() && !tutorial)
            quit_confirm_pending = 1;
        else
            switch_at_once(SCREEN_MAINMENU);
        return;
    }
    if (z == OPTIONS_ZONE_SAVE && !quit_confirm_pending && pressed()) {
        // The first press opens the name editor, and a press while it is open saves, just as
        // Return does.
        if (!text_input_active) {
            if (options_save_allowed()) open_save_name_editor();
        } else {
            refresh_save_slots();
        }
        return;
    }
    if (z == OPTIONS_ZONE_SAVE && quit_confirm_pending && released()) {
        // The game is abandoned by the leave step.
        if (options_game_runs()) switch_at_once(SCREEN_MAINMENU);
        return;
    }
    // While the question is open, a release that was not on the save button withdraws it, and the
    // rest of the screen gets no input.
    if (quit_confirm_pending) {
        if (released()) quit_confirm_pending = 0;
        return;
    }
    if (z == OPTIONS_ZONE_LOAD) {
        if (options_load_allowed()) load_selected_slot();
        return;
    }
    // Tests the held button and not the press, so the selection follows the mouse up and down the
    // list.
    if (z == OPTIONS_ZONE_SLOTS && mouse_button_down) {
        select_save_slot_row(mouse_y);
        keep_zone = 1;
        return;
    }
    if (z >= OPTIONS_ZONE_SLIDER0 && z < OPTIONS_ZONE_SLIDER0 + OPTION_SLIDER_COUNT) {
        run_slider(z - OPTIONS_ZONE_SLIDER0);
        return;
    }
    // Loading, slots and sliders have returned by now; what follows acts once per click.
    if (!pressed()) return;
    if ((z == OPTIONS_ZONE_BACK && tutorial) || (z == OPTIONS_ZONE_LEFT_HALF + t && options_open_progress == 100)) {
        options_go_back();
        return;
    }
    if (z >= OPTIONS_ZONE_PAGE0 + t && z <= OPTIONS_ZONE_PAGE0 + t + 2) {
        options_page = z - OPTIONS_ZONE_PAGE0 - t;
        return;
    }
    if (z >= OPTIONS_ZONE_PRESET_LOW + t && z <= OPTIONS_ZONE_CUSTOM + t)
        apply_detail_preset(z - OPTIONS_ZONE_PRESET_LOW - t);
}

// Plays the closing animation in a loop of its own and only then tears the screen down. The target
// is read from current_screen first, because the loop has to put the options screen back there.
void leave_options_screen()
{
    const int target = current_screen;
    const bool tutorial = options_tutorial_mode();
    options_opening = 0;
    options_closing = 1;
    // Closing starts from how far the panels had opened, so a screen left at 40 closes in 20
    // ticks.
    options_close_counter = static_cast<int>(options_open_progress);
    save_settings();
    if (demo_mode) {
        tutorial_guide_mode = 2;
        show_tutorial_guide();
    }

    // Screen 13 stays current while its panels close.
    current_screen = SCREEN_OPTIONS;
    const int force_before = force_draw;
    force_draw = 1;
    int frames_at_zero = 0;
    for (;;) {
        // The count lets two more frames be drawn after the counter reaches zero. In demo mode the
        // loop instead lasts until the tutorial guide leaves mode 2.
        if (demo_mode ? tutorial_guide_mode != 2 : (options_close_counter == 0 && frames_at_zero++ >= 2)) break;
        if (!pump_messages() || quit_requested) break;
        draw_frame();
        update_game_guarded();
    }
    force_draw = force_before;
    // Restored before the exit to the main menu, so the code called from here on sees the real
    // target.
    current_screen = target;

    if (target == SCREEN_MAINMENU) {
        remove_tutorial_voice();
        end_tutorial(1);
        ExitToMainScreen();
    } else {
        resume_tutorial_voice();
    }

    options_closing = 0;
    release_screen_layers();
    remove_top_bar();
    for (BoxHandle& b : options_boxes)
        if (b.set()) remove_box(b);

    // Wipes the latched buttons and edges, so the click that closed this screen is not taken as
    // input by the tutorial.
    if ((tutorial_script_running || tutorial_guided_running) && !demo_mode) {
        mouse_button_down = mouse_left_down = mouse_right_down = 0;
        mouse_buttons_changed = mouse_pressed = mouse_released = 0;
        mouse_left_pressed = mouse_left_released = mouse_right_pressed = mouse_right_released = 0;
    }
    // Has to follow the clearing above, which would otherwise wipe the restored button latch. The
    // recorder goes on from the record it held on entry.
    if (tutorial_script_running) {
        recording_index = saved_recording_index;
        recording_last_step = saved_recording_last_step;
        mouse_button_down = saved_button_down;
    }
    if (target == SCREEN_MAINMENU && tutorial) end_tutorial(1);

    if (!multiplayer_game) game_paused = saved_pause_state;
    options_from_battle = 0;
}
