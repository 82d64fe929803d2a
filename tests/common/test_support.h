// Small helpers shared by the test binaries.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace ot2test {

// A fresh temporary folder that the test works in; the previous working folder comes
// back and the folder is removed when the object goes.
class TempDir {
public:
    explicit TempDir(bool enter = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
    std::string old_cwd_;
    bool entered_;
};

// The two text files every new game reads, "text/infostr.txt" and "text/gameinfo.txt", written
// into `folder`: for tests whose game needs no other data.
void write_new_game_texts(const std::string& folder);
// While alive, the working folder is a temporary one that holds them; set the game up inside
// its scope. The previous working folder comes back after.
class NewGameTexts {
public:
    NewGameTexts() { write_new_game_texts(dir_.path()); }

private:
    TempDir dir_;
};

// Sets (or with nullptr removes) an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string name_;
    bool had_old_;
    std::string old_;
};

// While alive, fatal_error throws FatalErrorException instead of ending the process.
class CatchFatalErrors {
public:
    CatchFatalErrors();
    ~CatchFatalErrors();

private:
    void* old_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
std::vector<std::string> read_lines(const std::string& path);

struct ProcessResult {
    int exit_code = -1; // -1: killed by a signal or failed to start
    std::string output; // stdout and stderr together
};
// How long a program run by a test may take before it counts as hung and is killed. The runs
// stop on their own (event scripts end in "close", the clock is virtual), so the limit only
// catches a hang; it is generous because a loaded machine under the sanitizers takes minutes.
constexpr int PROGRAM_RUN_LIMIT_S = 800;
// Runs a program in `cwd` with extra environment settings and waits for it (at most
// `timeout_s` seconds, then it is killed).
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::map<std::string, std::string>& env = {}, int timeout_s = PROGRAM_RUN_LIMIT_S);

// Waits until `done` holds, asking it again and again, for at most `limit_s` seconds: a wait on
// another process for what it is to do (a log line, a file, a socket), never for a fixed time.
// Returns what `done` said last.
bool wait_until(const std::function<bool()>& done, int limit_s = PROGRAM_RUN_LIMIT_S);

// The files that let programs' event scripts go on past their "<ms> wait FILE" lines: a thread
// writes each file once its condition holds (conditions are asked in the order they were
// added, each after the one before it opened), or once `limit_s` seconds passed without it,
// so that the runs end and their checks tell what was missing. finish() stops the thread and
// names those files and the ones never opened.
class ScriptGates {
public:
    explicit ScriptGates(int limit_s = PROGRAM_RUN_LIMIT_S) : limit_s_(limit_s) {}
    ~ScriptGates();
    ScriptGates(const ScriptGates&) = delete;
    ScriptGates& operator=(const ScriptGates&) = delete;
    // Add every gate before start().
    void add(const std::string& file, std::function<bool()> condition);
    void start();
    std::string finish();

private:
    struct Gate {
        std::string file;
        std::function<bool()> condition;
        bool missed = false, opened = false;
    };
    int limit_s_;
    std::vector<Gate> gates_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// True when a TCP socket of this network namespace listens on `port` (from /proc/net/tcp).
bool tcp_listening(int port);

// Copies a folder tree (the sample game folder into a test's own copy).
void copy_tree(const std::string& from, const std::string& to);

} // namespace ot2test
