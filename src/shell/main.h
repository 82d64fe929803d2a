// Entry, start-up, main loop and shut-down.
#pragma once

// Runs `game_main` inside the crash frame; returns 0 in every case.
int WinMain(int argc, char** argv);
int game_main(int argc, char** argv);

// The time (ms) up to which 50 ms game ticks have been run; a network client paces it.
extern int game_tick_clock;
