// Screen 8's scene, offer model and panels.
#include "empirescreens/trade_screen.h"

#include "empirescreens/screen_common.h"

#include "colony/invention_models.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "empire/trade.h"
#include "engine3d/models.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/design_stats.h"
#include "gamestate/empires.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "shell/main.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws the trade screen from trade_screen and owns its scene, lights and offer model.
// draw_exchange_screen is the entry: it checks the destination, draws the flat panels and passes
// on to draw_trade_screen, which poses the boxes by the slide, renders the scene and adds details
// and ticker. The lists and pop-ups are drawn by two callbacks handed to build_screen_layers.
// load_trade_scene must come before load_trade_offer_model, which needs the scene box. Drawing
// also advances state: it opens the screen at slide 50, spins the model and replaces one that has
// flown away.
constexpr int FONT = 2;

// Packs the three values without masking, so they must lie in 0 to 255; the top byte stays 0 and
// callers that need it set it themselves.
uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

void label(int group, int section, int entry, int x, int y, int colour)
{
    KiirStr((get_text(group, section, entry) + ":").c_str(), x, y, 0, FONT, 4, colour);
}

void text(const std::string& t, int x, int y, int length, int colour, int flags = 4)
{
    KiirStr(t.c_str(), x, y, length, FONT, flags, colour);
}

bool selected() { return trade_screen.selected_row != TRADE_NO_ROW && trade_screen.selected_slot >= 0; }

// The offer whose model is on show. It can differ from the selected one while the old model is
// still flying away, so details and parts match what is seen.
const TervTipus* shown_offer()
{
    return trade_screen.model_slot >= 0 ? market_design_record(trade_screen.model_slot) : nullptr;
}

std::string planet_name(int p)
{
    if (p < 1 || p > HanyBolygo || p >= PLANET_TABLE_SIZE) return "---";
    // strnlen bounds the read to the field, as a name that fills it has no closing zero.
    return std::string(Bolygok[p].pNev, strnlen(Bolygok[p].pNev, sizeof Bolygok[p].pNev));
}


// Sizes the thumb by the visible share and places it by the first row. For 20 rows, 8 visible and
// height 86 the thumb is 34.4 long, and first row 12 puts it 51.6 down, at the bottom. An empty
// list gets a full-length thumb.
void draw_trade_scroll_bar(int x, int y, int count, int first, int visible, int height)
{
    draw_panel_box(float(x), float(y), 13, float(height), 33, 41, 40, 68, 33, 41, 40, 128, 0, 1, 1, 0, 0);
    float length = float(height), offset = 0;
    if (count > 0) {
        length = std::min(float(visible * 1.00001 / count * height), float(height));
        // The factor 1.00001 keeps the divisor from being 0 when the row count equals the visible
        // count.
        offset = float(first / (count * 1.00001 - visible) * (height - length));
        if (offset < 0) offset = 0;
    }
    draw_panel_box(float(x), float(y) + offset, 13, length, 44, 54, 52, 128, 44, 54, 52, 158, 0, 1, 1, 0, 0);
}

// The rows of both lists, the purchase panel and the purchases on their way.
void draw_trade_offer_panel(int)
{
    TradeScreenState& s = trade_screen;
    if (!s.open || s.closing) return;
    // The market can shrink between two frames, so the windows are corrected before their rows are
    // looked up.
    clamp_trade_list_scroll();
    const int xs[2] = {105, 347};
    label(8, 2, 3, 105, 49, 1);
    label(8, 2, 4, 224, 49, 1);
    label(8, 2, 5, 269, 49, 1);
    label(8, 2, 6, 347, 49, 1);
    label(8, 2, 4, 466, 49, 1);
    label(8, 2, 5, 511, 49, 1);
    for (int list = 0; list < 2; ++list) {
        for (int k = 0; k < TRADE_VISIBLE_ROWS; ++k) {
            const int row = s.first_row[list] + k;
            const int slot = trade_offer_slot(list, row);
            // Rows have no gaps, so the first missing slot ends the list.
            if (slot < 0) break;
            const TervTipus& o = trade_market.offers[slot];
            const int y = 63 + 11 * k;
            if (s.selected_list == list && s.selected_row == row) draw_highlight_bar(xs[list] - 4, y - 1, 196, 10, 1);
            text(std::string(o.tNev, strnlen(o.tNev, sizeof o.tNev)), xs[list], y, 16, 37);
            draw_number(o.tVadasz ? o.tAr / 5 : o.tAr, xs[list] + 120, y, 7, FONT, 4, 37);
            draw_number(o.tKamuDarab, xs[list] + 165, y, 3, FONT, 4, 37);
        }
    }
    if (selected()) {
        label(8, 2, 7, 137, 195, 1);
        draw_number(s.count, 177, 195, 3, FONT, 4, 37);
        text("/", 202, 195, 0, 37);
        draw_number(s.offered, 217, 195, 3, FONT, 4, 37);
        label(8, 2, 4, 352, 195, 1);
        // The total is 64 bits wide but the number drawing gets an int, so it is capped instead of
        // wrapping.
        draw_number(static_cast<int>(std::min<int64_t>(trade_shown_total(), INT32_MAX)), 392, 195, 8, FONT, 4, 37);
        text("-", 157, 219, 0, 37);
        text("+", 207, 219, 0, 37);
        if (s.destination > 0) {
            if (trade_buy_possible()) text(get_text(8, 2, 8), 257, 219, 0, 37);
            label(8, 2, 9, 444, 195, 1);
            draw_number(s.delivery_days, 482, 195, 3, FONT, 4, 37);
        }
    }
    label(8, 2, 10, 352, 219, 37);
    text(s.destination > 0 ? planet_name(s.destination) : "---", 412, 219, 20, 37);
    // The purchase list waits until the model area has slid fully aside to 0.
    if (s.area_offset == 0 && EN >= 1 && EN <= MAX_EMPIRES) {
        label(8, 2, 11, 270, 300, 1);
        label(8, 2, 9, 370, 300, 1);
        label(8, 2, 12, 420, 300, 1);
        label(8, 2, 13, 570, 300, 1);
        const int n = purchase_counts[EN];
        const ClipRect saved = clip_rect;
        // The clip's lower edge follows the slide, so the list unrolls downwards. With 3 purchases
        // the full edge is 288 + 4 * 15 + 8 = 356, at half slide 322.
        const int bottom = 288 + static_cast<int>((std::min(n + 1, 11) * 15 + 8) * s.slide / 50);
        clip_rect.top = std::max(saved.top, virtual_to_pixel_y(295));
        clip_rect.bottom = std::min(saved.bottom, virtual_to_pixel_y(std::max(bottom, 295)));
        for (int i = 0; i < n; ++i) {
            const int y = 318 + 15 * i;
            // Row 10 would stand at y 468, so ten purchases are drawn at the utmost, matching the
            // limit of 11 lines with the heading above.
            if (y > 467) break;
            const MarketPurchase& p = purchase_queues[EN][i];
            text(planet_name(p.aBolygo), 270, y, 16, 37, 12);
            draw_number(p.aNapok, 370, y, 3, FONT, 12, 37);
            text(std::string(p.aTerv.tNev, strnlen(p.aTerv.tNev, sizeof p.aTerv.tNev)), 420, y, 16, 37, 12);
            draw_number(p.aDarab, 570, y, 3, FONT, 12, 37);
        }
        // clip_rect is shared, so it must be put back or later drawing would be cut to this panel.
        clip_rect = saved;
    }
    if (s.model_loaded && selected()) {
        // k rises from 0 to 1 as the model flies in, so the two bars behind its details fade with
        // it.
        const float k = (1 - s.transparency) * (s.open ? 1.0f : s.slide / 50);
        const float shift = (1 - s.slide / 50) * 100;
        const float x = s.area_offset + 15;
        draw_panel_box(x + shift, 432, 240, 32, 33, 41, 40, int(255 - k * 128), 33, 41, 40, int(255 - k * 228), 0, 1,
                       1, 0, 0);
        draw_panel_box(x - shift, 295, 240, 19, 33, 41, 40, int(255 - k * 128), 33, 41, 40, int(255 - k * 228), 0, 1,
                       1, 0, 0);
    }
}

// Lists the hull's slots centred on y, 14 apart: 4 slots at y 200 stand at 172, 186, 200 and 214.
// Slot numbers and the part arrays count from 1. A hull without slots gets a single line.
void draw_trade_offer_parts(int x, int y)
{
    const TradeScreenState& s = trade_screen;
    const TervTipus* o = shown_offer();
    if (!s.parts_popup || !o) return;
    const int maker = o->tEredetiTulaj;
    const int n = count_hull_slots(maker, o->tAlap);
    if (n == 0) {
        text(get_text(8, 2, 1) + "!", x, y - 7, 0, 37);
        return;
    }
    for (int i = 1; i <= n && i <= DESIGN_SLOTS; ++i) {
        char line[120];
        const char* kind = design_slot_kind(*o, i);
        // The hull may have more slots than the design uses; those beyond tHanyPod count as empty
        // and are not read from the arrays.
        const int part = i <= o->tHanyPod ? o->tPodTalalmany[i] : 0;
        if (part > 0 && part <= INVENTIONS) {
            // The limit shown is the smaller of what the hull slot takes and what the part allows
            // in a slot.
            int most = std::min(hull_slot_max_count(maker, o->tAlap, i), int(Talalmanyok[part].most_per_slot));
            std::snprintf(line, sizeof line, "%d - %s - %s (%d / %d)", i, kind ? kind : "", invention_name(part).c_str(),
                          o->tPodDarab[i], most);
        } else {
            std::snprintf(line, sizeof line, "%d - %s - %s!", i, kind ? kind : "", get_text(8, 2, 2).c_str());
        }
        text(line, x, y - 7 * n + 14 * (i - 1), 0, 37);
    }
}

// The destination pop-up and the parts pop-up's frame.
void draw_trade_port_panel(int)
{
    const TradeScreenState& s = trade_screen;
    if (s.port_popup) {
        int planets[64];
        const int n = list_trade_port_planets(planets, 64);
        // Rows are 13 high from popup_y, as choose_destination_row assumes; a change here must be
        // made there too. The height allows one row when there are no ports, for the message.
        draw_panel_box(float(s.popup_x - 5), float(s.popup_y - 2), 142, float(13 * std::max(n, 1) + 4), 0, 10, 0, 60,
                       0, 5, 0, 30, 0, 1, 1, 0, 0);
        for (int k = 0; k < n; ++k)
            text(planet_name(planets[k]), s.popup_x, s.popup_y + 3 + 13 * k, 22, k == s.popup_row ? 37 : 1);
        if (n == 0) text(get_text(8, 2, 14), s.popup_x, s.popup_y + 3, 0, 37);
    }
    if (s.parts_popup && shown_offer()) {
        const TervTipus* o = shown_offer();
        const int n = count_hull_slots(o->tEredetiTulaj, o->tAlap);
        // Half the height of the text block, 7 per slot, so that the frame encloses the lines
        // draw_trade_offer_parts centres on parts_y.
        const int h = n > 0 ? 7 * n : 7;
        draw_panel_box(float(s.parts_x - 5), float(s.parts_y - h - 5), 270, float(2 * h + 5), 33, 41, 40, 127, 33, 41,
                       40, 127, 0, 1, 1, 0, 0);
        draw_trade_offer_parts(s.parts_x, s.parts_y);
    }
}

void draw_trade_offer_details(int x, int y)
{
    const TradeScreenState& s = trade_screen;
    const TervTipus* o = shown_offer();
    if (!s.model_loaded || !selected() || !o) return;
    // intensity_percent is shared by other drawing, so it is saved here, after the early return,
    // and restored at the end.
    const int saved = intensity_percent;
    float k = (1 - s.transparency) * 100;
    int shift = 0;
    if (!s.open) {
        k *= s.slide / 50;
        // While opening, the lower lines come in from the right and the parts line from the left,
        // meeting at slide 50.
        shift = static_cast<int>((1 - s.slide / 50) * 100);
    }
    intensity_percent = std::clamp(static_cast<int>(k), 0, 100);
    const int maker = o->tEredetiTulaj;
    label(8, 3, 1, x + shift, y, 1);
    text(invention_name(o->tAlapTalalmany), x + shift + 40, y, 16, 2);
    label(8, 3, 2, x + shift + 150, y, 1);
    // Adds the hull's cost and the cost of the fitted parts times their number in 64 bits. The
    // fifth for a fighter is taken from the sum, so rounding happens once.
    int64_t cost = unit_type_cost(maker, o->tAlapTalalmany);
    for (int i = 1; i <= o->tHanyPod && i <= DESIGN_SLOTS; ++i)
        if (o->tPodTalalmany[i] > 0) cost += static_cast<int64_t>(unit_type_cost(maker, o->tPodTalalmany[i])) * o->tPodDarab[i];
    if (o->tVadasz) cost /= 5;
    draw_number(static_cast<int>(std::min<int64_t>(cost, INT32_MAX)), x + shift + 190, y, 10, FONT, 4, 2);
    label(8, 3, 3, x + shift, y + 15, 1);
    draw_number(o->tEro, x + shift + 65, y + 15, 6, FONT, 4, 2);
    label(8, 3, 4, x + shift + 150, y + 15, 1);
    draw_number(static_cast<int>(std::lround(o->tSebesseg * 100)), x + shift + 190, y + 15, 4, FONT, 4, 2);
    // The fitted parts take turns on one line.
    label(8, 3, 6, x - shift, 300, 1);
    std::vector<std::string> lines;
    const int n = count_hull_slots(maker, o->tAlap);
    for (int i = 1; i <= n && i <= DESIGN_SLOTS; ++i) {
        const int part = i <= o->tHanyPod ? o->tPodTalalmany[i] : 0;
        if (part <= 0) continue;
        char line[80];
        // Numbers the fitted parts in sequence rather than by slot, as empty slots were skipped.
        std::snprintf(line, sizeof line, " %d - ", int(lines.size()) + 1);
        lines.push_back(get_text(8, 3, 5) + line + invention_name(part));
    }
    if (lines.empty())
        text(get_text(8, 3, 7), x - shift + 60, 301, 0, 37);
    else
        text(lines[size_t(int(s.light_angle * 10) % int(lines.size()))], x - shift + 60, 301, 0, 37);
    intensity_percent = saved;
}

void place_trade_offer_model()
{
    TradeScreenState& s = trade_screen;
    if (!s.model_loaded) return;
    // A fresh model starts at the far end of the flight and heads for 0, so it flies in. The side
    // is chosen now, by whether the purchase panel takes up the space.
    if (s.model_just_loaded) {
        s.model_just_loaded = false;
        s.fly = TRADE_FLY_AWAY;
        s.fly_target = 0;
        s.side = trade_purchases_waiting() ? -200.0f : 300.0f;
    }
    // Advances per drawn frame, not per animation step, so the spin speed follows the frame rate.
    s.model_spin += 0.03f;
    set_box_rotation(s.model_box, 1.57075f, 0.785375f + s.model_spin, 0);
    set_box_position(s.model_box, s.area_offset - 190 + (1 - std::cos(s.fly)) * s.side, 145, -650);
    // Dividing by the value at the far end makes the result run from exactly 0 at rest to exactly
    // 1 when gone; half way, at 0.785, it is about 0.29.
    s.transparency = (1 - std::cos(s.fly)) / (1 - std::cos(TRADE_FLY_AWAY));
    set_box_transparency(s.model_box, s.transparency);
}

// The fade of the ticker's first line: 0 before it starts, 1 while fully shown.
float ticker_fade()
{
    if (ticker.count == 0) return 0;
    // Rises over the first 200 of scroll and falls over the last 200. With a width of 300, scroll
    // 100 gives 0.5, 840 gives (940 - 840) / 200 = 0.5, and from 940 on it is 0.
    const float width = float(std::strlen(ticker.lines[0]) * font_sizes[FONT].advance);
    float f = 1;
    if (ticker.scroll < 200) f = ticker.scroll / 200;
    if (ticker.scroll > width + 440) f = (640 + width - ticker.scroll) / 200;
    return std::max(f, 0.0f);
}

void draw_trade_screen()
{
    TradeScreenState& s = trade_screen;
    // The one place where the opening ends: zones and lists stay off until open is set here.
    if (!s.open && s.slide >= 50) {
        s.open = true;
        screen_transition_active = 0;
    }
    // Lets animate_exchange_screen start the slide, now that a frame is being drawn.
    s.first_frame = true;
    const float k = s.slide / 50;
    set_box_frame(s.scene_box, s.slide);
    BoxHandle sub;
    if (get_sub_handle(s.scene_box, sub, 2)) (s.slide >= 35 ? show_box : hide_box)(sub);
    if (get_sub_handle(s.scene_box, sub, 4)) {
        // Sub-box 4 is hidden when the screen was entered from the info screen, and on closing
        // when the info screen comes next.
        const bool info = (s.previous == SCREEN_INFO && !s.closing) || (s.closing && current_screen == SCREEN_INFO);
        (info ? hide_box : show_box)(sub);
    }
    if (s.animate && s.slide < 50) {
        set_box_position(s.background_box, 0, 200 * (1 - k), -1000 * (1 - k));
        set_box_rotation(s.background_box, 3 * std::sin(2 * (1 - k)), 2 * std::sin(2.1f * (1 - k)), 0);
    } else {
        set_box_position(s.background_box, 0, 0, 0);
        set_box_rotation(s.background_box, 0, 0, 0);
    }
    if (s.slide >= 50) {
        // Once open, the background loops through frames 50 to just under 60, a quarter frame per
        // drawn frame, so one round takes 40 draws.
        s.idle += 0.25f;
        if (s.idle >= 10) s.idle = 0;
        set_box_frame(s.background_box, s.slide + s.idle);
    } else {
        set_box_frame(s.background_box, s.slide);
    }
    float t = 0.000001f;
    if (s.slide <= 25) {
        // The background fades in over the first half: slide 0 is capped to 0.9999999, slide 12.5
        // gives 0.85 and slide 25 gives 0.35. Beyond that it keeps the tiny value set above.
        t = 1.35f - 2 * k;
        if (t < 0.0001f) t = 0.000001f;
        if (t > 0.9f) t = 0.9999999f;
    }
    set_box_transparency(s.background_box, t);
    const float a = s.light_angle;
    // The two lights circle on one ellipse a quarter turn apart. At 0.012 radians a step a round
    // takes about 524 steps.
    set_box_position(s.light_boxes[0], 300 * std::cos(20 * a), 200 * std::sin(20 * a), -850);
    set_box_position(s.light_boxes[1], 300 * std::cos(20 * a + 1.57075f), 200 * std::sin(20 * a + 1.57075f), -850);
    const float f = k * ticker_fade();
    draw_panel_box(30, 457, 575, 15, 27, 76, 122, int(250 - 38 * f), 54, 152, 244, int(255 - 98 * f), 0, 1, 1, 0, 0);
    place_trade_offer_model();
    // The tooltip's box and the top bar's frames, queued for the render that follows.
    draw_status_line();
    if (image_slots[52].loaded) {
        // Darkens the image from 255 to 127 as the slide goes from 0 to 50.
        const int grey = 255 - std::min(128, static_cast<int>(k * 128));
        draw_image_fullscreen(52, 0xFF000000u | rgb(grey, grey, grey));
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    } else {
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    }
    draw_trade_offer_details(static_cast<int>(s.area_offset + 20), 437);
    draw_ticker(s.slide, FONT);
    // The model that flew away makes room for the one of the selection.
    if (!s.model_arrived && s.fly >= s.fly_target && s.fly_target == TRADE_FLY_AWAY) {
        s.model_arrived = true;
        release_trade_offer_model();
        if (selected()) {
            // Reads the selection as it stands now, not as it was when the flight began.
            const TervTipus& o = trade_market.offers[s.selected_slot];
            load_trade_offer_model(o.tAlap, o.tEredetiTulaj);
        }
    }
}

struct HullModel {
    std::string name, models, textures;
    float scale;
};

// Maps a hull number to file, folders and scale; an empty name means there is no model. Hulls 5 to
// 11 share the battle models in pairs, 5 and 6 the first up to 11 the fourth: hull 9 of maker 3
// gives cirk30.xvb. A maker outside 1 to 8 uses the files of maker 1.
HullModel trade_hull_model(int hull, int maker)
{
    static const char* const names[15] = {"",   "vad1.xvb", "vad2.xvb", "vad4.xvb", "vad3.xvb", "", "", "", "",
                                          "",   "",         "",         "fenkt.xvb", "kolonizalo.xvb", "terra2.xvb"};
    static const char* const battle[4] = {"romb", "freg", "cirk", "flag"};
    const int row = maker >= 1 && maker <= 8 ? maker : 1;
    auto battle_model = [&](int entry) {
        return HullModel{std::string(battle[entry]) + std::to_string(row) + "0.xvb", "vector/spacewar/",
                         "textures/spacewar/", 1};
    };
    if (hull >= 0 && hull <= 4) return {names[hull], "vector/talalmanyok/", "textures/talalmanyok/", 1};
    if (hull >= 5 && hull <= 11) return battle_model((hull - 5) / 2);
    if (hull >= 12 && hull <= 14) return {names[hull], "vector/design/alapok/", "textures/spacewar/", 2};
    if (hull >= 15 && hull <= 24)
        return {std::string(invention_model_name(HullClass[hull].unit_type)), "vector/talalmanyok/",
                "textures/talalmanyok/", hull == 19 ? 0.5f : 1};
    if (hull == 25) return battle_model(0);
    return {"", "", "", 1};
}

} // namespace

void load_trade_offer_model(int hull, int maker)
{
    TradeScreenState& s = trade_screen;
    // Releasing first clears model_loaded and model_slot, so if a return below leaves without a
    // model, shown_offer yields null and no details are drawn.
    release_trade_offer_model();
    const HullModel m = trade_hull_model(hull, maker);
    // Without the screen's scene there is nowhere to show it.
    if (m.name.empty() || !s.scene_box.set()) return;
    const std::string models = set_model_folder(m.models.c_str());
    const std::string textures = set_texture_folder(m.textures.c_str());
    ModelNode* node = load_model_by_name(m.name.c_str(), 0);
    // The folder setters return the former folder. Both are put back before the null test, so a
    // failed load does not leave later loads looking in the wrong place.
    set_model_folder(models.c_str());
    set_texture_folder(textures.c_str());
    if (!node) return;
    add_model_sized(node, scene_layer, 0.08f * m.scale, s.model_box);
    set_box_relative(s.model_box, 0);
    set_box_position(s.model_box, s.area_offset - 190, 105, -650);
    set_box_rotation(s.model_box, 1.57075f, 0.785375f, 0);
    s.model_loaded = s.model_just_loaded = true;
    // Takes the slot from the selection, so the caller must have set selected_slot to the offer
    // whose hull it passes.
    s.model_slot = s.selected_slot;
}

// Can be called with no model loaded, as the load, the exchange and the leaving do without
// checking.
void release_trade_offer_model()
{
    TradeScreenState& s = trade_screen;
    if (s.model_box.set()) remove_box(s.model_box);
    s.model_box = {};
    s.model_loaded = false;
    s.model_slot = -1;
}

void load_trade_scene()
{
    TradeScreenState& s = trade_screen;
    start_screen_scene();
    const std::string models = set_model_folder("vector/trade/");
    const std::string textures = set_texture_folder("textures/trade/");
    s.scene_box = s.background_box = {};
    if (ModelNode* m = load_model_by_name("tozs1bck.xvb", 0)) {
        add_model_sized(m, scene_layer, 1.15f, s.scene_box);
        // Placed in view space, as the screen's panels are.
        set_box_relative(s.scene_box, 0);
        set_box_position(s.scene_box, 0, 15, -650);
        // The background is a part of the scene model, so its handle is valid just when that model
        // was loaded.
        get_sub_handle(s.scene_box, s.background_box, 0);
    }
    s.slide = s.animate ? 0.0f : 50.0f;
    add_directional_light(rgb(128, 128, 128), Vector3{0, 0, -10}, scene_layer_handle, s.lights[0]);
    const uint32_t colours[2] = {rgb(0, 93, 127), rgb(127, 78, 0)};
    for (int i = 0; i < 2; ++i) {
        s.light_boxes[i] = {};
        add_empty_box(scene_layer, s.light_boxes[i]);
        set_box_relative(s.light_boxes[i], 0);
        set_box_position(s.light_boxes[i], 200, 0, -650);
        add_point_light(colours[i], s.light_boxes[i], s.lights[1 + i]);
    }
    set_model_folder(models.c_str());
    set_texture_folder(textures.c_str());
    build_screen_layers(s.layer_boxes, draw_trade_offer_panel, draw_trade_port_panel);
    // No departure is pending on a new scene, so the first frames do not try to exchange a model.
    s.model_arrived = true;
}

void release_trade_scene()
{
    TradeScreenState& s = trade_screen;
    for (LightHandle& light : s.lights) {
        // A light's container may already be gone, so it is removed only while the container
        // lives; the handle is cleared either way.
        if (light.xvbp && container_alive(light.xvbp)) remove_light(light);
        light = {};
    }
    release_screen_layers();
    remove_top_bar();
}

void draw_exchange_screen()
{
    TradeScreenState& s = trade_screen;
    // The chosen planet can change owner or stop taking purchases while the screen is open. The
    // range is tested before the table is read, and a lost destination also turns the buy button
    // off.
    if (s.destination > 0 && (s.destination > HanyBolygo || Bolygok[s.destination].pTulaj != EN ||
                              !planet_takes_purchases(s.destination)))
        s.destination = -1;
    if (s.open && !s.closing) {
        clamp_trade_list_scroll();
        draw_trade_scroll_bar(303, 63, s.rows[0], s.first_row[0], TRADE_VISIBLE_ROWS, 86);
        draw_trade_scroll_bar(323, 63, s.rows[1], s.first_row[1], TRADE_VISIBLE_ROWS, 86);
        if (selected()) {
            for (int dx : {15, 65}) draw_panel_box(float(137 + dx), 215, 40, 15, 11, 13, 13, 127, 11, 13, 13, 97, 0, 1, 1, 0, 0);
            if (trade_buy_possible()) draw_panel_box(252, 215, 40, 15, 11, 13, 13, 127, 11, 13, 13, 97, 0, 1, 1, 0, 0);
        }
        draw_panel_box(347, 215, 55, 15, 11, 13, 13, 127, 11, 13, 13, 97, 0, 1, 1, 0, 0);
    }
    if (s.area_offset == 0) {
        const float k = s.slide / 50;
        // The panel grows from its middle line: at half slide it is 84.5 high from about y 330, at
        // full slide 169 high from 295.
        draw_panel_box(262, (1 - k) * 139 / 2 + 295, 358, k * 169, 33, 41, 40, int(255 - 128 * k), 33, 41, 40,
                       int(255 - 228 * k), 0, 1, 1, 0, 0);
    }
    draw_trade_screen();
}
