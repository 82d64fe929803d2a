// Starting programs: the set-up program, and the restart after a crash.
#pragma once
#include <string>
#include <vector>

namespace platform {

// Starts `path` with `args` (args[0] is the name the program sees). With `wait` it returns
// the program's exit code (-1 when killed by a signal); without, 0 once it started.
// -1 when it could not be started. The environment is inherited, plus `extra_env`
// ("NAME=value" entries that replace any of the same name).
int spawn_process(const std::string& path, const std::vector<std::string>& args, bool wait,
                  const std::vector<std::string>& extra_env = {});

// True when `path` is a regular file that this user may execute.
bool is_executable_file(const std::string& path);

// The start-up raises its thread's priority; one thread runs everything, so there is
// nothing to do here.
void raise_thread_priority();

} // namespace platform
