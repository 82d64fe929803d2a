// The byte dumps of network play ("senddump.!", "truedump.!", "recvdump.!", "hexdump.!").
#pragma once
#include <cstdint>
#include <string>

// Appends one line to a dump file: only while logging is on and a network game runs. The
// socket layer's sends come here through its dump hook.
void append_dump_line(const char* file, const char* line);
// Whether a dump line would be written now.
bool dumps_on();
// Appends every byte as " %02X".
void append_hex(std::string& line, const uint8_t* bytes, int count);
