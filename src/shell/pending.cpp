// Shell state and operations of start-up and the options screen that are not built yet.
#include "shell/options.h"
#include "shell/vocab.h"

// Chosen at start-up from the settings key "lang"; 0 until then.
int LanguageId = 0;

// The option table does not exist yet: nothing to copy into.
void load_option_texts() {}
