#include "platform/window.h"

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/event_script.h"
#include "platform/events.h"
#include "platform/stop_signals.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

struct WindowState {
    bool exists = false;
    bool headless = true;
    int width = 0;
    int height = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool vsync = false; // presenting waits for the display
};

WindowState w;

bool dummy_driver_requested()
{
    const char* drv = std::getenv("SDL_VIDEODRIVER");
    return drv && (::strcasecmp(drv, "dummy") == 0 || ::strcasecmp(drv, "offscreen") == 0);
}

// A real window, or false to run headless.
bool open_sdl_window(const std::string& title, int width, int height)
{
    if (dummy_driver_requested()) return false;
    if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window: no display (%s); running headless\n", SDL_GetError());
        return false;
    }
    w.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!w.window) {
        std::fprintf(stderr, "window: cannot create the window (%s); running headless\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (w.renderer) {
        SDL_RendererInfo info{};
        w.vsync = SDL_GetRendererInfo(w.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        SDL_RenderSetLogicalSize(w.renderer, width, height); // scales, and maps the mouse back
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    if (!w.renderer || !w.texture) {
        std::fprintf(stderr, "window: cannot draw into the window (%s); running headless\n", SDL_GetError());
        if (w.renderer) SDL_DestroyRenderer(w.renderer);
        SDL_DestroyWindow(w.window);
        w.window = nullptr;
        w.renderer = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_StartTextInput();
    return true;
}

void translate(const SDL_Event& ev)
{
    switch (ev.type) {
    case SDL_QUIT: post_event(Event{EventKind::Close}); break;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) post_event(Event{EventKind::Activate, 1});
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) post_event(Event{EventKind::Activate, 0});
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) post_event(Event{EventKind::Close});
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = virtual_key_from_sdl(ev.key.keysym.sym);
        if (vk) post_event(Event{ev.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp, vk});
        // Keys that Windows turns into characters without text input.
        if (ev.type == SDL_KEYDOWN && (vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB))
            post_event(Event{EventKind::Char, vk == VK_RETURN ? 13 : vk});
        break;
    }
    case SDL_TEXTINPUT:
        for (unsigned char c : utf8_to_cp1252(ev.text.text)) post_event(Event{EventKind::Char, c});
        break;
    case SDL_MOUSEMOTION: post_event(Event{EventKind::MouseMove, 0, 0, ev.motion.x, ev.motion.y}); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        EventKind k;
        if (ev.button.button == SDL_BUTTON_LEFT)
            k = down ? EventKind::LeftDown : EventKind::LeftUp;
        else if (ev.button.button == SDL_BUTTON_RIGHT)
            k = down ? EventKind::RightDown : EventKind::RightUp;
        else
            break;
        post_event(Event{k, 0, 0, ev.button.x, ev.button.y});
        break;
    }
    default: break;
    }
}

} // namespace

bool window_create(const std::string& title, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    if (w.exists) window_destroy();
    w.width = width;
    w.height = height;
    w.headless = !open_sdl_window(title, width, height);
    w.exists = true;
    post_event(Event{EventKind::Activate, 1});
    return true;
}

void window_destroy()
{
    if (!w.exists) return;
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    w.texture = nullptr;
    w.renderer = nullptr;
    w.window = nullptr;
    w.exists = false;
    post_event(Event{EventKind::Destroy});
}

bool window_exists() { return w.exists; }

bool headless() { return !w.window; }

void window_present(const uint32_t* pixels, int width, int height, int pitch)
{
    if (w.window && w.texture && pixels && width == w.width && height == w.height) {
        SDL_UpdateTexture(w.texture, nullptr, pixels, pitch);
        SDL_RenderClear(w.renderer);
        SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
        SDL_RenderPresent(w.renderer);
    }
    if (!(w.window && w.vsync) && !virtual_clock_active()) {
        // No vertical sync to wait for (headless, or a renderer without it): keep about 60
        // frames a second on the real clock instead of spinning a processor.
        static uint32_t last = 0;
        uint32_t now = tick_count();
        if (now - last < 16) sleep_ms(16 - (now - last));
        last = tick_count();
    }
    advance_virtual_clock_on_present();
}

void pump_window_events()
{
    // A stop signal is the close button of a window that may not be shown; it waits until
    // there is a window to close.
    if (w.exists && take_stop_request()) post_event(Event{EventKind::Close});
    if (!w.window) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) translate(ev);
}

void window_warp_mouse(int x, int y)
{
    if (!w.window || w.width <= 0 || w.height <= 0) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w.window, &ww, &wh);
    SDL_WarpMouseInWindow(w.window, x * ww / w.width, y * wh / w.height);
}

} // namespace platform
