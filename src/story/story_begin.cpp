// The opening stories of a campaign: short episodes of its first years, each drawn by master
// story 401 and each ending itself. They act for the story empire (the local player's).
#include "story/story_modes.h"
#include "story/story_world.h"

#include "gamestate/fleets.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "info/messages.h"
#include "shell/routines.h"
#include "shell/strtab.h"

#include <string>

namespace {

bool special(int type) { return StoryEventFlags.flags[EV_SPECIAL] && StoryEventFlags.SpecialType == type; }
int player() { return story_empire(); }
#define CHECK(condition) \
    if (!(condition)) story_check_failed("st_begin", __LINE__, #condition)

// ---- 22: reach the nearest candidate planet --------------------------------------------------

void story_22(bool setup)
{
    if (setup) {
        CHECK(st_fSearch(-player(), 1) != 0);
        const int candidates = st_vGet(500);
        CHECK(candidates != 0);
        int best = 0, best_choice = 0, best_distance = 1000000;
        for (int c = 0; c < candidates; ++c) {
            int p = st_bSearch(500 + c, 1);
            CHECK(p != 0);
            if (Bolygok[p].pFelderites[player()] != 0) continue;
            int d = distance_to_empire_planets(p, -1);
            if (d < best_distance) best = p, best_choice = c, best_distance = d;
        }
        CHECK(best != 0);
        st_bAddNewAzonosito(best, 221);
        post_message(CAMP == 2 ? 9221 : 221, 0);
        set_message_alias_text(1, get_string_by_id(29, best_choice + 1).c_str());
    }
    const int p = st_bSearch(221, 1);
    if (!p) return;
    const StoryEventData& ev = StoryEventFlags;
    bool colonised = special(10) && ev.SpecialData[2] == p;
    bool reached = (colonised && ev.SpecialData[1] == player()) ||
                   (ev.flags[EV_FLEET_ARRIVED] && ev.ArrivedTargetKind == TARGET_PLANET && ev.ArrivedTarget == p &&
                    fleet_in_use(ev.ArrivedFleet) && Flottak[ev.ArrivedFleet].fTulaj == player());
    if (reached) {
        if (Bolygok[p].pTulaj == 0 || Bolygok[p].pTulaj == player()) {
            post_message(CAMP == 2 ? 9223 : 223, 0);
            CHANGE_MONEY_LOGGED(player(), -1, 20000);
            set_message_alias_text(1, Bolygok[p].pNev);
        }
        end_story(0, true);
    } else if (colonised) {
        end_story(0, true);
    }
}

} // namespace

const StoryBlockTable opening_blocks = {
    {22, story_22},
};

void run_opening_stories()
{
    run_story_blocks(story_scripts[SCRIPT_OPENING]);
    run_story_blocks(opening_blocks);
}
