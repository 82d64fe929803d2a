// What the main menu draws: the ring of items over the space background, the scenario
// panel, the dialogs, the error box and the typed campaign description.
#include "menu/menu_state.h"
#include "menu/scenarios.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/panels.h"
#include "engine3d/scene.h"
#include "gamestate/endgame.h"
#include "net/mainmenu.h"
#include "platform/crt_random.h"
#include "shell/file.h"
#include "shell/routines.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/vocab.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

PanelSet item_panels;
PanelSet dialog_panels;
int panel_index = 0;

// What the items' pictures say: the textures are data, these name the items in the
// absence of the pictures.
// clang-format off
const char* const ITEM_LABELS[4][6] = {
    {"Credits", "Exit", "Load game", "Multiplayer", "Single player", "Tutorial"},
    {"Campaign", "Scenario", "Back"},
    {"IRC", "Local network", "Internet", "Back"},
    {"Part 1", "Part 2", "Part 3", "Part 4", "Part 5", "Back"}};
// The order is that of the items around the ring, not of rising difficulty. The index i is the one
// hit_test_ring uses for zone 17 + i, so moving a label here without its zone would make the
// picture and the choice disagree.
const char* const DIFFICULTY_LABELS[3] = {"Easy", "Hard", "Normal"};

// Centre and size factor of one ring item in the 640 by 480 virtual space; scale is 1 for an item
// at depth -3000.
struct ItemPlace {
    float x, y, scale;
};
// clang-format on

// Projected centre of ring item i (virtual units), from its place on the ring.
ItemPlace ring_item_place(int i, int n, float m, float t)
{
    // The items share the full turn equally and the clock turns the ring by one radian per 50
    // units. At t = 0 item 0 stands at the top, and of four items item 1 stands at the right.
    float a = t / 50 + (6.283f / static_cast<float>(n)) * static_cast<float>(i);
    // m widens the circle and pushes it away at the same time. At m = 1 the radius is 800 at depth
    // -3000; at m = 2 it is 1600 at depth -3400.
    float x = std::sin(a) * m * 800, y = std::cos(a) * m * 800, z = -3000 - (m - 1) * 400;
    // Perspective division. For m = 1, f is 0.2, so the ring has a radius of 160 units on the
    // screen and scale comes out as 1. The depth reaches zero at m = -6.5, so m has to stay above
    // that.
    float f = 600.0f / -z;
    return {320 + x * f, 240 - y * f, f * 5};
}

// A cut-corner box: a translucent blue fill and a lighter frame.
void panel_box(float x, float y, float w, float h, float glow, float alpha)
{
    // Clamped before the cast, because converting a negative or too large float to an unsigned
    // integer is undefined. It matters for glow values above 1, which the hovered items use.
    auto channel = [](float v) { return static_cast<uint32_t>(v > 255 ? 255 : v < 0 ? 0 : v); };
    uint32_t a = channel(alpha * 255);
    fill_rect_argb(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h),
                   a << 24 | channel(54 * glow) << 8 | channel(90 * glow), 0, 0);
    // The frame is opaque whatever alpha is passed; glow alone dims it. A glow of 1.6 gives a blue
    // of 130 * 1.6 = 208.
    uint32_t frame = 0xFF000000u | channel(90 * glow) << 8 | channel(130 * glow);
    int X = static_cast<int>(x), Y = static_cast<int>(y), W = static_cast<int>(w), H = static_cast<int>(h);
    // The edges stop two units short of the corners, which leaves the corners open. A box at x 270
    // with width 100 gets its top edge from 272 to 367.
    fill_rect_argb(X + 2, Y, W - 4, 1, frame, 0, 0);
    fill_rect_argb(X + 2, Y + H - 1, W - 4, 1, frame, 0, 0);
    fill_rect_argb(X, Y + 2, 1, H - 4, frame, 0, 0);
    fill_rect_argb(X + W - 1, Y + 2, 1, H - 4, frame, 0, 0);
}

// k is the part still faded out: k = 1 gives the fill an alpha of 0.55 and k = 0 gives 0.95. The
// glow is held at 0.2 or more, so a panel that fades in starts dark but visible.
void box(float x, float y, float w, float h, float p_fill, float k)
{
    ++panel_index;
    panel_box(x, y, w, h, p_fill < 0.2f ? 0.2f : p_fill, 0.55f + 0.4f * (1 - k));
}

// Each star takes three random numbers in the order x, y, brightness; another draw in between
// would rearrange the whole sky. The positions are taken modulo the display size, so the pattern
// depends on the resolution.
void draw_stars()
{
    // Reseeded every frame, so the same stars come back without a table.
    platform::crt_srand(400);
    // The floor keeps the stars visible while the scene is dark: at 0.3 their grey runs from 38 to
    // 76, at full brightness from 128 to 254.
    float b = menu.scene_brightness < 0.3f ? 0.3f : menu.scene_brightness;
    for (int i = 0; i < 350; ++i) {
        int x = platform::crt_rand() % display_width, y = platform::crt_rand() % display_height;
        int c = static_cast<int>((platform::crt_rand() % 127 + 128) * b);
        draw_point(x, y, c, c, c, 0);
    }
}

// The edges count as inside. The size comes from the caller and ignores p.scale, so the area that
// answers can be taller than the box draw_ring_items paints, which at scale 1 is 80 wide and 40
// high.
bool cursor_in_square(const ItemPlace& p, int half_w, int half_h)
{
    return mouse_x >= p.x - half_w && mouse_x <= p.x + half_w && mouse_y >= p.y - half_h && mouse_y <= p.y + half_h;
}

// Hit tests of the ring items: zones follow the items; direct items take a press.
void hit_test_ring()
{
    // Cleared before the early returns, so that no item stays highlighted when a dialog opens or
    // the screen changes.
    menu.hovered_item = -1;
    const bool dialogs = menu.join_dialog_open || menu.irc_dialog_open || menu.error_box_open;
    if (current_screen != SCREEN_MAINMENU || dialogs) return;
    // Off first, then the zones of the ring being shown come back on below. Without this the zones
    // of the previous ring would still answer after a ring change.
    for (int z = 1; z <= 13; ++z) disable_mouse_zone(z);
    if (menu.logo_phase < 2) return; // the ring is not placed before the logo has gone
    const int half_w = 40 * (display_width - 1) / 639, half_h = 40 * (display_height - 1) / 479;
    const float m = menu.menu_motion_value;
    const int n = menu.ring_item_count;
    // Here m = 1 gives no zones, the reverse of the ordinary rings below; the difficulty items
    // answer at other values up to 1.333.
    if (campaign.campaign_mode && menu.menu_ring == SinglePlayerRing) {
        // The difficulty ring, while it flies in and stands.
        if (m != 1 && m <= 1.333f)
            for (int i = 0; i < 3; ++i) {
                ItemPlace p = ring_item_place(i, 3, m, menu.background_clock);
                // The ring keeps turning with background_clock, so the zones have to be moved
                // again on each pass to stay under their items.
                move_mouse_zone(17 + i, static_cast<int>(p.x) - half_w, static_cast<int>(p.y) - half_h, 2 * half_w,
                                2 * half_h);
                enable_mouse_zone(17 + i);
                if (cursor_in_square(p, half_w, half_h)) menu.hovered_item = i;
            }
        // Leaves even when no zone was placed: in campaign mode the ordinary items of this ring
        // must not react.
        return;
    }
    // An exact comparison: the items answer once the motion value has landed on 1, and a value
    // merely close to it leaves them dead.
    if (m != 1 || menu.menu_ring == NoRing) return;
    for (int i = 0; i < n; ++i) {
        ItemPlace p = ring_item_place(i, n, m, menu.background_clock);
        // A positive result is the mouse zone belonging to the item; 0 marks a direct item, whose
        // press is handled in this loop.
        int zone = ring_item_zone(menu.menu_ring, i);
        bool over = cursor_in_square(p, half_w, half_h);
        if (zone > 0) {
            move_mouse_zone(zone, static_cast<int>(p.x) - half_w, static_cast<int>(p.y) - half_h, 2 * half_w,
                            2 * half_h);
            enable_mouse_zone(zone);
            // Zone 1 is moved over the same square as zone 2 but is not switched on here.
            if (zone == 2)
                move_mouse_zone(1, static_cast<int>(p.x) - half_w, static_cast<int>(p.y) - half_h, 2 * half_w,
                                2 * half_h);
        }
        if (!over) continue;
        menu.hovered_item = i;
        // Limited to items without a zone, so that a press on the others is left to their mouse
        // zone.
        if (zone == 0 && mouse_left_pressed) select_direct_item(i);
    }
}

// The campaign items on their circle: zones 14 to 16 once they stand.
void place_campaign_items()
{
    for (int z = 14; z <= 16; ++z) disable_mouse_zone(z);
    if (!campaign.campaign_mode || current_screen != SCREEN_MAINMENU) return;
    // The zoom is a percentage that scales the radius: at 50 the items stand 65 units from the
    // centre, at 100 they stand 130 away.
    const float k = campaign.campaign_zoom / 100;
    for (int i = 0; i < 3; ++i) {
        float a = campaign.campaign_spin + (static_cast<float>(i) / 3) * 6.283f;
        // Unlike on the ring, the cosine is added, so angle 0 is at the bottom: y = 230 + 130 =
        // 360 at full zoom without a text offset. draw_campaign_items repeats this formula, and
        // the two must stay the same or the zones leave the pictures.
        float x = 320 + std::sin(a) * 130 * k, y = 230 + std::cos(a) * 130 * k + campaign.campaign_text_offset;
        // The zones exist while the items stand at full zoom and a campaign can still be picked;
        // with the difficulty ring up or a start requested they stay off.
        if (k > 0.999f && !campaign.difficulty_ring_shown && !campaign.campaign_start_requested) {
            define_mouse_zone(14 + i, 0, static_cast<int>(x) - 80, static_cast<int>(y) - 80, 160, 160,
                              zone_tooltip_text(15, 1, 23).c_str(), 0, 0);
            // Hovering is enough, no press is needed. The call is repeated on each pass while the
            // cursor rests on the item, so start_campaign_description has to cope with being given
            // the same i again.
            if (mouse_x >= x - 80 && mouse_x <= x + 80 && mouse_y >= y - 80 && mouse_y <= y + 80)
                start_campaign_description(i);
        }
    }
}

} // namespace

void reset_menu_draw_panels()
{
    reset_panel_set(item_panels);
    reset_panel_set(dialog_panels);
}

void step_menu_draw_panels()
{
    step_panel_set(item_panels);
    step_panel_set(dialog_panels);
}

void render_menu_background()
{
    menu.menu_background_rendered = 1;
    // Has to come before hit_test_ring, which switches the difficulty zones back on when they
    // apply; the other way round they would be dead.
    if (current_screen == SCREEN_MAINMENU) disable_mouse_zones(17, 20);
    hit_test_ring();
    place_campaign_items();
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    // A requested start waits until the zoom stands at exactly 100 and no leave animation runs.
    // The screen test stops the switch from being repeated once another screen is current.
    if (campaign.campaign_mode && campaign.campaign_start_requested && campaign.campaign_zoom == 100 &&
        !menu.leave_animation_active && current_screen == SCREEN_MAINMENU) {
        // The configured number is used as it is; text that is not a number gives screen 0 through
        // atoi.
        current_screen = std::atoi(get_config_string(config_strings, "startscreen", "2").c_str());
        screen_change_pending = 1;
    }
}

void draw_main_menu_2d()
{
    // Skips the hit tests along with the scene, so in a demonstration the menu's zones are not
    // updated from here either.
    if (demo_mode) return;
    render_menu_background();
}

namespace {

void draw_ring_items()
{
    // NoRing has to leave here, because the ring's number is used below as the row of ITEM_LABELS.
    if (menu.logo_phase < 2 || menu.menu_ring == NoRing) return;
    const float m = menu.menu_motion_value;
    const int n = menu.ring_item_count;
    // In campaign mode the ring is drawn just while the difficulty choice is shown or on its way
    // out; otherwise the campaign items take its place.
    const bool difficulty = campaign.difficulty_ring_shown || campaign.difficulty_ring_leaving;
    if (campaign.campaign_mode && !difficulty) return;
    int ring = static_cast<int>(menu.menu_ring);
    // The second bound is the width of ITEM_LABELS. Shorter rings have null entries at the end,
    // which the label test skips.
    for (int i = 0; i < n && i < 6; ++i) {
        ItemPlace p = ring_item_place(i, n, m, menu.background_clock);
        float half = 40 * p.scale;
        // Drops items that are tiny or far outside the 640 by 480 space. A negative scale, from an
        // item behind the viewer, is caught by the first test as well.
        if (half < 2 || p.x < -200 || p.x > 840 || p.y < -200 || p.y > 680) continue;
        bool hovered = i == menu.hovered_item && menu.menu_motion_target != MOTION_RING_CHANGE;
        int idx = 20 + i;
        float glow = hovered ? 1.6f : 1.0f;
        (void)idx;
        panel_box(p.x - half, p.y - half / 2, 2 * half, half, glow * menu.scene_brightness, 0.7f);
        const char* label = difficulty && i < 3 ? DIFFICULTY_LABELS[i] : ITEM_LABELS[ring][i];
        // The font does not shrink with the box, so labels are left out at scales of 0.6 and
        // below, reached at m = 6. The text is centred by taking half its width in characters off
        // x.
        if (label && p.scale > 0.6f)
            KiirStr(label, static_cast<int>(p.x) - static_cast<int>(std::strlen(label)) * font_sizes[2].advance / 2,
                    static_cast<int>(p.y - 5), static_cast<int>(std::strlen(label)), 2, 0, hovered ? 2 : 1);
    }
}

void draw_campaign_items()
{
    if (!campaign.campaign_mode || campaign.campaign_start_requested) return;
    const float k = campaign.campaign_zoom / 100;
    for (int i = 0; i < 3; ++i) {
        float a = campaign.campaign_spin + (static_cast<float>(i) / 3) * 6.283f;
        float x = 320 + std::sin(a) * 130 * k, y = 230 + std::cos(a) * 130 * k + campaign.campaign_text_offset;
        // Once the difficulty is being chosen, the two campaigns that were not selected disappear.
        if (campaign.difficulty_ring_shown && i != campaign.selected_campaign) continue;
        float g = i == campaign.described_campaign ? 1.6f : 0.8f;
        // Half the side of the square, growing from 30 to 50 as the open frame goes from 0 to 90;
        // it stays inside the 80 unit reach of the hit area.
        float size = 30 + 20 * (campaign.campaign_open_frame / 90);
        panel_box(x - size, y - size, 2 * size, 2 * size, g, 0.8f);
        // The three items take the odd entries: 0, 1 and 2 become names 1, 3 and 5.
        const std::string& name = race_names[static_cast<size_t>(2 * i + 1)];
        KiirStr(name.c_str(), static_cast<int>(x) - static_cast<int>(name.size()) * font_sizes[2].advance / 2,
                static_cast<int>(y - 5), static_cast<int>(name.size()), 2, 0, 1);
    }
}

void draw_campaign_text()
{
    if (!campaign.campaign_mode || campaign.described_campaign == -1 || campaign.campaign_start_requested) return;
    const Typewriter& t = campaign.typewriter;
    const int w = font_sizes[4].advance, h = font_sizes[4].height;
    const int x0 = (640 - TYPEWRITER_COLUMNS * w) / 2;
    // The block glides upwards while a row is typed: with half the columns done it stands half a
    // row pitch above 410, with a full row one whole pitch.
    const int y0 = static_cast<int>(410 - (static_cast<float>(t.column) / TYPEWRITER_COLUMNS) * (h + 2));
    const int saved = intensity_percent;
    for (int r = 0; r < TYPEWRITER_ROWS; ++r) {
        int last = 0;
        for (int c = 0; c < TYPEWRITER_COLUMNS; ++c)
            if (t.cells[r][c] != ' ') last = c;
        // Centres the row by its last character that is not a space. If that is in column 39, the
        // row moves right by (49 - 39) * w / 2, five characters. Leading spaces still count as
        // part of the row.
        int offset = ((49 - last) * w) / 2;
        for (int c = 0; c < TYPEWRITER_COLUMNS; ++c) {
            if (t.cells[r][c] == ' ') continue;
            // Drawn one character at a time because each cell has its own brightness, while
            // intensity_percent is a global that applies to a whole call.
            char one[2] = {t.cells[r][c], 0};
            float bright = t.brightness[r][c] * 100;
            // The text fades along with the zoom when the description closes or the difficulty
            // ring takes over.
            if (campaign.campaign_closing || campaign.difficulty_ring_shown) bright *= campaign.campaign_zoom / 100;
            intensity_percent = static_cast<int>(bright);
            KiirStr(one, x0 + offset + c * w, y0 + r * (h + 2), 1, 4, 4, 2);
            intensity_percent = 100;
        }
    }
    intensity_percent = saved;
}

} // namespace

void draw_menu_panels(int)
{
    // The drawing order is back to front: stars, ring and campaign items first, then the dialogs,
    // then the scenario panel.
    panel_index = 0;
    draw_stars();
    draw_ring_items();
    draw_campaign_items();
    if (menu.error_box_open) {
        box(111, 163, 420, 98, 1, 1);
        // The OK button. draw_menu_error_box tests the cursor against the same rectangle, 270 to
        // 370 by 220 to 250, so both have to be moved together.
        box(270, 220, 100, 30, 1, 1);
    }
    if (menu.join_dialog_open) box(111, 163, 420, 98, 1, 1);
    if (menu.high_score_entry_open) box(60, 134, 330, 130, 1, 1);
    if (menu.irc_dialog_open) {
        box(111, 163, 420, 120, 1, 1);
        // The three buttons are 130 apart; draw_menu_texts centres their captions at 191 + 130 *
        // b, the middle of each box.
        box(141, 233, 100, 30, 1, 1);
        box(271, 233, 100, 30, 1, 1);
        box(401, 233, 100, 30, 1, 1);
    }
    if (!menu.scenario_panel_open) return;
    const float f = menu.scenario_panel_fade / 100;
    // Position and size of the fixed boxes, in virtual units. The last is the track of the scroll
    // bar, whose thumb is drawn separately below because it depends on the list.
    static const float panel_boxes[][4] = {{430, 30, 180, 400}, {435, 35, 170, 21}, {435, 62, 170, 362},
                                           {430, 438, 87, 34},  {523, 438, 87, 34}, {35, 30, 380, 27},
                                           {35, 340, 380, 130}, {613, 62, 18, 368}};
    for (const auto& r : panel_boxes) box(r[0], r[1], r[2], r[3], f, 1 - f);
    const int count = scenario_list.count();
    // Guards against an empty list and an index past its end. The index is not tested for being
    // negative, so shown_scenario must be 0 or more.
    const ScenarioEntry* shown = count > 0 && scenario_panel.shown_scenario < count
                                     ? scenario_list.entries[static_cast<size_t>(scenario_panel.shown_scenario)].get()
                                     : nullptr;
    if (shown && !shown->skirmish) box(300, 446, 110, 19, f, 1 - f);
    // The thumb is to the track as the 23 visible rows are to the list: 46 scenarios give half of
    // 364, 182. Lists of 23 or fewer exceed the track and are cut to its length.
    float h = count > 0 ? 23.00023f / static_cast<float>(count) * 364 : 364;
    if (h > 364) h = 364;
    // The free part of the track is divided by the number of positions the list can scroll to.
    // With 46 entries and list_top at 23 the thumb is at about 182, its lowest place. The factor
    // 1.00001 keeps the divisor from being zero at exactly 23 entries.
    float o = count > 0 ? (364 - h) * static_cast<float>(scenario_panel.list_top) /
                              (static_cast<float>(count) * 1.00001f - 23)
                        : 0;
    if (o < 0) o = 0;
    box(615, 64 + o, 14, h, f, 1 - f);
    if (count > 0 && image_slots[62].loaded) {
        // The picture slides in from the left: at fade 0 it is shifted by 460 and lies wholly off
        // the screen, at 50 by about 325, at 100 it is in place.
        float slide = std::sin((1 - scenario_panel.picture_fade / 100) * 3.14159265f / 2) * 460;
        draw_image_at(62, 0, 0, static_cast<int>(35 - slide), 80, 380, 238, 0);
    }
}

void draw_menu_texts(int)
{
    draw_campaign_text();
    const int saved = intensity_percent;
    if (menu.scenario_panel_open) {
        const int i1 = static_cast<int>(menu.scenario_panel_fade);
        // What belongs to the shown scenario fades with both the picture and the panel: 50 and 50
        // give 25. The captions use i1, so they stay steady while scenarios are changed.
        const int i2 = static_cast<int>(scenario_panel.picture_fade * menu.scenario_panel_fade / 100);
        intensity_percent = i1;
        KiirStr((get_text(15, 2, 1) + ":").c_str(), 440, 40, 30, 3, 0, 1);
        KiirStr(get_text(15, 2, 2).c_str(), 473, 449, 20, 3, 0, hovered_zone == 21 + 30 ? 2 : 1);
        KiirStr(get_text(15, 2, 3).c_str(), 566, 449, 20, 3, 0, hovered_zone == 22 + 30 ? 2 : 1);
        const int count = scenario_list.count();
        for (int r = 0; r < 23 && scenario_panel.list_top + r < count; ++r) {
            const int index = scenario_panel.list_top + r;
            const ScenarioEntry& e = *scenario_list.entries[static_cast<size_t>(index)];
            // The selection colour wins over the one that sets skirmish entries apart.
            int colour = index == scenario_panel.selected_scenario ? 2 : e.skirmish ? 37 : 34;
            KiirStr(e.title.c_str(), 441, 70 + 15 * r, 25, 2, 0, colour);
        }
        if (count > 0 && scenario_panel.shown_scenario < count) {
            const ScenarioEntry& e = *scenario_list.entries[static_cast<size_t>(scenario_panel.shown_scenario)];
            KiirStr((get_text(15, 2, 4) + ":").c_str(), 40, 40, 20, 2, 0, 37);
            intensity_percent = i2;
            KiirStr(e.title.c_str(), 100, 40, 25, 2, 0, 34);
            intensity_percent = i1;
            KiirStr((get_text(15, 2, 6) + ":").c_str(), 250, 40, 20, 2, 0, 37);
            intensity_percent = i2;
            // A difficulty outside 1 to 4 is shown as 1, so the text lookup stays within the four
            // names.
            int d = e.difficulty >= 1 && e.difficulty <= 4 ? e.difficulty : 1;
            KiirStr(get_text(15, 4, d).c_str(), 323, 40, 20, 2, 0, 34);
            // A skirmish shows its description even in the high score view, and the button to
            // switch views is hidden for it too.
            if (!scenario_panel.high_score_view || e.skirmish) {
                for (int l = 0; l < SCENARIO_DESC_LINES; ++l) {
                    if (e.description[l].empty()) continue;
                    int x = l < 5 || e.skirmish ? 114 : 42;
                    KiirStr(e.description[l].c_str(), x, 346 + 13 * l, 48, 2, 0, 34);
                }
            } else {
                char title[120];
                // The text itself is the format, so each translation must keep one %s and no other
                // conversion. A long title is cut to fit the buffer.
                std::snprintf(title, sizeof title, get_text(15, 2, 15).c_str(), e.title.c_str());
                KiirStr(title, 45, 346, 50, 3, 0, 1);
                for (int place = 0; place < HIGH_SCORE_PLACES; ++place) {
                    // Two columns of five: place 7 is ranked 08 and lands at x 225, y 371 + 13 * 2
                    // = 397.
                    int x = place < 5 ? 45 : 225, y = 371 + 13 * (place % 5);
                    char rank[8];
                    std::snprintf(rank, sizeof rank, "%02d.", place + 1);
                    KiirStr(rank, x, y, 4, 2, 0, 34);
                    // A value below 1 marks a free place, which gets a filler text instead of name
                    // and score.
                    if (e.high_score_values[place] < 1) {
                        KiirStr(get_text(15, 2, 17).c_str(), x + 22, y, 20, 2, 0, 1);
                        continue;
                    }
                    KiirStr(e.high_score_names[place].c_str(), x + 22, y, 10, 2, 0, 2);
                    char score[60];
                    // Integer division drops the part of a day left over.
                    std::snprintf(score, sizeof score, "%6d %s", e.high_score_values[place] / HIGH_SCORE_UNITS_PER_DAY,
                                  get_text(15, 2, 16).c_str());
                    KiirStr(score, x + 92, y, 16, 2, 0, 2);
                }
            }
            if (!e.skirmish)
                KiirStr(get_text(15, 2, scenario_panel.high_score_view ? 14 : 13).c_str(), 355, 452, 20, 2, 0,
                        hovered_zone == 39 + 30 ? 2 : 1);
        }
        intensity_percent = saved;
    }
    if (text_input_active && text_input_buffer) {
        if (text_input_purpose == 151) KiirStr(get_text(15, 3, 1).c_str(), 166, 178, 40, 4, 0, 1);
        if (text_input_purpose == 153) {
            char line[120];
            // This text is also the format and needs exactly one integer conversion for the number
            // of days.
            std::snprintf(line, sizeof line, get_text(15, 3, 3).c_str(), NewHighScorePoints / HIGH_SCORE_UNITS_PER_DAY);
            KiirStr(line, 225, 161, 40, 3, 4, 1);
            KiirStr(get_text(15, 3, 2).c_str(), 225, 191, 40, 4, 4, 1);
        }
        if (text_input_purpose == 154) {
            KiirStr(get_text(15, 3, 4).c_str(), 320, 182, 40, 3, 4, 1);
            for (int b = 0; b < 3; ++b) KiirStr(get_text(15, 3, 5 + b).c_str(), 191 + 130 * b, 243, 12, 3, 4, 1);
        }
        int y = text_input_purpose == 151 ? text_input_y - 9 : text_input_y;
        KiirStr(text_input_buffer, text_input_x, y, text_input_max, text_input_size, 0, text_input_colour);
    }
}

void draw_menu_error_box(int)
{
    if (!menu.error_box_open) return;
    KiirStr(get_text(19, 6, 1).c_str(), 320, 180, 40, 3, 4, 2);
    KiirStr(get_text(18, 4, menu_error_reason()).c_str(), 320, 200, 40, 3, 4, 2);
    bool over = mouse_x >= 270 && mouse_x <= 370 && mouse_y >= 220 && mouse_y <= 250;
    KiirStr("OK", 320, 229, 4, 3, 4, over ? 2 : 1);
    // The press is handled while drawing. hit_test_ring ignores the ring as long as error_box_open
    // is set, so without this call nothing in this file would bring the menu back to life.
    if (over && mouse_left_pressed) menu.error_box_open = 0;
}
