// Random offers and contracts answered through messages: a technology for sale (170), paid
// services (171 to 173), a research agreement (183), exploration data, research help and
// battle training (185 to 187), demands (188, 189), and the stories of 192 and 199.
#include "story/story_random_script.h"

namespace randomstory {

// ---- 170: a technology for sale ------------------------------------------------------------

void offer_technology(int message)
{
    post(camp3(message, message + 3000), 50);
    // Records which offer is open, 1 for message 1701 and 2 for 1702, so that story_170 can
    // withdraw the right one.
    set_story_value(1709, message - 1700);
    set_message_alias_text(1, invention_name(st_vGet(1701)).c_str());
    set_message_alias_number(2, st_vGet(1702));
}

void story_170(bool setup)
{
    // Campaign 3's offers answer as the others.
    if (StoryEventFlags.MessageId == 4701 || StoryEventFlags.MessageId == 4702) StoryEventFlags.MessageId -= 3000;
    if (setup) {
        const int t = pick_random_technology(player(), 0);
        if (!t) return end();
        set_story_value(1701, t);
        set_story_value(1702, Talalmanyok[t].money_cost / 2);
        offer_technology(1701);
    }
    const int t = st_vGet(1701), price = st_vGet(1702);
    // The player may have developed the technology meanwhile. The message is removed under its
    // campaign's own number, because that is how it was posted.
    if (new_day() && developed(t)) {
        if (st_vGet(1709) == 1) remove_messages_with_id(camp3(1701, 4701));
        if (st_vGet(1709) == 2) remove_messages_with_id(camp3(1702, 4702));
    }
    if (answered(1701, 2) || answered(1702, 2)) {
        // The second offer asks for what the player can pay, up to the price: it is charged
        // once, and an empty or overdrawn account is never "charged" money into it.
        int paid = price;
        // With a price of 3000, an account of 1200 pays 1200 and one of -500 pays nothing; the
        // technology is handed over in both cases.
        if (answered(1702, 2)) paid = std::clamp(static_cast<int>(available_money(player(), 0)), 0, price);
        if (paid > 0) CHANGE_MONEY_LOGGED(player(), -1, -static_cast<double>(paid));
        set_technology_state(t, STATE_DEVELOPED, player());
        return end();
    }
    // Answer 3 puts the matter off: the second offer follows after 140 days. Zero in 1709 means
    // that no offer is open until then.
    if (answered(1701, 3)) {
        start_story_counter(1701, 140);
        set_story_value(1709, 0);
    }
    if (expired(1701) || answered(1702, 4) || expired(1702)) return end();
    if (counter_stopped(1701)) {
        if (developed(t)) return end();
        offer_technology(1702);
    }
}

// ---- 183: a research agreement -----------------------------------------------------------------

constexpr int EXCHANGE = 1, KNOWLEDGE = 2; // value 1831: which deal was made

// Value 1839 keeps the partner empire, 1831 the kind of deal, 1832 which payment request comes
// next, 1837 whether payment is automatic and 1838 how many periods have passed.
void story_183(bool setup)
{
    if (setup) {
        const int e = pick_random_known_other_empire(5, 0, 0);
        set_story_value(1839, e);
        post(1831, 60);
        set_message_type(e);
        alias_empire(1, e);
        set_story_value(1838, 0);
        set_story_value(1837, 0);
    }
    const int e = st_vGet(1839);
    bool done = false;
    if (answered(1831, 4)) {
        money(-4000);
        set_story_value(1831, EXCHANGE);
        // With 1832 set, the first request is already 1834. The knowledge deal leaves it alone
        // here, and it is set once that deal's first request, 1832, has gone out.
        set_story_value(1832, 1);
        ++StoryAdat.ExtraLabs[1];
        ++StoryAdat.ExtraLabs[2];
        StoryAdat.ResearchBonus += 20;
        start_story_counter(1831, 180);
    }
    // The knowledge deal hands over one technology at once and raises no bonuses, so nothing has
    // to be taken back when it ends.
    if (answered(1831, 7) || answered(1831, 9)) {
        money(-3400);
        set_story_value(1831, KNOWLEDGE);
        const int t = pick_random_technology(player(), 0);
        if (t) set_technology_state(t, STATE_DEVELOPED, player());
        start_story_counter(1831, 180);
    }
    if (answered(1831, 3) || answered(1831, 6) || answered(1831, 10)) {
        relation(e, 2);
        return end();
    }
    if (expired(1831)) return end();
    if (counter_stopped(1831)) {
        increment_story_value(1838);
        // The counter restarts while fewer than nine periods have passed, so the ninth request,
        // after 9 * 180 = 1620 days, is the last.
        if (st_vGet(1838) < 9) start_story_counter(1831, 180);
        if (st_vGet(1837) != 0) {
            money(-4000);
        } else if (st_vGet(1832) != 0) {
            post(1834, 60);
            set_message_type(e);
        } else {
            post(1832, 60);
            set_message_type(e);
            set_story_value(1832, 1);
        }
    }
    if (answered(1832, 2) || answered(1832, 4) || answered(1832, 6) || answered(1834, 2) || answered(1834, 4)) {
        money(-4000);
        if (answered(1832, 6) || answered(1834, 4)) set_story_value(1837, 1);
    }
    if (answered(1832, 5) || answered(1834, 3)) {
        // No return here: the bonuses are taken back at the bottom, and done carries the decision
        // there.
        done = true;
        stop_story_counter(1831);
        end();
    }
    if (expired(1832) || expired(1834)) {
        post(1833);
        set_message_type(e);
        done = true;
        stop_story_counter(1831);
        end();
    }
    // Only the exchange raised the bonuses; it alone takes them back, once.
    if (done && st_vGet(1831) == EXCHANGE) {
        StoryAdat.ResearchBonus -= 20;
        --StoryAdat.ExtraLabs[1];
        --StoryAdat.ExtraLabs[2];
        set_story_value(1831, 0);
    }
}

// ---- 171, 172, 173: a paid service with a deadline ------------------------------------------

constexpr int EXPIRES = -1; // in place of an answer: the message expired

struct MessageAnswer {
    int message, answer;
};
using Answers = std::vector<MessageAnswer>;
// An empty list gives false, which is how 171 and 173 skip the pay_what_is_there step.
bool any_of(const Answers& list)
{
    for (const MessageAnswer& a : list)
        if (a.answer == EXPIRES ? expired(a.message) : answered(a.message, a.answer)) return true;
    return false;
}

// Each list names the answers that lead to one step of service_story; a new reaction is added in
// the table, not in the code. 172 accepts at full price on the first message alone, as its second
// has the part payment instead.
struct Service {
    int32_t story;
    int k; // thousands
    Answers accept, later, refuse_first, refuse_second, pay_what_is_there;
};

// story_171 to story_173 pick their rows by position, so the order must be kept.
const Service services[] = {
    {171, 7, {{1711, 2}, {1712, 2}}, {{1711, 3}}, {{1711, 4}, {1711, EXPIRES}}, {{1712, 3}, {1712, EXPIRES}}, {}},
    {172,
     9,
     {{1721, 2}},
     {{1721, 3}},
     {{1721, EXPIRES}, {1721, 4}},
     {{1722, 3}, {1722, 6}, {1722, EXPIRES}},
     {{1722, 5}}},
    {173, 3, {{1731, 4}, {1732, 2}}, {{1731, 5}}, {{1731, EXPIRES}, {1731, 6}}, {{1732, 3}, {1732, EXPIRES}}, {}},
};

// Numbers do double duty: n1 is the first message and the counter of 15 days to the outcome, n2
// the second message and the counter that leads to it, n3 the closing message.
void service_story(const Service& s, bool setup)
{
    const int n1 = s.story * 10 + 1, n2 = s.story * 10 + 2, n3 = s.story * 10 + 3;
    if (setup) {
        post(n1, 50);
        set_message_alias_number(1, s.k);
    }
    // The full price is charged whatever the account holds: 7 thousands for 171 make 7000.
    if (any_of(s.accept)) {
        CHANGE_MONEY_LOGGED(player(), -1, -s.k * 1000.0);
        start_story_counter(n1, 15);
    }
    if (any_of(s.later)) start_story_counter(n2, draw(30, 90));
    if (any_of(s.refuse_first)) return end();
    if (counter_stopped(n2)) {
        post(n2, 50);
        set_message_alias_number(1, s.k);
    }
    if (any_of(s.refuse_second)) return end();
    if (any_of(s.pay_what_is_there)) {
        // Never more than the player has.
        const int paid = std::clamp(static_cast<int>(available_money(player(), 0)), 0, s.k * 1000);
        // An empty account pays nothing, yet the service still runs its 15 days.
        if (paid > 0) CHANGE_MONEY_LOGGED(player(), -1, -static_cast<double>(paid));
        start_story_counter(n1, 15);
    }
    if (counter_stopped(n1)) {
        // Campaign 2 has its own closing message, so 171 ends with 4713 there instead of 1713.
        post(CAMP == 2 ? n3 + 3000 : n3);
        end();
    }
}

void story_171(bool setup) { service_story(services[0], setup); }
void story_172(bool setup) { service_story(services[1], setup); }
void story_173(bool setup) { service_story(services[2], setup); }

// ---- 185, 187 to 189, 192: offers and demands -----------------------------------------------

void story_185(bool setup)
{
    if (setup) {
        const int e = pick_random_other_empire(0, 0, 0);
        set_story_value(1859, e);
        post(1851, 60);
        alias_empire(1, e);
    }
    const int e = st_vGet(1859);
    if (answered(1851, 2)) {
        money(-1400);
        start_story_counter(1851, 100);
        // E's known planets are charted; of the free known planets, the five nearest to E's.
        constexpr int LIST = 10;
        // Two parallel arrays, kept sorted with the nearest first; planet 0 marks an empty slot.
        int dist[LIST], planet[LIST];
        // The filler is also a limit: a planet farther than 10000 passes every empty slot and is
        // dropped.
        std::fill(std::begin(dist), std::end(dist), 10000);
        std::fill(std::begin(planet), std::end(planet), 0);
        for (int p = 1; p <= HanyBolygo; ++p) {
            BolygoTipus& b = Bolygok[p];
            if (b.pTulaj == e && b.pFelderites[player()] >= 0) {
                b.pFelderites[player()] = 1;
                continue;
            }
            if (b.pTulaj != 0 || b.pFelderites[player()] < 0) continue;
            // Stays at 20000 if no planet of e is known to the player; that is beyond the filler,
            // so nothing gets listed.
            int d = 20000;
            for (int q = 1; q <= HanyBolygo; ++q)
                if (Bolygok[q].pTulaj == e && Bolygok[q].pFelderites[player()] >= 0)
                    d = std::min(d, story_distance2(b.px, b.py, Bolygok[q].px, Bolygok[q].py));
            int at = 0;
            while (at < LIST && dist[at] < d) ++at;
            if (at == LIST) continue;
            // Shifts from the far end so that no entry is overwritten before it is copied; the
            // last one falls out. Inserting 30 into 10, 20, 40 gives 10, 20, 30, 40.
            for (int k = LIST - 1; k > at; --k) dist[k] = dist[k - 1], planet[k] = planet[k - 1];
            dist[at] = d, planet[at] = p;
        }
        for (int k = 0, n = 0; k < LIST && n < 5; ++k)
            if (planet[k]) Bolygok[planet[k]].pFelderites[player()] = 1, ++n;
        ++StoryAdat.ExtraLabs[0];
    }
    if (answered(1851, 3) || expired(1851)) return end();
    if (counter_stopped(1851) && BirodalomEl[e]) {
        post(1852, 100);
        alias_empire(1, e);
        set_message_type(e);
    }
    // Answer 3 gives the extra lab back. Refusing or staying silent keeps it, at a cost of 9 in
    // relations.
    if (answered(1852, 2) || expired(1852)) {
        relation(e, -9);
        return end();
    }
    if (answered(1852, 3)) {
        --StoryAdat.ExtraLabs[0];
        end();
    }
}

// Called with 1 when the training starts and with -1 when it stops; the two calls must stay
// paired, or the permanent bonuses drift.
void training_bonus(int sign)
{
    StoryAdat.PermanentDamageBonus += sign * 10;
    StoryAdat.PermanentHitBonus += sign * 15;
    StoryAdat.GroundDamageBonus += sign * 20;
}

void story_187(bool setup)
{
    if (setup) {
        const int e = pick_random_other_empire(0, 0, 0);
        RND_CHECK(e, 6407, "bir");
        post(1871, 60);
        alias_empire(1, e);
    }
    if (answered(1871, 2)) {
        money(-3500);
        training_bonus(1);
        start_story_counter(1872, 180);
    }
    if (answered(1871, 3) || expired(1871)) return end();
    if (counter_stopped(1872)) {
        // Value 1879 is set by answer 4 and makes later payments automatic, every 180 days without
        // a message.
        if (st_vGet(1879))
            money(-3500);
        else
            post(1872, 60);
        start_story_counter(1872, 180);
    }
    if (answered(1872, 2) || answered(1872, 4)) {
        money(-3500);
        if (answered(1872, 4)) set_story_value(1879, 1);
    }
    if (answered(1872, 3) || expired(1872)) {
        if (expired(1872)) post(1873);
        training_bonus(-1);
        end();
    }
}

// 188: the demand comes again after 40 to 100 days, unless the draw lets it drop.
void demand_again(int drop_below)
{
    // The comparison is strict: 5 drops the demand on draws 1 to 4, 40 percent, and 3 on draws 1
    // and 2, 20 percent.
    if (draw(1, 10) < drop_below) return end();
    start_story_counter(1881, draw(4, 10) * 10);
}

// Messages and counters share numbers but are separate. Paying leads to an end at once or through
// counter 1885; refusing or staying silent leads through 1884 to an even draw between a quiet end
// and a loss of morale.
void story_188(bool setup)
{
    if (setup) post(1881, 60);
    if (answered(1881, 3) || answered(1881, 6)) {
        money(-20000);
        return end();
    }
    if (answered(1881, 5) || answered(1881, 7)) return demand_again(5);
    if (expired(1881)) return demand_again(3);
    // The repeated demand costs 45000 instead of the 20000 asked at first.
    if (counter_stopped(1881)) post(1882, 60);
    if (answered(1882, 2) || answered(1882, 6)) {
        money(-45000);
        start_story_counter(1885, 30);
    }
    if (answered(1882, 3)) start_story_counter(1883, 20);
    if (answered(1882, 5)) start_story_counter(1884, 30);
    if (expired(1882)) start_story_counter(1884, 10);
    if (counter_stopped(1883)) post(1884, 60);
    if (answered(1884, 2)) {
        money(-45000);
        start_story_counter(1885, 20);
    }
    if (answered(1884, 3)) start_story_counter(1884, 20);
    // Silence brings the outcome after 10 days, an open refusal after 20.
    if (expired(1884)) start_story_counter(1884, 10);
    if (counter_stopped(1884)) {
        if (draw(1, 10) <= 5) {
            post(1886);
            return end();
        }
        post(1887);
        start_story_counter(1886, 25);
    }
    if (counter_stopped(1885)) {
        post(1885);
        return end();
    }
    if (counter_stopped(1886)) {
        // After the 25 days morale falls in either case; the draw decides between 6 and 8.
        const bool worse = draw(1, 10) <= 5;
        post(worse ? 1889 : 1888);
        raise_global_morale(worse ? -8 : -6);
        end();
    }
}

// Steps on to the next empire and wraps round within 1 to 8: 3 becomes 4, and 8 becomes 1.
int other_than_player(int e) { return e == player() ? e % 8 + 1 : e; }

void story_189(bool setup)
{
    if (setup) {
        post(1891, 60);
        const int a = other_than_player(draw(1, 8));
        set_story_value(1898, a);
        // Drawn independently of a, so both values may name the same empire.
        const int b = other_than_player(draw(1, 8));
        set_story_value(1899, b);
        alias_empire(1, a);
        alias_empire(2, player());
    }
    // The periods run from the moment the player opens the message, not from its posting.
    if (StoryEventFlags.flags[EV_MESSAGE_VIEWED] && StoryEventFlags.MessageId == 1891) {
        start_story_counter(1891, 200);
        start_story_counter(1892, 40);
    }
    if (expired(1891)) {
        post(1899);
        start_story_counter(1891, 10);
    }
}

void story_192(bool setup)
{
    if (setup) {
        // Without value 1921 the story has no ground to run and leaves no record of itself.
        if (st_vGet(1921) == 0) return end_without_record();
        post(8130);
        start_story_counter(8131, 360);
        switch_story_price_discount(true);
    }
    if (counter_stopped(8131)) {
        // The discount is a switch that must be turned off before the story ends, as nothing else
        // here would do it.
        switch_story_price_discount(false);
        post(8131);
        end();
    }
}

// ---- 186, 199 ------------------------------------------------------------------------------

void story_186(bool setup)
{
    if (setup) {
        const int e = pick_random_known_other_empire(0, 0, 0);
        post(1861, 60);
        alias_empire(2, e);
        set_story_value(1869, e);
        set_story_value(1868, 0);
    }
    if (answered(1861, 2)) {
        money(-2000);
        start_story_counter(1862, 180);
    }
    if (answered(1861, 3) || expired(1861)) return end();
    if (counter_stopped(1862)) {
        // Six periods at most.
        increment_story_value(1868);
        // The counter starts again after periods 1 to 5, so the sixth request, after 6 * 180 =
        // 1080 days, is the last.
        if (st_vGet(1868) < 6) start_story_counter(1862, 180);
        post(1862, 60);
    }
    if (answered(1862, 2)) money(-2000);
    if (answered(1862, 3)) {
        // The counter was restarted when the request went out, so a refusal has to stop it.
        stop_story_counter(1862);
        return end();
    }
    if (expired(1862)) {
        post(1863);
        end();
    }
}

void story_199(bool setup)
{
    if (setup) set_story_value(1991, 0);
    if (special_event_matches(24, player(), 0, 0)) {
        if (CAMP != 1) video(1991);
        // The video plays on every matching event outside campaign 1, but the story ends only when
        // value 1991 has reached 3.
        if (st_vGet(1991) == 3) end();
    }
}

} // namespace randomstory
