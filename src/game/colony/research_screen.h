// The research screen's selection, which lives with the game (saved, set by scenarios and
// the new-game reset), its command latch and the invention descriptions of "text/res_info.txt".
// The screen itself is in researchscreen/.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int RESEARCH_CATEGORIES = 12;
constexpr int RESEARCH_LIST_ROWS = 16;

// ---- research_selection.cpp: the selection --------------------------------------------

extern int ResearchTerulet;   // current category 1..12
extern int ResearchMezo;      // list position 1..16 in it, -1 when it shows no invention
extern int ResearchTalalmany; // (ResearchTerulet - 1) * 16 + ResearchMezo
// Per category 1..12 the remembered list position (1..16) or -1; index 0 unused.
extern int32_t category_list_position[RESEARCH_CATEGORIES + 1];
// The category at the front of the category wheel when the screen was last left (1..5).
extern int32_t wheel_front_category;
// Set when the screen queued a 41 or 42 of the local empire; cleared when the tick that
// carries it has run (taken or dropped), when the local empire's invention completes, and on
// entering the screen. While set the screen queues no second one.
extern uint8_t research_command_pending;
// Set when the local empire's invention completed: the screen shows its start/stop button
// pressed and clears it.
extern uint8_t research_completion_press;

// The new game's selection: category 3, invention 33, every category at position 1, the
// wheel with category 3 in front; reads the descriptions.
void reset_research_selection();

// Saved block of the screen: the wheel's front category (4 bytes), then the 13 remembered
// list positions (52 bytes). Values out of range in a file are reset and logged.
bool serialise_research_screen(int mode);
// The three selection ints inside the research block (loaded values checked likewise).
bool serialise_research_selection(int mode);
// The selection is this machine's own: the shared-state hash sets it aside.
void stash_local_research_selection();
void restore_local_research_selection();

// ---- research_info.cpp: "text/res_info.txt" ---------------------------------------------

constexpr int RESEARCH_INFO_INVENTIONS = 189;
constexpr int RESEARCH_INFO_LINE = 180; // 179 characters and the end
// Per invention 1..189 three description lines.
extern char ResearchInfoText[RESEARCH_INFO_INVENTIONS + 1][3][RESEARCH_INFO_LINE];

// Groups of four lines, one per invention from 1: the first line of a group is not used.
// Lines end with CR LF (a lone LF ends one too) and are cut at 179 characters; a short file
// leaves the rest empty. Returns the number of complete groups read.
int parse_research_info_text(const uint8_t* data, size_t size);
// Reads the file through the data archives; a missing one leaves every line empty (logged).
void read_research_info_text();
