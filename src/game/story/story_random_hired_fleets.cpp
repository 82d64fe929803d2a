// Random stories of hired fleets: the mercenary family (176, 177, 179, 181, 182, 184), told
// once with a table of its members: hire, pay every year, a battle bonus, and the fleet lost
// when the player stops paying or copies its ships.
#include "story/story_random_script.h"

namespace randomstory {

// ---- 176 to 184: hired fleets --------------------------------------------------------------------

enum class Bonus { none, hit, damage };

// One row drives one run of mercenary_story. The ids follow from the story number: story * 10 + 1
// serves as offer message, fleet id, design number and yearly counter, + 2 as payment request, + 3
// as the notice of leaving and + 9 as the offer counter. Story 176 thus uses 1761, 1762, 1763 and
// 1769.
struct Mercenary {
    int32_t story;
    // hire() sets the hired value, and answer 4 to a payment request sets autopay. Row 181 keeps
    // its hired flag in 1819 because value 1811 holds the empire that sent the mercenaries.
    int32_t hired, autopay;      // story values; hired 0: the family keeps none
    int invention, attack;       // offer test: invention developed and attack / 3 >= attack
    bool attack_above;           //   ... or strictly above it
    int money_above;             //   ... and more money than this (0: not asked)
    int recheck_lo, recheck_hi;  // 0: the offer is made once
    // Two rows bypass part of this: 184 hires at the prices written in mercenary_story, and 177
    // charges the sums written in mercenary_177 instead of yearly.
    int offer_limit, hire_price, yearly;
    Bonus bonus;
    int bonus_amount, fn_line;
};

// The story functions at the end pick rows by position, so inserting or moving a row means
// changing their indexes too.
const Mercenary mercenaries[] = {
    {176, 1761, 1768, 0, 0, false, 0, 0, 0, 60, 3000, 3000, Bonus::damage, 14, 4886},
    {177, 1771, 1778, 7, 321, false, 0, 500, 500, 120, 8500, 8500, Bonus::none, 0, 5082},
    {179, 1791, 1798, 78, 1500, true, 0, 490, 1200, 60, 17000, 17000, Bonus::damage, 13, 5417},
    {181, 1819, 1818, 9, 3000, true, 50000, 570, 570, 60, 25000, 25000, Bonus::hit, 18, 5657},
    {182, 1821, 1828, 10, 2001, false, 0, 590, 590, 60, 28000, 28000, Bonus::hit, 28, 5818},
    {184, 0, 1848, 11, 3001, false, 0, 610, 610, 60, 50000, 50000, Bonus::hit, 20, 6175},
};

// The search goes by design, so the fleet is still found after hire() has cleared its story id.
// Callers take 0 as no fleet.
int mercenary_fleet(const Mercenary& m) { return find_fleet_with_design(player(), m.story * 10 + 1); }

bool offer_test(const Mercenary& m)
{
    // Invention 0 skips the attack and money tests as well.
    if (m.invention == 0) return true;
    // The division drops the remainder: for 177, which needs 321, a total of 963 passes, while 962
    // gives 320 and fails.
    const int attack = total_own_ship_attack() / 3;
    return Talalmanyok[m.invention].rProjectAllapot[player()] == STATE_DEVELOPED &&
           (m.attack_above ? attack > m.attack : attack >= m.attack) &&
           (m.money_above == 0 || available_money(player(), 0) > m.money_above);
}

// The mercenaries leave: every unit of the family's designs goes into one new fleet of the
// new owner, which carries their name.
int mercenaries_leave(const Mercenary& m, int new_owner)
{
    const int f = take_over_design_units(m.story, new_owner);
    RND_CHECK(f, m.fn_line, "fn");
    const std::string name = text(m.story * 10 + 1);
    std::snprintf(Flottak[f].fNev, sizeof Flottak[f].fNev, "%s", name.c_str());
    const int from = TakeOverSourceFleet;
    // The source fleet may live on with other ships. If it still bears the mercenaries' name it
    // goes back to a plain one; a different name is kept.
    if (fleet_in_use(from) && name == Flottak[from].fNev) {
        Flottak[from].display_flags &= static_cast<uint8_t>(~fNeveLatszik);
        std::snprintf(Flottak[from].fNev, sizeof Flottak[from].fNev, "%s", fleet_word.c_str());
    }
    return f;
}

// The declined mercenaries take service with another empire, at one of its planets.
void serve_another_empire(const Mercenary& m)
{
    const int e = pick_random_other_empire(0, 0, 0);
    const int32_t id = m.story * 10 + 1;
    // The negated empire number makes st_bSearch look for a planet of that empire instead of one
    // tagged with a story id.
    create_story_fleet(text(id).c_str(), e, id, 0, 2, st_bSearch(-e, 0));
    clear_fleet_story_id(id);
}

void hire(const Mercenary& m, int price, int first_year)
{
    const int32_t id = m.story * 10 + 1;
    const int f = create_story_fleet(text(id).c_str(), player(), id, 0, 1, 0);
    const int p = StoryFleetPlacement.planet;
    if (m.story != 184) clear_fleet_story_id(id);
    // The range test guards the Bolygok lookup below; without a fleet or a valid planet no order
    // is given.
    if (f && p >= 1 && p <= HanyBolygo) {
        if (m.story == 184)
            order_fleet_move(f, MOVE_GO, TARGET_POINT, Bolygok[p].px, Bolygok[p].py);
        else
            order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0);
    }
    money(-price);
    if (m.hired) set_story_value(m.hired, 1);
    // This counter shares its number with the offer, and the next payment falls due when it stops.
    // The dearer contract of 184 buys 720 days, the others 360.
    start_story_counter(id, first_year);
}

// 184's mercenaries, released unpaid, sail for a planet of another empire to serve it.
void serve_elsewhere(int fleet)
{
    // Leaves the state that mercenary_184 works from: the fleet tagged 1842, the target planet
    // tagged 1841 and the future owner in value 1849.
    Flottak[fleet].fAzonosito = 1842;
    const int e = pick_random_other_empire(0, 0, 0);
    set_story_value(1849, e);
    const int p = st_bSearch(-e, 0);
    st_bAddNewAzonosito(p, 1841);
    order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0);
}

// 177: the yearly price rises once the mercenaries have fought two battles.
void mercenary_177(const Mercenary& m)
{
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && st_vGet(1771)) {
        const int f = mercenary_fleet(m);
        if (!f) return end();
        // Battles fought without the mercenaries do not count. Testing for exactly 2 below lets
        // the price demand go out once, however many battles follow.
        if (space_war_slot_of_fleet(f)) {
            increment_story_value(1770);
            if (st_vGet(1770) == 2) {
                post(1774, 100);
                const int left = story_counter_days_left(1771);
                // Message 1774 may wait 100 days, so a payment due sooner is put off: 30 days left
                // become 120, while 200 stay as they are. A counter that is not running is not
                // started.
                if (left >= 1 && left <= 119) start_story_counter(1771, 120);
            }
        }
    }
    if (answered(1774, 4)) set_story_value(1778, 1);
    if (answered(1774, 3) || expired(1774)) {
        set_fleet_wandering(-mercenaries_leave(m, 10));
        start_story_counter(1772, 10);
        if (expired(1774)) post(1775);
    }
    if (counter_stopped(1772)) {
        post(1776);
        return end();
    }
    if (counter_stopped(1771)) {
        if (!mercenary_fleet(m)) return end();
        // Below two battles the old price is requested. Autopay in 1778 is set from answers about
        // the new price, so it matters only after that.
        if (st_vGet(1770) < 2) {
            post(1772, 60);
        } else if (st_vGet(1778)) {
            money(-10000);
        } else {
            post(1777);
        }
        // Restarted before the answer is known; a refusal or an expired request stops it again
        // below.
        start_story_counter(1771, 360);
    }
    if (answered(1772, 2)) money(-8500);
    if (answered(1777, 2) || answered(1777, 4)) {
        money(-10000);
        if (answered(1777, 4)) set_story_value(1778, 1);
    }
    if (answered(1772, 3) || answered(1777, 3) || expired(1772) || expired(1777)) {
        set_fleet_wandering(-mercenaries_leave(m, 10));
        stop_story_counter(1771);
        start_story_counter(1772, 15);
        if (expired(1772) || expired(1777)) post(1775);
    }
}

// 181: a hundred days after the hire the empire that sent them asks after its mercenaries.
void mercenary_181(const Mercenary& m)
{
    const int e = st_vGet(1811);
    if (counter_stopped(1813)) {
        const int f = mercenary_fleet(m);
        if (f) {
            post(1814, 30);
            set_message_alias_text(1, Flottak[f].fNev);
        }
    }
    // Silence counts as a refusal to give the fleet back: relations drop by 10, but the contract
    // runs on.
    if (answered(1814, 2) || expired(1814)) relation(e, -10);
    if (answered(1814, 3)) {
        set_fleet_wandering(-mercenaries_leave(m, e));
        stop_story_counter(1811);
        end();
    }
}

// 184 unpaid: the mercenaries go to the pirates and may sail off to serve another empire.
void mercenaries_184_unpaid(const Mercenary& m)
{
    const bool dismissed = answered(1842, 3);
    const int f = mercenaries_leave(m, 10);
    if (!dismissed) post(1843);
    stop_story_counter(1841);
    // Mercenaries dismissed by answer 3 have an even chance to wander off, which ends the story
    // here. After an expired request they take the other way, and the story stays open until they
    // arrive.
    if (dismissed && draw(1, 2) == 1) {
        set_fleet_wandering(-f);
        return end();
    }
    serve_elsewhere(f);
}

// Follows the voyage begun by serve_elsewhere; value 1849 is zero before that. A fleet lost on the
// way ends the story, an idle one is sent on again, and on arrival its units pass to the empire
// stored in 1849.
void mercenary_184(const Mercenary& m)
{
    if (st_vGet(1849) == 0) return;
    if (new_day()) {
        if (!st_fSearch(1842, 1)) return end();
        if (is_fleet_idle(1842)) move_story_fleet_to_planet(1842, 1841);
    }
    if (arrived_anywhere(1842)) {
        mercenaries_leave(m, st_vGet(1849));
        end();
    }
}

// The order of the steps matters: hiring comes before the hired flag is read, and the copied
// design is checked before 177 branches off, so that it applies to that story too.
void mercenary_story(const Mercenary& m, bool setup)
{
    const int32_t offer = m.story * 10 + 1, request = m.story * 10 + 2, left_message = m.story * 10 + 3;
    const int32_t offer_counter = m.story * 10 + 9;
    if (setup) {
        if (m.hired) set_story_value(m.hired, 0);
        set_story_value(m.autopay, 0);
        if (m.story == 177) {
            set_story_value(1770, 0);
            add_ozonviz(10, 1772, m.story);
            add_ozonviz(10, 1774, m.story);
            add_ozonviz(10, 1777, m.story);
        } else {
            add_ozonviz(10, request, m.story);
        }
        start_story_counter(offer_counter, m.story == 176 ? draw(1700, 2200) : 1);
    }
    if (counter_stopped(offer_counter)) {
        if (offer_test(m)) {
            post(offer, m.offer_limit);
            if (m.story == 176 || m.story == 181) {
                const int e = pick_random_other_empire(0, 0, 0);
                if (m.story == 181) set_story_value(1811, e);
                alias_empire(1, e);
            }
        } else if (m.recheck_lo) {
            // A failed test is retried for every row but 176, whose test cannot fail.
            start_story_counter(offer_counter,
                                m.recheck_lo == m.recheck_hi ? m.recheck_lo : draw(m.recheck_lo, m.recheck_hi));
        }
    }
    // Hire.
    if (m.story == 184) {
        if (answered(offer, 2)) hire(m, 100000, 720);
        if (answered(offer, 3)) hire(m, 50000, 360);
    } else if (answered(offer, 2) || (m.story == 181 && answered(offer, 5))) {
        hire(m, m.hire_price, 360);
        if (m.story == 181) start_story_counter(1813, 100);
    }
    // Decline.
    if (m.story == 179 || m.story == 184) {
        if (answered(offer, 3) && m.story == 179) return end();
        if (answered(offer, 4) || expired(offer)) {
            // 179 sends the declined fleet to another empire every time, 184 in 70 of 100 cases
            // (draws 0 to 69).
            if (m.story == 179 || draw(0, 99) < 70) serve_another_empire(m);
            return end();
        }
    } else if (m.story == 181) {
        if (answered(offer, 4) || answered(offer, 6) || expired(offer)) return end();
    } else if (answered(offer, 3) || expired(offer)) {
        return end();
    }
    // The battle bonus.
    const bool hired = m.hired ? st_vGet(m.hired) != 0 : m.story == 184;
    if (hired && StoryEventFlags.flags[EV_SPACE_WAR_STARTING]) {
        const int f = mercenary_fleet(m);
        // 176 and 179 have no daily check for a lost fleet, so the loss is noticed here or when
        // the next payment falls due.
        if (!f && (m.story == 176 || m.story == 179)) return end();
        if (f && space_war_start_has_fleet(f)) {
            if (m.bonus == Bonus::hit) StoryAdat.BattleHitBonus += m.bonus_amount;
            if (m.bonus == Bonus::damage) StoryAdat.BattleDamageBonus += m.bonus_amount;
        }
    }
    // A copied design: they leave.
    if (special(25) && own_design_of_family(special_data(1), special_data(2), m.story)) {
        const int f = mercenaries_leave(m, m.story == 181 ? st_vGet(1811) : 10);
        set_fleet_wandering(-f);
        return end();
    }
    // 177 must leave here: its offer number is 1771, the counter it handles itself, and falling
    // through would run the general yearly payment on top of its own.
    if (m.story == 177) return mercenary_177(m);
    // A year has passed.
    if (counter_stopped(offer)) {
        if (!mercenary_fleet(m)) return end();
        if (st_vGet(m.autopay))
            money(-m.yearly);
        else
            post(request, 60);
        start_story_counter(offer, 360);
    }
    if (answered(request, 2) || answered(request, 4)) {
        money(-m.yearly);
        if (answered(request, 4)) set_story_value(m.autopay, 1);
    }
    if (answered(request, 3) || expired(request)) {
        if (m.story == 184) return mercenaries_184_unpaid(m);
        const int f = mercenaries_leave(m, m.story == 181 ? st_vGet(1811) : 10);
        set_fleet_wandering(-f);
        if (m.story != 179) stop_story_counter(offer);
        // The notice follows silence, not an outright refusal; 179's mercenaries leave without
        // one.
        if (expired(request) && m.story != 179) post(left_message);
        return end();
    }
    // The fleet is gone.
    const bool gone = hired && !mercenary_fleet(m);
    if (m.story == 181 && gone && (new_day() || StoryEventFlags.flags[EV_SPACE_WAR_ENDED])) {
        // The open messages go first, so that no answer can come in about a fleet that is gone.
        remove_story_message(1812);
        remove_story_message(1814);
        return end();
    }
    if (m.story == 182 && gone && new_day()) return end();
    if (m.story == 181) mercenary_181(m);
    if (m.story == 184) mercenary_184(m);
}

void story_176(bool setup) { mercenary_story(mercenaries[0], setup); }
void story_177(bool setup) { mercenary_story(mercenaries[1], setup); }
void story_179(bool setup) { mercenary_story(mercenaries[2], setup); }
void story_181(bool setup) { mercenary_story(mercenaries[3], setup); }
void story_182(bool setup) { mercenary_story(mercenaries[4], setup); }
void story_184(bool setup) { mercenary_story(mercenaries[5], setup); }

} // namespace randomstory
