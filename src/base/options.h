// Registry settings and the option table.
#pragma once
#include <cstddef>
#include <cstdint>

extern int sound_volume;    // "Sound Volume", percent
extern int music_volume;    // "Music Volume", percent
extern int gamma_setting;   // "Gamma Correction", 0 to 100
extern int graphics_detail; // "Graphics Detail"
extern int save_slot;       // "Save slot", 1 to 24
extern int options_page;    // "OptionsMelyikMod", 0 to 2
extern int detail_preset;   // "OptionsGfxDetail", 0 to 3
constexpr int SETTING_TEXT_SIZE = 100;
extern char player_name[SETTING_TEXT_SIZE]; // "Player name"
extern char irc_address[SETTING_TEXT_SIZE]; // "IRC Address"
// The first line of "ircsrv", or the built-in server (none) when the file cannot be read.
void read_default_irc_server(char* out, size_t size);

// Game flags that the option table mirrors.
extern uint8_t autosave_enabled;
extern int ground_battles_resolved;
extern int ground_overrun_off; // holds option 103 negated (1 when the option is 0)
extern int space_battles_resolved;
extern int space_overrun_off; // holds option 105 negated
extern uint8_t screen_transitions_enabled;
extern uint8_t low_res_textures;
extern uint8_t show_building_names;
extern uint8_t surface_shadows;
extern uint8_t surface_roads;
extern uint8_t surface_effects;
extern uint8_t surface_weather;
extern int building_model_detail;
extern uint8_t hires_models;
extern int fog_resolution;
extern uint8_t show_radar_ranges;
// The 3D engine's current model-detail value, kept equal to building_model_detail.
extern int model_detail;

struct OptionRecord {
    char text[256];
    char name[256];
    bool enabled;
    int value;
    int highest;
    int page;
    int id;
    int dependency;
    bool preset_controlled;
    int preset_values[3];
    bool allowed_in_multiplayer;
};
constexpr int OPTION_COUNT = 16;
extern OptionRecord option_table[OPTION_COUNT];

// Generic registry helpers (values of the key "Software\Moonquarry\Orvandel Tessaryne 2 Demo").
bool read_registry_int(const char* name, int& out);
// Returns false (and logs) when the value could not be stored.
bool write_registry_int(const char* name, int value);
bool read_registry_string(const char* name, char* out, int out_size);
bool write_registry_string(const char* name, const char* text);

// Copies the game texts (13, 2, row) into the rows of the option table.
void load_option_texts();
bool read_option_registry_byte(int id, uint8_t& out);
bool read_option_registry_int(int id, int& out);
void update_option_enabled();
void collect_option_values();
void load_options_from_registry();
void save_options_to_registry();

void init_settings();
void load_settings();
void save_settings();
