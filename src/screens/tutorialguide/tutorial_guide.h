// The demonstration's guide object: the opening model when a screen is entered, the closing
// model with the guide picture when it is left (show_tutorial_guide, info/tutorial.h).
#pragma once

// Once per drawn frame in demonstration mode: the models' animation frames, and the count of
// frames after the closing animation that ends a waiting leave step.
void step_tutorial_guide_frame();
// Around the colony view's inset pass (and before each frame, outside it): on the colony and
// message screens the opening model shows outside the inset until it has opened; leaving the
// colony, the closing model shows only inside the inset.
void set_tutorial_guide_pass(bool inset);
// Frames the guide holds the closing picture once its animation has run.
int tutorial_guide_hold_frames(const char* picture);
// The enter and leave steps of the screens that the guide frames: the opening model (most
// screens keep the game alive once before it), and the closing model with the frames drawn
// until its animation has run (demonstration mode only).
void open_tutorial_guide(bool keep_game_alive);
void close_tutorial_guide(int screen);
