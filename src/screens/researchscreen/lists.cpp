// The research screen's 2D layer: the two invention lists, the typed-out info lines, the
// research levels, the current research panel, the selected invention's days and cost, the
// panels behind them and the rays around the selected category's button.
#include "researchscreen/research_screen.h"

#include "audio/sound.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "display/panels.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/research.h"
#include "starmap/scene.h"
#include "base/file.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/vocab.h"
#include "story/story.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Draws the research screen's texts, panels and marker, and computes the days, cost and progress
// they show. draw_research_lists drives the text each frame: it picks a first visible invention if
// nothing is selected, then runs the drawers in turn. ResearchTalalmany is the selected invention
// numbered through all categories, while ResearchTerulet and ResearchMezo give its category and
// its place in that category's list. Drawing also changes state, since the info lines type
// themselves further with each call and a click in a list moves the selection. The panels and
// their frames take position and height from opening_frame.
ResearchScreenState& rs = research_screen;

int char_width() { return font_sizes[2].advance; }
int char_height() { return font_sizes[2].height; }

// Inventions count from 1, so 0 means none. The drawers rely on this check before they index by n
// and by EN.
bool valid(int n) { return n >= 1 && n <= INVENTIONS && local_empire_ok(); }

const char* name_of(int n) { return valid(n) ? Talalmanyok[n].name : ""; }

void copy_line(char* out, const std::string& text)
{
    // The size is fixed, so out must hold at least 180 bytes; longer text is cut.
    std::snprintf(out, 180, "%s", text.c_str());
}

void draw_typed(const char* text, int x, int y, float& reveal, int colour)
{
    int length = int(std::strlen(text));
    if (reveal >= 1) KiirStr(text, x, y, int(reveal), 2, 4, colour);
    if (reveal < float(length)) {
        // The reveal grows per call, not per time, and a start below 0 delays the line. From 4.2,
        // four characters are drawn in columns 0 to 3, reveal becomes 5.6 and the block lands on
        // column 4.
        reveal += 1.4f;
        if (reveal > 0) fill_rect(x + (int(reveal) - 1) * char_width(), y, char_width(), char_height(), 12, 0);
    }
}

void draw_info_lines()
{
    int n = ResearchTalalmany;
    // The texts are copied only when the selection changes, which also restarts the typing of all
    // four lines; redoing this every frame would keep them from ever getting past their start.
    if (n != rs.info_invention) {
        for (int i = 0; i < 3; ++i)
            copy_line(rs.info[i], n >= 1 && n <= RESEARCH_INFO_INVENTIONS ? ResearchInfoText[n][i] : "");
        rs.info_invention = n;
        for (int i = 0; i < 4; ++i) rs.info_reveal[i] = float(rs.info_start[i]);
    }
    if (rs.screen_opened) copy_line(rs.info[3], research_prerequisite_line(n));
    for (int i = 0; i < 4; ++i) draw_typed(rs.info[i], 175, 28 + 13 * i, rs.info_reveal[i], 2);
}

void draw_lists()
{
    int clicked = 0;
    for (int r = 1; r <= RESEARCH_LIST_ROWS; ++r) {
        int n = (ResearchTerulet - 1) * RESEARCH_LIST_ROWS + r;
        if (!invention_visible(n)) continue;
        int state = Talalmanyok[n].rProjectAllapot[EN];
        int colour = state == 5 ? 2 : state == 4 ? 3 : state == 3 ? 1 : 39;
        // Rows 1 to 8 go left and the later ones right, starting again at the top: row 10 gets x =
        // 507 and y = 86 + 10 * 1 = 96.
        int x = r <= 8 ? 10 : 507, y = 86 + 10 * ((r - 1) % 8);
        if (rs.row_reveal[r] >= 0) {
            std::string text = research_row_text(n);
            int shown = int(rs.row_reveal[r]);
            KiirStr(text.c_str(), x, y, shown, 2, 4, colour);
            if (shown < 20 && shown < int(std::strlen(name_of(n))))
                fill_rect(x + shown * char_width(), y, char_width(), char_height(), 12, 0);
        }
        if (mouse_x >= x && mouse_x < x + 21 * char_width() && mouse_y >= y && mouse_y < y + char_height() + 3) {
            cursor_frame = 1;
            // The button must have changed in this frame, so holding it down does not select again
            // and again.
            if (mouse_button_down && mouse_buttons_changed && mouse_left_down) {
                play_cue(0);
                clicked = r;
            }
        }
    }
    // The click is applied after the loop, so all rows of this frame are numbered and drawn from
    // the same selection.
    if (clicked) select_research_list_position(clicked);
    if (ResearchMezo >= 1) {
        int x = ResearchMezo <= 8 ? 10 : 507, y = 86 + 10 * ((ResearchMezo - 1) % 8);
        draw_highlight_bar(x - 5, y - 2, 20 * char_width() + 10, char_height() + 4, 1);
    }
}

void draw_levels()
{
    int n = ResearchTalalmany;
    if (!valid(n) || Talalmanyok[n].rProjectAllapot[EN] < 1) return;
    const int ys[4] = {0, 210, 265, 320};
    for (int j = 1; j <= 3; ++j) {
        int need = Talalmanyok[n].lab_levels[j];
        // A lab the invention does not need shows neither number. Otherwise the required level
        // stands on the left, in colour 1 while the empire's own level, on the right, falls short.
        if (need == 0) continue;
        draw_number(need, 27, ys[j], 3, 2, 5, LaborSzint[EN][j] < need ? 1 : 2);
        draw_number(LaborSzint[EN][j], 594, ys[j], 3, 2, 5, 2);
    }
}

void draw_current_research()
{
    int q = local_empire_ok() ? ResearchAktFejlesztett[EN] : 0;
    if (!valid(q)) return;
    int saved = intensity_percent;
    // The sine makes the text pulse between 40 and 80 percent. intensity_percent is shared, so it
    // is put back below; otherwise whatever is drawn later would pulse too.
    intensity_percent = int((std::sin(100 * rs.light_angle) + 1) * 20 + 40);
    ResearchFigure f = research_figures(q);
    KiirStr(format_game_text("%s", {name_of(q)}).c_str(), 4, 30, 0, 2, 4, 34);
    KiirStr(format_game_text(get_text(4, 2, 3) + ":%d", {f.cost}).c_str(), 4, 42, 0, 2, 4, 34);
    KiirStr(research_days_line(4, f.days).c_str(), 4, 54, 0, 2, 4, 34);
    intensity_percent = saved;
}

void draw_selected_figures()
{
    int n = ResearchTalalmany;
    if (!valid(n) || Talalmanyok[n].rProjectAllapot[EN] >= STATE_DEVELOPED) return;
    ResearchFigure f = research_figures(n);
    KiirStr(research_days_line(5, f.days).c_str(), 507, 175, 0, 2, 4, 34);
    KiirStr(format_game_text(get_text(4, 2, 6) + ": %d", {f.cost}).c_str(), 10, 175, 16, 2, 4, 34);
}

void draw_marker()
{
    if (rs.marker_x == -1 || !rs.screen_opened) return;
    for (int i = 0; i < 10; ++i) {
        float v = rs.rays[i];
        if (v >= 100) continue;
        // In a burst, a ray past 50 flies outwards: v = 74 gives d = 2, so it spans radius 60 to
        // 70 instead of 20 to 30.
        float d = rs.ray_burst ? std::max(v - 50, 0.0f) / 12 : 0;
        // The ten rays stand a tenth of a turn apart, and the whole ring turns once in 500 counter
        // steps.
        float angle = 6.283f * (float(i) / 10 + float(rs.ray_counter) / 500);
        // Alpha rises to 128 at v = 20, holds until 50 and falls to 0 at 100; v = 10 and v = 75
        // both give 64.
        int alpha = v > 50 ? int((100 - v) * 2.56f) : v >= 20 ? 128 : int(v * 6.4f);
        float r0 = 20 * (d + 1), r1 = 20 * (d + 1.5f);
        float c = std::cos(angle), s = std::sin(angle);
        float x0 = float(virtual_to_pixel_x(rs.marker_x)) + r0 * c * float(display_width) / 640;
        float y0 = float(virtual_to_pixel_y(rs.marker_y)) + r0 * s * float(display_height) / 480;
        float x1 = float(virtual_to_pixel_x(rs.marker_x)) + r1 * c * float(display_width) / 640;
        float y1 = float(virtual_to_pixel_y(rs.marker_y)) + r1 * s * float(display_height) / 480;
        const float from[4] = {x0, y0, 0.1f, 0}, to[4] = {x1, y1, 0.1f, 0};
        draw_screen_arrow(from, to, uint32_t(std::clamp(alpha, 0, 255)) << 24 | 0x5f5f73, 2);
    }
}

} // namespace

ResearchFigure research_figures(int n)
{
    if (!valid(n)) return {0, 0};
    const InventionRecord& inv = Talalmanyok[n];
    float factor = research_race_factor(PlayerFaj[EN]);
    float total = float(inv.research_time) * factor;
    float remaining = total - float(inv.rKutatasAktIdo[EN]);
    int surplus = 0;
    // Only labs the invention needs count, and only their levels above the requirement. Needs of
    // 2, 0 and 1 with levels 5, 9 and 1 give a surplus of 3, hence speed (3 + 5) / 5 = 1; a
    // surplus of 5 gives 2.
    for (int j = 1; j <= 3; ++j)
        if (inv.lab_levels[j] != 0) surplus += std::max(int(LaborSzint[EN][j]) - int(inv.lab_levels[j]), 0);
    int speed = (surplus + 5) / 5;
    if (KutatasSurgos[EN]) speed *= 2;
    if (!multiplayer_game) speed = int(float(StoryAdat.ResearchBonus + 100) / 100.0f * float(speed));
    // The step never exceeds the remaining time and is at least 1, which keeps the division below
    // from dividing by zero.
    int step = std::max(int(std::min(float(speed), remaining)), 1);
    // A day holds 50 steps, and both divisions round down: 1000 remaining at step 2 gives 500
    // steps, or 10 days.
    int days = int(remaining) / step / 50;
    // The cost covers only the unfinished share: half done, with factor 1 and a money cost of 300,
    // it is 150. KutatasSurgos doubles this as well as the speed above.
    int cost = total > 0 ? int(remaining * factor * float(inv.money_cost) / total) : 0;
    if (KutatasSurgos[EN]) cost *= 2;
    return {days, cost};
}

std::string research_days_line(int entry, int days)
{
    // The days format ends in a lone percent sign, which shows nothing.
    return format_game_text(get_text(4, 2, entry) + ": %d", {days});
}

std::string research_row_text(int n)
{
    if (!valid(n)) return {};
    const InventionRecord& inv = Talalmanyok[n];
    float total = float(inv.research_time) * research_race_factor(PlayerFaj[EN]);
    int percent = total > 0 ? int(float(inv.rKutatasAktIdo[EN]) * 100 / total + 0.5f) : 0;
    char text[64];
    // Both forms fill four columns after the 16-wide name, so rows keep the same width whether or
    // not a percentage shows. 0 and 100 percent are left out.
    if (percent > 0 && percent < 100)
        std::snprintf(text, sizeof text, "%-16s %2d%%", inv.name, percent);
    else
        std::snprintf(text, sizeof text, "%-16s    ", inv.name);
    return text;
}

std::string research_prerequisite_line(int n)
{
    std::string head = get_text(4, 2, 1) + ": ";
    std::string line = head;
    if (valid(n)) {
        bool first = true;
        for (int k = 1; k <= 3; ++k) {
            int p = Talalmanyok[n].prerequisites[k];
            if (p < 1 || p > INVENTIONS) continue;
            if (!first) line += ", ";
            line += Talalmanyok[p].name;
            first = false;
        }
    }
    // An unchanged line means that no prerequisite was named, whether n is invalid or all its
    // slots are out of range, so the fallback text is added.
    if (line == head) line += get_text(4, 2, 2);
    return line;
}

void draw_research_lists(int)
{
    draw_marker();
    // A first pick is made only if the category has no remembered position either. If none of its
    // inventions is visible, ResearchMezo stays -1 and the return below skips the texts.
    if (ResearchMezo == -1 && category_list_position[ResearchTerulet] == -1) {
        for (int p = 1; p <= RESEARCH_LIST_ROWS; ++p)
            if (invention_visible((ResearchTerulet - 1) * RESEARCH_LIST_ROWS + p)) {
                category_list_position[ResearchTerulet] = ResearchMezo = p;
                ResearchTalalmany = (ResearchTerulet - 1) * RESEARCH_LIST_ROWS + p;
                break;
            }
    }
    if (ResearchMezo == -1 || !local_empire_ok()) return;
    draw_info_lines();
    if (!rs.screen_opened || rs.screen_closing) return;
    draw_lists();
    draw_levels();
    draw_current_research();
    draw_selected_figures();
}

void draw_research_back_overlay(int)
{
    if (rs.screen_closing || !rs.rendered) return;
    float t = rs.opening_frame / 60;
    if (t > 0 && t < 1 && !rs.screen_opened) {
        draw_panel_glow(3, 81, 135, 106, 0, 90, 130, t);
        draw_panel_glow(500, 81, 135, 106, 0, 90, 130, t);
    }
}

void draw_research_panels()
{
    float frame = rs.opening_frame;
    // When closing, t falls from 1 at frame 60 to 0 at 30, folding the panels towards y = 124:
    // frame 45 gives y = 102.5 and height 53.
    float t = rs.screen_closing ? 2 * frame / 60 - 1 : 1;
    // While opening, o goes from 0 at frame 30 to 1 at 60, which takes the two values built from
    // it below from 255 down to 105 and 50.
    float o = rs.screen_closing ? 1 : rs.screen_opened ? 1 : 2 * frame / 60 - 1;
    float y = 124 - 43 * t, h = 106 * t;
    auto panel = [&](int n, float px, float py, float pw, float ph) {
        float g = rs.panels.brightness[n];
        draw_ui_panel(n, rs.panels, px, py, pw, ph, 0, 54 * g, 90 * g, 105 + 150 * (1 - o), 0, 90 * g, 130 * g,
                      50 + 205 * (1 - o), 0, 0.005f, 0.005f);
    };
    panel(0, 3, y, 135, h);
    panel(1, 500, y, 135, h);
    panel(2, 5, y + h - 15, 131, 13);
    panel(3, 502, y + h - 15, 131, 13);
    if (local_empire_ok() && ResearchAktFejlesztett[EN] > 0) panel(4, 1, 26, 108, 42);
}

void draw_research_panel_frames()
{
    // At frame 30 the closing t reaches 0 and the frames would have no height left.
    if (rs.opening_frame <= 30) return;
    float t = rs.screen_closing ? 2 * rs.opening_frame / 60 - 1 : 1;
    int y = int(124 - 43 * t), h = int(106 * t);
    // A frame runs round each list panel, the right one at half the pace; a second one
    // answers the pointer while the panel glows.
    const float runs[2] = {std::fmod(rs.panels.phase, 1.0f), std::fmod(rs.panels.phase / 2, 1.0f)};
    const int xs[2] = {3, 500};
    for (int n = 0; n < 2; ++n) {
        draw_animated_frame(xs[n], y, 135, h, 60, 80, 250, 255, 0, 0, 0, 0, runs[n], 0, 0);
        // The second frame's run is the glow reversed: a glow of 1 puts it at the start, 0.25 at
        // 0.75, and 0 leaves it out.
        float g = rs.panels.hover_glow[n];
        if (g != 0)
            draw_animated_frame(xs[n], y, 135, h, 60, 80, 250, 255, 0, 0, 0, 0, 1 - g, 0, rs.panels.hover_variant[n]);
    }
}
