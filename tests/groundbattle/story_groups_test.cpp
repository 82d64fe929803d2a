// Groups under a story's command: what they do on their own, frame by frame.
#include "ground_fixture.h"

#include <set>

using namespace ground_test;

namespace {

// At namespace scope so that count_update, a plain function without state of its own, can reach
// it. SetUp zeroes it, and the busy-group test zeroes it again for each flag.
int normal_updates = 0;
void count_update(GrWar&, int) { ++normal_updates; }

class StoryGroups : public GroundTest {
protected:
    int own_design = 0, their_design = 0;
    void SetUp() override
    {
        GroundTest::SetUp();
        EN = ATTACKER;
        normal_updates = 0;
        own_design = design(ATTACKER, 19);
        their_design = design(DEFENDER, 19);
    }
    void TearDown() override
    {
        EN = 1;
        GroundTest::TearDown();
    }
    // Frames until the group takes an attack order (at most n); -1 when it never does.
    static int frames_until_attack(int slot, int n)
    {
        for (int i = 0; i < n; ++i) {
            story_ground_battle_tick(war(), slot, count_update);
            if (war().group(slot)->flags & TG_ATTACK) return i;
        }
        return -1;
    }
};

} // namespace

TEST_F(StoryGroups, OnlyTheLocalEmpiresGroupsAreMoved)
{
    int theirs = group(DEFENDER, their_design, 1, 100, 100);
    group(ATTACKER, own_design, 1, 110, 100);
    war().group(theirs)->retarget = 1;
    reseed_random_streams(9);
    EXPECT_EQ(frames_until_attack(theirs, 3000), -1);
    EXPECT_EQ(normal_updates, 0);
    // The ticks ran after seed 9, so this draw equals the first one after a fresh seed 9 only if
    // they took nothing from stream 5. The wide range makes a chance match unlikely.
    int next = random_range(5, 0, 1 << 30);
    reseed_random_streams(9);
    EXPECT_EQ(next, random_range(5, 0, 1 << 30)) << "no draws for another empire's group";
}

TEST_F(StoryGroups, AnIdleGroupAttacksTheNearestEnemyGroup)
{
    // Enemies of designs of their own, so that none merges into another; each decoy is nearer
    // than the nearest along one axis: a distance that reads one axis only picks a decoy.
    auto enemy = [&](int x, int y) { return group(DEFENDER, design(DEFENDER, 19), 1, x, y); };
    int own = group(ATTACKER, own_design, 1, 100, 100);
    const int far = enemy(150, 150), decoy_x = enemy(101, 130), decoy_y = enemy(130, 101);
    // It lies 4 and 3 cells away, a distance of 5. The decoys are 1 cell away on one axis but 30
    // on the other.
    int nearest = enemy(104, 103);
    ASSERT_EQ(std::set<int>({far, decoy_x, decoy_y, nearest}).size(), 4u) << "four groups";
    war().group(own)->retarget = 1;
    int frames = frames_until_attack(own, 3000);
    ASSERT_GE(frames, 0);
    EXPECT_EQ(war().group(own)->attack_target, nearest);
}

TEST_F(StoryGroups, ABusyGroupOnlyRunsItsNormalUpdateNowAndThen)
{
    int own = group(ATTACKER, own_design, 1, 100, 100);
    group(DEFENDER, their_design, 1, 104, 100);
    building(1, 101, 100);
    war().group(own)->retarget = 1;
    for (uint32_t busy : {TG_ATTACK, TG_MOVING}) {
        SCOPED_TRACE(busy);
        TankGroup& g = *war().group(own);
        // Both flags are cleared before one is set, so the second pass tests TG_MOVING without
        // TG_ATTACK left over from the first.
        g.flags = (g.flags & ~(TG_ATTACK | TG_MOVING)) | busy;
        g.attack_target = NO_TARGET;
        normal_updates = 0;
        for (int i = 0; i < 2000; ++i) story_ground_battle_tick(war(), own, count_update);
        EXPECT_EQ(g.attack_target, NO_TARGET) << "a busy group takes no target";
        EXPECT_GT(normal_updates, 50) << "about one frame in twenty";
        EXPECT_LT(normal_updates, 150);
    }
}

TEST_F(StoryGroups, WithoutEnemyGroupsAnIdleGroupAttacksABuilding)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> buildings; // cell x and whether it is damaged
        std::set<int> expected;                     // building numbers (1 = the first)
    };
    const Case cases[] = {
        {"an even pick among the intact ones nearer than 7", {{150, 0}, {102, 1}, {103, 0}, {105, 0}}, {3, 4}},
        {"none near: the nearest", {{160, 0}, {130, 0}, {101, 1}, {140, 0}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Building numbers must start at 1 again in each case, because the expected sets name
        // buildings by their place in the list.
        reset_ground_wars();
        reset_building_tables();
        int own = group(ATTACKER, own_design, 1, 100, 100);
        for (auto [x, damaged] : c.buildings) {
            int b = building(1, static_cast<float>(x), 100);
            ASSERT_GE(b, 1);
            Buildings[PLANET][b].eDamage = damaged ? 5 : 0;
        }
        std::set<int> picked;
        // With two equal candidates, 40 picks miss one of them about twice in 2^40 runs, so the
        // set of picks can be compared exactly.
        for (int trial = 0; trial < 40; ++trial) {
            TankGroup& g = *war().group(own);
            g.flags &= ~TG_ATTACK;
            ASSERT_GE(frames_until_attack(own, 5000), 0);
            // A building is stored as a negative target, so building 3 is -3 and can't be mistaken
            // for a group slot.
            picked.insert(-g.attack_target);
        }
        EXPECT_EQ(picked, c.expected);
    }
}
