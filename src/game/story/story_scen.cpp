// The scenario goal stories 360 to 375: a scenario file starts one with its "story" key and
// names what it watches with "vSet", "pazon" and its fleets' story ids. Each checks its inputs
// at its start, then wins or loses the game on its condition, mostly once a day.
#include "story/story_modes.h"
#include "story/story_world.h"

#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "base/routines.h"

#include <string>

namespace {

bool new_day() { return StoryEventFlags.flags[EV_NEW_DAY] != 0; }
bool counter_stopped(int32_t id)
{
    return StoryEventFlags.flags[EV_COUNTER_STOPPED] && StoryEventFlags.StoppedCounter == id;
}
int player() { return story_empire(); }
// The range test comes first so that a number from a scenario file cannot index outside the table.
// A number outside 1 to 18 counts as not alive.
bool alive(int empire) { return empire >= 1 && empire <= 18 && BirodalomEl[empire] != 0; }

// A goal's input that the scenario did not supply ends the goal, not the program: scenario
// files come from outside, and the game can go on without its goal.
void need(bool supplied, int line, const char* expression)
{
    // The line and the expression only identify the failed input in the report; they have no part
    // in the test.
    if (!supplied) story_check_failed("st_scen", line, expression);
}
int32_t need_value(int32_t id, int line, const char* expression)
{
    // Zero stands for a missing value, so a scenario cannot ask for a limit of 0.
    int32_t v = st_vGet(id);
    need(v != 0, line, expression);
    return v;
}
void need_planet(int32_t id, int line, const char* expression) { need(st_bSearch(id, 1) != 0, line, expression); }
void need_fleet(int32_t id, int line, const char* expression) { need(st_fSearch(id, 1) != 0, line, expression); }

// Later the searches are quiet: an id gone since the start is a goal not met.
int planet(int32_t id) { return st_bSearch(id, 1); }
int fleet(int32_t id) { return st_fSearch(id, 1); }
bool player_owns(int32_t planet_id)
{
    // A planet id that is no longer found gives 0 and counts as not owned, without a look at the
    // planet table.
    int p = planet(planet_id);
    return p && Bolygok[p].pTulaj == player();
}

void win()
{
    story_log("Goal %d reached", current_story_number);
    end_story(0, true);
    end_game_video(true);
}
void lose()
{
    story_log("Goal %d lost", current_story_number);
    story_game_over();
}

// Wins on a new day when the condition holds.
void daily_win(bool (*condition)())
{
    // The condition is a plain function pointer, so the lambdas passed in cannot capture anything;
    // they fetch the player and their ids anew each day.
    if (new_day() && condition()) win();
}

void story_360(bool setup)
{
    if (setup) need_fleet(3601, 155, "st_fSearch(3601)");
    daily_win([] {
        int f = fleet(3601);
        return f && Flottak[f].fTulaj != 0;
    });
}

void story_361(bool setup)
{
    // Only 3611 is required. 3612 to 3617 are optional further empires, and the loop below skips
    // those left at 0; the goal is won when none of the named ones is alive.
    if (setup) need_value(3611, 177, "st_vGet(3611)");
    daily_win([] {
        for (int32_t id = 3611; id <= 3617; ++id)
            if (st_vGet(id) != 0 && alive(st_vGet(id))) return false;
        return true;
    });
}

void story_362(bool setup)
{
    if (setup) need_planet(3621, 208, "st_bSearch(3621)");
    daily_win([] { return player_owns(3621); });
}

void story_363(bool setup)
{
    // This check matters more than in the other goals: the win condition is that the fleet is not
    // found, so a scenario that never named one would otherwise win on its first new day.
    if (setup) need_fleet(3631, 231, "st_fSearch(3631)");
    daily_win([] { return fleet(3631) == 0; });
}

void story_364(bool setup)
{
    if (setup) need_planet(3641, 254, "st_bSearch(3641)");
    const int p = planet(3641);
    // The tests run from left to right, so the fleet's owner is read only after the arrival is
    // known to concern this planet and the fleet is known to be in use.
    bool arrived = p && StoryEventFlags.flags[EV_FLEET_ARRIVED] &&
                   StoryEventFlags.ArrivedTargetKind == TARGET_PLANET && StoryEventFlags.ArrivedTarget == p &&
                   fleet_in_use(StoryEventFlags.ArrivedFleet) &&
                   Flottak[StoryEventFlags.ArrivedFleet].fTulaj == player();
    // An arrival wins at once, while ownership is looked at only on a new day.
    if (arrived || (new_day() && player_owns(3641))) win();
}

void story_365(bool setup)
{
    if (setup) need_planet(3651, 278, "st_bSearch(3651)");
    daily_win([] {
        int p = planet(3651);
        return p && Bolygok[p].pFelderites[player()] > 0;
    });
}

void story_366(bool setup)
{
    if (setup) start_story_counter(3661, need_value(3661, 298, "st_vGet(3661)"));
    // When the time is up the goal just ends, with neither the win video nor a game over.
    if (counter_stopped(3661)) end_story(0, true);
}

void story_367(bool setup)
{
    if (setup) need_value(3671, 323, "st_vGet(3671)");
    // The limit must be exceeded: with 5000 asked for, 5000 does not win and 5001 does. Stories
    // 368 and 369 compare in the same way.
    daily_win([] { return available_money(player(), 0) > st_vGet(3671); });
}

void story_368(bool setup)
{
    if (setup) need_value(3681, 343, "st_vGet(3681)");
    daily_win([] { return BirodalomHanyBolygo[player()] > st_vGet(3681); });
}

void story_369(bool setup)
{
    if (setup) {
        need_value(3691, 363, "st_vGet(3691)");
        // The id 3691 is used twice, as a value for the population limit and as the story id of
        // the planet.
        need_planet(3691, 364, "st_bSearch(3691)");
    }
    // player_owns comes first because it fails when the planet is not found, which keeps planet 0
    // from being indexed.
    daily_win([] { return player_owns(3691) && Bolygok[planet(3691)].pLakossag > st_vGet(3691); });
}

void story_370(bool setup)
{
    if (setup) need_value(3701, 384, "st_vGet(3701)");
    if (new_day() && !alive(st_vGet(3701))) lose();
}

// The time left in years, months or days, whichever reads best.
void show_time_left()
{
    // Value 3712 remembers which unit is on display: 1 years, 2 months, 3 days, 0 nothing. Adding
    // it to 3710 gives the info line to take away before a new one is added.
    if (st_vGet(3712) != 0) remove_story_game_info(3710 + st_vGet(3712));
    int d = story_counter_days_left(3711);
    // Years and months are rounded up: 400 days show as 2 years, 360 days as 12 months and 31 days
    // as 2 months. From 30 days down to 2 the exact number is shown.
    if (d > 360) {
        add_story_game_info(3711, (d + 359) / 360, 0, 0, 1, -1);
        set_story_value(3712, 1);
    } else if (d > 30) {
        add_story_game_info(3712, (d + 29) / 30, 0, 0, 1, -1);
        set_story_value(3712, 2);
    } else if (d > 1) {
        add_story_game_info(3713, d, 0, 0, 1, -1);
        set_story_value(3712, 3);
    } else {
        set_story_value(3712, 0);
    }
}

void story_371(bool setup)
{
    if (setup) {
        start_story_counter(3711, need_value(3711, 404, "st_vGet(3711)"));
        // With no unit recorded, the first call of show_time_left has no line to remove.
        set_story_value(3712, 0);
    }
    if (new_day()) show_time_left();
    if (counter_stopped(3711)) lose();
}

void story_372(bool setup)
{
    if (setup) need_fleet(3721, 446, "st_fSearch(3721)");
    if (StoryEventFlags.flags[EV_SPACE_WAR_STARTING]) {
        StoryAdat.EnemyNoRetreat = 1;
        StoryAdat.PlayerNoRetreat = 1;
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) {
        // The first space war to end decides the goal, whether or not fleet 3721 fought in it.
        if (fleet(3721))
            lose();
        else
            win();
    }
}

void story_373(bool setup)
{
    if (setup) {
        need_value(3731, 470, "st_vGet(3731)");
        need_value(3732, 471, "st_vGet(3732)");
    }
    if (!new_day()) return;
    int empire = st_vGet(3731), invention = st_vGet(3732);
    // Both numbers come from the scenario and index the table, so they are checked first; one out
    // of range means the goal is not lost here.
    if (empire >= 1 && empire <= 18 && invention >= 1 && invention <= INVENTIONS &&
        Talalmanyok[invention].rProjectAllapot[empire] == 5)
        lose();
}

void story_374(bool setup)
{
    if (setup) need_value(3741, 489, "st_vGet(3741)");
    daily_win([] {
        // One match among the seven is enough, unlike story 361, which needs every named empire
        // gone. The range test also skips values left at 0.
        for (int32_t id = 3741; id <= 3747; ++id) {
            int e = st_vGet(id);
            if (e >= 1 && e <= 18 && Viszony[player()][e].vSzovetsegiAllapot == 5) return true;
        }
        return false;
    });
}

void story_375(bool setup)
{
    if (setup) {
        need_value(3751, 510, "st_vGet(3751)");
        need_value(3752, 511, "st_vGet(3752)");
    }
    if (!new_day() || st_bSearch(-st_vGet(3751), 1) != 0) return;
    // Equality loses: with a limit of 12, holding 12 planets is a loss and 13 a win.
    if (BirodalomHanyBolygo[player()] > st_vGet(3752))
        win();
    else
        lose();
}

} // namespace

const StoryBlockTable scenario_goal_blocks = {
    {360, story_360}, {361, story_361}, {362, story_362}, {363, story_363}, {364, story_364}, {365, story_365},
    {366, story_366}, {367, story_367}, {368, story_368}, {369, story_369}, {370, story_370}, {371, story_371},
    {372, story_372}, {373, story_373}, {374, story_374}, {375, story_375},
};

void run_scenario_stories()
{
    // The scenario's own scripts run ahead of the goals on each call.
    run_story_blocks(story_scripts[SCRIPT_SCENARIO]);
    run_story_blocks(scenario_goal_blocks);
}
