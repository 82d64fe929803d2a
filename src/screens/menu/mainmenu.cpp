// The main menu, screen 15: its rings of items, zones, run, back, 10 ms, enter and leave
// steps, and the start of what the player chose.
#include "menu/game_start.h"
#include "menu/mainmenu.h"
#include "menu/menu_scene.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "ircscreen/irc_screen.h"
#include "net/lan.h"
#include "setupscreen/setup_screen.h"

#include "audio/sound.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/screen_layers.h"
#include "display/panels.h"
#include "engine3d/scene.h"
#include "engine3d/texcache.h"
#include "gamestate/calendar.h"
#include "gamestate/endgame.h"
#include "gamestate/lockstep.h"
#include "net/lobby.h"
#include "net/multipl.h"
#include "net/session.h"
#include "platform/events.h"
#include "info/tutorial.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "display/layers.h"
#include "base/options.h"
#include "base/switches.h"
#include "base/routines.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// State shared by the click, tick, zone, enter and leave steps of this screen. The steps talk
// through its request flags: a click sets tutorial_start_requested or scenario_start_requested,
// and leave_main_menu later reads them to start the game.
MainMenuState menu;
ScenarioPanelState scenario_panel;

// Text field numbers of the shell's one-line editor.
constexpr int FIELD_JOIN = 151;
// Enter commits this field, but it has no cancel path: cancel_menu_text_field ignores it and
// main_menu_escape swallows the key while the entry is open.
constexpr int FIELD_HIGH_SCORE = 153;
constexpr int FIELD_IRC = 154;
// A reason of the connection layer's table for a failed IRC connection.
constexpr int REASON_IRC_FAILED = 14;

namespace {

// Reset by enter_main_menu and advanced by update_main_menu_tick, also while the lobby, IRC or
// options screen shows the menu behind itself.
PanelSet menu_panels;
// Handles of the panel, text and error boxes made in enter_main_menu; leave_main_menu needs them
// to take the boxes out again.
BoxHandle overlay_boxes[3];
// Copy of disconnect_reason taken when the error box opens, so a later change of the global does
// not alter the box already on screen.
int error_reason = 0;

// Item counts per ring: 3, 4, and 6 for the rest. Six covers the top ring as well as the tutorial
// ring, which has five parts plus the way back.
int ring_count_of(MenuRing ring) { return ring == SinglePlayerRing ? 3 : ring == MultiplayerRing ? 4 : 6; }

// The screen a tutorial start goes to. It falls back to 2 when the setting is absent; text that is
// not a number gives 0 through atoi.
int start_screen_setting() { return std::atoi(get_config_string(config_strings, "startscreen", "2").c_str()); }

// Cuts spaces, line ends and other control characters off the end in place. The unsigned cast
// matters: with a signed char, accented letters above 127 would be negative, pass the test and be
// cut too.
void trim_trailing(char* s)
{
    size_t n = std::strlen(s);
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32) s[--n] = 0;
}

// Points the shell's single editor at the caller's buffer. Typing changes that buffer directly, so
// it must outlive the field, and whoever wants to undo must keep a copy first. The purpose number
// later decides what commit_menu_text_field and cancel_menu_text_field do; max must fit the
// buffer.
void open_text_field(int purpose, char* buffer, int max, int x, int y)
{
    text_input_active = 1;
    text_input_purpose = purpose;
    text_input_buffer = buffer;
    text_input_max = max;
    text_input_x = x;
    text_input_y = y;
    text_input_size = 3;
    text_input_colour = 2;
    // The cursor starts behind the text already present, so a remembered address or name can be
    // extended or erased at once.
    text_input_cursor = static_cast<int>(std::strlen(buffer));
    text_input_replace = 0;
}

} // namespace

// Connecting and hosting go through these pointers, so another function can be put in their place.
// The conventions differ: the join function returns true on success, the host function returns 0
// on success.
bool (*menu_join_connect)(const char*, int&, int&) = connect_to_host;
int (*menu_open_host)(int&) = open_host_socket;

// Returns the i-th answering game, counting filled slots alone. With addresses "", A, "", B, index
// 0 gives A, index 1 gives B and index 2 gives null. The pointer leads into info_socket's own
// table, so copy what you need before closing that socket.
const LanHostEntry* found_game(int i)
{
    if (!info_socket || i < 0) return nullptr;
    for (int k = 0; k < info_socket->count && k < LAN_HOST_LIMIT; ++k) {
        const LanHostEntry& e = info_socket->found[k];
        if (e.address.empty()) continue;
        if (i-- == 0) return &e;
    }
    return nullptr;
}

// Called after a successful join, so the remembered address is one that has answered. A file that
// cannot be opened is passed over, as remembering is a convenience.
void write_autojoin(const char* address)
{
    FILE* f = std::fopen("autojoin", "w");
    if (!f) return;
    std::fputs(address, f);
    std::fclose(f);
}

// Prefills the join field with the first line of the file. A missing or empty file leaves
// join_address as it was, and a line too long for the field is cut.
void read_autojoin()
{
    FILE* f = std::fopen("autojoin", "r");
    if (!f) return;
    char line[100] = {};
    if (std::fgets(line, sizeof line, f)) {
        // fgets keeps the line end, which would otherwise become part of the address.
        trim_trailing(line);
        std::snprintf(menu.join_address, sizeof menu.join_address, "%s", line);
    }
    std::fclose(f);
}

// ---- vocabulary

char difficulty_names[5][20];
// Counted from 0, like custom_tech_level and custom_start_planets, whereas difficulty_names is
// counted from 1 like custom_difficulty. Each table can so be indexed directly with its setting.
char tech_level_names[4][20];
char start_planet_names[4][20];

// Texts 1 to 4 of each group fill the three tables; the index shift by one is deliberate. Names
// longer than 19 characters are cut by snprintf.
void load_menu_texts()
{
    for (int i = 1; i <= 4; ++i) {
        std::snprintf(difficulty_names[i], sizeof difficulty_names[i], "%s", get_text(15, 4, i).c_str());
        std::snprintf(tech_level_names[i - 1], sizeof tech_level_names[i - 1], "%s", get_text(15, 5, i).c_str());
        std::snprintf(start_planet_names[i - 1], sizeof start_planet_names[i - 1], "%s", get_text(15, 6, i).c_str());
    }
}

// ---- race descriptions

void parse_race_descriptions(const char* text, size_t size, std::string out[3])
{
    // The text comes with a size and need not end in a zero, so it is copied into a string before
    // searching.
    std::string all(text, size);
    for (int n = 1; n <= 3; ++n) {
        out[n - 1].clear();
        char key[16];
        // Builds "Empire 01" to "Empire 03". For a text such as Empire 02 "Old foes", out[1]
        // becomes Old foes, without the quotes. An empire whose key or opening quote is missing
        // keeps the empty string set above.
        std::snprintf(key, sizeof key, "Empire %02d", n);
        size_t at = all.find(key);
        if (at == std::string::npos) continue;
        size_t open = all.find('"', at);
        if (open == std::string::npos) continue;
        size_t close = all.find('"', open + 1);
        // With no closing quote the description runs to the end of the text; in either case it is
        // held to 999 characters.
        if (close == std::string::npos) close = all.size();
        out[n - 1] = all.substr(open + 1, std::min<size_t>(close - open - 1, 999));
    }
}

// The program stops here if the descriptions cannot be read, so code after enter_main_menu's call
// can count on the file having been found.
void read_race_descriptions()
{
    DataFile fd;
    open_data_file("text\\fajinfo.txt", fd, 1);
    if (!fd.data) fatal_error("File not found: text\\fajinfo.txt");
    parse_race_descriptions(reinterpret_cast<const char*>(fd.data.get()), static_cast<size_t>(fd.size),
                            menu.race_descriptions);
}

// ---- motion and back step

void menu_motion_step(bool campaign_closing)
{
    if (campaign_closing || menu.menu_motion_value == menu.menu_motion_target) return;
    float& v = menu.menu_motion_value;
    const float target = menu.menu_motion_target;
    if (v < target) {
        v += 0.05f;
        if (v >= target) {
            // The value is set to the target exactly. Repeated additions of 0.05 would miss it,
            // and close_main_menu_dialog compares the value with MOTION_USABLE by equality.
            v = target;
            if (target == MOTION_RING_CHANGE) {
                // The item count changes at the turning point of the motion, not when the ring is
                // chosen, so the old ring keeps its own count until then. The target then goes
                // straight on to the usable position. This happens when the value arrives from
                // below.
                menu.ring_item_count = ring_count_of(menu.menu_ring);
                menu.menu_motion_target = MOTION_USABLE;
            }
        }
    } else {
        v -= 0.05f;
        if (v <= target) v = target;
    }
}

// Takes back one level per call, and the order of the tests is the priority: scenario panel, error
// box, join or IRC dialog, campaign selection, then the ring itself. For the join and IRC dialogs
// it just brings the ring back; closing the field is left to the callers.
void close_main_menu_dialog()
{
    if (menu.scenario_panel_open && !menu.scenario_panel_closing) {
        menu.scenario_panel_closing = 1;
        scenario_panel.picture_fade_target = 0;
        // Closing the panel leads back to the single player ring without passing
        // MOTION_RING_CHANGE, so menu_motion_step would not refresh the count. It is therefore set
        // by hand.
        menu.ring_item_count = 3;
    } else if (menu.error_box_open) {
        menu.error_box_open = 0;
    } else if (menu.join_dialog_open || menu.irc_dialog_open) {
        menu.menu_motion_target = MOTION_USABLE;
        menu.idle_steps = 0;
    } else if (campaign.campaign_mode) {
        // The campaign selection has its own steps to go back through, so the ring is left alone
        // here.
        campaign_back_step();
    } else if (menu.menu_motion_value == MOTION_USABLE) {
        // Accepted at rest in the usable position alone; a back press during a ring change or an
        // idle drift has no effect here.
        menu.menu_motion_target = MOTION_RING_CHANGE;
        menu.idle_steps = 0;
        menu.menu_ring = TopRing;
    }
}

// ---- selecting ring items

void select_direct_item(int item)
{
    switch (menu.menu_ring) {
    case TopRing:
        if (item == 3)
            menu.menu_ring = MultiplayerRing;
        else if (item == 4)
            menu.menu_ring = SinglePlayerRing;
        else
            return;
        menu.menu_motion_target = MOTION_RING_CHANGE;
        break;
    case SinglePlayerRing:
        if (item != 2) return;
        menu.menu_ring = TopRing;
        menu.menu_motion_target = MOTION_RING_CHANGE;
        break;
    case MultiplayerRing:
        if (item != 3) return;
        menu.menu_ring = TopRing;
        menu.menu_motion_target = MOTION_RING_CHANGE;
        break;
    case TutorialRing:
        if (item == 5) {
            menu.menu_ring = TopRing;
            menu.menu_motion_target = MOTION_RING_CHANGE;
        } else if (item >= 0 && item < 5) {
            // The tutorial is not started here. The part, 1 to 5 for items 0 to 4, and a request
            // flag are stored, and leave_main_menu starts it after the closing animation.
            menu.menu_ring = NoRing;
            menu.menu_motion_target = MOTION_LEAVING;
            menu.tutorial_start_requested = 1;
            menu.tutorial_part = item + 1;
            current_screen = start_screen_setting();
            screen_change_pending = 1;
        }
        break;
    case NoRing: break;
    }
}

// The zone of a ring item, 0 for a direct item.
int ring_item_zone(MenuRing ring, int item)
{
    static const int top[6] = {0, 8, 7, 0, 0, 12};
    static const int single[3] = {13, 2, 0};
    static const int multi[4] = {5, 4, 6, 0};
    if (ring == TopRing && item >= 0 && item < 6) return top[item];
    if (ring == SinglePlayerRing && item >= 0 && item < 3) return single[item];
    if (ring == MultiplayerRing && item >= 0 && item < 4) return multi[item];
    return 0;
}

// ---- scenario panel

// clang-format off
const CustomSettingRow custom_setting_rows[CUSTOM_SETTING_ROWS] = {
    {24, &ScenarioPanelState::custom_empire, 1, 8, 39, 408},
    {26, &ScenarioPanelState::custom_computer_players, 1, 7, 39, 446},
    {29, &ScenarioPanelState::custom_difficulty, 1, 4, 114, 446},
    {31, &ScenarioPanelState::custom_planets_index, 0, 4, 189, 446},
    {33, &ScenarioPanelState::custom_tech_level, 0, 3, 264, 446},
    {35, &ScenarioPanelState::custom_money_index, 0, 5, 339, 446},
    {37, &ScenarioPanelState::custom_start_planets, 0, 3, 114, 390}};
// clang-format on

void load_scenario_picture(int index)
{
    // Slot 62 holds one scenario picture at a time, so the old one is unloaded before the file
    // name changes. A bad index, such as 0 with an empty list, leaves the slot untouched.
    if (index < 0 || index >= scenario_list.count()) return;
    unload_image(62);
    set_image_file(62, scenario_list.entries[static_cast<size_t>(index)]->picture.c_str(), 1);
    load_image(62);
}

// Gives a skirmish entry its starting values; other entries keep the settings as they are. The
// value 2 lies inside the range of all five settings it is given to, and a race outside 1 to 8
// becomes empire 1.
void preset_custom_settings()
{
    if (scenario_list.count() == 0) return;
    const ScenarioEntry& e = *scenario_list.entries[static_cast<size_t>(scenario_panel.selected_scenario)];
    if (!e.skirmish) return;
    scenario_panel.custom_empire = e.race >= 1 && e.race <= 8 ? e.race : 1;
    scenario_panel.custom_computer_players = 3;
    scenario_panel.custom_difficulty = scenario_panel.custom_planets_index = scenario_panel.custom_tech_level =
        scenario_panel.custom_money_index = scenario_panel.custom_start_planets = 2;
}

// An empty or null name opens the panel at the first scenario. A given name, compared without
// regard to case, opens it on that scenario's high scores; if nothing matches, the former
// selection stays.
void open_scenario_panel(const char* name)
{
    for (int e = 1; e <= 8; ++e) {
        char file[64];
        std::snprintf(file, sizeof file, "../textures/main/fejek3/%dA.bmp", e);
        // The eight empire pictures use slots 65 to 72. Slot 65 is the one the logo is loaded into
        // at the first entry.
        unload_image(64 + e);
        set_image_file(64 + e, file, 1);
        load_image(64 + e);
    }
    menu.scenario_panel_open = 1;
    menu.menu_motion_target = MOTION_LEAVING;
    menu.scenario_panel_fade = 0;
    if (!name || !*name) {
        scenario_panel.selected_scenario = scenario_panel.shown_scenario = scenario_panel.list_top = 0;
        scenario_panel.high_score_view = 0;
        load_scenario_picture(0);
    } else {
        const int count = scenario_list.count();
        for (int i = 0; i < count; ++i) {
            if (strcasecmp(scenario_list.entries[static_cast<size_t>(i)]->name.c_str(), name) != 0) continue;
            int top = i;
            // The list shows 23 rows, so the last full page starts at count - 23. With 30
            // scenarios and a match at 25 the top becomes 7 and the match sits in row 18. Lists
            // shorter than a page give a negative top, which is raised to 0.
            if (top > count - 23) top = count - 23;
            scenario_panel.list_top = top < 0 ? 0 : top;
            scenario_panel.high_score_view = 1;
            scenario_panel.selected_scenario = scenario_panel.shown_scenario = i;
            load_scenario_picture(i);
        }
    }
    menu.scenario_panel_closing = 0;
    menu.menu_ring = NoRing;
    scenario_panel.picture_fade_target = 100;
    // Starting from 0 with target 100 lets the picture fade in through step_picture_fade.
    scenario_panel.picture_fade = 0;
    preset_custom_settings();
}

namespace {

// Changes pictures in two halves: fade out, swap at zero, fade in. At 2 per step a full change
// takes 50 steps down and 50 up. shown_scenario stays on the old entry until the swap, so it can
// differ from selected_scenario in between.
void step_picture_fade()
{
    ScenarioPanelState& p = scenario_panel;
    if (p.picture_fade > p.picture_fade_target) {
        p.picture_fade -= 2;
        if (p.picture_fade <= p.picture_fade_target) {
            p.picture_fade = 0;
            // Turning the target round here starts the fade in. While the panel closes or the menu
            // is being left, the branch below is blocked, so the picture stays dark instead of
            // coming back.
            p.picture_fade_target = 100;
            p.shown_scenario = p.selected_scenario;
            load_scenario_picture(p.shown_scenario);
        }
    } else if (p.picture_fade < p.picture_fade_target && !menu.leave_animation_active && !menu.scenario_panel_closing) {
        p.picture_fade += 2;
        if (p.picture_fade >= 100) p.picture_fade = 100;
    }
}

// The lower zone of a row takes one off, the next zone adds one: zone 29 turns difficulty 2 into
// 1, zone 30 turns it into 3. At the end of the range nothing changes and no sound plays. The
// planet and money ranges are also the index ranges used by leave_main_menu.
void step_setting(int zone)
{
    for (const CustomSettingRow& r : custom_setting_rows) {
        if (zone != r.down_zone && zone != r.down_zone + 1) continue;
        int& value = scenario_panel.*r.value;
        const int v = value + (zone == r.down_zone ? -1 : 1);
        if (v < r.low || v > r.high) return;
        value = v;
        play_cue(0);
        return;
    }
}

} // namespace

// ---- text fields

namespace {

// The dialog's Connect button is pressed while the dialog is drawn, in the middle of a frame:
// it asks the main loop for the lobby rather than switching screens under the running frame.
void connect_irc_server(bool by_request)
{
    text_input_active = 0;
    menu.irc_dialog_open = 0;
    // The address is stored before the attempt, so it is remembered even if the connection fails;
    // enter_main_menu fills the dialog from it.
    std::snprintf(irc_address, sizeof irc_address, "%s", menu.irc_server);
    if (irc_connect(menu.irc_server)) {
        menu.menu_motion_target = MOTION_LEAVING;
        reset_irc_screen_state();
        sys_log("Irc connection estabilished");
        sys_log("   %d", 0);
        open_info_socket(2);
        via_irc_lobby = 1;
        if (by_request) {
            requested_screen = SCREEN_IRC;
        } else {
            current_screen = SCREEN_IRC;
            screen_change_pending = 1;
        }
    } else {
        // A failure is reported through the same flags as a lost connection, and
        // latch_main_menu_dialog_request turns them into the error box.
        disconnect_reason = REASON_IRC_FAILED;
        disconnect_received = 1;
    }
    save_settings();
}

} // namespace

// Three buttons of 100 pixels, 130 apart: x 141 to 241, 271 to 371 and 401 to 501, edges included.
// The point 300, 250 gives button 2; the gaps between them give 0.
int irc_dialog_button_at(int x, int y)
{
    if (y < 233 || y > 263) return 0;
    for (int b = 0; b < 3; ++b)
        if (x >= 141 + 130 * b && x <= 241 + 130 * b) return b + 1;
    return 0;
}

// Acts only while the IRC field owns the editor. Button 1 connects, 2 brings back the default
// server, 3 cancels.
void press_irc_dialog_button(int button)
{
    if (!menu.irc_dialog_open || text_input_purpose != FIELD_IRC) return;
    if (button == 1) {
        connect_irc_server(true);
    } else if (button == 2) {
        read_default_irc_server(menu.irc_server, sizeof menu.irc_server);
        // The default may be shorter than what was typed, so the cursor is moved to its end rather
        // than left beyond the text.
        text_input_cursor = static_cast<int>(std::strlen(menu.irc_server));
    } else if (button == 3) {
        cancel_menu_text_field();
    }
}

// Finishes the field named by text_input_purpose, whether by Enter or by a click on a found game.
// Success closes the field; an empty high score name or IRC server leaves it open.
void commit_menu_text_field()
{
    // close_main_menu_dialog tests the error box before the join dialog, so a box still open would
    // use up the call made after a failed join.
    menu.error_box_open = 0;
    switch (text_input_purpose) {
    case FIELD_JOIN: {
        close_info_socket(0);
        int result = 0, error = 0;
        if (menu_join_connect(menu.join_address, result, error)) {
            text_input_active = 0;
            menu.join_dialog_open = 0;
            LogonStartScreen(0, 1);
            current_screen = SCREEN_SETUP;
            screen_change_pending = 1;
            write_autojoin(menu.join_address);
            break;
        }
        // Must run before join_dialog_open is cleared: that flag is what makes it send the ring
        // back to its usable position.
        close_main_menu_dialog();
        text_input_active = 0;
        menu.join_dialog_open = 0;
        multi_log("Socket: (join) %d : %d", result, error);
        // The player is told which address did not answer, instead of nothing happening.
        disconnect_reason = DISCONNECT_JOIN_FAILED;
        disconnect_received = 1;
        break;
    }
    case FIELD_HIGH_SCORE: {
        trim_trailing(menu.high_score_name);
        char* s = menu.high_score_name;
        size_t lead = std::strspn(s, " ");
        // Moves the name to the front over its leading spaces; the extra byte carries the
        // terminating zero. "  Ann" becomes "Ann". memmove is needed because the two ranges
        // overlap.
        std::memmove(s, s + lead, std::strlen(s + lead) + 1);
        if (!*s) {
            text_input_cursor = 0;
            return;
        }
        text_input_active = 0;
        menu.high_score_entry_open = 0;
        add_high_score(ScoreScenario, s, NewHighScorePoints);
        // The scores of the matching list entry are read again after the new one is added, so the
        // open panel shows it without rebuilding the list.
        for (auto& e : scenario_list.entries)
            if (strcasecmp(e->name.c_str(), ScoreScenario) == 0) read_high_scores(e->name.c_str(), *e);
        break;
    }
    case FIELD_IRC:
        text_input_cursor = static_cast<int>(std::strlen(menu.irc_server));
        if (!menu.irc_server[0]) return;
        connect_irc_server(false);
        break;
    default: break;
    }
}

// Undoes an open join or IRC field. A typed join address is kept for the next time, while the IRC
// server goes back to the copy taken when the dialog opened.
void cancel_menu_text_field()
{
    if (text_input_purpose == FIELD_JOIN) {
        text_input_active = 0;
        menu.join_dialog_open = 0;
        close_info_socket(0);
    } else if (text_input_purpose == FIELD_IRC) {
        text_input_active = 0;
        std::memcpy(menu.irc_server, menu.irc_server_backup, sizeof menu.irc_server);
        menu.irc_dialog_open = 0;
    }
}

int menu_error_reason() { return error_reason; }

// Takes a pending failure over into the error box and clears the request, so one failure opens one
// box. On other screens the request is left standing.
void latch_main_menu_dialog_request()
{
    if (current_screen != SCREEN_MAINMENU || !disconnect_received) return;
    menu.error_box_open = 1;
    error_reason = disconnect_reason;
    disconnect_received = 0;
}

namespace {

// Hosting a network game: a port already taken is told in the error box.
void host_from_menu()
{
    // The game is set up for hosting before the socket is opened, so a failed socket has to undo
    // it: ExitToMainScreen runs, the ring returns and the failure is raised for the error box.
    EN = 1;
    menu.menu_motion_target = MOTION_LEAVING;
    ProgramMode = 1;
    LogonStartScreen(1, 1);
    int error = 0;
    if (const int result = menu_open_host(error); result != 0) {
        multi_log("Socket: (host) %d : %d", result, error);
        ExitToMainScreen();
        menu.menu_motion_target = MOTION_USABLE;
        disconnect_reason = DISCONNECT_HOST_FAILED;
        disconnect_received = 1;
        return;
    }
    screen_transition_active = 0;
    current_screen = SCREEN_SETUP;
    screen_change_pending = 1;
}

void quit_from_menu()
{
    // The settings changed in this run are stored before the program ends.
    save_settings();
    // Gives back the cursor area that was saved earlier, so the mouse is not left confined after
    // the program ends.
    clip_cursor(&saved_cursor_clip);
    log_print(1, "Mouse cursor restored.");
    quit_code = 0;
    quit_requested = 1;
    platform::post_quit(0);
}

} // namespace

// Runs the action of the zone under the click. Game starts are merely requested here; the screen
// change and leave_main_menu do the rest.
void handle_main_menu_click()
{
    const int zone = clicked_local_zone;
    const bool press = mouse_left_pressed || mouse_pressed;
    switch (zone) {
    case 12:
        menu.menu_ring = TutorialRing;
        menu.menu_motion_target = MOTION_RING_CHANGE;
        break;
    case 13: open_campaign_selection(); break;
    case 14:
    case 15:
    case 16:
        // Zones 14 to 16 give campaigns 0 to 2, and zones 17 to 19 give difficulties 0 to 2.
        if (press) choose_campaign(zone - 14);
        break;
    case 17:
    case 18:
    case 19:
        if (press) choose_campaign_difficulty(zone - 17);
        break;
    case 2: open_scenario_panel(""); break;
    case 4: host_from_menu(); break;
    case 6:
        open_text_field(FIELD_JOIN, menu.join_address, 40, 160, 220);
        menu.join_dialog_open = 1;
        open_info_socket(1);
        menu.menu_motion_target = MOTION_LEAVING;
        break;
    case 5:
        menu.irc_dialog_open = 1;
        // The copy must be made before the field opens, because the editor writes into irc_server
        // itself and cancelling restores from this copy.
        std::memcpy(menu.irc_server_backup, menu.irc_server, sizeof menu.irc_server);
        open_text_field(FIELD_IRC, menu.irc_server, 50, 120, 206);
        break;
    case 7:
        SingleStartGame();
        menu.menu_motion_target = MOTION_LEAVING;
        set_game_speed(1);
        start_game_clocks();
        game_running = 1;
        // Keeps update_main_menu_tick moving the scene while the options screen is shown over it.
        options_from_menu = 1;
        current_screen = SCREEN_OPTIONS;
        screen_change_pending = 1;
        break;
    case 8: quit_from_menu(); break;
    case 21:
        // An empty list is refused because the start reads the selected entry from it.
        if (press && scenario_list.count() > 0) {
            menu.menu_motion_target = MOTION_LEAVING;
            current_screen = SCREEN_STARMAP;
            screen_change_pending = 1;
            menu.scenario_panel_closing = 1;
            menu.scenario_start_requested = 1;
            scenario_panel.picture_fade_target = 0;
        }
        break;
    case 22:
        if (press) {
            scenario_panel.picture_fade_target = 0;
            menu.scenario_panel_closing = 1;
            menu.ring_item_count = 3;
        }
        break;
    case 23:
        if (press) {
            // Rows are 15 pixels high from y 65, so y 110 gives row 3. The zone is 355 high but 23
            // rows take 345, so the last pixels would give row 23; the limit keeps them on row 22.
            int row = (mouse_y - 65) / 15;
            row = row < 0 ? 0 : row > 22 ? 22 : row;
            int index = scenario_panel.list_top + row;
            // Clicks below the last entry, or on the entry already selected, change nothing.
            if (index < scenario_list.count() && index != scenario_panel.selected_scenario) {
                scenario_panel.selected_scenario = index;
                if (scenario_list.entries[static_cast<size_t>(index)]->skirmish) {
                    scenario_panel.high_score_view = 0;
                    preset_custom_settings();
                }
                // The new picture is loaded when the fade reaches 0. If it is 0 already the target
                // is left alone, since value and target both at 0 would stop step_picture_fade.
                if (scenario_panel.picture_fade != 0) scenario_panel.picture_fade_target = 0;
            }
        }
        break;
    case 28: {
        int count = scenario_list.count();
        // Centres the 23 visible rows on the pointer. With 100 scenarios and y 246 the pointer is
        // halfway, giving 50 - 11.5 and so top 38. The limits then keep the page inside the list,
        // with top 0 for short lists.
        int top = static_cast<int>((mouse_y - 64) / 364.0f * count - 11.5f);
        if (top + 23 > count) top = count - 23;
        scenario_panel.list_top = top < 0 ? 0 : top;
        highlight_snap = 1; // the bar follows the list at once
        // Holds the zone while the button is down, so the bar can be dragged.
        keep_zone = mouse_button_down;
        break;
    }
    case 9:
    case 10:
    case 11:
        if (menu.join_dialog_open && text_input_purpose == FIELD_JOIN) {
            const LanHostEntry* game = found_game(zone - 9);
            if (!game || game->address.empty()) break;
            zone_hold = 1; // the next click waits for this button's release
            // The address is copied before the commit, which closes the info socket the found
            // entry belongs to.
            std::snprintf(menu.join_address, sizeof menu.join_address, "%s", game->address.c_str());
            commit_menu_text_field();
        }
        break;
    case 39: scenario_panel.high_score_view = !scenario_panel.high_score_view; break;
    default:
        if (press && ((zone >= 24 && zone <= 27) || (zone >= 29 && zone <= 38))) step_setting(zone);
        break;
    }
}

// ---- zones

void define_main_menu_zones()
{
    clear_mouse_zones(1, 39);
    mouse_zone_count = 39;
    struct Z {
        int zone, x, y, w, h, tip, kind;
    } zones[] = {{9, 123, 240, 120, 12, 1, 0},  {10, 263, 240, 120, 12, 1, 0}, {11, 403, 240, 120, 12, 1, 0},
                 {12, 146, 168, 347, 91, 2, 0}, {13, 0, 0, 640, 480, 3, 1},    {21, 430, 438, 87, 34, 4, 1},
                 {22, 523, 438, 87, 34, 5, 1},  {23, 435, 65, 168, 355, 6, 1}, {24, 39, 408, 33, 15, 7, 1},
                 {25, 76, 408, 33, 15, 8, 1},   {26, 39, 446, 33, 15, 9, 1},   {27, 76, 446, 33, 15, 10, 1},
                 {28, 615, 64, 14, 364, 11, 0}, {29, 114, 446, 33, 15, 12, 1}, {30, 151, 446, 33, 15, 13, 1},
                 {31, 189, 446, 33, 15, 14, 1}, {32, 226, 446, 33, 15, 15, 1}, {33, 264, 446, 33, 15, 16, 1},
                 {34, 301, 446, 33, 15, 17, 1}, {35, 339, 446, 33, 15, 18, 1}, {36, 376, 446, 33, 15, 19, 1},
                 {37, 114, 390, 33, 15, 20, 1}, {38, 151, 390, 33, 15, 21, 1}, {39, 300, 446, 110, 19, 22, 1}};
    for (const Z& z : zones)
        define_mouse_zone(z.zone, 0, z.x, z.y, z.w, z.h, zone_tooltip_text(15, 1, z.tip).c_str(), z.kind, 0);
    // The items' zones are placed by the render pass; they start hidden.
    static const int item_tips[][2] = {{1, 27}, {2, 26}, {4, 29}, {5, 28}, {6, 30}, {7, 24}, {8, 25}};
    for (const auto& t : item_tips)
        define_mouse_zone(t[0], 0, 0, 0, 1, 1, zone_tooltip_text(15, 1, t[1]).c_str(), 1, 64);
    for (int z = 14; z <= 20; ++z) define_mouse_zone(z, 0, 0, 0, 1, 1, "", 1, 64);
}

// Sets the zones from the present state. Later lines override earlier ones, so their order
// matters.
void update_main_menu_zones()
{
    const bool dialog =
        menu.join_dialog_open || menu.high_score_entry_open || menu.error_box_open || menu.irc_dialog_open;
    for (int i = 0; i < 3; ++i) set_mouse_zone_enabled(9 + i, dialog && found_game(i));
    // The fade ends at 100, so Start, Back and the list react once the panel is fully in.
    bool panel_ready = menu.scenario_panel_open && menu.scenario_panel_fade > 99;
    for (int z = 21; z <= 23; ++z) set_mouse_zone_enabled(z, panel_ready);
    // Ring items and campaign zones are switched off here and depend on being placed again when
    // drawn, so a ring no longer shown leaves no active zone behind.
    for (int z : {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20}) set_mouse_zone_enabled(z, false);
    const int count = scenario_list.count();
    // Uses the scenario on display, not the selected one: during a picture change the two differ,
    // and the settings belong to what the player sees.
    const ScenarioEntry* shown = count > 0 && scenario_panel.shown_scenario < count
                                     ? scenario_list.entries[static_cast<size_t>(scenario_panel.shown_scenario)].get()
                                     : nullptr;
    bool custom = menu.scenario_panel_open && shown && shown->skirmish && scenario_panel.picture_fade == 100;
    for (int z = 24; z <= 38; ++z)
        if (z != 28) set_mouse_zone_enabled(z, custom);
    // Zone 39 overlaps the setting buttons 34 to 36 in the bottom row, so it gives way whenever
    // those are active.
    set_mouse_zone_enabled(39, !custom);
    set_mouse_zone_enabled(28, menu.scenario_panel_open && count > 0 && scenario_panel.picture_fade == 100);
    // Has to come after the panel zones are enabled: while a name is being typed, the panel behind
    // the dialog must not react.
    if (menu.high_score_entry_open)
        for (int z = 21; z <= 39; ++z) set_mouse_zone_enabled(z, false);
    if (!menu.scenario_panel_open) set_mouse_zone_enabled(39, false);
}

// ---- 10 ms step

void update_main_menu_tick()
{
    bool main_part = (current_screen == SCREEN_SETUP) || (current_screen == SCREEN_OPTIONS && options_from_menu) ||
                     (current_screen == SCREEN_IRC && irc_screen.background) ||
                     (current_screen == SCREEN_MAINMENU && menu.menu_background_rendered);
    step_irc_screen_fades();
    step_setup_screen_fades();
    if (main_part) {
        step_panel_set(menu_panels);
        step_menu_draw_panels();
        if (menu.scenario_panel_open && !menu.scenario_panel_closing) {
            menu.scenario_panel_fade += 1;
            if (menu.scenario_panel_fade > 100) menu.scenario_panel_fade = 100;
        } else if (menu.scenario_panel_closing) {
            menu.scenario_panel_fade -= 1;
            if (menu.scenario_panel_fade <= 0) {
                menu.scenario_panel_fade = 0;
                menu.scenario_panel_closing = menu.scenario_panel_open = 0;
                // A closed panel leads back to the ring it was opened from. The flags are cleared
                // at the end of the fade, 100 steps after a full panel starts closing.
                menu.menu_ring = SinglePlayerRing;
                menu.menu_motion_target = MOTION_USABLE;
            }
        }
        if (campaign.campaign_mode) step_campaign_tick();
        menu.background_clock += 0.1f;
        step_menu_background();
        if (current_screen == SCREEN_MAINMENU) {
            // The logo moves in from 600 by 2 per step, 300 steps or 3 seconds, stays for 500
            // steps or 5 seconds, then moves out again. The scene behind it gets full brightness
            // when the stay ends.
            if (menu.logo_phase == 0) {
                menu.logo_offset -= 2;
                if (menu.logo_offset <= 0) {
                    menu.logo_offset = 0;
                    menu.logo_phase = 1;
                }
            } else if (menu.logo_phase == 1) {
                if (++menu.logo_hold_steps >= 500) {
                    menu.logo_phase = 2;
                    menu.scene_brightness = 1;
                }
            } else if (menu.logo_offset < 600) {
                menu.logo_offset += 2;
                if (menu.logo_offset > 600) menu.logo_offset = 600;
            }
            if (!campaign.campaign_mode) {
                ++menu.idle_steps;
                // Without mouse movement or a held button the ring drifts to its idle position
                // after IDLE_DRIFT_STEPS. The first movement resets the count and calls the ring
                // back; a ring change under way is not cut short, as its target fails the strict
                // comparison.
                if (mouse_x == menu.last_mouse_x && mouse_y == menu.last_mouse_y && !mouse_button_down) {
                    if (menu.idle_steps > IDLE_DRIFT_STEPS && menu.menu_motion_target != MOTION_LEAVING)
                        menu.menu_motion_target = MOTION_IDLE;
                } else {
                    menu.idle_steps = 0;
                    if (menu.menu_motion_target < MOTION_RING_CHANGE) menu.menu_motion_target = MOTION_USABLE;
                }
            }
        }
        menu.last_mouse_x = mouse_x;
        menu.last_mouse_y = mouse_y;
        menu_motion_step(campaign.campaign_closing);
    }
    // Kept outside the part above on purpose: leave_main_menu waits for this value to reach 0,
    // also when the background has not been rendered yet. From 100 at 0.5 per step it takes 200
    // steps, 2 seconds, and the scene darkens over the last 50.
    if (current_screen == SCREEN_MAINMENU) {
        if (menu.leave_animation_active) {
            menu.leave_animation_value -= 0.5f;
            if (menu.leave_animation_value < 0) menu.leave_animation_value = 0;
            if (menu.leave_animation_value < 25) menu.scene_brightness = menu.leave_animation_value / 25;
        }
        step_picture_fade();
    }
}

// ---- enter and leave

namespace {

void play_opening_video()
{
    // Set before playing, so the video is tried once per run even if it is missing.
    menu.opening_video_played = 1;
    screen_transition_active = 1;
    // A missing video is skipped.
    if (start_video("misc/copyright.bik", 1, 0, 0, false, false)) play_video(true, false, false);
    close_video();
    screen_transition_active = 0;
}

// The loading plate shows the colours of the empire the player is about to lead.
void set_loading_texture()
{
    int index = 0;
    if (campaign.campaign_start_requested) {
        index = campaign.selected_campaign;
    } else if (menu.scenario_start_requested && scenario_panel.selected_scenario < scenario_list.count()) {
        const ScenarioEntry& e = *scenario_list.entries[static_cast<size_t>(scenario_panel.selected_scenario)];
        const int empire = e.skirmish ? scenario_panel.custom_empire : e.race;
        index = empire == 3 ? 1 : empire == 5 ? 2 : 0;
    }
    menu.loading_texture = index >= 0 && index <= 2 ? index : 0;
    BoxHandle plate;
    if (menu_scene.loading_textures[menu.loading_texture] && get_sub_handle(menu_scene.loading_boxes[0], plate, 0))
        set_box_model_texture(plate, menu_scene.loading_textures[menu.loading_texture]);
}

} // namespace

// Prepares the menu for showing. Coming from the lobby, IRC or menu options it keeps the loaded
// scene and music; otherwise both are started afresh. This must mirror leave_main_menu, which
// leaves the scene's lights in place for those screens.
void enter_main_menu()
{
    if (menu.first_entry) {
        // The logo lies in the game folder, not among the screen pictures.
        unload_image(65);
        load_from_working_folder = 1;
        set_image_file(65, "logo.bmp", 1);
        load_image(65);
        menu.scene_brightness = 0;
        menu.logo_offset = 600;
        menu.logo_phase = 0;
    } else {
        menu.scene_brightness = 1;
        menu.logo_phase = 2;
    }
    if (!debug_mode && !menu.opening_video_played) play_opening_video();
    reset_panel_set(menu_panels);
    reset_menu_draw_panels();
    // The selection outlives the list, which is freed on leaving, so it is checked against the new
    // count before use.
    if (build_scenario_list() > 0 && scenario_panel.selected_scenario < scenario_list.count())
        load_scenario_picture(scenario_panel.selected_scenario);
    read_race_descriptions();
    // Demo mode returns before any layer or box is made, and leave_main_menu returns at once in
    // that mode to match.
    if (demo_mode) {
        start_demo_game();
        return;
    }
    menu.menu_ring = menu.return_to_tutorial_ring ? TutorialRing : TopRing;
    // The wish to return to the tutorial ring holds for one entry.
    menu.return_to_tutorial_ring = 0;
    sys_log("Main menu opens on the %s ring", menu.menu_ring == TutorialRing ? "tutorial" : "top");
    menu.scenario_panel_open = menu.scenario_panel_closing = 0;
    menu.leave_animation_active = 0;
    menu.tutorial_start_requested = menu.scenario_start_requested = 0;
    menu.join_dialog_open = menu.irc_dialog_open = menu.high_score_entry_open = menu.error_box_open = 0;
    campaign.campaign_start_requested = 0;
    campaign.campaign_mode = 0;
    options_from_menu = 0;
    set_game_speed(1);
    read_autojoin();
    // Fifty characters is also the limit given to the editor for this field.
    std::snprintf(menu.irc_server, sizeof menu.irc_server, "%.50s", irc_address);
    // The lobby, the IRC screen and the options screen opened from here draw this same scene
    // behind them: coming back, it goes on turning where it was.
    const bool from_lobby = previous_screen == SCREEN_SETUP || previous_screen == SCREEN_IRC;
    const bool scene_kept =
        from_lobby || (previous_screen == SCREEN_OPTIONS && options_return_screen == SCREEN_MAINMENU);
    if (scene_kept) release_menu_ambient_sounds(); // still held from the last visit
    load_menu_ambient_sounds();
    if (scene_kept) {
        menu.menu_motion_value = 10;
        menu.menu_motion_target = MOTION_USABLE;
        menu.idle_steps = 0;
        if (from_lobby) menu.menu_ring = MultiplayerRing;
    } else {
        load_main_menu_scene();
        menu.background_clock = 0;
        menu_scene.asteroid_timer = menu_scene.ship_timer = 0;
        menu.ring_item_count = ring_count_of(menu.menu_ring);
        play_menu_music(true);
        // Stops the menu's own steps in update_main_menu_tick until the new scene has been
        // rendered, so the logo and ring do not run ahead of the picture.
        menu.menu_background_rendered = 0;
    }
    create_background_layer();
    add_empty_box(scene_layer, overlay_boxes[0]);
    set_box_draw_callback(overlay_boxes[0], draw_menu_panels, 0);
    create_middle_layer();
    add_empty_box(scene_layer, overlay_boxes[1]);
    set_box_draw_callback(overlay_boxes[1], draw_menu_texts, 0);
    add_empty_box(scene_layer, overlay_boxes[2]);
    set_box_draw_callback(overlay_boxes[2], draw_menu_error_box, 0);
    create_front_layer();
    scenario_panel.picture_fade = 0;
    scenario_panel.picture_fade_target = 100;
    // After a game that earned a place, the panel opens on that scenario's scores with the name
    // field over it. This comes after the general reset above, which would otherwise close both
    // again.
    if (NewHighScore) {
        menu.menu_ring = NoRing;
        open_scenario_panel(ScoreScenario);
        std::snprintf(menu.high_score_name, sizeof menu.high_score_name, "%.20s",
                      player_name[0] ? player_name : "Player");
        menu.high_score_entry_open = 1;
        open_text_field(FIELD_HIGH_SCORE, menu.high_score_name, 20, 145, 223);
    }
    if (menu.first_entry) {
        menu.menu_motion_value = 10;
        menu.idle_steps = 0;
    }
    menu.first_entry = 0;
}

// Plays the closing animation, removes the overlays, then starts whatever was requested. For the
// lobby, IRC and options screens there is no animation, as the scene stays visible behind them.
void leave_main_menu()
{
    if (demo_mode) return;
    const int next = current_screen;
    if (next != SCREEN_SETUP && next != SCREEN_IRC && next != SCREEN_OPTIONS) {
        set_loading_texture();
        menu.leave_animation_active = 1;
        menu.leave_animation_value = 100;
        // The tick lowers the leave value on the menu screen alone, so the menu is made current
        // again for the animation and the real destination is put back afterwards.
        current_screen = SCREEN_MAINMENU;
        while (menu.leave_animation_value > 0) {
            force_draw = 1;
            // Repeated on every pass because the ticks inside the loop can change it: a scenario
            // panel that finishes closing sets the target back to MOTION_USABLE.
            menu.menu_motion_target = MOTION_LEAVING;
            draw_frame();
            update_game_guarded();
            force_draw = 0;
            // A false result ends the animation early instead of holding up the end of the
            // program.
            if (!pump_messages()) break;
        }
        menu.leave_animation_active = 0;
        current_screen = next;
        remove_menu_scene_lights();
    }
    release_screen_layers();
    for (BoxHandle& b : overlay_boxes)
        if (box_of(b)) remove_box(b);

    if (campaign.campaign_start_requested) {
        start_campaign_game();
        campaign.campaign_mode = 0;
        // This path returns early, so it frees the list itself.
        free_scenario_list();
        return;
    }
    if (menu.tutorial_start_requested) {
        menu.tutorial_start_requested = 0;
        menu.menu_motion_target = MOTION_LEAVING;
        if (start_tutorial_game(menu.tutorial_part))
            start_tutorial_script("main", menu.tutorial_part);
        else
            current_screen = SCREEN_MAINMENU; // the menu is entered again instead of the game
    } else if (menu.scenario_start_requested && scenario_list.count() > 0) {
        // A reference into the list, still used by finish_scenario_start; the list may be freed
        // only after the game has been started.
        const ScenarioEntry& e = *scenario_list.entries[static_cast<size_t>(scenario_panel.selected_scenario)];
        if (!e.skirmish) {
            if (start_scenario_game(e.map_file.c_str())) {
                finish_scenario_start(e);
            } else {
                // The main loop enters the menu again instead of the game's screen.
                current_screen = SCREEN_MAINMENU;
            }
        } else {
            // Planets and money are stored as indices and turned into amounts here; the limits in
            // custom_setting_rows keep them inside the tables.
            const ScenarioPanelState& p = scenario_panel;
            start_custom_game(p.custom_empire, p.custom_computer_players, p.custom_tech_level,
                              CUSTOM_PLANET_COUNTS[p.custom_planets_index], CUSTOM_START_MONEY[p.custom_money_index],
                              p.custom_difficulty, p.custom_start_planets);
        }
    }
    menu.scenario_start_requested = 0;
    free_scenario_list();
}

// Goes back one level and always reports the key as handled. The error box goes first; on the bare
// top ring nothing happens.
bool main_menu_escape()
{
    if (menu.error_box_open) {
        menu.error_box_open = 0;
        return true;
    }
    if (menu.high_score_entry_open) return true;
    if (menu.menu_ring != TopRing || menu.scenario_panel_open || campaign.campaign_mode) close_main_menu_dialog();
    return true;
}

// Keys that reach this handler while one of the menu's fields is active: Return commits, any other
// code cancels a join or IRC field. The high score field swallows the others. Fields of other
// screens are refused with false.
bool main_menu_editor_key(int code)
{
    if (text_input_purpose != FIELD_JOIN && text_input_purpose != FIELD_IRC && text_input_purpose != FIELD_HIGH_SCORE)
        return false;
    if (code == platform::VK_RETURN) {
        commit_menu_text_field();
    } else if (text_input_purpose != FIELD_HIGH_SCORE) {
        // Comes before the cancel, which clears the dialog flags this call needs to bring the ring
        // back.
        close_main_menu_dialog();
        cancel_menu_text_field();
    }
    return true;
}

void main_menu_key(int code, int, bool down)
{
    if (down && code == platform::VK_RETURN && menu.error_box_open) menu.error_box_open = 0;
}

// The 10 ms step and latch_main_menu_dialog_request are not in this table, so registering the
// screen does not by itself arrange for them to run.
void register_main_menu_screen()
{
    register_screen(SCREEN_MAINMENU, {.enter_load = enter_main_menu,
                                      .enter_zones = define_main_menu_zones,
                                      .enter_update = update_main_menu_zones,
                                      .run = handle_main_menu_click,
                                      .leave = leave_main_menu,
                                      .render = draw_main_menu_2d,
                                      .key = main_menu_key,
                                      .escape = main_menu_escape,
                                      .editor_key = main_menu_editor_key});
}
