// The program's one window. Headless (SDL's dummy video driver, or no display at all) the
// calls succeed and do nothing visible, so the same code path runs in tests.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Creates the window for a display mode of width x height pixels. False on failure.
// The window comes up active: an Activate event is queued.
bool window_create(const std::string& title, int width, int height);
// Destroys the window; queues a Destroy event when one existed.
void window_destroy();
bool window_exists();

// True when nothing is shown on a screen (no window system or the dummy driver).
bool headless();

// Shows one frame: `pixels` are rows of 32-bit 0x00RRGGBB values, `pitch` bytes apart,
// width x height of the display mode, scaled into the window. Advances the virtual clock.
void window_present(const uint32_t* pixels, int width, int height, int pitch);

// Moves the system's window events (keys, text, mouse, focus, close) into the event queue;
// a SIGTERM or SIGINT (stop_signals.h) comes as a close, with or without a shown window.
void pump_window_events();

// Puts the system cursor at a position in display-mode pixels (nothing headless).
void window_warp_mouse(int x, int y);

} // namespace platform
