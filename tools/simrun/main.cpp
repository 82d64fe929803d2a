// Headless game driver: sets up a custom game from a seed, runs game ticks on the program's
// own code path, and prints a hash of the game state and the time per tick.
//
//   simrun --seed S --players P --planets N --ticks T [--commands FILE]
//
// A command file holds one command a line: "<tick> <type> <empire> <field>..." where a field
// is an int ("12"), a float ("3.5" or "f:3"), or a text ("s:hello"); "#" starts a comment.
#include "gamestate/simulation.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: simrun --seed S --players P --planets N --ticks T [--commands FILE]\n");
    return 2;
}

bool parse_int(const char* text, long lo, long hi, int& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    SimulationSetup setup;
    int ticks = -1;
    bool have_seed = false, have_players = false, have_planets = false;
    std::string commands;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (arg == "--seed") have_seed = parse_int(value, -2147483647L - 1, 2147483647L, setup.seed);
        else if (arg == "--players") have_players = parse_int(value, 2, 8, setup.players);
        else if (arg == "--planets") have_planets = parse_int(value, 7, 199, setup.planets);
        else if (arg == "--ticks") { if (!parse_int(value, 0, 100000000, ticks)) return usage(); }
        else if (arg == "--commands") commands = value;
        else return usage();
    }
    if (!have_seed || !have_players || !have_planets || ticks < 0) return usage();

    CommandScript script;
    if (!commands.empty()) {
        std::string error;
        if (!load_command_script(commands.c_str(), script, error)) {
            std::fprintf(stderr, "simrun: %s\n", error.c_str());
            return 1;
        }
    }
    start_simulation(setup);
    auto begin = std::chrono::steady_clock::now();
    run_simulation_ticks(ticks, &script);
    auto end = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(end - begin).count();
    std::printf("state %016llx\n", static_cast<unsigned long long>(game_state_hash()));
    std::printf("ms_per_tick %f\n", ticks > 0 ? ms / ticks : 0.0);
    return 0;
}
