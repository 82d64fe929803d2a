// mksave GAMEFOLDER: writes the sample's saved games of slots 9, 8 and 7 through the game's own
// save code. Slot 9: a small game played for a month and a half (so the information screen has
// statistics), with three story messages in the queue, one of them a conversation. Slot 8: the
// invasion the ground battle tests fight, 100 ticks before the player's troops land. Slot 7: the
// space battle the battle screen's tests fight, 100 ticks before it starts. Run after mkdata.
#include "colony/colony_view.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "groundbattle/grwar.h"
#include "info/messages.h"
#include "spacebattle/spacewar.h"
#include "info/starlog.h"
#include "platform/fs.h"
#include "shell/main.h"
#include "starmap/screen.h"
#include "base/routines.h"
#include "surface/terrain.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A message as a loaded save brings it: the queue is filled by loads alone.
void queue_message(int id, int type, int date, std::initializer_list<const char*> aliases)
{
    int k = message_count++;
    MessageRecord& r = message_queue_records[k];
    r = {};
    r.id = id;
    r.date = date;
    for (auto& alias : r.aliases) std::snprintf(alias, MESSAGE_ALIAS_SIZE, "%s", UNSET_ALIAS);
    int n = 1;
    for (const char* a : aliases) std::snprintf(r.aliases[n++], MESSAGE_ALIAS_SIZE, "%s", a);
    MessageType[k] = type;
    message_answer_paths[k] = {};
}

bool write_slot(int slot, const char* name)
{
    std::vector<uint8_t> bytes;
    std::filesystem::create_directories("saves");
    if (!save_game_to_bytes(name, bytes)) {
        std::fprintf(stderr, "mksave: cannot save: %s\n", save_error_text.c_str());
        return false;
    }
    if (!platform::write_file_atomic(save_slot_path(slot), bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mksave: cannot save %s: %s\n", save_slot_path(slot).c_str(), std::strerror(errno));
        return false;
    }
    std::printf("mksave: wrote %s\n", save_slot_path(slot).c_str());
    return true;
}

// The invasion's game from its start, with its order queued; false when the map has none. The
// garrison is one tank and a rocket tower against two tanks, a mine layer and a strike carrier:
// a fight the player can win with every order the surface offers, not one decided before it
// starts.
bool start_invasion(CommandScript& script, SampleInvasion& s)
{
    start_simulation({4711, 3, 30});
    s = {};
    std::string error;
    script = {};
    return set_up_sample_invasion(s, 1, 1.5f) && arm_sample_invasion(s) &&
           parse_command_script(sample_invasion_order(s, 30), script, error);
}

// Slot 8: played once to find the landing's tick, then again to 100 ticks before it.
bool write_invasion_slot()
{
    CommandScript script;
    SampleInvasion s;
    if (!start_invasion(script, s)) return false;
    ground_battle_stats = {};
    int landing = 0;
    while (!ground_battle_stats.started && landing < 5000) {
        run_simulation_tick(&script);
        ++landing;
    }
    if (!ground_battle_stats.started || landing <= 100 || !start_invasion(script, s)) return false;
    for (int t = 0; t < landing - 100; ++t) run_simulation_tick(&script);
    // The invaded planet's surface is looked at from low over the ground, turned from the start
    // view a new game gives: the view the ground battle's tests place their clicks in.
    if (GrWar* w = ground_war(s.target))
        std::copy(std::begin(DEFAULT_COLONY_CAMERA), std::end(DEFAULT_COLONY_CAMERA), w->camera);
    return write_slot(8, "Ground battle sample");
}

// The space battle's game from its start, with its order queued.
bool start_space_battle(CommandScript& script)
{
    start_simulation({7, 2, 30});
    SampleSpaceBattle s;
    std::string error;
    script = {};
    return set_up_sample_space_battle(s, SAMPLE_BATTLE_DISTANCE) &&
           parse_command_script(sample_space_battle_order(s, 1), script, error);
}

// Slot 7: played once to find the battle's first tick, then again to 100 ticks before it.
bool write_space_battle_slot()
{
    CommandScript script;
    if (!start_space_battle(script)) return false;
    space_battle_stats = {};
    int start = 0;
    while (!space_battle_stats.space_started && start < 5000) {
        run_simulation_tick(&script);
        ++start;
    }
    std::printf("mksave: the space battle starts at tick %d\n", start);
    if (!space_battle_stats.space_started || start <= 101 || !start_space_battle(script)) return false;
    for (int t = 0; t < start - 100; ++t) run_simulation_tick(&script);
    return write_slot(7, "Space battle sample");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksave GAMEFOLDER\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "mksave: cannot open %s\n", argv[1]);
        return 1;
    }
    read_config_file(config_strings, "init/config");
    load_game_folder_data();
    load_terrain_catalogue();
    start_simulation({9, 4, 40});
    const int32_t start = GameTime;
    while (GameTime < start + 45 * GAME_TIME_PER_DAY) run_simulation_tick(nullptr);
    queue_message(1001, 0, GameTime - 500, {"Tessa Port"});
    queue_message(1002, 9, GameTime - 200, {"Arkos", "Vanguard"});
    queue_message(1003, 3, GameTime - 50, {"the Envoys"});
    // As a scenario start does: its description opens the star log.
    add_star_log_entry("The messages sample: three messages wait on the message screen, one of them an envoy "
                       "who asks for an answer.",
                       2, "", "");
    // A new game opens its star map on the known planets; a headless game has no star map visit
    // to set the view, and the saved one would look at empty space.
    reset_star_map_view_at_once();
    if (!write_slot(9, "Messages sample")) return 1;
    if (!write_invasion_slot()) {
        std::fprintf(stderr, "mksave: the invasion sample found no landing\n");
        return 1;
    }
    if (!write_space_battle_slot()) {
        std::fprintf(stderr, "mksave: the space battle sample found no battle\n");
        return 1;
    }
    return 0;
}
