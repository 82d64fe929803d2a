/*
 * Copies the device name, size and colour depth out of setup_config and builds set-up messages,
 * with built-in English wording when the text table returns an empty line.
 */
#include "display/setup_link.h"

#include <cstdio>

#include "base/file.h"
#include "base/routines.h"

DisplaySetup configured_display()
{
    DisplaySetup s;
    s.device_name = setup_config.device_name;
    s.width = setup_config.width;
    s.height = setup_config.height;
    s.bpp = setup_config.bits_per_pixel;
    return s;
}

std::string format_setup_text(int entry, const std::string& argument)
{
    std::string text = get_text(17, 1, entry);
    if (text.empty()) {
        switch (entry) {
        case 1: text = "The display driver cannot be started."; break;
        case 3: text = "No display driver named \"%s\" was found. Please re-run SETUP!"; break;
        default: text = "The display mode of the set-up file cannot be set. Please re-run SETUP!"; break;
        }
    }
    std::string out;
    // Only the first "%s" is replaced; a text without one is returned unchanged and the argument
    // is dropped.
    size_t at = text.find("%s");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + argument + text.substr(at + 2);
}
