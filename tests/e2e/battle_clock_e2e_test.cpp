// The shown battle's outcome does not hang on the frame rate: the sample's slot 7 played with
// the same input at two clock steps gives the same commands at the same ticks, the same draws
// of the battle's random stream and the same saved game after the battle; two runs at one
// clock step save the very same bytes.
#include "../gamestate/sample_folder.h"
#include "gamestate/save.h"
#include "gamestate/selection.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int SLOT = 7;

class BattleClock : public ::testing::Test {
protected:
    ot2test::TempDir dir{false};
    std::string game = dir.path() + "/game";

    void SetUp() override
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game);
        std::filesystem::create_directories(dir.path() + "/run");
        ot2test::write_file(game + "/init/config", "nolog=0\nsinglelog=1\n");
    }

    // One run from the sample's slot: its log and the slot 5 file it saved.
    struct Outcome {
        int exit_code = -1;
        std::string output, log, save;
    };
    Outcome play(const std::string& events, int clock_step_ms)
    {
        for (const auto& e : std::filesystem::directory_iterator(game))
            if (e.path().extension() == ".!") std::filesystem::remove(e.path());
        std::filesystem::remove(game + "/saves/save5.sav");
        std::filesystem::remove(dir.file("registry.txt"));
        ot2test::write_file(dir.file("events.txt"), events);
        const std::map<std::string, std::string> env{{"OT2_CLOCK_STEP_MS", std::to_string(clock_step_ms)},
                                                     {"OT2_EVENTS", dir.file("events.txt")},
                                                     {"OT2_REGISTRY", dir.file("registry.txt")},
                                                     {"OT2_RUNTIME_DIR", dir.file("run")},
                                                     {"SDL_VIDEODRIVER", "dummy"},
                                                     {"SDL_AUDIODRIVER", "dummy"}};
        const auto r = ot2test::run_process({OT2_BINARY, "load" + std::to_string(SLOT)}, game, env);
        Outcome o;
        o.exit_code = r.exit_code;
        o.output = r.output;
        for (const auto& e : std::filesystem::directory_iterator(game))
            if (e.path().extension() == ".!") o.log += ot2test::read_file(e.path().string());
        if (std::filesystem::exists(game + "/saves/save5.sav")) o.save = ot2test::read_file(game + "/saves/save5.sav");
        return o;
    }
};

// The log lines that tell the battle's course: every command as it arrived, with the tick in
// front, and every draw of the battle's random stream (6).
std::vector<std::string> course_of(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("Command arrived") != std::string::npos || line.find(" R 6,") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The saved game as this program saves it again after loading it, without the star map's own
// view (selection, camera, status lines): the status lines scroll on the program clock, frame by
// frame, so where they stand at a save hangs on the frame rate.
std::vector<uint8_t> game_of(const std::string& save)
{
    InSampleFolder sample;
    std::vector<uint8_t> out;
    if (!load_game_from_bytes(reinterpret_cast<const uint8_t*>(save.data()), save.size())) return out;
    stash_local_star_map_state();
    save_game_to_bytes("After battle", out);
    restore_local_star_map_state();
    return out;
}

size_t count_of(const std::vector<std::string>& lines, const std::string& what)
{
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(what) != std::string::npos;
    return n;
}

// Events on multiples of 50 ms, so that each lands on the same game tick at every clock step:
// unpause; 100 ticks later the fleet meets the planet and the view flies in; formation 3; a
// click on empty space clears the selection, A selects the own ships again, a right click moves
// them; Start; a right click on the planet's base attacks it with every selected ship; a left
// click on the lasers' button (all on) switches them off on every selected ship; the retreat
// menu's first row (held from the button, released on the row) once the formation buttons have
// slid out and the group and retreat buttons have slid in. The fleet flies off,
// the battle ends, the view flies out to the star map, where Escape opens the options and the
// game is saved into slot 5. The bar's buttons are clicked in the middle of their zones.
const std::string PLAY = "500 move 40 8\n550 down left\n600 up left\n"
                         "9600 move 620 134\n9650 down left\n9700 up left\n"
                         "10000 move 100 60\n10050 down left\n10100 up left\n10200 text a\n"
                         "10300 move 330 200\n10350 down right\n10400 up right\n"
                         "10600 move 620 443\n10650 down left\n10700 up left\n"
                         "11000 move 355 248\n11050 down right\n11100 up right\n"
                         "11800 move 620 50\n11850 down left\n11900 up left\n"
                         "12000 move 620 443\n12050 down left\n12100 move 420 400\n12150 up left\n";

std::string save_and_close(int at_ms)
{
    auto t = [&](int d) { return std::to_string(at_ms + d); };
    return t(0) + " key Escape\n" + t(500) + " move 450 183\n" + t(550) + " down left\n" + t(600) + " up left\n" +
           t(700) + " move 491 80\n" + t(750) + " down left\n" + t(800) + " up left\n" + t(900) +
           " text After battle\n" + t(1000) + " key Return\n" + t(1500) + " close\n";
}

TEST_F(BattleClock, TheBattleEndsAlikeAtEveryClockStep)
{
    const std::string events = PLAY + save_and_close(34000);
    // One frame a tick, the same again, and two frames a tick: whatever hangs on the frames
    // parts the last from the first two. (More frames a tick catch nothing more and cost most
    // of the time: a run at 10 ms draws as many frames as the other three together.)
    const std::vector<int> steps{50, 50, 25};
    std::vector<Outcome> runs;
    for (size_t i = 0; i < steps.size(); ++i) {
        const int step = steps[i];
        SCOPED_TRACE("clock step " + std::to_string(step) + " ms");
        runs.push_back(play(events, step));
        const Outcome& o = runs.back();
        if (const char* keep = std::getenv("OT2_KEEP_FRAMES"))
            ot2test::write_file(std::string(keep) + "/clock" + std::to_string(i) + ".log", o.log),
                ot2test::write_file(std::string(keep) + "/clock" + std::to_string(i) + ".sav", o.save);
        ASSERT_EQ(o.exit_code, 0) << o.output;
    }
    const std::vector<std::string> first = course_of(runs[0].log);
    // The battle was fought: the orders arrived and its steps drew from the stream.
    EXPECT_EQ(count_of(first, "Space battle - move ship"), 8u);
    EXPECT_EQ(count_of(first, "Space battle - ship attacks ship"), 8u);
    EXPECT_EQ(count_of(first, "Space battle - weapon group"), 8u);
    EXPECT_EQ(count_of(first, "Space battle - retreat"), 1u);
    EXPECT_GT(count_of(first, " R 6,"), 100u);
    // The battle ended: the view came back to the star map.
    const std::string& log = runs[0].log;
    EXPECT_NE(log.find("Starmap - belep", log.find("spacewar belep")), std::string::npos);
    // Its result went back to the strategic game and the story once.
    size_t results = 0;
    for (size_t at = log.find("Vege a Zurharcnak"); at != std::string::npos; at = log.find("Vege a Zurharcnak", at + 1))
        ++results;
    EXPECT_EQ(results, 1u);
    ASSERT_FALSE(runs[0].save.empty()) << "no game saved after the battle";
    for (size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const std::vector<std::string> other = course_of(runs[i].log);
        EXPECT_EQ(other.size(), first.size());
        for (size_t k = 0; k < std::min(other.size(), first.size()); ++k)
            if (other[k] != first[k]) {
                ADD_FAILURE() << "line " << k << ": " << other[k] << " against " << first[k];
                break;
            }
        if (i == 1) {
            EXPECT_TRUE(runs[i].save == runs[0].save) << "two runs at one clock step saved different bytes";
        }
    }
    const std::vector<uint8_t> game = game_of(runs[0].save);
    ASSERT_GT(game.size(), 1000u) << "the saved game does not load";
    for (size_t i = 2; i < runs.size(); ++i) EXPECT_TRUE(game_of(runs[i].save) == game) << "run " << i;
}

} // namespace
