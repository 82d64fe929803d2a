// Saved games.
#pragma once

// Saves (mode 2) or loads (mode 1) one slot; false when it failed (reported by the callee).
bool save_or_load_game(int slot, const char* name, int mode);
