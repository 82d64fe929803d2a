// The offer lists as the diplomacy screen draws them: the hover and choice rules in its input
// pass, the texts in its render step, and the cascade from a category to the list released on.
#include "empirescreens/offer_menus.h"

#include "display/grafika.h"
#include "empirescreens/diplomacy_screen.h"
#include "shell/main.h"
#include "base/screen_state.h"

#include <algorithm>
#include <cstring>

// 1 during the input pass, which tracks the mouse and draws the boxes; 2 during the text pass,
// which writes the entries.
int offer_menu_phase = 1;
int offer_menu_registered[OFFER_MENU_REGISTERED];
int offer_menu_registered_count = 0;
int offer_cascade_second = -1;

namespace {

bool valid(int list) { return list >= 0 && list < OFFER_MENUS; }

// Remembers the list for the text pass, in drawing order; once the table is full, further lists
// get no texts.
void register_list(int list)
{
    if (offer_menu_registered_count < OFFER_MENU_REGISTERED) offer_menu_registered[offer_menu_registered_count++] = list;
}

} // namespace

void begin_offer_menu_pass()
{
    offer_menu_phase = 1;
    offer_menu_registered_count = 0;
}

// Runs once per pass for a list. The input pass draws the box, registers the list and leaves the
// entry under the cursor in hovered; the text pass repeats the same tests and writes the texts.
void draw_offer_menu(int list)
{
    if (!valid(list)) return;
    OfferMenu& m = offer_menus[list];
    const bool input = offer_menu_phase == 1;
    const bool kept = list == 0 && keep_zone;
    if (m.count <= 0 || m.open != 1) {
        if (input) {
            // Registered even while closed or empty; the text pass checks open and count again.
            register_list(list);
            m.hovered = kept ? m.chosen : -1;
        }
        return;
    }
    clamp_offer_menu(m);
    const OfferMenuLayout l = offer_menu_layout(m);
    const int line = offer_menu_line_height(m);
    const int step = line + m.row_gap;
    const bool over = is_over_offer_menu(list, mouse_x, mouse_y);
    // The loop changes the global intensity for each row's fade, so it is saved here and restored
    // before returning.
    const int saved = intensity_percent;
    int noted = -1;
    for (int i = 0; i < std::min(m.count, OFFER_MENU_ITEMS); ++i) {
        const int c = l.rows > 0 ? i / l.rows : 0;
        const int r = i - c * l.rows;
        int x = 0, y = 0;
        offer_entry_position(m, i, x, y);
        const auto& fade = diplomacy_screen.row_fade;
        intensity_percent = r < DIPLOMACY_ROWS ? std::max(fade[r], 0) : 100;
        const bool in_cell = mouse_x >= x - 4 && mouse_x < m.x + (c + 1) * l.width - 4 &&
                             mouse_y >= y - m.row_gap / 2 && mouse_y < y + m.row_gap / 2 + line;
        // The chosen entry stays lit while the cursor is away from the list, which lets a parent
        // keep its hover while the player moves through a sub-list.
        const bool lit = (in_cell || (i == m.chosen && !over)) && !(list == 50 && m.items[i].disabled);
        int colour = m.normal_colour;
        if (lit) {
            // Both passes move every hover into the choice: the texts' pass is what keeps a
            // parent's entry chosen while the cursor goes on into its sub-list.
            if (!kept) {
                for (OfferMenu& other : offer_menus)
                    if (other.hovered != -1) other.chosen = other.hovered, other.hovered = -1;
                noted = i;
            }
            if (mouse_pressed && list == 0) keep_zone = 1;
            colour = m.hovered_colour;
            if (kept && over && i != m.hovered) colour = m.normal_colour;
        } else if (kept && i == m.hovered) {
            colour = m.hovered_colour;
        }
        if (offer_entry_greyed(list, i)) colour = 1;
        if (!input) KiirStr(m.items[i].text, x, y, int(strnlen(m.items[i].text, OFFER_MENU_TEXT)), m.font_size, 4, colour);
    }
    intensity_percent = saved;
    if (!input) return;
    draw_panel_box(float(m.x - 4), float(m.y - 4), float(l.cols * l.width + 2), float(l.rows * step + 5), 0, 54, 90,
                   100, 0, 90, 130, 30, 0, 0.005f, 0.005f, 0, 0);
    register_list(list);
    // With the zone kept, list 0 holds on to its chosen category whatever the cursor passes over.
    m.hovered = list == 0 && keep_zone ? m.chosen : noted;
}

void draw_registered_offer_menus()
{
    offer_menu_phase = 2;
    for (int i = 0; i < offer_menu_registered_count; ++i) draw_offer_menu(offer_menu_registered[i]);
}

// Opens the sub-list of the hovered child entry and notes it in chosen_submenu when the cursor is
// on it. The parent must have been drawn earlier in the pass, since its hovered entry places the
// child.
void follow_offer_cascade(int parent, int child)
{
    if (!valid(parent)) return;
    DiplomacyScreenState& s = diplomacy_screen;
    const OfferMenu& p = offer_menus[parent];
    if (is_over_offer_menu(parent, mouse_x, mouse_y) && s.exchange_step != 1)
        for (int i = 0; i < OFFER_MENUS; ++i)
            if (!(i == parent && keep_zone)) offer_menus[i].chosen = -1;
    if (!valid(child) || offer_menus[child].open != 1) return;
    OfferMenu& c = offer_menus[child];
    // Returning here on release leaves chosen_submenu and the sub-list's choice as the previous
    // frame set them; going on would clear both.
    if (mouse_released) {
        c.open = 0;
        return;
    }
    if (p.hovered < 0) return;
    c.y = p.y + 18 * p.hovered;
    draw_offer_menu(child);
    s.chosen_submenu = -1;
    if (c.hovered < 0 || c.hovered >= OFFER_MENU_ITEMS) return;
    // Read before the sub-list is drawn, because a lit entry there moves the child's hover into
    // its choice and resets it to -1.
    const int second = c.items[c.hovered].submenu;
    offer_cascade_second = second;
    if (!valid(second)) return;
    OfferMenu& sub = offer_menus[second];
    sub.hovered = sub.chosen = -1;
    sub.open = 1;
    draw_offer_menu(second);
    if (sub.hovered >= 0) s.chosen_submenu = second;
}
