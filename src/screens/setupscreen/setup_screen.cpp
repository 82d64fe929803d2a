// Screen 14's state, zones, clicks, chat line, entry and leave animation.
#include "setupscreen/setup_screen.h"

#include "display/ddutil.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "net/irccon.h"
#include "base/file.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "engine3d/screen_layers.h"
#include "gamestate/lockstep.h"
#include "menu/menu_scene.h"
#include "net/lobby.h"
#include "net/setup_names.h"
#include "net/multipl.h"
#include "net/portraits.h"
#include "net/session.h"
#include "net/start.h"
#include "platform/events.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// Holds the set-up screen's state and handles its zones, clicks, chat line, entry and leaving. A
// click changes a setting directly on the host or without network play, and the result is then
// sent out; a client can only ask for another slot, chat, press Start or go back.
// enter_start_screen sets the fade to 1 and step_setup_screen_fades brings it down, while
// leave_start_screen runs its own frame loop for the way out. The drawing callbacks read the same
// setup_screen fields, so the fades tie both sides together.
SetupScreenState setup_screen;

namespace {

// Sprites 19..26: the slot frames (frame 8); 27..34: the computer markers (frame PlayerKi + 1);
// each slot's sheet is a 4 x 2 grid of 64 x 64 frames.
SpriteRecord setup_sprites[35] = {};

// Both records of a slot point to the same sheet; the frame number given at drawing time chooses
// between slot frame and computer marker. Slot 8 uses entries 26 and 34, the last in the table.
void build_sprite_table()
{
    for (int slot = 1; slot <= MAX_PLAYER_EMPIRES; ++slot)
        for (int n : {18 + slot, 26 + slot})
            setup_sprites[n] = SpriteRecord{0, 0, 0, 0, 64, 64, 64, 64, 4, SLOT_SHEET_IMAGE + slot, 0, 0, 0, 0};
}

int player_count() { return std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); }

// Cuts the text to leave room for the closing zero in a tooltip of MOUSESZOVEGHOSSZ characters.
std::string tooltip(const std::string& text) { return text.substr(0, MOUSESZOVEGHOSSZ - 1); }

void switch_to(int screen)
{
    current_screen = screen;
    screen_change_pending = 1;
}

// Points the shared text input at setup_screen.chat, so that typed text lands where
// submit_lobby_chat reads it. Setting the purpose marks the input as this screen's own.
void open_chat_line()
{
    setup_screen.chat[0] = 0;
    text_input_active = 1;
    text_input_purpose = SETUP_CHAT_FIELD;
    text_input_buffer = setup_screen.chat;
    // Name, colon, blank and message share a line of 44 characters: a name of 10 leaves 32 for the
    // text. At least one character always remains.
    text_input_max = std::max(1, 42 - static_cast<int>(strnlen(lobby_player_name, PLAYER_NAME_SIZE)));
    text_input_x = SETUP_CHAT_X;
    text_input_y = SETUP_CHAT_Y;
    text_input_size = 2;
    text_input_colour = 34;
    text_input_cursor = 0;
    text_input_replace = 0;
}

bool chat_line_open() { return text_input_active && text_input_purpose == SETUP_CHAT_FIELD; }

// "story 12" or "s 12", letters in any case: the story number, else 0.
int story_choice(const char* text)
{
    const char* rest = nullptr;
    if (strncasecmp(text, "story ", 6) == 0)
        rest = text + 6;
    else if (strncasecmp(text, "s ", 2) == 0)
        rest = text + 2;
    // Text without a number also gives 0, so "s hello" is treated as ordinary chat, and so is
    // "story 0".
    return rest ? std::atoi(rest) : 0;
}

// Sends the settings only after a real change, so clicking the value already chosen causes no
// traffic.
void change_setting(int32_t& value, int wanted)
{
    if (value == wanted) return;
    value = wanted;
    send_lobby_settings();
}

// The local player moves to another slot (the host, or a set-up without network play).
void move_local_player(int slot)
{
    multi_log("Changing %d and %d", slot, EN);
    swap_lobby_slots(slot, EN);
    // EN must name the new slot before the settings go out, as the swap has already moved the
    // player there.
    EN = slot;
    send_lobby_settings();
}

void click_slot(int slot)
{
    // Slots held by a human have PlayerKi 1 and cannot be taken; nothing moves once the start is
    // under way.
    if (StartNowStarting || slot < 1 || slot > player_count() || PlayerKi[slot] < 2) return;
    // The host decides for itself and swaps at once. A client changes nothing locally and only
    // sends its wish.
    if (SuperVisor || !multiplayer_game) {
        move_local_player(slot);
        return;
    }
    // A player who has declared readiness keeps the slot.
    if (YouAreReadyToJoin) return;
    // A player joining a running game takes an empire in play.
    if (StartRejoinMode && !BirodalomEl[slot]) return;
    int32_t wanted = slot;
    Newgame_send(LOBBY_SLOT, my_client_id(), 4, &wanted, -1);
}

// Handles Return while the chat line is open and reports it as used; other keys return false and
// are left to the caller.
bool setup_editor_key(int code)
{
    if (!chat_line_open()) return false;
    if (code == platform::VK_RETURN) {
        text_input_replace = 0;
        submit_lobby_chat();
    }
    return code == platform::VK_RETURN;
}

} // namespace

// A story command sets lobby_story and is noted in the local log instead of being sent as chat. An
// empty line sends nothing. In each case the line is emptied and stays open for the next message.
void submit_lobby_chat()
{
    const char* text = setup_screen.chat;
    if (int story = story_choice(text); story != 0) {
        lobby_story = story;
        add_lobby_log_line("Starting story set to " + std::to_string(story), 2);
    } else if (*text) {
        send_chat_line(text);
    }
    setup_screen.chat[0] = 0;
    text_input_cursor = 0;
    text_input_active = 1;
}

// Prepares the state before opening the layers, because their callbacks draw from the panel set,
// the sprite table and the pictures.
void enter_start_screen()
{
    load_name_tables();
    // A fade of 1 means nothing is visible yet. With setup_drawn at 0 it stays there until the
    // first drawing.
    setup_screen.setup_fade = 1;
    setup_screen.setup_leave_fade = 0;
    setup_screen.setup_leaving = setup_screen.setup_drawn = 0;
    for (BoxHandle& b : setup_screen.boxes) b = BoxHandle{};
    reset_panel_set(setup_screen.panels);
    build_sprite_table();
    current_sprite_table = setup_sprites;
    lobby_story = std::atoi(get_config_string(config_strings, "mpstory", "0").c_str());
    if (lobby_story != 0) add_lobby_log_line(get_text(14, 5, 1) + " " + std::to_string(lobby_story), 2);
    // Only a network host lists its name and addresses, which the other players need to connect;
    // the list ends at the first empty address.
    if (SuperVisor && multiplayer_game) {
        add_lobby_log_line(get_text(14, 5, 2) + ": " + local_host_name, 7);
        for (int i = 0; i < LOCAL_ADDRESS_LIMIT && local_addresses[i][0]; ++i)
            add_lobby_log_line(std::string("  ") + local_addresses[i], 7);
    }
    open_chat_line();
    load_setup_pictures();
    open_menu_style_layers(setup_screen.boxes, draw_start_panels, draw_lobby_texts, draw_lobby_boxes);
}

// Defines the zones with their rectangles and tooltips; set_lobby_mouse_regions then decides which
// of them respond. Rectangles match the panels and resting slots in setup_draw.cpp, so a change of
// layout has to be made in both files.
void create_lobby_buttons()
{
    mouse_zone_count = SETUP_ZONE_COUNT;
    clear_mouse_zones(1, SETUP_ZONE_COUNT);
    const char* modes[3] = {"-ormal mode", "-kirmish mode", "-cennario"};
    for (int k = 0; k < 3; ++k) define_mouse_zone(1 + k, 0, 475, 62 + 55 * k, 70, 17, modes[k], 0, 1);
    for (int k = 0; k < 4; ++k)
        define_mouse_zone(SETUP_ZONE_PLANETS + k, 0, 120, 62 + 55 * k, 70, 17, tooltip(galaxy_size_names[k]).c_str(),
                          0, 1);
    define_mouse_zone(8, 0, 120, 282, 70, 17, "-eneral difficulty", 0, 1);
    define_mouse_zone(9, 0, 120, 337, 70, 17, "-ustom", 0, 1);
    for (int k = 0; k < 2; ++k)
        define_mouse_zone(SETUP_ZONE_SPEED + k, 0, 475, 62 + 55 * k, 70, 17,
                          zone_tooltip_text(14, 3, k + 1).c_str(), 0, 1);
    for (int k = 0; k <= 6; ++k)
        define_mouse_zone(SETUP_ZONE_COMPUTERS + k, 0, 220 + 36 * k, 8, 15, 15,
                          tooltip(get_text(14, 1, 1) + " " + std::to_string(k)).c_str(), 0, 1);
    define_mouse_zone(19, 0, 174, 82, 62, 62, "-piral galaxy", 1, 1);
    define_mouse_zone(20, 0, 238, 82, 62, 62, "-phere galaxy", 1, 1);
    for (int slot = 1; slot <= MAX_PLAYER_EMPIRES; ++slot) {
        // Slots 1 to 4 form the left column and 5 to 8 the right one, 113 pixels apart: slot 6 is
        // at x 560, y 28 + 113 = 141.
        const int r = (slot - 1) % 4, x = slot <= 4 ? 25 : 560;
        define_mouse_zone(SETUP_ZONE_SLOT + slot - 1, 0, x, 28 + 113 * r, 64, 64,
                          tooltip(get_text(14, 1, 2) + " " + std::to_string(slot)).c_str(), 0, 1);
        define_mouse_zone(SETUP_ZONE_RACE + slot - 1, 0, x, 98 + 113 * r, 64, 22,
                          zone_tooltip_text(14, 1, 2 + slot).c_str(), 0, 1);
    }
    define_mouse_zone(SETUP_ZONE_BACK, 0, 475, 394, 70, 27, zone_tooltip_text(14, 1, 11).c_str(), 1, 1);
    define_mouse_zone(SETUP_ZONE_START, 0, 120, 394, 70, 27, zone_tooltip_text(14, 1, 12).c_str(), 1, 1);
}

// Starts with everything disabled and enables only what applies, so it can be called again after
// any change of players or role.
void set_lobby_mouse_regions()
{
    disable_mouse_zones(1, SETUP_ZONE_COUNT);
    if (player_count() > 0) enable_mouse_zones(SETUP_ZONE_SLOT, SETUP_ZONE_SLOT + player_count() - 1);
    // The player's own slot is no target for a move.
    if (EN >= 1 && EN <= MAX_PLAYER_EMPIRES) disable_mouse_zone(SETUP_ZONE_SLOT + EN - 1);
    enable_mouse_zones(SETUP_ZONE_PLANETS, SETUP_ZONE_PLANETS + 3);
    enable_mouse_zones(SETUP_ZONE_SPEED, SETUP_ZONE_SPEED + 1);
    enable_mouse_zones(SETUP_ZONE_COMPUTERS, SETUP_ZONE_COMPUTERS + 6);
    enable_mouse_zone(SETUP_ZONE_BACK);
    enable_mouse_zone(SETUP_ZONE_START);
    if (multiplayer_game && !SuperVisor) {
        // Has to follow the enabling calls above, which do not look at the player's role.
        disable_mouse_zones(1, 20); // only the host changes the settings
        // Matches start_panel_shown, which also hides the panel from a client that is ready.
        if (YouAreReadyToJoin) disable_mouse_zone(SETUP_ZONE_START);
    }
}

void handle_lobby_input()
{
    const int z = clicked_local_zone;
    if (z <= 0) return;
    // The zones are disabled on a client; a click that comes anyway changes nothing.
    const bool may_set = !StartNowStarting && (SuperVisor || !multiplayer_game);
    if (z >= SETUP_ZONE_PLANETS && z < SETUP_ZONE_PLANETS + 4) {
        if (may_set) {
            // The four planet zones stand for 20, 40, 60 and 80.
            HanyBolygo2 = 20 * (z - SETUP_ZONE_PLANETS + 1);
            change_setting(HanyBolygo, HanyBolygo2);
        }
    } else if (z >= SETUP_ZONE_SPEED && z < SETUP_ZONE_SPEED + 2) {
        if (may_set) change_setting(ProgramSebesseg, z - SETUP_ZONE_SPEED + 1);
    } else if (z >= SETUP_ZONE_COMPUTERS && z < SETUP_ZONE_COMPUTERS + 7) {
        if (may_set) {
            HanyGepiJatekos = z - SETUP_ZONE_COMPUTERS;
            // The slots are picked from the new count first, so that the settings sent next
            // already contain them.
            pick_computer_player_slots();
            send_lobby_settings();
        }
    } else if (z >= SETUP_ZONE_SLOT && z < SETUP_ZONE_SLOT + MAX_PLAYER_EMPIRES) {
        click_slot(z - SETUP_ZONE_SLOT + 1);
    } else if (z == SETUP_ZONE_BACK) {
        switch_to(via_irc_lobby ? SCREEN_IRC : SCREEN_MAINMENU);
    } else if (z == SETUP_ZONE_START) {
        // With network play the start goes through the lobby's button handling; alone it is enough
        // to raise the flag.
        if (multiplayer_game)
            press_start_button();
        else
            StartNowStarting = 1;
    }
}

// Moves the fades by fixed amounts per step: a full arrival takes about 200 steps and a full
// departure about 50. Nothing moves unless the set-up screen is the current one, which is why
// leave_start_screen switches back to it.
void step_setup_screen_fades()
{
    if (current_screen != SCREEN_SETUP) return;
    step_panel_set(setup_screen.panels);
    if (setup_screen.setup_drawn) setup_screen.setup_fade = std::max(0.0f, setup_screen.setup_fade - 0.005f);
    if (setup_screen.setup_leaving)
        setup_screen.setup_leave_fade = std::min(1.0f, setup_screen.setup_leave_fade + 0.02f);
}

// Plays the fade-out and then releases what the screen holds. current_screen already names the
// target on entry, so it is saved, replaced by the set-up screen for the animation and restored.
void leave_start_screen()
{
    const int target = current_screen;
    // Leaving starts from the present arrival level, so a screen left halfway in does not jump: at
    // 0.4 it goes on from 0.4 towards 1.
    setup_screen.setup_leave_fade = setup_screen.setup_fade;
    setup_screen.setup_leaving = 1;
    current_screen = SCREEN_SETUP;
    const int force_before = force_draw;
    force_draw = 1;
    // Bounded: a clock that stands still must not hold the program here.
    for (int frames = 0, after_end = 0; frames < 2000; ++frames) {
        // Once the fade is complete, one more frame is drawn before the loop ends, so the empty
        // state reaches the display.
        if (setup_screen.setup_leave_fade >= 1.0f && after_end++ >= 1) break;
        // A closed window or a quit request ends the animation early, but the release steps below
        // still run.
        if (!pump_messages() || quit_requested) break;
        draw_frame();
        update_game_guarded();
    }
    force_draw = force_before;
    current_screen = target;
    setup_screen.setup_leaving = 0;
    // The shared text input is closed only if it still belongs to the chat line.
    if (chat_line_open()) text_input_active = 0;
    release_screen_layers();
    remove_top_bar();
    for (BoxHandle& b : setup_screen.boxes)
        if (b.set()) remove_box(b);
    setup_screen.setup_drawn = 0;
    release_setup_pictures();
    // No texture eviction here: textures live in this program's own memory, with no driver-managed
    // copies to give back.
    if (current_sprite_table == setup_sprites) current_sprite_table = nullptr;
    StartNowStarting = 0;
    // The session is wound down to suit the target, after the screen's own layers and pictures are
    // gone.
    if (target == SCREEN_MAINMENU) ExitToMainScreen();
    // A session that left on its own (its host lost) has done this already.
    if (target == SCREEN_IRC && session_active) ExitToIrc();
}

// The screen registers an editor_key handler and no plain key handler, as its keyboard use is
// confined to the open chat line.
void register_setup_screen()
{
    register_screen(SCREEN_SETUP, {.enter_load = enter_start_screen,
                                   .enter_zones = create_lobby_buttons,
                                   .enter_update = set_lobby_mouse_regions,
                                   .run = handle_lobby_input,
                                   .leave = leave_start_screen,
                                   .render = draw_start_screen_2d,
                                   .editor_key = setup_editor_key});
}
