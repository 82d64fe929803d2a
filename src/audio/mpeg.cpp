// Video playback through the video library stand-in.
#include "audio/mpeg.h"

#include "audio/sound.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/sound.h"
#include "platform/video.h"
#include "shell/main.h"
#include "shell/routines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

VideoSurface video_back_surface;
VideoSurface video_primary_surface;

platform::Video* video_handle = nullptr;
uint8_t video_playing_flag = 0;
int video_next_frame = 1;
uint8_t video_boxed = 0;
uint8_t video_option_b = 0;
uint8_t video_direct_copy = 0;
int video_x = 0, video_y = 0;
int video_screen_height = 0;
int video_display_width = 0, video_display_height = 0, video_display_bpp = 0;
int video_copy_flags = 0;
VideoSurface* video_surface = nullptr;

namespace {

constexpr int COPY_FORMAT_MASK = 0xFF;
constexpr int COPY_BOXED_PLAIN = 0x4000000; // passed as the library expects; no effect here
uint8_t video_clear_key_ring = 0;
bool direct_copy_read = false;
VideoSurface offscreen;

bool is_regular_file(const std::string& path)
{
    struct stat st {};
    return stat(platform::resolve_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int bytes_per_pixel(int bpp) { return bpp == 16 ? 2 : bpp == 24 ? 3 : 4; }

// Nearest-neighbour copy of a whole surface into a rectangle of another, clipped.
void stretch_copy(const VideoSurface& from, VideoSurface& to, int left, int top, int right, int bottom)
{
    const int bpp = bytes_per_pixel(to.bits_per_pixel);
    if (from.bits_per_pixel != to.bits_per_pixel || right <= left || bottom <= top) return;
    for (int y = std::max(0, top); y < std::min(bottom, to.height); ++y) {
        int sy = int(int64_t(y - top) * from.height / (bottom - top));
        const uint8_t* src = from.pixels.data() + size_t(sy) * size_t(from.pitch);
        uint8_t* dst = to.pixels.data() + size_t(y) * size_t(to.pitch);
        for (int x = std::max(0, left); x < std::min(right, to.width); ++x) {
            int sx = int(int64_t(x - left) * from.width / (right - left));
            std::memcpy(dst + size_t(x) * size_t(bpp), src + size_t(sx) * size_t(bpp), size_t(bpp));
        }
    }
}

void copy_frame_into(VideoSurface& s, int x, int y)
{
    platform::video_copy_to_buffer(video_handle, s.pixels.data(), s.pitch, s.width, s.height, x, y,
                                   platform::VideoCopyFormat(video_copy_flags & COPY_FORMAT_MASK));
}

} // namespace

void VideoSurface::allocate(int w, int h, int bpp)
{
    if (width == w && height == h && bits_per_pixel == bpp && !pixels.empty()) return;
    width = w;
    height = h;
    bits_per_pixel = bpp;
    pitch = w * bytes_per_pixel(bpp);
    pixels.assign(size_t(pitch) * size_t(h), 0);
}

bool start_video(const char* name, int mode, int x, int y, bool option_a, bool option_b)
{
    if (!direct_copy_read) {
        direct_copy_read = true;
        video_direct_copy = setup_config.video_word[0] == 'H' ? 1 : 0;
    }
    if (video_handle) close_video();
    video_boxed = mode == 0;
    video_option_b = option_b;
    if (!std::strstr(name, "copyright")) video_direct_copy = 0;
    std::string path = std::string("anim/") + name;
    if (!is_regular_file(path)) {
        bool found = false;
        for (int i = 0; const char* root = list_cdrom_drives(i); ++i)
            if (is_regular_file(std::string(root) + path)) {
                path = std::string(root) + path;
                found = true;
                break;
            }
        if (!found) return false;
    }
    (void)option_a;
    std::string error;
    video_handle = platform::video_open(path, music_enabled ? SoundEngine.directsound.get() : nullptr, error);
    if (!video_handle) {
        // The file is there but cannot be played: skip it and go on with the game.
        sys_log("Video error: %s: %s", path.c_str(), error.c_str());
        return true;
    }
    video_display_width = setup_config.width > 0 ? setup_config.width : 640;
    video_display_height = setup_config.height > 0 ? setup_config.height : 480;
    video_display_bpp = setup_config.bits_per_pixel > 0 ? setup_config.bits_per_pixel : 16;
    if (!video_boxed) {
        x = 0;
        y = 40;
        if (platform::video_has_sound(video_handle)) stop_music_for_video();
    }
    const int vw = platform::video_width(video_handle), vh = platform::video_height(video_handle);
    if (video_display_width > 640 || !video_direct_copy || (option_b && !video_boxed)) {
        offscreen.allocate(vw, vh, video_display_bpp);
        video_surface = &offscreen;
    }
    switch (video_display_bpp) {
    case 16: video_copy_flags = platform::VIDEO_COPY_565; break;
    case 24: video_copy_flags = platform::VIDEO_COPY_24; break;
    case 32: video_copy_flags = platform::VIDEO_COPY_32; break;
    default: video_copy_flags = platform::VIDEO_COPY_NONE; break;
    }
    if (video_boxed && !option_b) video_copy_flags |= COPY_BOXED_PLAIN;
    const int W = video_display_width, H = video_display_height;
    int h = video_direct_copy ? vh : vh * 2;
    video_screen_height = (H - 1) * h / 479;
    video_x = (W - 1) * x / 639;
    video_y = (H - 1) * y / 479;
    video_back_surface.allocate(W, H, video_display_bpp);
    video_primary_surface.allocate(W, H, video_display_bpp);
    if (!video_boxed) std::fill(video_primary_surface.pixels.begin(), video_primary_surface.pixels.end(), 0);
    video_playing_flag = 1;
    video_next_frame = 1;
    return true;
}

void play_video(bool pump, bool keep_open, bool hold_last)
{
    if (!video_playing_flag || !video_handle) return;
    do {
        const int frames = platform::video_frame_count(video_handle);
        if (frames >= video_next_frame) {
            platform::video_set_volume(video_handle, video_volume);
            platform::video_do_frame(video_handle);
        }
        VideoSurface& target = video_boxed ? video_back_surface : video_primary_surface;
        const int W = video_display_width, H = video_display_height;
        if (W == 640 && (video_direct_copy || video_boxed) && !video_surface) {
            copy_frame_into(target, video_x, video_y);
        } else if (video_surface) {
            copy_frame_into(*video_surface, 0, 0);
            const int vw = video_surface->width, vh = video_surface->height;
            if (video_boxed)
                stretch_copy(*video_surface, target, video_x, video_y, video_x + (W - 1) * vw / 639,
                             video_y + (H - 1) * vh / 479);
            else
                stretch_copy(*video_surface, target, 0, video_y, W, video_y + video_screen_height);
        } else {
            copy_frame_into(target, video_x, video_y);
        }
        if (frames >= video_next_frame) {
            ++video_next_frame;
            if (frames >= video_next_frame) {
                platform::video_next_frame(video_handle);
            } else {
                if (!keep_open) video_playing_flag = 0;
                if (!hold_last) {
                    video_next_frame = 1;
                    platform::video_next_frame(video_handle); // back to the first frame
                }
            }
        }
        if (!platform::video_has_sound(video_handle)) poll_sound(1);
        if (pump) {
            if (!pump_messages() || quit_requested) {
                sys_log("QUIT: KilepesKell 3");
                close_log_files();
                std::exit(quit_code);
            }
        }
        while (platform::video_wait(video_handle)) platform::sleep_ms(1);
    } while (video_playing_flag && pump);
}

void close_video()
{
    video_playing_flag = 0;
    if (video_handle) platform::video_close(video_handle);
    video_handle = nullptr;
    video_surface = nullptr;
    offscreen = VideoSurface{};
}

bool video_playing() { return video_playing_flag != 0; }

bool video_wants_key_ring_cleared()
{
    bool wanted = video_clear_key_ring != 0;
    video_clear_key_ring = 0;
    return wanted;
}

void request_video_stop() { video_playing_flag = 0; }

void reset_video_for_tests()
{
    close_video();
    direct_copy_read = false;
    video_back_surface = VideoSurface{};
    video_primary_surface = VideoSurface{};
}
