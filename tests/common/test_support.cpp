/*
 * Gives tests their surroundings and puts them back: temporary folders, environment variables, the
 * fatal error handler, files, child programs and waits on them. The scoped objects save the old
 * state in the constructor and restore it in the destructor, so nested ones must end in the
 * reverse order of their making. run_process sends a child's output to a temporary file and reads
 * it back once the child is gone. ScriptGates shares its gate records with one background thread,
 * and finish reads them after joining it.
 */
#include "test_support.h"

#include "base/routines.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace ot2test {

TempDir::TempDir(bool enter) : entered_(enter)
{
    std::string tmpl = (fs::temp_directory_path() / "ot2test.XXXXXX").string();
    // mkdtemp replaces the six X in place, so afterwards tmpl holds the name of the folder it
    // made.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    old_cwd_ = fs::current_path().string();
    if (enter) fs::current_path(path_);
}

TempDir::~TempDir()
{
    // The error_code overloads report failure without throwing, which a destructor must not do.
    // The working folder is left before it is removed, so the process does not stand in a deleted
    // folder.
    std::error_code ec;
    if (entered_) fs::current_path(old_cwd_, ec);
    fs::remove_all(path_, ec);
}

void write_new_game_texts(const std::string& folder)
{
    write_file(folder + "/text/infostr.txt", "0 NN placeholder\r\n100 II Virus\r\n101 II Virus alert\r\n");
    write_file(folder + "/text/gameinfo.txt", "1 Virus outbreak\r\n");
    // The story data files: none of these games needs a story fleet, design or value.
    for (const char* name : {"fleet.txt", "designs.txt", "building.txt", "values.txt"})
        write_file(folder + "/text/" + name, "");
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name)
{
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    // had_old_ tells an unset variable from one set to an empty text, so the destructor can
    // restore either.
    const char* old = std::getenv(name);
    had_old_ = old != nullptr;
    if (old) old_ = old;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_old_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

CatchFatalErrors::CatchFatalErrors() { old_ = reinterpret_cast<void*>(set_fatal_error_handler(throw_fatal_error)); }
CatchFatalErrors::~CatchFatalErrors() { set_fatal_error_handler(reinterpret_cast<FatalErrorHandler>(old_)); }

// A file that cannot be opened gives an empty string, not an error. tcp_listening relies on this
// when a table is absent.
std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& contents)
{
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << contents;
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream f(path, std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::map<std::string, std::string>& env, int timeout_s)
{
    ProcessResult result;
    // A file takes the output instead of a pipe: a pipe could fill up and block the child while
    // the parent only polls waitpid. The process id keeps test programs running side by side
    // apart.
    std::string out_path =
        (fs::temp_directory_path() / ("ot2proc." + std::to_string(::getpid()) + "." + std::to_string(std::rand())))
            .string();
    pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
        int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        // With /dev/null as its input, a child that reads stdin gets end of file and does not wait
        // for a terminal.
        int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        // _exit skips the exit handlers and stream buffers copied from the parent by fork. execv
        // does not search PATH, and a relative argv[0] is resolved in cwd because chdir comes
        // first.
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    // Only the sleeps are counted: with timeout_s = 1 the kill comes when waited_ms reaches 1010.
    // The blocking waitpid after SIGKILL then collects the child, so no zombie is left.
    for (int waited_ms = 0;; waited_ms += 10) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (waited_ms > timeout_s * 1000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.output = read_file(out_path);
    std::error_code ec;
    fs::remove(out_path, ec);
    return result;
}

bool wait_until(const std::function<bool()>& done, int limit_s)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
    while (std::chrono::steady_clock::now() < limit) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last question after the limit catches a condition that came true during the final sleep;
    // with a limit of 0 it is the only one.
    return done();
}

ScriptGates::~ScriptGates()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void ScriptGates::add(const std::string& file, std::function<bool()> condition)
{
    gates_.push_back({file, std::move(condition)});
}

void ScriptGates::start()
{
    // The thread walks gates_ by reference, so the vector must not grow once it runs. Each gate
    // gets a fresh limit: two gates of 800 seconds can take 1600.
    thread_ = std::thread([this] {
        for (Gate& g : gates_) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s_);
            while (!stop_ && !g.condition() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (stop_) return;
            // The file is written whether or not the condition held; missed keeps the difference
            // for finish.
            g.missed = !g.condition();
            write_file(g.file, "");
            g.opened = true;
        }
    });
}

std::string ScriptGates::finish()
{
    // The join comes before the gates are read, as their flags are plain bools written by the
    // thread. A gate still waiting when stop_ is set stays unopened and is named in the result.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::string names;
    for (const Gate& g : gates_)
        if (g.missed || !g.opened) names += " " + g.file + (g.opened ? " (opened at the deadline)" : " (never opened)");
    return names;
}

bool tcp_listening(int port)
{
    // "sl local_address rem_address st ...": the local port in hex after the colon, state 0A.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream in(read_file(table));
        std::string line;
        // The first line holds the column titles.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // For example, 0100007F:1F90 is port 8080.
            const size_t colon = local.rfind(':');
            if (colon != std::string::npos && state == "0A" &&
                std::strtol(local.c_str() + colon + 1, nullptr, 16) == port)
                return true;
        }
    }
    return false;
}

void copy_tree(const std::string& from, const std::string& to)
{
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

} // namespace ot2test
