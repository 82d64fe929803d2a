// The sounds of the shown battle's shots: a firing sound once per shot, and the looping hum of
// the paralyser, manipulator, antimatter and lightning shots, faded with the shot's state.
// Cosmetic: only the shot's pending byte is cleared, which the simulation never reads.
#pragma once
#include "audio/sound.h"
#include "spacebattle/spacewar.h"

#include <vector>

// The view's sound state of one shot record: two loop handles (-1 none) and their volumes.
struct ShotLoops {
    SoundHandle handle[2] = {-1, -1};
    int volume[2] = {0, 0};
};
struct ShotSounds {
    std::vector<ShotLoops> rows[SHOT_ROWS];
};

// Percent to the engine's hundredths of a decibel: -10000 at 0 or below, 0 at 100.
int shot_sound_attenuation(int percent);

// One drawn frame of one live shot record. cues: the screen's 42 cue records (loop samples are
// loaded on first use); shown: the battle's scene is attached.
void update_shot_sound(SpaceBattle& battle, int row, int index, ShotSounds& sounds, SoundCue* cues, bool shown);
// Every live record of every row with a model, in row order; loops of records that ended are
// released.
void update_shot_sounds(SpaceBattle& battle, ShotSounds& sounds, SoundCue* cues, bool shown);
void release_shot_sounds(ShotSounds& sounds);
