// The network side of the main menu: the set-up screen's names, joining a game, leaving one.
#pragma once
#include "net/lan.h" // the info socket and the games it found

#include <cstdint>
#include <string>

// Copies the three name tables (text group 14, sections 2 to 4) into their slots.
void load_name_tables();

// Connects to the game at the address as a client (reconnecting host included); false with
// the socket layer's result and error values when it fails.
bool connect_to_host(const char* address, int& result, int& error);

// Leaves the running game or lobby (clears game_running).
void ExitToMainScreen();
// Leaving the start lobby back to the IRC lobby: the IRC connection and Winsock stay up.
void ExitToIrc();
