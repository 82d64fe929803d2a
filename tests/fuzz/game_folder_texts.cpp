// The text files of the game folder and the player's settings, each read by its own reader:
// the first input byte picks the file, the rest is its bytes. A bad file is read as far as it
// makes sense or refused with a log line; it never ends the program (a fatal error is a
// finding here) or reads outside a buffer.
#include "data_fuzz_support.h"
#include "gamestate/infos.h"
#include "gamestate/notices.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "base/options.h"
#include "base/routines.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

void scenario_catalogue()
{
    free_scenario_list();
    build_scenario_list();
    for (const auto& entry : scenario_list.entries) join_scenario_description(*entry);
    free_scenario_list();
}

void high_scores()
{
    ScenarioEntry entry;
    read_high_scores("fuzz", entry);
    for (int value : {1, 5000, 2000000000}) is_high_score("fuzz", value);
}

void game_infos()
{
    load_game_info();
    for (int k = 0; k < game_info_def_count && k < 8; ++k) add_game_info(game_info_defs[k].azon, k, 7, -3, k);
    free_game_info();
}

void numbered_messages()
{
    for (int number : {0, 5, 8, 9, 12345}) post_numbered_message2(number, "Alpha", "Beta", 1, 0);
}

void settings()
{
    ConfigStringList list;
    read_config_file(list, "init/config");
    for (const char* name : {"startscreen", "lang", "LANG", "", "nolog"}) get_config_string(list, name, "dflt");
}

void irc_server()
{
    char server[500];
    read_default_irc_server(server, sizeof server);
}

const struct {
    const char* path;
    void (*read)();
} files[] = {
    {"scenario/fuzz.dsc", scenario_catalogue},
    {"text/tolscr.txt", high_scores},
    {"registry.txt", high_scores},
    {"text/fajinfo.txt", read_race_descriptions},
    {"text/gameinfo.txt", game_infos},
    {"text/uzenet.txt", numbered_messages},
    {"init/config", settings},
    {"init/init", read_init_options},
    {"ircsrv", irc_server},
    {"autojoin", read_autojoin},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::enter_work_folder();
        setenv("OT2_REGISTRY", "registry.txt", 1);
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 20000) return 0;
    const auto& file = files[data[0] % std::size(files)];
    fuzz_support::write_bytes(file.path, data + 1, size - 1);
    // None of these files may end the program, whatever it holds.
    try {
        file.read();
    } catch (const FatalErrorException& e) {
        std::fprintf(stderr, "fuzz: %s ended the program: %s\n", file.path, e.message.c_str());
        std::abort();
    }
    std::remove(file.path);
    return 0;
}
