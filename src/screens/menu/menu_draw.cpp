// What the main menu draws: the ring of items over the space background, the scenario
// panel, the dialogs, the error box and the typed campaign description.
#include "menu/game_start.h"
#include "menu/menu_scene.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "display/panels.h"
#include "engine3d/scene.h"
#include "gamestate/endgame.h"
#include "net/lan.h"
#include "net/multipl.h"
#include "platform/crt_random.h"
#include "base/file.h"
#include "base/routines.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/vocab.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The number the next box() call takes. queue_menu_panels sets it back to 0 at each pass, so a box
// keeps its panel, and its own flicker, as long as the same boxes are queued in the same order.
int panel_index = 0;

// The next panel of the menu's set: a cut-corner box whose blue brightens as its panel
// flickers; the fill's and the frame's last colour values come from the caller.
void box(float x, float y, float w, float h, float fill_a, float frame_a)
{
    const int n = panel_index++;
    // The number is checked before it indexes the brightness table. At 0.9 the fill's blue comes
    // to 90 * 0.9 = 81 and the frame's to 130 * 0.9 = 117.
    const float p = n < PANEL_COUNT ? menu_panels.brightness[n] : 0.9f;
    if (n < PANEL_COUNT)
        draw_ui_panel(n, menu_panels, x, y, w, h, 0, 54 * p, 90 * p, fill_a, 0, 90 * p, 130 * p, frame_a, 0, 0.005f,
                      0.005f);
    else // more boxes than panels: drawn alike, without their own flicker
        draw_panel_box(x, y, w, h, 0, int(54 * p), int(90 * p), int(fill_a), 0, int(90 * p), int(130 * p),
                       int(frame_a), 0, 0.005f, 0.005f, 0, 0);
}

// The values 100 and 30 are what panel_box reaches at f = 1, so a dialog looks like a fully
// faded-in scenario panel. At f = 0 both of panel_box's values are 255.
void dialog_box(float x, float y, float w, float h) { box(x, y, w, h, 100, 30); }

// A box of the scenario panel at fade f (0 to 1).
void panel_box(float x, float y, float w, float h, float f) { box(x, y, w, h, (1 - f) * 155 + 100, (1 - f) * 225 + 30); }

} // namespace

void draw_main_menu_2d()
{
    // The early return skips more than drawing: render_menu_background also tests the ring under
    // the cursor and can start a campaign, so none of that runs from here in demo mode.
    if (demo_mode) return;
    render_menu_background();
}

namespace {

// Where the typed description stands: its left edge and top, and each row's centring offset.
struct TypewriterLayout {
    int w, h, x0, y0;
    int offset[TYPEWRITER_ROWS];
};

// Worked out afresh from the typewriter's state on each call. Text and caret both take their
// places from it, which keeps the caret on the letters while the block scrolls.
TypewriterLayout typewriter_layout(const Typewriter& t)
{
    TypewriterLayout l;
    l.w = font_sizes[4].advance;
    l.h = font_sizes[4].height;
    l.x0 = (640 - TYPEWRITER_COLUMNS * l.w) / 2;
    // The block rises with the typing column, from 410 at column 0 to one row pitch (h + 2) higher
    // at the full width. With a height of 12, a half-typed row puts it at 410 - 7 = 403. The cast
    // to float keeps the fraction from being cut to 0.
    l.y0 = static_cast<int>(410 - (static_cast<float>(t.column) / TYPEWRITER_COLUMNS) * (l.h + 2));
    for (int r = 0; r < TYPEWRITER_ROWS; ++r) {
        // A blank row ends with last at 0, just like a row holding one letter in its first cell,
        // so it gets the widest offset and the caret starts near the middle.
        int last = 0;
        for (int c = 0; c < TYPEWRITER_COLUMNS; ++c)
            if (t.cells[r][c] != ' ') last = c;
        // Half of the unused width. With last = 39 and letters 8 wide, the row moves right by 10 *
        // 8 / 2 = 40.
        l.offset[r] = ((49 - last) * l.w) / 2;
    }
    return l;
}

} // namespace

// Returns false when no caret is to be drawn and then leaves the box untouched, so callers must
// test the result before they read it.
bool campaign_text_caret(CaretBox& box)
{
    const CampaignState& c = campaign;
    if (!c.campaign_mode || c.described_campaign == -1 || c.campaign_start_requested) return false;
    // The text may still be fading out in these two states, but the caret goes at once.
    if (c.campaign_closing || c.difficulty_ring_shown) return false;
    const Typewriter& t = c.typewriter;
    const int last = TYPEWRITER_ROWS - 1;
    if (t.remaining > 0) {
        // While typing it rides on the letters and waits out the gaps between words.
        const char before = t.column > 0 ? t.cells[last][t.column - 1] : t.cells[last - 1][TYPEWRITER_COLUMNS - 1];
        // At column 0 the letter before is the last cell of the row above, so a row that ended in
        // a blank hides the caret until the next letter.
        if (before == ' ') return false;
    } else if (!blink_200) {
        return false;
    }
    const TypewriterLayout l = typewriter_layout(t);
    // The typing goes on in the bottom row, so the caret uses that row's offset. The row pitch h +
    // 2 must stay the same as in draw_campaign_text.
    box = {l.x0 + l.offset[last] + t.column * l.w, l.y0 + last * (l.h + 2), l.w / 2, l.h};
    return true;
}

// Draws cell by cell, since each letter has a brightness of its own and intensity_percent applies
// to a whole KiirStr call.
void draw_campaign_text()
{
    if (!campaign.campaign_mode || campaign.described_campaign == -1 || campaign.campaign_start_requested) return;
    const Typewriter& t = campaign.typewriter;
    const TypewriterLayout l = typewriter_layout(t);
    const int saved = intensity_percent;
    for (int r = 0; r < TYPEWRITER_ROWS; ++r) {
        for (int c = 0; c < TYPEWRITER_COLUMNS; ++c) {
            if (t.cells[r][c] == ' ') continue;
            // KiirStr takes a zero-terminated string, so the single letter gets its own
            // terminator.
            char one[2] = {t.cells[r][c], 0};
            float bright = t.brightness[r][c] * 100;
            // While the text leaves, the zoom value serves as a common fade: a letter at 80 with
            // the zoom at 50 is drawn at 40.
            if (campaign.campaign_closing || campaign.difficulty_ring_shown) bright *= campaign.campaign_zoom / 100;
            intensity_percent = static_cast<int>(bright);
            KiirStr(one, l.x0 + l.offset[r] + c * l.w, l.y0 + r * (l.h + 2), 1, 4, 4, 2);
            intensity_percent = 100;
        }
    }
    // The caller's intensity is put back before the caret is drawn, and also when every cell was
    // blank.
    intensity_percent = saved;
    CaretBox caret;
    if (campaign_text_caret(caret)) fill_rect(caret.x, caret.y, caret.w, caret.h, 2, 0);
}

namespace {

void queue_menu_panels();

} // namespace

// The panels go to the middle layer, drawn right after this pass: the background layer's
// quads are drawn before it.
void draw_menu_panels(int)
{
    const int layer = quad_layer;
    quad_layer = 2;
    queue_menu_panels();
    // quad_layer is shared state, so the caller's layer is restored for the quads that follow this
    // callback.
    quad_layer = layer;
}

namespace {

// Queues the boxes behind the texts; the positions here must match those in draw_menu_texts and
// draw_menu_error_box. Dialog boxes take panel numbers first, so an open error box makes the
// scenario panel start at number 2 instead of 0.
void queue_menu_panels()
{
    panel_index = 0;
    if (menu.error_box_open) {
        dialog_box(111, 163, 420, 98);
        // The OK button's box. draw_menu_error_box tests the cursor against the same rectangle, x
        // 270 to 370 and y 220 to 250, so both must change together.
        dialog_box(270, 220, 100, 30);
    }
    if (menu.join_dialog_open) dialog_box(111, 163, 420, 98);
    if (menu.high_score_entry_open) dialog_box(60, 134, 330, 130);
    if (menu.irc_dialog_open) {
        dialog_box(111, 163, 420, 120);
        // The three buttons stand 130 apart and are 100 wide, which puts their centres at 191, 321
        // and 451, where draw_menu_texts centres the captions.
        dialog_box(141, 233, 100, 30);
        dialog_box(271, 233, 100, 30);
        dialog_box(401, 233, 100, 30);
    }
    if (!menu.scenario_panel_open) return;
    const float f = menu.scenario_panel_fade / 100;
    static const float panel_boxes[][4] = {{430, 30, 180, 400}, {435, 35, 170, 21}, {435, 62, 170, 362},
                                           {430, 438, 87, 34},  {523, 438, 87, 34}, {35, 30, 380, 27},
                                           {35, 340, 380, 130}};
    for (const auto& r : panel_boxes) panel_box(r[0], r[1], r[2], r[3], f);
    if (!scenario_panel.high_score_view) panel_box(39, 345, 70, 60, f);
    const int count = scenario_list.count();
    // An empty list or an index past its end gives null, and the boxes that depend on the entry
    // are then left out.
    const ScenarioEntry* shown = count > 0 && scenario_panel.shown_scenario < count
                                     ? scenario_list.entries[static_cast<size_t>(scenario_panel.shown_scenario)].get()
                                     : nullptr;
    if (shown && !shown->skirmish) panel_box(300, 446, 110, 19, f);
    if (shown && shown->skirmish) {
        // The two fades multiply: a fully open panel with the picture at 50 gives 0.5, so these
        // boxes come in together with the picture.
        const float g = f * scenario_panel.picture_fade / 100;
        // An arrow is queued just while the value can still move that way, so at a bound its box
        // disappears. draw_custom_settings applies the same two tests to the arrow texts.
        auto arrows = [g](const CustomSettingRow& r) {
            const int v = scenario_panel.*r.value;
            if (v > r.low) panel_box(float(r.x), float(r.y), 33, 15, g);
            if (v < r.high) panel_box(float(r.x + 37), float(r.y), 33, 15, g);
        };
        // The empire's arrows and label, the computer players' arrows, the value boxes, the rest.
        arrows(custom_setting_rows[0]);
        panel_box(39, 427, 70, 15, g);
        arrows(custom_setting_rows[1]);
        static const float value_boxes[][4] = {
            {114, 345, 70, 40}, {114, 410, 70, 32}, {189, 410, 70, 32}, {264, 410, 70, 32}, {339, 410, 70, 32}};
        for (const auto& r : value_boxes) panel_box(r[0], r[1], r[2], r[3], g);
        for (int i = 2; i < CUSTOM_SETTING_ROWS; ++i) arrows(custom_setting_rows[i]);
    }
    panel_box(613, 62, 18, 368, f);
    // The scroll bar's thumb: the share of the 364 pixel track that 23 visible rows make up. With
    // 46 entries it is about 182 high; with 23 or fewer it is capped at the full track.
    float h = count > 0 ? 23.00023f / static_cast<float>(count) * 364 : 364;
    if (h > 364) h = 364;
    // Maps list_top onto the free part of the track. With 46 entries and list_top at 23 the thumb
    // moves about 182 and touches the bottom. The factor 1.00001 keeps the divisor from being 0 at
    // exactly 23 entries.
    float o = count > 0 ? (364 - h) * static_cast<float>(scenario_panel.list_top) /
                              (static_cast<float>(count) * 1.00001f - 23)
                        : 0;
    if (o < 0) o = 0;
    panel_box(615, 64 + o, 14, h, f);
    if (count > 0 && image_slots[62].loaded) {
        // A quarter sine wave eases the picture in from the left. At fade 0 it stands at 35 - 460
        // = -425, wholly outside with its width of 380; at 50 it is at -290, and at 100 at 35.
        float slide = std::sin((1 - scenario_panel.picture_fade / 100) * 3.14159265f / 2) * 460;
        draw_image_at(62, 0, 0, static_cast<int>(35 - slide), 80, 380, 238, 0);
    }
}

} // namespace

namespace {

// Draws the texts over the boxes queued for a skirmish entry. Runs with the intensity that
// draw_menu_texts has set for the picture's fade.
void draw_custom_settings()
{
    const ScenarioPanelState& p = scenario_panel;
    for (const CustomSettingRow& r : custom_setting_rows) {
        const int v = p.*r.value, y = r.y == 390 ? 395 : r.y + 4;
        // hovered_zone holds the zone number plus 30. The right arrow's zone is the one after the
        // left arrow's, hence 31 in the next line.
        if (v > r.low) KiirStr("<-", r.x + 2, y, 2, 2, 0, hovered_zone == r.down_zone + 30 ? 2 : 1);
        if (v < r.high) KiirStr("->", r.x + 39, y, 2, 2, 0, hovered_zone == r.down_zone + 31 ? 2 : 1);
    }
    char line[80];
    // The text itself is the format string, so its translation must keep exactly one integer
    // placeholder. The stored player count is one lower than the number shown.
    std::snprintf(line, sizeof line, get_text(15, 2, 5).c_str(), p.custom_computer_players + 1);
    KiirStr(line, 44, 433, 12, 1, 0, 34);
    KiirStr(get_text(15, 2, 6).c_str(), 119, 417, 12, 1, 0, 37);
    KiirStr(difficulty_names[p.custom_difficulty], 119, 433, 12, 1, 0, 34);
    KiirStr((get_text(15, 2, 8) + ":").c_str(), 194, 417, 12, 1, 0, 37);
    // The setting stores an index into the table, not the planet count itself; the starting money
    // below works the same way.
    std::snprintf(line, sizeof line, get_text(15, 2, 7).c_str(), CUSTOM_PLANET_COUNTS[p.custom_planets_index]);
    KiirStr(line, 194, 433, 12, 1, 0, 34);
    KiirStr((get_text(15, 2, 10) + ":").c_str(), 269, 417, 12, 1, 0, 37);
    KiirStr(tech_level_names[p.custom_tech_level], 269, 433, 12, 1, 0, 34);
    KiirStr((get_text(15, 2, 11) + ":").c_str(), 344, 417, 12, 1, 0, 37);
    std::snprintf(line, sizeof line, "$ %d", CUSTOM_START_MONEY[p.custom_money_index]);
    KiirStr(line, 344, 433, 12, 1, 0, 34);
    KiirStr((get_text(15, 2, 12) + ":").c_str(), 119, 352, 14, 1, 0, 37);
    KiirStr(start_planet_names[p.custom_start_planets], 119, 368, 14, 1, 0, 34);
}

} // namespace

void draw_scenario_list_highlight()
{
    const int row = scenario_panel.selected_scenario - scenario_panel.list_top;
    // The selected entry may be scrolled out of the 23 visible rows, or the list may be empty;
    // then there is no bar.
    if (row < 0 || row >= 23 || scenario_panel.selected_scenario >= scenario_list.count()) return;
    // Rows are 15 apart, as in the title loop of draw_menu_texts: row 2 has its bar at 97 and its
    // text at 100.
    draw_highlight_bar(437, 67 + 15 * row, 165, 15, 34);
}

void draw_menu_logo()
{
    // The logo flies in, holds, and flies out on the first entry; no cursor meanwhile.
    if (menu.logo_offset >= 600) return;
    // Set before the image is checked, so the cursor stays away during this time even if the logo
    // did not load.
    cursor_frame = -2;
    if (!image_slots[65].loaded) return;
    // The offset is both distance and angle, which makes the path a spiral: at 80 the logo is
    // shifted by 67 and 43 pixels, at 0 it fills the screen exactly.
    const float o = menu.logo_offset;
    draw_image(65, 0, 0, static_cast<int>(o * std::sin(o / 80)), static_cast<int>(o * std::cos(o / 80)), 640, 480, 0,
               1, 0xFFFFFFFFu);
}

namespace {

// True while the active text input belongs to one of the menu's three fields. The buffer is tested
// too, because callers go on to read it without another check.
bool menu_field_edited()
{
    return text_input_active && text_input_buffer &&
           (text_input_purpose == 151 || text_input_purpose == 153 || text_input_purpose == 154);
}

// The join address stands above its field's line.
int edited_text_y() { return text_input_purpose == 151 ? text_input_y - 9 : text_input_y; }

} // namespace

bool menu_field_caret(CaretBox& box)
{
    if (!menu_field_edited() || !blink_200) return false;
    // Clamped because the size indexes the font table.
    const FontSize& f = font_sizes[std::clamp(text_input_size, 1, 4)];
    // The text is centred in the field's width; the caret stands before the character at the cursor.
    const int shown = std::min(static_cast<int>(std::strlen(text_input_buffer)), text_input_max);
    // With room for 15 letters, 5 typed and an advance of 8, the text starts (10 * 8) / 2 = 40
    // into the field. A full field starts at its left edge.
    const int left = text_input_x + (shown < text_input_max ? ((text_input_max - shown) * f.advance) / 2 : 0);
    // The cursor is held within the shown letters, so one that lies past the end puts the caret
    // just after the last letter.
    box = {left + std::clamp(text_input_cursor, 0, shown) * f.advance, edited_text_y(), f.advance, f.height};
    return true;
}

// Draws the texts over the panels, and also takes presses on the IRC dialog's buttons.
// intensity_percent is shared, so the faded part ends by restoring the saved value.
void draw_menu_texts(int)
{
    draw_menu_logo();
    const int saved = intensity_percent;
    if (menu.scenario_panel_open) {
        const int i1 = static_cast<int>(menu.scenario_panel_fade);
        // The picture's texts fade with both values: 50 and 50 give 25.
        const int i2 = static_cast<int>(scenario_panel.picture_fade * menu.scenario_panel_fade / 100);
        intensity_percent = i1;
        // The joined string is a temporary that lives until the end of this statement, so its
        // pointer is good for this call alone.
        KiirStr((get_text(15, 2, 1) + ":").c_str(), 440, 40, 30, 3, 0, 1);
        KiirStr(get_text(15, 2, 2).c_str(), 473, 449, 20, 3, 3, hovered_zone == 21 + 30 ? 2 : 1);
        KiirStr(get_text(15, 2, 3).c_str(), 566, 449, 20, 3, 3, hovered_zone == 22 + 30 ? 2 : 1);
        draw_scenario_list_highlight();
        const int count = scenario_list.count();
        for (int r = 0; r < 23 && scenario_panel.list_top + r < count; ++r) {
            const int index = scenario_panel.list_top + r;
            const ScenarioEntry& e = *scenario_list.entries[static_cast<size_t>(index)];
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
            // An entry with custom settings is played at the difficulty chosen below, not at the
            // catalogue's value (none for the skirmish entry).
            int d = e.skirmish ? scenario_panel.custom_difficulty : e.difficulty;
            // The difficulty indexes the name table, so a value outside 1 to 4 falls back to 1.
            if (d < 1 || d > 4) d = 1;
            KiirStr(difficulty_names[d], 323, 40, 20, 2, 0, 34);
            const int empire = e.skirmish ? scenario_panel.custom_empire : e.race;
            if (!scenario_panel.high_score_view && empire >= 1 && empire <= 8) {
                // The leader head grows from its centre as the picture comes in.
                const float k = static_cast<float>(i2) / 100;
                // At half fade the head is 32 wide and stands at 58, 356. Its centre stays at 74,
                // 372 for every size, apart from rounding.
                const int size = static_cast<int>(64 * k);
                if (size > 0)
                    draw_image(64 + empire, 0, 0, static_cast<int>(42 + 32 * (1 - k)),
                               static_cast<int>(340 + 32 * (1 - k)), size, size, 0, 0, 0xFFFFFFFFu);
                KiirStr(race_names[empire].c_str(), 44, 396, 12, 1, 0, 34);
            }
            if (e.skirmish) draw_custom_settings();
            if (!scenario_panel.high_score_view || e.skirmish) {
                for (int l = 0; l < SCENARIO_DESC_LINES; ++l) {
                    if (e.description[l].empty()) continue;
                    // The first five lines keep clear of the leader head on the left; from the
                    // sixth on, at y 411, the text is below it and can start at 42. A skirmish
                    // entry keeps 114 throughout.
                    int x = l < 5 || e.skirmish ? 114 : 42;
                    KiirStr(e.description[l].c_str(), x, 346 + 13 * l, 48, 2, 0, 34);
                }
            } else {
                char title[120];
                std::snprintf(title, sizeof title, get_text(15, 2, 15).c_str(), e.title.c_str());
                KiirStr(title, 45, 346, 50, 3, 0, 1);
                for (int place = 0; place < HIGH_SCORE_PLACES; ++place) {
                    // Five places to a column: index 6 stands at x 225, y 384.
                    int x = place < 5 ? 45 : 225, y = 371 + 13 * (place % 5);
                    char rank[8];
                    std::snprintf(rank, sizeof rank, "%02d.", place + 1);
                    KiirStr(rank, x, y, 4, 2, 0, 34);
                    // A value below 1 marks a place nobody has taken; it gets a filler text and no
                    // score.
                    if (e.high_score_values[place] < 1) {
                        KiirStr(get_text(15, 2, 17).c_str(), x + 22, y, 20, 2, 0, 1);
                        continue;
                    }
                    KiirStr(e.high_score_names[place].c_str(), x + 22, y, 10, 2, 0, 2);
                    char score[60];
                    // Scores are stored in finer units and shown in whole days, rounded down.
                    std::snprintf(score, sizeof score, "%6d %s", e.high_score_values[place] / HIGH_SCORE_UNITS_PER_DAY,
                                  get_text(15, 2, 16).c_str());
                    KiirStr(score, x + 92, y, 16, 2, 0, 2);
                }
            }
            if (!e.skirmish)
                KiirStr(get_text(15, 2, scenario_panel.high_score_view ? 14 : 13).c_str(), 355, 452, 20, 2, 3,
                        hovered_zone == 39 + 30 ? 2 : 1);
        }
        intensity_percent = saved;
    }
    if (menu_field_edited()) {
        if (text_input_purpose == 151) {
            KiirStr(get_text(15, 3, 1).c_str(), 166, 178, 40, 4, 0, 1);
            for (int i = 0; i < 3; ++i) {
                const int x = text_input_x - 37 + 140 * i;
                const LanHostEntry* game = found_game(i);
                if (!game) {
                    KiirStr("000.000.000.000", x, 240, 15, 3, 0, 1);
                    continue;
                }
                const bool over = hovered_zone == 9 + i + 30;
                // A game that has already started has its own colour pair, and the cursor picks
                // the second shade within either pair.
                const int colour = game->started ? (over ? 6 : 7) : (over ? 3 : 2);
                KiirStr(game->address.c_str(), x, 240, 15, 3, 0, colour);
            }
        }
        if (text_input_purpose == 153) {
            char line[120];
            std::snprintf(line, sizeof line, get_text(15, 3, 3).c_str(), NewHighScorePoints / HIGH_SCORE_UNITS_PER_DAY);
            KiirStr(line, 225, 161, 40, 3, 3, 1);
            KiirStr(get_text(15, 3, 2).c_str(), 225, 191, 40, 4, 3, 1);
        }
        if (text_input_purpose == 154) {
            KiirStr(get_text(15, 3, 4).c_str(), 320, 182, 40, 3, 3, 1);
            const int over = irc_dialog_button_at(mouse_x, mouse_y);
            for (int b = 0; b < 3; ++b)
                KiirStr(get_text(15, 3, 5 + b).c_str(), 191 + 130 * b, 243, 12, 3, 3, over == b + 1 ? 2 : 1);
        }
        KiirStr(text_input_buffer, text_input_x, edited_text_y(), text_input_max, text_input_size, 1,
                text_input_colour);
        CaretBox caret;
        if (menu_field_caret(caret)) fill_rect(caret.x, caret.y, caret.w, caret.h, text_input_colour, 0);
        // The press is taken here in the draw pass, so it counts just while the field is being
        // edited. It comes after all drawing of the dialog, which therefore shows one consistent
        // state.
        if (text_input_purpose == 154 && mouse_left_pressed) press_irc_dialog_button(irc_dialog_button_at(mouse_x, mouse_y));
    }
}

void draw_menu_error_box(int)
{
    if (!menu.error_box_open) return;
    KiirStr(get_text(19, 6, 1).c_str(), 320, 180, 40, 3, 3, 2);
    // The reason selects the text. Two of the reasons have a gap in it that is filled below, with
    // the join address or with the host port.
    const int reason = menu_error_reason();
    std::string text = get_text(18, 4, reason);
    if (reason == DISCONNECT_JOIN_FAILED) text = format_game_text(text, {menu.join_address});
    if (reason == DISCONNECT_HOST_FAILED) text = format_game_text(text, {HOST_PORT});
    KiirStr(text.c_str(), 320, 200, 40, 3, 3, 2);
    bool over = mouse_x >= 270 && mouse_x <= 370 && mouse_y >= 220 && mouse_y <= 250;
    KiirStr("OK", 320, 229, 4, 3, 3, over ? 2 : 1);
    // The box and its panels were already queued or drawn for this pass; they are gone from the
    // next one.
    if (over && mouse_left_pressed) menu.error_box_open = 0;
}
