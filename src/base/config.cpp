/*
 * Reads the program's start-up settings from three text files and the command line into globals
 * and string lists. The set-up file is read by position, with fixed label widths and a fixed line
 * order, while the other two files hold "name=value" lines that split_setting takes apart. The
 * command line is copied once by set_command_line, and the switch and slot queries look only at
 * that copy, so they find nothing before it has run. The number parser at the end serves the
 * display mode here and can also step through a longer text.
 */
#include "platform/fs.h"
#include "base/config.h"
#include "base/routines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

SetupConfig setup_config;
uint8_t video_flag = 0;
ConfigStringList config_strings;
int init_story = 0, init_rnd = 0, init_money = 0, init_speed = 0, init_savescenario = 0, init_measure = 0,
    init_scenedit = 0;
uint8_t ai_disabled = 0;

namespace {

std::vector<std::string> args;

// One value of the set-up file: after `label` characters, up to the next CR or the end.
// The next line starts n + 2 characters after a value of n characters.
size_t read_setup_value(const char* data, size_t size, size_t start, size_t label, char (&out)[SETUP_TEXT_SIZE])
{
    size_t pos = start + label;
    size_t end = pos;
    while (end < size && data[end] != '\r') ++end;
    // A start past the end of the data gives an empty value, so a truncated file yields empty
    // fields and no read beyond the buffer.
    size_t n = pos < size ? end - pos : 0;
    // Longer values than the field holds are cut; the line positions still follow the file.
    size_t copy = n < SETUP_TEXT_SIZE - 1 ? n : SETUP_TEXT_SIZE - 1;
    if (copy) std::memcpy(out, data + pos, copy);
    out[copy] = 0;
    return pos + n + 2;
}

// Cuts trailing characters below the blank and splits at the first "=".
bool split_setting(char* line, std::string& name, std::string& value)
{
    // The unsigned cast keeps characters above 127 from counting as negative and being cut along
    // with the line end. Blanks stay, so "speed =3" gives the name "speed ", which does not match
    // "speed".
    size_t len = std::strlen(line);
    while (len > 0 && static_cast<unsigned char>(line[len - 1]) < ' ') line[--len] = 0;
    // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c".
    char* eq = std::strchr(line, '=');
    if (!eq) return false;
    name.assign(line, static_cast<size_t>(eq - line));
    value.assign(eq + 1);
    return true;
}

} // namespace

// Each read starts where the previous one ended, so the five calls must keep the file's line
// order. A 5-character device name ends at 17 + 5 = 22, and the next line starts at 24, after CR
// and LF.
void parse_setup_config(const char* data, size_t size, SetupConfig& out)
{
    char number_text[SETUP_TEXT_SIZE];
    char mode_text[SETUP_TEXT_SIZE];
    size_t pos = 0;
    pos = read_setup_value(data, size, pos, 17, out.device_name);
    pos = read_setup_value(data, size, pos, 13, mode_text);
    // A mode text of "800x600x16" gives 800, 600 and 16; a number that is absent gives 0.
    out.width = parse_nth_number(mode_text, 0);
    out.height = parse_nth_number(mode_text, 1);
    out.bits_per_pixel = parse_nth_number(mode_text, 2);
    pos = read_setup_value(data, size, pos, 15, out.sound_device);
    pos = read_setup_value(data, size, pos, 16, number_text);
    out.sample_rate = std::atoi(number_text);
    // An empty or unreadable rate becomes 0 through atoi and stops the program here too.
    if (out.sample_rate != 44100 && out.sample_rate != 22050 && out.sample_rate != 11025)
        fatal_error("Corrupted config file! Please re-run SETUP!");
    read_setup_value(data, size, pos, 20, out.video_word);
}

void read_setup_config()
{
    // Binary mode keeps the CR characters, which end the values and count in the line positions.
    // Without the file, setup_config and video_flag keep their earlier values.
    FILE* f = std::fopen(platform::resolve_path("zr2.ini").c_str(), "rb");
    if (!f) return;
    std::string data;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() < (1u << 20)) data.append(buf, n);
    std::fclose(f);
    log_print(2, "config file length= %d", static_cast<int>(data.size()));
    parse_setup_config(data.data(), data.size(), setup_config);
    video_flag = setup_config.video_word[0] == 'H';
}

// Appends to the list without clearing it, so several files can share one list. Returns 0 only
// when the file can't be opened; a full table still returns 1.
int read_config_file(ConfigStringList& list, const char* file_name)
{
    FILE* f = std::fopen(platform::resolve_path(file_name).c_str(), "r");
    if (!f) return 0;
    char line[500];
    std::string name, value;
    while (std::fgets(line, sizeof line, f)) {
        if (!split_setting(line, name, value)) continue;
        // A file longer than the table keeps its first pairs; a settings file never stops the program.
        if (list.count + 1 >= MAXCONFIGSTR) {
            sys_log("%s: more than %d settings; \"%s\" and the lines after it are ignored", file_name,
                    MAXCONFIGSTR - 1, name.c_str());
            break;
        }
        list.names[list.count] = name;
        list.values[list.count] = value;
        list.count++;
    }
    std::fclose(f);
    return 1;
}

// The first match wins, ignoring case, so a name read earlier hides later duplicates.
std::string get_config_string(const ConfigStringList& list, const char* name, const char* default_text)
{
    for (int i = 0; i < list.count && i < MAXCONFIGSTR; ++i)
        if (::strcasecmp(list.names[i].c_str(), name) == 0) return list.values[i];
    return default_text ? default_text : "";
}

void read_init_options()
{
    FILE* f = std::fopen(platform::resolve_path("init\\init").c_str(), "r");
    if (!f) return;
    static const struct {
        const char* key;
        int* option;
    } table[] = {{"story", &init_story},
                 {"rnd", &init_rnd},
                 {"money", &init_money},
                 {"speed", &init_speed},
                 {"ai", nullptr},
                 {"savescenario", &init_savescenario},
                 {"measure", &init_measure},
                 {"scenedit", &init_scenedit}};
    char line[500];
    std::string name, value;
    while (std::fgets(line, sizeof line, f)) {
        if (!split_setting(line, name, value)) continue;
        bool known = false;
        for (const auto& e : table) {
            if (::strcasecmp(name.c_str(), e.key) != 0) continue;
            int v = std::atoi(value.c_str());
            // The "ai" entry has no target because its sense is inverted: "ai=0" sets ai_disabled
            // to 1, and any nonzero number clears it. Text that is not a number counts as 0.
            if (e.option)
                *e.option = v;
            else
                ai_disabled = v == 0 ? 1 : 0;
            known = true;
            break;
        }
        if (!known) log_print(2, "Invalid init string '%s' with value '%s'.", name.c_str(), value.c_str());
    }
    std::fclose(f);
}

void set_command_line(int argc, char** argv)
{
    args.clear();
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
}

const std::vector<std::string>& command_line() { return args; }

bool has_command_line_switch(const char* name)
{
    // Starts at 1 because the first argument is by convention the program's name.
    for (size_t i = 1; i < args.size(); ++i)
        if (::strcasecmp(args[i].c_str(), name) == 0) return true;
    return false;
}

// Returns the number after "load" in any case, or -1 without such an argument: "load3" gives 3 and
// a bare "load" gives 0. The last one given wins.
int command_line_load_slot()
{
    int slot = -1;
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i].size() >= 4 && ::strncasecmp(args[i].c_str(), "load", 4) == 0)
            slot = std::atoi(args[i].c_str() + 4);
    return slot;
}

bool is_tutorial_number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

int parse_nth_number_in(const char* text, int length, int n, int* end)
{
    // The shared scratch of the number's characters; digits past its room are read over.
    static char scratch[30];
    int i = 0;
    while (i < length && !is_tutorial_number_char(text[i])) ++i;
    // Each pass skips one whole number and the gap after it. In "a12b-5", n = 1 passes "12" and
    // "b" and stops at "-5".
    for (int k = 0; k < n; ++k) {
        while (i < length && is_tutorial_number_char(text[i])) ++i;
        while (i < length && !is_tutorial_number_char(text[i])) ++i;
    }
    int used = 0;
    while (i < length && is_tutorial_number_char(text[i])) {
        if (used < int(sizeof scratch) - 1) scratch[used++] = text[i];
        ++i;
    }
    scratch[used] = 0;
    // The index just past the number, from which a caller can go on; it equals length when the
    // text ran out.
    if (end) *end = i;
    // atoi reads the leading integer only, so "3.7" gives 3, and "1-2", which is a single run
    // here, gives 1. No n-th number leaves the scratch empty and gives 0.
    return std::atoi(scratch);
}

int parse_nth_number(const char* text, int n)
{
    return parse_nth_number_in(text, text ? int(std::strlen(text)) : 0, n, nullptr);
}
