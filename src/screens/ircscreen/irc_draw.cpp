// Screen 16's drawing: the panels flying in and fading out, then the texts on them.
#include "ircscreen/irc_screen.h"

#include "display/grafika.h"
#include "display/layers.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/screen_state.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Draws one screen from irc_screen and the chat and list globals, with one callback for the panels
// and another for the texts. Both ask appearance() how far a stage has come in, so a text fades
// together with the panel under it. Panels get that value through panel(), texts through the
// global intensity_percent, which must be set before the KiirStr calls it should affect. draw_list
// also writes corrected scroll positions back into irc_screen.
struct PanelRect {
    int x, y, w, h;
};

// Panels in drawing order, grouped by the stage of the opening in which they appear.
enum Stage { STAGE_CHAT, STAGE_LOWER, STAGE_INFO, STAGE_BACK, STAGE_JOIN, STAGE_HOST, STAGE_COUNT };
// The row index is also the panel number used for hover_glow, so reordering rows changes which
// glow value each panel reads.
struct IrcPanel {
    PanelRect r;
    Stage stage;
    GlowOrigin from;
};
const IrcPanel irc_panels[] = {
    {{184, 15, 295, 344}, STAGE_CHAT, {0, 0}},     {{195, 333, 275, 17}, STAGE_CHAT, {0, 0}},
    {{184, 369, 295, 96}, STAGE_LOWER, {639, 479}}, {{195, 379, 130, 17}, STAGE_LOWER, {639, 479}},
    {{340, 379, 130, 17}, STAGE_LOWER, {639, 479}}, {{195, 409, 274, 17}, STAGE_LOWER, {639, 479}},
    {{485, 77, 85, 15}, STAGE_LOWER, {639, 479}},   {{77, 77, 99, 15}, STAGE_LOWER, {639, 479}},
    {{195, 439, 276, 17}, STAGE_LOWER, {639, 479}}, {{485, 278, 73, 27}, STAGE_INFO, {639, 479}},
    {{61, 96, 12, 157}, STAGE_INFO, {0, 0}},        {{485, 323, 73, 27}, STAGE_BACK, {639, 479}},
    {{77, 95, 100, 157}, STAGE_BACK, {0, 0}},       {{105, 278, 73, 27}, STAGE_JOIN, {0, 479}},
    {{485, 95, 85, 157}, STAGE_JOIN, {639, 0}},     {{105, 323, 73, 27}, STAGE_HOST, {0, 479}},
    {{574, 96, 12, 157}, STAGE_HOST, {639, 0}},
};
// The table fills numbers 0 to 16 and the two thumbs take the next two; a new row means moving
// these up.
constexpr int PANEL_GAME_THUMB = 17, PANEL_NICK_THUMB = 18;

// How far a stage has appeared (0 to 1) for the opening fade F (1 at entry, 0 when open);
// below 0 the stage is not drawn at all.
float stage_appearance(Stage s, float F)
{
    // As F falls from 1, chat rises over the first half and lower over the second, while info,
    // back, join and host take a quarter each. At F = 0.6 chat is 0.8, info 1, back 0.6, and join
    // and host are 0.
    switch (s) {
    case STAGE_CHAT: return F > 0.5f ? 2 * (1 - F) : 1;
    // The one stage that goes negative: its panels are skipped until F drops below 0.5, whereas
    // the others are drawn at 0 while they wait.
    case STAGE_LOWER: return F < 0.5f ? 2 * (0.5f - F) : -1;
    case STAGE_INFO: return F > 0.75f ? 1 - 4 * (F - 0.75f) : 1;
    case STAGE_BACK: return std::clamp(4 * (0.75f - F), 0.0f, 1.0f);
    case STAGE_JOIN: return std::clamp(4 * (0.5f - F), 0.0f, 1.0f);
    case STAGE_HOST: return F > 0.25f ? 0 : 1 - 4 * F;
    default: return 1;
    }
}

// Once leaving starts the stages no longer matter: a leave_fade of 0.4 gives 0.6 for every one of
// them.
float appearance(Stage s)
{
    if (irc_screen.leaving) return 1 - irc_screen.leave_fade;
    return stage_appearance(s, irc_screen.opening_fade);
}

void panel(int n, const PanelRect& r, float a)
{
    const float h = irc_screen.panels.hover_glow[n];
    draw_ui_panel(n, irc_screen.panels, float(r.x), float(r.y), float(r.w), float(r.h), 0, 54 * h, 90 * h,
                  100 + 155 * (1 - a), 0, 90 * h, 130 * h, 30 + 225 * (1 - a), 0, 0.005f, 0.005f);
}

// Clamping turns the -1 of a stage not yet due into 0, so its texts need no separate test.
int percent(float a) { return std::clamp(int(a * 100), 0, 100); }

int colour_over(int zone) { return clicked_local_zone == zone ? 2 : 1; }

void label(int entry, int x, int y, int zone, Stage stage)
{
    intensity_percent = percent(appearance(stage));
    KiirStr(get_text(16, 3, entry).c_str(), x, y, 30, 3, 7, colour_over(zone));
}

void draw_list(const char* const* names, int count, int& scroll, int selected, int x, int length, int outline_x,
               int outline_w)
{
    // Written back through the reference, so a list that has shrunk pulls the stored scroll with
    // it; 40 rows allow at most 25. The max comes last because count - 15 is negative for short
    // lists.
    scroll = std::max(std::min(scroll, count - 15), 0);
    for (int row = 0; row < 15 && scroll + row < count; ++row) {
        const int y = 100 + 10 * row;
        KiirStr(with_font_glyphs(names[scroll + row]).c_str(), x, y, length, 2, 5, 2);
        if (scroll + row == selected) draw_rect_outline(outline_x, y - 2, outline_w, 11, 34);
    }
}

void draw_chat_lines()
{
    intensity_percent = percent(appearance(STAGE_CHAT));
    for (int k = 0; k < irc_chat.count; ++k) {
        const ChatLine& line = irc_chat.lines[k];
        // What other players typed: a character the font lacks shows as "?", not as a gap.
        const std::string text = with_font_glyphs(line.text);
        const int y = 28 + 10 * k;
        const int first = line.split < 0 || line.split > CHAT_LINE_CHARS ? CHAT_LINE_CHARS : line.split;
        KiirStr(text.c_str(), 199, y, first, 2, 4, line.colour);
        // The size test keeps the pointer inside a text shorter than the split. Characters are
        // taken as 6 pixels wide, so a split of 6 puts the rest at x = 235.
        if (line.split >= 0 && line.split < CHAT_LINE_CHARS && static_cast<int>(text.size()) > line.split)
            KiirStr(text.c_str() + line.split, 199 + 6 * line.split, y, CHAT_LINE_CHARS - line.split, 2, 4,
                    line.rest_colour);
    }
}

void draw_fields()
{
    const int edited = irc_field_being_edited();
    if (edited < 0) return;
    for (int i = 0; i < IRC_FIELD_COUNT; ++i) {
        const IrcField& f = irc_screen.fields[i];
        intensity_percent = percent(appearance(i == IRC_FIELD_INPUT ? STAGE_CHAT : STAGE_LOWER));
        // The edited field shows its bare buffer without the prefixes used below, so the cursor
        // column matches the position in the buffer.
        if (i == edited) {
            KiirStr(f.buffer, f.x, f.y, f.edit_limit, 2, 4, 2);
            if (blink_200) {
                const FontSize& font = font_sizes[2];
                // With a limit of 9 and nine characters typed, a cursor at 9 is held on column 8,
                // inside the field.
                const int column = std::clamp(text_input_cursor, 0, std::max(f.edit_limit - 1, 0));
                fill_rect(f.x + font.advance * column, f.y, font.advance, font.height, 1, 0);
            }
            continue;
        }
        if (i == IRC_FIELD_ADDRESS && !f.buffer[0]) {
            KiirStr(get_text(16, 3, 12).c_str(), 333, f.y, 42, 2, 7, colour_over(f.zone));
            continue;
        }
        std::string text = f.buffer;
        if (i == IRC_FIELD_NICK) text = get_text(16, 3, 9) + text;
        if (i == IRC_FIELD_CHANNEL) text = get_text(16, 3, 10) + text;
        KiirStr(text.c_str(), f.x, f.y, f.draw_width, 2, 5, colour_over(f.zone));
    }
}

} // namespace

// Turns the 15 visible rows into percentages of the list, then into pixels of the bar. For 30 rows
// starting at 15, top is 50 and bottom 100, giving y = 170 and height 84. Up to 15 rows, or whole,
// give y = 96 and height 158; the count test also keeps zero out of the division.
ScrollThumb irc_scroll_thumb(int first_row, int count, bool whole)
{
    int top = 0, bottom = 100;
    if (!whole && count >= 16) {
        top = first_row * 100 / count;
        bottom = (first_row * 100 + 1500) / count;
    }
    const int y = top * 148 / 100 + 96;
    return {y, bottom * 148 / 100 - top * 148 / 100 + 10};
}

void draw_irc_panels(int)
{
    const int n = static_cast<int>(sizeof irc_panels / sizeof irc_panels[0]);
    for (int i = 0; i < n; ++i) {
        const IrcPanel& p = irc_panels[i];
        const float a = appearance(p.stage);
        if (a < 0) continue;
        panel(i, p.r, a);
        // The glow belongs to the opening alone. Its origin is passed through a global, so it must
        // be set just before the call.
        if (!irc_screen.leaving && a < 1) {
            glow_origin = p.from;
            draw_panel_glow(p.r.x, p.r.y, p.r.w, p.r.h, 60, 80, 250, a);
        }
    }
    // While the game list is being received, draw_irc_chat shows two lines of text instead of
    // rows, so the thumb fills its bar.
    const ScrollThumb games = irc_scroll_thumb(irc_screen.game_scroll, static_cast<int>(irc_game_list.size()),
                                               irc_who_receiving != 0);
    const ScrollThumb nicks = irc_scroll_thumb(irc_screen.nick_scroll, static_cast<int>(irc_nick_list.size()), false);
    panel(PANEL_GAME_THUMB, {62, games.y, 10, games.h}, std::max(appearance(STAGE_INFO), 0.0f));
    panel(PANEL_NICK_THUMB, {575, nicks.y, 10, nicks.h}, std::max(appearance(STAGE_HOST), 0.0f));
    draw_sparks();
}

void draw_irc_chat(int)
{
    label(1, 141, 330, 9, STAGE_HOST);
    label(2, 521, 330, 1, STAGE_BACK);
    label(3, 141, 285, 18, STAGE_JOIN);
    label(4, 521, 285, 19, STAGE_INFO);
    intensity_percent = percent(appearance(STAGE_LOWER));
    KiirStr(get_text(16, 3, irc_query_nick[0] ? 5 : 6).c_str(), 333, 442, 33, 3, 7, colour_over(8));

    intensity_percent = percent(appearance(STAGE_BACK));
    if (irc_who_receiving) {
        KiirStr(get_text(16, 3, 7).c_str(), 25, 220, 15, 2, 1, 6);
        KiirStr(get_text(16, 3, 8).c_str(), 25, 230, 15, 2, 1, 6);
    } else {
        // The pointers borrow from irc_game_list, which must not change until draw_list is done.
        std::vector<const char*> names;
        for (const IrcGameEntry& e : irc_game_list) names.push_back(e.nick.c_str());
        draw_list(names.data(), static_cast<int>(names.size()), irc_screen.game_scroll, irc_screen.selected_game, 82,
                  15, 80, 94);
    }
    intensity_percent = percent(appearance(STAGE_JOIN));
    {
        std::vector<const char*> names;
        for (const std::string& s : irc_nick_list) names.push_back(s.c_str());
        draw_list(names.data(), static_cast<int>(names.size()), irc_screen.nick_scroll, irc_screen.selected_nick, 490,
                  12, 488, 80);
    }
    draw_chat_lines();
    draw_fields();
    intensity_percent = percent(appearance(STAGE_LOWER));
    KiirStr(get_text(16, 4, 1).c_str(), 82, 81, 15, 2, 5, 34);
    KiirStr(get_text(16, 4, 2).c_str(), 490, 81, 13, 2, 5, 34);
    // Back to full, so texts drawn later do not inherit this screen's fade.
    intensity_percent = 100;
}
