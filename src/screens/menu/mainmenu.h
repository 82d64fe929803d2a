// Main menu (screen 15).
#pragma once

// Copies the menu texts (text group 15, sections 4 to 6) into the main menu's slots.
void load_menu_texts();
// Registers the main menu's screen handlers with the main loop.
void register_main_menu_screen();
// The menu's per-tick step, and the dialog request it latches between screen changes.
void update_main_menu_tick();
void latch_main_menu_dialog_request();
