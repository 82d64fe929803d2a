// The real program on a game that simrun saved (seed 7, two players, 30 planets): "load1" with
// an event script, headless. The log and the game folder (for its screenshots) come back.
#pragma once
#include "test_support.h"

#include <filesystem>
#include <string>

// Builds a throwaway game folder, has simrun write a save into it, then plays an event script on
// that save and gathers the results. The caller owns the struct, and its folder must outlive any
// use of shot(), which reads pictures from disk on demand.
struct SavedGameRun {
    ot2test::TempDir dir{false};
    // Built from dir, so it must stay declared after it.
    std::string game = dir.path() + "/game";
    std::string log, output;
    // Stays -1 when simrun fails, as the game is then not started.
    int exit_code = -1;
    // Works for n from 0 to 9: 3 gives grab003.bmp, but 10 would give grab0010.bmp.
    std::string shot(int n) const { return ot2test::read_file(game + "/grab00" + std::to_string(n) + ".bmp"); }
};

inline void run_saved_game(SavedGameRun& run, const std::string& events)
{
    ot2test::copy_tree(OT2_SAMPLE_DIR, run.game);
    std::filesystem::create_directories(run.dir.path() + "/run");
    ot2test::write_file(run.game + "/init/config", "nolog=0\nsinglelog=1\n");
    auto sim =
        ot2test::run_process({std::string(OT2_TOOLS_DIR) + "/simrun", "--seed", "7", "--players", "2", "--planets",
                              "30", "--ticks", "100", "--save-at", "100", run.game + "/saves/save1.sav"},
                             run.game);
    if (sim.exit_code != 0) {
        run.output = sim.output;
        return;
    }
    ot2test::write_file(run.dir.file("events.txt"), events);
    // SDL's dummy drivers need no display or sound device.
    auto r = ot2test::run_process({OT2_BINARY, "load1"}, run.game,
                                  {{"OT2_CLOCK_STEP_MS", "10"},
                                   {"OT2_EVENTS", run.dir.file("events.txt")},
                                   {"OT2_REGISTRY", run.dir.file("registry.txt")},
                                   {"OT2_RUNTIME_DIR", run.dir.file("run")},
                                   {"SDL_VIDEODRIVER", "dummy"},
                                   {"SDL_AUDIODRIVER", "dummy"}});
    run.exit_code = r.exit_code;
    run.output = r.output;
    // Directory order is unspecified, so text from several logs may join in any order.
    for (const auto& e : std::filesystem::directory_iterator(run.game))
        if (e.path().extension() == ".!") run.log += ot2test::read_file(e.path().string());
}
