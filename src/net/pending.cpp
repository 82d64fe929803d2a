// Main menu operations whose screens are not built yet.
#include "net/mainmenu.h"

// The main menu and its text slots do not exist yet: nothing to copy into.
void load_menu_texts() {}
void load_name_tables() {}
