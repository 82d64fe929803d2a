// The number reader that the set-up file and the tutorial scripts share.
#pragma once

// Number characters: "0" to "9", "." and "-".
bool is_tutorial_number_char(char c);
// The n-th (from 0) run of number characters of text[0, length), converted as atoi does
// ("1.5" is 1, "4-2" is 4); 0 past the last run. `end` (when given) gets the offset just past
// the run read. parse_nth_number (base/routines.h) is the same over a zero-terminated text.
int parse_nth_number_in(const char* text, int length, int n, int* end);
