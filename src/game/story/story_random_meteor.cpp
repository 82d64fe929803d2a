// Random story 151: a meteor out of deep space smashes the fleets in its way and strikes one
// of the player's planets with what is left of it.
#include "story/story_random_script.h"

namespace randomstory {

// ---- 151: the meteor --------------------------------------------------------------------------

constexpr int METEOR_STRENGTH = 200;

// p must be a real planet number, since its owner is read here; the caller rules out 0 first.
void meteor_order(int m, int p)
{
    order_fleet_move(m, Bolygok[p].pTulaj != 0 ? MOVE_ATTACK : MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0);
}

// Fleet and target planet both carry id 1511. Value 1511 holds the strength left, and value 1512
// stays 1 until the meteor has been announced. Fleets in the way lower the strength before the
// impact reads it.
void story_151(bool setup)
{
    if (setup) {
        int p = own_planet();
        st_bAddNewAzonosito(p, 1511);
        int m = create_story_fleet(text(1511).c_str(), 0, 1511, 0.07f, 3, 0);
        PendingAutoAddShip = 0;
        if (m) {
            Flottak[m].display_flags |= fMeteor;
            order_fleet_move(m, MOVE_ATTACK, TARGET_PLANET, static_cast<float>(p), 0);
        }
        set_story_value(1511, METEOR_STRENGTH);
        set_story_value(1512, 1);
    }
    // Announcement, once it comes near the player's planets.
    if (new_day() && st_vGet(1512) != 0 && fleet_distance_to_empire_planets(st_fSearch(1511, 0), player()) < 150) {
        if (CAMP != 1) video(1511);
        set_fleet_always_visible(1511);
        set_story_value(1512, 0);
        post(camp3(1511, 4511));
        alias_planet(1, st_bSearch(1511, 0));
        add_story_game_info(1511, 0, 0, 0, 1, -1);
    }
    if (new_day() && is_fleet_idle(1511)) {
        int p = st_bSearch(1511, 0);
        if (p) meteor_order(st_fSearch(1511, 0), p);
    }
    if (fleet_arrived_at_planet_matches(1511, 1511)) {
        int p = st_bSearch(1511, 0);
        if (p && Bolygok[p].pTulaj != 0) {
            // The planet may have changed hands during the flight, so the attack is ordered again
            // on arrival for whoever owns it now.
            order_fleet_move(st_fSearch(1511, 0), MOVE_ATTACK, TARGET_PLANET, static_cast<float>(p), 0);
        } else {
            // Its planet has nobody left to strike: the meteor passes.
            delete_story_fleet(1511);
            return end();
        }
    }
    // A fleet in its way takes the blow first.
    int hit = 0;
    // With 1 in the second data field the meteor is at its planet and a fleet there is looked up;
    // with 2 the third field names the fleet. If hit stays 0, nothing stands in the way.
    if (special(18) && special_data(2) == 1)
        hit = fleet_at_planet(st_bSearch(1511, 0), 15.0f, true, true, false, false, 0);
    if (special(18) && special_data(2) == 2) hit = special_data(3);
    if (hit) {
        const int s = st_vGet(1511);
        // Read before meteor_hit_fleet, which may cost the fleet its ships.
        const int w = fleet_in_use(hit) ? Flottak[hit].fAttack : 0;
        int ships = 0, fighters = 0;
        const int left = meteor_hit_fleet(hit, s, &ships, &fighters);
        set_story_value(1511, left);
        if (w < s) {
            post(camp3(1513, 4513));
            // Losses are counted from the full 200, not from this hit: if one fleet cuts it to 150
            // and the next to 110, the second message tells 90 and 45 percent.
            set_message_alias_number(1, METEOR_STRENGTH - left);
            set_message_alias_number(2, (METEOR_STRENGTH - left) * 100 / METEOR_STRENGTH);
        } else if (left > 0) {
            post(camp3(1513, 4513));
        } else {
            if (CAMP == 1) video(1514);
            remove_fleet_units(st_fSearch(1511, 0));
            story_log("Destoryed.");
            if (ships + fighters > 0) {
                post(camp3(1514, 4514));
                set_message_alias_number(1, ships);
                set_message_alias_number(2, fighters);
            } else {
                post(1512);
            }
            end();
        }
    }
    // Impact: what is left strikes the planet.
    if (special(18) && special_data(2) == 1 && st_fSearch(1511, 1)) {
        const int p = st_bSearch(1511, 0), s = st_vGet(1511);
        const int defence = meteor_planet_defence(p);
        if (owned_by_player(p)) {
            if (defence != 0) {
                if (CAMP != 1) video(1518);
                post(defence < s ? 1516 : camp3(1515, 4515));
            } else {
                if (CAMP != 1) video(1519);
                // An undefended planet gets one message for a meteor at its full 200 and another
                // for one weakened on the way.
                post(s == METEOR_STRENGTH ? camp3(1519, 4519) : 1517);
            }
        }
        // Defence is a threshold and is not subtracted: at strength 150 a defence of 150 stops the
        // meteor, while 149 lets it strike with the whole 150. This holds for planets of other
        // owners too.
        if (defence < s) {
            MeteorImpact r = meteor_strike_planet(p, s);
            set_message_alias_number(1, r.destroyed);
            set_message_alias_number(2, r.damaged);
            set_message_alias_number(3, r.population_lost);
        }
        remove_fleet_units(special_data(1));
        end();
    }
}

} // namespace randomstory
