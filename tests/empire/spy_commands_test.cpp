// Spy commands 71 to 76: honest commands make their change; commands for another empire's
// agents, out-of-range numbers and unfit states change nothing.
#include "spy_fixture.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/lockstep_fixture.h"
#include "../gamestate/whole_state.h"
#include "gamestate/commands.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

using lstest::encode;
using lstest::int_field;

namespace {

// Sends spy commands the way a lockstep tick does: a test packs integers into a payload with cmd,
// run loads it as the executing tick and handle_spy_command acts on it. SetUp leaves a ready agent
// and an applicant in empire 1 and a ready agent in empire 2, and their slot numbers become the
// fields of the payloads. The refusal test compares a Snapshot and the whole saved state before
// and after a command, while the others read the spy table, the balances and the fate hook. The
// tick number keeps rising over the life of a test, even when the test sets its world up again.
class SpyCommands : public SpyWorld {
public:
    void SetUp() override
    {
        SpyWorld::SetUp();
        SingleStartGame();
        // Agents come after the base set-up, which zeroes spy_table and spy_slot_count and would
        // wipe them. The helper returns the slot it took, so ready and applicant are neighbouring
        // slots of empire 1, and other lies in empire 2.
        ready = agent(1, 5, 1, 1, 10);
        other = agent(2, 5, 1, 1, 10);
        applicant = agent(1, 1, 1, 1, 3);
        // This flag is what tells an applicant from a hired agent; the status is ready in both, so
        // a command has to look at the flag.
        spy_table[1][applicant].sUjonnanJelentkezett = 1;
        // Only this agent has points to spend. A refused point command for it therefore fails
        // because of the skill named, not for want of points.
        spy_table[1][ready].sSzetoszthato = 2;
    }
    void TearDown() override
    {
        // The game started in SetUp is left first, before the base class clears the planets and
        // settings beneath it.
        leave_empty_game();
        SpyWorld::TearDown();
    }
    // An empty payload is allowed and stands for a tick without commands. Each call takes the next
    // number, starting at 20, so no two calls of one test share a tick.
    void run(const std::vector<uint8_t>& data)
    {
        lstest::load_executing_tick(next_tick++, data);
        handle_spy_command();
    }
    // Packs each value with int_field, so the fields have the normal width; a test that wants a
    // malformed field has to call encode itself.
    static std::vector<uint8_t> cmd(int type, int sender, std::vector<int> fields)
    {
        std::vector<std::vector<uint8_t>> f;
        for (int v : fields) f.push_back(int_field(v));
        return encode(type, sender, f);
    }
    int ready = 0, other = 0, applicant = 0;
    int next_tick = 20;
};

// Holds the raw bytes of the whole spy table and the exact balance of each empire. The bytewise
// comparison notices a change in a field no test names. The loop fills entries 0 to MAX_EMPIRES,
// so money needs MAX_EMPIRES + 1 places.
struct Snapshot {
    std::vector<uint8_t> spies;
    double money[19];
    explicit Snapshot()
    {
        const auto* p = reinterpret_cast<const uint8_t*>(spy_table);
        spies.assign(p, p + sizeof spy_table);
        for (int e = 0; e <= MAX_EMPIRES; ++e) money[e] = empire_money[e].money_balance;
    }
    bool operator==(const Snapshot& o) const
    {
        return spies == o.spies && std::equal(std::begin(money), std::end(money), std::begin(o.money));
    }
};

} // namespace

// Each case gets a fresh world, has its unfit state prepared, passes one empty tick and only then
// is recorded and given its command. What remains between the two records is the work of that
// command alone.
TEST_F(SpyCommands, HostileOrUnfitCommandsChangeNothing)
{
    struct Case {
        const char* why;
        // A function rather than a finished payload, because slot numbers such as t.ready are
        // known only after SetUp has run for that case.
        std::function<std::vector<uint8_t>(SpyCommands&)> command;
        // Does nothing by default; a case sets it only when the plain world would not already make
        // the command unfit.
        std::function<void(SpyCommands&)> prepare = [](SpyCommands&) {};
    };
    using S = SpyCommands;
    // Puts the fields in payload order: slot, mission, target empire, cel, a zero, days. It is
    // static so that the captureless lambdas in the table can call it.
    static auto mission = [](int sender, int slot, int m, int t, int cel, int days = 50) {
        return cmd(CMD_SPY_MISSION, sender, {slot, m, t, cel, 0, days});
    };
    // A case should be unfit for one reason. For example, "short of money" leaves 499 credits for
    // mission 2, one less than the 500 it costs; with 100000 the same order is accepted in
    // HonestCommandsMakeTheirChange.
    std::vector<Case> cases = {
        {"dismiss beyond the table", [](S&) { return cmd(CMD_SPY_DISMISS, 1, {13}); }},
        {"dismiss a slot past the count", [](S&) { return cmd(CMD_SPY_DISMISS, 1, {9}); }},
        {"dismiss from an empire without a service", [](S&) { return cmd(CMD_SPY_DISMISS, 12, {1}); }},
        {"dismiss with a short field",
         [](S&) {
             // Bypasses cmd to send a field of two bytes where the handler expects a full integer.
             return encode(CMD_SPY_DISMISS, 1, {{1, 0}});
         }},
        {"recall a ready agent", [](S& t) { return cmd(CMD_SPY_RECALL, 1, {t.ready}); }},
        {"mission out of the table", [](S& t) { return mission(1, t.ready, 27, 2, 0); }},
        {"mission switched off", [](S& t) { return mission(1, t.ready, 11, 2, 0); }},
        {"story mission", [](S& t) { return mission(1, t.ready, 15, 2, 0); }},
        {"level too low", [](S& t) { return mission(1, t.applicant, 12, 2, 0); }},
        {"applicant not hired", [](S& t) { return mission(1, t.applicant, 2, 2, 0); }},
        {"target empire out of range", [](S& t) { return mission(1, t.ready, 2, 19, 0); }},
        {"detectable mission on an empire not met", [](S& t) { return mission(1, t.ready, 2, 3, 0); },
         [](S&) { BirodalomIsmeri[1][3] = 0; }},
        {"training level 0", [](S& t) { return mission(1, t.ready, 1, 0, 0); }},
        {"training level 6", [](S& t) { return mission(1, t.ready, 1, 0, 6); }},
        {"planet of another owner", [](S& t) { return mission(1, t.ready, 9, 3, 2); }},
        {"planet beyond the table", [](S& t) { return mission(1, t.ready, 3, 2, 500); }},
        {"not ready", [](S& t) { return mission(1, t.ready, 2, 2, 0); },
         [](S& t) { spy_table[1][t.ready].sStatusz = SPY_WOUNDED; }},
        {"short of money", [](S& t) { return mission(1, t.ready, 2, 2, 0); }, [](S&) { give_money(1, 499); }},
        {"fate of an agent that is not missing",
         [](S& t) {
             // The fields are decision, owner and slot. Decision 4 is valid and the agent exists,
             // but nobody holds it, so there is nothing to decide.
             return cmd(CMD_SPY_FATE, 1, {4, 2, t.other});
         }},
        {"fate of an agent held by another",
         [](S& t) {
             return cmd(CMD_SPY_FATE, 1, {4, 2, t.other});
         },
         [](S& t) {
             // A missing agent is held by the empire in sCelFaj. Here that is empire 3, while the
             // command comes from empire 1.
             spy_table[2][t.other].sStatusz = SPY_MISSING;
             spy_table[2][t.other].sCelFaj = 3;
         }},
        {"fate decision out of range",
         [](S& t) {
             // Sender 3 really holds the agent, so the decision number 9 is the only thing left to
             // refuse.
             return cmd(CMD_SPY_FATE, 3, {9, 2, t.other});
         },
         [](S& t) {
             spy_table[2][t.other].sStatusz = SPY_MISSING;
             spy_table[2][t.other].sCelFaj = 3;
         }},
        {"fate 5 in a payload: resisting is rolled, never sent",
         [](S& t) {
             // decide_spy_fate itself knows 5 and 6, as EveryFateOfACaughtAgent shows, so the
             // command handler has to stop these numbers before they get that far.
             return cmd(CMD_SPY_FATE, 3, {5, 2, t.other});
         },
         [](S& t) {
             spy_table[2][t.other].sStatusz = SPY_MISSING;
             spy_table[2][t.other].sCelFaj = 3;
         }},
        {"fate 6 in a payload",
         [](S& t) {
             return cmd(CMD_SPY_FATE, 3, {6, 2, t.other});
         },
         [](S& t) {
             spy_table[2][t.other].sStatusz = SPY_MISSING;
             spy_table[2][t.other].sCelFaj = 3;
         }},
        {"fate of an owner out of range",
         [](S&) {
             // Owner 40 would index far outside the spy table, so it has to be refused before the
             // agent is looked up.
             return cmd(CMD_SPY_FATE, 3, {4, 40, 1});
         }},
        {"answer for a hired agent",
         [](S& t) {
             return cmd(CMD_SPY_APPLICANT, 1, {2, t.ready});
         }},
        {"answer another empire's applicant",
         [](S& t) {
             // The payload carries a choice and a slot but no owner, so empire 2 cannot name a
             // slot of empire 1; the number counts within the sender's own service.
             return cmd(CMD_SPY_APPLICANT, 2, {2, t.applicant});
         }},
        {"answer with no such choice",
         [](S& t) {
             return cmd(CMD_SPY_APPLICANT, 1, {4, t.applicant});
         }},
        {"point to skill 5",
         [](S& t) {
             return cmd(CMD_SPY_POINT, 1, {t.ready, 5});
         }},
        {"point to skill 0",
         [](S& t) {
             return cmd(CMD_SPY_POINT, 1, {t.ready, 0});
         }},
        {"point without points",
         [](S& t) {
             // SetUp gives no points to this agent. The skill number 1 is valid, so the empty pool
             // is the reason for refusal.
             return cmd(CMD_SPY_POINT, 2, {t.other, 1});
         }},
        {"point to a skill at 255",
         [](S& t) {
             // A skill is stored as a byte, so one more point on 255 would wrap it to 0.
             return cmd(CMD_SPY_POINT, 1, {t.ready, 2});
         },
         [](S& t) { spy_table[1][t.ready].sTudas[2] = 255; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The framework has already run SetUp once before the body. Tearing down first keeps the
        // calls in pairs, and the world of the last case is left for the framework's own TearDown.
        TearDown();
        SetUp();
        c.prepare(*this);
        run({}); // a tick without commands: the service's counts settle
        // Taken after the empty tick; otherwise counts settled by that tick would look like the
        // work of the command.
        Snapshot before;
        std::vector<uint8_t> whole = state_test::whole_state();
        run(c.command(*this));
        EXPECT_TRUE(Snapshot() == before);
        // Goes further than the Snapshot: the saved state covers more than spies and money. An
        // empty string means that no difference was found.
        EXPECT_EQ(state_test::stream_difference(whole, state_test::whole_state()), "");
    }
}

// The steps share one world and build on each other: the point, the mission, its recall, the
// training, the fate and the dismissal. Moving one changes the balance or status that the later
// checks expect.
TEST_F(SpyCommands, HonestCommandsMakeTheirChange)
{
    // Skill 3 starts at 1 and the pool at 2, so one command leaves 2 and 1.
    run(cmd(CMD_SPY_POINT, 1, {ready, 3}));
    EXPECT_EQ(spy_table[1][ready].sTudas[3], 2);
    EXPECT_EQ(spy_table[1][ready].sSzetoszthato, 1);

    // The length is the table's whatever the sender says; the check lies in its window.
    run(cmd(CMD_SPY_MISSION, 1, {ready, 2, 2, 0, 0, 9999}));
    // A reference into the table, not a copy, so the checks below see what each later command did,
    // up to the freed slot at the end.
    const KemTipus& k = spy_table[1][ready];
    EXPECT_EQ(k.sStatusz, SPY_ON_MISSION);
    EXPECT_EQ(k.sIdo, spy_missions[2].mDays * SPY_TIME_PER_DAY);
    // The moment of the capture check is rolled, so only its window can be tested: from a third of
    // the length up to 30 units short of the full length.
    EXPECT_GE(k.sIdoElkapasEllenorzes, k.sIdo / 3);
    EXPECT_LE(k.sIdoElkapasEllenorzes, k.sIdo - 30);
    EXPECT_EQ(empire_money[1].money_balance, 100000 - 500);
    run(cmd(CMD_SPY_RECALL, 1, {ready}));
    EXPECT_EQ(k.sStatusz, SPY_READY);
    EXPECT_EQ(k.sKuldetes, 0);

    // For training the fourth field is the level, here 4. The one day sent is ignored, just as the
    // 9999 days were above.
    run(cmd(CMD_SPY_MISSION, 1, {ready, 1, 0, 4, 0, 1}));
    EXPECT_EQ(k.sIdo, spy_training_days[4] * SPY_TIME_PER_DAY);
    // The 500 for the recalled mission is still missing from the balance: a recall refunds
    // nothing.
    EXPECT_EQ(empire_money[1].money_balance, 100000 - 500 - spy_training_cost[4]);

    // Sets up by hand an agent of empire 2 held by empire 1, so no capture has to be rolled.
    // Decision 1 lets it go.
    spy_table[2][other].sStatusz = SPY_MISSING;
    spy_table[2][other].sCelFaj = 1;
    run(cmd(CMD_SPY_FATE, 1, {1, 2, other}));
    EXPECT_EQ(spy_table[2][other].sStatusz, SPY_READY) << "released";

    run(cmd(CMD_SPY_DISMISS, 1, {ready}));
    EXPECT_EQ(k.sStatusz, SPY_FREE);
    // The applicant was never answered and still fills its slot, so a count of 0 also shows that
    // applicants are not counted as hired.
    EXPECT_EQ(hired_spy_count[1], 0) << "recounted after the commands";
}

// Answer 1 hires. Three applicants meet it in turn: one who costs nothing, one the empire cannot
// pay and one it can.
TEST_F(SpyCommands, HiringPaysOrLosesTheApplicant)
{
    give_money(1, 0);
    spy_table[1][applicant].sFaj = 14;
    run(cmd(CMD_SPY_APPLICANT, 1, {1, applicant}));
    EXPECT_EQ(spy_table[1][applicant].sUjonnanJelentkezett, 0) << "race 14 hires free";
    EXPECT_EQ(spy_table[1][applicant].sStatusz, SPY_READY);

    // The first applicant is hired by now, so another agent is placed in the next slot and flagged
    // as new.
    int poor = agent(1, 1, 1, 1, 3);
    spy_table[1][poor].sUjonnanJelentkezett = 1;
    run(cmd(CMD_SPY_APPLICANT, 1, {1, poor}));
    EXPECT_EQ(spy_table[1][poor].sStatusz, SPY_FREE) << "hiring unpaid loses the applicant";

    give_money(1, 100000);
    int paid = agent(1, 1, 1, 1, 3);
    spy_table[1][paid].sUjonnanJelentkezett = 1;
    run(cmd(CMD_SPY_APPLICANT, 1, {1, paid}));
    EXPECT_EQ(spy_table[1][paid].sUjonnanJelentkezett, 0);
    // The applicant is of level 3 and costs 3 * 3000 = 9000, which leaves 91000.
    EXPECT_EQ(empire_money[1].money_balance, 100000 - 3 * 3000);
}

// Answer 3 frees the applicant's slot in every round and usually moves the agent to slot 0, the
// reserve.
TEST_F(SpyCommands, LaterKeepsTheReserveNineTimesInTen)
{
    int kept = 0;
    for (int i = 0; i < 200; ++i) {
        // Emptied in each round; an agent kept earlier would otherwise be counted again in a round
        // that lost its applicant.
        spy_table[1][0] = KemTipus{};
        spy_table[1][applicant].sStatusz = SPY_READY;
        spy_table[1][applicant].sUjonnanJelentkezett = 1;
        run(cmd(CMD_SPY_APPLICANT, 1, {3, applicant}));
        EXPECT_EQ(spy_table[1][applicant].sStatusz, SPY_FREE);
        kept += spy_table[1][0].sStatusz != SPY_FREE;
    }
    // At nine in ten, 200 rounds keep about 180. The bounds accept 161 to 199, wide enough for
    // chance, yet they fail if the reserve is always kept or kept much less often.
    EXPECT_GT(kept, 160);
    EXPECT_LT(kept, 200);
}

// The captor sends 1 to 4; an agent asked to turn or to serve twice may resist, rolled on the
// spy stream by every machine alike, and the captor's screen learns the outcome.
TEST_F(SpyCommands, AFateIsRolledOnTheSpyStreamAndReported)
{
    // Static because the hook lambda captures nothing. It therefore keeps its contents between
    // rounds and is cleared before each command.
    static std::vector<int> reported;
    spy_fate_result_hook = [](int code) { reported.push_back(code); };
    struct Case {
        const char* why;
        int decision, loyalty, double_for;
        std::vector<int> allowed; // result codes that may come out
        bool draws;               // stream 4 moves
    };
    // Decisions 1 and 4 have a fixed result and draw nothing. Decisions 2 and 3 always draw: 8 and
    // 9 mean that the agent obeyed, 10 and 11 that it resisted.
    const std::vector<Case> cases = {
        {"released", 1, 0, 0, {13}, false},
        {"executed", 4, 0, 0, {14}, false},
        {"turned, too little loyalty to resist", 2, 0, 0, {8}, true},
        {"double agent, too little loyalty to resist", 3, 2, 0, {9}, true},
        {"turned: an agent that already serves twice resists", 2, 0, 5, {10, 11}, true},
        {"double agent: high loyalty resists now and then", 3, 200, 0, {9, 10, 11}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The same slot serves every case, so the fields that the previous fate may have changed
        // are written again first.
        spy_table[2][other].sStatusz = SPY_MISSING;
        spy_table[2][other].sCelFaj = 1;
        spy_table[2][other].sTudas[4] = static_cast<uint8_t>(c.loyalty);
        spy_table[2][other].sKinekKettosKem = static_cast<uint8_t>(c.double_for);
        reported.clear();
        // Read right before the command, so that any movement seen afterwards comes from this one
        // decision.
        int32_t stream0 = RandomStreams[0], stream4 = RandomStreams[SPY_STREAM];
        run(cmd(CMD_SPY_FATE, 1, {c.decision, 2, other}));
        // Must hold before reported[0] is read below, so it ends the test instead of only noting a
        // failure.
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), reported[0]), c.allowed.end()) << reported[0];
        EXPECT_EQ(RandomStreams[0], stream0) << "never the captor's own stream";
        // Compares two truths, so it fails both when a fixed fate draws and when a rolled one does
        // not.
        EXPECT_EQ(RandomStreams[SPY_STREAM] != stream4, c.draws);
        EXPECT_NE(spy_table[2][other].sStatusz, SPY_MISSING);
    }
    // Both ends of the resistance turn up over many rolls.
    std::set<int> seen;
    // Serving empire 3 already makes the agent resist every time, so results 8 and 9 must not
    // appear. Over 200 rolls both 10 and 11 should.
    for (int i = 0; i < 200; ++i) {
        spy_table[2][other].sStatusz = SPY_MISSING;
        spy_table[2][other].sCelFaj = 1;
        spy_table[2][other].sKinekKettosKem = 3;
        reported.clear();
        run(cmd(CMD_SPY_FATE, 1, {2, 2, other}));
        if (!reported.empty()) seen.insert(reported[0]);
    }
    EXPECT_EQ(seen, (std::set<int>{10, 11}));

    // Another empire's decision is not this screen's news.
    spy_table[2][other].sStatusz = SPY_MISSING;
    // Empire 3 holds the agent while the local player is empire 1. The fate is carried out on this
    // machine too, but the hook stays silent.
    spy_table[2][other].sCelFaj = 3;
    reported.clear();
    run(cmd(CMD_SPY_FATE, 3, {1, 2, other}));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(spy_table[2][other].sStatusz, SPY_READY);
    // The hook is global and outlives the test; later fates would go on writing to this test's
    // list.
    spy_fate_result_hook = nullptr;
}
