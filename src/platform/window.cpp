#include "platform/window.h"

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/event_script.h"
#include "platform/events.h"
#include "platform/stop_signals.h"
#include "platform/x11_present.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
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
    bool vsync = false;            // presenting waits for the display
    bool software = false;         // SDL's software renderer: the window's own pixels in memory
    bool frame_locked = false;     // the texture is open for the next frame's pixels
    bool frame_on_surface = false; // the next frame is written into the window's own pixels
    X11Presenter* x11 = nullptr;   // our own hand-over to an X11 window, where it can be had
    bool x11_tried = false;
    bool frame_on_x11 = false; // the next frame is written into x11's image
};

WindowState w;
// A frame written into our own X11 image by other threads, to be shown by the last of them:
// nothing else touches the presenter until it is.
std::atomic<bool> frame_queued{false};

// The frame's pace on the real clock where nothing else keeps it, and the virtual clock.
void end_of_frame()
{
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

bool dummy_driver_requested()
{
    const char* drv = std::getenv("SDL_VIDEODRIVER");
    return drv && (::strcasecmp(drv, "dummy") == 0 || ::strcasecmp(drv, "offscreen") == 0);
}

// Whether the renderer draws through OpenGL on a software rasterizer (Mesa's llvmpipe or
// softpipe: no GPU driver, a virtual machine, Xvfb). There the texture upload, the textured
// quad and the buffer swap cost a frame several milliseconds, several times what SDL's own
// software renderer takes to copy the frame into the window's pixels.
bool opengl_on_software(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned GL_RENDERER_NAME = 0x1F01; // GL_RENDERER; the renderer's context is current
    const auto* name = get_string ? reinterpret_cast<const char*>(get_string(GL_RENDERER_NAME)) : nullptr;
    if (!name) return false;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(name, software)) return true;
    return false;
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
    if (w.renderer && opengl_on_software(w.renderer) && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        SDL_DestroyRenderer(w.renderer);
        // The window's pixels go to the display as they are (a shared-memory image under X11),
        // not through OpenGL once more.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (w.renderer) {
        SDL_RendererInfo info{};
        const bool known = SDL_GetRendererInfo(w.renderer, &info) == 0;
        w.software = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        // The software renderer's frames go out as they come (its vertical sync, where it says
        // it has one, is a timer of SDL's): presenting keeps its own pace there.
        w.vsync = known && !w.software && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        SDL_RenderSetLogicalSize(w.renderer, width, height); // scales, and maps the mouse back
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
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

// SDL's x11 driver puts the window's pixels into the window and then waits for the server's
// copy (a round trip every frame); our own images are handed over without that wait. Tried
// once a window, at its first frame, when SDL would show the window's own pixels as they are.
void open_x11_presenter()
{
    w.x11_tried = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!w.software || !driver || std::strcmp(driver, "x11") != 0) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    w.x11 = x11_presenter_open(DisplayString(info.info.x11.display), info.info.x11.window, w.width, w.height);
}

void close_x11_presenter()
{
    x11_presenter_close(w.x11);
    w.x11 = nullptr;
}

bool window_at_mode_size()
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w.window, &ww, &wh);
    return ww == w.width && wh == w.height;
}

// Whether the scaled picture fills the whole window, so that nothing else needs drawing.
bool picture_covers_window()
{
    int out_w = 0, out_h = 0;
    float sx = 1, sy = 1;
    if (SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h) != 0) return false;
    SDL_RenderGetScale(w.renderer, &sx, &sy);
    return w.width * sx >= float(out_w) && w.height * sy >= float(out_h);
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
    window_wait_for_queued_frame();
    if (w.frame_locked) SDL_UnlockTexture(w.texture);
    w.frame_locked = w.frame_on_surface = w.frame_on_x11 = false;
    close_x11_presenter();
    w.x11_tried = false;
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

bool window_presents_own_image() { return w.x11 != nullptr; }

uint32_t* window_lock_frame(int width, int height, int& pitch)
{
    window_wait_for_queued_frame();
    if (!w.window || !w.texture || w.frame_locked || w.frame_on_surface || w.frame_on_x11 || width != w.width ||
        height != w.height)
        return nullptr;
    if (!w.x11_tried) open_x11_presenter();
    if (w.x11 && window_at_mode_size()) {
        if (uint32_t* frame = x11_presenter_frame(w.x11, pitch)) {
            w.frame_on_x11 = true;
            return frame;
        }
        close_x11_presenter(); // refused or not answered: SDL's way from now on
    }
    if (w.software) {
        // The window at the mode's size in our own pixel format: the frame goes into the
        // window's pixels themselves, not into a texture copied there.
        SDL_Surface* s = SDL_GetWindowSurface(w.window);
        if (s && s->w == width && s->h == height && s->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(s)) {
            w.frame_on_surface = true;
            pitch = s->pitch;
            return static_cast<uint32_t*>(s->pixels);
        }
    }
    void* pixels = nullptr;
    if (SDL_LockTexture(w.texture, nullptr, &pixels, &pitch) != 0) return nullptr;
    w.frame_locked = true;
    return static_cast<uint32_t*>(pixels);
}

void window_present_frame()
{
    if (w.frame_on_x11) {
        w.frame_on_x11 = false;
        x11_presenter_show(w.x11);
    } else if (w.frame_on_surface) {
        w.frame_on_surface = false;
        SDL_UpdateWindowSurface(w.window);
    } else if (w.frame_locked) {
        SDL_UnlockTexture(w.texture);
        w.frame_locked = false;
        if (!picture_covers_window()) SDL_RenderClear(w.renderer); // the bars beside a scaled picture
        SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
        SDL_RenderPresent(w.renderer);
    }
    end_of_frame();
}

bool window_frame_can_be_queued() { return w.frame_on_x11; }

void window_queue_frame()
{
    if (!w.frame_on_x11) return;
    w.frame_on_x11 = false;
    frame_queued.store(true, std::memory_order_release);
}

void window_show_queued_frame()
{
    if (!frame_queued.load(std::memory_order_acquire)) return;
    x11_presenter_show(w.x11);
    frame_queued.store(false, std::memory_order_release);
    frame_queued.notify_all();
}

void window_wait_for_queued_frame()
{
    while (frame_queued.load(std::memory_order_acquire)) frame_queued.wait(true, std::memory_order_acquire);
}

void window_present(const uint32_t* pixels, int width, int height, int pitch)
{
    int frame_pitch = 0;
    uint32_t* frame = pixels ? window_lock_frame(width, height, frame_pitch) : nullptr;
    if (frame)
        for (int y = 0; y < height; ++y)
            std::memcpy(reinterpret_cast<uint8_t*>(frame) + size_t(y) * size_t(frame_pitch),
                        reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * size_t(pitch), size_t(width) * 4);
    window_present_frame();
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
