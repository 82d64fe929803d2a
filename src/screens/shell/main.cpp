/*
 * Starts the game, runs it and handles its end. WinMain runs game_main inside a crash frame;
 * game_main takes the instance lock, reads the configuration, loads the texts, opens the window,
 * registers the screens and enters run_main_loop. After a crash handle_crash writes the logs,
 * frees the display, saves a single-player game if its state is whole, and may start a new copy
 * that loads this save. An environment variable carries the count of restarts from copy to copy,
 * so that a crash loop ends. The handlers for closing the window, the cursor clip and the memory
 * warnings are here too.
 */
#include "shell/main.h"
#include "gamestate/simulation.h"

#include "audio/sound.h"
#include "battlescreen/battle_screen.h"
#include "colony/colony.h"
#include "colony/design.h"
#include "researchscreen/research_screen.h"
#include "colonyscreen/colony_screen.h"
#include "colony/research_screen.h"
#include "empire/diplomac.h"
#include "empirescreens/diplomacy_screen.h"
#include "empirescreens/diplomacy_texts.h"
#include "empirescreens/spy_screen.h"
#include "empirescreens/trade_screen.h"
#include "infoscreen/info_screen.h"
#include "messagescreen/message_screen.h"
#include "helpscreen/help_screen.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/3dsystem.h"
#include "gamestate/calendar.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/invention_table.h"
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "ircscreen/irc_screen.h"
#include "setupscreen/setup_screen.h"
#include "menu/mainmenu.h"
#include "net/setup_names.h"
#include "net/multipl.h"
#include "platform/clock.h"
#include "platform/crash.h"
#include "platform/crt_random.h"
#include "platform/events.h"
#include "platform/stop_signals.h"
#include "platform/fs.h"
#include "platform/instance_lock.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "designscreen/designer.h"
#include "starmap/scene.h"
#include "platform/process.h"
#include "base/file.h"
#include "base/strtab.h"
#include "shell/console.h"
#include "shell/keys.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "shell/options_screen.h"
#include "base/routines.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "surface/colony3d.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

uint8_t window_active = 0;
// Filled in game_main before the game sets its own clip, and put back on deactivation, at the end
// and before error boxes.
CursorRect saved_cursor_clip = {0, 0, 0, 0};
const CursorRect game_cursor_clip = {0, 0, 637, 475};
// Serves as the default for the "startscreen" setting. command_line_load opens this screen after
// loading a slot; a plain start goes to the main menu.
int start_screen = 2;

namespace {

constexpr const char* kVersion = "Version Demo 1.00f";
// Set in the environment of a restarted copy; it holds the number of restarts in a row so far.
constexpr const char* kRestartCountVariable = "OT2_CRASH_RESTARTS";
// A run that lasted this long before crashing was a real session, not a crash loop.
constexpr int kRestartChainResetSeconds = 60;

CursorRect active_cursor_clip = {0, 0, 0, 0};
// WinMain sets this again, so a run's length counts from there.
std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();

// Text that does not start with a number gives 0, so a misspelt setting reads as 0.
int to_int(const std::string& s) { return std::atoi(s.c_str()); }

// "setup.exe": an executable set-up program in the game folder.
void run_setup_program()
{
    // Names are tried in this order and the first executable one is run; the rest are then not
    // looked at.
    for (const char* name : {"setup", "setup.sh", "setup.exe"}) {
        std::string path = platform::resolve_path(name);
        if (!platform::is_executable_file(path)) continue;
        // A bare name gets "./" so that it means the file in the current folder, not a command to
        // be looked up on the search path.
        if (path.find('/') == std::string::npos) path = "./" + path;
        int rc = platform::spawn_process(path, {path}, true);
        if (rc != 0) std::fprintf(stderr, "setup: %s ended with %d\n", path.c_str(), rc);
        return;
    }
    std::fprintf(stderr, "setup: no set-up program in the game folder; going on without \"zr2.ini\"\n");
}

// Hooked in by WinMain to run before the box of a fatal error. It gives back the cursor and the
// display; before a display exists there is nothing to give back.
void fatal_before_box()
{
    if (!display_exists()) return;
    clip_cursor(&saved_cursor_clip);
    clear_mouse_mask_map();
    release_display_objects(1);
}

[[noreturn]] void fatal_raise_exception() { platform::raise_breakpoint(); }

void log_crash_line(const char* text)
{
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it is.
    log_print(5, "%s", text);
    multi_log("%s", text);
    game_log("%s", text);
}

void start_up_language(const std::string& lang) { choose_language(lang.c_str()); }

// Starts a single-player game first and then loads the slot over it. Called from game_main once
// settings, hooks and screens are in place.
void command_line_load(int slot)
{
    SingleStartGame();
    set_game_speed(1);
    start_game_clocks();
    game_just_loaded = 1;
    // Raised around the load so that crash_autosave_wanted refuses to save a half-loaded state if
    // the load crashes.
    game_state_loading = 1;
    bool loaded = save_or_load_game(slot, "", 1);
    game_state_loading = 0;
    if (!loaded) {
        // A slot that cannot be read leaves no whole game behind: stay in the main menu.
        sys_log("Loading slot %d at start failed", slot);
        platform::message_box("Orvandel2", "Loading slot " + std::to_string(slot) + " failed: " + save_error_text,
                              platform::BoxButtons::Ok, platform::BoxIcon::Error);
        // current_screen is left alone here, so the main menu chosen by game_main stays.
        game_running = 0;
        return;
    }
    load_message_animation_index();
    set_game_speed(1);
    lockstep_wait = 0;
    options_from_menu = 0;
    // Set directly instead of through requested_screen, which game_main clears before the main
    // loop.
    current_screen = start_screen;
    screen_change_pending = 1;
}

int restart_count()
{
    auto ran = std::chrono::steady_clock::now() - process_start;
    return crash_restarts_in_a_row(std::getenv(kRestartCountVariable),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(ran).count());
}

// Starts a new copy of the program with the old arguments, and with "load23" if the crash save
// worked. The limit on restarts in a row ends a loop in which each copy crashes soon after its
// start.
void restart_program(bool saved)
{
    int count = restart_count();
    if (count >= MAX_CRASH_RESTARTS) {
        log_print(5, "No restart: the program crashed again right after a restart");
        close_log_files();
        std::fprintf(stderr, "crash: not restarting again (%d restart(s) in a row)\n", count);
        return;
    }
    std::string self = platform::executable_path();
    // If the system cannot name the running program, the first command line word serves instead.
    if (self.empty()) self = command_line().empty() ? "" : command_line()[0];
    std::vector<std::string> args = restart_arguments(command_line(), saved);
    // The new copy must find the instance lock free.
    platform::release_instance_lock();
    // The new copy inherits the count raised by one: after one earlier restart it gets
    // "OT2_CRASH_RESTARTS=2".
    std::string marker = std::string(kRestartCountVariable) + "=" + std::to_string(count + 1);
    if (platform::spawn_process(self, args, false, {marker}) != 0)
        std::fprintf(stderr, "crash: cannot restart %s\n", self.c_str());
}

// The order matters: log the crash first, then free the cursor and the display for the message
// box, then close the sockets, and save last, as each later step relies on more of the crashed
// program's state.
void handle_crash(const platform::CrashInfo& info)
{
    // Logging is forced on, since "nolog" defaults to 1 and the crash would otherwise leave no
    // trace in the logs.
    nolog = 0;
    singlelog = 1;
    loglevel = 3;
    close_log_files();
    log_crash_line(kVersion);
    char line[80];
    std::snprintf(line, sizeof line, "Unhandled exception at 0x%llX  ", static_cast<unsigned long long>(info.address));
    log_crash_line(line);
    // Closed after each stage so that the lines written so far are kept if a later stage fails
    // too.
    close_log_files();

    clip_cursor(&saved_cursor_clip);
    if (display_exists()) {
        clear_mouse_mask_map();
        release_display_objects(1);
    }
    platform::message_box("Sorry...", info.text, platform::BoxButtons::Ok, platform::BoxIcon::Exclamation);

    if (multiplayer_game) {
        log_crash_line("Socket zaras");
        close_log_files();
        shutdown_sockets();
    }
    close_log_files();

    bool saved = crash_autosave_wanted();
    if (saved) {
        game_state_loading = 1; // a crash inside the save must not save again
        // Slot 23 must match the "load23" that restart_arguments adds. On failure saved turns
        // false and the new copy is not told to load the slot.
        saved = save_or_load_game(23, "Exception autosave", 2);
        close_log_files();
        if (saved) {
            auto answer = platform::message_box(
                "Sorry...",
                "Dear Player, our program performed an illegal operation, and will be terminated. The game has been "
                "saved to the last slot.",
                platform::BoxButtons::RetryCancel, platform::BoxIcon::Exclamation);
            // Cancel ends the program without a restart; Retry goes on to it.
            if (answer == platform::BoxResult::Cancel) return;
        }
    }
    // Also reached when nothing was saved. The player is then not asked, and the new copy starts
    // in the main menu.
    restart_program(saved);
}

struct MainArgs {
    int argc;
    char** argv;
};

int run_game_main(void* context)
{
    auto* a = static_cast<MainArgs*>(context);
    return game_main(a->argc, a->argv);
}

} // namespace

// Builds the new copy's arguments: {"game", "load5", "demomode"} with a save becomes {"game",
// "demomode", "load23"}. Without a save the old load word is still dropped, so a slot that crashes
// the game is not loaded again.
std::vector<std::string> restart_arguments(const std::vector<std::string>& old_args, bool saved)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < old_args.size(); ++i) {
        const std::string& a = old_args[i];
        // The first word is the program's name and is kept even if it begins with "load". Case is
        // ignored, so "LOAD5" is dropped as well.
        if (i > 0 && a.size() >= 4 && ::strncasecmp(a.c_str(), "load", 4) == 0) continue;
        out.push_back(a);
    }
    if (saved) out.push_back("load23");
    return out;
}

// A run of exactly 60000 ms still counts as part of the chain; 60001 ms resets it to 0. A missing,
// unreadable or negative inherited value counts as 0.
int crash_restarts_in_a_row(const char* inherited, int64_t milliseconds_ran)
{
    if (milliseconds_ran > int64_t{kRestartChainResetSeconds} * 1000) return 0;
    int n = inherited ? std::atoi(inherited) : 0;
    return n < 0 ? 0 : n;
}

bool crash_autosave_wanted()
{
    // A state half loaded or half set up would make a broken save and, through "load23",
    // another crash at the next start.
    return game_running && !multiplayer_game && !game_state_loading;
}

// Stores the rectangle without touching the system cursor. Null leaves the stored clip as it is.
void clip_cursor(const CursorRect* rect)
{
    // A window on a desktop leaves the system cursor free; the game keeps its own clip.
    if (rect) active_cursor_clip = *rect;
}

namespace {
// The measured amount in full: `free_memory` is an int and stops at 2 GiB, which the shown
// line must not pass off as the machine's free memory.
uint64_t free_memory_bytes = UINT64_MAX;
} // namespace

// Works out the memory figures from a measurement, or from null when none could be made. It takes
// the status as a parameter and does not query the system itself.
void measure_free_memory(const platform::MemoryStatus* st)
{
    if (!st) {
        // Unknown: never warn on a guess.
        free_memory = INT_MAX;
        free_memory_bytes = UINT64_MAX;
        low_memory = very_low_memory = 0;
        return;
    }
    uint64_t sum = st->available_physical + st->available_page_file;
    // An unsigned sum that overflows wraps round and ends up smaller than either part; it is then
    // held at the maximum.
    if (sum < st->available_physical) sum = UINT64_MAX;
    free_memory_bytes = sum;
    free_memory = sum > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(sum);
    // The comparison keeps the unsigned subtraction from wrapping to a huge value if more is
    // reported available than exists.
    uint64_t used_page = st->total_page_file > st->available_page_file ? st->total_page_file - st->available_page_file : 0;
    // Heavy paging counts as low memory even with much left: with 8 GB of physical memory, more
    // than 4 GB of page file in use sets the flag. The other limits are in bytes, about 20 and 5
    // million.
    low_memory = sum < 20000000u || used_page > st->total_physical / 2;
    very_low_memory = sum < 5000000u;
}

std::string low_memory_text() { return "!!! TOO LOW MEMORY !!!"; }

std::string free_memory_text() { return "Free memory: " + std::to_string(free_memory_bytes / 1024) + " kilobytes"; }

// The lines appear when memory is very low, and in cheat mode whatever the amount. The display
// tests are needed because warn_low_memory calls this before the window exists.
void check_free_memory()
{
    platform::MemoryStatus st;
    measure_free_memory(platform::memory_status(st) ? &st : nullptr);
    if ((very_low_memory || cheat_mode) && display_exists()) {
        KiirStr(low_memory_text().c_str(), 320, 50, 40, 4, 7, 3);
        KiirStr(free_memory_text().c_str(), 320, 70, 40, 4, 7, 3);
    }
    if (desync_detected && display_exists()) KiirStr("Synchronisation failed !!!", 320, 90, 40, 4, 7, 3);
}

void warn_low_memory()
{
    check_free_memory();
    // This limit of 100 million bytes is separate from the low_memory flags. An unknown amount was
    // set to INT_MAX, so it brings no warning.
    if (free_memory > 100000000) return;
    std::string text = "\n" + std::string(43, ' ') + "LOW MEMORY!\n\n" + std::string(29, ' ') +
                       "Try to free some hard disk space.\n\nYou may continue playing the game, but you may experience "
                       "unstability.\n";
    platform::message_box("Orvandel2", text, platform::BoxButtons::Ok);
}

// Sets LanguageId to a value from 1 to 6. The code is matched without regard to case, and a match
// at index 0 is treated like no match, because the test below asks for more than 0.
void choose_language(const char* lang)
{
    int found = -1;
    for (int i = 0; i < 7; ++i)
        if (::strcasecmp(lang, language_codes[i]) == 0) {
            found = i;
            break;
        }
    // An unknown code is taken as "none": language 7 has no archive folder and no font.
    if (found > 0) {
        LanguageId = found;
        return;
    }
    // With no usable code, the lowest language whose text.dat is present is taken, so a game
    // folder with one language works without a setting. If none is found the result is 1.
    for (int id = 1; id <= 6; ++id) {
        std::string probe = std::string("data\\") + language_codes[id] + "\\text.dat";
        if (platform::file_exists(probe)) {
            LanguageId = id;
            return;
        }
    }
    LanguageId = 1;
}

// Runs while the window still exists; window_procedure destroys it straight afterwards.
void handle_close_message()
{
    close_video();
    end_tutorial(0);
    save_settings();
    clip_cursor(&saved_cursor_clip);
    log_print(1, "Mouse cursor restored.");
    clear_mouse_mask_map();
}

// Repeats the steps of the close handler, since the window can be destroyed without a close
// request. After an ordinary close both may run, so these steps must bear being done twice. The
// quit message is posted last, after the display is released.
void handle_destroy_message()
{
    close_video();
    end_tutorial(0);
    save_settings();
    clip_cursor(&saved_cursor_clip);
    clear_mouse_mask_map();
    release_display();
    platform::post_quit(0);
}

void load_game_texts()
{
    read_game_text_files();
    load_research_category_names();
    load_diplomacy_texts();
    load_menu_texts();
    load_name_tables();
    load_option_texts();
    load_static_text_lists();
    load_invention_names();
    load_design_names();
    // A game loaded without a new game before it shows the slot kinds' names too.
    load_slot_kind_names();
}

void load_game_folder_data()
{
    // The language comes first because the data lies in a folder for each language; the archives
    // and texts after it depend on the choice.
    start_up_language(get_config_string(config_strings, "lang", "none"));
    open_data_archives();
    load_game_texts();
    load_start_up_string_tables();
    load_autobuild_lists();
}

// The start-up order is strict: lock, configuration, data, window, settings, hooks, screens, then
// an optional saved game and the main loop. Giving up before the window is there returns 0.
int game_main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    if (!platform::acquire_instance_lock()) {
        // The second copy ends at once, and says why nothing opened.
        const int holder = platform::instance_lock_holder();
        const std::string who = holder > 0 ? "process " + std::to_string(holder) : "another process";
        std::fprintf(stderr, "orvandel2: Orvandel Tessaryne 2 is already running (%s holds %s); this copy ends\n",
                     who.c_str(), platform::instance_lock_path().c_str());
        return 0;
    }

    reseed_random_streams(static_cast<int>(platform::seed_time_seconds()));

    if (!platform::file_exists("zr2.ini")) {
        auto answer = platform::message_box("ZR2.INI is missing!",
                                            "You haven't run SETUP yet! Choose OK to run it now, CANCEL to exit!",
                                            platform::BoxButtons::OkCancel);
        if (answer == platform::BoxResult::Cancel) return 0;
        // The start goes on whether or not the set-up program was found or wrote the file.
        run_setup_program();
    }

    warn_low_memory();
    platform::raise_thread_priority();

    if (has_command_line_switch("profile"))
        std::fprintf(stderr, "profile: there is no developer folder on this system; staying in the game folder\n");
    if (has_command_line_switch("demomode")) demo_mode = 1;

    quit_requested = 0;
    platform::crt_srand(static_cast<uint32_t>(platform::seed_time_seconds()));
    // Opened once before the configuration is read, so that the steps up to there can already log.
    open_log_files();
    init_effect_random_tables();
    // Must come before the game's own clip is set below, or there would be nothing to restore at
    // the end.
    saved_cursor_clip = active_cursor_clip;

    read_config_file(config_strings, "init/config");
    read_setup_config();

    // The current value is passed as the default, so a missing setting leaves the screen
    // unchanged.
    start_screen = to_int(get_config_string(config_strings, "startscreen", std::to_string(start_screen).c_str()));
    debug_mode = to_int(get_config_string(config_strings, "debugmode", "0"));
    nolog = to_int(get_config_string(config_strings, "nolog", "1"));
    singlelog = to_int(get_config_string(config_strings, "singlelog", "0"));
    loglevel = to_int(get_config_string(config_strings, "loglevel", "3"));
    // The log files are emptied at every start: now that "nolog" is known.
    open_log_files();

    clear_menu_scene_buffer();
    load_game_folder_data();

    if (!create_main_window()) return 0;

    cursor_frame = -1;
    if (lock_back_buffer()) unlock_back_buffer();
    current_screen = SCREEN_MAINMENU;
    screen_change_pending = 1;
    load_image(84);
    load_image(14);
    load_image(91);

    clip_cursor(&game_cursor_clip);

    // The ship list and the fleet table start with room for 100 entries each.
    reset_unit_tables();
    reset_fleet_tables();

    define_top_bar_zones();
    shift_down = ctrl_down = alt_down = 0;
    screen_transition_active = 0;

    create_root_scene();
    read_init_options();
    // Initialised first and loaded second; the other way round the stored settings could be
    // overwritten.
    init_settings();
    load_settings();
    init_sound();
    register_soldier_speech();
    register_star_map_speech();
    install_star_map_fleet_hooks();
    install_star_map_screen_hooks();
    install_tick_view_hook();
    install_shell_hooks();
    register_space_battle_speech();
    load_terrain_catalogue();

    // Screens must be registered before the main loop and before a slot is loaded, because keys
    // and other events reach a screen through its registered handlers.
    register_main_menu_screen();
    register_options_screen();
    register_star_map_screen();
    register_research_screen();
    register_colony_screen();
    register_designer_screen();
    register_trade_screen();
    register_spy_screen();
    register_diplomacy_screen();
    register_info_screen();
    register_message_screen();
    register_battle_screen();
    register_irc_screen();
    register_setup_screen();
    register_help_screen();

    game_log("START   %d", 0);
    game_log("Version Demo 1.00f   %d", 0);

    start_game_clocks();

    // A slot below 1 means no load was asked for, and the game stays in the main menu.
    int slot = command_line_load_slot();
    if (slot >= 1) command_line_load(slot);

    // Drops requests made during start-up, so the loop begins with the screen already in
    // current_screen.
    requested_screen = 0;
    requested_planet = 0;
    const int result = run_main_loop();
    free_star_map_effects();
    return result;
}

int WinMain(int argc, char** argv)
{
    // Taken before anything else, since the restart logic judges a crash by how long the run
    // lasted.
    process_start = std::chrono::steady_clock::now();
    platform::catch_stop_signals();
    // Stored before the game runs because restart_program rebuilds the new copy's arguments from
    // it.
    set_command_line(argc, argv);
    FatalErrorHooks hooks;
    hooks.before_box = fatal_before_box;
    hooks.raise_exception = fatal_raise_exception;
    // Installed before game_main, so a fatal error early in the start already uses them.
    set_fatal_error_hooks(hooks);

    MainArgs args{argc, argv};
    int result = 0;
    platform::CrashInfo info;
    // A false result means the game crashed and info was filled in. The crash is handled out here,
    // after the frame has been left.
    if (!platform::run_in_crash_frame(run_game_main, &args, result, info)) handle_crash(info);
    return 0;
}
