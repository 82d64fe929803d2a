// Random stories of special ships: the fleet the pirates lend (178), an improved copy of the
// best design (180), the foreign fleet passing through the player's space (190) and the offers
// of single special ships (242).
#include "story/story_random_script.h"

namespace randomstory {

// ---- shared by the stories below ------------------------------------------------------------------

void order_to_planet(int f, int planet)
{
    // A fleet number of 0 is ignored, so callers can pass on the result of a search or a creation
    // unchecked.
    if (f && fleet_in_use(f)) order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0);
}
// The story code of the fleet's ship or unit design (0: an ordinary design).
int32_t design_code(int owner, int design)
{
    const TervTipus* d = design_record(owner, design);
    return d && d->tStoryId > 0 ? d->tStoryId : 0;
}
// Special event 25 for a design of the story's family (data word 1 the fleet, 2 its design).
bool family_design_ordered(int32_t story) { return special(25) && own_design_of_family(special_data(1), special_data(2), story); }

// ---- 178: the lent fleet ---------------------------------------------------------------------------

bool lent_design(int owner, int design) { return design_code(owner, design) / 10 == 178; }

// Any ship, or ground unit carried in a fleet, of a lent design, whoever holds it.
bool lent_units_exist()
{
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        // Designs are numbered per owner, so the fleet's owner must go with the number.
        // lent_design drops the last digit of the code: 1781 and the transport 1782 both give 178,
        // while 1801 gives 180.
        if (s.design != ENTRY_FREE && fleet_in_use(s.fleet) && lent_design(Flottak[s.fleet].fTulaj, s.design))
            return true;
    }
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        if (u.kTerv != ENTRY_FREE && u.place > 0 && fleet_in_use(u.place) &&
            lent_design(Flottak[u.place].fTulaj, u.kTerv))
            return true;
    }
    return false;
}

// The lent fleet becomes the player's: its ships and units take the player's copies of their designs.
void hand_over_lent_fleet()
{
    const int f = st_fSearch(1781, 0);
    RND_CHECK(f, 5198, "f");
    // Read before the fleet changes hands: the entries still refer to the old owner's designs, and
    // their story codes are the link to the player's copies.
    const int owner = Flottak[f].fTulaj;
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == f)
            if (const int32_t code = design_code(owner, ShipList[i].design))
                ShipList[i].design = static_cast<int16_t>(give_story_design(player(), code, 3));
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].place == f)
            if (const int32_t code = design_code(owner, Tankok[i].kTerv))
                Tankok[i].kTerv = static_cast<int16_t>(give_story_design(player(), code, 3));
    Flottak[f].fTulaj = static_cast<decltype(Flottak[f].fTulaj)>(player());
    recount_fleet_totals();
    // From here on the fleet has no story id; the lent ships are found by their design alone, even
    // if the player regroups them.
    clear_fleet_story_id(1781);
    start_story_counter(1781, 1000);
    // This counter stops 100 days before the loan ends, and story_178 then reminds the player or,
    // if nothing lent is left, closes the story.
    start_story_counter(1782, 900);
}

// The loan is over: every fleet of the player gives back the lent ships and units, each fleet
// into a new pirate fleet at its place, with transports for units that do not fit. True when
// anything was taken.
bool take_back_lent_fleet()
{
    bool took_any = false;
    const std::string lent_name = text(1781);
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
        int back = 0;
        // Makes the pirate fleet on first need and reuses it, so a fleet without lent ships or
        // units causes none. If creation fails it gives 0 and the entry is left alone.
        auto target = [&] {
            if (!back) {
                back = create_story_fleet(lent_name.c_str(), 10, 0, 0, -1, 0);
                if (back) Flottak[back].fX = Flottak[f].fX, Flottak[back].fY = Flottak[f].fY;
            }
            return back;
        };
        // Units first: a fleet that loses its last ship goes, and its units with it.
        for (int i = 1; i <= TankokCount; ++i) {
            // A copy, not a reference: the design and the count are still needed after TankDelete
            // has changed the list.
            const UnitEntry u = Tankok[i];
            if (u.kTerv == ENTRY_FREE || u.place != f || !lent_design(player(), u.kTerv) || !target()) continue;
            const int32_t code = design_code(player(), u.kTerv);
            TankDelete(f, u.kTerv, u.count);
            TankNew(back, give_story_design(10, code, 3), u.count);
        }
        for (int i = 1; i <= ShipCount; ++i) {
            const ShipEntry s = ShipList[i];
            if (s.design == ENTRY_FREE || s.fleet != f || !lent_design(player(), s.design) || !target()) continue;
            const int32_t code = design_code(player(), s.design);
            remove_ship_entry(i);
            add_ship_entry(back, give_story_design(10, code, 3));
        }
        if (!back) continue;
        took_any = true;
        // The next lines compare units with capacity, so the new fleet's totals must be current
        // here.
        recount_fleet_totals();
        const int transport = give_story_design(10, 1782, 3);
        // One transport is added for each unit without room: 12 units and a capacity of 9 give
        // three. With room enough n starts at 0 or below and none is added.
        for (int n = Flottak[back].fGroundUnits - Flottak[back].fGroundCapacity; n > 0; --n)
            add_ship_entry(back, transport);
        // A fleet that still bears the lent fleet's name is renamed with the general word; any
        // other name stays.
        if (lent_name == Flottak[f].fNev) {
            Flottak[f].display_flags &= static_cast<uint8_t>(~fNeveLatszik);
            std::snprintf(Flottak[f].fNev, sizeof Flottak[f].fNev, "%s", fleet_word.c_str());
        }
        // The new fleet was made with story id 0, so it is passed by its number, as a negative
        // value.
        set_fleet_wandering(-back);
    }
    if (took_any) recount_fleet_totals();
    return took_any;
}

// The third of the attack is a whole-number division: a total of 3003 gives 1001 and passes, 3002
// gives 1000 and does not. A player who falls short is tried again when counter 1789, set to 530,
// stops.
void offer_178()
{
    set_story_value(1788, 0);
    if (developed(8) && developed(148) && total_own_ship_attack() / 3 >= 1001)
        post(1781, 60);
    else
        start_story_counter(1789, 530);
}

// Value 1789 says that the fleet is on its way, 1788 that the player has it. end() does not leave
// the function, so after the checks that close the story the take-back at the bottom can still run
// in the same call.
void story_178(bool setup)
{
    bool done = false;
    if (setup || counter_stopped(1789)) offer_178();
    if (answered(1781, 6)) {
        money(-20000);
        const int f = create_story_fleet(text(1781).c_str(), 10, 1781, 0, 1, 0);
        order_to_planet(f, StoryFleetPlacement.planet);
        set_story_value(1789, 1);
    }
    if (answered(1781, 3) || answered(1781, 5) || answered(1781, 7) || expired(1781)) end();
    // Both are read once, before the handover below changes them, so the checks for the player's
    // battles start with the next call.
    const bool on_its_way = st_vGet(1789) != 0, players = st_vGet(1788) != 0;
    if (new_day() && on_its_way) {
        if (!fleet_exists(1781))
            end();
        else if (is_fleet_idle(1781))
            order_to_planet(st_fSearch(1781, 1), own_planet());
    }
    // A battle before delivery cancels the deal: a surviving fleet is left to wander, and the
    // 20000 already paid are not returned.
    if (on_its_way && war_ended_with(1781)) {
        if (fleet_exists(1781)) set_fleet_wandering(1781);
        end();
    }
    if (players && StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) {
        const int f = find_fleet_with_design(player(), 1781);
        if (!f) {
            end();
        } else if (space_war_slot_of_fleet(f)) {
            post(1782);
            done = true;
            end();
        }
    }
    if (players && StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED]) {
        const int f = find_fleet_with_design(player(), 1781);
        if (f && StoryEventFlags.GroundFleet == f) {
            post(1785);
            done = true;
        }
        end();
    }
    if (on_its_way && arrived_anywhere(1781)) {
        set_story_value(1789, 0);
        set_story_value(1788, 1);
        hand_over_lent_fleet();
    }
    if (counter_stopped(1782)) {
        if (lent_units_exist())
            post(1784);
        else
            end();
    }
    if (family_design_ordered(178)) {
        done = true;
        end();
    }
    const bool loan_over = counter_stopped(1781);
    // take_back_lent_fleet has to run for a loan broken early as well, so it stands before the
    // second test of loan_over. The message and the 10000, half the fee, need a loan that ran its
    // full time and something to give back.
    if ((done || loan_over) && take_back_lent_fleet() && loan_over) {
        post(1783);
        money(10000);
        end();
    }
}

// ---- 180: an improved copy of the best design -----------------------------------------------------

void story_180(bool setup)
{
    if (setup) {
        // Only designs that fly in one of the player's fleets compete. Strengths of 40, 70 and 70
        // pick the first 70, as a later one must be strictly stronger.
        int best = 0, best_strength = 0;
        for (int i = 1; i <= ShipCount; ++i) {
            const ShipEntry& s = ShipList[i];
            if (s.design == ENTRY_FREE || !fleet_in_use(s.fleet) || Flottak[s.fleet].fTulaj != player()) continue;
            const TervTipus* d = design_record(player(), s.design);
            if (d && d->tTipus == 1 && d->tStoryId == 0 && d->tEro > best_strength) best = s.design, best_strength = d->tEro;
        }
        if (!best) return end_without_record();
        post(1801, 60);
        set_message_alias_text(1, design_record(player(), best)->tNev);
        set_story_value(1801, 0);
        set_story_value(1802, best);
    }
    if (answered(1801, 2) || answered(1801, 4)) {
        const int from = st_vGet(1802);
        // Without the story design in the data the copy would overwrite an ordinary design.
        const int s = give_story_design(player(), 1801, 0);
        if (s > 0) copy_design(player(), from, s);
        if (TervTipus* d = s > 0 ? design_record(player(), s) : nullptr) {
            // copy_design has brought over the fields of the ordinary design, so the code is
            // written afterwards; the battle bonus and the copying check find the ship by it.
            d->tStoryId = 1801;
            d->tLathato = 0;
            d->tNemLehetModositani = 1;
            std::snprintf(d->tNev, sizeof d->tNev, "%s", text(1801).c_str());
        }
        for (int i = 1; s > 0 && i <= ShipCount; ++i) {
            const ShipEntry e = ShipList[i];
            if (e.design != from || !fleet_in_use(e.fleet) || Flottak[e.fleet].fTulaj != player()) continue;
            // The old design leaves the totals before the entry changes and the new one enters
            // after, so no full recount is needed.
            update_fleet_totals(e.fleet, from, -1);
            ShipList[i].design = static_cast<int16_t>(s);
            update_fleet_totals(e.fleet, s, 1);
            break;
        }
        set_story_value(1801, 1);
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_STARTING] && st_vGet(1801)) {
        const int f = find_fleet_with_design(player(), 1801);
        if (!f) return end();
        if (space_war_start_has_fleet(f)) StoryAdat.BattleHitBonus += 30;
    }
    if (family_design_ordered(180)) {
        // Copying it makes the design an ordinary one.
        const int s = give_story_design(player(), 1801, 0);
        if (TervTipus* d = s > 0 ? design_record(player(), s) : nullptr) {
            std::snprintf(d->tNev, sizeof d->tNev, "%s", invention_name(d->tAlapTalalmany).c_str());
            d->tStoryId = 0;
            d->tLathato = 1;
            d->tNemLehetModositani = 0;
        }
        return end();
    }
    if (answered(1801, 5) || expired(1801)) end();
}

// ---- 190: the passing fleet ---------------------------------------------------------------------

// The far end of the passing fleet's way, clipped to the square -300..300 around the map's centre.
void clip_to_map(float px, float py, float& tx, float& ty)
{
    constexpr double eps = 0.0001;
    double x = tx, y = ty;
    // Each cut works out the other coordinate before it overwrites its own. From (0, 0) to (-600,
    // 200) half the way is kept: y becomes 100, x -300. The later lines go on from the shortened
    // end, so the point stays on the same line.
    if (x < -300) y = py + (-px - 300) / (x - px + eps) * (y - py), x = -300;
    if (x > 300) y = py + (300 - px) / (x - px + eps) * (y - py), x = 300;
    if (y < -300) x = px + (-py - 300) / (y - py + eps) * (x - px), y = -300;
    if (y > 300) x = px + (300 - py) / (y - py + eps) * (x - px), y = 300;
    tx = static_cast<float>(x), ty = static_cast<float>(y);
}

void story_190(bool setup)
{
    if (setup) {
        const int e = pick_random_known_other_empire(5, 0, 0);
        set_story_value(1909, e);
        const int h = own_planet();
        float cx = 0, cy = 0;
        get_empire_planet_centroid(cx, cy, player());
        const int p = st_bGetNearest(static_cast<int>(cx), static_cast<int>(cy), e);
        RND_CHECK(p, 6789, "best");
        const int px = static_cast<int>(Bolygok[p].px), py = static_cast<int>(Bolygok[p].py);
        // Must come before the fleet is made, as this way out ends the story without a record and
        // leaves no fleet behind.
        if (is_point_in_own_radar_range(px, py, 3)) return end_without_record();
        create_story_fleet_at(text(1901).c_str(), 10, 1901, px, py, 0.08f);
        set_fleet_report_on_discovery(1901, 1);
        float tx = 0, ty = 0;
        // The negative distance points from h away from p, so the way from p leads past the
        // player's planet h. With h at (0, 0) and p at (100, 0) the end is (-1000, 0), clipped to
        // (-300, 0).
        step_towards(Bolygok[h].px, Bolygok[h].py, Bolygok[p].px, Bolygok[p].py, -1000, tx, ty);
        clip_to_map(Bolygok[p].px, Bolygok[p].py, tx, ty);
        tx += static_cast<float>(draw(-20, 20));
        ty += static_cast<float>(draw(-20, 20));
        set_story_value(1902, static_cast<int>(tx));
        set_story_value(1903, static_cast<int>(ty));
        order_to_point(1901, tx, ty);
        set_fleet_disappearing(1901);
        post(1901);
        video(1901);
        set_message_type(e);
        alias_empire(1, e);
    }
    const int e = st_vGet(1909);
    if (fleet_radar_event(1901)) post(1909);
    if (special(16) && special_data(1) == 1901) {
        // Value 1901 becomes 1 after a battle with the player, so message 1908 is kept for a fleet
        // that got through unfought.
        if (st_vGet(1901) == 0) {
            post(1908);
            set_message_type(e);
        }
        return end();
    }
    if (space_war_start_has_story_fleet(1901) && space_war_start_has_empire(player())) {
        // The traders' escort joins on the player's side.
        const int escort = create_story_fleet(text(1902).c_str(), 9, 1902, 0.06f, 4, st_fSearch(1901, 1));
        if (escort) add_fleet_to_space_war(escort);
        StoryBattleAlly[9] = 1;
        StoryAdat.NoWarDeclaration = StoryAdat.EnemyNoRetreat = StoryAdat.PlayerNoRetreat = 1;
    }
    if (war_ended_with(1901) && space_war_slot_of_empire(player())) {
        const bool passing = fleet_exists(1901), escort = fleet_exists(1902);
        // With both fleets left the passing one flies on to its stored end; alone it wanders off
        // and the story closes. With only the escort left, counter 1901 leads to the offer, and
        // with neither, counter 1903 leads to its own message.
        if (passing && escort) {
            order_to_point(1901, static_cast<float>(st_vGet(1902)), static_cast<float>(st_vGet(1903)));
            delete_story_fleet(1902);
        } else if (passing) {
            set_fleet_wandering(1901);
            end();
        } else if (escort) {
            start_story_counter(1901, 5);
            delete_story_fleet(1902);
        } else {
            start_story_counter(1903, 5);
        }
        set_story_value(1901, 1);
    }
    if (counter_stopped(1903)) {
        post(1903);
        return end();
    }
    if (counter_stopped(1901)) {
        post(1902, 70);
        if (CAMP != 1) video(1902);
        alias_empire(1, e);
    }
    // Choice 2 waits 10 days for a reward and 15 points of relation; choice 3 waits 20 days and
    // costs 8 points.
    if (answered(1902, 2)) start_story_counter(1902, 10);
    if (answered(1902, 3)) start_story_counter(1904, 20);
    if (counter_stopped(1902)) {
        if (draw(0, 1) == 1) {
            post(1904);
            set_message_type(e);
            alias_empire(1, e);
            money(30000);
        } else {
            post(1905);
            set_message_type(e);
            alias_empire(1, e);
            money(5000);
            if (const int t = pick_random_technology(player(), 0)) set_technology_state(t, STATE_DEVELOPED, player());
        }
        relation(e, 15);
        return end();
    }
    if (counter_stopped(1904)) {
        post(1906);
        set_message_type(e);
        alias_empire(2, e);
        relation(e, -8);
        end();
    }
}

// ---- 242: special ship offers ---------------------------------------------------------------------

struct SpecialShip {
    int32_t code; // the design's story code, also the row's story value and upkeep counter
    // The price is in thousands, paid on purchase and again every 360 days. The row 2433 costs
    // 11000 each time, adds 12 to damage and 18 to hit, and needs a third of the attack above 500.
    int level, damage, second, hit, price, threshold;
};
const SpecialShip special_ships[] = {
    {2431, 2, 10, 0, 0, 4, 150},    {2432, 2, 5, 8, 0, 5, 100},     {2433, 3, 12, 0, 18, 11, 500},
    {2434, 3, 0, 15, 20, 13, 560},  {2435, 3, 12, 10, 0, 17, 560},  {2436, 5, 15, 0, 22, 26, 1480},
    {2437, 5, 0, 18, 20, 29, 1760}, {2438, 5, 17, 15, 0, 39, 1950}, {2439, 7, 22, 24, 0, 100, 2330},
};

bool special_ship_eligible(const SpecialShip& r, int attack)
{
    // Level 3 needs invention 6 and closes with invention 10. Level 2 has no lower condition and
    // closes with 9; from level 5 up there is no upper one, so level 5 asks only for 8.
    return st_vGet(r.code) == 0 && (r.level < 3 || developed(r.level + 3)) &&
           (r.level > 4 || !developed(r.level + 7)) && r.threshold < attack;
}

// "Damage: +10%, Hit: +18%": each percentage that is not 0.
std::string special_ship_bonuses(const SpecialShip& r)
{
    std::string out;
    const int percents[3] = {r.damage, r.second, r.hit};
    for (int k = 0; k < 3; ++k) {
        if (!percents[k]) continue;
        if (!out.empty()) out += ", ";
        out += text(2421 + k) + ": +" + std::to_string(percents[k]) + "%";
    }
    return out;
}

void offer_special_ship()
{
    const int attack = total_own_ship_attack() / 3;
    StoryRandomPicker picker{5};
    int row = -1;
    for (int i = 0; i < static_cast<int>(std::size(special_ships)); ++i)
        if (special_ship_eligible(special_ships[i], attack) && picker.offer(1)) row = i;
    if (row >= 0) {
        const SpecialShip& r = special_ships[row];
        increment_story_value(2421);
        set_story_value(2422, row);
        // The value leaves 0 with the offer itself, so a refused ship is not offered again.
        set_story_value(r.code, 1);
        post(2421, 120);
        const TervTipus* d = design_record(player(), give_story_design(player(), r.code, 3));
        set_message_alias_text(1, d ? d->tNev : "");
        set_message_alias_text(2, ("1 " + invention_name(d ? d->tAlapTalalmany : 0)).c_str());
        set_message_alias_number(3, r.price);
        set_message_alias_text(4, special_ship_bonuses(r).c_str());
    }
    // At most four offers are made. If no row fitted, the count did not rise and the search is
    // repeated after 2520 to 3600 days, seven to ten years of 360.
    if (st_vGet(2421) < 4) start_story_counter(2421, draw(2520, 3600));
}

void story_242(bool setup)
{
    if (setup) start_story_counter(2421, draw(1800, 2880));
    if (counter_stopped(2421)) offer_special_ship();
    if (answered(2421, 2)) {
        const int row = st_vGet(2422);
        if (row >= 0 && row < static_cast<int>(std::size(special_ships))) {
            const SpecialShip& r = special_ships[row];
            money(-r.price * 1000);
            const int s = give_story_design(player(), r.code, 3);
            const TervTipus* d = design_record(player(), s);
            const int f = create_story_fleet(d ? d->tNev : "", player(), 0, 0, 1, 0);
            if (f) add_ship_entry(f, s);
            order_to_planet(f, StoryFleetPlacement.planet);
            start_story_counter(r.code, 360);
        }
    }
    for (const SpecialShip& r : special_ships) {
        // The value 1 also covers a ship that was offered but not bought; its counter was not
        // started, so no upkeep falls due.
        if (st_vGet(r.code) != 1) continue;
        // The yearly upkeep, while the ship is still the player's.
        if (counter_stopped(r.code)) {
            if (find_fleet_with_design(player(), r.code)) {
                money(-r.price * 1000);
                start_story_counter(r.code, 360);
            } else {
                // With 2 the row drops out of upkeep and battle bonuses, and since it is not 0 the
                // ship is not offered again either.
                set_story_value(r.code, 2);
            }
        }
        if (StoryEventFlags.flags[EV_SPACE_WAR_STARTING]) {
            const int f = find_fleet_with_design(player(), r.code);
            if (f && space_war_start_has_fleet(f)) {
                StoryAdat.BattleDamageBonus += r.damage;
                StoryAdat.BattleHitBonus += r.hit;
            }
        }
    }
    if (special(25) && fleet_in_use(special_data(1))) {
        const int32_t code = design_code(Flottak[special_data(1)].fTulaj, special_data(2));
        for (const SpecialShip& r : special_ships) {
            if (r.code != code) continue;
            const int s = give_story_design(player(), code, 3);
            // Copying the design costs the player every ship of it in the player's fleets, and the
            // value 2 set below stops the upkeep and the bonuses.
            for (int i = 1; i <= ShipCount; ++i)
                if (ShipList[i].design == s && fleet_in_use(ShipList[i].fleet) &&
                    Flottak[ShipList[i].fleet].fTulaj == player())
                    remove_ship_entry(i);
            set_story_value(r.code, 2);
        }
    }
}

} // namespace randomstory
