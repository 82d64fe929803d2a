// What the display takes from the set-up file and the text table.
#pragma once
#include <string>

struct DisplaySetup {
    std::string device_name;
    int width = 0, height = 0, bpp = 0;
};
DisplaySetup configured_display();
// Text (17, 1, entry) of the text table with `argument` in place of its one "%s"; an
// English line when the text files lack it, so the player never sees an empty box.
std::string format_setup_text(int entry, const std::string& argument);
