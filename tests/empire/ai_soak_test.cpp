// Eight computer empires in a seeded galaxy of 99 planets run for a stretch of game days: the
// same start gives the same game, a save and load midway changes nothing, and along the way
// the computer players colonise, research without pause and declare wars only when allowed.
// The default stretch is short; OT2_SOAK_DAYS=1080 runs the three game years.
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int SOAK_SEED = 2327;
// Days within which some empire has founded a colony (the first came on day 9 when this was
// fixed).
constexpr int COLONY_WITHIN_DAYS = 30;

int soak_days()
{
    const char* v = std::getenv("OT2_SOAK_DAYS");
    int days = v ? std::atoi(v) : 0;
    return days > 0 ? days : 360;
}

void start_all_computer_game()
{
    start_simulation({SOAK_SEED, 8, 99});
    PlayerKi[1] = 2;
    reset_empire_ai(1);
}

// Runs ticks until the calendar has moved on by one day.
void run_one_day()
{
    const int day = game_day;
    for (int guard = 0; guard < 100000 && game_day == day; ++guard) run_simulation_tick(nullptr);
}

struct SoakWatch {
    int declarations[19] = {};
    uint8_t free_planet[PLANET_TABLE_SIZE] = {};
    int first_colony_day = -1;
    std::vector<std::string> faults;

    void begin()
    {
        for (int e = 1; e <= MAX_EMPIRES; ++e) declarations[e] = ai_war_declarations[e];
        for (int p = 1; p <= HanyBolygo; ++p) free_planet[p] = Bolygok[p].pTulaj == 0;
    }
    void after_day(int day, const uint8_t (&war_before)[19][19])
    {
        for (int e = 1; e <= MAX_EMPIRES; ++e) {
            if (ai_war_declarations[e] != declarations[e]) {
                bool allowed = false;
                for (int t = 1; t <= MAX_EMPIRES; ++t)
                    allowed |=
                        !war_before[e][t] && Viszony[e][t].vSzovetsegiAllapot == STATE_WAR && peace_countdown[e][t] < 0;
                if (!allowed)
                    faults.push_back("day " + std::to_string(day) + ": empire " + std::to_string(e) +
                                     " went to war before its countdown ran out");
                declarations[e] = ai_war_declarations[e];
            }
            if (!BirodalomEl[e] || PlayerKi[e] == 1 || !ai_playable(e) || ResearchAktFejlesztett[e] != 0) continue;
            for (int i = 1; i <= INVENTIONS; ++i)
                if (Talalmanyok[i].rProjectAllapot[e] == STATE_AVAILABLE && labs_allow_research(e, Talalmanyok[i])) {
                    faults.push_back("day " + std::to_string(day) + ": empire " + std::to_string(e) +
                                     " idles while invention " + std::to_string(i) + " waits");
                    break;
                }
        }
        for (int p = 1; p <= HanyBolygo && first_colony_day < 0; ++p)
            if (free_planet[p] && Bolygok[p].pTulaj != 0) first_colony_day = day;
    }
};

// The whole run; with save_day >= 0 the game is saved and loaded back at that day.
uint64_t soak(int days, int save_day, SoakWatch* watch)
{
    start_all_computer_game();
    if (watch) watch->begin();
    for (int d = 0; d < days; ++d) {
        if (d == save_day) {
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(save_game_to_bytes("soak", bytes));
            EXPECT_TRUE(load_game_from_bytes(bytes.data(), bytes.size()));
        }
        uint8_t war_before[19][19];
        for (int a = 0; a <= MAX_EMPIRES; ++a)
            for (int b = 0; b <= MAX_EMPIRES; ++b) war_before[a][b] = Viszony[a][b].vSzovetsegiAllapot == STATE_WAR;
        run_one_day();
        if (watch) watch->after_day(d, war_before);
    }
    uint64_t hash = game_state_hash();
    leave_empty_game();
    return hash;
}

} // namespace

TEST(ComputerSoak, EightComputerEmpiresPlayTheSameGameTwiceAndThroughASave)
{
    InSampleFolder sample;
    const int days = soak_days();
    SoakWatch watch;
    const long long orders_before = [] {
        long long n = 0;
        for (int e = 1; e <= MAX_EMPIRES; ++e) n += ai_fleet_orders[e];
        return n;
    }();
    uint64_t first = soak(days, -1, &watch);
    for (const std::string& f : watch.faults) ADD_FAILURE() << f;
    EXPECT_GE(watch.first_colony_day, 0) << "nobody colonised";
    EXPECT_LE(watch.first_colony_day, COLONY_WITHIN_DAYS);
    long long orders = -orders_before;
    for (int e = 1; e <= MAX_EMPIRES; ++e) orders += ai_fleet_orders[e];
    EXPECT_GT(orders, 0) << "the computer fleets never moved";

    EXPECT_EQ(soak(days, -1, nullptr), first) << "the same start, another game";
    EXPECT_EQ(soak(days, days / 2, nullptr), first) << "a save and load midway changed the game";
}

TEST(ComputerSoak, AnAllComputerGameIsTheSameAtO0AndO2)
{
    std::string report;
    auto state_line = [&report](const std::string& program) {
        ot2test::TempDir dir;
        ot2test::ProcessResult r =
            ot2test::run_process({std::string(OT2_TOOLS_DIR) + "/" + program, "--seed", "2327", "--players", "8",
                                  "--planets", "99", "--ticks", "54000", "--all-computer"},
                                 dir.path(), {}, 600);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_NE(r.output.find("\ncomputer fleet_orders "), std::string::npos) << r.output;
        report = r.output;
        size_t at = r.output.find("state ");
        return at == std::string::npos ? r.output : r.output.substr(at, r.output.find('\n', at) - at);
    };
    std::string optimised = state_line("simrun");
    ASSERT_EQ(optimised.size(), 6u + 16u) << optimised;
    // Every empire line ends with its agents, missions and colonies; in three years the
    // computers found colonies and send agents out.
    auto sum_of = [&report](const std::string& key) {
        long long total = 0;
        for (size_t at = report.find(" " + key + " "); at != std::string::npos;
             at = report.find(" " + key + " ", at + 1))
            total += std::atoll(report.c_str() + at + key.size() + 2);
        return total;
    };
    EXPECT_GT(sum_of("colonised"), 0) << report;
    EXPECT_GT(sum_of("missions"), 0) << report;
    EXPECT_GT(sum_of("spies"), 0) << report;
    EXPECT_EQ(state_line("simrun_O0"), optimised);
}

// An all-computer game saved halfway and resumed from the file ends where the game that never
// stopped ends, optimised and not. The save falls between two sensor passes (every ten ticks)
// and in the middle of a day: the pass must keep its beat across the file.
TEST(ComputerSoak, AnAllComputerGameResumedFromItsSaveEndsWhereTheStraightRunEnds)
{
    for (const char* program : {"simrun", "simrun_O0"}) {
        SCOPED_TRACE(program);
        ot2test::TempDir dir;
        const std::string simrun = std::string(OT2_TOOLS_DIR) + "/" + program;
        auto state_line = [](const std::string& output) {
            const size_t at = output.find("state ");
            return at == std::string::npos ? output : output.substr(at, output.find('\n', at) - at);
        };
        const ot2test::ProcessResult straight =
            ot2test::run_process({simrun, "--seed", "2327", "--players", "8", "--planets", "99", "--ticks", "9000",
                                  "--all-computer", "--save-at", "4501", "mid.sav"},
                                 dir.path(), {}, 600);
        ASSERT_EQ(straight.exit_code, 0) << straight.output;
        const ot2test::ProcessResult resumed =
            ot2test::run_process({simrun, "--load", "mid.sav", "--ticks", "4499"}, dir.path(), {}, 600);
        ASSERT_EQ(resumed.exit_code, 0) << resumed.output;
        EXPECT_EQ(state_line(resumed.output), state_line(straight.output));
        EXPECT_EQ(state_line(straight.output).size(), 6u + 16u) << straight.output;
    }
}
