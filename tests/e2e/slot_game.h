// A headless run of the real program on its own copy of the sample data, in a game that simrun
// made and saved to a slot, loaded from the command line ("loadN"), or started from the main menu.
#pragma once
#include "test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The game simrun plays before saving: a whole galaxy, as the star map that a loaded game opens needs.
struct SavedGame {
    int slot = 5;
    int seed = 3;
    int planets = 20;
    int ticks = 1;
    int players = 2;
    // A simrun command file (absolute path), empty for none.
    std::string commands{};
};

// Whether the end-to-end tests repeat their runs to compare the pictures (run to run, 1 and 8
// raster threads). Under the sanitizers a frame costs ten times more and the sanitizers add
// nothing to that comparison, which the optimised build's suite makes: one run checks there.
#ifdef OT2_SANITIZED
inline constexpr bool REPEAT_PICTURE_RUNS = false;
#else
inline constexpr bool REPEAT_PICTURE_RUNS = true;
#endif

// The star map runs' game: slot 1, seed 7, 30 planets, saved after 100 ticks.
inline const SavedGame STAR_MAP_GAME{.slot = 1, .seed = 7, .planets = 30, .ticks = 100};

// A run that starts at the main menu (no "loadN"), as a new player's does; `registry` is what
// the game finds in its registry file ("Skirmish=1" skips the first-run questions).
struct MainMenuStart {
    std::string registry{};
};

// A run of a game the sample folder already holds in the slot ("loadN").
struct SampleSlot {
    int slot = 0;
};

class SlotGameRun {
public:
    // `config` becomes "init/config"; ready() tells whether the slot was written.
    explicit SlotGameRun(const std::string& config, const SavedGame& saved = {}) : SlotGameRun(saved.slot)
    {
        const std::string save = game_ + "/saves/save" + std::to_string(slot_) + ".sav";
        const std::string ticks = std::to_string(saved.ticks);
        std::vector<std::string> args{std::string(OT2_TOOLS_DIR) + "/simrun", "--seed", std::to_string(saved.seed),
                                      "--players", std::to_string(saved.players), "--planets",
                                      std::to_string(saved.planets), "--ticks", ticks};
        if (!saved.commands.empty()) args.insert(args.end(), {"--commands", saved.commands});
        args.insert(args.end(), {"--save-at", ticks, save});
        auto sim = ot2test::run_process(args, game_);
        ready_ = sim.exit_code == 0 && std::filesystem::exists(save);
        error_ = sim.output;
        ot2test::write_file(game_ + "/init/config", config);
    }

    // `config` becomes "init/config"; run() starts the program at the main menu.
    SlotGameRun(const std::string& config, const MainMenuStart& start) : SlotGameRun(0)
    {
        from_menu_ = true;
        ready_ = true;
        ot2test::write_file(game_ + "/init/config", config);
        ot2test::write_file(dir_.file("registry.txt"), start.registry);
    }

    // `config` becomes "init/config"; ready() tells whether the sample holds the slot.
    SlotGameRun(const std::string& config, const SampleSlot& sample) : SlotGameRun(sample.slot)
    {
        ready_ = std::filesystem::exists(game_ + "/saves/save" + std::to_string(slot_) + ".sav");
        if (!ready_) error_ = "the sample has no slot " + std::to_string(slot_);
        ot2test::write_file(game_ + "/init/config", config);
    }

    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    const std::string& game() const { return game_; }
    std::string file(const std::string& relative) const { return dir_.file(relative); }

    // Runs "loadN" (or the main menu) with the event script and the virtual clock (10 ms a frame unless given); a
    // positive `raster_threads` sets the rasterizer's thread count, else the test's own stands.
    ot2test::ProcessResult run(const std::string& events, int clock_step_ms = 10, int raster_threads = 0) const
    {
        ot2test::write_file(dir_.file("events.txt"), events);
        std::map<std::string, std::string> env{{"OT2_CLOCK_STEP_MS", std::to_string(clock_step_ms)},
                                                             {"OT2_EVENTS", dir_.file("events.txt")},
                                                             {"OT2_REGISTRY", dir_.file("registry.txt")},
                                                             {"OT2_RUNTIME_DIR", dir_.file("run")},
                                                             {"SDL_VIDEODRIVER", "dummy"},
                                                             {"SDL_AUDIODRIVER", "dummy"}};
        if (raster_threads > 0) env["OT2_RASTER_THREADS"] = std::to_string(raster_threads);
        if (from_menu_) return ot2test::run_process({OT2_BINARY}, game_, env);
        return ot2test::run_process({OT2_BINARY, "load" + std::to_string(slot_)}, game_, env);
    }

    // Every log file the game folder holds, one after another.
    std::string logs() const
    {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(game_))
            if (e.path().extension() == ".!") all += ot2test::read_file(e.path().string());
        return all;
    }
    // The n-th Shift+F12 picture (empty when none was taken).
    std::string shot(int n) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "/grab%03d.bmp", n);
        return ot2test::read_file(game_ + name);
    }
    // Copies the first `count` pictures to the folder that the environment variable `folder_env`
    // names, as PREFIXi.bmp (for looking at them); nothing when it is unset.
    void keep_shots(const char* folder_env, const std::string& prefix, int count) const
    {
        if (const char* folder = std::getenv(folder_env))
            for (int i = 0; i < count; ++i)
                ot2test::write_file(std::string(folder) + "/" + prefix + std::to_string(i) + ".bmp", shot(i));
    }

private:
    // The game folder (a copy of the sample data) and the program's runtime folder.
    explicit SlotGameRun(int slot) : game_(dir_.path() + "/game"), slot_(slot)
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game_);
        std::filesystem::create_directories(dir_.path() + "/run");
    }

    ot2test::TempDir dir_{false};
    std::string game_;
    int slot_;
    bool from_menu_ = false;
    bool ready_ = false;
    std::string error_;
};

// Event lines that take a screenshot at `ms`: Shift held, F12, Shift released, `gap_ms` apart
// (whole frames of the run's virtual clock).
inline std::string screenshot_keys(int ms, int gap_ms = 10)
{
    return std::to_string(ms) + " keydown Left Shift\n" + std::to_string(ms + gap_ms) + " key F12\n" +
           std::to_string(ms + 2 * gap_ms) + " keyup Left Shift\n";
}

// A pixel of a 640x480 24-bit screenshot as 0xRRGGBB (rows bottom-up after a 54-byte header);
// 0 outside a picture too short to hold it.
inline uint32_t shot_pixel(const std::string& bmp, int x, int y)
{
    const size_t at = 54 + (size_t(479 - y) * 640 + size_t(x)) * 3;
    if (at + 3 > bmp.size()) return 0;
    return uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
}

// How many pixels of the rectangle [x0, x1) x [y0, y1) of a screenshot pass `test` (r, g, b).
inline int pixels_where(const std::string& bmp, int x0, int y0, int x1, int y1, bool (*test)(int r, int g, int b))
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t c = shot_pixel(bmp, x, y);
            n += test(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255));
        }
    return n;
}
// Text in palette colour 3 (yellow) and 12 (dark grey, a little of the colony menu's green
// backing in it).
inline bool text_yellow(int r, int g, int b) { return r >= 240 && g >= 240 && b < 64; }
inline bool text_grey(int r, int g, int b)
{
    return std::min({r, g, b}) >= 60 && std::max({r, g, b}) <= 110 && std::max({r, g, b}) - std::min({r, g, b}) < 25;
}
