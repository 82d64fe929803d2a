// The cascading lists from which the diplomacy screen composes its messages: their table, layout,
// hit test and the builders that fill them from the relation, the contact and the game state.
#pragma once
#include <cstdint>

constexpr int OFFER_MENUS = 66;
constexpr int OFFER_MENU_ITEMS = 110;
constexpr int OFFER_MENU_ROWS = 37; // per column
constexpr int OFFER_MENU_TEXT = 52;

struct OfferMenuItem {
    char text[OFFER_MENU_TEXT];
    int value;
    int submenu; // list this entry opens, -1 none
    uint8_t disabled;
};

struct OfferMenu {
    OfferMenuItem items[OFFER_MENU_ITEMS];
    int count; // 0 or -1: none
    int hovered_colour, normal_colour;
    int font_size; // 1..4
    int x, y;
    int hovered, chosen; // -1 none
    int row_gap;
    int open;
};

extern OfferMenu offer_menus[OFFER_MENUS];
// The screen's relation state to show instead of the real one, -1 none.
extern int& viszony_overrider_1; // the console's "vo1"

// The value lists 1 and 21 give their map entry.
constexpr int OFFER_MAPS_VALUE = 300;

struct OfferMenuLayout {
    int cols, rows, width; // rows per column; width of one column
};
OfferMenuLayout offer_menu_layout(const OfferMenu& m);
int offer_menu_line_height(const OfferMenu& m);
// Pulls the list up so its bottom stays 31 units above the screen's bottom edge.
void clamp_offer_menu(OfferMenu& m);
// Top-left corner of entry i.
void offer_entry_position(const OfferMenu& m, int i, int& x, int& y);
void place_offer_menu(int child, int parent);
// The cursor (x, y) lies on one of the list's rows.
bool is_over_offer_menu(int list, int x, int y);
// The entry is shown greyed: it leads to an empty list, or is a disabled special.
bool offer_entry_greyed(int list, int i);
int close_offer_submenus(int list);

int contact_empire(int contact);
// Starts a visit of the screen: the full-list warning is logged again once.
void begin_offer_menu_visit();
// Times a builder met a full list this visit (logged on the first).
extern int offer_menu_overflows;

void setup_offer_menus();
void build_offer_menus();
void setup_exchange_menus();
void build_asked_menus();
void build_specials_menu();

struct DiplomacyChoice;
// The value of the list's chosen entry, -1 when none is chosen.
int offer_chosen_value(int list);
// Kind and value of the deal item taken from the list released on in the give cascade (lists
// 2, 3, 4, 5-16, 60, and 62/65 or 52 under list 1's war and peace values) or in the asked one
// (22, 23, 24, 25-36, 61, and 51 or 52 under list 21's); false for any other list. A money
// entry outside the six amounts keeps the amount in `value`.
bool offer_given_item(int list, bool exchange, int& kind, int& value);
bool offer_asked_item(int list, int& kind, int& value);
// What the lists hold for the sending table: the chosen proposal, provocation, their targets,
// the special, and the items of the lists released on (-1: none).
DiplomacyChoice compose_diplomacy_choice(int give_list, int ask_list, bool exchange, const DiplomacyChoice& before);

// ---- offer_menu_draw.cpp: drawing the lists and following a cascade ----

// 1 while the screen's input pass works out hovers and draws frames, 2 while its render step
// writes the texts of the lists the pass drew.
extern int offer_menu_phase;
constexpr int OFFER_MENU_REGISTERED = 128;
extern int offer_menu_registered[OFFER_MENU_REGISTERED];
extern int offer_menu_registered_count;
// The sub-list of the hovered entry of the list the cascade opened last.
extern int offer_cascade_second;
// A new input pass: phase 1, nothing registered.
void begin_offer_menu_pass();
// Phase 1: the hovered entry, the frame, the list registered; phase 2: its texts.
void draw_offer_menu(int list);
// Phase 2 over the lists registered by the last pass, in their order.
void draw_registered_offer_menus();
// While `child` is open: it is drawn at the row of the parent's hovered entry and the list its
// own hovered entry opens next to it; the screen's `chosen_submenu` names that list when one of
// its entries is hovered.
void follow_offer_cascade(int parent, int child);
