// Random stories of deals: the traders broker peace and trade (116, 117) and pay bounties
// (118), the pirates sell a secret (136), the traders sell a seized planet (145), and an empire
// asks for help against the pirates (147, 148).
#include "story/story_random_script.h"

namespace randomstory {

// ---- 116, 117: the traders broker peace and trade ------------------------------------------

void story_116(bool setup)
{
    if (setup) {
        const int e = pick_random_hostile_empire(5);
        // The zero test has to come first, as e is used as an index right after it.
        if (!e || Viszony[player()][e].vSzovetsegiAllapot == 2) return end_without_record();
        set_story_value(1161, e);
        post(1161, 140);
        alias_empire(1, player());
        alias_empire(2, e);
    }
    const int e = st_vGet(1161);
    // Acceptance is tested before the daily look at the relation, so an answer on the same pass
    // still makes the peace and earns the 3 points.
    if (answered(1161, 2)) {
        set_pair_state_3(player(), e);
        relation(9, 3);
        return end();
    }
    // The offer has lost its purpose once the relation is no longer below three. The open message
    // is removed so that it cannot be answered after the story has ended.
    if (new_day() && !relation_below_three(player(), e)) {
        remove_messages_with_id(1161);
        return end();
    }
    if (answered(1161, 3)) return end();
    // Silence costs 2 points with the traders, while the plain refusal above costs nothing.
    if (expired(1161)) {
        relation(9, -2);
        end();
    }
}

void story_117(bool setup)
{
    if (setup) {
        const int e = pick_random_peaceful_empire(5, 0);
        // The checks build on one another: the empire has to be non-zero before it can index the
        // tables of contacts and agreements.
        RND_CHECK(e, 949, "bir");
        RND_CHECK(BirodalomIsmeri[player()][e], 950, "BirodalomIsmeri[EN][bir]");
        RND_CHECK(!Viszony[player()][e].vTradeAgreement, 951, "!Viszony[EN][bir].vTradeAgreement");
        set_story_value(1171, e);
        post(1171, 40);
        alias_empire(1, player());
        alias_empire(2, e);
    }
    const int e = st_vGet(1171);
    // Unlike in story 116, this test precedes the answers. If an agreement already exists on a new
    // day, the story closes without the gains of a late acceptance.
    if (new_day() && Viszony[player()][e].vTradeAgreement) {
        remove_messages_with_id(1171);
        return end();
    }
    if (answered(1171, 2)) {
        // The agreement is stored once for each side, and both entries have to change together or
        // the two empires would disagree about it.
        Viszony[player()][e].vTradeAgreement = Viszony[e][player()].vTradeAgreement = 1;
        relation(e, 8);
        relation(9, 3);
        return end();
    }
    if (answered(1171, 3) || expired(1171)) {
        relation(9, -1);
        end();
    }
}

// ---- 118: bounties for released trader fleets ----------------------------------------------

void story_118(bool setup)
{
    // Value 1181 counts the player's victories over released traders and value 1182 the bounties
    // paid. The story does not end itself, so both counts go on from battle to battle.
    if (setup) {
        set_story_value(1181, 0);
        set_story_value(1182, 0);
    }
    if (!StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) return;
    const int slot = space_war_slot_of_empire(9);
    // A bounty needs the player and the traders in the same battle and the player as its winner.
    // Slots count from 1, with 0 for an empire that took no part, hence the slot - 1 below: slot 1
    // is participant 0.
    if (!space_war_slot_of_empire(player()) || !slot || last_space_battle_winner != player()) return;
    const int32_t id = SpaceWarParticipants[slot - 1].story_id;
    // That trader belongs to the Tolvane trader story.
    if (is_story_active(302, false) && st_vGet(3021) == id) return;
    // Both limits belong to the range, so 10000 and 11000 count as well.
    if (id < 10000 || id > 11000) return;
    increment_story_value(1181);
    // The fifth victory brings message 1191 in place of a bounty. The test is for equality, so the
    // sixth goes on to the draw again.
    if (st_vGet(1181) == 5) {
        post(1191);
        return;
    }
    if (draw(1, 3) != 1) return;
    increment_story_value(1182);
    post(1181);
    // Draws of 3, 4 and 5 pay 6000, 8000 and 10000.
    const int amount = draw(3, 5) * 2000;
    set_message_alias_number(1, amount);
    CHANGE_MONEY_LOGGED(player(), -1, amount);
}

// ---- 136: the pirates know of an undiscovered planet ---------------------------------------------

void pirates_leave(int relation_change)
{
    // A change of 0 leaves the relation alone. The story is not ended here, so each caller has to
    // do that itself.
    if (relation_change) relation(10, relation_change);
    set_fleet_wandering(1362);
}

// The pirates wait near a planet until radar finds them, then offer to lead the player to the
// unknown planet 1361. A player fleet arriving there starts counter 1362, after which they either
// leave or hand over a technology and ask for an answer. Value 1360 records that the offer has
// been made.
void story_136(bool setup)
{
    if (setup) {
        st_bAddNewAzonosito(find_nearest_unknown_story_planet(), 1361);
        const int f = create_story_fleet(text(1362).c_str(), 10, 1362, 0.07f, 1, 0);
        // The copy keeps the place where the pirate fleet was put, which gives both planet 1362
        // and the direction of its first move.
        const StoryFleetPlacementRecord at = StoryFleetPlacement;
        st_bAddNewAzonosito(at.planet, 1362);
        if (f && story_planet_ok(at.planet)) {
            float x = 0, y = 0;
            step_towards(Bolygok[at.planet].px, Bolygok[at.planet].py, static_cast<float>(at.x),
                         static_cast<float>(at.y), 25, x, y);
            order_fleet_move(f, MOVE_GO, TARGET_POINT, x, y);
        }
        set_fleet_report_on_discovery(1362, 1);
        start_story_counter(1364, 600);
    }
    if (counter_stopped(1364)) {
        pirates_leave(0);
        return end();
    }
    if (fleet_radar_event(1362)) {
        stop_story_counter(1364);
        // A second radar report does not repeat the offer. It starts counter 1361, and if no
        // player fleet reaches the planet within it, the pirates lose patience and leave.
        if (st_vGet(1360) == 1) {
            start_story_counter(1361, 30);
        } else {
            post(1361, 120);
            alias_planet(1, st_bSearch(1361, 0));
            set_story_value(1360, 1);
        }
    }
    if (answered(1361, 2)) {
        // The pirates lead the way to the planet.
        add_planet_info_string(1361, -1);
        // The goal is shifted by up to 10 each way. Here dy is drawn before dx, and swapping the
        // lines would exchange the two random numbers.
        const int dy = draw(-10, 10);
        const int dx = draw(-10, 10);
        const int p = st_bSearch(1361, 0);
        order_to_point(1362, Bolygok[p].px + static_cast<float>(dx), Bolygok[p].py + static_cast<float>(dy));
    }
    if (answered(1361, 3)) {
        pirates_leave(0);
        return end();
    }
    // Ignoring the offer costs 1 point with the pirates, whereas refusing it costs nothing.
    if (expired(1361)) {
        pirates_leave(-1);
        return end();
    }
    if (player_fleet_arrived_at(1361)) {
        // The arrival stops the impatience counter; otherwise it could still send the pirates away
        // before the gift.
        stop_story_counter(1361);
        start_story_counter(1362, 14);
        BolygoInfoRemove(st_bSearch(1361, 0), -1361, false);
    }
    if (war_ended_with(1362) && space_war_slot_of_empire(player())) {
        const bool pirates_won = space_war_won_by_story_fleet(1362);
        if (st_vGet(1366) >= 1 && pirates_won) {
            relation(10, -10);
            money(5000);
            post(1366);
        } else if (pirates_won || st_vGet(1366) >= 1) {
            relation(10, -5);
            post(1368);
            set_fleet_wandering(1362);
        } else {
            relation(10, -5);
            post(1369);
        }
        return end();
    }
    if (counter_stopped(1361)) {
        post(1367);
        pirates_leave(0);
        return end();
    }
    if (counter_stopped(1362)) {
        if (draw(1, 10) == 1) {
            post(1363);
            pirates_leave(0);
            return end();
        }
        // A result of 0 means there is no technology to give. The message is posted even then.
        const int t = pick_random_technology(player(), 0);
        if (t) set_technology_state(t, STATE_DEVELOPED, player());
        post(draw(0, 1) == 1 ? 1362 : 1363);
    }
    if (answered(1362, 2) || answered(1362, 3)) {
        set_story_value(1366, 2);
        pirates_leave(-7);
        return end();
    }
    if (answered(1362, 4)) {
        pirates_leave(9);
        // This flag outlives the story: pirate_hunt reads it to choose the other message for story
        // 147.
        set_story_flag(1361);
        return end();
    }
    // The pirates' price for keeping quiet about the gift.
    const struct {
        // Each row is one reply to message 1363. Answer 5, for example, takes 10 points off the
        // relation with the pirates and pays 30000, while answer 4 adds 9 and skips the payment.
        int answer, relation, money;
    } deals[] = {{2, -7, 25000}, {5, -10, 30000}, {6, -17, 50000}, {4, 9, 0}};
    for (const auto& d : deals)
        if (answered(1363, d.answer)) {
            relation(10, d.relation);
            if (d.money) money(d.money);
            set_fleet_wandering(1362);
            return end();
        }
}

// ---- 145: the traders sell a seized planet -------------------------------------------------------

void story_145(bool setup)
{
    if (setup) {
        const int e = pick_random_other_empire(0, 0, 0);
        set_story_value(1459, e);
        const int p = st_bSearch(-e, 0);
        // The planet is registered before it changes hands, because the search by empire would no
        // longer return it afterwards.
        st_bAddNewAzonosito(p, 1451);
        SetBolygoTulaj(p, 9, -1);
        start_story_counter(1451, 30);
    }
    const int e = st_vGet(1459);
    const int p = st_bSearch(1451, 1);
    if (counter_stopped(1451)) {
        post(1451);
        alias_planet(1, p);
        alias_empire(2, e);
    }
    // The answers: price, chance in tenths, days until the traders decide.
    const struct {
        // The price is paid with the answer, before the chance is drawn. Answer 2 takes 50000 at
        // once and has its decision after 15 days.
        int answer, price, chance, days;
    } offers[] = {{2, 50000, 7, 15}, {3, 10000, 2, 15}, {4, 0, 0, 5}};
    for (const auto& o : offers)
        if (answered(1451, o.answer)) {
            if (o.price) money(-o.price);
            set_story_value(1451, o.chance);
            start_story_counter(1452, o.days);
        }
    // Without an answer there is no draw, and the former owner's fleet sets out after 7 days.
    if (expired(1451)) start_story_counter(1453, 7);
    if (counter_stopped(1452)) {
        // The draw must not exceed the chance. With 7, draws of 8 to 10 fail; with 0, even a draw
        // of 1 fails, so answer 4 cannot win the planet.
        if (st_vGet(1451) < draw(1, 10)) {
            start_story_counter(1453, 15);
        } else {
            SetBolygoTulaj(p, player(), -1);
            relation(e, -10);
            post(1452);
            alias_planet(1, p);
            alias_empire(2, player());
            return end();
        }
    }
    if (counter_stopped(1453)) {
        create_story_fleet(text(1451).c_str(), e, 1451, 0.05f, 2, st_bSearch(-e, 0));
        move_story_fleet_to_planet(1451, 1451);
    }
    if (arrived_anywhere(1451)) {
        // The empire takes its planet back; the story stays.
        SetBolygoTulaj(p, e, -1);
        delete_story_fleet(1451);
    }
    if (war_ended_with(1451)) {
        if (!space_war_won_by_story_fleet(1451)) {
            SetBolygoTulaj(p, player(), -1);
            post(1453);
            relation(e, -18);
        }
        end();
    }
}

// ---- 147, 148: an empire asks for help against the pirates ---------------------------------------

bool diplomacy_answer(int32_t special)
{
    // The event flag is tested together with the id, so an id left from an earlier answer does not
    // count by itself.
    return StoryEventFlags.flags[EV_DIPLOMACY_ANSWER] && StoryEventFlags.DiplomacySpecialId == special;
}

struct PirateHunt {
    int32_t story, id;   // id: 1471 or 1481, the base of the story's ids
    int32_t alt_message; // posted instead when story 136's flag is set (0: none)
    int days;
};
// The order matters, because story_147 and story_148 pick their record by position.
const PirateHunt pirate_hunts[] = {{147, 1471, 1479, 25}, {148, 1481, 0, 20}};

bool hunt_answered(const PirateHunt& h, int answer)
{
    // An alt_message of 0 is not asked about at all, so story 148 is decided by its own message
    // alone.
    return answered(h.id, answer) || (h.alt_message && answered(h.alt_message, answer));
}

// Both stories derive their numbers from h.id: it names the message, counter, fleet, value and
// starting planet, and h.id + 1 is the goal. Value h.id is 2 after answer 2, 1 after answer 3 and
// 0 once the diplomacy answer has come; the counter acts on it when it stops.
void pirate_hunt(const PirateHunt& h, bool setup)
{
    const int32_t value_e = h.story * 10 + 9;
    if (setup) {
        const int e = pick_random_other_empire(0, 0, 0);
        set_story_value(value_e, e);
        const int p1 = st_bSearch(-e, 0);
        st_bAddNewAzonosito(p1, h.id);
        int p2 = p1;
        // The goal has to differ from the start. An empire with a single planet gives the same one
        // each time, so the loop stops after 100 tries and the story ends.
        for (int i = 0; i < 100 && p2 == p1; ++i) p2 = st_bSearch(-e, 0);
        if (p2 == p1) return end();
        st_bAddNewAzonosito(p2, h.id + 1);
        const bool alt = h.alt_message && get_story_flag(1361);
        post(alt ? h.alt_message : h.id);
        // The positions shift with the story. In 147 the empire fills aliases 1 and 2 and the
        // planets 3 and 4; in 148 the empire is 1 and the planets are 2 and 3.
        int n = 1;
        alias_empire(n++, e);
        if (h.alt_message) alias_empire(n++, e);
        alias_planet(n++, p1);
        alias_planet(n, p2);
    }
    const int e = st_vGet(value_e);
    for (int answer : {2, 3})
        if (hunt_answered(h, answer)) {
            set_story_value(h.id, answer == 2 ? 2 : 1);
            start_story_counter(h.id, h.days);
            add_story_diplomacy_special(h.id, e, -1);
        }
    if (expired(h.id) || (h.alt_message && expired(h.alt_message))) return end();
    if (counter_stopped(h.id)) {
        const int v = st_vGet(h.id);
        // The fleet sets out with a value of 2 and not otherwise. A value of 0 in story 147 means
        // that the player gave the diplomacy answer, which costs 6 points with the pirates.
        if (v < 2) {
            if (h.story == 147 && v == 0) relation(10, -6);
            return end();
        }
        create_story_fleet(text(h.id).c_str(), e, h.id, 0.05f, 2, st_bSearch(h.id, 0));
        move_story_fleet_to_planet(h.id, h.id + 1);
    }
    if (diplomacy_answer(h.id)) {
        relation(e, 10);
        // Clearing the value keeps the counter, which still runs, from sending the fleet.
        set_story_value(h.id, 0);
    }
    if (war_ended_with(h.id) && space_war_slot_of_empire(player())) {
        const bool won = space_war_won_by_story_fleet(h.id);
        // The two stories read the result in opposite ways. In 147 the fleet's defeat brings
        // message 1472, while in 148 it brings the player 100000. In both, the story ends on a
        // defeat and stays open while the fleet wins.
        if (h.story == 147) {
            if (!won) {
                post(1472);
                end();
            }
        } else if (won) {
            post(1484);
            relation(e, -15);
        } else {
            post(1482);
            money(100000);
            end();
        }
    }
}

void story_147(bool setup) { pirate_hunt(pirate_hunts[0], setup); }
void story_148(bool setup) { pirate_hunt(pirate_hunts[1], setup); }

} // namespace randomstory
