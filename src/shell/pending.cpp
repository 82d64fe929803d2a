// Shell state and operations of start-up, the main loop and the options screen that are
// not built yet.
#include "shell/main.h"
#include "shell/options.h"
#include "shell/vocab.h"

// Chosen at start-up from the settings key "lang"; 0 until then.
int LanguageId = 0;

int game_tick_clock = 0;
uint8_t autosave_enabled = 1;

// The option table does not exist yet: nothing to copy into.
void load_option_texts() {}
