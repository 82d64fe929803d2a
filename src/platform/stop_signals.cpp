#include "platform/stop_signals.h"

#include <SDL.h>

#include <signal.h>

namespace platform {
namespace {

volatile sig_atomic_t stop_requested = 0;

// Async-signal-safe: one write of a sig_atomic_t.
void note_stop(int) { stop_requested = 1; }

} // namespace

void catch_stop_signals()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction sa {};
    sa.sa_handler = note_stop;
    sa.sa_flags = SA_RESTART; // the game's file and socket calls go on after the signal
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

bool take_stop_request()
{
    if (!stop_requested) return false;
    stop_requested = 0;
    return true;
}

} // namespace platform
