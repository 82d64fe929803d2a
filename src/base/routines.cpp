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
int64_t log_total_limit = LOG_TOTAL_LIMIT_BYTES;

namespace {

constexpr int LOG_CHANNELS = 7;
FILE* log_files[LOG_CHANNELS + 1] = {};
int64_t log_sizes[LOG_CHANNELS + 1] = {}; // of each channel's file, once opened in this run
bool log_full[LOG_CHANNELS + 1] = {};    // its last line is written
std::vector<std::string> full_dumps;      // the dump files whose last line is written
// The dump files' sizes, once written in this run.
std::vector<std::pair<std::string, int64_t>> dump_sizes;

// What a channel's file was last given: the runs of a repeated line (or of two in turn) fold.
struct LineFold {
    std::string last[3]; // the last lines of the channel's sequence, the most recent first
    int period = 0;      // 1 or 2 while the lines repeat
    uint32_t run = 0;    // lines of the run so far
    uint32_t folded = 0; // lines of the run not written
};
LineFold folds[LOG_CHANNELS + 1];
int log_mute_depth = 0;
char log_buffer[LOG_BUFFER_SIZE];

FatalErrorHooks fatal_hooks;

void default_fatal_handler(const std::string& message);
FatalErrorHandler fatal_handler = default_fatal_handler;

int channel_index(int channel) { return (channel >= 1 && channel <= LOG_CHANNELS) ? channel : 1; }

int64_t logs_written()
{
    int64_t n = 0;
    for (int64_t size : log_sizes) n += size;
    for (const auto& d : dump_sizes) n += d.second;
    return n;
}

void write_line(int index, const char* line);

// A folded run that ended (or whose file closes) leaves its count.
void end_fold(int index)
{
    LineFold& fold = folds[index];
    if (fold.folded == 0) return;
    char line[96];
    if (fold.period == 1)
        std::snprintf(line, sizeof line, "(the line above %u times more)", fold.folded);
    else
        std::snprintf(line, sizeof line, "(the two lines above in turn, %u lines more)", fold.folded);
    fold.folded = 0;
    fold.run = 0;
    fold.period = 0;
    if (log_files[index]) write_line(index, line);
}

void close_all()
{
    // A file opened again starts a run afresh.
    for (int i = 0; i <= LOG_CHANNELS; ++i) {
        end_fold(i);
        folds[i] = LineFold{};
    }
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
    static char line[128];
    std::snprintf(line, sizeof line,
                  "Log limit reached (%lld bytes a file, %lld in all): nothing more is written to this file",
                  static_cast<long long>(log_total_limit / 4), static_cast<long long>(log_total_limit));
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
    const int64_t last = static_cast<int64_t>(std::strlen(limit_line()) + 1);
    // Every file keeps room for its last line within the total as well.
    constexpr int64_t LAST_LINES = 12;
    const int64_t after = size + static_cast<int64_t>(length) + last;
    if (after <= log_total_limit / 4 &&
        logs_written() + static_cast<int64_t>(length) + LAST_LINES * last <= log_total_limit)
        return true;
    full = true;
    std::fputs(limit_line(), f);
    std::fputc('\n', f);
    size += last;
    std::fflush(f);
    return false;
}

// Writes one line (no fold) within the limits.
void write_line(int index, const char* line)
{
    const size_t length = std::strlen(line) + 1;
    if (!room_for(log_files[index], log_sizes[index], log_full[index], length)) return;
    std::fputs(line, log_files[index]);
    std::fputc('\n', log_files[index]);
    std::fflush(log_files[index]);
    log_sizes[index] += static_cast<int64_t>(length);
}

// Whether the line goes to the file: not while it continues a run past its first lines (the
// run's count grows instead).
bool fold_line(int index, const char* line)
{
    LineFold& fold = folds[index];
    const bool again = fold.last[0] == line;
    const bool in_turn = !again && fold.last[1] == line && fold.last[0] == fold.last[2];
    if ((fold.period == 1 && again) || (fold.period == 2 && fold.last[1] == line)) {
        ++fold.run;
    } else {
        end_fold(index);
        fold.period = again ? 1 : in_turn ? 2 : 0;
        fold.run = fold.period != 0 ? 1 : 0;
    }
    fold.last[2] = std::move(fold.last[1]);
    fold.last[1] = std::move(fold.last[0]);
    fold.last[0] = line;
    if (fold.run <= LOG_FOLD_AFTER) return true;
    ++fold.folded;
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
        if (fatal) {
            end_fold(index);
            std::fputs("Aborting: ", log_files[index]);
            std::fputs(log_buffer, log_files[index]);
            std::fputc('\n', log_files[index]);
            std::fflush(log_files[index]);
            log_sizes[index] += static_cast<int64_t>(std::strlen(log_buffer) + 11);
        } else if (fold_line(index, log_buffer)) {
            write_line(index, log_buffer);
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
        auto known = std::find_if(dump_sizes.begin(), dump_sizes.end(), [file](const auto& d) { return d.first == file; });
        if (known == dump_sizes.end()) {
            dump_sizes.emplace_back(file, size_of(f));
            known = dump_sizes.end() - 1;
        }
        int64_t& size = known->second;
        bool full = false;
        if (room_for(f, size, full, std::strlen(line) + 1)) {
            std::fputs(line, f);
            std::fputc('\n', f);
            size += static_cast<int64_t>(std::strlen(line) + 1);
        }
        if (full) full_dumps.emplace_back(file);
        std::fclose(f);
    }
}

namespace {
// The socket layer lies below the logs: its dumps reach them through its hook.
[[maybe_unused]] const bool socket_dumps_routed = (socket_dump_hook = append_dump_line, true);
// What is left of the sockets when a session ends goes to the permanent system log too.
void report_socket_leak(const char* line) { log_print(5, "%s", line); }
[[maybe_unused]] const bool socket_leaks_routed = (socket_report_hook = report_socket_leak, true);
} // namespace

void open_log_files()
{
    if (nolog) return;
    static const char* const emptied[] = {"prglog.!",   "multilog.!", "syslog.!",   "story.!",
                                          "senddump.!", "truedump.!", "recvdump.!", "hexdump.!"};
    // What the last run wrote there (a crash's lines among them) is kept once, beside the new.
    static const char* const kept_once[] = {"irclog.!", "permsys.!", "storyerr.!"};
    close_all();
    for (const char* name : emptied)
        if (FILE* f = std::fopen(name, "w")) std::fclose(f);
    for (const char* name : kept_once) {
        const std::string old = std::string(name) + ".old";
        if (std::rename(name, old.c_str()) != 0 && errno != ENOENT) std::remove(name);
    }
    for (bool& full : log_full) full = false;
    for (int64_t& size : log_sizes) size = 0;
    for (LineFold& fold : folds) fold = LineFold{};
    full_dumps.clear();
    dump_sizes.clear();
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
