// The designer's 2D layer over its 3D workshop: the render step, the screen panels, the parts
// panel and cost panel callbacks, and the input-step animation.
#include "designscreen/designer.h"

#include "colony/colony.h"
#include "colony/design.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "display/panels.h"
#include "engine3d/models.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/money.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

DesignerState& st = designer;
DesignerPreview& pv = designer_preview;
// Holds one hover glow per panel: animate_designer_screen steps the set, draw_designer_panels
// reads it, and reset_designer_panels puts it back.
PanelSet designer_panels;

// The four count buttons on "DESIGN_X.BMP": plus, minus and their disabled faces.
SpriteRecord designer_sprites[5] = {};

// Fills entries 1 to 4 from one row of faces 16 pixels apart, so entry 3 starts at src_x 32. Entry
// 0 stays blank, because the draw calls count sprites from 1. The non-zero slot also tells
// draw_designer_screen that the table is filled.
void fill_sprites()
{
    for (int i = 1; i <= 4; ++i) {
        SpriteRecord& s = designer_sprites[i];
        s = SpriteRecord{};
        s.src_x = (i - 1) * 16;
        s.width = 14;
        s.height = 12;
        s.step_x = 16;
        s.step_y = 12;
        s.frames_per_row = 1;
        s.slot = 19;
    }
}

// A counter below 0 draws at 0 and so acts as a delay. The value is global and stays set after the
// call, so code that draws later at full strength has to put it back to 100 itself.
void with_intensity(int counter)
{
    intensity_percent = std::clamp(counter, 0, 100);
}

std::string label(int entry, const char* tail = ":") { return get_text(5, 2, entry) + tail; }

bool opening_or_closing() { return !st.ScreenReady || st.Leaving; }

// A tAlap outside the hull table becomes invention 0, which keeps the HullClass lookup within its
// bounds.
std::string hull_name(const TervTipus& d)
{
    const int inv = d.tAlap >= 1 && d.tAlap <= HULL_CLASSES ? HullClass[d.tAlap].unit_type : 0;
    return invention_name(inv);
}

// The same two conditions make selected_design_changeable refuse a design, so the names drawn in
// colour 12 are those that cannot be copied, modified or sold. Keep both in step.
bool fixed_design(const TervTipus& d)
{
    const int inv = d.tAlap >= 1 && d.tAlap <= HULL_CLASSES ? HullClass[d.tAlap].unit_type : 0;
    return (inv >= 1 && inv <= INVENTIONS && Talalmanyok[inv].fixed_hull) || d.tNemLehetModositani;
}

void draw_list()
{
    // List positions count from 1 and screen rows from 0: with ListScroll 3, row 0 shows position
    // 4. A position without a record still uses up its row, so the rows below stay in line with
    // the scroll.
    for (int k = st.ListScroll + 1, r = 0; k <= ListCount && r < DESIGNER_LIST_ROWS; ++k, ++r) {
        const TervTipus* d = design_record(EN, ListDesigns[size_t(k)]);
        if (!d) continue;
        // While a design is edited the whole list is held at half intensity; otherwise each row
        // follows its own reveal counter.
        with_intensity(st.Mode != DESIGNER_BROWSING ? 50 : st.reveal[r]);
        char name[DESIGN_NAME_LENGTH + 1];
        std::snprintf(name, sizeof name, "%.21s", d->tNev);
        KiirStr(name, 15, 100 + 15 * r, 16, 2, 4, fixed_design(*d) ? 12 : 1);
        if (st.Mode == DESIGNER_BROWSING && st.ScreenReady && k == ListPos)
            draw_highlight_bar(10, 97 + 15 * r, 114, 13, 34);
    }
}

// c1 and c2 are indexes into st.reveal for the label and the value, so they must stay within 0 to
// DESIGNER_LIST_ROWS - 1. Separate indexes let a value light up at another time than its label.
void value_pair(int entry, int lx, int ly, int lw, const std::string& value, int vx, int vy, int vw, int c1, int c2,
                const char* tail = ":")
{
    with_intensity(st.reveal[c1]);
    KiirStr(label(entry, tail).c_str(), lx, ly, lw, 2, 4, 1);
    with_intensity(st.reveal[c2]);
    KiirStr(value.c_str(), vx, vy, vw, 2, 4, 2);
}

void draw_values()
{
    const TervTipus* d = shown_design_record();
    if (!d) return;
    // While the name is being typed the field is left blank here, since draw_name_entry draws the
    // typed text itself and the two would overlap.
    const bool entry_open = text_input_active && text_input_purpose == DESIGNER_NAME_OWNER;
    char name[DESIGN_NAME_LENGTH + 1];
    std::snprintf(name, sizeof name, "%.21s", d->tNev);
    value_pair(1, 15, 375, 7, entry_open ? "" : name, 62, 375, 16, 8, 9);
    std::string speed = "-";
    if (!d->tUrbazis) {
        // Rounded to the nearest whole number first, then cut to a quarter for a movable base:
        // 0.125 gives 13, and the quarter of it shows as 3. A tUrbazis design keeps the dash.
        int v = int(d->tSebesseg * 100 + 0.5f);
        if (d->tUrbazisMozgathato) v /= 4;
        speed = std::to_string(v);
    }
    value_pair(2, 15, 390, 7, speed, 62, 390, 4, 10, 11);
    value_pair(3, 15, 405, 10, std::to_string(d->tEro), 85, 405, 5, 12, 13);
    value_pair(4, 15, 420, 10, std::to_string(d->tHP), 85, 420, 5, 12, 13);
    value_pair(5, 168, 27, 6, invention_name(d->tAlapTalalmany), 215, 27, 16, 0, 1);
    // The divisors come to 1500 and the cast drops the fraction, so a tGyartasIdo of 3750 shows as
    // 2.
    const int build = int(double(d->tGyartasIdo) / 0.03 / 1000 / 50);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8d", build);
    value_pair(6, 327, 27, 14, buf, 423, 27, 8, 2, 3);
    value_pair(7, 168, 42, 14, std::to_string(d->tAr), 215, 42, 10, 4, 5, ":      ");
    // The values are the shown design's: a new design or a copy has no units in service yet (the
    // selected design's count would be another design's), a modified one keeps the selected's.
    const bool unbuilt = st.Mode == DESIGNER_NEW || st.Mode == DESIGNER_COPY;
    std::snprintf(buf, sizeof buf, "%4d", unbuilt ? 0 : count_design_units(EN, 0, SelectedDesign));
    value_pair(8, 327, 42, 19, buf, 445, 42, 4, 6, 7);
    // Drawn only for designs with a tank value, with label and value sharing reveal counter 7.
    if (d->tMaxTank > 0) {
        std::snprintf(buf, sizeof buf, "%4d", d->tMaxTank);
        value_pair(9, 327, 57, 19, buf, 445, 57, 4, 7, 7);
    }
}

void draw_slot_block()
{
    const TervTipus* d = shown_design_record();
    if (!d) return;
    const int s = st.SelectedSlot;
    // With no slot selected the block describes the hull instead: dashes for the slot kind and the
    // hull's name in the part field. The count and maximum fields are not drawn.
    if (s < 1) {
        value_pair(10, 490, 375, 5, "---", 520, 375, 14, 7, 8);
        value_pair(11, 490, 390, 5, hull_name(*d), 520, 390, 14, 9, 10);
        return;
    }
    value_pair(10, 490, 375, 5, design_slot_kind(*d, s), 520, 375, 14, 7, 8);
    // A slot number beyond DESIGN_SLOTS counts as empty. As fitted is then false, the count array
    // is not read with that index either.
    const int part = s <= DESIGN_SLOTS ? d->tPodTalalmany[s] : 0;
    const bool fitted = part != 0;
    value_pair(11, 490, 390, 5, fitted ? invention_name(part) : "---", 520, 390, 14, 9, 10);
    value_pair(12, 490, 405, 5, fitted ? std::to_string(d->tPodDarab[s]) : "---", 530, 405, 3, 11, 12, ":  ");
    value_pair(13, 560, 405, 4, fitted ? std::to_string(slot_largest_count(*d, s)) : "---", 591, 405, 3, 13, 14);
}

// Shows one of two lists: the hull's slots while pv.Recede is 0, or the part ring's candidates
// once the ring has begun to come out. It also decides on every frame which count buttons can be
// clicked, so mouse zones and drawing agree.
void draw_slot_panel()
{
    if (!st.ScreenReady || st.Leaving) return;
    intensity_percent = 100;
    // All count button zones are switched off first and only those with live buttons come back on
    // below. Without this, zones of a previous hull with more slots would stay clickable, and so
    // would the buttons behind the part ring.
    disable_mouse_zones(51, 82);
    const TervTipus* d = shown_design_record();
    if (!d || !design_hull_row(d)) return;
    const int slots = count_hull_slots(d->tEredetiTulaj, d->tAlap);
    if (pv.Recede == 0) {
        // F runs from 0 to 1 as pv.Fly goes from 0 to 321. It pushes the slot texts right, pulls
        // the counts and buttons left, and shortens the texts. At F 0.5 a part name starts at x
        // 529 and is given 8 characters instead of 16.
        const float F = pv.Fly / 321.0f;
        for (int s = 1; s <= slots; ++s) {
            const int y = 80 + 15 * s;
            const int part = d->tPodTalalmany[s];
            const int x = int(508 + 50 * F - 4);
            if (part) {
                const int len = int((1 - F) * 16);
                if (len >= 1) KiirStr(invention_name(part).c_str(), x, y + 5, len, 2, 4, 1);
            } else {
                // An empty slot shows its kind in place of a part, in fewer characters, to leave
                // room for the short text of entry 14 beside it.
                const int len = int((1 - F) * 13);
                if (len >= 1) KiirStr(design_slot_kind(*d, s), x, y + 5, len, 2, 4, 12);
                const int tail = int((1 - F) * 5);
                if (tail >= 1) KiirStr(label(14, "").c_str(), int(602 - 35 * F), y + 5, tail, 2, 4, 2);
            }
            const int most = slot_largest_count(*d, s);
            if (F < 0.6f) {
                const int count = d->tPodDarab[s];
                // Shifts the number left by half its width, so one and two digits are centred on
                // the same spot: 9 starts at x 613 and 10 at 610 when F is 0.
                const int cx = int(616 - (count >= 10 ? 6 : 3) - 35 * F);
                if (count == 0)
                    KiirStr("-", cx, y + 5, 1, 2, 4, 1);
                else
                    draw_number(count, cx, y + 5, 2, 2, 4, count >= most ? 34 : 1);
            }
            // A slot that can hold at most one gets the disabled faces even while editing, and its
            // zones stay off.
            const bool buttons = st.Mode != DESIGNER_BROWSING && most > 1;
            if (buttons) {
                // Slot s owns zones 51 + 2s and 52 + 2s: slot 1 has 53 and 54, slot 15 has 81 and
                // 82. The range switched off above must cover the highest slot.
                enable_mouse_zone(51 + 2 * s);
                enable_mouse_zone(52 + 2 * s);
            }
            if (F < 0.8f) draw_sprite_keyed_at(buttons ? 1 : 3, int(600 - 35 * F), y + 2);
            if (F < 0.2f) draw_sprite_keyed_at(buttons ? 2 : 4, int(623 - 35 * F), y + 2);
            if (s == st.SelectedSlot) draw_highlight_bar(501, y + 2, 132, 13, 1);
        }
        return;
    }
    // The part ring is out: the panel lists its candidates.
    int hovered_row = -1;
    // A candidate that is not shown yet keeps its row, so names do not jump as the others appear.
    for (int k = 0; k < pv.ring_count; ++k) {
        const RingEntry& e = pv.ring[k];
        const int y = 95 + 15 * k;
        if (!e.shown) continue;
        KiirStr(invention_name(e.invention).c_str(), 508, y + 5, 16, 2, 4, 2);
        const bool under = mouse_x > 508 && mouse_x < 623 && mouse_y > y && mouse_y < y + 15;
        // Hovering counts only when the ring is fully out and no part is in flight, and the first
        // matching row wins. The result goes into pv.HoverCandidate, so this drawing step changes
        // state that the preview shares.
        if (under && hovered_row < 0 && pv.Recede == 1000 && pv.Flight == 0) {
            hovered_row = k;
            pv.HoverCandidate = k;
            draw_highlight_bar(505, y + 2, 115, 13, 1);
        } else if (k == pv.HoverCandidate) {
            // The last candidate chosen stays marked, in another colour, after the cursor has left
            // its row.
            draw_highlight_bar(505, y + 2, 115, 13, 3);
        }
    }
    // Leaves one blank row after the candidates: with 3 of them the last is at y 125 and this row
    // at y 155.
    const int y = 80 + 15 * (pv.ring_count + 2);
    KiirStr(get_text(5, 2, 15).c_str(), 508, y + 5, 14, 2, 4, 2);
    const bool on_empty = mouse_x > 508 && mouse_x < 623 && mouse_y > y && mouse_y < y + 15;
    // Written on each frame of the ring list, but not cleared here when the panel goes back to the
    // slots, so it only means something while the ring is out.
    st.empty_mark = on_empty ? 1 : 0;
    if (on_empty) draw_highlight_bar(505, y + 2, 115, 13, 2);
}

void draw_name_entry()
{
    if (!text_input_active || text_input_purpose != DESIGNER_NAME_OWNER || !text_input_buffer) return;
    intensity_percent = 100;
    const FontSize& f = font_sizes[std::clamp(text_input_size, 1, 4)];
    // The length is bounded by text_input_max, so a buffer filled to its end without a terminator
    // is not read past it.
    const int len = int(strnlen(text_input_buffer, size_t(text_input_max)));
    if (text_input_background)
        fill_rect(text_input_x - 1, text_input_y - 1, len * f.advance + 2, f.height + 2, 39, 0);
    KiirStr(text_input_buffer, text_input_x, text_input_y, text_input_max, text_input_size, 4, text_input_colour);
    if (blink_300) {
        // A cursor behind the last allowed character is drawn under that character: with a maximum
        // of 20, position 20 is shown at 19.
        const int at = std::min(text_input_cursor, text_input_max - 1);
        fill_rect(text_input_x + at * f.advance, text_input_y + f.height, f.advance, 2, 1, 0);
    }
}

void popup_box(int x, int y, int w, int h) { draw_panel_box(float(x), float(y), float(w), float(h), 0, 10, 0, 60, 0, 5, 0, 30, 0, 0, 0, 0, 0); }

// Both the frame's width and the drawn text come from this string, so the box always fits the
// amount in it.
std::string sell_row() { return question_text(28) + std::to_string(designer_sell_refund()); }

// Must match the rows that draw_designer_cost_panel writes: a base gets the price row alone, other
// designs also get the row of entry 32.
int popup_rows_modify() { return ScratchDesign.tUrbazis ? 1 : 2; }

// The frames are queued for the middle layer, which is drawn between the two callbacks: over
// the texts of this one and under the rows that the cost panel callback writes. The background
// layer has been drawn before this callback runs, so a frame queued for it would never show.
void draw_popup_frames()
{
    // The layer is global, so it is put back at the end; otherwise later quads would land in the
    // middle layer.
    const int layer_before = quad_layer;
    quad_layer = 2;
    if (st.SlotMenuOpen && st.SelectedSlot >= 1) {
        int choices[194];
        const int n = slot_part_choices(st.SelectedSlot, choices);
        // 13 pixels a row plus 4 for the border, so 3 choices make a box 43 high. The row height
        // has to equal the text spacing in the cost panel callback, which asks for the same
        // choices again.
        popup_box(394, 80 + 15 * st.SelectedSlot, 130, 13 * n + 4);
    }
    if (st.HullListOpen) {
        int hulls[25];
        popup_box(st.PopupX - 6, st.PopupY - 2, 130, 13 * listed_hulls(hulls) + 4);
    }
    if (st.DeleteQuestionOpen) popup_box(st.PopupX - 6, st.PopupY - 2, 6 * int(sell_row().size()) + 10, 17);
    if (st.ModifyQuestionOpen)
        popup_box(st.PopupX - 6, st.PopupY - 2, 8 * st.PopupChars + 10, 15 * popup_rows_modify() + 4);
    quad_layer = layer_before;
}

struct PanelRect {
    float x, y, w, h;
};

// Gives a panel's rectangle at openness K. At 1 the list panel covers y 92 to 326; towards 0 the
// side panels close to a horizontal line near their middle, and the top panel shrinks in width as
// well.
PanelRect panel_rect(int n, float K)
{
    switch (n) {
    case 0: return {5, 209 - 117 * K, 124, 234 * K};
    case 1: return {471, 398 - 33 * K, 166, 72 * K};
    case 2: return {5, 398 - 33 * K, 174, 72 * K};
    case 3: return {499, 209 - 117 * K, 136, 234 * K};
    default: return {320 - 160 * K, 51 - 29 * K, 320 * K, 57 * K};
    }
}

} // namespace

void draw_designer_panels()
{
    // Opening and leaving look different. While opening, K stays 1 and only the colours settle,
    // the first strength falling from 255 to 100. While leaving, K goes from 1 at Opening 60
    // through 0.5 at 45 to 0 at 30, so the panels are gone halfway.
    const float o = st.Leaving ? 0 : 1 - pv.Opening / 60;
    const float K = st.Leaving ? 2 * pv.Opening / 60 - 1 : 1;
    if (K <= 0) return;
    for (int n = 0; n < 5; ++n) {
        const PanelRect r = panel_rect(n, K);
        // A glow of 0 means none has been set and counts as 1; used as a factor it would turn the
        // panel black.
        const float g = designer_panels.hover_glow[n] != 0 ? designer_panels.hover_glow[n] : 1;
        draw_ui_panel(n, designer_panels, r.x, r.y, r.w, r.h, 0, 54 * g, 90 * g, 100 + 155 * o, 0, 90 * g, 130 * g,
                      30 + 225 * o, 0, 0.005f, 0.005f);
    }
}

void draw_designer_parts_panel(int)
{
    if (st.Leaving) return;
    draw_list();
    draw_values();
    draw_slot_block();
    draw_slot_panel();
    draw_name_entry();
    draw_popup_frames();
    // The list and value texts leave the intensity at their last reveal counter, so it is restored
    // before the glow and sparks.
    intensity_percent = 100;
    const float f = pv.Opening / 60;
    if (!st.ScreenReady && f > 0 && f < 1) {
        static const GlowOrigin origins[5] = {{0, 0}, {639, 479}, {0, 479}, {639, 0}, {320, 0}};
        for (int n = 0; n < 5; ++n) {
            // Uses full size because the panels do not grow while opening; only the glow over them
            // changes.
            const PanelRect r = panel_rect(n, 1);
            glow_origin = origins[n];
            draw_panel_glow(int(r.x), int(r.y), int(r.w), int(r.h), 76, 76, 76, f);
        }
    }
    if (pv.Opening != 60) draw_sparks();
}

void draw_designer_cost_panel(int)
{
    if (!st.ScreenReady || st.Leaving) return;
    intensity_percent = 100;
    if (st.SlotMenuOpen && st.SelectedSlot >= 1) {
        int choices[194];
        const int n = slot_part_choices(st.SelectedSlot, choices);
        for (int k = 0; k < n; ++k)
            KiirStr(choices[k] ? invention_name(choices[k]).c_str() : "---", 400, 85 + 15 * st.SelectedSlot + 13 * k, 16, 2,
                    4, choices[k] == st.HoverChoice ? 2 : 1);
    }
    if (st.HullListOpen) {
        int hulls[25];
        const int n = listed_hulls(hulls);
        for (int k = 0; k < n; ++k)
            KiirStr(invention_name(HullClass[hulls[k]].unit_type).c_str(), st.PopupX, st.PopupY + 3 + 13 * k, 20, 2, 4,
                    hulls[k] == st.HoverChoice ? 2 : 1);
    }
    if (st.DeleteQuestionOpen)
        KiirStr(sell_row().c_str(), st.PopupX, st.PopupY + 3, 40, 2, 4, st.HoverChoice == 1 ? 2 : 1);
    if (st.ModifyQuestionOpen) {
        const int64_t price = designer_modify_price();
        // A refit that costs nothing is affordable even when the empire's money is below 0.
        const bool affordable = price == 0 || available_money(EN, 0) >= static_cast<double>(price);
        const std::string cost = question_text(affordable ? 33 : 34) + " - $" + std::to_string(price);
        const bool base = ScratchDesign.tUrbazis != 0;
        if (base) {
            // For a base the price row moves up to the first line but keeps choice number 2, so
            // the number means the same answer in both layouts.
            KiirStr(cost.c_str(), st.PopupX, st.PopupY + 3, st.PopupChars, 3, 4, st.HoverChoice == 2 ? 2 : 1);
        } else {
            KiirStr(question_text(32).c_str(), st.PopupX, st.PopupY + 3, st.PopupChars, 3, 4,
                    st.HoverChoice == 1 ? 2 : 1);
            KiirStr(cost.c_str(), st.PopupX, st.PopupY + 18, st.PopupChars, 3, 4, st.HoverChoice == 2 ? 2 : 1);
        }
    }
}

void draw_designer_screen()
{
    if (!designer_sprites[1].slot) fill_sprites();
    current_sprite_table = designer_sprites;
    draw_status_line();
    update_designer_preview();
    // A mouse release closes the slot menu before the scene is rendered, so the menu is only seen
    // while the button is held.
    if (mouse_released) st.SlotMenuOpen = 0;
    if (!opening_or_closing()) {
        const int thumb = list_thumb_height(ListCount);
        if (thumb == 0) {
            disable_mouse_zone(10);
        } else {
            // Spreads the scroll over the free part of the 234 pixel track. With 30 designs the
            // thumb is 117 high, and scroll 5 of 15 puts it 39 down. The divisor cannot be 0,
            // because a list that fits has thumb 0 and took the other branch.
            const int offset = (234 - thumb) * st.ListScroll / (ListCount - DESIGNER_LIST_ROWS);
            const float o = 1 - pv.Opening / 60;
            const int fa = int(100 + 155 * o), ba = int(30 + 225 * o);
            draw_panel_box(137, 92, 10, 234, 0, 54, 90, fa, 0, 90, 130, ba, 0, 0, 0, 0, 0);
            draw_panel_box(138, float(92 + offset + 1), 8, float(thumb - 2), 0, 54, 90, fa, 0, 90, 130, ba, 0, 0, 0,
                           0, 0);
            if (st.Mode == DESIGNER_BROWSING) enable_mouse_zone(10);
        }
    }
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    intensity_percent = 100;
}

// Advances the counters by a fixed amount per call, so all durations here are counted in input
// steps and not in drawn frames.
void animate_designer_screen()
{
    if (pv.ring_timer_running) pv.RingTimer += 1;
    if (current_screen == SCREEN_DESIGN) {
        step_panel_set(designer_panels);
        pv.T += 0.0006f;
    }
    if (st.animating) {
        // Waits for the first frame, so the opening is not used up before anything is visible. It
        // then takes about 75 steps to reach 60; leaving takes about 50 to come back to 0.
        if (!st.Leaving && pv.first_frame_done && !st.ScreenReady) pv.Opening = std::min(pv.Opening + 0.8f, 60.0f);
        if (st.Leaving) pv.Opening = std::max(pv.Opening - 1.2f, 0.0f);
    }
    // With transitions switched off every text is at full intensity at once.
    for (int& c : st.reveal) c = screen_transitions_enabled ? std::min(c + 1, 100) : 100;
}

void reset_designer_panels() { reset_panel_set(designer_panels); }
