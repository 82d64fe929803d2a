/*
 * Starts a program through posix_spawn with its own argument list and a merged environment, and
 * optionally waits for its exit code. The pointer arrays handed over borrow the strings of args
 * and env_store, so those must not change once the pointers are taken.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

int spawn_process(const std::string& path, const std::vector<std::string>& args, bool wait,
                  const std::vector<std::string>& extra_env)
{
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char*>(path.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> env_store;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (const auto& x : extra_env) {
            size_t eq = x.find('=');
            // Compares up to and including the '=', so "HOME=/x" replaces HOME but leaves HOMEPAGE
            // alone.
            if (eq != std::string::npos && entry.compare(0, eq + 1, x, 0, eq + 1) == 0) replaced = true;
        }
        if (!replaced) env_store.push_back(entry);
    }
    for (const auto& x : extra_env) env_store.push_back(x);
    std::vector<char*> envp;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    if (!wait) return 0;
    int status = 0;
    // A signal that interrupts the wait does not end it; another error gives up with -1.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool is_executable_file(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void raise_thread_priority() {}

} // namespace platform
