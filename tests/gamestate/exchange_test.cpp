// A host and two clients in one process, joined by in-memory sockets. Each machine's
// lockstep state lives in the globals; the harness swaps a machine's state in while it runs.
#include "gamestate/commands.h"
#include "lockstep_fixture.h"
#include "platform/memory_socket.h"
#include "net/multipl.h"
#include "platform/clock.h"
#include "shell/main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

using namespace lstest;

namespace {

struct Machine {
    int32_t multi_ido = 0, mg_ido = 0, last_sent = 0;
    uint8_t running = 0, multiplayer = 0, active = 0, wait = 0, slow = 0, recheck = 0;
    int32_t arrived = 0;
    int32_t en = 1;
    uint8_t supervisor = 0;
    int32_t players = 0, machines = 0, server = 1, speed = 1;
    uint8_t ki[MAX_EMPIRES + 1] = {};
    int16_t kliens[MAX_PLAYER_EMPIRES + 1] = {};
    uint32_t wait_start = 0;
    std::string wstring = "-";
    uint8_t wvector[MAX_PLAYER_EMPIRES + 1] = {};
    int32_t wvalid = 0;
    int32_t join_lock = 0, join_no = 0, join_unlocked = 0, join_ki = 0, join_ido = -1;
    CommandBuffer buffer;
    TickRecord* ring[TICK_RING_SIZE] = {};
    int32_t recv_lasts[MAX_PLAYER_EMPIRES + 1] = {};
    int32_t send_lasts[MAX_PLAYER_EMPIRES + 1] = {};
    int32_t machines_at_start = 0;
    MultiPlayer* list[MAX_CONNECTIONS] = {};
    int list_num = 0;
    MultiPlayer* server_conn = nullptr;
    uint8_t disc_received = 0;
    int32_t disc_reason = 0;
    int32_t kell = 0;
    uint8_t reconnecting = 0, supervisor_lesz = 0, session = 0;
    char names[MAX_EMPIRES + 1][11] = {};
    int tick_clock = 0;
    std::vector<Taken> seen;

    std::vector<std::unique_ptr<MultiPlayer>> owned;
};

template <class T>
void swap_array(T& a, T& b)
{
    std::swap(a, b);
}

void swap_state(Machine& m)
{
    std::swap(Multi_ido, m.multi_ido);
    std::swap(MG_ido, m.mg_ido);
    std::swap(last_sent_ido, m.last_sent);
    std::swap(game_running, m.running);
    std::swap(multiplayer_game, m.multiplayer);
    std::swap(lockstep_active, m.active);
    std::swap(lockstep_wait, m.wait);
    std::swap(slow_player_wait, m.slow);
    std::swap(lockstep_recheck, m.recheck);
    std::swap(tick_data_arrived, m.arrived);
    std::swap(EN, m.en);
    std::swap(SuperVisor, m.supervisor);
    std::swap(ProgramPlayers, m.players);
    std::swap(ProgramMachines, m.machines);
    std::swap(ServerBirodalom, m.server);
    std::swap(MultiSpeed, m.speed);
    swap_array(PlayerKi, m.ki);
    swap_array(PlayerHanyasKliens, m.kliens);
    std::swap(wait_start_time, m.wait_start);
    std::swap(wait_string, m.wstring);
    swap_array(wait_vector, m.wvector);
    std::swap(wait_vector_valid, m.wvalid);
    std::swap(MultiPlayer_JoinLock, m.join_lock);
    std::swap(MultiPlayer_ClientJoinNo, m.join_no);
    std::swap(MultiPlayer_JoinLockUnlocked, m.join_unlocked);
    std::swap(MultiPlayerJoinKi, m.join_ki);
    std::swap(MultiPlayerJoinIdo, m.join_ido);
    std::swap(new_data, m.buffer);
    swap_array(datarecv_list, m.ring);
    swap_array(datarecv_lasts, m.recv_lasts);
    swap_array(datasend_lasts, m.send_lasts);
    std::swap(ProgramMachinesAtStart, m.machines_at_start);
    swap_array(MultiList, m.list);
    std::swap(MultiListNum, m.list_num);
    std::swap(MultiServer, m.server_conn);
    std::swap(disconnect_received, m.disc_received);
    std::swap(disconnect_reason, m.disc_reason);
    std::swap(KellMultiplayerBezaras, m.kell);
    std::swap(Reconnecting, m.reconnecting);
    std::swap(SuperVisorLesz, m.supervisor_lesz);
    std::swap(session_active, m.session);
    swap_array(PlayerNames, m.names);
    std::swap(game_tick_clock, m.tick_clock);
    std::swap(taken(), m.seen);
}

// While alive, the machine's state is the program's.
class Inside {
public:
    explicit Inside(Machine& m) : m_(m) { swap_state(m_); }
    ~Inside() { swap_state(m_); }

private:
    Machine& m_;
};

MemorySocket* memory_socket(MultiPlayer* c) { return static_cast<MemorySocket*>(c->socket); }

class Exchange : public ::testing::Test {
protected:
    Machine host, a, b; // empires 1, 2, 3; client ids 1 and 2
    CommandHandler saved_ = nullptr;
    ot2test::ScopedEnv clock_{"OT2_CLOCK_STEP_MS", "10"};
    LogToTempDir log_;

    void SetUp() override
    {
        platform::reset_clock_for_tests();
        saved_ = lockstep_command_handlers[0];
        lockstep_command_handlers[0] = record_all_commands;
        Machine* all[] = {&host, &a, &b};
        for (int k = 0; k < 3; ++k) {
            Machine& m = *all[k];
            m.en = k + 1;
            m.supervisor = k == 0;
            m.players = 3;
            m.ki[1] = m.ki[2] = m.ki[3] = 1;
            m.kliens[1] = 0, m.kliens[2] = 1, m.kliens[3] = 2;
            std::snprintf(m.names[1], 11, "Host");
            std::snprintf(m.names[2], 11, "Anna");
            std::snprintf(m.names[3], 11, "Bela");
        }
        link(a, 1);
        link(b, 2);
        for (Machine* m : all) {
            Inside in(*m);
            MultiStartGame(false);
        }
    }
    void TearDown() override
    {
        for (Machine* m : {&host, &a, &b}) clear(*m);
        lockstep_command_handlers[0] = saved_;
        platform::reset_clock_for_tests();
    }
    void clear(Machine& m)
    {
        Inside in(m);
        empty_tick_ring();
        for (int k = 0; k < MultiListNum; ++k) MultiList[k] = nullptr;
        MultiListNum = 0;
        MultiServer = nullptr;
        game_running = multiplayer_game = lockstep_active = 0;
        m.owned.clear();
    }
    void link(Machine& client, int client_id)
    {
        auto host_end = std::make_unique<MemorySocket>();
        auto client_end = std::make_unique<MemorySocket>();
        connect_memory_sockets(*host_end, *client_end);
        host.owned.push_back(std::make_unique<MultiPlayer>(std::move(host_end)));
        host.owned.back()->my_id = static_cast<int16_t>(client_id);
        host.list[host.list_num] = host.owned.back().get();
        host.list[host.list_num]->list_index = static_cast<int16_t>(host.list_num);
        host.list_num++;
        client.owned.push_back(std::make_unique<MultiPlayer>(std::move(client_end)));
        client.owned.back()->my_id = static_cast<int16_t>(client_id);
        client.server_conn = client.owned.back().get();
        // A connection opens with the hello and the lobby; these tests start past them, in
        // the game framing (a machine linked after the start as well).
        host.owned.back()->flush_receive_at_game_start();
        client.owned.back()->flush_receive_at_game_start();
    }
    // One pass of a machine's main loop: its socket poll, then one lockstep step. Each
    // machine queues a command before the step: type 20 + its empire, value = its tick.
    void pass(Machine& m, bool queue = true)
    {
        Inside in(m);
        for (auto& c : m.owned) memory_socket(c.get())->deliver();
        if (queue && game_running) {
            int32_t v = Multi_ido * 10 + EN;
            Multi_Send(20 + EN, EN, {cmd_field(v)});
        }
        run_lockstep_step();
    }
    void round() { round({&host, &a, &b}); }
    void round(std::initializer_list<Machine*> who)
    {
        for (Machine* m : who) pass(*m);
    }
    // The commands that ran at each tick, as a map for comparison.
    static std::map<int, std::vector<Taken>> by_tick(const Machine& m, int below)
    {
        std::map<int, std::vector<Taken>> out;
        for (const Taken& t : m.seen)
            if (t.tick < below) out[t.tick].push_back(t);
        return out;
    }
    // The machines ran the same commands at every tick that all of them ran.
    void expect_in_step(std::initializer_list<Machine*> who)
    {
        int below = host.multi_ido;
        for (Machine* m : who) below = std::min(below, m->multi_ido);
        auto want = by_tick(host, below);
        for (Machine* m : who) EXPECT_EQ(by_tick(*m, below), want) << "machine of empire " << m->en;
    }
    std::vector<uint8_t> tick_chunk(int16_t type, int16_t sender, int32_t tick, const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> body(4);
        std::memcpy(body.data(), &tick, 4);
        body.insert(body.end(), data.begin(), data.end());
        return build_game_chunk(type, static_cast<int16_t>(body.size()), sender, body.data(),
                                static_cast<int>(body.size()));
    }
};

} // namespace

TEST_F(Exchange, EveryMachineRunsTheSameCommandsInTheSameOrder)
{
    for (int i = 0; i < 30; ++i) round();
    EXPECT_GE(a.multi_ido, 30);
    auto host_ticks = by_tick(host, 30);
    ASSERT_FALSE(host_ticks.empty());
    EXPECT_EQ(host_ticks.begin()->first, 14) << "ticks 10 to 13 pass empty";
    for (const auto& [tick, list] : host_ticks) {
        ASSERT_EQ(list.size(), 3u) << tick;
        EXPECT_EQ(list[0].empire, 3) << "highest empire first";
        EXPECT_EQ(list[1].empire, 2);
        EXPECT_EQ(list[2].empire, 1);
        for (const Taken& t : list) EXPECT_EQ(t.value, (tick - NETWORK_SEND_AHEAD) * 10 + t.empire);
    }
    expect_in_step({&a, &b});
}

TEST_F(Exchange, OneEmpiresCommandsKeepTheirSendOrder)
{
    for (int i = 0; i < 4; ++i) round();
    {
        Inside in(a);
        for (int32_t v : {7, 5, 9}) Multi_Send(CMD_RESEARCH_START, EN, {cmd_field(v)});
    }
    for (int i = 0; i < 10; ++i) round();
    std::vector<int> order;
    for (const Taken& t : b.seen)
        if (t.type == CMD_RESEARCH_START) order.push_back(t.value);
    EXPECT_EQ(order, (std::vector<int>{7, 5, 9}));
    expect_in_step({&a, &b});
}

TEST_F(Exchange, StarvedClientWaitsAndResumes)
{
    for (int i = 0; i < 20; ++i) round();
    // The host stops: the clients run out of data and wait.
    for (int i = 0; i < 8; ++i) round({&a, &b});
    int held = a.multi_ido;
    EXPECT_TRUE(a.wait);
    round({&a, &b});
    EXPECT_EQ(a.multi_ido, held) << "a waiting step runs no tick";
    for (int i = 0; i < 20; ++i) round();
    EXPECT_FALSE(a.wait);
    EXPECT_GT(a.multi_ido, held + 10);
    expect_in_step({&a, &b});
}

// A machine that waits for its host logs the wait at its first pass and then once a second,
// however many passes its frames make meanwhile.
TEST_F(Exchange, AWaitingMachineLogsItsWaitNowAndThen)
{
    for (int i = 0; i < 20; ++i) round();
    for (int i = 0; i < 8; ++i) round({&a, &b}); // the host stops: they wait
    auto lines_with = [&](const std::string& text) {
        const std::string log = log_.file("multilog.!");
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    const size_t before = lines_with("Data not arrived at");
    for (int i = 0; i < 3000; ++i) {
        round({&a});
        platform::sleep_ms(1);
    }
    const size_t lines = lines_with("Data not arrived at") - before;
    EXPECT_GE(lines, 2u) << "the wait left no trace";
    EXPECT_LE(lines, 6u) << "a line for many of the 3000 passes of a 3 s wait";
}

TEST_F(Exchange, LostClientIsDroppedAfterASecond)
{
    for (int i = 0; i < 20; ++i) round();
    memory_socket(b.server_conn)->Close(); // b's machine is gone
    int drop_tick = 0;
    for (int i = 0; i < 40 && drop_tick == 0; ++i) {
        round({&host, &a});
        platform::sleep_ms(100);
        Inside in(host);
        if (datarecv_lasts[3] == Multi_ido + 6) drop_tick = Multi_ido; // filled up to Multi_ido + 6
    }
    ASSERT_NE(drop_tick, 0) << "the host drops the lost player";
    for (int i = 0; i < 10; ++i) round({&host, &a});
    bool left = false;
    for (const Taken& t : host.seen)
        if (t.type == 1028 && t.empire == 1 && t.value == 3) left = true;
    EXPECT_TRUE(left) << "command 1028 names the empire that left";
    EXPECT_TRUE(log_.contains("multilog.!", "Player 3 (Bela): my_id not found, Kliens=2, dropping"));
    expect_in_step({&a});
}

struct ForgedCase {
    const char* why;
    int16_t type;
    int16_t sender;
    std::vector<uint8_t> data;
    const char* logged;
};

class ForgedChunk : public Exchange, public ::testing::WithParamInterface<ForgedCase> {};

TEST_P(ForgedChunk, IsDroppedOnTheHostAndTheHonestStayInStep)
{
    const ForgedCase& c = GetParam();
    for (int i = 0; i < 16; ++i) round();
    int tick;
    {
        Inside in(b);
        tick = Multi_ido + 6;
    }
    auto chunk = tick_chunk(c.type, c.sender, tick, c.data);
    {
        Inside in(b);
        MultiServer->socket->SendData(static_cast<int>(chunk.size()), chunk.data());
    }
    pass(host, false);
    EXPECT_TRUE(log_.contains("multilog.!", c.logged));
    EXPECT_TRUE(log_.contains("multilog.!", "MultiKickClient(who=2, reason=10)"));
    for (int i = 0; i < 40; ++i) {
        round({&host, &a});
        platform::sleep_ms(100);
    }
    for (const Taken& t : host.seen) EXPECT_NE(t.value, 666) << "a forged command ran";
    expect_in_step({&a});
    EXPECT_GT(a.multi_ido, tick + 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForgedChunk,
                         ::testing::Values(ForgedCase{"sender of another empire", CHUNK_TICK_DATA, 2,
                                                      encode(20, 2, {int_field(666)}), "in the name of another empire"},
                                           ForgedCase{"field length past the data",
                                                      CHUNK_TICK_DATA,
                                                      3,
                                                      {20, 0, 3, 0, 90, 0, 1, 0, 0},
                                                      "has a field past the data"},
                                           ForgedCase{"command for another empire", CHUNK_TICK_DATA, 3,
                                                      encode(20, 1, {int_field(666)}), "Forged command"},
                                           ForgedCase{"complete tick from a client", CHUNK_FULL_TICK_DATA, 3,
                                                      encode(20, 1, {int_field(666)}),
                                                      "complete tick sent to the host"}));

TEST_F(Exchange, UnknownTickIsDroppedWithoutHarm)
{
    for (int i = 0; i < 16; ++i) round();
    auto chunk = tick_chunk(CHUNK_TICK_DATA, 3, 5000, encode(23, 3, {int_field(666)}));
    {
        Inside in(b);
        MultiServer->socket->SendData(static_cast<int>(chunk.size()), chunk.data());
    }
    for (int i = 0; i < 20; ++i) round();
    EXPECT_TRUE(log_.contains("multilog.!", "Tick data for unknown tick 5000"));
    for (const Taken& t : host.seen) EXPECT_NE(t.value, 666);
    expect_in_step({&a, &b});
}

TEST_F(Exchange, ClientDropsAMalformedChunkFromItsHost)
{
    for (int i = 0; i < 16; ++i) round();
    int tick;
    {
        Inside in(a);
        tick = Multi_ido + 2;
    }
    auto chunk = tick_chunk(CHUNK_TICK_DATA, 1, tick, {21, 0, 1, 0, 0x40, 0x1f, 0, 0});
    memory_socket(host.list[0])->SendData(static_cast<int>(chunk.size()), chunk.data());
    pass(a, false);
    EXPECT_TRUE(log_.contains("multilog.!", "has a field past the data"));
    EXPECT_TRUE(a.disc_received);
    EXPECT_EQ(a.disc_reason, 11);
    // The host loses a and drops it; the host and b go on together.
    for (int i = 0; i < 40; ++i) {
        round({&host, &b});
        platform::sleep_ms(100);
    }
    expect_in_step({&b});
    EXPECT_GT(b.multi_ido, tick + 10);
}

TEST_F(Exchange, HostNoticesReachTheClients)
{
    for (int i = 0; i < 16; ++i) round();
    // b is silent: the host waits for it and tells a who is awaited.
    for (int i = 0; i < 8; ++i) round({&host, &a});
    for (int i = 0; i < 2; ++i) round({&host, &a});
    EXPECT_TRUE(host.wait);
    EXPECT_EQ(host.wstring, "Bela");
    EXPECT_EQ(a.wstring, "Bela");
    EXPECT_EQ(a.wvector[3], 1);
    EXPECT_EQ(a.wvector[2], 0);
    EXPECT_TRUE(a.wvalid);
}

// A player whose line breaks while the host waits for it and another is no longer awaited: the
// host's next step waits for the other alone (its wait screen and the players' name it).
TEST_F(Exchange, APlayerTakenOutDuringAWaitIsAwaitedNoMore)
{
    for (int i = 0; i < 16; ++i) round();
    for (int i = 0; i < 10; ++i) round({&host}); // both players silent
    ASSERT_TRUE(host.wait);
    ASSERT_EQ(host.wstring, "Anna, Bela");
    {
        Inside in(host);
        player_connection_lost(2);
    }
    pass(host, false);
    EXPECT_TRUE(host.wait);
    EXPECT_EQ(host.wstring, "Anna");
    EXPECT_EQ(host.wvector[2], 1);
    EXPECT_EQ(host.wvector[3], 0);
}

TEST(ClientClock, PacesByTheHostsLead)
{
    struct Case {
        int lead, shift;
    } cases[] = {{0, 20}, {-3, 20}, {1, 0}, {2, -20}, {7, -20}};
    for (const Case& c : cases) EXPECT_EQ(client_clock_pace_ms(c.lead), c.shift) << c.lead;
}

TEST_F(Exchange, ClientDropsTickDataForAnUnknownTick)
{
    for (int i = 0; i < 16; ++i) round();
    auto chunk = tick_chunk(CHUNK_TICK_DATA, 1, -7, encode(21, 1, {int_field(666)}));
    memory_socket(host.list[0])->SendData(static_cast<int>(chunk.size()), chunk.data());
    for (int i = 0; i < 20; ++i) round();
    EXPECT_TRUE(log_.contains("multilog.!", "Tick data for unknown tick -7"));
    EXPECT_FALSE(a.disc_received);
    for (const Taken& t : a.seen) EXPECT_NE(t.value, 666);
    expect_in_step({&a, &b});
    EXPECT_GT(a.multi_ido, 40);
}

TEST_F(Exchange, DroppedJoinHoldsTheLockThenTellsEveryClient)
{
    for (int i = 0; i < 16; ++i) round();
    int lock;
    {
        Inside in(host);
        lock = Multi_ido + 10;
        MultiPlayer_JoinLock = lock;
        MultiPlayer_ClientJoinNo = 0; // the joining player has gone already
        MultiPlayer_JoinLockUnlocked = 0;
    }
    a.join_ki = 5;
    b.join_ki = 5;
    for (int i = 0; i < 30; ++i) round();
    EXPECT_EQ(host.multi_ido, lock + 1) << "the host holds the tick after the lock";
    EXPECT_LE(a.multi_ido, lock + 1);
    EXPECT_TRUE(log_.contains("multilog.!", "MultiPlayer_JoinLockUnlocked not set, returning"));
    host.join_unlocked = 1;
    for (int i = 0; i < 30; ++i) round();
    EXPECT_EQ(a.join_ki, 0) << "chunk 32 with player 0 clears the joining player";
    EXPECT_EQ(b.join_ki, 0);
    EXPECT_EQ(host.join_lock, 0);
    EXPECT_GT(a.multi_ido, lock + 10);
    expect_in_step({&a, &b});
}

namespace {

// The star map handler sets the join target; the recorder takes the rest.
void join_target_then_record()
{
    dispatch_commands(CMD_JOIN_TARGET, CMD_JOIN_TARGET);
    record_all_commands();
}

} // namespace

// A fourth player joins the running game: the host locks the step ten ticks ahead and tells
// every machine the joining tick, holds at the lock until the join is allowed, then lets the
// new machine in. From the joining tick on, every machine counts the player as human and
// all four run the same commands, the newcomer's included. A late client has not yet sent
// its packets of the ticks after the lock when the join is let in, and sends them only after
// the newcomer's first.
class Join : public Exchange, public ::testing::WithParamInterface<bool> {};

TEST_P(Join, APlayerJoinsTheRunningGame)
{
    const bool late_client = GetParam();
    Machine d;
    d.en = 4;
    for (Machine* m : {&host, &a, &b, &d}) {
        m->players = 4;
        m->ki[4] = 2;
        m->kliens[4] = 3;
        std::snprintf(m->names[4], 11, "Dora");
        m->ki[1] = m->ki[2] = m->ki[3] = 1;
        m->kliens[1] = 0, m->kliens[2] = 1, m->kliens[3] = 2;
    }
    d.ki[4] = 1;
    link(d, 3);
    lockstep_command_handlers[0] = join_target_then_record;
    for (int i = 0; i < 16; ++i) round();

    int lock;
    {
        Inside in(host); // what the host's lobby does when the new machine connects
        lock = Multi_ido + 10;
        MultiPlayer_ClientJoinNo = 4;
        MultiPlayer_JoinLockUnlocked = 0;
        MultiPlayer_JoinLock = lock;
        int32_t player = 4, tick = lock + 1;
        Multi_Send(CMD_JOIN_TARGET, EN, {cmd_field(player), cmd_field(tick)});
    }
    for (int i = 0; i < 30; ++i) {
        if (late_client && b.multi_ido >= lock)
            round({&host, &a});
        else
            round();
    }
    EXPECT_EQ(host.multi_ido, lock + 1) << "the host holds at the tick after the lock";
    for (Machine* m : {&host, &a, &b}) {
        EXPECT_EQ(m->join_ki, 4) << "machine of empire " << m->en;
        EXPECT_EQ(m->join_ido, lock + 1) << "machine of empire " << m->en;
        EXPECT_EQ(m->machines, 3);
    }

    host.join_unlocked = 1; // the host player lets the newcomer in
    pass(host, false);
    EXPECT_EQ(host.join_lock, 0);
    {
        // The newcomer loads the state it was sent and plays from the joining tick.
        Inside in(d);
        Multi_ido = lock + 1;
        MultiStartGame(true);
    }
    // The late client stays out three rounds more, so the newcomer's first packets reach the
    // host before the late client's of the ticks between the join and them.
    for (int i = 0; i < 60; ++i) {
        if (late_client && i < 3)
            round({&host, &a, &d});
        else
            round({&host, &a, &b, &d});
    }

    int joined = lock + 1;
    for (Machine* m : {&host, &a, &b, &d}) {
        SCOPED_TRACE(m->en);
        EXPECT_EQ(m->ki[4], 1);
        EXPECT_EQ(m->machines, 4) << "the joining player counts as a machine";
        EXPECT_EQ(m->join_ki, 0);
        EXPECT_EQ(m->join_ido, -1);
        EXPECT_GT(m->multi_ido, joined + 30);
    }
    int below = std::min({host.multi_ido, a.multi_ido, b.multi_ido, d.multi_ido});
    auto want = by_tick(host, below);
    bool newcomer_ran = false;
    for (const auto& [tick, list] : want)
        for (const Taken& t : list)
            if (t.empire == 4) newcomer_ran = true;
    EXPECT_TRUE(newcomer_ran) << "the newcomer's commands run";
    expect_in_step({&a, &b});
    auto from_join = [&](const Machine& m) {
        auto all = by_tick(m, below);
        all.erase(all.begin(), all.lower_bound(joined));
        return all;
    };
    EXPECT_EQ(from_join(d), from_join(host));
    clear(d);
}

INSTANTIATE_TEST_SUITE_P(Clients, Join, ::testing::Values(false, true));
