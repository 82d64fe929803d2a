// An invasion of a garrisoned planet in the headless game that simrun runs, on the sample
// folder's terrain: a game saved before the landing and loaded again ends where the game that
// never stopped ends, and the build without optimisation ends there too.
#include "../gamestate/galaxy_cleanup.h"
#include "gamestate/commands.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "surface/terrain.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int TANK_DESIGN = 41; // the starting ground unit design every empire has
constexpr int GARRISON = 2;
constexpr int ORDER_TICK = 30, SAVE_TICK = 20, TICKS = 600;

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The report lines of a run without the timing line.
std::string report(const std::string& output)
{
    std::istringstream in(output);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("ms_per_tick ", 0) != 0) kept += line + "\n";
    return kept;
}

std::string ground_line(const std::string& output)
{
    size_t at = output.find("ground ground_started");
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

class SimrunInvasion : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    int fleet = 0, target = 0, defender = 0;

    void SetUp() override
    {
        // The planets' maps and group cells as the game sees them.
        ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
        load_terrain_catalogue();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ot2test::write_new_game_texts(dir.path());
    }
    void TearDown() override
    {
        reset_ground_wars();
        terrain_maps.clear();
        terrain_backgrounds.clear();
        leave_empty_game();
    }

    ot2test::ProcessResult simrun(const std::string& program, std::vector<std::string> args)
    {
        args.insert(args.begin(), std::string(OT2_TOOLS_DIR) + "/" + program);
        return ot2test::run_process(args, dir.path());
    }

    // A new game from simrun, in which the human's starting fleet (ships and ten ground
    // units) waits beside a computer empire's home planet, garrisoned with four tanks.
    void write_start_file()
    {
        auto made = simrun("simrun", {"--seed", "4711", "--players", "3", "--planets", "30", "--ticks", "0",
                                      "--save-at", "0", "new.sav"});
        ASSERT_EQ(made.exit_code, 0) << made.output;
        std::vector<uint8_t> bytes = bytes_of(ot2test::read_file("new.sav"));
        start_simulation({1, 3, 30});
        ASSERT_TRUE(load_game_from_bytes(bytes.data(), bytes.size())) << save_error_text;
        // simrun read the catalogue: the planets got maps from all over it (without it, the
        // first six).
        int highest = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            ASSERT_NE(planet_terrain(p), nullptr) << p;
            highest = std::max<int>(highest, Bolygok[p].pMap);
        }
        EXPECT_GT(highest, 6);
        for (int f = 1; f <= FleetCount && !fleet; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == EN) fleet = f;
        for (int p = 1; p <= HanyBolygo && !target; ++p)
            if (Bolygok[p].pTulaj != 0 && Bolygok[p].pTulaj != EN) target = p;
        ASSERT_GT(fleet, 0);
        ASSERT_GT(target, 0);
        ASSERT_GT(Flottak[fleet].fGroundUnits, 0);
        defender = Bolygok[target].pTulaj;
        TankNew(-target, TANK_DESIGN, GARRISON);
        ASSERT_EQ(units_at_place(-target, TANK_DESIGN), GARRISON);
        ASSERT_GT(live_groups(defender), 0) << "the garrison stands on the planet";
        Flottak[fleet].fX = Bolygok[target].px + 1.5f;
        Flottak[fleet].fY = Bolygok[target].py;
        std::vector<uint8_t> start;
        ASSERT_TRUE(save_game_to_bytes("invasion", start)) << save_error_text;
        ot2test::write_file("start.sav", std::string(start.begin(), start.end()));
        ot2test::write_file("all.txt", order(ORDER_TICK));
        ot2test::write_file("rest.txt", order(ORDER_TICK - SAVE_TICK));
    }

    std::string order(int tick) const
    {
        return std::to_string(tick) + " " + std::to_string(CMD_MOVE_FLEET) + " " + std::to_string(EN) + " " +
               std::to_string(fleet) + " " + std::to_string(MOVE_ATTACK) + " " + std::to_string(TARGET_PLANET) +
               " f:" + std::to_string(target) + " f:0\n";
    }

    int live_groups(int owner) const
    {
        int n = 0;
        const GrWar& w = *ground_war(target);
        for (int s = 0; s < w.hanytank(); ++s)
            if (const TankGroup* g = w.group(s); g && g->owner == owner && !(g->flags & TG_TURRET)) ++n;
        return n;
    }
};

} // namespace

TEST_F(SimrunInvasion, SavedBeforeTheLandingEndsAtTheSameHashAndO0Agrees)
{
    write_start_file();
    if (HasFatalFailure()) return;
    std::string at = std::to_string(SAVE_TICK), ticks = std::to_string(TICKS), rest = std::to_string(TICKS - SAVE_TICK);
    auto straight = simrun(
        "simrun", {"--load", "start.sav", "--commands", "all.txt", "--ticks", ticks, "--save-at", at, "mid.sav"});
    ASSERT_EQ(straight.exit_code, 0) << straight.output;
    // The landing happened, was fought out and took the planet.
    EXPECT_EQ(ground_line(straight.output), "ground ground_started 1 ground_finished 1 planets_captured 1 ground_realtime 0")
        << straight.output;

    // The file was saved before the landing: the garrison alone holds the planet.
    std::vector<uint8_t> mid = bytes_of(ot2test::read_file("mid.sav"));
    start_simulation({1, 3, 30});
    ASSERT_TRUE(load_game_from_bytes(mid.data(), mid.size())) << save_error_text;
    EXPECT_EQ(Bolygok[target].pTulaj, defender);
    EXPECT_GT(live_groups(defender), 0);
    EXPECT_EQ(live_groups(EN), 0);

    auto resumed = simrun("simrun", {"--load", "mid.sav", "--commands", "rest.txt", "--ticks", rest});
    ASSERT_EQ(resumed.exit_code, 0) << resumed.output;
    EXPECT_EQ(report(resumed.output), report(straight.output));

    auto unoptimised = simrun("simrun_O0", {"--load", "start.sav", "--commands", "all.txt", "--ticks", ticks});
    ASSERT_EQ(unoptimised.exit_code, 0) << unoptimised.output;
    EXPECT_EQ(report(unoptimised.output), report(straight.output));
}
