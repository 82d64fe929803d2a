// Developer console and debug overlays.
#pragma once
#include "base/switches.h"

#include <cstdint>

constexpr int DEBUG_HISTOGRAM_BUCKETS = 100;
extern int debug_histogram[DEBUG_HISTOGRAM_BUCKETS]; // bucket 0 is the total

// The memory block table of the console's memory listing: addresses of blocks, each preceded
// by three 16-bit words (magic, allocator word with a letter in its low byte, line); 0 or
// MEMORY_BLOCK_NONE mark a free entry. Nothing in this build fills it.
constexpr int MEMORY_BLOCK_TABLE_SIZE = 10000;
constexpr uintptr_t MEMORY_BLOCK_NONE = ~uintptr_t{0};
extern uintptr_t memory_block_table[MEMORY_BLOCK_TABLE_SIZE];
// Writes one game-log line per block in the table.
void print_memory_block();
// Empties the memory block table (start-up).
void clear_menu_scene_buffer();

void run_console_command(const char* line);
// Single-player developer commands: true when the line matched one.
bool run_developer_command(const char* line);
// The developer commands that change the world (console_world.cpp): true when the line matched.
bool run_world_command(const char* line);
void reset_debug_histogram();
void clear_debug_histogram(); // the same, under the name the key handling uses
void draw_debug_histogram();
// What the histogram shows for bucket k: its share of the total in percent, rounded.
int debug_histogram_value(int k);
