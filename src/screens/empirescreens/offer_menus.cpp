/*
 * Holds the offer lists of the diplomacy screen, fills them from the game state, lays them out and
 * turns the chosen entries into a message choice. The setup functions set style and fixed entries;
 * the build functions then refill the lists for the selected contact and place each beside its
 * parent, whose entries must already be there. Lists are addressed by number, and an entry's
 * submenu names the list it opens. At the end compose_diplomacy_choice reads the chosen entries
 * back, with the list number telling what kind of item was picked.
 */
#include "empirescreens/offer_menus.h"

#include "base/switches.h"

#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empirescreens/diplomacy_send.h"
#include "empirescreens/diplomacy_texts.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/vocab.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

OfferMenu offer_menus[OFFER_MENUS];
// Any value other than -1 replaces the real relation when lists 41 and 19 are built.
int& viszony_overrider_1 = debug_switches.diplomacy_value1;
int offer_menu_overflows = 0;

namespace {

// Pixel sizes by font size. The index is clamped to 1..4, so element 0 is not read.
constexpr int GLYPH_WIDTH[5] = {6, 6, 6, 8, 12};
constexpr int LINE_HEIGHT[5] = {5, 5, 7, 10, 12};
constexpr int DEFAULT_X = 25, DEFAULT_Y = 371;
constexpr int SCREEN_HEIGHT = 480;
constexpr int AMOUNT_TEXTS_COUNT = 6;
// Entry i must show the same sum as AMOUNTS[i] in diplomacy_texts.cpp, because the chosen index
// alone decides the amount sent.
const char* const AMOUNT_TEXTS[AMOUNT_TEXTS_COUNT] = {"10.000 ", "20.000 ", "50.000 ", "100.000 ", "200.000 ", "400.000 "};
constexpr int SPECIAL_NEEDS_MONEY = 8571;
constexpr double SPECIAL_MONEY = 2000000;

int font_index(const OfferMenu& m) { return std::clamp(m.font_size, 1, 4); }
int glyph_width(const OfferMenu& m) { return GLYPH_WIDTH[font_index(m)]; }
int row_height(const OfferMenu& m) { return offer_menu_line_height(m) + m.row_gap; }

int longest_text(const OfferMenu& m)
{
    int w = 0;
    for (int i = 0; i < std::min(m.count, OFFER_MENU_ITEMS); ++i)
        w = std::max(w, int(strnlen(m.items[i].text, OFFER_MENU_TEXT)));
    return w;
}

int columns(int count) { return count <= 0 ? 0 : (count + OFFER_MENU_ROWS - 1) / OFFER_MENU_ROWS; }
// Entries divided by columns, plus one row: 25 entries in two columns give 27 / 2 = 13 rows, so 13
// and 12. A count that fits one column, zero included, returns early and avoids dividing by zero
// columns.
int rows_of(int count) { return count <= OFFER_MENU_ROWS ? count : (count + columns(count)) / columns(count); }

// Keeps 31 pixels free below the list. Ten rows of 11 pixels at y 371 would reach 512 with the
// margin, so the list moves up to 480 - 31 - 110 = 339.
void clamp_rows(OfferMenu& m, int rows)
{
    if (m.y + rows * row_height(m) + 31 > SCREEN_HEIGHT) m.y = SCREEN_HEIGHT - 31 - rows * row_height(m);
}

// Sets looks, position and open state only; entries, count, hover and choice are left alone.
void style(int list, int font_size, int row_gap, int x, int y, int open)
{
    OfferMenu& m = offer_menus[list];
    m.hovered_colour = 34, m.normal_colour = 2;
    m.font_size = font_size, m.row_gap = row_gap;
    m.x = x, m.y = y;
    m.open = open;
}

void clear(int list) { offer_menus[list].count = 0; }

// Appends an entry, its text cut to `limit` characters; a full list takes no more.
void add(int list, std::string_view text, int value, int submenu = -1, size_t limit = OFFER_MENU_TEXT - 1)
{
    OfferMenu& m = offer_menus[list];
    // A hostage list without a hostage has count -1, which must become 0 before it is used as an
    // index.
    if (m.count < 0) m.count = 0;
    if (m.count >= OFFER_MENU_ITEMS) {
        // Logs the first overflow only; begin_offer_menu_visit resets the counter, so each visit
        // can report once.
        if (offer_menu_overflows++ == 0) sys_log("Diplomacy: offer list %d is full at %d entries", list, OFFER_MENU_ITEMS);
        return;
    }
    OfferMenuItem& item = m.items[m.count++];
    // The copy is bounded by length and terminated by hand, because the view may come from a name
    // field without a terminator.
    const size_t n = std::min({text.size(), limit, size_t(OFFER_MENU_TEXT - 1)});
    std::memcpy(item.text, text.data(), n);
    item.text[n] = 0;
    item.value = value, item.submenu = submenu, item.disabled = 0;
}

void set_fixed(int list, const std::string& text, int submenu)
{
    add(list, text, 0, submenu);
}

// Empire numbers run from 1 to 18 here; the range test also turns away the -1 that stands for no
// selection.
bool alive(int e) { return e >= 1 && e < 19 && BirodalomEl[e] != 0; }
bool at_war(int a, int b)
{
    if (a < 0 || a >= 19 || b < 0 || b >= 19) return false;
    // Reads the relation as stored for a towards b; the opposite direction is a separate entry.
    return Viszony[a][b].vSzovetsegiAllapot == STATE_WAR;
}
bool met(int a, int b) { return a >= 0 && a < 19 && b >= 0 && b < 19 && BirodalomIsmeri[a][b] != 0; }
std::string name_of(int e) { return e >= 0 && e < 19 ? empire_names[e] : std::string(); }

int selected_empire() { return contact_empire(diplomacy_selected_contact); }

// The contacts other than the selected one whose empire lives, passing `keep`.
template <class Keep> void add_other_contacts(int list, Keep keep)
{
    for (int i = 0; i < std::min<int>(diplomacy_contact_count, MAX_CONTACTS); ++i) {
        const int e = diplomacy_contacts[i].empire;
        if (i == diplomacy_selected_contact || !alive(e) || !keep(e)) continue;
        add(list, name_of(e), e);
    }
}

// The living race-5 empires other than the local one (they have no contact records).
template <class Keep> void add_race5(int list, Keep keep)
{
    for (int e = 1; e <= 8; ++e)
        if (e != EN && PlayerFaj[e] == 5 && alive(e) && keep(e)) add(list, name_of(e), e);
}

// Gives -1 when either empire is out of range; the list builders then clear their list and add
// nothing.
int relation_state(int s)
{
    if (viszony_overrider_1 != -1) return viszony_overrider_1;
    if (EN < 0 || EN >= 19 || s < 0 || s >= 19) return -1;
    return Viszony[EN][s].vSzovetsegiAllapot;
}

void build_relation_list(int s)
{
    const int state = relation_state(s);
    if (state > STATE_ALLIANCE) return; // kept as it was
    const bool trade = EN >= 0 && EN < 19 && s >= 0 && s < 19 && Viszony[EN][s].vTradeAgreement != 0;
    clear(41);
    // The entry's value is the action that becomes relation_subtype. Joint war also opens list 63,
    // where the empire to fight is picked.
    auto entry = [](int text, int action, int submenu = -1) { add(41, get_text(6, 8, text), action, submenu); };
    switch (state) {
    case STATE_WAR: entry(1, ACT_TRUCE), entry(2, ACT_PEACE); break;
    case STATE_TRUCE: entry(2, ACT_PEACE); break;
    case STATE_PEACE: entry(3, ACT_WAR), entry(4, ACT_FRIENDSHIP), entry(5, ACT_JOINT_WAR, 63); break;
    case STATE_FRIENDSHIP:
        entry(3, ACT_WAR), entry(6, ACT_END_FRIENDSHIP), entry(7, ACT_ALLIANCE), entry(5, ACT_JOINT_WAR, 63);
        // A trade agreement can be proposed only while none exists, and only in friendship or
        // alliance.
        if (!trade) entry(8, ACT_TRADE_AGREEMENT);
        break;
    case STATE_ALLIANCE:
        entry(3, ACT_WAR), entry(9, ACT_END_ALLIANCE), entry(5, ACT_JOINT_WAR, 63);
        if (!trade) entry(8, ACT_TRADE_AGREEMENT);
        break;
    default: break;
    }
}

void build_provocation_list(int s)
{
    const int state = relation_state(s);
    if (state > STATE_ALLIANCE) return;
    clear(19);
    // The value becomes provocation_subtype. Subtype 6 opens list 49, because it needs a second
    // empire as its target.
    auto entry = [](int text, int subtype, int submenu = -1) { add(19, get_text(6, 9, text), subtype, submenu); };
    switch (state) {
    case STATE_WAR: entry(1, 0), entry(2, 1), entry(3, 4); break;
    case STATE_TRUCE: entry(1, 0), entry(2, 1), entry(4, 3), entry(5, 6, 49), entry(3, 4); break;
    case STATE_PEACE: entry(6, 2), entry(4, 3), entry(5, 6, 49), entry(3, 4), entry(2, 1); break;
    case STATE_FRIENDSHIP: entry(6, 2), entry(4, 3), entry(5, 6, 49), entry(7, 9); break;
    case STATE_ALLIANCE:
        entry(6, 2), entry(4, 3), entry(8, 6, 49);
        // Offered only if the contact's month is the current one and nothing is marked as sent to
        // that empire.
        if (s >= 0 && s < 19 && diplomacy_contact_month[s] == game_month && diplomacy_sent_mark[s] == 0) entry(9, 8);
        break;
    default: break;
    }
}

// Lists 1 and 21: money, planet maps, planets and the twelve research categories.
void build_item_list(int list, int money, int maps, int planets, int first_inventions)
{
    clear(list);
    add(list, get_text(6, 10, 1), 0, money);
    add(list, get_text(6, 10, 4), OFFER_MAPS_VALUE, maps);
    add(list, get_text(6, 10, 3), 0, planets);
    for (int k = 0; k < 12; ++k) add(list, get_text(4, 3, k + 1), 0, first_inventions + k, 30);
}

void build_money_list(int list, int unit_text)
{
    clear(list);
    // The value is the entry's index, not the sum.
    for (int i = 0; i < AMOUNT_TEXTS_COUNT; ++i)
        add(list, std::string(AMOUNT_TEXTS[i]) + get_text(6, 4, unit_text), i);
}

// The hostage of `family` that `holder` keeps, or count -1.
void build_hostage_list(int list, int family, int holder)
{
    // Stays -1 when no hostage fits, which greys any entry that opens this list; add turns it into
    // 0 first when there is one.
    offer_menus[list].count = -1;
    if (diplomacy_selected_contact < 0 || family < 0 || family >= 19) return;
    const int h = CsaladtagElrabolvaKi[family];
    if (h <= 0 || CsaladtagElrabolvaKiAltal[family] != holder) return;
    // The same number selects the name form and becomes the entry's value. The name passes through
    // the shared diplomacy_name_text, which is overwritten.
    format_diplomacy_name(family, h);
    add(list, diplomacy_name_text, h);
}

void add_planet(int list, int p) { add(list, std::string_view(Bolygok[p].pNev, strnlen(Bolygok[p].pNev, sizeof Bolygok[p].pNev)), p, -1, 20); }

// Lists first..first+11: the inventions of each category passing `keep`.
template <class Keep> void build_invention_lists(int first, Keep keep)
{
    for (int k = 0; k < 12; ++k) {
        const int list = first + k;
        clear(list);
        // Inventions are numbered from 1 with sixteen to a category, so category 2 covers 33 to
        // 48. The second limit stops at the end of the table.
        for (int i = 16 * k + 1; i <= 16 * k + 16 && i <= INVENTIONS; ++i)
            if (keep(Talalmanyok[i]))
                add(list, std::string_view(Talalmanyok[i].name, strnlen(Talalmanyok[i].name, sizeof Talalmanyok[i].name)), i,
                    -1, 16);
    }
}

bool knows_owner_has(const InventionRecord& r, int s)
{
    // The table is flat with nine columns per empire: EN 2 and s 5 read element 23. Empires from 9
    // up have no place in it and count as not known.
    return EN >= 0 && EN < 9 && s >= 0 && s < 9 && r.rKemkedeshezIsmeri[9 * EN + s] != 0;
}
bool developed(const InventionRecord& r) { return EN >= 0 && EN < 19 && r.rProjectAllapot[EN] == 5; }

bool owns_explored_planet(int e)
{
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (Bolygok[p].pTulaj == e && EN >= 0 && EN < EMPIRE_SLOTS && Bolygok[p].pFelderites[EN] > 0) return true;
    return false;
}

} // namespace

int offer_menu_line_height(const OfferMenu& m) { return LINE_HEIGHT[font_index(m)]; }

// Width is that of the longest text plus 5 pixels: twelve characters in font 2 give 6 * 12 + 5 =
// 77. A count of -1 yields no columns and no rows.
OfferMenuLayout offer_menu_layout(const OfferMenu& m)
{
    const int count = std::min(m.count, OFFER_MENU_ITEMS);
    return {columns(count), rows_of(std::max(count, 0)), glyph_width(m) * longest_text(m) + 5};
}

// Changes the stored y, so the list stays at its raised position afterwards.
void clamp_offer_menu(OfferMenu& m) { clamp_rows(m, offer_menu_layout(m).rows); }

// Entries run down a column before the next begins: with 13 rows, entry 15 is column 1, row 2.
void offer_entry_position(const OfferMenu& m, int i, int& x, int& y)
{
    const OfferMenuLayout l = offer_menu_layout(m);
    const int c = l.rows > 0 ? i / l.rows : 0;
    const int r = i - c * l.rows;
    x = m.x + c * l.width;
    y = m.y + r * row_height(m);
}

// Puts the child to the right of the parent's last column, level with the entry that opens it.
// Both lists need their entries and font beforehand, since the position comes from text widths and
// row heights. If several entries open the child, the last one counts.
void place_offer_menu(int child, int parent)
{
    if (child < 0 || child >= OFFER_MENUS || parent < 0 || parent >= OFFER_MENUS) return;
    OfferMenu& c = offer_menus[child];
    const OfferMenu& p = offer_menus[parent];
    const int cols_p = columns(std::min(p.count, OFFER_MENU_ITEMS));
    const int cols_c = columns(std::min(c.count, OFFER_MENU_ITEMS));
    c.x = p.x + cols_p * (glyph_width(p) * longest_text(p) + 5) - 5 + 5;
    // Used as the row when no parent entry opens this child.
    int r = cols_c;
    for (int i = 0; i < std::min(p.count, OFFER_MENU_ITEMS); ++i)
        if (p.items[i].submenu == child) r = i;
    c.y = p.y + r * row_height(p);
    clamp_rows(c, rows_of(std::max(std::min(c.count, OFFER_MENU_ITEMS), 0)));
}

// Clamps the list first, so the test matches where it will be drawn. The area includes half the
// row gap above and below each row, and also the blank cells under a shorter last column.
bool is_over_offer_menu(int list, int x, int y)
{
    if (list < 0 || list >= OFFER_MENUS || offer_menus[list].count <= 0) return false;
    OfferMenu& m = offer_menus[list];
    clamp_offer_menu(m);
    const OfferMenuLayout l = offer_menu_layout(m);
    if (x < m.x - 5 || x >= m.x + l.cols * l.width - 5 + 1) return false;
    for (int r = 0; r < l.rows; ++r) {
        const int top = m.y + r * row_height(m);
        if (y >= top - m.row_gap / 2 && y < top + m.row_gap / 2 + offer_menu_line_height(m)) return true;
    }
    return false;
}

bool offer_entry_greyed(int list, int i)
{
    if (list < 0 || list >= OFFER_MENUS || i < 0 || i >= OFFER_MENU_ITEMS) return false;
    const OfferMenuItem& item = offer_menus[list].items[i];
    if (list == 50 && item.disabled) return true;
    const int s = item.submenu;
    // Only these sub-lists are tested for being empty. Entries leading elsewhere, or nowhere, stay
    // in normal colour.
    const bool checked = (s >= 3 && s <= 16) || (s >= 23 && s <= 36) || s == 49 || s == 50 || s == 52 ||
                         (s >= 62 && s <= 65);
    return checked && offer_menus[s].count <= 0;
}

// Forgets hover and choice in the lists opened directly from this one; deeper levels and the open
// flags are untouched. The returned count can be -1.
int close_offer_submenus(int list)
{
    if (list < 0 || list >= OFFER_MENUS) return 0;
    const OfferMenu& m = offer_menus[list];
    for (int i = 0; i < std::min(m.count, OFFER_MENU_ITEMS); ++i) {
        const int s = m.items[i].submenu;
        if (s >= 0 && s < OFFER_MENUS) offer_menus[s].hovered = offer_menus[s].chosen = -1;
    }
    return m.count;
}

// Gives -1 for a contact outside the current list, which callers treat as no selection.
int contact_empire(int contact)
{
    if (contact < 0 || contact >= std::min<int>(diplomacy_contact_count, MAX_CONTACTS)) return -1;
    return diplomacy_contacts[contact].empire;
}

void begin_offer_menu_visit() { offer_menu_overflows = 0; }

// Resets every hover and choice, then styles the lists and fills the fixed buttons. Categories get
// empty texts here and their words in build_offer_menus.
void setup_offer_menus()
{
    for (OfferMenu& m : offer_menus) m.hovered = m.chosen = -1;
    style(0, 3, 6, DEFAULT_X, DEFAULT_Y, 1);
    clear(0);
    // The position is the message category that diplomacy_outgoing_fields expects. Exchange and
    // gift share list 1, demand uses 21, and the last entry gets its list from
    // build_specials_menu.
    const int top_submenus[6] = {41, 19, 1, 21, 1, -1};
    for (int i = 0; i < 6; ++i) add(0, "", 0, top_submenus[i]);
    style(1, 2, 4, 168, 350, 0);
    offer_menus[1].items[0].submenu = 2, offer_menus[1].items[2].submenu = 4;
    style(2, 2, 4, 265, 289, 0);
    style(3, 2, 4, 265, 301, 0);
    style(4, 2, 4, 265, 313, 0);
    style(19, 2, 4, DEFAULT_X, DEFAULT_Y, 0);
    style(41, 2, 4, DEFAULT_X, DEFAULT_Y, 0);
    struct Button {
        int list;
        int texts[3];
        int submenus[3];
        int count;
    };
    const Button buttons[] = {
        {40, {1, 2, 0}, {-1, -1, -1}, 2}, {42, {3, 4, 0}, {-1, -1, -1}, 2}, {43, {3, 4, 5}, {-1, -1, 21}, 2},
        {46, {6, 0, 0}, {-1, -1, -1}, 1}, {47, {7, 0, 0}, {-1, -1, -1}, 1}, {48, {8, 0, 0}, {-1, -1, -1}, 1},
    };
    for (const Button& b : buttons) {
        style(b.list, 3, 6, DEFAULT_X, DEFAULT_Y, 1);
        clear(b.list);
        // A zero text number ends the button's entries.
        for (int i = 0; i < 3 && b.texts[i] != 0; ++i) set_fixed(b.list, get_text(6, 7, b.texts[i]), b.submenus[i]);
        // The third entry of list 43 lies beyond its count: no counter-offer is composed.
        offer_menus[b.list].count = b.count;
    }
    style(44, 3, 6, DEFAULT_X, DEFAULT_Y, 1);
    clear(44);
    set_fixed(44, get_text(6, 6, 1), 41);
    for (int list : {49, 50, 51, 52, 60, 61, 62, 63, 64, 65}) {
        // style overwrites the position, so it is saved here and put back for list 50.
        const int x = offer_menus[list].x, y = offer_menus[list].y;
        style(list, 2, 4, DEFAULT_X, DEFAULT_Y, 1);
        if (list == 50) offer_menus[list].x = x, offer_menus[list].y = y;
    }
}

// Prepares the asking half. List 21 must be filled before lists are placed beside it, as
// build_asked_menus does.
void setup_exchange_menus()
{
    style(20, 3, 6, DEFAULT_X, DEFAULT_Y, 1);
    clear(20);
    set_fixed(20, get_text(6, 10, 5), 21);
    set_fixed(20, get_text(6, 10, 6), -1);
    style(21, 2, 4, 168, 350, 0);
    build_item_list(21, 22, 61, 24, 25);
    for (int list : {22, 23, 24}) style(list, 2, 4, offer_menus[list].x, offer_menus[list].y, 0);
}

// Refills the lists that depend on the selected contact, so it has to run again when the selection
// or the relations change. The order matters: list 0 comes before its children and list 1 before
// the lists placed beside it.
void build_offer_menus()
{
    const int s = selected_empire();
    // Clearing list 0 also drops the link to the specials, so build_specials_menu has to follow to
    // restore it.
    clear(0);
    const int top_submenus[6] = {41, 19, 1, 21, 1, -1};
    for (int i = 0; i < 6; ++i) add(0, get_text(6, 6, i + 1), 0, top_submenus[i]);
    build_relation_list(s);
    place_offer_menu(41, 0);
    build_provocation_list(s);
    place_offer_menu(19, 0);
    build_item_list(1, 2, 60, 4, 5);
    place_offer_menu(1, 0);
    build_money_list(2, 13);
    place_offer_menu(2, 1);
    build_hostage_list(3, s, EN);
    place_offer_menu(3, 1);
    clear(4);
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (EN >= 0 && Bolygok[p].pTulaj == EN) add_planet(4, p);
    place_offer_menu(4, 1);
    // Offers what the local empire has developed, unless it already knows that the other side has
    // it.
    build_invention_lists(5, [s](const InventionRecord& r) { return developed(r) && !knows_owner_has(r, s); });
    for (int k = 0; k < 12; ++k) {
        // Sets the font and row gap needed for placing; place_offer_menu then replaces the
        // position.
        style(5 + k, 2, 4, 265, offer_menus[5 + k].y, 0);
        place_offer_menu(5 + k, 1);
    }
    auto everyone = [](int) { return true; };
    clear(49);
    add_other_contacts(49, everyone);
    add_race5(49, [](int e) { return met(EN, e); });
    place_offer_menu(49, 1);
    clear(65);
    add_other_contacts(65, [s](int e) { return !at_war(s, e); });
    add_race5(65, [s](int e) { return met(s, e) && !at_war(s, e); });
    place_offer_menu(65, 1);
    clear(62);
    add_other_contacts(62, [](int e) { return !at_war(EN, e); });
    add_race5(62, [](int e) { return met(EN, e) && !at_war(EN, e); });
    place_offer_menu(62, 1);
    clear(63);
    // A joint war needs a target that neither side is fighting yet.
    add_other_contacts(63, [s](int e) { return !at_war(EN, e) && !at_war(s, e); });
    add_race5(63, [s](int e) { return met(EN, e) && met(s, e) && !at_war(EN, e) && !at_war(s, e); });
    place_offer_menu(63, 1);
    clear(64);
    add_other_contacts(64, [s](int e) { return at_war(s, e) && !at_war(EN, e); });
    add_race5(64, [s](int e) { return met(EN, e) && met(s, e) && at_war(s, e) && !at_war(EN, e); });
    place_offer_menu(64, 1);
    clear(51);
    add_other_contacts(51, everyone);
    place_offer_menu(51, 21);
    clear(60);
    // The local empire's own maps come first; others follow only if at least one of their planets
    // has been explored.
    add(60, name_of(EN), EN);
    add_other_contacts(60, owns_explored_planet);
    add_race5(60, [](int e) { return met(EN, e) && owns_explored_planet(e); });
    place_offer_menu(60, 1);
    clear(61);
    // Written out because the selected contact belongs in this list too, and add_other_contacts
    // would skip it.
    for (int i = 0; i < std::min<int>(diplomacy_contact_count, MAX_CONTACTS); ++i)
        if (alive(diplomacy_contacts[i].empire)) add(61, name_of(diplomacy_contacts[i].empire), diplomacy_contacts[i].empire);
    add_race5(61, [](int e) { return met(EN, e); });
    place_offer_menu(61, 21);
    clear(52);
    if (s >= 0 && s < 19 && EN >= 0 && EN < 19 &&
        (Viszony[EN][s].vSzovetsegiAllapot == STATE_WAR || Viszony[EN][s].vSzovetsegiAllapot == STATE_FRIENDSHIP))
        add(52, name_of(EN), EN);
    place_offer_menu(52, 1);
}

// Fills what can be asked for, mirroring the giving lists: the hostage is from the local family
// and held by the other side, and the planets are the other side's, as far as they are explored.
void build_asked_menus()
{
    const int s = selected_empire();
    build_money_list(22, 11);
    place_offer_menu(22, 21);
    build_hostage_list(23, EN, s);
    place_offer_menu(23, 21);
    clear(24);
    if (s >= 0 && EN >= 0 && EN < EMPIRE_SLOTS)
        for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
            if (Bolygok[p].pTulaj == s && Bolygok[p].pFelderites[EN] != 0) add_planet(24, p);
    place_offer_menu(24, 21);
    // The reverse of the giving test: not developed here, but known to be in the other side's
    // hands.
    build_invention_lists(25, [s](const InventionRecord& r) { return !developed(r) && knows_owner_has(r, s); });
    for (int k = 0; k < 12; ++k) {
        style(25 + k, 2, 4, 265, 325 + 20 * k, 0);
        place_offer_menu(25 + k, 21);
    }
}

// Lists the specials granted for the selected empire. Run it after build_offer_menus, which clears
// list 0 and with it the link set at the end here.
void build_specials_menu()
{
    const int s = selected_empire();
    clear(50);
    if (s >= 0) {
        const double money = EN >= 0 && EN < 19 ? empire_money[EN].money_balance : 0;
        for (int i = 0; i < std::min(granted_special_count, MAX_GRANTED_SPECIALS); ++i) {
            const GrantedSpecial& g = granted_specials[i];
            // Skips empty records, those for another empire, and indexes outside the table of
            // specials.
            if (g.azon == 0 || g.bir != s || g.pointer < 0 || size_t(g.pointer) >= diplomacy_specials.size()) continue;
            const DiplomacySpecial& special = diplomacy_specials[size_t(g.pointer)];
            const int before = offer_menus[50].count;
            add(50, std::string_view(special.name, strnlen(special.name, sizeof special.name)), g.pointer, -1, 20);
            // A full list refuses the entry, and then items[before] would lie past the array.
            if (offer_menus[50].count > before)
                offer_menus[50].items[before].disabled = special.azon == SPECIAL_NEEDS_MONEY && money < SPECIAL_MONEY;
        }
    }
    offer_menus[0].items[5].submenu = 50;
    place_offer_menu(50, 0);
}

// Reads the choice, not the hover. It gives -1 when nothing is chosen or the choice no longer fits
// a list that has since become shorter.
int offer_chosen_value(int list)
{
    if (list < 0 || list >= OFFER_MENUS) return -1;
    const OfferMenu& m = offer_menus[list];
    if (m.chosen < 0 || m.chosen >= std::min(m.count, OFFER_MENU_ITEMS)) return -1;
    return m.items[m.chosen].value;
}

namespace {

constexpr int WAR_VALUE = 100, PEACE_VALUE = 200;

bool money_item(int list, int& kind, int& value)
{
    kind = ITEM_MONEY;
    const int amount = set_money_amount_text(offer_menus[list].chosen);
    // Without a chosen amount the value passed in is kept, so an amount composed earlier survives.
    // Entry 1 sets 20000.
    if (amount != 0) value = amount;
    return true;
}

} // namespace

// The list number decides the item's kind, and the chosen entry gives its value. For a list that
// holds no giveable item it returns false with kind and value unchanged.
bool offer_given_item(int list, bool exchange, int& kind, int& value)
{
    const int category = offer_chosen_value(1);
    if (list == 2) return money_item(list, kind, value);
    if (list == 60) kind = ITEM_MAPS;
    else if (list == 4) kind = ITEM_PLANET;
    else if (list >= 5 && list <= 16) kind = ITEM_INVENTION;
    else if (list == 3) kind = ITEM_HOSTAGE;
    else if ((list == 62 || list == 65) && category == WAR_VALUE) kind = ITEM_WAR;
    else if (list == 52 && category == PEACE_VALUE) {
        kind = ITEM_PEACE;
        value = exchange ? EN : offer_chosen_value(52);
        return true;
    } else return false;
    value = offer_chosen_value(list);
    return true;
}

// Counterpart of offer_given_item for the asking lists, with the category read from list 21
// instead of list 1.
bool offer_asked_item(int list, int& kind, int& value)
{
    const int category = offer_chosen_value(21);
    if (list == 22) return money_item(list, kind, value);
    if (list == 61) kind = ITEM_MAPS;
    else if (list == 24) kind = ITEM_PLANET;
    else if (list >= 25 && list <= 36) kind = ITEM_INVENTION;
    else if (list == 23) kind = ITEM_HOSTAGE;
    else if (list == 51 && category == WAR_VALUE) kind = ITEM_WAR;
    else if (list == 52 && category == PEACE_VALUE) {
        // Peace is only ever asked in an exchange: both halves name the local empire.
        kind = ITEM_PEACE;
        value = EN;
        return true;
    } else return false;
    value = offer_chosen_value(list);
    return true;
}

DiplomacyChoice compose_diplomacy_choice(int give_list, int ask_list, bool exchange, const DiplomacyChoice& before)
{
    // Starts from the earlier choice so that a money amount can carry over; the other fields are
    // read afresh and become -1 when nothing is chosen. The lists must still hold their choices
    // when this runs.
    DiplomacyChoice c = before;
    c.relation_subtype = offer_chosen_value(41);
    c.joint_war_empire = offer_chosen_value(63);
    c.provocation_subtype = offer_chosen_value(19);
    c.incited_empire = offer_chosen_value(49);
    c.special = offer_chosen_value(50);
    if (!offer_given_item(give_list, exchange, c.given_kind, c.given_value)) c.given_kind = c.given_value = -1;
    if (!offer_asked_item(ask_list, c.asked_kind, c.asked_value)) c.asked_kind = c.asked_value = -1;
    return c;
}
