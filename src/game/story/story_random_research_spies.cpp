// Random stories of research and espionage: research material under escort (131), a story spy
// mission (127) and the shape changers who offer themselves as spies (138).
#include "story/story_random_script.h"

namespace randomstory {

// ---- 131: research material under escort ----------------------------------------------------

constexpr int BLOCKING_INVENTION = 184;

int planet_distance(int a, int b)
{
    return static_cast<int>(std::sqrt(static_cast<float>(story_distance2(Bolygok[a].px, Bolygok[a].py, Bolygok[b].px, Bolygok[b].py))));
}

// One building of types 14 to 16 with eEpIdo at 0 is enough. each_building visits nothing for a
// planet number outside 1..HanyBolygo, so 0 gives false.
bool has_finished_lab(int p)
{
    bool found = false;
    each_building(p, [&](SurfaceBuilding& b) { found |= b.eTipus >= 14 && b.eTipus <= 16 && b.eEpIdo == 0; });
    return found;
}

// The technology waits for the material: the blocking invention takes a free prerequisite
// slot, or the third one, whose prerequisite is kept to be put back.
void block_technology(int t)
{
    uint8_t* slot = Talalmanyok[t].prerequisites;
    if (slot[1] == 0) {
        slot[1] = BLOCKING_INVENTION;
    } else if (slot[2] == 0) {
        slot[2] = BLOCKING_INVENTION;
    } else {
        set_story_value(1318, slot[3]);
        slot[3] = BLOCKING_INVENTION;
    }
}

// Undoes block_technology whichever slot it took. With prerequisites 5, 7 and 9 the block saved 9
// and put 184 in slot 3; the loop clears that slot and the saved 9 goes back. If slot 1 or 2 was
// used, 1318 is 0 and nothing is restored.
void unblock_technology(int t)
{
    uint8_t* slot = Talalmanyok[t].prerequisites;
    for (int i = 1; i <= 3; ++i)
        if (slot[i] == BLOCKING_INVENTION) slot[i] = 0;
    if (slot[3] == 0) slot[3] = static_cast<uint8_t>(st_vGet(1318));
    set_story_value(1318, 0);
}

// Setup picks two planets and halts the current research; when counter 1311 stops, a convoy leaves
// with a pursuer behind it. Arrival or loss of the convoy ends the story, and both ways must
// unblock the technology, or the blocking prerequisite would stay in the table.
void story_131(bool setup)
{
    if (setup) {
        if (!developed(57)) return end_without_record();
        int a_best = 0, b_best = 0;
        // Draws 101 random pairs and keeps the longest route between two different planets with
        // finished labs: distances 40, 90 and 60 leave the pair at 90. This is a sample, so the
        // longest possible route can be missed.
        for (int i = 0; i <= 100; ++i) {
            const int a = own_planet(), b = own_planet();
            if (a == b || !has_finished_lab(a) || !has_finished_lab(b)) continue;
            if (!a_best || planet_distance(a_best, b_best) < planet_distance(a, b)) a_best = a, b_best = b;
        }
        const int t = get_empire_current_research(player());
        if (!a_best || t < 1 || t > INVENTIONS) return end_without_record();
        game_log("Story 131: Selecting %d and %d", a_best, b_best);
        st_bAddNewAzonosito(a_best, 1311);
        st_bAddNewAzonosito(b_best, 1312);
        add_planet_info_string(1311, -1);
        add_planet_info_string(1312, -1);
        set_story_value(1319, t);
        // Has to come before block_technology, which writes 1318 only when it displaces slot 3; a
        // stale value would later be restored as a prerequisite.
        set_story_value(1318, 0);
        block_technology(t);
        set_technology_state(t, 2, player());
        post(1311);
        alias_planet(1, a_best);
        alias_planet(2, b_best);
        set_message_alias_text(3, invention_name(t).c_str());
        start_story_counter(1311, 5);
    }
    const int t = st_vGet(1319);
    if (counter_stopped(1311)) {
        create_story_fleet(text(1311).c_str(), 9, 1311, 0.01f, 2, st_bSearch(1311, 0));
        move_story_fleet_to_planet(1311, 1312);
        set_fleet_friendly(1311, 1);
        set_fleet_always_visible(1311);
        create_story_fleet(text(1312).c_str(), 10, 1312, 0.06f, 1, st_bSearch(1312, 0) * 65536);
        attack_fleet_with_story_fleet(1312, 1311);
        post(1314);
        alias_planet(1, st_bSearch(1312, 0));
        add_story_game_info_text(1311, {planet_name(st_bSearch(1311, 0)), planet_name(st_bSearch(1312, 0))}, 1, -1);
    }
    // The ids 1311 and 1312 each name a planet and a fleet: here the first is the convoy and the
    // second the destination planet.
    if (fleet_arrived_at_planet_matches(1311, 1312)) {
        post(1312);
        video(1312);
        unblock_technology(t);
        set_technology_state(t, ResearchAktFejlesztett[player()] != 0 ? STATE_AVAILABLE : STATE_IN_PROGRESS, player());
        set_fleet_wandering(1311);
        clear_fleet_always_visible(1311);
        // The id goes last, because the two calls above find the convoy by it.
        clear_fleet_story_id(1311);
        set_fleet_wandering(1312);
        return end();
    }
    if (space_war_start_has_story_fleet(1311) && space_war_start_has_story_fleet(1312)) join_escorts(1311, 1834);
    // The convoy was in a battle and no longer exists. Unlike on arrival, the time already spent
    // on the technology is set to 0.
    if (war_ended_with(1311) && !st_fSearch(1311, 1)) {
        post(1313);
        set_fleet_wandering(1312);
        unblock_technology(t);
        set_technology_state(t, STATE_AVAILABLE, player());
        Talalmanyok[t].rKutatasAktIdo[player()] = 0;
        return end();
    }
    // A convoy that came through a battle may stand still, so once a day an idle one is sent on;
    // otherwise it could fail to arrive and the story would stay open.
    if (new_day() && st_fSearch(1311, 1) && is_fleet_idle(1311)) move_story_fleet_to_planet(1311, 1312);
}

// ---- 127: a story spy mission -----------------------------------------------------------------

void story_127(bool setup)
{
    if (setup) {
        const int e = pick_random_other_empire(5, 0, 0);
        set_story_value(1271, e);
        post(1271, 161);
        alias_empire(1, e);
    }
    const int e = st_vGet(1271);
    // The 60 days start when the message is read, not when it is posted, and the mission opens at
    // the same moment.
    if (StoryEventFlags.flags[EV_MESSAGE_VIEWED] && StoryEventFlags.MessageId == 1271) {
        start_story_counter(1271, 60);
        enable_story_spy_mission(1271);
        add_story_game_info(1271, 0, 0, 0, 1, -1);
    }
    // The story, not the spy system, decides how the mission went.
    if (StoryEventFlags.flags[EV_SPY] && StoryEventFlags.SpyEventKind == 2 && StoryEventFlags.SpyMissionId == 1271)
        StoryEventFlags.SpyAnswer = 0;
    if (!counter_stopped(1271)) return;
    disable_story_spy_mission(1271);
    const int mission = story_spy_mission_type(1271);
    // The mission table is the program's own: a story mission missing from it is a fault of the program.
    if (!mission) assertion_failed("st_rnd", 1234, "i<MAX_STORY_KEMKULDETES");
    const int me = player();
    if (me < 1 || me > 8) return end();
    KemTipus* spy = nullptr;
    int count = 0;
    // Each spy on the mission gets status 1 again. The pointer keeps the last one found, which is
    // the only one by the time it is used, since counts of 0 and above 1 return first.
    for (int i = 1; i <= spy_slot_count[me]; ++i) {
        KemTipus& s = spy_table[me][i];
        if (s.sStatusz != 3 || s.sKuldetes != mission) continue;
        ++count;
        s.sStatusz = 1;
        spy = &s;
    }
    if (count == 0) return end();
    if (count > 1) {
        post(1274);
        return end();
    }
    // Rank alone decides: a spy of rank 1 or below is lost, with status 0, and a higher one
    // succeeds.
    if (spy->sRang <= 1) {
        post(1273);
        set_message_type(spy->sFaj);
        spy->sStatusz = 0;
        return end();
    }
    post(1272);
    set_message_type(spy->sFaj);
    spy->sStatusz = 1;
    spy->sXP += draw(800, 1200);
    if (!BirodalomIsmeri[me][e]) {
        get_or_add_contact(e, 1);
        BirodalomIsmeri[me][e] = 1;
    }
    for (int k = 0; k < 3; ++k)
        if (const int p = st_bSearch(-e, 1)) Bolygok[p].pFelderites[me] = 1;
    // The table is flat with nine columns for each spying empire: for me 2 and e 5 the index is 2
    // * 9 + 5 = 23. An e outside 1..8 stops the loop before its first round.
    for (int t = 1; t <= INVENTIONS && e >= 1 && e <= 8; ++t)
        if (Talalmanyok[t].rProjectAllapot[e] == STATE_DEVELOPED) Talalmanyok[t].rKemkedeshezIsmeri[me * 9 + e] = 1;
    end();
}

// ---- 138: shape changers offer to serve as spies --------------------------------------------------

constexpr int SHAPE_CHANGERS = 14;

bool living_shape_changer(const KemTipus& s) { return s.sFaj == SHAPE_CHANGERS && s.sStatusz > 0; }
int shape_changer_count()
{
    const int e = player();
    if (e < 1 || e > 8) return 0;
    int n = 0;
    for (int i = 0; i <= std::min(spy_slot_count[e], SPY_SLOTS); ++i) n += living_shape_changer(spy_table[e][i]);
    return n;
}

// A name that none of the player's living shape changers carries (after 30 draws the last).
const char* shape_changer_name()
{
    static const char* const names[] = {"Quiro", "Tesma", "Shape", "Shift", "Swift", "Changer", "Alter"};
    const int e = player();
    int i = 0;
    for (int attempt = 0; attempt < 30; ++attempt) {
        // The bounds fit the seven names, so a new name also needs a higher upper bound.
        i = draw(0, 6);
        bool taken = false;
        for (int s = 0; e >= 1 && e <= 8 && s <= std::min(spy_slot_count[e], SPY_SLOTS); ++s)
            taken = taken || (living_shape_changer(spy_table[e][s]) && std::strcmp(spy_table[e][s].sNev, names[i]) == 0);
        if (!taken) break;
    }
    return names[i];
}

// The number is the places left up to two, but no more than value 1383 offered: with one living
// shape changer it is at most 1. Flag 1384 overrides both, once, and two are enlisted even if two
// already serve.
void enlist_shape_changers()
{
    int k = 2 - std::min(2, shape_changer_count());
    k = std::min(k, static_cast<int>(st_vGet(1383)));
    if (st_vGet(1384)) {
        set_story_value(1384, 0);
        k = 2;
    }
    for (int n = 0; n < k; ++n) {
        const char* name = shape_changer_name();
        const int s = recruit_spy(player());
        if (s <= 0) continue;
        KemTipus r{};
        r.sStatusz = 1;
        r.sFaj = SHAPE_CHANGERS;
        r.sKep = 4;
        r.sKuldetes = 4;
        r.sCelFaj = 3;
        r.sIdo = 1000;
        const uint8_t skills[5] = {0, 5, 2, 6, 1};
        std::copy(std::begin(skills), std::end(skills), r.sTudas);
        r.sRang = 2;
        std::snprintf(r.sNev, sizeof r.sNev, "%s", name);
        r.sUjonnanJelentkezett = 1;
        r.sXP = RANDOM_RANGE_LOGGED(4, spy_level_xp[r.sRang - 1], spy_level_xp[r.sRang]);
        // Stored inside the loop so that the next round's shape_changer_name sees this name as
        // taken.
        spy_table[player()][s] = r;
        DispatchGuard = 1;
        add_spy_report(2, s, 0, 0, 0, 0, player(), 0, 0);
        DispatchGuard = 0;
    }
}

// Value 1381 marks the first visit as still to come, 1382 an offer awaiting its answer, 1383 the
// number offered. Visits can repeat until the player owns the planet, which ends the story.
void story_138(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        st_bAddNewAzonosito(p, 1381);
        post(1381);
        alias_planet(1, p);
        add_planet_info_string(1381, -1);
        set_story_value(1381, 1);
        for (int e = 1; e <= 18; ++e)
            if (e != player()) Bolygok[p].pFelderites[e] = -1;
        set_story_value(1382, 0);
    }
    if (new_day() && owned(1381)) {
        reveal_planet_to_all(1381);
        return end();
    }
    if (player_fleet_arrived_at(1381) && st_vGet(1382) == 0 && story_counter_days_left(1381) == 0) {
        story_log("Enlisting shape changers");
        bool forced = false;
        if (st_vGet(1381)) {
            // The first visit: the planet takes their name and two always come.
            set_story_value(1381, 0);
            set_story_value(1384, 1);
            const int p = st_bSearch(1381, 0);
            BolygoInfoRemove(p, -1381, false);
            std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "%s", text(1381).c_str());
            forced = true;
            story_log("2 forced");
        }
        // With no living shape changer k is 2, with one it is 1, and with two or more it is 0:
        // then, except on the first visit, no offer opens and the seven-day counter alone holds
        // back the next one.
        const int n = shape_changer_count();
        story_log("Found %d of 'em", n);
        const int k = std::max(0, 2 - n);
        story_log("Enlist %d", k);
        if (k == 2 || forced) {
            post(1382);
            set_story_value(1382, 1);
        } else if (k == 1) {
            post(1383);
            set_story_value(1382, 1);
        } else {
            post(1384);
            start_story_counter(1381, 7);
        }
        set_story_value(1383, k);
    }
    if (answered(1382, 3) || answered(1383, 3)) set_story_value(1382, 0);
    if (answered(1382, 2) || answered(1383, 2)) {
        set_story_value(1382, 0);
        enlist_shape_changers();
    }
}

} // namespace randomstory
