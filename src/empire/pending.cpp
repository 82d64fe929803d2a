// Diplomacy operations whose module is not built yet.
#include "empire/diplomac.h"

// The diplomacy module and its text slots do not exist yet: nothing to copy into.
void load_diplomacy_texts() {}
