// Screen 1, the help browser: the topic list on the left (the open topic's subtopics under
// it), the formatted page on the right with its scroll bar; the panel slides in and out.
#include "helpscreen/help_screen.h"

#include "display/grafika.h"
#include "display/layers.h"
#include "display/panels.h"
#include "engine3d/rotate.h"
#include "base/file.h"
#include "empirescreens/screen_common.h"
#include "info/help.h"
#include "info/info.h"
#include "engine3d/screen_layers.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/screen_state.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

HelpScreenState help_screen;

namespace {

constexpr int TOPIC_X = 30, TOPIC_Y = 60, TOPIC_STEP = 15, SUBTOPIC_X = 38;
constexpr int PAGE_X = 178, PAGE_Y = 55, PAGE_END_Y = 415;
constexpr int BAR_X = 613, BAR_Y = 47, BAR_TRACK = 387;

int line_count() { return int(help_lines.size()); }

bool pressed() { return mouse_button_down && mouse_buttons_changed; }

void open_topic(int topic)
{
    current_topic = remembered_topic = topic;
    help_screen.chosen_subtopic = -1;
    help_screen.scroll_target_line = -1;
    help_screen.first_line = 0;
    open_help_topic(topic);
}

void choose_subtopic(int k)
{
    help_screen.chosen_subtopic = k;
    help_screen.scroll_target_line = help_scroll_target(help_page, help_lines, k);
}

int font_width(int font) { return font_sizes[std::clamp(font, 1, 4)].advance; }

// The topic list, the scroll bar's track, the page and the back button.
struct PanelRect {
    int x, y, w, h;
};
constexpr PanelRect PANELS[4] = {{19, 47, 131, 383}, {610, 45, 22, 387}, {170, 46, 426, 385}, {24, 401, 122, 25}};
constexpr PanelRect TOPIC_FRAME = PANELS[0], PAGE_FRAME = PANELS[2];

float slide_fraction() { return std::clamp(help_screen.slide, 0.0f, 100.0f) / 100.0f; }

void draw_scroll_bar()
{
    HelpScreenState& s = help_screen;
    // The drawn height and position follow the thumb.
    const int lines = line_count();
    float thumb = BAR_TRACK, position = 0;
    if (lines >= HELP_VISIBLE_LINES + 1) {
        thumb = 13932.0f / float(lines);
        position = (BAR_TRACK - thumb) * float(s.first_line) / float(lines - HELP_VISIBLE_LINES);
    }
    auto follow = [](float& now, float target, float step) {
        now = now < target ? std::min(now + step, target) : std::max(now - step, target);
    };
    follow(s.bar_height, thumb, 20);
    follow(s.bar_position, position, s.dragging ? 135.0f : 15.0f);
    s.highlight = std::clamp(s.highlight + (s.dragging ? 0.1f : -0.1f), 0.0f, 1.0f);
    float height = s.bar_height;
    if (BAR_Y + s.bar_position + height - 4 > 453) height = 410 - s.bar_position;
    // Lit while held; queued after the track's panel, so drawn over it.
    const uint32_t c = palette_rgb(s.highlight > 0.5f ? 2 : 34);
    queue_flat_quad(float(BAR_X), float(BAR_Y + int(s.bar_position)), 14, float(std::max(1, int(height) - 3)),
                    int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255), 0, 0, 0, 0, 0, 0);
}

// Middle layer: the status line fading out as the panel slides in, then the panels and the
// scroll bar, queued for the middle layer that is drawn right after this callback (the
// background layer has been drawn before it). The panels fade in with the slide, to the
// backing that hides the picture of the screen left behind them (a is a transparency).
void draw_frames(int)
{
    HelpScreenState& s = help_screen;
    const float f = slide_fraction();
    intensity_percent = int(100 * (1 - f));
    draw_status_line();
    intensity_percent = 100;
    const int layer_before = quad_layer;
    quad_layer = 2;
    for (int n = 0; n < 4; ++n) {
        if (n == 1 && f <= 0.2f) continue;
        const PanelRect& r = PANELS[n];
        draw_ui_panel(n, s.panels, float(r.x), float(r.y), float(r.w), float(r.h), 0, 30, 60, 255 - 195 * f, 60,
                      110, 150, 255 - 205 * f, 0, 0.005f, 0.005f);
    }
    draw_scroll_bar();
    quad_layer = layer_before;
}

// The running frames around both rectangles, over the panels.
void draw_running_frames()
{
    HelpScreenState& s = help_screen;
    if (!s.slid_in || s.closing) return;
    const float p = std::fmod(s.panels.phase * 1.8f, 1.0f);
    for (const PanelRect& r : {TOPIC_FRAME, PAGE_FRAME}) {
        draw_animated_frame(r.x, r.y, r.w, r.h, 60, 80, 250, 255, 0, 0, 0, 0, p, 0, 0);
        // Brighter while the scroll bar is held.
        if (s.highlight > 0)
            draw_animated_frame(r.x, r.y, r.w, r.h, 150, 170, 255, int(255 * s.highlight), 0, 0, 0, 0,
                                std::fmod(p + 0.5f, 1.0f), 0, 1);
    }
}

// While the panel slides: glowing frames around both rectangles, and sparks from their corners.
void draw_slide_glow()
{
    HelpScreenState& s = help_screen;
    if (s.slid_in && !s.closing) return;
    const float f = slide_fraction();
    for (const PanelRect& r : {TOPIC_FRAME, PAGE_FRAME}) {
        draw_panel_glow(r.x, r.y, r.w, r.h, 76, 76, 76, f);
        if (f > 0 && f < 1 && ++s.spark_clock % 4 == 0)
            spawn_sparks(virtual_to_pixel_x(r.x + int(float(r.w) * f)), virtual_to_pixel_y(s.closing ? r.y + r.h : r.y),
                         120, 160, 255);
    }
    draw_sparks();
}

void draw_topics()
{
    HelpScreenState& s = help_screen;
    int y = TOPIC_Y;
    const int h = font_sizes[2].height;
    for (int t = 0; t < topic_count; ++t) {
        const HelpTopic& topic = help_topics[t];
        const bool hovered =
            mouse_x >= TOPIC_X && mouse_x <= 148 && mouse_y >= y - 2 && mouse_y <= y + h + 4 && !keep_zone;
        // The open topic too: a press on it brings its page back to the top.
        if (hovered && mouse_left_down && mouse_buttons_changed) {
            open_topic(t);
            return;
        }
        KiirStr(topic.name, TOPIC_X, y, topic.name_length, 2, 0, t == current_topic || hovered ? 2 : 34);
        y += TOPIC_STEP;
        if (t != current_topic) continue;
        for (int k = 0; k < topic.subtopic_count; ++k) {
            const HelpSubtopic& sub = topic.subtopics[k];
            const bool over = mouse_x >= SUBTOPIC_X && mouse_x <= 148 && mouse_y >= y - 2 && mouse_y <= y + h + 4;
            if (over && pressed()) choose_subtopic(k);
            KiirStr(sub.name, SUBTOPIC_X, y, sub.name_length, 2, 0, k == s.chosen_subtopic || over ? 37 : 1);
            y += TOPIC_STEP;
        }
    }
}

// One page line from offset `at`: each run of text and each picture tag with its column and
// the colour and font in force there. Returns the font the line ends in and moves `at` past it.
template <class Text, class Picture>
int walk_page_line(size_t& at, int& colour, int& font, Text&& text, Picture&& picture)
{
    int column = 0;
    int line_font = font;
    while (at < help_page.size() && help_page[at] != '\r') {
        if (help_page[at] == '<') {
            HelpTag t = parse_help_markup(help_page.data() + at, help_page.size() - at);
            if (t.kind != HelpTag::None) {
                if (t.kind == HelpTag::Colour) colour = t.value;
                if (t.kind == HelpTag::Font) font = line_font = t.value;
                if (t.kind == HelpTag::Picture) picture(t.name, column);
                at += size_t(t.length);
                continue;
            }
        }
        size_t end = at + 1;
        while (end < help_page.size() && help_page[end] != '\r' && help_page[end] != '<') ++end;
        text(at, int(end - at), column);
        column += int(end - at);
        at = end;
    }
    ++at;
    return line_font;
}

// The image slot of a page picture; -1 for one not loaded (it draws nothing).
int picture_slot(const std::string& name)
{
    auto it = std::find(help_pictures.begin(), help_pictures.end(), name);
    const int slot = HELP_PICTURE_SLOT + int(it - help_pictures.begin());
    return it != help_pictures.end() && image_slots[slot].loaded ? slot : -1;
}

void draw_page_picture(int slot, int x, int y)
{
    draw_image_region(slot, 0, 0, x, y, get_image_surface(slot)->width, get_image_height(slot));
}

// Where line `line` starts: the colour, font and offset its predecessor ended with.
void line_start(int line, int& colour, int& font, size_t& at)
{
    colour = line > 0 ? help_lines[size_t(line - 1)].colour : 1;
    font = line > 0 ? help_lines[size_t(line - 1)].font : 1;
    at = line > 0 ? size_t(help_lines[size_t(line - 1)].next_offset) : 0;
}

} // namespace

std::vector<HelpPicturePlace> help_pictures_above(int first_line, const std::function<int(const std::string&)>& height)
{
    std::vector<HelpPicturePlace> places;
    int y = PAGE_Y;
    for (int line = std::min(first_line, line_count()) - 1; line >= 0; --line) {
        y -= help_lines[size_t(line)].height;
        if (!help_lines[size_t(line)].has_picture) continue;
        int colour = 1, font = 1;
        size_t at = 0;
        line_start(line, colour, font, at);
        walk_page_line(
            at, colour, font, [](size_t, int, int) {},
            [&](const std::string& name, int column) {
                if (y + height(name) > PAGE_Y) places.push_back({name, PAGE_X + column * font_width(font), y});
            });
    }
    return places;
}

namespace {

// Pictures of lines scrolled above the page whose lower part still reaches into it.
void draw_pictures_above(int first_line)
{
    auto height = [](const std::string& name) {
        const int slot = picture_slot(name);
        return slot >= 0 ? get_image_height(slot) : 0;
    };
    for (const HelpPicturePlace& p : help_pictures_above(first_line, height))
        draw_page_picture(picture_slot(p.name), p.x, p.y);
}

void draw_page_lines()
{
    HelpScreenState& s = help_screen;
    if (s.scroll_target_line >= 0) {
        s.first_line = s.scroll_target_line;
        s.scroll_target_line = -1;
    }
    const int lines = line_count();
    s.first_line = std::clamp(s.first_line, 0, std::max(0, lines - 1));
    draw_pictures_above(s.first_line);
    int line = s.first_line;
    int colour = 1, font = 1;
    size_t at = 0;
    line_start(line, colour, font, at);
    int y = PAGE_Y;
    s.more_below = 0;
    while (line < lines && at < help_page.size()) {
        if (y >= PAGE_END_Y) {
            s.more_below = 1;
            break;
        }
        const int line_font = walk_page_line(
            at, colour, font,
            [&](size_t from, int count, int column) {
                KiirStr(help_page.data() + from, PAGE_X + column * font_width(font), y, count, font, 0, colour);
            },
            [&](const std::string& name, int column) {
                if (int slot = picture_slot(name); slot >= 0)
                    draw_page_picture(slot, PAGE_X + column * font_width(font), y);
            });
        y += font_sizes[std::clamp(line_font, 1, 4)].height + 3;
        ++line;
    }
}

void draw_page(int)
{
    HelpScreenState& s = help_screen;
    draw_slide_glow();
    draw_running_frames();
    if (!s.slid_in || s.closing) return;
    draw_topics();
    // The page stays within its rectangle, whatever its fonts and pictures.
    const ClipRect full = clip_rect;
    clip_rect = ClipRect{virtual_to_pixel_x(PAGE_X), virtual_to_pixel_x(596), virtual_to_pixel_y(48),
                         virtual_to_pixel_y(429)};
    apply_clip_viewport();
    draw_page_lines();
    clip_rect = full;
    apply_clip_viewport();
    KiirStr(get_text(1, 2, 1).c_str(), 82, 410, 10, 2, 7, 2);
}

void define_help_zones()
{
    mouse_zone_count = 6;
    clear_mouse_zones(1, 6);
    struct Zone {
        int n, x, y, w, h;
    };
    static const Zone zones[] = {{1, 610, 45, 27, 23},  {2, 610, 409, 27, 23},  {3, 17, 44, 139, 358},
                                 {4, 610, 45, 22, 387}, {5, 171, 46, 426, 382}, {6, 24, 401, 122, 25}};
    for (const Zone& z : zones)
        define_mouse_zone(z.n, 0, z.x, z.y, z.w, z.h, zone_tooltip_text(1, 1, z.n).c_str(), 0, 1);
    disable_mouse_zone(1);
    disable_mouse_zone(2);
}

void enter_help_screen()
{
    HelpScreenState& s = help_screen;
    const int previous = previous_screen;
    screen_transition_active = 1;
    s = HelpScreenState{};
    if (previous == SCREEN_MESSAGES)
        help_return_screen = message_return_screen;
    else if (previous == SCREEN_OPTIONS)
        help_return_screen = options_return_screen;
    else if (previous != SCREEN_HELP)
        help_return_screen = previous;
    s.animated = screen_transitions_enabled && previous != SCREEN_HELP;
    if (!s.animated) {
        screen_transition_active = 0;
        s.slid_in = 1;
        s.slide = 100;
    }
    reset_panel_set(s.panels);
    load_help_index();
    current_topic = std::clamp(remembered_topic, 0, std::max(0, topic_count - 1));
    open_help_topic(current_topic);
    start_screen_scene();
    build_screen_layers(s.layer_boxes, draw_frames, draw_page);
}

void run_help_screen()
{
    HelpScreenState& s = help_screen;
    const int lines = line_count();
    switch (clicked_local_zone) {
    case 1:
        if (pressed()) s.first_line = std::max(0, s.first_line - 1);
        break;
    case 2:
        if (pressed() && s.first_line + 1 < lines && s.more_below) ++s.first_line;
        break;
    case 4:
        keep_zone = 1;
        if (pressed()) s.dragging = 1;
        break;
    case 6:
        if (pressed()) {
            screen_change_pending = 1;
            current_screen = help_return_screen > 0 ? help_return_screen : SCREEN_STARMAP;
        }
        break;
    default: break;
    }
    if (!mouse_button_down) s.dragging = 0;
    if (s.dragging) s.first_line = help_drag_line(lines, mouse_y);
}

void leave_help_screen()
{
    HelpScreenState& s = help_screen;
    screen_transition_active = 1;
    if (s.animated) {
        s.closing = 1;
        static int zero_checks = 0;
        zero_checks = 0;
        draw_closing_frames(SCREEN_HELP, [] { return help_screen.slide <= 0 && ++zero_checks >= 3; });
    }
    s.closing = s.opened = 0;
    release_screen_layers();
    remove_top_bar();
    screen_transition_active = 0;
}

void draw_help_screen()
{
    HelpScreenState& s = help_screen;
    s.opened = 1;
    if (mouse_released || !mouse_button_down) s.dragging = 0;
    // The left screen's picture darkens as the panel slides in.
    if (image_slots[53].loaded) {
        const uint32_t grey = uint32_t(255 - std::min(128, int(s.slide * 1.28f)));
        draw_image_fullscreen(53, 0xFF000000u | grey << 16 | grey << 8 | grey);
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    } else {
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    }
}

} // namespace

void animate_help_screen()
{
    if (current_screen != SCREEN_HELP) return;
    HelpScreenState& s = help_screen;
    step_panel_set(s.panels);
    if (!s.animated) return;
    if (!s.closing) {
        if (s.opened && !s.slid_in) {
            s.slide += 2.0f;
            if (s.slide > 100) {
                s.slide = 100;
                s.slid_in = 1;
                screen_transition_active = 0;
            }
        }
    } else {
        s.slide = std::max(0.0f, s.slide - 2.6f);
    }
}

// Escape clicks the back zone (6).
bool help_screen_escape()
{
    injected_zone = 30 + 6;
    return true;
}

void register_help_screen()
{
    register_screen(SCREEN_HELP, {.enter_load = enter_help_screen,
                                  .enter_zones = define_help_zones,
                                  .run = run_help_screen,
                                  .leave = leave_help_screen,
                                  .render = draw_help_screen,
                                  .escape = help_screen_escape});
}
