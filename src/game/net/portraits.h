// Player portraits: each human player's "mypic.bmp", carried as lobby message 10 and kept by
// every machine as "extpic<position>.bmp". The host collects them and hands them on.
//
// A received portrait is a picture from another machine: it is decoded before anything is
// written, and a client may only send its own.
#pragma once
#include "gamestate/lockstep.h"

#include <cstdint>
#include <vector>

constexpr int OWN_PORTRAIT_IMAGE = 98;      // image slot of this player's own picture
constexpr int RECEIVED_PORTRAIT_IMAGE = 98; // + position 1..8
constexpr int EMPIRE_HEAD_IMAGE = 34;       // + slot 1..8
constexpr int SLOT_SHEET_IMAGE = 64;        // + slot 1..8: the slot frames and computer markers

struct ReceivedPortrait {
    std::vector<uint8_t> bytes; // the bitmap file as it arrived
    bool present = false;       // decoded and written to its file
};
extern ReceivedPortrait received_portraits[MAX_PLAYER_EMPIRES + 1];
extern uint8_t own_portrait_present; // "mypic.bmp" was found on entering the set-up screen

// The last portrait position whose owner is the client of the slot; -1 when none.
int portrait_position_of_slot(int slot);
// Sends the portrait of the player in slot `from` to the player in slot `to` (-1 everybody).
void SendPic(int from, int to);
// Stores a received message 10 (position, then the file); false with a log line when it is
// refused. `sender` is the client id the message came from (the host checks the position is
// the sender's own).
bool save_received_portrait(const uint8_t* body, int length, int sender);
// Message 10 as the dispatcher takes it: store it and, on the host before the game, hand it
// on to every other human slot.
void take_portrait_message(int16_t who, const std::vector<uint8_t>& body);
// Clears the present flags (a new lobby).
void forget_received_portraits();
// The set-up screen's pictures: own portrait or the default, the empire heads, the slot sheets.
void load_setup_pictures();
void release_setup_pictures();
// The image slot a human slot's portrait shows; 0 when it has none (the empire head is shown).
int portrait_image_of_slot(int slot);
