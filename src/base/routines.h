// Logging, dump files and fatal errors.
#pragma once
#include <cstdint>
#include <string>

#include "platform/compiler.h"

// Channels: 1 "syslog.!", 2 "prglog.!", 3 "multilog.!", 4 "irclog.!", 5 "permsys.!",
// 6 "story.!", 7 "storyerr.!". Adding LOG_FATAL marks a message that ends the program.
constexpr int LOG_FATAL = 0x100;
constexpr int LOG_BUFFER_SIZE = 2000;

extern int nolog;     // "nolog": nothing is written
extern int singlelog; // "singlelog": when 0, nothing is written outside multiplayer games
extern int loglevel;  // "loglevel": messages of a higher level are dropped
extern int64_t log_flush_mark;

// The running game as the shell base sees it: game state points these at its own globals
// (the base lies below it). The logs stamp lines with the game time and story, and a
// multiplayer game logs and locks options differently. Unset, they read as 0.
struct RunningGame {
    const int32_t* game_time = nullptr;
    const int32_t* story_number = nullptr;
    const uint8_t* multiplayer = nullptr;
};
extern RunningGame running_game;
int32_t running_game_time();
bool running_multiplayer_game();

void log_print(int channel, const char* format, ...) OT2_PRINTF(2, 3);
void sys_log(const char* format, ...) OT2_PRINTF(1, 2);
void game_log(const char* format, ...) OT2_PRINTF(1, 2);
void multi_log(const char* format, ...) OT2_PRINTF(1, 2);
void multi_log_socket(const char* format, ...) OT2_PRINTF(1, 2);
void multi_log_level(int level, const char* format, ...) OT2_PRINTF(2, 3);
void story_log(const char* format, ...) OT2_PRINTF(1, 2);
void story_error(const char* format, ...) OT2_PRINTF(1, 2);
[[noreturn]] void fatal_error(const char* format, ...) OT2_PRINTF(1, 2);

void open_log_files();
void close_log_files();

// All of a run's log and dump files together stop growing at this size, and one file at a
// quarter of it (tests may lower it): a file's last line then says so, and nothing more is
// written to it until the logs are opened again.
constexpr int64_t LOG_TOTAL_LIMIT_BYTES = int64_t(256) << 20;
extern int64_t log_total_limit;
// Of a run of one line repeated, or of two lines in turn, a channel's file takes the first
// LOG_FOLD_AFTER repeats and then one line with the count of the others ("(the line above N
// times more)", "(the two lines above in turn, N lines more)"), written when the run ends or
// the files are closed.
constexpr uint32_t LOG_FOLD_AFTER = 8;
// The files of earlier runs that open_log_files does not empty ("irclog.!", "permsys.!",
// "storyerr.!") are kept once, as "<name>.old", and start empty.

// While one lives, the network log ("multilog.!"), channel 5 and the dumps take no line: the
// trace of a peer beyond its allowance. Fatal messages are written all the same.
struct LogMuted {
    LogMuted();
    ~LogMuted();
    LogMuted(const LogMuted&) = delete;
    LogMuted& operator=(const LogMuted&) = delete;
};
// Lines that must show whatever mutes the trace (why a peer is dropped) are written under one.
struct LogUnmuted {
    LogUnmuted();
    ~LogUnmuted();
    LogUnmuted(const LogUnmuted&) = delete;
    LogUnmuted& operator=(const LogUnmuted&) = delete;

private:
    int saved_;
};
bool log_muted();

// Log file name of a channel ("syslog.!" for any number not listed).
const char* log_file_name(int channel);

// What the fatal path does once the message is logged. The default shows the "Orvandel2"
// box and either hands over to the crash handling ("Yes") or ends the process with exit
// code 1. Tests install a handler that throws, so they can check fatal paths. A handler
// that returns ends the process.
using FatalErrorHandler = void (*)(const std::string& message);
FatalErrorHandler set_fatal_error_handler(FatalErrorHandler handler);

// Steps of the fatal path owned by other modules (cursor clip, mouse mask, display
// release; "Yes" into the crash handling). Installed at start-up by the shell.
struct FatalErrorHooks {
    void (*before_box)() = nullptr;      // restore the cursor clip, release the display
    void (*raise_exception)() = nullptr; // "Yes": into the crash handling; must not return
};
void set_fatal_error_hooks(const FatalErrorHooks& hooks);

// Thrown by the test handler installed with `set_fatal_error_handler(throw_fatal_error)`.
struct FatalErrorException {
    std::string message;
};
[[noreturn]] void throw_fatal_error(const std::string& message);

// Failed checks of the program's own invariants.
#define OT2_ASSERT(expr)                                                                                               \
    do {                                                                                                               \
        if (!(expr)) assertion_failed(__FILE__, __LINE__, #expr);                                                      \
    } while (0)
[[noreturn]] void assertion_failed(const char* file, int line, const char* expression);

// A source path without its folders ("/" and "\" both separate).
std::string source_file_name(const char* path);
// The same without the extension, as the random and money log lines carry it.
std::string source_base_name(const char* path);

// ---- config.cpp: set-up file "zr2.ini", settings file "init/config", developer option
// file "init\init" and the command line.
#include <vector>

constexpr int MAXCONFIGSTR = 30;
constexpr int SETUP_TEXT_SIZE = 100; // set-up file texts: at most 99 characters

struct SetupConfig {
    char device_name[SETUP_TEXT_SIZE] = {};
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    char sound_device[SETUP_TEXT_SIZE] = {};
    int sample_rate = 0;
    char video_word[SETUP_TEXT_SIZE] = {};
};
extern SetupConfig setup_config;
extern uint8_t video_flag; // the set-up file's fifth value begins with "H"

// Names keep their case; lookups ignore it; the first of two equal names wins.
struct ConfigStringList {
    std::string names[MAXCONFIGSTR];
    std::string values[MAXCONFIGSTR];
    int count = 0;
};
extern ConfigStringList config_strings;

// Developer options of "init\init".
extern int init_story, init_rnd, init_money, init_speed, init_savescenario, init_measure, init_scenedit;
extern uint8_t ai_disabled;
// The n-th number (from 0) of a text line; 0 when it has fewer.
int parse_nth_number(const char* text, int n);

void read_setup_config();
// The set-up file from its bytes (the reader's core).
void parse_setup_config(const char* data, size_t size, SetupConfig& out);
int read_config_file(ConfigStringList& list, const char* file_name);
std::string get_config_string(const ConfigStringList& list, const char* name, const char* default_text);
void read_init_options();

// The program's arguments (index 0 the program path), kept for the switches and the restart.
void set_command_line(int argc, char** argv);
const std::vector<std::string>& command_line();
bool has_command_line_switch(const char* name);
// The slot of the last argument beginning with "load" (any case); -1 when none.
int command_line_load_slot();
