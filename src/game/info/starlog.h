// Star log: the journal of text entries shown on the information screen.
#pragma once
#include <cstdint>

constexpr int STARLOGWIDTH = 33;
constexpr int STAR_LOG_LINES = 200;

struct StarLogLine {
    int32_t colour;
    int32_t reserved;
    char text[36];
};
static_assert(sizeof(StarLogLine) == 44);

extern StarLogLine star_log_lines[STAR_LOG_LINES]; // 0 oldest, 199 newest
extern int star_log_count;
extern int star_log_entries;
extern int star_log_view_offset;

// ---- starlog.cpp
void add_star_log_entry(const char* template_text, int colour, const char* text1, const char* text2);
void clear_star_log();
