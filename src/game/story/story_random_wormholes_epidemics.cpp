// Random stories of wormholes, morale and epidemics: the first passage through a wormhole
// (142), planets of low morale (144, 146), an epidemic (149) and a virus outbreak (150).
#include "story/story_random_script.h"

namespace randomstory {

// A uniform choice among candidates offered in order (the last accepted wins).
struct UniformPick {
    StoryRandomPicker picker{5};
    // Stays 0 until an offer is accepted. Planets are numbered from 1, so the stories below take 0
    // as no candidate found.
    int choice = 0;
    void offer(int candidate)
    {
        if (picker.offer(1)) choice = candidate;
    }
};

// ---- 142 to 150: wormholes, morale and epidemics ----------------------------------------------

bool wormhole_used(bool both)
{
    for (int w = 1; w <= WormholeCount; ++w) {
        bool a = Wormholes[w].ends[0].zero != 0, b = Wormholes[w].ends[1].zero != 0;
        // With both set, the two marks must be on the same wormhole; one marked end on each of two
        // wormholes does not count.
        if (both ? a && b : a || b) return true;
    }
    return false;
}

void story_142(bool setup)
{
    if (setup) {
        if (WormholeCount == 0 || wormhole_used(false)) return end();
        set_story_value(1421, 0);
    } else if (new_day() && st_vGet(1421) == 0 && wormhole_used(false)) {
        // If both ends are already marked by the daily look, the story ends without a message.
        // With one end marked, value 1421 becomes 1, which keeps this branch from posting twice.
        if (wormhole_used(true)) return end();
        set_story_value(1421, 1);
        post(camp3(1421, 4421));
    }
    if (special(20) && special_data(1) == player() && special_data(2) == 1) {
        post(1425);
        end();
    }
}

void story_144(bool setup)
{
    if (setup) {
        start_story_counter(1441, 30);
        set_story_value(1441, 0);
    }
    if (counter_stopped(1441)) {
        // The integer division drops the last digit, so a planet at 1999 qualifies (199) and one
        // at 2000 does not (200). Ownership plays no part in this choice.
        UniformPick pick;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pHangulat / 10 < 200) pick.offer(p);
        if (pick.choice) {
            post(1441);
            alias_planet(1, pick.choice);
            start_story_counter(1442, 120);
            // The id 1441 put on the planet is what later passes search for; the pick itself is
            // not kept.
            st_bAddNewAzonosito(pick.choice, 1441);
        } else {
            start_story_counter(1441, 30);
        }
    }
    if (new_day() && is_story_counter_running(1442) && !owned_by_player(st_bSearch(1441, 1))) stop_story_counter(1442);
    if (counter_stopped(1442)) {
        int p = st_bSearch(1441, 0);
        // 3009 gives 300 and fails, 3010 gives 301 and passes.
        if (p && Bolygok[p].pHangulat / 10 > 300) {
            post(1446);
            alias_planet(1, p);
        }
    }
    // Events 21 and 22 share value 1441, so the first of them to come is reported and later ones
    // of either kind are not.
    if (special(21) && st_vGet(1441) == 0) {
        post(1444);
        alias_planet(1, special_data(1));
        set_story_value(1441, 1);
    }
    if (special(22) && st_vGet(1441) == 0) {
        int p = special_data(1);
        post(1445);
        alias_planet(1, p);
        alias_empire(2, p >= 1 && p <= HanyBolygo ? Bolygok[p].pTulaj : 0);
        set_story_value(1441, 1);
    }
}

void story_146(bool setup)
{
    if (setup) {
        set_story_value(1469, 0);
        start_story_counter(1469, 10);
    }
    if (counter_stopped(1469)) {
        UniformPick pick;
        // Morale is compared undivided here, unlike in story 144.
        for (int p = 1; p <= HanyBolygo; ++p)
            if (owned_by_player(p) && Bolygok[p].pFelderites[player()] > 0 && Bolygok[p].pHangulat < 350) pick.offer(p);
        if (pick.choice) {
            st_bAddNewAzonosito(pick.choice, 1461);
            start_story_counter(1461, 2);
        } else if (st_vGet(1469) < 11) {
            // Value 1469 counts the empty scans. Values 0 to 10 each allow a retry, so the twelfth
            // empty scan ends the story.
            increment_story_value(1469);
            start_story_counter(1469, 360);
        } else {
            return end();
        }
    }
    if (counter_stopped(1461)) {
        post(1461);
        alias_planet(1, st_bSearch(1461, 0));
        start_story_counter(1462, 30);
    }
}

constexpr int EPIDEMIC_INFO = 1491;

void story_149(bool setup)
{
    if (setup) {
        if (BirodalomHanyBolygo[player()] <= 7) return end();
        int b = own_planet();
        RND_CHECK(b, 3538, "b");
        std::string list;
        for (int round = 0; round < 4; ++round) {
            int best = 0, best_d = 0;
            for (int p = 1; p <= HanyBolygo; ++p) {
                // Planets already marked are skipped, so each round finds the next nearest to b.
                // The first round can take b itself, at distance 0.
                if (!owned_by_player(p) || Bolygok[p].pFelszin == 7 || planet_has_info(p, EPIDEMIC_INFO)) continue;
                int dx = static_cast<int>(Bolygok[p].px) - static_cast<int>(Bolygok[b].px);
                int dy = static_cast<int>(Bolygok[p].py) - static_cast<int>(Bolygok[b].py);
                // Squared distances give the same order as true ones. On a tie the lower planet
                // number stays.
                if (best && dx * dx + dy * dy >= best_d) continue;
                best = p, best_d = dx * dx + dy * dy;
            }
            if (!best) continue;
            BolygoInfoAdd(best, EPIDEMIC_INFO, true);
            if (!list.empty()) list += ", ";
            list += Bolygok[best].pNev;
        }
        RND_CHECK(!list.empty(), 3560, "str.GetLength()");
        post(1491);
        set_message_alias_text(1, list.c_str());
        start_story_counter(1491, 150);
    }
    if (counter_stopped(1491)) {
        UniformPick pick;
        int n = 0;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (planet_has_info(p, EPIDEMIC_INFO)) pick.offer(p), ++n;
        if (pick.choice) BolygoInfoRemove(pick.choice, EPIDEMIC_INFO, false);
        // n was counted before the removal. With four marked planets one mark goes when the
        // counter of 150 stops and one more after each 20, so the last goes at 210 with n at 1.
        if (n > 1) {
            start_story_counter(1491, 20);
        } else {
            post(1492);
            end();
        }
    }
}

void story_150(bool)
{
    // The set-up flag is ignored because the whole story happens in one pass.
    post(1501);
    int p = own_planet();
    st_bAddNewAzonosito(p, 1501);
    Bolygok[p].pVirusIdo = static_cast<int16_t>(Bolygok[p].pVirusIdo + 50);
    mark_planet_virus(p);
    alias_planet(1, p);
    BolygoInfoAdd(p, VIRUS_INFO, false);
    end();
}

} // namespace randomstory
