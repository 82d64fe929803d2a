// The sample's slot 6: the game the diplomacy, spy and trade screens open on, with something to
// do on each.
#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "base/strtab.h"
#include "colony/design.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(SampleSave, SlotSixHasNegotiatorsAnAgentsReportsAndMarketOffers)
{
    InSampleFolder sample;
    std::string bytes = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/saves/save6.sav");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << save_error_text;
    // Three empires met, at war with the human since its declarations, each answer waiting.
    ASSERT_EQ(diplomacy_contact_count, 3);
    std::set<int> empires;
    for (int i = 0; i < 3; ++i) {
        const DiplomacyContact& c = diplomacy_contacts[i];
        empires.insert(c.empire);
        EXPECT_EQ(Viszony[1][c.empire].vSzovetsegiAllapot, STATE_WAR) << c.empire;
        EXPECT_TRUE(c.reply_arrived) << "the answer of " << c.empire << " waits";
        EXPECT_TRUE(BirodalomEl[c.empire]) << c.empire;
    }
    EXPECT_EQ(empires, (std::set<int>{4, 6, 7}));
    // Before the wars empire 4 wrote on its own: its demand of money waits for the player's answer.
    const DiplomacyContact* four = find_contact(4);
    ASSERT_NE(four, nullptr);
    EXPECT_TRUE(four->message_pending);
    EXPECT_EQ(four->pending_message.kitol2, 4);
    EXPECT_EQ(four->pending_message.kinek, 1);
    EXPECT_EQ(four->pending_message.tipus, MSG_DEMAND);
    EXPECT_EQ(four->pending_message.Data1, ITEM_MONEY);
    EXPECT_GT(four->pending_message.Data2, 0);
    EXPECT_EQ(get_contact_count(), 3);
    // Two agents serve (the second hired by the player), and an applicant waits for the answer the
    // spy screen asks of the player, with room for him: the empire built two spy centres.
    int agents = 0, applicants = 0;
    for (int j = 1; j <= spy_slot_count[1]; ++j) {
        const KemTipus& k = spy_table[1][j];
        if (k.sStatusz > 0) (k.sUjonnanJelentkezett ? applicants : agents) += 1;
    }
    EXPECT_EQ(agents, 2) << "two agents serve";
    EXPECT_GE(applicants, 1);
    EXPECT_EQ(hired_spy_count[1], agents);
    EXPECT_GT(spy_capacity[1], hired_spy_count[1]) << "room to hire";
    // The agent came back from a mission against empire 4: its report waits to be read.
    int mission_reports = 0;
    for (int i = 0; i < KemHanyBeszolas; ++i)
        mission_reports +=
            spy_reports[i].MiTortent == 1 && spy_reports[i].Kuldetes == 2 && spy_reports[i].CelBirodalom == 4;
    EXPECT_EQ(mission_reports, 1);
    // An applicant's report only while he waits: the one the player hired by command is gone.
    for (int i = 0; i < KemHanyBeszolas; ++i) {
        if (spy_reports[i].MiTortent != 2) continue;
        const int slot = spy_reports[i].Kem;
        ASSERT_TRUE(slot >= 1 && slot <= spy_slot_count[1]) << slot;
        EXPECT_NE(spy_table[1][slot].sUjonnanJelentkezett, 0) << "report of hired agent " << slot;
    }
    // The market offers ships, fighters and ground units.
    int ships = 0, fighters = 0, units = 0;
    for (int i = 0; i < trade_market.count && i < MARKET_SLOTS; ++i) {
        const TervTipus& o = trade_market.offers[i];
        if (o.tTipus == 1) (o.tVadasz ? fighters : ships) += 1;
        if (o.tTipus == 2) ++units;
        // Offers are named after their unit type: the name as the player reads it, never a
        // built-in text's "-" mark.
        if (o.tTipus > 0) {
            EXPECT_NE(o.tNev[0], '-') << o.tNev;
        }
    }
    EXPECT_GE(ships, 1);
    EXPECT_GE(fighters, 1);
    EXPECT_GE(units, 1);
    // A working trade port to deliver to (its building finished, powered and staffed), and the
    // money for three units of some ground unit offer.
    int ports = 0;
    for (int p = 1; p <= HanyBolygo; ++p) ports += Bolygok[p].pTulaj == 1 && planet_is_trade_port(p);
    EXPECT_EQ(ports, 1);
    bool affordable = false;
    for (int i = 0; i < trade_market.count && i < MARKET_SLOTS; ++i) {
        const TervTipus& o = trade_market.offers[i];
        affordable = affordable || (o.tTipus == 2 && o.tKamuDarab >= 3 && market_price(o, 3) <= available_money(1, 0));
    }
    EXPECT_TRUE(affordable);
    leave_empty_game();
}

// The trade lists show 16 characters of an offer's name: every offer of slot 6's market fits,
// and so does every name the market makes of a story design from the sample's data (its
// maker's default name, a blank and its own name).
TEST(SampleSave, MarketOfferNamesFitTheTradeLists)
{
    constexpr size_t SHOWN = 16;
    InSampleFolder sample;
    std::string bytes = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/saves/save6.sav");
    ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << save_error_text;
    int offers = 0;
    for (int i = 0; i < trade_market.count; ++i) {
        const TervTipus& o = trade_market.offers[i];
        if (o.tTipus != 1 && o.tTipus != 2) continue;
        ++offers;
        const std::string name(o.tNev, strnlen(o.tNev, sizeof o.tNev));
        EXPECT_LE(name.size(), SHOWN) << "offer " << i << ": " << name;
    }
    EXPECT_GT(offers, 8);
    // The designs the market can draw: those whose id the story data gave automatically.
    load_start_up_string_tables();
    clear_story_data();
    ASSERT_TRUE(load_story_fleets()) << story_data_error;
    ASSERT_TRUE(load_story_designs()) << story_data_error;
    int drawable = 0;
    for (int i = 0; i < StoryDesignDataMut; ++i) {
        const StoryDesignEntry& d = StoryDesignData[i];
        if (d.id < 10000) continue;
        ++drawable;
        const std::string own(d.name, strnlen(d.name, sizeof d.name));
        for (int variant = 0; variant <= 1; ++variant) {
            char made[22] = {};
            default_design_name(d.original_owner, d.hull, made, variant);
            const std::string name = std::string(made) + " " + own;
            EXPECT_LE(name.size(), SHOWN) << "story design " << d.id << ": " << name;
        }
    }
    EXPECT_GE(drawable, 1);
    clear_story_data();
    clear_string_table();
    leave_empty_game();
}
