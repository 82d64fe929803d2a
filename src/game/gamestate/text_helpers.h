// Text helpers shared by the readers and the writer of the scenario and story text files.
#pragma once
#include <string>

struct TextFile;

// The next line of the file, exactly as text_file_read_line_string gives it.
std::string text_file_next_line(TextFile& file);
// The value with two decimals ("%.2f"), as every float of a scenario file is written.
std::string format_float2(float value);
