// The diplomacy screen driven frame by frame with the latched mouse: the cascade from a category
// to the entry released on, and the exact commands that composing, answering and withdrawing
// send.
#include "empirescreens/diplomacy_screen.h"

#include "empirescreens/offer_menus.h"

#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "shell/console.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/screen_state.h"
#include "base/vocab.h"

#include "diplomacy_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One command read back from the queue. The -1 defaults mark a command that was never filled in.
struct SentCommand {
    int type = -1, empire = -1;
    std::vector<uint8_t> payload;
};

// The commands queued since the last call, in order.
std::vector<SentCommand> take_commands()
{
    std::vector<SentCommand> out;
    // A record is three 16-bit numbers (type, empire, payload length), then the payload, then a
    // 16-bit 0. A command with a 4-byte payload therefore takes 6 + 4 + 2 = 12 bytes.
    const std::vector<uint8_t>& d = new_data.data;
    size_t at = 0;
    // Copies the two bytes instead of casting the pointer, because a payload of odd length would
    // leave the next header unaligned. The caller keeps p + 2 within the data.
    auto i16 = [&](size_t p) {
        int16_t v = 0;
        std::memcpy(&v, &d[p], 2);
        return int(v);
    };
    // A header needs 6 bytes, so a shorter rest ends the walk.
    while (at + 6 <= d.size()) {
        SentCommand c;
        c.type = i16(at), c.empire = i16(at + 2);
        const int length = i16(at + 4);
        // A length of 0 or less, or one that runs past the queue, ends the reading. The commands
        // already collected are still returned.
        if (length <= 0 || at + 6 + size_t(length) > d.size()) break;
        c.payload.assign(d.begin() + long(at + 6), d.begin() + long(at + 6 + size_t(length)));
        out.push_back(c);
        // One field each: header, the field, a 0 length closing it.
        at += 6 + size_t(length) + 2;
    }
    // Taking empties the queue, so a second call right away returns nothing. The byte vector and
    // the separate total are reset together to stay in step.
    new_data.data.clear();
    new_data.osszhossz = 0;
    return out;
}

// Reads a payload back as the struct that was sent. A size mismatch fails the test without
// stopping it, since a function that returns a value cannot use ASSERT. The copy is then limited
// to the smaller size and the rest of the result stays zero.
template <class T> T payload_as(const SentCommand& c)
{
    T v{};
    EXPECT_EQ(c.payload.size(), sizeof v) << "command " << c.type;
    std::memcpy(&v, c.payload.data(), std::min(c.payload.size(), sizeof v));
    return v;
}

// One rendered frame: the input pass, then the texts' pass of the lists it drew.
void frame(int x, int y, bool down, bool pressed, bool released)
{
    // The mouse globals must be set before the input pass, which reads them. The press and release
    // flags describe this frame alone, while `down` describes the button's state.
    mouse_x = x, mouse_y = y;
    mouse_button_down = mouse_left_down = down;
    mouse_pressed = pressed, mouse_released = released;
    // Derived from the two edges, so a frame that merely holds the button reports no change.
    mouse_buttons_changed = pressed || released;
    diplomacy_screen_input();
    // Runs after the input pass because it works on the lists which that pass has registered.
    draw_registered_offer_menus();
}

struct Point {
    int x, y;
};

// The middle of entry i of a list as it now stands.
Point entry(int list, int i)
{
    OfferMenu& m = offer_menus[list];
    // The list is clamped before its position is asked for: a list opened low on the screen is
    // pulled up, and a point taken earlier would fall on another row.
    clamp_offer_menu(m);
    int x = 0, y = 0;
    offer_entry_position(m, i, x, y);
    // One unit inside the left edge and half a line down, so the point lies within the row however
    // wide the list is.
    return {x + 1, y + offer_menu_line_height(m) / 2};
}

// Finds the row that holds a value, so tests need not depend on the order of entries. Returns the
// first match, or -1 when the list lacks the value.
int entry_of_value(int list, int value)
{
    for (int i = 0; i < offer_menus[list].count; ++i)
        if (offer_menus[list].items[i].value == value) return i;
    return -1;
}

// Moves with the button up. The frame is run twice so that what the first one changes is in force
// when the second one reads it.
void hover(Point p)
{
    frame(p.x, p.y, false, false, false);
    frame(p.x, p.y, false, false, false);
}
// The press edge is set in the first frame alone; the second frame holds the button, as on a real
// press that lasts longer than one frame.
void press(Point p)
{
    frame(p.x, p.y, true, true, false);
    frame(p.x, p.y, true, false, false);
}
// Moves with the button held and no new press edge, which is how the cursor travels from a list
// into its sub-list.
void drag(Point p)
{
    frame(p.x, p.y, true, false, false);
    frame(p.x, p.y, true, false, false);
}
// One frame with the button already up and the release edge set.
void release(Point p) { frame(p.x, p.y, false, false, true); }
void click(Point p)
{
    hover(p);
    frame(p.x, p.y, true, true, false);
    release(p);
}

// Looks through the used part of the registration array, so the answer describes the last frame
// run. A test has to call frame() after changing state and before asking.
bool registered(int list)
{
    return std::count(offer_menu_registered, offer_menu_registered + offer_menu_registered_count, list) > 0;
}

// Empire 1 is the local player, with contacts for empires 2, 3 and 4 (2 selected); empires 1..8
// live, have met and are at peace. Every text of the lists has a few letters, so the lists have
// their width.
class DiplomacyScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_diplomacy_world();
        // The lists take their texts from these tables, and their width follows from the texts, so
        // they are filled before any list is measured.
        for (int s = 1; s <= 10; ++s)
            for (int e = 1; e <= 14; ++e) TextTable[6][s][e] = "Text " + std::to_string(s) + "." + std::to_string(e);
        for (int k = 1; k <= 12; ++k) TextTable[4][3][k] = "Category " + std::to_string(k);
        EN = 1;
        HanyBolygo = 0;
        granted_special_count = 0;
        diplomacy_specials.clear();
        // Covers all 19 slots, 0 to 18, so nothing from an earlier test survives in a slot the
        // test does not think about.
        for (int e = 0; e < 19; ++e) {
            CsaladtagElrabolvaKi[e] = CsaladtagElrabolvaKiAltal[e] = 0;
            // Slots 1 to 8 are alive; 0 and 9 to 18 are not.
            BirodalomEl[e] = e >= 1 && e <= 8;
            PlayerFaj[e] = uint8_t(e <= 8 ? e : 1);
            empire_names[e] = "Empire " + std::to_string(e);
            for (int k = 1; k <= 8; ++k) {
                BirodalomIsmeri[e][k] = 1;
                Viszony[e][k].vSzovetsegiAllapot = STATE_PEACE;
                Viszony[e][k].vViszony = RELATION_NEUTRAL;
            }
        }
        // Empire 5 now shares its PlayerFaj value with empire 3, so the value no longer identifies
        // an empire.
        PlayerFaj[5] = 3;
        diplomacy_contact_count = 3;
        for (int i = 0; i < 3; ++i) {
            // Contact i is empire i + 2, so slot 0 is empire 2, slot 1 is empire 3 and slot 2 is
            // empire 4.
            diplomacy_contacts[i].empire = i + 2;
            diplomacy_contacts[i].accepts_calls = 1;
        }
        // Covers the largest sum given in these tests, 50000.
        empire_money[1].money_balance = 100000;
        // Far enough from 0 that a contact whose last_sent_time is 0 is well past the waiting time
        // of 250 units.
        GameTime = 10000;
        game_running = 1;
        multiplayer_game = 0;
        keep_zone = 0;
        // Drops commands still queued from before, so the counts in the test start from zero.
        take_commands();
        reset_diplomacy_screen_for_visit(false);
    }
    void TearDown() override
    {
        // The screen works on globals shared by the whole test program, so what the fixture and
        // the tests changed is put back here.
        take_commands();
        game_running = 0;
        multiplayer_game = 0;
        diplomacy_contact_count = 0;
        diplomacy_selected_contact = -1;
        // Replaces the whole state, including message files a test has put into it.
        diplomacy_screen = DiplomacyScreenState{};
        clear_text_table();
        keep_zone = 0;
        mouse_button_down = mouse_left_down = mouse_pressed = mouse_released = 0;
    }

    // Press on category `category` of list 0, go on into the entry of value `value` of its list
    // and, when given, into the entry of value `sub_value` of the list that entry opens; release
    // there.
    static void compose(int category, int value, int sub_value = -1)
    {
        // Computed before the press, while list 0 is still at rest.
        const Point top = entry(0, category);
        hover(top);
        press(top);
        // The category's entry names the list it opens, so the helper needs no table of list
        // numbers.
        const int list = offer_menus[0].items[category].submenu;
        const int item = entry_of_value(list, value);
        // ASSERT leaves this helper but not the test that called it; the caller's later checks
        // then fail as well.
        ASSERT_GE(item, 0) << "list " << list << " lacks value " << value;
        // The entry's position is asked for after the press, because opening the list is what
        // places it.
        drag(entry(list, item));
        // Negative when the entry opens no further list; the release then happens on the entry
        // itself.
        const int second = offer_menus[list].items[item].submenu;
        Point last = entry(list, item);
        if (second >= 0) {
            // Without a sub_value the first entry of the second list is taken.
            const int i = sub_value < 0 ? 0 : entry_of_value(second, sub_value);
            ASSERT_GE(i, 0) << "list " << second << " lacks value " << sub_value;
            last = entry(second, i);
            drag(last);
        }
        // The button has been held since the press on the category, so this one release ends the
        // whole cascade.
        release(last);
    }
    static void send()
    {
        ASSERT_TRUE(diplomacy_screen.message_composed);
        // An idle frame lets the screen put up list 40 for the composed message; its entry 0,
        // clicked next, sends it.
        frame(0, 0, false, false, false);
        click(entry(40, 0));
    }
};

} // namespace

TEST_F(DiplomacyScreen, TheCascadeNamesTheListReleasedOn)
{
    const Point top = entry(0, 4); // gift: list 1
    hover(top);
    press(top);
    EXPECT_EQ(diplomacy_screen.open_category, 4);
    EXPECT_EQ(diplomacy_screen.category_menu, 1);
    // That is y = 449 - 165 = 284, which leaves exactly 165 units down to 449.
    EXPECT_EQ(offer_menus[1].y, 449 - 15 * 11) << "placed at the hovered row, then pulled up";
    EXPECT_EQ(diplomacy_screen.chosen_submenu, -1) << "nothing hovered in list 1 yet";
    drag(entry(1, 0)); // money: list 2 opens next to it
    EXPECT_EQ(offer_menus[1].chosen, 0);
    EXPECT_EQ(offer_menus[2].open, 1);
    EXPECT_EQ(diplomacy_screen.chosen_submenu, -1) << "the cursor is not yet in list 2";
    EXPECT_TRUE(registered(2));
    drag(entry(2, 1));
    EXPECT_EQ(diplomacy_screen.chosen_submenu, 2);
    EXPECT_EQ(offer_menus[1].chosen, 0) << "the parent entry stays chosen while its sub-list is used";
    EXPECT_EQ(offer_menus[0].chosen, 4) << "list 0 keeps its category while the button is held";
    release(entry(2, 1));
    EXPECT_EQ(offer_menus[1].open, 0) << "sub-lists close on the release";
    EXPECT_TRUE(diplomacy_screen.message_composed);
    EXPECT_EQ(diplomacy_screen.choice.given_kind, ITEM_MONEY);
    // The entry stands for an amount rather than holding it: row 1 of the money list becomes
    // 20000.
    EXPECT_EQ(diplomacy_screen.choice.given_value, 20000);
    // Moving out of the money list before the release leaves nothing to compose.
    reset_diplomacy_screen_for_visit(false);
    hover(top);
    press(top);
    drag(entry(1, 0));
    // A point outside the lists, reached with the button still held.
    drag({630, 20});
    EXPECT_EQ(diplomacy_screen.chosen_submenu, -1);
    release({630, 20});
    EXPECT_FALSE(diplomacy_screen.message_composed);
}

TEST_F(DiplomacyScreen, ComposedOffersSendTheirExactFields)
{
    struct Case {
        const char* name;
        // A plain function pointer: the lambdas below capture nothing, and the fixture's helpers
        // are static so that they can be called without an object.
        void (*compose)();
        DiplomacyOutgoing want;
    };
    // Contact 0 is empire 2; E = 3 (maps asked), F = 4 (joint war).
    const Case cases[] = {
        {"give 20000, ask the planet maps of 3",
         [] {
             // An exchange is composed in two cascades. The first settles what is given and moves
             // exchange_step to 1, but there is no message to send yet.
             compose(2, 0, 1); // exchange: money, 20000
             ASSERT_EQ(diplomacy_screen.exchange_step, 1);
             ASSERT_FALSE(diplomacy_screen.message_composed);
             // List 20 starts the second half. Its entry 0 opens list 21 with the things to ask
             // for, and the maps entry there opens list 61 with the empires.
             const Point ask = entry(20, 0);
             hover(ask);
             press(ask);
             const int maps = entry_of_value(21, OFFER_MAPS_VALUE);
             drag(entry(21, maps));
             // Looked up after the drag onto the maps entry, which opens and places list 61.
             const Point e = entry(61, entry_of_value(61, 3));
             drag(e);
             release(e);
             EXPECT_TRUE(diplomacy_screen.exchange_composed);
             send();
         },
         {MSG_EXCHANGE, 0, ITEM_MONEY, 20000, ITEM_MAPS, 3, -1}},
        {"joint war on 4",
         [] {
             // The third argument is an empire here, not an amount: list entries carry whatever
             // value their list stands for.
             compose(0, ACT_JOINT_WAR, 4);
             send();
         },
         {MSG_RELATION, 1, ACT_JOINT_WAR, 4, -1, -1, -1}},
        {"friendship",
         [] {
             compose(0, ACT_FRIENDSHIP);
             send();
         },
         {MSG_RELATION, 1, ACT_FRIENDSHIP, -1, -1, -1, -1}},
        {"a gift of 50000 asks nothing back",
         [] {
             compose(4, 0, 2);
             send();
         },
         {MSG_OFFER, 0, ITEM_MONEY, 50000, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one contact, so both the screen and the contact go back to their unsent
        // state. Otherwise the message of the case before would still be outstanding and list 0
        // would not appear.
        reset_diplomacy_screen_for_visit(false);
        diplomacy_contacts[0].message_outstanding = diplomacy_contacts[0].awaiting_answer = 0;
        // 10000 units before GameTime, so the waiting time does not hold back this case.
        diplomacy_contacts[0].last_sent_time = 0;
        c.compose();
        const std::vector<SentCommand> sent = take_commands();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, CMD_DIPLOMACY_MESSAGE);
        EXPECT_EQ(sent[0].empire, EN);
        const DiplomacyMessage m = payload_as<DiplomacyMessage>(sent[0]);
        EXPECT_EQ(m.kitol2, EN);
        EXPECT_EQ(m.kinek, 2);
        // Brought into the same struct as the expectation; both are then compared as vectors,
        // which gtest prints number by number on a failure.
        const DiplomacyOutgoing got{m.tipus, m.fontos, m.Data1, m.Data2, m.Data3, m.Data4, m.Data5};
        EXPECT_EQ(std::vector<int>({got.tipus, got.fontos, got.Data1, got.Data2, got.Data3, got.Data4, got.Data5}),
                  std::vector<int>({c.want.tipus, c.want.fontos, c.want.Data1, c.want.Data2, c.want.Data3,
                                    c.want.Data4, c.want.Data5}));
        // The message also carries the contact's current screen_value.
        EXPECT_EQ(m.ViszonyValtozo, diplomacy_contacts[0].screen_value);
        // Sending marks the contact at once, without waiting for the command to be carried out.
        EXPECT_EQ(diplomacy_contacts[0].message_outstanding, 1);
        EXPECT_EQ(diplomacy_contacts[0].awaiting_answer, 1);
        EXPECT_EQ(diplomacy_contacts[0].last_sent_time, GameTime);
    }
}

TEST_F(DiplomacyScreen, ASecondMessageWaitsForTheReplyAndTheTime)
{
    compose(0, ACT_FRIENDSHIP);
    send();
    take_commands();
    // Kept because GameTime is moved below and the waiting time counts from the sending.
    const int sent_at = GameTime;
    frame(0, 0, false, false, false);
    EXPECT_FALSE(registered(0)) << "outstanding";
    DiplomacyContact& c = diplomacy_contacts[0];
    // Stands in for the arrival of the other side's answer, which would normally come from the
    // game.
    c.message_outstanding = c.awaiting_answer = 0;
    c.reply_arrived = 1;
    c.last_reply = DiplomacyReply{2, 1, MSG_RELATION, sent_at, 0, 0, 1, ACT_FRIENDSHIP, -1, -1, -1, -1, 0, 0};
    frame(0, 0, false, false, false);
    EXPECT_FALSE(registered(0)) << "a reply waits";
    EXPECT_TRUE(registered(47));
    // List 47 belongs to a waiting reply; clicking its entry clears reply_arrived. List 0 still
    // has to wait for the time.
    click(entry(47, 0));
    EXPECT_EQ(c.reply_arrived, 0) << "the reply is dismissed";
    EXPECT_TRUE(take_commands().empty()) << "dismissing sends nothing";
    // The limit is strict. Sent at 10000, the next message is still held back at 10250 and allowed
    // at 10251.
    GameTime = sent_at + 250;
    frame(0, 0, false, false, false);
    EXPECT_FALSE(registered(0)) << "250 units have not yet passed";
    GameTime = sent_at + 251;
    frame(0, 0, false, false, false);
    EXPECT_TRUE(registered(0));
}

TEST_F(DiplomacyScreen, AnsweringAPendingExchangeAndWithdrawing)
{
    DiplomacyContact& c = diplomacy_contacts[0];
    // Places a message from empire 2 in the contact directly, without a command from the other
    // side.
    c.message_pending = 1;
    c.pending_message = DiplomacyMessage{};
    c.pending_message.kitol2 = 2, c.pending_message.kinek = 1;
    c.pending_message.tipus = MSG_EXCHANGE;
    // Empire 2 gives 10000 and asks for maps, with empire 1 in Data4. Data5 is unused and stays
    // -1.
    c.pending_message.Data1 = ITEM_MONEY, c.pending_message.Data2 = 10000;
    c.pending_message.Data3 = ITEM_MAPS, c.pending_message.Data4 = 1, c.pending_message.Data5 = -1;
    frame(0, 0, false, false, false);
    EXPECT_TRUE(registered(43));
    EXPECT_FALSE(registered(0)) << "no composing while a message waits";
    // Entry 0 of list 43 is the acceptance, as the 1 in IgenVagyNem below shows.
    click(entry(43, 0));
    std::vector<SentCommand> sent = take_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_DIPLOMACY_REPLY);
    const DiplomacyReply r = payload_as<DiplomacyReply>(sent[0]);
    // The direction turns round: the message went from 2 to 1, the reply goes from 1 to 2.
    EXPECT_EQ(r.Kitol, 1);
    EXPECT_EQ(r.Kinek, 2);
    EXPECT_EQ(r.IgenVagyNem, 1);
    EXPECT_EQ(r.Tipus, MSG_EXCHANGE);
    // The reply repeats all five fields of the deal, so it describes the deal without the original
    // message.
    EXPECT_EQ(std::vector<int>({r.Data1, r.Data2, r.Data3, r.Data4, r.Data5}),
              std::vector<int>({ITEM_MONEY, 10000, ITEM_MAPS, 1, -1}));
    // The reason is worked out by the same function the test calls, with the asking empire first,
    // so the check holds whatever its rules give for this world.
    EXPECT_EQ(r.Miert, relation_state(2, 1, 3, MSG_EXCHANGE, 1));
    EXPECT_EQ(c.message_pending, 0);

    // A demand for an invention we lack can only be refused.
    c.message_pending = 1;
    // The sender and receiver set above stay in force; the kind and the first two fields change.
    c.pending_message.tipus = MSG_DEMAND;
    c.pending_message.Data1 = ITEM_INVENTION, c.pending_message.Data2 = 7;
    // Empire 1 has made no progress on invention 7, so it has nothing to hand over.
    Talalmanyok[7].rProjectAllapot[1] = 0;
    frame(0, 0, false, false, false);
    // List 48 takes the place of list 42, and its entry 0 is a refusal.
    EXPECT_TRUE(registered(48));
    EXPECT_FALSE(registered(42));
    click(entry(48, 0));
    sent = take_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(payload_as<DiplomacyReply>(sent[0]).IgenVagyNem, 0);

    // Withdrawing is offered in a multiplayer game only.
    c.message_outstanding = c.awaiting_answer = 1;
    diplomacy_screen.menus_reset = false;
    frame(0, 0, false, false, false);
    EXPECT_FALSE(registered(46)) << "single player";
    // The contact's state is unchanged between the two frames, so the game mode alone decides
    // about list 46.
    multiplayer_game = 1;
    frame(0, 0, false, false, false);
    EXPECT_TRUE(registered(46));
    click(entry(46, 0));
    sent = take_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_WITHDRAW_MESSAGE);
    // The payload is just the number of the empire the message was sent to, as 32 bits.
    EXPECT_EQ(payload_as<int32_t>(sent[0]), 2);
    EXPECT_EQ(c.message_outstanding, 0);
}

TEST_F(DiplomacyScreen, ADeadEmpiresHeadTakesNoClick)
{
    // Slot 1's head (empire 3), slot 4's (empire 6 would be; here slot 2, empire 4).
    struct Case {
        int slot;
        bool alive;
        bool taken;
    } cases[] = {{1, true, true}, {1, false, false}, {2, true, true}};
    // Head centres by slot, as offsets from (340, 240). Slot 1 comes to about (58, 243).
    const float xs[3] = {-197.683f + 340, -281.814f + 340, -197.683f + 340};
    const float ys[3] = {-51.969f + 240, 3.768f + 240, 51.859f + 240};
    for (const Case& c : cases) {
        // Slot 1 is tried alive and dead at the same point, so the difference in the result comes
        // from this flag alone.
        BirodalomEl[diplomacy_contacts[c.slot].empire] = c.alive;
        // Ten units right of and below the centre, for slot 1 the point (68, 253), which is still
        // on the head.
        mouse_x = int(xs[c.slot]) + 10, mouse_y = int(ys[c.slot]) + 10;
        mouse_button_down = mouse_left_down = 1, mouse_pressed = 1;
        EXPECT_EQ(diplomacy_head_clicked(c.slot), c.taken) << c.slot << " alive " << c.alive;
        // Now 50 units right of the centre, where even a living empire's head takes no click.
        mouse_x += 40;
        EXPECT_FALSE(diplomacy_head_clicked(c.slot)) << "outside the head";
        BirodalomEl[diplomacy_contacts[c.slot].empire] = 1;
    }
    // Slots 4 and 5 are centred 30 units left of the others' rule.
    diplomacy_contact_count = 6;
    // Slots 3 to 5 become empires 5 to 7, which SetUp has made alive.
    for (int i = 3; i < 6; ++i) diplomacy_contacts[i].empire = i + 2;
    // The centre is at 509; without the shift it would be at 539.
    const int centre = int(199.709f + 340 - 30);
    mouse_y = int(-51.992f + 240);
    // x = 474 is 35 left of the shifted centre but 65 left of the unshifted one, so a hit here
    // proves the shift.
    mouse_x = centre - 35;
    EXPECT_TRUE(diplomacy_head_clicked(4));
    // x = 554 is 45 right of the shifted centre and a miss, though it would be a mere 15 from the
    // unshifted one.
    mouse_x = centre + 45;
    EXPECT_FALSE(diplomacy_head_clicked(4));
}

TEST_F(DiplomacyScreen, TheConsolesOverridesReachTheScreen)
{
    // Saved and put back at the end, as TearDown does not touch it.
    const auto cheat = cheat_mode;
    cheat_mode = 1;
    run_console_command("vo2 4");
    run_console_command("vo1 2");
    // The tone is checked after a frame, since the input pass is what brings the override into the
    // screen's state.
    frame(10, 10, false, false, false);
    EXPECT_EQ(diplomacy_screen.message_tone, 4) << "the tone override";
    EXPECT_EQ(viszony_overrider_1, 2) << "the relation-state override of the lists";
    // -1 means no override: after the next frame the tone is back at 0.
    run_console_command("vo1 -1");
    run_console_command("vo2 -1");
    frame(10, 10, false, false, false);
    EXPECT_EQ(diplomacy_screen.message_tone, 0);
    EXPECT_EQ(viszony_overrider_1, -1);
    cheat_mode = cheat;
}

TEST_F(DiplomacyScreen, AReceivedMessageShowsItsOwnTextOnly)
{
    // The key is the kind of message, the subject and the tone: 3 for a gift, then 0 and 0. The
    // #2# is replaced by what is given.
    diplomacy_screen.files[1] = "#003/000/000\r\n- A gift: #2#\r\n";
    diplomacy_texts[2][4] = " of the %s";
    diplomacy_texts[4][3] = "Release of ";
    race_names[1] = "Humans";
    race_names[2] = "Ruhmani";
    // Indices 0 and 1 exist, so special 7, tried further down, lies outside the vector.
    diplomacy_specials.resize(2);
    diplomacy_specials[1].first_text = "We know of a crystal.";
    diplomacy_specials[1].second_text = "Will you buy the map?";
    DiplomacyContact& c = diplomacy_contacts[0];
    // Replaces the pending message completely, runs one frame and copies the panel's lines, since
    // the next frame fills the same panel again.
    auto receive = [&](int tipus, int data1, int data2) {
        c.message_pending = 1;
        c.pending_message = DiplomacyMessage{};
        c.pending_message.kitol2 = 2, c.pending_message.kinek = 1;
        c.pending_message.tipus = tipus;
        c.pending_message.Data1 = data1, c.pending_message.Data2 = data2;
        c.pending_message.Data3 = c.pending_message.Data4 = c.pending_message.Data5 = -1;
        frame(0, 0, false, false, false);
        std::vector<std::string> out;
        for (int i = 0; i < diplomacy_screen.incoming.count; ++i) out.push_back(diplomacy_screen.incoming.lines[i]);
        return out;
    };
    // The hostage given back is a member of the receiver's family, not of the sender's.
    format_diplomacy_name(1, 4);
    // Copied, because the next call overwrites the shared text.
    const std::string ours = diplomacy_name_text;
    format_diplomacy_name(2, 4);
    // If both empires gave the same name, the next check could not tell whose family was used, so
    // the test stops here.
    ASSERT_NE(ours, diplomacy_name_text);
    // The file's #2# becomes "Release of " and the name; the space at the end is the one added
    // after a joined line.
    EXPECT_EQ(receive(MSG_OFFER, ITEM_HOSTAGE, 4), std::vector<std::string>{"A gift: Release of " + ours + " "});
    // A special shows its two texts in place of the gift's.
    EXPECT_EQ(receive(MSG_SPECIAL, 1, 0),
              (std::vector<std::string>{"We know of a crystal.", "Will you buy the map?"}));
    // A kind without any text empties the panel: nothing of the special stays.
    EXPECT_TRUE(receive(5, 1, 0).empty());
    EXPECT_TRUE(receive(MSG_SPECIAL, 7, 0).empty()) << "no such special";
    diplomacy_texts[2][4].clear(), diplomacy_texts[4][3].clear();
}
