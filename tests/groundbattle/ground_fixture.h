// Planets with owners and buildings, ground unit designs of our own and an empty terrain
// catalogue: enough for the ground battle rules without a galaxy.
#pragma once
#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/invention_table.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/simulation.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "story/story.h"
#include "planet_fixture.h"
#include "test_support.h"
#include "surface/terrain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace ground_test {

constexpr int DEFENDER = 2;
constexpr int ATTACKER = 3;
constexpr int PLANET = 4;

class GroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_design_tables();
        reset_ground_wars();
        terrain_maps.clear();
        ot2test::set_up_ten_planets();
        StoryAdat.GroundDamageBonus = StoryAdat.GroundDamageBonus2 = 0;
        reseed_random_streams(5);
        Bolygok[PLANET].pTulaj = DEFENDER;
        Bolygok[PLANET].pLakossag = 1000;
    }
    void TearDown() override
    {
        reset_ground_wars();
        clear_line_effects(); // tracers a shot left
        reset_building_tables();
        reset_design_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
    }
    static GrWar& war() { return *ground_war(PLANET); }
    // The cell a started flyby strikes, read back from its first fighter's start (it comes in from
    // 2025 world units off the point along y; a cell is 8192 / 99 x 100 / 198 world units).
    static void flyby_cell(float& cell_x, float& cell_y)
    {
        const FighterRecord f = fighter(war(), 0);
        const float per_cell = 8192.0f * 100 / 99 / 198;
        cell_x = (4096 - f.x) / per_cell;
        cell_y = (f.y - 2025 + 4096) / per_cell;
    }
    // A ground unit design of hull 19..23 with the components in its first equipment slots.
    static int design(int owner, int hull, std::initializer_list<int> parts = {})
    {
        return design(owner, hull, std::vector<int>(parts));
    }
    static int design(int owner, int hull, const std::vector<int>& parts)
    {
        int d = new_design(owner, owner);
        TervTipus& t = *design_record(owner, d);
        t.tTipus = 2;
        t.tAlap = hull;
        int k = 1;
        for (int p : parts) t.tPodTalalmany[k++] = static_cast<uint8_t>(p);
        return d;
    }
    // A group of n units of the design at a cell of its own.
    static int group(int owner, int d, int n, int x = 100, int y = 100, int fleet = -1)
    {
        int s = -1;
        for (int i = 0; i < n; ++i)
            s = add_tank_group(war(), d, unit_hit_points(owner, d), owner, fleet, true, x, y, 0);
        return s;
    }
    static int building(int kind, float x, float y) { return build_on_planet(PLANET, kind, true, x, y, 0); }
};

// A single-player battle at speed 1, unpaused; the tick's view hook is dropped afterwards.
class RealTimeTest : public GroundTest {
protected:
    void SetUp() override
    {
        GroundTest::SetUp();
        battle_speed_factor = 1;
        multiplayer_game = 0;
        game_paused = 0;
    }
    void TearDown() override
    {
        tick_view_hook = nullptr;
        battle_speed_factor = 1;
        multiplayer_game = 0;
        GroundTest::TearDown();
    }
};

// The game log lines written while f runs (logging on, into a fresh folder).
template <class F>
std::vector<std::string> logged(F f)
{
    int old_nolog = nolog, old_single = singlelog, old_level = loglevel;
    ot2test::TempDir dir;
    nolog = 0;
    singlelog = 1;
    loglevel = 10;
    open_log_files();
    f();
    close_log_files();
    nolog = old_nolog;
    singlelog = old_single;
    loglevel = old_level;
    std::string text = ot2test::read_file(dir.file("prglog.!"));
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& part)
{
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

} // namespace ground_test
