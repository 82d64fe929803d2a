// Planet special infos and the virus, the story's game infos, and grow_array.
#pragma once
#include <cstdint>
#include <string>

// ---- game infos -------------------------------------------------------------------------

constexpr int GAME_INFO_CAPACITY = 100;

// One definition of "gameinfo.txt": a number and its text.
struct GameInfo {
    int32_t azon = 0;
    std::string text;
};
extern GameInfo game_info_defs[GAME_INFO_CAPACITY];
extern int32_t game_info_def_count;

// One active game info, in the order added.
struct ActiveGameInfo {
    int32_t definition = 0; // index into game_info_defs
    std::string text;
    int32_t value = 0;
};
extern ActiveGameInfo active_game_infos[GAME_INFO_CAPACITY];
extern int32_t GameInfoMut;   // active infos in use
extern int32_t GameInfoAlloc; // room for active infos

void load_game_info();
void free_game_info();
// Activates the definition `azon`; when a1 is not 0 its text is a format for a1..a3.
// Returns the new count.
int add_game_info(int azon, int a1, int a2, int a3, int value);
int remove_game_info(int azon);
// A data file's text used as a format for up to three ints: only integer conversions and
// "%%" are expanded; anything else is copied as it stands.
std::string format_game_info_text(const std::string& format, int a1, int a2, int a3);

// ---- growable arrays --------------------------------------------------------------------

// Reallocates *array to room for new_count + 2 elements of element_size bytes, keeping
// elements 0..min(old count, new count); *count becomes new_count. New elements are zeroed.
void grow_array(void** array, int element_size, int* count, int new_count);
