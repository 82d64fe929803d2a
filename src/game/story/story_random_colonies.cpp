// Random colony events: an earthquake, blights and booms of one building type, wealth that
// drops or rises, a research breakthrough, a windfall, a colony drifting towards revolt (174)
// and the rainy season (191); most act in their set-up and end in the same pass.
#include "story/story_random_script.h"

namespace randomstory {

// ---- 152 to 191: colony events ----------------------------------------------------------------

void story_152(bool)
{
    post(1521);
    int p = own_planet();
    st_bAddNewAzonosito(p, 1521);
    alias_planet(1, p);
    each_building(p, [](SurfaceBuilding& b) {
        if (b.eTipus == 0 || draw(0, 100) >= 40) return;
        const int hp = BuildingType[b.eTipus].bHitPoints;
        b.eDamage += hp * draw(20, 75) / 100;
        // The quake damages but never destroys.
        if (b.eDamage >= hp) b.eDamage = hp - 1;
    });
    start_planet_earthquake(p);
    end();
}

// The building's output modifier scaled, kept in its byte.
void scale_modifier(SurfaceBuilding& b, int num, int den)
{
    int v = b.eModosito * num / den;
    b.eModosito = static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Stories 153 and 161: once the invention is developed, a planet with a building of the type
// has every such building's output changed; until then the story waits.
struct OutputEvent {
    int32_t id;
    int invention, type, message, message3, num_lo, num_hi; // num_hi 0: the fixed factor 133/100
};

void output_event(const OutputEvent& e, bool setup)
{
    if (setup) start_story_counter(e.id, 10);
    if (!counter_stopped(e.id)) return;
    int p = 0, slot = 0;
    if (Talalmanyok[e.invention].rProjectAllapot[player()] == STATE_DEVELOPED) {
        p = own_planet();
        slot = pick_random_building_on_planet(p, e.type);
    }
    if (!p || !slot) {
        start_story_counter(e.id, 60);
        return;
    }
    if (e.id == 1611) st_bAddNewAzonosito(p, e.id);
    post(camp3(e.message, e.message3));
    int num = 133, den = 100;
    if (e.num_hi) {
        num = draw(e.num_lo, e.num_hi);
        set_story_value(e.id, num);
    }
    alias_planet(1, p);
    each_building(p, [&](SurfaceBuilding& b) {
        if (b.eTipus == e.type) scale_modifier(b, num, den);
    });
    BolygoInfoAdd(p, e.id, true);
    if (e.id == 1531) st_bAddNewAzonosito(p, e.id);
    end();
}

void story_153(bool setup) { output_event({1531, 133, 53, 1531, 4531, 10, 80}, setup); }
void story_161(bool setup) { output_event({1611, 134, 54, 1611, 4611, 0, 0}, setup); }

bool has_building_of(int p, int lo, int hi)
{
    bool found = false;
    each_building(p, [&](SurfaceBuilding& b) { found |= b.eTipus >= lo && b.eTipus <= hi; });
    return found;
}

void story_155(bool)
{
    const int n = BirodalomHanyBolygo[player()];
    if (n < 6 || n > 39) return end_without_record();
    int p = 0;
    for (int i = 0; i < 30; ++i) {
        p = own_planet();
        if (Bolygok[p].pGazdagsag <= 100) break;
    }
    if (!planet_has_info(p, 1641)) {
        Bolygok[p].pGazdagsag /= 2;
        post(has_building_of(p, 19, 22) ? camp3(1551, 4551) : camp3(1552, 4552));
        st_bAddNewAzonosito(p, 1551);
        alias_planet(1, p);
    }
    end();
}

void story_156(bool)
{
    post(camp3(1561, 4561));
    int p = own_planet();
    st_bAddNewAzonosito(p, 1561);
    each_building(p, [](SurfaceBuilding& b) {
        if (b.eTipus == 53) b.eModosito = 0;
    });
    alias_planet(1, p);
    BolygoInfoAdd(p, 1561, true);
    end();
}

void story_163(bool)
{
    int chosen = 0, groups = 0;
    for (int g = 0; g < 12; ++g) {
        for (int k = 1; k <= 16; ++k) {
            const int t = g * 16 + k;
            if (Talalmanyok[t].rProjectAllapot[player()] != STATE_IN_PROGRESS) continue;
            ++groups;
            if (draw(0, groups - 1) == 0) chosen = t;
            break;
        }
    }
    if (!chosen) return end_without_record();
    set_technology_state(chosen, STATE_DEVELOPED, player());
    post(camp3(1631, 4631));
    set_message_alias_text(1, invention_name(chosen).c_str());
    end();
}

void story_164(bool)
{
    int p = own_planet();
    if (!planet_has_info(p, 1551)) {
        st_bAddNewAzonosito(p, 1641);
        Bolygok[p].pGazdagsag += CAMP == 3 ? 16 : 20;
        post(camp3(1641, 4641));
        alias_planet(1, p);
    }
    end();
}

void story_165(bool setup)
{
    if (setup) {
        start_story_counter(1651, 60);
        const int p = own_planet();
        raise_planet_morale(p, 20);
        st_bAddNewAzonosito(p, 1651);
        each_building(p, [](SurfaceBuilding& b) {
            if (b.eTipus >= 19 && b.eTipus <= 22) b.flags &= static_cast<uint8_t>(~eAktiv);
        });
        // Revealed to all, with its info lent until the story ends.
        add_planet_info_string(1651, -1);
        CHANGE_MONEY_LOGGED(player(), -1, 100000.0);
        post(1651);
        video(1651);
        alias_planet(1, p);
    }
    if (counter_stopped(1651)) end();
}

void story_166(bool)
{
    int found = 0;
    for (int i = 0; i < 20 && !found; ++i) {
        const int p = own_planet();
        each_building(p, [&](SurfaceBuilding& b) {
            if (b.eTipus == 13 && b.eEpIdo == 0) found = p;
        });
    }
    if (!found) return end_without_record();
    video(1661);
    post(1661);
    st_bAddNewAzonosito(found, 1661);
    alias_planet(2, found);
    alias_empire(1, player());
    raise_global_morale(5);
    raise_planet_morale(found, 10);
    end();
}

// ---- 169, 174, 191: a message, a colony drifting towards revolt, the rainy season ------------------

void story_169(bool)
{
    post(1691);
    end();
}

void story_174(bool setup)
{
    if (setup) {
        int p = own_planet();
        st_bAddNewAzonosito(p, 1741);
        post(1741);
        raise_planet_morale(p, -4);
        enable_story_spy_mission(1741);
        start_story_counter(1744, 150);
    }
    // Lost before the revolt (the revolt itself leaves the planet to nobody and is no loss).
    if (new_day() && is_story_counter_running(1744) && !owned_by_player(st_bSearch(1741, 1))) {
        post(1742);
        return end();
    }
    if (StoryEventFlags.flags[EV_SPY] && StoryEventFlags.SpyEventKind == 2 && StoryEventFlags.SpyMissionId == 1741) {
        int answer = is_story_spy_mission_enabled(1741) ? compute_story_spy_chance(4, 50, 20, 100, true) : 0;
        StoryEventFlags.SpyAnswer = answer;
        if (answer != 0) {
            disable_story_spy_mission(1741);
            post(1744);
            return end();
        }
    }
    if (counter_stopped(1744)) {
        SetBolygoTulaj(st_bSearch(1741, 0), 0, -1);
        post(1745);
        start_story_counter(1745, 90);
    }
    if (counter_stopped(1745)) {
        post(1746);
        return end();
    }
    if (ground_battle_finished_matches(0, 1741) && StoryEventFlags.GroundWin &&
        StoryEventFlags.GroundFleetOwner == player()) {
        post(1747);
        end();
    }
}

void story_191(bool)
{
    for (int i = 1; i <= 20; ++i) {
        int p = own_planet();
        RND_CHECK(p, 6966, "b");
        if (i == 20) break;
        const int s = Bolygok[p].pFelszin;
        if (s == 1 || s == 2 || s == 5) {
            BolygoInfoAdd(p, 1910, true);
            break;
        }
    }
    end();
}

} // namespace randomstory
