// The console line: chat in a network game; in a single-player game with the debug or cheat
// mode on, the developer's commands. Those act on this machine's state directly, which is
// safe only because a network game never reaches them: there the line is always chat.
#include "shell/console.h"
#include "shell/console_words.h"

#include "colony/design.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/rotate.h"
#include "engine3d/scene.h"
#include "empire/spy.h"
#include "gamestate/design_stats.h"
#include "gamestate/research.h"
#include "spacebattle/spacewar.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "net/multipl.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Zero-filled, so the total in bucket 0 starts at 0; the percent function tests for that before it
// divides.
int debug_histogram[DEBUG_HISTOGRAM_BUCKETS] = {};
uintptr_t memory_block_table[MEMORY_BLOCK_TABLE_SIZE] = {};

namespace {

using namespace console_words;

// The terminating zero is counted in the length and travels with the text, so a two-letter text
// goes out as three bytes and arrives as a complete C string.
void send_text_command(int type, const char* text)
{
    Multi_Send(type, EN, {cmd_bytes(text, static_cast<int>(std::strlen(text) + 1))});
}

void send_chat(const char* line)
{
    // The precision cuts only the log entry to CONSOLE_LINE_SIZE characters; the text that is sent
    // runs up to its terminator.
    game_log("Send String: %.*s", CONSOLE_LINE_SIZE, line);
    send_text_command(CMD_CHAT_LINE, line);
}

void status(const std::string& text, int colour) { push_status_line(text.c_str(), colour); }

// Toggles a switch and writes its log line "<label>   <new value>".
template <class T>
int toggle_logged(T& value, const char* label)
{
    // Logical not folds any non-zero value to 0, so an integer switch holding 2 goes to 0 first
    // and to 1 on the next call. The new value is returned for the caller's status text.
    value = !value;
    game_log("%s   %d", label, static_cast<int>(value));
    return static_cast<int>(value);
}

// The battle-style toggles: the status line shows the inverse of the new value.
template <class T>
void toggle_inverse(T& value, const char* log_label, const char* status_label)
{
    // Fits switches whose "on" means that something is off or skipped: when ai_disabled becomes 1
    // the log says 1, while the status line reads "AI: 0".
    int now = toggle_logged(value, log_label);
    status(std::string(status_label) + (now ? "0" : "1"), 7);
}

// Fits switches whose "on" means that the feature is on; the log and the status line then carry
// the same number.
template <class T>
void toggle_plain(T& value, const char* log_label, const char* status_label)
{
    int now = toggle_logged(value, log_label);
    status(std::string(status_label) + std::to_string(now), 7);
}

// The human player a "/kick" line names, by a digit 1..8 or by name; 0 for none.
int kick_target(const char* rest)
{
    while (*rest == ' ') ++rest;
    // The first character alone decides. "/kick 3" looks at empire 3 only and gives 0 if no human
    // plays it, without trying the names afterwards; a line that starts with 9 or a letter goes on
    // to the name search.
    if (*rest >= '1' && *rest <= '8') return PlayerKi[*rest - '0'] == 1 ? *rest - '0' : 0;
    // All empire names are tried before any player name, so a text that fits both finds the empire
    // name's owner. The whole rest of the line must match, in any case, and an empty name is
    // passed over.
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
        if (PlayerKi[e] == 1 && !empire_names[e].empty() && exact(rest, empire_names[e].c_str())) return e;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        // The player name is a fixed-size array, so strnlen bounds the copy in case the name fills
        // it without a terminator.
        const std::string name(PlayerNames[e], strnlen(PlayerNames[e], sizeof PlayerNames[e]));
        if (PlayerKi[e] == 1 && !name.empty() && exact(rest, name.c_str())) return e;
    }
    // Empire numbers start at 1, which leaves 0 free to mean that nobody was found.
    return 0;
}

// Takes the few slash commands out and sends whatever remains as chat. The developer's words are
// not looked at here, so typing one in a network game simply puts it in the chat.
void run_network_line(const char* line)
{
    if (exact(line, "/clearlog")) {
        // With nolog set nothing is sent, yet the line still counts as handled and does not show
        // up as chat.
        if (!nolog) Multi_Send(CMD_RESTART_LOGS, EN, {});
        return;
    }
    // Both words are compared with their trailing blank, six characters in all, so the argument
    // starts at line + 6. A bare "/kick", or either command from a player without SuperVisor,
    // falls through to the chat.
    if (SuperVisor && (prefix(line, "/kick ", 6) || prefix(line, "/kill ", 6))) {
        int e = kick_target(line + 6);
        if (!e)
            push_status_line("No such player.", 6);
        else if (e == EN)
            push_status_line("Cannot kick yourself.", 6);
        else
            MultiKickClient(PlayerHanyasKliens[e], 2);
        return;
    }
    send_chat(line);
}

// "story N" or "s N" starts story N at once; "N/M" also asks for storyline M.
void run_story_command(const char* argument)
{
    // The storyline is stored before the story starts, so it is already in place when start_story
    // runs. For "12/3" this sets 3, and the conversion below stops at the slash and yields 12;
    // without a slash the trigger keeps its earlier value.
    if (const char* slash = std::strchr(argument, '/')) StorylineTrigger = std::atoi(slash + 1);
    start_story(std::atoi(argument), true);
}

void run_design_colour_command(const char* argument)
{
    // Components that are not given stay 0: "255,128" becomes 255, 128, 0. Each conversion stops
    // at the comma, and when no further comma is found the pointer turns null and ends the loop.
    int rgb[3] = {};
    for (int i = 0; i < 3 && argument; ++i) {
        rgb[i] = std::atoi(argument);
        argument = std::strchr(argument, ',');
        if (argument) ++argument;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Terv color: %d, %d, %d", rgb[0], rgb[1], rgb[2]);
    push_status_line(text, 7);
    // All nine story design ids from 9990 to 9998 get the same colour.
    for (int id = 9990; id <= 9998; ++id) set_story_design_color(id, rgb[0], rgb[1], rgb[2]);
}

// Returns true for every word it recognises, even when the command is then refused, so that the
// line is not passed on to the world commands or sent as chat.
bool run_story_console_command(const char* line)
{
    if (prefix(line, "story", 5)) {
        run_story_command(line + 5);
    } else if (prefix(line, "s ", 2)) {
        run_story_command(line + 2);
    } else if (prefix(line, "tervcolor", 9)) {
        run_design_colour_command(line + 9);
    } else if (exact(line, "saveallterv")) {
        // Designs in use, not deleted, and of no hull that is held back from the players.
        if (empire_in_range(EN) && Tervek[EN])
            for (int d = 40; d <= DesignCount[EN]; ++d) {
                const TervTipus& t = Tervek[EN][d];
                // The hull number is checked against 1..INVENTIONS before it is used as an index.
                // A design whose number lies outside that range counts as unmarked and is logged
                // too.
                const bool marked_hull = t.tAlapTalalmany >= 1 && t.tAlapTalalmany <= INVENTIONS &&
                                         Talalmanyok[t.tAlapTalalmany].fixed_hull != 0;
                if (t.tTipus >= 0 && !marked_hull) log_story_design(EN, d);
            }
    } else if (prefix(line, "saveterv", 8)) {
        // The designer's current design.
        if (SelectedDesign > 0)
            log_story_design(EN, SelectedDesign);
        else
            game_log("saveterv: no design selected");
    } else if (prefix(line, "ctut", 4)) {
        start_tutorial(name_after(line, 4), 0);
        tutorial.debug_overlay = 1;
    } else if (prefix(line, "savetut", 7)) {
        // Recording is refused while another recording or either kind of tutorial is running; the
        // name after the word is used only once both tests have passed.
        if (mouse_recording_active) {
            push_status_line("Already recording tutorial!", 6);
        } else if (tutorial_script_running || tutorial_guided_running) {
            push_status_line("Cannot record because tutorial is already active!", 6);
        } else {
            start_mouse_recording(name_after(line, 7));
            push_status_line("Started tutorial recording. SHIFT + L.CLICK + R.CLICK to stop.", 7);
        }
    } else if (prefix(line, "mp2", 3)) {
        // "mp2 05" gives "Ncom_tutp05.mp2", since blanks before the name are skipped. This only
        // stores the name; it starts neither the sound nor a recording.
        recording_sound_name = std::string("Ncom_tutp") + name_after(line, 3) + ".mp2";
        status("The following file will be played while recording: " + recording_sound_name, 7);
    } else {
        return false;
    }
    return true;
}

} // namespace

// The first matching test wins, and prefix tests also catch longer words: a new command that
// begins with "ms" or "vo1", for example, has to stand above that test to be reached. A recognised
// word returns true whether or not it had any effect.
bool run_developer_command(const char* line)
{
    if (exact(line, "debug")) {
        // Switching off while debug_mode is off too closes the single-player console, because
        // run_console_command then drops each further line.
        cheat_mode = !cheat_mode;
        // Counts switching off as well as switching on.
        cheat_toggle_count++;
        send_text_command(CMD_DEBUG_NOTICE, cheat_mode ? "enabled cheat mode" : "disabled cheat mode");
    } else if (exact(line, "skirmish")) {
        write_registry_int("Skirmish", 1);
    } else if (prefix(line, "m ", 2)) {
        // The conversion accepts a sign, so "m -500" passes -500 on.
        CHANGE_MONEY_LOGGED(EN, 0, number_after(line, 2));
    } else if (prefix(line, "vo1", 3)) {
        debug_switches.diplomacy_value1 = number_after(line, 3);
    } else if (prefix(line, "vo2", 3)) {
        debug_switches.diplomacy_value2 = number_after(line, 3);
    } else if (exact(line, "dirany")) {
        toggle_logged(debug_switches.fleet_route, "irany: ");
    } else if (exact(line, "diranyfull")) {
        toggle_logged(debug_switches.full_route, "iranyfull: ");
    } else if (exact(line, "dspwar")) {
        toggle_logged(debug_switches.unused_spwar, "kellspwar: ");
    } else if (exact(line, "dero")) {
        toggle_logged(debug_switches.fleet_markers, "ero: ");
    } else if (exact(line, "infoold")) {
        debug_switches.old_info_view = !debug_switches.old_info_view;
    } else if (exact(line, "asteroids")) {
        asteroids_switch = !asteroids_switch;
    } else if (exact(line, "spweditor")) {
        // The battle screen is requested on either toggle, when the editor goes off as well as
        // when it goes on.
        requested_screen = SCREEN_BATTLE;
        debug_switches.battle_editor = !debug_switches.battle_editor;
    } else if (exact(line, "dmouse")) {
        debug_switches.zone_overlay = !debug_switches.zone_overlay;
    } else if (exact(line, "tradecheat")) {
        debug_switches.trade_debug = !debug_switches.trade_debug;
    } else if (exact(line, "zold")) {
        debug_switches.green_palette = !debug_switches.green_palette;
    } else if (prefix(line, "ms", 2)) {
        // A bare "ms" stores 0, as number_after gives 0 for a missing argument.
        message_speed_override = number_after(line, 2);
    } else if (prefix(line, "sm ", 2)) {
        post_message(number_after(line, 2), 0);
    } else if (prefix(line, "csekk", 5)) {
        // The data root to check: the argument, else the game folder.
        check_race_message_files(std::strlen(line) > 6 ? line + 6 : ".");
    } else if (prefix(line, "keccs", 5)) {
        // The argument begins after the five-letter word and one blank. The line must therefore be
        // longer than six characters; "keccs" with or without a trailing blank uses the default
        // folder.
        scan_message_sound_folder(std::strlen(line) > 6 ? line + 6 : "sounds/messages");
    } else if (exact(line, "dbattle")) {
        toggle_inverse(space_battles_resolved, "battle: ", "Battle: ");
    } else if (exact(line, "dgrbattle")) {
        toggle_inverse(ground_battles_resolved, "battle: ", "Battle: ");
    } else if (exact(line, "doverrun")) {
        toggle_inverse(space_overrun_off, "spOverrun: ", "SP Overrun: ");
    } else if (exact(line, "dgroverrun")) {
        toggle_inverse(ground_overrun_off, "grOverrun: ", "GR Overrun: ");
    } else if (exact(line, "shadow")) {
        toggle_plain(debug_switches.obstacle_shadows, "obstacle shadow: ", "Shadow of Obstacles: ");
    } else if (exact(line, "ut")) {
        toggle_plain(surface_roads, "ut: ", "Ut: ");
    } else if (exact(line, "arnyek")) {
        toggle_plain(surface_shadows, "shadow: ", "Shadow: ");
    } else if (exact(line, "idojaras")) {
        toggle_plain(surface_weather, "weather: ", "Weather: ");
    } else if (exact(line, "specfx")) {
        toggle_plain(surface_effects, "specfx: ", "SpecFX: ");
    } else if (exact(line, "radarrange")) {
        toggle_plain(show_radar_ranges, "radarrange: ", "RadarRange: ");
    } else if (exact(line, "dresearch")) {
        // The switch on means no research is needed.
        toggle_inverse(availability_cheat, "ResearchNeeded: ", "ResearchNeeded: ");
        // Brings the availability up to date with the switch that was just changed.
        update_invention_availability();
    } else if (exact(line, "dai")) {
        toggle_inverse(ai_disabled, "ai: ", "AI: ");
    } else if (exact(line, "dscenario")) {
        toggle_plain(init_savescenario, "SaveScenario: ", "SaveScenario: ");
    } else if (exact(line, "dspeed")) {
        toggle_plain(init_speed, "speed booster: ", "speed booster: ");
    } else if (exact(line, "alltankinv")) {
        alltankinv = !alltankinv;
    } else if (exact(line, "dscenedit")) {
        init_scenedit = !init_scenedit;
        status("scenario edit: " + std::to_string(init_scenedit), 7);
    } else if (exact(line, "dsz")) {
        const std::pair<const char*, int> lines[] = {
            {"elso", 7}, {"masodik", 3}, {"piros", 6}, {"feher", 2}, {"utolso", 8}};
        for (const auto& [text, colour] : lines) push_status_line(text, colour);
    } else if (prefix(line, "dmeasure", 4)) {
        // Four characters are compared, so "dmea" is enough to toggle this.
        init_measure = !init_measure;
    } else if (prefix(line, "ddip", 4)) {
        int n = number_after(line, 4);
        // 0 stands for a random answer, 1 for no and any other number for yes, as the status text
        // shows; a bare "ddip" therefore goes back to random.
        debug_switches.forced_diplomacy = n;
        status("Dip valasz:" + std::to_string(n) + " = " + (n == 0 ? "rnd" : n == 1 ? "no" : "yes"), 7);
    } else if (prefix(line, "dkem", 4)) {
        int n = number_after(line, 4);
        dkem = n;
        status("Kem eredmeny:" + std::to_string(n), 7);
    } else if (exact(line, "mc")) {
        game_log("Starting Memory Manager check");
        print_memory_block();
    } else if (exact(line, "mcm")) {
        game_log("Starting Memory Manager check - Final");
        // The cache is emptied before the listing, so the blocks printed are those still in the
        // table after the purge.
        purge_model_cache();
        print_memory_block();
        clip_cursor(&saved_cursor_clip);
        clear_mouse_mask_map();
        release_display_objects(1);
        // The logs are closed after the listing and the display release, since print_memory_block
        // writes its lines through game_log.
        close_log_files();
        std::exit(0);
    } else if (exact(line, "exception")) {
        // Deliberate: the crash handling is what this command tests.
        volatile int* nowhere = nullptr;
        *nowhere = 0;
    } else if (exact(line, "dbox")) {
        debug_box_brackets = !debug_box_brackets;
    } else if (prefix(line, "dmulti", 6)) {
        int32_t n = number_after(line, 6);
        // A missing, zero or negative number sends nothing, though the line still counts as
        // handled. The value travels as the four bytes of an int32_t.
        if (n > 0) Multi_Send(CMD_SET_MULTI_SPEED, EN, {cmd_bytes(&n, 4)});
    } else if (prefix(line, "allweapons", 10)) {
        // Goes out as a command through Multi_Send instead of changing the design or research
        // tables here; the notice follows it.
        Multi_Send(CMD_ADD_ALL_WEAPONS, EN, {});
        send_text_command(CMD_DEBUG_NOTICE, "added all weapons");
    } else {
        // The story words are tried before the world words, so a word known to both would run as a
        // story command.
        return run_story_console_command(line) || run_world_command(line);
    }
    return true;
}

void run_console_command(const char* line)
{
    if (!line) return;
    // Tested before the debug and cheat switches, which keeps every developer command out of a
    // network game even when one of those switches is on.
    if (multiplayer_game) {
        run_network_line(line);
        return;
    }
    // With both switches off a single-player line is dropped without a log entry.
    if (!debug_mode && !cheat_mode) return;
    game_log("Text written: %.*s", CONSOLE_LINE_SIZE, line);
    // A line that no command table knows, such as a mistyped command, goes out as chat.
    if (!run_developer_command(line)) send_chat(line);
}

void reset_debug_histogram()
{
    for (int& b : debug_histogram) b = 0;
}

void clear_debug_histogram() { reset_debug_histogram(); }

// Works in tenths of a percent and rounds at the end: 25 out of 200 gives 125, plus 5 is 130,
// divided by 10 is 13, so 12.5 percent shows as 13.
int debug_histogram_value(int k)
{
    // An empty total gives 0 here instead of a division by zero.
    if (k < 0 || k >= DEBUG_HISTOGRAM_BUCKETS || debug_histogram[0] == 0) return 0;
    // Wide enough that a large bucket cannot overflow the per mille.
    long long v = (static_cast<long long>(debug_histogram[k]) * 1000 / debug_histogram[0] + 5) / 10;
    // A bucket can be far larger than the total, for instance when the total is 1, so the result
    // is clamped before it is narrowed to int.
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

void draw_debug_histogram()
{
    int* b = debug_histogram;
    // This changes the stored total, not a copy, so that the shares below have a divisor.
    if (b[0] == 0) b[0] = 1;
    for (int c = 0; c < 4; ++c)
        for (int r = 1; r <= 20; ++r) {
            // The grid is four columns of twenty and covers buckets 0 to 79: column 1, row 5 reads
            // bucket 24.
            int k = 20 * c + r - 1;
            draw_number(20 * c + r, c * 50, r * 20, 2, 2, 2, 3);
            int v = debug_histogram_value(k);
            // Shares that round to less than 1 percent leave their place blank.
            if (v >= 1) draw_number(v, c * 50 + 20, r * 20, 4, 2, 2, 3);
        }
    // Halving the total together with the buckets keeps the shares roughly as they were while
    // older counts lose weight. The division drops fractions, so a bucket holding 1 becomes 0.
    if (b[0] > 4000)
        for (int& bucket : debug_histogram) bucket /= 2;
}

void clear_menu_scene_buffer()
{
    for (uintptr_t& block : memory_block_table) block = 0;
}

void print_memory_block()
{
    for (uintptr_t block : memory_block_table) {
        // Free entries hold no address, so they must be skipped before anything is read in front
        // of the block.
        if (block == 0 || block == MEMORY_BLOCK_NONE) continue;
        // The header's three words stand right before the block.
        uint16_t header[3];
        // Three 16-bit words are six bytes, so for a block at 0x1000 the header starts at 0xFFA.
        const uintptr_t at = block - sizeof header;
        // Copying the bytes out places no alignment demand on the header's address.
        std::memcpy(header, reinterpret_cast<const void*>(at), sizeof header);
        game_log("Memory block at %llX allocated by '%c' %d at line %d, magic:%X", static_cast<unsigned long long>(at),
                 static_cast<char>(header[1] & 0xFF), header[1], header[2], header[0]);
    }
}
