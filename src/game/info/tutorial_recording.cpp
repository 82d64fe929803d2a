// Mouse recordings of the tutorial (one entry per 10 ms input step), the tutorial scenarios and
// the tutorial's voice. Recording files and scenarios are data: a bad one ends the tutorial with
// an error box, never the program.
#include "audio/sound.h"
#include "gamestate/notices.h"
#include "gamestate/scenario.h"
#include "info/tutorial.h"
#include "platform/fs.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/screen_state.h"

#include <cstdio>
#include <cstring>
#include <memory>

// Loads, records, saves and frees the tutorial's mouse recordings, and loads its scenarios and
// voice files. recording_buffer owns the entries, and input_recording is a bare pointer into it
// that loading, starting and freeing each set anew. Loading parses a whole file before the buffer
// is replaced; recording starts with a preallocated buffer, and saving writes its first
// recording_index entries. The byte reader and writer must agree on one layout. A missing or
// refused recording goes to tutorial_error, while a failed save is only logged.
uint8_t mouse_recording_active = 0;
uint8_t mouse_playback_active = 0;
TutorialMouseEvent* input_recording = nullptr;
int input_recording_length = 0;
int recording_index = -1;
int recording_last_step = -1;
std::string recording_sound_name;

namespace {

std::vector<TutorialMouseEvent> recording_buffer;
std::string recording_path;

// 13 is two 4-byte coordinates plus five single bytes; KEY_BYTES is 4 kinds plus four 4-byte
// codes, 20 in all.
constexpr size_t ENTRY_BYTES = 13; // position, buttons, modifiers, has keys
constexpr size_t KEY_BYTES = 20;   // kinds of slots 0 to 3, then their codes

// Little-endian, and assembled unsigned so that no bit is shifted into the sign of a signed value;
// FE FF FF FF gives -2. Needs four readable bytes.
int32_t read_i32(const uint8_t* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

void put_i32(std::vector<uint8_t>& out, int32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}

} // namespace

// An empty file succeeds with an empty vector, and out keeps its old content on failure.
bool read_tutorial_file(const char* path, std::vector<uint8_t>& out)
{
    DataFile fd;
    if (!datafile_open_quiet(fd, path) || fd.size < 0) return false;
    out.assign(fd.data.get(), fd.data.get() + fd.size);
    datafile_close(fd);
    return true;
}

bool parse_mouse_recording(const uint8_t* data, size_t size, std::vector<TutorialMouseEvent>& out, std::string& error)
{
    out.clear();
    if (size < 4) {
        error = "the file holds no count";
        return false;
    }
    const int32_t count = read_i32(data);
    if (count < 0 || count > INPUT_RECORDING_CAPACITY) {
        error = "count " + std::to_string(count) + " outside 0 to 50000";
        return false;
    }
    // Each entry takes at least 13 bytes, so a false count is refused before the entries are
    // allocated: count 2 needs 26 bytes after the 4-byte count.
    if (size_t(count) * ENTRY_BYTES > size - 4) {
        error = "count " + std::to_string(count) + " beyond the file's " + std::to_string(size) + " bytes";
        return false;
    }
    out.resize(size_t(count));
    size_t at = 4;
    for (TutorialMouseEvent& e : out) {
        // Keys lengthen an entry, so the count check alone is not enough: with 40 bytes, count 2
        // and keys in the first entry, the second starts at 37 and would end at 50.
        if (at + ENTRY_BYTES > size) {
            error = "the file ends inside an entry";
            out.clear();
            return false;
        }
        e = TutorialMouseEvent{};
        e.cursor_x = read_i32(data + at);
        e.cursor_y = read_i32(data + at + 4);
        e.any_down = data[at + 8];
        e.left_down = data[at + 9];
        e.right_down = data[at + 10];
        e.modifiers = data[at + 11];
        e.has_keys = data[at + 12];
        at += ENTRY_BYTES;
        if (e.has_keys == 1) {
            if (at + KEY_BYTES > size) {
                error = "the file ends inside an entry's keys";
                out.clear();
                return false;
            }
            for (int k = 0; k < 4; ++k) e.key_kinds[k] = data[at + size_t(k)];
            for (int k = 0; k < 4; ++k) e.key_codes[k] = read_i32(data + at + 4 + 4 * size_t(k));
            at += KEY_BYTES;
        }
    }
    return true;
}

// Mirror of parse_mouse_recording: key bytes follow only when has_keys is exactly 1, so a change
// of layout must be made in both.
std::vector<uint8_t> mouse_recording_bytes(const TutorialMouseEvent* entries, int count)
{
    std::vector<uint8_t> out;
    put_i32(out, count);
    for (int i = 0; i < count; ++i) {
        const TutorialMouseEvent& e = entries[i];
        put_i32(out, e.cursor_x);
        put_i32(out, e.cursor_y);
        out.push_back(e.any_down);
        out.push_back(e.left_down);
        out.push_back(e.right_down);
        out.push_back(e.modifiers);
        out.push_back(e.has_keys);
        if (e.has_keys == 1) {
            for (uint8_t k : e.key_kinds) out.push_back(k);
            for (int32_t c : e.key_codes) put_i32(out, c);
        }
    }
    return out;
}

void free_mouse_recording()
{
    recording_buffer.clear();
    recording_buffer.shrink_to_fit();
    input_recording = nullptr;
    input_recording_length = 0;
    mouse_recording_active = 0;
}

bool load_mouse_recording(const char* name)
{
    std::string path = "tutorial/" + tutorial.script_name + name;
    std::vector<uint8_t> bytes;
    std::vector<TutorialMouseEvent> entries;
    std::string error;
    if (!read_tutorial_file(path.c_str(), bytes)) {
        tutorial_error(("Mouse recording missing: " + path).c_str());
        return false;
    }
    if (!parse_mouse_recording(bytes.data(), bytes.size(), entries, error)) {
        tutorial_error(("Mouse recording " + path + " refused: " + error).c_str());
        return false;
    }
    // Reached only with fully parsed entries. The pointer is taken after the move, because the old
    // storage no longer belongs to the buffer.
    recording_buffer = std::move(entries);
    input_recording = recording_buffer.data();
    input_recording_length = static_cast<int>(recording_buffer.size());
    mouse_button_down = mouse_left_down = mouse_right_down = 0;
    recording_index = 0;
    return true;
}

void start_mouse_recording(const char* name)
{
    // Recording and playback share one buffer, so a start is ignored while a recording or a
    // tutorial runs.
    if (mouse_recording_active || tutorial_script_running || tutorial_guided_running) return;
    recording_path = std::string("tutorial/saved/") + name + ".mou";
    // Sized to full capacity up front so that input_recording stays valid as entries are filled
    // in.
    recording_buffer.assign(INPUT_RECORDING_CAPACITY, TutorialMouseEvent{});
    input_recording = recording_buffer.data();
    input_recording_length = 0;
    recording_index = 0;
    mouse_recording_active = 1;
    recording_last_step = -1;
    tutorial.counter_base = tutorial_hooks.tick_counter ? tutorial_hooks.tick_counter() : 0;
    if (!recording_sound_name.empty()) play_tutorial_sound(("data/mfx/tutorial/" + recording_sound_name).c_str());
}

void save_mouse_recording()
{
    if (!mouse_recording_active) return;
    std::vector<uint8_t> bytes = mouse_recording_bytes(input_recording, recording_index);
    platform::make_directories("tutorial/saved");
    std::string path = platform::resolve_path(recording_path);
    // On failure the buffer and the active flag stay, so a later save can try again with the same
    // entries.
    if (!platform::write_file_atomic(path, bytes.data(), bytes.size())) {
        sys_log("Tutorial: the recording %s cannot be written; still recording", path.c_str());
        return;
    }
    free_mouse_recording();
    push_status_line("Tutorial successfully saved.", 7);
}

bool load_tutorial_scenario(int part)
{
    char path[64];
    std::snprintf(path, sizeof path, "tutorial/scn/tutorial%d.scn", part);
    if (!load_scenario_file(path, false)) {
        // The player is told and the menu comes back (the program does not end); the log names the file.
        sys_log("Scenario load failed: %s", path);
        tutorial_error(("Scenario load failed:" + scenario_error_text).c_str());
        return false;
    }
    if (tutorial_hooks.restart_clocks) tutorial_hooks.restart_clocks();
    return true;
}

void play_tutorial_sound(const char* path)
{
    // The file is read only to learn its size in bytes, which TYPE uses to pace its text; an
    // unreadable file gives 0, and TYPE then falls back to a fixed speed.
    std::vector<uint8_t> bytes;
    tutorial.wave_length = read_tutorial_file(path, bytes) ? static_cast<int>(bytes.size()) : 0;
    // The voice plays at its own full volume; the player's sound volume is left as it is.
    play_voice_stream(path, 100);
}
