// mksave GAMEFOLDER: writes the sample's saved game of slot 9 through the game's own save code:
// a small game played for a month and a half (so the information screen has statistics), with
// three story messages in the queue, one of them a conversation. Run after mkdata.
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "info/messages.h"
#include "info/starlog.h"
#include "platform/fs.h"
#include "shell/main.h"
#include "shell/routines.h"
#include "surface/terrain.h"

#include <cstdio>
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
    std::vector<uint8_t> bytes;
    std::filesystem::create_directories("saves");
    if (!save_game_to_bytes("Messages sample", bytes) ||
        !platform::write_file_atomic(save_slot_path(9), bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mksave: cannot save: %s\n", save_error_text.c_str());
        return 1;
    }
    std::printf("mksave: wrote %s\n", save_slot_path(9).c_str());
    return 0;
}
