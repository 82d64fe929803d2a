// Scenario keyword files: the reader (campaign maps, catalogue scenarios, tutorials) and the
// developer's text export of a saved game.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int SCENARIO_LINE_BUFFER = 512; // a line holds at most 511 characters

extern std::string scenario_error_text; // "Error in line N: ..." of the last failed read

// Reads the file and applies it. map_only: only the galaxy, the empire standings and the
// story keys are taken. False on a format error, with scenario_error_text set; a missing
// file is such an error too, so a bad user scenario never ends the program.
bool load_scenario_file(const char* path, bool map_only);
// The same over a file's bytes.
bool read_scenario_text(const char* data, size_t size, bool map_only);

// Value readers: skip blanks and commas, read a number from the front of the line and
// remove it. False (and the default stored) when no number stands there.
bool read_int_value(std::string_view& line, int32_t& value, int32_t def);
bool read_short_value(std::string_view& line, int16_t& value, int16_t def);
bool read_float_value(std::string_view& line, float& value, float def);

// Writes the game as a scenario keyword file (lines ended by "\r\n"); false when the file
// cannot be created.
bool write_scenario_file(const char* path, const char* title);
// The same text, for the tests and the round trip.
std::string scenario_text(const char* title);
