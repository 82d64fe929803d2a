// The spy screen: which missions, empires and targets its lists offer, when an applicant may be
// hired, and the exact spy commands its buttons send.
#include "empirescreens/spy_screen.h"

#include "../empire/spy_fixture.h"
#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"
#include "colony/colony.h"
#include "gamestate/commands.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/file.h"
#include "base/screen_state.h"
#include "base/vocab.h"
#include "gamestate/designs.h"
#include "gamestate/units.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks the spy screen's rows, hiring rule, buttons, turning ring and report texts, mostly
// without drawing. Tests set up agents and the global spy_screen, simulate clicks by running the
// screen, and decode the queued command buffer to see what was sent. Clicks only queue commands
// here, so where a test needs a command's effect, such as an agent being on a mission, it sets
// that by hand. The text tests read the sample's texts or write a small table of their own, and
// clear it afterwards.
struct Sent {
    int type, empire;
    std::vector<int32_t> fields;
    bool operator==(const Sent&) const = default;
};

// The commands queued since the buffer was last emptied.
std::vector<Sent> sent()
{
    // A record is a 16-bit type and a 16-bit empire, then fields each led by a 16-bit length,
    // closed by a length of 0. A recall with one 4-byte field thus takes 2 + 2 + 2 + 4 + 2 = 12
    // bytes. The buffer is only read, so a second call returns the same commands.
    std::vector<Sent> out;
    const std::vector<uint8_t>& d = new_data.data;
    size_t at = 0;
    auto i16 = [&](size_t p) {
        int16_t v;
        // Copied byte by byte because the fields are packed and may lie at odd addresses.
        std::memcpy(&v, &d[p], 2);
        return int(v);
    };
    while (at + 4 <= d.size()) {
        Sent s{i16(at), i16(at + 2), {}};
        at += 4;
        for (int length; at + 2 <= d.size() && (length = i16(at)) != 0;) {
            at += 2;
            int32_t v = 0;
            // Only 4-byte fields are decoded. One of another length is recorded as 0 but still
            // skipped by its own length, so the reading stays in step.
            if (length == 4) std::memcpy(&v, &d[at], 4);
            s.fields.push_back(v);
            at += size_t(length);
        }
        // Steps over the closing zero length to reach the next record.
        at += 2;
        out.push_back(s);
    }
    return out;
}

class SpyScreen : public SpyWorld {
protected:
    void SetUp() override
    {
        // The base world comes first, as the game is started on top of it. The command buffer is
        // emptied after that start, so sent() reports only what the test itself queues.
        SpyWorld::SetUp();
        SingleStartGame();
        new_data.osszhossz = 0;
        new_data.data.clear();
        spy_screen = SpyScreenState{};
        // The screen is marked open by hand because the tests do not go through its entry
        // handlers.
        spy_screen.open = true;
        current_screen = SCREEN_SPY;
    }
    void TearDown() override
    {
        new_data.osszhossz = 0;
        new_data.data.clear();
        clicked_local_zone = -30;
        mouse_button_down = mouse_buttons_changed = mouse_left_down = 0;
        current_screen = 0;
        leave_empty_game();
        // The base world is torn down last, in the reverse order of the set-up.
        SpyWorld::TearDown();
    }
    // A click takes two passes of the screen, one with the button down and one with it released.
    // The changed flag stays set through both, since pressing and releasing are each a change, and
    // is cleared only at the end.
    static void click(int zone)
    {
        clicked_local_zone = zone;
        mouse_button_down = mouse_left_down = mouse_buttons_changed = 1;
        run_spy_screen();
        mouse_button_down = mouse_left_down = 0;
        run_spy_screen();
        mouse_buttons_changed = 0;
        // -30 is the resting value, with no zone of the screen clicked.
        clicked_local_zone = -30;
    }
};

// Drops the allowed flag, so a row that is shown but cannot be chosen still counts. Tests that
// care about the flag read the rows themselves.
std::vector<int> values(const std::vector<SpyListRow>& rows)
{
    std::vector<int> v;
    for (const SpyListRow& r : rows) v.push_back(r.value);
    return v;
}

} // namespace

// The expected rows come from the mission table itself, so the test holds when missions or levels
// in the data change. An agent is offered the enabled missions up to its own level, in table
// order.
TEST_F(SpyScreen, TheMissionListFollowsTheTableAndTheAgentsLevel)
{
    int low = agent(1, 3, 1, 1, 1);
    int high = agent(1, 3, 1, 1, 20);
    std::vector<int> expected_low, expected_high;
    for (int m = 1; m <= SPY_MISSIONS; ++m) {
        if (!spy_missions[m].mEnabled) continue;
        expected_high.push_back(m);
        if (spy_missions[m].mLevel <= 1) expected_low.push_back(m);
    }
    // Guards the comparison: without a mission above level 1 both agents would get the same list
    // and the level rule would go untested.
    ASSERT_LT(expected_low.size(), expected_high.size()) << "the table has missions above level 1";
    EXPECT_EQ(values(spy_mission_rows(low)), expected_low);
    EXPECT_EQ(values(spy_mission_rows(high)), expected_high);
    spy_missions[2].mEnabled = 0;
    const std::vector<int> without = values(spy_mission_rows(high));
    EXPECT_EQ(std::count(without.begin(), without.end(), 2), 0) << "switched off";
    // With nothing in the treasury the missions remain listed, but only those whose price is zero
    // or less may be chosen.
    give_money(1, 0);
    for (const SpyListRow& r : spy_mission_rows(high))
        EXPECT_EQ(r.allowed, spy_mission_cost(1, r.value, 1) <= 0) << "mission " << r.value << " unaffordable";
}

// The tutorial's "SPY MISSION n": the list offers mission n alone until the tutorial ends.
TEST_F(SpyScreen, TheTutorialsOnlyMissionIsTheOneOffered)
{
    // Level 20 opens more than one mission, so a list of just mission 2 can only come from the
    // tutorial's restriction.
    const int high = agent(1, 3, 1, 1, 20);
    only_spy_mission = 2;
    EXPECT_EQ(values(spy_mission_rows(high)), std::vector<int>{2});
    // -1 lifts the restriction. It is a global, so this also puts it back for the tests that
    // follow.
    only_spy_mission = -1;
    EXPECT_GT(values(spy_mission_rows(high)).size(), 1u);
}

TEST_F(SpyScreen, TheEmpireListHoldsTheLivingEmpiresMet)
{
    // Empires 2, 3 and 4 are met, but 4 is dead and drops out of the list. Empire 3 is alive and
    // of race 5, so it keeps its row but is not allowed.
    for (int e = 2; e <= 8; ++e) BirodalomIsmeri[1][e] = e == 2 || e == 3 || e == 4;
    BirodalomEl[4] = 0;
    PlayerFaj[3] = 5;
    std::vector<SpyListRow> rows = spy_empire_rows();
    ASSERT_EQ(values(rows), (std::vector<int>{2, 3}));
    EXPECT_TRUE(rows[0].allowed);
    EXPECT_FALSE(rows[1].allowed) << "race 5 cannot be chosen";
}

// Hiring needs fewer hired agents than capacity, so 2 of 2 is already full. It also needs the
// price, except for race 14, which can be hired with an empty treasury.
TEST_F(SpyScreen, HiringNeedsMoneyAndRoom)
{
    int applicant = agent(1, 1, 1, 1, 3);
    spy_table[1][applicant].sUjonnanJelentkezett = 1;
    struct Case {
        const char* why;
        double money;
        int hired, capacity, race;
        bool possible;
    };
    const Case cases[] = {
        {"money and room", 100000, 0, 2, 1, true},
        {"no room", 100000, 2, 2, 1, false},
        {"no money", 0, 0, 2, 1, false},
        {"race 14 costs nothing", 0, 0, 2, 14, true},
    };
    for (const Case& c : cases) {
        give_money(1, c.money);
        hired_spy_count[1] = c.hired;
        spy_capacity[1] = c.capacity;
        spy_table[1][applicant].sFaj = static_cast<uint8_t>(c.race);
        EXPECT_EQ(spy_hire_possible(applicant), c.possible) << c.why;
    }
}

TEST_F(SpyScreen, ButtonsSendTheirCommands)
{
    int ready = agent(1, 5, 1, 1, 10);
    // The agent has points to distribute, which the click on a point button below draws on.
    spy_table[1][ready].sSzetoszthato = 2;
    spy_screen.slot = ready;
    spy_screen.mission_mode = true;
    BirodalomIsmeri[1][2] = 1;
    // A mission chosen with its empire, then sent.
    spy_screen.mission = 2;
    spy_screen.target_empire = 2;
    spy_screen.target1 = 0;
    spy_screen.target2 = 0;
    // Called after the mission and its empire are set: it fills in the days that the send command
    // carries as its last field.
    recompute_spy_mission();
    EXPECT_EQ(spy_screen.days, spy_missions[2].mDays);
    click(SPY_ZONE_SEND);
    // The point buttons are counted from 1 in the command, so POINT1 + 2 sends 3.
    click(SPY_ZONE_POINT1 + 2);
    // The mission command is only queued, so the agent has not left yet. Recall works for an agent
    // on a mission, hence the status set by hand.
    spy_table[1][ready].sStatusz = SPY_ON_MISSION;
    click(SPY_ZONE_RECALL);
    const std::vector<Sent> expected = {
        {CMD_SPY_MISSION, 1, {ready, 2, 2, 0, 0, spy_missions[2].mDays}},
        {CMD_SPY_POINT, 1, {ready, 3}},
        {CMD_SPY_RECALL, 1, {ready}},
    };
    EXPECT_EQ(sent(), expected);
    EXPECT_TRUE(spy_screen.mission_pending);
}

// The agent buttons' click zones follow the agent's status and the panel: dismissal for an idle
// agent while no mission is chosen, recall only for an agent on a mission (outside the mission
// panel), sending once a mission and its empire are chosen and paid for.
TEST_F(SpyScreen, TheAgentButtonsZonesFollowTheAgentAndTheChoice)
{
    register_spy_screen();
    const ScreenHandlers* h = screen_handlers(SCREEN_SPY);
    ASSERT_TRUE(h && h->enter_zones);
    const int a = agent(1, 5, 1, 1, 10);
    struct Case {
        const char* why;
        int status;
        bool mission_panel;
        int mission, target;
        double money;
        bool dismiss, recall, send;
    } cases[] = {
        {"a ready agent, the mission panel open", SPY_READY, true, 0, -1, 100000, true, false, false},
        {"a wounded agent may be dismissed too", SPY_WOUNDED, true, 0, -1, 100000, true, false, false},
        {"an agent on a mission is recalled, not dismissed", SPY_ON_MISSION, false, 0, -1, 100000, false, true, false},
        {"a ready agent has nothing to recall", SPY_READY, false, 0, -1, 100000, false, false, false},
        {"in the mission panel no recall", SPY_ON_MISSION, true, 0, -1, 100000, false, false, false},
        {"a mission and its empire chosen: send", SPY_READY, true, 2, 2, 100000, false, false, true},
        {"a mission without its empire", SPY_READY, true, 2, -1, 100000, false, false, false},
        {"a mission not paid for", SPY_READY, true, 2, 2, 0, false, false, false},
    };
    for (const Case& c : cases) {
        spy_table[1][a].sStatusz = static_cast<int16_t>(c.status);
        give_money(1, c.money);
        // A fresh state for each case, so no panel, mission or target carries over from the case
        // before.
        spy_screen = SpyScreenState{};
        spy_screen.open = true;
        spy_screen.slot = a;
        spy_screen.mission_mode = c.mission_panel;
        spy_screen.mission = c.mission;
        spy_screen.target_empire = c.target;
        // Set by hand because the mission has not gone through recompute_spy_mission. The price
        // follows the agent's rank, and without a mission it is 0.
        spy_screen.cost = c.mission ? spy_mission_cost(1, c.mission, spy_table[1][a].sRang) : 0;
        // A free mission would make the case without money pass the payment check, so the mission
        // used must have a price.
        ASSERT_TRUE(c.mission == 0 || spy_screen.cost > 0) << c.why << ": a mission with a price";
        // The zones have to be set up before the update can switch them on or off for the agent at
        // hand.
        h->enter_zones();
        update_spy_screen_buttons();
        EXPECT_EQ(is_mouse_zone_enabled(SPY_ZONE_DISMISS), c.dismiss) << c.why << ": dismiss";
        EXPECT_EQ(is_mouse_zone_enabled(SPY_ZONE_RECALL), c.recall) << c.why << ": recall";
        EXPECT_EQ(is_mouse_zone_enabled(SPY_ZONE_SEND), c.send) << c.why << ": send";
    }
}

TEST_F(SpyScreen, AFateIsSentAsTheCaptorChoseItAndItsOutcomeShown)
{
    int prisoner = agent(2, 1, 1, 1, 3);
    spy_table[2][prisoner].sStatusz = SPY_MISSING;
    // The prisoner stays in the table of its own empire 2. The target field names empire 1 as its
    // captor, which is the side deciding its fate.
    spy_table[2][prisoner].sCelFaj = 1;
    add_spy_report(3, 0, 0, 0, 0, 2, 2, prisoner, 0);
    pop_next_spy_report();
    ASSERT_EQ(spy_screen.report, 3);
    click(SPY_ZONE_FATE1 + 1);
    // FATE1 + 1 is the second fate button and sends 2. The prisoner is identified by its empire,
    // also 2, and its slot.
    EXPECT_EQ(sent(), (std::vector<Sent>{{CMD_SPY_FATE, 1, {2, 2, prisoner}}}));
    // No command is carried out here, so the test announces the outcome itself. Report 10 takes
    // the place of report 3 on the screen.
    spy_fate_decided(10);
    EXPECT_EQ(spy_screen.report, 10) << "the outcome stays up until closed";
    click(SPY_ZONE_CLOSE);
    EXPECT_EQ(spy_screen.report, 0);
    EXPECT_EQ(KemHanyBeszolas, 0);
}

TEST_F(SpyScreen, AnApplicantIsAnsweredAndItsReportGoes)
{
    int applicant = agent(1, 1, 1, 1, 3);
    spy_table[1][applicant].sUjonnanJelentkezett = 1;
    add_spy_report(2, applicant, 0, 0, 1, 0, 0, 0, 0);
    pop_next_spy_report();
    ASSERT_EQ(spy_screen.report, 2);
    // Gives room for the new agent, without which hiring would be refused.
    spy_capacity[1] = 4;
    click(SPY_ZONE_HIRE);
    EXPECT_EQ(sent(), (std::vector<Sent>{{CMD_SPY_APPLICANT, 1, {1, applicant}}}));
    // Unlike a fate, an answered applicant leaves no outcome to read, so the report goes without a
    // click on close.
    EXPECT_EQ(KemHanyBeszolas, 0);
}

TEST_F(SpyScreen, TheRingTurnsTheSelectedAgentToTheFrontAndRestsThere)
{
    for (int i = 0; i < 5; ++i) agent(1, 3);
    // Slots are not renumbered: with slot 2 free, position 1 of the ring holds slot 3, while slot
    // 2 gets no position.
    spy_table[1][2].sStatusz = SPY_FREE; // no square: the ring holds slots 1, 3, 4, 5
    int slots[12];
    ASSERT_EQ(spy_ring_slots(slots), 4);
    EXPECT_EQ(slots[1], 3);
    // Mid-screen, away from the edges, so the mouse does not turn the ring while it settles.
    mouse_x = 320, mouse_y = 300;
    const struct {
        int slot;
        float start;
    } cases[] = {{4, 0}, {3, 1.255f}, {1, 3.0f}, {5, -2.5f}};
    for (const auto& c : cases) {
        spy_screen.slot = c.slot;
        spy_screen.ring_angle = c.start;
        spy_screen.ring_speed = 0;
        // Enough steps for the ring to settle from any of the starting angles.
        for (int step = 0; step < 3000; ++step) animate_spy_screen();
        float a = 0;
        ASSERT_TRUE(spy_ring_angle(c.slot, a));
        // The cosine tells front from back, where the sine is 0 as well. The sine check below is
        // the finer one: 4.5 units of 320 is about 0.014 radians, under one degree.
        EXPECT_GT(std::cos(a), 0.99f) << "slot " << c.slot << " from " << c.start;
        EXPECT_LT(std::fabs(320 * std::sin(a)), 4.5f) << "slot " << c.slot << " from " << c.start;
        // Position alone is not enough: a ring swinging through the front would pass the two
        // checks above but still be moving.
        EXPECT_LT(std::fabs(spy_screen.ring_speed), 0.01f) << "the ring comes to rest";
    }
    // At the edge of the screen the player turns it away; let go, it comes back.
    mouse_x = 2, mouse_y = 100;
    for (int step = 0; step < 40; ++step) animate_spy_screen();
    float a = 0;
    spy_ring_angle(5, a);
    // Slot 5 is still selected from the last case, so its angle shows how far the edge has turned
    // the ring away from rest.
    EXPECT_GT(std::fabs(std::sin(a)), 0.1f);
}

// The sample's report lines stand in the right-hand panel, which holds 28 characters from x 470:
// filled with a name of nine letters and five digits each still fits (the first two texts of
// section 2 scroll in the message line instead).
TEST(SpyScreenTexts, TheSamplesReportLinesFitThePanel)
{
    InSampleFolder sample;
    read_game_text_files();
    const struct {
        int section, first, last;
    } sections[] = {{2, 3, 29}, {3, 1, 33}, {4, 1, 23}};
    for (const auto& s : sections)
        for (int e = s.first; e <= s.last; ++e) {
            std::string t = get_text(7, s.section, e);
            // Entry 20 of section 3 serves as a probe. If the texts were not read, every line
            // would be empty and pass the length check unnoticed.
            ASSERT_FALSE(s.section == 3 && e == 20 && t.empty()) << "the sample's texts were not read";
            // The replacement holds no placeholder itself, so each pass removes one and the search
            // comes to an end.
            for (size_t at; (at = t.find("%s")) != std::string::npos;) t.replace(at, 2, "Driftwood");
            for (size_t at; (at = t.find("%d")) != std::string::npos;) t.replace(at, 2, "12345");
            EXPECT_LE(t.size(), 28u) << "(7, " << s.section << ", " << e << ") " << t;
        }
    clear_text_table();
}

TEST_F(SpyScreen, AFinishedMissionsReportNamesWhatTheAgentFound)
{
    std::string table;
    for (int section = 2; section <= 3; ++section)
        for (int entry = 1; entry <= 29; ++entry) {
            // Each text is its own key, so a result such as "2.12 3" shows both which line was
            // picked and which value went into it.
            const std::string key = std::to_string(section) + "." + std::to_string(entry);
            // Keys whose line takes a value carry a placeholder, as the game's texts do.
            const bool number = section == 2 && ((entry >= 12 && entry <= 15) || entry == 19 || entry == 21 || entry == 27);
            const bool name = (section == 2 && (entry == 16 || entry == 17 || entry == 18 || entry == 20 || entry == 24)) ||
                              (section == 3 && (entry == 6 || entry == 9 || entry == 23 || entry == 25));
            table += "7 " + std::to_string(section) + " " + std::to_string(entry) + " " + key +
                     (number ? " %d" : name ? " %s" : "") + "\r\n";
        }
    // The table is emptied before loading, so no text from an earlier test can stand in for a key
    // missing here.
    ot2test::write_file("text/t.txt", table);
    clear_text_table();
    load_text_table_file("t.txt");
    // These names sit at the very indices the reports below refer to: morale 500 reads as level 5,
    // and the others are looked up by a report parameter.
    morale_level_names[5] = "Neutral";
    family_member_names[2] = "relative";
    planet_event_names[1] = "joined you";
    level_names[7] = "Level 7";
    std::snprintf(Talalmanyok[5].name, sizeof Talalmanyok[5].name, "Destroyer");
    // World 2 (population 2000, morale 500) holds five fighters of its owner and four tanks.
    const int fighter = new_design(2, 0), tank = new_design(2, 0);
    // Both designs are used as table indices just below, so the test stops if either was not
    // created.
    ASSERT_GT(fighter, 0);
    ASSERT_GT(tank, 0);
    Tervek[2][fighter].tTipus = Tervek[2][tank].tTipus = 2;
    Tervek[2][fighter].tVadasz = 1;
    TankNew(-2, fighter, 5);
    TankNew(-2, tank, 4);

    struct Case {
        int mission, success, cel, p1, p2, p3, p4, code;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 0, 0, 0, 0, {"2.11"}},
        {2, 1, 0, 3, 45000, 7, 21, 0, {"2.12 3", "2.13 45000", "2.14 7", "2.15 21"}},
        {2, 0, 0, 0, 0, 0, 0, 0, {}},
        {3, 1, 2, 2, 0, 0, 0, 0, {"2.18 World 2", "2.19 2000", "2.20 Neutral", "2.21 5"}},
        {3, 1, 0, 3, 1, 0, 0, 0, {"2.16 World 3", "2.17 World 1"}},
        {3, 0, 0, 0, 0, 0, 0, 999, {"2.22", "2.23"}},
        {4, 1, 0, 5, 0, 0, 0, 0, {"2.24 Destroyer"}},
        {4, 0, 0, 0, 0, 0, 0, 999, {"2.25", "2.26"}},
        {5, 1, 0, 6400, 0, 0, 0, 0, {"2.27 6400"}},
        {6, 1, 0, 2, 3, 14, 0, 0, {"2.28", "2.29"}},
        {6, 0, 0, 0, 0, 0, 0, 999, {"3.1", "3.2"}},
        {7, 1, 0, 9, 5, 0, 0, 0, {"3.3"}},
        {7, 0, 0, 0, 0, 0, 0, 999, {"3.4", "3.5"}},
        {8, 1, 5, 0, 0, 0, 0, 0, {"3.6 Destroyer"}},
        {8, 0, 0, 0, 0, 0, 0, 999, {"3.7", "3.8"}},
        {9, 1, 0, 2, 1, 0, 0, 0, {"3.9 joined you"}},
        {9, 0, 0, 0, 0, 0, 0, 999, {"3.10", "3.11"}},
        {10, 1, 0, 7, 0, 0, 0, 0, {"3.23 Level 7"}},
        {10, 0, 0, 0, 0, 0, 0, 998, {"3.12", "3.13"}},
        {10, 0, 0, 0, 0, 0, 0, 999, {"3.14", "3.15"}},
        {11, 1, 0, 2, 0, 0, 0, 0, {"3.24", "3.25 relative"}},
        {11, 0, 0, 0, 0, 0, 0, 999, {"3.16", "3.17"}},
        {12, 1, 0, 0, 0, 0, 0, 0, {"3.18", "3.19"}},
        {12, 0, 0, 0, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        KemBeszolasTipus r{};
        r.MiTortent = 1;
        r.MitSzolBe = 4;
        r.Sikeres = static_cast<uint8_t>(c.success);
        r.Kuldetes = c.mission;
        r.CelBirodalom = 2;
        r.Cel = c.cel;
        r.BeszolasParam1 = c.p1;
        r.BeszolasParam2 = c.p2;
        r.BeszolasParam3 = c.p3;
        r.BeszolasParam4 = c.p4;
        // The failure code travels in the fifth parameter.
        r.BeszolasParam5 = c.code;
        EXPECT_EQ(spy_report_result_lines(r), c.lines) << "mission " << c.mission << ", success " << c.success
                                                       << ", code " << c.code;
    }
    // A data text is never a format of its own: directives without a fitting value stay as
    // written, a writing one does nothing, the number fills the directive that takes it.
    ot2test::write_file("text/t.txt", "7 2 27 Stolen %s%n%s %d credits %x\r\n");
    clear_text_table();
    load_text_table_file("t.txt");
    KemBeszolasTipus r{};
    // The number passes over the two %s and the %n and fills the %d, the first directive that
    // takes it. Handed to printf as a format, the same text would read the number as a pointer.
    r.MiTortent = 1, r.MitSzolBe = 4, r.Sikeres = 1, r.Kuldetes = 5, r.CelBirodalom = 2, r.BeszolasParam1 = 6400;
    EXPECT_EQ(spy_report_result_lines(r), std::vector<std::string>{"Stolen %s%n%s 6400 credits %x"});
    clear_text_table();
}

// Every race's head is a file of the sample; a race beyond the table shows the empty head.
TEST(SpyScreenTexts, EveryAgentHasAHeadTheSampleHolds)
{
    // Runs past both ends of the table, which holds races 1 to 14. The empty head is looked up on
    // disk as well, so it must be in the sample like the others.
    for (int race = -1; race <= 16; ++race) {
        const std::string file = spy_head_file(race);
        if (race < 1 || race > 14) {
            EXPECT_EQ(file, "ures.ani") << race;
        } else {
            EXPECT_NE(file, "ures.ani") << race;
        }
        EXPECT_TRUE(std::filesystem::exists(std::string(OT2_SAMPLE_DIR) + "/anim/fejek/" + file)) << race << " " << file;
    }
    // 255 is the largest value the agent's one-byte race field can hold.
    EXPECT_EQ(std::string(spy_head_file(255)), "ures.ani");
}
