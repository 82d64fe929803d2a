// The network side of the main menu: the set-up screen's names, joining a game, leaving one.
#pragma once
#include "net/lan.h" // the info socket and the games it found

#include <cstdint>
#include <string>

// The set-up screen's names: the planet counts 20, 40, 60, 80 (texts 14/2/1..4), the game
// speeds (14/3/1..2) and six lines about each empire 1..8 (string table 10, entries 10 x empire
// + 0..5).
extern char galaxy_size_names[4][20];
extern char game_speed_names[2][20];
extern std::string empire_info_texts[9][6];
// Fills them; run whenever the game texts are loaded.
void load_name_tables();

// Connects to the game at the address as a client (reconnecting host included); false with
// the socket layer's result and error values when it fails.
bool connect_to_host(const char* address, int& result, int& error);

// Leaves the running game or lobby (clears game_running).
void ExitToMainScreen();
// Leaving the start lobby back to the IRC lobby: the IRC connection and Winsock stay up.
void ExitToIrc();
