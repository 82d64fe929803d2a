// New-game set-up: empires, money, galaxy, designs, inventions, starting fleets and traders.
#pragma once
#include <cstdint>

// Game types handed to prepare_new_game.
constexpr int GAME_CAMPAIGN = 0;
constexpr int GAME_SCENARIO = 1;
constexpr int GAME_MULTIPLAYER = 2;
constexpr int GAME_CUSTOM = 3;
constexpr int GAME_DEMO = 4;
constexpr int GAME_LOADED = 5;

constexpr int TEMPLATE_DESIGNS = 47; // 0..46
constexpr int STARTING_DESIGN_COUNT = 46;

// Settings of the custom game set-up screen.
extern int32_t HanyGepiJatekos;    // computer players among empires 1..8 (1..7)
extern int32_t StartMode;          // starting-planet rule 0..3
extern int32_t StartTechLevel;     // inventions granted up to this level
extern int32_t PlanetCountSetting; // 20, 40, 60, 80 or 99
extern int32_t StartMoneySetting;
extern int32_t GameType; // type of the running game

// Eight trader fleet names.
extern const char* const TraderNev[8];

void prepare_new_game(int seed, int type, int campaign, int difficulty);
void grant_starting_inventions(int type);
// The set-up's last reset: inventions 89, 124 and 159 out of the game for every empire and
// no player's spies knowing them; the scenario start repeats it over what its file gave.
void reset_withheld_inventions();
void place_starting_planets();
// Names of the template designs: built in, then from the text table (17, 7, k + 1) at start-up;
// entry 1 also names the computer players' default design.
const char* template_design_builtin_name(int k);
extern char empty_design_name[17];
void load_design_names();
// Copies template design k into the empire's design number k.
void copy_template_design(int empire, int k);
