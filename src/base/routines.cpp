#include "base/routines.h"

#include "base/dumps.h"

#include "platform/msgbox.h"
#include "platform/sock1.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

int nolog = 1;
int singlelog = 0;
int loglevel = 3;
int64_t log_flush_mark = 0; // 64 bits: a loaded game time can be any int, and the mark counts down from it
int64_t log_file_limit = LOG_FILE_LIMIT_BYTES;

namespace {

constexpr int LOG_CHANNELS = 7;
FILE* log_files[LOG_CHANNELS + 1] = {};
int64_t log_sizes[LOG_CHANNELS + 1] = {}; // of each open file
bool log_full[LOG_CHANNELS + 1] = {};    // its last line is written
std::vector<std::string> full_dumps;      // the dump files whose last line is written
int log_mute_depth = 0;
char log_buffer[LOG_BUFFER_SIZE];

FatalErrorHooks fatal_hooks;

void default_fatal_handler(const std::string& message);
FatalErrorHandler fatal_handler = default_fatal_handler;

int channel_index(int channel) { return (channel >= 1 && channel <= LOG_CHANNELS) ? channel : 1; }

void close_all()
{
    for (FILE*& f : log_files)
        if (f) {
            std::fclose(f);
            f = nullptr;
        }
}

// The formatted text, cut to the buffer; a data text never reaches here as a format.
void format_into(const char* prefix, const char* format, va_list args)
{
    size_t used = 0;
    if (prefix) {
        int n = std::snprintf(log_buffer, sizeof log_buffer, "%s", prefix);
        used = n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof log_buffer - 1);
    }
    std::vsnprintf(log_buffer + used, sizeof log_buffer - used, format, args);
}

[[noreturn]] void run_fatal_path()
{
    std::string message(log_buffer);
    fatal_handler(message);
    std::_Exit(1); // a handler that returns still ends the program
}

// The last line of a log file that reached its limit.
const char* limit_line()
{
    static char line[96];
    std::snprintf(line, sizeof line, "Log file limit of %lld bytes reached: nothing more is written to this file",
                  static_cast<long long>(log_file_limit));
    return line;
}

// The size of a file opened for appending.
int64_t size_of(FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    long at = std::ftell(f);
    return at < 0 ? 0 : at;
}

// Whether a line of `length` bytes still goes into a file of `size` bytes; the first that does
// not writes the file's last line instead (`full` then holds).
bool room_for(FILE* f, int64_t& size, bool& full, size_t length)
{
    if (full) return false;
    const size_t last = std::strlen(limit_line()) + 1;
    if (size + static_cast<int64_t>(length + last) <= log_file_limit) return true;
    full = true;
    std::fputs(limit_line(), f);
    std::fputc('\n', f);
    size += static_cast<int64_t>(last);
    std::fflush(f);
    return false;
}

void write_log(int level, int channel, const char* prefix, const char* format, va_list args)
{
    int saved_errno = errno;
    bool fatal = (channel & LOG_FATAL) != 0;
    channel &= ~LOG_FATAL;
    int index = channel_index(channel);
    bool skip = nolog != 0 || (level != 0 && level > loglevel) || (!running_multiplayer_game() && singlelog == 0) ||
                (log_mute_depth > 0 && (index == 3 || index == 5));

    log_flush_mark -= 1;
    if (std::abs(static_cast<long>(running_game_time()) - log_flush_mark) > 2000) {
        log_flush_mark = running_game_time();
        close_all();
    }
    if (!skip && !log_files[index]) {
        log_files[index] = std::fopen(log_file_name(index), "a");
        if (log_files[index]) log_sizes[index] = size_of(log_files[index]);
    }

    va_list copy;
    va_copy(copy, args);
    if (log_files[index] && (!skip || fatal)) {
        format_into(prefix, format, args);
        const size_t length = std::strlen(log_buffer) + 1 + (fatal ? 10 : 0);
        if (fatal || room_for(log_files[index], log_sizes[index], log_full[index], length)) {
            if (fatal) std::fputs("Aborting: ", log_files[index]);
            std::fputs(log_buffer, log_files[index]);
            std::fputc('\n', log_files[index]);
            std::fflush(log_files[index]);
            log_sizes[index] += static_cast<int64_t>(length);
        }
    }
    if (!fatal) {
        va_end(copy);
        errno = saved_errno;
        return;
    }
    format_into(prefix, format, copy);
    va_end(copy);
    run_fatal_path();
}

void default_fatal_handler(const std::string& message)
{
    if (fatal_hooks.before_box) fatal_hooks.before_box();
    std::string text = message + "\r\nGenerate exception?";
    auto answer = platform::message_box("Orvandel2", text, platform::BoxButtons::YesNo, platform::BoxIcon::Error);
    if (answer == platform::BoxResult::Yes && fatal_hooks.raise_exception) fatal_hooks.raise_exception();
    close_all();
    // A fatal error is a failure: exit code 1 tells a caller so.
    std::_Exit(1);
}

} // namespace

RunningGame running_game;

int32_t running_game_time() { return running_game.game_time ? *running_game.game_time : 0; }

bool running_multiplayer_game() { return running_game.multiplayer && *running_game.multiplayer; }

const char* log_file_name(int channel)
{
    static const char* const names[LOG_CHANNELS + 1] = {"syslog.!", "syslog.!",  "prglog.!", "multilog.!",
                                                        "irclog.!", "permsys.!", "story.!",  "storyerr.!"};
    return names[channel_index(channel)];
}

#define OT2_LOG_FORWARD(level, channel, prefix)                                                                        \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    write_log(level, channel, prefix, format, args);                                                                   \
    va_end(args)

void log_print(int channel, const char* format, ...) { OT2_LOG_FORWARD(0, channel, nullptr); }
void sys_log(const char* format, ...) { OT2_LOG_FORWARD(0, 1, nullptr); }
void multi_log(const char* format, ...) { OT2_LOG_FORWARD(0, 3, nullptr); }
void multi_log_socket(const char* format, ...) { OT2_LOG_FORWARD(0, 3, nullptr); }

void multi_log_level(int level, const char* format, ...) { OT2_LOG_FORWARD(level, 3, nullptr); }

void game_log(const char* format, ...)
{
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%d ", running_game_time());
    OT2_LOG_FORWARD(0, 2, prefix);
}

void story_log(const char* format, ...)
{
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%d: ", running_game.story_number ? *running_game.story_number : 0);
    OT2_LOG_FORWARD(0, 6, prefix);
}

int64_t story_error_count = 0;

void story_error(const char* format, ...)
{
    ++story_error_count;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%d: ", running_game.story_number ? *running_game.story_number : 0);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    write_log(0, 7, prefix, format, args);
    write_log(0, 6, prefix, format, again);
    va_end(again);
    va_end(args);
}

void fatal_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_log(0, 5 | LOG_FATAL, nullptr, format, args);
    va_end(args);
    std::_Exit(1); // write_log does not return for a fatal message
}

#undef OT2_LOG_FORWARD

bool dumps_on() { return !nolog && running_multiplayer_game(); }

void append_hex(std::string& line, const uint8_t* bytes, int count)
{
    char hex[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
}

void append_dump_line(const char* file, const char* line)
{
    if (!dumps_on() || log_mute_depth > 0) return;
    if (std::find(full_dumps.begin(), full_dumps.end(), file) != full_dumps.end()) return;
    if (FILE* f = std::fopen(file, "a")) {
        int64_t size = size_of(f);
        bool full = false;
        if (room_for(f, size, full, std::strlen(line) + 1)) {
            std::fputs(line, f);
            std::fputc('\n', f);
        }
        if (full) full_dumps.emplace_back(file);
        std::fclose(f);
    }
}

namespace {
// The socket layer lies below the logs: its dumps reach them through its hook.
[[maybe_unused]] const bool socket_dumps_routed = (socket_dump_hook = append_dump_line, true);
} // namespace

void open_log_files()
{
    if (nolog) return;
    static const char* const emptied[] = {"prglog.!",   "multilog.!", "syslog.!",   "story.!",
                                          "senddump.!", "truedump.!", "recvdump.!", "hexdump.!"};
    close_all();
    for (const char* name : emptied)
        if (FILE* f = std::fopen(name, "w")) std::fclose(f);
    for (bool& full : log_full) full = false;
    full_dumps.clear();
}

LogMuted::LogMuted() { ++log_mute_depth; }
LogMuted::~LogMuted() { --log_mute_depth; }
LogUnmuted::LogUnmuted() : saved_(log_mute_depth) { log_mute_depth = 0; }
LogUnmuted::~LogUnmuted() { log_mute_depth = saved_; }
bool log_muted() { return log_mute_depth > 0; }

void close_log_files() { close_all(); }

FatalErrorHandler set_fatal_error_handler(FatalErrorHandler handler)
{
    FatalErrorHandler old = fatal_handler;
    fatal_handler = handler ? handler : default_fatal_handler;
    return old;
}

void set_fatal_error_hooks(const FatalErrorHooks& hooks) { fatal_hooks = hooks; }

void throw_fatal_error(const std::string& message) { throw FatalErrorException{message}; }

std::string source_file_name(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

std::string source_base_name(const char* path)
{
    std::string name = source_file_name(path);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

void assertion_failed(const char* file, int line, const char* expression)
{
    fatal_error("Assertion failed in file %s at line %d (%s).", source_file_name(file).c_str(), line, expression);
}
