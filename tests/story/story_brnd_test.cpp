// The second random set's ship offers: when they come, what accepting gives, the battle bonus
// of the special ship, and the pirates that hunt a player who refused story 227.
#include "story_galaxy_fixture.h"

#include "gamestate/designs.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "story/story_world.h"

#include <cstring>

namespace {

// The offers number their parts from the story n: message n * 10, story code n * 10 + 1 for the
// special ship, and n * 10 + 9 both for the counter before the offer and for the value set to 1 on
// acceptance. The fixture keeps a copy of Talalmanyok because tests change development states in
// it.
class ShipOffers : public storytest::SmallGalaxy {
protected:
    void SetUp() override
    {
        SmallGalaxy::SetUp();
        std::memcpy(static_cast<void*>(saved_inventions), Talalmanyok, sizeof Talalmanyok);
        reset_design_tables();
        reset_unit_tables();
        StoryAdat.BattleHitBonus = StoryAdat.BattleDamageBonus = 0;
    }
    void TearDown() override
    {
        reset_unit_tables();
        reset_design_tables();
        std::memcpy(static_cast<void*>(Talalmanyok), saved_inventions, sizeof Talalmanyok);
        SmallGalaxy::TearDown();
    }
    // A fleet of the player with one ship of a design of the given attack and story code.
    static int ship(int attack, int code = 0)
    {
        // Without a code the first slot given is used; a code asks for a slot from 40 on, so the
        // lower ones are used up first.
        int d = new_design(1, 1);
        while (code && d < 40) d = new_design(1, 1);
        design_record(1, d)->tTipus = 1;
        design_record(1, d)->tEro = attack;
        design_record(1, d)->tStoryId = code;
        int f = create_fleet("Fleet", 1, 0, Bolygok[1].px, Bolygok[1].py, 1);
        add_ship_entry(f, d);
        return f;
    }
    static void war_starts(int a, int b)
    {
        // Announces the war and then runs the scripts by hand, since no tick does that here.
        on_space_war_starting(a, b);
        run_story_dispatcher(true);
    }
    InventionRecord saved_inventions[std::size(Talalmanyok)];
};

} // namespace

TEST_F(ShipOffers, TheOfferWaitsForItsInventionAndForMoreAttackThanItsThreshold)
{
    start(220);
    const int first = story_counter_days_left(2209);
    EXPECT_GE(first, 500);
    EXPECT_LE(first, 1000);
    const int fleet = ship(6063);
    struct Case {
        const char* what;
        // The attack goes through an integer division by 3 and must then be greater than 2020, so
        // 6060 to 6062 are all still too weak.
        int state, attack;
        bool offered;
    } cases[] = {
        {"invention 7 undeveloped", 4, 6063, false},
        {"6060 / 3 = 2020 is not above 2020", STATE_DEVELOPED, 6060, false},
        {"6063 / 3 = 2021", STATE_DEVELOPED, 6063, true},
    };
    for (const Case& c : cases) {
        Talalmanyok[7].rProjectAllapot[1] = static_cast<uint8_t>(c.state);
        design_record(1, ShipList[1].design)->tEro = c.attack;
        counter_stops(2209);
        // Not offered: asked again in 500 days; offered: the counter rests.
        EXPECT_EQ(is_story_counter_running(2209), !c.offered) << c.what;
        if (!c.offered) {
            EXPECT_EQ(story_counter_days_left(2209), 500) << c.what;
        }
    }
    (void)fleet;
    const double before = available_money(1, 0);
    on_message_selected(2200, 2);
    EXPECT_EQ(before - available_money(1, 0), 80000);
    EXPECT_EQ(st_vGet(2209), 1);
    EXPECT_EQ(st_fSearch(2200, 1), 0) << "the fleet given is an ordinary fleet of the player";
}

TEST_F(ShipOffers, AnOfferPutOffComesBackAndARefusalEndsIt)
{
    start(221);
    // Answer 3 puts 221 off for 360 days, and answer 4 to the later message 2211 ends it; 222 has
    // no second message, so the same answer 3 closes it.
    on_message_selected(2210, 3);
    EXPECT_EQ(story_counter_days_left(2211), 360);
    on_message_selected(2211, 4);
    EXPECT_TRUE(finished(221));
    start(222);
    on_message_selected(2220, 3);
    EXPECT_TRUE(finished(222)) << "a single offer put off is gone";
}

TEST_F(ShipOffers, SpecialShipsInTheStartingWarAddTheirBonusesAndALostShipEndsTheStory)
{
    const int enemy = create_fleet("Enemy", 2, 0, 0, 0, 1);
    const int a = ship(10, 2201), b = ship(10, 2211);
    for (int story : {220, 221}) {
        start(story);
        // Sets the mark of an accepted offer directly, values 2209 and 2219, without paying or
        // receiving a fleet. 223 gets no mark, so its missing ship does not end it.
        set_story_value(story * 10 + 9, 1);
    }
    start(223);
    war_starts(a, enemy);
    EXPECT_EQ(StoryAdat.BattleDamageBonus, 20) << "220's ship only";
    EXPECT_EQ(StoryAdat.BattleHitBonus, 0);
    EXPECT_TRUE(is_story_active(223, false)) << "an offer not yet accepted is no concern of a war";
    merge_fleets(a, b);
    war_starts(a, enemy);
    // Still 20 after the second war, not 40: the bonuses are worked out anew for each war.
    EXPECT_EQ(StoryAdat.BattleDamageBonus, 20);
    EXPECT_EQ(StoryAdat.BattleHitBonus, 10) << "both ships in one fleet: both bonuses";
    remove_fleet_units(a);
    // A war of a fleet without special ships is enough for the stories to notice that their ships
    // are gone.
    war_starts(create_fleet("Other", 1, 0, 0, 0, 1), enemy);
    EXPECT_TRUE(finished(220));
    EXPECT_TRUE(finished(221));
    EXPECT_TRUE(is_story_active(223, false));
}

TEST_F(ShipOffers, PiratesHuntThePlayerWhoRefusedAtOnceAndThenEveryFourDays)
{
    const int near = ship(10);
    start(227);
    counter_stops(2279);
    on_message_selected(2270, 4);
    const int hunter = st_fSearch(2270, 1);
    ASSERT_GT(hunter, 0);
    EXPECT_EQ(Flottak[hunter].fTulaj, 10);
    EXPECT_EQ(Flottak[hunter].fMozgasTipus, MOVE_ATTACK) << "the hunt starts at once";
    // For a fleet target fCelX carries the fleet's number, not a coordinate.
    EXPECT_EQ(static_cast<int>(Flottak[hunter].fCelX), near);
    EXPECT_EQ(story_counter_days_left(2272), 4);
    // Halts the hunter, so that the attack order found next can come from counter 2272 alone.
    order_fleet_move(hunter, 0, 0, 0, 0);
    counter_stops(2272);
    EXPECT_EQ(Flottak[hunter].fMozgasTipus, MOVE_ATTACK) << "and again when the 4 days are over";
    EXPECT_EQ(story_counter_days_left(2272), 4);
    remove_fleet_units(hunter);
    counter_stops(2272);
    EXPECT_TRUE(finished(227)) << "the hunter gone";
}

TEST_F(ShipOffers, EachOfferComesByItsOwnRangeInventionAndThresholdAndGivesItsOwnBonuses)
{
    struct Offer {
        // An offer comes when attack / divisor, as integers, is above threshold and the invention
        // is developed; invention 0 stands for none. Otherwise the question is asked again after
        // recheck days.
        int story, first_lo, first_hi, invention, divisor, threshold, recheck, price, hit, damage;
    } offers[] = {
        {224, 500, 1000, 8, 3, 1520, 500, 230000, 0, 12},
        {226, 2500, 3500, 0, 2, 520, 50, 0, 10, 10},
        {228, 500, 1000, 6, 3, 250, 500, 24000, 12, 0},
        {229, 500, 1000, 9, 2, 3520, 500, 250000, 16, 10},
    };
    for (const Offer& o : offers) {
        // Each row gets a fresh galaxy on top of the framework's own SetUp, and the TearDown at
        // the end of the row restores Talalmanyok before the next SetUp saves it again.
        SetUp();
        const int n = o.story;
        start(n);
        const int first = story_counter_days_left(n * 10 + 9);
        EXPECT_GE(first, o.first_lo) << n;
        EXPECT_LE(first, o.first_hi) << n;
        ship(o.divisor * o.threshold);
        if (o.invention) {
            Talalmanyok[o.invention].rProjectAllapot[1] = 4;
            // Enough attack, so the undeveloped invention is the one thing that holds the offer
            // back.
            design_record(1, ShipList[1].design)->tEro = o.divisor * (o.threshold + 1);
            counter_stops(n * 10 + 9);
            EXPECT_EQ(story_counter_days_left(n * 10 + 9), o.recheck) << n << ": its invention is not developed";
            Talalmanyok[o.invention].rProjectAllapot[1] = STATE_DEVELOPED;
        }
        // The largest attack that still divides down to the threshold: for 224, 3 * 1520 + 2 =
        // 4562 gives 1520, while the 4563 set further down gives 1521.
        design_record(1, ShipList[1].design)->tEro = o.divisor * o.threshold + o.divisor - 1;
        counter_stops(n * 10 + 9);
        EXPECT_EQ(story_counter_days_left(n * 10 + 9), o.recheck) << n << ": not above the threshold";
        design_record(1, ShipList[1].design)->tEro = o.divisor * (o.threshold + 1);
        counter_stops(n * 10 + 9);
        EXPECT_FALSE(is_story_counter_running(n * 10 + 9)) << n << ": offered";
        const double before = available_money(1, 0);
        on_message_selected(n * 10, 2);
        EXPECT_EQ(before - available_money(1, 0), o.price) << n;
        EXPECT_EQ(st_vGet(n * 10 + 9), 1) << n;

        const int enemy = create_fleet("Enemy", 2, 0, 0, 0, 1);
        const int special = ship(10, n * 10 + 1);
        war_starts(special, enemy);
        EXPECT_EQ(StoryAdat.BattleHitBonus, o.hit) << n;
        EXPECT_EQ(StoryAdat.BattleDamageBonus, o.damage) << n;
        TearDown();
    }
}
