// Input of the production panel's design menus and of the planet close-up's settings and
// space base sell lines. Every choice becomes a lockstep command of the local empire; the
// planet itself changes only when the command comes back.
#pragma once
#include <string>

// The sell line's wording: the base's name goes in at "%s", its credits at "%d". The language
// files may replace it, so it is filled by hand, never handed to printf.
extern std::string SellLineFormat;

// The design menu lists at most this many choices.
constexpr int DESIGN_MENU_CAPACITY = 200;
// With this many space bases built or queued, no further base can be chosen.
constexpr int SPACE_BASE_CHOICE_LIMIT = 8;

// The design menu's choices for production line `line` (0 ships, 1 ground units): 0 (the
// empty choice) first, then every visible design of the local empire of the line's type, in
// design order; at most `capacity` of them. Returns the count.
int design_menu_candidates(int line, int* out, int capacity);
// A design of the owner's table that is a space base.
bool is_space_base_design(int owner, int design);
// Space bases of the planet plus the slots of the line that queue one.
int space_bases_counted(int planet, int line);
// The sell line of space base `base` (1 to 10) of the planet, or empty when there is none.
std::string sell_line_text(int planet, int base);

// Zones 42 to 49: the design menus of the production slots.
void run_design_menu_zone(int zone);
// Zone 50: the list of the local empire's planets; a release on one selects it and flies there.
void run_planet_list_zone();
// Zones 90 to 99 (planet settings) and 101 to 110 (space base sell lines) of the close-up.
void run_planet_settings_zone(int zone);
