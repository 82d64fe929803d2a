// Network play: a connection cutting 10 MB of lobby messages received in random splits, a
// host's socket poll over 16 connections, the join snapshot a host packs and a joiner unpacks
// (199 planets, 2,000 fleets), and the IRC client handling 1 MB of mixed server lines in
// random splits.
#include "../tests/fuzz/lobby_fuzz_support.h"
#include "../tests/gamestate/save_fixture.h"
#include "../tests/net/lobby_session.h"
#include "../bench/bench_folder.h"
#include "display/ddutil.h"
#include "ircscreen/irc_screen.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "gamestate/save.h"
#include "menu/menu_scene.h"
#include "menu/menu_state.h"
#include "net/irccon.h"
#include "net/lobby.h"
#include "net/multipl.h"
#include "platform/display.h"
#include "platform/memory_socket.h"
#include "platform/sock1.h"
#include "setupscreen/setup_screen.h"
#include "base/file.h"
#include "shell/main.h"

#include <benchmark/benchmark.h>

#include "keep_frame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

namespace {

// Ten 1 MB portraits from the host, as a client's connection receives them.
std::vector<uint8_t> portrait_stream()
{
    std::vector<uint8_t> wire;
    const int32_t hossz = LOBBY_PORTRAIT_MAX;
    for (int m = 0; m < 10; ++m) {
        uint8_t header[LOBBY_HEADER_SIZE];
        const int16_t tipus = LOBBY_PORTRAIT, who = 0;
        std::memcpy(header, &tipus, 2);
        std::memcpy(header + 2, &hossz, 4);
        std::memcpy(header + 6, &who, 2);
        wire.insert(wire.end(), header, header + sizeof header);
        wire.resize(wire.size() + static_cast<size_t>(hossz), static_cast<uint8_t>(m));
    }
    return wire;
}

// What an IRC server sends a lobby client: chat with colours, joins and parts, name lists, WHO
// replies announcing games, CTCP requests and numerics, about 1 MB in all.
std::string irc_server_lines()
{
    const char* const kinds[] = {
        ":alice!a@host PRIVMSG #zr2 :\x03"
        "12,4hello\x03 there, anyone up for a game?\r\n",
        ":bob!b@10.0.0.7 JOIN :#zr2\r\n",
        ":bob!b@10.0.0.7 PART #zr2 :later\r\n",
        ":s 353 Player = #zr2 :@op +voice plain alice bob carol dave\r\n",
        ":s 352 Player #zr2srvchan ~u 192.168.1.20 s Host1 H :0 Startgame\r\n",
        ":carol!c@h PRIVMSG Player :\x01VERSION\x01\r\n",
        ":s 372 Player :- message of the day line\r\n",
        ":dave!d@h NOTICE #zr2 :a notice with several words in it for the window\r\n",
        "PING :s\r\n",
    };
    std::string all;
    for (size_t i = 0; all.size() < 1000000; ++i) all += kinds[i % (sizeof kinds / sizeof kinds[0])];
    return all;
}

class NullIrcSocket : public GameSocket {
public:
    int SendData(int, const void*) override { return 0; }
    bool is_connected() const override { return true; }
    void Close() override {}
};

uint32_t still_irc_clock() { return 0; }

} // namespace

static void BM_IrcServerLines(benchmark::State& state)
{
    const std::string wire = irc_server_lines();
    std::vector<int> splits;
    uint32_t seed = 11;
    for (size_t p = 0; p < wire.size();) {
        seed = seed * 1103515245u + 12345u;
        const int n = static_cast<int>(std::min<size_t>(wire.size() - p, 1 + (seed >> 8) % 4096));
        splits.push_back(n);
        p += static_cast<size_t>(n);
    }
    irc_clock = still_irc_clock;
    for (auto _ : state) {
        state.PauseTiming();
        irc_open_session(std::make_unique<NullIrcSocket>());
        irc_copy_field(irc_nick, "Player");
        irc_copy_field(irc_base_nick, "Player");
        const char welcome[] = ":s 001 Player :hi\r\n";
        irc_on_receive(static_cast<int>(sizeof welcome - 1), reinterpret_cast<const uint8_t*>(welcome));
        state.ResumeTiming();
        size_t p = 0;
        for (int n : splits) {
            irc_on_receive(n, reinterpret_cast<const uint8_t*>(wire.data()) + p);
            p += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(irc_chat.count);
        state.PauseTiming();
        irc_disconnect(0);
        irc_registered = 0;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(wire.size()));
}
BENCHMARK(BM_IrcServerLines)->Unit(benchmark::kMillisecond);

static void BM_ReceiveStream(benchmark::State& state)
{
    const std::vector<uint8_t> wire = portrait_stream();
    // Block sizes as a socket hands them over: 1 byte to 64 KB.
    std::vector<size_t> splits;
    uint32_t seed = 7;
    for (size_t p = 0; p < wire.size();) {
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(wire.size() - p, 1 + (seed >> 8) % 65536);
        splits.push_back(n);
        p += n;
    }
    reset_lobby_session();
    auto here = std::make_unique<MemorySocket>();
    MemorySocket peer;
    connect_memory_sockets(*here, peer);
    MultiPlayer connection(std::move(here));
    MultiServer = &connection;
    for (auto _ : state) {
        connection.receive_state = RECEIVE_LOBBY_HEADER;
        connection.partial.clear();
        connection.newgame_buf.clear();
        size_t p = 0;
        for (size_t n : splits) {
            connection.receive_stream(static_cast<int>(n), wire.data() + p);
            p += n;
        }
        benchmark::DoNotOptimize(connection.newgame_buf.size());
    }
    MultiServer = nullptr;
    multiplayer_game = 0;
    session_active = 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(wire.size()));
}
BENCHMARK(BM_ReceiveStream)->Unit(benchmark::kMillisecond);

namespace {

struct CountingListener : SocketListener {
    int64_t bytes = 0;
    void on_data_received(int length, const uint8_t*) override { bytes += length; }
    void on_connection_closed() override {}
    void on_clear() override {}
};

std::vector<std::unique_ptr<NetSocket>> polled_connections;
void keep_polled_connection(std::unique_ptr<NetSocket> s) { polled_connections.push_back(std::move(s)); }

} // namespace

// A host's frame of socket work: one poll over its listener and 16 client connections, each
// of which brought a 40-byte tick packet since the last frame. Argument 1: the host also sent
// each client its tick (outside the timed part), as in a game, where the traffic goes both
// ways and acknowledgements ride on the data. Argument 0: one way only, so that each read
// also sends the kernel's bare acknowledgement.
static void BM_PollSockets(benchmark::State& state)
{
    const bool both_ways = state.range(0) != 0;
    constexpr int CLIENTS = 16;
    constexpr int PACKET = 40;
    polled_connections.clear();
    accept_connection_hook = keep_polled_connection;
    NetSocket listener;
    if (!listener.create_socket(false) || !listener.bind_socket(0) || !listener.listen_socket())
        return state.SkipWithError("no listener");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(listener.local_port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One at a time: the listener's backlog is short.
    std::vector<int> clients;
    for (int i = 0; i < CLIENTS; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) break;
        clients.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) break;
        for (int k = 0; k < 100000 && polled_connections.size() < clients.size(); ++k) poll_sockets();
    }
    CountingListener sink;
    for (auto& c : polled_connections) c->listener = &sink;
    if (clients.size() != CLIENTS || polled_connections.size() != CLIENTS) {
        state.SkipWithError("the connections did not come up");
    } else {
        const uint8_t packet[PACKET] = {1, 2, 3};
        int64_t expected = 0;
        uint8_t reply[PACKET * 4];
        for (auto _ : state) {
            state.PauseTiming();
            if (both_ways) {
                for (auto& c : polled_connections) c->SendData(PACKET, packet);
                for (int fd : clients)
                    for (int got = 0; got < PACKET;) {
                        const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
                        if (n <= 0) break;
                        got += static_cast<int>(n);
                    }
            }
            for (int fd : clients)
                if (::send(fd, packet, PACKET, 0) == PACKET) expected += PACKET;
            state.ResumeTiming();
            poll_sockets();
            // Loopback hands the bytes over at once; a late one is read in the same frame's time.
            while (sink.bytes < expected) poll_sockets();
        }
    }
    for (auto& c : polled_connections) c->listener = nullptr;
    polled_connections.clear();
    for (int fd : clients) ::close(fd);
    listener.Close();
    accept_connection_hook = nullptr;
}
BENCHMARK(BM_PollSockets)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_JoinSnapshotPackAndUnpack(benchmark::State& state)
{
    fuzz_support::enter_new_game_folder(); // the texts a new game reads
    build_full_game(199, 2000);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> block = pack_game_state(2);
        bytes = block.size();
        if (!unpack_game_state(block.data(), block.size())) state.SkipWithError("snapshot refused");
    }
    state.counters["snapshot_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_JoinSnapshotPackAndUnpack)->Unit(benchmark::kMillisecond);

namespace {

// The sample game's content at 1024x768 on the software device, the menu's 3D background
// loaded, for a screen drawn over it; false (the state skipped) without sample data.
bool open_menu_background_frame(benchmark::State& state, BenchFolder& folder)
{
    namespace fs = std::filesystem;
    const std::string sample = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
    if (!fs::exists(sample + "/vector/main")) {
        state.SkipWithError("no sample data");
        return false;
    }
    for (const char* name : {"vector", "textures", "screen", "sounds", "data"})
        fs::create_symlink(sample + "/" + name, name);
    if (!set_display_mode(1024, 768, 16)) {
        state.SkipWithError("no display mode");
        return false;
    }
    LanguageId = 1;
    open_data_archives();
    read_game_text_files();
    create_root_scene();
    menu = MainMenuState{};
    load_main_menu_scene();
    menu.logo_phase = 2;
    menu.scene_brightness = 1;
    return true;
}

// Frames of a screen over the menu background: ten seconds on first (the background under
// way, every panel in), then one measured frame per iteration.
template <class Step, class Draw> void run_menu_background_frames(benchmark::State& state, Step step, Draw draw)
{
    draw(); // the fades run once the screen is drawn
    end_scene();
    for (int i = 0; i < 1000; ++i) {
        menu.background_clock += 0.1f;
        step_menu_background();
        step();
    }
    for (auto _ : state) {
        menu.background_clock += 0.1f;
        step_menu_background();
        step();
        draw();
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    keep_frame(); // a look at what was measured
}

void close_menu_background_frame()
{
    free_model_cache();
    release_display_objects(1);
    close_data_archives();
    current_screen = 0;
}

} // namespace

// One frame of the set-up screen: four players with their heads and four computer players in
// the slots, every panel shown, a full lobby log.
static void BM_SetupScreenFrame(benchmark::State& state)
{
    BenchFolder folder("ot2_setup_bench");
    reset_lobby_session();
    current_screen = SCREEN_SETUP;
    if (!open_menu_background_frame(state, folder)) return;
    multiplayer_game = 1;
    SuperVisor = 1;
    EN = 1;
    ProgramPlayers = 8;
    for (int e = 1; e <= 8; ++e) {
        PlayerKi[e] = e <= 4 ? 1 : 2;
        std::snprintf(PlayerNames[e], sizeof PlayerNames[e], "Player %d", e);
    }
    for (int i = 0; i < 30; ++i)
        add_lobby_log_line("Player " + std::to_string(1 + i % 4) + ": a line of lobby chat number " + std::to_string(i),
                           2);
    current_screen = SCREEN_MAINMENU;
    update_campaign_object(); // hidden outside the campaign choice, as the menu's frames leave it
    current_screen = SCREEN_SETUP;
    enter_start_screen();
    run_menu_background_frames(state, step_setup_screen_fades, draw_start_screen_2d);
    close_menu_background_frame();
    multiplayer_game = 0;
    SuperVisor = 0;
}
BENCHMARK(BM_SetupScreenFrame)->Unit(benchmark::kMillisecond);

// One frame of the IRC lobby with full lists: 1000 nicks, 1000 open games, a full chat.
static void BM_IrcScreenFrame(benchmark::State& state)
{
    BenchFolder folder("ot2_irc_bench");
    current_screen = SCREEN_IRC;
    if (!open_menu_background_frame(state, folder)) return;
    irc_reset_lists();
    for (int i = 0; i < IRC_LIST_LIMIT; ++i) {
        irc_nick_list.push_back("Player" + std::to_string(i));
        irc_game_list.push_back({"10.0.0." + std::to_string(i % 250 + 1), "Host" + std::to_string(i)});
    }
    current_screen = SCREEN_MAINMENU;
    update_campaign_object();
    current_screen = SCREEN_IRC;
    reset_irc_screen_state();
    enter_irc_screen();
    for (int i = 0; i < CHAT_LINES; ++i)
        add_chat_line(("<Player" + std::to_string(i) + "> a line of chat number " + std::to_string(i)).c_str(), 2, 9,
                      3);
    run_menu_background_frames(state, step_irc_screen_fades, draw_irc_2d);
    irc_reset_lists();
    close_menu_background_frame();
}
BENCHMARK(BM_IrcScreenFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
