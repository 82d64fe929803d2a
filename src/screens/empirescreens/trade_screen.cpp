// Screen 8: entering and leaving, zones, clicks, keys and the 10 ms animation step.
#include "empirescreens/trade_screen.h"

#include "empirescreens/screen_common.h"

#include "audio/sound.h"
#include "display/blend.h"
#include "display/grafika.h"
#include "empire/trade.h"
#include "gamestate/empires.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "info/tutorial.h"
#include "platform/events.h"
#include "base/file.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/switches.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Turns clicks, keys and market news into one shared state, trade_screen, which the drawing code
// reads. A selection passes through apply_trade_window_rule, which settles the row, then
// take_trade_offer, which finds its market slot and price, then refresh_trade_offer_model, which
// exchanges the model. A purchase goes out through send_market_purchase, and trade_offer_bought or
// trade_offer_withdrawn corrects the selection afterwards. Entering resets the state before it
// loads the scene, animate_exchange_screen moves the slides step by step, and leaving runs the
// opening slide back before the scene is released. register_trade_screen must have run for the
// screen and the market hooks to reach this code.
TradeScreenState trade_screen;

namespace {

// Entry 0 is played when the screen slides open, entry 1 when it slides shut.
SoundCue trade_cues[2] = {};

// True on the step in which the button goes down, not while it stays down; cases that must repeat
// while held test mouse_button_down itself.
bool pressed() { return mouse_button_down && mouse_buttons_changed; }
bool released() { return !mouse_button_down && mouse_buttons_changed; }

// Coming back from one of these screens skips the opening slide, and going to one keeps a drawn
// backdrop instead of playing the closing slide.
bool returns_over(int screen) { return screen == SCREEN_HELP || screen == SCREEN_MESSAGES || screen == SCREEN_OPTIONS; }

void set_up_trade_screen()
{
    mouse_zone_count = TRADE_ZONE_COUNT;
    clear_mouse_zones(1, TRADE_ZONE_COUNT);
    struct Zone {
        int n, x, y, w, h, tip, kind;
    };
    // The row zones are 88 high, eight rows of 11, and start at y 63, the same figures
    // select_row_at_mouse and the list drawing use. The model zone's x of 200 is a base value that
    // draw_trade_panel shifts along with the model.
    static const Zone zones[] = {
        {TRADE_ZONE_LESS, 152, 215, 40, 15, 1, 0},    {TRADE_ZONE_MORE, 202, 215, 40, 15, 2, 0},
        {TRADE_ZONE_PORT, 347, 215, 55, 15, 3, 0},    {TRADE_ZONE_BUY, 252, 215, 40, 15, 4, 1},
        {TRADE_ZONE_SCROLL1, 300, 63, 18, 86, 5, 0},  {TRADE_ZONE_SCROLL2, 323, 63, 18, 86, 5, 0},
        {TRADE_ZONE_ROWS1, 105, 63, 187, 88, 6, 0},   {TRADE_ZONE_ROWS2, 347, 63, 187, 88, 7, 0},
        {TRADE_ZONE_MODEL, 200, 300, 240, 170, 8, 0},
    };
    for (const Zone& z : zones)
        define_mouse_zone(z.n, 0, z.x, z.y, z.w, z.h, zone_tooltip_text(8, 1, z.tip).c_str(), z.kind, 1);
}

void enter_trade_screen()
{
    TradeScreenState& s = trade_screen;
    const int previous = previous_screen;
    // The reset wipes selection, count and destination, so nothing chosen on an earlier visit
    // survives.
    s = TradeScreenState{};
    s.previous = previous;
    // Offset and target start equal, so the model area stands in its place at once instead of
    // sliding there after entry.
    s.area_offset = s.area_target = trade_purchases_waiting() ? 0.0f : 185.0f;
    static const char* const cue_files[2] = {"screens/trade/screen19.wav", "screens/trade/scrn19ki.wav"};
    set_up_screen_cues(trade_cues, cue_files, 2);
    // The screen draws no sprites of its own: none of the screen before stays current.
    current_sprite_table = nullptr;
    int ports[1];
    // Room for one planet is enough here, since the question is just whether there is a trade port
    // at all; without one a ticker line is pushed.
    if (list_trade_port_planets(ports, 1) == 0) push_ticker_line(0, 2);
    // Must be settled before load_trade_scene, which starts the slide at 0 when animating and at
    // 50 when not.
    s.animate = screen_transitions_enabled && !returns_over(previous);
    s.open = !s.animate;
    screen_transition_active = s.animate;
    load_trade_scene();
    disable_mouse_zones(20, 23);
    disable_mouse_zones(29, 32);
    if (s.animate) play_sound_cue(trade_cues[0], false);
}

void leave_trade_screen()
{
    TradeScreenState& s = trade_screen;
    const int next = current_screen;
    screen_transition_active = 1;
    s.parts_popup = false;
    disable_mouse_zones(20, 23);
    disable_mouse_zones(29, 32);
    // Set again because a return from the help, messages or options screen entered with animate
    // false, and the closing slide moves just while animate is true.
    s.animate = screen_transitions_enabled;
    // Released before the backdrop or the closing frames are drawn, so the offer model appears in
    // neither.
    release_trade_offer_model();
    if (returns_over(next)) {
        // The backdrop of the next screen, without the top bar: that screen draws its own.
        top_bar_snapshot = 1;
        draw_exchange_screen();
        create_work_surface(2);
        top_bar_snapshot = 0;
    } else if (screen_transitions_enabled) {
        s.closing = true;
        play_sound_cue(trade_cues[1], false);
        // Until the slide is back at 0 and one more frame was drawn.
        static int extra = 0;
        // The static keeps its value between visits, so without this reset a second leave would
        // end without its extra frame. The counter moves only once slide is at 0: the first such
        // test yields false, the next true.
        extra = 0;
        draw_closing_frames(SCREEN_TRADE, [] { return trade_screen.slide <= 0 && extra++ >= 1; });
    }
    release_trade_scene();
    release_screen_cues(trade_cues, 2);
    s.open = false;
    s.closing = false;
    screen_transition_active = 0;
}

// Keeps the count between 0 and the offered quantity. With 5 offered, a step up from 5 stays at 5.
void move_count(int step)
{
    TradeScreenState& s = trade_screen;
    s.count = std::clamp(s.count + step, 0, std::max(s.offered, 0));
}

// Maps the mouse to a 13 pixel row of the pop-up. With popup_y at 100, mouse_y 130 gives 30 / 13 =
// 2, the third planet. Outside the list popup_row becomes -1, but hovered_planet keeps its last
// value, and that is what a release takes as destination.
void choose_destination_row()
{
    TradeScreenState& s = trade_screen;
    int planets[64];
    int n = list_trade_port_planets(planets, 64);
    s.popup_row = -1;
    if (mouse_x < s.popup_x || mouse_x > s.popup_x + 132) return;
    // The test for a mouse above the list is needed because integer division rounds toward zero:
    // -5 / 13 would count as row 0.
    int row = mouse_y >= s.popup_y ? (mouse_y - s.popup_y) / 13 : -1;
    if (row >= 0 && row < n) {
        s.popup_row = row;
        s.hovered_planet = planets[row];
    }
}

// Opens the list to the right of the mouse, centred on it vertically, with room for one line even
// when there are no ports. A box that would cross the right edge is set to x 504; one that would
// cross the bottom is moved up to end near it.
void open_destination_popup()
{
    TradeScreenState& s = trade_screen;
    int planets[64];
    int n = std::max(1, list_trade_port_planets(planets, 64));
    s.popup_x = std::max(mouse_x + 12, 6);
    s.popup_y = std::max(mouse_y - n * 13 / 2, 2);
    if (s.popup_x + 22 * 6 + 4 > 640) s.popup_x = 636 - 132;
    if (s.popup_y + 13 * n + 2 > 480) s.popup_y = 478 - 13 * n;
    s.port_popup = true;
}

void select_row_at_mouse(int list)
{
    TradeScreenState& s = trade_screen;
    if (trade_list_rows(list) == 0) return;
    s.selected_list = list;
    // Adds the line under the mouse to the window's first row: first row 5 and mouse_y 90 give 5 +
    // 27 / 11 = 7. A click below the last offer gives a row past the end, which
    // apply_trade_window_rule pulls back to the last one.
    s.selected_row = s.first_row[list] + std::max(mouse_y - 63, 0) / 11;
    apply_trade_window_rule();
    take_trade_offer();
}

// Accepts a row outside the list, such as -1 or TRADE_NO_ROW + 1, since the window rule clamps it
// before take_trade_offer looks up the slot. The model is refreshed last because it loads from the
// new slot.
void move_selection(int list, int row)
{
    TradeScreenState& s = trade_screen;
    s.selected_list = list;
    s.selected_row = row;
    apply_trade_window_rule();
    take_trade_offer();
    refresh_trade_offer_model();
}

} // namespace

int trade_list_rows(int list)
{
    int n = 0;
    for (int i = 0; i < trade_market.count && i < MARKET_SLOTS; ++i) n += trade_market.offers[i].tTipus == list + 1;
    return n;
}

// Walks the market slots and counts row down on matching offers alone, as && skips the decrement
// for the others. With types 1, 2, 1, row 1 of list 0 is slot 2.
int trade_offer_slot(int list, int row)
{
    if (row < 0) return -1;
    for (int i = 0; i < trade_market.count && i < MARKET_SLOTS; ++i)
        if (trade_market.offers[i].tTipus == list + 1 && row-- == 0) return i;
    return -1;
}

void take_trade_offer()
{
    // Reads selected_list and selected_row, so both must be settled first. The count drops to 0
    // even if the same offer is taken again.
    TradeScreenState& s = trade_screen;
    s.count = 0;
    s.selected_slot = trade_offer_slot(s.selected_list, s.selected_row);
    if (s.selected_slot < 0) {
        s.selected_row = TRADE_NO_ROW;
        s.offered = s.unit_price = 0;
        return;
    }
    const TervTipus& o = trade_market.offers[s.selected_slot];
    s.offered = o.tKamuDarab;
    // A fighter is priced at a fifth in whole numbers, so 1234 is shown as 246.
    s.unit_price = o.tVadasz ? o.tAr / 5 : o.tAr;
}

// Shifts the window by one row per call at the utmost. A row below it is pulled to the window's
// last line: with 20 rows, first 0 and row 50000, first becomes 1 and row 8. With 5 rows the
// clamps then give first 0 and row 4.
void apply_trade_window_rule()
{
    TradeScreenState& s = trade_screen;
    const int list = s.selected_list;
    const int rows = s.rows[list] = trade_list_rows(list);
    int& first = s.first_row[list];
    int& row = s.selected_row;
    if (row < first)
        first -= 1;
    else if (row > first + TRADE_VISIBLE_ROWS - 1) {
        first += 1;
        row = first + TRADE_VISIBLE_ROWS - 1;
    }
    first = std::max(std::min(first, rows - TRADE_VISIBLE_ROWS), 0);
    row = std::max(std::min(row, rows - 1), 0);
    // Comes after the clamps, which turn the row of an empty list into 0, a row that does not
    // exist.
    if (rows == 0) row = TRADE_NO_ROW;
}

void clamp_trade_list_scroll()
{
    TradeScreenState& s = trade_screen;
    for (int list = 0; list < 2; ++list) {
        s.rows[list] = trade_list_rows(list);
        // With 20 rows and first 15, 20 < 23 moves the window up to 7. A list of fewer than eight
        // rows ends at 0.
        if (s.rows[list] < s.first_row[list] + TRADE_VISIBLE_ROWS)
            s.first_row[list] = std::max(s.first_row[list] - TRADE_VISIBLE_ROWS, 0);
    }
}

// The count is widened before multiplying, so a large total does not overflow int.
int64_t trade_shown_total() { return static_cast<int64_t>(trade_screen.count) * trade_screen.unit_price; }

int64_t trade_charged_total()
{
    const TervTipus* o = market_design_record(trade_screen.selected_slot);
    return o ? market_price(*o, trade_screen.count) : 0;
}

bool trade_buy_possible()
{
    const TradeScreenState& s = trade_screen;
    // The slot is tested before the charge is worked out for it, and the money is compared with
    // the charged total, not the shown one.
    return s.selected_slot >= 0 && s.selected_row != TRADE_NO_ROW && s.destination > 0 && s.count > 0 &&
           available_money(EN, 0) >= static_cast<double>(trade_charged_total());
}

bool trade_purchases_waiting() { return EN >= 1 && EN <= MAX_EMPIRES && purchase_counts[EN] > 0; }

int list_trade_port_planets(int* planets, int room)
{
    int n = 0;
    // Counts on past the given room but writes no further, then returns the smaller number, so
    // callers can index the array by the result.
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (Bolygok[p].pTulaj == EN && planet_takes_purchases(p)) {
            if (n < room) planets[n] = p;
            ++n;
        }
    return std::min(n, room);
}

void buy_trade_offer()
{
    TradeScreenState& s = trade_screen;
    // Tested again here although draw_trade_panel enables the button by the same rule, as the
    // state may have changed since the zones were last updated.
    if (!trade_buy_possible()) return;
    play_cue(2);
    send_market_purchase(s.destination, s.selected_slot, s.count);
    if (trade_market.offers[s.selected_slot].tAlapTalalmany == 5) signal_tutorial_event(39);
}

void trade_offer_bought(int slot)
{
    TradeScreenState& s = trade_screen;
    // An offer with units left keeps its selection with quantity and price read afresh; a used up
    // one, tTipus 0, clears it and sends the model away. The count to buy returns to 0 whichever
    // slot was bought.
    if (slot == s.selected_slot) {
        const TervTipus& o = trade_market.offers[slot];
        if (o.tTipus > 0) {
            s.offered = o.tKamuDarab;
            s.unit_price = o.tVadasz ? o.tAr / 5 : o.tAr;
        } else {
            s.selected_row = TRADE_NO_ROW;
            s.selected_slot = -1;
            s.offered = 0;
            refresh_trade_offer_model();
        }
    }
    s.count = 0;
}

void trade_offer_withdrawn(int slot)
{
    TradeScreenState& s = trade_screen;
    if (slot != s.selected_slot) return;
    s.selected_row = TRADE_NO_ROW;
    s.selected_slot = -1;
    s.offered = s.count = 0;
}

// Starts the exchange of the model. A loaded one is first sent flying, and draw_trade_screen loads
// the next when it is gone; with none loaded the new one is loaded at once. Several selections
// during one flight therefore load just the last.
void refresh_trade_offer_model()
{
    TradeScreenState& s = trade_screen;
    const bool selected = s.selected_row != TRADE_NO_ROW;
    if (s.requested_row == -1 && !selected) return;
    const int row = selected ? s.selected_row : -1;
    // The mouse calls this repeatedly while held on a row; without this test the flight would be
    // started again for the same offer.
    if (row == s.requested_row && s.selected_list == s.requested_list) return;
    if (s.model_loaded) {
        s.model_arrived = false;
        s.fly_target = TRADE_FLY_AWAY;
        s.side = trade_purchases_waiting() ? -200.0f : 300.0f;
    } else if (selected) {
        const TervTipus& o = trade_market.offers[s.selected_slot];
        load_trade_offer_model(o.tAlap, o.tEredetiTulaj);
    }
    s.requested_row = row;
    s.requested_list = s.selected_list;
}

void handle_trade_screen_key(int code, int, bool down)
{
    TradeScreenState& s = trade_screen;
    if (!down || current_screen != SCREEN_TRADE) return;
    switch (code) {
    case platform::VK_LEFT:
        if (s.selected_list == 1 && trade_list_rows(0) > 0) move_selection(0, s.selected_row);
        break;
    case platform::VK_RIGHT:
        if (s.selected_list == 0 && trade_list_rows(1) > 0) move_selection(1, s.selected_row);
        break;
    case platform::VK_UP:
        if (trade_list_rows(s.selected_list) > 0) move_selection(s.selected_list, s.selected_row - 1);
        break;
    case platform::VK_DOWN:
        if (trade_list_rows(s.selected_list) > 0) move_selection(s.selected_list, s.selected_row + 1);
        break;
    case platform::VK_ADD:
        if (s.selected_row != TRADE_NO_ROW) move_count(1);
        break;
    case platform::VK_SUBTRACT:
        if (s.selected_row != TRADE_NO_ROW) move_count(-1);
        break;
    default: break;
    }
}

void draw_trade_panel()
{
    TradeScreenState& s = trade_screen;
    // The same curve place_trade_offer_model uses, so the click zone travels with the model. At
    // rest with area_offset 185 the zone begins at x 385.
    const int x = static_cast<int>((1 - std::cos(s.fly)) * s.side + s.area_offset);
    move_mouse_zone(TRADE_ZONE_MODEL, x + 200, 300, 240, 170);
    disable_mouse_zones(1, 24);
    disable_mouse_zones(29, 32);
    enable_mouse_zone(TRADE_ZONE_PORT);
    enable_mouse_zones(TRADE_ZONE_SCROLL1, TRADE_ZONE_ROWS2);
    const bool selected = s.selected_row != TRADE_NO_ROW;
    for (int z : {TRADE_ZONE_LESS, TRADE_ZONE_MORE, TRADE_ZONE_MODEL}) set_mouse_zone_enabled(z, selected);
    set_mouse_zone_enabled(TRADE_ZONE_BUY, trade_buy_possible());
    // Must come last, since it overrides the zones enabled above while the screen is opening or
    // closing.
    if (!s.open || s.closing) disable_mouse_zones(1, TRADE_ZONE_COUNT);
}

void run_trade_screen()
{
    TradeScreenState& s = trade_screen;
    const int z = clicked_local_zone;
    if (released()) s.parts_popup = false;
    switch (z) {
    case TRADE_ZONE_LESS:
    case TRADE_ZONE_MORE: {
        if (pressed()) play_cue(0);
        const int step = z == TRADE_ZONE_MORE ? 1 : -1;
        // The right button steps the count on each run while held, the left one once per press.
        if (mouse_right_down || (pressed() && mouse_left_down)) move_count(step);
        break;
    }
    case TRADE_ZONE_PORT:
        if (pressed()) {
            play_cue(0);
            open_destination_popup();
            // keep_zone is held from press to release, the span in which the pop-up needs this
            // case to run while the mouse moves off the button.
            keep_zone = 1;
        }
        if (mouse_button_down && s.port_popup) choose_destination_row();
        if (released() && s.port_popup) {
            // A release outside the list takes the planet last hovered since entering, or -1 if
            // there was none.
            s.destination = s.hovered_planet;
            s.delivery_days = market_delivery_days;
            s.port_popup = false;
            keep_zone = 0;
        }
        break;
    case TRADE_ZONE_BUY:
        if (pressed()) buy_trade_offer();
        break;
    case TRADE_ZONE_SCROLL1:
    case TRADE_ZONE_SCROLL2:
        if (mouse_button_down) {
            const int list = z - TRADE_ZONE_SCROLL1;
            const int rows = trade_list_rows(list);
            // Centres the window on the mouse: with 40 rows and mouse_y 106, 43 / 86.0 * 40 - 4
            // gives 16, so rows 16 to 23 are shown.
            int first = static_cast<int>((mouse_y - 63) / 86.0 * rows - 4);
            first = std::max(first, 0);
            if (rows < first + TRADE_VISIBLE_ROWS) first = rows - TRADE_VISIBLE_ROWS;
            s.first_row[list] = std::max(first, 0);
        }
        break;
    case TRADE_ZONE_ROWS1:
    case TRADE_ZONE_ROWS2:
        if (pressed() && trade_list_rows(z - TRADE_ZONE_ROWS1) > 0) play_cue(0);
        if (mouse_button_down) select_row_at_mouse(z - TRADE_ZONE_ROWS1);
        break;
    case TRADE_ZONE_MODEL:
        if (pressed()) {
            s.parts_popup = true;
            s.parts_x = mouse_x;
            s.parts_y = mouse_y;
        }
        break;
    default: break;
    }
    if ((z == TRADE_ZONE_ROWS1 || z == TRADE_ZONE_ROWS2) && mouse_button_down && !released())
        refresh_trade_offer_model();
}

void animate_exchange_screen()
{
    if (ticker.count > 0) ticker.scroll += 0.8f;
    if (current_screen != SCREEN_TRADE) return;
    TradeScreenState& s = trade_screen;
    // The clamp makes the offset land on exactly 0, which the drawing of the purchase panel tests
    // with ==. The way from 185 takes 52 steps.
    s.area_target = trade_purchases_waiting() ? 0.0f : 185.0f;
    if (s.area_offset < s.area_target)
        s.area_offset = std::min(s.area_offset + 3.6f, s.area_target);
    else
        s.area_offset = std::max(s.area_offset - 3.6f, s.area_target);
    s.light_angle += 0.0006f;
    if (s.animate) {
        // Waits for the first drawn frame, so time spent loading does not eat into the slide.
        // Opening takes 138 steps, closing 84.
        if (!s.closing && s.first_frame && !s.open) s.slide = std::min(s.slide + 0.36363636f, 50.0f);
        if (s.closing) s.slide = std::max(s.slide - 0.6f, 0.0f);
    }
    if (s.fly < s.fly_target)
        s.fly = std::min(s.fly + 0.05f, s.fly_target);
    else
        s.fly = std::max(s.fly - 0.05f, s.fly_target);
    // The selection follows its offer when the market moves it to another row.
    if (s.selected_row != TRADE_NO_ROW && s.selected_slot >= 0 && s.selected_slot < MARKET_SLOTS) {
        const int now = trade_offer_slot(s.selected_list, s.selected_row);
        const int kind = trade_market.offers[s.selected_slot].tTipus;
        // When slots 0, 1 and 2 hold ships, slot 2 is row 2; once slot 0 is emptied it becomes row
        // 1. Setting requested_row as well keeps refresh_trade_offer_model from sending off a
        // model that is still the right one.
        if (now != s.selected_slot && (kind == 1 || kind == 2)) {
            s.selected_list = kind - 1;
            int row = 0;
            for (int i = 0; i < s.selected_slot; ++i) row += trade_market.offers[i].tTipus == kind;
            s.selected_row = row;
            s.requested_row = row;
            s.requested_list = s.selected_list;
        }
    }
    for (int list = 0; list < 2; ++list)
        s.first_row[list] = std::max(std::min(s.first_row[list], trade_list_rows(list) - TRADE_VISIBLE_ROWS), 0);
}

void register_trade_screen()
{
    trade_screen_hooks.offer_bought = trade_offer_bought;
    trade_screen_hooks.offer_withdrawn = trade_offer_withdrawn;
    // With open false draw_trade_panel disables the zones, until draw_trade_screen finds the slide
    // at 50 and opens the screen again.
    trade_screen_hooks.market_reset = [] { trade_screen.open = false; };
    register_screen(SCREEN_TRADE, {.enter_load = enter_trade_screen,
                                   .enter_zones = set_up_trade_screen,
                                   .enter_update = draw_trade_panel,
                                   .run = run_trade_screen,
                                   .leave = leave_trade_screen,
                                   .render = draw_exchange_screen,
                                   .key = handle_trade_screen_key});
}
