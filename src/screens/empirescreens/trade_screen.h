// Screen 8, the trade screen: the design market's offers in two lists, the selected offer as a
// turning model, the purchase panel, the purchases on their way and the ticker. Only the buy
// button changes the game (command 81); everything here is this machine's view.
#pragma once
#include "engine3d/scene.h"

#include <cstdint>

constexpr int TRADE_NO_ROW = 50000;
constexpr int TRADE_VISIBLE_ROWS = 8;
constexpr float TRADE_FLY_AWAY = 1.57075f;

// Screen zones.
enum TradeZone {
    TRADE_ZONE_LESS = 25,
    TRADE_ZONE_MORE = 26,
    TRADE_ZONE_PORT = 27,
    TRADE_ZONE_BUY = 28,
    TRADE_ZONE_SCROLL1 = 33,
    TRADE_ZONE_SCROLL2 = 34,
    TRADE_ZONE_ROWS1 = 35,
    TRADE_ZONE_ROWS2 = 36,
    TRADE_ZONE_MODEL = 37,
    TRADE_ZONE_COUNT = 37
};

struct TradeScreenState {
    int selected_list = 0; // 0 ships, 1 ground units
    int selected_row = TRADE_NO_ROW;
    int selected_slot = -1; // market slot of the selected offer
    int offered = 0;        // its quantity as shown
    int unit_price = 0;     // its unit price as shown (a fighter's fifth)
    int count = 0;          // units to buy
    int destination = -1;
    int hovered_planet = -1; // last planet hovered in the destination pop-up since entering
    int delivery_days = 0;
    int first_row[2] = {0, 0};
    int rows[2] = {0, 0};
    bool port_popup = false;
    int popup_x = 0, popup_y = 0, popup_row = -1;
    bool parts_popup = false;
    int parts_x = 0, parts_y = 0;
    // The offer model.
    bool model_loaded = false, model_arrived = false, model_just_loaded = false;
    int model_slot = -1;
    int requested_row = -1, requested_list = -1;
    float fly = 0, fly_target = 0, side = 300, transparency = 0;
    float model_spin = 0;
    // The model area slides right while nothing is on its way.
    float area_offset = 185, area_target = 185;
    float slide = 0;
    bool animate = false, open = false, closing = false, first_frame = false;
    float light_angle = 0;
    float idle = 0;
    int previous = 0;
    BoxHandle scene_box, background_box, model_box, layer_boxes[3], light_boxes[2];
    LightHandle lights[3]; // the directional light, the two circling point lights
};
extern TradeScreenState trade_screen;

void register_trade_screen();

// ---- trade_screen.cpp: lists, selection and input ----

// Offers of list 0 (ships, tTipus 1) or 1 (ground units, tTipus 2), in slot order.
int trade_list_rows(int list);
// Market slot of row `row` of the list; -1 none.
int trade_offer_slot(int list, int row);
// The selection's slot, quantity and price taken afresh; the count to buy back to 0.
void take_trade_offer();
// Keeps the selected row in the window of eight and within the list.
void apply_trade_window_rule();
// A list that shrank under its window moves the window up by eight.
void clamp_trade_list_scroll();
// The total of the count at the shown unit price, and what the purchase charges.
int64_t trade_shown_total();
int64_t trade_charged_total();
bool trade_buy_possible();
// Whether the local empire has purchases on their way.
bool trade_purchases_waiting();
// The trade-port planets of the local empire, in planet order; returns their number.
int list_trade_port_planets(int* planets, int room);
// The buy button: command 81 of the selection.
void buy_trade_offer();
void handle_trade_screen_key(int code, int character, bool down);
void run_trade_screen();
void animate_exchange_screen();
// The market's news of the local empire's purchase and of a withdrawn offer.
void trade_offer_bought(int slot);
void trade_offer_withdrawn(int slot);
void refresh_trade_offer_model();

// ---- trade_screen_draw.cpp: the scene and the panels ----

void load_trade_scene();
void release_trade_scene();
void load_trade_offer_model(int hull_class, int maker);
void release_trade_offer_model();
void draw_exchange_screen();
void draw_trade_panel();
