// A headless run of the real program on its own copy of the sample data, in a small
// single-player game that simrun made and saved to slot 5, loaded from the command line.
#pragma once
#include "test_support.h"

#include <filesystem>
#include <string>
#include <vector>

class SlotGameRun {
public:
    // `config` becomes "init/config"; ready() tells whether slot 5 was written. The game is a
    // whole galaxy, as the star map that a loaded game opens needs.
    explicit SlotGameRun(const std::string& config) : game_(dir_.path() + "/game")
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game_);
        std::filesystem::create_directories(dir_.path() + "/run");
        auto sim =
            ot2test::run_process({std::string(OT2_TOOLS_DIR) + "/simrun", "--seed", "3", "--players", "2", "--planets",
                                  "20", "--ticks", "1", "--save-at", "1", game_ + "/saves/save5.sav"},
                                 game_);
        ready_ = sim.exit_code == 0 && std::filesystem::exists(game_ + "/saves/save5.sav");
        error_ = sim.output;
        ot2test::write_file(game_ + "/init/config", config);
    }

    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    const std::string& game() const { return game_; }
    std::string file(const std::string& relative) const { return dir_.file(relative); }

    // Runs "load5" with the event script and the virtual clock (10 ms a frame unless given).
    ot2test::ProcessResult run(const std::string& events, int clock_step_ms = 10) const
    {
        ot2test::write_file(dir_.file("events.txt"), events);
        return ot2test::run_process({OT2_BINARY, "load5"}, game_,
                                    {{"OT2_CLOCK_STEP_MS", std::to_string(clock_step_ms)},
                                     {"OT2_EVENTS", dir_.file("events.txt")},
                                     {"OT2_REGISTRY", dir_.file("registry.txt")},
                                     {"OT2_RUNTIME_DIR", dir_.file("run")},
                                     {"SDL_VIDEODRIVER", "dummy"},
                                     {"SDL_AUDIODRIVER", "dummy"}});
    }

private:
    ot2test::TempDir dir_{false};
    std::string game_;
    bool ready_ = false;
    std::string error_;
};
