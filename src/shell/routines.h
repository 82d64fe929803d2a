// Logging, dump files and fatal errors.
#pragma once
#include <cstdint>
#include <string>

#if defined(__GNUC__)
#define OT2_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define OT2_PRINTF(fmt_index, first_arg)
#endif

// Channels: 1 "syslog.!", 2 "prglog.!", 3 "multilog.!", 4 "irclog.!", 5 "permsys.!",
// 6 "story.!", 7 "storyerr.!". Adding LOG_FATAL marks a message that ends the program.
constexpr int LOG_FATAL = 0x100;
constexpr int LOG_BUFFER_SIZE = 2000;

extern int nolog;     // "nolog": nothing is written
extern int singlelog; // "singlelog": when 0, nothing is written outside multiplayer games
extern int loglevel;  // "loglevel": messages of a higher level are dropped
extern int log_flush_mark;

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
#define OT2_ASSERT(expr)                                                                         \
    do {                                                                                         \
        if (!(expr)) assertion_failed(__FILE__, __LINE__, #expr);                                \
    } while (0)
[[noreturn]] void assertion_failed(const char* file, int line, const char* expression);

// A source path without its folders ("/" and "\" both separate).
std::string source_file_name(const char* path);
// The same without the extension, as the random and money log lines carry it.
std::string source_base_name(const char* path);
