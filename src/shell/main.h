// Entry, start-up, main loop and shut-down.
#pragma once

// Runs `game_main` inside the crash frame; returns 0 in every case.
int WinMain(int argc, char** argv);
int game_main(int argc, char** argv);
