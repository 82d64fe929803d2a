// Star log entries: a blank line, a header line and the entry wrapped at STARLOGWIDTH.
#include "info/starlog.h"

#include "base/file.h"

#include <cstdio>
#include <cstring>
#include <string>

StarLogLine star_log_lines[STAR_LOG_LINES];
int star_log_count = 0;
int star_log_entries = 0;
int star_log_view_offset = 0;

namespace {

void push_line(int colour, const std::string& text, bool keep_colour)
{
    std::memmove(&star_log_lines[0], &star_log_lines[1], sizeof(StarLogLine) * (STAR_LOG_LINES - 1));
    StarLogLine& last = star_log_lines[STAR_LOG_LINES - 1];
    if (!keep_colour) last.colour = colour;
    size_t n = text.size() < sizeof last.text - 1 ? text.size() : sizeof last.text - 1;
    std::memcpy(last.text, text.data(), n);
    last.text[n] = 0;
    if (star_log_count < STAR_LOG_LINES) ++star_log_count;
}

} // namespace

void add_star_log_entry(const char* template_text, int colour, const char* text1, const char* text2)
{
    // The header goes through the formatter once, so "%%" becomes "%".
    const std::string title = get_text(9, 3, 13) + ":";
    std::string header;
    for (const char* p = title.c_str(); *p; ++p) {
        if (p[0] == '%' && p[1] == '%') ++p;
        header += *p;
    }
    push_line(0, "", true);
    push_line(1, header, false);

    std::string text;
    for (const char* p = template_text; *p; ++p) {
        if (p[0] == '#' && (p[1] == '1' || p[1] == '2')) {
            text += p[1] == '1' ? text1 : text2;
            ++p;
        } else {
            text += *p;
        }
    }
    size_t k = 0;
    while (k < text.size()) {
        size_t p = 0;
        for (size_t c = k + STARLOGWIDTH; c > k; --c)
            if (c == text.size() || (c < text.size() && text[c] == ' ')) {
                p = c;
                break;
            }
        // A word longer than a line is broken: a scenario's description is data, and data
        // never stops the program.
        if (p == 0) {
            push_line(colour, text.substr(k, STARLOGWIDTH), false);
            k += STARLOGWIDTH;
            continue;
        }
        bool blank = p < text.size();
        push_line(colour, text.substr(k, p - k + (blank ? 1 : 0)), false);
        k = p + (blank ? 1 : 0);
    }
    ++star_log_entries;
    star_log_view_offset = 0;
}

void clear_star_log()
{
    for (StarLogLine& line : star_log_lines) {
        line.colour = 0;
        line.text[0] = 0;
    }
    star_log_count = 0;
    star_log_entries = 0;
}
