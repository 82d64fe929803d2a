// The IRC client against lines a hostile or broken server may send, the channel lists, the
// chat window and the typed commands. Sends are captured by a socket that only records.
#include "net/irccon.h"

#include "base/file.h"
#include "base/options.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What every capture socket sent, kept past the socket's end (the QUIT goes out just before).
std::string sent_bytes;

class CaptureSocket : public GameSocket {
public:
    int SendData(int count, const void* bytes) override
    {
        sent_bytes.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
        return 0;
    }
    bool is_connected() const override { return true; }
    void Close() override {}
};

uint32_t fake_now = 0;
uint32_t fake_clock() { return fake_now; }

class Irc : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_text_table();
        // Texts that show their values plainly.
        for (int n = 1; n <= 40; ++n) TextTable[16][1][n] = "T" + std::to_string(n) + " %s %s %s %s %s";
        TextTable[16][1][40] = "%s %d %d";
        sent_bytes.clear();
        irc_open_session(std::make_unique<CaptureSocket>());
        irc_copy_field(irc_nick, "Player");
        irc_copy_field(irc_base_nick, "Player");
        irc_away = 0;
        irc_query_nick[0] = 0;
        irc_chat.count = 0;
        fake_now = 100000;
        saved_clock = irc_clock;
        irc_clock = fake_clock;
    }
    void TearDown() override
    {
        delete irc_session;
        irc_session = nullptr;
        irc_clock = saved_clock;
        irc_registered = 0;
        clear_text_table();
    }
    void receive(const std::string& bytes)
    {
        irc_on_receive(static_cast<int>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
    }
    void registered()
    {
        receive(":srv 001 Player :welcome\r\n");
        sent_bytes.clear();
        irc_chat.count = 0;
    }
    static std::string take()
    {
        std::string s = sent_bytes;
        sent_bytes.clear();
        return s;
    }
    std::vector<std::string> chat() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < irc_chat.count; ++i) out.emplace_back(irc_chat.lines[i].text);
        return out;
    }
    std::string last_chat() const { return irc_chat.count ? irc_chat.lines[irc_chat.count - 1].text : ""; }
    uint32_t (*saved_clock)() = nullptr;
};

TEST(IrcText, CaseMappingIsRfc1459)
{
    struct Case {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"{|}", "[\\]", true}, {"Player", "pLAYER", true}, {"~", "^", false}, {"a", "ab", false}, {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(irc_compare_nocase(c.a, c.b) == 0, c.equal) << c.a << " / " << c.b;
}

TEST(IrcText, ColourCodesAreStripped)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"\x03" "4,12Hi", "Hi"},         {"\x03" "12,4x", "x"},        {"\x03" "0 zero", "0 zero"},
        {"\x03" "16 big", "16 big"},     {"\x03" "x", "x"},            {"\x02" "bold\x1f", "bold"},
        {"a\tb\r\n", "ab"},              {"\xe9\xff\x80", "\xe9\xff\x80"}, {"", ""},
        {"\x03" "4,", ""},               {"\x03" "99999999999999999", "99999999999999999"},
    };
    for (const Case& c : cases) EXPECT_STREQ(irc_strip_colors(c.in), c.out) << c.in;
}

TEST(IrcText, CtcpSplitting)
{
    struct Case {
        const char* in;
        bool ctcp;
        const char *command, *arguments;
    } cases[] = {
        {"\x01PING 123\x01", true, "PING", "123"},
        {"\x01VERSION\x01", true, "VERSION", ""},
        {"\x01" "ACTION waves hello\x01", true, "ACTION", "waves hello"},
        {"\x01\x01", false, "", ""},
        {"\x01PING", false, "", ""},
        {"plain", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string command, arguments;
        ASSERT_EQ(irc_split_ctcp(c.in, command, arguments), c.ctcp) << c.in;
        if (!c.ctcp) continue;
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(arguments, c.arguments);
    }
}

TEST(IrcText, ParsingKeepsTheRestInTheSixteenthWord)
{
    std::string line = ":nick!user@host CMD";
    for (int i = 1; i <= 19; ++i) line += " w" + std::to_string(i);
    IrcMessage m;
    irc_split_message(line.data(), m, 0);
    EXPECT_STREQ(m.nick, "nick");
    EXPECT_STREQ(m.userhost, "user@host");
    ASSERT_EQ(m.count, 16);
    EXPECT_STREQ(m.param(0), "CMD");
    EXPECT_STREQ(m.param(14), "w14");
    EXPECT_STREQ(m.param(15), "w15 w16 w17 w18 w19");
    EXPECT_STREQ(m.param(16), "");
    EXPECT_EQ(m.words[16], nullptr);

    std::string bare = ":onlyprefix";
    irc_split_message(bare.data(), m, 0);
    EXPECT_EQ(m.count, 0);
    EXPECT_STREQ(m.userhost, "");
    std::string trailing = "PRIVMSG #c :a b :c";
    irc_split_message(trailing.data(), m, 0);
    EXPECT_STREQ(m.param(2), "a b :c");
}

TEST(IrcChat, LongLinesAreCutIntoWindowLines)
{
    irc_chat.count = 0;
    add_chat_line(std::string(100, 'x').c_str(), 5, -1, 0);
    ASSERT_EQ(irc_chat.count, 3);
    EXPECT_EQ(std::string(irc_chat.lines[0].text), std::string(44, 'x'));
    EXPECT_EQ(std::string(irc_chat.lines[1].text), "  " + std::string(42, 'x'));
    EXPECT_EQ(std::string(irc_chat.lines[2].text), "  " + std::string(14, 'x'));

    // A blank late enough ends the piece and starts the next one; one too early does not.
    irc_chat.count = 0;
    add_chat_line((std::string(40, 'a') + " " + std::string(10, 'b')).c_str(), 5, -1, 0);
    EXPECT_EQ(std::string(irc_chat.lines[0].text), std::string(40, 'a'));
    EXPECT_EQ(std::string(irc_chat.lines[1].text), "   " + std::string(10, 'b'));
    irc_chat.count = 0;
    add_chat_line((std::string(20, 'a') + " " + std::string(40, 'b')).c_str(), 5, -1, 0);
    EXPECT_EQ(std::string(irc_chat.lines[0].text), std::string(20, 'a') + " " + std::string(23, 'b'));

    // The split moves on with the pieces: the rest colour takes over.
    irc_chat.count = 0;
    add_chat_line(("<bob> " + std::string(60, 'y')).c_str(), 3, 6, 2);
    EXPECT_EQ(irc_chat.lines[0].split, 6);
    EXPECT_EQ(irc_chat.lines[0].colour, 3);
    EXPECT_EQ(irc_chat.lines[1].split, -1);
    EXPECT_EQ(irc_chat.lines[1].colour, 2);

    irc_chat.count = 0;
    for (int i = 0; i < 31; ++i) add_chat_line(("line " + std::to_string(i) + "\r\n").c_str(), 1, -1, 0);
    EXPECT_EQ(irc_chat.count, 30);
    EXPECT_STREQ(irc_chat.lines[0].text, "line 1");
    EXPECT_STREQ(irc_chat.lines[29].text, "line 30");
}

TEST_F(Irc, TheLineStreamSurvivesSplitsLongBlocksAndHugeLines)
{
    // A CR at the end of one block and its LF at the start of the next end one line.
    receive("PING :one\r");
    receive("\nPING :two\r\n");
    EXPECT_EQ(take(), "PONG one\r\nPONG two\r\n");
    // A lone LF ends a line as well: the next line is not merged into it.
    receive("PING :three\nPING :four\n");
    EXPECT_EQ(take(), "PONG three\r\nPONG four\r\n");
    registered();
    // A 9000-byte block of whole lines is handled line by line.
    std::string block;
    int pings = 0;
    while (block.size() < 9000) block += "PING :" + std::to_string(pings++) + "\r\n";
    receive(block);
    const std::string pongs = take();
    EXPECT_EQ(std::count(pongs.begin(), pongs.end(), '\n'), pings);
    EXPECT_NE(pongs.find("PONG " + std::to_string(pings - 1) + "\r\n"), std::string::npos);
    // A 20000-byte line without CR is dropped up to its CR; the next lines are handled.
    std::string huge = "PING :" + std::string(20000, 'z');
    for (size_t i = 0; i < huge.size(); i += 3000) receive(huge.substr(i, 3000));
    EXPECT_LE(recv_buf_mut, IRC_LINE_CAP);
    receive("tail of the long line\r\nPING :after\r\n");
    EXPECT_EQ(take(), "PONG after\r\n");
    EXPECT_EQ(recv_buf_mut, 0);
}

TEST_F(Irc, MissingParametersAreEmptyTexts)
{
    registered();
    const char* lines[] = {"JOIN", ":x JOIN", ":x!y JOIN", ":x PART", ":x QUIT", ":x NICK", ":x PRIVMSG",
                           ":x PRIVMSG #zr2", ":x PRIVMSG #zr2dumpchan", ":x PRIVMSG Player :\x01\x01", ":x TOPIC",
                           ":x KICK", ":x KICK #zr2", ":x MODE", ":s 305", ":s 306", ":s 372", ":s 372 me",
                           ":s 432", ":s 433", ":s 473", ":s 474", ":s 401", ":s 315", ":s 332", ":s 352",
                           ":s 352 me #zr2srvchan", ":s 353", ":s 353 me = #zr2", ":s 366", ":s 999 a", "PING",
                           ":", "", ": :", "::: ::", "001"};
    for (const char* l : lines) receive(std::string(l) + "\r\n");
    receive(":s 372 me :x\r\n");
    EXPECT_EQ(last_chat(), "x") << "a one-character MOTD line keeps its character";
    receive(":s 372 me :- hello\r\n");
    EXPECT_EQ(last_chat(), "hello");
    receive(":s 401 me bob :No such nick\r\n");
    EXPECT_EQ(last_chat(), "ERR_NOSUCHNICK: bob (No such nick)");
    const int before = irc_chat.count;
    receive(":s 375 me :start\r\n");
    EXPECT_EQ(irc_chat.count, before) << "unknown numerics are only logged";
}

TEST_F(Irc, ServerTextsAreNeverReadAsFormats)
{
    registered();
    TextTable[16][1][11] = "%s sets mode %s %s";
    receive(":op MODE #zr2 %s%n %n +o :%x\r\n");
    EXPECT_EQ(last_chat(), "op sets mode #zr2 %s%n : %n +o");
    receive(":bob!b@h PRIVMSG #zr2 :%s%n%d\r\n");
    EXPECT_EQ(last_chat(), "<bob> %s%n%d");
    receive(":srv 473 Player #%n%s\r\n");
    EXPECT_EQ(last_chat(), "T14 #%n%s %s %s %s %s");
}

TEST_F(Irc, NickCollisionsBeforeRegistration)
{
    receive(":srv 433 * Player :in use\r\n");
    EXPECT_STREQ(irc_nick, "Player1");
    EXPECT_EQ(take(), "NICK Player1\r\n") << "sent at once though not registered";
    receive(":srv 433 * Player1 :in use\r\n");
    EXPECT_STREQ(irc_nick, "Player2");
    receive(":srv 432 * Player2 :bad\r\n");
    ASSERT_EQ(std::strlen(irc_nick), 7u);
    for (const char* c = irc_nick; *c; ++c) EXPECT_TRUE(*c >= 'a' && *c <= 'y') << irc_nick;
    EXPECT_STREQ(irc_base_nick, irc_nick);
    // A root of 99 characters still gets its number.
    irc_copy_field(irc_base_nick, std::string(120, 'n').c_str());
    irc_nick_counter = 9;
    receive(":srv 433 * x :in use\r\n");
    EXPECT_EQ(std::strlen(irc_nick), 99u);
    EXPECT_EQ(std::string(irc_nick).substr(97), "10");
    // After registration the reply is only shown.
    registered();
    receive(":srv 433 Player taken :in use\r\n");
    EXPECT_EQ(take(), "");
}

// The nick a 432 or 433 refused, as the chat shows it: before registration the first
// parameter, unless that is the placeholder "*" that servers put where the client has no nick
// yet; after registration the second.
TEST_F(Irc, TheRefusedNickIsTheOneShown)
{
    struct Case {
        const char* why;
        bool registered;
        const char* line;
        const char* shown;
    } cases[] = {
        {"the nick first", false, ":srv 433 Player :in use", "T15 Player %s %s %s %s"},
        {"no nick yet", false, ":srv 433 * Player :in use", "T15 Player %s %s %s %s"},
        {"no nick yet, erroneous", false, ":srv 432 * B@d :bad", "T13 B@d %s %s %s %s"},
        {"a star alone", false, ":srv 433 * :in use", "T15 * %s %s %s %s"},
        {"registered", true, ":srv 433 Player Other :in use", "T15 Other %s %s %s %s"},
    };
    for (const Case& c : cases) {
        irc_registered = c.registered;
        irc_chat.count = 0;
        receive(std::string(c.line) + "\r\n");
        ASSERT_GE(irc_chat.count, 1) << c.why;
        EXPECT_STREQ(irc_chat.lines[0].text, c.shown) << c.why;
    }
}

TEST_F(Irc, HeldCommandsFollowTheWelcomeInOrder)
{
    irc_send("PRIVMSG #zr2 :early");
    irc_send("NAMES #zr2");
    receive("PING :srv\r\n");
    EXPECT_EQ(take(), "PONG srv\r\n") << "a PING before registration is answered at once";
    receive(":srv 001 Player :welcome\r\n");
    EXPECT_EQ(take(),
              "JOIN #zr2dumpchan\r\nJOIN #zr2\r\nWHO #zr2srvchan\r\nPRIVMSG #zr2 :early\r\nNAMES #zr2\r\n\r\n");
    EXPECT_EQ(irc_who_requested, 1);
}

TEST_F(Irc, OutgoingLinesStopAtTheirFirstLineBreak)
{
    registered();
    // A LF ends the received line, so the rest is a line of its own that asks nothing.
    receive(":evil\nQUIT!u@h PRIVMSG Player :\x01VERSION\x01\r\n");
    EXPECT_EQ(take(), "") << "the nick's LF must not start a command of its own";
}

TEST_F(Irc, GamesAreAnnouncedAndWithdrawn)
{
    registered();
    auto announce = [this](const std::string& prefix, const char* word) {
        receive(":" + prefix + " PRIVMSG #zr2dumpchan :\x01" "ACTION " + word + "\x01\r\n");
    };
    announce("bob!b@10.1.2.3", "Startgame");
    announce("bob!b@10.1.2.3", "startgame");
    ASSERT_EQ(irc_game_list.size(), 1u);
    EXPECT_EQ(irc_game_list[0].host, "10.1.2.3");
    EXPECT_EQ(irc_game_list[0].nick, "bob");
    announce("bob!b@host.example", "Stopgame");
    EXPECT_TRUE(irc_game_list.empty());
    announce("bob!b@host.example", "Startgame");
    receive(":bob!b@host.example QUIT :bye\r\n");
    EXPECT_TRUE(irc_game_list.empty());
    irc_chat.count = 0;

    struct Case {
        std::string prefix, host;
    } cases[] = {
        {"ann", "<unknown>"},
        // The host is the text after the at sign, the whole text without one.
        {"cat!nohost", "nohost"},
        {"dan!d@10.0.0.7", "10.0.0.7"},
        {"eve!e@" + std::string(50, 'h'), "<unknown>"},
        {"fay!f@" + std::string(49, 'h'), std::string(49, 'h')},
        {"gus!g@h%s%n", "<unknown>"},
        // Host names and the servers' cloaks, looked up when the player joins.
        {"kim!k@localhost", "localhost"},
        {"lu!l@host.example", "host.example"},
        {"mo!m@Rizon-5A3B1C.dyn.example.net", "Rizon-5A3B1C.dyn.example.net"},
        {"nia!n@user/nia", "user/nia"},
        // Digits and dots: a dotted IPv4 address in range that names one machine...
        {"max!m@10.0.0", "<unknown>"},
        {"hal!h@256.1.1.1", "<unknown>"},
        {"ian!i@0.0.0.0", "<unknown>"},
        {"jo!j@255.255.255.255", "<unknown>"},
        // ...that another machine can reach: no "this network", loopback, shared address
        // space, link-local, multicast, reserved, network or broadcast address.
        {"ned!n@0.0.0.1", "<unknown>"},
        {"oz!o@127.0.0.1", "<unknown>"},
        {"pat!p@127.1.2.3", "<unknown>"},
        {"cgn!c@100.64.0.1", "<unknown>"},
        {"cgn2!c@100.127.255.254", "<unknown>"},
        {"lnk!l@169.254.10.20", "<unknown>"},
        {"quin!q@224.0.0.1", "<unknown>"},
        {"rae!r@239.255.255.250", "<unknown>"},
        {"sam!s@240.1.2.3", "<unknown>"},
        {"ty!t@192.168.1.255", "<unknown>"},
        {"ula!u@10.1.2.0", "<unknown>"},
        {"val!v@192.168.1.254", "192.168.1.254"},
        {"wes!w@223.255.255.1", "223.255.255.1"},
        {"xia!x@1.0.0.1", "1.0.0.1"},
        {"yan!y@100.63.255.1", "100.63.255.1"},
        {"zed!z@100.128.0.1", "100.128.0.1"},
        {"abe!a@169.253.1.1", "169.253.1.1"},
    };
    for (const Case& c : cases) {
        irc_game_list.clear();
        announce(c.prefix, "Startgame");
        ASSERT_EQ(irc_game_list.size(), 1u) << c.prefix;
        EXPECT_EQ(irc_game_list[0].host, c.host) << c.prefix;
    }
    EXPECT_EQ(irc_chat.count, 0) << "nothing said on the announcement channel is shown";
}

// Joining a listed game: a dotted address goes as it stands, a name is looked up and its
// address must be one another machine can reach; a name without an address, or with one no
// other machine reaches, gets a line in the lobby and no connection.
TEST_F(Irc, AListedHostNameIsLookedUpAtTheJoinAndOnlyAReachableAddressIsJoined)
{
    registered();
    struct Case {
        const char* why;
        const char* host;
        const char* loopback_setting;
        const char* address; // "" when refused
        const char* line;    // the lobby's line when refused
    } cases[] = {
        {"a dotted address", "10.1.2.3", "0", "10.1.2.3", ""},
        {"a typed dotted address goes as typed", "127.0.0.1", "0", "127.0.0.1", ""},
        {"a name of this machine", "localhost", "0", "",
         "Cannot join localhost: its address 127.0.0.1 cannot be reached from another machine."},
        {"a name of this machine where the tests list loopback games", "localhost", "1", "127.0.0.1", ""},
        {"a cloak that names no machine", "games-1234.cloak.invalid", "0", "",
         "Cannot join games-1234.cloak.invalid: no address is known for that name."},
        {"a text that is no host name", "h%s", "0", "", "Cannot join h%s: that is no host name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ot2test::ScopedEnv env("OT2_LOOPBACK_GAMES", c.loopback_setting);
        irc_chat.count = 0;
        std::string address = "untouched";
        const bool joined = irc_game_address(c.host, address);
        EXPECT_EQ(joined, *c.address != 0);
        if (joined) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(irc_chat.count, 0);
        } else {
            // One line, wrapped over the chat window's rows.
            std::string shown;
            for (int i = 0; i < irc_chat.count; ++i) {
                std::string row = irc_chat.lines[i].text;
                row.erase(0, row.find_first_not_of(' '));
                shown += (shown.empty() ? "" : " ") + row;
            }
            EXPECT_EQ(shown, c.line);
        }
    }
}

// A line with a NUL in it is dropped whole (what the handler read would end at the NUL), and a
// game with no nick is not listed: nothing could tell it apart or take it off the list.
TEST_F(Irc, LinesWithANulAndGamesWithoutANickListNothing)
{
    registered();
    irc_who_requested = 1;
    receive(":srv 352 Player #zr2srvchan u 10.1.2.3 srv good H :0 real\r\n");
    receive(std::string(":srv 352 Player #zr2srvchan u 1.2.3.4") + '\0' + "junk srv nul H :0 real\r\n");
    receive(":srv 315 Player #zr2srvchan :end\r\n");
    ASSERT_EQ(irc_game_list.size(), 1u);
    EXPECT_EQ(irc_game_list[0].nick, "good");
    const std::string announce = " PRIVMSG #zr2dumpchan :\x01" "ACTION Startgame\x01";
    receive(":nul2!u@10.1.2.5" + announce + '\0' + "junk\r\n");
    receive(":!u@10.1.2.6" + announce + "\r\n");
    receive(":ok2!u@10.1.2.4" + announce + "\r\n");
    ASSERT_EQ(irc_game_list.size(), 2u);
    EXPECT_EQ(irc_game_list[1].nick, "ok2");
    EXPECT_EQ(irc_game_list[1].host, "10.1.2.4");
}

// Tests run every program on one machine: their setting lists games at loopback addresses.
TEST_F(Irc, TheTestSettingListsLoopbackGames)
{
    registered();
    const std::string announce = " PRIVMSG #zr2dumpchan :\x01" "ACTION Startgame\x01\r\n";
    for (const char* setting : {"0", "1"}) {
        ot2test::ScopedEnv env("OT2_LOOPBACK_GAMES", setting);
        irc_game_list.clear();
        receive(":loop!u@127.0.0.1" + announce);
        receive(":mc!u@224.0.0.1" + announce);
        ASSERT_EQ(irc_game_list.size(), 2u) << setting;
        EXPECT_EQ(irc_game_list[0].host, setting[0] == '1' ? "127.0.0.1" : "<unknown>") << setting;
        EXPECT_EQ(irc_game_list[1].host, "<unknown>") << setting;
    }
}

TEST_F(Irc, ListsStopAtTheirCap)
{
    registered();
    for (int i = 0; i < IRC_LIST_LIMIT + 5; ++i) {
        const std::string n = "u" + std::to_string(i);
        receive(":" + n + "!x@h.example JOIN #zr2\r\n");
        receive(":" + n + "!x@h.example PRIVMSG #zr2dumpchan :\x01" "ACTION Startgame\x01\r\n");
    }
    EXPECT_EQ(irc_nick_list.size(), static_cast<size_t>(IRC_LIST_LIMIT));
    EXPECT_EQ(irc_game_list.size(), static_cast<size_t>(IRC_LIST_LIMIT));
    receive(":u3!x@h.example QUIT :bye\r\n");
    EXPECT_EQ(irc_game_list.size(), static_cast<size_t>(IRC_LIST_LIMIT - 1));
}

TEST_F(Irc, CtcpAnswersAreLimited)
{
    registered();
    receive(":bob!b@h PRIVMSG Player :\x01PING secret\x01\r\n");
    EXPECT_EQ(take(), "NOTICE bob :\x01PING Have a nice day!\x01\r\n");
    receive(":bob!b@h PRIVMSG Player :\x01VERSION\x01\r\n");
    EXPECT_EQ(take(), "NOTICE bob :\x01VERSION qIRC v1.01\x01\r\n");
    for (int i = 0; i < 20; ++i) receive(":bob!b@h PRIVMSG Player :\x01VERSION\x01\r\n");
    const std::string flood = take();
    EXPECT_EQ(std::count(flood.begin(), flood.end(), '\n'), 2) << "4 answers in 10 s, two were used above";
    fake_now += CTCP_ANSWER_WINDOW_MS;
    for (int i = 0; i < 20; ++i) receive(":bob!b@h PRIVMSG Player :\x01PING\x01\r\n");
    const std::string later = take();
    EXPECT_EQ(std::count(later.begin(), later.end(), '\n'), CTCP_ANSWER_LIMIT);
    EXPECT_EQ(irc_chat.count, 0);
}

TEST_F(Irc, ChannelMessages)
{
    registered();
    irc_copy_field(irc_channel, "#old");
    receive(":Player!p@h JOIN #zr2\r\n");
    EXPECT_EQ(take(), "PART #old\r\n");
    EXPECT_STREQ(irc_channel, "#zr2");
    receive(":srv 353 Player = #zr2 :@op +voice plain\r\n");
    receive(":srv 366 Player #zr2 :end\r\n");
    EXPECT_EQ(irc_nick_list, (std::vector<std::string>{"op", "voice", "plain"}));
    receive(":srv 353 Player = #zr2 :fresh\r\n");
    EXPECT_EQ(irc_nick_list, (std::vector<std::string>{"fresh"})) << "a new series replaces the list";
    receive(":fresh!f@h NICK :renamed\r\n");
    EXPECT_EQ(irc_nick_list, (std::vector<std::string>{"renamed"}));
    receive(":renamed!f@h PART #zr2\r\n");
    EXPECT_TRUE(irc_nick_list.empty());

    irc_chat.count = 0;
    receive(":x!y@z PRIVMSG #zr2 :hi\r\n");
    EXPECT_EQ(last_chat(), "<x> hi");
    EXPECT_EQ(irc_chat.lines[0].colour, 3);
    EXPECT_EQ(irc_chat.lines[0].split, 4);
    receive(":x!y@z PRIVMSG Player :hi\r\n");
    EXPECT_EQ(last_chat(), "*x* hi");

    irc_game_list.push_back({"a", "b"});
    irc_who_requested = 1;
    receive(":srv 315 Player #zr2srvchan :end\r\n");
    EXPECT_TRUE(irc_game_list.empty()) << "a WHO answered by its end alone empties the list";
    irc_who_requested = 1;
    receive(":srv 352 Player #zr2srvchan zr2user 10.0.0.5 srv Host1 H :0 n/a\r\n");
    EXPECT_EQ(irc_who_receiving, 1);
    receive(":srv 315 Player #zr2srvchan :end\r\n");
    ASSERT_EQ(irc_game_list.size(), 1u);
    EXPECT_EQ(irc_game_list[0].host, "10.0.0.5");
    EXPECT_EQ(irc_game_list[0].nick, "Host1");

    receive(":op!o@h KICK #zr2 Player :out\r\n");
    EXPECT_STREQ(irc_channel, "");
}

// The chat shows what the server sends in the game's code page: UTF-8 from today's clients as
// cp1252 ("?" for what cp1252 lacks), an old client's 8-bit bytes as they are. Control bytes,
// the tab among them, are dropped as the colour removal drops them.
TEST_F(Irc, ReceivedTextBecomesCodePageBytes)
{
    registered();
    const struct {
        const char* why;
        std::string text, shown;
    } cases[] = {
        {"UTF-8 letters of cp1252", "caf\xc3\xa9 \xc3\x9c" "ber", "caf\xe9 \xdc" "ber"},
        {"cp1252's own high row", "\xe2\x82\xac" "5 \xe2\x80\x9equote\xe2\x80\x9c", "\x80" "5 \x84quote\x93"},
        {"a character cp1252 lacks", "ok \xe2\x9c\x93 \xe4\xb8\xad", "ok ? ?"},
        {"an old client's cp1252 bytes", "caf\xe9", "caf\xe9"},
        {"mixed: not UTF-8, kept", "\xc3\xa9 and \xe9", "\xc3\xa9 and \xe9"},
        {"a tab", "a\tb", "ab"},
    };
    for (const auto& c : cases) {
        receive(":x!y@z PRIVMSG #zr2 :" + c.text + "\r\n");
        EXPECT_EQ(last_chat(), "<x> " + c.shown) << c.why;
    }
}

TEST_F(Irc, TypedCommands)
{
    registered();
    struct Case {
        const char* why;
        std::vector<std::string> typed;
        const char* channel;
        int away;
        std::string sent;
        std::string shown; // the last chat line
    } cases[] = {
        {"action", {"/ME waves"}, "#zr2", 0, "PRIVMSG #zr2 :\x01" "ACTION waves\x01\r\n", "*Player waves"},
        {"action alone", {"/me"}, "#zr2", 0, "", "T32 %s %s %s %s %s"},
        {"action without a channel", {"/me waves"}, "", 0, "", "T31 %s %s %s %s %s"},
        {"join a name", {"/j test"}, "#zr2", 0, "JOIN #test\r\n", ""},
        {"join a local channel", {"/j &local"}, "#zr2", 0, "JOIN &local\r\n", ""},
        {"join nothing", {"/join"}, "#zr2", 0, "", "T33 %s %s %s %s %s"},
        {"msg without text", {"/msg bob"}, "#zr2", 0, "", "T35 %s %s %s %s %s"},
        {"msg", {"/msg bob hi there"}, "#zr2", 0, "PRIVMSG bob :hi there\r\n", "-> bob: hi there"},
        {"away while not away", {"/away"}, "#zr2", 0, "", "T36 %s %s %s %s %s"},
        {"away with a text", {"/away lunch"}, "#zr2", 0, "AWAY :lunch\r\n", ""},
        {"away while away", {"/away"}, "#zr2", 1, "AWAY\r\n", ""},
        {"chat while away", {"hello"}, "#zr2", 1, "AWAY\r\nPRIVMSG #zr2 :hello\r\n", "<Player> hello"},
        {"chat without a channel", {"hello"}, "", 0, "", "T31 %s %s %s %s %s"},
        {"nick", {"/nick Other"}, "#zr2", 0, "NICK Other\r\n", ""},
        {"nick alone", {"/n"}, "#zr2", 0, "", "T34 %s %s %s %s %s"},
        {"raw", {"/c MODE #zr2 +t"}, "#zr2", 0, "MODE #zr2 +t\r\n", ""},
        {"who", {"/WHO #zr2"}, "#zr2", 0, "WHO #zr2\r\n", ""},
        {"unknown", {"/frobnicate"}, "#zr2", 0, "", "T37 %s %s %s %s %s"},
        {"formats typed", {"%s%n"}, "#zr2", 0, "PRIVMSG #zr2 :%s%n\r\n", "<Player> %s%n"},
    };
    for (const Case& c : cases) {
        irc_copy_field(irc_channel, c.channel);
        irc_away = static_cast<uint8_t>(c.away);
        irc_chat.count = 0;
        take();
        for (const std::string& t : c.typed) irc_handle_user_command(t.c_str());
        EXPECT_EQ(take(), c.sent) << c.why;
        EXPECT_EQ(last_chat(), c.shown) << c.why;
    }
    irc_copy_field(irc_query_nick, "bob");
    irc_copy_field(irc_channel, "#zr2");
    irc_handle_user_command("psst");
    EXPECT_EQ(take(), "PRIVMSG bob :psst\r\n");
    EXPECT_EQ(last_chat(), "-> bob: psst");
}

TEST_F(Irc, LanGameInfoNeedsTheRightPlaceholders)
{
    irc_show_lan_game_info("10.1.2.3", 2, 1);
    EXPECT_EQ(last_chat(), "10.1.2.3 2 1");
    TextTable[16][1][40] = "%s %s %n";
    irc_chat.count = 0;
    irc_show_lan_game_info("10.1.2.3", 2, 1);
    EXPECT_EQ(irc_chat.count, 0);
}

TEST_F(Irc, DisconnectSendsQuitAndLeavesNoSession)
{
    registered();
    irc_copy_field(irc_channel, "#zr2");
    irc_part_channel();
    irc_join_server_channel();
    EXPECT_EQ(take(), "PART #zr2\r\nJOIN #zr2srvchan\r\nPRIVMSG #zr2dumpchan :\x01" "ACTION Startgame\x01\r\n");
    irc_on_close();
    EXPECT_EQ(last_chat(), "T30 %s %s %s %s %s");
    ASSERT_NE(irc_session, nullptr) << "a closed connection keeps its object";
    irc_disconnect(0);
    EXPECT_EQ(take(), "QUIT :leaving\r\n");
    EXPECT_EQ(irc_session, nullptr);
    irc_join_channel(); // nothing to send on: nothing happens
    EXPECT_EQ(take(), "");
    irc_open_session(std::make_unique<CaptureSocket>()); // for TearDown
}

} // namespace

#include "ircscreen/irc_screen.h"
#include "shell/keys.h"
#include "shell/main.h"

namespace {

TEST(IrcLobbyScreen, ScrollThumbsAndRows)
{
    struct Case {
        int first, count;
        bool whole;
        int y, h;
    } cases[] = {
        {0, 3, false, 96, 158},   // fewer than 16 entries: the thumb fills the bar (96 to 253)
        {0, 100, false, 96, 32},  // 15 of 100 shown
        {85, 100, false, 221, 33}, // the last 15 (integer percentages)
        {40, 100, true, 96, 158}, // while the game list is being asked for
    };
    for (const Case& c : cases) {
        const ScrollThumb t = irc_scroll_thumb(c.first, c.count, c.whole);
        EXPECT_EQ(t.y, c.y) << c.first << "/" << c.count;
        EXPECT_EQ(t.h, c.h) << c.first << "/" << c.count;
    }
    EXPECT_EQ(irc_scroll_row(96, 100), 0);
    EXPECT_EQ(irc_scroll_row(253, 100), 85);
    EXPECT_EQ(irc_scroll_row(180, 5), 0);
    EXPECT_EQ(irc_list_row(100, 0, 3), 0);
    EXPECT_EQ(irc_list_row(121, 0, 3), 2);
    EXPECT_EQ(irc_list_row(131, 0, 3), -1) << "a click below the list selects nothing";
    EXPECT_EQ(irc_list_row(100, 10, 12), 10);
}

TEST(IrcLobbyScreen, FieldsAndSelections)
{
    reset_irc_screen_state();
    irc_copy_field(irc_nick, "Player");
    irc_copy_field(irc_channel, "#zr2");
    irc_game_list = {{"10.0.0.5", "host1"}, {"10.0.0.6", "host2"}};
    irc_who_receiving = 0;
    clicked_local_zone = 2; // the nick field: emptied and edited
    handle_irc_click();
    EXPECT_STREQ(irc_screen.fields[IRC_FIELD_NICK].buffer, "");
    EXPECT_EQ(irc_field_being_edited(), IRC_FIELD_NICK);
    std::strcpy(irc_screen.fields[IRC_FIELD_NICK].buffer, "Pla");
    clicked_local_zone = 3; // the channel field: the half-edited nick comes back
    handle_irc_click();
    EXPECT_STREQ(irc_screen.fields[IRC_FIELD_NICK].buffer, "Player");
    EXPECT_EQ(irc_field_being_edited(), IRC_FIELD_CHANNEL);
    clicked_local_zone = 16; // the second game: its host goes into the join address
    mouse_y = 112;
    handle_irc_click();
    EXPECT_EQ(irc_screen.selected_game, 1);
    EXPECT_STREQ(irc_screen.fields[IRC_FIELD_ADDRESS].buffer, "10.0.0.6");
    mouse_y = 140; // below the list: nothing changes
    handle_irc_click();
    EXPECT_EQ(irc_screen.selected_game, 1);
    text_input_active = 0;
    irc_game_list.clear();
}

// A click in either list picks the row under the pointer plus that list's own scroll offset
// (the two lists scrolled differently).
TEST(IrcLobbyScreen, EachListsClickCountsItsOwnScrollOffset)
{
    reset_irc_screen_state();
    irc_who_receiving = 0;
    irc_game_list.clear();
    for (int i = 0; i < 30; ++i) irc_game_list.push_back({"10.0.1." + std::to_string(i), "host" + std::to_string(i)});
    irc_nick_list.clear();
    for (int i = 0; i < 30; ++i) irc_nick_list.push_back("nick" + std::to_string(i));
    irc_screen.game_scroll = 3;
    irc_screen.nick_scroll = 11;
    const struct {
        int zone, y, game, nick;
    } clicks[] = {
        {16, 101, 3, -1},  // the first game row shown
        {16, 123, 5, -1},  // the third
        {17, 101, 5, 11},  // the first nick row shown; the game stays
        {17, 134, 5, 14},  // the fourth
    };
    for (const auto& c : clicks) {
        clicked_local_zone = c.zone;
        mouse_y = c.y;
        handle_irc_click();
        EXPECT_EQ(irc_screen.selected_game, c.game) << c.zone << " at " << c.y;
        EXPECT_EQ(irc_screen.selected_nick, c.nick) << c.zone << " at " << c.y;
    }
    EXPECT_STREQ(irc_screen.fields[IRC_FIELD_ADDRESS].buffer, "10.0.1.5");
    irc_game_list.clear();
    irc_nick_list.clear();
    reset_irc_screen_state();
}

} // namespace
