// Random stories of finds at planets: the player hears of a planet with a technology (128,
// 129), with buildings (132, 133) or free for a colony (134, 137, 139), may buy its position, and
// profits when one of its fleets gets there first.
#include "story/story_random_script.h"

namespace randomstory {

// ---- 134, 137, 139: planets to find ------------------------------------------------------------

void story_134(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        st_bAddNewAzonosito(p, 1341);
        place_story_buildings(1341);
        post(1341);
        alias_planet(1, p);
        add_planet_info_string(1341, -1);
    }
    // A planet that anyone has taken by a new day ends the story without a message.
    if (new_day() && owned(1341)) return end();
    if (player_fleet_arrived_at(1341)) {
        if (!owned(1341)) post(1342);
        end();
    }
}

void story_137(bool setup)
{
    if (setup) {
        const int p = pick_free_planet_near_distance(0, true);
        if (!p) return end();
        st_bAddNewAzonosito(p, 1371);
        // The three messages tell the same find to different camps: 3 gets 4371, 2 gets 5371 and
        // the rest get 1371.
        post(CAMP == 3 ? 4371 : CAMP == 2 ? 5371 : 1371);
        alias_planet(1, p);
        add_planet_info_string(1371, -1);
        set_planet_report_on_discovery(1371, 1);
    }
    if (new_day() && owned(1371)) return end();
    if (planet_radar_event(1371) && owned(1371)) {
        // owned is true for an owner of any empire, so the player's own colony has to be told
        // apart here. It ends the story quietly.
        if (Bolygok[st_bSearch(1371, 0)].pTulaj != player()) post(1375);
        return end();
    }
    if (player_fleet_arrived_at(1371)) {
        const int t = pick_random_technology(player(), 0);
        // If no technology is left to give, the arrival ends the story without video or message.
        if (t) {
            video(1374);
            set_technology_state(t, STATE_DEVELOPED, player());
            post(1372);
            set_message_alias_text(1, invention_name(t).c_str());
        }
        end();
    }
}

void story_139(bool setup)
{
    if (setup) {
        int best = 0, best_d = 10000;
        for (int p = 1; p <= HanyBolygo; ++p) {
            const BolygoTipus& b = Bolygok[p];
            // A candidate has to be without an owner, pass the pFelderites test and lie outside
            // the player's radar range.
            if (b.pTulaj != 0 || b.pFelderites[player()] < 0 ||
                is_point_in_own_radar_range(static_cast<int>(b.px), static_cast<int>(b.py), 3))
                continue;
            const int d = distance_to_empire_planets(p, player());
            // Equal distances keep the earlier planet. The starting value of 10000 is also a
            // limit, so a planet that far away or further is not chosen.
            if (d >= best_d) continue;
            best = p, best_d = d;
            story_log("Select %d (%s) tav %d", p, b.pNev, d);
        }
        RND_CHECK(best, 2665, "bolygo");
        const int p = st_bSearch(0, 0);
        st_bAddNewAzonosito(p, 1391);
        place_story_buildings(1391);
        set_planet_report_on_discovery(1391, 1);
    }
    if (planet_radar_event(1391)) {
        // A planet that already has an owner is left with it. A free one goes to the player on the
        // radar report alone, without a landing.
        if (owned(1391)) return end();
        const int p = st_bSearch(1391, 0);
        post(1391);
        alias_planet(1, p);
        SetBolygoTulaj(p, player(), -1);
        return end();
    }
    if ((new_day() || special(10)) && owned(1391)) end();
}

// ---- 129: a technology on the nearest undiscovered story planet ------------------------------

bool researchable(int t)
{
    // The range is tested before the table is read, because callers pass a stored value that may
    // be 0.
    if (t < 1 || t > INVENTIONS) return false;
    const int state = Talalmanyok[t].rProjectAllapot[player()];
    if (state < 1 || state > STATE_AVAILABLE) return false;
    // Prerequisites are read from index 1 to 3, and 0 marks an empty place. One that is not yet
    // developed rules the invention out.
    for (int i = 1; i <= 3; ++i) {
        const int need = Talalmanyok[t].prerequisites[i];
        if (need != 0 && Talalmanyok[need].rProjectAllapot[player()] != STATE_DEVELOPED) return false;
    }
    return true;
}

// The planet's position, blurred, in the offer's aliases 2 to 4.
void alias_position(int p)
{
    // Each declarator is finished before the next begins, so the four draws happen in this order.
    // As arguments of one call their order would be open. With px 120.5 and a 37 the text shows
    // 420.87; with c 250 and d 8 the third one shows 250.08.
    const int a = draw(0, 99), b = draw(0, 99), c = draw(0, 600), d = draw(0, 99);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(Bolygok[p].px) + 300 + a / 100.0);
    set_message_alias_text(2, buf);
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(Bolygok[p].py) + 300 + b / 100.0);
    set_message_alias_text(3, buf);
    std::snprintf(buf, sizeof buf, "%.2f", c + d / 100.0);
    set_message_alias_text(4, buf);
}

// ---- 128: a technology left on a planet at distance 100 to 150 -------------------------------

void story_128(bool setup)
{
    // Setup fixes the planet and the technology, and counter 1289 brings the offer shortly after.
    // Value 1282 says that the offer is open and value 1283 that the find has not been reached.
    // Both are set when the offer is posted, so the tests below do nothing before that.
    if (setup) {
        st_bAddNewAzonosito(pick_planet_between_distances(100, 150), 1281);
        const int t = pick_random_technology(player(), 0);
        if (!t) return end();
        set_story_value(1281, t);
        start_story_counter(1289, 2);
    }
    if (counter_stopped(1289)) {
        // The technology is looked at again when the offer falls due, because up to 90 may have
        // passed since answer 4. If it has gone beyond the project stage, the offer is pointless.
        if (Talalmanyok[st_vGet(1281)].rProjectAllapot[player()] > STATE_IN_PROGRESS) return end();
        // The repeated offer is the first one again.
        post(1281, 40);
        const int p = st_bSearch(1281, 0);
        alias_planet(1, p);
        alias_position(p);
        set_story_value(1282, 1);
        set_story_value(1283, 1);
    }
    // Ownership matters until a player fleet arrives. After that value 1283 is 0, and a colony on
    // the planet no longer ends the story.
    if (new_day() && st_vGet(1283) != 0 && owned(1281)) {
        if (st_vGet(1282) != 0) remove_messages_with_id(1281);
        return end();
    }
    if (answered(1281, 2)) {
        set_story_value(1282, 0);
        money(-10000);
        add_planet_info_string(1281, -1);
    }
    if (answered(1281, 3) || expired(1281)) return end();
    if (answered(1281, 4)) start_story_counter(1289, 90);
    // The arrival counts whether or not the position was bought. Value 1283 is cleared so that a
    // second arrival does not start the counter again.
    if (st_vGet(1283) != 0 && player_fleet_arrived_at(1281)) {
        post(1286);
        start_story_counter(1281, 20);
        set_story_value(1283, 0);
    }
    if (counter_stopped(1281)) {
        // One draw in twenty ends the search with nothing. Otherwise counter 1282 leads to a
        // second draw.
        if (draw(1, 20) == 1) {
            post(1283);
            return end();
        }
        post(1282);
        video(1282);
        start_story_counter(1282, 15);
    }
    if (counter_stopped(1282)) {
        const int r = draw(1, 100);
        // The stored technology may have been developed or become unreachable in the meantime, so
        // another one is picked then. The result is 0 when none is left, which ends like a bad
        // draw of 1 to 7.
        if (!researchable(st_vGet(1281))) set_story_value(1281, pick_random_technology(player(), 0));
        const int t = st_vGet(1281);
        if (r < 8 || t == 0) {
            post(1284);
        } else {
            post(1285);
            set_technology_state(t, STATE_DEVELOPED, player());
            set_message_alias_text(1, invention_name(t).c_str());
        }
        end();
    }
}

// The offer comes at once and is not repeated, and a purchase sets a time limit. Value 1293 marks
// the open offer, 1294 that an owner still matters, 1295 that the time has run out and 1298 that
// the planet has been reached.
void story_129(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        st_bAddNewAzonosito(p, 1291);
        const int t = pick_random_technology(player(), 0);
        set_story_value(1291, t);
        set_story_value(1298, 0);
        if (!t) return end();
        post(1291, 20);
        alias_planet(1, p);
        alias_position(p);
        set_story_value(1293, 1);
        set_story_value(1294, 1);
        set_story_value(1295, 0);
    }
    if (answered(1291, 2)) {
        money(-3000);
        add_planet_info_string(1291, -1);
        start_story_counter(1295, 400);
        set_story_value(1293, 0);
    }
    if (answered(1291, 3) || expired(1291)) return end();
    if (new_day() && st_vGet(1294) != 0 && Bolygok[st_bSearch(1291, 0)].pTulaj != 0) {
        if (st_vGet(1293) != 0) remove_messages_with_id(1291);
        return end();
    }
    // The limit of 400 is not stopped by the arrival, so it can still run out during the 20 that
    // follow. This test stands before the result below, so a limit reached on the same pass
    // already counts.
    if (counter_stopped(1295)) set_story_value(1295, 1);
    if (st_vGet(1298) == 0 && player_fleet_arrived_at(1291)) {
        set_story_value(1298, 1);
        BolygoInfoRemove(st_bSearch(1291, 0), -1291, false);
        // Value 1291 holds the find's technology: the find keeps it as the reward rather than
        // putting invention 1 in its place, which would hand out whatever invention 1 is.
        post(1296);
        start_story_counter(1291, 20);
        set_story_value(1294, 0);
    }
    if (counter_stopped(1291)) {
        if (st_vGet(1295) == 1) {
            post(1293);
            return end();
        }
        post(1292);
        video(1292);
        start_story_counter(1292, 15);
    }
    if (counter_stopped(1292)) {
        post(1295);
        if (!researchable(st_vGet(1291))) set_story_value(1291, pick_random_technology(player(), 0));
        const int t = st_vGet(1291);
        if (t != 0) {
            set_technology_state(t, STATE_DEVELOPED, player());
            set_message_alias_text(1, invention_name(t).c_str());
        } else {
            // With no technology left the message still needs its first alias, so a fixed text
            // takes the place of the invention's name.
            set_message_alias_text(1, text(1291).c_str());
        }
        end();
    }
}

// ---- 132, 133: planets with buildings, whose position can be bought ---------------------------

// The planet's blurred position as one text in alias 2 (reading, y and x drawn in that order).
void alias_position_line(int p)
{
    // The draws are separate statements so that their order is fixed, although the text shows x, y
    // and then the reading. With px 10 and a 5 the text begins with 310.05.
    const int c = draw(0, 600), d = draw(0, 99), b = draw(0, 99), a = draw(0, 99);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f, %.2f, %.2f", static_cast<double>(Bolygok[p].px) + 300 + a / 100.0,
                  static_cast<double>(Bolygok[p].py) + 300 + b / 100.0, c + d / 100.0);
    set_message_alias_text(2, buf);
}

void buy_position(int32_t planet_id, int price)
{
    money(-price);
    add_planet_info_string(planet_id, -1);
    // Stories 132 and 133 do not ask for the discovery report in setup, so it is the purchase that
    // switches it on.
    set_planet_report_on_discovery(planet_id, 1);
}

void story_132(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        RND_CHECK(p, 1901, "b");
        st_bAddNewAzonosito(p, 1321);
        place_story_buildings(1321);
        post(1321, 30);
        alias_planet(1, p);
        alias_position_line(p);
        // Value 1329 is 1 while the offer is open. It tells the daily test whether there is still
        // a message to remove.
        set_story_value(1329, 1);
    }
    if (answered(1321, 2)) {
        buy_position(1321, 1000);
        set_story_value(1329, 0);
    }
    if (answered(1321, 3) || expired(1321)) return end();
    if (new_day() && owned(1321)) {
        if (st_vGet(1329)) remove_messages_with_id(1321);
        return end();
    }
    if (planet_radar_event(1321) || player_fleet_arrived_at(1321)) {
        // The message is for a planet found free. The story ends on the discovery in either case.
        if (!owned(1321)) post(1322);
        end();
    }
}

// A rival's colony fleet turns home and is a story fleet no more.
void rival_goes_home(int32_t fleet)
{
    if (!fleet_exists(fleet)) return;
    // The fleet's id is also the id of its home planet, so the same number serves twice. The order
    // has to come before the id is cleared, because it finds the fleet by that id.
    move_story_fleet_to_planet(fleet, fleet);
    clear_fleet_story_id(fleet);
}

void send_rival(int e, int32_t id, int cruisers, int tanks)
{
    // The home planet is registered first, since both the creation below and the later way home
    // look it up under the fleet's id.
    st_bAddNewAzonosito(st_bSearch(-e, 0), id);
    create_story_fleet(text(id).c_str(), e, id, 0.05f, -st_bSearch(id, 0), 0);
    add_units_to_story_fleet(id, 4, 1);
    add_units_to_story_fleet(id, 3, cruisers);
    add_tanks_to_story_fleet(id, 1, tanks);
    move_story_fleet_to_planet(id, 1331);
}

// The player may buy the position cheaply, and two rival empires then race for the planet, or
// dearly without rivals. Values 1331 and 1332 hold the empires while their fleets are 1332 and
// 1333, so each fleet's number is one above the value of its empire.
void story_133(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        RND_CHECK(p, 1981, "b");
        st_bAddNewAzonosito(p, 1331);
        const int e1 = pick_random_other_empire(0, 0, 0);
        const int e2 = pick_random_other_empire(e1, 0, 0);
        RND_CHECK(e1 && e2, 1987, "bir1 && bir2");
        set_story_value(1331, e1);
        set_story_value(1332, e2);
        post(1331, 30);
        alias_planet(1, p);
        alias_position_line(p);
        place_story_buildings(1331);
        set_story_value(1339, 1);
        set_story_value(1338, 0);
    }
    if (answered(1331, 2)) {
        buy_position(1331, 3000);
        // The two counters are drawn independently and their ranges overlap, so either rival may
        // set out first.
        const int d1 = draw(260, 318);
        const int d2 = draw(240, 344);
        start_story_counter(1331, d1);
        start_story_counter(1332, d2);
        set_story_value(1339, 0);
    }
    if (answered(1331, 3)) {
        // The dearer answer keeps the rivals at home.
        buy_position(1331, 6000);
        start_story_counter(1339, 20);
        set_story_value(1339, 0);
    }
    if (answered(1331, 4) || expired(1331)) return end();
    if (counter_stopped(1331)) send_rival(st_vGet(1331), 1332, 3, 3);
    if (counter_stopped(1332)) send_rival(st_vGet(1332), 1333, 4, 4);
    const bool second = arrived_anywhere(1333);
    if (second || arrived_anywhere(1332)) {
        const int32_t fleet = second ? 1333 : 1332;
        // A rival that comes too late is sent home. On a free planet it founds its colony, and its
        // fleet is used up in doing so. For fleet 1333 the owner comes from value 1332.
        if (owned(1331)) {
            move_story_fleet_to_planet(fleet, fleet);
        } else {
            give_planet_colony(st_bSearch(1331, 0), st_vGet(second ? 1332 : 1331), 0);
            delete_story_fleet(fleet);
        }
    }
    // The race is over as soon as the planet has an owner, whoever it is. Rivals still flying turn
    // back, and an unanswered offer is withdrawn.
    if (new_day() && owned(1331)) {
        rival_goes_home(1332);
        rival_goes_home(1333);
        if (st_vGet(1339) == 1) remove_messages_with_id(1331);
        return end();
    }
    // Radar and arrival can both report the planet, so value 1338 lets the first of them through
    // and holds back the rest. A free planet brings message 1332, a rival's colony brings 1333 and
    // the player's own brings none.
    if ((planet_radar_event(1331) || player_fleet_arrived_at(1331)) && st_vGet(1338) == 0) {
        const int p = st_bSearch(1331, 0);
        if (!owned(1331))
            post(1332);
        else if (Bolygok[p].pTulaj != player())
            post(1333);
        BolygoInfoRemove(p, -1331, false);
        set_story_value(1338, 1);
    }
    // The last condition demands a planet that was really found, so a search result of 0 cannot
    // match the event by accident.
    if (special_event_matches(10, player(), st_bSearch(1331, 1), 0) && st_bSearch(1331, 1)) {
        rival_goes_home(1332);
        rival_goes_home(1333);
        end();
    }
}

} // namespace randomstory
