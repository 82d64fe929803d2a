// The diplomacy screen's cascading offer lists: their columns, bottom clamp, placing, hit test
// and what the builders put in them for a relation, a contact and the game state.
#include "empirescreens/offer_menus.h"

#include "empirescreens/diplomacy_send.h"

#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "base/vocab.h"

#include "diplomacy_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the diplomacy offer lists held in the global offer_menus: layout and hit testing on lists
// filled by hand, contents on lists the builders fill, and finally the message fields that chosen
// entries turn into. The fixture's tests start from one peaceful world, change relations, planets,
// inventions or money, and compare entry values in order. A builder sees only what was set before
// its call, so a change to the world needs a rebuild before the lists are read. Choices are stored
// in the lists as entry indices, and composing an offer reads them from there.
void fill(int list, int count, int font_size, int row_gap, int x, int y, const char* text = "entry")
{
    OfferMenu& m = offer_menus[list];
    m.count = count, m.font_size = font_size, m.row_gap = row_gap, m.x = x, m.y = y;
    for (int i = 0; i < count; ++i) {
        std::snprintf(m.items[i].text, sizeof m.items[i].text, "%s", text);
        m.items[i].submenu = -1, m.items[i].value = i, m.items[i].disabled = 0;
    }
}

// Stops at count, so a count of 0 and the -1 of an empty hostage list both come out as an empty
// vector. Tests that must tell the two apart read count itself.
std::vector<int> values(int list)
{
    std::vector<int> out;
    for (int i = 0; i < offer_menus[list].count; ++i) out.push_back(offer_menus[list].items[i].value);
    return out;
}

// Empire 1 is the local player, with contacts for empires 2, 3 and 4 (2 selected); every empire
// of 1..8 lives and has met every other; all at peace.
class OfferMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing comes first: it wipes the lists and contacts that the rest of the set-up fills.
        clear_diplomacy_world();
        for (int i = 1; i <= INVENTIONS; ++i) {
            std::memset(Talalmanyok[i].rProjectAllapot, 0, sizeof Talalmanyok[i].rProjectAllapot);
            std::memset(Talalmanyok[i].rKemkedeshezIsmeri, 0, sizeof Talalmanyok[i].rKemkedeshezIsmeri);
            // The name is longer than the 16 characters a list shows of it, so a test can see
            // where the text is cut.
            const std::string name = "Invention " + std::to_string(i) + " long name";
            std::memset(Talalmanyok[i].name, 0, sizeof Talalmanyok[i].name);
            // The copy is limited to the size of the field and adds no terminator of its own; the
            // zeroing before it supplies one whenever the name is shorter than the field.
            std::memcpy(Talalmanyok[i].name, name.data(), std::min(name.size(), sizeof Talalmanyok[i].name));
        }
        EN = 1;
        // -1 means no override, so the builders go by the relation in Viszony. Any value left here
        // from another test would change lists 41 and 19.
        viszony_overrider_1 = -1;
        HanyBolygo = 0;
        granted_special_count = 0;
        diplomacy_specials.clear();
        // Covers 19 slots although only empires 1 to 8 live, so no hostage, relation or race from
        // an earlier test survives in the higher ones.
        for (int e = 0; e < 19; ++e) {
            CsaladtagElrabolvaKi[e] = CsaladtagElrabolvaKiAltal[e] = 0;
            BirodalomEl[e] = e >= 1 && e <= 8;
            PlayerFaj[e] = uint8_t(e);
            empire_names[e] = "Empire " + std::to_string(e);
            for (int k = 1; k <= 8; ++k) {
                BirodalomIsmeri[e][k] = 1;
                Viszony[e][k].vSzovetsegiAllapot = STATE_PEACE;
            }
        }
        PlayerFaj[5] = 3; // only empire 6 is of race 5 among 2..8 besides 5's own number
        PlayerFaj[6] = 5;
        diplomacy_contact_count = 3;
        for (int i = 0; i < 3; ++i) diplomacy_contacts[i].empire = i + 2;
        // An index into diplomacy_contacts, not an empire number: contact 0 is empire 2.
        diplomacy_selected_contact = 0;
        empire_money[1].money_balance = 100000;
        // The visit begins first, which zeroes the overflow count, then the fixed lists are set up
        // and the ones depending on the game are built. Lists for asked items and for specials are
        // not built here; tests that need them call build_asked_menus and build_specials_menu.
        begin_offer_menu_visit();
        setup_offer_menus();
        build_offer_menus();
        setup_exchange_menus();
    }
    // These globals outlive the fixture, so the contacts, the override and the specials are put
    // back to none for whichever test runs next.
    void TearDown() override
    {
        diplomacy_contact_count = 0;
        diplomacy_selected_contact = -1;
        viszony_overrider_1 = -1;
        diplomacy_specials.clear();
        granted_special_count = 0;
    }
    // Writes the relation in both directions. Setting one side alone would leave the two empires
    // disagreeing, and the lists look at relations from our side as well as the contact's.
    static void state(int a, int b, int s) { Viszony[a][b].vSzovetsegiAllapot = Viszony[b][a].vSzovetsegiAllapot = uint8_t(s); }
};

} // namespace

// Up to 37 entries stay in one column. Beyond that the expected row count is the entries divided
// by the columns, rounded down, plus one: 40 in 2 columns gives 21 rows, 38 gives 20, and 110 in 3
// gives 37.
TEST(OfferMenuLayout, ColumnsBottomClampAndHitBands)
{
    struct Case {
        int count, cols, rows;
    } cases[] = {{40, 2, 21}, {37, 1, 37}, {38, 2, 20}, {1, 1, 1}, {110, 3, 37}};
    for (const Case& c : cases) {
        fill(4, c.count, 2, 4, 25, 0);
        const OfferMenuLayout l = offer_menu_layout(offer_menus[4]);
        EXPECT_EQ(l.cols, c.cols) << c.count;
        EXPECT_EQ(l.rows, c.rows) << c.count;
    }
    // 40 entries: column 2 starts with entry 21 and holds 19.
    fill(4, 40, 2, 4, 25, 0, "abcd");
    int x = 0, y = 0;
    offer_entry_position(offer_menus[4], 21, x, y);
    // Font size 2 takes 6 units a character, and a column is 5 wider than its text, so four
    // characters put the second column 29 to the right of the first.
    EXPECT_EQ(x, 25 + 6 * 4 + 5);
    EXPECT_EQ(y, 0);
    offer_entry_position(offer_menus[4], 39, x, y);
    // Entry 39 is the 19th of the second column, which makes it row 18 counted from 0. With a row
    // step of 11 it stands at 198.
    EXPECT_EQ(y, 18 * 11);
    offer_entry_position(offer_menus[4], 20, x, y);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 20 * 11);

    // Ten rows of 11 units from y 371 would end 31 units short of nothing: pulled up to end at 449.
    fill(4, 10, 2, 4, 25, 371);
    clamp_offer_menu(offer_menus[4]);
    // 371 + 110 = 481 passes the limit of 449, so the list moves up to 339. The three-row list
    // below ends at 404 and is left alone.
    EXPECT_EQ(offer_menus[4].y, 449 - 10 * 11);
    fill(4, 3, 2, 4, 25, 371);
    clamp_offer_menu(offer_menus[4]);
    EXPECT_EQ(offer_menus[4].y, 371) << "a list that fits stays";

    // Rows at y 100 + 11r; bands from top - 2 to top + 2 + 7 (exclusive); x from 20 to 25 + W - 5.
    fill(4, 3, 2, 4, 25, 100, "abcd");
    const int w = 6 * 4 + 5;
    struct Hit {
        int x, y;
        // The bands touch without a gap: row 0 covers y 98 to 108 and row 1 begins at 109. The
        // last row starts at 122, so 130 still hits and 131 does not. Sideways the list reaches 5
        // units left of its x, and its right edge, 49, still counts.
        bool over;
    } hits[] = {{25, 98, true},  {25, 97, false}, {25, 108, true}, {25, 109, true}, {25, 130, true}, {25, 131, false}, {20, 100, true},
                {19, 100, false}, {25 + w - 5, 100, true}, {25 + w - 4, 100, false}};
    for (const Hit& h : hits) EXPECT_EQ(is_over_offer_menu(4, h.x, h.y), h.over) << h.x << "," << h.y;
    // The lists use -1 as a count too, so the hit test must cope with a negative count as well as
    // with a list index of -1, which stands for no list.
    offer_menus[4].count = -1;
    EXPECT_FALSE(is_over_offer_menu(4, 25, 100)) << "an empty list is never under the cursor";
    EXPECT_FALSE(is_over_offer_menu(-1, 25, 100));
}

// The parent uses font size 3 with a gap of 6, which gives 8 units a character and a row step of
// 16. A child list goes one column width to the right of its parent, 25 + 29 = 54, level with the
// entry whose submenu names it.
TEST(OfferMenuLayout, PlacingNextToTheParentRow)
{
    fill(10, 5, 3, 6, 25, 100, "abc");
    offer_menus[10].items[3].submenu = 11;
    fill(11, 2, 2, 4, 0, 0);
    fill(12, 2, 2, 4, 0, 0);
    place_offer_menu(11, 10);
    EXPECT_EQ(offer_menus[11].x, 25 + 8 * 3 + 5);
    EXPECT_EQ(offer_menus[11].y, 100 + 3 * 16) << "at the row of the entry that opens it";
    place_offer_menu(12, 10);
    // The parent has a single column, so the fallback row is 1 and the list lands at y 116.
    EXPECT_EQ(offer_menus[12].y, 100 + 1 * 16) << "a list no entry opens stands at row colsC";
    fill(13, 30, 2, 4, 0, 0);
    offer_menus[10].items[4].submenu = 13;
    place_offer_menu(13, 10);
    // Entry 4 stands at y 164, and 30 rows of 11 from there would end at 494, so the list is
    // pulled up to 119.
    EXPECT_EQ(offer_menus[13].y, 449 - 30 * 11) << "clamped to the bottom";
}

// Goes through each relation state with the expected entries of list 41 (proposals) and list 19
// (provocations), order included. With a trade agreement in place, value 8 drops out of the
// proposals in friendship and alliance.
TEST_F(OfferMenus, RelationProposalsAndProvocationsFollowTheRelation)
{
    struct Case {
        const char* why;
        int state, trade;
        std::vector<int> relation, provocation;
    } cases[] = {
        {"war", STATE_WAR, 0, {0, 1}, {0, 1, 4}},
        {"truce", STATE_TRUCE, 0, {1}, {0, 1, 3, 6, 4}},
        {"peace", STATE_PEACE, 0, {2, 3, 7}, {2, 3, 6, 4, 1}},
        {"friendship", STATE_FRIENDSHIP, 0, {2, 4, 5, 7, 8}, {2, 3, 6, 9}},
        {"friendship with trade", STATE_FRIENDSHIP, 1, {2, 4, 5, 7}, {2, 3, 6, 9}},
        {"alliance", STATE_ALLIANCE, 0, {2, 6, 7, 8}, {2, 3, 6}},
        {"alliance with trade", STATE_ALLIANCE, 1, {2, 6, 7}, {2, 3, 6}},
        {"no relation", 0, 0, {}, {}},
    };
    // Any month other than the current one will do. In the contact's own month an allied relation
    // adds provocation 8, which the alliance rows here do not expect.
    diplomacy_contact_month[2] = game_month == 1 ? 2 : 1;
    for (const Case& c : cases) {
        state(1, 2, c.state);
        Viszony[1][2].vTradeAgreement = uint8_t(c.trade);
        build_offer_menus();
        EXPECT_EQ(values(41), c.relation) << c.why;
        EXPECT_EQ(values(19), c.provocation) << c.why;
    }
    state(1, 2, STATE_PEACE);
    build_offer_menus();
    EXPECT_EQ(offer_menus[41].items[2].submenu, 63) << "joint war opens its targets";
    EXPECT_EQ(offer_menus[19].items[2].submenu, 49) << "incitement opens its targets";
    // Needs the peace lists built just above: state 7 leaves lists 41 and 19 as they stand,
    // whereas state 0 in the table empties them.
    viszony_overrider_1 = 7;
    build_offer_menus();
    EXPECT_EQ(values(41), (std::vector<int>{2, 3, 7})) << "a state above alliance keeps the lists";
    viszony_overrider_1 = STATE_WAR;
    build_offer_menus();
    EXPECT_EQ(values(41), (std::vector<int>{0, 1})) << "the screen's override stands for the relation";
}

TEST_F(OfferMenus, TheAllianceProvocationOnlyInTheContactsMonthBeforeItIsSent)
{
    state(1, 2, STATE_ALLIANCE);
    struct Case {
        const char* why;
        int month;
        int mark;
        size_t count;
    } cases[] = {{"the contact's month", game_month, 0, 4},
                 {"another month", game_month % 12 + 1, 0, 3},
                 {"already sent this month", game_month, 1, 3}};
    for (const Case& c : cases) {
        diplomacy_contact_month[2] = c.month;
        diplomacy_sent_mark[2] = uint8_t(c.mark);
        build_offer_menus();
        ASSERT_EQ(values(19).size(), c.count) << c.why;
        // Provocation 8 comes last, after 2, 3 and 6. The size is asserted first, so entry 3 is
        // known to be in use.
        if (c.count == 4) {
            EXPECT_EQ(offer_menus[19].items[3].value, 8) << c.why;
        }
    }
}

// Each list applies its own mix of war, contact and race tests to the same world, so a single
// set-up tells them apart. Empire 6 has no contact record and can enter a list only through its
// race, 5, and through having been met.
TEST_F(OfferMenus, EmpireListsFilterByWarAndRace)
{
    // Contacts 2 (selected), 3, 4; empire 6 of race 5 without a record.
    state(2, 3, STATE_WAR); // the contact fights 3
    state(1, 4, STATE_WAR); // we fight 4
    // Only the contact's side is cleared: we have met empire 6, empire 2 has not. Lists asking for
    // the contact's acquaintance must therefore drop it, while the incitement list keeps it.
    BirodalomIsmeri[2][6] = 0;
    build_offer_menus();
    EXPECT_EQ(values(49), (std::vector<int>{3, 4, 6})) << "incitement: other contacts, race 5 we met";
    EXPECT_EQ(values(65), (std::vector<int>{4})) << "not at war with the contact; 6 unmet by it";
    EXPECT_EQ(values(62), (std::vector<int>{3, 6})) << "not at war with us";
    // Each candidate fails for its own reason: 3 fights the contact, 4 fights us, and the contact
    // has not met 6.
    EXPECT_EQ(values(63), (std::vector<int>{})) << "joint war: neither at war, race 5 met by both";
    EXPECT_EQ(values(64), (std::vector<int>{3})) << "the contact at war, we are not";
    EXPECT_EQ(values(51), (std::vector<int>{3, 4}));
    EXPECT_EQ(values(61), (std::vector<int>{2, 3, 4, 6})) << "maps asked: every contact, the selected one too";
    // The contact record of empire 3 stays in place, so the builders have to check whether the
    // empire lives and cannot rely on the contacts alone.
    BirodalomEl[3] = 0;
    build_offer_menus();
    EXPECT_EQ(values(49), (std::vector<int>{4, 6})) << "a dead empire is no target";
    EXPECT_EQ(values(52), (std::vector<int>{})) << "peace only in war or friendship";
    state(1, 2, STATE_FRIENDSHIP);
    build_offer_menus();
    EXPECT_EQ(values(52), (std::vector<int>{1}));
}

TEST_F(OfferMenus, PlanetsInventionsMapsAndHostages)
{
    HanyBolygo = HanyBolygo2 = 5;
    // Index 0 is unused because planets count from 1. Planets 1 and 4 are ours, 2 and 5 belong to
    // the contact, and 3 to empire 3.
    const int owners[6] = {0, 1, 2, 3, 1, 2};
    for (int p = 1; p <= 5; ++p) {
        Bolygok[p].pTulaj = uint8_t(owners[p]);
        std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "Planet number %d of many", p);
    }
    // Planet 2 is left unexplored on purpose: it belongs to the contact too, yet must not show up
    // among the planets we can ask for.
    Bolygok[5].pFelderites[1] = 1; // we explored one planet of the contact and one of empire 3
    Bolygok[3].pFelderites[1] = 1;
    Talalmanyok[3].rProjectAllapot[1] = 5;  // developed, the contact not known to have it
    Talalmanyok[4].rProjectAllapot[1] = 5;
    // The table is flattened with a stride of 9: our row 1 and the contact's column 2 give index
    // 11. The mark keeps invention 4 off list 5, although we have developed it just like invention
    // 3.
    Talalmanyok[4].rKemkedeshezIsmeri[9 * 1 + 2] = 1;
    Talalmanyok[20].rKemkedeshezIsmeri[9 * 1 + 2] = 1; // the contact has it, we do not
    build_offer_menus();
    build_asked_menus();
    EXPECT_EQ(values(4), (std::vector<int>{1, 4}));
    EXPECT_STREQ(offer_menus[4].items[0].text, "Planet number 1 of m") << "20 characters";
    EXPECT_EQ(values(24), (std::vector<int>{5}));
    EXPECT_EQ(values(5), (std::vector<int>{3}));
    EXPECT_STREQ(offer_menus[5].items[0].text, "Invention 3 long") << "16 characters";
    EXPECT_EQ(values(26), (std::vector<int>{20}));
    EXPECT_EQ(offer_menus[6].count, 0);
    EXPECT_EQ(values(60), (std::vector<int>{1, 3})) << "ourselves, then the other contacts owning a planet we explored";

    // No hostage: both hostage lists have count -1 (greyed where an entry would open them).
    EXPECT_EQ(offer_menus[3].count, -1);
    EXPECT_EQ(offer_menus[23].count, -1);
    // No built entry leads to list 3, so an entry of list 30 is pointed at it by hand. An entry is
    // greyed when the list it opens is empty, whether that count is -1 here or 0 for list 6
    // further down.
    offer_menus[30].items[0].submenu = 3;
    EXPECT_TRUE(offer_entry_greyed(30, 0));
    CsaladtagElrabolvaKi[2] = 3, CsaladtagElrabolvaKiAltal[2] = 1; // we hold the contact's member 3
    CsaladtagElrabolvaKi[1] = 2, CsaladtagElrabolvaKiAltal[1] = 4; // someone else holds ours
    build_offer_menus();
    build_asked_menus();
    EXPECT_EQ(values(3), (std::vector<int>{3}));
    EXPECT_EQ(offer_menus[23].count, -1) << "our member held by another empire than the contact";
    EXPECT_FALSE(offer_entry_greyed(30, 0));
    EXPECT_TRUE(offer_entry_greyed(1, 4)) << "a category without inventions is greyed";
    EXPECT_FALSE(offer_entry_greyed(1, 3));
}

// Special 8571 needs two million to be chosen, and exactly 2000000 is enough. A granted entry is
// listed only if its id is not 0 and its empire is the selected contact, so two of the four
// appear.
TEST_F(OfferMenus, TheCostlySpecialIsGreyedWithoutTwoMillion)
{
    diplomacy_specials.resize(3);
    diplomacy_specials[0].azon = 8571;
    std::snprintf(diplomacy_specials[0].name, sizeof diplomacy_specials[0].name, "A very expensive special offer");
    diplomacy_specials[1].azon = 12;
    diplomacy_specials[2].azon = 8571;
    // The fields are the special's id, the empire it was raised with, and its index in
    // diplomacy_specials. That index becomes the entry's value.
    granted_specials[0] = {8571, 2, 0};
    granted_specials[1] = {12, 2, 1};
    granted_specials[2] = {8571, 3, 2}; // raised with another empire
    granted_specials[3] = {0, 2, 1};    // a free entry
    granted_special_count = 4;
    struct Case {
        double money;
        bool greyed;
    } cases[] = {{1999999, true}, {2000000, false}, {0, true}};
    for (const Case& c : cases) {
        empire_money[1].money_balance = c.money;
        build_specials_menu();
        // Asserted, not just expected, because the checks below read entries 0 and 1.
        ASSERT_EQ(values(50), (std::vector<int>{0, 1}));
        EXPECT_EQ(offer_entry_greyed(50, 0), c.greyed) << c.money;
        EXPECT_FALSE(offer_entry_greyed(50, 1)) << "another special never needs the money";
    }
    EXPECT_STREQ(offer_menus[50].items[0].text, "A very expensive spe");
    EXPECT_EQ(offer_menus[0].items[5].submenu, 50);
    diplomacy_selected_contact = -1;
    build_specials_menu();
    EXPECT_EQ(offer_menus[50].count, 0) << "no contact, no specials";
}

TEST_F(OfferMenus, FixedListsAndTheListsNoEntryOpens)
{
    build_asked_menus();
    EXPECT_EQ(offer_menus[0].count, 6);
    EXPECT_EQ(offer_menus[1].count, 15);
    EXPECT_EQ(offer_menus[21].count, 15);
    EXPECT_EQ(offer_menus[43].count, 2) << "no counter-offer is composed";
    // Entry 2 lies just past the count of 2. It already names list 21, but stays out of use while
    // no counter-offer is being composed.
    EXPECT_EQ(offer_menus[43].items[2].submenu, 21);
    // Entry i of list 1 opens list i + 2 and entry i of list 21 opens list i + 22. Entry 1, the
    // maps, is the exception and leads to 60 and 61.
    const int opened1[15] = {2, 60, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const int opened21[15] = {22, 61, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(offer_menus[1].items[i].submenu, opened1[i]) << i;
        EXPECT_EQ(offer_menus[21].items[i].submenu, opened21[i]) << i;
    }
    EXPECT_EQ(offer_menus[1].items[1].value, OFFER_MAPS_VALUE);
    EXPECT_EQ(offer_menus[21].items[1].value, OFFER_MAPS_VALUE);
    // Built but never opened: no entry in use of any list leads to them.
    for (int list = 0; list < OFFER_MENUS; ++list)
        for (int i = 0; i < offer_menus[list].count; ++i)
            for (int unopened : {3, 23, 51, 52, 62, 64, 65})
                EXPECT_NE(offer_menus[list].items[i].submenu, unopened) << "list " << list << " entry " << i;
    EXPECT_EQ(offer_menus[2].count, 6);
    EXPECT_EQ(values(22), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(std::string(offer_menus[2].items[3].text).substr(0, 8), "100.000 ");
}

// 130 planets against room for 110: planets 1 to 110 are kept in order and the other 20 are
// dropped and counted.
TEST_F(OfferMenus, AFullListTakesNoMoreEntries)
{
    HanyBolygo = HanyBolygo2 = 130;
    for (int p = 1; p <= 130; ++p) {
        Bolygok[p].pTulaj = 1;
        std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "P%d", p);
    }
    build_offer_menus();
    EXPECT_EQ(offer_menus[4].count, OFFER_MENU_ITEMS);
    EXPECT_EQ(offer_menus[4].items[OFFER_MENU_ITEMS - 1].value, 110);
    // List 5 directly follows list 4 in the array, so an entry written past the end would land in
    // its fields.
    EXPECT_EQ(offer_menus[5].font_size, 2) << "the next list is untouched";
    EXPECT_EQ(offer_menu_overflows, 20);
    build_offer_menus();
    EXPECT_EQ(offer_menu_overflows, 40) << "counted every pass, logged on the first of the visit";
    begin_offer_menu_visit();
    EXPECT_EQ(offer_menu_overflows, 0);
}

namespace {

// Returns the index of the first match, which is what chosen stores, and -1 when the value is not
// listed.
int entry_with_value(int list, int value)
{
    for (int i = 0; i < offer_menus[list].count; ++i)
        if (offer_menus[list].items[i].value == value) return i;
    return -1;
}

} // namespace

TEST_F(OfferMenus, WhatAComposedOfferSends)
{
    HanyBolygo = HanyBolygo2 = 2;
    Bolygok[2].pTulaj = 1;
    Talalmanyok[20].rKemkedeshezIsmeri[9 * 1 + 2] = 1;
    diplomacy_specials.resize(2);
    granted_specials[0] = {44, 2, 1};
    granted_special_count = 1;
    build_offer_menus();
    build_asked_menus();
    build_specials_menu();
    auto choose = [](int list, int value) {
        // The assertion leaves only this lambda, not the test. A value missing from its list is
        // reported here by name, and the cases below then run with chosen at -1.
        offer_menus[list].chosen = entry_with_value(list, value);
        ASSERT_GE(offer_menus[list].chosen, 0) << "list " << list << " value " << value;
    };
    // 0 would mean the first entry, so every list must be reset to -1 for only the choices below
    // to count.
    for (OfferMenu& m : offer_menus) m.chosen = -1;
    choose(2, 1);               // 20.000
    choose(61, 3);              // the maps of empire 3
    choose(41, ACT_JOINT_WAR);  // joint war ...
    choose(63, 4);              // ... on empire 4
    choose(19, 6);              // incitement ...
    // Both sixes are needed and mean different things: in list 19 it is the act, in list 49 the
    // empire. They go out as Data1 and Data2.
    choose(49, 6);              // ... against the race-5 empire
    choose(4, 2);               // planet 2
    choose(26, 20);             // invention 20
    choose(50, 1);              // the special
    struct Case {
        const char* why;
        int category, give, ask;
        DiplomacyOutgoing sent;
    } cases[] = {
        {"give 20000, ask the planet maps of E", 2, 2, 61, {1, 0, 0, 20000, 1, 3, -1}},
        {"joint war on F", 0, -1, -1, {0, 1, 7, 4, -1, -1, -1}},
        {"incitement", 1, -1, -1, {6, 1, 6, 6, -1, -1, -1}},
        {"a planet as a gift", 4, 4, 61, {3, 0, 2, 2, -1, -1, -1}},
        {"an invention demanded", 3, -1, 26, {2, 0, 3, 20, -1, -1, -1}},
        {"the special", 5, -1, -1, {4, 0, 1, 0, 0, 0, -1}},
        {"released on a list that holds no item", 2, 41, 41, {1, 0, -1, -1, -1, -1, -1}},
    };
    // Items of the message composed before must not stand in for an item not chosen now.
    DiplomacyChoice stale;
    stale.given_kind = ITEM_HOSTAGE, stale.given_value = 9, stale.asked_kind = ITEM_PLANET, stale.asked_value = 9;
    for (const Case& c : cases) {
        // The third argument is true for category 2 alone, the exchange. That is why the gift row
        // passes list 61 as the asked side and still sends nothing for it.
        const DiplomacyChoice choice = compose_diplomacy_choice(c.give, c.ask, c.category == 2, stale);
        DiplomacyOutgoing out = {};
        ASSERT_TRUE(diplomacy_outgoing_fields(c.category, choice, out)) << c.why;
        const int got[7] = {out.tipus, out.fontos, out.Data1, out.Data2, out.Data3, out.Data4, out.Data5};
        const int want[7] = {c.sent.tipus, c.sent.fontos, c.sent.Data1, c.sent.Data2, c.sent.Data3, c.sent.Data4, c.sent.Data5};
        EXPECT_EQ(std::vector<int>(got, got + 7), std::vector<int>(want, want + 7)) << c.why;
    }
    // A money entry outside the six amounts keeps the amount chosen before.
    offer_menus[2].chosen = 6;
    DiplomacyChoice before;
    before.given_value = 50000;
    EXPECT_EQ(compose_diplomacy_choice(2, -1, true, before).given_value, 50000);
    // War and peace items only count under their category values of lists 1 and 21.
    int kind = -1, value = -1;
    EXPECT_FALSE(offer_given_item(62, false, kind, value));
    // List 62 yields an item only once the chosen entry of list 1 carries 100. The kind then comes
    // from that category, and the value from the entry chosen in list 62 itself.
    offer_menus[1].items[0].value = 100, offer_menus[1].chosen = 0;
    offer_menus[62].chosen = 0;
    ASSERT_TRUE(offer_given_item(62, false, kind, value));
    EXPECT_EQ(kind, ITEM_WAR);
    EXPECT_EQ(value, offer_menus[62].items[0].value);
}
