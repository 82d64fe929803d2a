// Diplomacy messages and replies: the local player's contact records, the commands 61 to 65
// of human players, the computers' messages sent at once, and the deals an accepted
// answer carries out. Human messages act at their command's tick on every machine; what
// only the local player sees (records, wording picks) is kept per machine.
#include "empire/diplomac.h"

#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/galaxy.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "base/switches.h"
#include "base/vocab.h"
#include "story/story.h"

#include <cstring>
#include <initializer_list>

// Entries 0 to diplomacy_contact_count - 1 are in use, filled from the front. A record's position
// is its identity for the screens: diplomacy_selected_contact holds such an index, so moving
// records would silently change which empire is selected.
DiplomacyContact diplomacy_contacts[MAX_CONTACTS] = {};
int32_t diplomacy_contact_count = 0;
// An index into diplomacy_contacts, not an empire number; -1 means that no contact is selected.
int32_t diplomacy_selected_contact = -1;
int32_t diplomacy_screen_value = 0;
int32_t screen_contact_count = 0;
// Indexed by empire number from 1; the reset leaves slot 0 alone. The saved blocks write these
// tables as 76 bytes (19 values of 4 bytes), so their size is part of the save format.
int32_t diplomacy_random_a[19] = {}, diplomacy_random_b[19] = {}, diplomacy_contact_month[19] = {},
        diplomacy_random_c[19] = {};
int32_t diplomacy_day_table[19] = {};
uint8_t diplomacy_sent_mark[19] = {};
DiplomacyMessage outgoing_message = {};
DiplomacyReply outgoing_reply = {};
// The first index is the asking empire, the second the human empire that must answer. There is one
// slot per pair, so a newer message replaces an older one still waiting. Unlike the contact
// records this is shared state: a reply command is accepted or refused by it, so it has to be
// alike on every machine.
UnansweredMessage unanswered_messages[19][9] = {};
int32_t ViszonyNemValtozhat = 0;

namespace {

// Set by the new-game reset: the per-tick withdrawal runs only for a game that has one.
bool diplomacy_was_reset = false;
// The game_day that cancel_invalid_offers last saw. At -1 the next call counts as a new day.
int offers_day_seen = -1;

// An empire out of range gives 0, so the tests for race 5 elsewhere do not catch a bad number;
// callers that index tables check the range themselves.
int race_of(int e) { return empire_in_range(e) ? PlayerFaj[e] : 0; }

// The wording of a received message or reply: a draw of the C library's sequence started from
// what the message says and when it was sent. Every machine, and a game resumed from its save,
// words a message alike, and what the screens draw for their looks never changes it.
int crt_pick(std::initializer_list<int32_t> fields)
{
    // An FNV-1a hash over the fields. The shifts take the bytes from the lowest up, so 0x01020304
    // is fed in as 04, 03, 02, 01 whatever the byte order of the machine, and the unsigned product
    // simply wraps at 32 bits.
    uint32_t h = 2166136261u;
    for (int32_t f : fields)
        for (int k = 0; k < 4; ++k) h = (h ^ ((static_cast<uint32_t>(f) >> (8 * k)) & 0xffu)) * 16777619u;
    // A private sequence object, so the draw takes nothing from the program's own generator and
    // does not shift what others draw next. The result lies between 0 and 9999.
    platform::CrtSequence sequence;
    sequence.state = h;
    return sequence.next() % 10000;
}

int wording_pick(const DiplomacyMessage& m)
{
    // The leading 0 here and 1 in the reply's version keep a message and a reply with otherwise
    // equal fields from hashing the same list. text_pick is left out, since it is what this draw
    // produces, and so is handled, which changes after receipt.
    return crt_pick({0, m.fontos, m.sent_time, m.kitol2, m.kinek, m.tipus, m.Data1, m.Data2, m.Data3, m.Data4,
                     m.Data5, m.ViszonyValtozo});
}

int wording_pick(const DiplomacyReply& r)
{
    return crt_pick({1, r.Kitol, r.Kinek, r.Tipus, r.sent_time, r.Viszontvalasz, r.Viszontvalaszravalasz,
                     r.IgenVagyNem, r.Data1, r.Data2, r.Data3, r.Data4, r.Data5, r.Miert});
}

int contact_index_of(int empire)
{
    // Gives -1 for an empire without a record, unlike get_or_add_contact and
    // deselect_defeated_contact, which answer 0. Use this one where "none" must be told from the
    // first record.
    for (int i = 0; i < diplomacy_contact_count && i < MAX_CONTACTS; ++i)
        if (diplomacy_contacts[i].empire == empire) return i;
    return -1;
}

bool at_war(int a, int b)
{
    return empire_in_range(a) && empire_in_range(b) && Viszony[a][b].vSzovetsegiAllapot == STATE_WAR;
}

// A planet number outside the table gives -1, which equals no valid empire, so an ownership
// comparison fails without a separate range check.
int planet_owner_of(int p) { return planet_in_table(p) ? Bolygok[p].pTulaj : -1; }

// ---- the deal items --------------------------------------------------------------------

// Whether the giver can still give the item now; logs why not.
bool item_still_possible(int item, int value, int giver, int taker)
{
    switch (item) {
    case ITEM_MONEY:
        // A price of zero passes. With 300 available and 500 promised the whole deal is dropped;
        // there is no part payment.
        if (value < 0 || available_money(giver, 0) < static_cast<double>(value)) {
            game_log("Diplomacy deal dropped: %d cannot pay %d", giver, value);
            return false;
        }
        return true;
    case ITEM_PLANET:
        // The owner comparison comes first on purpose: for a number outside the table it already
        // differs from the giver, so Bolygok[value] is not indexed with it.
        if (planet_owner_of(value) != giver || !is_planet_owned_by_empire(Bolygok[value])) {
            game_log("Diplomacy deal dropped: planet %d is not %d's to give", value, giver);
            return false;
        }
        return true;
    case ITEM_INVENTION:
        // The range tests stand before the lookup because rProjectAllapot is read by empire
        // number, and a giver above MAX_PLAYER_EMPIRES is turned down before that. Whether the
        // taker already has the invention is not asked.
        if (value < 1 || value > INVENTIONS || giver > MAX_PLAYER_EMPIRES ||
            Talalmanyok[value].rProjectAllapot[giver] != STATE_DEVELOPED) {
            game_log("Diplomacy deal dropped: %d has not developed invention %d", giver, value);
            return false;
        }
        return true;
    case ITEM_HOSTAGE:
        // The hostage tables are indexed by the empire whose relative was taken. That empire is
        // the taker here, because the deal hands the person back, and the giver must be the one
        // recorded as the holder. The item's value plays no part.
        if (taker > MAX_PLAYER_EMPIRES || CsaladtagElrabolvaKi[taker] == 0 ||
            CsaladtagElrabolvaKiAltal[taker] != giver) {
            game_log("Diplomacy deal dropped: %d holds no hostage of %d", giver, taker);
            return false;
        }
        return true;
    case ITEM_MAPS:
    // For maps and war the value is an empire, and it is enough that the number exists. A giver
    // who knows none of that empire's planets still passes, and the transfer then changes nothing.
    case ITEM_WAR: return empire_in_range(value);
    case ITEM_PEACE:
        // The answerer makes peace with the empire named: one of the two that deal, never a third.
        if (value != giver && value != taker) {
            game_log("Diplomacy deal dropped: peace with %d is not %d's or %d's to give", value, giver, taker);
            return false;
        }
        return empire_in_range(value);
    default: return false;
    }
}

void give_item(int item, int value, int giver, int taker, int answerer)
{
    // Carries out one item without asking again whether the giver has it, so deal_possible must
    // have passed first. The answerer matters for peace alone, where the partner is the one who
    // answered rather than the taker.
    switch (item) {
    case ITEM_MONEY:
        // Paid before it is credited: money a giver cannot pay is never made.
        if (CHANGE_MONEY_LOGGED(giver, 0, -static_cast<double>(value)) == MONEY_DONE)
            CHANGE_MONEY_LOGGED(taker, 0, value);
        break;
    case ITEM_MAPS:
        // Passes on knowledge of the planets that the named empire owns now. The taker rises from
        // 0 to 1 and no further: a giver at level 3 still yields level 1, and a planet the taker
        // already knows keeps its level.
        for (int p = 1; p <= HanyBolygo; ++p) {
            BolygoTipus& b = Bolygok[p];
            if (b.pTulaj == value && b.pFelderites[giver] > 0 && b.pFelderites[taker] == 0) b.pFelderites[taker] = 1;
        }
        break;
    case ITEM_PLANET: BolygoElfoglal(value, taker); break;
    case ITEM_INVENTION:
        // Developed for the taker before the availability update below, which has to see the new
        // state.
        invention_developed(taker, value);
        // A flat table with rows of 9: the giver picks the row and the taker the column, so giver
        // 2 and taker 5 mark entry 23. Both must be player empires, or the index would run into
        // another row or past the end.
        if (giver <= MAX_PLAYER_EMPIRES && taker <= MAX_PLAYER_EMPIRES)
            Talalmanyok[value].rKemkedeshezIsmeri[9 * giver + taker] = 1;
        update_invention_availability();
        break;
    case ITEM_HOSTAGE:
        // Both entries are cleared together, because item_still_possible reads them as a pair:
        // someone is held, and by whom.
        CsaladtagElrabolvaKi[taker] = 0;
        CsaladtagElrabolvaKiAltal[taker] = 0;
        break;
    case ITEM_WAR: declare_war(giver, value, 1, 0); break;
    case ITEM_PEACE: set_relation_state(value, answerer); break;
    default: break;
    }
}

// An accepted message of kind 0: its if-accepted effect; k asked, a answered.
void carry_out_relation(int action, int value, int k, int a)
{
    // For truce, friendship and alliance set_relation_state runs first and the exact state is
    // written afterwards, so the written state is the one that stands. It goes into both
    // directions of Viszony, because at_war and others read a single direction.
    switch (action) {
    case ACT_TRUCE:
        set_relation_state(k, a);
        Viszony[k][a].vSzovetsegiAllapot = Viszony[a][k].vSzovetsegiAllapot = STATE_TRUCE;
        break;
    case ACT_PEACE: set_relation_state(k, a); break;
    case ACT_FRIENDSHIP:
        set_relation_state(k, a);
        Viszony[k][a].vSzovetsegiAllapot = Viszony[a][k].vSzovetsegiAllapot = STATE_FRIENDSHIP;
        break;
    case ACT_ALLIANCE:
        set_relation_state(k, a);
        Viszony[k][a].vSzovetsegiAllapot = Viszony[a][k].vSzovetsegiAllapot = STATE_ALLIANCE;
        break;
    case ACT_JOINT_WAR:
        // Both partners declare war on the named empire, each call naming the other partner last.
        // The number is checked first because both calls would otherwise receive an empire that
        // does not exist.
        if (!empire_in_range(value)) return;
        declare_war(k, value, 1, a);
        declare_war(a, value, 1, k);
        break;
    case ACT_TRADE_AGREEMENT: Viszony[k][a].vTradeAgreement = Viszony[a][k].vTradeAgreement = 1; break;
    // An action without a case above, ACT_WAR among them, changes nothing when it is accepted.
    default: break;
    }
}

// One item passing from one empire to another. Checking and carrying out both work from lists of
// these, so they cannot disagree about who gives what.
struct DealMove {
    int item, value, giver, taker;
};

// The items of a deal of kind 1 to 3 as they change hands; the count.
int deal_moves(int kind, int d1, int d2, int d3, int d4, int k, int a, DealMove (&moves)[2])
{
    // Here k asked and a answered. If 2 offers 5 an exchange of 100 money for planet 7, the moves
    // are money 100 from 2 to 5 and planet 7 from 5 to 2. A demand has one move, from the answerer
    // to the asker; an offer has one the other way round.
    int n = 0;
    if (kind == MSG_EXCHANGE) {
        moves[n++] = {d1, d2, k, a};
        moves[n++] = {d3, d4, a, k};
    } else if (kind == MSG_DEMAND) {
        moves[n++] = {d1, d2, a, k};
    } else {
        moves[n++] = {d1, d2, k, a};
    }
    return n;
}

// An accepted deal of kind 1 to 3; every item is checked before anything changes hands.
void carry_out_deal(const DiplomacyReply& r, int k, int a)
{
    // Tested again at the moment of acceptance, since money, planets and hostages may have changed
    // since the message was sent. If one item fails, neither side gives anything.
    if (!deal_possible(r.Tipus, r.Data1, r.Data2, r.Data3, r.Data4, k, a)) return;
    DealMove moves[2];
    int n = deal_moves(r.Tipus, r.Data1, r.Data2, r.Data3, r.Data4, k, a, moves);
    for (int i = 0; i < n; ++i) give_item(moves[i].item, moves[i].value, moves[i].giver, moves[i].taker, a);
}

} // namespace

bool deal_possible(int kind, int d1, int d2, int d3, int d4, int k, int a)
{
    // Here k is the empire that asked and a the one that answers; swapping them would test the
    // wrong giver. Nothing is changed, though a failing item is written to the log, and the first
    // failure ends the test.
    DealMove moves[2];
    int n = deal_moves(kind, d1, d2, d3, d4, k, a, moves);
    for (int i = 0; i < n; ++i)
        if (!item_still_possible(moves[i].item, moves[i].value, moves[i].giver, moves[i].taker)) return false;
    return true;
}

namespace {

// ---- what a human player's commands may carry ------------------------------------------

bool item_in_range(int item, int value)
{
    // Tests the numbers alone, to keep a command from leading to a bad table index. Whether the
    // sender or receiver really has the item is left to deal_possible when the answer is accepted.
    switch (item) {
    case ITEM_MONEY: return value >= 0;
    case ITEM_MAPS:
    case ITEM_WAR:
    case ITEM_PEACE: return empire_in_range(value);
    case ITEM_PLANET: return planet_in_table(value);
    case ITEM_INVENTION: return value >= 1 && value <= INVENTIONS;
    case ITEM_HOSTAGE: return value >= 1 && value <= 5;
    default: return false;
    }
}

// Why a message of a human sender cannot be taken; nullptr when it can.
const char* message_refusal(int e, const DiplomacyMessage& m)
{
    // The order matters: the sender and receiver are proved valid before their numbers index
    // BirodalomEl or the later rules compare against them. The first rule that fails gives the
    // text for the log.
    if (m.kitol2 != e) return "sender is not the empire the message names";
    if (!human_player_empire(e)) return "sender is not a human player";
    if (!empire_in_range(m.kinek) || m.kinek == e || !BirodalomEl[m.kinek]) return "no such receiver";
    if (race_of(e) == 5 || race_of(m.kinek) == 5) return "that empire takes no messages";
    // fontos is an unsigned byte, and send_diplomacy_message writes 0 or 1 into it.
    if (m.fontos > 1) return "bad importance";
    if (m.ViszonyValtozo < 0 || m.ViszonyValtozo > 6) return "bad tone";
    switch (m.tipus) {
    case MSG_RELATION:
        if (m.Data1 < ACT_TRUCE || m.Data1 > ACT_TRADE_AGREEMENT) return "no such relation action";
        // The common enemy must be a third empire: in a message from 2 to 5, a war against 2 or 5
        // is refused and one against 7 passes.
        if (m.Data1 == ACT_JOINT_WAR && (!empire_in_range(m.Data2) || m.Data2 == e || m.Data2 == m.kinek))
            return "no such empire to fight";
        return nullptr;
    case MSG_EXCHANGE:
        // An exchange has two items. The asked one in Data3 and Data4 is tested here, and the
        // fall-through tests the offered one in Data1 and Data2 by the rules it shares with
        // demands and offers.
        if (!item_in_range(m.Data3, m.Data4)) return "asked item out of range";
        if (m.Data3 == ITEM_PEACE && m.Data4 != e && m.Data4 != m.kinek) return "peace with a third empire";
        [[fallthrough]];
    case MSG_DEMAND:
    case MSG_OFFER:
        if (!item_in_range(m.Data1, m.Data2)) return "item out of range";
        if (m.Data1 == ITEM_PEACE && m.Data2 != e && m.Data2 != m.kinek) return "peace with a third empire";
        return nullptr;
    case MSG_SPECIAL:
        // Data1 is an index into the loaded table of specials, so its upper bound is the size of
        // that table and not a constant.
        if (m.Data1 < 0 || m.Data1 >= static_cast<int>(diplomacy_specials.size())) return "no such special";
        return nullptr;
    case MSG_PROVOCATION:
        if (m.Data1 < 0 || m.Data1 > 9) return "no such provocation";
        // Provocation 6 is the one whose Data2 names an empire; for the other numbers Data2 goes
        // unchecked.
        if (m.Data1 == 6 && (!empire_in_range(m.Data2) || m.Data2 == e || m.Data2 == m.kinek))
            return "no such empire to turn against";
        return nullptr;
    default: return "no such message kind";
    }
}

// The fields a kind of message uses; a reply must repeat them.
bool reply_answers(const DiplomacyReply& r, const DiplomacyMessage& m)
{
    // An exchange must repeat four fields, a special one, the remaining kinds two. Data5 is not
    // compared, which does no harm because diplomacy_reply_command then takes the data fields from
    // the waiting message.
    if (r.Tipus != m.tipus) return false;
    switch (m.tipus) {
    case MSG_EXCHANGE: return r.Data1 == m.Data1 && r.Data2 == m.Data2 && r.Data3 == m.Data3 && r.Data4 == m.Data4;
    case MSG_SPECIAL: return r.Data1 == m.Data1;
    default: return r.Data1 == m.Data1 && r.Data2 == m.Data2;
    }
}

// Returns void so that a command handler can log and leave in one statement, as in "return
// refuse(...)".
void refuse(int type, int e, const char* why) { game_log("Command %d from %d dropped: %s", type, e, why); }

void log_field(const char* label, int value) { game_log("%s   %d", label, value); }

void forget_unanswered(int from, int to)
{
    // Clears the mark and leaves the old message in the slot, so readers must look at open first.
    // The range tests follow the table's two sizes: askers can be any empire, receivers player
    // empires.
    if (empire_in_range(from) && to >= 1 && to <= MAX_PLAYER_EMPIRES) unanswered_messages[from][to].open = 0;
}

// Rules of the per-tick withdrawal, by the message kind; each one that holds is logged.
bool offer_became_invalid(const DiplomacyMessage& m)
{
    const int f = m.kitol2, t = m.kinek;
    bool invalid = false;
    // Logs and remembers but does not stop at the first hit, so an exchange with both items gone
    // leaves two lines in the log.
    auto rule = [&](bool holds, const char* line) {
        if (!holds) return;
        log_field(line, 0);
        invalid = true;
    };
    // An empire number outside the table counts as having no hostage held, which makes the offer
    // invalid instead of reading past the array.
    auto hostage_gone = [](int e) { return e < 1 || e > MAX_EMPIRES || CsaladtagElrabolvaKi[e] == 0; };
    // An item that its giver can no longer give: the hostage freed meanwhile, the planet lost,
    // the war already on.
    auto item = [&](int kind, int value, int giver, int taker, const char* planet_line) {
        // The taker is the hostage's own empire, as in item_still_possible. Money and inventions
        // have no rule here: such an offer stays open, and a shortage shows when the accepted deal
        // is checked.
        rule(kind == ITEM_HOSTAGE && hostage_gone(taker),
             "Diplomacy: Auto message cancellation! Nincs elrabolt csaladtag mert kozben talan elszokott!");
        rule(kind == ITEM_PLANET && planet_owner_of(value) != giver, planet_line);
        rule(kind == ITEM_WAR && at_war(value, giver),
             "Diplomacy: Auto message cancellation! There is already WAR between them!");
    };
    switch (m.tipus) {
    case MSG_RELATION:
        rule(m.Data1 == ACT_ALLIANCE && Viszony[f][t].vSzovetsegiAllapot == STATE_ALLIANCE,
             "Diplomacy: Auto message cancellation! They are already ALLIES!");
        break;
    case MSG_EXCHANGE:
        // The giver and taker follow the direction of each item: the first goes from the sender f
        // to the receiver t, the second back. A demand below therefore names t as the giver and an
        // offer names f.
        item(m.Data1, m.Data2, f, t,
             "Diplomacy: Auto message cancellation! Offered PLANET's owner has already changed in OFFER...FOR!");
        item(m.Data3, m.Data4, t, f,
             "Diplomacy: Auto message cancellation! Demanded PLANET's owner has already changed in OFFER...FOR!");
        break;
    case MSG_DEMAND:
        item(m.Data1, m.Data2, t, f,
             "Diplomacy: Auto message cancellation! Demanded PLANET's owner has already changed!");
        break;
    case MSG_OFFER:
        item(m.Data1, m.Data2, f, t,
             "Diplomacy: Auto message cancellation! Offered PLANET's owner has already changed!");
        break;
    default: break;
    }
    return invalid;
}

} // namespace

// ---- contacts ---

DiplomacyContact* find_contact(int empire)
{
    // The pointer leads into the fixed array, so it stays usable when more contacts are added. It
    // does not survive a reset or a load in meaning: the record may then belong to another empire.
    for (int i = 0; i < diplomacy_contact_count && i < MAX_CONTACTS; ++i)
        if (diplomacy_contacts[i].empire == empire) return &diplomacy_contacts[i];
    return nullptr;
}

int get_or_add_contact(int empire, int announce)
{
    // An empire that can have no record gives 0, which is also the index of the first contact. The
    // result alone does not show whether a record exists; find_contact does.
    if (empire < 1 || race_of(empire) == 5) return 0;
    int index = contact_index_of(empire);
    if (index >= 0) return index;
    // Tested after the search, so an existing record is still found when the table is full. The
    // local player has no record of itself, and empires above MAX_PLAYER_EMPIRES get none.
    if (empire == EN || empire > MAX_PLAYER_EMPIRES || diplomacy_contact_count >= MAX_CONTACTS) return 0;
    DiplomacyContact& c = diplomacy_contacts[diplomacy_contact_count];
    c = DiplomacyContact{};
    c.empire = empire;
    c.controller = PlayerKi[empire];
    c.accepts_calls = 1;
    for (int32_t& v : c.screen_ints) v = -1;
    // The old count is the new record's index, and the count rises only once the record is filled
    // in.
    index = diplomacy_contact_count++;
    if (announce) post_numbered_message(26, empire_names[empire].c_str(), 1, 0);
    return index;
}

int get_contact_count() { return diplomacy_contact_count; }

// Null until something installs it, so it is tested before the call. It runs when the dropped
// contact was the selected one, after the selection has been cleared.
void (*diplomacy_selection_dropped_hook)() = nullptr;

int deselect_defeated_contact(int empire)
{
    // The record itself stays in the list; only the selection and its screen_flag are given up. An
    // empire without a record returns 0, the same as the first contact.
    int index = contact_index_of(empire);
    if (index >= 0 && index == diplomacy_selected_contact) {
        diplomacy_selected_contact = -1;
        diplomacy_contacts[index].screen_flag = 0;
        // The screen's composition for that empire goes with the selection.
        if (diplomacy_selection_dropped_hook) diplomacy_selection_dropped_hook();
    }
    return index < 0 ? 0 : index;
}

// More than a lookup: it clears the selection if this empire is the selected one. Code that merely
// needs the index should use contact_index_of.
int find_contact_index(int empire) { return empire <= MAX_PLAYER_EMPIRES ? deselect_defeated_contact(empire) : 0; }

bool can_fulfil_pending_message()
{
    // With nothing selected there is nothing to fulfil, so the answer is true.
    if (diplomacy_selected_contact < 0 || diplomacy_selected_contact >= diplomacy_contact_count) return true;
    const DiplomacyMessage& m = diplomacy_contacts[diplomacy_selected_contact].pending_message;
    // The receiver of the message is the one who would have to hand the invention over. That is
    // Data2 in a demand and Data4 in an exchange, where Data2 belongs to the sender's side. Other
    // items are not judged here and count as possible.
    auto lacks = [&](int invention) {
        return invention < 1 || invention > INVENTIONS || m.kinek < 1 || m.kinek > MAX_EMPIRES ||
               Talalmanyok[invention].rProjectAllapot[m.kinek] != STATE_DEVELOPED;
    };
    if (m.tipus == MSG_DEMAND && m.Data1 == ITEM_INVENTION && lacks(m.Data2)) return false;
    if (m.tipus == MSG_EXCHANGE && m.Data3 == ITEM_INVENTION && lacks(m.Data4)) return false;
    return true;
}

void reset_local_diplomacy()
{
    diplomacy_contact_count = 0;
    for (DiplomacyContact& c : diplomacy_contacts) {
        // Whole records, padding included: the stream carries them byte for byte, and a field
        // of the previous game (the controller, a pending message) must not survive a load.
        std::memset(&c, 0, sizeof c);
        // Set again after the record is zeroed, because a blank contact takes calls and has -1,
        // not 0, in its screen values.
        c.accepts_calls = 1;
        for (int32_t& v : c.screen_ints) v = -1;
    }
    diplomacy_was_reset = true;
    // Five draws per empire in a fixed order, so the same seed gives the same tables. The ranges
    // are 0 to 9 for the three random tables, 1 to 12 for the month and 30 to 39 for the day;
    // inserting a draw would shift the values that follow.
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        diplomacy_random_a[e] = platform::crt_rand() % 10;
        diplomacy_random_b[e] = platform::crt_rand() % 10;
        diplomacy_contact_month[e] = platform::crt_rand() % 12 + 1;
        diplomacy_random_c[e] = platform::crt_rand() % 10;
        diplomacy_day_table[e] = platform::crt_rand() % 10 + 30;
        diplomacy_sent_mark[e] = 0;
    }
    offers_day_seen = -1;
    diplomacy_selected_contact = -1;
    diplomacy_screen_value = screen_contact_count = 0;
    std::memset(&outgoing_message, 0, sizeof outgoing_message);
    std::memset(&outgoing_reply, 0, sizeof outgoing_reply);
}

void reset_diplomacy_contacts()
{
    // Adds the shared table of waiting messages to the purely local reset. A caller that clears
    // just this machine's records must use reset_local_diplomacy, or its machine would refuse
    // answers the others accept.
    reset_local_diplomacy();
    for (auto& row : unanswered_messages)
        for (UnansweredMessage& u : row) u = UnansweredMessage{};
}

void reset_diplomacy()
{
    load_diplomacy_specials();
    // Never the wall clock: under the virtual clock the program clock seeds, so a headless run
    // repeats; otherwise the generator goes on from the game's seed, as a simulation that
    // compares two games needs.
    if (platform::virtual_clock_active()) platform::crt_srand(platform::tick_count());
    // Comes after the seeding above, because it draws the tables from that generator.
    reset_diplomacy_contacts();
    // Only a scenario that asks for it keeps the relations fixed.
    ViszonyNemValtozhat = 0;
}

// The switch is ignored in a multiplayer game, where a setting of one machine would make its
// computers answer differently from the rest. For the receivers 0 leaves the decision open, 1
// forces a no and another value a yes.
int forced_diplomacy_answer() { return multiplayer_game ? 0 : debug_switches.forced_diplomacy; }

bool single_player_cheat() { return cheat_mode && !multiplayer_game; }

// ---- sending ---------------------------------------------------------------------------

void send_diplomacy_message(int from, int to, int fontos, int tipus, int d1, int d2, int d3, int d4, int d5,
                            int viszony_valtozo)
{
    // Only fills the outgoing record and queues command 61's neighbour for messages; relations and
    // contacts change when diplomacy_message_command takes it up. The record is cleared first so
    // that no field of the previous message goes out with it.
    DiplomacyMessage& m = outgoing_message;
    m = DiplomacyMessage{};
    m.fontos = static_cast<uint8_t>(fontos != 0);
    m.sent_time = GameTime;
    m.kitol2 = from;
    m.kinek = to;
    m.tipus = tipus;
    m.Data1 = d1, m.Data2 = d2, m.Data3 = d3, m.Data4 = d4, m.Data5 = d5;
    m.ViszonyValtozo = viszony_valtozo;
    Multi_Send(CMD_DIPLOMACY_MESSAGE, from, {cmd_field(m)});
    log_field("Diplomacy message sent to: ", to);
}

void send_diplomacy_reply(int from, int to, int viszontvalasz, int igen, int viszontvalaszravalasz, int tipus, int d1,
                          int d2, int d3, int d4, int d5, int miert)
{
    DiplomacyReply& r = outgoing_reply;
    r = DiplomacyReply{};
    // The roles turn round in a reply: Kitol is the empire that answers and Kinek the one that
    // asked. The kind and data fields must repeat the message, or reply_answers turns the reply
    // away.
    r.Kitol = from;
    r.Kinek = to;
    r.Tipus = tipus;
    r.sent_time = GameTime;
    // The flags are bytes and are forced to 0 or 1 here, since the receiving code compares them
    // with 1.
    r.Viszontvalasz = static_cast<uint8_t>(viszontvalasz != 0);
    r.Viszontvalaszravalasz = static_cast<uint8_t>(viszontvalaszravalasz != 0);
    r.IgenVagyNem = static_cast<uint8_t>(igen != 0);
    r.Data1 = d1, r.Data2 = d2, r.Data3 = d3, r.Data4 = d4, r.Data5 = d5;
    r.Miert = miert;
    Multi_Send(CMD_DIPLOMACY_REPLY, from, {cmd_field(r)});
    log_field("Diplomacy reply sent to: ", to);
}

void send_diplomacy_message_ai(int from, int to, int fontos, int tipus, int d1, int d2, int d3, int d4, int d5,
                               int viszony_valtozo)
{
    // A bad number or an empire of race 5 ends the call silently, before the relation tables are
    // touched.
    if (!empire_in_range(from) || !empire_in_range(to) || race_of(from) == 5 || race_of(to) == 5) return;
    DiplomacyMessage m = {};
    m.fontos = static_cast<uint8_t>(fontos != 0);
    m.sent_time = GameTime;
    m.kitol2 = from;
    m.kinek = to;
    m.tipus = tipus;
    m.Data1 = d1, m.Data2 = d2, m.Data3 = d3, m.Data4 = d4, m.Data5 = d5;
    m.ViszonyValtozo = viszony_valtozo;
    // No command is queued: the message takes effect inside this call, so a computer receiver has
    // already answered when it returns. The code that calls this must therefore run alike on every
    // machine. A local record is used, which leaves outgoing_message as the player last sent it.
    receive_diplomacy_message(from, m);
    log_field("Diplomacy message sent to (MI): ", to);
    // The notice depends on which empire is local, so it appears on the receiver's machine alone.
    if (to == EN) post_numbered_message(10, empire_names[from].c_str(), 1, 0);
}

void send_diplomacy_reply_ai(int from, int to, int viszontvalasz, int igen, int viszontvalaszravalasz, int tipus,
                             int d1, int d2, int d3, int d4, int d5, int miert)
{
    DiplomacyReply r = {};
    r.Kitol = from;
    r.Kinek = to;
    r.Tipus = tipus;
    r.sent_time = GameTime;
    r.Viszontvalasz = static_cast<uint8_t>(viszontvalasz != 0);
    r.Viszontvalaszravalasz = static_cast<uint8_t>(viszontvalaszravalasz != 0);
    r.IgenVagyNem = static_cast<uint8_t>(igen != 0);
    r.Data1 = d1, r.Data2 = d2, r.Data3 = d3, r.Data4 = d4, r.Data5 = d5;
    r.Miert = miert;
    // An accepted deal is carried out within this call, before the lines below are logged.
    receive_diplomacy_reply(from, r);
    log_field("Diplomacy reply sent to: (MI)", to);
    log_field("Kinek: ", r.Kinek);
    log_field("Kitol: ", r.Kitol);
    log_field("Tipus: ", r.Tipus);
    log_field("Viszontvalasz: ", r.Viszontvalasz);
    log_field("IgenVagyNem: ", r.IgenVagyNem);
    log_field("Data1: ", r.Data1);
    log_field("Data2: ", r.Data2);
    log_field("Data3: ", r.Data3);
    log_field("Data4: ", r.Data4);
    log_field("Data5: ", r.Data5);
    log_field("Viszontvalaszravalasz: ", r.Viszontvalaszravalasz);
    log_field("Miert: ", r.Miert);
}

void send_relation_message_ai(int from, int to, int action)
{
    // Importance 1 lets the message reach a contact record whose accepts_calls is off. The data
    // fields an action does not use go out as -1.
    send_diplomacy_message_ai(from, to, 1, MSG_RELATION, action, -1, -1, -1, -1, relation_state(from, to, 2, 0, 0));
}

void send_diplomacy_offer(int from, int to, int subtype, int value)
{
    send_diplomacy_message_ai(from, to, 1, MSG_PROVOCATION, subtype, value, -1, -1, -1,
                              relation_state(from, to, 2, MSG_PROVOCATION, 0));
}

void request_war_declaration(int a, int b)
{
    // War is declared directly, without a message, when one side has race 5 or when diplomacy is
    // off in a single-player game. In a multiplayer game the message route is taken even with
    // diplomacy off, unless race 5 is involved.
    if (race_of(a) == 5 || race_of(b) == 5 || (!diplomacy_allowed && !multiplayer_game)) {
        declare_war(a, b, 1, 0);
        return;
    }
    send_diplomacy_message_ai(a, b, 1, MSG_RELATION, ACT_WAR, -1, -1, -1, -1, relation_state(a, b, 2, 0, 0));
}

namespace {
// Command 61's payload; the padding goes out as zeros.
struct CallPermission {
    // The struct travels byte for byte, so the padding is spelled out and the size is asserted: 1
    // byte, 3 bytes of padding and 4 for the target make 8.
    uint8_t allowed;
    uint8_t padding[3];
    int32_t target;
};
static_assert(sizeof(CallPermission) == 8);
} // namespace

void send_call_permission(int target, int allowed)
{
    CallPermission p = {};
    p.allowed = static_cast<uint8_t>(allowed != 0);
    p.target = target;
    Multi_Send(CMD_CALL_PERMISSION, EN, {cmd_field(p)});
    log_field(allowed ? "Diplomacy enable sent to: " : "Diplomacy disable sent to: ", target);
}

void send_withdraw_message(int target)
{
    // Copied to an int32_t so that the payload has the 4 bytes which withdraw_message_command
    // reads.
    int32_t t = target;
    Multi_Send(CMD_WITHDRAW_MESSAGE, EN, {cmd_field(t)});
}

// ---- receiving -------------------------------------------------------------------------

void receive_diplomacy_message(int sender, DiplomacyMessage m)
{
    (void)sender;
    // The message's own fields name the two sides. Commands have been checked for a matching
    // sender before they arrive here, and the computers' messages come in directly.
    const int f = m.kitol2, t = m.kinek;
    if (!empire_in_range(f) || !empire_in_range(t)) return;
    // A fresh arrival is unhandled whatever the sender's copy said; otherwise
    // cancel_invalid_offers would skip it.
    m.handled = 0;
    // Done first so that find_contact below can find a record for a first-time sender.
    if (t == EN) get_or_add_contact(f, 1);
    BirodalomIsmeri[f][t] = BirodalomIsmeri[t][f] = 1;
    // Written in the receiver's row about the sender, and for each message received, whatever its
    // content.
    add_measure(Viszony[t][f].vDiplomTulSokszorZavartal, 1000);
    read_relation_flags(f, t);
    apply_message_state_change(m);
    // A result below 0 means that no reason for the answer is fixed yet; relation_state then
    // supplies one for a computer's reply further down.
    int v = adjust_relations_for_message(m);
    // Keeps the local player's copy. An important message gets through even if the contact takes
    // no calls, and it replaces one still pending. The wording is drawn for this copy alone, so m
    // itself stays alike on all machines.
    if (f != EN && t == EN)
        if (DiplomacyContact* c = find_contact(f); c && (c->accepts_calls || m.fontos)) {
            c->message_pending = 1;
            c->pending_message = m;
            c->pending_message.text_pick = wording_pick(m);
        }
    if (PlayerKi[t] == 1) {
        // A human answers later, by command; the newest message of the pair is the one open.
        if (t <= MAX_PLAYER_EMPIRES) unanswered_messages[f][t] = {1, {}, m};
        return;
    }
    // Reached for computer receivers only, which answer at once. A forced value of 1 gives no,
    // another nonzero value gives yes, and 0 asks decide_ai_diplomacy_answer.
    int forced = forced_diplomacy_answer();
    bool answer = forced ? forced != 1 : decide_ai_diplomacy_answer(m);
    if (v < 0) v = relation_state(f, t, 3, m.tipus, answer);
    if (tutorial_running() && m.tipus == MSG_PROVOCATION) v = 2;
    // The answer goes back from t to f with the message's data repeated, so
    // receive_diplomacy_reply can carry out the deal without looking the message up.
    send_diplomacy_reply_ai(t, f, 0, answer, 0, m.tipus, m.Data1, m.Data2, m.Data3, m.Data4, m.Data5, v);
}

void receive_diplomacy_reply(int sender, DiplomacyReply r)
{
    (void)sender;
    // Throughout, a is the empire that answered and k the one that had asked.
    const int a = r.Kitol, k = r.Kinek;
    if (!empire_in_range(a) || !empire_in_range(k)) return;
    r.text_pick = wording_pick(r);
    // A counter-proposal is handled apart and returns before the deals below: by itself it moves
    // nothing. A computer answers one about an exchange at once, while the local player just gets
    // it recorded.
    if (r.Viszontvalasz == 1) {
        if (PlayerKi[k] != 1 && k != EN) {
            if (r.Tipus != MSG_EXCHANGE) return;
            // Drawn on the shared stream: the answer changes the shared state on every machine.
            int forced = forced_diplomacy_answer();
            bool answer = forced ? forced != 1 : RANDOM_RANGE_LOGGED(9, 1, 2) == 1;
            // This overrides even a forced yes: the invention in Data1 must be developed by k, and
            // the range is tested before it is used as an index.
            if (r.Data1 == ITEM_INVENTION &&
                (r.Data2 < 1 || r.Data2 > INVENTIONS || Talalmanyok[r.Data2].rProjectAllapot[k] != STATE_DEVELOPED))
                answer = false;
            int reason = relation_state(a, k, 3, 1, answer);
            // The first flag goes out as 0, so the nested call takes the ordinary path below. That
            // ends the recursion after one step.
            send_diplomacy_reply_ai(k, a, 0, answer, 1, 1, r.Data1, r.Data2, r.Data3, r.Data4, r.Data5, reason);
        } else if (k == EN) {
            if (DiplomacyContact* c = find_contact(a)) {
                c->counter_reply_arrived = 1;
                c->awaiting_answer = 0;
                c->last_counter_reply = r;
            }
        }
        return;
    }
    if (k == EN)
        if (DiplomacyContact* c = find_contact(a)) {
            // Clears both waiting marks along with storing the reply, so the contact is no longer
            // shown as owing an answer.
            c->reply_arrived = 1;
            c->message_outstanding = 0;
            c->awaiting_answer = 0;
            c->last_reply = r;
            log_field("Visszaallitas kitol: ", a);
            log_field("Visszaallitas keresplayer kitol: ", contact_index_of(a));
        }
    // These tutorial signals follow the content of the reply from empire 6 and not its yes or no;
    // they stand before the test that leaves on a refusal.
    if (a == 6) {
        if (r.Tipus == MSG_EXCHANGE && r.Data1 == ITEM_INVENTION && r.Data2 == 18 && r.Data3 == ITEM_INVENTION &&
            r.Data4 == 15)
            signal_tutorial_event(42);
        if (r.Tipus == MSG_PROVOCATION && r.Data1 == 2) signal_tutorial_event(13);
    }
    // While the tutorial runs, even an accepted reply moves nothing and raises no story event.
    if (tutorial_running() || r.IgenVagyNem != 1) return;
    switch (r.Tipus) {
    case MSG_RELATION: carry_out_relation(r.Data1, r.Data2, k, a); break;
    case MSG_EXCHANGE:
    case MSG_DEMAND:
    case MSG_OFFER: carry_out_deal(r, k, a); break;
    // Specials and provocations hand nothing over here, but an accepted one still reaches the
    // story event below.
    default: break;
    }
    raise_story_special_event(12, r.Tipus, k, a, r.Data1, r.Data2, r.Data3, r.Data4);
}

// ---- the commands ----------------------------------------------------------------------

void call_permission_command()
{
    int e = 0;
    CallPermission p = {};
    if (!Multi_Get(CMD_CALL_PERMISSION, &e, {get_field(p)})) return;
    log_field("Diplomacy: Hivas Eng/Tilt: ", p.allowed);
    log_field("           Tilto Player:   ", e);
    log_field("           Tiltott Player: ", p.target);
    if (p.allowed > 1) return refuse(CMD_CALL_PERMISSION, e, "bad permission");
    if (!empire_in_range(p.target)) return refuse(CMD_CALL_PERMISSION, e, "no such empire");
    // The command arrives on every machine, but only the one whose player is the target keeps a
    // record of it.
    if (e == EN || p.target != EN) return;
    if (DiplomacyContact* c = find_contact(e)) {
        c->calls_refused = p.allowed ? 0 : 1;
        // A refusal also takes down the screen_flag if the caller is the contact selected at that
        // moment.
        if (!p.allowed && contact_index_of(e) == diplomacy_selected_contact) c->screen_flag = 0;
    }
}

void diplomacy_message_command()
{
    int e = 0;
    DiplomacyMessage m = {};
    if (!Multi_Get(CMD_DIPLOMACY_MESSAGE, &e, {get_field(m)})) return;
    log_field("Diplomacy ajanlat erkezett, kitol: ", e);
    log_field("                           kitol2: ", m.kitol2);
    log_field("                            kinek: ", m.kinek);
    log_field("                           fontos: ", m.fontos);
    log_field("                            tipus: ", m.tipus);
    log_field("                            Data1: ", m.Data1);
    log_field("                            Data2: ", m.Data2);
    log_field("                            Data3: ", m.Data3);
    log_field("                            Data4: ", m.Data4);
    log_field("                            Data5: ", m.Data5);
    log_field("                   ViszonyValtozo: ", m.ViszonyValtozo);
    // A refused message has no effect beyond the log line. The test for diplomacy_allowed applies
    // to human messages here; the computers' direct sending does not pass through it.
    if (const char* why = message_refusal(e, m)) return refuse(CMD_DIPLOMACY_MESSAGE, e, why);
    if (!diplomacy_allowed) return refuse(CMD_DIPLOMACY_MESSAGE, e, "diplomacy not allowed");
    // The sender's value is thrown away; the receiver's copy gets its own pick from the message's
    // fields.
    m.text_pick = 0;
    receive_diplomacy_message(e, m);
    if (m.kinek == EN) post_numbered_message(10, empire_names[e].c_str(), 1, 0);
}

void diplomacy_reply_command()
{
    int e = 0;
    DiplomacyReply r = {};
    if (!Multi_Get(CMD_DIPLOMACY_REPLY, &e, {get_field(r)})) return;
    log_field("Diplomacy valasz erkezett, kitol: ", e);
    log_field("kitol2: ", r.Kitol);
    log_field("kinek: ", r.Kinek);
    log_field("tipus: ", r.Tipus);
    log_field("viszontvalasz?: ", r.Viszontvalasz);
    log_field("viszontvalaszravalasz?: ", r.Viszontvalaszravalasz);
    log_field("igen vagy nem?: ", r.IgenVagyNem);
    log_field("tipus: ", r.Tipus);
    log_field("data1: ", r.Data1);
    log_field("data2: ", r.Data2);
    log_field("data3: ", r.Data3);
    log_field("data4: ", r.Data4);
    log_field("data5: ", r.Data5);
    log_field("miert: ", r.Miert);
    const int type = CMD_DIPLOMACY_REPLY;
    if (r.Kitol != e) return refuse(type, e, "sender is not the empire the reply names");
    if (!human_player_empire(e) || e > MAX_PLAYER_EMPIRES) return refuse(type, e, "sender is not a human player");
    if (!empire_in_range(r.Kinek) || r.Kinek == e) return refuse(type, e, "no such asking empire");
    // Both flags must be 0, so a human reply cannot enter the counter-proposal branch of
    // receive_diplomacy_reply.
    if (r.Viszontvalasz || r.Viszontvalaszravalasz) return refuse(type, e, "counter-proposals are not taken");
    if (r.IgenVagyNem > 1) return refuse(type, e, "bad answer");
    // -1 is allowed for a reply's reason, although a message's tone must lie between 0 and 6.
    if (r.Miert < -1 || r.Miert > 6) return refuse(type, e, "bad reason");
    // The asker is the row and the answering empire the column. The range tests above have to come
    // first, since both numbers come from the command.
    UnansweredMessage& open = unanswered_messages[r.Kinek][e];
    if (!open.open) return refuse(type, e, "no message waits for this answer");
    // A reply that does not match leaves the slot open, so the right answer can still follow.
    if (!reply_answers(r, open.message)) return refuse(type, e, "answers another message than the one waiting");
    // The deal is the one offered, whatever else the reply's spare fields hold.
    r.Data1 = open.message.Data1, r.Data2 = open.message.Data2, r.Data3 = open.message.Data3;
    r.Data4 = open.message.Data4, r.Data5 = open.message.Data5;
    // Closed before the reply takes effect, so a second reply to the same message is refused and a
    // deal cannot be carried out twice.
    open.open = 0;
    r.text_pick = 0;
    receive_diplomacy_reply(e, r);
}

void withdraw_message_command()
{
    int e = 0;
    int32_t target = 0;
    if (!Multi_Get(CMD_WITHDRAW_MESSAGE, &e, {get_field(target)})) return;
    log_field("Diplomacy: Cancel Last Message - Kitol:", e);
    log_field("                                 Kinek:", target);
    // -1 stands for no receiver and is passed over without an error line.
    if (target == -1) return;
    if (!empire_in_range(target)) return refuse(CMD_WITHDRAW_MESSAGE, e, "no such empire");
    // The sender of this command is the asker, hence the order (e, target). The receiver's local
    // copy is dropped below on its own machine.
    forget_unanswered(e, target);
    if (e != EN && target == EN)
        if (DiplomacyContact* c = find_contact(e)) c->message_pending = 0;
}

void auto_cancel_command()
{
    int e = 0;
    int32_t target = 0;
    if (!Multi_Get(CMD_AUTO_CANCEL, &e, {get_field(target)})) return;
    log_field("Diplomacy: Auto Cancel Received from: ", e);
    log_field("                             sent to: ", target);
    if (!empire_in_range(target)) return refuse(CMD_AUTO_CANCEL, e, "no such empire");
    // The order is the reverse of a withdrawal: here e is the receiver whose machine found the
    // offer invalid, and target is the asker.
    forget_unanswered(target, e);
    // On the asker's machine the contact stops waiting, as it would after a real reply.
    if (target == EN)
        if (DiplomacyContact* c = find_contact(e)) {
            c->message_outstanding = 0;
            c->awaiting_answer = 0;
        }
}

void handle_diplomacy_commands()
{
    // Goes through the command numbers in rising order, one type at a time. So within one call
    // messages are taken before replies if their number is lower, whatever order they were sent
    // in; the loop needs the numbers to be consecutive.
    for (int type = CMD_CALL_PERMISSION; type <= CMD_AUTO_CANCEL; ++type) dispatch_commands(type, type);
}

void cancel_invalid_offers()
{
    // The yearly step must happen once, though this runs per tick: it waits for a change of
    // game_day and then for day 1 of month 1. There the day values rise by 1 and the sent marks
    // are cleared.
    if (game_day != offers_day_seen) {
        offers_day_seen = game_day;
        if (game_day == 1 && game_month == 1)
            for (int e = 1; e <= MAX_EMPIRES; ++e) {
                diplomacy_day_table[e] += 1;
                diplomacy_sent_mark[e] = 0;
            }
    }
    if (!diplomacy_was_reset) return;
    screen_contact_count = diplomacy_contact_count;
    for (int i = 0; i < diplomacy_contact_count && i < MAX_CONTACTS; ++i) {
        DiplomacyContact& c = diplomacy_contacts[i];
        if (!c.message_pending || c.pending_message.handled) continue;
        DiplomacyMessage& m = c.pending_message;
        if (!empire_in_range(m.kitol2) || !empire_in_range(m.kinek) || !offer_became_invalid(m)) continue;
        // Marked before the command goes out, so the next tick does not send it again. The shared
        // waiting slot is not touched here; it closes on every machine when auto_cancel_command
        // takes up the command.
        m.handled = 1;
        c.message_pending = 0;
        int32_t f = m.kitol2;
        Multi_Send(CMD_AUTO_CANCEL, EN, {cmd_field(f)});
        log_field("Diplomacy auto cancel last message sent to", f);
    }
}

// ---- the saved blocks ------------------------------------------------------------------

bool serialise_frozen_relations(int mode, int version)
{
    // Older files have no such block, so nothing is read, and on a load the relations are free to
    // change.
    if (version < SAVE_VERSION_FROZEN_RELATIONS) {
        if (mode == LOAD_MODE) ViszonyNemValtozhat = 0;
        return true;
    }
    // Read into a copy and tested before it is stored, so a failed read or a value other than 0 or
    // 1 leaves the present flag as it was.
    int32_t frozen = ViszonyNemValtozhat;
    if (!serialise_value(frozen, mode)) return false;
    if (mode != LOAD_MODE) return true;
    if (frozen != 0 && frozen != 1) return refuse_stream_value("frozen relations flag", frozen, 0, 1);
    ViszonyNemValtozhat = frozen;
    return true;
}

bool save_load_diplomacy(int mode, int version)
{
    const bool load = mode == LOAD_MODE;
    constexpr int CONTACT_BLOCK = static_cast<int>(sizeof diplomacy_contacts);
    static_assert(CONTACT_BLOCK == 3920);
    // Our own files from before these blocks existed go straight on to the rule flags.
    if (load && next_stream_block_length() >= 0 && next_stream_block_length() != CONTACT_BLOCK) {
        game_log("Saved game without diplomacy blocks: diplomacy starts empty");
        reset_diplomacy_contacts();
        // The screen's values as fixed as the file: the first month, the first day.
        for (int e = 0; e <= MAX_EMPIRES; ++e) {
            diplomacy_random_a[e] = diplomacy_random_b[e] = diplomacy_random_c[e] = 0;
            diplomacy_contact_month[e] = 1;
            diplomacy_day_table[e] = 30;
        }
        // reset_diplomacy_contacts does not cover the granted specials, so they are emptied here.
        for (GrantedSpecial& g : granted_specials) g = GrantedSpecial{};
        granted_special_count = 0;
        return true;
    }
    // A staging copy of the saved state. A load reads and checks everything in it first and copies
    // it to the live records afterwards, so a stream that fails leaves the present contacts and
    // tables unchanged.
    struct Image {
        DiplomacyContact contacts[MAX_CONTACTS];
        int32_t a[19], b[19], month[19], c[19], day[19];
        uint8_t mark[19];
        DiplomacyMessage message;
        DiplomacyReply reply;
        int32_t granted_count, granted_count2;
        int32_t selected, screen_value, screen_count;
        GrantedSpecial granted[MAX_GRANTED_SPECIALS];
        int32_t contact_count;
    };
    static Image image; // large: kept off the stack
    Image& s = image;
    if (!load) {
        std::memcpy(s.contacts, diplomacy_contacts, sizeof s.contacts);
        std::memcpy(s.a, diplomacy_random_a, sizeof s.a);
        std::memcpy(s.b, diplomacy_random_b, sizeof s.b);
        std::memcpy(s.month, diplomacy_contact_month, sizeof s.month);
        std::memcpy(s.c, diplomacy_random_c, sizeof s.c);
        std::memcpy(s.day, diplomacy_day_table, sizeof s.day);
        std::memcpy(s.mark, diplomacy_sent_mark, sizeof s.mark);
        s.message = outgoing_message;
        s.reply = outgoing_reply;
        // The count is written twice, and a load insists that both values agree.
        s.granted_count = s.granted_count2 = granted_special_count;
        s.selected = diplomacy_selected_contact;
        s.screen_value = diplomacy_screen_value;
        s.screen_count = screen_contact_count;
        std::memcpy(s.granted, granted_specials, sizeof s.granted);
        s.contact_count = diplomacy_contact_count;
    }
    // Takes up the extra 4 bytes that streams below version 96 carry between the granted counts
    // and the selection; the value is not used.
    int32_t dropped = 0;
    // The order and the sizes of these calls are the file format, and the first failure skips the
    // rest. 76 is 19 values of 4 bytes; a change to the message or reply structs would no longer
    // fit the 52 and 48 written here.
    bool ok = serialise_block(s.contacts, CONTACT_BLOCK, mode) && serialise_block(s.a, 76, mode) &&
              serialise_block(s.b, 76, mode) && serialise_block(s.month, 76, mode) && serialise_block(s.c, 76, mode) &&
              serialise_block(s.day, 76, mode) && serialise_block(s.mark, 19, mode) &&
              serialise_block(&s.message, 52, mode) && serialise_block(&s.reply, 48, mode) &&
              serialise_block(&s.granted_count, 4, mode) && serialise_block(&s.granted_count2, 4, mode) &&
              (version >= 96 || serialise_block(&dropped, 4, mode)) && serialise_block(&s.selected, 4, mode) &&
              serialise_block(&s.screen_value, 4, mode) && serialise_block(&s.screen_count, 4, mode) &&
              serialise_block(s.granted, static_cast<int>(sizeof s.granted), mode) &&
              serialise_block(&s.contact_count, 4, mode);
    // What is waiting for an answer travels only in a joiner's snapshot.
    static UnansweredMessage unanswered[19][9];
    if (ok && MPSAVE) {
        if (!load) std::memcpy(unanswered, unanswered_messages, sizeof unanswered);
        ok = serialise_block(unanswered, static_cast<int>(sizeof unanswered), mode);
    }
    if (!ok) return false;
    if (!load) return true;
    // Tested before it serves as a loop limit over the contacts below.
    if (s.contact_count < 0 || s.contact_count > MAX_CONTACTS) {
        fail_stream("diplomacy contact count %d outside 0..%d", s.contact_count, MAX_CONTACTS);
        return false;
    }
    if (s.granted_count != s.granted_count2 || s.granted_count < 0 || s.granted_count > MAX_GRANTED_SPECIALS) {
        fail_stream("granted special counts %d and %d differ or lie outside 0..%d", s.granted_count, s.granted_count2,
                    MAX_GRANTED_SPECIALS);
        return false;
    }
    // A special's index may differ in this run's table: it is found again by its id, and an
    // entry whose special no longer exists is dropped rather than pointing anywhere.
    read_diplomacy_specials_once();
    // Empty entries and those check_granted_specials accepts stay as they are. The others are
    // looked up by azon, after bir has been tested for range. A dropped entry is blanked in place
    // and granted_count stays the same, so holes within the count are possible.
    for (int i = 0; i < s.granted_count; ++i) {
        GrantedSpecial& g = s.granted[i];
        if (g.azon == 0 || check_granted_specials(&g, 1)) continue;
        int index = g.bir >= 0 && g.bir <= MAX_EMPIRES ? find_special(g.azon) : -1;
        if (index < 0) game_log("Granted special %d for %d dropped: not in this run's specials", g.azon, g.bir);
        if (index < 0)
            g = GrantedSpecial{};
        else
            g.pointer = index;
    }
    // Only records within the count are tested; their empire numbers later index
    // unanswered_messages.
    for (int i = 0; i < s.contact_count; ++i)
        if (s.contacts[i].empire < 1 || s.contacts[i].empire > MAX_PLAYER_EMPIRES) {
            fail_stream("diplomacy contact %d names empire %d", i, s.contacts[i].empire);
            return false;
        }
    // A bad selection is no reason to fail the load: with 3 contacts a stored 3 becomes -1, no
    // selection.
    if (s.selected < -1 || s.selected >= s.contact_count) s.selected = -1;
    std::memcpy(diplomacy_contacts, s.contacts, sizeof s.contacts);
    std::memcpy(diplomacy_random_a, s.a, sizeof s.a);
    std::memcpy(diplomacy_random_b, s.b, sizeof s.b);
    std::memcpy(diplomacy_contact_month, s.month, sizeof s.month);
    std::memcpy(diplomacy_random_c, s.c, sizeof s.c);
    std::memcpy(diplomacy_day_table, s.day, sizeof s.day);
    std::memcpy(diplomacy_sent_mark, s.mark, sizeof s.mark);
    outgoing_message = s.message;
    outgoing_reply = s.reply;
    granted_special_count = s.granted_count;
    std::memcpy(granted_specials, s.granted, sizeof s.granted);
    diplomacy_selected_contact = s.selected;
    diplomacy_screen_value = s.screen_value;
    screen_contact_count = s.screen_count;
    diplomacy_contact_count = s.contact_count;
    // A loaded game may never have gone through the new-game reset, and without this the per-tick
    // withdrawal would stay off.
    diplomacy_was_reset = true;
    if (MPSAVE) {
        std::memcpy(unanswered_messages, unanswered, sizeof unanswered);
        return true;
    }
    // Emptied first, so nothing waiting in the game played before the load can be answered in this
    // one.
    for (auto& row : unanswered_messages)
        for (UnansweredMessage& u : row) u = UnansweredMessage{};
    // A saved game keeps what waits for the local player's answer in its contacts (the local
    // empire is read later in the stream: each waiting copy names its receiver). The answer
    // given after the load must find it waiting, as it would have without the save.
    for (int i = 0; i < diplomacy_contact_count; ++i) {
        const DiplomacyContact& c = diplomacy_contacts[i];
        const int to = c.pending_message.kinek;
        // Rebuilds a slot only from a pending, unhandled message that really came from the
        // contact's empire and names another player empire. A message from 3 to 1 kept in the
        // record of empire 3 fills slot [3][1].
        if (!c.message_pending || c.pending_message.handled || c.pending_message.kitol2 != c.empire || to < 1 ||
            to > MAX_PLAYER_EMPIRES || to == c.empire)
            continue;
        UnansweredMessage& u = unanswered_messages[c.empire][to];
        u = {1, {}, c.pending_message};
        u.message.text_pick = 0; // the wording is the receiver's copy's alone
    }
    return true;
}

void set_aside_local_diplomacy(bool aside)
{
    // What belongs to this machine alone. unanswered_messages is left out because it is shared and
    // must stay in place while the rest is swapped.
    struct Local {
        DiplomacyContact contacts[MAX_CONTACTS];
        int32_t count, selected, screen_value, screen_count;
        int32_t a[19], b[19], month[19], c[19], day[19];
        uint8_t mark[19];
        DiplomacyMessage message;
        DiplomacyReply reply;
    };
    static Local kept;
    // Never written to, so as a static it stays all zeros and serves as the blank state.
    static Local empty;
    auto move = [](Local& to, bool from_game) {
        // One list of fields serves both directions, with from_game choosing the source, so saving
        // and restoring cannot cover different fields.
        auto copy = [from_game](void* held, void* game, size_t n) {
            std::memcpy(from_game ? held : game, from_game ? game : held, n);
        };
        copy(to.contacts, diplomacy_contacts, sizeof to.contacts);
        copy(&to.count, &diplomacy_contact_count, 4);
        copy(&to.selected, &diplomacy_selected_contact, 4);
        copy(&to.screen_value, &diplomacy_screen_value, 4);
        copy(&to.screen_count, &screen_contact_count, 4);
        copy(to.a, diplomacy_random_a, sizeof to.a);
        copy(to.b, diplomacy_random_b, sizeof to.b);
        copy(to.month, diplomacy_contact_month, sizeof to.month);
        copy(to.c, diplomacy_random_c, sizeof to.c);
        copy(to.day, diplomacy_day_table, sizeof to.day);
        copy(to.mark, diplomacy_sent_mark, sizeof to.mark);
        copy(&to.message, &outgoing_message, sizeof to.message);
        copy(&to.reply, &outgoing_reply, sizeof to.reply);
    };
    // Calls must come in pairs, first true and then false. There is one kept copy: setting aside
    // twice in a row would overwrite it with the blank state, and restoring without setting aside
    // would put in zeros or an older copy.
    if (aside) {
        move(kept, true);
        move(empty, false);
    } else {
        move(kept, false);
    }
}
