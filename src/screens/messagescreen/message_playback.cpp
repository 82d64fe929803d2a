// The other party seen and heard while a part is revealed: its speaker video and speech, the
// waiting video, the closing video of the player's race, and the short voice naming the sender.
#include "messagescreen/message_screen.h"

#include "audio/mpeg.h"
#include "audio/sound.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/vocab.h"

#include <cstdio>
#include <cstring>
#include <string>

// Plays the video and sound of the other party through three stages kept in playback_stage.
// start_message_playback opens stage 0 with the speaker's video, speech and sender voice;
// play_next_message_part moves from 0 to the waiting video of stage 1, and play_message_end_loop
// goes to the closing video of stage 2. Each closes the running video before opening its own.
// message_stage_video picks the file, while the sender key is turned into an index shared by
// SENDER_VOICES and sender_cues.
SoundCue sender_cues[MESSAGE_SENDER_CUES];

namespace {

constexpr int TYPING_CUE = 7;

struct SenderVoice {
    const char* file;
    int volume;
};
// The order is fixed by sender_cue_for_key, which returns row numbers: key 10 gives row 4,
// Alien-Pirate-1.wav. Moving a row changes who speaks.
const SenderVoice SENDER_VOICES[MESSAGE_SENDER_CUES] = {
    {"alienhangok/Alien-B5.wav", 100},         {"alienhangok/Alien-Dyno.wav", 100},
    {"alienhangok/Alien-Lamer.wav", 100},      {"alienhangok/Alien-Nuclear.wav", 100},
    {"alienhangok/Alien-Pirate-1.wav", 100},   {"alienhangok/Alien-Pirate-2.wav", 100},
    {"alienhangok/Alien-Harrowan.wav", 100},   {"alienhangok/Alien-Trader1.wav", 80},
    {"alienhangok/Alien-Tremor.wav", 100},     {"alienhangok/Alien-UFO.wav", 100},
    {"alienhangok/Alien-Worm.wav", 100},       {"alienhangok/Alien-Human-Male.wav", 80},
    {"alienhangok/Alien-Human-Fema.wav", 100}, {"alienhangok/Alien-Brutal.wav", 100},
    {"alienhangok/Alien-Dulcane.wav", 100},    {"alienhangok/Alien-Fenk.wav", 90},
};

int selected_type()
{
    // An index outside the queue gives type 0, for which message_stage_video uses the files of the
    // message part itself.
    return selected_index >= 0 && selected_index < MESSAGE_QUEUE_SIZE ? MessageType[selected_index] : 0;
}

int local_race() { return EN >= 1 && EN <= 18 ? PlayerFaj[EN] : 0; }

bool english() { return LanguageId == 1; }

void open_stage_video(const char* name)
{
    sys_log("Opening Bink: %s ", name);
    start_video(name, 0, 201, 204, true, false);
}

} // namespace

const char* message_stage_video(int stage, int message_type, int race)
{
    // The result points into this one buffer, so it holds only until the next call and must be
    // used or copied before then.
    static char name[MESSAGE_NAME_SIZE];
    if (stage == 2) {
        // Races 1, 3 and 5 have a closing video of their own; the others, and the 0 of an invalid
        // EN, share end_x.
        if (race == 1 || race == 3 || race == 5)
            std::snprintf(name, sizeof name, "misc/end_%d.bik", race);
        else
            std::snprintf(name, sizeof name, "misc/end_x.bik");
        return name;
    }
    const char* kind = stage == 0 ? "loop" : "wait";
    if (message_type == 0) {
        const std::string& own = stage == 0 ? message_part_files.speaker_video : message_part_files.wait_video;
        std::snprintf(name, sizeof name, "%s", own.c_str());
    } else if (message_type >= 1 && message_type <= 8) {
        // Type 3 at stage 1 gives misc/race_03_wait.bik.
        std::snprintf(name, sizeof name, "misc/race_%02d_%s.bik", message_type, kind);
    } else if (message_type == 13) {
        std::snprintf(name, sizeof name, "misc/harrowan_%s.bik", kind);
    } else if (message_type == 14) {
        std::snprintf(name, sizeof name, "misc/b5_%s.bik", kind);
    } else {
        // Negative types and those above 14 end here too.
        name[0] = 0; // 9 to 12: no sender video
    }
    return name;
}

// Only key -1 means silence. A key without a case, such as 0 or 12, falls back to cue 4.
int sender_cue_for_key(int key)
{
    switch (key) {
    case -1: return -1;
    case 1: return 11;
    case 2: return 9;
    case 3: case 4: return 3;
    case 5: case 6: return 1;
    case 7: return 2;
    case 8: return 8;
    case 9: return 7;
    case 10: return 4;
    case 11: return 15;
    case 13: case 14: return 0;
    case 17: return 12;
    case 19: return 10;
    default: return 4;
    }
}

// Later tests override earlier ones: trader beats pirate, a "misc" video beats both, and a nonzero
// index_key beats everything. A "misc" video of type 3 gives key 2, hence cue 9, unless the local
// empire is 2. Type 0 with "misc" gives -1 and so clears a pirate or trader match.
int sender_key_for_part(int local_empire, const char* speaker_video, int message_type, int index_key)
{
    int key = -1;
    if (local_empire == 1 || local_empire == 3 || local_empire == 5) {
        if (std::strstr(speaker_video, "pirate")) key = 10;
        if (std::strstr(speaker_video, "trader")) key = 9;
    }
    if (std::strstr(speaker_video, "misc") && message_type - 1 != local_empire) key = message_type - 1;
    if (index_key != 0) key = index_key;
    return key;
}

void stop_sender_sounds()
{
    if (!sound_enabled) return;
    for (SoundCue& cue : sender_cues)
        if (cue.handle != -1) stop_sound_checked(cue.handle);
}

void play_sender_sound()
{
    MessageScreenState& s = message_screen;
    const int key = sender_key_for_part(EN, message_part_files.speaker_video.c_str(), selected_type(),
                                        message_part_files.sender_sound_key);
    // Cleared before the early returns, so it stays 0 when no voice is started.
    s.sender_notice = 0;
    stop_sender_sounds();
    const int cue = sender_cue_for_key(key);
    if (cue < 0) return;
    SoundCue& c = sender_cues[cue];
    // A missing voice plays nothing: the sound front end would stop the game over it.
    DataFile probe;
    // The probe needs the "sounds/" prefix; the cue itself keeps the name without it.
    const bool present = datafile_open_quiet(probe, std::string("sounds/") + SENDER_VOICES[cue].file) != 0;
    datafile_close(probe);
    if (!present) {
        sys_log("Sender voice missing: %s", SENDER_VOICES[cue].file);
        return;
    }
    // Cues are filled on first use, an empty file name marking an unused one. The handles start at
    // -1, which stop_sender_sounds skips.
    if (c.file[0] == 0) {
        c = SoundCue{};
        std::snprintf(c.file, sizeof c.file, "%s", SENDER_VOICES[cue].file);
        c.handle = c.duplicate1 = c.duplicate2 = -1;
        c.volume = SENDER_VOICES[cue].volume;
    }
    play_sound_cue(c, false);
    s.sender_notice = 1;
}

void start_message_playback()
{
    MessageScreenState& s = message_screen;
    mute_cue(TYPING_CUE);
    close_video();
    s.playback_stage = 0;
    s.playback_started = 1;
    open_stage_video(message_stage_video(0, selected_type(), local_race()));
    sys_log("Opening sound: %s ", message_part_files.speech.c_str());
    play_voice_message(message_part_files.speech.c_str(), false);
    play_sender_sound();
    // Lets update_message_screen move on once the voice has fallen silent; without sound or in
    // another language the flag is not set here.
    if (sound_enabled && english()) s.speech_wait = 1;
}

void play_next_message_part()
{
    MessageScreenState& s = message_screen;
    // Only stage 0 may advance, so a late call cannot bring the waiting video back over the
    // closing one.
    if (s.playback_stage != 0) return;
    close_video();
    s.playback_stage = 1;
    open_stage_video(message_stage_video(1, selected_type(), local_race()));
    sys_log("Opening sound: %s ", message_part_files.loop_speech.c_str());
    s.sender_notice = 0;
    if (sound_enabled) {
        stop_sender_sounds();
        s.speech_wait = 1;
    }
    // When no video is running after the open, the closing stage follows at once.
    if (!video_playing_flag) play_message_end_loop();
}

void play_message_end_loop()
{
    MessageScreenState& s = message_screen;
    // Repeated calls do nothing, so the closing video and its sound are not restarted until a new
    // playback resets the stage.
    if (s.playback_stage == 2) return;
    close_video();
    // Stage 2 ignores the message type, so 0 serves here.
    const char* name = message_stage_video(2, 0, local_race());
    s.playback_stage = 2;
    s.playback_started = 1;
    sys_log("Opening Bink: %s ", name);
    s.sender_notice = 0;
    stop_sender_sounds();
    start_video(name, 0, 201, 204, true, false);
    play_sound_cue(message_screen_cues[MESSAGE_CUE_END], false);
    music_duck_target = 0;
}
