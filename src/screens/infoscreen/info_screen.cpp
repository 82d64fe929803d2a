// Screen 9: entering and leaving, zones and their states, clicks and the 10 ms step.
#include "infoscreen/info_screen.h"
#include "infoscreen/info_scene.h"

#include "empirescreens/screen_common.h"

#include "audio/sound.h"
#include "display/blend.h"
#include "engine3d/screen_layers.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/selection.h"
#include "info/info.h"
#include "info/starlog.h"
#include "info/tutorial.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/switches.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "starmap/screen.h"
#include "tutorialguide/tutorial_guide.h"

#include <algorithm>
#include <cmath>

// Supplies the handlers that register_info_screen hands to the shell for screen 9, and the step
// that animates it. Entering resets the shared info_screen state, loads the scene and lists the
// viewed empire's rows; the zone update then switches clickable areas to suit the open page, list
// or details. Clicks change only view state here: choices that affect the game go out as commands.
// animate_info_scene moves slide, whose value places the page: 0 closed, 45 open on the
// statistics, 75 open on the star log. Leaving runs slide back down before the scene is torn down.
InfoScreenState info_screen;
// Both are 1-based indices into the relation table, and enter_info_screen puts them back to 1 and
// 2 each time.
int relation_row = 1, relation_column = 2;

namespace {

// True only in the step where the button went down. Code that must follow a held button, such as
// the sliders, tests mouse_button_down alone instead.
bool pressed() { return mouse_button_down && mouse_buttons_changed; }
bool released() { return !mouse_button_down && mouse_buttons_changed; }

// These screens count as lying over this one: going to or coming from them skips the sliding
// animation.
bool overlay_screen(int screen)
{
    return screen == SCREEN_MESSAGES || screen == SCREEN_HELP || screen == SCREEN_OPTIONS;
}

// Gates both the three pop-up menus and the command they send. The bounds test is needed because
// the list is rebuilt on each draw and may have become shorter than the selected index.
bool own_planet_details()
{
    if (!info_details_open || info_viewed_empire != EN) return false;
    if (info_selected_row < 0 || info_selected_row >= static_cast<int>(info_rows.size())) return false;
    return info_rows[static_cast<size_t>(info_selected_row)].kind == 0;
}

int local_race() { return EN >= 1 && EN <= 18 ? PlayerFaj[EN] : 0; }

void reset_chart_sweep()
{
    InfoScreenState& s = info_screen;
    for (int i = 0; i < 10; ++i) {
        s.chart_sweep[i] = 0;
        // Speeds run from 200 to 599, so the bright bands on the chart lines drift apart instead
        // of moving together.
        s.chart_sweep_speed[i] = static_cast<float>(200 + platform::crt_rand() % 400);
    }
}

void define_old_zones()
{
    mouse_zone_count = INFO_OLD_ZONE_COUNT;
    // Clears the whole range of the normal page, not just the five zones used here, so no zone of
    // that page stays behind. Zone 3 is left undefined.
    clear_mouse_zones(1, INFO_ZONE_COUNT);
    const int p = ProgramPlayers;
    define_mouse_zone(1, 0, 278, 229, 104, 20, money_slider_tooltips[1].c_str(), 0, 1);
    define_mouse_zone(2, 0, 278, 251, 104, 20, money_slider_tooltips[2].c_str(), 0, 1);
    define_mouse_zone(4, 0, 278, 317, 104, 20, money_slider_tooltips[0].c_str(), 0, 1);
    // One 20 pixel cell per player each way, from the same corner (425, 295) that
    // select_relation_cell and draw_old_page use. The three must change together.
    define_mouse_zone(5, 0, 425, 295, 20 * p, 20 * p, "xxx", 0, 1);
}

void define_info_zones()
{
    if (info_old_mode()) {
        define_old_zones();
        return;
    }
    mouse_zone_count = INFO_ZONE_COUNT;
    clear_mouse_zones(1, INFO_ZONE_COUNT);
    auto tip = [](int entry) { return zone_tooltip_text(9, 1, entry); };
    for (int k = 0; k < 8; ++k) {
        // The cap at 14 keeps the index inside the fifteen race names.
        const std::string& name = race_names[std::min<int>(PlayerFaj[k + 1], 14)];
        define_mouse_zone(INFO_ZONE_TAB1 + k, 0, INFO_TAB_X[k] - 2, 48, 50, 79, name.c_str(), 0, 1);
    }
    // Rows start 56 pixels apart and are 53 high, which leaves a gap of 3. The close and details
    // zones cover this same area, so update_info_zone_states has to decide which of them is live.
    for (int k = 0; k < 4; ++k) define_mouse_zone(INFO_ZONE_ROW1 + k, 0, 60, 249 + 56 * k, 200, 53, tip(1).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_CLOSE, 0, 60, 249, 200, 224, tip(2).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_STATISTICS, 0, 588, 430, 45, 20, tip(3).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_STAR_LOG, 0, 350, 430, 45, 20, tip(4).c_str(), 0, 1);
    static const int ys[5] = {283, 310, 337, 364, 391};
    // Chart kinds 0 to 4 sit in the left column and 5 to 9 in the right one, so a zone's distance
    // from INFO_ZONE_CHART1 is the chart kind.
    for (int k = 0; k < 5; ++k) {
        define_mouse_zone(INFO_ZONE_CHART1 + k, 0, 350, ys[k], 45, 20, tip(5 + k).c_str(), 0, 1);
        define_mouse_zone(INFO_ZONE_CHART1 + 5 + k, 0, 588, ys[k], 45, 20, tip(10 + k).c_str(), 0, 1);
    }
    for (int k = 0; k < 3; ++k)
        define_mouse_zone(INFO_ZONE_TAX + k, 0, 135, 354 + 14 * k, 100, 13, tip(15 + k).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_TRIANGLE, 0, 266, 50, 102, 61, tip(18).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_UP, 0, 290, 247, 18, 19, tip(19).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_DOWN, 0, 290, 450, 18, 19, tip(20).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_RESERVE, 0, 280, 209, 100, 8, money_slider_tooltips[0].c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_MODELS, 0, 0, 249, 55, 56 * std::min(std::max(info_row_count, 0), 4), tip(21).c_str(),
                      0, 1);
    define_mouse_zone(INFO_ZONE_SCROLL_BAR, 0, 290, 266, 18, 203, tip(22).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_LOG_BACK, 0, 621, 274, 18, 19, tip(23).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_LOG_FORWARD, 0, 621, 431, 18, 19, tip(24).c_str(), 0, 1);
    define_mouse_zone(INFO_ZONE_DETAILS, 0, 60, 249, 200, 224, tip(25).c_str(), 0, 1);
}

// Several zones share a rectangle, so this must follow any change of page, list or details to
// leave only the fitting ones enabled.
void update_info_zone_states()
{
    InfoScreenState& s = info_screen;
    if (info_old_mode()) return;
    disable_mouse_zone(INFO_ZONE_CLOSE);
    const bool menus = own_planet_details();
    for (int z = INFO_ZONE_TAX; z <= INFO_ZONE_PRIORITY; ++z) set_mouse_zone_enabled(z, menus);
    set_mouse_zone_enabled(INFO_ZONE_DETAILS, info_details_open);
    // A slot is live only if a row stands in it: with offset 2 and 5 rows, slots 0 to 2 are on and
    // slot 3 is off.
    for (int k = 0; k < 4; ++k)
        set_mouse_zone_enabled(INFO_ZONE_ROW1 + k, !info_details_open && info_list_offset + k < info_row_count);
    for (int e = 1; e <= 8; ++e) set_mouse_zone_enabled(INFO_ZONE_TAB1 + e - 1, info_tab_enabled(e));
    for (int k = 0; k < 10; ++k) set_mouse_zone_enabled(INFO_ZONE_CHART1 + k, info_statistics_page);
    // The lower left button switches pages. On the statistics page it belongs to the star log
    // zone; on the log page that zone is off and the statistics zone moves into its place.
    if (info_statistics_page) {
        move_mouse_zone(INFO_ZONE_STATISTICS, 588, 430, 45, 20);
        set_mouse_zone_text(INFO_ZONE_STATISTICS, zone_tooltip_text(9, 1, 3).c_str());
        move_mouse_zone(INFO_ZONE_STAR_LOG, 350, 430, 45, 20);
        set_mouse_zone_text(INFO_ZONE_STAR_LOG, zone_tooltip_text(9, 1, 26).c_str());
        enable_mouse_zone(INFO_ZONE_STAR_LOG);
        disable_mouse_zones(INFO_ZONE_LOG_BACK, INFO_ZONE_LOG_FORWARD);
    } else {
        disable_mouse_zone(INFO_ZONE_STAR_LOG);
        move_mouse_zone(INFO_ZONE_STATISTICS, 350, 430, 45, 20);
        set_mouse_zone_text(INFO_ZONE_STATISTICS, zone_tooltip_text(9, 1, 3).c_str());
        enable_mouse_zone(INFO_ZONE_STATISTICS);
        enable_mouse_zones(INFO_ZONE_LOG_BACK, INFO_ZONE_LOG_FORWARD);
    }
    // Comes after the branches above because they enable one of these two zones; without a star
    // log neither may stay on.
    if (!info_has_star_log()) disable_mouse_zones(INFO_ZONE_STATISTICS, INFO_ZONE_STAR_LOG);
    set_mouse_zone_enabled(INFO_ZONE_RESERVE, info_viewed_empire == EN);
    if (info_details_open || !s.panels_open) {
        disable_mouse_zone(INFO_ZONE_MODELS);
    } else {
        move_mouse_zone(INFO_ZONE_MODELS, 0, 249, 55, 56 * std::min(std::max(info_row_count, 0), 4));
        const bool over = screen_entering || screen_change_pending || info_model_hover();
        set_mouse_zone_text(INFO_ZONE_MODELS, zone_tooltip_text(9, 1, over ? 21 : 27).c_str());
        enable_mouse_zone(INFO_ZONE_MODELS);
    }
}

// The viewed empire must be set before the scene is set up and the rows are listed, since the list
// is made for that empire.
void enter_info_screen()
{
    InfoScreenState& s = info_screen;
    s = InfoScreenState{};
    relation_row = 1;
    relation_column = 2;
    screen_transition_active = 1;
    close_info_details();
    info_star_log_page = 0;
    info_statistics_page = 1;
    chart_offset = 0;
    // There are tabs for eight empires only, so any other local number starts on empire 1.
    info_viewed_empire = EN >= 1 && EN <= 8 ? EN : 1;
    setup_info_scene();
    list_empire_planets();
    chart_kind = 0;
    place_info_knob_marker(money_knob_x, money_knob_y);
    show_info_page_labels(false);
    s.transition = screen_transitions_enabled && !overlay_screen(previous_screen);
    s.panels_open = !s.transition;
    // Without the opening slide the state jumps straight to its end values. Otherwise slide and
    // text start at 0 and animate_info_scene raises them.
    if (s.panels_open) {
        s.slide = 45;
        s.text_intensity = 100;
    }
    reset_chart_sweep();
    open_tutorial_guide(true);
    resync_game_clock();
    // Stays set during the opening slide; animate_info_scene clears it when slide reaches 45.
    screen_transition_active = s.transition;
    s.money_glow = 100;
}

// By now current_screen already names the screen being entered, and that decides whether the
// closing slide is played.
void leave_info_screen()
{
    InfoScreenState& s = info_screen;
    const int next = current_screen;
    screen_transition_active = 1;
    if (overlay_screen(next)) {
        draw_info_2d();
        create_work_surface(2);
    }
    remove_info_row_lights();
    s.transition = screen_transitions_enabled;
    if (s.transition && !overlay_screen(next)) {
        if (demo_mode) {
            tutorial_guide_mode = 2;
            show_tutorial_guide();
        }
        s.leaving = 1;
        s.closed_slides = 0;
        // The callback tells when closing is done. Normally slide must have been found at 0 twice;
        // in demo mode the end comes when tutorial_guide_mode is no longer 2.
        draw_closing_frames(SCREEN_INFO, [] {
            if (demo_mode) return tutorial_guide_mode != 2;
            if (info_screen.slide <= 0) ++info_screen.closed_slides;
            return info_screen.closed_slides >= 2;
        });
    }
    // Teardown waits until the closing frames are over, because the drawing code reads slide and
    // leaving up to then.
    remove_info_scene_lights();
    resync_game_clock();
    s.scene_drawn = 0;
    screen_transition_active = 0;
    s.money_drag = 0;
    s.panels_open = 0;
    s.leaving = 0;
    release_screen_layers();
    remove_top_bar();
}

void view_empire(int e)
{
    // Choosing the tab already shown changes nothing, so the scroll position and any open details
    // survive.
    if (e == info_viewed_empire) return;
    info_viewed_empire = e;
    info_list_offset = 0;
    close_info_details();
    load_info_models(e);
    info_scene.drawn_list_offset = 0;
    list_empire_planets();
}

// A left press starts a drag, which goes on in later steps without a new press; a right click acts
// without one.
void money_triangle_click(bool press)
{
    InfoScreenState& s = info_screen;
    const bool right = mouse_right_pressed != 0;
    if (press && mouse_left_down) s.money_drag = 1;
    if (!s.money_drag && !right) return;
    keep_zone = 1;
    const MoneyTriangleStep step =
        money_triangle_step(money_knob_x, money_knob_y, mouse_x, mouse_y, press && mouse_left_down, right);
    // A refused step ends the drag with the knob where it was and sends nothing.
    if (step.refused) {
        s.money_drag = 0;
        keep_zone = 0;
        return;
    }
    // The knob moves at once on this screen, while the weights themselves travel as a command.
    money_knob_x = step.knob_x;
    money_knob_y = step.knob_y;
    place_info_knob_marker(money_knob_x, money_knob_y);
    send_money_weights(step.weights);
}

void old_page_click(int z)
{
    if ((z == 1 || z == 2 || z == 4) && mouse_button_down) keep_zone = 1;
    if (z == 4 && mouse_button_down) {
        // The bar starts at x 280 and is 100 pixels long, each worth 500: x 330 gives 50, so 25000
        // is sent. Positions beyond the ends are clamped.
        const int p = std::clamp(mouse_x - 280, 0, 100);
        send_money_reserve(p * 500.0);
    }
    if (z == 5 && pressed()) select_relation_cell(mouse_x, mouse_y, ProgramPlayers);
}

// The menu works in one gesture: pressing opens it, moving with the button held highlights an
// item, releasing chooses it.
void menu_click(int z)
{
    InfoScreenState& s = info_screen;
    // Maps the three neighbouring zones to menus 8, 9 and 10; zone 27, for example, gives menu 9.
    const int menu = 8 + (z - INFO_ZONE_TAX);
    if (pressed()) {
        s.menu = menu;
        s.menu_x = mouse_x + 12;
        s.menu_y = mouse_y - 20;
    }
    if (s.menu == menu && mouse_button_down) {
        // The open menu reaches beyond its 13 pixel high button, so the zone has to be kept while
        // the mouse moves over the items.
        keep_zone = 1;
        s.menu_item = info_menu_item_at(menu, local_race(), s.menu_x, s.menu_y, mouse_x, mouse_y);
    }
    if (s.menu == menu && released()) {
        // Releasing off the items leaves menu_item at -1, which closes the menu without a choice.
        if (s.menu_item >= 0) {
            play_cue(0);
            s.menu_chosen = s.menu_item;
            s.menu_chosen_menu = menu;
        }
        s.menu = 0;
        s.menu_item = -1;
        keep_zone = 0;
    }
}

void handle_info_click()
{
    InfoScreenState& s = info_screen;
    const int z = clicked_local_zone;
    // Letting go of the knob restarts money_glow at 0, which sets off the ripple drawn by
    // draw_info_decor_lines.
    if (released() && s.money_drag) {
        s.money_drag = 0;
        s.money_glow = 0;
    }
    if (info_old_mode()) {
        old_page_click(z);
        return;
    }
    // Cleared at each step so that a choice made in menu_click below is sent exactly once, at the
    // end of this function.
    s.menu_chosen = -1;
    if (z >= INFO_ZONE_TAB1 && z < INFO_ZONE_TAB1 + 8 && pressed()) view_empire(z - INFO_ZONE_TAB1 + 1);
    // No row can be opened while another is still flying. The flight starts only if
    // open_info_details really opened something.
    if (z >= INFO_ZONE_ROW1 && z < INFO_ZONE_ROW1 + 4 && pressed() && !info_scene.flight) {
        play_cue(0);
        open_info_details(z - INFO_ZONE_ROW1);
        if (info_details_open) fly_info_row(z - INFO_ZONE_ROW1, true);
    }
    if (z == INFO_ZONE_CLOSE && pressed()) {
        close_info_details();
        reset_info_rows();
    }
    // Only starts the flight back. The details stay open until animate_info_scene sees the flights
    // report their end.
    if (z == INFO_ZONE_DETAILS && pressed()) fly_info_row(s.selected_slot, false);
    if ((z == INFO_ZONE_UP || z == INFO_ZONE_DOWN) && pressed()) {
        play_cue(0);
        s.button_highlight = z == INFO_ZONE_UP ? 12 : 13;
        scroll_info_list(z == INFO_ZONE_UP ? -1 : 1);
    }
    if (z == INFO_ZONE_SCROLL_BAR && mouse_button_down && !info_details_open) {
        keep_zone = 1;
        info_list_offset = info_scroll_bar_offset(info_row_count, mouse_y);
    }
    if (z >= INFO_ZONE_TAX && z <= INFO_ZONE_PRIORITY) menu_click(z);
    if (z == INFO_ZONE_STATISTICS && pressed()) {
        show_info_page_labels(false);
        info_statistics_page = 1;
        info_star_log_page = 0;
        s.button_highlight = 11;
        play_cue(0);
    }
    if (z == INFO_ZONE_STAR_LOG && pressed()) {
        show_info_page_labels(true);
        info_statistics_page = 0;
        info_star_log_page = 1;
        s.button_highlight = 5;
        play_cue(0);
    }
    if (z >= INFO_ZONE_CHART1 && z < INFO_ZONE_CHART1 + 10 && pressed()) {
        chart_kind = z - INFO_ZONE_CHART1;
        // Highlight 5 belongs to the star log button, so the right column is shifted by one: kind
        // 4 gives 4, kind 5 gives 6.
        s.button_highlight = chart_kind <= 4 ? chart_kind : chart_kind + 1;
        play_cue(0);
    }
    if (z == INFO_ZONE_TRIANGLE && info_viewed_empire == EN) money_triangle_click(pressed());
    if (z == INFO_ZONE_RESERVE && mouse_button_down) {
        keep_zone = 1;
        send_money_reserve(money_reserve_for_mouse(mouse_x));
    }
    if ((z == INFO_ZONE_LOG_BACK || z == INFO_ZONE_LOG_FORWARD) && pressed()) {
        play_cue(0);
        if (z == INFO_ZONE_LOG_BACK) {
            s.button_highlight = 17;
            // Offset 0 shows the last 16 lines. With 20 lines the offset can go from 0 to 4, and
            // with 16 or fewer the view does not move.
            if (star_log_count > 16 && star_log_view_offset < star_log_count - 16) ++star_log_view_offset;
        } else {
            s.button_highlight = 18;
            if (star_log_count > 16 && star_log_view_offset > 0) --star_log_view_offset;
        }
    }
    // Checked again here because the planet number is read from the selected row. The setting is
    // sent as a command and is not changed locally.
    if (s.menu_chosen >= 0 && own_planet_details()) {
        const int32_t planet = info_rows[static_cast<size_t>(info_selected_row)].number;
        const int32_t menu = s.menu_chosen_menu, item = s.menu_chosen;
        Multi_Send(CMD_PLANET_SETTING, EN, {cmd_field(planet), cmd_field(menu), cmd_field(item)});
    }
}

} // namespace

void select_relation_cell(int x, int y, int players)
{
    // Must come first: with fewer than one player the clamps below would get an upper bound under
    // their lower one.
    players = std::clamp(players, 1, 18);
    // At y 320 this gives 25 / 20 + 1 = 2, and x 470 below gives column 3. Points outside the grid
    // go to the nearest edge cell.
    relation_row = std::clamp((y - 295) / 20 + 1, 1, players);
    relation_column = std::clamp((x - 425) / 20 + 1, 1, players);
}

// One call is one step, and the rates below are per call, so calling it more often speeds
// everything up.
void animate_info_scene()
{
    InfoScreenState& s = info_screen;
    s.anim_clock += 0.04f;
    if (current_screen != SCREEN_INFO) return;
    // The list may be rebuilt while details are open, so the same index can come to hold another
    // planet or fleet. Comparing with the remembered kind and number closes the details instead of
    // showing the wrong one.
    if (info_details_open && !screen_change_pending) {
        const bool same = info_selected_row >= 0 && info_selected_row < static_cast<int>(info_rows.size()) &&
                          info_rows[static_cast<size_t>(info_selected_row)].kind == s.remembered_kind &&
                          info_rows[static_cast<size_t>(info_selected_row)].number == s.remembered_number;
        if (!same) {
            close_info_details();
            reset_info_rows();
        }
    }
    info_scene.alarm_phase += 0.04f;
    spin_info_rows();
    if (step_info_row_flights() && info_details_open) close_info_details();
    s.money_glow = std::min(s.money_glow + 1, 100.0f);
    s.light_clock += 0.0006f;
    for (int i = 0; i < 10; ++i)
        s.chart_sweep[i] =
            static_cast<float>(static_cast<int>(s.light_clock * s.chart_sweep_speed[i]) % 55 * 2 - 27);
    if (s.panels_open) s.text_intensity = std::min(s.text_intensity + 1, 100.0f);
    ++s.cycle_clock;
    // Waits for the first drawn scene, then needs 150 steps of 0.3 to reach 45.
    if (s.transition && !s.leaving && s.scene_drawn && !s.panels_open) {
        s.slide += 0.3f;
        if (s.slide >= 45) {
            s.panels_open = 1;
            s.slide = 45;
            resync_game_clock();
            screen_transition_active = 0;
        }
    }
    // Switching pages takes 100 steps between 45 and 75. The min and max land exactly on the ends,
    // which draw_info_chart relies on when it compares slide with 45.
    if (s.panels_open && s.scene_drawn && !s.leaving) {
        if (info_star_log_page && s.slide < 75) s.slide = std::min(s.slide + 0.3f, 75.0f);
        if (info_statistics_page && s.slide > 45) s.slide = std::max(s.slide - 0.3f, 45.0f);
        fade_chart_buttons(std::clamp((s.slide - 45) / 30, 0.0f, 1.0f));
    }
    // Closing is four times as fast as opening: 38 steps from 45, or 63 from the star log's 75.
    if (s.transition && s.leaving) s.slide = std::max(s.slide - 1.2f, 0.0f);
}

// animate_info_scene is not in this table, although it advances the state these handlers share.
void register_info_screen()
{
    register_screen(SCREEN_INFO, {.enter_load = enter_info_screen,
                                  .enter_zones = define_info_zones,
                                  .enter_update = update_info_zone_states,
                                  .run = handle_info_click,
                                  .leave = leave_info_screen,
                                  .render = draw_info_2d});
}
