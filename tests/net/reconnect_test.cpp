// The new host's side of a change of host: which connections its 5201 listener takes, and
// which client ids it takes from the reconnecting machines' hellos.
#include "lobby_fixture.h"
#include "net/waitscreen.h"
#include "base/routines.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Empire 2 (this machine) becomes the host after empire 1's machine was lost; empires 3 and 4
// are the humans expected back (ids 2 and 3), empire 5 a computer player.
class NewHost : public Lobby {
protected:
    void SetUp() override
    {
        Lobby::SetUp();
        multiplayer_game = 1;
        game_running = 1;
        SuperVisor = 0;
        SuperVisorLesz = 1;
        Reconnecting = 1;
        EN = 2;
        ServerBirodalom = 2;
        ProgramPlayers = 5;
        const int16_t ids[] = {0, -2, 0, 2, 3, 4};
        const uint8_t ki[] = {2, 1, 1, 1, 1, 2};
        for (int e = 1; e <= 5; ++e) {
            PlayerKi[e] = ki[e];
            PlayerHanyasKliens[e] = ids[e];
            std::snprintf(player_addresses[e], sizeof player_addresses[e], "10.77.0.%d", e);
            put_reconnect_key(player_addresses[e], reconnect_key_of(secret_of(e)));
        }
        ProgramMachines = 3;
        my_id_eat_count = 1;
        reconnect_done = 0;
        disconnect_received = 0;
    }
    void TearDown() override
    {
        Reconnecting = 0;
        SuperVisorLesz = 0;
        game_running = 0;
        new_data.osszhossz = 0; // command 1028 of a player taken out
        new_data.data.clear();
        Lobby::TearDown();
    }
    // A connection as the 5201 listener takes it: no id yet, the id to come from the hello.
    Link& reconnecting()
    {
        Link& l = make_link();
        l.connection->my_id = -1;
        l.connection->eat_my_id = 1;
        l.connection->can_send_newgame = 0;
        add_host_connection(l.connection.get());
        return l;
    }
    // The secret the old host gave empire e's machine.
    static ReconnectSecret secret_of(int e)
    {
        ReconnectSecret s;
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(e * 31 + i);
        return s;
    }
    // The connection names `id` and answers the new host's challenge (when one came) with the
    // secret of empire `secret_empire`'s player (-1: the player who has that id; 0: nobody's).
    void reconnect_as(Link& l, int id, int secret_empire = -1, const char* version = PROGRAM_VERSION)
    {
        feed(l, reconnect_hello(version, id));
        ReconnectChallenge challenge;
        if (!l.connection->has_socket() || !challenge_in(l.sent(), challenge)) return;
        const int e = secret_empire >= 0 ? secret_empire : empire_of_client(id);
        feed(l, answer_chunk(answer_reconnect_challenge(secret_of(e), challenge, EN, id)));
    }
};

TEST_F(NewHost, TakesReconnectsOnlyFromWhereAPlayerOfTheGameIs)
{
    const struct {
        const char* address;
        bool taken;
        const char* why;
    } cases[] = {
        {"10.77.0.3", true, "a human player's machine"},
        {"10.77.0.4", true, "another human player's machine"},
        {"10.77.0.5", false, "a computer player's slot"},
        {"10.77.0.1", false, "the lost host"},
        {"10.77.0.2", false, "this machine's own slot"},
        {"10.77.0.30", false, "an address that only starts like a player's"},
        {"", false, "no address"},
        {"10.77.0.9", false, "nobody's"},
    };
    for (const auto& c : cases) EXPECT_EQ(is_reconnect_address(c.address), c.taken) << c.why;
}

// A player who reconnects first naming another player's id (read from the lobby settings)
// does not take that player's empire; the real one comes back.
TEST_F(NewHost, TakesAPlayersIdOnlyFromThatPlayersAddress)
{
    Link& thief = reconnecting();
    thief.connection->peer_address = "10.77.0.4"; // empire 4, id 3
    reconnect_as(thief, 2);
    EXPECT_FALSE(thief.connection->has_socket()) << "took empire 3's id";
    Link& owner = reconnecting();
    owner.connection->peer_address = "10.77.0.3";
    reconnect_as(owner, 2);
    EXPECT_TRUE(owner.connection->has_socket()) << "the real player was refused";
    EXPECT_EQ(owner.connection->my_id, 2);
    EXPECT_EQ(my_id_eat_count, 2);
}

// A secret's key stands in the address field after the address, the same for the same
// secret on every machine, another for every other secret, and holds nothing of the secret.
TEST(ReconnectSecret, TheKeyTravelsInTheAddressFieldAndTellsNothingOfTheSecret)
{
    ReconnectSecret s = new_reconnect_secret(), t = new_reconnect_secret();
    EXPECT_NE(s, t) << "two secrets alike";
    const ReconnectKey key = reconnect_key_of(s);
    EXPECT_EQ(key, reconnect_key_of(s)) << "a secret's key changed";
    EXPECT_NE(key, reconnect_key_of(t));
    char field[50] = "10.0.0.7";
    put_reconnect_key(field, key);
    EXPECT_STREQ(field, "10.0.0.7");
    EXPECT_EQ(field[49], 0) << "the field's last byte";
    EXPECT_TRUE(reconnect_secret_matches(field, s));
    EXPECT_FALSE(reconnect_secret_matches(field, t));
    for (size_t at = 0; at + 4 <= s.size(); ++at)
        EXPECT_EQ(std::search(std::begin(field), std::end(field), s.begin() + at, s.begin() + at + 4), std::end(field))
            << "the field holds bytes " << at << " of the secret";
}

// Two players behind one address: a reconnect names an id and proves it with an answer from
// the secret that player's host gave it, to this new host's challenge. The other player (who
// knows the lobby's ids and keys), or a would-be host that once collected that player's
// answers, cannot.
TEST_F(NewHost, TakesAnIdFromASharedAddressOnlyWithThatPlayersAnswerToItsChallenge)
{
    ReconnectSecret one_bit_off = secret_of(3);
    one_bit_off[5] ^= 0x10;
    ReconnectChallenge other_challenge;
    other_challenge.fill(0x5a);
    auto bytes = [](const auto& a) {
        ReconnectAnswer out{};
        std::copy(a.begin(), a.begin() + std::min(a.size(), out.size()), out.begin());
        return out;
    };
    const struct {
        const char* what;
        std::function<ReconnectAnswer(const ReconnectChallenge&)> answer;
    } cases[] = {
        {"the other player's secret's answer",
         [&](const ReconnectChallenge& c) { return answer_reconnect_challenge(secret_of(4), c, 2, 2); }},
        {"a made-up secret's", [&](const ReconnectChallenge& c) { return answer_reconnect_challenge(secret_of(0), c, 2, 2); }},
        {"a secret one bit off", [&](const ReconnectChallenge& c) { return answer_reconnect_challenge(one_bit_off, c, 2, 2); }},
        {"the player's answer to another challenge",
         [&](const ReconnectChallenge&) { return answer_reconnect_challenge(secret_of(3), other_challenge, 2, 2); }},
        {"the player's answer to this challenge for another new host",
         [&](const ReconnectChallenge& c) { return answer_reconnect_challenge(secret_of(3), c, 4, 2); }},
        {"the player's answer under another id",
         [&](const ReconnectChallenge& c) { return answer_reconnect_challenge(secret_of(3), c, 2, 3); }},
        {"the player's key", [&](const ReconnectChallenge&) { return bytes(reconnect_key_of(secret_of(3))); }},
        {"the player's secret itself", [&](const ReconnectChallenge&) { return bytes(secret_of(3)); }},
    };
    for (const auto& c : cases) {
        SetUp();
        for (int e : {3, 4}) {
            std::snprintf(player_addresses[e], RECONNECT_KEY_OFFSET, "10.0.0.77");
            put_reconnect_key(player_addresses[e], reconnect_key_of(secret_of(e)));
        }
        Link& thief = reconnecting();
        thief.connection->peer_address = "10.0.0.77";
        feed(thief, reconnect_hello(PROGRAM_VERSION, 2));
        ReconnectChallenge challenge;
        ASSERT_TRUE(challenge_in(thief.sent(), challenge)) << c.what << ": no challenge";
        EXPECT_EQ(thief.connection->my_id, -1) << c.what << ": the id was taken before the answer";
        feed(thief, answer_chunk(c.answer(challenge)));
        EXPECT_FALSE(thief.connection->has_socket()) << c.what << ": took empire 3's id";
        EXPECT_EQ(my_id_eat_count, 1) << c.what;
        Link& owner = reconnecting();
        owner.connection->peer_address = "10.0.0.77";
        reconnect_as(owner, 2);
        EXPECT_TRUE(owner.connection->has_socket()) << c.what << ": the real player was refused";
        EXPECT_EQ(owner.connection->my_id, 2) << c.what;
        EXPECT_EQ(my_id_eat_count, 2) << c.what;
        TearDown();
    }
}

TEST_F(NewHost, TakesEachPlayersIdOnceAndClosesOnlyTheConnectionThatNamesAnother)
{
    const struct {
        const char* what;
        std::vector<int> ids; // one hello per connection; -100 a hello of another version
        std::vector<bool> open;
        int eaten;
        bool done;
    } cases[] = {
        {"both players come back", {2, 3}, {true, true}, 3, true},
        {"an id no player has", {7, 2}, {false, true}, 2, false},
        {"the new host's own id", {0, 3}, {false, true}, 2, false},
        {"an id another connection named", {2, 2}, {true, false}, 2, false},
        {"another version", {-100, 3}, {false, true}, 2, false},
        {"a negative id", {-2, 2}, {false, true}, 2, false},
        {"a computer player's id", {4, 2}, {false, true}, 2, false},
    };
    for (const auto& c : cases) {
        SetUp();
        std::vector<Link*> conns;
        for (size_t k = 0; k < c.ids.size(); ++k) {
            conns.push_back(&reconnecting());
            // Each comes from the machine of the player whose id it names.
            const int e = c.ids[k] >= 1 ? empire_of_client(c.ids[k]) : 0;
            conns.back()->connection->peer_address = "10.77.0." + std::to_string(e);
        }
        for (size_t k = 0; k < c.ids.size(); ++k)
            if (c.ids[k] == -100)
                reconnect_as(*conns[k], 2, -1, "ZR2v1.3");
            else
                reconnect_as(*conns[k], c.ids[k]);
        for (size_t k = 0; k < c.ids.size(); ++k) {
            EXPECT_EQ(conns[k]->connection->has_socket(), c.open[k]) << c.what << ", connection " << k;
            if (c.open[k]) {
                EXPECT_EQ(conns[k]->connection->my_id, c.ids[k]) << c.what;
            }
        }
        EXPECT_EQ(my_id_eat_count, c.eaten) << c.what;
        EXPECT_EQ(reconnect_done != 0, c.done) << c.what;
        // A bad peer never ends this machine's own session.
        EXPECT_EQ(disconnect_received, 0) << c.what;
        TearDown();
    }
}

// A command with no fields as the tick data holds it.
std::vector<uint8_t> bare_command(int16_t type, int16_t empire)
{
    std::vector<uint8_t> c(6, 0);
    std::memcpy(c.data(), &type, 2);
    std::memcpy(c.data() + 2, &empire, 2);
    return c;
}

std::vector<uint8_t> game_chunk(int16_t type, int16_t from, int32_t tick, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> w(6 + 4 + data.size());
    int16_t length = static_cast<int16_t>(4 + data.size());
    std::memcpy(w.data(), &type, 2);
    std::memcpy(w.data() + 2, &length, 2);
    std::memcpy(w.data() + 4, &from, 2);
    std::memcpy(w.data() + 6, &tick, 4);
    std::copy(data.begin(), data.end(), w.begin() + 10);
    return w;
}

// The commands (all without fields) of tick data as "type/empire", in their order.
std::vector<std::string> commands_in(const uint8_t* data, int length)
{
    std::vector<std::string> out;
    for (int pos = 0; pos + 6 <= length; pos += 6) {
        int16_t type, e;
        std::memcpy(&type, data + pos, 2);
        std::memcpy(&e, data + pos + 2, 2);
        out.push_back(std::to_string(type) + "/" + std::to_string(e));
    }
    return out;
}
std::vector<std::string> commands_in(const TickRecord* r)
{
    return r ? commands_in(r->data.data(), r->data_mut()) : std::vector<std::string>{};
}
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
std::vector<uint8_t> commands(std::initializer_list<std::pair<int16_t, int16_t>> list)
{
    std::vector<uint8_t> out;
    for (auto [type, e] : list) {
        std::vector<uint8_t> c = bare_command(type, e);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// A machine coming back resends its last ticks, complete ones whole. The new host cannot
// check what such a tick holds for the other empires, so a hostile client could slip commands
// of any empire into it: the new host keeps what it holds complete and takes the sender's own
// commands into a tick it lacks. The lost host (empire 1) may have sent that tick whole to the
// sender and not to this machine: the sender then ran the lost host's commands, and so must
// this machine. They are taken where the lost host could have completed the tick (it had this
// machine's packet of it), once; the rest is dropped.
TEST_F(NewHost, TakesTheSendersOwnAndTheLostHostsCommandsFromACompleteTickItResends)
{
    const int tick = 300;
    const struct {
        const char* what;
        bool held_complete;
        bool change_over; // the wait ended (the lost host's empty packets given) before the copy came
        int last_sent;    // this machine's last sent tick
        bool host_order;  // empire 3's copy holds an order of the lost host
        bool second_copy; // empire 4 resends the tick after empire 3
        std::vector<std::string> expected;
    } cases[] = {
        {"a tick this machine lacks", false, false, tick, true, false, {"40/2", "41/1", "41/3"}},
        {"a tick this machine has complete from the old host",
         true,
         false,
         tick,
         true,
         false,
         {"40/1", "40/2", "40/4"}},
        {"a copy that comes after the change of host ended", false, true, tick, true, false, {"40/2", "41/1", "41/3"}},
        {"a tick the lost host could not complete", false, false, tick - 1, true, false, {"41/3"}},
        {"a second machine's copy", false, false, tick, true, true, {"40/2", "41/1", "41/3", "42/4"}},
        {"a second copy after the change of host", false, true, tick, true, true, {"40/2", "41/1", "41/3", "42/4"}},
        {"a second copy after one without the lost host's commands",
         false,
         false,
         tick,
         false,
         true,
         {"40/2", "41/3", "42/4"}},
        {"the same after the change of host", false, true, tick, false, true, {"40/2", "41/3", "42/4"}},
    };
    for (const auto& c : cases) {
        SetUp();
        empty_tick_ring();
        Multi_ido = tick - 2;
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) datarecv_lasts[e] = tick - 3;
        datarecv_lasts[EN] = c.last_sent;
        TickRecord* mine = GetFullDataByIdo(tick);
        if (c.held_complete) {
            mine->data = commands({{40, 1}, {40, 2}, {40, 4}});
            mine->ready = 1;
        } else if (c.last_sent >= tick) {
            mine->data = commands({{40, 2}});
        }
        prepare_host_takeover(false, 1);
        Link& l = reconnecting();
        reconnect_as(l, 2);
        ASSERT_EQ(l.connection->my_id, 2) << c.what;
        Link& l4 = reconnecting();
        reconnect_as(l4, 3);
        if (c.change_over) {
            Reconnecting = 0;
            SuperVisorLesz = 0;
            SuperVisor = 1;
            drop_player(1);
        }
        // Empire 3's copy: the old host's command, its own, and forged ones of empire 4 and of this machine.
        feed(l, game_chunk(CHUNK_FULL_TICK_DATA, 3, tick,
                           c.host_order ? commands({{41, 1}, {41, 3}, {41, 4}, {41, 2}})
                                        : commands({{41, 3}, {41, 4}, {41, 2}})));
        // Empire 4's copy names other commands of the lost host: the first copy stands.
        if (c.second_copy) feed(l4, game_chunk(CHUNK_FULL_TICK_DATA, 4, tick, commands({{42, 1}, {42, 4}})));
        EXPECT_TRUE(l.connection->has_socket()) << c.what;
        EXPECT_EQ(sorted(commands_in(GetFullDataByIdo(tick))), c.expected) << c.what;
        empty_tick_ring();
        TearDown();
    }
}

// The game chunks in a stream a machine sent: {type, tick, data}.
struct SentChunk {
    int16_t type;
    int32_t tick;
    std::vector<uint8_t> data;
};
std::vector<SentChunk> chunks_sent(const std::vector<uint8_t>& stream)
{
    std::vector<SentChunk> out;
    for (size_t p = 0; p + 10 <= stream.size();) {
        int16_t type, length;
        int32_t tick;
        std::memcpy(&type, &stream[p], 2);
        std::memcpy(&length, &stream[p + 2], 2);
        std::memcpy(&tick, &stream[p + 6], 4);
        if (length < 4 || p + 6 + static_cast<size_t>(length) > stream.size()) break;
        out.push_back({type, tick,
                       std::vector<uint8_t>(stream.begin() + static_cast<long>(p) + 10,
                                            stream.begin() + static_cast<long>(p) + 6 + length)});
        p += 6 + static_cast<size_t>(length);
    }
    return out;
}

// The host (empire 1) gives an order and is lost. It had sent that tick whole to empire 3's
// machine (all it lacked was that machine's own packet) but not yet to this one (empire 2, the
// new host) nor to empire 4's. Empire 3 ran the order; this machine and empire 4 must run it too.
TEST_F(NewHost, EveryMachineRunsTheLostHostsLastOrder)
{
    const int here = 300;
    empty_tick_ring();
    Multi_ido = here;
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) datarecv_lasts[e] = here - 10;
    datarecv_lasts[0] = here - 1;
    datarecv_lasts[EN] = here + 4;
    for (int t = here - 5; t <= here + 4; ++t) {
        TickRecord* r = GetFullDataByIdo(t);
        r->data = t < here ? commands({{40, 1}, {40, 2}, {40, 3}, {40, 4}}) : commands({{40, 2}});
        r->ready = t < here;
    }
    prepare_host_takeover(false, 1);
    Link& third = reconnecting();
    Link& fourth = reconnecting();
    reconnect_as(third, 2);
    reconnect_as(fourth, 3);
    // What each resends: the ticks it ran whole, its own part of the others.
    const std::vector<uint8_t> ran = commands({{40, 1}, {92, 1}, {40, 2}, {40, 3}, {40, 4}});
    for (int t = here - 5; t <= here + 4; ++t) {
        if (t < here) {
            std::vector<uint8_t> whole = commands({{40, 1}, {40, 2}, {40, 3}, {40, 4}});
            feed(third, game_chunk(CHUNK_FULL_TICK_DATA, 3, t, whole));
            feed(fourth, game_chunk(CHUNK_FULL_TICK_DATA, 4, t, whole));
            continue;
        }
        feed(third, t == here ? game_chunk(CHUNK_FULL_TICK_DATA, 3, t, ran)
                              : game_chunk(CHUNK_TICK_DATA, 3, t, commands({{40, 3}})));
        feed(fourth, game_chunk(CHUNK_TICK_DATA, 4, t, commands({{40, 4}})));
    }
    // The wait ends: the lost host is taken out and this machine hosts.
    Reconnecting = 0;
    SuperVisorLesz = 0;
    SuperVisor = 1;
    drop_player(1);
    HandleSendFullData();

    const std::vector<std::string> order_run = sorted(commands_in(ran.data(), static_cast<int>(ran.size())));
    TickRecord* mine = GetFullDataByIdo(here);
    ASSERT_TRUE(mine->ready);
    EXPECT_EQ(sorted(commands_in(mine)), order_run) << "this machine";
    std::vector<std::string> at_fourth = {"40/4"};
    for (const SentChunk& s : chunks_sent(fourth.sent()))
        if (s.tick == here) {
            std::vector<std::string> got = commands_in(s.data.data(), static_cast<int>(s.data.size()));
            at_fourth.insert(at_fourth.end(), got.begin(), got.end());
        }
    EXPECT_EQ(sorted(at_fourth), order_run) << "empire 4's machine";
    empty_tick_ring();
}

// The ticks of the game chunks in a stream a machine sent, in order.
std::vector<int> ticks_sent(const std::vector<uint8_t>& stream)
{
    std::vector<int> out;
    for (size_t p = 0; p + 10 <= stream.size();) {
        int16_t length;
        int32_t tick;
        std::memcpy(&length, &stream[p + 2], 2);
        std::memcpy(&tick, &stream[p + 6], 4);
        if (length < 4) break;
        out.push_back(tick);
        p += 6 + static_cast<size_t>(length);
    }
    return out;
}

// When the host is lost, the others may stand a few ticks apart: the old host had each tick
// whole once every player had sent it, and a player sends a tick four ticks before it runs
// it. So the machine that becomes the host (here at tick 300, having run 299) may be up to
// five ticks ahead of another. The new host must send that one every tick it lacks, or both
// wait for each other until the new host drops it as silent (kick reason 1).
TEST_F(NewHost, SendsAMachineThatStandsUpToFiveTicksBehindEveryTickItLacks)
{
    const int here = 300;
    for (int behind = 0; behind <= 5; ++behind) {
        SetUp();
        PlayerKi[4] = 2; // empire 3 alone comes back
        ProgramMachines = 2;
        empty_tick_ring();
        Multi_ido = here;
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) datarecv_lasts[e] = here - 10;
        datarecv_lasts[0] = here - 1;
        datarecv_lasts[2] = here + 3;
        // As a client this machine holds the ticks it ran whole (the older ones are freed) and
        // its own commands of the ticks it sent ahead.
        for (int t = here - 5; t < here; ++t) {
            TickRecord* r = GetFullDataByIdo(t);
            r->data = bare_command(40, 1);
            r->ready = 1;
        }
        for (int t = here; t <= here + 3; ++t) GetFullDataByIdo(t)->data = bare_command(40, 2);
        prepare_host_takeover(false, 1);

        Link& l = reconnecting();
        reconnect_as(l, 2);
        // The other machine resends what its ring holds: the ticks it ran whole, its own part
        // of those it has not.
        const int there = here - behind;
        for (int t = there - 5; t <= there + 4; ++t) {
            std::vector<uint8_t> own = bare_command(41, 3);
            if (t < there) {
                std::vector<uint8_t> whole = bare_command(40, 1);
                whole.insert(whole.end(), own.begin(), own.end());
                feed(l, game_chunk(CHUNK_FULL_TICK_DATA, 3, t, whole));
            } else {
                feed(l, game_chunk(CHUNK_TICK_DATA, 3, t, own));
            }
        }
        Reconnecting = 0;
        SuperVisorLesz = 0;
        SuperVisor = 1;
        HandleSendFullData();

        ASSERT_TRUE(l.connection->has_socket()) << behind << " ticks behind";
        std::vector<int> sent = ticks_sent(l.sent());
        for (int t = there; t < here; ++t)
            EXPECT_NE(std::find(sent.begin(), sent.end(), t), sent.end())
                << behind << " ticks behind: tick " << t << " never sent";
        empty_tick_ring();
        TearDown();
    }
}

// The other way round: the machine coming back may be up to five ticks ahead of the new host,
// which then needs its part of each of those ticks.
TEST_F(NewHost, AMachineComingBackResendsEveryTickItHoldsOfTheLastFive)
{
    const int here = 300;
    SuperVisorLesz = 0;
    EN = 3;
    empty_tick_ring();
    Multi_ido = here;
    for (int t = here - 5; t <= here + 4; ++t) {
        TickRecord* r = GetFullDataByIdo(t);
        r->data = bare_command(41, 3);
        r->ready = t < here;
    }
    Link& l = make_link();
    MultiServer = l.connection.get();
    MultiSendAllFullData();
    std::vector<int> expected;
    for (int t = here - 5; t <= here + 4; ++t) expected.push_back(t);
    EXPECT_EQ(ticks_sent(l.sent()), expected);
    empty_tick_ring();
}

// The 5201 listener of a machine that becomes the host, over real loopback sockets.
class ReconnectListener : public NewHost {
protected:
    NetSocket listener;
    int peer = -1;

    void SetUp() override
    {
        NewHost::SetUp();
        install_socket_hooks();
        ASSERT_TRUE(listener.create_socket(false));
        ASSERT_TRUE(listener.bind_socket(0));
        ASSERT_TRUE(listener.listen_socket());
    }
    void TearDown() override
    {
        if (peer >= 0) ::close(peer);
        for (int k = 0; k < MultiListNum; ++k)
            if (MultiList[k]) retire_connection(MultiList[k]);
        NewHost::TearDown();
        session_active = 0;
        close_all_connections();
    }
    // Connects from 127.0.0.1 and serves the listener until the peer has `count` bytes or
    // saw the end of its stream.
    std::vector<uint8_t> connect_and_read(size_t count, bool& ended)
    {
        peer = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(listener.local_port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::fcntl(peer, F_SETFL, O_NONBLOCK);
        std::vector<uint8_t> got;
        ended = false;
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got.size() < count && !ended && std::chrono::steady_clock::now() < limit) {
            poll_sockets();
            uint8_t b[64];
            ssize_t n = ::recv(peer, b, sizeof b, 0);
            if (n > 0) got.insert(got.end(), b, b + n);
            if (n == 0) ended = true;
            if (n < 0) ::usleep(200);
        }
        return got;
    }
};

TEST_F(ReconnectListener, AConnectionFromNoPlayersAddressIsClosed)
{
    bool ended = false;
    std::vector<uint8_t> got = connect_and_read(HELLO_SHORT_SIZE, ended);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(MultiListNum, 0);
}

TEST_F(ReconnectListener, APlayersMachineGetsTheGameHelloAndNamesItselfAfter)
{
    std::snprintf(player_addresses[4], sizeof player_addresses[4], "127.0.0.1");
    bool ended = false;
    std::vector<uint8_t> got = connect_and_read(HELLO_SHORT_SIZE, ended);
    ASSERT_EQ(got.size(), static_cast<size_t>(HELLO_SHORT_SIZE));
    EXPECT_EQ(std::memcmp(got.data(), PROGRAM_VERSION, 7), 0);
    EXPECT_EQ(got[7], 1) << "the reconnecting machine goes on in game framing";
    ASSERT_EQ(MultiListNum, 1);
    EXPECT_EQ(MultiList[0]->my_id, -1);
    EXPECT_EQ(MultiList[0]->eat_my_id, 1);
}

// Machine 3 of a game of three loses its host (empire 1); the next host, empire 2, has
// `address` in the lobby's table. The change of host runs as at the frame's clean-up.
void lose_host_with_next_host_at(const char* address)
{
    reset_lobby_session();
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
        PlayerKi[e] = e >= 1 && e <= 3 ? 1 : 2;
        PlayerHanyasKliens[e] = static_cast<int16_t>(e >= 1 && e <= 3 ? e - 1 : -2);
        std::snprintf(player_addresses[e], sizeof player_addresses[e], "127.0.0.%d", e);
    }
    std::snprintf(player_addresses[2], sizeof player_addresses[2], "%s", address);
    ProgramPlayers = 3;
    ProgramMachines = 3;
    EN = 3; // empire 2 becomes the host: this machine reconnects to it
    ServerBirodalom = 1;
    SuperVisor = 0;
    game_running = 1;
    const std::unique_ptr<Link> link = memory_link();
    MultiPlayer& host = *link->connection;
    host.my_id = 2;
    MultiServer = &host;
    host.on_connection_closed();
    close_all_connections(); // the change of host runs here
}

// A client whose host is lost reconnects to the new host by the address the lobby gave that
// player's machine. Only a dotted IPv4 address is tried: a host name would be looked up, and
// only what the connection itself saw says where a machine is. Anything else ends the
// session with reason 9 without a connect attempt.
TEST(ReconnectTarget, OnlyADottedAddressIsTried)
{
    for (const char* address : {"no-such-host.invalid", "", "10.77.0.2x"}) {
        SCOPED_TRACE(std::string("the new host's address: \"") + address + "\"");
        ot2test::TempDir dir; // the network log is read there
        close_log_files();
        const int old_nolog = nolog, old_single = singlelog;
        nolog = 0;
        singlelog = 1;
        lose_host_with_next_host_at(address);
        close_log_files();
        const std::string log = ot2test::read_file(dir.file("multilog.!"));
        EXPECT_NE(log.find("reconnection to "), std::string::npos) << log;
        EXPECT_EQ(log.find("Trying (1) to connect"), std::string::npos) << "a connect was tried";
        EXPECT_NE(log.find("Reconnect target is not an address"), std::string::npos) << log;
        EXPECT_EQ(disconnect_reason, DISCONNECT_RECONNECT_FAILED);
        EXPECT_TRUE(disconnect_received);
        EXPECT_EQ(MultiServer, nullptr);
        EXPECT_EQ(multiplayer_game, 0) << "the session ended";
        nolog = old_nolog;
        singlelog = old_single;
        Reconnecting = 0;
        game_running = 0;
        session_active = 0;
    }
}

// After a change of host that failed, the player joins another game from the menu: the
// connection made for it waits for a host's first hello (the id and the reconnect secret),
// not for the 8 bytes a new host says, and the join goes on in the lobby.
TEST(ReconnectTarget, AJoinAfterAFailedChangeOfHostTakesTheHostsFirstHello)
{
    lose_host_with_next_host_at("no-such-host.invalid");
    ASSERT_EQ(multiplayer_game, 0) << "the change of host did not fail";
    EXPECT_EQ(Reconnecting, 0);
    EXPECT_EQ(SuperVisorLesz, 0);
    disconnect_received = 0;
    disconnect_reason = 0;
    // The menu's join: a connection to the host, whose first hello gives this machine id 4.
    const std::unique_ptr<Link> join = memory_link();
    MultiPlayer& host = *join->connection;
    MultiServer = &host;
    ReconnectSecret secret{};
    secret.fill(7);
    const std::vector<uint8_t> first = hello(PROGRAM_VERSION, 4, true, secret);
    host.receive_stream(static_cast<int>(first.size()), first.data());
    EXPECT_EQ(host.my_id, 4);
    EXPECT_EQ(host.receive_state, RECEIVE_LOBBY_HEADER);
    EXPECT_EQ(own_reconnect_secret, secret);
    EXPECT_EQ(disconnect_received, 0) << "reason " << disconnect_reason;
    MultiServer = nullptr;
    game_running = 0;
    session_active = 0;
}

// A machine whose host is lost has connected to the next candidate's 5201 (empire 2) under
// its old id 3. The candidate is on trial until it has hosted: its hello, its challenge (which
// the machine answers), then its first ticks. Whatever else it says ends that connection
// alone: the machine tries the next candidate, its session goes on and no disconnect is left
// to end it at a later change of host.
TEST(NewHostOnTrial, OnlyAHelloAChallengeAndTicksPassTheTrialAndNothingEndsTheSession)
{
    auto hello = [](const char* version, uint8_t framing) {
        std::vector<uint8_t> b(version, version + 7);
        b.push_back(framing);
        return b;
    };
    ReconnectChallenge challenge;
    challenge.fill(0x3c);
    const std::vector<uint8_t> asks =
        build_game_chunk(CHUNK_RECONNECT_CHALLENGE, RECONNECT_CHALLENGE_SIZE, 2, challenge.data(), RECONNECT_CHALLENGE_SIZE);
    const int32_t tick = 100;
    const std::vector<uint8_t> ticks = build_game_chunk(CHUNK_FULL_TICK_DATA, 4, 2, &tick, 4);
    const std::vector<uint8_t> quit = build_game_chunk(CHUNK_DISCONNECT, 9, 0, nullptr, 0);
    const std::vector<uint8_t> junk = build_game_chunk(77, 0, 0, nullptr, 0);
    auto then = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    enum Stage { ENDED, HELLO_SEEN, ANSWERED, HOSTED }; // where the trial stands after it
    struct Case {
        const char* why;
        std::vector<uint8_t> says;
        Stage stage;
        bool answers; // it answered a challenge
    };
    const std::vector<uint8_t> game_hello = hello(PROGRAM_VERSION, 1);
    const std::vector<Case> cases = {
        {"a disconnect chunk for its hello", {99, 0, 9, 0, 0, 0, 0, 0}, ENDED, false},
        {"another version", hello("ZR2v1.1", 1), ENDED, false},
        {"the lobby framing", hello(PROGRAM_VERSION, 0), ENDED, false},
        {"the bare game hello", game_hello, HELLO_SEEN, false},
        {"the hello and a disconnect chunk", then(game_hello, quit), ENDED, false},
        {"the hello and ticks before its challenge", then(game_hello, ticks), ENDED, false},
        {"the hello and a chunk of no kind", then(game_hello, junk), ENDED, false},
        {"the hello and its challenge", then(game_hello, asks), ANSWERED, true},
        {"the hello and two challenges", then(then(game_hello, asks), asks), ENDED, true},
        {"the hello, its challenge and a disconnect", then(then(game_hello, asks), quit), ENDED, true},
        {"the hello, its challenge and its first ticks", then(then(game_hello, asks), ticks), HOSTED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_lobby_session();
        multiplayer_game = session_active = game_running = 1;
        SuperVisor = SuperVisorLesz = 0;
        Reconnecting = 1;
        EN = 4;
        ServerBirodalom = 2;
        Multi_ido = 100;
        disconnect_received = 0;
        disconnect_reason = 0;
        own_reconnect_secret.fill(0x61);
        const std::unique_ptr<Link> link = memory_link();
        MultiPlayer& candidate = *link->connection;
        candidate.on_trial = true;
        candidate.my_id = 3;
        candidate.eat_my_id = -1;
        MultiServer = &candidate;
        candidate.receive_stream(static_cast<int>(c.says.size()), c.says.data());
        EXPECT_EQ(candidate.on_trial, c.stage != HOSTED);
        EXPECT_EQ(candidate.receive_state, c.stage == ENDED ? RECEIVE_DEAD : RECEIVE_GAME_HEADER);
        EXPECT_EQ(candidate.trial_answered, c.answers);
        EXPECT_EQ(disconnect_received, 0) << "reason " << disconnect_reason;
        EXPECT_EQ(multiplayer_game, 1) << "the session ended";
        EXPECT_EQ(session_active, 1);
        // What the machine said: its answer at most, never its secret; the answer holds for this
        // candidate's challenge under the machine's old id, and for nothing else.
        const std::vector<uint8_t>& said = link->sent();
        EXPECT_EQ(std::search(said.begin(), said.end(), own_reconnect_secret.begin(), own_reconnect_secret.begin() + 8),
                  said.end())
            << "the secret went to the candidate";
        if (c.answers) {
            ASSERT_EQ(said.size(), static_cast<size_t>(GAME_CHUNK_HEADER_SIZE + RECONNECT_ANSWER_SIZE));
            EXPECT_EQ(read_wire_i16(said.data()), CHUNK_RECONNECT_ANSWER);
            ReconnectAnswer answer;
            std::memcpy(answer.data(), said.data() + GAME_CHUNK_HEADER_SIZE, answer.size());
            char field[50] = "10.77.0.4";
            put_reconnect_key(field, reconnect_key_of(own_reconnect_secret));
            EXPECT_TRUE(reconnect_answer_matches(field, challenge, 2, 3, answer));
            EXPECT_FALSE(reconnect_answer_matches(field, challenge, 5, 3, answer)) << "good for another new host";
            EXPECT_FALSE(reconnect_answer_matches(field, challenge, 2, 4, answer)) << "good for another id";
            ReconnectChallenge other = challenge;
            other[0] ^= 1;
            EXPECT_FALSE(reconnect_answer_matches(field, other, 2, 3, answer)) << "good for another challenge";
        } else {
            EXPECT_TRUE(said.empty()) << said.size() << " bytes said";
        }
        empty_tick_ring();
        MultiServer = nullptr;
        Reconnecting = 0;
        game_running = 0;
        session_active = 0;
        multiplayer_game = 0;
    }
}

} // namespace
