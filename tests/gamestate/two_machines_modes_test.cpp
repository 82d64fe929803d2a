// The game modes in a network game: the host starts the mode, both machines run it alike and
// the same empire wins on both, each machine telling its own player in its own words.
#include "two_machines.h"

#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "base/vocab.h"
#include "story/story.h"
#include "story/story_world.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

// A network game of `days` with each machine's logs kept.
RunSpec logged_plan(const std::string& folder, int days)
{
    RunSpec plan;
    plan.folder = folder;
    plan.days = days;
    plan.logs = true;
    return plan;
}

std::string field(const std::string& report, const std::string& key)
{
    size_t at = report.find(key + " ");
    if (at == std::string::npos) return "";
    at += key.size() + 1;
    return report.substr(at, report.find(' ', at) - at);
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
    plan.report = [] { return "buyer " + std::to_string(st_vGet(10035)) + " "; };
    plan.forged = {story_command(1, 1, CMD_STORY_START, 1003), story_command(2, 10, CMD_STORY_SPECIAL, 10031)};
    auto runs = run_two_machines(plan);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(runs[k].failure, "") << "machine " << k + 1;
        EXPECT_EQ(field(runs[k].report, "buyer"), "2") << "machine " << k + 1;
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}
