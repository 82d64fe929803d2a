// A small galaxy with two warring empires, armed designs, fighters, troops and a planet with
// guns, and formation files on disk: enough to fight a space battle without a screen.
#pragma once
#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/lockstep_fixture.h"
#include "../gamestate/tables_fixture.h"
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/routines.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace battletest {

using namespace tables_test;

// The single waypoint is the slot's own position; all fields not set here stay zero.
inline BattleLayoutRecord layout_record(int x, int y, int z, int model)
{
    BattleLayoutRecord r{};
    r.x = x, r.y = y, r.z = z, r.model = model;
    r.waypoint_count = 1;
    r.waypoints[0][0] = x, r.waypoints[0][1] = y, r.waypoints[0][2] = z;
    return r;
}

// Builds the content of a formation file: a 32-bit record count, then the records as they lie in
// memory. The bytes follow the layout of BattleLayoutRecord, so a change to that struct changes
// the files too.
inline std::string layout_bytes(const std::vector<BattleLayoutRecord>& records)
{
    std::string out(4, '\0');
    int32_t n = static_cast<int32_t>(records.size());
    std::memcpy(out.data(), &n, 4);
    out.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(BattleLayoutRecord));
    return out;
}

// Rows of slots on the near half of the grid (y below the centre).
inline std::vector<BattleLayoutRecord> rows_of_slots(int count)
{
    // Eight slots to a row, 6 apart: slot 0 is at (44, 40), slot 7 at (86, 40), slot 8 at (44,
    // 34), and slot 31 ends the fourth row at (86, 22). The models repeat 0 to 3.
    std::vector<BattleLayoutRecord> out;
    for (int i = 0; i < count; ++i) out.push_back(layout_record(44 + 6 * (i % 8), 40 - 6 * (i / 8), 5, i % 4));
    return out;
}

// The usual order in a test is to create fleets, load them with carry() if needed, call start(),
// then step the battle with run_battles(). SetUp resets the globals a battle depends on, so a test
// begins from the same state whatever ran before it.
class BattleWorld : public ::testing::Test {
public:
    lstest::LogToTempDir log;
    void SetUp() override
    {
        close_data_archives();
        ot2test::write_file("SPACEWAR/felallas0", layout_bytes(rows_of_slots(5)));
        ot2test::write_file("SPACEWAR/felallas1", layout_bytes(rows_of_slots(32)));
        reset_galaxy(10);
        reset_building_tables();
        for (int e = 1; e <= 18; ++e) {
            // All 18 empires are alive, with empire 1 given a different PlayerKi value from the
            // rest, and each pair gets a blank relation with status 1.
            BirodalomEl[e] = 1;
            PlayerKi[e] = e == 1 ? 1 : 2;
            for (int k = 1; k <= 18; ++k) Viszony[e][k] = RelationRecord{}, Viszony[e][k].vSzovetsegiAllapot = 1;
        }
        // All costs go to zero first, so that only the two weapons priced below have a cost.
        for (auto& inv : Talalmanyok) inv.unit_cost = 0;
        Talalmanyok[17].unit_cost = 100;  // laser: 64 a hit
        Talalmanyok[113].unit_cost = 150; // planetary gun: 150 a hit
        multiplayer_game = 0;
        game_paused = 0;
        battle_speed_factor = 1;
        ai_disabled = 0;
        asteroids_switch = 0;
        battle_viewer_headless = 1;
        current_screen = 0;
        EN = 1;
        // A fixed seed makes a battle run the same way each time.
        reseed_random_streams(7);
        release_all_battles();
        space_battle_stats = SpaceBattleStats{};
        SpaceWarParticipantCount = 0;
        StoryAdat = {}; // a test's story switches (no retreat, ...) must not reach the next test
        StoryEventFlags.flags[EV_SPACE_WAR_ENDED] = 0;
        for (int32_t& a : StoryBattleAlly) a = 0;
        // Only empires 1 to 3 get designs. For a higher owner ship[] stays 0, so fleet() needs an
        // explicit design there.
        for (int e = 1; e <= 3; ++e) {
            ship[e] = armed_design(e, 5, 20, 1);
            fighter[e] = make_design(e, {.tipus = 1, .ero = 2, .hp = 1, .fighter = 1, .ar = 10});
            Tervek[e][fighter[e]].tAlap = 1;
            troop[e] = make_design(e, {.tipus = 2, .ero = 2, .hp = 2});
        }
    }
    void TearDown() override
    {
        release_all_battles();
        leave_empty_game();
    }

    // Pods count from 1, and only pod 1 is filled, with the laser, number 17. With lasers at 0 the
    // pod count is 0 as well, which gives an unarmed ship.
    int armed_design(int owner, int hull, int hp, int lasers)
    {
        int d = make_design(owner, {.tipus = 1, .ero = 10, .hp = hp, .ar = 100});
        TervTipus& t = Tervek[owner][d];
        t.tAlap = hull;
        t.tHanyPod = lasers > 0 ? 1 : 0;
        t.tPodTalalmany[1] = 17;
        t.tPodDarab[1] = static_cast<uint8_t>(lasers);
        return d;
    }

    // Design 0 stands for the owner's standard ship. Fleets made with the default position all lie
    // at the same point.
    int fleet(int owner, int ships, int design = 0, float x = 100, float y = 100)
    {
        int f = create_fleet("Fleet", owner, 0, x, y, 0);
        for (int i = 0; i < ships; ++i) add_ship_entry(f, design ? design : ship[owner]);
        return f;
    }

    // Raises the fleet's ground capacity by the same count before adding the units, so they have
    // room.
    void carry(int f, int design, int count)
    {
        Flottak[f].fGroundCapacity += count;
        TankNew(f, design, count);
    }

    // A planet of the owner with guns of unit type 113 (building kind 28).
    void guns_on_planet(int planet, int owner, int guns)
    {
        constexpr int GUN_KIND = 28;
        Bolygok[planet].pTulaj = static_cast<uint8_t>(owner);
        for (int i = 0; i < guns; ++i) {
            // The guns stand 20 apart in a row, at x 10, 30, 50 and so on.
            int b = build_on_planet(planet, GUN_KIND, true, 10.0f + 20 * i, 10, 0);
            // A failed check leaves only this helper, not the calling test, so a test that relies
            // on the guns should check their number, as BattleCommands does.
            ASSERT_GT(b, 0);
            Buildings[planet][b].flags |= eAktiv;
        }
    }

    // The first fleet fights on side 1 and all the others on side 2. The request goes through the
    // NextBattle globals, and the result is the slot that find_battle_slot_for_fleets() returns.
    int start(std::vector<int> fleets, int planet = 0, bool planet_fights = false)
    {
        NextBattleParticipantCount = static_cast<int>(fleets.size());
        for (size_t i = 0; i < fleets.size(); ++i)
            NextBattleParticipants[i] = {static_cast<int16_t>(fleets[i]), static_cast<uint8_t>(i == 0 ? 1 : 2), {}};
        NextBattlePlanet = planet;
        NextBattlePlanetFights = planet_fights;
        return find_battle_slot_for_fleets();
    }

    // Game ticks of the battles until none is active (or the limit); the ticks run.
    int run_battles(int limit = 20000)
    {
        // A result equal to the limit can mean that a battle was still going on, so a test that
        // needs an end should check for it.
        int t = 0;
        while (any_space_battle_active() && t < limit) {
            step_space_battles();
            ++t;
        }
        return t;
    }

    int live_ships(int f) const
    {
        int n = 0;
        // Entries count from 1. The design is checked too, so an entry marked free is not counted
        // whatever fleet number it holds.
        for (int k = 1; k <= ShipCount; ++k) n += ShipList[k].fleet == f && ShipList[k].design != ENTRY_FREE;
        return n;
    }

    // Design numbers indexed by empire, 1 to 18; element 0 is unused.
    int ship[19] = {}, fighter[19] = {}, troop[19] = {};
};

} // namespace battletest
