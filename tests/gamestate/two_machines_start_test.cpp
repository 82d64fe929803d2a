// A network game started as the lobby starts it: the host's start step sends the seed, each
// client starts from it, and every machine sets up the same game. Each player can start a
// research from the start, and every machine runs both researches alike.
#include "two_machines.h"

#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/research.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace twomachines;

namespace {

// What the local player could research when its game began.
int available_at_start = 0;

int first_startable(int empire)
{
    for (int n = 1; n <= INVENTIONS; ++n)
        if (Talalmanyok[n].rProjectAllapot[empire] == STATE_AVAILABLE && invention_labs_met(empire, n)) return n;
    return 0;
}

void count_available()
{
    available_at_start = 0;
    for (int n = 1; n <= INVENTIONS; ++n) available_at_start += Talalmanyok[n].rProjectAllapot[EN] == STATE_AVAILABLE;
}

// Once the first colony pass has counted the laboratories, each player starts the first
// invention it may research (83, whose prerequisite every race starts with, when the game
// offers none).
void start_research(int empire, int day)
{
    if (day != 1) return;
    int32_t invention = first_startable(empire);
    if (!invention) invention = 83;
    Multi_Send(CMD_RESEARCH_START, empire, {cmd_field(invention)});
}

std::string research_report()
{
    return "available " + std::to_string(available_at_start) + " research " +
           std::to_string(ResearchAktFejlesztett[1]) + " " + std::to_string(ResearchAktFejlesztett[2]) + " state " +
           std::to_string(Talalmanyok[ResearchAktFejlesztett[1]].rProjectAllapot[1]) + " " +
           std::to_string(Talalmanyok[ResearchAktFejlesztett[2]].rProjectAllapot[2]);
}

} // namespace

TEST(TwoMachinesStart, EachPlayerOfALobbyStartedGameResearchesFromTheStart)
{
    ot2test::TempDir dir;
    RunSpec plan = logged_plan(dir.path(), 6);
    plan.lobby_start = true;
    plan.set_up = [] {};
    plan.after_set_up = count_available;
    plan.commands = start_research;
    plan.report = research_report;
    auto runs = run_two_machines(plan);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(runs[k].failure, "") << "machine " << k + 1;
        ASSERT_EQ(runs[k].days.size(), static_cast<size_t>(plan.days)) << "machine " << k + 1;
        const std::string& r = runs[k].report;
        int available = 0, research1 = 0, research2 = 0, state1 = 0, state2 = 0;
        ASSERT_EQ(std::sscanf(r.c_str(), "available %d research %d %d state %d %d", &available, &research1, &research2,
                              &state1, &state2),
                  5)
            << r;
        EXPECT_GT(available, 0) << "machine " << k + 1 << ": nothing to research at the start";
        EXPECT_GT(research1, 0) << "machine " << k + 1 << ": empire 1 researches nothing";
        EXPECT_GT(research2, 0) << "machine " << k + 1 << ": empire 2 researches nothing";
        EXPECT_EQ(state1, STATE_IN_PROGRESS) << r;
        EXPECT_EQ(state2, STATE_IN_PROGRESS) << r;
        const std::string log = ot2test::read_file(machine_folder(plan, k + 1) + "/prglog.!");
        EXPECT_EQ(log.find("Research start dropped"), std::string::npos) << "machine " << k + 1;
        // The host's start step and the client's start from the seed it sent.
        EXPECT_NE(log.find(k == 0 ? "mindenki visszajelzett" : "START!"), std::string::npos) << "machine " << k + 1;
    }
    // Both machines run both researches: the part after the local count is shared.
    EXPECT_EQ(runs[0].report.substr(runs[0].report.find("research")),
              runs[1].report.substr(runs[1].report.find("research")));
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}
