// Battles actually fought without a screen: ships fire, take damage, are lost and leave their
// fleets; the result reaches the story; a winning attacker lands its troops; the same seed
// fights the same battle, and nothing a viewer does changes it.
#include "battle_fixture.h"

#include <cstdlib>

using namespace battletest;

namespace {

struct Outcome {
    int ticks = 0;
    int winner = -1;
    int ships_lost = 0;
    int32_t stream6 = 0;
    std::vector<int> roster_status;
    std::vector<int16_t> ship_fleets;
    std::string log;
    bool operator==(const Outcome&) const = default;
};

class FoughtBattle : public BattleWorld {
protected:
    int attacker = 0, defender = 0;
    static constexpr int PLANET = 3;

    // 16 armed ships with fighters and troops against 10 at the defender's planet with 3 guns.
    int set_up_meeting()
    {
        attacker = fleet(2, 16);
        Tervek[2][ship[2]].tPodDarab[1] = 3;
        carry(attacker, fighter[2], 40);
        carry(attacker, troop[2], 6);
        defender = fleet(1, 10);
        guns_on_planet(PLANET, 1, 3);
        return start({attacker, defender}, PLANET, true);
    }

    // Fights to the end; the viewer, when given, looks at the battle between ticks at random.
    Outcome fight(bool random_viewer)
    {
        Outcome o;
        size_t log_start = log.file("prglog.!").size();
        int slot = set_up_meeting();
        EXPECT_EQ(slot, 0);
        battle_speed_factor = 4; // speed setting 3
        std::srand(12345);
        int shots_seen = 0;
        while (any_space_battle_active() && o.ticks < 20000) {
            if (random_viewer) {
                // A drawing view: reads the state and draws cosmetic numbers at any rate.
                for (int frames = std::rand() % 4; frames > 0; --frames)
                    for (const BattleEntity& e : space_battles[slot].entities)
                        shots_seen += e.active && std::rand() % 2;
            }
            if (space_battles[slot].active) o.winner = space_battles[slot].winner;
            step_space_battles();
            ++o.ticks;
        }
        (void)shots_seen;
        o.winner = last_space_battle_winner;
        o.ships_lost = space_battle_stats.ships_lost;
        o.stream6 = RandomStreams[6];
        for (int i = 0; i < SpaceWarParticipantCount; ++i)
            o.roster_status.push_back(SpaceWarParticipants[i].status);
        for (int k = 1; k <= ShipCount; ++k)
            o.ship_fleets.push_back(ShipList[k].design == ENTRY_FREE ? -1 : ShipList[k].fleet);
        o.log = log.file("prglog.!").substr(log_start);
        // Only the stream-6 lines and the battle's own lines count; the file has tick prefixes.
        std::string kept;
        size_t pos = 0;
        while (pos < o.log.size()) {
            size_t end = o.log.find('\n', pos);
            if (end == std::string::npos) end = o.log.size();
            std::string line = o.log.substr(pos, end - pos);
            if (line.find("R 6,") != std::string::npos || line.find("Zurharc") != std::string::npos)
                kept += line + "\n";
            pos = end + 1;
        }
        o.log = kept;
        return o;
    }
};

TEST_F(FoughtBattle, ShipsFireAreLostLeaveTheirFleetsAndTheAttackerLands)
{
    StoryAdat.PlayerNoRetreat = 1; // the defender fights to the last ship
    int slot = set_up_meeting();
    ASSERT_EQ(slot, 0);
    SpaceBattle& b = space_battles[0];
    ASSERT_TRUE(b.active);
    EXPECT_EQ(b.guns.size(), 3u);
    EXPECT_EQ(b.fleet_count, 2);
    EXPECT_GT(b.craft_groups.size(), 0u);
    const int defender_ships_before = live_ships(defender), attacker_ships_before = live_ships(attacker);
    ASSERT_GT(defender_ships_before, 1) << "a fleet of several ships, so ships and fleets lost differ";
    bool shots_flew = false, damage_taken = false;
    int ticks = 0;
    while (b.active && ticks < 20000) {
        for (const auto& row : b.shots)
            for (const BattleShot& s : row) shots_flew |= s.shooter_kind != SHOOTER_NONE;
        for (const BattleEntity& e : b.entities) damage_taken |= e.damage > 0 || e.shield_damage > 0;
        step_space_battles();
        ++ticks;
    }
    EXPECT_FALSE(b.active) << "the battle did not end in " << ticks << " ticks";
    EXPECT_TRUE(shots_flew);
    EXPECT_TRUE(damage_taken);
    EXPECT_EQ(live_ships(defender), 0) << "the defender fought to its last ship";
    EXPECT_EQ(space_battle_stats.ships_lost, defender_ships_before + attacker_ships_before - live_ships(attacker))
        << "every ship lost on either side counts once";
    // The attacker won: the defender's fleet is gone from the star map already.
    EXPECT_EQ(last_space_battle_winner, 2);
    EXPECT_FALSE(fleet_in_use(defender));
    EXPECT_TRUE(fleet_in_use(attacker));
    // The result reached the story engine once, with the roster.
    EXPECT_EQ(space_battle_stats.space_started, 1);
    EXPECT_EQ(space_battle_stats.space_finished, 1);
    ASSERT_EQ(SpaceWarParticipantCount, 2);
    EXPECT_EQ(SpaceWarParticipants[0].fleet, attacker);
    EXPECT_EQ(SpaceWarParticipants[1].status, 1); // destroyed
    EXPECT_TRUE(log.contains("story.!", "Vege a Zurharcnak: 2 flotta volt benne, a 2. nyert"));
    // The winning attacker's troops land.
    EXPECT_TRUE(log.contains("prglog.!", "land_fleet_troops(" + std::to_string(attacker) + ", 3)"));
}

TEST_F(FoughtBattle, SameSeedSameBattleWhateverTheViewDoes)
{
    Outcome first = fight(false);
    ASSERT_GT(first.ships_lost, 0);
    TearDown();
    SetUp();
    Outcome second = fight(true);
    EXPECT_EQ(first.ticks, second.ticks);
    EXPECT_EQ(first.winner, second.winner);
    EXPECT_EQ(first.ships_lost, second.ships_lost);
    EXPECT_EQ(first.stream6, second.stream6);
    EXPECT_EQ(first.roster_status, second.roster_status);
    EXPECT_EQ(first.ship_fleets, second.ship_fleets);
    EXPECT_FALSE(first.log.empty());
    EXPECT_TRUE(first.log == second.log) << "the stream-6 log differs";
}

} // namespace
