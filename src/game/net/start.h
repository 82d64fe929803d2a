// The start of a network game: the host's start request and its two-step handshake (every
// human machine answers, then the seed goes out), a client's START, and a player joining a
// running game (the host's snapshot at the join tick, the client taking it).
#pragma once
#include <cstdint>
#include <vector>

extern uint8_t YouAreReadyToJoin; // this client pressed its start button
extern int32_t not_ready_flash;    // host: steps left of the "NOT READY" flash
extern int32_t lobby_story;        // the story the game starts with; 0 none
// The seed of the host's next START: -1 draws one from the clock, as players get; a harness
// that must play the same game on every run sets its own.
extern int32_t host_start_seed;

// Called once a network game runs on this machine (new or joined), after its state is in
// place: the shell restarts its clocks and, on a join, aims the star map. May be null.
extern void (*net_game_started_hook)(bool joined);

// The start button of the set-up screen: the host's start request, a client's ready (or
// settings accepted, when it joins a running game).
void press_start_button();
// The host's part of the per-frame lobby step: once every human slot answered the start,
// the seed goes out and the game starts here.
void host_start_step();
// A client's START: the game of the host's seed starts here.
void start_from_seed(int32_t seed);
// A client's START COMING: it answers with its empire.
void answer_start_coming();
// A client takes the host's snapshot of the running game (lobby message 30's body). False
// (logged, the session left) when the snapshot is refused.
bool take_join_snapshot(const std::vector<uint8_t>& body);
