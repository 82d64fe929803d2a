// Headless running of a game on the program's own code path: set-up from a seed, game
// ticks with the lockstep step, scripted commands and a hash of the game state. Serves the
// simrun tool, the tests and the benchmarks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SimulationSetup {
    int seed = 1;
    int players = 4; // empires 1..players take part, empire 1 human
    int planets = 90;
    // The custom game's start planets and technology level (the skirmish set-up's choices).
    int start_mode = 0;
    int tech_level = 0;
};

struct ScriptedCommand {
    int tick = 0;
    int type = 0;
    int empire = 0;
    std::vector<std::vector<uint8_t>> fields;
};
struct CommandScript {
    std::vector<ScriptedCommand> commands; // in tick order
    size_t next = 0;
};

// Parses "<tick> <type> <empire> <field>..." lines; on the first bad line false, with the
// error "line N: <reason>". Ticks never go backwards, the type has a row in the command
// table, and every field its payload names is given.
bool parse_command_script(const std::string& text, CommandScript& script, std::string& error);
bool load_command_script(const char* path, CommandScript& script, std::string& error);

// What the screens show that a single-player tick heeds: a battle watched on its screen, or
// a ground battle on the colony shown, stops the world but for the battle. The shell
// installs the hook; without it (headless runs) no screen is shown.
struct TickView {
    bool battle_screen = false;
    bool colony_screen = false;
    int colony_planet = 0;
};
extern TickView (*tick_view_hook)();

// The game logic of one tick (date, daily steps, colonies, galaxy, battles), without the
// lockstep step: the main loop and the headless runs share it.
void run_game_logic_tick();
// Whether the day's computer-player step runs: the developer option "ai" switches it off in
// a single-player game only, as it is each machine's own.
bool computer_players_run();
// Set when a saved game was loaded, cleared by the next game tick.
extern uint8_t game_just_loaded;

// A single-player custom game on this machine, ready for its first tick.
void start_simulation(const SimulationSetup& setup);
// One game tick in the main loop's order: the game logic, the synchronisation request and
// the lockstep step with the command handlers. Scripted commands of the tick are queued first.
void run_simulation_tick(CommandScript* script);
void run_simulation_ticks(int ticks, CommandScript* script);
// Number of game ticks run since start_simulation.
extern int simulation_tick;

// FNV-1a hash of the saved game-state stream and of the planet, fleet, ship and unit
// tables, money, calendar and random streams.
uint64_t game_state_hash();

// The hash of what every machine of a network game must hold alike: game_state_hash with
// the local empire left out, and the tick counter, derived tables and speed that the
// galaxy step reads. Two machines in step give the same value whatever their local
// empire and options.
uint64_t shared_state_hash();
