// A battle that the program shows: it waits for the player, steps only while the battle screen
// is current, leaves the local side to the player unless auto battle is on, and hands its
// result back only when the screen is left.
#include "battle_fixture.h"
#include "gamestate/galaxy.h"

#include <algorithm>
#include <cmath>

using namespace battletest;

namespace {

class ShownBattle : public BattleWorld {
public:
    void TearDown() override
    {
        battle_viewer_headless = 1;
        current_screen = 0;
        requested_screen = 0;
        game_paused = 0;
        BattleWorld::TearDown();
    }
    int ticks(int n)
    {
        for (int t = 0; t < n; ++t) step_space_battles();
        return space_battles[0].step_count;
    }
};

TEST_F(ShownBattle, MeetingOfTheLocalEmpirePausesTheGameOnlyWhenShown)
{
    for (uint8_t headless : {1, 0}) {
        TearDown();
        SetUp();
        battle_viewer_headless = headless;
        start_fleet_battle(fleet(1, 3), fleet(2, 3), 0);
        ASSERT_TRUE(space_battles[0].active);
        EXPECT_EQ(requested_screen, SCREEN_BATTLE);
        EXPECT_EQ(game_paused, headless ? 0 : 1) << "headless " << int(headless);
    }
}

TEST_F(ShownBattle, StepsOnlyOnTheBattleScreen)
{
    battle_viewer_headless = 0;
    ASSERT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
    current_screen = SCREEN_STARMAP;
    EXPECT_EQ(ticks(20), 0) << "frozen while the star map is shown";
    current_screen = SCREEN_BATTLE;
    EXPECT_EQ(ticks(20), 20);
}

TEST_F(ShownBattle, LocalSideIsPlannedOnlyInAutoBattle)
{
    struct Row {
        const char* why;
        uint8_t headless, auto_battle;
        bool planned;
    } rows[] = {
        {"no screen: the viewer commands nobody", 1, 0, true},
        {"shown: the player commands", 0, 0, false},
        {"shown in auto battle (key U)", 0, 1, true},
    };
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        battle_viewer_headless = r.headless;
        current_screen = SCREEN_BATTLE;
        ASSERT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
        space_battles[0].sides[1].computer_controlled = r.auto_battle;
        ticks(30);
        EXPECT_EQ(space_battles[0].sides[1].grouping_count > 0, r.planned) << r.why;
        EXPECT_GT(space_battles[0].sides[2].grouping_count, 0) << r.why << ": the computer side";
    }
}

TEST_F(ShownBattle, ResultGoesBackOnceWhenTheScreenIsLeft)
{
    battle_viewer_headless = 0;
    current_screen = SCREEN_BATTLE;
    ASSERT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
    SpaceBattle& b = space_battles[0];
    b.scene_attached = 1; // shown (no scene of its own in this test)
    for (int i = 0; i < b.entity_count; ++i)
        if (b.entities[i].side == 2) b.entities[i].active = 0;
    for (int t = 0; t < 300 && !b.finished; ++t) step_space_battles();
    ASSERT_TRUE(b.finished);
    EXPECT_EQ(requested_screen, SCREEN_STARMAP) << "the end flies out";
    ticks(5);
    EXPECT_TRUE(b.active) << "kept until the screen is left";
    EXPECT_EQ(space_battle_stats.space_finished, 0);
    leave_finished_battles();
    leave_finished_battles();
    EXPECT_FALSE(b.active);
    EXPECT_EQ(space_battle_stats.space_finished, 1);
    EXPECT_EQ(last_space_battle_winner, 1);
}

// While the player watches one battle, another that nobody watches ends in its slot: the
// battle screen stays, and the game speed with it.
TEST_F(ShownBattle, AnUnseenBattleEndsWithoutTakingThePlayerOffTheScreen)
{
    battle_viewer_headless = 0;
    current_screen = SCREEN_BATTLE;
    ASSERT_EQ(start({fleet(1, 3), fleet(2, 3, 0, 100, 100)}), 0);
    ASSERT_EQ(start({fleet(3, 2, 0, 300, 300), fleet(2, 2, 0, 300, 300)}), 1);
    space_battles[0].scene_attached = 1; // the one shown
    SpaceBattle& unseen = space_battles[1];
    for (int i = 0; i < unseen.entity_count; ++i)
        if (unseen.entities[i].side == 2) unseen.entities[i].active = 0;
    battle_speed_factor = 2;
    for (int t = 0; t < 300 && !unseen.finished; ++t) step_space_battles();
    ASSERT_TRUE(unseen.finished);
    EXPECT_FALSE(space_battles[0].finished);
    EXPECT_EQ(requested_screen, 0) << "the shown battle goes on";
    EXPECT_EQ(battle_speed_factor, 2);
    battle_speed_factor = 1;
}

// A shown attack on a planet that nobody defends any more: the battle is over, yet it steps on
// until the screen is left; its ships fly at the planet and the end test keeps sending them.
TEST_F(ShownBattle, AWonAttackStepsOnAndFliesItsShipsAtThePlanet)
{
    battle_viewer_headless = 0;
    current_screen = SCREEN_BATTLE;
    Bolygok[3].pTulaj = 2;
    ASSERT_EQ(start({fleet(1, 3)}, 3, true), 0);
    SpaceBattle& b = space_battles[0];
    b.scene_attached = 1; // shown (no scene of its own in this test)
    for (int t = 0; t < 300 && !b.finished; ++t) step_space_battles();
    ASSERT_TRUE(b.finished);
    EXPECT_EQ(b.landing, 1);
    const Vec3 planet{float(b.planet_pos[0]), float(b.planet_pos[1]), float(b.planet_pos[2])};
    auto nearest = [&] {
        float d = 1e30f;
        for (int i = 0; i < b.entity_count; ++i) {
            if (!b.entities[i].active) continue;
            const Vec3 p = b.entities[i].position;
            d = std::min(d, std::sqrt((p.x - planet.x) * (p.x - planet.x) + (p.y - planet.y) * (p.y - planet.y) +
                                      (p.z - planet.z) * (p.z - planet.z)));
        }
        return d;
    };
    const float before = nearest();
    const int steps = b.step_count;
    ticks(40);
    EXPECT_EQ(b.step_count, steps + 40) << "a finished battle steps on";
    EXPECT_LT(nearest(), before - 1) << "its ships fly at the planet";
    for (int i = 0; i < b.entity_count; ++i) {
        if (!b.entities[i].active) continue;
        EXPECT_EQ(b.entities[i].order, 1) << "sent again by the end test";
    }
    b.scene_attached = 0;
}

} // namespace

// Story 108: once the pirates have stopped chasing the trader, the trader fights beside the
// player; it is stopped for the battle like the two that met.
TEST_F(ShownBattle, AFleetAStoryBringsInFightsInTheSameBattle)
{
    int own = fleet(1, 3), pirates = fleet(2, 3), trader = fleet(3, 3, 0, 104, 100);
    Flottak[pirates].fAzonosito = 1082;
    Flottak[trader].fAzonosito = 1081;
    order_fleet_move(trader, MOVE_GO, TARGET_POINT, 300, 300);
    clear_story_lists();
    start_story(108, true);
    start_fleet_battle(own, pirates, 0);
    clear_story_lists();
    ASSERT_TRUE(space_battles[0].active);
    EXPECT_EQ(space_battles[0].fleet_count, 3);
    EXPECT_EQ(Flottak[trader].fMozgasTipus, MOVE_STAND);
}
