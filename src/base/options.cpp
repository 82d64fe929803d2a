/*
 * Keeps the player's settings in plain globals and moves them between those globals, the option
 * table and the registry. Loading goes from registry to table row to game flag, while saving goes
 * from table row to flag and registry, so a flag changed directly must first be brought into the
 * table with collect_option_values. A value that cannot be read leaves its global as it was, which
 * is why init_settings has to run before load_settings. Whether a row is enabled is worked out
 * again after each bulk load, save or collection of the table.
 */
#include "base/options.h"

#include "platform/fs.h"
#include "platform/registry.h"
#include "base/file.h"
#include "base/routines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int sound_volume = 100;
int music_volume = 100;
int gamma_setting = 50;
int graphics_detail = 3;
int save_slot = 1;
int options_page = 1;
int detail_preset = 2;
char player_name[SETTING_TEXT_SIZE] = {};
char irc_address[SETTING_TEXT_SIZE] = {};

uint8_t autosave_enabled = 1;
int ground_battles_resolved = 0;
int ground_overrun_off = 0;
int space_battles_resolved = 0;
int space_overrun_off = 0;
uint8_t screen_transitions_enabled = 1;
uint8_t low_res_textures = 0;
uint8_t show_building_names = 1;
uint8_t surface_shadows = 1;
uint8_t surface_roads = 1;
uint8_t surface_effects = 1;
uint8_t surface_weather = 1;
int building_model_detail = 2;
uint8_t hires_models = 1;
int fog_resolution = 2;
uint8_t show_radar_ranges = 1;
int model_detail = 2;

// text, name, enabled, value, highest, page, id, dependency, preset, presets, MP
// clang-format off
OptionRecord option_table[OPTION_COUNT] = {
    {"", "OptionsKellAutoSave", true, 1, 1, 2, 101, 0, false, {0, 0, 0}, false},
    {"", "DebugData_grBattle", true, 0, 1, 2, 102, 0, false, {0, 0, 0}, false},
    {"", "DebugData_GrNoOverrun", true, 1, 1, 2, 103, -102, false, {0, 0, 0}, false},
    {"", "DebugData_Battle", true, 0, 1, 2, 104, 0, false, {0, 0, 0}, false},
    {"", "DebugData_SpNoOverrun", true, 1, 1, 2, 105, -104, false, {0, 0, 0}, false},
    {"", "KELLKINYITASDEFAULT", true, 1, 1, 1, 201, 0, false, {0, 0, 0}, true},
    {"", "Lowrestextures", true, 0, 1, 1, 211, 0, true, {1, 0, 0}, true},
    {"", "KellEpuletnevKiiras", true, 1, 1, 1, 202, 0, false, {1, 1, 1}, true},
    {"", "OptionsKellArnyek", true, 1, 1, 1, 203, 0, true, {0, 0, 1}, true},
    {"", "OptionsKellUt", true, 1, 1, 1, 204, 0, true, {0, 1, 1}, true},
    {"", "OptionsKellSpecFX", true, 1, 1, 1, 205, 0, true, {0, 1, 1}, true},
    {"", "OptionsKellIdojaras", true, 1, 1, 1, 206, 0, true, {0, 0, 1}, true},
    {"", "OptionsBuildingRes", true, 2, 2, 1, 207, 0, true, {0, 1, 2}, true},
    {"", "OptionsHiresVectors", true, 1, 1, 1, 208, 0, true, {0, 1, 1}, true},
    {"", "OptionsFogResolution", true, 2, 2, 1, 209, 0, true, {0, 1, 2}, true},
    {"", "OptionsKellRadarRange", true, 1, 1, 1, 210, 0, true, {0, 1, 1}, true},
};
// clang-format on

namespace {

// The built-in IRC server of the lobby.
// No public server is built in: a player names one, or the "ircsrv" file does.
constexpr const char* kDefaultIrcServer = "";

// Linear search by id. The result points into option_table itself, so writing through it changes
// the row; an unknown id gives null, which callers must check.
OptionRecord* find_option(int id)
{
    for (auto& r : option_table)
        if (r.id == id) return &r;
    return nullptr;
}

// The game flag of an option as an int (ids 103 and 105 hold the negated value).
int flag_value(int id)
{
    switch (id) {
    case 101: return autosave_enabled;
    case 102: return ground_battles_resolved;
    // Option 103 is the opposite of its flag: ground_overrun_off of 0 reads as option value 1.
    // set_flag has to mirror this exactly, or a collect followed by a save would flip the setting.
    case 103: return ground_overrun_off == 0 ? 1 : 0;
    case 104: return space_battles_resolved;
    case 105: return space_overrun_off == 0 ? 1 : 0;
    case 201: return screen_transitions_enabled;
    case 211: return low_res_textures;
    case 202: return show_building_names;
    case 203: return surface_shadows;
    case 204: return surface_roads;
    case 205: return surface_effects;
    case 206: return surface_weather;
    case 207: return building_model_detail;
    case 208: return hires_models;
    case 209: return fog_resolution;
    case 210: return show_radar_ranges;
    default: return 0;
    }
}

// Sets the game flag from an option value: byte flags and ids 102 and 104 take the low
// byte, ids 103 and 105 the negated value (0 and 1 swap), ids 207 and 209 the whole int.
void set_flag(int id, int value)
{
    // Only the low 8 bits survive, so 1 stays 1 but 256 would become 0. Values from the registry
    // are clamped to the row's highest (1 or 2) before they get here.
    uint8_t low = static_cast<uint8_t>(value & 0xff);
    switch (id) {
    case 101: autosave_enabled = low; break;
    case 102: ground_battles_resolved = low; break;
    case 103: ground_overrun_off = value == 0 ? 1 : 0; break;
    case 104: space_battles_resolved = low; break;
    case 105: space_overrun_off = value == 0 ? 1 : 0; break;
    case 201: screen_transitions_enabled = low; break;
    case 211: low_res_textures = low; break;
    case 202: show_building_names = low; break;
    case 203: surface_shadows = low; break;
    case 204: surface_roads = low; break;
    case 205: surface_effects = low; break;
    case 206: surface_weather = low; break;
    case 207:
        // This option drives two variables, which must change together to stay equal.
        building_model_detail = value;
        model_detail = value;
        break;
    case 208: hires_models = low; break;
    case 209: fog_resolution = value; break;
    case 210: show_radar_ranges = low; break;
    default: break;
    }
}

bool read_value(const char* name, std::string& value)
{
    if (!platform::registry_read(name, value)) return false;
    // The key's buffer held 256 bytes with the terminating zero: a longer value is missing.
    return value.size() <= 255;
}

// A stored number outside its range is brought back into it.
int clamp_setting(const char* name, int value, int lo, int hi)
{
    // Both ends are allowed. With a range of 0 to 100, a stored 150 becomes 100 and is logged; the
    // registry keeps the 150 until the settings are next saved.
    if (value >= lo && value <= hi) return value;
    int fixed = std::clamp(value, lo, hi);
    sys_log("Registry value %s = %d out of range %d..%d; using %d", name, value, lo, hi, fixed);
    return fixed;
}

void read_setting(const char* name, int& setting, int lo, int hi)
{
    int v;
    // With no readable value the setting is not touched, so the caller's default stands.
    if (read_registry_int(name, v)) setting = clamp_setting(name, v, lo, hi);
}

} // namespace

bool read_registry_int(const char* name, int& out)
{
    std::string value;
    if (!read_value(name, value)) return false;
    // Text that does not start with a number reads as 0 and still counts as success; callers
    // depend on clamping to bring that into range. For "Save slot" such a text ends up as 1.
    out = std::atoi(value.c_str());
    return true;
}

bool write_registry_int(const char* name, int value)
{
    // The longest int, "-2147483648", takes 11 characters and the terminating zero, so it fits.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return write_registry_string(name, text);
}

bool read_registry_string(const char* name, char* out, int out_size)
{
    std::string value;
    // A size of 0 or less leaves no room even for the terminating zero. On failure the buffer
    // keeps its old text.
    if (!read_value(name, value) || out_size <= 0) return false;
    // At most 50 bytes come back, however large the buffer is; a smaller buffer cuts further. A
    // size of 20 takes 19 bytes and the zero.
    size_t n = std::min<size_t>(value.size(), 50);
    n = std::min<size_t>(n, static_cast<size_t>(out_size - 1));
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return true;
}

bool write_registry_string(const char* name, const char* text)
{
    if (platform::registry_write(name, text ? text : "")) return true;
    // A failed write is said: a player should learn why settings vanish.
    log_print(5, "Registry write failed: %s (%s)", name, platform::registry_path().c_str());
    // Repeated on stderr because the log drops lines when nolog is set, or outside multiplayer
    // games while singlelog is 0.
    std::fprintf(stderr, "registry: cannot write %s to %s\n", name, platform::registry_path().c_str());
    return false;
}

void load_option_texts()
{
    // Text rows count from 1 and table rows from 0, so text 1 goes to option_table[0]. Reordering
    // the table without the texts would mislabel the options.
    for (int row = 1; row <= OPTION_COUNT; ++row) {
        std::string t = get_text(13, 2, row);
        std::snprintf(option_table[row - 1].text, sizeof option_table[row - 1].text, "%s", t.c_str());
    }
}

bool read_option_registry_byte(int id, uint8_t& out)
{
    int v;
    if (!read_option_registry_int(id, v)) return false;
    out = static_cast<uint8_t>(v & 0xff);
    return true;
}

bool read_option_registry_int(int id, int& out)
{
    OptionRecord* r = find_option(id);
    int v;
    if (!r || !read_registry_int(r->name, v)) return false;
    // The row gets the clamped value here, but the game flag does not; load_options_from_registry
    // passes it on through set_flag.
    v = clamp_setting(r->name, v, 0, r->highest);
    r->value = v;
    out = v;
    return true;
}

void update_option_enabled()
{
    for (auto& r : option_table) {
        bool enabled = true;
        // A positive dependency needs the other option to be non-zero, a negative one needs it to
        // be 0. Row 103 has -102, so it is enabled only while option 102 is 0. The test reads the
        // other row's value, not its enabled state, so the order of rows does not matter.
        if (r.dependency != 0) {
            const OptionRecord* other = find_option(r.dependency > 0 ? r.dependency : -r.dependency);
            if (!other) other = &option_table[0];
            enabled = r.dependency > 0 ? other->value != 0 : other->value == 0;
        }
        // This can only disable a row; its value is kept.
        if (!r.allowed_in_multiplayer && running_multiplayer_game()) enabled = false;
        r.enabled = enabled;
    }
}

void collect_option_values()
{
    // All rows are filled before the enabled states are worked out, since a dependency may point
    // to any row.
    for (auto& r : option_table) r.value = flag_value(r.id);
    update_option_enabled();
}

void load_options_from_registry()
{
    for (auto& r : option_table) {
        int v;
        if (read_option_registry_int(r.id, v)) set_flag(r.id, v);
    }
    // When option 207 is not in the registry, set_flag never runs for it, so the two are made
    // equal here.
    model_detail = building_model_detail;
    update_option_enabled();
}

void save_options_to_registry()
{
    for (auto& r : option_table) {
        // The table wins over the flags here. Disabled rows are applied and stored as well.
        set_flag(r.id, r.value);
        write_registry_int(r.name, r.value);
    }
    update_option_enabled();
}

void read_default_irc_server(char* out, size_t size)
{
    // Written first so that it remains when the file cannot be opened.
    std::snprintf(out, size, "%s", kDefaultIrcServer);
    FILE* f = std::fopen(platform::resolve_path("ircsrv").c_str(), "r");
    if (!f) return;
    char line[500] = {};
    if (std::fgets(line, sizeof line, f)) {
        // Line ends, spaces and control characters are stripped from the end. The unsigned cast in
        // the loop keeps bytes of 128 and above from comparing as negative and being stripped too.
        size_t len = std::strlen(line);
        while (len > 0 && static_cast<unsigned char>(line[len - 1]) <= 32) line[--len] = 0;
        std::snprintf(out, size, "%s", line);
    } else {
        // A file that opens but yields no line gives an empty server, not the built-in one.
        out[0] = 0;
    }
    std::fclose(f);
}

void init_settings()
{
    music_volume = 100;
    sound_volume = 100;
    gamma_setting = 50;
    save_slot = 1;
    options_page = 1;
    player_name[0] = 0;

    char server[500] = {};
    read_default_irc_server(server, sizeof server);
    // Longer server texts than the setting holds are cut.
    size_t n = std::min(std::strlen(server), sizeof irc_address - 1);
    // At most 99 bytes are copied, leaving the last place for the terminating zero.
    std::memcpy(irc_address, server, n);
    irc_address[n] = 0;

    ground_battles_resolved = 0;
    space_battles_resolved = 0;
    ground_overrun_off = 0;
    space_overrun_off = 0;
    autosave_enabled = 1;
    screen_transitions_enabled = 1;
    show_building_names = 1;
    surface_shadows = 1;
    surface_roads = 1;
    surface_effects = 1;
    surface_weather = 1;
    building_model_detail = 2;
    model_detail = 2;
    hires_models = 1;
    fog_resolution = 2;
    show_radar_ranges = 1;
    detail_preset = 2;
    // Must come after the flags are set, because it copies them into the table rows.
    // ground_overrun_off of 0, for example, puts 1 into row 103.
    collect_option_values();
}

void load_settings()
{
    read_setting("Sound Volume", sound_volume, 0, 100);
    read_setting("Music Volume", music_volume, 0, 100);
    read_setting("Gamma Correction", gamma_setting, 0, 100);
    read_setting("Graphics Detail", graphics_detail, 0, 3);
    read_setting("Save slot", save_slot, 1, 24);
    read_setting("OptionsMelyikMod", options_page, 0, 2);
    read_setting("OptionsGfxDetail", detail_preset, 0, 3);
    read_registry_string("Player name", player_name, SETTING_TEXT_SIZE);
    // A stored address replaces the one init_settings took from "ircsrv", so the file matters only
    // until an address has been saved.
    read_registry_string("IRC Address", irc_address, SETTING_TEXT_SIZE);
    load_options_from_registry();
}

void save_settings()
{
    // A failed write does not stop the ones after it; write_registry_string reports each failure.
    write_registry_int("Sound Volume", sound_volume);
    write_registry_int("Music Volume", music_volume);
    write_registry_int("Gamma Correction", gamma_setting);
    write_registry_int("Graphics Detail", graphics_detail);
    write_registry_int("Save slot", save_slot);
    write_registry_int("OptionsMelyikMod", options_page);
    write_registry_int("OptionsGfxDetail", detail_preset);
    write_registry_string("Player name", player_name);
    write_registry_string("IRC Address", irc_address);
    save_options_to_registry();
}
