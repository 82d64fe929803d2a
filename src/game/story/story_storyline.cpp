// The storylines: each campaign's plot as a chain of element stories, started one after the
// other on counters, messages and the ends of the elements before. The auxiliary lines 501
// and 502 only post the messages of counters the main lines start.
#include "story/story_script.h"

#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/infos.h"
#include "gamestate/money.h"
#include "base/routines.h"

#include <iterator>

using namespace storyscript;

namespace {

// Empire numbers used as indexes into BirodalomEl and as the column in met().
constexpr int HUMAN = 1, BRUTAL = 5;

// The shared exit for a failed check in this file. It does not return, so the code after a check
// may rely on the tested condition.
[[noreturn]] void check_failed(int line, const char* text) { story_check_failed("st_line", line, text); }
// The steps that bring in 850 and the stories after it need both empires in BirodalomEl. The
// number passed in only labels the report; the test is the same for every caller.
void require_both_empires(int line)
{
    if (!(BirodalomEl[BRUTAL] && BirodalomEl[HUMAN])) check_failed(line, "BirodalomEl[BRUTAL] && BirodalomEl[HUMAN]");
}
// The same check for storylines 710 and 720, whose later steps need empire 1 alone.
void require_human(int line)
{
    if (!BirodalomEl[HUMAN]) check_failed(line, "BirodalomEl[HUMAN]");
}
// The row is the player and the column the other empire, so this tells whom the player knows, not
// who knows the player.
bool met(int e) { return BirodalomIsmeri[player()][e] != 0; }
// A console start with a stage number skips the start step.
bool fresh_start(bool just_started) { return just_started && StorylineTrigger == 0; }
// A story planet the campaign start guarantees. A saved game may still lack it: the storyline
// then ends by its check, and the program goes on.
int required_planet(int32_t id, int line)
{
    // A search that finds nothing gives 0, which is no planet. The check stops that 0 from
    // reaching alias_planet in the callers.
    const int p = st_bSearch(id, 1);
    if (!p) check_failed(line, "b");
    return p;
}

// ---- 501, 502: messages of the counters the main lines start ---------------------------------

void storyline_501(bool)
{
    // Counter and message numbers run side by side: 5011 posts 8550 and 5014 (k = 3) posts 8553.
    // Storylines 560 and 680 start different counters of this range, so each gets its own
    // selection of the messages.
    for (int k = 0; k < 7; ++k)
        if (counter_stopped(5011 + k)) post(8550 + k);
}

// Serves storylines 530 and 550, which start 5021, 5022 and 5023 at their first three steps.
void storyline_502(bool)
{
    // These message numbers have gaps, so they need a table: 5021 posts 8590, 5022 posts 8594,
    // 5023 posts 8595.
    static const int messages[] = {8590, 8594, 8595};
    // If the player has not met empire 1 when the counter stops, or that empire is gone, the
    // message is skipped and not tried again later.
    for (int k = 0; k < 3; ++k)
        if (counter_stopped(5021 + k) && met(HUMAN) && BirodalomEl[HUMAN]) post(messages[k]);
}

// ---- 530 ----------------------------------------------------------------------------------------

bool carries_demand_info(int p) { return planet_has_info(p, 8001) || planet_has_info(p, 8002); }

// The planets the demand was about are given up, or emptied of their settlers.
void clear_demand_planets()
{
    // Planet numbers start at 1; 0 means no planet, so the loop includes HanyBolygo itself.
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || !carries_demand_info(p)) continue;
        // Info 8001 wins over 8002: a planet with both is given up whole, and the continue keeps
        // its settlers from being reduced as well.
        if (planet_has_info(p, 8001)) {
            SetBolygoTulaj(p, 0, -1);
            BolygoInfoRemove(p, 8001, false);
            continue;
        }
        // A planet with 10000 settlers keeps 800 and stays with the player. One with 9400 would
        // keep 200, which is under 300, so it is set to 0 and loses its owner. A planet with fewer
        // than 9200 goes below zero here and is caught by the same test.
        Bolygok[p].pLakossag -= 9200;
        if (Bolygok[p].pLakossag < 300) {
            Bolygok[p].pLakossag = 0;
            SetBolygoTulaj(p, 0, -1);
        }
        // The mark goes whether or not the planet was kept, so carries_demand_info no longer
        // counts it for this demand.
        BolygoInfoRemove(p, 8002, false);
    }
}

// Keeps story 817 and counter 5304 together. 5304 leads on to 850, so a branch that started 817
// without it would leave the main line standing still.
void start_817_after_demand()
{
    start(817);
    counter_scaled(5304);
}

// Each step waits for one event and starts what the next step waits for. The main line runs
// through counters 5301, 5302, 5303, 5304, 5305, 5310 and 5306; the branches of the demand in
// message 8039 meet again at 5304.
void storyline_530(bool just_started)
{
    if (fresh_start(just_started)) {
        // 502 turns the stops of 5021 to 5023 into messages, so it is started before the first of
        // those counters.
        start(502);
        start(801);
        counter_scaled(5301);
    }
    if (counter_stopped(5301)) {
        start_story_counter(5021, 300);
        set_story_value(1921, 1);
        // The search may give 0. Then 5207 and 5208 stay unset, no offer is posted, and counter
        // 8300 is started instead.
        if (const int e = get_nearest_nonhostile_empire()) {
            set_story_value(5208, e);
            // 5207 marks the offer as open and 5208 holds the empire behind it. If that empire has
            // no planet to use, the flag is cleared by the daily check below, whose search for
            // 8080 then finds nothing.
            set_story_value(5207, 1);
            if (const int p = st_bSearch(-e, 1)) {
                // The extra number 8080 lets the daily check find this same planet again.
                st_bAddNewAzonosito(p, 8080);
                build_on_planet_checked(p, 16, true, 0);
                build_on_planet_checked(p, 14, true, 0);
                post(6300, 200);
                set_message_type(e);
                alias_empire(1, e);
                alias_planet(2, p);
            }
        } else {
            start_story_counter(8300, 100);
        }
        counter_scaled(5302);
    }
    if (ended(801)) {
        set_planet_friendly(8010, 0);
        set_planet_friendly(8011, 0);
    }
    // While the offer is open, its planet must still exist and belong to the empire in 5208.
    // Otherwise the message is withdrawn and the flag cleared, which also ends this daily check.
    if (new_day() && st_vGet(5207)) {
        const int p = st_bSearch(8080, 1);
        if (!p || Bolygok[p].pTulaj != st_vGet(5208)) {
            remove_messages_with_id(6300);
            set_story_value(5207, 0);
        }
    }
    // Both answers close the offer and start 808; answer 2 alone sets 8089, which is done before
    // 808 starts.
    if (answered(6300, 2) || answered(6300, 3)) {
        set_story_value(5207, 0);
        if (answered(6300, 2)) set_story_value(8089, 1);
        start(808);
    }
    // Silence also leads to 808, but without 8089 and with a further message from the same empire,
    // read back from 5208.
    if (expired(6300)) {
        set_story_value(5207, 0);
        post(6301);
        set_message_type(st_vGet(5208));
        alias_empire(1, st_vGet(5208));
        start(808);
    }
    if (counter_stopped(5302)) {
        start(824);
        counter_scaled(5303);
    }
    if (counter_stopped(5303)) {
        start_story_counter(5022, 300);
        // This is story value 8001, kept apart from the planet info with the same number. At 2 the
        // demand 8039 is posted and the line waits for its outcome; otherwise 817 follows at once.
        if (st_vGet(8001) == 2) {
            post(8039);
        } else {
            post(8037);
            start_817_after_demand();
        }
    }
    if (message_event(8039)) {
        bool any = false;
        // The search stops at the first matching planet. If there is none, the pushed parameters
        // are 4 and 5, the numbers of the two answers that lead to clear_demand_planets.
        for (int p = 1; p <= HanyBolygo && !any; ++p) any = Bolygok[p].pTulaj == player() && carries_demand_info(p);
        if (!any) {
            push_message_parameter(4);
            push_message_parameter(5);
        }
    }
    // Answer 4 costs 500000 and the planets, but goes on to 5304 without starting 817.
    if (answered(8039, 4)) {
        CHANGE_MONEY_LOGGED(player(), -1, -500000.0);
        counter_scaled(5304);
        clear_demand_planets();
    }
    if (answered(8039, 5)) {
        // A draw of 50 goes straight to 5304, as after answer 4. A draw of 49 starts 5308, which
        // ends in message 8038 and story 817. The planets are cleared either way.
        if (RANDOM_RANGE_LOGGED(5, 0, 99) > 49)
            counter_scaled(5304);
        else
            start_story_counter(5308, 30);
        clear_demand_planets();
    }
    if (counter_stopped(5308)) {
        post(8038);
        start_817_after_demand();
    }
    // Refusing and letting the demand lapse are treated alike: 817 starts at once, and message
    // 5031 follows when 5309 stops.
    if (answered(8039, 3) || answered(8039, 6) || expired(8039)) {
        start_817_after_demand();
        start_story_counter(5309, 30);
    }
    if (counter_stopped(5309)) post(5031);
    if (counter_stopped(5304)) {
        require_both_empires(233);
        start(850);
        start_story_counter(5023, 300);
        counter_scaled(5305);
    }
    if (counter_stopped(5305)) start_story_counter(5310, 5);
    // A waiting loop: until the player has met both empires, 5310 is started again with 10. The
    // check runs on every round, so the loss of either empire during the wait ends in a failed
    // check.
    if (counter_stopped(5310)) {
        require_both_empires(243);
        if (met(BRUTAL) && met(HUMAN))
            start(861);
        else
            start_story_counter(5310, 10);
    }
    if (ended(861)) start_story_counter(5306, 60);
    if (counter_stopped(5306)) {
        require_both_empires(259);
        // Value 8611 picks the ending. Above 0 the line goes through 862, counter 5307 and 863;
        // otherwise 864 alone closes it.
        start(st_vGet(8611) > 0 ? 862 : 864);
    }
    if (ended(862)) start_story_counter(5307, 90);
    if (counter_stopped(5307)) {
        require_both_empires(277);
        start(863);
    }
    if (ended(863) || ended(864)) end();
}

// ---- 550 ----------------------------------------------------------------------------------------

void storyline_550(bool just_started)
{
    if (fresh_start(just_started)) {
        start(502);
        start(802);
        counter_scaled(5501);
    }
    if (counter_stopped(5501)) {
        start_story_counter(5021, 300);
        if (const int e = call_nearest_nonhostile_empire()) {
            // The empire is made known first, because message 6601 comes from it and names it.
            if (!met(e)) FelfedezBirodalom(e);
            post(6601);
            set_message_type(e);
            alias_empire(1, e);
            set_story_value(8521, e);
        }
        // Started even if no empire was found, so the main line does not depend on the offer in
        // 6601.
        counter_scaled(5503);
    }
    if (answered(6601, 2)) start(852);
    if (counter_stopped(5503)) {
        start_story_counter(5022, 300);
        post(5021);
        // The planet has to be set up before 816 starts; the other storylines that start 816 keep
        // the same order.
        set_up_story_816_planet();
        start(816);
        counter_scaled(5505);
    }
    if (ended(816)) {
        post(5532);
        start(813);
    }
    if (ended(813)) set_story_value(1921, 1);
    if (counter_stopped(5505)) {
        post(5540);
        alias_planet(1, required_planet(8140, 359));
        counter_scaled(5506);
        start_story_counter(5023, 300);
    }
    // Either message leads to the same deal. The amount is positive, so the player receives
    // 200000.
    if (answered(5540, 4) || answered(5541, 4)) {
        CHANGE_MONEY_LOGGED(player(), -1, 200000.0);
        start(814);
    }
    if (counter_stopped(5506)) {
        start(860);
        counter_scaled(5507);
    }
    if (counter_stopped(5507)) start_story_counter(5519, 5);
    // The same waiting loop as 5310 in storyline 530, with its own counter.
    if (counter_stopped(5519)) {
        require_both_empires(389);
        if (met(BRUTAL) && met(HUMAN))
            start(861);
        else
            start_story_counter(5519, 10);
    }
    if (ended(861)) start_story_counter(5510, 60);
    if (counter_stopped(5510)) {
        if (st_vGet(8611) > 0) {
            start(862);
            // Here 863 follows a counter started together with 862, while storyline 530 waits for
            // 862 to end first.
            counter_scaled(5508);
        } else {
            start(864);
        }
    }
    if (counter_stopped(5508)) start(863);
    // A console start at stage 8 skips the start step and ends the storyline in the same call.
    if (ended(863) || ended(864) || (StorylineTrigger == 8 && just_started)) end();
}

// ---- 560 ----------------------------------------------------------------------------------------

void storyline_560(bool just_started)
{
    if (fresh_start(just_started)) {
        start(501);
        start(802);
        start_story_counter(5011, 300);
        counter_scaled(5609);
    }
    if (counter_stopped(5609)) {
        start_story_counter(5012, 300);
        // Value 8020 chooses between story 816 with a research penalty and story 804 without one.
        // Counter 5602 starts on both paths, so the main line waits for neither story.
        if (st_vGet(8020) == 1) {
            StoryAdat.ResearchBonus -= 25;
            set_story_value(8189, 1);
            set_up_story_816_planet();
            post(5610);
            alias_planet(1, required_planet(8160, 462));
            start(816);
        } else {
            set_up_story_804_planets();
            post(5611);
            start(804);
        }
        counter_scaled(5602);
    }
    if (ended(816)) {
        const int outcome = st_vGet(8181);
        post(outcome == 0 ? 5612 : outcome == 1 ? 5613 : 5617);
        // Gives back the 25 taken before 816 started, except on outcome 1, where the loss stays.
        // Outcome 0 posts 5612, restores the bonus and starts 402; outcome 1 posts 5613 and starts
        // 402; another value posts 5617 and only restores the bonus.
        if (outcome != 1) StoryAdat.ResearchBonus += 25;
        if (outcome == 0 || outcome == 1) start(402);
    }
    if (counter_stopped(5602)) {
        start(810);
        start_story_counter(5014, 300);
        counter_scaled(5603);
    }
    if (counter_stopped(5603)) {
        start_story_counter(5016, 300);
        post(5691);
        video(5691);
        start(809);
        counter_scaled(5604);
    }
    if (counter_stopped(5604)) start(856);
    // From here each counter starts when the story before it ends, so a slow story delays the rest
    // of the line.
    if (ended(856)) counter_scaled(5605);
    if (counter_stopped(5605)) start(857);
    if (ended(857)) counter_scaled(5606);
    if (counter_stopped(5606)) start(858);
    if (ended(858)) end();
}

// ---- 680 ----------------------------------------------------------------------------------------

void storyline_680(bool just_started)
{
    // Tests just_started alone, so the start step also runs for a console start with a stage
    // number. Storylines 710 and 720 do the same.
    if (just_started) {
        start(501);
        start(854);
        start_story_counter(5011, 300);
        counter_scaled(6801);
    }
    if (counter_stopped(6801)) {
        start(806);
        start_story_counter(5013, 300);
        counter_scaled(6802);
    }
    if (counter_stopped(6802)) {
        start(820);
        start_story_counter(5015, 300);
        counter_scaled(6803);
    }
    if (counter_stopped(6803)) {
        start_story_counter(5016, 300);
        set_up_story_816_planet();
        post(6833);
        start(816);
        counter_scaled(6805);
    }
    // A side branch: 807 follows the end of 816 while 6805 carries the main line on to 856.
    if (ended(816)) start(807);
    if (counter_stopped(6805)) start(856);
    if (ended(856)) counter_scaled(6806);
    if (counter_stopped(6806)) start(857);
    if (ended(857)) counter_scaled(6807);
    if (counter_stopped(6807)) start(858);
    if (ended(858)) end();
}

// ---- 710, 720 -----------------------------------------------------------------------------------

// The rival for 835: the strongest known empire that does not lead; none ends the storyline.
bool start_rival_story(int message, bool both_aliases)
{
    // Returns false after ending the storyline, and the caller must then return at once so that no
    // later step runs. On success 8359 holds the rival, stored before 835 starts.
    const int r = strongest_known_empire_except_leader(HUMAN);
    if (!r) {
        end();
        return false;
    }
    post(message);
    set_story_value(8359, r);
    if (both_aliases) alias_empire(1, st_vGet(8359));
    alias_empire(2, st_vGet(8359));
    start(835);
    return true;
}

void storyline_710(bool just_started)
{
    if (just_started) counter_scaled(7101);
    // Each row is the counter that stops, the story to start and the next counter. When 7101
    // stops, 841 starts and 7102 begins to run. The last row starts 7105, which has its own step
    // below because it does more.
    static const int32_t chain[][3] = {{7101, 841, 7102}, {7102, 830, 7103}, {7103, 831, 7104}, {7104, 832, 7105}};
    for (const auto& c : chain)
        if (counter_stopped(c[0])) {
            start(c[1]);
            counter_scaled(c[2]);
        }
    // A side branch from the end of 832, running beside 7105: it ends in message 8330 and story
    // 815.
    if (ended(832)) counter_scaled(7106);
    if (counter_stopped(7106)) {
        post(8330);
        start(815);
    }
    if (counter_stopped(7105)) {
        post(7250);
        // Set before 817 starts, so the story can find it from its first step. Storyline 530
        // starts 817 without this value.
        set_story_value(7250, 1);
        start(817);
        counter_scaled(7107);
    }
    if (counter_stopped(7107)) {
        require_human(644);
        post(8599);
        start(834);
        counter_scaled(7108);
    }
    if (counter_stopped(7108)) {
        require_human(649);
        if (!start_rival_story(8350, true)) return;
    }
    if (ended(835)) counter_scaled(7109);
    if (counter_stopped(7109)) {
        require_human(667);
        post(8360);
        start(836);
    }
    // The storyline starts 836 but closes on the end of 837.
    if (ended(837)) end();
}

void storyline_720(bool just_started)
{
    if (just_started) {
        start(839);
        counter_scaled(7201);
    }
    if (counter_stopped(7201)) {
        start(841);
        counter_scaled(7202);
    }
    if (counter_stopped(7202)) {
        start(840);
        counter_scaled(7203);
    }
    if (counter_stopped(7203)) {
        post(7310);
        set_up_story_816_planet();
        start(816);
        counter_scaled(7204);
    }
    if (ended(816)) {
        post(7320);
        set_up_story_804_planets();
        start(804);
    }
    // Reacts to a signal from 804 and not to its end, so 843 can start while 804 is still running.
    if (signalled(804, 2)) {
        post(7330);
        start(843);
    }
    if (counter_stopped(7204)) {
        start(844);
        counter_scaled(7205);
    }
    if (counter_stopped(7205)) {
        post(8599);
        // 7240 is first a counter that delays the rival's story by 40 and then the number of the
        // message posted with it.
        start_story_counter(7240, 40);
    }
    if (counter_stopped(7240)) {
        require_human(741);
        if (!start_rival_story(7240, false)) return;
    }
    if (ended(835)) counter_scaled(7206);
    if (counter_stopped(7206)) {
        require_human(759);
        post(8360);
        start(836);
    }
    if (ended(837)) end();
}

// Pairs each story number with its function. A new storyline needs a row here to be handed out by
// storyline_story_blocks.
const StoryBlock blocks[] = {
    {501, storyline_501}, {502, storyline_502}, {530, storyline_530}, {550, storyline_550},
    {560, storyline_560}, {680, storyline_680}, {710, storyline_710}, {720, storyline_720},
};

} // namespace

const StoryBlock* storyline_story_blocks(int* count)
{
    *count = static_cast<int>(std::size(blocks));
    // The table is static, so the pointer stays valid and the caller must not free it. The count
    // is taken from the array itself and follows any added row.
    return blocks;
}
