// Screen 6: entering and leaving, the input pass that composes, sends and answers messages, and
// the 10 ms step.
#include "empirescreens/diplomacy_screen.h"

#include "empirescreens/offer_menus.h"
#include "empirescreens/screen_common.h"

#include "audio/sound.h"
#include "display/anim.h"
#include "display/blend.h"
#include "display/grafika.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "info/tutorial.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/switches.h"
#include "shell/mouse.h"
#include "shell/topbar.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/vocab.h"
#include "tutorialguide/tutorial_guide.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Runs the diplomacy screen as a small state machine over the selected contact: its flags decide
// in each input pass whether the player composes, confirms, withdraws, answers or reads a reply.
// The steps share diplomacy_screen and the offer_menus lists. A draft goes from an open category
// through its cascade of lists into choice and composed, and message_composed then hands it to the
// sending step. Input sets the wishes for panels and the step function turns them into fades, door
// and tube movement. Entering resets the state before the text files and the scene are loaded;
// leaving runs the closing frames before releasing them.
DiplomacyScreenState diplomacy_screen;

namespace {

// Cue 0 plays with the opening, 1 with the closing, and 2 when a change of contact restarts a
// finished tube.
SoundCue diplomacy_cues[3] = {};
constexpr int WAIT_AFTER_SENDING = 250;

// These screens count as an interruption: going to one skips the closing animation, and coming
// back from one skips the opening.
bool returns_over(int screen) { return screen == SCREEN_HELP || screen == SCREEN_MESSAGES || screen == SCREEN_OPTIONS; }
bool alive(int e) { return e >= 1 && e < 19 && BirodalomEl[e] != 0; }
std::string name_of(int e) { return e >= 0 && e < 19 ? empire_names[e] : std::string(); }
// Checks the empire against 0..18 before reading its race, then the race against the 15 names, so
// a caller may pass -1 for no contact and get an empty string.
std::string race_of_empire(int e) { return e >= 0 && e < 19 && PlayerFaj[e] < 15 ? race_names[PlayerFaj[e]] : std::string(); }
// Indexes race_names directly, without the PlayerFaj lookup that race_of_empire does first.
std::string race_entry(int n) { return n >= 0 && n < 15 ? race_names[n] : std::string(); }

// Returns a pointer into diplomacy_contacts, so changes made through it reach the contact itself.
// It is null for a selection of -1 or one past the count, and the count is capped at MAX_CONTACTS
// to stay inside the array.
DiplomacyContact* selected()
{
    const int i = diplomacy_selected_contact;
    if (i < 0 || i >= std::min<int>(diplomacy_contact_count, MAX_CONTACTS)) return nullptr;
    return &diplomacy_contacts[i];
}

// A file that can't be opened gives an empty string. The bytes are copied before datafile_destroy,
// which runs on both paths.
std::string read_text_file(const char* path)
{
    DataFile f;
    std::string text;
    if (datafile_open(f, path)) text.assign(reinterpret_cast<const char*>(f.data.get()), size_t(datafile_size(f)));
    datafile_destroy(f);
    return text;
}

// Here -1 stands for nothing chosen. Both composed flags are left alone, so a caller that also
// wants the draft gone uses clear_composition or clears them itself.
void reset_lists_state()
{
    DiplomacyScreenState& s = diplomacy_screen;
    s.chosen_submenu = s.give_submenu = s.category_menu = s.open_category = -1;
    s.exchange_step = 0;
}

void clear_composition()
{
    DiplomacyScreenState& s = diplomacy_screen;
    s.message_composed = s.exchange_composed = false;
    reset_lists_state();
}

// What a list's own handling asks of every list on screen: drawn, sub-lists closed on a press
// over it, its choice dropped once the cursor left it without a button down.
bool handle_list(int list)
{
    draw_offer_menu(list);
    const bool over = is_over_offer_menu(list, mouse_x, mouse_y);
    if (mouse_pressed && over) {
        play_cue(0);
        close_offer_submenus(list);
    }
    // While the button is held the choice survives leaving the list, which lets the cursor travel
    // on into a sub-list; releasing outside drops it.
    if ((mouse_released || !mouse_button_down) && !over) offer_menus[list].chosen = -1;
    return over;
}

// A top list: holding the left button over an entry opens its category.
void handle_top_list(int list)
{
    DiplomacyScreenState& s = diplomacy_screen;
    const bool over = handle_list(list);
    const OfferMenu& m = offer_menus[list];
    // After menus_reset a button still held from the earlier click opens nothing: a fresh press is
    // needed, and it clears the flag below.
    if (mouse_left_down && over && m.hovered >= 0 && m.hovered < m.count && (!s.menus_reset || mouse_pressed)) {
        s.open_category = m.hovered;
        s.category_menu = m.items[m.hovered].submenu;
        if (s.category_menu >= 0 && s.category_menu < OFFER_MENUS) offer_menus[s.category_menu].open = 1;
        s.menus_reset = false;
    }
    // Hovering with no button forgets the category. The release pass is left out because
    // compose_step still needs open_category to act on that release.
    if (over && !mouse_button_down && !mouse_released) s.open_category = -1;
}

// A one-shot entry: pressed while hovered over its list.
int pressed_item(int list)
{
    // handle_list also draws, so this call is what puts the list on screen and has to be made in
    // each pass that shows it.
    const bool over = handle_list(list);
    return mouse_pressed && over ? offer_menus[list].hovered : -1;
}

// The text of what is given, from the list released on in the give cascade.
std::string given_text(int list)
{
    // The clamp keeps the lookup inside the array even for a list of -1; the range test on the
    // next line then leaves the item empty.
    const int h = offer_menus[std::clamp(list, 0, OFFER_MENUS - 1)].chosen;
    const std::string item = list >= 0 && list < OFFER_MENUS && h >= 0 && h < offer_menus[list].count
                                 ? offer_menus[list].items[h].text
                                 : "";
    const int category = offer_chosen_value(1);
    // For money the row number itself selects the amount, not the row's text.
    if (list == 2) {
        set_money_amount_text(h);
        return money_amount_text;
    }
    // The value chosen in list 1 must agree with the list before the prefix for 100 or 200 is
    // used.
    if ((list == 62 || list == 65) && category == 100) return diplomacy_text(4, 1) + item;
    if (list == 52 && category == 200) return diplomacy_text(4, 2) + item + diplomacy_text(4, 10);
    if (list == 3) return diplomacy_text(4, 3) + item;
    if (list == 4) return diplomacy_text(4, 4) + item;
    if (list == 60) return diplomacy_text(4, 12) + item;
    if (list >= 5 && list <= 16) return diplomacy_text(4, 5) + item;
    return "";
}

// The text of what is asked, from the list released on in list 21's cascade.
std::string build_demand_text(int list)
{
    // Mirrors given_text with list 21 as the parent, but an unmatched list gives the bare item
    // here, where given_text gives an empty string.
    if (list < 0 || list >= OFFER_MENUS) return "";
    const int h = offer_menus[list].chosen;
    const std::string item = h >= 0 && h < offer_menus[list].count ? offer_menus[list].items[h].text : "";
    const int category = offer_chosen_value(21);
    if (list == 51 && category == 100) return diplomacy_text(4, 1) + item;
    if (list == 52 && category == 200) return diplomacy_text(4, 2) + item + diplomacy_text(4, 10);
    if (list == 23) return diplomacy_text(4, 3) + item;
    if (list == 24) return diplomacy_text(4, 4) + item;
    if (list == 61) return diplomacy_text(4, 12) + item;
    if (list >= 25 && list <= 36) return diplomacy_text(4, 5) + item;
    if (list == 22) {
        set_money_amount_text(h);
        return money_amount_text;
    }
    return item;
}

// A special's two texts, for the one composed and the one received alike; empty for no special.
DiplomacyTextPanel special_panel(int special)
{
    DiplomacyTextPanel p;
    if (special < 0 || size_t(special) >= diplomacy_specials.size()) return p;
    const DiplomacySpecial& sp = diplomacy_specials[size_t(special)];
    std::snprintf(p.lines[0], DIPLOMACY_LINE_SIZE, "%s", sp.first_text.c_str());
    std::snprintf(p.lines[1], DIPLOMACY_LINE_SIZE, "%s", sp.second_text.c_str());
    p.count = 2;
    return p;
}

// Words a draft from the first text file with the current message_tone. With no contact selected
// the race name is simply empty.
void compose_text(int group, int item, const std::string& text2, const std::string& text3)
{
    DiplomacyScreenState& s = diplomacy_screen;
    const DiplomacyContact* c = selected();
    build_diplomacy_text(s.files[0], s.composed, group, item, s.message_tone, -1, race_of_empire(c ? c->empire : -1),
                         text2, text3, false, -1);
}

// The release on the final entry of a category: the message text, or the exchange's second step.
void compose_message(DiplomacyContact& c)
{
    DiplomacyScreenState& s = diplomacy_screen;
    // relation_state takes 0 for the first two categories and 3 for the others; the second half of
    // an exchange also passes 3.
    const int k = s.open_category == 0 || s.open_category == 1 ? 0 : 3;
    // A proposal made while the other side bars our calls is worded and sent with the tone of
    // now as well: the contact's stored tone belongs to an older message.
    s.message_tone = debug_switches.diplomacy_value2 != -1 ? debug_switches.diplomacy_value2 : relation_state(EN, c.empire, 2, k, 0);
    // The tone has to be kept in the contact, because diplomacy_screen_input sets message_tone
    // anew in each pass and send_step sends screen_value.
    c.screen_value = s.message_tone;
    s.choice = compose_diplomacy_choice(-1, -1, false, s.choice);
    switch (s.open_category) {
    case 0: {
        const int subtype = s.choice.relation_subtype;
        compose_text(0, subtype, subtype == ACT_JOINT_WAR ? race_entry(s.choice.joint_war_empire) : "", "");
        break;
    }
    case 1: {
        const int subtype = s.choice.provocation_subtype;
        std::string t2;
        if (subtype == 6) t2 = race_of_empire(s.choice.incited_empire);
        // Subtype 8 puts a day into the text, so a table value of 12 becomes "12.". The range test
        // guards the table lookup.
        if (subtype == 8 && c.empire >= 0 && c.empire < 19) {
            char day[16];
            std::snprintf(day, sizeof day, "%d.", diplomacy_day_table[c.empire]);
            t2 = day;
        }
        compose_text(6, subtype, t2, "");
        break;
    }
    case 2: {
        // The first half: what is given; then list 20 asks for the second.
        s.give_submenu = s.chosen_submenu;
        // When the list yields no item, both fields go to -1 so that values from an earlier choice
        // aren't sent.
        if (!offer_given_item(s.give_submenu, true, s.choice.given_kind, s.choice.given_value))
            s.choice.given_kind = s.choice.given_value = -1;
        std::string given = given_text(s.give_submenu);
        if (s.give_submenu == 3 && c.empire >= 0 && c.empire < 19)
            given = get_text(6, 3, std::clamp<int>(CsaladtagElrabolvaKi[c.empire], 1, 5));
        const std::string head = get_text(6, 10, 8) + " " + given + " " + get_text(6, 10, 7);
        // The given half becomes the first entry of list 20, so the player sees it while choosing
        // what to ask in list 21, placed beside it.
        OfferMenuItem& item = offer_menus[20].items[0];
        std::snprintf(item.text, sizeof item.text, "%s", head.c_str());
        place_offer_menu(21, 20);
        s.exchange_step = 1;
        offer_menus[21].open = 0;
        s.input_handled = true;
        // Returning here leaves message_composed false, so an exchange can't be sent before its
        // asked half is chosen.
        return;
    }
    case 3:
        if (!offer_asked_item(s.chosen_submenu, s.choice.asked_kind, s.choice.asked_value))
            s.choice.asked_kind = s.choice.asked_value = -1;
        compose_text(2, 0, build_demand_text(s.chosen_submenu), "");
        break;
    case 4:
        if (!offer_given_item(s.chosen_submenu, false, s.choice.given_kind, s.choice.given_value))
            s.choice.given_kind = s.choice.given_value = -1;
        compose_text(3, 0, given_text(s.chosen_submenu), "");
        break;
    case 5: {
        const OfferMenu& m = offer_menus[50];
        // In this category chosen_submenu is a row of list 50, not the number of a list as in the
        // cases above.
        const int i = s.chosen_submenu;
        s.choice.special = i >= 0 && i < m.count ? m.items[i].value : -1;
        s.composed = special_panel(s.choice.special);
        break;
    }
    default: return;
    }
    s.message_composed = true;
    // Tells diplomacy_screen_input that this pass is used up, so send_step starts with the next
    // one.
    s.input_handled = true;
}

// Step 0 picks a category and an entry from the list in top, which is 0 normally and 44 when the
// contact refuses calls. Step 1 picks the asked half of an exchange from list 20. Once a message
// is composed neither part runs, and send_step takes over.
void compose_step(DiplomacyContact& c, int top)
{
    DiplomacyScreenState& s = diplomacy_screen;
    if (s.exchange_step == 0 && !s.message_composed) {
        handle_top_list(top);
        if (s.open_category >= 0 && s.category_menu >= 0) {
            build_offer_menus();
            if (s.category_menu == 21) build_asked_menus();
            follow_offer_cascade(top, s.category_menu);
            const OfferMenu& cm = offer_menus[s.category_menu];
            // An entry without a sub-list is already final. The 0 just marks that something is
            // chosen, as the release test below asks for a value other than -1.
            if ((s.category_menu == 41 || s.category_menu == 19) && cm.hovered >= 0 && cm.hovered < cm.count &&
                cm.items[cm.hovered].submenu < 0)
                s.chosen_submenu = 0;
            // The row isn't refreshed in the release pass, so the one hovered in the last pass
            // before it is what gets composed.
            if (s.open_category == 5 && !mouse_released) s.chosen_submenu = offer_menus[50].hovered;
        }
        if (mouse_released && s.chosen_submenu != -1 && s.open_category >= 0) compose_message(c);
        return;
    }
    if (s.exchange_step != 1 || s.message_composed) return;
    place_offer_menu(21, 20);
    handle_top_list(20);
    // The second entry of list 20 abandons the exchange. The same press may just have opened it as
    // a category, so the category is cleared again, and menus_reset keeps the held button from
    // opening one in the first list.
    if (mouse_pressed && is_over_offer_menu(20, mouse_x, mouse_y) && offer_menus[20].hovered == 1) {
        s.category_menu = s.open_category = s.chosen_submenu = -1;
        s.menus_reset = true;
        s.exchange_step = 0;
        s.input_handled = true;
        return;
    }
    // Category 0 here is the first entry of list 20, the asked half, and not category 0 of
    // compose_message.
    if (s.open_category == 0 && s.category_menu == 21) {
        offer_menus[21].count = 15;
        build_asked_menus();
        for (int list : {51, 61, 52}) place_offer_menu(list, 21);
        follow_offer_cascade(20, 21);
    }
    if (mouse_released && s.chosen_submenu != -1 && s.open_category == 0) {
        s.exchange_step = 0;
        s.message_tone = debug_switches.diplomacy_value2 != -1 ? debug_switches.diplomacy_value2 : relation_state(EN, c.empire, 2, 3, 0);
        c.screen_value = s.message_tone;
        if (!offer_asked_item(s.chosen_submenu, s.choice.asked_kind, s.choice.asked_value))
            s.choice.asked_kind = s.choice.asked_value = -1;
        // give_submenu still names the list of the first half, while chosen_submenu has since been
        // overwritten by the second.
        compose_text(1, 0, given_text(s.give_submenu), build_demand_text(s.chosen_submenu));
        s.exchange_composed = true;
        s.message_composed = true;
        s.input_handled = true;
    }
}

// Shows the draft with list 40: entry 0 sends it, entry 1 discards it. Until one is pressed the
// draft stays as it is.
void send_step(DiplomacyContact& c)
{
    DiplomacyScreenState& s = diplomacy_screen;
    s.show_composed = true;
    s.message_panel_wanted = true;
    const int item = pressed_item(40);
    if (item == 0 && s.open_category >= 0) {
        play_cue(0);
        s.message_composed = false;
        // message_outstanding ends the quiet state in diplomacy_screen_input, so no new draft can
        // be started to this contact; last_sent_time starts the wait that follows.
        c.awaiting_answer = c.message_outstanding = 1;
        c.last_sent_time = GameTime;
        // A finished exchange leaves open_category at 0 from list 20, so exchange_composed is what
        // identifies it as category 2.
        const int category = s.exchange_composed ? 2 : s.open_category;
        DiplomacyOutgoing out{};
        if (diplomacy_outgoing_fields(category, s.choice, out)) {
            if (category == 1 && out.Data1 == 8 && c.empire >= 0 && c.empire < 19) diplomacy_sent_mark[c.empire] = 1;
            if (category == 5) game_log("Predata1=   %d", out.Data1);
            send_diplomacy_message(EN, c.empire, out.fontos, out.tipus, out.Data1, out.Data2, out.Data3, out.Data4,
                                   out.Data5, c.screen_value);
        }
        s.menus_reset = true;
        s.category_menu = s.open_category = -1;
        s.exchange_composed = false;
        s.choice = DiplomacyChoice{};
    } else if (item == 1) {
        play_cue(0);
        clear_composition();
        s.menus_reset = true;
    }
    s.input_handled = true;
}

void withdraw_step(DiplomacyContact& c)
{
    DiplomacyScreenState& s = diplomacy_screen;
    // pressed_item comes first because it draws list 46 as well as testing it.
    if (pressed_item(46) != 0 || (s.menus_reset && !mouse_pressed)) return;
    play_cue(0);
    send_withdraw_message(c.empire);
    game_log("Cancel Last Message sent to   %d", c.empire);
    s.exchange_composed = false;
    reset_lists_state();
    s.menus_reset = true;
    // With both flags down the contact can turn quiet again, though the wait counted from
    // last_sent_time still applies.
    c.message_outstanding = c.awaiting_answer = 0;
}

// The text of an item of a received message.
std::string received_item(int kind, int value, int family)
{
    switch (kind) {
    case ITEM_MONEY: return std::to_string(value) + diplomacy_text(4, 6);
    case ITEM_MAPS: return diplomacy_text(4, 12) + name_of(value);
    case ITEM_PLANET:
        // The number comes with the message, so it is checked against both the planet count and
        // the table size. strnlen stops at the field's end, in case a name fills it without a
        // terminator; the invention names below are read the same way.
        return value >= 1 && value <= HanyBolygo && value < PLANET_TABLE_SIZE
                   ? std::string(Bolygok[value].pNev, strnlen(Bolygok[value].pNev, sizeof Bolygok[value].pNev))
                   : "";
    case ITEM_INVENTION:
        return value >= 1 && value <= INVENTIONS
                   ? std::string(Talalmanyok[value].name, strnlen(Talalmanyok[value].name, sizeof Talalmanyok[value].name))
                   : "";
    case ITEM_HOSTAGE:
        // A negative family has nobody to name, so the text stays empty.
        if (family < 0) return "";
        format_diplomacy_name(family, value);
        return diplomacy_text(4, 3) + diplomacy_name_text;
    case ITEM_WAR: return diplomacy_text(4, 1) + name_of(value);
    case ITEM_PEACE: return diplomacy_text(4, 2) + name_of(value);
    default: return "";
    }
}

// Words the waiting message from the second text file, using the text_pick stored in the message
// where a composed one passes -1.
void read_pending(const DiplomacyContact& c)
{
    DiplomacyScreenState& s = diplomacy_screen;
    const DiplomacyMessage& m = c.pending_message;
    const std::string me = race_entry(EN);
    const int pick = m.text_pick;
    auto build = [&](int a, int b, const std::string& t2, const std::string& t3) {
        build_diplomacy_text(s.files[1], s.incoming, a, b, m.ViszonyValtozo, -1, me, t2, t3, false, pick);
    };
    switch (m.tipus) {
    case MSG_RELATION: build(0, m.Data1, m.Data1 == ACT_JOINT_WAR ? race_entry(m.Data2) : "", ""); break;
    case MSG_PROVOCATION: {
        std::string t2;
        if (m.Data1 == 8 && EN >= 0 && EN < 19) t2 = std::to_string(diplomacy_day_table[EN]) + ".";
        if (m.Data1 == 6) t2 = name_of(m.Data2);
        build(6, m.Data1, t2, "");
        break;
    }
    case MSG_EXCHANGE:
        // Data1 and Data2 hold the given item, Data3 and Data4 the asked one. The last argument
        // says whose family a hostage is from: EN for the given half, kitol2 for the asked half.
        build(1, 0, received_item(m.Data1, m.Data2, EN), received_item(m.Data3, m.Data4, m.kitol2));
        break;
    case MSG_DEMAND: build(2, 0, received_item(m.Data1, m.Data2, m.kitol2), ""); break;
    // A gift of a hostage names the receiver's family member, as an exchange does.
    case MSG_OFFER: build(3, 0, received_item(m.Data1, m.Data2, EN), ""); break;
    case MSG_SPECIAL: s.incoming = special_panel(m.Data1); break;
    // A kind without a text leaves no earlier message's text behind.
    default: s.incoming = DiplomacyTextPanel{}; break;
    }
}

// List 47 has no refusal and takes entry 0 alone, list 43 serves exchanges and list 42 the rest.
// If the message can't be fulfilled, list 48 replaces them and its entry 0 answers no. A relation
// message with Data1 of 4 gets list 47, so pressing entry 0 sends yes as 1; with Data1 of 5 it
// gets list 42, where entry 1 sends 0.
void answer_step(DiplomacyContact& c)
{
    DiplomacyScreenState& s = diplomacy_screen;
    // An unsent draft is dropped when the other side's message is shown.
    s.message_composed = false;
    const DiplomacyMessage& m = c.pending_message;
    int list = 42;
    if ((m.tipus == MSG_RELATION && (m.Data1 == 2 || m.Data1 == 4 || m.Data1 == 6)) ||
        (m.tipus == MSG_PROVOCATION && m.Data1 != 5 && m.Data1 != 7))
        list = 47;
    else if (m.tipus == MSG_EXCHANGE)
        list = 43;
    read_pending(c);
    s.show_incoming = true;
    s.text_panel_wanted = true;
    const bool possible = can_fulfil_pending_message();
    s.answer_menu = possible ? list : 48;
    // Stays -1 until an entry is pressed, and the step then ends without replying.
    int yes = -1;
    if (!possible) {
        if (pressed_item(48) == 0) yes = 0;
    } else {
        const int item = pressed_item(list);
        if (item == 0) yes = 1;
        if (item == 1 && list != 47) yes = 0;
    }
    if (yes < 0) return;
    play_cue(0);
    reset_lists_state();
    s.menus_reset = true;
    s.exchange_composed = false;
    // Clearing the flag keeps answer_step from running again for the same message.
    c.message_pending = 0;
    send_diplomacy_reply(EN, c.empire, 0, yes, 0, m.tipus, m.Data1, m.Data2, m.Data3, m.Data4, m.Data5,
                         relation_state(c.empire, EN, 3, m.tipus, yes));
}

// Rebuilds the reply text in each pass until entry 0 of list 47 is pressed. Until then
// reply_arrived holds back composing, sending, withdrawing and answering.
void reply_step(DiplomacyContact& c)
{
    DiplomacyScreenState& s = diplomacy_screen;
    const DiplomacyReply& r = c.last_reply;
    s.reply = DiplomacyTextPanel{};
    if (r.Tipus == MSG_SPECIAL) {
        if (r.Data1 >= 0 && size_t(r.Data1) < diplomacy_specials.size()) {
            const DiplomacySpecial& sp = diplomacy_specials[size_t(r.Data1)];
            // Data2 picks the same position in both text lists, the option for the first line and
            // its answer for the second. A value of -1 counts as 0, and one past the end gives an
            // empty line.
            const size_t o = size_t(std::max(r.Data2, 0));
            for (int i = 0; i < 2; ++i) {
                const std::vector<std::string>& texts = i == 0 ? sp.options : sp.answers;
                std::snprintf(s.reply.lines[i], DIPLOMACY_LINE_SIZE, "%s", o < texts.size() ? texts[o].c_str() : "");
            }
            s.reply.count = 2;
        }
    } else {
        describe_deal(c.empire, r.Tipus, r.Data1, r.Data2, r.Data3, r.Data4);
        // Kinds 1 to 3 use subject 0, just as compose_message and compose_step word those groups
        // with item 0; for other kinds Data1 is the subject.
        const int subject = r.Tipus >= 1 && r.Tipus <= 3 ? 0 : r.Data1;
        build_diplomacy_text(s.files[2], s.reply, r.Tipus, subject, r.IgenVagyNem, r.Miert, race_entry(EN),
                             deal_given_text, deal_asked_text, true, std::clamp(r.text_pick, 0, 9999));
    }
    s.show_reply = true;
    s.text_panel_wanted = true;
    if (pressed_item(47) != 0) return;
    play_cue(0);
    s.exchange_composed = false;
    reset_lists_state();
    s.menus_reset = true;
    c.reply_arrived = 0;
}

void enter_diplomacy_screen()
{
    // The opening plays if transitions are on and the player isn't coming back from one of the
    // interrupting screens.
    reset_diplomacy_screen_for_visit(screen_transitions_enabled && !returns_over(previous_screen));
    static const char* const files[3] = {"screens/diplomac/screen13.wav", "screens/diplomac/screen20.wav",
                                         "screens/diplomac/screen21.wav"};
    set_up_screen_cues(diplomacy_cues, files, 3);
    // The screen draws no sprites of its own: none of the screen before stays current.
    current_sprite_table = nullptr;
    DiplomacyScreenState& s = diplomacy_screen;
    // The files are read after the reset, which carries the old texts over. Outgoing and incoming
    // messages are worded from the same file.
    s.files[0] = s.files[1] = read_text_file("diplomac/ajanlat.eng");
    s.files[2] = read_text_file("diplomac/valaszok.eng");
    load_diplomacy_scene();
    if (s.play_opening) play_sound_cue(diplomacy_cues[0], false);
    open_tutorial_guide(true);
    signal_tutorial_event(40);
}

void define_diplomacy_zones()
{
    // The screen reads the latched mouse itself.
    mouse_zone_count = 0;
}

void sync_contact_count() { screen_contact_count = diplomacy_contact_count; }

void leave_diplomacy_screen()
{
    DiplomacyScreenState& s = diplomacy_screen;
    const int next = current_screen;
    // The door moves in animate_diplomacy_screen only while play_opening is set, and a visit that
    // skipped its opening has it false, so it is set again for the closing.
    s.play_opening = screen_transitions_enabled;
    screen_transition_active = 1;
    if (returns_over(next)) {
        // The backdrop of the next screen, without the top bar: that screen draws its own.
        top_bar_snapshot = 1;
        refresh_diplomacy_screen();
        create_work_surface(2);
        top_bar_snapshot = 0;
        // The demonstration's guide shrinks over the picture before the messages screen.
        if (next == SCREEN_MESSAGES) close_tutorial_guide(SCREEN_DIPLOMACY);
    } else if (screen_transitions_enabled) {
        if (demo_mode) {
            tutorial_guide_mode = 2;
            show_tutorial_guide();
        }
        close_diplomacy_door();
        // From here the input pass returns early and each step lowers the door by 0.6: from 80
        // that takes about 134 steps, or 1.3 seconds.
        s.screen_closing = true;
        play_sound_cue(diplomacy_cues[1], false);
        // The condition ends the loop: in the demonstration when the guide leaves mode 2,
        // otherwise when the door has reached 0.
        draw_closing_frames(SCREEN_DIPLOMACY, [] {
            return demo_mode ? tutorial_guide_mode != 2 : diplomacy_screen.door <= 0;
        });
    }
    // The scene is released last, after the frames above have been drawn.
    release_diplomacy_scene();
    for (std::string& f : s.files) f.clear();
    release_screen_cues(diplomacy_cues, 3);
    s.screen_opened = s.screen_closing = false;
    screen_transition_active = 0;
}

} // namespace

// Starts a visit from a blank state, keeping just the loaded texts. Without the opening everything
// begins in its end position: door at 80, screen opened, no height offset.
void reset_diplomacy_screen_for_visit(bool play_opening)
{
    DiplomacyScreenState& s = diplomacy_screen;
    const std::string files[3] = {s.files[0], s.files[1], s.files[2]};
    s = DiplomacyScreenState{};
    for (int i = 0; i < 3; ++i) s.files[i] = files[i];
    // Staggers the rows: each starts 10 lower than the one before, so at 1 per step row 3 reaches
    // 0 thirty steps after the screen opens.
    for (int i = 0; i < DIPLOMACY_ROWS; ++i) s.row_fade[i] = -10 * i;
    begin_offer_menu_visit();
    setup_offer_menus();
    build_offer_menus();
    setup_exchange_menus();
    diplomacy_selected_contact = -1;
    diplomacy_screen_value = -1;
    s.play_opening = play_opening;
    s.height_offset = play_opening ? 29.0f : 0.0f;
    s.screen_opened = !play_opening;
    s.head_transparency = play_opening ? 1.0f : 0.0f;
    s.door = play_opening ? 0.0f : 80.0f;
    screen_transition_active = !s.screen_opened;
    select_first_living_contact();
}

// If no contact's empire is alive the selection keeps its value, which is -1 when called from the
// reset.
void select_first_living_contact()
{
    DiplomacyScreenState& s = diplomacy_screen;
    for (int i = 0; i < std::min<int>(diplomacy_contact_count, MAX_CONTACTS); ++i)
        if (alive(diplomacy_contacts[i].empire)) {
            diplomacy_selected_contact = i;
            break;
        }
    s.message_composed = false;
    reset_lists_state();
    if (DiplomacyContact* c = selected()) {
        // answer_step waits for this flag to be clear, so selecting a contact lets its pending
        // message be shown.
        c->screen_flag = 0;
        light_negotiator(diplomacy_selected_contact);
    }
    s.tube_phase = 0;
}

// Ignores a slot outside the contacts. Otherwise it discards the draft, since that was worded for
// the contact selected before.
void select_diplomacy_contact(int slot)
{
    DiplomacyScreenState& s = diplomacy_screen;
    if (slot < 0 || slot >= std::min<int>(diplomacy_contact_count, MAX_CONTACTS)) return;
    if (mouse_pressed) play_cue(0);
    diplomacy_selected_contact = slot;
    diplomacy_contacts[slot].screen_flag = 0;
    clear_composition();
    // The whole part of the phase decides: 30 is a finished tube, which starts over with its cue.
    // From 16 to 29 the head animation is swapped at once if its file differs, and below 16
    // nothing more is done.
    const int phase = static_cast<int>(s.tube_phase);
    if (phase == 30) {
        s.tube_phase = 0;
        play_sound_cue(diplomacy_cues[2], false);
    } else if (phase >= 16 && anim_file_name() != s.head_path) {
        if (s.scene.circle.set()) show_box(s.scene.circle);
        close_anim();
        open_anim(s.head_path.c_str(), 1, 0, 25, 0);
    }
}

// Races outside 1..8 and empires outside 0..18 fall back to race 1: a race of 2 gives
// "anim/fejek/ufo.ani", a race of 9 "anim/fejek/human.ani".
std::string diplomacy_head_file(int empire)
{
    static const char* const files[9] = {"",         "human.ani", "ufo.ani",   "politikus.ani", "radioaktiv.ani",
                                         "brutal.ani", "dyno.ani", "lamer.ani", "tremor.ani"};
    int race = empire >= 0 && empire < 19 ? PlayerFaj[empire] : 1;
    if (race < 1 || race > 8) race = 1;
    return std::string("anim/fejek/") + files[race];
}

void diplomacy_screen_input()
{
    DiplomacyScreenState& s = diplomacy_screen;
    DiplomacyContact* c = selected();
    if (c) s.message_tone = debug_switches.diplomacy_value2 != -1 ? debug_switches.diplomacy_value2 : 0;
    if (mouse_released) keep_zone = 0;
    // The wishes are cleared before the early returns, and the step that runs sets its own again,
    // so a panel nobody asks for fades out.
    s.show_composed = s.show_incoming = s.show_reply = false;
    s.message_panel_wanted = s.text_panel_wanted = false;
    screen_contact_count = diplomacy_contact_count;
    begin_offer_menu_pass();
    if (!s.screen_opened || s.screen_closing) return;
    build_specials_menu();
    offer_menus[21].count = 15;
    s.input_handled = false;
    if (!c) return;
    // With a last send at 1000, composing opens again at a GameTime of 1251, or at 1051 in a
    // guided tutorial outside the demonstration.
    const bool waited = GameTime > c->last_sent_time + WAIT_AFTER_SENDING - 200 * int(tutorial_guided_running && !demo_mode);
    const bool quiet = !c->message_pending && !c->message_outstanding && !c->reply_arrived && waited;
    if (quiet && !c->counter_reply_arrived && !c->calls_refused) compose_step(*c, 0);
    else if (quiet && c->calls_refused && s.exchange_step == 0) compose_step(*c, 44);
    // input_handled is set in the pass that finishes a draft, so that pass doesn't also reach the
    // send list.
    if (s.message_composed && !c->message_pending && !c->reply_arrived && !s.input_handled) send_step(*c);
    if (multiplayer_game && c->message_outstanding && !c->message_pending && !c->reply_arrived &&
        !c->counter_reply_arrived)
        withdraw_step(*c);
    // A reply goes ahead of a pending message: the message waits until the reply has been
    // dismissed.
    if (c->message_pending && !c->reply_arrived && !c->screen_flag) answer_step(*c);
    if (c->reply_arrived) reply_step(*c);
}

void animate_diplomacy_screen()
{
    if (current_screen != SCREEN_DIPLOMACY) return;
    DiplomacyScreenState& s = diplomacy_screen;
    step_panel_set(s.panels);
    s.light_angle += 0.0006f;
    bool tube = true;
    if (s.play_opening) {
        // At 2/7 per step the door needs about 280 steps, or 2.8 seconds, to reach 80.
        if (!s.screen_closing && !s.screen_opened && s.opening_started) s.door = std::min(s.door + 2.0f / 7, 80.0f);
        if (s.screen_closing) {
            s.door -= 0.6f;
            // The comma puts both assignments under the one if.
            if (s.door < 0) s.door = 0, tube = false;
        }
    }
    // The tube waits for the door to reach 60, then takes about 150 steps to phase 30 and stops
    // there until a selection sets it back to 0.
    if (tube && s.door >= 60 && static_cast<int>(s.tube_phase) != 30) {
        s.tube_phase += 0.2f;
        // Turns by half a circle, in radians, on each arrival, alternating between 0 and 3.1415.
        if (static_cast<int>(s.tube_phase) == 30) s.tube_flip = s.tube_flip == 0 ? 3.1415f : 0;
    }
    if (s.screen_opened)
        for (int& f : s.row_fade) f = screen_transitions_enabled ? std::min(f + 1, 100) : 100;
    if (diplomacy_selected_contact >= 0 && s.selected_fade < 127) s.selected_fade = std::min(s.selected_fade + 1.6f, 127.0f);
    // The message panel appears in 8 steps and takes about 80 to fade; the text panel below takes
    // about 80 both ways.
    s.message_fade = s.message_panel_wanted ? std::min(s.message_fade + 16, 127.0f) : std::max(s.message_fade - 1.6f, 0.0f);
    s.text_fade = s.text_panel_wanted ? std::min(s.text_fade + 1.6f, 127.0f) : std::max(s.text_fade - 1.6f, 0.0f);
}

void register_diplomacy_screen()
{
    // The hook gives code outside this file a way to discard the draft, as clear_composition is
    // local to it.
    diplomacy_selection_dropped_hook = [] { clear_composition(); };
    register_screen(SCREEN_DIPLOMACY, {.enter_load = enter_diplomacy_screen,
                                       .enter_zones = define_diplomacy_zones,
                                       .run = sync_contact_count,
                                       .leave = leave_diplomacy_screen,
                                       .render = refresh_diplomacy_screen});
}
