// The start of a network game: the host's start request and handshake, a client's start
// button, one join at a time, and a joining machine taking the host's snapshot (hostile ones
// included).
#include "lobby_fixture.h"

#include <algorithm>
#include "../gamestate/sample_folder.h"
#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "info/messages.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/selection.h"
#include "gamestate/simulation.h"
#include "net/start.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "test_support.h"

namespace {

class Start : public Lobby {
protected:
    InSampleFolder folder;

    void SetUp() override
    {
        Lobby::SetUp();
        HanyBolygo = HanyBolygo2 = 40;
        ProgramSebesseg = 2;
    }
    void TearDown() override
    {
        game_running = 0;
        lockstep_active = 0;
        empty_tick_ring();
        MultiPlayer_ClientJoinNo = MultiPlayer_JoinLock = MultiPlayer_JoinLockUnlocked = 0;
        screen_change_pending = 0;
        Lobby::TearDown();
    }
    // Messages of the type the machine sent on the link since `from`.
    std::vector<Parsed> sent_of(Link& l, int16_t tipus, size_t from = 0)
    {
        std::vector<Parsed> out;
        for (Parsed& m : parse_lobby(l.sent(), from))
            if (m.tipus == tipus) out.push_back(m);
        return out;
    }
    // A running network game of four empires in which this machine hosts.
    void running_game(int32_t seed)
    {
        SuperVisor = 1;
        EN = 1;
        PlayerKi[1] = 1;
        prepare_new_game(seed, GAME_MULTIPLAYER, 0, 1);
        MultiStartGame(false);
    }
};

TEST_F(Start, TheHostStartsOnlyWithEveryHumanReadyAndSomeoneToPlay)
{
    struct Case {
        const char* why;
        int clients;
        bool client_ready;
        bool computers;
        bool starts; // the handshake begins (message 4 to every client)
        int flash;   // the "NOT READY" countdown after the press
    } cases[] = {
        {"alone with computer players", 0, false, true, true, 0},
        {"alone without computer players", 0, false, false, false, 0},
        {"a client not ready", 1, false, false, false, 100},
        {"a client ready", 1, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        SetUp();
        host_with_clients(c.clients);
        for (int e = 2 + c.clients; e <= MAX_PLAYER_EMPIRES; ++e) BirodalomEl[e] = c.computers;
        if (c.client_ready) ready_marks[2] = 1;
        size_t before = c.clients ? links[0]->sent().size() : 0;
        press_start_button();
        EXPECT_EQ(StartNowStarting, c.starts);
        EXPECT_EQ(not_ready_flash, c.flash);
        if (c.clients) {
            std::vector<Parsed> coming = sent_of(*links[0], LOBBY_START_COMING, before);
            ASSERT_EQ(coming.size(), c.starts ? 1u : 0u);
            if (c.starts) {
                EXPECT_EQ(coming[0].body.size(), 2u);
            }
        }
        wait_for_all_acks();
        // Alone, the host's own answer is all it waits for: it starts in the next step.
        EXPECT_EQ(game_running, c.starts && c.clients == 0);
    }
}

TEST_F(Start, TheSeedGoesOutOnceEveryHumanAnsweredForItsOwnEmpire)
{
    host_with_clients(2);
    ready_marks[2] = ready_marks[3] = 1;
    press_start_button();
    ASSERT_TRUE(StartNowStarting);
    // Client 1 (empire 2) answers for itself and, forged, for empire 3.
    feed(*links[0], lobby_wire(LOBBY_START_ACK, 4, 1, int_body(2)));
    feed(*links[0], lobby_wire(LOBBY_START_ACK, 4, 1, int_body(3)));
    wait_for_all_acks();
    EXPECT_FALSE(game_running) << "empire 3 has not answered";
    EXPECT_TRUE(sent_of(*links[1], LOBBY_START).empty());
    feed(*links[1], lobby_wire(LOBBY_START_ACK, 4, 2, int_body(3)));
    wait_for_all_acks();
    EXPECT_TRUE(game_running);
    EXPECT_FALSE(StartNowStarting);
    for (auto& l : links) {
        std::vector<Parsed> start = sent_of(*l, LOBBY_START);
        ASSERT_EQ(start.size(), 1u);
        int32_t seed;
        std::memcpy(&seed, start[0].body.data(), 4);
        EXPECT_EQ(seed, lobby_start_seed);
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, 32767);
    }
    EXPECT_EQ(Multi_ido, FIRST_GAME_TICK);
}

// Each machine's answer to the coming start is written to the host's game log, where the
// lines of the start that follows are compared between machines.
TEST_F(Start, EachAnswerToTheComingStartIsInTheHostsGameLog)
{
    host_with_clients(1);
    ready_marks[2] = 1;
    press_start_button();
    ASSERT_TRUE(StartNowStarting);
    const int old_nolog = nolog, old_singlelog = singlelog;
    std::vector<std::string> lines;
    {
        ot2test::TempDir dir;
        nolog = 0;
        singlelog = 0;
        open_log_files();
        feed(*links[0], lobby_wire(LOBBY_START_ACK, 4, 1, int_body(2)));
        handle_lobby_message();
        close_log_files();
        lines = ot2test::read_lines(dir.file("prglog.!"));
    }
    nolog = old_nolog;
    singlelog = old_singlelog;
    EXPECT_EQ(start_acks[2], 1);
    auto at = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("ready to game arrived") != std::string::npos; });
    ASSERT_NE(at, lines.end()) << "game log lines: " << lines.size();
    ASSERT_NE(at + 1, lines.end());
    EXPECT_NE(at[1].find("   2"), std::string::npos) << at[1];
}

TEST_F(Start, TheLobbysStoryChoiceGoesOutAsACommandOfTheFirstTick)
{
    host_with_clients(1);
    ready_marks[2] = 1;
    lobby_story = 7;
    press_start_button();
    feed(*links[0], lobby_wire(LOBBY_START_ACK, 4, 1, int_body(2)));
    wait_for_all_acks();
    lobby_story = 0;
    ASSERT_TRUE(game_running);
    // Command 101 from the host's empire with one 4-byte field, the story.
    const uint8_t command[] = {101, 0, 1, 0, 4, 0, 7, 0, 0, 0};
    const std::vector<uint8_t>& queued = new_data.data;
    EXPECT_NE(std::search(queued.begin(), queued.end(), std::begin(command), std::end(command)), queued.end());
}

TEST_F(Start, AClientStartsTheGameOfTheHostsSeedOnce)
{
    Link& l = client();
    feed(l, lobby_wire(LOBBY_START_COMING, 2, 0, {0, 0}));
    EXPECT_TRUE(StartNowStarting);
    std::vector<Parsed> acks = sent_of(l, LOBBY_START_ACK);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].body, int_body(3));
    AktPlanet = current_planet = HanyBolygo + 1; // the selection of a bigger galaxy before
    feed(l, lobby_wire(LOBBY_START, 4, 0, int_body(99)));
    EXPECT_TRUE(game_running);
    EXPECT_EQ(lobby_start_seed, 99);
    EXPECT_EQ(Multi_ido, FIRST_GAME_TICK);
    // The star map's information box shows this player's home, not another empire's planet.
    ASSERT_GE(AktPlanet, 1);
    ASSERT_LE(AktPlanet, HanyBolygo);
    EXPECT_EQ(Bolygok[AktPlanet].pTulaj, EN);
    EXPECT_EQ(current_planet, AktPlanet);
    const uint64_t started = shared_state_hash();
    run_simulation_ticks(3, nullptr);
    feed(l, lobby_wire(LOBBY_START, 4, 0, int_body(98)));
    EXPECT_EQ(lobby_start_seed, 99) << "a second START does not start another game";
    EXPECT_NE(shared_state_hash(), started);
}

TEST_F(Start, AClientsStartButtonSendsReadyOrAcceptedOnce)
{
    for (int rejoin : {0, 1}) {
        SCOPED_TRACE(rejoin);
        TearDown();
        SetUp();
        Link& l = client();
        StartRejoinMode = rejoin;
        press_start_button();
        press_start_button();
        std::vector<Parsed> out = parse_lobby(l.sent());
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].tipus, rejoin ? LOBBY_JOIN_ACCEPTED : LOBBY_JOIN_READY);
        EXPECT_EQ(out[0].body, int_body(0));
        EXPECT_TRUE(YouAreReadyToJoin);
    }
}

TEST_F(Start, OneJoinAtATimeAndTheSnapshotGoesOnlyToTheJoiningPlayer)
{
    host_with_clients(2);
    running_game(4711);
    // Client 2 (in slot 3 before) connects anew to the running game; slot 3 is the computer's.
    links[1]->connection->can_send_newgame = 1;
    links[0]->connection->can_send_newgame = 1; // even one that still takes lobby messages gets no snapshot
    PlayerKi[3] = 2;
    PlayerHanyasKliens[3] = -2;
    BirodalomEl[3] = 1;
    on_client_joining(2, "10.0.0.2");
    ASSERT_EQ(MultiPlayer_ClientJoinNo, 3);
    // The game stops at the join once the joining player accepts the settings, not before;
    // another player's acceptance is no joiner's.
    EXPECT_EQ(MultiPlayer_JoinLock, 0);
    for (Link* from : {links[0].get(), links[1].get()}) {
        from->connection->receive_state = RECEIVE_LOBBY_HEADER;
        from->connection->next_chunck_length = LOBBY_HEADER_SIZE;
    }
    feed(*links[0], lobby_wire(LOBBY_JOIN_ACCEPTED, 4, 1, int_body(0)));
    handle_lobby_message();
    EXPECT_EQ(MultiPlayer_JoinLock, 0) << "a seated player's acceptance locked the join";
    EXPECT_EQ(JoiningPlayerReady, 0);
    feed(*links[1], lobby_wire(LOBBY_JOIN_ACCEPTED, 4, 2, int_body(0)));
    handle_lobby_message();
    EXPECT_EQ(JoiningPlayerReady, 1);
    EXPECT_EQ(MultiPlayer_JoinLock, Multi_ido + 10);
    on_client_joining(7, "10.0.0.7");
    EXPECT_EQ(MultiPlayer_ClientJoinNo, 3) << "a second join waits for the first";
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) EXPECT_NE(PlayerHanyasKliens[e], 7);

    size_t before0 = links[0]->sent().size(), before1 = links[1]->sent().size();
    send_game_state_to_joining_client();
    EXPECT_TRUE(sent_of(*links[0], LOBBY_GAME_STATE, before0).empty());
    std::vector<Parsed> state = sent_of(*links[1], LOBBY_GAME_STATE, before1);
    ASSERT_EQ(state.size(), 1u);
    int32_t packed;
    std::memcpy(&packed, state[0].body.data(), 4);
    EXPECT_EQ(state[0].body.size(), static_cast<size_t>(packed) + 8);
    EXPECT_EQ(PlayerKi[3], 1);
    EXPECT_EQ(MultiPlayer_ClientJoinNo, 0);
    EXPECT_EQ(links[1]->connection->can_send_newgame, 0);
    // The next join can come now.
    PlayerKi[4] = 2;
    BirodalomEl[4] = 1;
    on_client_joining(8, "10.0.0.8");
    EXPECT_EQ(MultiPlayer_ClientJoinNo, 4);
}

// The joiner's name comes to the host early, to the others by the join notice: it is shared
// state, so no machine takes it in before the join tick (its day hashes would part).
TEST_F(Start, AJoinersNameEntersTheGameAtTheJoinTickNotWhenItArrives)
{
    host_with_clients(1);
    running_game(4711);
    // A machine connects anew to the running game and gets client id 2; slot 3 is a computer's.
    PlayerKi[3] = 2;
    PlayerHanyasKliens[3] = -2;
    BirodalomEl[3] = 1;
    std::snprintf(PlayerNames[3], sizeof PlayerNames[3], "computer");
    Link& joiner = make_link();
    add_host_connection(joiner.connection.get());
    joiner.connection->my_id = 2;
    joiner.connection->can_send_newgame = 1;
    feed(joiner, hello(PROGRAM_VERSION, 0, false));
    on_client_joining(2, "10.0.0.2");
    ASSERT_EQ(MultiPlayer_ClientJoinNo, 3);
    const uint64_t before = shared_state_hash();
    const size_t from = joiner.sent().size();
    std::vector<uint8_t> name(PLAYER_NAME_SIZE, 0);
    std::memcpy(name.data(), "Newcomer", 8);
    feed(joiner, lobby_wire(LOBBY_NAME, PLAYER_NAME_SIZE, 2, name));
    EXPECT_STREQ(PlayerNames[3], "computer");
    EXPECT_EQ(shared_state_hash(), before);
    // The joiner sees its name in the settings at once.
    std::vector<Parsed> settings = sent_of(joiner, LOBBY_SETTINGS, from);
    ASSERT_FALSE(settings.empty());
    const size_t names_at = 73; // in the settings record
    EXPECT_STREQ(reinterpret_cast<const char*>(settings.back().body.data() + names_at + 3 * PLAYER_NAME_SIZE),
                 "Newcomer");

    // The snapshot is packed at the join tick, with the player taken in.
    send_game_state_to_joining_client();
    EXPECT_STREQ(PlayerNames[3], "Newcomer");
    EXPECT_EQ(PlayerKi[3], 1);
}

TEST_F(Start, AJoiningMachineTakesTheHostsGameAndRefusesABrokenOne)
{
    running_game(4711);
    run_simulation_ticks(120, nullptr);
    const uint64_t hosts = shared_state_hash();
    const std::vector<uint8_t> block = pack_game_state(3);
    game_running = 0;
    lockstep_active = 0;

    std::vector<uint8_t> garbage(64, 0x5a),
        truncated(block.begin(), block.begin() + static_cast<long>(block.size() / 2));
    std::vector<uint8_t> lying = block;
    int32_t huge = 0x7fffff00;
    std::memcpy(lying.data() + 4, &huge, 4);
    struct Case {
        const char* why;
        const std::vector<uint8_t>* body;
        bool taken;
    } cases[] = {
        {"the host's snapshot", &block, true},
        {"random bytes", &garbage, false},
        {"cut in half", &truncated, false},
        {"an unpacked size beyond reason", &lying, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        SetUp();
        Link& l = client();
        StartRejoinMode = 1;
        lobby_start_seed = 99; // the galaxy is built, then replaced by the snapshot
        current_planet = 1;
        feed(l, lobby_wire(LOBBY_GAME_STATE, static_cast<int32_t>(c.body->size()), 0, *c.body));
        EXPECT_EQ(game_running, c.taken);
        if (c.taken) {
            EXPECT_EQ(shared_state_hash(), hosts);
            EXPECT_EQ(EN, 3);
            ASSERT_GE(AktPlanet, 1);
            EXPECT_EQ(Bolygok[AktPlanet].pTulaj, EN) << "the joiner's own planet is selected";
            EXPECT_EQ(current_planet, AktPlanet);
            std::vector<Parsed> out = parse_lobby(l.sent());
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out[0].tipus, LOBBY_JOIN_REQUEST) << "the host switches the connection to game chunks";
        } else {
            EXPECT_TRUE(disconnect_received);
            EXPECT_EQ(disconnect_reason, DISCONNECT_INVALID_FROM_HOST);
        }
    }
}

// The snapshot carries the host's own view of the game: its message queue and its diplomacy
// contacts (one of them naming the joiner's empire). The joiner starts its own: no message, a
// contact for each empire it has met, none for itself; the shared tables stay the host's.
TEST_F(Start, AJoiningMachineStartsItsOwnMessagesAndContacts)
{
    running_game(4711);
    run_simulation_ticks(20, nullptr);
    BirodalomIsmeri[3][2] = BirodalomIsmeri[2][3] = 1;
    BirodalomIsmeri[3][1] = BirodalomIsmeri[1][3] = 0;
    reset_local_diplomacy();
    get_or_add_contact(2, 0);
    get_or_add_contact(3, 0);
    ASSERT_EQ(diplomacy_contact_count, 2);
    message_count = 1;
    message_queue_records[0] = MessageRecord{};
    message_queue_records[0].id = 26;
    UnansweredMessage waiting{};
    waiting.open = 1;
    waiting.message.kitol2 = 2;
    waiting.message.kinek = 3;
    waiting.message.tipus = 1;
    unanswered_messages[2][3] = waiting;
    const uint64_t hosts = shared_state_hash();
    const std::vector<uint8_t> block = pack_game_state(3);
    game_running = 0;
    lockstep_active = 0;
    TearDown();
    SetUp();

    Link& l = client();
    StartRejoinMode = 1;
    lobby_start_seed = 99;
    feed(l, lobby_wire(LOBBY_GAME_STATE, static_cast<int32_t>(block.size()), 0, block));
    ASSERT_TRUE(game_running);
    ASSERT_EQ(EN, 3);
    EXPECT_EQ(message_count, 0) << "the host's messages are not the joiner's";
    std::vector<int> contacts;
    for (int i = 0; i < diplomacy_contact_count; ++i) contacts.push_back(diplomacy_contacts[i].empire);
    EXPECT_EQ(contacts, std::vector<int>{2}) << "one contact per empire met, none for itself";
    EXPECT_EQ(unanswered_messages[2][3].open, 1) << "what waits for an answer is shared";
    EXPECT_EQ(shared_state_hash(), hosts);
    unanswered_messages[2][3] = UnansweredMessage{};
}

} // namespace
