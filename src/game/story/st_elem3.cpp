// The element stories of storyline 720 and the start of campaign 3: the pirate triangle (839),
// the colonisation race (840), the cheaper invention (841), the colony bonus (842), the pirate
// fleets passing planet 8044 (843) and the pirates crossing the player's space with the trader
// hunt after them (844).
#include "story/st_elem.h"

#include "gamestate/designs.h"
#include "gamestate/detmath.h"
#include "gamestate/fleets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"

#include <iterator>
#include <string>

using namespace elemstory;

namespace {

// These numbers name empires as owners of fleets and planets. Negated in st_bSearch, as in
// st_bSearch(-OCCUPIER, 1), the number asks for a planet that empire owns instead of a planet with
// a story id.
constexpr int TRADERS = 9, OCCUPIER = 17;

// Stories 840 and 842 count one colony for each call in which this holds, so test it once per call
// and act on it there.
bool colony_founded_by_player() { return special_event_matches(10, player(), 0, 0); }
bool space_war_ended() { return StoryEventFlags.flags[EV_SPACE_WAR_ENDED] != 0; }
bool arrived_at_point(int32_t id)
{
    // The arrival flag alone says that some fleet reached something. The target kind is compared
    // too, because the same fleet may also arrive at a planet, and 843 and 844 delete the fleet on
    // this answer.
    return StoryEventFlags.flags[EV_FLEET_ARRIVED] && StoryEventFlags.ArrivedTargetKind == TARGET_POINT &&
           StoryEventFlags.ArrivedFleetId == id;
}
void game_info(int32_t id) { add_story_game_info(id, 0, 0, 0, 1, -1); }
bool developed(int invention) { return Talalmanyok[invention].rProjectAllapot[player()] == STATE_DEVELOPED; }
int owner_of(int32_t planet_id)
{
    // Mode 1 is used where finding nothing is an ordinary result. A missing planet then counts as
    // owned by nobody, so story 839 does not take it for a settled one.
    const int p = st_bSearch(planet_id, 1);
    return p >= 1 && p <= HanyBolygo ? Bolygok[p].pTulaj : 0;
}

// ---- 839: the pirate triangle ----------------------------------------------------------------

void story_839(bool setup)
{
    if (setup) {
        set_up_triangle_planets();
        const int p = st_bSearch(8391, 0);
        ELEM_CHECK(p, 4310, "b");
        create_story_fleet(text(8390).c_str(), PIRATES, 8390, 0.08f, 2, p);
        add_units_to_story_fleet(8390, 3, 1000);
        move_story_fleet_to_planet(8390, 8392);
        // Two clocks run from the start: 8399 is the 600-day limit after which the hunt begins,
        // and 8398 brings the first check for settlers after 10 days and later ones every 5.
        start_story_counter(8399, 600);
        start_story_counter(8398, 10);
        post(8390);
    }
    if (viewed(8390)) game_info(8390);
    // Somebody settled the triangle: it moves elsewhere.
    bool regen = false;
    // A colony founded by the player is checked at once, without waiting for the 5-day clock.
    // Colonies of other empires are noticed when that clock stops.
    if (counter_stopped(8398) || colony_founded_by_player()) {
        if (owner_of(8391) || owner_of(8392) || owner_of(8393)) {
            game_log("Regen at 839: %d %d %d", owner_of(8391), owner_of(8392), owner_of(8393));
            // The old marks go before new planets are chosen; otherwise an id could still lead
            // st_bSearch to the settled planet.
            for (int32_t id : {8391, 8392, 8393}) remove_planet_story_id(id);
            set_up_triangle_planets();
            // Before the hunt, the waits 8391 and 8392 are cancelled, because the regen branch
            // below gives the fleet a new order at once and a pending wait would give another.
            if (st_vGet(8399) == 0) {
                stop_story_counter(8391);
                stop_story_counter(8392);
            }
            regen = true;
        }
        start_story_counter(8398, 5);
    }
    if (fleet_arrived_at_planet_matches(8390, 0) || regen) {
        // An ordinary arrival moves on at once for 1 to 3, waits 20 days for 4 and 30 days for 5.
        // After a regen the draw stops at 3, so the fleet is sent off to a new planet straight
        // away: a 2 sends it to planet 8392.
        const int r = regen ? draw(1, 3) : draw(1, 5);
        game_log("Arrived %d rnd=%d", StoryEventFlags.ArrivedTarget, r);
        if (r <= 3) move_story_fleet_to_planet(8390, 8390 + r);
        if (r == 4) start_story_counter(8391, 20);
        if (r == 5) start_story_counter(8392, 30);
    }
    // The 20-day stay also strengthens the fleet, by one unit of kind 3 and three of kind 2,
    // before it moves on. The 30-day stay only delays it.
    if (counter_stopped(8391)) {
        add_units_to_story_fleet(8390, 3, 1);
        for (int i = 0; i < 3; ++i) add_units_to_story_fleet(8390, 2, 1);
        move_story_fleet_to_planet(8390, draw(8391, 8393));
    }
    if (counter_stopped(8392)) move_story_fleet_to_planet(8390, draw(8391, 8393));
    // The reward needs both facts: the fleet took part in the battle that ended and it no longer
    // exists. A draw of 27 pays 27000, and the same number goes into the message, which must be
    // posted before its alias is set.
    if (space_war_ended() && space_war_slot_of_story_fleet(8390) && !st_fSearch(8390, 0)) {
        const int amount = draw(25, 32) * 1000;
        pay(player(), amount);
        post(8391);
        set_message_alias_number(1, amount);
        return end();
    }
    // After 600 days the pirates go for the player's nearest fleet. The counter is set again to 5
    // days, so the target is chosen anew until the pirates are gone or the player has no fleet
    // left.
    if (counter_stopped(8399)) {
        set_story_value(8399, 1);
        start_story_counter(8399, 5);
        const int f = st_fSearch(8390, 0);
        if (!f) return end();
        const int e = st_fGetNearest(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY), player());
        if (e) {
            order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(e), 0);
        } else {
            // A negative argument names the fleet by its index; a positive one, as in other
            // stories, is a story id.
            set_fleet_wandering(-f);
            end();
        }
    }
}

// ---- 840: the colonisation race ----------------------------------------------------------------

constexpr int COLONIES_NEEDED = 5;

// The player's colony ships and the first production lines building them: their build time
// and price halved, or doubled back (the undo of type 11 does the same).
void scale_colony_ships(bool halve)
{
    const int e = player();
    // The design table of an empire may be absent, and the index must be 1 to 18. In either case
    // nothing is scaled.
    if (e < 1 || e > 18 || !Tervek[e]) return;
    for (int d = 40; d <= DesignCount[e]; ++d) {
        TervTipus& t = Tervek[e][d];
        if (!t.tKolonizalo) continue;
        // The factor works on the present value, so each halving must be met by exactly one
        // doubling: 40 becomes 20 and then 40 again. clear_colony_ship_undo tells whether that
        // doubling is still due.
        t.tGyartasIdo = halve ? t.tGyartasIdo / 2 : t.tGyartasIdo * 2;
        t.tAr = halve ? t.tAr / 2 : t.tAr * 2;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == e && Bolygok[p].gyartas.terv[0][0] == d)
                Bolygok[p].gyartas.ido[0] = halve ? Bolygok[p].gyartas.ido[0] / 2 : Bolygok[p].gyartas.ido[0] * 2;
    }
}

// The undo records of type 11 of story 840 taken back; true when there was one.
bool clear_colony_ship_undo()
{
    // Setting the type to 0 takes the record out of use. The caller doubles the values only when a
    // record was found, so the bonus cannot be undone twice.
    bool cleared = false;
    for (int i = 0; i < OZONVIZ_SLOTS && i < OzonvizCount; ++i)
        if (Ozonviz[i].type == 11 && Ozonviz[i].story == 840) Ozonviz[i].type = 0, cleared = true;
    return cleared;
}

int known_own_planets()
{
    int n = 0;
    for (int p = 1; p <= HanyBolygo; ++p) n += Bolygok[p].pTulaj == player() && known_by_player(p);
    return n;
}

// The player's known planet with the fewest people (the first of equals).
int smallest_known_own_planet()
{
    // The strict comparison keeps the earlier planet on a tie, and 0 comes back when the player
    // has no known planet.
    int best = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == player() && known_by_player(p) &&
            (!best || Bolygok[p].pLakossag < Bolygok[best].pLakossag))
            best = p;
    return best;
}

void occupy_two_planets()
{
    const int d1 = give_story_design(OCCUPIER, 8401, 1), d2 = give_story_design(OCCUPIER, 8402, 1);
    const int a = by_difficulty({1, 2, 2, 2}), b = by_difficulty({0, 0, 1, 2});
    // The planet changes hands inside the loop, so the next search no longer sees it and finds a
    // second one. The caller has checked for at least three known planets, which leaves the player
    // at least one. The negative planet number tells TankNew to place units on a planet rather
    // than in a fleet.
    for (int i = 0; i < 2; ++i) {
        const int q = smallest_known_own_planet();
        ELEM_CHECK(q, 4480, "b");
        SetBolygoTulaj(q, OCCUPIER, -1);
        if (a > 0) TankNew(-q, d1, a);
        if (b > 0) TankNew(-q, d2, b);
    }
    // Value 8409 is 1 while the occupation lasts and becomes 2 once no planet of the occupier is
    // left, so that victory is announced once.
    set_story_value(8409, 1);
    game_info(8403);
    // The bonus ends here, once: the end of the story finds no undo record left.
    if (clear_colony_ship_undo()) scale_colony_ships(false);
}

void story_840(bool setup)
{
    const int years = by_difficulty({4, 3, 2, 2});
    if (setup) {
        start_story_counter(8400, years * 360);
        set_story_value(8400, 0);
        game_info_text(8401, std::to_string(COLONIES_NEEDED));
        // The halved colony ships come 30 days into the race, not at its start.
        start_story_counter(8407, 30);
        post(8400);
        set_message_alias_number(1, years);
    }
    if (counter_stopped(8407)) {
        scale_colony_ships(true);
        add_ozonviz(11, 0, 840);
        post(8402);
    }
    // Value 8401 closes the count, both when the goal is reached and when the time runs out. Each
    // colony replaces the shown remainder: the second removes info 8402 and adds it again with 5 -
    // 2 = 3.
    if (st_vGet(8401) == 0 && colony_founded_by_player()) {
        increment_story_value(8400);
        const int n = st_vGet(8400);
        remove_story_game_info(n == 1 ? 8401 : 8402);
        if (n < COLONIES_NEEDED) game_info_text(8402, std::to_string(COLONIES_NEEDED - n));
        if (n == COLONIES_NEEDED) {
            start_story_counter(8401, 1);
            set_story_value(8401, 1);
        }
    }
    if (counter_stopped(8401)) return end();
    bool occupy = false;
    // The time is up with the goal missed. The count is closed first; then a player with at least
    // three known planets faces the occupation, with message 8404 after 30 days and a final limit
    // of 900.
    if (counter_stopped(8400)) {
        stop_story_counter(8400);
        stop_story_counter(8401);
        set_story_value(8401, 1);
        if (known_own_planets() >= 3) {
            post(8403);
            start_story_counter(8402, 30);
            start_story_counter(8409, 900);
            occupy = true;
            remove_game_info(st_vGet(8400) != 0 ? 8402 : 8401);
        } else {
            post(8409);
            start(406);
        }
    }
    if (occupy) occupy_two_planets();
    if (counter_stopped(8409)) {
        post(8409);
        start(406);
        return end();
    }
    if (counter_stopped(8402)) post(8404);
    const bool landing_won = StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && StoryEventFlags.GroundWin;
    // Checked after a won landing, so that the last liberated planet counts at once, and also
    // daily, for planets the occupier loses in another way.
    if ((landing_won || new_day()) && st_vGet(8409) == 1 && !st_bSearch(-OCCUPIER, 1)) {
        set_story_value(8409, 2);
        post(8405);
        start_story_counter(8408, 20);
        const int f = create_story_fleet(text(8401).c_str(), player(), 0, 0.06f, 1, 0);
        if (f) {
            fill_story_fleet_from_templates(f, 8401);
            // StoryFleetPlacement describes the fleet just created, so it has to be read before
            // another one is made.
            order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(StoryFleetPlacement.planet), 0);
        }
        remove_story_game_info(8403);
    }
    if (counter_stopped(8408)) {
        post(8408);
        end();
    }
}

// ---- 841: the cheaper invention --------------------------------------------------------------

constexpr int CHEAPER_INVENTION = 6;

void story_841(bool setup)
{
    if (setup) {
        // The message is posted even if the invention is already developed; the story then ends in
        // the same call without touching the costs.
        post(8410);
        if (developed(CHEAPER_INVENTION)) return end();
        // For good and for every empire: nothing doubles it back.
        InventionRecord& r = Talalmanyok[CHEAPER_INVENTION];
        r.research_time /= 2;
        r.money_cost /= 2;
        // The player's own research time is halved with the total, so the share stays the same: 40
        // of 100 becomes 20 of 50.
        r.rKutatasAktIdo[player()] /= 2;
        game_info_text(8411, invention_name(CHEAPER_INVENTION));
    }
    if (new_day() && developed(CHEAPER_INVENTION)) {
        post(8412);
        end();
    }
}

// ---- 842: two colonies for the people's spirits --------------------------------------------

void story_842(bool setup)
{
    // Value 8429 is 1 while the story waits for the player's first colony ship and 0 once the
    // deadline runs. The counter with the same number is separate from it.
    if (setup) set_story_value(8429, 1);
    if (new_day() && st_vGet(8429) != 0 && empire_has_colony_ship(player())) {
        post(8420);
        start_story_counter(8429, by_difficulty({1080, 900, 540, 540}));
        set_story_value(8420, 0);
        set_story_value(8429, 0);
        game_info(8421);
    }
    if (colony_founded_by_player() && st_vGet(8429) == 0) {
        increment_story_value(8420);
        // The first colony swaps info 8421 for 8422. The second removes 8422, raises morale by 20
        // and ends the story before the deadline is looked at.
        const int n = st_vGet(8420);
        remove_story_game_info(n == 1 ? 8421 : 8422);
        if (n == 2) {
            post(8421);
            raise_global_morale(20);
            return end();
        }
        game_info(8422);
    }
    if (counter_stopped(8429)) {
        post(8429);
        end();
    }
}

// ---- 843: pirate fleets pass by planet 8044 -------------------------------------------------------

void send_passing_fleet(int k)
{
    const int p = st_bSearch(8044, 0);
    // The campaign maps do not have to give the planet: without it the story cannot go on.
    ELEM_CHECK(p, 4530, "b");
    const int32_t id = 8430 + k;
    const int f = create_story_fleet(text(8340 + k).c_str(), PIRATES, id, 0.04f, -p, 5);
    add_units_to_story_fleet(id, 2, 5);
    add_units_to_story_fleet(id, 3, 2);
    // The placement gives the planet and the angle in degrees at which the fleet appeared. The
    // target lies 300 units from that planet in the same direction: angle 0 gives px + 300 and the
    // planet's own py.
    const int q = StoryFleetPlacement.planet;
    ELEM_CHECK(f && q >= 1 && q <= HanyBolygo, 4536, "f");
    const double a = StoryFleetPlacement.angle * 3.141592 / 180;
    order_fleet_move(f, MOVE_GO, TARGET_POINT, static_cast<float>(Bolygok[q].px + 300 * det_cos(a)),
                     static_cast<float>(Bolygok[q].py + 300 * det_sin(a)));
}

void story_843(bool setup)
{
    if (setup) {
        game_info(8431);
        // Three fleets pass, with ids 8430 to 8432: the first now, the second after 30 days and
        // the third 20 days after that. The whole story closes after 300 days.
        send_passing_fleet(0);
        start_story_counter(8435, 30);
        start_story_counter(8430, 300);
    }
    if (counter_stopped(8435)) {
        start_story_counter(8436, 20);
        send_passing_fleet(1);
    }
    if (counter_stopped(8436)) send_passing_fleet(2);
    if (counter_stopped(8430)) {
        post(8431);
        return end();
    }
    if (space_war_ended() && !st_fSearch(8430, 0) && !st_fSearch(8431, 0) && !st_fSearch(8432, 0)) return end();
    // A fleet that reaches its far point has passed by and is removed.
    for (int32_t id : {8430, 8431, 8432})
        if (arrived_at_point(id)) delete_story_fleet(id);
}

// ---- 844: pirates cross the player's space; a trader to hunt -----------------------------------

void order_to_planet(int f, int p) { order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0); }

// The trader's destination: a planet of empire B, marked 8441.
int mark_destination(int b)
{
    const int p = st_bSearch(-b, 0);
    ELEM_CHECK(p, 4610, "b");
    st_bAddNewAzonosito(p, 8441);
    return p;
}

void story_844(bool setup)
{
    if (setup) {
        const int a = pick_random_other_empire(0, 0, 0);
        // Both empires are kept as story values, because the function starts afresh at each call
        // and reads them back below.
        set_story_value(8449, a);
        const int b = pick_random_other_empire(a, 0, 0);
        set_story_value(8448, b);
        post(8441);
        const int f = create_story_fleet(text(8443).c_str(), PIRATES, 8443, 8, 1, 0);
        add_units_to_story_fleet(8443, 3, 3);
        add_units_to_story_fleet(8443, 2, 10);
        ELEM_CHECK(f, 4580, "f");
        float cx = 0, cy = 0;
        get_empire_planet_centroid(cx, cy, player());
        // Through the middle of the player's planets, to the mirror point.
        order_fleet_move(f, MOVE_GO, TARGET_POINT, 2 * cx - Flottak[f].fX, 2 * cy - Flottak[f].fY);
    }
    const int a = st_vGet(8449), b = st_vGet(8448);
    auto name_both = [&] {
        alias_empire(1, a);
        alias_empire(2, b);
    };
    // Whether the pirates get through or are beaten, the trader sets out 90 days later; only the
    // message differs.
    if (arrived_at_point(8443)) {
        post(8442);
        name_both();
        delete_story_fleet(8443);
        start_story_counter(8441, 90);
    }
    if (space_war_start_has_story_fleet(8443)) StoryAdat.EnemyNoRetreat = 0;
    if (space_war_ended() && space_war_lost_by_story_fleet(8443)) {
        post(8443);
        name_both();
        delete_story_fleet(8443);
        start_story_counter(8441, 90);
    }
    if (counter_stopped(8441)) {
        // Ninety days have passed since the empires were picked, so both are checked again before
        // the trader is sent from a planet of a to a planet of b.
        ELEM_CHECK(b >= 0 && b <= 18 && alive(b), 4601, "BirodalomEl[st_vGet(8448)]");
        ELEM_CHECK(a >= 0 && a <= 18 && alive(a), 4602, "BirodalomEl[st_vGet(8449)]");
        const int from = st_bSearch(-a, 0);
        ELEM_CHECK(from, 4604, "b");
        const int f = create_story_fleet(text(8441).c_str(), TRADERS, 8441, 6, 2, from);
        ELEM_CHECK(f, 4606, "f");
        order_to_planet(f, mark_destination(b));
        set_story_value(8441, 1);
    }
    if (space_war_start_has_story_fleet(8441)) StoryAdat.EnemyNoRetreat = StoryAdat.PlayerNoRetreat = 1;
    if (space_war_ended() && space_war_lost_by_story_fleet(8441)) {
        post(8444);
        pay(player(), 100000);
        return end();
    }
    if (new_day() && st_vGet(8441) != 0) {
        const int f = st_fSearch(8441, 0);
        if (!f) return end();
        // An empire without planets has no destination to offer, so the trader is taken away
        // before the search below can fail.
        if (b < 0 || b > 18 || BirodalomHanyBolygo[b] < 1) {
            delete_story_fleet(8441);
            return end();
        }
        const FleetRecord& r = Flottak[f];
        const int target = static_cast<int>(r.fCelX);
        // The order may have been lost or its planet taken since yesterday. The trader keeps its
        // course only if it still flies to a planet of b.
        const bool heading_to_b = r.fMozgasTipus == MOVE_GO && r.fCelTipus == TARGET_PLANET && target >= 1 &&
                                  target <= HanyBolygo && Bolygok[target].pTulaj == b;
        if (!heading_to_b) {
            int p = st_bSearch(8441, 1);
            if (!p || Bolygok[p].pTulaj != b) {
                // Planet 8441 no longer belongs to b: the mark is removed first, so that the id
                // names one planet, and then put on another planet of b.
                remove_planet_story_id(8441);
                p = mark_destination(b);
            }
            order_to_planet(f, p);
        }
    }
    if (fleet_arrived_at_planet_matches(8441, 0)) {
        delete_story_fleet(8441);
        end();
    }
}

const StoryBlock blocks[] = {{839, story_839}, {840, story_840}, {841, story_841},
                             {842, story_842}, {843, story_843}, {844, story_844}};

} // namespace

// The table is static, so the pointer stays valid for the whole run. The caller must pass a valid
// count pointer, as it is written without a test.
const StoryBlock* third_element_story_blocks(int* count)
{
    *count = static_cast<int>(std::size(blocks));
    return blocks;
}
