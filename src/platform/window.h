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

// The window's own pixels for the next frame of width x height (the display mode's), to write
// rows of 32-bit 0x00RRGGBB values into, `pitch` bytes apart: nothing is copied on the way to
// the window. Null headless, for another size, or while a frame is already open.
uint32_t* window_lock_frame(int width, int height, int& pitch);
// Shows the frame opened by window_lock_frame, scaled into the window (headless, or with none
// open, shows nothing). Advances the virtual clock.
void window_present_frame();
// Whether the frame opened by window_lock_frame may be shown from another thread: into our own
// image, which nothing else uses until it is shown (see window_queue_frame).
bool window_frame_can_be_queued();
// Hands that frame over to be shown once its pixels are written: window_show_queued_frame,
// called then on any thread, shows it. window_present_frame still ends the frame on the
// presenting thread (the pace, the clock) without showing it. The next frame, and closing the
// window, wait until it is shown.
void window_queue_frame();
void window_show_queued_frame();
void window_wait_for_queued_frame();
// Whether frames go to the window through images of our own (X11 with shared memory, the
// window at the mode's size) rather than through SDL's hand-over; for tests.
bool window_presents_own_image();
// Shows one frame given as rows of 0x00RRGGBB values, `pitch` bytes apart, width x height of
// the display mode: copied into the window's frame, then presented.
void window_present(const uint32_t* pixels, int width, int height, int pitch);

// Moves the system's window events (keys, text, mouse, focus, close) into the event queue;
// a SIGTERM or SIGINT (stop_signals.h) comes as a close, with or without a shown window.
void pump_window_events();

// Puts the system cursor at a position in display-mode pixels (nothing headless).
void window_warp_mouse(int x, int y);

} // namespace platform
