// Frames handed to an X11 window without waiting for the X server: shared-memory images of our
// own on a connection of our own (only the thread that presents uses it), each put into the
// window with a completion event and flushed. An image is written again only once the server
// has sent its completion, which has usually long arrived by then. Used by the window (SDL's
// x11 driver, software path) for frames at the mode's size; anything missing or refused (no
// MIT-SHM, a remote display, a window format other than 32-bit 0x00RRGGBB, an X error) and the
// window keeps SDL's own hand-over.
#pragma once
#include <cstdint>

namespace platform {

struct X11Presenter;

// Opens for the window `window` (an X11 window id) of width x height on the display named
// `display_name`; null when this way cannot be used there.
X11Presenter* x11_presenter_open(const char* display_name, unsigned long window, int width, int height);
void x11_presenter_close(X11Presenter* presenter);

// The image for the next frame, once the server is done with its last hand-over; rows are
// `pitch` bytes apart. Null after an X error or a server that stopped answering: close then.
uint32_t* x11_presenter_frame(X11Presenter* presenter, int& pitch);
// Puts the frame given by x11_presenter_frame into the window, without waiting.
void x11_presenter_show(X11Presenter* presenter);

// Test hook: with true, the next opens ask the server to attach a segment that does not exist,
// so it refuses the shared memory as a server would that cannot reach ours.
void x11_present_refuse_shm_for_test(bool refuse);

} // namespace platform
