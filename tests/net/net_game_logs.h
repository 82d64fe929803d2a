// Reading what simrun machines of one network game wrote: their output, day lines and logs.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <limits>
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
// game on that machine, up to the game time `until`: two machines in step draw and pay alike.
inline std::vector<std::string> draws_and_money(const std::string& log, const std::string& start_marker,
                                                long long until = std::numeric_limits<long long>::max())
{
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& line : lines_of(log)) {
        size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string rest = line.substr(space + 1);
        if (started && (rest.rfind("R ", 0) == 0 || rest.rfind("M ", 0) == 0)) {
            if (std::atoll(line.c_str()) > until) break;
            out.push_back(rest);
        }
        if (rest == start_marker) started = true;
    }
    return out;
}

// The game time of the first line of a game log that holds `text`; -1 when none does.
inline long long game_time_of(const std::string& log, const std::string& text)
{
    for (const std::string& line : lines_of(log))
        if (line.find(text) != std::string::npos) return std::atoll(line.c_str());
    return -1;
}

// The last `keep` lines of a log with runs of one repeated line, or of two lines in turn,
// written once with their count: a machine that waits logs the same pair a thousand times,
// and a failure message should show what came before.
inline std::string folded_tail(const std::string& log, size_t keep)
{
    std::vector<std::string> lines = lines_of(log), out;
    for (size_t i = 0; i < lines.size();) {
        size_t folded = 0;
        for (size_t period : {size_t{1}, size_t{2}}) {
            size_t repeats = 1;
            while (i + (repeats + 1) * period <= lines.size() &&
                   std::equal(lines.begin() + i, lines.begin() + i + period, lines.begin() + i + repeats * period))
                ++repeats;
            if (repeats < 3) continue;
            out.insert(out.end(), lines.begin() + i, lines.begin() + i + period);
            out.push_back("  (the " + std::string(period == 1 ? "line" : "two lines") + " above " +
                          std::to_string(repeats) + " times)");
            folded = repeats * period;
            break;
        }
        if (folded == 0) out.push_back(lines[i++]);
        i += folded;
    }
    std::string text;
    for (size_t i = out.size() > keep ? out.size() - keep : 0; i < out.size(); ++i) text += out[i] + "\n";
    return text;
}

} // namespace nettest
