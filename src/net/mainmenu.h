// The network side of the main menu: the set-up screen's names, joining a game, leaving one.
#pragma once
#include <cstdint>
#include <string>

// Copies the three name tables (text group 14, sections 2 to 4) into their slots.
void load_name_tables();

// Connects to the game at the address as a client (reconnecting host included); false with
// the socket layer's result and error values when it fails.
bool connect_to_host(const char* address, int& result, int& error);

// Leaves the running game or lobby (clears game_running).
void ExitToMainScreen();

// ---- LAN discovery: the info socket and the games it found. No sockets exist yet: opening
// keeps the mode and an empty list; nothing is sent or received.
struct LanHostEntry {
    std::string address; // dotted address of the answering machine
    uint8_t started = 0; // it answered that its game runs
};
constexpr int LAN_HOST_LIMIT = 100;
struct InfoSocket {
    int mode = 0; // 0 offering, 1 searching, 2 IRC
    int count = 0;
    LanHostEntry found[LAN_HOST_LIMIT];
};
extern InfoSocket* info_socket;
void open_info_socket(int mode);
void close_info_socket(int cleanup);
