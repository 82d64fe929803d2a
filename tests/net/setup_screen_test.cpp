// The game set-up screen's clicks and chat line: only the host changes the settings and sends
// them only when they change; the computer count fits the free slots; a client asks for a
// slot and, once ready, can neither move nor press start again; the lobby log's limits.
#include "lobby_fixture.h"

#include "gamestate/calendar.h"
#include "gamestate/planets.h"
#include "net/start.h"
#include "setupscreen/setup_screen.h"
#include "shell/main.h"
#include "shell/mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the matching messages in their order of arrival, so the result outlives a temporary such
// as the parse_lobby result the tests pass in.
std::vector<Parsed> of_type(const std::vector<Parsed>& messages, int16_t tipus)
{
    std::vector<Parsed> out;
    for (const Parsed& m : messages)
        if (m.tipus == tipus) out.push_back(m);
    return out;
}

class SetupScreen : public Lobby {
protected:
    void SetUp() override
    {
        // The base set-up runs first so that the values below stand. The tests count on them: a
        // click on 40 planets or speed 2 right after set-up is a click that changes nothing.
        Lobby::SetUp();
        ProgramPlayers = 8;
        HanyBolygo = HanyBolygo2 = 40;
        ProgramSebesseg = 2;
        HanyGepiJatekos = 2;
        mouse_zone_count = SETUP_ZONE_COUNT;
    }
    // Hands the zone straight to handle_lobby_input without asking whether it is enabled, so a
    // test can also deliver a click on a disabled zone. The zone goes back to 0 afterwards so that
    // a later call does not take the same click again.
    void click(int zone)
    {
        clicked_local_zone = zone;
        handle_lobby_input();
        clicked_local_zone = 0;
    }
    // The settings records the peer saw since `from`.
    static size_t settings_sent(Link& l, size_t from) { return of_type(parse_lobby(l.sent(), from), LOBBY_SETTINGS).size(); }
};

TEST_F(SetupScreen, TheHostSendsSettingsOnlyWhenTheyChange)
{
    host_with_clients(1);
    Link& l = *links[0];
    // The cases run in sequence and each starts from what the one before left: after "60 planets"
    // the speed is still 2, so "fast speed again" sends nothing.
    struct Case {
        const char* why;
        int zone;
        size_t sent;
        int planets, speed;
    } cases[] = {
        {"40 planets again", SETUP_ZONE_PLANETS + 1, 0, 40, 2},
        {"60 planets", SETUP_ZONE_PLANETS + 2, 1, 60, 2},
        {"fast speed again", SETUP_ZONE_SPEED + 1, 0, 60, 2},
        {"normal speed", SETUP_ZONE_SPEED, 1, 60, 1},
        {"20 planets", SETUP_ZONE_PLANETS, 1, 20, 1},
    };
    for (const Case& c : cases) {
        // The length of the stream before the click is where parsing starts, so only the records
        // of this click are counted.
        const size_t before = l.sent().size();
        click(c.zone);
        EXPECT_EQ(settings_sent(l, before), c.sent) << c.why;
        EXPECT_EQ(HanyBolygo, c.planets) << c.why;
        EXPECT_EQ(HanyBolygo2, c.planets) << c.why;
        EXPECT_EQ(ProgramSebesseg, c.speed) << c.why;
    }
}

TEST_F(SetupScreen, TheComputerCountFitsTheFreeSlots)
{
    // The zone's offset is the number of computers asked for. With 7 humans in 8 slots one is
    // free, so asking for 6 gives 1; with 2 humans all 6 fit.
    struct Case {
        int humans, zone, computers;
    } cases[] = {{2, SETUP_ZONE_COMPUTERS + 6, 6}, {7, SETUP_ZONE_COMPUTERS + 6, 1}, {1, SETUP_ZONE_COMPUTERS, 0},
                 {3, SETUP_ZONE_COMPUTERS + 4, 4}};
    for (const Case& c : cases) {
        reset_lobby_session();
        ProgramPlayers = 8;
        // No link is made in this test: the host's role and its slot are set by hand.
        SuperVisor = 1;
        EN = 1;
        for (int i = 1; i <= 8; ++i) {
            PlayerKi[i] = i <= c.humans ? 1 : 2;
            // Cleared for each slot, so whatever is counted below was put in play by the click.
            BirodalomEl[i] = 0;
        }
        click(c.zone);
        // Counted from the slot tables rather than read from HanyGepiJatekos, since the two have
        // to agree.
        int taking_part = 0;
        for (int i = 1; i <= 8; ++i) {
            if (PlayerKi[i] != 1 && BirodalomEl[i]) ++taking_part;
        }
        EXPECT_EQ(taking_part, c.computers) << c.humans;
        EXPECT_EQ(HanyGepiJatekos, c.computers) << c.humans;
    }
}

TEST_F(SetupScreen, TheHostMovesToAComputerSlot)
{
    host_with_clients(1); // the host in slot 1, client 1 in slot 2
    Link& l = *links[0];
    click(SETUP_ZONE_SLOT + 1); // slot 2 is human: nothing
    EXPECT_EQ(EN, 1);
    // Taken after the refused click, so the one settings record expected below belongs to the move
    // to slot 5.
    size_t before = l.sent().size();
    click(SETUP_ZONE_SLOT + 4); // slot 5
    EXPECT_EQ(EN, 5);
    EXPECT_EQ(PlayerKi[5], 1);
    // The move is a swap: the slot left behind becomes a computer's, while the name and the host's
    // client number 0 go along to the new one.
    EXPECT_EQ(PlayerKi[1], 2);
    EXPECT_EQ(PlayerHanyasKliens[5], 0);
    EXPECT_STREQ(PlayerNames[5], "Host");
    EXPECT_EQ(settings_sent(l, before), 1u);
    StartNowStarting = 1; // the start runs: nobody moves
    click(SETUP_ZONE_SLOT + 5);
    EXPECT_EQ(EN, 5);
}

TEST_F(SetupScreen, AClientAsksForSlotsUntilItIsReady)
{
    Link& l = client(); // slot 3, host in slot 1
    // Lowered from the fixture's 8 so that slot 5 lies outside the game and its zone must stay
    // off.
    ProgramPlayers = 4;
    set_lobby_mouse_regions();
    for (int z = 1; z <= 20; ++z) EXPECT_FALSE(is_mouse_zone_enabled(z)) << z;
    EXPECT_TRUE(is_mouse_zone_enabled(SETUP_ZONE_SLOT + 1));
    EXPECT_FALSE(is_mouse_zone_enabled(SETUP_ZONE_SLOT + 2)); // its own
    EXPECT_FALSE(is_mouse_zone_enabled(SETUP_ZONE_SLOT + 4)); // beyond ProgramPlayers
    EXPECT_TRUE(is_mouse_zone_enabled(SETUP_ZONE_START));

    // A click that comes anyway changes no setting.
    click(SETUP_ZONE_PLANETS + 3);
    click(SETUP_ZONE_COMPUTERS + 5);
    EXPECT_EQ(HanyBolygo, 40);
    EXPECT_EQ(HanyGepiJatekos, 2);
    EXPECT_TRUE(of_type(parse_lobby(l.sent()), LOBBY_SETTINGS).empty());

    click(SETUP_ZONE_SLOT + 3); // slot 4
    std::vector<Parsed> slots = of_type(parse_lobby(l.sent()), LOBBY_SLOT);
    ASSERT_EQ(slots.size(), 1u);
    // Slots count from 1 and zone offsets from 0, so offset 3 goes over the wire as slot 4.
    EXPECT_EQ(read_wire_i32(slots[0].body.data()), 4);
    EXPECT_EQ(EN, 3); // the host decides

    click(SETUP_ZONE_START);
    EXPECT_TRUE(YouAreReadyToJoin);
    // Neither this second press nor the slot click after it may send anything. The whole stream is
    // parsed below, so the counts stay at one ready message and the one slot request made earlier.
    click(SETUP_ZONE_START);
    click(SETUP_ZONE_SLOT + 1);
    std::vector<Parsed> all = parse_lobby(l.sent());
    EXPECT_EQ(of_type(all, LOBBY_JOIN_READY).size(), 1u);
    EXPECT_EQ(of_type(all, LOBBY_SLOT).size(), 1u);
    set_lobby_mouse_regions();
    EXPECT_FALSE(is_mouse_zone_enabled(SETUP_ZONE_START));
}

TEST_F(SetupScreen, AJoiningClientTakesOnlyAnEmpireInPlay)
{
    Link& l = client();
    StartRejoinMode = 1;
    // Slot 2 has no empire in play and slot 4 has one. Both are clicked, and the single request
    // that goes out must name slot 4.
    BirodalomEl[2] = 0;
    BirodalomEl[4] = 1;
    click(SETUP_ZONE_SLOT + 1);
    click(SETUP_ZONE_SLOT + 3);
    std::vector<Parsed> slots = of_type(parse_lobby(l.sent()), LOBBY_SLOT);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(read_wire_i32(slots[0].body.data()), 4);
}

TEST_F(SetupScreen, TheChatLineChoosesAStoryOrTalks)
{
    Link& l = client();
    std::snprintf(lobby_player_name, sizeof lobby_player_name, "Me");
    // The story carries over from case to case, which is why the rejected lines still expect 3. A
    // command works in either letter case or as a bare "s", is logged in colour 2 and stays local.
    // A line that is no valid command, "story 0" included, is sent as talk and logged with the
    // player's name in colour 6.
    struct Case {
        const char* typed;
        int story;       // lobby_story afterwards
        const char* log; // the line added
        int colour;
        bool sent;
    } cases[] = {
        {"story 12", 12, "Starting story set to 12", 2, false},
        {"S 7", 7, "Starting story set to 7", 2, false},
        {"StOrY 3", 3, "Starting story set to 3", 2, false},
        {"story 0", 3, "Me: story 0", 6, true},
        {"stories", 3, "Me: stories", 6, true},
        {"hello", 3, "Me: hello", 6, true},
        {"", 3, nullptr, 0, false},
    };
    std::snprintf(PlayerNames[3], 11, "Me");
    for (const Case& c : cases) {
        const size_t log_before = lobby_log.size(), before = l.sent().size();
        std::snprintf(setup_screen.chat, sizeof setup_screen.chat, "%s", c.typed);
        submit_lobby_chat();
        EXPECT_EQ(lobby_story, c.story) << c.typed;
        EXPECT_STREQ(setup_screen.chat, "") << c.typed;
        if (c.log) {
            // Stops the test here if no line was added, because back() would then show an older
            // line or read an empty log.
            ASSERT_EQ(lobby_log.size(), log_before + 1) << c.typed;
            EXPECT_EQ(lobby_log.back().text, c.log) << c.typed;
            EXPECT_EQ(lobby_log.back().colour, c.colour) << c.typed;
        } else {
            EXPECT_EQ(lobby_log.size(), log_before) << c.typed;
        }
        EXPECT_EQ(of_type(parse_lobby(l.sent(), before), LOBBY_CHAT).size(), c.sent ? 1u : 0u) << c.typed;
    }
    // The story is a global and would otherwise carry over into later tests.
    lobby_story = 0;
}

TEST(LobbyLog, KeepsThirtyLinesOfNinetyNineCharacters)
{
    // This test has no fixture, so it clears the shared lobby state itself, before and after.
    reset_lobby_state();
    for (int i = 1; i <= 31; ++i) add_lobby_log_line("line " + std::to_string(i), 3);
    ASSERT_EQ(lobby_log.size(), 30u);
    EXPECT_EQ(lobby_log.front().text, "line 2");
    EXPECT_EQ(lobby_log.back().text, "line 31");
    // At most one line ending goes: a final newline, then a carriage return before it. So
    // "abc\r\n" loses both, "abc\n\n" keeps one newline, and "abc\n\r" loses only the carriage
    // return.
    struct Case {
        std::string in, out;
    } cases[] = {{std::string(150, 'a'), std::string(99, 'a')},
                 {"abc\r\n", "abc"},
                 {"abc\n\n", "abc\n"},
                 {"abc\r", "abc"},
                 {"abc\n\r", "abc\n"}};
    for (const Case& c : cases) {
        add_lobby_log_line(c.in, 2);
        EXPECT_EQ(lobby_log.back().text, c.out);
    }
    reset_lobby_state();
}

} // namespace
