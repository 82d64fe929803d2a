// Screen 14's drawing: the panels flying in and fading out, the labels and the lobby log on
// them, the player slots with their portraits, and the local empire's description.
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
#include "gamestate/lockstep.h"
#include "menu/menu_scene.h"
#include "net/lobby.h"
#include "net/setup_names.h"
#include "net/multipl.h"
#include "net/portraits.h"
#include "net/start.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/screen_state.h"
#include "base/vocab.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Draws the set-up screen in layers: panels, then texts, then player slots, each through its own
// callback, with the background and empire description drawn separately. Position and strength of
// everything follow from one level, which is 1 when the screen is empty and 0 when it has fully
// arrived. setup_panel_value turns that level into a strength per panel, so panels and their
// labels appear together, and setup_slot_x turns it into the slots' sliding positions. Text
// strength goes through the global intensity_percent, which must be back at 100 after use.
struct PanelRect {
    int x, y, w, h;
};

// The order matters: panel_rect and setup_panel_value pick the groups by comparing with the first
// number of the next group. Each value also indexes the panel set's hover_glow.
enum SetupPanel : int {
    PANEL_LOG = 0,
    PANEL_CHAT = 1,
    PANEL_INFO = 2,
    PANEL_COMPUTERS = 3, // 3..9
    PANEL_PLANETS = 10,  // 10..13
    PANEL_SPEED = 14,    // 14, 15
    PANEL_START = 16,
    PANEL_BACK = 17,
    PANEL_TOTAL = 18,
};

PanelRect panel_rect(int n)
{
    if (n == PANEL_LOG) return {185, 15, 295, 344};
    if (n == PANEL_CHAT) return {SETUP_CHAT_X - 5, SETUP_CHAT_Y - 5, 275, 17};
    if (n == PANEL_INFO) return {185, 369, 295, 90};
    if (n < PANEL_PLANETS) return {220 + 36 * (n - PANEL_COMPUTERS), 8, 15, 15};
    if (n < PANEL_SPEED) return {120, 62 + 55 * (n - PANEL_PLANETS), 70, 17};
    if (n < PANEL_START) return {475, 62 + 55 * (n - PANEL_SPEED), 70, 17};
    if (n == PANEL_START) return {120, 394, 70, 27};
    return {475, 394, 70, 27};
}

// 1 while L is at or below `shown`, 0 at or above `hidden`, linear between.
float ramp(float L, float shown, float hidden)
{
    if (L <= shown) return 1;
    if (L >= hidden) return 0;
    return 1 - (L - shown) / (hidden - shown);
}

// The host always has a Start panel; a client loses it once it has declared itself ready.
bool start_panel_shown() { return SuperVisor || !YouAreReadyToJoin; }

int percent(float v) { return std::clamp(static_cast<int>(v * 100), 0, 100); }

// hovered_zone counts screen zones from 31, hence the 30. A selected setting keeps the highlight
// colour without the mouse.
int colour_over(int zone, bool selected = false) { return selected || hovered_zone == zone + 30 ? 2 : 1; }

// Clamped so that loops over the slots stay inside the per-slot arrays.
int player_count() { return std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); }

// Stops at the field's size, so a name that fills it without a closing zero is still read
// correctly.
std::string name_of(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

} // namespace

// While leaving, the level rises again towards 1, so the slots slide out along the way they came
// in.
float setup_level()
{
    return setup_screen.setup_leaving ? setup_screen.setup_leave_fade : setup_screen.setup_fade;
}

// Strength of a panel, from 0 hidden to 1 fully shown. On arrival each group has its own stretch
// of the falling level, so panels come one after another; on leaving they all fade together.
float setup_panel_value(int n)
{
    if (setup_screen.setup_leaving) return 1 - setup_screen.setup_leave_fade;
    const float L = setup_screen.setup_fade;
    // The log and chat panels come in first: at level 0.8 they are at 0.5, and from 0.6 down they
    // are complete.
    if (n == PANEL_LOG || n == PANEL_CHAT) return L <= 0.6f ? 1 : std::max(0.0f, 1 - (L - 0.6f) * 2.5f);
    if (n == PANEL_INFO) return ramp(L, 0.2f, 0.6f);
    if (n < PANEL_PLANETS) {
        // The seven boxes take a seventh of the level each. Box 0 appears between 1 and 6/7, box 6
        // between 1/7 and 0.
        const int k = n - PANEL_COMPUTERS;
        return ramp(L, (6 - k) / 7.0f, (7 - k) / 7.0f);
    }
    if (n < PANEL_SPEED) {
        const int k = n - PANEL_PLANETS;
        return ramp(L, (5 - k) / 6.0f, (6 - k) / 6.0f);
    }
    if (n < PANEL_START) {
        const int k = n - PANEL_SPEED;
        return ramp(L, (4 - k) / 5.0f, (5 - k) / 5.0f);
    }
    if (n == PANEL_START) return ramp(L, 0.1f, 0.2f);
    // The Back panel comes last, over the final tenth of the level.
    return std::max(0.0f, 1 - 10 * L);
}

// Slots 1 to 4 slide in from the left and the rest from the right, higher slots arriving later. At
// level 0.5, slot 1 is 400 - 350 = 50 pixels from its place, so x is -25, while slot 5 is still
// 250 away at 810. Slot 1 rests from level 0.4375 on, slot 8 only at 0.
int setup_slot_x(int slot, bool& shown)
{
    const float L = setup_level();
    shown = slot >= 1 && slot <= player_count() && L < 0.6f;
    const int d = std::max(0, static_cast<int>(L * 800) - (350 - 50 * (slot - 1)));
    return slot <= 4 ? 25 - d : 560 + d;
}

void draw_start_panels(int)
{
    for (int n = 0; n < PANEL_TOTAL; ++n) {
        if (n == PANEL_START && !start_panel_shown()) continue;
        const float v = setup_panel_value(n);
        if (v <= 0) continue;
        const PanelRect r = panel_rect(n);
        const float h = setup_screen.panels.hover_glow[n];
        draw_ui_panel(n, setup_screen.panels, float(r.x), float(r.y), float(r.w), float(r.h), 0, 54 * h, 90 * h,
                      100 + 155 * (1 - v), 0, 90 * h, 130 * h, 30 + 225 * (1 - v), 0, 0.005f, 0.005f);
        // The glow accompanies only panels that are still arriving, and its origin is set to the
        // panel's centre before drawing.
        if (!setup_screen.setup_leaving && v < 1) {
            glow_origin = GlowOrigin{r.x + r.w / 2, r.y + r.h / 2};
            draw_panel_glow(r.x, r.y, r.w, r.h, 60, 80, 250, v);
        }
    }
}

void draw_lobby_texts(int)
{
    // 1. Start and back.
    if (start_panel_shown()) {
        // Labels take the strength of their own panel, so the text never runs ahead of its
        // background.
        intensity_percent = percent(setup_panel_value(PANEL_START));
        KiirStr(get_text(14, 5, SuperVisor || !multiplayer_game ? 4 : 6).c_str(), 155, 401, 30, 3, 7,
                colour_over(SETUP_ZONE_START));
    }
    intensity_percent = percent(setup_panel_value(PANEL_BACK));
    KiirStr(get_text(14, 5, 5).c_str(), 510, 401, 30, 3, 7, colour_over(SETUP_ZONE_BACK));
    // 2. Planet counts and speeds.
    for (int k = 0; k < 4; ++k) {
        intensity_percent = percent(setup_panel_value(PANEL_PLANETS + k));
        KiirStr(galaxy_size_names[k], 120, 67 + 55 * k, 11, 2, 5,
                colour_over(SETUP_ZONE_PLANETS + k, HanyBolygo == 20 * (k + 1)));
    }
    for (int k = 0; k < 2; ++k) {
        intensity_percent = percent(setup_panel_value(PANEL_SPEED + k));
        KiirStr(game_speed_names[k], 475, 67 + 55 * k, 11, 2, 5,
                colour_over(SETUP_ZONE_SPEED + k, ProgramSebesseg == k + 1));
    }
    // 3. Computer players, counted as the settings count them.
    int computers = 0;
    // A slot counts as a computer player when its empire is in play and no human holds it.
    for (int i = 1; i <= player_count(); ++i)
        if (PlayerKi[i] != 1 && BirodalomEl[i]) ++computers;
    for (int k = 0; k <= 6; ++k) {
        intensity_percent = percent(setup_panel_value(PANEL_COMPUTERS + k));
        const char digit[2] = {static_cast<char>('0' + k), 0};
        KiirStr(digit, 225 + 36 * k, 12, 1, 2, 4, colour_over(SETUP_ZONE_COMPUTERS + k, computers == k));
    }
    // 4. Races and names of the slots.
    intensity_percent = 100;
    for (int slot = 1; slot <= player_count(); ++slot) {
        bool shown = false;
        const int x = setup_slot_x(slot, shown);
        if (!shown) continue;
        const int r = (slot - 1) % 4;
        // The extra flag 8 is set only while the slot is away from its resting place.
        const int flags = 5 | (x != (slot <= 4 ? 25 : 560) ? 8 : 0);
        const bool human = PlayerKi[slot] == 1;
        const int race = PlayerFaj[slot];
        // A race number outside the table gives an empty name instead of a read past its end.
        const std::string race_name = race >= 0 && race < 15 ? race_names[race] : std::string();
        KiirStr(race_name.c_str(), x, 98 + 113 * r, 11, 2, flags, human ? 2 : 12);
        if (human || BirodalomEl[slot]) {
            // The host's name gets colour 7, other humans 37 and computer players 12.
            const int colour = slot == ServerBirodalom && human ? 7 : human ? 37 : 12;
            KiirStr(name_of(PlayerNames[slot], PLAYER_NAME_SIZE).c_str(), x, 108 + 113 * r, 11, 2, flags, colour);
        }
    }
    // 5. The lobby log.
    intensity_percent = percent(setup_panel_value(PANEL_LOG));
    for (size_t i = 0; i < lobby_log.size(); ++i)
        KiirStr(lobby_log[i].text.c_str(), 200, 32 + 10 * static_cast<int>(i), 44, 2, 4, lobby_log[i].colour);
    // 6. The chat line.
    if (text_input_active && text_input_purpose == SETUP_CHAT_FIELD && text_input_buffer) {
        const std::string line = name_of(lobby_player_name, PLAYER_NAME_SIZE) + ": " + text_input_buffer;
        KiirStr(line.c_str(), SETUP_CHAT_X, SETUP_CHAT_Y, 44, 2, 4, text_input_colour);
        if (blink_200) {
            const FontSize& f = font_sizes[2];
            // The size difference is the length of the name and the colon prefix. With a
            // four-letter name that is 6, so cursor position 3 lands in column 9.
            const int column = static_cast<int>(line.size()) - static_cast<int>(std::strlen(text_input_buffer)) +
                               text_input_cursor;
            fill_rect(SETUP_CHAT_X + f.advance * column, SETUP_CHAT_Y, 1, f.height, text_input_colour, 0);
        }
    }
    intensity_percent = 100;
}

void draw_lobby_boxes(int)
{
    // The player slots: portrait or empire head, computer marker, slot frame.
    const ClipRect saved = clip_rect;
    // The slots slide in from beyond the picture's sides, so clipping is widened to the whole
    // display and put back at the end.
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    for (int slot = 1; slot <= player_count(); ++slot) {
        bool shown = false;
        const int x = setup_slot_x(slot, shown);
        if (!shown) continue;
        const int y = 28 + 113 * ((slot - 1) % 4);
        if (PlayerKi[slot] == 1) {
            int image = portrait_image_of_slot(slot);
            // Without a portrait the slot shows the head of its empire.
            if (image == 0) image = EMPIRE_HEAD_IMAGE + slot;
            if (const platform::Surface* s = get_image_surface(image))
                draw_image_at(image, 0, 0, x, y, std::min(64, s->width), std::min(64, s->height), 0);
            if (not_ready_flash > 0 && !ready_marks[slot]) {
                intensity_percent = std::min(100, not_ready_flash);
                KiirStr("NOT READY", x, y + 90, 11, 2, 5, 6);
                intensity_percent = 100;
            }
        } else if (BirodalomEl[slot]) {
            draw_sprite_frame_clipped(26 + slot, PlayerKi[slot] + 1, x, y);
        }
        // Drawn last so that the frame lies over the portrait or marker.
        draw_sprite_frame_clipped_keyed(18 + slot, 8, x, y);
    }
    clip_rect = saved;
}

void draw_start_screen_2d()
{
    // step_setup_screen_fades waits for this flag, so the arrival begins only after the screen has
    // been drawn once.
    setup_screen.setup_drawn = 1;
    render_menu_background();
    // EN indexes the description table, so the text is left out while the player has no valid
    // empire.
    if (EN < 1 || EN > 8) return;
    intensity_percent = percent(setup_panel_value(PANEL_BACK));
    for (int i = 0; i < 6; ++i)
        KiirStr(empire_info_texts[EN][i].c_str(), 196, 376 + 13 * i, 46, 2, 4, 2);
    intensity_percent = 100;
}
