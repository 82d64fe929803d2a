// Screen 16, the IRC lobby: chat window, input line, the open games and the nicks of the
// chat channel, the nick, channel and join-address fields, and the host, join, info and
// back buttons, drawn over the main menu's animated background.
#pragma once
#include "display/panels.h"
#include "engine3d/scene.h"
#include "net/irccon.h"

#include <cstdint>

enum IrcFieldId { IRC_FIELD_INPUT, IRC_FIELD_NICK, IRC_FIELD_CHANNEL, IRC_FIELD_ADDRESS, IRC_FIELD_COUNT };

struct IrcField {
    char buffer[IRC_FIELD_SIZE] = {};
    int x = 0, y = 0;
    int edit_limit = 0;
    int draw_width = 0;
    int zone = 0;    // screen-local
    int edit_id = 0; // the text entry's field number
};

struct IrcScreenState {
    IrcField fields[IRC_FIELD_COUNT];
    int edited = IRC_FIELD_INPUT;
    int selected_game = -1;
    int selected_nick = -1;
    int game_scroll = 0;
    int nick_scroll = 0;
    float opening_fade = 1; // 1 on entry, lowered to 0 by the menu's 10 ms step
    float leave_fade = 0;
    uint8_t leaving = 0;
    uint8_t leave_done = 0;
    uint8_t background = 0; // set by the first render pass
    BoxHandle boxes[3];
    PanelSet panels;
};
extern IrcScreenState irc_screen;

// irc_screen.cpp
void register_irc_screen();
void reset_irc_screen_state();
void enter_irc_screen();
void define_irc_zones();
void handle_irc_click();
void leave_irc_screen();
void draw_irc_2d();
void update_irc_screen();
void submit_irc_input();
// The menu's 10 ms step while screen 16 is current: the opening and leave fades.
void step_irc_screen_fades();
// Whether a field of this screen is being edited, and which one (-1 none).
int irc_field_being_edited();
// The first shown row of a list scrolled by the bar at mouse y.
int irc_scroll_row(int mouse_y, int count);
// The row under mouse y in a list shown from `scroll`; -1 outside the list.
int irc_list_row(int mouse_y, int scroll, int count);

// irc_draw.cpp
struct ScrollThumb {
    int y = 0, h = 0;
};
ScrollThumb irc_scroll_thumb(int first_row, int count, bool whole);
void draw_irc_panels(int);
void draw_irc_chat(int);
