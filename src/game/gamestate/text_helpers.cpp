/*
 * Reads lines and writes floats for the text files through two stateless helpers.
 */
#include "gamestate/text_helpers.h"

#include "base/file.h"

#include <cstdio>

std::string text_file_next_line(TextFile& file) { return text_file_read_line_string(file); }

std::string format_float2(float value)
{
    // The longest result, -FLT_MAX, takes 43 characters, so 64 hold any float.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}
