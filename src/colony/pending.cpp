// Colony, designer and research screen operations whose screens are not built yet.
#include "colony/research_screen.h"

// The research screen and its caption slots do not exist yet: nothing to copy into.
void load_research_category_names() {}
