// Two machines of one 2-human network game (or more: RunSpec::machines), each in a process
// of its own, each client joined to the host by a socket pair that carries the real tick
// exchange. Each machine runs the program's own
// game tick, plays its empire's scripted commands and records a hash of the shared game
// state every game day; the test compares the two records.
//
// Why processes: the game state is hundreds of process-wide tables. Swapping them between
// two machines in one process would need a list that every later feature must extend,
// and a table missing from it makes two machines share memory and agree by accident. A
// forked process owns a whole copy of every table without any list, and the two machines
// run in parallel.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

struct TervTipus;

namespace twomachines {

constexpr int TWO_YEARS = 720; // game days

// One command as the sending machine puts it on the wire: each field's bytes as they stand.
struct ForgedCommand {
    int machine; // 1 the host, 2 and on the clients
    int day;
    int type;
    int empire; // the empire written in the command; the host checks it against the sender
    // Made on the sending machine when it sends, from the state it holds then.
    std::function<std::vector<std::vector<uint8_t>>()> fields;
};
std::vector<uint8_t> int_bytes(int32_t v);
std::vector<uint8_t> float_bytes(float v);

struct RunSpec {
    // Machines, each with a human player: machine n plays empire n, machine 1 hosts.
    int machines = 2;
    // The game starts as the lobby starts it: the host's start step sends its settings and the
    // seed (chosen then), each client starts from what arrives. Otherwise every machine sets
    // up `seed`'s custom game with two computer players and the scenario.
    bool lobby_start = false;
    int seed = 4711;
    int days = TWO_YEARS;
    std::string folder; // where the machines leave their files (saves, records)
    // At the end of this day machine 1 saves the game and both machines load it.
    int save_and_load_day = -1;
    // At the end of this day machine 2 throws its game away and takes machine 1's
    // snapshot, as a player joining the running game does.
    int rejoin_day = -1;
    // On this day machine 2 changes the shared state on its own (the harness's own check).
    int desync_day = -1;
    // Each machine's local settings differ (difficulty in its config, developer options,
    // game speed before a join), as two players' computers do.
    bool local_settings_differ = true;
    // A test's own game in place of the scenario, where set (run in each machine's process):
    // its set-up, the commands of each machine's player on a day, and at each day's end a
    // look at the state; `report` is the line each machine hands back (MachineRun::report).
    void (*set_up)() = nullptr;
    void (*commands)(int empire, int day) = nullptr;
    void (*day_end)(int day) = nullptr;
    std::string (*report)() = nullptr;
    // The save and load and the rejoin come again every this many days after their first (0 once).
    int events_every = 0;
    // Commands a machine sends as they stand, beside the scenario's: what a hostile player forges.
    std::vector<ForgedCommand> forged;
    // From this day on both players also send random commands every day, legal and hostile
    // ones mixed; -1 never.
    int random_commands_from = -1;
    // Each machine keeps its game logs in its folder ("machine1/prglog.!").
    bool logs = false;
    // Runs on both machines after the scenario's set-up.
    void (*after_set_up)() = nullptr;
    // On this day empire 2 is defeated on both machines; machine 2 then stops but stays
    // connected, as a defeated player's program does.
    int defeat_day = -1;
    // From this day machine 2 sends nothing and stays connected (a hung program).
    int silent_day = -1;
    // On this day both machines start a space battle and a ground war that are fought in real
    // time, as the galaxy step starts them when it does not resolve them at once.
    int real_time_battle_day = -1;
};

// The shared-state hash of a day, and hashes of its main tables to tell where two
// machines part (see part_names).
constexpr int STATE_PARTS = 6;
struct DayHash {
    int32_t day;
    uint64_t hash;
    uint64_t parts[STATE_PARTS];
};
extern const char* const part_names[STATE_PARTS];

// What one machine saw of the scenario, to prove that things happened.
struct Activity {
    int32_t fleets_moved = 0;       // fleets of empires 1 and 2 away from where they started
    int32_t ships_built = 0;        // ships added since the start
    int32_t virus_fleets = 0;       // fleets that carried the virus at some day's end
    int32_t wormhole_jumps = 0;     // days on which a wormhole end had been used
    int32_t planets_discovered = 0; // discoveries of empires 1 and 2 since the start
    int32_t market_deliveries = 0;  // units the market delivered to empires 1 and 2
    int32_t market_offers = 0;      // offer slots in use at the last day's end
    int32_t spy_missions = 0;       // missions that the agents of empires 1 to 8 started
    int32_t synch_failures = 0;     // days that ended with "Synchronisation failed" on the screen
    int32_t random_commands = 0;    // commands this machine's random player sent
    int32_t ticks = 0;              // game ticks run
    int32_t defeated_tick = 0;      // lockstep tick at which empire 2 was defeated
    int32_t left_tick = 0;          // lockstep tick after which empire 2's player had left
    int32_t battle_steps = 0;       // steps of the longest space battle
    int32_t handover_waits = 0;     // ground wars whose decision waited for the hand-over
};

struct MachineRun {
    std::vector<DayHash> days;
    Activity activity;
    std::string failure; // empty when the machine ran to the end
    std::string report;  // what RunSpec::report gave at the end
};

// A plan of `days` whose machines leave their files and keep their game logs in `folder`.
RunSpec logged_plan(const std::string& folder, int days);

std::array<MachineRun, 2> run_two_machines(const RunSpec& plan);
// Every machine of the plan, machine 1 first.
std::vector<MachineRun> run_machines(const RunSpec& plan);

// The first day whose hashes differ between machine 1 and another; -1 when every recorded
// day agrees (and all recorded the same days).
int first_difference(const std::array<MachineRun, 2>& runs);
int first_difference(const std::vector<MachineRun>& runs);
// "day N: planets fleets" for the first day that differs; empty when none.
std::string describe_difference(const std::array<MachineRun, 2>& runs);
std::string describe_difference(const std::vector<MachineRun>& runs);
// A machine's folder below RunSpec::folder ("machine1").
std::string machine_folder(const RunSpec& plan, int machine);
// Why not every machine of the plan ran all its days, a line per machine that did not ("machine
// 2: <failure>", "machine 3 ran 5 days"); empty when all did.
std::string unfinished_machines(const std::vector<MachineRun>& runs, const RunSpec& plan);
// The ownerless planet farthest from every owned planet and every fleet; 0 when none.
int loneliest_free_planet();
// The word after "key " in a report line ("key value key2 value2"); empty when missing.
std::string field(const std::string& report, const std::string& key);

// ---- the scenario (two_machine_scenario.cpp) ----------------------------------------------
// Later features add their set-up and commands there.

// Runs on both machines after the new game is prepared and before its first tick: changes
// the shared state the same way on both.
void set_up_scenario();
// Queues the commands that `empire`'s player gives on game day `day` (0 = the first day);
// each machine queues only its own empire's.
void queue_scenario_commands(int empire, int day);
// The real-time battles of RunSpec::real_time_battle_day: started on both machines alike, and
// the players' commands on the days after (`day` counted from the start).
void start_real_time_battles();
void queue_battle_commands(int empire, int day);

// ---- random players (two_machine_random.cpp) ----------------------------------------------

// Sends a command with its fields as they stand (any count, any sizes).
void send_forged(int type, int empire, const std::vector<std::vector<uint8_t>>& fields);
// Queues `count` random commands of `empire`'s player for the day: rows of the command table
// with fields drawn from what the player owns, what others own and values past every range,
// some of them cut short or too long. Returns how many it queued.
int queue_random_commands(int empire, int count, std::mt19937& draw);

// The empire's finished ship design (no base, no fighter: fighters are carried units) with the
// least positive value of `key` (its price, its build time); 0 when it has none.
int least_ship_design(int empire, int32_t (*key)(const TervTipus&));

} // namespace twomachines
