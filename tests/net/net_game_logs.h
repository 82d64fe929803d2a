// Reading what simrun machines of one network game wrote: their output, day lines and logs.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace nettest {

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines of `output` that start with `prefix`.
inline std::vector<std::string> matching(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines_of(output))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The "R" (random draw) and "M" (money) lines of a game log after the line that starts the
// game on that machine: two machines in step draw and pay alike.
inline std::vector<std::string> draws_and_money(const std::string& log, const std::string& start_marker)
{
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& line : lines_of(log)) {
        size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string rest = line.substr(space + 1);
        if (started && (rest.rfind("R ", 0) == 0 || rest.rfind("M ", 0) == 0)) out.push_back(rest);
        if (rest == start_marker) started = true;
    }
    return out;
}

} // namespace nettest
