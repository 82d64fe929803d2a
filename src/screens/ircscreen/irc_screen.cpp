// Screen 16's state, zones, clicks, fields, entry and leave animation.
#include "ircscreen/irc_screen.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/lockstep.h"
#include "menu/menu_scene.h"
#include "net/lan.h"
#include "net/lobby.h"
#include "net/multipl.h"
#include "net/session.h"
#include "platform/events.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cstring>

// Runs one screen from entry to exit through the functions that register_irc_screen hands to the
// screen framework. The text fields share the single text_input_* editor, which edit_field points
// at one of them at a time. Clicking a game copies its host into the address field, and joining or
// asking for info reads it from there. Fades wait until draw_irc_2d has run once, and leaving runs
// its own frame loop until the fade-out ends.
IrcScreenState irc_screen;

namespace {

// These must match the first column of the table in define_irc_zones; the drawing code repeats
// some of them as plain numbers.
constexpr int ZONE_BACK = 1, ZONE_NICK = 2, ZONE_CHANNEL = 3, ZONE_ADDRESS = 5, ZONE_QUERY = 8, ZONE_HOST = 9,
              ZONE_GAME_BAR = 12, ZONE_NICK_BAR = 15, ZONE_GAMES = 16, ZONE_NICKS = 17, ZONE_JOIN = 18,
              ZONE_INFO = 19;

void layout_fields()
{
    struct Layout {
        int id, x, y, limit, width, zone;
    };
    // Rows are taken by field index, so their order must follow the IRC_FIELD_ constants. The nick
    // field accepts 9 characters but draws 20, leaving room for the prefix drawn before the name.
    static const Layout layout[IRC_FIELD_COUNT] = {
        {161, 200, 338, 44, 44, 6}, {162, 200, 384, 9, 20, 2}, {163, 345, 384, 15, 20, 3}, {165, 200, 414, 20, 42, 5}};
    for (int i = 0; i < IRC_FIELD_COUNT; ++i) {
        IrcField& f = irc_screen.fields[i];
        f.edit_id = layout[i].id;
        f.x = layout[i].x;
        f.y = layout[i].y;
        f.edit_limit = layout[i].limit;
        f.draw_width = layout[i].width;
        f.zone = layout[i].zone;
    }
}

// Typing changes the field's own buffer directly. A caller that wants an empty field must clear
// the buffer first, because the cursor goes to the end of the text found there.
// irc_field_being_edited later recognises the field by text_input_purpose.
void edit_field(int which)
{
    IrcField& f = irc_screen.fields[which];
    irc_screen.edited = which;
    text_input_active = 1;
    text_input_purpose = f.edit_id;
    text_input_buffer = f.buffer;
    text_input_max = f.edit_limit;
    text_input_x = f.x;
    text_input_y = f.y;
    text_input_size = 2;
    text_input_colour = 2;
    text_input_cursor = static_cast<int>(std::strlen(f.buffer));
    text_input_replace = 0;
}

void switch_to(int screen)
{
    current_screen = screen;
    screen_change_pending = 1;
}

// Discards a half-typed nick or channel by copying the current one back. It must run before
// edit_field, which changes the field that counts as edited. An address stays as typed.
void abandon_name_edits()
{
    const int editing = irc_field_being_edited();
    if (editing == IRC_FIELD_NICK) irc_copy_field(irc_screen.fields[IRC_FIELD_NICK].buffer, irc_nick);
    if (editing == IRC_FIELD_CHANNEL) irc_copy_field(irc_screen.fields[IRC_FIELD_CHANNEL].buffer, irc_channel);
}

void scroll_list(int& scroll, int count)
{
    keep_zone = mouse_button_down ? 1 : 0;
    if (count <= 0) return;
    scroll = irc_scroll_row(mouse_y, count);
}

void host_game()
{
    EN = 1;
    ProgramMode = 1;
    LogonStartScreen(1, 1);
    int error = 0;
    if (open_host_socket(error) != 0) multi_log("Socket: (host) %d", error);
    switch_to(SCREEN_SETUP);
}

// An empty address field, or a host that irc_game_address cannot resolve, ends the attempt
// silently. The move to setup waits for a successful connection; after a failure the client side
// is closed and the player stays here.
void join_game()
{
    const char* host = irc_screen.fields[IRC_FIELD_ADDRESS].buffer;
    std::string address;
    if (!*host || !irc_game_address(host, address)) return;
    int result = 0, error = 0;
    if (connect_to_host(address.c_str(), result, error)) {
        LogonStartScreen(0, 1);
        switch_to(SCREEN_SETUP);
        return;
    }
    multi_log("Socket: (join) %d : %d", result, error);
    close_client_connection(0);
}

void ask_game_info()
{
    const char* host = irc_screen.fields[IRC_FIELD_ADDRESS].buffer;
    std::string address;
    if (!info_socket || !info_socket->socket || !*host || !irc_game_address(host, address)) return;
    // Five bytes: the four letters and the closing zero.
    info_socket->socket->SendTo("info", 5, address.c_str(), lan_endpoints.broadcast_port);
}

bool irc_editor_key(int code)
{
    if (irc_field_being_edited() < 0) return false;
    if (code == platform::VK_RETURN) {
        text_input_replace = 0;
        // Submitting reopens the editor on the input field, which must not happen once another
        // screen is due.
        if (!screen_change_pending) submit_irc_input();
    }
    return true; // Esc does nothing here
}

void draw_nothing_yet(int) {}

} // namespace

int irc_field_being_edited()
{
    if (!text_input_active) return -1;
    // Before layout_fields has run the ids are 0; without the second test a purpose of 0 would
    // match a field.
    for (int i = 0; i < IRC_FIELD_COUNT; ++i)
        if (text_input_purpose == irc_screen.fields[i].edit_id && irc_screen.fields[i].edit_id != 0) return i;
    return -1;
}

// Turns a height on the scroll bar into the first visible row. Adding 78, half of 157, rounds to
// the nearest row, and subtracting 7 centres it among the 15 shown. With 40 rows and y = 178 this
// is 3198 / 157 = 20, less 7, so 13. Short lists end at 0 through the final max.
int irc_scroll_row(int y, int count)
{
    int row = ((y - 100) * count + 78) / 157 - 7;
    row = std::min(row, count - 15);
    return std::max(row, 0);
}

// Rows are 10 pixels high from y = 100, so y = 125 with scroll 3 gives row 5. The list zones begin
// at 95, and since division rounds towards zero, the pixels above the first row count as that row.
int irc_list_row(int y, int scroll, int count)
{
    const int row = (y - 100) / 10 + scroll;
    return row >= 0 && row < count ? row : -1;
}

// enter_irc_screen clears none of this itself, so typed text, chat, scrolling and selections
// outlast a visit until this is called.
void reset_irc_screen_state()
{
    layout_fields();
    for (IrcField& f : irc_screen.fields) f.buffer[0] = 0;
    irc_chat.count = 0;
    irc_screen.game_scroll = irc_screen.nick_scroll = 0;
    irc_screen.selected_game = irc_screen.selected_nick = -1;
}

void enter_irc_screen()
{
    layout_fields();
    // background at 0 holds the fades until the first drawing, so loading time does not use up the
    // opening.
    irc_screen.background = irc_screen.leaving = irc_screen.leave_done = 0;
    irc_screen.opening_fade = 1;
    irc_screen.leave_fade = 0;
    reset_panel_set(irc_screen.panels);
    for (BoxHandle& b : irc_screen.boxes) b = BoxHandle{};
    open_menu_style_layers(irc_screen.boxes, draw_irc_panels, draw_irc_chat, draw_nothing_yet);
    edit_field(IRC_FIELD_INPUT);
}

void define_irc_zones()
{
    mouse_zone_count = 19;
    clear_mouse_zones(1, 19);
    struct Zone {
        int n, x, y, w, h, tip, kind;
    };
    // The rectangles of the buttons and lists repeat those in irc_panels, so a moved panel needs
    // its zone moved too.
    static const Zone zones[] = {
        {1, 485, 323, 73, 27, 1, 1},  {2, 195, 379, 130, 17, 2, 1},  {3, 340, 379, 130, 17, 3, 1},
        {4, 195, 409, 130, 17, 4, 1}, {5, 195, 409, 274, 17, 5, 1},  {6, 280, 396, 350, 20, 6, 1},
        {7, 21, 422, 110, 24, 7, 1},  {8, 195, 439, 276, 17, 8, 1},  {9, 105, 323, 73, 27, 9, 1},
        {12, 61, 96, 11, 157, 10, 0}, {15, 574, 96, 11, 157, 10, 0}, {16, 77, 95, 100, 157, 11, 1},
        {17, 485, 95, 85, 157, 12, 1}, {18, 105, 278, 73, 27, 13, 1}, {19, 485, 278, 73, 27, 14, 1},
    };
    for (const Zone& z : zones)
        define_mouse_zone(z.n, 0, z.x, z.y, z.w, z.h, zone_tooltip_text(16, 2, z.tip).c_str(), z.kind, 1);
    // Numbers 10, 11, 13 and 14 have no row in the table, while 4, 6 and 7 are defined and then
    // switched off.
    disable_mouse_zones(10, 11);
    disable_mouse_zones(13, 14);
    disable_mouse_zone(4);
    disable_mouse_zone(6);
    disable_mouse_zone(7);
}

void handle_irc_click()
{
    const int zone = clicked_local_zone;
    if (zone == ZONE_NICK || zone == ZONE_CHANNEL || zone == ZONE_ADDRESS) {
        abandon_name_edits();
        if (zone == ZONE_NICK) {
            irc_screen.fields[IRC_FIELD_NICK].buffer[0] = 0;
            edit_field(IRC_FIELD_NICK);
        } else if (zone == ZONE_CHANNEL) {
            irc_screen.fields[IRC_FIELD_CHANNEL].buffer[0] = 0;
            edit_field(IRC_FIELD_CHANNEL);
        } else {
            edit_field(IRC_FIELD_ADDRESS);
        }
        return;
    }
    switch (zone) {
    case ZONE_BACK:
        switch_to(SCREEN_MAINMENU);
        close_info_socket(0);
        irc_disconnect(1);
        via_irc_lobby = 0;
        break;
    // Works as a toggle: one click starts a query with the selected nick, the next ends it. The
    // index is checked because the nick list may have shrunk since the row was chosen.
    case ZONE_QUERY: {
        const int n = irc_screen.selected_nick;
        const bool valid = n >= 0 && n < static_cast<int>(irc_nick_list.size());
        if (irc_session && valid && !irc_query_nick[0])
            irc_copy_field(irc_query_nick, irc_nick_list[static_cast<size_t>(n)].c_str());
        else if (!irc_session || !valid || irc_query_nick[0])
            irc_query_nick[0] = 0;
        break;
    }
    case ZONE_HOST: host_game(); break;
    case ZONE_GAME_BAR: scroll_list(irc_screen.game_scroll, static_cast<int>(irc_game_list.size())); break;
    case ZONE_NICK_BAR: scroll_list(irc_screen.nick_scroll, static_cast<int>(irc_nick_list.size())); break;
    case ZONE_GAMES: {
        if (irc_game_list.empty() || irc_who_receiving) break;
        const int row = irc_list_row(mouse_y, irc_screen.game_scroll, static_cast<int>(irc_game_list.size()));
        if (row < 0) break;
        irc_screen.selected_game = row;
        irc_copy_field(irc_screen.fields[IRC_FIELD_ADDRESS].buffer, irc_game_list[static_cast<size_t>(row)].host.c_str());
        break;
    }
    case ZONE_NICKS: {
        const int row = irc_list_row(mouse_y, irc_screen.nick_scroll, static_cast<int>(irc_nick_list.size()));
        if (row >= 0) irc_screen.selected_nick = row;
        break;
    }
    case ZONE_JOIN: join_game(); break;
    case ZONE_INFO: ask_game_info(); break;
    default: break;
    }
}

void submit_irc_input()
{
    // Must be read before the editor is switched off, since irc_field_being_edited gives -1
    // afterwards.
    const int which = irc_field_being_edited();
    text_input_active = 0;
    IrcField* fields = irc_screen.fields;
    if (which == IRC_FIELD_INPUT) {
        if (fields[which].buffer[0]) {
            if (irc_session) irc_handle_user_command(fields[which].buffer);
            fields[which].buffer[0] = 0;
        }
    } else if (which == IRC_FIELD_NICK) {
        if (irc_session) irc_send(std::string("NICK ") + fields[which].buffer);
    } else if (which == IRC_FIELD_CHANNEL) {
        const char* c = fields[which].buffer;
        // A name starting with # or & goes out as typed, while lobby becomes JOIN #lobby.
        if (irc_session) irc_send(std::string("JOIN ") + (c[0] == '#' || c[0] == '&' ? "" : "#") + c);
    }
    edit_field(IRC_FIELD_INPUT);
}

// Keeps both name fields in step with the names in use. The field being edited is left alone, or
// the next update would overwrite the typing.
void update_irc_screen()
{
    if (current_screen != SCREEN_IRC) return;
    const int editing = irc_field_being_edited();
    if (irc_nick_known && editing != IRC_FIELD_NICK) irc_copy_field(irc_screen.fields[IRC_FIELD_NICK].buffer, irc_nick);
    if (irc_channel_known && editing != IRC_FIELD_CHANNEL)
        irc_copy_field(irc_screen.fields[IRC_FIELD_CHANNEL].buffer, irc_channel);
}

// At 0.005 a step the opening takes about 200 steps; leaving at 0.02 takes about 50 from fully
// open.
void step_irc_screen_fades()
{
    if (current_screen != SCREEN_IRC || !irc_screen.background) return;
    step_panel_set(irc_screen.panels);
    irc_screen.opening_fade = std::max(0.0f, irc_screen.opening_fade - 0.005f);
    if (irc_screen.leaving) irc_screen.leave_fade = std::min(1.0f, irc_screen.leave_fade + 0.02f);
}

void draw_irc_2d()
{
    irc_screen.background = 1;
    render_menu_background();
}

// On entry current_screen already names the next screen. It is set back to this one during the
// loop, because step_irc_screen_fades does nothing for another screen, and restored afterwards.
void leave_irc_screen()
{
    const int target = current_screen;
    irc_screen.leaving = 1;
    // Leaving during the opening carries on from the same level: an opening_fade of 0.4 leaves
    // about 30 steps to go.
    irc_screen.leave_fade = irc_screen.opening_fade;
    current_screen = SCREEN_IRC;
    const int force_before = force_draw;
    force_draw = 1;
    // Bounded: a clock that stands still must not hold the program here.
    for (int frames = 0, after_end = 0; frames < 2000; ++frames) {
        // One more frame is drawn after the fade reaches 1, so the last picture shows the panels
        // fully faded.
        if (irc_screen.leave_fade >= 1.0f && after_end++ >= 1) break;
        if (!pump_messages() || quit_requested) break;
        draw_frame();
        update_game_guarded();
    }
    force_draw = force_before;
    current_screen = target;
    irc_screen.leave_done = 1;
    irc_screen.leaving = irc_screen.background = 0;
    // An editor opened for some other purpose is left running.
    if (text_input_active && irc_field_being_edited() >= 0) text_input_active = 0;
    release_screen_layers();
    remove_top_bar();
    for (BoxHandle& b : irc_screen.boxes)
        if (b.set()) remove_box(b);
}

void register_irc_screen()
{
    // Gives the fields their ids before the first entry, so irc_field_being_edited can already
    // tell them apart.
    layout_fields();
    lan_game_info_hook = irc_show_lan_game_info;
    register_screen(SCREEN_IRC, {.enter_load = enter_irc_screen,
                                 .enter_zones = define_irc_zones,
                                 .run = handle_irc_click,
                                 .leave = leave_irc_screen,
                                 .render = draw_irc_2d,
                                 .editor_key = irc_editor_key});
}
