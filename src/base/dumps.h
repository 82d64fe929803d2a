// The byte dumps of network play ("senddump.!", "truedump.!", "recvdump.!", "hexdump.!").
#pragma once

// Appends one line to a dump file: only while logging is on and a network game runs. The
// socket layer's sends come here through its dump hook.
void append_dump_line(const char* file, const char* line);
