// Sound front end: start-up, the volume law, sound cues, music, voice messages and the
// tutorial voice.
#pragma once
#include "audio/mpeg.h"
#include "audio/soundenginemain.h"

#include <cstdint>
#include <string>

// ---- sound.cpp: front end and cues ----

struct SoundCue {
    char file[256];     // below "sounds/"
    SoundHandle handle; // -1 while not loaded
    int flags;          // engine load and play flags
    SoundHandle duplicate1;
    SoundHandle duplicate2;
    int volume; // percent
    uint8_t preload;
};
static_assert(sizeof(SoundCue) == 280, "SoundCue is a 280-byte record");

extern uint8_t sound_enabled;
extern uint8_t music_enabled;
extern int video_volume; // 0..32768

constexpr int GLOBAL_CUE_COUNT = 11;
extern SoundCue global_cues[GLOBAL_CUE_COUNT];

void init_sound();
int volume_to_attenuation(double percent);
void report_sound_error(int code, const char* context);
int stop_sound_checked(SoundHandle handle);
int get_sound_status_checked(SoundHandle handle, int& status);
int play_sound_cue(SoundCue& cue, bool use_name_as_is);
void play_cue(int n);
void play_cue_if_idle(int n);
void mute_cue(int n);
void refresh_cue_volume(int n);
void stop_cue(int n);
void load_screen_cues(SoundCue* table, int count);
void release_screen_cues(SoundCue* table, int count);
void sound_noop();
void release_extra_sounds();

// ---- sound.cpp: music ----

constexpr int MUSIC_TRACK_COUNT = 19;
extern SoundCue music_cue;
extern float music_fade;
extern float music_fade_target;
extern std::string pending_music_file;
extern int pending_music_loop;
extern float music_duck;
extern int music_duck_target;
extern uint8_t music_stopped_for_video;
extern int current_music_track;

const char* music_track_file(int track);
bool find_music_track(int track);
void select_music_track(int track, bool immediate, bool loop);
void play_music_track(int track, bool immediate, bool loop);
void play_ingame_music(bool immediate);
void play_ground_battle_music(bool immediate);
void play_space_battle_music(bool immediate);
void play_menu_music(bool immediate);
void update_music();
void set_music_volume(int percent);
void stop_music_for_video();
// draw_frame's check: a music stream that stopped is followed by in-game music.
void update_frame_sound_handles();

// ---- sound.cpp: voice messages and the tutorial voice ----

extern SoundCue voice_cue;
extern int voice_location; // -1 unknown, 0 working folder, 1 a CD-ROM drive
extern char voice_drive_letter;
extern uint8_t speech_enabled;
// `speech_enabled` becomes a copy of `sound_enabled`: the ground speech bank's start-up
// registration and every entry of the colony view take it.
void take_speech_setting();

void play_voice_message(const char* name, bool loop);
// Plays a voice file named as it stands in the voice's place (looping when asked); its handle,
// or -1 when sound is off or the file does not open.
SoundHandle play_voice_file_loop(const char* file, bool loop);
// Lowers the music to `percent` of its volume until the voice that plays now ends.
void duck_music_while_voice_plays(int percent);
bool is_voice_playing();
void stop_voice_message();
// Plays a stream once at `volume_percent` (the tutorial passes 100) without touching the
// player's `sound_volume`; the one-argument form uses `sound_volume`.
void play_voice_stream(const std::string& path, int volume_percent);
void play_voice_stream(const std::string& path);
void stop_tutorial_voice();
bool is_tutorial_voice_playing();
void resume_tutorial_voice();
void remove_tutorial_voice();
SoundHandle play_sound_file(const std::string& path, bool auto_release);

// Tests: back to the state before init_sound.
void reset_sound_front_end_for_tests();
