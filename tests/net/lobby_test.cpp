// Lobby framing and messages with untrusted peers: the hello, lobby headers and bodies cut
// anywhere, body sizes, forged senders, what the host passes on, settings records, slot
// changes, the queue.
#include "lobby_fixture.h"
#include "gamestate/empires.h"
#include "gamestate/calendar.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "net/irccon.h"
#include "net/lobby.h"
#include "net/ping.h"
#include "net/session.h"
#include "story/story.h"
#include "platform/memory_socket.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST_F(Lobby, AHelloAHeaderAndHalfABodyWaitForTheRest)
{
    SuperVisor = 0;
    EN = 3;
    PlayerKi[3] = 1;
    PlayerHanyasKliens[3] = 7;
    std::snprintf(PlayerNames[3], 11, "Me");
    PlayerKi[1] = 1;
    PlayerHanyasKliens[1] = 0;
    std::snprintf(PlayerNames[1], 11, "Host");
    Link& l = make_link();
    MultiServer = l.connection.get();
    std::vector<uint8_t> block = hello(PROGRAM_VERSION, 7, true);
    std::vector<uint8_t> chat = lobby_wire(LOBBY_CHAT, 6, 0, text_body("hello"));
    block.insert(block.end(), chat.begin(), chat.begin() + LOBBY_HEADER_SIZE + 3);
    l.connection->receive_stream(static_cast<int>(block.size()), block.data());
    EXPECT_EQ(l.connection->my_id, 7);
    EXPECT_EQ(l.connection->receive_state, RECEIVE_LOBBY_BODY);
    EXPECT_EQ(l.connection->partial.size(), 3u);
    EXPECT_TRUE(lobby_log.empty());
    l.connection->receive_stream(3, chat.data() + LOBBY_HEADER_SIZE + 3);
    ASSERT_EQ(lobby_log.size(), 1u);
    EXPECT_EQ(lobby_log[0].text, "Host: hello");
    EXPECT_EQ(lobby_log[0].colour, 3);
    EXPECT_EQ(l.connection->receive_state, RECEIVE_LOBBY_HEADER);
}

TEST_F(Lobby, BodiesOfTheWrongSizeEndTheConnection)
{
    struct Case {
        const char* why;
        int16_t tipus;
        int32_t hossz;
        bool host; // received by the host (kick 10) or by a client (leaves with 11)
    } cases[] = {
        {"empty chat to the host", LOBBY_CHAT, 0, true},
        {"chat of 70000 bytes to the host", LOBBY_CHAT, 70000, true},
        {"negative length to the host", LOBBY_NAME, -5, true},
        {"name of 12 bytes", LOBBY_NAME, 12, true},
        {"slot of 2 bytes", LOBBY_SLOT, 2, true},
        {"portrait beyond its cap", LOBBY_PORTRAIT, LOBBY_PORTRAIT_MAX + 1, true},
        {"empty chat to a client", LOBBY_CHAT, 0, false},
        {"chat of 70000 bytes to a client", LOBBY_CHAT, 70000, false},
        {"settings of 659 bytes", LOBBY_SETTINGS, 659, false},
        {"game state beyond its cap", LOBBY_GAME_STATE, LOBBY_GAME_STATE_MAX + 1, false},
        {"unknown type, huge", 77, 1 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        SetUp();
        Link* l;
        if (c.host) {
            host_with_clients(1);
            l = links.back().get();
        } else {
            l = &client();
        }
        size_t before = l->sent().size();
        feed(*l, lobby_wire(c.tipus, c.hossz, 0, {}));
        EXPECT_EQ(l->connection->receive_state, RECEIVE_DEAD);
        EXPECT_FALSE(l->connection->has_socket());
        if (c.host) {
            std::vector<Parsed> out = parse_lobby(l->sent(), before);
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out.back().tipus, CHUNK_DISCONNECT);
            EXPECT_EQ(out.back().who, DISCONNECT_INVALID_CHUNK);
            EXPECT_EQ(PlayerKi[2], 2) << "the kicked player's slot goes to the computer";
        } else {
            EXPECT_TRUE(disconnect_received);
            EXPECT_EQ(disconnect_reason, DISCONNECT_INVALID_FROM_HOST);
            EXPECT_EQ(MultiServer, nullptr);
        }
    }
}

TEST_F(Lobby, UnknownTypesOfSmallSizeAreDroppedAndTheStreamGoesOn)
{
    host_with_clients(1);
    Link& l = *links.back();
    std::vector<uint8_t> s = lobby_wire(77, 5, 1, {1, 2, 3, 4, 5});
    std::vector<uint8_t> chat = lobby_wire(LOBBY_CHAT, 3, 1, text_body("hi"));
    s.insert(s.end(), chat.begin(), chat.end());
    feed(l, s);
    EXPECT_TRUE(l.connection->has_socket());
    ASSERT_EQ(lobby_log.size(), 1u);
    EXPECT_EQ(lobby_log[0].text, "Client1: hi");
    EXPECT_EQ(newgame_pending_count(), 0);
}

TEST_F(Lobby, TheHostPassesOnOnlyChatWithTheSendersRealId)
{
    host_with_clients(2);
    Link& a = *links[0];
    Link& b = *links[1];
    size_t b_before = b.sent().size();
    // A forges a START and a settings record, and a chat line in B's name.
    std::vector<uint8_t> s = lobby_wire(LOBBY_START, 4, 0, int_body(1234));
    std::vector<uint8_t> settings = lobby_wire(LOBBY_SETTINGS, LOBBY_SETTINGS_SIZE, 0, pack_lobby_settings());
    std::vector<uint8_t> chat = lobby_wire(LOBBY_CHAT, 5, 2, text_body("I am"));
    std::vector<uint8_t> slot = lobby_wire(LOBBY_SLOT, 4, 0, int_body(4));
    for (auto* part : {&settings, &chat, &slot}) s.insert(s.end(), part->begin(), part->end());
    feed(a, s, 7);
    std::vector<Parsed> to_b = parse_lobby(b.sent(), b_before);
    ASSERT_FALSE(to_b.empty());
    int chats = 0;
    for (const Parsed& m : to_b) {
        EXPECT_NE(m.tipus, LOBBY_START) << "a client's START reached another client";
        // The host's own settings and addresses, and chat: nothing else reaches B.
        EXPECT_TRUE(m.tipus == LOBBY_CHAT || m.tipus == LOBBY_SETTINGS || m.tipus == LOBBY_ADDRESSES) << m.tipus;
        if (m.tipus == LOBBY_CHAT) {
            ++chats;
            EXPECT_EQ(m.who, 1) << "the chat went on in the forged name";
        }
    }
    EXPECT_EQ(chats, 1);
    ASSERT_FALSE(lobby_log.empty());
    EXPECT_EQ(lobby_log.back().text, "Client1: I am");
    // The slot change took effect for A (slot 2 to 4), not for the host's slot.
    EXPECT_EQ(PlayerHanyasKliens[4], 1);
    EXPECT_EQ(PlayerHanyasKliens[1], 0);
}

TEST_F(Lobby, SlotChangesOutsideOneToEightOrOntoAHumanChangeNothing)
{
    host_with_clients(1);
    Link& a = *links.back();
    struct Case {
        const char* why;
        int32_t slot;
        int expected_slot_of_client;
    } cases[] = {
        {"slot 0", 0, 2},
        {"slot 9", 9, 2},
        {"negative slot", -3, 2},
        {"the host's slot", 1, 2},
        {"a free slot", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        feed(a, lobby_wire(LOBBY_SLOT, 4, 1, int_body(c.slot)));
        int at = 0;
        for (int i = 1; i <= 8; ++i)
            if (PlayerHanyasKliens[i] == 1) at = i;
        EXPECT_EQ(at, c.expected_slot_of_client);
        EXPECT_EQ(PlayerHanyasKliens[1], 0);
        EXPECT_TRUE(a.connection->has_socket());
    }
}

// A slot change swaps the two slots' players whole (control, participation, name, client,
// address and both marks) while each slot keeps its race; every client is told by a record.
TEST_F(Lobby, ASlotChangeSwapsThePlayersAndLeavesTheRaces)
{
    host_with_clients(1); // client 1 in slot 2
    Link& a = *links.back();
    ProgramPlayers = 8;
    PlayerFaj[2] = 4;
    PlayerFaj[5] = 7;
    BirodalomEl[2] = 1;
    BirodalomEl[5] = 0;
    std::snprintf(player_addresses[2], 50, "10.0.0.2");
    ready_marks[2] = 1;
    start_acks[2] = 1;
    const size_t before = a.sent().size();
    feed(a, lobby_wire(LOBBY_SLOT, 4, 1, int_body(5)));
    struct Field {
        const char* what;
        int slot2, slot5;       // after the change
        int want2, want5;
    } fields[] = {
        {"PlayerKi", PlayerKi[2], PlayerKi[5], 2, 1},
        {"BirodalomEl", BirodalomEl[2], BirodalomEl[5], 0, 1},
        {"PlayerHanyasKliens", PlayerHanyasKliens[2], PlayerHanyasKliens[5], -2, 1},
        {"ready_marks", ready_marks[2], ready_marks[5], 0, 1},
        {"start_acks", start_acks[2], start_acks[5], 0, 1},
        {"PlayerFaj stays", PlayerFaj[2], PlayerFaj[5], 4, 7},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(f.slot2, f.want2) << f.what;
        EXPECT_EQ(f.slot5, f.want5) << f.what;
    }
    EXPECT_STREQ(PlayerNames[5], "Client1");
    EXPECT_STREQ(PlayerNames[2], "computer");
    EXPECT_STREQ(player_addresses[5], "10.0.0.2");
    EXPECT_STREQ(player_addresses[2], "");
    int records = 0;
    for (const Parsed& m : parse_lobby(a.sent(), before)) records += m.tipus == LOBBY_SETTINGS;
    EXPECT_EQ(records, 1);

    // From a slot it does not play as a human, nobody moves.
    PlayerKi[5] = 2;
    feed(a, lobby_wire(LOBBY_SLOT, 4, 1, int_body(3)));
    EXPECT_EQ(PlayerHanyasKliens[5], 1);
    EXPECT_EQ(PlayerHanyasKliens[3], -2);
}

// The settings record is a wire format: each field at its offset, little-endian, the
// computer players recounted and the host's own empire filled in as it goes out.
TEST_F(Lobby, TheSettingsRecordHoldsEveryFieldAtItsOffset)
{
    host_with_clients(1); // client 1 in slot 2
    Link& a = *links.back();
    EN = 3; // the host plays empire 3
    ProgramMode = 1;
    Nehezseg = 3;
    ProgramSebesseg = 2;
    ProgramPlayers = 6;
    ProgramGalaxyShape = 4;
    HanyBolygo = 60;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) BirodalomEl[e] = 0;
    BirodalomEl[2] = BirodalomEl[4] = BirodalomEl[5] = BirodalomEl[7] = 1; // 7 is beyond the players
    BirodalomEl[18] = 1;
    HanyGepiJatekos = 5;
    PlayerFaj[8] = 9;
    std::snprintf(PlayerNames[8], 11, "Last");
    PlayerHanyasKliens[8] = 0x0107;
    lobby_portrait_owner[8] = 0x0203;
    std::snprintf(player_addresses[8], 50, "1.2.3.4");
    const size_t before = a.sent().size();
    send_lobby_settings();
    EXPECT_EQ(HanyGepiJatekos, 2) << "slots 4 and 5: computers among the six";
    EXPECT_EQ(ServerBirodalom, 3);
    std::vector<Parsed> sent = parse_lobby(a.sent(), before);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].tipus, LOBBY_SETTINGS);
    EXPECT_EQ(sent[0].who, 0);
    const std::vector<uint8_t>& r = sent[0].body;
    ASSERT_EQ(r.size(), 660u);
    struct Field {
        const char* what;
        int offset;
        std::vector<uint8_t> bytes;
    } fields[] = {
        {"ProgramMode", 0, {1, 0, 0, 0}},
        {"Nehezseg", 4, {3, 0, 0, 0}},
        {"ProgramSebesseg", 8, {2, 0, 0, 0}},
        {"ProgramPlayers", 12, {6, 0, 0, 0}},
        {"ProgramGalaxyShape", 16, {4, 0, 0, 0}},
        {"ServerBirodalom", 20, {3, 0, 0, 0}},
        {"HanyGepiJatekos", 24, {2, 0, 0, 0}},
        {"HanyBolygo", 28, {60, 0, 0, 0}},
        {"game running", 32, {0, 0, 0, 0}},
        {"PlayerKi 1 and 2", 37, {1, 1}},
        {"BirodalomEl 18", 45 + 18, {1}},
        {"PlayerFaj 8", 64 + 8, {9}},
        {"PlayerNames 8", 73 + 88, {'L', 'a', 's', 't', 0}},
        {"PlayerHanyasKliens 8", 172 + 16, {7, 1}},
        {"lobby_portrait_owner 8", 190 + 16, {3, 2}},
        {"player_addresses 8", 208 + 400, {'1', '.', '2', '.', '3', '.', '4', 0}},
        {"reserved", 658, {0, 0}},
    };
    for (const Field& f : fields)
        EXPECT_EQ(std::vector<uint8_t>(r.begin() + f.offset, r.begin() + f.offset + long(f.bytes.size())), f.bytes)
            << f.what;
}

TEST_F(Lobby, AClientTakesOnlyValidSettingsFromTheHost)
{
    Link& l = client();
    SuperVisor = 1; // pack as the host would
    ProgramPlayers = 4;
    std::vector<uint8_t> good = pack_lobby_settings();
    SuperVisor = 0;
    struct Case {
        const char* why;
        int offset;
        std::vector<uint8_t> bytes;
        int16_t who;
        bool taken;
    } cases[] = {
        {"a valid record", 0, {}, 0, true},
        {"9 players", 12, {9, 0, 0, 0}, 0, false},
        {"no players", 12, {0, 0, 0, 0}, 0, false},
        {"a name without its end", 73 + 11 * 2, std::vector<uint8_t>(11, 'x'), 0, false},
        {"an address without its end", 208 + 50 * 3, std::vector<uint8_t>(50, '1'), 0, false},
        {"a client id below -2", 172 + 2 * 2, {0xf0, 0xff}, 0, false},
        {"too many planets", 28, {0xff, 0x7f, 0, 0}, 0, false},
        {"sent in a client's name", 0, {}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> record = good;
        std::copy(c.bytes.begin(), c.bytes.end(), record.begin() + c.offset);
        int32_t marker = 3;
        std::memcpy(record.data() + 24, &marker, 4); // HanyGepiJatekos tells a taken record
        HanyGepiJatekos = 0;
        feed(l, lobby_wire(LOBBY_SETTINGS, LOBBY_SETTINGS_SIZE, c.who, record));
        EXPECT_EQ(HanyGepiJatekos, c.taken ? 3 : 0);
        EXPECT_TRUE(l.connection->has_socket());
        EXPECT_EQ(ProgramPlayers, 4);
    }
}

// The first settings record that holds this client's id gives it its empire and sends its
// name once; a later record that moves the id to another slot changes only the empire.
TEST_F(Lobby, AClientFindsItsSlotInEachRecordAndNamesItselfOnce)
{
    Link& l = client();
    std::snprintf(lobby_player_name, sizeof lobby_player_name, "Zora");
    own_name_sent = 0;
    struct Step {
        const char* why;
        int slot; // where the host put client id 2
        int names_sent;
    } steps[] = {
        {"the first record", 3, 1},
        {"the id moved to slot 5", 5, 0},
        {"and back", 3, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
            if (PlayerHanyasKliens[e] == 2) PlayerHanyasKliens[e] = -2;
        PlayerHanyasKliens[s.slot] = 2;
        SuperVisor = 1;
        ProgramPlayers = 8;
        std::vector<uint8_t> record = pack_lobby_settings();
        SuperVisor = 0;
        EN = 1;
        const size_t before = l.sent().size();
        feed(l, lobby_wire(LOBBY_SETTINGS, LOBBY_SETTINGS_SIZE, 0, record));
        EXPECT_EQ(EN, s.slot);
        int names = 0;
        for (const Parsed& m : parse_lobby(l.sent(), before)) {
            if (m.tipus != LOBBY_NAME) continue;
            ++names;
            ASSERT_EQ(m.body.size(), size_t(PLAYER_NAME_SIZE));
            EXPECT_STREQ(reinterpret_cast<const char*>(m.body.data()), "Zora");
            EXPECT_EQ(m.who, 2);
        }
        EXPECT_EQ(names, s.names_sent);
        EXPECT_TRUE(l.connection->has_socket());
    }
    std::snprintf(lobby_player_name, sizeof lobby_player_name, "Player");
}

// A chat line is shown under the name of the slot its sender's id sits in; an id in no slot
// is shown as "!Unknown!".
TEST_F(Lobby, ChatIsShownUnderTheSendersSlotName)
{
    struct Case {
        int16_t who;
        const char* shown;
    } cases[] = {
        {0, "Host: hi"},
        {1, "Bea: hi"},
        {5, "!Unknown!: hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TearDown();
        SetUp();
        Link& l = client();
        PlayerKi[2] = 1;
        PlayerHanyasKliens[2] = 1;
        std::snprintf(PlayerNames[1], 11, "Host");
        std::snprintf(PlayerNames[2], 11, "Bea");
        feed(l, lobby_wire(LOBBY_CHAT, 3, c.who, text_body("hi")));
        ASSERT_EQ(lobby_log.size(), 1u);
        EXPECT_EQ(lobby_log[0].text, c.shown);
        EXPECT_EQ(lobby_log[0].colour, 3);
    }
}

TEST_F(Lobby, ASettingsRecordWithoutThisClientLeavesWithNoRoom)
{
    Link& l = client();
    SuperVisor = 1;
    PlayerHanyasKliens[3] = -2;
    std::vector<uint8_t> record = pack_lobby_settings();
    SuperVisor = 0;
    PlayerHanyasKliens[3] = 2;
    feed(l, lobby_wire(LOBBY_SETTINGS, LOBBY_SETTINGS_SIZE, 0, record));
    EXPECT_TRUE(disconnect_received);
    EXPECT_EQ(disconnect_reason, DISCONNECT_NO_ROOM);
    EXPECT_EQ(MultiServer, nullptr);
}

TEST_F(Lobby, AnotherVersionIsRefusedWithReason12OnBothSides)
{
    {
        SCOPED_TRACE("the host refuses the client");
        host_with_clients(0);
        Link& l = make_link();
        add_host_connection(l.connection.get());
        l.connection->my_id = 1;
        feed(l, hello("ZR2v1.3", 0, false));
        std::vector<Parsed> out = parse_lobby(l.sent());
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().tipus, CHUNK_DISCONNECT);
        EXPECT_EQ(out.back().who, DISCONNECT_WRONG_VERSION);
        EXPECT_FALSE(l.connection->has_socket());
    }
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("the client refuses the host");
        SuperVisor = 0;
        Link& l = make_link();
        MultiServer = l.connection.get();
        feed(l, hello("ZR2v1.3", 2, true));
        EXPECT_TRUE(disconnect_received);
        EXPECT_EQ(disconnect_reason, DISCONNECT_WRONG_VERSION);
        EXPECT_FALSE(l.connection->has_socket());
    }
}

TEST_F(Lobby, ADisconnectIsUnderstoodInTheHelloAndInLobbyHeaders)
{
    Link& l = client();
    std::vector<uint8_t> kick(8, 0);
    int16_t type = CHUNK_DISCONNECT, reason = DISCONNECT_JOIN_LOCKED;
    std::memcpy(kick.data(), &type, 2);
    std::memcpy(kick.data() + 2, &reason, 2);
    feed(l, kick);
    EXPECT_TRUE(disconnect_received);
    EXPECT_EQ(disconnect_reason, DISCONNECT_JOIN_LOCKED);
}

TEST_F(Lobby, ClientsTakeTheHostsTypesOnlyFromTheHost)
{
    Link& l = client();
    feed(l, lobby_wire(LOBBY_START, 4, 1, int_body(99)));
    EXPECT_FALSE(lobby_start_received);
    feed(l, lobby_wire(LOBBY_GAME_STATE, 12, 0, std::vector<uint8_t>(12, 1)));
    EXPECT_EQ(newgame_pending_count(), 0) << "a game state while not joining is dropped";
    // The host's START starts the game (the start tests).
}

// The host's own types act on a client only with the host's id 0; with any other sender they
// change nothing. Each comes once with a client's id, then with the host's, which acts.
TEST_F(Lobby, TheHostsTypesInAnotherSendersNameChangeNothingOnAClient)
{
    std::vector<uint8_t> addresses(LOBBY_ADDRESSES_SIZE, 0);
    std::memcpy(addresses.data() + 50, "9.9.9.9", 8);
    struct Case {
        const char* why;
        int16_t tipus;
        std::vector<uint8_t> body;
    } cases[] = {
        {"start coming (4)", LOBBY_START_COMING, {0, 0}},
        {"leave, to this client's empire (5)", LOBBY_LEAVE, int_body(3)},
        {"the players' addresses (141)", LOBBY_ADDRESSES, addresses},
    };
    for (const Case& c : cases) {
        for (int16_t who : {int16_t(1), int16_t(2), int16_t(-1), int16_t(0)}) {
            SCOPED_TRACE(std::string(c.why) + ", who " + std::to_string(who));
            TearDown();
            SetUp();
            Link& l = client();
            const size_t before = l.sent().size();
            feed(l, lobby_wire(c.tipus, static_cast<int32_t>(c.body.size()), who, c.body));
            handle_lobby_message();
            const bool acted = who == 0;
            const std::vector<Parsed> out = parse_lobby(l.sent(), before);
            if (c.tipus == LOBBY_START_COMING) {
                EXPECT_EQ(StartNowStarting != 0, acted);
                EXPECT_EQ(out.size() == 1 && out[0].tipus == LOBBY_START_ACK, acted) << "the answer 7";
            } else if (c.tipus == LOBBY_LEAVE) {
                EXPECT_EQ(MultiServer == nullptr, acted) << "left the session";
            } else {
                EXPECT_EQ(std::string(player_addresses[1]) == "9.9.9.9", acted);
            }
            EXPECT_EQ(newgame_pending_count(), 0);
        }
    }
}

// A PONG counts for the empire its connection plays, whatever empire it names, and once.
TEST_F(Lobby, APongCountsForTheConnectionsEmpireOnce)
{
    host_with_clients(2); // client 1 plays empire 2, client 2 empire 3
    ProgramPlayers = 3;
    game_running = 1;
    for (auto& l : links) l->connection->flush_receive_at_game_start();
    ping_current_id = 5;
    ping_checked_id = 4;
    PingTimes[2] = PingTimes[3] = -1;
    std::vector<uint8_t> pong_for_3 = build_game_chunk(CHUNK_PONG, 5, 3, nullptr, 0);
    feed(*links[0], pong_for_3);
    EXPECT_GE(PingTimes[2], 0) << "the answer of client 1's empire";
    EXPECT_EQ(PingTimes[3], -1) << "empire 3's answer came from another machine";
    const int first = PingTimes[2];
    feed(*links[0], pong_for_3);
    EXPECT_EQ(PingTimes[2], first) << "a second answer counted";
    EXPECT_EQ(PingTimes[3], -1);
    EXPECT_EQ(ping_checked_id, 4) << "the round waits for empire 3";
    feed(*links[1], build_game_chunk(CHUNK_PONG, 5, 2, nullptr, 0));
    EXPECT_EQ(ping_checked_id, 5) << "both answers are in";
    for (auto& l : links) EXPECT_TRUE(l->connection->has_socket());
    game_running = 0;
    new_data.osszhossz = 0; // a speed command the round may have queued
    new_data.data.clear();
}

// A client answers its host's ping before it handles the next chunk (one no host sends, which
// ends its session).
TEST_F(Lobby, APingIsAnsweredBeforeTheNextChunk)
{
    Link& l = client();
    l.connection->flush_receive_at_game_start();
    size_t before = l.sent().size();
    std::vector<uint8_t> s = build_game_chunk(CHUNK_PING, 17, 1, nullptr, 0);
    std::vector<uint8_t> bad = build_game_chunk(55, 0, 1, nullptr, 0);
    s.insert(s.end(), bad.begin(), bad.end());
    l.connection->receive_stream(static_cast<int>(s.size()), s.data());
    std::vector<uint8_t> out(l.sent().begin() + static_cast<long>(before), l.sent().end());
    ASSERT_EQ(out.size(), 6u);
    int16_t first, id, from;
    std::memcpy(&first, out.data(), 2);
    std::memcpy(&id, out.data() + 2, 2);
    std::memcpy(&from, out.data() + 4, 2);
    EXPECT_EQ(first, CHUNK_PONG);
    EXPECT_EQ(id, 17);
    EXPECT_EQ(from, 3) << "the answering empire";
    EXPECT_EQ(disconnect_reason, DISCONNECT_INVALID_FROM_HOST);
    disconnect_received = 0;
}

// Only the host measures pings: a client's ping is a chunk no honest client sends, and the
// host answers it with the kick, not with a pong.
TEST_F(Lobby, AClientsPingIsNotAnsweredButRefused)
{
    host_with_clients(1);
    Link& l = *links.back();
    l.connection->flush_receive_at_game_start();
    size_t before = l.sent().size();
    std::vector<uint8_t> s = build_game_chunk(CHUNK_PING, 17, 2, nullptr, 0);
    l.connection->receive_stream(static_cast<int>(s.size()), s.data());
    std::vector<uint8_t> out(l.sent().begin() + static_cast<long>(before), l.sent().end());
    ASSERT_GE(out.size(), 4u);
    int16_t first, reason;
    std::memcpy(&first, out.data(), 2);
    std::memcpy(&reason, out.data() + 2, 2);
    EXPECT_EQ(first, CHUNK_DISCONNECT);
    EXPECT_EQ(reason, DISCONNECT_INVALID_CHUNK);
    EXPECT_FALSE(l.connection->has_socket());
}

TEST_F(Lobby, QueuesAreTakenInArrivalOrderAndCountedByConnection)
{
    host_with_clients(2);
    // Messages nobody takes yet: stop the dispatcher by leaving the lobby flag off while
    // feeding, then count.
    multiplayer_game = 0;
    for (int k = 0; k < 3; ++k) feed(*links[1], lobby_wire(LOBBY_JOIN_READY, 4, 0, int_body(k)));
    multiplayer_game = 1;
    EXPECT_EQ(newgame_pending_count(), 20003);
    int16_t who = 0;
    int32_t v = -1;
    int length = 0;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(newgame_get(LOBBY_JOIN_READY, who, &v, sizeof v, &length));
        EXPECT_EQ(v, k);
        EXPECT_EQ(who, 2);
    }
    EXPECT_EQ(newgame_pending_count(), 0);
}

TEST_F(Lobby, AClientsOwnChatComesBackOnceAndIsNotShownTwice)
{
    Link& l = client();
    std::snprintf(PlayerNames[3], 11, "Me");
    send_chat_line("hi all");
    ASSERT_EQ(lobby_log.size(), 1u);
    std::vector<Parsed> out = parse_lobby(l.sent());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].tipus, LOBBY_CHAT);
    // The host's relay brings it back with this client's id.
    feed(l, lobby_wire(LOBBY_CHAT, 7, 2, text_body("hi all")));
    EXPECT_EQ(lobby_log.size(), 1u);
    EXPECT_EQ(lobby_log[0].text, "Me: hi all");
}

TEST_F(Lobby, NoMoreThanSixteenClientConnections)
{
    SuperVisor = 1;
    std::vector<std::unique_ptr<MultiPlayer>> owned;
    for (int k = 0; k < MAX_CONNECTIONS; ++k) {
        owned.push_back(std::make_unique<MultiPlayer>(nullptr));
        EXPECT_EQ(add_host_connection(owned.back().get()), k);
    }
    owned.push_back(std::make_unique<MultiPlayer>(nullptr));
    EXPECT_EQ(add_host_connection(owned.back().get()), -1);
    EXPECT_EQ(MultiListNum, MAX_CONNECTIONS);
}

// What the IRC session sent; nothing is read from it.
std::string irc_sent;
class IrcCapture : public GameSocket {
public:
    int SendData(int count, const void* bytes) override
    {
        irc_sent.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
        return 0;
    }
    bool is_connected() const override { return true; }
    void Close() override {}
};

// A client whose host is lost in the lobby says so in the lobby's log and goes back where it
// came from in one screen change: to the IRC lobby, back in its chat channel, when the game was
// found there, else to the main menu. No screen request is left behind to enter the screen a
// second time (which would close the box that tells the reason), and none that was waiting is
// taken after it.
TEST_F(Lobby, AClientThatLosesItsHostInTheLobbyGoesBackOnce)
{
    struct Case {
        const char* why;
        bool via_irc;
        int screen;
        const char* irc_sends;
    } cases[] = {
        {"from the main menu", false, SCREEN_MAINMENU, ""},
        {"from the IRC lobby", true, SCREEN_IRC, "JOIN #zr2\r\n"},
    };
    clear_text_table();
    TextTable[14][5][3] = "Host gone.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Link& l = fresh_client();
        session_active = 1;
        lobby_log.clear();
        irc_sent.clear();
        irc_open_session(std::make_unique<IrcCapture>());
        irc_registered = 1;
        irc_copy_field(irc_channel, "#zr2");
        via_irc_lobby = c.via_irc;
        current_screen = SCREEN_SETUP;
        screen_change_pending = 0;
        requested_screen = SCREEN_STARMAP; // a request some screen left waiting
        l.connection->on_connection_closed();
        EXPECT_EQ(current_screen, c.screen);
        EXPECT_EQ(screen_change_pending, 1);
        EXPECT_EQ(requested_screen, 0) << "the screen would be entered again, or another screen after it";
        EXPECT_TRUE(disconnect_received);
        EXPECT_EQ(disconnect_reason, DISCONNECT_LOBBY_LOST);
        ASSERT_FALSE(lobby_log.empty());
        EXPECT_EQ(lobby_log.back().text, "Host gone.");
        EXPECT_EQ(lobby_log.back().colour, 1);
        EXPECT_EQ(session_active, 0) << "the session was left";
        EXPECT_EQ(irc_sent, c.irc_sends);
        EXPECT_NE(irc_session, nullptr) << "the IRC connection stays";
        irc_registered = 0;
        delete irc_session;
        irc_session = nullptr;
        via_irc_lobby = 0;
        current_screen = 0;
        screen_change_pending = 0;
    }
    clear_text_table();
}

// A message of a negative length is the program's own fault: it ends with the assertion
// rather than going out as a header whose body never comes.
TEST_F(Lobby, ANegativeBodyLengthIsAFatalAssertion)
{
    host_with_clients(1);
    const size_t before = links[0]->sent().size();
    {
        ot2test::CatchFatalErrors fatal;
        EXPECT_THROW(Newgame_send(LOBBY_CHAT, 0, -1, nullptr, -1), FatalErrorException);
    }
    EXPECT_EQ(links[0]->sent().size(), before);
}

// A leave (5) for this client's empire takes it back where the session was found: to the IRC
// lobby, whose way out of the set-up screen keeps the connections for its own leave step, or
// to the main menu with the session ended.
TEST_F(Lobby, ALeaveGoesBackToTheIrcLobbyOrTheMainMenu)
{
    struct Case {
        const char* why;
        uint8_t via_irc;
        int screen;
        bool session_kept;
    } cases[] = {
        {"found in the IRC lobby", 1, SCREEN_IRC, true},
        {"found from the main menu", 0, SCREEN_MAINMENU, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Link& l = fresh_client();
        via_irc_lobby = c.via_irc;
        current_screen = SCREEN_SETUP;
        screen_change_pending = 0;
        feed(l, lobby_wire(LOBBY_LEAVE, 4, 0, int_body(3)));
        handle_lobby_message();
        EXPECT_EQ(current_screen, c.screen);
        EXPECT_EQ(screen_change_pending, 1);
        EXPECT_EQ(MultiServer != nullptr, c.session_kept);
        EXPECT_EQ(multiplayer_game != 0, c.session_kept);
    }
    via_irc_lobby = 0;
    current_screen = 0;
    screen_change_pending = 0;
}

// Receives never nest: a loop inside a chunk's handling that served another connection's bytes
// past the poll's guard would be a fault of the program, and ends it.
TEST_F(Lobby, AReceiveInsideAReceiveIsAFatalAssertion)
{
    host_with_clients(2);
    const std::vector<uint8_t> chat = lobby_wire(1, 3, 0, text_body("hi"));
    const size_t relayed = links[0]->sent().size();
    ot2test::CatchFatalErrors fatal;
    receive_lock = true; // the first client's receive runs
    EXPECT_THROW(links[1]->connection->receive_stream(static_cast<int>(chat.size()), chat.data()),
                 FatalErrorException);
    receive_lock = false;
    EXPECT_EQ(links[0]->sent().size(), relayed) << "the nested receive handled its chunk";
    feed(*links[1], chat);
    EXPECT_GT(links[0]->sent().size(), relayed) << "the chat line was not passed on afterwards";
}

} // namespace
