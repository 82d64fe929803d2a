// A master story in a network game: the host starts story 903, the pirate base, and both
// machines run its guards the same way.
#include "two_machines.h"

#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "story/story.h"
#include "story/story_world.h"
#include "starmap/scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace twomachines;

TEST(TwoMachinesStory, ThePirateBaseAndItsGuardsAppearOnBothMachines)
{
    ot2test::TempDir dir;
    RunSpec plan;
    plan.folder = dir.path();
    plan.days = 120;
    plan.logs = true;
    plan.forged = {
        ForgedCommand{1, 5, CMD_STORY_START, 1, [] { return std::vector<std::vector<uint8_t>>{int_bytes(903)}; }}};
    auto runs = run_two_machines(plan);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(runs[k].failure, "") << "machine " << k + 1;
        ASSERT_EQ(runs[k].days.size(), static_cast<size_t>(plan.days)) << "machine " << k + 1;
        std::string folder = plan.folder + (k == 0 ? "/machine1" : "/machine2");
        std::string story = ot2test::read_file(folder + "/story.!");
        std::string game = ot2test::read_file(folder + "/prglog.!");
        EXPECT_NE(story.find("Story start: 903"), std::string::npos) << "machine " << k + 1;
        EXPECT_NE(story.find("Story start: 403"), std::string::npos) << "machine " << k + 1;
        EXPECT_NE(story.find("SetBolygoTulaj("), std::string::npos) << "machine " << k + 1;
        EXPECT_NE(game.find("New ship at planet"), std::string::npos) << "machine " << k + 1 << ": a guard appeared";
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}

// The utility stories read the player's selection when one player runs them from the
// console; in a network game they take what both machines hold instead (the first human
// empire's first fleet and first known planet), so each one changes both machines alike.
namespace {

std::string before_story;

std::string story_empire_summary()
{
    const int e = story_empire();
    int fleet = 0;
    for (int f = 1; f <= FleetCount && !fleet; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == e) fleet = f;
    int planet = 0;
    for (int p = 1; p <= HanyBolygo && !planet; ++p)
        if (Bolygok[p].pTulaj == e && planet_known(p)) planet = p;
    char line[160];
    std::snprintf(line, sizeof line, "fleet %d ships %d ground %d designs %d planet %d surface %d tagged %d", fleet,
                  fleet ? Flottak[fleet].fShips : 0, fleet ? Flottak[fleet].fGroundUnits : 0,
                  static_cast<int>(DesignCount[e]), planet, planet ? static_cast<int>(Bolygok[planet].pFelszin) : 0,
                  st_bSearch(9021, 0));
    return line;
}

} // namespace

TEST(TwoMachinesStory, UtilityStoriesChangeBothMachinesAlike)
{
    static int story = 0;
    for (int s : {902, 904, 909, 911, 917}) {
        story = s;
        ot2test::TempDir dir;
        RunSpec plan;
        plan.folder = dir.path();
        plan.days = 12;
        plan.logs = true;
        plan.after_set_up = [] { before_story = story_empire_summary(); };
        plan.report = [] { return before_story + " -> " + story_empire_summary(); };
        plan.forged = {ForgedCommand{1, 2, CMD_STORY_START, 1, [] {
                                         return std::vector<std::vector<uint8_t>>{int_bytes(story)};
                                     }}};
        auto runs = run_two_machines(plan);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(runs[k].failure, "") << s << " machine " << k + 1;
            std::string log = ot2test::read_file(plan.folder + (k == 0 ? "/machine1" : "/machine2") + "/story.!");
            EXPECT_NE(log.find("Story start: " + std::to_string(s)), std::string::npos) << s << " machine " << k + 1;
        }
        EXPECT_EQ(runs[0].report, runs[1].report) << s;
        const std::string& r = runs[0].report;
        const size_t arrow = r.find(" -> ");
        ASSERT_NE(arrow, std::string::npos) << s;
        EXPECT_NE(r.substr(0, arrow), r.substr(arrow + 4)) << s << ": the story changed nothing: " << r;
        EXPECT_EQ(first_difference(runs), -1) << s << ": " << describe_difference(runs);
    }
}

// An event waiting for its dispatch when the host packs its snapshot: the host's save clears
// the event flags, the joining machine's new game starts without them, and both go on alike.
// The event here is story 1003's radar bought by empire 2, which would cost it 20000.
TEST(TwoMachinesStory, AnEventWaitingAtTheJoinIsDroppedOnTheHostAsOnTheJoiner)
{
    ot2test::TempDir dir;
    RunSpec plan = logged_plan(dir.path(), 16);
    plan.rejoin_day = 8;
    plan.forged = {
        ForgedCommand{1, 1, CMD_STORY_START, 1, [] { return std::vector<std::vector<uint8_t>>{int_bytes(1003)}; }}};
    plan.day_end = [](int day) {
        if (day != 8) return;
        StoryEventFlags.flags[EV_SPECIAL] = 1;
        StoryEventFlags.SpecialType = 15;
        StoryEventFlags.SpecialData[1] = 2;
        StoryEventFlags.SpecialData[2] = 10031;
    };
    plan.report = [] {
        char line[96];
        std::snprintf(line, sizeof line, "active %d money %.2f", is_story_active(1003, false) ? 1 : 0,
                      empire_money[2].money_balance);
        return std::string(line);
    };
    auto runs = run_two_machines(plan);
    for (int k = 0; k < 2; ++k) ASSERT_EQ(runs[k].failure, "") << "machine " << k + 1;
    EXPECT_EQ(runs[0].report.rfind("active 1 ", 0), 0u) << runs[0].report;
    EXPECT_EQ(runs[0].report, runs[1].report);
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}

// The story's radar fleet sees for the story's player alone, the first human empire in a
// network game: three players, the radar fleet (a trader's) stands on a planet no one has
// found, beside another fleet of the traders. Every machine marks the planet found and both
// fleets seen for empire 1 only, and goes on so after a save and load; only machine 1's map
// shows the other fleet.
namespace {

int scout_fleet = 0, watched_fleet = 0, scout_planet = 0;

void scout_world()
{
    scout_planet = loneliest_free_planet();
    const BolygoTipus& p = Bolygok[scout_planet];
    scout_fleet = create_fleet("Scout", 9, 9051, p.px, p.py, 0);
    add_ship_entry(scout_fleet, 8);
    watched_fleet = create_fleet("Watched", 9, 9052, p.px + 3, p.py, 0);
    add_ship_entry(watched_fleet, 8);
    StoryAdat.RadarFleet = story_scout_fleet = scout_fleet;
}

std::string seen_by(auto&& sees)
{
    std::string out;
    for (int e = 1; e <= 8; ++e)
        if (sees(e)) out += std::to_string(e);
    return out.empty() ? "-" : out;
}

std::string scout_view()
{
    const BolygoTipus& p = Bolygok[scout_planet];
    char line[200];
    std::snprintf(line, sizeof line, "scout %d found %s scout_seen %s watched_seen %s map %d", story_scout_fleet,
                  seen_by([&](int e) { return p.pFelderites[e] != 0; }).c_str(),
                  seen_by([](int e) { return Flottak[scout_fleet].fLathato[e] != 0; }).c_str(),
                  seen_by([](int e) { return Flottak[watched_fleet].fLathato[e] != 0; }).c_str(),
                  star_map_fleet_visible(watched_fleet));
    return line;
}

} // namespace

TEST(TwoMachinesStory, TheStorysRadarFleetSeesForTheFirstHumanAloneOnThreeMachines)
{
    ot2test::TempDir dir;
    RunSpec plan = logged_plan(dir.path(), 12);
    plan.machines = 3;
    plan.save_and_load_day = 6;
    plan.after_set_up = scout_world;
    plan.report = scout_view;
    std::vector<MachineRun> runs = run_machines(plan);
    ASSERT_EQ(unfinished_machines(runs, plan), "");
    for (int k = 0; k < 3; ++k) {
        const std::string& r = runs[k].report;
        EXPECT_NE(field(r, "scout"), "0") << "kept through the load: " << r;
        EXPECT_EQ(field(r, "found"), "1") << "machine " << k + 1 << ": " << r;
        EXPECT_EQ(field(r, "scout_seen"), "1") << "machine " << k + 1 << ": " << r;
        EXPECT_EQ(field(r, "watched_seen"), "1") << "machine " << k + 1 << ": " << r;
        EXPECT_EQ(field(r, "map"), k == 0 ? "1" : "0") << "machine " << k + 1 << ": " << r;
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}
