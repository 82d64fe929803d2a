// How the console matches its command words and reads their arguments.
#pragma once
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace console_words {

inline bool same_ignoring_case(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
        if (!a[i]) return true;
    }
    return true;
}

// The whole line is the command, in any case.
inline bool exact(const char* line, const char* command)
{
    return std::strlen(line) == std::strlen(command) && same_ignoring_case(line, command, std::strlen(command));
}

// The line's first n characters are the command's, in any case.
inline bool prefix(const char* line, const char* command, size_t n)
{
    return std::strlen(line) >= n && same_ignoring_case(line, command, n);
}

// The name after a command word, blanks before it skipped.
inline const char* name_after(const char* line, size_t at)
{
    if (std::strlen(line) < at) return "";
    line += at;
    while (*line == ' ') ++line;
    return line;
}

// The C library's conversion: a missing or malformed number is 0.
inline int number_after(const char* line, size_t at) { return std::strlen(line) > at ? std::atoi(line + at) : 0; }

} // namespace console_words
