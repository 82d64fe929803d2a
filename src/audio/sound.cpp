// Sound front end, cues, music with cross-fades and ducking, voice messages.
#include "audio/sound.h"

#include "platform/crt_random.h"
#include "platform/fs.h"
#include "base/file.h"
#include "base/vocab.h"
#include "base/options.h"
#include "base/routines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

uint8_t sound_enabled = 1;
uint8_t music_enabled = 1;
// Runs from 0 to 32768 and follows the music volume setting; the video player reads it for each
// new frame.
int video_volume = 32768;

namespace {

// Builds a cue with nothing loaded: handle -1 means none, and preload 0 puts off loading until the
// cue is first played. A name too long for the field is cut.
SoundCue make_cue(const char* file, int flags, int volume)
{
    SoundCue c{};
    std::snprintf(c.file, sizeof c.file, "%s", file);
    c.handle = c.duplicate1 = c.duplicate2 = -1;
    c.flags = flags;
    c.volume = volume;
    c.preload = 0;
    return c;
}

// The drive root that held the first voice message. Later messages are looked for under the
// whole root, not a drive letter: a mount point has none (`voice_drive_letter` keeps its first
// character and nothing reads it).
std::string voice_drive_root;

constexpr int EXTRA_SOUND_ROOM = 50;
SoundHandle extra_sounds[EXTRA_SOUND_ROOM];
int extra_sound_count = 0;

bool file_opens(const std::string& path)
{
    std::FILE* f = std::fopen(platform::resolve_path(path).c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool set_cue_file(SoundCue& cue, const std::string& file)
{
    // The name must leave room for its terminator. One that does not fit is refused and the cue
    // keeps its old name.
    if (file.size() >= sizeof cue.file) return false;
    std::memcpy(cue.file, file.c_str(), file.size() + 1);
    return true;
}

// Both volumes are percentages: a setting of 80 and a cue of 40 give 32. The product must stay
// within 0 to 100, or the conversion ends the game.
int cue_attenuation(const SoundCue& cue) { return volume_to_attenuation(sound_volume * cue.volume / 100.0); }

void set_volume_checked(SoundHandle h, int hundredths)
{
    report_sound_error(sound_engine_set_volume(h, hundredths), "DURING SE.SETVOLUME");
}

int play_checked(SoundHandle h, int flags)
{
    int r = sound_engine_play(h, flags);
    report_sound_error(r, "DURING SE.PLAY");
    return r;
}

void release_checked(SoundHandle h) { report_sound_error(sound_engine_release(h), "DURING SE.RELEASEWAVE"); }

bool is_tutorial_stream(int index)
{
    const SoundEngineState& e = SoundEngine;
    // Tutorial voices are recognised by their file name. The used flag is tested first, since an
    // unused slot may hold no stream to ask.
    return e.stream_used[size_t(index)] && e.streams[size_t(index)]->name.find("tutorial") != std::string::npos;
}

} // namespace

SoundCue global_cues[GLOBAL_CUE_COUNT] = {
    make_cue("ingame/Click1.wav", 0, 90),
    make_cue("ingame/Click2.wav", 0, 100),
    make_cue("ingame/Click3.wav", 0, 100),
    make_cue("ingame/Click4.wav", 0, 100),
    make_cue("ingame/Cancel.wav", 0, 100),
    make_cue("ingame/benyilas1.wav", 0, 100),
    make_cue("ingame/Error1.wav", 0, 100),
    make_cue("ingame/Kiirashang.wav", 4, 40),
    make_cue("ingame/Kiirashang-elotti.wav", 0, 40),
    make_cue("ingame/Kijeloles1.wav", 0, 100),
    make_cue("ingame/Click5.wav", 0, 70),
};

// ---- the volume law and errors ----

int volume_to_attenuation(double v)
{
    if (v < 0 || v > 100)
        fatal_error("Assertion failed in file %s at line %d (%s).", "sound", 100, "vol>=0 && vol<=100");
    // Turns a percentage into hundredths of a decibel, where 0 is full level and -10000 is
    // silence. Input 100 gives a = 90 and a result of -303; input 50 gives -2303, so halving costs
    // 2000.
    double a = v * 0.9;
    if (a == 0) return -10000;
    double db = -(13287 - 100 * 20 * std::log(a) / std::log(2.0));
    if (db < -10000) db = -10000;
    return int(db);
}

void report_sound_error(int code, const char* context)
{
    // clang-format off
    static const char* const messages[] = {
        "Memory error loading: %s",               // 4
        "Sound file not found: %s",               // 5
        "Not a wave file: %s",                    // 6
        "Unknown wave file: %s",                  // 7
        "Buffer create failed while loading: %s", // 8
        "Buffer lock failed while loading: %s",   // 9
        "Buffer unlock failed while loading: %s", // 10
        "Unable to play: %s",                     // 11
        "Unable to stop: %s",                     // 12
        "Unable to duplicate: %s",                // 13
        "Unable to use as 3d wave: %s",           // 14
    };
    // clang-format on
    if (code < 4 || code > 14) return;
    // Codes start at 4, so code 5 picks the second message. The finished text is passed as an
    // argument to "%s", so a percent sign in a file name is not taken for a format.
    char text[600];
    std::snprintf(text, sizeof text, messages[code - 4], context);
    fatal_error("%s", text);
}

int stop_sound_checked(SoundHandle h)
{
    int r = sound_engine_stop(h);
    report_sound_error(r, "DURING SE.STOP");
    return r;
}

int get_sound_status_checked(SoundHandle h, int& status)
{
    int r = sound_engine_get_status(h, status);
    report_sound_error(r, "DURING SE.GETSTATUS");
    return r;
}

// ---- start-up ----

void init_sound()
{
    // Long data reads call back here to keep streamed sound supplied while the game is busy
    // loading.
    data_read_poll = [] { poll_sound(1); };
    sound_enabled = 1;
    music_enabled = 1;
    // Sound and music stay on unless the setting is exactly "0"; a missing setting leaves them on.
    std::string s = get_config_string(config_strings, "sound", "");
    std::string m = get_config_string(config_strings, "music", "");
    if (s == "0") sound_enabled = 0;
    if (s == "1") sound_enabled = 1;
    if (m == "0") music_enabled = 0;
    // The device choice overrides both settings. Music depends on sound, so turning sound off
    // turns music off too.
    if (strcasecmp(setup_config.sound_device, "No sound") == 0) {
        video_volume = 0;
        sound_enabled = 0;
        music_enabled = 0;
    } else if (!sound_enabled) {
        music_enabled = 0;
    }
    music_stopped_for_video = 0;
    if (!sound_enabled) return;
    int r = init_sound_engine(nullptr, setup_config.sound_device, 44100);
    if (r != SE_OK) {
        // A named device that cannot be found is fatal. Any other failure lets the game go on in
        // silence with both switches off.
        if (r == SE_NO_DEVICE && setup_config.sound_device[0])
            fatal_error("Could not initialize SoundCard. Please re-run SETUP!");
        sound_enabled = 0;
        music_enabled = 0;
        return;
    }
    load_screen_cues(global_cues, GLOBAL_CUE_COUNT);
}

void poll_sound(int lazy) { sound_engine_poll(lazy); }

void sound_noop() {}

// Stops and frees the sounds noted in the array, then empties it, so calling it again does
// nothing.
void release_extra_sounds()
{
    for (int i = 0; i < extra_sound_count; ++i) {
        sound_engine_stop(extra_sounds[i]);
        sound_engine_release(extra_sounds[i]);
    }
    extra_sound_count = 0;
}

// ---- cues ----

int play_sound_cue(SoundCue& cue, bool use_name_as_is)
{
    // Plays a cue on up to three voices that share one set of samples, so that quick repeats can
    // overlap. The result is the engine's code, or 0 when sound is off.
    if (!sound_enabled) return 0;
    int r = 0;
    // The first play loads the file. A cue marked for preloading is not loaded here, so if its
    // load failed it stays silent.
    if (!cue.preload && cue.handle == -1) {
        std::string path = use_name_as_is ? std::string(cue.file) : std::string("sounds/") + cue.file;
        r = sound_engine_load(path, cue.flags, cue.handle);
        report_sound_error(r, path.c_str());
        if (r != SE_OK) cue.handle = -1;
    }
    if (cue.handle == -1) return r;
    auto start = [&](SoundHandle h) {
        // The volume is set before starting, so the sound does not begin at the level left by an
        // earlier play or by `mute_cue`.
        set_volume_checked(h, cue_attenuation(cue));
        return play_checked(h, cue.flags);
    };
    auto idle = [](SoundHandle h) {
        int status = 0;
        get_sound_status_checked(h, status);
        // Status 1 means the voice is free; the other functions here test for 2, which means it
        // sounds.
        return status == 1;
    };
    if (idle(cue.handle)) return start(cue.handle);
    // The cue sounds already: a second and third voice share its samples.
    if (cue.duplicate1 == -1) {
        report_sound_error(sound_engine_duplicate(cue.handle, cue.duplicate1), "DURING SE.DUPLICATE");
        return start(cue.duplicate1);
    }
    if (idle(cue.duplicate1)) return start(cue.duplicate1);
    if (cue.duplicate2 == -1) {
        report_sound_error(sound_engine_duplicate(cue.handle, cue.duplicate2), "DURING SE.DUPLICATE");
        start(cue.duplicate2);
    }
    if (idle(cue.duplicate2)) return start(cue.duplicate2);
    // All three sound: the first starts again.
    stop_sound_checked(cue.handle);
    // Moving back to 0 makes the restarted voice begin at its start and not where it was stopped.
    report_sound_error(sound_engine_set_position(cue.handle, 0), "DURING SE.SETPOS");
    return start(cue.handle);
}

void play_cue(int n)
{
    if (n < 0 || n >= GLOBAL_CUE_COUNT) return;
    play_sound_cue(global_cues[n], false);
}

// Looks at the first voice alone. When the cue is already loaded it starts without setting the
// volume, so a muted cue stays muted.
void play_cue_if_idle(int n)
{
    if (!sound_enabled || n < 0 || n >= GLOBAL_CUE_COUNT) return;
    SoundCue& cue = global_cues[n];
    if (cue.handle == -1) {
        play_sound_cue(cue, false);
        return;
    }
    int status = 0;
    get_sound_status_checked(cue.handle, status);
    if (status != 2) play_checked(cue.handle, cue.flags);
}

static void set_cue_voices_volume(SoundCue& cue, int hundredths)
{
    // Voices that were never created have handle -1 and are skipped.
    for (SoundHandle h : {cue.handle, cue.duplicate1, cue.duplicate2})
        if (h != -1) set_volume_checked(h, hundredths);
}

// The voices go on running in silence, so `refresh_cue_volume` can bring them back in the middle
// of the sound.
void mute_cue(int n)
{
    if (!sound_enabled || n < 0 || n >= GLOBAL_CUE_COUNT) return;
    set_cue_voices_volume(global_cues[n], -10000);
}

void refresh_cue_volume(int n)
{
    if (!sound_enabled || n < 0 || n >= GLOBAL_CUE_COUNT) return;
    set_cue_voices_volume(global_cues[n], cue_attenuation(global_cues[n]));
}

// Stops the sounding voices but keeps them loaded, so the next play needs no file access.
void stop_cue(int n)
{
    if (!sound_enabled || n < 0 || n >= GLOBAL_CUE_COUNT) return;
    SoundCue& cue = global_cues[n];
    if (cue.handle == -1) return;
    for (SoundHandle h : {cue.handle, cue.duplicate1, cue.duplicate2}) {
        if (h == -1) continue;
        int status = 0;
        get_sound_status_checked(h, status);
        if (status == 2) stop_sound_checked(h);
    }
}

// Overwrites the handles without freeing them, so a table that was loaded before has to go through
// `release_screen_cues` first.
void load_screen_cues(SoundCue* table, int count)
{
    if (!sound_enabled) return;
    for (int i = 0; i < count; ++i) {
        SoundCue& cue = table[i];
        if (cue.preload) {
            std::string path = std::string("sounds/") + cue.file;
            int r = sound_engine_load(path, cue.flags, cue.handle);
            report_sound_error(r, path.c_str());
            if (r != SE_OK) cue.handle = -1;
        } else {
            cue.handle = -1;
        }
        cue.duplicate1 = cue.duplicate2 = -1;
    }
}

void release_screen_cues(SoundCue* table, int count)
{
    if (!sound_enabled) return;
    for (int i = 0; i < count; ++i) {
        // Duplicates have handles of their own and are released along with the original.
        for (SoundHandle h : {table[i].handle, table[i].duplicate1, table[i].duplicate2}) {
            if (h == -1) continue;
            stop_sound_checked(h);
            release_checked(h);
        }
        // A cue played after its screen released it finds no handle, not another sound's.
        table[i].handle = table[i].duplicate1 = table[i].duplicate2 = -1;
    }
}

// ---- music ----

SoundCue music_cue = make_cue("", SOUND_STREAM | SOUND_LOOP, 100);
// Percentage applied on top of the music setting; `update_music` moves it towards its target.
float music_fade = 100;
float music_fade_target = 100;
// The track that waits for the fade-out to finish.
std::string pending_music_file;
int pending_music_loop = 0;
// Volume points taken off after the fade is applied, to let a voice be heard.
float music_duck = 0;
int music_duck_target = 0;
namespace {
// The voice that keeps the music lowered until it ends; -1 none.
SoundHandle ducking_voice = -1;
} // namespace
uint8_t music_stopped_for_video = 0;
int current_music_track = 0;

// Maps a track number to its file; tracks 3 to 12 share one file and the rest use the other.
// Numbers out of range give null.
const char* music_track_file(int track)
{
    if (track < 0 || track >= MUSIC_TRACK_COUNT) return nullptr;
    return track >= 3 && track <= 12 ? "data/mfx/brutal1.mfx" : "data/mfx/gwar1.mfx";
}

static void apply_music_volume_with(int volume_percent)
{
    // With fade 50, setting 80 and ducking 10, the level is 40 - 10 = 30, and 27 after the factor
    // 0.9. Ducking below zero counts as silence, which keeps the value in the range that the
    // conversion accepts.
    float product = music_fade / 100.0f * float(volume_percent);
    int x = std::max(0, int(product - music_duck));
    set_volume_checked(music_cue.handle, volume_to_attenuation(0.9 * std::min(x, 100)));
    // Fade and ducking do not reach the video volume, just the setting does: 80 becomes 26214.
    video_volume = std::clamp(int(volume_percent * 327.68), 0, 32768);
}

static void apply_music_volume() { apply_music_volume_with(music_volume); }

static void set_music_loop_bit(bool loop)
{
    if (loop)
        music_cue.flags |= SOUND_LOOP;
    else
        music_cue.flags &= ~SOUND_LOOP;
}

// Stopping comes before releasing, and the handle is reset so that nothing later uses the freed
// stream.
static void release_music_stream()
{
    if (music_cue.handle == -1) return;
    stop_sound_checked(music_cue.handle);
    release_checked(music_cue.handle);
    music_cue.handle = -1;
}

static void load_music_stream()
{
    int r = sound_engine_load(music_cue.file, music_cue.flags, music_cue.handle);
    report_sound_error(r, music_cue.file);
    if (r != SE_OK) music_cue.handle = -1;
}

bool find_music_track(int track)
{
    const char* file = music_track_file(track);
    if (!file) return false;
    if (file_opens(file)) return true;
    for (int i = 0; const char* root = list_cdrom_drives(i); ++i)
        if (file_opens(std::string(root) + file)) return true;
    return false;
}

// Picks a replacement when the wanted track has no file, and does nothing when no track can be
// found.
void select_music_track(int n, bool immediate, bool loop)
{
    int chosen = -1;
    if (find_music_track(n)) {
        chosen = n;
    } else {
        if (n >= 3 && n <= 11) {
            // Tracks 3 to 11 form groups of three. For track 7 the group starts at 3 + 4 / 3 x 3 =
            // 6, so 6, 7 and 8 are tried.
            int first = 3 + (n - 3) / 3 * 3;
            for (int t = first; t < first + 3 && chosen < 0; ++t)
                if (find_music_track(t)) chosen = t;
        }
        for (int group = 3; group <= 9 && chosen < 0; group += 3) {
            // Two draws give the rotations 0, 1 and 2 about equal chances. With a hit at k = 0 and
            // rotation 2, the third track of the group is chosen.
            int rotation = platform::crt_rand() % 3 == 0 ? 0 : (platform::crt_rand() % 2 == 0 ? 1 : 2);
            for (int k = 0; k < 3; ++k)
                if (find_music_track(group + k)) {
                    chosen = group + (k + rotation) % 3;
                    break;
                }
        }
    }
    if (chosen < 0) return;
    play_music_track(chosen, immediate, loop);
    // Recorded at once, even when the track still waits for the old one to fade out or when music
    // is off.
    current_music_track = chosen;
}

void play_music_track(int n, bool immediate, bool loop)
{
    if (!music_enabled) return;
    const char* file = music_track_file(n);
    if (!file) return;
    music_stopped_for_video = 0;
    // With a stream loaded, the change is just noted: `update_music` fades the old track out and
    // then starts this one. A second request during the fade replaces the first.
    if (music_cue.handle != -1 && !immediate) {
        music_fade_target = 0;
        pending_music_loop = loop ? 1 : 0;
        pending_music_file = file;
        return;
    }
    music_fade = 100;
    music_fade_target = 100;
    // The old stream has to go before loading, because the load overwrites its handle.
    release_music_stream();
    set_cue_file(music_cue, file);
    set_music_loop_bit(loop);
    load_music_stream();
    if (music_cue.handle == -1) return;
    // Setting the volume first avoids a burst at the wrong level.
    apply_music_volume();
    play_checked(music_cue.handle, music_cue.flags);
}

void play_ingame_music(bool immediate)
{
    // Leaves a running in-game track alone, so entering another screen does not restart the music.
    if (current_music_track >= 3 && current_music_track <= 11) return;
    select_music_track(3, immediate, false);
}

void play_ground_battle_music(bool immediate) { select_music_track(13, immediate, true); }
void play_space_battle_music(bool immediate) { select_music_track(16, immediate, true); }
void play_menu_music(bool immediate) { select_music_track(12, immediate, true); }

// Advances ducking and fading by one step per call, so their speed depends on how often it is
// called.
void update_music()
{
    if (music_enabled) {
        // Moves half a point per call. The min and max land exactly on the target, which makes the
        // float comparison reliable.
        if (music_duck != float(music_duck_target)) {
            if (music_duck < float(music_duck_target))
                music_duck = std::min(music_duck + 0.5f, float(music_duck_target));
            else
                music_duck = std::max(music_duck - 0.5f, float(music_duck_target));
        }
        if (music_cue.handle != -1) apply_music_volume();
    }
    if (music_fade == music_fade_target) return;
    // A full fade-out takes 100 calls. At zero the waiting track replaces the old stream and the
    // target returns to 100.
    if (music_fade_target == 0) {
        music_fade -= 1;
        if (music_fade <= 0) {
            music_fade = 0;
            music_fade_target = 100;
            release_music_stream();
            set_cue_file(music_cue, pending_music_file);
            set_music_loop_bit(pending_music_loop != 0);
            if (music_enabled) {
                load_music_stream();
                if (music_cue.handle != -1) {
                    int x = std::max(0, int(float(music_volume) - music_duck));
                    set_volume_checked(music_cue.handle, volume_to_attenuation(0.9 * std::min(x, 100)));
                    play_checked(music_cue.handle, music_cue.flags);
                }
            }
        }
    } else {
        music_fade = std::min(music_fade + 1, 100.0f);
    }
    // Runs in the same call as a track change, when the fade is still 0, so the new track enters
    // silently and gains one percent per call.
    if (music_enabled && music_cue.handle != -1) apply_music_volume();
}

// Applies a level without storing it: the next `update_music` goes back to `music_volume`.
void set_music_volume(int v)
{
    if (!music_enabled || music_cue.handle == -1) return;
    apply_music_volume_with(std::clamp(v, 0, 100));
}

// The stream stays loaded but silent. The flag keeps a second call from stopping it again, and
// `play_music_track` clears it.
void stop_music_for_video()
{
    if (!music_enabled || music_stopped_for_video || music_cue.handle == -1) return;
    music_stopped_for_video = 1;
    stop_sound_checked(music_cue.handle);
}

void update_frame_sound_handles()
{
    // Ducking ends when the voice that caused it has finished or when another one has taken its
    // place.
    if (ducking_voice != -1 && (ducking_voice != voice_cue.handle || !is_voice_playing())) {
        ducking_voice = -1;
        music_duck_target = 0;
    }
    if (music_cue.handle == -1) return;
    int status = 0;
    get_sound_status_checked(music_cue.handle, status);
    // The track has ended. Its number is cleared first, because `play_ingame_music` would
    // otherwise see an in-game track as still running and return.
    if (status != 2) {
        current_music_track = 0;
        play_ingame_music(true);
    }
}

// ---- voice messages and the tutorial voice ----

SoundCue voice_cue = make_cue("", SOUND_STREAM, 100);
// Where voice messages are found: -1 not yet known, 0 under the plain path, 1 under
// `voice_drive_root`.
int voice_location = -1;
char voice_drive_letter = 0;
uint8_t speech_enabled = 0;

// Copies the switch, so it has to run after `init_sound` has settled it; streamed voices stay off
// until then.
void take_speech_setting() { speech_enabled = sound_enabled; }

namespace {

// Stops and frees the voice that plays, and names `path` in its place; false when the file
// does not open.
bool replace_voice(const std::string& path)
{
    // Both tests come before the old voice is touched, so a request for a missing file leaves it
    // playing.
    if (!file_opens(path) || !set_cue_file(voice_cue, path)) return false;
    if (voice_cue.handle != -1) {
        int status = 0;
        get_sound_status_checked(voice_cue.handle, status);
        if (status == 2) stop_sound_checked(voice_cue.handle);
        release_checked(voice_cue.handle);
        voice_cue.handle = -1;
    }
    return true;
}

} // namespace

void play_voice_message(const char* name, bool loop)
{
    if (!name || !*name || LanguageId != 1) return;
    voice_cue.flags = loop ? SOUND_STREAM | SOUND_LOOP : SOUND_STREAM;
    std::string candidate = std::string("sounds/messages/") + name;
    std::string found;
    // Once a first message has been found, later ones are looked for in the same place alone,
    // without searching the drives again.
    if (voice_location == 1) {
        found = voice_drive_root + candidate;
    } else if (voice_location == 0) {
        found = candidate;
    } else {
        if (file_opens(candidate)) {
            found = candidate;
            voice_location = 0;
        } else {
            for (int i = 0; const char* root = list_cdrom_drives(i); ++i)
                if (file_opens(std::string(root) + candidate)) {
                    found = std::string(root) + candidate;
                    voice_location = 1;
                    voice_drive_root = root;
                    voice_drive_letter = root[0];
                    break;
                }
            if (found.empty()) return;
        }
    }
    if (!replace_voice(found)) return;
    // Takes a third off the music: at a setting of 90 it drops by 30 points.
    music_duck_target = music_volume / 3;
    play_sound_cue(voice_cue, true);
}

// Plays the file by its own path and returns the handle, or -1 when sound is off or the file
// cannot be opened.
SoundHandle play_voice_file_loop(const char* file, bool loop)
{
    if (!sound_enabled || !file || !*file) return -1;
    voice_cue.flags = loop ? SOUND_STREAM | SOUND_LOOP : SOUND_STREAM;
    if (!replace_voice(file)) return -1;
    play_sound_cue(voice_cue, true);
    return voice_cue.handle;
}

void duck_music_while_voice_plays(int percent)
{
    if (voice_cue.handle == -1) return;
    ducking_voice = voice_cue.handle;
    // `percent` is the share of the music that remains: with a setting of 80 and 25 percent, 60
    // points are taken off and 20 stay. The voice has to be loaded already, as its handle is what
    // later ends the ducking.
    music_duck_target = music_volume * (100 - std::clamp(percent, 0, 100)) / 100;
}

bool is_voice_playing()
{
    if (voice_cue.handle == -1) return false;
    int status = 0;
    // Asks the engine without the error report, so a failed query counts as not playing instead of
    // ending the game.
    sound_engine_get_status(voice_cue.handle, status);
    return status == 2;
}

void stop_voice_message()
{
    if (LanguageId != 1 || voice_cue.handle == -1) return;
    int status = 0;
    get_sound_status_checked(voice_cue.handle, status);
    if (status == 2) stop_sound_checked(voice_cue.handle);
    release_checked(voice_cue.handle);
    voice_cue.handle = -1;
}

void play_voice_stream(const std::string& path, int volume_percent)
{
    if (!speech_enabled) return;
    SoundHandle h = -1;
    // A missing file is skipped quietly here, unlike for cues, where a load error is fatal.
    if (sound_engine_load(path, SOUND_STREAM, h) != SE_OK) return;
    // The caller gets no handle, so the engine is told to free the stream when it ends.
    sound_engine_play(h, SOUND_AUTO_RELEASE);
    sound_engine_set_volume(h, volume_to_attenuation(std::clamp(volume_percent, 0, 100)));
}

void play_voice_stream(const std::string& path) { play_voice_stream(path, sound_volume); }

// Stops the streams without releasing them here; `remove_tutorial_voice` does that.
void stop_tutorial_voice()
{
    if (!speech_enabled) return;
    for (int i = 0; i < SoundEngine.stream_count; ++i)
        if (is_tutorial_stream(i)) SoundEngine.streams[size_t(i)]->stop();
}

// Looks just at whether a tutorial stream is held, not at its status, so a stopped one counts too.
bool is_tutorial_voice_playing()
{
    if (!speech_enabled) return false;
    for (int i = 0; i < SoundEngine.stream_count; ++i)
        if (is_tutorial_stream(i)) return true;
    return false;
}

void resume_tutorial_voice()
{
    if (!speech_enabled) return;
    for (int i = 0; i < SoundEngine.stream_count; ++i)
        if (is_tutorial_stream(i)) SoundEngine.streams[size_t(i)]->play(SOUND_AUTO_RELEASE);
}

void remove_tutorial_voice()
{
    if (!speech_enabled) return;
    // Stream handles are the slot number plus a base, which sets them apart from other handles.
    for (int i = 0; i < SoundEngine.stream_count; ++i)
        if (is_tutorial_stream(i)) sound_engine_release(i + STREAM_HANDLE_BASE);
}

// Without `auto_release` the caller owns the returned handle and has to release it. The result is
// -1 when speech is off or the load fails.
SoundHandle play_sound_file(const std::string& path, bool auto_release)
{
    if (!speech_enabled) return -1;
    SoundHandle h = -1;
    if (sound_engine_load(path, 0, h) != SE_OK) return -1;
    sound_engine_play(h, auto_release ? SOUND_AUTO_RELEASE : 0);
    sound_engine_set_volume(h, volume_to_attenuation(sound_volume));
    return h;
}

void reset_sound_front_end_for_tests()
{
    // The engine is reset first; the handles below are then just forgotten, since releasing them
    // would refer to sounds it no longer knows.
    reset_sound_engine_for_tests();
    sound_enabled = music_enabled = 1;
    video_volume = 32768;
    for (SoundCue& c : global_cues) c.handle = c.duplicate1 = c.duplicate2 = -1;
    music_cue = make_cue("", SOUND_STREAM | SOUND_LOOP, 100);
    voice_cue = make_cue("", SOUND_STREAM, 100);
    music_fade = music_fade_target = 100;
    pending_music_file.clear();
    pending_music_loop = 0;
    music_duck = 0;
    music_duck_target = 0;
    ducking_voice = -1;
    music_stopped_for_video = 0;
    current_music_track = 0;
    voice_location = -1;
    voice_drive_letter = 0;
    voice_drive_root.clear();
    speech_enabled = 0;
    extra_sound_count = 0;
}
