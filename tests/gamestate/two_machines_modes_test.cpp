// The game modes in a network game: the host starts the mode, both machines run it alike and
// the same empire wins on both, each machine telling its own player in its own words.
#include "two_machines.h"

#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "gamestate/infos.h"
#include "base/vocab.h"
#include "story/story.h"
#include "story/story_modes.h"
#include "story/story_world.h"
#include "starmap/scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace twomachines;

namespace {

// What a machine saw: the planet the mode chose, the days it was colonised and won.
int colonised_day = -1, won_day = -1;

int colony_design(int empire)
{
    for (int d = 1; d <= DesignCount[empire]; ++d)
        if (const TervTipus* t = design_record(empire, d); t && t->tTipus == 1 && t->tKolonizalo) return d;
    int d = new_design(empire, empire);
    if (TervTipus* t = design_record(empire, d)) {
        std::snprintf(t->tNev, sizeof t->tNev, "%s", "Settler");
        t->tTipus = 1;
        t->tLathato = 1;
        t->tKolonizalo = 1;
        t->tSebesseg = 3;
        t->tHP = 10;
    }
    return d;
}

// The scenario marks the unowned planet nearest to empire 1's home as the one to hold, and
// empire 1 holds only a colony ship beside it: the mode must be won by colonising.
void settler_only()
{
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == 1) remove_fleet_units(f);
    int home = 0, target = 0;
    for (int p = 1; p <= HanyBolygo && !home; ++p)
        if (Bolygok[p].pTulaj == 1) home = p;
    auto gap = [home](int p) {
        float dx = Bolygok[p].px - Bolygok[home].px, dy = Bolygok[p].py - Bolygok[home].py;
        return dx * dx + dy * dy;
    };
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == 0 && (!target || gap(p) < gap(target))) target = p;
    st_bAddNewAzonosito(target, 10011);
    int fleet = create_fleet("Settlers", 1, 0, Bolygok[target].px + 2, Bolygok[target].py, 3);
    add_ship_entry(fleet, colony_design(1));
    set_story_value(10010, 3);
}

void colonise_the_mode_planet(int empire, int day)
{
    int32_t planet = st_bSearch(10011, 1), kind = 1;
    if (empire == 1 && day >= 2 && planet && Bolygok[planet].pTulaj == 0)
        Multi_Send(CMD_COLONISE_OR_TERRAFORM, empire, {cmd_field(planet), cmd_field(kind)});
}

void watch_the_mode(int day)
{
    int planet = st_bSearch(10011, 1);
    if (colonised_day < 0 && planet && Bolygok[planet].pTulaj == 1) colonised_day = day;
    if (won_day < 0 && colonised_day >= 0 && !is_story_active(1001, false)) won_day = day;
}

std::string what_it_saw()
{
    std::string lines;
    for (const char* line : StatusLines) lines += std::string(line) + "|";
    // The winner's name as this machine reads it.
    bool named = lines.find(empire_names[1] + " is the winner!") != std::string::npos;
    return "planet " + std::to_string(st_bSearch(10011, 1)) + " colonised " + std::to_string(colonised_day) +
           " won " + std::to_string(won_day) + " named " + std::to_string(named) + " lines " + lines;
}

// A story command as the machine's player sends it: 101 starts a story, 102 is special event 15.
ForgedCommand story_command(int machine, int day, int type, int32_t value)
{
    return ForgedCommand{machine, day, type, machine, [value] { return std::vector<std::vector<uint8_t>>{int_bytes(value)}; }};
}

} // namespace

TEST(TwoMachinesModes, TheHolderOfThePlanetWinsOnBothMachines)
{
    ot2test::TempDir dir;
    RunSpec plan = logged_plan(dir.path(), 40);
    plan.after_set_up = settler_only;
    plan.commands = colonise_the_mode_planet;
    plan.day_end = watch_the_mode;
    plan.report = what_it_saw;
    plan.forged = {story_command(1, 1, CMD_STORY_START, 1001), story_command(2, 1, CMD_STORY_START, 1002)};
    auto runs = run_two_machines(plan);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(runs[k].failure, "") << "machine " << k + 1;
        std::string story = ot2test::read_file(plan.folder + (k == 0 ? "/machine1" : "/machine2") + "/story.!");
        EXPECT_NE(story.find("Story start: 1001"), std::string::npos) << "machine " << k + 1;
        EXPECT_EQ(story.find("Story start: 1002"), std::string::npos) << "machine " << k + 1 << ": only the host starts";
    }
    const std::string& one = runs[0].report;
    const std::string& two = runs[1].report;
    EXPECT_NE(field(one, "planet"), "0") << one;
    EXPECT_EQ(field(one, "planet"), field(two, "planet")) << "both machines hold the same planet";
    ASSERT_NE(field(one, "colonised"), "-1") << one;
    EXPECT_EQ(std::stoi(field(one, "won")) - std::stoi(field(one, "colonised")), 3) << one;
    EXPECT_EQ(field(one, "won"), field(two, "won"));
    EXPECT_NE(one.find("AMAZING! YOU ARE THE WINNER!"), std::string::npos) << one;
    EXPECT_EQ(field(two, "named"), "1") << two;
    EXPECT_EQ(two.find("AMAZING!"), std::string::npos) << two;
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}

TEST(TwoMachinesModes, TheRadarBoughtOnTheSecondMachineRunsAlikeOnBoth)
{
    ot2test::TempDir dir;
    RunSpec plan = logged_plan(dir.path(), 45);
    plan.report = [] { return "buyers " + std::to_string(st_vGet(10037)) + " "; };
    plan.forged = {story_command(1, 1, CMD_STORY_START, 1003), story_command(2, 10, CMD_STORY_SPECIAL, 10031)};
    auto runs = run_two_machines(plan);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(runs[k].failure, "") << "machine " << k + 1;
        EXPECT_EQ(field(runs[k].report, "buyers"), std::to_string(1 << 2)) << "machine " << k + 1 << ": empire 2";
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}

namespace {

// The radar's planet far from every empire's planets and fleets, owned by empire 2; a fleet
// of empire 3 stands 60 from it, and a fleet of empire 1 is always visible by a story's order.
int radar_planet = 0, scout = 0, flagged = 0;

void radar_world()
{
    radar_planet = loneliest_free_planet();
    st_bAddNewAzonosito(radar_planet, 10031);
    for (int p = 1, k = 1; p <= HanyBolygo && k < 3; ++p)
        if (p != radar_planet && Bolygok[p].pTulaj == 0) st_bAddNewAzonosito(p, 10031 + k++);
    found_colony_with_buildings(radar_planet, 2, PlayerFaj[2], true, false, 0, 0);
    scout = create_fleet("Scout", 3, 0, Bolygok[radar_planet].px + 60, Bolygok[radar_planet].py, 0);
    add_ship_entry(scout, 43);
    flagged = create_fleet("Flagged", 1, 0, Bolygok[radar_planet].px - 400, Bolygok[radar_planet].py, 0);
    add_ship_entry(flagged, 43);
    Flottak[flagged].display_flags |= fMindigLathato;
}

// What this machine's player sees of the scout and of the radar's warning, and the shared
// marks and flags.
std::string radar_view()
{
    const FleetRecord& s = Flottak[scout];
    std::string marks;
    for (int e = 1; e <= 8; ++e)
        if (radar_shows_fleet_to(s, e)) marks += std::to_string(e);
    const bool sees = star_map_fleet_visible(scout);
    bool warning = false, shown = false;
    for (int k = 0; k < GameInfoMut; ++k) {
        const int azon = game_info_defs[active_game_infos[k].definition].azon;
        if (azon != 10032) continue;
        warning = true;
        shown = story_game_info_shown_to(azon, EN);
    }
    char line[160];
    std::snprintf(line, sizeof line, "planet %d marks %s scout_always %d flagged_always %d warning %d sees %d shown %d",
                  st_bSearch(10031, 1), marks.empty() ? "-" : marks.c_str(), (s.display_flags & fMindigLathato) != 0,
                  (Flottak[flagged].display_flags & fMindigLathato) != 0, warning, sees, shown);
    return line;
}

} // namespace

// Three players, empire 2 buys the radar: every machine runs its radar alike and marks the
// scout of empire 3 near empire 2's story planet for empire 2 alone. Only machine 2 shows it
// and the planet's warning; machine 1 sees neither, machine 3 its own fleet but not the
// warning. A fleet that another story keeps visible stays so, and the marks and the radar go
// on through a save and load.
TEST(TwoMachinesModes, TheRadarShowsOnlyItsBuyerWhatItBoughtOnThreeMachines)
{
    ot2test::TempDir dir;
    RunSpec plan = logged_plan(dir.path(), 24);
    plan.machines = 3;
    plan.save_and_load_day = 12;
    plan.after_set_up = radar_world;
    plan.report = radar_view;
    plan.forged = {story_command(1, 1, CMD_STORY_START, 1003), story_command(2, 3, CMD_STORY_SPECIAL, 10031)};
    std::vector<MachineRun> runs = run_machines(plan);
    ASSERT_EQ(unfinished_machines(runs, plan), "");
    for (int k = 0; k < 3; ++k) {
        const std::string& r = runs[k].report;
        EXPECT_NE(field(r, "planet"), "0") << r;
        EXPECT_EQ(field(r, "marks"), "2") << "machine " << k + 1 << ": " << r;
        EXPECT_EQ(field(r, "scout_always"), "0") << "machine " << k + 1 << ": " << r;
        EXPECT_EQ(field(r, "flagged_always"), "1") << "machine " << k + 1 << ": " << r;
        EXPECT_EQ(field(r, "warning"), "1") << "machine " << k + 1 << ": " << r;
    }
    EXPECT_EQ(field(runs[0].report, "sees"), "0") << runs[0].report;
    EXPECT_EQ(field(runs[1].report, "sees"), "1") << runs[1].report;
    EXPECT_EQ(field(runs[2].report, "sees"), "1") << "its own fleet: " << runs[2].report;
    EXPECT_EQ(field(runs[0].report, "shown"), "0") << runs[0].report;
    EXPECT_EQ(field(runs[1].report, "shown"), "1") << runs[1].report;
    EXPECT_EQ(field(runs[2].report, "shown"), "0") << runs[2].report;
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}
