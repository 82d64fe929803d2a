// SIGTERM and SIGINT (Ctrl+C) end the program as the window's close button does, with a
// window or without one: settings saved, logs closed.
#pragma once

namespace platform {

// Installs the handlers of SIGTERM and SIGINT; call once at start-up, before SDL starts (SDL
// is told to install none of its own, whose quit event a program without a window never
// reads). The handler only notes the request.
void catch_stop_signals();

// True once for each noted request (several signals before the check count as one).
// The window's event pump asks it and queues a Close event.
bool take_stop_request();

} // namespace platform
