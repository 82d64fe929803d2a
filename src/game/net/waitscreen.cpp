/*
 * Runs the wait as a modal loop of its own and draws it. wait_for_slow_players picks the mode,
 * then alternates the shell's cycle hook with wait_screen_input until something sets
 * wait_screen_mode back to 0, the only state that ends the wait from inside. Input, panels and
 * texts repeat the same coordinates in separate functions, so a button that moves must move in all
 * three. Panels and texts come from separate draw calls that read the same globals and change no
 * wait state.
 */
#include "net/waitscreen.h"

#include "display/grafika.h"
#include "gamestate/lockstep.h"
#include "net/lobby.h"
#include "net/multipl.h"
#include "net/session.h"
#include "platform/clock.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "base/vocab.h"

#include <algorithm>
#include <string>
#include <vector>

int32_t wait_screen_mode = 0;
int32_t wait_hover = 0;
uint32_t wait_start_tick = 0;
uint8_t reconnect_waiting = 0;
WaitScreenHooks wait_screen_hooks;

namespace {

constexpr int MODE_SLOW = 1, MODE_JOIN = 2;
constexpr int EXIT_BUTTON = 9;

bool join_pending() { return MultiPlayerJoinIdo > 0; }

// The subtraction measures from the opening of the screen: opened at tick 10000, the buttons are
// dead at 13999 and live at 14000.
bool buttons_live() { return platform::tick_count() - wait_start_tick >= WAIT_BUTTON_DELAY_MS; }

// The empires whose boxes are shown, in order.
std::vector<int> shown_players()
{
    // The place in this list, not the empire number, decides the box: with empires 2 and 5 awaited
    // they take boxes 0 and 1. Input and drawing both build the list anew, so they agree only
    // while the awaited players stay the same.
    std::vector<int> out;
    for (int e = 1; e <= std::min<int>(ProgramPlayers, MAX_PLAYER_EMPIRES); ++e)
        if (cheat_mode || is_awaited_player(e)) out.push_back(e);
    return out;
}

bool inside(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

void leave_game(const char* why)
{
    // Clearing the mode ends the loop in wait_for_slow_players; without it the panel would stay up
    // over the main menu.
    multi_log("%s", why);
    ExitToMainScreen();
    switch_screen_now(SCREEN_MAINMENU);
    wait_screen_mode = 0;
}

void panel(float x, float y, float w, float h, bool box_colours = false)
{
    if (box_colours)
        draw_panel_box(x, y, w, h, 0, 10, 0, 60, 0, 5, 0, 30, 0, 0, 0, 0, 0);
    else
        draw_panel_box(x, y, w, h, 0, 20, 30, 60, 0, 15, 25, 30, 0, 0, 0, 0, 0);
}

void centred(const std::string& text, int y, int colour)
{
    KiirStr(text.c_str(), 320, y, 70, 3, 7, colour);
}

int hover_colour(int button) { return wait_hover == button ? 37 : 1; }

} // namespace

// The host compares each player's last received step with Multi_ido. A client cannot know that, so
// it uses the wait vector when one is valid and otherwise blames ServerBirodalom alone.
bool is_awaited_player(int e)
{
    if (!lockstep_wait || !slow_player_wait) return false;
    // The range test must come first, because e indexes PlayerKi and the arrays below.
    if (e < 1 || e > MAX_PLAYER_EMPIRES || PlayerKi[e] != 1) return false;
    if (SuperVisor) return e != EN && datarecv_lasts[e] < Multi_ido;
    if (wait_vector_valid) return wait_vector[e] != 0;
    return e == ServerBirodalom;
}

bool not_waiting_for_players() { return wait_screen_mode == 0; }

// Index 5 is column 1 of row 1, so its corner is at (190, 200).
void wait_box_position(int index, int& x, int& y)
{
    x = 50 + 140 * (index % 4);
    y = 60 + 140 * (index / 4);
}

void wait_screen_input(int x, int y, bool pressed)
{
    if (wait_screen_mode == 0) return;
    // There is no return here: a click in this last pass still counts, and with the mode already 0
    // the branch below goes by join_pending instead.
    if (!slow_player_wait && !cheat_mode) wait_screen_mode = 0; // the wait is over
    if (!buttons_live()) return;
    wait_hover = 0;
    if (wait_screen_mode == MODE_SLOW || (wait_screen_mode == 0 && !join_pending())) {
        std::vector<int> shown = shown_players();
        if (SuperVisor)
            for (size_t i = 0; i < shown.size(); ++i) {
                int bx, by;
                wait_box_position(static_cast<int>(i), bx, by);
                // The kick button lies 80 below the top of its box and is 30 high, as drawn.
                // wait_hover takes the empire number itself here, while in the join mode 1 and 2
                // are plain buttons.
                if (inside(x, y, bx, by + 80, bx + 120, by + 110)) wait_hover = shown[i];
            }
        if (inside(x, y, 40, 330, 600, 360)) wait_hover = EXIT_BUTTON;
        if (!pressed || wait_hover == 0) return;
        if (wait_hover == EXIT_BUTTON) return leave_game("EXIT GAME pressed!!! slow connection mode");
        multi_log("KICK PLAYER pressed (%d)!!! slow connection mode", wait_hover);
        // The screen closes at once. If the wait goes on, the next wait_for_slow_players opens it
        // afresh and the four seconds start again.
        wait_screen_mode = 0;
        MultiKickClient(PlayerHanyasKliens[wait_hover], DISCONNECT_WAIT_KICK);
        return;
    }
    if (inside(x, y, 40, 150, 600, 180)) wait_hover = 1;
    if (inside(x, y, 40, 190, 600, 220)) wait_hover = 2;
    if (inside(x, y, 40, 240, 600, 270)) wait_hover = EXIT_BUTTON;
    if (!pressed) return;
    // Needs both a ready joiner and a held lock; otherwise the click does nothing and the screen
    // stays.
    if (wait_hover == 1 && JoiningPlayerReady && MultiPlayer_JoinLock) {
        if (!MultiPlayer_JoinLockUnlocked) {
            multi_log("Unlocking join lock");
            MultiPlayer_JoinLockUnlocked = 1;
        }
        wait_screen_mode = 0;
    } else if (wait_hover == 2 && MultiPlayer_JoinLock) {
        // Once the lock has been released the join is no longer cancelled, and the click just
        // closes the screen.
        if (!MultiPlayer_JoinLockUnlocked) cancel_join_in_progress();
        wait_screen_mode = 0;
    } else if (wait_hover == EXIT_BUTTON) {
        leave_game("EXIT GAME pressed!!! rejoin mode");
    }
}

void wait_for_slow_players()
{
    wait_hover = 0;
    if (slow_player_wait && !cheat_mode) {
        // The clock is set on opening only, so a change between the two modes does not restart the
        // button delay.
        if (wait_screen_mode == 0) wait_start_tick = platform::tick_count();
        wait_screen_mode = join_pending() ? MODE_JOIN : MODE_SLOW;
    } else if (wait_screen_mode == 0) {
        return;
    }
    while (wait_screen_mode > 0) {
        // This return leaves the mode set. The screen counts as still open, and a later call
        // resumes it with the old start tick.
        if (!wait_screen_hooks.cycle || !wait_screen_hooks.cycle()) return;
        wait_screen_input(mouse_x, mouse_y, mouse_left_pressed != 0);
    }
}

void update_wait_screen() {}

void draw_wait_screen()
{
    if (wait_screen_mode == 0) return;
    // The caller's layer is saved here and put back at the end, since later quads would otherwise
    // land on layer 3.
    int layer = quad_layer;
    quad_layer = 3;
    bool live = buttons_live();
    if (wait_screen_mode == MODE_SLOW) {
        panel(40, 50, 560, 270);
        std::vector<int> shown = shown_players();
        for (size_t i = 0; i < shown.size(); ++i) {
            int x, y;
            wait_box_position(static_cast<int>(i), x, y);
            panel(static_cast<float>(x), static_cast<float>(y), 120, 70, true);
            if (live && SuperVisor) panel(static_cast<float>(x), static_cast<float>(y + 80), 120, 30, true);
        }
        if (live) panel(40, 330, 560, 30);
    } else {
        panel(40, 50, 560, 90);
        if (live && SuperVisor && JoiningPlayerReady) panel(40, 150, 560, 30);
        if (live && SuperVisor) panel(40, 190, 560, 30);
        if (live) panel(40, 240, 560, 30);
    }
    quad_layer = layer;
}

void draw_wait_screen_texts()
{
    // These notices come before the mode test, so they show even when no wait screen is open.
    if (connect_in_progress)
        KiirStr(get_text(18, 5, 1).c_str(), 40, 40, 40, 4, 4, 3);
    else if (reconnect_waiting)
        KiirStr(get_text(18, 5, 2).c_str(), 40, 40, 40, 4, 4, 3);
    if (wait_screen_mode == 0) return;
    bool live = buttons_live();
    if (wait_screen_mode == MODE_SLOW) {
        std::vector<int> shown = shown_players();
        for (size_t i = 0; i < shown.size(); ++i) {
            int x, y, e = shown[i];
            wait_box_position(static_cast<int>(i), x, y);
            KiirStr(get_text(18, 5, 3).c_str(), x, y + 10, 20, 2, 5, 37);
            KiirStr(empire_names[e].c_str(), x, y + 30, 20, 2, 5, 37);
            KiirStr(PlayerNames[e], x, y + 50, 20, 2, 5, 37);
            if (live && SuperVisor) KiirStr(get_text(18, 5, 4).c_str(), x, y + 90, 20, 2, 5, hover_colour(e));
        }
        if (live) centred(get_text(18, 5, 5), 340, hover_colour(EXIT_BUTTON));
        return;
    }
    int joining = MultiPlayer_ClientJoinNo;
    bool known = joining >= 1 && joining <= MAX_PLAYER_EMPIRES;
    if (SuperVisor) {
        centred(get_text(18, 5, 9) + (known ? joining_player_name : "???"), 70, 1);
        centred(get_text(18, 5, 10) + (known ? empire_names[joining] : std::string("???")), 90, 1);
        centred(get_text(18, 5, JoiningPlayerReady ? 6 : 7), 110, 1);
    } else {
        centred(get_text(18, 5, 8), 90, 1);
    }
    if (!live) return;
    if (SuperVisor && JoiningPlayerReady) centred(get_text(18, 5, 11), 160, hover_colour(1));
    if (SuperVisor) centred(get_text(18, 5, 12), 200, hover_colour(2));
    centred(get_text(18, 5, 13), 250, hover_colour(EXIT_BUTTON));
}
