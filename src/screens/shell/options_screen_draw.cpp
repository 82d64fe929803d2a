// Screen 13's drawing: background, panels in their opening stages, texts, the save slot
// list, slider bars and the option rows (whose click is handled here).
#include "shell/options_screen.h"

#include "audio/sound.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "display/render_state.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "menu/menu_scene.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Draws the options screen in three steps that share fades and flags. options_screen_overlay
// paints what lies behind the panels, options_screen_input works out the opening or closing fades
// and draws the panel boxes, and options_screen_draw adds texts, mouse zones and slider bars on
// top. The draw step reads the two fades the input step stored, so it shows stale ones if input
// has not run before it. Drawing is not free of side effects: option rows take their clicks in
// options_list_frame, and shown sliders are written back to the settings.
uint8_t options_menu_background_shown = 0;
float options_list_fade = 0;
float options_left_fade = 0;
// Holds two vertices per line, while options_line_count counts lines, not vertices.
// options_screen_draw empties and refills it on every pass.
platform::D3DTLVERTEX options_line_list[2 * OPTIONS_LINE_MAX];
int options_line_count = 0;

namespace {

// Holds a staged fade at its ends, as the formulas in options_stage_fades run below 0 before a
// stage starts and above 100 after it is done.
float stage(float value) { return std::clamp(value, 0.0f, 100.0f); }

// The channels are clamped before they are shifted, so a value such as 300 becomes 255 and cannot
// spill into the neighbouring channel.
uint32_t argb(int a, int r, int g, int b)
{
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// The last value of both colour groups falls as the panel opens: 255 and 255 at fade 0, 157.5 and
// 152.5 at fade 50, 60 and 50 at fade 100. The hover glow raises just the second and third values,
// so an unhovered panel has 0 there.
void draw_options_panel(int n, float x, float y, float w, float h, float fade)
{
    const float g = options_panels.hover_glow[n];
    const float k = 1.0f - fade / 100.0f;
    draw_ui_panel(n, options_panels, x, y, w, h, 20, 54 * g, 100 * g, 60 + 195 * k, 0, 90 * g, 130 * g, 50 + 205 * k, 0,
                  0.005f, 0.005f);
    // Closing also gives fades below 100, hence the separate test: the glow belongs to the opening
    // alone.
    if (fade < 100 && !options_closing) draw_panel_glow(int(x), int(y), int(w), int(h), 60, 80, 250, fade / 100.0f);
    if (g != 0 && !options_closing)
        draw_animated_frame(int(x), int(y), int(w), int(h), 60, 80, 250, 255, 0, 0, 0, 0, 1.0f - g, 0,
                            options_panels.hover_variant[n]);
}

// At left fade 0 both fill and border values are 255 whether dragged or not. At 100 they end at 20
// and 30, or at 10 and 10 while the slider is dragged.
void draw_slider_box(int i, float left_fade)
{
    const OptionSlider& s = option_sliders[i];
    const bool dragged = clicked_local_zone == OPTIONS_ZONE_SLIDER0 + i;
    const float k = 1.0f - left_fade / 100.0f;
    const int fill_a = int(dragged ? 245 * k + 10 : 235 * k + 20);
    const int border_a = int(dragged ? 245 * k + 10 : 225 * k + 30);
    draw_panel_box(float(s.x), float(s.y - 3), float(s.width), 10, 20, 54, dragged ? 150 : 100, fill_a, 230, 230, 230,
                   border_a, 0, 0, 0, 0, 0);
}

void caption(int entry, int x, int y, int flags, int zone)
{
    std::string text = get_text(13, 5, entry);
    KiirStr(text.c_str(), x, y, 30, 3, flags, clicked_local_zone == zone ? 2 : 1);
}

// Save and Exit each have two captions, swapped while quit_confirm_pending is set. The pending
// Save caption skips options_save_allowed, and options_screen_input draws its panel under the same
// rule; change both together or a caption loses its box.
void draw_button_captions()
{
    const bool tutorial = options_tutorial_mode();
    const bool confirm = quit_confirm_pending;
    if (options_load_allowed()) caption(1, 405, 72, 7, OPTIONS_ZONE_LOAD);
    if (options_game_runs() && !tutorial) {
        if (!confirm && options_save_allowed()) caption(3, 491, 72, 7, OPTIONS_ZONE_SAVE);
        if (confirm) caption(2, 491, 72, 7, OPTIONS_ZONE_SAVE);
        if (!confirm) caption(6, 580, 72, 7, OPTIONS_ZONE_EXIT);
        if (confirm) caption(5, 585, 72, 7, OPTIONS_ZONE_EXIT);
    }
    if (options_from_menu && !tutorial) caption(4, 580, 72, 7, OPTIONS_ZONE_EXIT);
    if (tutorial) {
        caption(7, 464, 72, 4, OPTIONS_ZONE_EXIT);
        caption(8, 464, 112, 4, OPTIONS_ZONE_BACK);
    }
}

// Rows are 12 units apart from y 131, so slot 1 is at 131 and slot 24 at 407.
void draw_slot_list()
{
    static const char kEmpty[] = "------------------------------";
    const bool editing = text_input_active && text_input_purpose == SAVE_NAME_EDITOR_PURPOSE;
    for (int k = 1; k <= SAVE_SLOT_COUNT; ++k) {
        const int y = 131 + 12 * (k - 1);
        const bool selected = k == save_slot;
        if (selected) draw_highlight_bar(376, y - 4, 187, 12, 34);
        // draw_edited_name paints the name being typed, so the stored name and date are left out
        // to avoid drawing one over the other.
        if (selected && editing) continue;
        const int colour = selected ? 2 : 1;
        const SaveSlotListEntry& e = save_slot_list[k];
        if (e.exists) {
            KiirStr(e.name, 380, y - 1, 30, 2, 4, colour);
            draw_number(e.year, 568, y - 1, 4, 1, 6, colour);
            draw_number(e.month, 595, y - 1, 2, 1, 6, colour);
            draw_number(e.day, 610, y - 1, 2, 1, 6, colour);
        } else if (k <= 22) {
            // An empty slot above 22 stays blank instead of getting the dashes.
            KiirStr(kEmpty, 380, y - 1, 30, 2, 4, colour);
        }
    }
}

// The text positions are the middles of the boxes drawn in options_screen_input, such as 13 + 90 /
// 2 = 58 for the first tab. Move both sets together.
void draw_tabs_and_presets()
{
    const int t = options_zone_offset();
    static const int tab_x[3] = {58, 153, 248};
    for (int i = 0; i < 3; ++i) {
        bool lit = options_page == i || clicked_local_zone == OPTIONS_ZONE_PAGE0 + t + i;
        KiirStr(get_text(13, 5, 9 + i).c_str(), tab_x[i], 70, 30, 3, 7, lit ? 2 : 1);
    }
    if (options_page != 1) return;
    static const int preset_x[4] = {46, 117, 188, 258};
    for (int i = 0; i < 4; ++i) {
        // The fourth button, i = 3, gives 13 + 3 = 16, which is OPTIONS_ZONE_CUSTOM before the
        // tutorial offset.
        bool lit = detail_preset == i || clicked_local_zone == OPTIONS_ZONE_PRESET_LOW + t + i;
        KiirStr(get_text(13, 5, 12 + i).c_str(), preset_x[i], 426, 30, 3, 7, lit ? 2 : 1);
    }
}

void draw_edited_name()
{
    if (!text_input_active || text_input_purpose != SAVE_NAME_EDITOR_PURPOSE || !text_input_buffer) return;
    KiirStr(text_input_buffer, text_input_x, text_input_y, text_input_max, text_input_size, 4, text_input_colour);
    if (!blink_200) return;
    // The size indexes font_sizes, so it is held within 1 to 4 first.
    const int size = std::clamp(text_input_size, 1, 4);
    const FontSize& f = font_sizes[size];
    // With the cursor behind the last possible character the block stays inside the field: a
    // maximum of 30 and cursor 30 give column 29.
    const int column = std::min(text_input_cursor, text_input_max - 1);
    fill_rect(text_input_x + f.advance * std::max(column, 0), text_input_y, f.advance, f.height, 1, 0);
}

void draw_slider_texts(const OptionSlider& s)
{
    const int colour = s.enabled ? 2 : 1;
    KiirStr(s.title, s.x, s.y + 11, 50, 2, 4, colour);
    // The label follows the title at 6 units per character plus a gap of 10, so a title of 5
    // characters puts it at s.x + 40.
    const int x = s.x + 10 + 6 * static_cast<int>(std::strlen(s.title));
    if (!s.enabled) {
        KiirStr(get_text(13, 4, 11).c_str(), x, s.y + 11, 20, 2, 4, 37);
    } else {
        // Labels cover 20 values each, except the last: 99 gives label 4 and just 100 reaches
        // label 5.
        int label = std::clamp(s.value / 20, 0, 5);
        KiirStr(s.labels[label], x, s.y + 11, 100, 2, 4, 37);
    }
}

} // namespace

// While opening, the three buttons follow one another, and the left panel waits until the list is
// done. At progress 50 the fades are load 100, save 51, exit 0, list 100 and left 0. While
// closing, all five share the counter.
OptionsStageFades options_stage_fades()
{
    if (options_closing) {
        float c = float(options_close_counter);
        return {c, c, c, c, c};
    }
    const float p = options_open_progress;
    return {stage(3 * p), stage(3 * (p - 33)), stage(3 * (p - 66)), stage(2 * p), stage(2 * (p - 50))};
}

int options_background_grey()
{
    float basis = options_closing ? float(options_close_counter) : options_open_progress;
    // Half open gives 50 * 128 / 100 = 64 and so grey 191.
    int a = static_cast<int>(basis * 128 / 100);
    a = std::clamp(a, 0, 128);
    return 255 - a;
}

void options_screen_overlay()
{
    // The flag latches: once the menu background has been drawn, it is used again even if
    // options_from_menu is cleared meanwhile.
    if (options_from_menu || options_menu_background_shown) {
        render_menu_background();
        options_menu_background_shown = 1;
        return;
    }
    if (demo_mode) {
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
        return;
    }
    // Without a snapshot of the screen that was left, the frame starts from a clear buffer:
    // kept contents would pile up every frame's sparks and glow.
    if (!image_slots[53].loaded) {
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
        return;
    }
    const int grey = options_background_grey();
    draw_image_fullscreen(53, argb(255, grey, grey, grey));
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
}

void options_screen_input(int)
{
    // Cleared before any panel is chosen, so the Save panel here and the captions drawn later
    // agree within the frame.
    if (!mouse_button_down) quit_confirm_pending = 0;
    // Must come before the slider loops here and in options_screen_draw, which both go by the
    // shown flags.
    set_slider_flags_for_page();
    const OptionsStageFades f = options_stage_fades();
    options_list_fade = f.list;
    options_left_fade = f.left;
    const bool tutorial = options_tutorial_mode();

    if (options_load_allowed()) draw_options_panel(0, 366, 62, 78, 33, f.load);
    if (!tutorial && (quit_confirm_pending || options_save_allowed())) draw_options_panel(1, 452, 62, 78, 33, f.save);
    if (tutorial) {
        // Both tutorial buttons use panel number 2 and therefore share its hover glow.
        draw_options_panel(2, 441, 62, 178, 33, f.exit);
        draw_options_panel(2, 441, 102, 178, 33, f.exit);
    } else {
        draw_options_panel(2, 541, 62, 78, 33, f.exit);
        draw_options_panel(3, 361, 116, 265, 330, f.list);
        if (f.list >= 100 && !options_closing) {
            // The fraction makes the frame's position run from 0 towards 1 again and again; a
            // phase of 1 gives 0.8.
            float p = std::fmod(options_panels.phase * 1.8f, 1.0f);
            draw_animated_frame(361, 116, 265, 330, 60, 80, 250, 255, 0, 0, 0, 0, p, 0, 0);
        }
    }
    draw_options_panel(4, 9, 62, 288, 384, f.left);

    for (int i = 0; i < OPTION_SLIDER_COUNT; ++i)
        if (option_sliders[i].shown) draw_slider_box(i, f.left);

    static const int tab_x[3] = {13, 108, 203};
    for (int i = 0; i < 3; ++i) draw_options_panel(5 + i, float(tab_x[i]), 66, 90, 20, f.left);
    if (options_page == 1) {
        static const int preset_x[4] = {13, 84, 155, 225};
        for (int i = 0; i < 4; ++i) draw_options_panel(8 + i, float(preset_x[i]), 422, 67, 20, f.left);
    }
    draw_sparks();
    draw_status_line();
}

void options_screen_draw(int)
{
    options_opening = 1;
    // intensity_percent is global. It follows the fade of the panel whose texts come next and must
    // return to 100 at the end, or later drawing would stay dimmed.
    intensity_percent = int(options_left_fade);

    for (int i = 0; i < OPTION_SLIDER_COUNT; ++i) {
        const OptionSlider& s = option_sliders[i];
        if (s.shown)
            define_mouse_zone(OPTIONS_ZONE_SLIDER0 + i, 0, s.x - 10, s.y - 5, s.width + 10, 30, s.title, 0, 1);
        else
            disable_mouse_zone(OPTIONS_ZONE_SLIDER0 + i);
    }

    // Hidden sliders are not copied, so a setting whose slider is on another page keeps its value.
    if (option_sliders[0].shown) music_volume = option_sliders[0].value;
    if (option_sliders[1].shown) sound_volume = option_sliders[1].value;
    if (option_sliders[2].shown && option_sliders[2].enabled) gamma_setting = option_sliders[2].value;
    set_music_volume(music_volume);
    sound_noop();

    for (const OptionSlider& s : option_sliders)
        if (s.shown) draw_slider_texts(s);

    options_list_frame();
    draw_button_captions();

    if (!options_tutorial_mode()) {
        intensity_percent = int(options_list_fade);
        draw_slot_list();
    }
    intensity_percent = int(options_left_fade);
    draw_tabs_and_presets();
    draw_edited_name();

    // add_slider_bar appends, so without this reset the list would fill up within some frames and
    // further lines would be dropped.
    options_line_count = 0;
    for (const OptionSlider& s : option_sliders)
        if (s.shown) add_slider_bar(s, options_left_fade);
    draw_line_list(options_line_list, options_line_count, 0, 0);
    intensity_percent = 100;
}

// Row positions count just the rows of the current page: the third one is at y 122, or at 222 on
// page 1, where rows start 100 lower. The click is handled before the value is printed, so a new
// value shows in the same frame.
void options_list_frame()
{
    int n = 0;
    for (OptionRecord& r : option_table) {
        if (r.page != options_page) continue;
        const int y = 92 + 15 * n + (options_page == 1 ? 100 : 0);
        ++n;
        int text_colour = 34, value_colour = 37;
        if (!r.enabled) {
            text_colour = value_colour = 1;
        } else if (mouse_y >= y && mouse_y < y + 15 && mouse_x >= 31 && mouse_x <= 279 && !keep_zone) {
            // keep_zone is set while a top bar list is followed, which keeps rows beneath that
            // list from lighting up or taking the click.
            text_colour = value_colour = 2;
            // A press steps the row; the closing animation takes no clicks.
            if (mouse_pressed && !options_closing) {
                // Steps upwards and wraps: with a highest value of 2 the row goes 0, 1, 2, 0.
                r.value = r.value + 1 > r.highest ? 0 : r.value + 1;
                // A single changed row makes the preset custom, whichever page it is on.
                detail_preset = 3;
                save_settings();
            }
        }
        KiirStr(r.text, 30, y, 60, 2, 4, text_colour);
        std::string value;
        if (r.highest == 1) {
            // Two-way rows use entry 1 for value 1 and entry 2 otherwise; the rest use entries 3
            // to 5 for values 0 to 2.
            value = get_text(13, 3, r.value == 1 ? 1 : 2);
        } else {
            value = get_text(13, 3, 3 + std::clamp(r.value, 0, 2));
            value_colour = 2;
        }
        KiirStr(value.c_str(), 230, y, 10, 2, 4, value_colour);
    }
}

void add_scaled_hotspot(platform::D3DTLVERTEX* list, int& count, int x1, int y1, uint32_t colour1, int x2, int y2,
                        uint32_t colour2)
{
    // A full list drops the line without notice. 500 lines use vertices 0 to 999, the whole array.
    if (count >= OPTIONS_LINE_MAX) return;
    list[2 * count] = {float(virtual_to_pixel_x(x1)), float(virtual_to_pixel_y(y1)), 1.0f, 0.5f, colour1, 0, 0, 0};
    list[2 * count + 1] = {float(virtual_to_pixel_x(x2)), float(virtual_to_pixel_y(y2)), 1.0f, 0.5f, colour2, 0, 0, 0};
    ++count;
}

// Width 200 and value 50 give step 2 and n = 60 lines, 2 units apart, the last at s.x + 118, where
// the end mark also sits. Value 0 still leaves 10 lines. The step is a whole number, so a width
// below 100 would keep the bar at that length.
int add_slider_bar(const OptionSlider& s, float left_fade)
{
    const int value = std::clamp(s.value, 0, 100);
    const int step = s.width / 100;
    const int n = step * value / 2 + 10;
    for (int i = 0; i < n; ++i) {
        // Shortens the last two lines at both ends, which rounds the bar's tip.
        const int shrink = i == n - 2 ? 1 : i == n - 1 ? 3 : 0;
        // Brightness grows to the right: at width 200, full fade and i = 50, c is 0.5, giving 5,
        // 5, 100 at the top and 105, 105, 100 at the bottom.
        const float c = 2.0f * float(i) / float(s.width) * left_fade / 100.0f;
        add_scaled_hotspot(options_line_list, options_line_count, s.x + 2 * i, s.y - 2 + shrink,
                           argb(255, int(10 * c), int(10 * c), int(200 * c)), s.x + 2 * i, s.y + 6 - shrink,
                           argb(255, int(210 * c), int(210 * c), int(200 * c)));
    }
    const int grey = int(140 * left_fade / 100);
    const uint32_t mark = argb(255, grey, grey, grey);
    const int X = s.x + step * value + 18, y = s.y;
    auto line = [&](int x1, int y1, int x2, int y2) {
        add_scaled_hotspot(options_line_list, options_line_count, x1, y1, mark, x2, y2, mark);
    };
    line(X - 3, y - 2, X - 1, y - 2);
    line(X - 1, y - 1, X - 1, y);
    line(X, y, X, y + 3);
    line(X - 1, y + 2, X - 1, y + 4);
    line(X - 3, y + 4, X - 1, y + 4);
    return n;
}
