// The storylines on a small galaxy: which element each step starts, on which counter, answer
// or element end, and what the branches take from the player.
#include "storyline_fixture.h"

#include "../gamestate/lockstep_fixture.h"

namespace {

using storylinetest::Storylines;
using storylinetest::PLAYER;
using storylinetest::FRIEND;
using storylinetest::HUMAN;
using storylinetest::BRUTAL;

// Storyline 530 from the start to the political end, with the offer answered and the demand paid.
TEST_F(Storylines, Line530StartsItsElementsInOrderAndPaysTheDemandWithItsPlanets)
{
    BirodalomIsmeri[PLAYER][FRIEND] = 1; // 808 marks a planet of this empire: already in contact
    begin(530);
    EXPECT_TRUE(active(502));
    EXPECT_TRUE(active(801));
    stop(5301);
    EXPECT_EQ(st_vGet(5208), FRIEND);
    EXPECT_EQ(st_vGet(5207), 1);
    const int marked = st_bSearch(8080, 1);
    ASSERT_TRUE(marked == 3 || marked == 4);
    EXPECT_TRUE(is_story_counter_running(5021));
    EXPECT_FALSE(active(808));
    on_message_selected(6300, 2);
    EXPECT_TRUE(active(808));
    EXPECT_EQ(st_vGet(8089), 1);
    EXPECT_EQ(st_vGet(5207), 0);
    stop(5302);
    EXPECT_TRUE(active(824));

    // The demand: planet 1 carries info 8001 (lost), planet 2 info 8002 (settlers taken).
    set_story_value(8001, 2);
    BolygoInfoAdd(1, 8001, false);
    BolygoInfoAdd(2, 8002, false);
    Bolygok[2].pLakossag = 10000;
    stop(5303);
    EXPECT_FALSE(active(817)) << "with value 8001 = 2 the demand comes first";
    {
        lstest::LogToTempDir logs;
        on_message_selected(8039, 4);
        EXPECT_TRUE(logs.contains("story.!", "SetBolygoTulaj(1, 0)"))
            << "the story's own hand-over names the lost planet";
    }
    EXPECT_EQ(empire_money[PLAYER].money_balance, 100000);
    EXPECT_EQ(Bolygok[1].pTulaj, 0);
    EXPECT_FALSE(planet_has_info(1, 8001));
    EXPECT_EQ(Bolygok[2].pTulaj, PLAYER);
    EXPECT_EQ(Bolygok[2].pLakossag, 800);
    EXPECT_FALSE(planet_has_info(2, 8002));

    // 850 buys food from three of the player's planets; the friend is the one peaceful buyer.
    for (int p : {1, 9}) Bolygok[p].pTulaj = PLAYER;
    BirodalomHanyBolygo[PLAYER] = 3;
    for (int e : {1, 2, 5, 6, 7, 8}) Viszony[PLAYER][e].vSzovetsegiAllapot = 2;
    stop(5304);
    EXPECT_TRUE(active(850));
    EXPECT_EQ(st_vGet(8509), FRIEND);
    for (int e : {1, 2, 5, 6, 7, 8}) Viszony[PLAYER][e].vSzovetsegiAllapot = 3;
    stop(5305);
    stop(5310);
    EXPECT_FALSE(active(861)) << "the player has not met empires 1 and 5";
    EXPECT_EQ(story_counter_days_left(5310), 10);
    meet_both();
    stop(5310);
    EXPECT_TRUE(active(861));
    finish(861);
    set_story_value(8611, 1);
    stop(5306);
    EXPECT_TRUE(active(862));
    EXPECT_FALSE(active(864));
    finish(862);
    stop(5307);
    EXPECT_TRUE(active(863));
    finish(863);
    EXPECT_FALSE(active(530));
    EXPECT_TRUE(finished(530));
    EXPECT_TRUE(active(502)) << "the auxiliary line stays";
}

// Without a peaceful empire there is no offer and no 808; the line goes on with 5302.
TEST_F(Storylines, Line530WithoutAPeacefulEmpireWaitsAHundredDaysAndGoesOn)
{
    Viszony[PLAYER][FRIEND].vSzovetsegiAllapot = 1;
    begin(530);
    stop(5301);
    EXPECT_EQ(st_vGet(5207), 0);
    EXPECT_EQ(st_bSearch(8080, 1), 0);
    EXPECT_EQ(story_counter_days_left(8300), 100);
    stop(5302);
    EXPECT_TRUE(active(824) || finished(824)) << "started; without an empire its check ends it";
    EXPECT_FALSE(active(808));
}

// The offer is taken back the next day when planet 8080 changes hands; its expiry starts 808.
TEST_F(Storylines, Line530WithdrawsTheOfferWhenThePlanetChangesHands)
{
    BirodalomIsmeri[PLAYER][FRIEND] = 1; // 808 marks a planet of this empire: already in contact
    begin(530);
    stop(5301);
    new_day();
    EXPECT_EQ(st_vGet(5207), 1) << "the planet still belongs to the empire";
    Bolygok[st_bSearch(8080, 1)].pTulaj = BRUTAL;
    BirodalomIsmeri[PLAYER][BRUTAL] = 1;
    new_day();
    EXPECT_EQ(st_vGet(5207), 0);
    on_message_expired(6300);
    EXPECT_TRUE(active(808));
}

// The other answers to the demand, and the demand that never comes.
TEST_F(Storylines, Line530DemandBranches)
{
    struct Row {
        int value_8001, answer; // answer 0: the message expires
        bool starts_817_at_once, clears;
        int32_t next_counter;
    };
    const Row rows[] = {
        {1, 0, true, false, 5304},  // no demand: 8037 and 817 at once
        {2, 3, true, false, 5309},  // refused
        {2, -1, true, false, 5309}, // expired
        {2, 5, false, true, 0},     // the draw decides 5304 or 5308
    };
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        BirodalomIsmeri[PLAYER][FRIEND] = 1; // 824 arms a planet of this empire: already in contact
        begin(530);
        stop(5301);
        stop(5302);
        set_story_value(8001, r.value_8001);
        BolygoInfoAdd(1, 8001, false);
        stop(5303);
        if (r.answer > 0) on_message_selected(8039, r.answer);
        if (r.answer < 0) on_message_expired(8039);
        EXPECT_EQ(active(817), r.starts_817_at_once) << r.answer;
        EXPECT_EQ(Bolygok[1].pTulaj, r.clears ? 0 : PLAYER) << r.answer;
        EXPECT_EQ(empire_money[PLAYER].money_balance, 600000) << r.answer;
        if (r.next_counter) {
            EXPECT_TRUE(is_story_counter_running(r.next_counter)) << r.answer;
        }
        if (r.answer == 5) {
            EXPECT_NE(is_story_counter_running(5304), is_story_counter_running(5308));
            if (is_story_counter_running(5308)) {
                stop(5308);
                EXPECT_TRUE(active(817));
            }
            EXPECT_TRUE(is_story_counter_running(5304));
        }
    }
}

// The checks on the two empires end the line; the elements started go on.
TEST_F(Storylines, Line530EndsWhenEmpireOneOrFiveIsGone)
{
    BirodalomIsmeri[PLAYER][FRIEND] = 1; // 824 arms a planet of this empire: already in contact
    begin(530);
    stop(5301);
    stop(5302);
    stop(5303);
    BirodalomEl[BRUTAL] = 0;
    stop(5304);
    EXPECT_FALSE(active(530));
    EXPECT_FALSE(active(850));
    EXPECT_TRUE(active(817));
}

// 560 with value 8020 = 1 takes 25 from the research bonus until 816 ends, by its outcome.
TEST_F(Storylines, Line560LowersTheResearchBonusUntil816Ends)
{
    struct Row {
        int outcome, bonus_after;
        bool starts_402;
    };
    for (const Row& r : {Row{0, 0, true}, Row{1, -25, true}, Row{2, 0, false}}) {
        TearDown();
        SetUp();
        CampaignNumber = 1;
        for (int k = 0; k < 4; ++k) build_on_planet_checked(1, 2, true, 0); // 802's planet
        begin(560);
        EXPECT_TRUE(active(802));
        set_story_value(8020, 1); // 802 brought the invention
        EXPECT_TRUE(active(501));
        stop(5609);
        ASSERT_TRUE(st_bSearch(8160, 1)) << "the set-up gives planet 8160";
        EXPECT_EQ(StoryAdat.ResearchBonus, -25);
        EXPECT_EQ(st_vGet(8189), 1);
        set_story_value(8181, r.outcome);
        finish(816);
        EXPECT_EQ(StoryAdat.ResearchBonus, r.bonus_after) << r.outcome;
        EXPECT_EQ(active(402), r.starts_402) << r.outcome;
    }
}

// 560 and 680 end with 858; each element follows the end of the one before.
TEST_F(Storylines, Lines560And680EndAfterTheConquest)
{
    CampaignNumber = 1;
    meet_both(); // 857 finds an empire to name its price
    BirodalomIsmeri[PLAYER][FRIEND] = BirodalomIsmeri[PLAYER][2] = 1;
    for (int p : {7, 8, 10}) st_bAddNewAzonosito(p, p == 7 ? 8042 : p == 8 ? 8040 : 8041);
    for (int k = 0; k < 3; ++k) st_bAddNewAzonosito(k == 2 ? 9 : 3 + k, 8091 + k); // 809's planets
    begin(560);
    stop(5609);
    EXPECT_TRUE(active(804)) << "value 8020 clear: 804";
    stop(5602);
    EXPECT_TRUE(active(810));
    stop(5603);
    EXPECT_TRUE(active(809));
    stop(5604);
    EXPECT_TRUE(active(856));
    finish(856);
    stop(5605);
    EXPECT_TRUE(active(857));
    finish(857);
    stop(5606);
    EXPECT_TRUE(active(858) || finished(858));
    if (active(858)) finish(858);
    new_day(); // 858 failed its set-up in a start pass: its end reaches the line with the next event
    EXPECT_FALSE(active(560));

    st_bAddNewAzonosito(8, 8200); // campaign 1's map carries 820's base
    begin(680);
    EXPECT_TRUE(active(854));
    stop(6801);
    EXPECT_TRUE(active(806));
    stop(6802);
    EXPECT_TRUE(active(820));
    stop(6803);
    EXPECT_TRUE(active(816));
    finish(816);
    EXPECT_TRUE(active(807));
    stop(6805);
    finish(856);
    stop(6806);
    finish(857);
    stop(6807);
    EXPECT_TRUE(active(858) || finished(858));
}

// A console start with a stage number skips the start step; 550 with stage 8 ends at once.
TEST_F(Storylines, AConsoleStartWithAStageSkipsTheStartStep)
{
    begin(530, 3);
    EXPECT_TRUE(active(530));
    EXPECT_FALSE(active(801));
    EXPECT_FALSE(is_story_counter_running(5301));
    begin(550, 8);
    EXPECT_FALSE(active(550));
    EXPECT_FALSE(active(802));
    begin(680, 2);
    EXPECT_TRUE(active(854)) << "680 does not look at the stage";
}

// 550: the offer, 816 then 813, the money of answer 4, and the wait for both empires.
TEST_F(Storylines, Line550OffersThenWaitsForBothEmpires)
{
    BirodalomIsmeri[PLAYER][FRIEND] = BirodalomIsmeri[PLAYER][HUMAN] = 1; // met: no contact announcement
    begin(550);
    stop(5501);
    EXPECT_EQ(st_vGet(8521), FRIEND);
    on_message_selected(6601, 2);
    EXPECT_TRUE(active(852));
    stop(5503);
    EXPECT_TRUE(active(816));
    finish(816);
    EXPECT_TRUE(active(813));
    finish(813);
    EXPECT_EQ(st_vGet(1921), 1);
    st_bAddNewAzonosito(10, 8140);
    stop(5505);
    on_message_selected(5541, 4);
    EXPECT_EQ(empire_money[PLAYER].money_balance, 800000);
    EXPECT_TRUE(active(814));
    stop(5506);
    EXPECT_TRUE(active(860));
    stop(5507);
    stop(5519);
    EXPECT_EQ(story_counter_days_left(5519), 10);
    meet_both();
    stop(5519);
    finish(861);
    stop(5510);
    EXPECT_TRUE(active(864)) << "value 8611 is 0";
    finish(864);
    EXPECT_FALSE(active(550));
}

// 710 and 720 end at once, without 835, when no rival empire can be found.
TEST_F(Storylines, Lines710And720EndWithoutARival)
{
    CampaignNumber = 3;
    for (int e = 2; e <= 18; ++e)
        if (e != HUMAN) BirodalomEl[e] = 0;
    // The campaign map's planets of 830 and 834; empire 1 keeps a planet when 832 takes planet 7.
    st_bAddNewAzonosito(8, 8301);
    st_bAddNewAzonosito(9, 8302);
    st_bAddNewAzonosito(10, 8340);
    Bolygok[4].pTulaj = HUMAN;
    begin(710);
    for (int32_t c : {7101, 7102, 7103, 7104, 7105, 7107}) stop(c);
    EXPECT_TRUE(active(841) && active(830) && active(831) && active(832) && active(817) && active(834));
    stop(7108);
    EXPECT_FALSE(active(710));
    EXPECT_FALSE(active(835));

    begin(720);
    // Started; on this map (no free planets near the player, every other empire gone) an element
    // story may end at once by its check.
    auto started = [](int32_t s) { return active(s) || finished(s); };
    EXPECT_TRUE(started(839));
    for (int32_t c : {7201, 7202, 7203, 7204, 7205, 7240}) stop(c);
    EXPECT_TRUE(started(840) && started(844));
    EXPECT_FALSE(active(720));
    EXPECT_FALSE(active(835));
}

} // namespace

namespace {

using EndingStories = Storylines;

void ground_battle_won_by(int owner, int planet)
{
    StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] = 1;
    StoryEventFlags.GroundPlanet = planet;
    StoryEventFlags.GroundFleetOwner = owner;
    StoryEventFlags.GroundWin = 1;
    run_story_dispatcher(true);
}

// 858: the weakest known planet of empire 5 is the target; taking it offers pacts; empire 5's
// death ends the game won a day later.
TEST_F(EndingStories, TheConquestTakesTheWeakestPlanetOffersPactsAndWinsWhenEmpireFiveDies)
{
    meet_both(); // no contact announcement
    set_story_value(8589, 1);
    Bolygok[5].pLakossag = 5000;
    Bolygok[6].pLakossag = 3000;
    begin(858);
    ASSERT_TRUE(active(858));
    EXPECT_EQ(st_bSearch(8580, 1), 6);
    EXPECT_EQ(st_bSearch(8581, 1), 5) << "drawn again while it is the target";
    EXPECT_NE(st_fSearch(8581, 1), 0);

    ground_battle_won_by(FRIEND, 6);
    EXPECT_EQ(st_vGet(8582), 0) << "only the player's win counts";
    ground_battle_won_by(PLAYER, 6);
    EXPECT_EQ(st_vGet(8582), 1);
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(st_vGet(8590 + k), k != PLAYER && k != BRUTAL) << k;
    EXPECT_EQ(story_counter_days_left(8580), 30);
    Viszony[PLAYER][FRIEND].vSzovetsegiAllapot = 2;
    Viszony[PLAYER][2].vSzovetsegiAllapot = 5;
    for (int e : {FRIEND, 2}) {
        StoryEventFlags.flags[EV_DIPLOMACY_ANSWER] = 1;
        StoryEventFlags.DiplomacySpecialId = 8581;
        StoryEventFlags.DiplomacyEmpire = e;
        run_story_dispatcher(true);
    }
    EXPECT_EQ(Viszony[PLAYER][FRIEND].vSzovetsegiAllapot, 4);
    EXPECT_EQ(Viszony[PLAYER][2].vSzovetsegiAllapot, 5) << "an alliance stays";
    EXPECT_EQ(st_vGet(8594), 0);

    stop(8580);
    EXPECT_EQ(st_vGet(8588), 1);
    new_day();
    EXPECT_FALSE(is_story_counter_running(8589)) << "empire 5 lives";
    BirodalomEl[BRUTAL] = 0;
    new_day();
    EXPECT_EQ(st_vGet(4059), 1);
    game_running = 1;
    stop(8589);
    EXPECT_EQ(game_running, 0) << "the game is over";
    EXPECT_EQ(requested_screen, SCREEN_MAINMENU);
    EXPECT_TRUE(finished(858));
}

// 858 without 857's empire ends at once; with one known planet both ids go to it.
TEST_F(EndingStories, TheConquestChecksAndItsSingleKnownPlanet)
{
    meet_both();
    begin(858);
    EXPECT_FALSE(active(858)) << "value 8589 is 0";
    set_story_value(8589, 1);
    Bolygok[5].pFelderites[PLAYER] = -1;
    begin(858);
    EXPECT_EQ(st_bSearch(8580, 1), 6);
    EXPECT_EQ(planet_story_identifier(6) != 0, true);
    int both = 0;
    for (int i = 1; i <= PlanetStoryIdTable.count; ++i)
        both += PlanetStoryIdTable.entries[i].planet == 6 &&
                (PlanetStoryIdTable.entries[i].id == 8580 || PlanetStoryIdTable.entries[i].id == 8581);
    EXPECT_EQ(both, 2);
}

// 863: the price must be above 500000; the target of empire 5 nearest the player; the victory.
TEST_F(EndingStories, ThePoliticalVictoryPaysAboveTheLimitWatchesTheTargetAndWins)
{
    for (double money : {500000.0, 500001.0}) {
        TearDown();
        SetUp();
        empire_money[PLAYER] = {};
        empire_money[PLAYER].money_shares[1] = 1;
        change_money(PLAYER, 0, money);
        begin(863);
        ASSERT_TRUE(active(863));
        EXPECT_EQ(st_bSearch(8631, 1), 7) << "empire 1's planet";
        stop(8630);
        const bool paid = money > 500000;
        EXPECT_EQ(is_story_counter_running(8631), paid) << money;
        EXPECT_EQ(is_story_counter_running(8632), !paid) << money;
        EXPECT_EQ(empire_money[PLAYER].money_balance, paid ? 1 : 500000) << money;
        EXPECT_EQ(st_fSearch(8631, 1), 0) << "the allied fleet keeps no story id";
    }
    Bolygok[8].pTulaj = BRUTAL;
    BirodalomHanyBolygo[BRUTAL] = 3;
    stop(8631);
    EXPECT_EQ(st_bSearch(8633, 1), 5) << "nearest the player's planets";
    ground_battle_won_by(PLAYER, 9);
    EXPECT_EQ(story_counter_days_left(8633), 20) << "empire 5 still holds it";
    BirodalomEl[BRUTAL] = 0;
    new_day();
    stop(8636);
    game_running = 1;
    stop(8638);
    EXPECT_EQ(game_running, 0);
    EXPECT_TRUE(finished(863));
}

// 864's demand: shares of the money to empire 5; too little money asks again after 52 days.
TEST_F(EndingStories, TheAllianceDemandMovesItsShareToEmpireFive)
{
    struct Row {
        double money;
        int answer;
        double moved;
    };
    for (const Row& r : {Row{200000, 2, 150000}, Row{200000, 3, 80000}, Row{100000, 0, 0}}) {
        TearDown();
        SetUp();
        empire_money[PLAYER] = {};
        empire_money[PLAYER].money_shares[1] = 1;
        change_money(PLAYER, 0, r.money);
        begin(864);
        EXPECT_EQ(Viszony[PLAYER][BRUTAL].vSzovetsegiAllapot, 5);
        stop(8640);
        if (r.answer) on_message_selected(8641, r.answer);
        EXPECT_EQ(empire_money[PLAYER].money_balance, r.money - r.moved) << r.answer;
        // Empire 5 is a computer player: what it receives grows by the income factor (1.5 at difficulty 4).
        EXPECT_EQ(empire_money[BRUTAL].money_balance, r.moved * 1.5) << r.answer;
        EXPECT_EQ(story_counter_days_left(8640), r.answer ? 0 : 52) << r.answer;
    }
}

// 865: empire 1 falling first holds the surrender offer for 120 days, unless 405 runs already.
TEST_F(EndingStories, TheWatchHoldsTheSurrenderOfferUnlessItWasMade)
{
    for (bool offer_made : {false, true}) {
        TearDown();
        SetUp();
        set_story_value(8651, 1);
        StoryAdat.MegadasBirodalom = FRIEND;
        if (offer_made) start_story(405, true);
        begin(865);
        BirodalomEl[HUMAN] = 0;
        new_day();
        EXPECT_FALSE(active(865));
        EXPECT_EQ(StoryAdat.SurrenderOfferHold, offer_made ? 0 : 1);
        EXPECT_EQ(active(867), !offer_made);
        if (!offer_made) {
            stop(8671);
            EXPECT_EQ(StoryAdat.SurrenderOfferHold, 0);
        }
    }
}

} // namespace

namespace {

using ElementStories = Storylines;

// 857: without a known empire it ends and 858 cannot follow; paying through the special ends it
// whatever the money; an alliance ends it on the counter's day.
TEST_F(ElementStories, ThePriceOfPeaceIsPaidThroughTheSpecialOrEndsByAlliance)
{
    begin(857);
    EXPECT_FALSE(active(857));
    EXPECT_EQ(st_vGet(8589), 0);
    begin(858);
    EXPECT_FALSE(active(858)) << "858 fails its check without 857's empire";

    for (bool pays : {true, false}) {
        TearDown();
        SetUp();
        meet_both();
        BirodalomIsmeri[PLAYER][FRIEND] = BirodalomIsmeri[PLAYER][2] = 1;
        begin(857);
        ASSERT_TRUE(active(857));
        const int e = st_vGet(8579);
        ASSERT_NE(e, 0);
        EXPECT_EQ(st_vGet(8589), 1);
        stop(8570);
        if (pays) {
            StoryEventFlags.flags[EV_DIPLOMACY_ANSWER] = 1;
            StoryEventFlags.DiplomacySpecialId = 8571;
            run_story_dispatcher(true);
            EXPECT_EQ(empire_money[PLAYER].money_balance, 600000 - 2000000);
            EXPECT_FALSE(active(857));
            continue;
        }
        stop(8571);
        EXPECT_EQ(story_counter_days_left(8571), 3) << "not allied yet";
        Viszony[PLAYER][e].vSzovetsegiAllapot = 5;
        stop(8571);
        EXPECT_FALSE(active(857));
        EXPECT_EQ(empire_money[PLAYER].money_balance, 600000);
    }
}

// 861: the spy's success brings message 8611; its answers and the choice of sides.
TEST_F(ElementStories, TheSpyMissionLeadsToTheChoiceOfSides)
{
    struct Row {
        int answer_8611, days_to_choice, answer_8613; // answer 0: the message expires
        double paid;
        int side;
    };
    const Row rows[] = {{2, 100, 2, 200000, 1}, {4, 100, 0, 200000, 0}, {3, 200, 3, 0, 0}, {0, 110, 2, 0, 1}};
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        Viszony[PLAYER][HUMAN].vSzovetsegiAllapot = Viszony[PLAYER][BRUTAL].vSzovetsegiAllapot = 2;
        begin(861);
        ASSERT_TRUE(active(861));
        EXPECT_EQ(is_story_spy_mission_enabled(8611), 1);
        disable_story_spy_mission(8611); // the mission was carried out: what the success leaves
        StoryEventFlags.flags[EV_SPY] = 1;
        StoryEventFlags.SpyEventKind = 2;
        StoryEventFlags.SpyMissionId = 8611;
        run_story_dispatcher(true);
        EXPECT_EQ(StoryEventFlags.SpyAnswer, 0) << "a disabled mission does not succeed";
        if (r.answer_8611)
            on_message_selected(8611, r.answer_8611);
        else
            on_message_expired(8611);
        int days = 0;
        if (is_story_counter_running(8612)) {
            days += story_counter_days_left(8612);
            stop(8612);
        }
        days += story_counter_days_left(8611);
        EXPECT_EQ(days, r.days_to_choice) << r.answer_8611;
        stop(8611);
        if (r.answer_8613)
            on_message_selected(8613, r.answer_8613);
        else
            on_message_expired(8613);
        EXPECT_FALSE(active(861));
        EXPECT_EQ(st_vGet(8611), r.side) << r.answer_8611;
        EXPECT_EQ(empire_money[PLAYER].money_balance, 600000 + r.paid) << r.answer_8611;
        const int ally = r.side ? HUMAN : BRUTAL, enemy = r.side ? BRUTAL : HUMAN;
        EXPECT_EQ(Viszony[PLAYER][ally].vSzovetsegiAllapot, 3);
        EXPECT_EQ(Viszony[PLAYER][enemy].vSzovetsegiAllapot, 1);
    }
}

} // namespace

namespace {

using FoodStory = Storylines;

// 860: three planets export at the level chosen; a tally of 27 pays 3 and shows 2; the twelfth
// payment posts the last message and ends the deal.
TEST_F(FoodStory, TheFoodDealPaysTwelveMonthsFromTheTally)
{
    BirodalomIsmeri[PLAYER][HUMAN] = 1;
    for (int p : {8, 10}) Bolygok[p].pTulaj = PLAYER;
    BirodalomHanyBolygo[PLAYER] = 4;
    begin(860);
    ASSERT_TRUE(active(860));
    stop(8600);
    int chosen[3] = {};
    for (int k = 0; k < 3; ++k) chosen[k] = st_bSearch(8600 + k, 1);
    ASSERT_TRUE(chosen[0] && chosen[1] && chosen[2]);
    Bolygok[chosen[2]].pTulaj = FRIEND; // lost before the level is chosen: it exports nothing
    on_message_selected(8601, 8);
    EXPECT_TRUE(planet_has_info(chosen[0], 203));
    EXPECT_TRUE(planet_has_info(chosen[1], 203));
    EXPECT_FALSE(planet_has_info(chosen[2], 203));
    double money = empire_money[PLAYER].money_balance;
    for (int month = 1; month <= 12; ++month) {
        ASSERT_TRUE(active(860)) << month;
        StoryAdat.FoodExportTally = 27;
        stop(8601);
        EXPECT_EQ(empire_money[PLAYER].money_balance, money + 3) << month;
        EXPECT_EQ(StoryAdat.FoodExportTally, 0);
        money += 3;
    }
    EXPECT_FALSE(active(860));
    EXPECT_EQ(st_vGet(8600), 11);
}

} // namespace

namespace {

using Evacuation = Storylines;

// Story 801 past its message: the player's fleet at planet 1 carries `transports` empty transports.
struct EvacuationRun {
    int fleet = 0;
    explicit EvacuationRun(int transports)
    {
        reset_design_tables();
        start_story(801, false);
        run_story_dispatcher(true);
        on_message_viewed(5001);
        fleet = create_fleet("Ark", PLAYER, 0, Bolygok[1].px, Bolygok[1].py, 0);
        for (int k = 0; k < transports; ++k) add_ship_entry(fleet, StoryAdat.Story801EmptyTransport);
    }
    void arrive(int planet) const
    {
        on_fleet_arrived(fleet, TARGET_PLANET, planet);
        dispatch_fleet_arrival();
    }
    int carrying(int design) const
    {
        int n = 0;
        for (int i = 1; i <= ShipCount; ++i) n += ShipList[i].fleet == fleet && ShipList[i].design == design;
        return n;
    }
};

constexpr int DOOMED = 8, REFUGE = 10;

// One arrival loads both transports in ship-list order; the planet empties and goes at once, and
// the refuge planet becomes the player's.
TEST_F(Evacuation, OneArrivalLoadsBothTransportsAndThePlanetGoes)
{
    listen_to_signals();
    EvacuationRun run(2);
    ASSERT_TRUE(active(801));
    EXPECT_EQ(story_counter_days_left(8001), 600);
    EXPECT_EQ(story_counter_days_left(8002), 800);
    EXPECT_EQ(Bolygok[REFUGE].pTulaj, 16);
    ASSERT_NE(StoryAdat.Story801EmptyTransport, 0);
    Bolygok[DOOMED].pLakossag = 20000;
    run.arrive(DOOMED);
    EXPECT_EQ(st_vGet(8017), 1);
    EXPECT_EQ(st_vGet(8018), 2);
    EXPECT_EQ(st_vGet(8019), 0);
    EXPECT_EQ(st_vGet(8001), 1);
    EXPECT_EQ(run.carrying(StoryAdat.Story801LoadedTransport), 2);
    EXPECT_EQ(Bolygok[DOOMED].pTulaj, 0);
    EXPECT_EQ(Bolygok[DOOMED].pLakossag, 300) << "what was left when the planet went";
    EXPECT_LT(Bolygok[DOOMED].pFelderites[PLAYER], 0) << "destroyed: hidden from all";
    EXPECT_EQ(Bolygok[REFUGE].pTulaj, PLAYER);
    EXPECT_TRUE(planet_has_info(REFUGE, 8001));
    EXPECT_FALSE(is_story_counter_running(8001));
    EXPECT_TRUE(signalled(801, 2)) << "for the storyline";
}

// A fleet that brings one transport at a time loads one per arrival.
TEST_F(Evacuation, OneTransportLeavesTheRestOfThePlanet)
{
    EvacuationRun run(1);
    Bolygok[DOOMED].pLakossag = 20000;
    run.arrive(DOOMED);
    EXPECT_EQ(st_vGet(8017), 1);
    EXPECT_EQ(st_vGet(8019), 1);
    EXPECT_EQ(Bolygok[DOOMED].pLakossag, 6800);
    EXPECT_EQ(Bolygok[DOOMED].pTulaj, 16) << "still there";
    run.arrive(DOOMED);
    EXPECT_EQ(st_vGet(8018), 0) << "nothing empty left to load";
}

// Unloading: one transport per arrival; own planets take the settlers, a planet of nobody becomes
// a colony and takes the ship; another empire's planet or an unknown one takes nothing.
TEST_F(Evacuation, TransportsUnloadOnePerArrival)
{
    struct Row {
        int planet, owner;
        bool known;
        int people_after, value_8015;
        bool unloaded, consumed;
    };
    const Row rows[] = {
        {1, PLAYER, true, 1000 + 8000, 1, true, false}, // the first own planet: 8004
        {9, 0, true, 8000, 9, true, true},              // nobody's: a colony
        {3, FRIEND, true, 1000, 0, false, false},       // another empire's: nothing
        {9, 0, false, 0, 0, false, false},              // unknown: nothing
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.planet);
        TearDown();
        SetUp();
        EvacuationRun run(2);
        run.arrive(DOOMED);
        Bolygok[r.planet].pTulaj = static_cast<uint8_t>(r.owner);
        Bolygok[r.planet].pLakossag = r.owner ? 1000 : 0;
        if (!r.known) Bolygok[r.planet].pFelderites[PLAYER] = -1;
        run.arrive(r.planet);
        EXPECT_EQ(Bolygok[r.planet].pLakossag, r.people_after);
        EXPECT_EQ(st_vGet(8015), r.value_8015);
        EXPECT_EQ(st_vGet(8017), r.unloaded ? 0 : 1) << "the first loaded goes first";
        EXPECT_EQ(st_vGet(8018), 2) << "one per arrival";
        EXPECT_EQ(run.carrying(StoryAdat.Story801LoadedTransport), r.unloaded ? 1 : 2);
        EXPECT_EQ(run.carrying(StoryAdat.Story801EmptyTransport), r.unloaded && !r.consumed ? 1 : 0);
        if (r.consumed) {
            EXPECT_EQ(Bolygok[r.planet].pTulaj, PLAYER);
            EXPECT_EQ(Bolygok[r.planet].pFaj, 11);
            int story_buildings = 0; // besides the colony centre (kind 1) the founding puts up
            for (int i = 1; i <= BuildingCount[r.planet]; ++i) story_buildings += Buildings[r.planet][i].eTipus != 1;
            EXPECT_EQ(story_buildings, 5);
            EXPECT_TRUE(planet_has_info(r.planet, 8001));
        }
    }
}

// The second transport at the same own planet: the settlers land without a second delivery
// record; at another own planet the delivery is recorded again.
TEST_F(Evacuation, ARepeatedUnloadAtTheSamePlanetKeepsItsRecord)
{
    for (int second_planet : {1, 2}) {
        TearDown();
        SetUp();
        EvacuationRun run(2);
        run.arrive(DOOMED);
        Bolygok[1].pLakossag = Bolygok[2].pLakossag = 1000;
        run.arrive(1);
        run.arrive(second_planet);
        EXPECT_EQ(st_vGet(8018), 0);
        EXPECT_EQ(st_vGet(8015), second_planet);
        EXPECT_EQ(Bolygok[second_planet].pLakossag, (second_planet == 1 ? 9000 : 1000) + 6800);
        EXPECT_EQ(planet_has_info(2, 8002), second_planet == 2);
        int records = 0; // one delivery record per planet
        for (int k = 1; k <= PLANET_INFO_SLOTS; ++k) records += Bolygok[1].pSpecials[k] == 8002;
        EXPECT_EQ(records, 1);
        EXPECT_EQ(run.carrying(StoryAdat.Story801EmptyTransport), 2);
    }
}

// Unread, the message brings the deadline to the next day; no transports were ever designed.
TEST_F(Evacuation, AnExpiredMessageEndsThePlanetTheNextDay)
{
    reset_design_tables();
    start_story(801, false);
    run_story_dispatcher(true);
    on_message_expired(5001);
    EXPECT_EQ(story_counter_days_left(8001), 1);
    EXPECT_EQ(StoryAdat.Story801EmptyTransport, 0);
    EXPECT_EQ(DesignCount[PLAYER], 0);
    stop(8001);
    EXPECT_EQ(Bolygok[DOOMED].pTulaj, 0);
    EXPECT_EQ(Bolygok[REFUGE].pTulaj, 16) << "nothing was saved: the refuge stays as it was";
}

// The transports still loaded at the second deadline get thirty days, then are lost.
TEST_F(Evacuation, LoadedTransportsAreLostAfterTheLastDeadline)
{
    EvacuationRun run(2);
    run.arrive(DOOMED);
    stop(8002);
    EXPECT_TRUE(active(801));
    stop(8003);
    EXPECT_TRUE(finished(801));
    EXPECT_EQ(run.carrying(StoryAdat.Story801LoadedTransport), 0);
}

} // namespace

namespace {

using ChangingPlanet = Storylines;

constexpr int HOME = 2; // the player's planet with the most buildings

void give_buildings(int planet, int n)
{
    for (int k = 0; k < n; ++k) build_on_planet_checked(planet, 2, true, 0);
}

void spy_asks_success(int32_t mission)
{
    StoryEventFlags.flags[EV_SPY] = 1;
    StoryEventFlags.SpyEventKind = 2;
    StoryEventFlags.SpyMissionId = mission;
    StoryEventFlags.SpyAnswer = 0;
    run_story_dispatcher(true);
}

// Without a planet of more than three buildings the story ends by its check.
TEST_F(ChangingPlanet, NeedsAPlanetWithMoreThanThreeBuildings)
{
    give_buildings(HOME, 3);
    begin(802);
    EXPECT_FALSE(active(802));
    EXPECT_EQ(st_bSearch(8020, 1), 0);
    TearDown();
    SetUp();
    give_buildings(HOME, 4);
    begin(802);
    ASSERT_TRUE(active(802));
    EXPECT_EQ(st_bSearch(8020, 1), HOME);
    EXPECT_EQ(story_counter_days_left(8020), 1500);
    EXPECT_EQ(story_counter_days_left(8025), 140);
}

// The spy mission against the nearest empire: disabled it fails, enabled (campaign 2's answer
// to 9020) it succeeds and names the planet the fleet will come from.
TEST_F(ChangingPlanet, TheSpyMissionSucceedsOnlyWhenEnabled)
{
    give_buildings(HOME, 4);
    BirodalomIsmeri[PLAYER][FRIEND] = 1;
    begin(802);
    // An agent of skill 5 has the highest chance: a roll cannot fail.
    StorySpyEmpire = PLAYER;
    StorySpyIndex = 1;
    spy_table[PLAYER][1].sTudas[1] = 5;
    spy_asks_success(8021);
    EXPECT_EQ(StoryEventFlags.SpyAnswer, 0) << "the mission is not enabled yet";
    EXPECT_EQ(st_vGet(9029), 0);
    on_message_selected(9020, 2);
    EXPECT_EQ(is_story_spy_mission_enabled(8021), 1);
    spy_asks_success(8021);
    spy_table[PLAYER][1] = {};
    EXPECT_NE(StoryEventFlags.SpyAnswer, 0);
    EXPECT_EQ(st_vGet(9029), 1);
    const int e = st_vGet(8029);
    ASSERT_NE(e, 0);
    const int target = st_bSearch(8021, 1);
    ASSERT_NE(target, 0);
    EXPECT_EQ(Bolygok[target].pTulaj, e);
    EXPECT_EQ(story_counter_days_left(8022), 30);
    EXPECT_EQ(is_story_spy_mission_enabled(8021), 0) << "one success";

    // Not taken in time: the fleet sets out from there.
    stop(8022);
    const int fleet = st_fSearch(8020, 1);
    ASSERT_NE(fleet, 0);
    EXPECT_EQ(Flottak[fleet].fTulaj, e);
    EXPECT_EQ(st_vGet(8025), 1);
}

// The deadline transforms the planet; the first ending when the fleet was dealt with or was
// made and is gone, the second (a year's wait) when it never came.
TEST_F(ChangingPlanet, TheDeadlineTakesTheEndingByTheFleet)
{
    enum Fleet { NEVER_MADE, DEALT_WITH, MADE_AND_GONE, STILL_THERE };
    struct Row {
        Fleet fleet;
        bool first_ending;
    };
    const Row rows[] = {{NEVER_MADE, false}, {DEALT_WITH, true}, {MADE_AND_GONE, true}, {STILL_THERE, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.fleet));
        TearDown();
        SetUp();
        give_buildings(HOME, 4);
        listen_to_signals();
        begin(802);
        ASSERT_TRUE(active(802));
        if (r.fleet == DEALT_WITH) set_story_value(8022, 1);
        if (r.fleet == MADE_AND_GONE || r.fleet == STILL_THERE) {
            set_story_value(8025, 1);
            if (r.fleet == STILL_THERE) create_fleet("Z", FRIEND, 8020, 0, 0, 0);
        }
        stop(8020);
        EXPECT_EQ(Bolygok[HOME].pFelszin, 4) << "transformed";
        EXPECT_EQ(st_vGet(8023), 1);
        EXPECT_EQ(active(802), !r.first_ending);
        EXPECT_EQ(is_story_counter_running(8026), !r.first_ending);
        EXPECT_EQ(st_vGet(8024), r.first_ending ? 0 : 1);
        EXPECT_TRUE(signalled(802, 2)) << "either way";
        EXPECT_EQ(signalled(802, 1), r.first_ending);
    }
}

// Invention 183 comes with the help; once developed the planet is saved and the story ends.
TEST_F(ChangingPlanet, TheDevelopedInventionSavesThePlanet)
{
    give_buildings(HOME, 4);
    begin(802);
    set_story_value(8022, 1);
    start_story_counter(8021, 21);
    stop(8021);
    EXPECT_EQ(StoryAdat.ResearchBonus, 25);
    EXPECT_EQ(st_vGet(8020), 1);
    EXPECT_EQ(Talalmanyok[183].rProjectAllapot[PLAYER], 3);
    new_day();
    EXPECT_FALSE(is_story_counter_running(8023)) << "not developed yet";
    Talalmanyok[183].rProjectAllapot[PLAYER] = 5;
    new_day();
    EXPECT_EQ(story_counter_days_left(8023), 15);
    EXPECT_FALSE(is_story_counter_running(8020)) << "no transformation";
    stop(8023);
    EXPECT_TRUE(finished(802));
    EXPECT_NE(Bolygok[HOME].pFelszin, 4);
}

} // namespace

namespace {

using PirateBase = Storylines;

constexpr int BASE = 9; // the fixture's planet 8160
constexpr int PIRATES = 10, HUNTERS = 11;

void space_war_ended_between(int a_owner, int a_fleet, int b_owner, int b_fleet)
{
    BattleFleetEntry fleets[2] = {};
    fleets[0].birodalom = a_owner, fleets[0].fleet = a_fleet, fleets[0].story_id = Flottak[a_fleet].fAzonosito;
    fleets[1].birodalom = b_owner, fleets[1].fleet = b_fleet, fleets[1].story_id = Flottak[b_fleet].fAzonosito;
    on_space_war_ended(fleets, 2, 0);
    dispatch_space_war_event();
}

// 816: the base joins master story 403; its wandering pirates end the story where they stop,
// or a battle with the player ends it ten days later as beaten.
TEST_F(PirateBase, ThePiratesWanderUntilTheyStopOrAreFought)
{
    for (bool fought : {false, true}) {
        SCOPED_TRACE(fought);
        TearDown();
        SetUp();
        Bolygok[BASE].pTulaj = PIRATES;
        begin(816);
        ASSERT_TRUE(active(816));
        EXPECT_TRUE(active(403));
        EXPECT_EQ(st_bSearch(4031, 1), BASE);
        EXPECT_EQ(st_vGet(8161), 1);
        start_story_counter(8183, 5);
        stop(8183);
        EXPECT_EQ(story_counter_days_left(8189), 80);
        stop(8189);
        const int pirates = st_fSearch(8185, 1);
        ASSERT_NE(pirates, 0);
        EXPECT_EQ(Flottak[pirates].fTulaj, PIRATES);
        EXPECT_EQ(st_vGet(8181), 1);
        if (!fought) {
            on_fleet_arrived(pirates, TARGET_POINT, 0);
            dispatch_fleet_arrival();
            EXPECT_TRUE(finished(816));
            EXPECT_EQ(st_vGet(8181), 1);
            continue;
        }
        const int mine = create_fleet("Guard", PLAYER, 0, 0, 0, 0);
        space_war_ended_between(PLAYER, mine, PIRATES, pirates);
        EXPECT_EQ(story_counter_days_left(5619), 10);
        EXPECT_TRUE(active(816)) << "the pirates still held their base: the war alone does not end it";
        stop(5619);
        EXPECT_TRUE(finished(816));
        EXPECT_EQ(st_vGet(8181), 2);
    }
}

// 816: the base taken, the story waits for the last fleet of story 403.
TEST_F(PirateBase, TheTakenBaseEndsTheStoryOnceStory403HasNoFleets)
{
    Bolygok[BASE].pTulaj = PIRATES;
    begin(816);
    const int raider = create_fleet("Raider", PIRATES, 4033, 0, 0, 0);
    Bolygok[BASE].pTulaj = PLAYER;
    on_ground_battle_finished(0, BASE, true);
    dispatch_ground_battle_result();
    EXPECT_EQ(st_vGet(8161), 0);
    EXPECT_TRUE(active(816)) << "fleet 4033 is still out";
    remove_fleet_units(raider);
    on_ground_battle_finished(0, BASE, true);
    dispatch_ground_battle_result();
    EXPECT_TRUE(finished(816));
}

// 818 runs 816 and ends with it, in the pass that hands on 816's end.
TEST_F(PirateBase, TheWrapperEndsWithTheBaseStory)
{
    Bolygok[BASE].pTulaj = PIRATES;
    begin(818);
    EXPECT_EQ(st_vGet(8189), 1);
    ASSERT_TRUE(active(816));
    new_day();
    EXPECT_TRUE(active(818));
    finish(816);
    EXPECT_TRUE(finished(818));
}

// 817: the hunters' first target by what came before; on difficulty 4 their planets are razed
// every day.
TEST_F(PirateBase, TheHuntersChooseTheirFirstTarget)
{
    st_bAddNewAzonosito(4, 5030);
    struct Row {
        int v7250, v8001, refuge_owner, target;
    };
    const Row rows[] = {
        {1, 0, 0, -1},      // a planet of the player
        {0, 1, 0, 4},       // 801 did not deliver: planet 5030
        {0, 2, PLAYER, 10}, // delivered, the refuge is the player's
        {0, 2, FRIEND, -1}, // delivered, the refuge is lost: a planet of the player
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        TearDown();
        SetUp();
        st_bAddNewAzonosito(4, 5030);
        set_story_value(7250, r.v7250);
        set_story_value(8001, r.v8001);
        Bolygok[10].pTulaj = static_cast<uint8_t>(r.refuge_owner);
        begin(817);
        const int hunters = st_fSearch(8170, 1);
        ASSERT_NE(hunters, 0);
        EXPECT_EQ(Flottak[hunters].fTulaj, HUNTERS);
        EXPECT_EQ(Flottak[hunters].fMozgasTipus, MOVE_ATTACK);
        const int target = static_cast<int>(Flottak[hunters].fCelX);
        if (r.target > 0)
            EXPECT_EQ(target, r.target);
        else
            EXPECT_EQ(Bolygok[target].pTulaj, PLAYER);
        EXPECT_EQ(story_counter_days_left(8179), 20);
    }
}

TEST_F(PirateBase, TheHuntersEndWithTheirFleetAndRazeTheirPlanetsOnTheHardestLevel)
{
    begin(817);
    build_on_planet_checked(8, 2, true, 0);
    Bolygok[8].pTulaj = HUNTERS;
    Nehezseg = 3;
    new_day();
    EXPECT_EQ(Bolygok[8].pTulaj, HUNTERS);
    Nehezseg = 4;
    new_day();
    EXPECT_EQ(Bolygok[8].pTulaj, 0);
    int left = 0;
    for (int i = 1; i <= BuildingCount[8]; ++i) left += Buildings[8][i].eTipus != 0;
    EXPECT_EQ(left, 0);
    stop(8179);
    EXPECT_EQ(story_counter_days_left(8179), 10);
    remove_fleet_units(st_fSearch(8170, 1));
    stop(8179);
    EXPECT_TRUE(finished(817));
}

} // namespace

namespace {

using HiddenBase = Storylines;

constexpr int HIDEOUT = 9;

void war_ended(std::initializer_list<BattleFleetEntry> entries)
{
    std::vector<BattleFleetEntry> fleets(entries);
    on_space_war_ended(fleets.data(), static_cast<int>(fleets.size()), 0);
    dispatch_space_war_event();
}
BattleFleetEntry side(int owner, int fleet, int32_t story_id)
{
    BattleFleetEntry e{};
    e.birodalom = owner, e.fleet = fleet, e.story_id = story_id;
    return e;
}
// Ship designs 1..n of the empire.
void ship_designs(int owner, int n)
{
    while (DesignCount[owner] < n) {
        const int d = new_design(owner, 0); // the table may move: index it afterwards
        Tervek[owner][d].tTipus = 1;
    }
}
int ships_of_design(int fleet, int design)
{
    int n = 0;
    for (int i = 1; i <= ShipCount; ++i) n += ShipList[i].fleet == fleet && ShipList[i].design == design;
    return n;
}

// 820: one planet and the base waits in steps of ten days; taken, it pays 234000.
TEST_F(HiddenBase, TheBaseIsAnnouncedAtTwoPlanetsAndPaysWhenTaken)
{
    st_bAddNewAzonosito(HIDEOUT, 8200);
    Bolygok[2].pTulaj = 0;
    BirodalomHanyBolygo[PLAYER] = 1;
    begin(820);
    ASSERT_TRUE(active(820));
    EXPECT_EQ(Bolygok[HIDEOUT].pTulaj, PIRATES);
    stop(8201);
    EXPECT_EQ(story_counter_days_left(8201), 10);
    EXPECT_FALSE(active(821));
    BirodalomHanyBolygo[PLAYER] = 2;
    stop(8201);
    EXPECT_TRUE(active(821));
    const double money = empire_money[PLAYER].money_balance;
    on_ground_battle_finished(0, HIDEOUT, false);
    dispatch_ground_battle_result();
    EXPECT_TRUE(active(820)) << "the pirates held it";
    on_ground_battle_finished(0, HIDEOUT, true);
    Bolygok[HIDEOUT].pTulaj = PLAYER; // the battle's hand-over
    dispatch_ground_battle_result();
    EXPECT_TRUE(finished(820));
    EXPECT_EQ(empire_money[PLAYER].money_balance, money + 234000);
}

TEST_F(HiddenBase, AMapWithoutTheBaseEndsTheStoryByItsCheck)
{
    begin(820);
    EXPECT_FALSE(active(820));
}

// 821: three pirate attacks at most; each trader lost adds four ships to the next; the trader
// goes with the base's fall at its next arrival.
TEST_F(HiddenBase, ThePiratesAttackThreeTimesStrongerForEachTraderLost)
{
    reset_design_tables();
    ship_designs(PIRATES, 3);
    ship_designs(9, 8);
    st_bAddNewAzonosito(HIDEOUT, 8200);
    Bolygok[HIDEOUT].pTulaj = PIRATES;
    begin(821);
    stop(8219);
    int trader = st_fSearch(8207, 1);
    ASSERT_NE(trader, 0);
    EXPECT_EQ(Flottak[trader].fTulaj, 9);
    EXPECT_EQ(Flottak[trader].fMozgasTipus, MOVE_GO) << "the trader sets out at once";
    struct Attack {
        bool trader_lost;
        int ships;
    };
    const Attack attacks[] = {{true, 3}, {false, 7}, {false, 3}};
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.ships);
        if (!is_story_counter_running(8200)) start_story_counter(8200, 1);
        stop(8200);
        const int pirates = st_fSearch(8202, 1);
        ASSERT_NE(pirates, 0);
        EXPECT_EQ(ships_of_design(pirates, 3), a.ships);
        EXPECT_EQ(Flottak[pirates].fMozgasTipus, MOVE_ATTACK);
        if (a.trader_lost) {
            const double money = empire_money[PLAYER].money_balance;
            remove_fleet_units(trader);
            war_ended({side(PIRATES, pirates, 8202), side(9, trader, 8207)});
            const double paid = money - empire_money[PLAYER].money_balance;
            EXPECT_GE(paid, 22000);
            EXPECT_LE(paid, 30000);
            EXPECT_EQ(st_vGet(8211), 1);
            remove_fleet_units(pirates); // they went home
            stop(8219);
            trader = st_fSearch(8207, 1);
            ASSERT_NE(trader, 0);
        } else {
            war_ended({side(PIRATES, pirates, 8202), side(9, trader, 8207)});
            EXPECT_EQ(Flottak[pirates].fAzonosito, 8203) << "beaten off, they go home";
            EXPECT_EQ(story_counter_days_left(8200), 120);
            remove_fleet_units(pirates);
        }
    }
    EXPECT_EQ(st_vGet(8201), 3);
    stop(8200);
    EXPECT_EQ(st_fSearch(8202, 1), 0) << "the third attack was the last";

    Bolygok[HIDEOUT].pTulaj = PLAYER;
    new_day();
    EXPECT_EQ(st_vGet(8218), 1);
    EXPECT_TRUE(active(821));
    on_fleet_arrived(trader, TARGET_PLANET, 2);
    dispatch_fleet_arrival();
    EXPECT_TRUE(finished(821));
    EXPECT_EQ(st_fSearch(8207, 1), 0);
}

} // namespace

namespace {

using Syndicate = Storylines;

int flagged(int p)
{
    int n = 0;
    for (int i = 1; i <= BuildingCount[p]; ++i) n += (Buildings[p][i].flags & eMaffia) != 0;
    return n;
}

// Planet 1: two bars (kind 7), a den (kind 32) and nine other buildings, all finished.
void furnish_planet_one()
{
    Bolygok[1].pFelderites[PLAYER] = 1;
    for (int kind : {7, 7, 32, 2, 2, 2, 2, 2, 2, 2, 2, 2}) build_on_planet_checked(1, kind, true, 0);
    ASSERT_EQ(BuildingCount[1], 12);
}

// The organisation takes the bars and dens, spreads two buildings at a time by the difficulty's
// pace, and at 70 percent takes the planet eighteen days later; a second round a year after.
TEST_F(Syndicate, SpreadsUntilItTakesThePlanet)
{
    furnish_planet_one();
    begin(806);
    stop(8069);
    ASSERT_EQ(st_bSearch(8060, 1), 1);
    EXPECT_EQ(flagged(1), 3);
    EXPECT_EQ(Bolygok[1].pStoryMark[1], 0) << "the mark the story reads stays clear";
    const int expected[] = {5, 7, 9};
    for (int n : expected) {
        stop(8060);
        EXPECT_EQ(flagged(1), n);
        if (n < 9) {
            const int days = story_counter_days_left(8060);
            EXPECT_GE(days, 20);
            EXPECT_LE(days, 30);
        }
    }
    EXPECT_EQ(story_counter_days_left(8061), 18) << "9 of 12 is 75 percent";
    stop(8061);
    EXPECT_EQ(Bolygok[1].pTulaj, PIRATES);
    EXPECT_EQ(flagged(1), 0);
    EXPECT_EQ(st_bSearch(8060, 1), 0);
    EXPECT_EQ(story_counter_days_left(8069), 360);
    EXPECT_TRUE(active(806));
    stop(8069);
    EXPECT_EQ(story_counter_days_left(8069), 90) << "no planet qualifies now";
}

// Two honest bars at work free the planet and bring an invention: 117 first, and 117 again when
// all of 113 to 120 are known.
TEST_F(Syndicate, TwoHonestBarsFreeThePlanet)
{
    for (bool all_known : {false, true}) {
        TearDown();
        SetUp();
        furnish_planet_one();
        if (all_known)
            for (int t = 113; t <= 120; ++t) Talalmanyok[t].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
        Talalmanyok[117].rProjectAllapot[PLAYER] = all_known ? STATE_DEVELOPED : STATE_AVAILABLE;
        begin(806);
        stop(8069);
        new_day();
        EXPECT_TRUE(active(806));
        for (int k = 0; k < 2; ++k) {
            build_on_planet_checked(1, 7, true, 0);
            Buildings[1][BuildingCount[1]].flags &= static_cast<uint8_t>(~eAktiv);
        }
        new_day();
        EXPECT_TRUE(active(806)) << "bars not at work do not count";
        for (int k = 0; k < 2; ++k) Buildings[1][BuildingCount[1] - k].flags |= eAktiv;
        new_day();
        EXPECT_TRUE(finished(806));
        EXPECT_EQ(flagged(1), 0);
        EXPECT_EQ(Talalmanyok[117].rProjectAllapot[PLAYER], STATE_DEVELOPED);
        EXPECT_EQ(Bolygok[1].pTulaj, PLAYER);
    }
}

} // namespace

namespace {

using PirateOffer = Storylines;

// 807 up to the meeting: both offers taken, the year gone by.
int meet_the_pirates()
{
    start_story(807, true);
    run_story_dispatcher(true);
    on_message_selected(6840, 4);
    stop_story_counter(8078);
    StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
    StoryEventFlags.StoppedCounter = 8078;
    run_story_dispatcher(true);
    on_message_selected(6841, 3);
    EXPECT_EQ(story_counter_days_left(8070), 360);
    stop_story_counter(8070);
    StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
    StoryEventFlags.StoppedCounter = 8070;
    run_story_dispatcher(true);
    return st_bSearch(8070, 1);
}

// The escort the pirates accept: at most six light and two heavy ships, twenty fighters, nothing else.
TEST_F(PirateOffer, ThePiratesMeetOnlyASmallEscort)
{
    struct Row {
        int light, heavy, fighters, other;
        bool near, met;
    };
    const Row rows[] = {
        {6, 2, 20, 0, true, true},  {7, 0, 0, 0, true, false}, {0, 3, 0, 0, true, false},
        {1, 0, 21, 0, true, false}, {1, 0, 0, 1, true, false}, {1, 0, 0, 0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.light << " " << r.heavy << " " << r.fighters << " " << r.other);
        TearDown();
        SetUp();
        reset_design_tables();
        int designs[4];
        for (int k = 0; k < 4; ++k) {
            designs[k] = new_design(PLAYER, 0);
            Tervek[PLAYER][designs[k]].tTipus = 1;
        }
        Tervek[PLAYER][designs[0]].tAlapTalalmany = 5;
        Tervek[PLAYER][designs[1]].tAlapTalalmany = 8;
        Tervek[PLAYER][designs[2]].tVadasz = 1;
        Tervek[PLAYER][designs[3]].tAlapTalalmany = 3;
        const int p = meet_the_pirates();
        ASSERT_NE(p, 0);
        EXPECT_EQ(Bolygok[p].pTulaj, 0);
        const float x = Bolygok[p].px + (r.near ? 19.5f : 20.0f);
        const int escort = create_fleet("Escort", PLAYER, 0, x, Bolygok[p].py, 0);
        for (int k = 0; k < r.light; ++k) add_ship_entry(escort, designs[0]);
        for (int k = 0; k < r.heavy; ++k) add_ship_entry(escort, designs[1]);
        for (int k = 0; k < r.other; ++k) add_ship_entry(escort, designs[3]);
        if (r.fighters) TankNew(escort, designs[2], r.fighters);
        stop(8071);
        const int pirates = st_fSearch(8070, 1);
        EXPECT_EQ(pirates != 0, r.met);
        EXPECT_EQ(active(807), r.met);
        if (pirates) {
            EXPECT_EQ(Flottak[pirates].fTulaj, PIRATES);
            EXPECT_EQ(Flottak[pirates].fMozgasTipus, MOVE_ATTACK);
            EXPECT_EQ(static_cast<int>(Flottak[pirates].fCelX), escort);
        }
    }
}

// The pirates beaten, the player chooses: 3 and 4 send a pirate fleet to the player and end,
// 5 brings the player's own mercenaries sixty days later.
TEST_F(PirateOffer, TheAnswersAfterTheBattle)
{
    struct Row {
        int answer, traders;
        bool pirates_sent;
    };
    for (const Row& r : {Row{3, 1200, true}, Row{4, 1600, true}, Row{5, 1200, false}}) {
        SCOPED_TRACE(r.answer);
        TearDown();
        SetUp();
        Viszony[9][PLAYER] = RelationRecord{};
        Viszony[PIRATES][PLAYER] = RelationRecord{};
        begin(807);
        on_message_selected(8074, r.answer);
        EXPECT_EQ(Viszony[9][PLAYER].vStoryViszony, r.traders);
        EXPECT_EQ(Viszony[PIRATES][PLAYER].vStoryViszony, 1000);
        const int sent = st_fSearch(8072, 1);
        EXPECT_EQ(sent != 0, r.pirates_sent);
        EXPECT_EQ(active(807), !r.pirates_sent);
        if (sent) {
            EXPECT_EQ(Flottak[sent].fTulaj, PIRATES);
            EXPECT_EQ(Flottak[sent].fMozgasTipus, MOVE_GO);
            EXPECT_EQ(Bolygok[static_cast<int>(Flottak[sent].fCelX)].pTulaj, PLAYER);
            EXPECT_FLOAT_EQ(Flottak[sent].fSebesseg, 0.06f) << "the default speed";
            continue;
        }
        EXPECT_EQ(story_counter_days_left(8074), 60);
        const int fleets = FleetCount;
        stop(8074);
        EXPECT_EQ(FleetCount, fleets + 1);
        EXPECT_EQ(Flottak[FleetCount].fTulaj, PLAYER);
        EXPECT_EQ(Flottak[FleetCount].fAzonosito, 0) << "an ordinary fleet of the player";
        stop(8079);
        EXPECT_TRUE(finished(807)) << "no ship of the mercenaries' designs";
    }
}

} // namespace

namespace {

using Uprising = Storylines;

// 808's outcome by what stands after the ground battle: research buildings standing, no outcome;
// the rest of the buildings lost below the line, the uprising failed (2); else it held (1).
TEST_F(Uprising, TheOutcomeFollowsTheBuildingsLeft)
{
    struct Row {
        bool research_survives;
        int damage_percent, outcome;
    };
    // Three buildings of 10000 and a laboratory of 10000: the line is (4 x 40000 - 8 x 10000) / 5.
    const Row rows[] = {{true, 0, 0}, {false, 10, 1}, {false, 45, 1}, {false, 50, 2}, {false, 90, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.damage_percent);
        TearDown();
        SetUp();
        set_story_value(5208, FRIEND);
        BirodalomIsmeri[PLAYER][FRIEND] = 1;
        st_bAddNewAzonosito(3, 8080);
        for (int kind : {2, 2, 2, 14}) build_on_planet_checked(3, kind, true, 0);
        begin(808);
        ASSERT_TRUE(active(808));
        EXPECT_EQ(story_counter_days_left(8081), 682);
        on_ground_battle_started(0, 3);
        run_story_dispatcher(true);
        EXPECT_EQ(StoryAdat.StoryBattlePlanet, 3);
        EXPECT_EQ(st_vGet(8083), 3 * BuildingType[2].bHitPoints + BuildingType[14].bHitPoints) << "every building's hit points";
        EXPECT_EQ(st_vGet(8084), BuildingType[14].bHitPoints);
        for (int i = BuildingCount[3]; i >= 1; --i) {
            SurfaceBuilding& b = Buildings[3][i];
            if (b.eTipus == 14 && !r.research_survives)
                remove_planet_object(3, i);
            else if (b.eTipus == 2)
                b.eDamage = BuildingType[2].bHitPoints * r.damage_percent / 100;
        }
        Bolygok[3].pTulaj = PLAYER;
        on_ground_battle_finished(0, 3, false);
        dispatch_ground_battle_result();
        EXPECT_EQ(Bolygok[3].pTulaj, FRIEND) << "the planet goes back to its empire";
        EXPECT_EQ(StoryAdat.StoryBattlePlanet, 0);
        EXPECT_EQ(active(808), r.outcome == 0);
        EXPECT_EQ(st_vGet(8530), r.outcome == 0 ? 0 : r.outcome == 1 ? 3 : 2);
        EXPECT_EQ(st_vGet(8082), r.outcome == 1 ? 1 : 0);
    }
}

} // namespace

namespace {

using RaiderPlanets = Storylines;

// 804: each pirate planet sends raiders on its counter while the pirates hold it; a planet
// taken sends none and its counter stays stopped; all three taken, the battle's planet is 8044.
TEST_F(RaiderPlanets, EachHeldPlanetSendsRaidersUntilAllAreTaken)
{
    reset_design_tables();
    ship_designs(PIRATES, 3);
    const int planets[] = {8, 9, 10};
    for (int k = 0; k < 3; ++k) {
        st_bAddNewAzonosito(planets[k], 8040 + k);
        Bolygok[planets[k]].pTulaj = PIRATES;
    }
    listen_to_signals();
    begin(804);
    ASSERT_TRUE(active(804));
    for (int32_t id : {8040, 8041}) {
        const int f = st_fSearch(id, 1);
        ASSERT_NE(f, 0) << id;
        EXPECT_EQ(Flottak[f].fMozgasTipus, MOVE_ATTACK);
        EXPECT_EQ(Bolygok[static_cast<int>(Flottak[f].fCelX)].pTulaj, PLAYER);
    }
    EXPECT_EQ(ships_of_design(st_fSearch(8041, 1), 3), 2);
    EXPECT_EQ(story_counter_days_left(8044), 100);
    stop(8044);
    const int raider = st_fSearch(8049, 1);
    ASSERT_NE(raider, 0);
    EXPECT_EQ(Flottak[raider].fTulaj, PIRATES);
    EXPECT_EQ(Flottak[raider].fMozgasTipus, MOVE_ATTACK);
    EXPECT_EQ(story_counter_days_left(8044), 1000);

    Bolygok[9].pTulaj = PLAYER; // 8041 taken
    const int fleets = FleetCount;
    stop(8045);
    EXPECT_EQ(FleetCount, fleets);
    EXPECT_FALSE(is_story_counter_running(8045));

    on_ground_battle_finished(0, 9, true);
    dispatch_ground_battle_result();
    EXPECT_EQ(st_vGet(8049), 0) << "two planets still held";
    Bolygok[8].pTulaj = Bolygok[10].pTulaj = PLAYER;
    Bolygok[9].pTulaj = PIRATES; // retaken
    on_ground_battle_finished(0, 10, false);
    dispatch_ground_battle_result();
    EXPECT_EQ(st_vGet(8049), 0) << "8041 is held again";
    Bolygok[9].pTulaj = PLAYER;
    on_ground_battle_finished(0, 10, false);
    dispatch_ground_battle_result();
    EXPECT_EQ(st_vGet(8049), 1);
    EXPECT_EQ(st_bSearch(8044, 1), 10);
    EXPECT_TRUE(signalled(804, 2));
    EXPECT_TRUE(active(804)) << "it goes on commanding the raiders left";
}

} // namespace

TEST_F(Storylines, ElementsNoLineStartsEitherEndAtOnceOrWaitWithTheirValueCleared)
{
    listen_to_signals();
    set_story_value(8681, 7);
    struct Case {
        int32_t story;
        bool active_after;
    } cases[] = {{805, false}, {868, true}};
    for (const Case& c : cases) {
        start_story(c.story, false);
        run_story_dispatcher(true);
        new_day();
        EXPECT_EQ(active(c.story), c.active_after) << c.story;
        EXPECT_EQ(signalled(c.story, 1), !c.active_after) << c.story << ": an end is signalled";
    }
    EXPECT_EQ(st_vGet(8681), 0) << "868 clears its value as it starts";
}
