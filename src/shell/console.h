// Developer console and debug overlays.
#pragma once
#include <cstdint>

// Developer switches that console commands toggle; the subsystems named read them.
struct DebugSwitches {
    int zone_overlay = 0;       // mouse zone overlay of the 3D renderer
    int model_boxes = 0;        // model renderer
    int fleet_route = 0;        // star map fleet placement
    int full_route = 0;
    int unused_spwar = 0;       // toggled, read by nothing
    int fleet_markers = 0;      // star map fleet markers
    int unit_shadow = 0;        // planet surface view
    int research_needed = 0;    // invention availability
    int forced_diplomacy = 0;   // diplomacy answer: 0 random, 1 no, else yes
    int forced_spy = 0;         // spy result
    int all_equipment = 0;      // design rules' slot test
    int trade_debug = 0;
    int old_info_view = 0;
    int asteroids = 0;          // space battle
    int battle_editor = 0;
    int diplomacy_value1 = 0, diplomacy_value2 = 0;
    int message_part_override = 0;
    int green_palette = 0;
};
extern DebugSwitches debug_switches;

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

void run_console_command(const char* line);
// Single-player developer commands: true when the line matched one.
bool run_developer_command(const char* line);
void reset_debug_histogram();
void clear_debug_histogram(); // the same, under the name the key handling uses
void draw_debug_histogram();
// What the histogram shows for bucket k: its share of the total in percent, rounded.
int debug_histogram_value(int k);
