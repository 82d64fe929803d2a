// Display device: window, display mode, flip and release.
#pragma once

// Creates the window and brings up the display in the set-up file's mode. False ends the start-up.
bool create_main_window();
// Releases the device, viewport and surfaces; with `all` also the Direct3D and DirectDraw objects.
void release_display_objects(int all);
// Releases the primary surface, the image slots and DirectDraw (window destroy).
void release_display();
// Ends the scene and shows the back buffer; once per frame.
int flip_screen();
// Whether the display objects exist (the fatal and crash paths release them only then).
bool display_exists();
