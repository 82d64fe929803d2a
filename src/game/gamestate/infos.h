// Planet special infos and the virus, the story's game infos, and grow_array.
#pragma once
#include <cstdint>
#include <string>

// ---- infos.cpp: planet special infos and the virus --------------------------------------

constexpr int PLANET_INFO_SLOTS = 5; // pSpecials[1..5]; 0 is a free slot
constexpr int VIRUS_INFO = 100;
constexpr int VIRUS_ALERT_INFO = 101;
constexpr int VIRUS_STREAM = 8;
constexpr int HOSPITAL_BUILDING = 6;

// The number of a planet's special infos whose info string is of the kind "II". The
// record keeps it in the special-info array's unused element 0.
int16_t& planet_counted_specials(int planet);

void BolygoInfoAdd(int planet, int info, bool allow_twice);
void BolygoInfoRemove(int planet, int info, bool quiet);
bool planet_has_info(int planet, int info);
// True when any of the five slots is in use (the planet carries any special info).
bool planet_has_free_info_slot(int planet);
// The first slot value within [lo, hi], else 0.
int16_t planet_info_in_range(int planet, int lo, int hi);
// Infects the planet: info 100 unless present, and an outbreak is under way.
void clear_planet_info_slot(int planet);
// The infection roll when the virus meets a colony of the local empire; true: infected.
bool immunity_roll(int planet);
// The virus has left the planet: its info goes, and the outbreak ends with the last one.
void start_virus(int planet);

// ---- infos.cpp: game infos --------------------------------------------------------------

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

// ---- infos.cpp: growable arrays ---------------------------------------------------------

// Reallocates *array to room for new_count + 2 elements of element_size bytes, keeping
// elements 0..min(old count, new count) of a table that had room (none of one of room 0) and
// freeing the old block; *count becomes new_count. New elements are zeroed.
void grow_array(void** array, int element_size, int* count, int new_count);

// ---- infos.cpp: saved block -------------------------------------------------------------

// The active game infos: count, then text, definition and value of each.
bool serialise_game_infos(int mode);
