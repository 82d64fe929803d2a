// Two real programs on loopback: one hosts from the menu, the other joins its address; both
// meet on the game set-up screen, chat, the joiner moves to slot 3 and says it is ready, the
// host starts, both reach the star map and play; the host quits and the joiner plays on alone.
// A second pair: the host starts alone with computer players and
// lets a player join its running game from the wait screen. The host's picture of its set-up
// screen (taken before the joiner starts) shows the slots, the log and the race description,
// and the host alone takes the same one again, with 1 and with 8 raster threads.
//
// The ports are the program's own (5200-5202): only the CTest entry that has them to itself
// runs this (it sets OT2_NET_PORTS); elsewhere it is skipped.
#include "menu_points.h"
#include "slot_game.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

using ot2test::read_file;
using ot2test::write_file;

namespace {

struct Machine {
    std::string folder, game;
    Machine(const std::string& root, const char* name) : folder(root + "/" + name), game(folder + "/game")
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game);
        write_file(game + "/init/config", "startscreen=2\ndebugmode=1\nnolog=0\nsinglelog=1\n");
        std::filesystem::create_directories(folder + "/run");
    }
    ot2test::ProcessResult run(const std::string& events, const char* raster_threads) const
    {
        write_file(folder + "/events.txt", events);
        std::map<std::string, std::string> env = {{"OT2_CLOCK_STEP_MS", "40"},
                                                  {"OT2_EVENTS", folder + "/events.txt"},
                                                  {"OT2_REGISTRY", folder + "/registry.txt"},
                                                  {"OT2_RUNTIME_DIR", folder + "/run"},
                                                  {"SDL_VIDEODRIVER", "dummy"},
                                                  {"SDL_AUDIODRIVER", "dummy"},
                                                  {"OT2_RASTER_THREADS", raster_threads}};
        return ot2test::run_process({OT2_BINARY}, game, env);
    }
    // Every log the program wrote, one after the other.
    std::string logs() const
    {
        std::string all;
        for (const auto& f : std::filesystem::directory_iterator(game))
            if (f.path().extension() == ".!") all += read_file(f.path().string());
        return all;
    }
};

// Multiplayer (item 3 of the top ring), then "Local network" (item 1 of its ring): the set-up
// screen as host. No computer players (alone, the host cannot start), a chat line and the
// picture.
std::string host_up_to_picture()
{
    return click_at(10000, item_point(3, 6, menu_clock(10000))) + click_at(12600, item_point(1, 4, menu_clock(12600))) +
           click_at(14000, "227 15") + "14500 text hello from the host\n14900 key Return\n" + shift_f12(17000);
}

// The files the test writes when what a script waits for has happened ("<ms> wait FILE").
struct Gates {
    std::string dir;
    std::string operator()(const char* name) const { return dir + "/" + name; }
};

// Then, once the joiner said it is ready, the start button, pressed every two seconds for a
// while (a press before the joiner's word arrived only flashes "NOT READY"); once both machines
// play, the host quits.
std::string host_script(const Gates& gate)
{
    std::string s = host_up_to_picture() + wait_line(18000, gate("joiner_ready"));
    for (int ms = 18500; ms <= 48500; ms += 2000) s += click_at(ms, "155 405");
    return s + wait_line(49000, gate("both_play")) + "54000 close\n";
}

// Multiplayer, then "Internet" (item 2): the address typed into the join dialog; on the set-up
// screen, once connected, a chat line, a click on slot 3, the picture, then the ready button;
// a picture of the game it plays on after the host left.
std::string joiner_script(const Gates& gate)
{
    return click_at(10000, item_point(3, 6, menu_clock(10000))) + click_at(12600, item_point(2, 4, menu_clock(12600))) +
           "14000 text 127.0.0.1\n14200 key Return\n" + wait_line(14300, gate("joiner_in")) +
           "18000 text hi host\n18400 key Return\n" + click_at(20000, "57 286") + shift_f12(22000) +
           click_at(24000, "155 405") + wait_line(25000, gate("host_gone")) + shift_f12(26500) + shift_f12(55000) +
           "60000 close\n";
}

// Red text (colour 6) where the star map shows the status lines, below the top bar and above
// the map's markers.
bool status_red(const std::string& bmp, int x, int y)
{
    const uint32_t c = shot_pixel(bmp, x, y);
    return int(c >> 16 & 255) > 150 && int(c >> 8 & 255) < 100 && int(c & 255) < 100;
}

// The right end of the newest status line in red: the lowest line of red text there. -1 when
// there is none.
int last_status_line_end(const std::string& bmp)
{
    for (int bottom = 199; bottom >= 30; --bottom) {
        int lit = 0;
        for (int x = 15; x < 630; ++x) lit += status_red(bmp, x, bottom);
        if (lit < 3) continue;
        // The line's band: its text is 8 pixels high.
        int end = -1;
        for (int y = bottom - 8; y <= bottom; ++y)
            for (int x = 15; x < 630; ++x)
                if (status_red(bmp, x, y)) end = std::max(end, x);
        return end;
    }
    return -1;
}

// The right end of the widest status line in red; -1 when there is none.
int widest_status_line_end(const std::string& bmp)
{
    int end = -1;
    for (int y = 30; y <= 199; ++y)
        for (int x = 15; x < 630; ++x)
            if (status_red(bmp, x, y)) end = std::max(end, x);
    return end;
}

// What two programs said, for a failing check.
std::string outputs_of(const ot2test::ProcessResult& host, const ot2test::ProcessResult& joiner)
{
    return "host (exit " + std::to_string(host.exit_code) + "):\n" + host.output + "\njoiner (exit " +
           std::to_string(joiner.exit_code) + "):\n" + joiner.output;
}

// The lockstep tick of the last frame logged before `end` in a multiplayer log ("(multi N)").
int last_logged_tick(const std::string& log, size_t end)
{
    const size_t at = log.rfind("(multi ", end);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 7);
}

// What the host's picture of its set-up screen shows (640x480, 24 bits): each slot's frame
// in its empire's colour, the host's head in slot 1, the log panel's lines (the host's name
// and address in green, its chat in red), the race description and the start button's label.
void expect_setup_screen_picture(const std::string& bmp)
{
    ASSERT_GE(bmp.size(), 54u + 640u * 480u * 3u) << "not a 640x480 picture";
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > 8) return false;
        return true;
    };
    // The frames' outer edges: slots 1-4 at x 26, 5-8 at x 561, 113 pixels apart.
    const uint32_t frame_colours[8] = {0xF05858, 0xD0A428, 0x88E030, 0x40EC70,
                                       0x28BCB8, 0x4070E8, 0x8834E0, 0xD028A0};
    for (int slot = 0; slot < 8; ++slot) {
        const int x = slot < 4 ? 26 : 561, y = 60 + 113 * (slot % 4);
        EXPECT_TRUE(near(shot_pixel(bmp, x, y), frame_colours[slot]))
            << "slot " << slot + 1 << "'s frame: " << std::hex << shot_pixel(bmp, x, y);
    }
    const uint32_t face = shot_pixel(bmp, 55, 55);
    EXPECT_TRUE((face >> 16) > 150 && (face >> 8 & 0xFF) < 100) << "the host's head: " << std::hex << face;
    auto count = [&](int x0, int y0, int x1, int y1, auto lit) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = shot_pixel(bmp, x, y);
                n += lit(int(p >> 16), int(p >> 8 & 0xFF), int(p & 0xFF));
            }
        return n;
    };
    EXPECT_GT(count(195, 28, 300, 50, [](int r, int g, int b) { return g > 150 && r < 120 && b < 120; }), 50)
        << "the host's line of the log";
    EXPECT_GT(count(195, 48, 380, 62, [](int r, int g, int b) { return r > 200 && g < 100 && b < 100; }), 100)
        << "the chat line";
    EXPECT_GT(count(190, 370, 380, 452, [](int r, int g, int b) { return std::min({r, g, b}) > 170; }), 500)
        << "the race description";
    EXPECT_GT(count(130, 398, 180, 412, [](int r, int g, int b) { return std::max({r, g, b}) > 100; }), 50)
        << "the start button's label";
}

TEST(SetupEndToEnd, HostAndJoinerMeetChatAndStartOneGame)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_setup_screen)";
#if defined(__SANITIZE_ADDRESS__)
    // Two sanitized programs playing through the lobby run for more than twenty minutes; the
    // screen's code runs sanitized in its unit tests, the whole path in the default build.
    GTEST_SKIP() << "runs in the default build only";
#endif
    ot2test::TempDir dir(false);
    Machine host(dir.path(), "host"), joiner(dir.path(), "joiner");
    const Gates gate{dir.path()};
    ot2test::ProcessResult host_result, joiner_result;
    std::atomic<bool> host_ended{false};
    ot2test::ScriptGates gates;
    // The joiner is on the host's set-up screen; its ready word went out; both reached the star
    // map; the host quit.
    gates.add(gate("joiner_in"), [&] {
        return read_file(host.game + "/multilog.!").find("Client connecting: bir ") != std::string::npos &&
               read_file(joiner.game + "/multilog.!").find("Received connection data") != std::string::npos;
    });
    gates.add(gate("joiner_ready"),
              [&] { return read_file(joiner.game + "/multilog.!").find("Newgame send: 33 from ") != std::string::npos; });
    gates.add(gate("both_play"), [&] {
        return host.logs().find("Starmap - belep") != std::string::npos &&
               joiner.logs().find("Starmap - belep") != std::string::npos;
    });
    gates.add(gate("host_gone"), [&] { return host_ended.load(); });
    gates.start();
    std::thread host_thread([&] {
        host_result = host.run(host_script(gate), "1");
        host_ended = true;
    });
    // The joiner starts once the host took its picture of the set-up screen alone, written whole
    // (as long as its header says).
    ot2test::wait_until([&] {
        const std::string bmp = read_file(host.game + "/grab000.bmp");
        return bmp.size() >= 6 && bmp.size() == (uint8_t(bmp[2]) | uint8_t(bmp[3]) << 8 | uint8_t(bmp[4]) << 16 |
                                                 uint32_t(uint8_t(bmp[5])) << 24);
    });
    joiner_result = joiner.run(joiner_script(gate), "1");
    host_thread.join();
    const std::string missed = gates.finish();
    EXPECT_EQ(missed, "") << outputs_of(host_result, joiner_result);
    EXPECT_EQ(host_result.exit_code, 0) << host_result.output;
    EXPECT_EQ(joiner_result.exit_code, 0) << joiner_result.output;
    const std::string host_logs = host.logs(), joiner_logs = joiner.logs();
    EXPECT_NE(host_logs.find("Socket: Server ready"), std::string::npos);
    EXPECT_NE(host_logs.find("Player race choose: 2 -> 3"), std::string::npos) << "the joiner's move to slot 3";
    // The joiner's chat reached the host, and both built the game from the host's seed.
    EXPECT_NE(host_logs.find("Newgame send: 1 from 0"), std::string::npos) << host_logs;
    EXPECT_NE(joiner_logs.find("Newgame send: 1 from 1"), std::string::npos) << joiner_logs;
    EXPECT_NE(joiner_logs.find("START!"), std::string::npos) << joiner_logs;
    EXPECT_NE(host_logs.find("mindenki visszajelzett 2"), std::string::npos);
    EXPECT_NE(host_logs.find("Starmap - belep"), std::string::npos);
    EXPECT_NE(joiner_logs.find("Starmap - belep"), std::string::npos);
    // The host quit; the joiner, in slot 3, took the game on alone and played 250 ticks more
    // (12 s of play; it has some 40 s left when the machines run at one pace).
    const std::string multilog = read_file(joiner.game + "/multilog.!");
    const size_t host_left = multilog.find("Kapcsolat vege (server left the game)");
    EXPECT_NE(host_left, std::string::npos) << "the joiner never saw the host leave";
    if (host_left != std::string::npos) {
        const std::string line = multilog.substr(host_left, multilog.find('\n', host_left) - host_left);
        EXPECT_NE(line.find(" EN=3,"), std::string::npos) << line;
        EXPECT_NE(multilog.find("Reconnect has no meaning.", host_left), std::string::npos);
        EXPECT_GE(last_logged_tick(multilog, std::string::npos), last_logged_tick(multilog, host_left) + 250)
            << "the joiner's game stopped when the host left, at tick " << last_logged_tick(multilog, host_left);
    }
    // Told on screen, a second after the host left: "Player (server) left the game, now you
    // are the only one in." (some 350 pixels of red text).
    const std::string told = read_file(joiner.game + "/grab001.bmp");
    // (The player's "left the game." of the command that takes the host's empire out may come
    // after it.)
    EXPECT_GE(widest_status_line_end(told), 300) << "no line says the host left: " << widest_status_line_end(told);
    const std::string picture = read_file(host.game + "/grab000.bmp");
    // The pictures and both machines' logs, for a look (a developer's setting).
    if (const char* keep = std::getenv("OT2_KEEP_GRAB")) {
        write_file(keep, picture);
        write_file(std::string(keep) + ".joiner.bmp", read_file(joiner.game + "/grab000.bmp"));
        write_file(std::string(keep) + ".joiner.host_left.bmp", read_file(joiner.game + "/grab001.bmp"));
        write_file(std::string(keep) + ".joiner.alone.bmp", read_file(joiner.game + "/grab002.bmp"));
        write_file(std::string(keep) + ".host.log", host_logs);
        write_file(std::string(keep) + ".joiner.log", joiner_logs);
    }
    ASSERT_FALSE(picture.empty()) << "no screenshot";
    expect_setup_screen_picture(picture);
    if (HasFailure()) return; // the pictures say nothing more
    // The host alone again, up to the same picture: run to run, and with 8 raster threads.
    for (const char* threads : {"1", "8"}) {
        Machine again(dir.path(), threads[0] == '1' ? "again1" : "again8");
        ot2test::ProcessResult result = again.run(host_up_to_picture() + "17500 close\n", threads);
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_TRUE(read_file(again.game + "/grab000.bmp") == picture) << threads << " raster threads differ";
    }
}

// The host starts at once with its computer players; from the star map its wait screen comes
// up when the joiner arrives, and "LET HIM IN" (clicked every two seconds, pictures taken
// between) lets it in once the joiner accepted the settings.
std::string running_host_script(const Gates& gate)
{
    std::string s = click_at(10000, item_point(3, 6, menu_clock(10000))) +
                    click_at(12600, item_point(1, 4, menu_clock(12600))) + click_at(14000, "155 405") +
                    wait_line(15000, gate("settings_accepted"));
    for (int ms = 16000; ms <= 36000; ms += 2000) s += click_at(ms, "320 165") + shift_f12(ms + 1000);
    // A second after the joiner quit, a picture of the star map that tells it.
    return s + wait_line(38000, gate("joiner_plays")) + wait_line(38100, gate("joiner_gone")) + shift_f12(39100) +
           "41000 close\n";
}

std::string running_joiner_script(const Gates& gate)
{
    return click_at(10000, item_point(3, 6, menu_clock(10000))) + click_at(12600, item_point(2, 4, menu_clock(12600))) +
           "14000 text 127.0.0.1\n14200 key Return\n" + wait_line(14300, gate("joiner_in")) +
           click_at(16000, "155 405") + wait_line(17000, gate("joiner_plays")) +
           wait_line(17100, gate("host_pictures_taken")) + "17600 close\n";
}

TEST(SetupEndToEnd, APlayerJoinsTheRunningGameThroughTheHostsWaitScreen)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_setup_screen)";
#if defined(__SANITIZE_ADDRESS__)
    // Two sanitized programs playing through the lobby run for more than twenty minutes; the
    // screen's code runs sanitized in its unit tests, the whole path in the default build.
    GTEST_SKIP() << "runs in the default build only";
#endif
    ot2test::TempDir dir(false);
    Machine host(dir.path(), "host"), joiner(dir.path(), "joiner");
    const Gates gate{dir.path()};
    ot2test::ProcessResult host_result, joiner_result;
    // The joiner reached the host's running game; it accepted the settings; it plays.
    ot2test::ScriptGates gates;
    gates.add(gate("joiner_in"),
              [&] { return read_file(joiner.game + "/multilog.!").find("Received connection data") != std::string::npos; });
    gates.add(gate("settings_accepted"), [&] {
        return read_file(host.game + "/multilog.!").find("Joining player accepted settings") != std::string::npos;
    });
    gates.add(gate("joiner_plays"), [&] {
        const std::string logs = joiner.logs();
        const size_t start = logs.find("START! (join to game)");
        return start != std::string::npos && logs.find("Starmap - belep", start) != std::string::npos;
    });
    // The joiner quits once the host took its pictures of the wait screen, and the host takes
    // one more when the joiner's program has ended.
    std::atomic<bool> joiner_ended{false};
    gates.add(gate("host_pictures_taken"), [&] { return std::filesystem::exists(host.game + "/grab010.bmp"); });
    gates.add(gate("joiner_gone"), [&] { return joiner_ended.load(); });
    gates.start();
    std::thread host_thread([&] { host_result = host.run(running_host_script(gate), "1"); });
    ot2test::wait_until([&] { return host.logs().find("Starmap - belep") != std::string::npos; });
    joiner_result = joiner.run(running_joiner_script(gate), "1");
    joiner_ended = true;
    host_thread.join();
    EXPECT_EQ(gates.finish(), "") << outputs_of(host_result, joiner_result);
    EXPECT_EQ(host_result.exit_code, 0) << host_result.output;
    EXPECT_EQ(joiner_result.exit_code, 0) << joiner_result.output;
    const std::string host_logs = host.logs(), joiner_logs = joiner.logs();
    EXPECT_NE(host_logs.find("Player ready to join game"), std::string::npos);
    EXPECT_NE(joiner_logs.find("START! (join to game)"), std::string::npos);
    EXPECT_NE(joiner_logs.find("Starmap - belep"), std::string::npos);
    // The host's last picture, a second after the joiner quit: "Player left the game." as the
    // newest status line (the name alone ends some 60 pixels in).
    std::string last_grab;
    for (const auto& f : std::filesystem::directory_iterator(host.game)) {
        const std::string name = f.path().filename().string();
        if (name.rfind("grab", 0) == 0 && f.path().extension() == ".bmp" && name > last_grab) last_grab = name;
    }
    ASSERT_FALSE(last_grab.empty()) << "no picture";
    EXPECT_NE(host_logs.find("Player left the game: "), std::string::npos) << "the joiner's leaving was not told";
    const std::string told = read_file(host.game + "/" + last_grab);
    EXPECT_GE(last_status_line_end(told), 120)
        << last_grab << ": no line says the player left: " << last_status_line_end(told);
    // The host's pictures, the wait screen among them, for a look (a developer's setting).
    if (const char* keep = std::getenv("OT2_KEEP_WAIT_GRABS"))
        for (const auto& f : std::filesystem::directory_iterator(host.game))
            if (f.path().extension() == ".bmp" && f.path().filename().string().rfind("grab", 0) == 0)
                std::filesystem::copy_file(f.path(), std::string(keep) + "/" + f.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
}

} // namespace
