// The texts of the options and load/save screen (text group 13).
#include "archives.h"
#include "mkdata.h"

namespace {

void add_section(int section, std::initializer_list<const char*> texts)
{
    int entry = 1;
    for (const char* text : texts) mkdata::add_game_text(13, section, entry++, text);
}

} // namespace

MKDATA_WRITER("options screen", 100)
{
    // Zone tooltips.
    add_section(1, {"Load this game", "Save the game", "Leave the game", "Saved games",
                    "Sound settings", "Graphics settings", "Game settings", "Low detail", "Medium detail",
                    "High detail", "Custom detail", "Back to the game", "Back to the main menu"});
    // The option table's rows, in table order.
    add_section(2, {"Autosave", "Ground battles resolved at once", "Lopsided invasions end at once",
                    "Space battles resolved at once", "Lopsided battles end at once", "Screen transitions",
                    "Low resolution textures", "Building names", "Surface shadows", "Roads", "Special effects",
                    "Weather", "Model detail", "High resolution models", "Fog resolution", "Radar ranges"});
    // Values of on/off rows, then of three-level rows.
    add_section(3, {"On", "Off", "Low", "Medium", "High"});
    // Slider labels (1 to 6, and 9 for the gamma slider's lowest), titles, and "no gamma control".
    add_section(4, {"Off", "Very low", "Low", "Medium", "High", "Maximum", "Music volume", "Sound volume", "Darkest",
                    "Gamma", "Not supported"});
    // Button, page and preset captions.
    add_section(5, {"Load", "Quit here", "Save", "Exit", "<- Drag", "Exit", "Exit tutorial", "Back", "Sound",
                    "Graphics", "Game", "Low", "Medium", "High", "Custom"});
}
