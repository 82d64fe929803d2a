// What the empire screens share: their cue lists, their scene's 2D layers and the frames drawn
// while a screen closes.
#pragma once
#include "audio/sound.h"
#include "engine3d/scene.h"

// Fills and loads a screen's cue list from file names below "sounds/".
void set_up_screen_cues(SoundCue* cues, const char* const* files, int count);
// A fresh scene for a 2D screen: empty roots, the 2D camera, the whole display clipped.
void start_screen_scene();
// The top bar and the shared layers, with `first` drawn before the background layer, `panel`
// over it and `popups` over the middle one (any may be null); the three boxes are the screen's.
void build_screen_layers(BoxHandle (&boxes)[3], BoxDrawCallback panel, BoxDrawCallback popups,
                         BoxDrawCallback first = nullptr);
// Draws frames with `screen` current until `done` says so (or the program quits).
void draw_closing_frames(int screen, bool (*done)());
