// Video playback through the video library stand-in.
#include "audio/mpeg.h"

#include "audio/sound.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "platform/display.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/sound.h"
#include "platform/video.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "base/routines.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

// Owned by this file. It can stay open after playback has ended, until `close_video` or the next
// start.
platform::Video* video_handle = nullptr;
uint8_t video_playing_flag = 0;
// Counts from 1; once it passes the frame count, the last frame has been shown.
int video_next_frame = 1;
uint8_t video_boxed = 0;
uint8_t video_option_b = 0;
uint8_t video_direct_copy = 0;
int video_x = 0, video_y = 0;
int video_screen_height = 0;
int video_display_width = 0, video_display_height = 0, video_display_bpp = 0;
int video_copy_flags = 0;
platform::Surface* video_surface = nullptr;

namespace {

// The low byte of `video_copy_flags` is the pixel format; the bits above it are flags and must be
// masked off before the copy.
constexpr int COPY_FORMAT_MASK = 0xFF;
constexpr int COPY_BOXED_PLAIN = 0x4000000; // passed as the library expects; no effect here
uint8_t video_clear_key_ring = 0;
// Keeps `video_flag` from being read again after the first start.
bool direct_copy_read = false;

bool is_regular_file(const std::string& path)
{
    // Also requires a regular file, so a directory of that name does not count as a video.
    struct stat st {};
    return stat(platform::resolve_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The copy format from the display's channel masks, so 5-5-5 and 5-6-5 both come out right.
int copy_format_for(const platform::PixelFormat& f)
{
    // Both 16-bit layouts have the same depth and are told apart by the green mask. An unknown
    // layout gives VIDEO_COPY_NONE.
    if (f.bits == 32) return platform::VIDEO_COPY_32;
    if (f.bits == 16 && f.g_mask == platform::FORMAT_565.g_mask) return platform::VIDEO_COPY_565;
    if (f.bits == 16 && f.g_mask == platform::FORMAT_555.g_mask) return platform::VIDEO_COPY_555;
    return platform::VIDEO_COPY_NONE;
}

// The frame goes only through a locked surface; a failed lock drops this frame's copy.
void copy_frame_into(platform::Surface* s, int x, int y)
{
    platform::SurfaceLock lock;
    const int32_t result = platform::surface_lock(s, &lock);
    if (result != platform::DD_OK) {
        sys_log("Video frame skipped: %s", dd_error_name(result).c_str());
        return;
    }
    platform::video_copy_to_buffer(video_handle, lock.bits, lock.pitch, s->width, s->height, x, y,
                                   platform::VideoCopyFormat(video_copy_flags & COPY_FORMAT_MASK));
    platform::surface_unlock(s);
}

void release_video_surface()
{
    platform::surface_release(video_surface);
    video_surface = nullptr;
}

} // namespace

// Returns false just when the file is not found. A missing display, an unplayable file or a failed
// surface returns true without setting `video_playing_flag`, so true does not mean that a video
// runs.
bool start_video(const char* name, int mode, int x, int y, bool option_a, bool option_b)
{
    if (!direct_copy_read) {
        direct_copy_read = true;
        video_direct_copy = video_flag;
    }
    // Closing first keeps the old handle and its surface from being lost when the new ones are
    // stored.
    if (video_handle) close_video();
    video_boxed = mode == 0;
    video_option_b = option_b;
    if (!std::strstr(name, "copyright")) video_direct_copy = 0;
    std::string path = std::string("anim/") + name;
    if (!is_regular_file(path)) {
        bool found = false;
        // The plain path is preferred; then the CD roots are tried in order until the list returns
        // null.
        for (int i = 0; const char* root = list_cdrom_drives(i); ++i)
            if (is_regular_file(std::string(root) + path)) {
                path = std::string(root) + path;
                found = true;
                break;
            }
        if (!found) return false;
    }
    if (!primary_surface || !back_buffer) {
        // Headless: there is nowhere to draw, so the video is not started.
        sys_log("Video skipped, no display: %s", path.c_str());
        return true;
    }
    (void)option_a;
    std::string error;
    video_handle = platform::video_open(path, music_enabled ? SoundEngine.directsound.get() : nullptr, error);
    if (!video_handle) {
        // The file is there but cannot be played: skip it and go on with the game.
        sys_log("Video error: %s: %s", path.c_str(), error.c_str());
        return true;
    }
    video_display_width = display_width;
    video_display_height = display_height;
    video_display_bpp = display_bpp;
    // Full-width playback ignores the caller's position and starts at row 40 of a 480-row picture.
    // Music stops just for a video with its own sound.
    if (!video_boxed) {
        x = 0;
        y = 40;
        if (platform::video_has_sound(video_handle)) stop_music_for_video();
    }
    const int vw = platform::video_width(video_handle), vh = platform::video_height(video_handle);
    // The off-screen surface is the source for scaled drawing. It takes the back buffer's format
    // so that the copy format chosen below suits it too.
    if (video_display_width > 640 || !video_direct_copy || (option_b && !video_boxed)) {
        video_surface = platform::surface_create(vw, vh, back_buffer->format);
        if (!video_surface) {
            // A picture size the display cannot hold comes from the file: skip the video.
            sys_log("Video error: %s: no surface for %dx%d", path.c_str(), vw, vh);
            return true;
        }
    }
    video_copy_flags = copy_format_for(back_buffer->format);
    if (video_boxed && !option_b) video_copy_flags |= COPY_BOXED_PLAIN;
    const int W = video_display_width, H = video_display_height;
    // Positions are given for a 640 x 480 screen and scaled to the real one. At 1024 x 768, x =
    // 100 becomes 1023 x 100 / 639 = 160 and y = 40 becomes 64. Without direct copy the height is
    // doubled, so 200 rows become 400 and then 640.
    int h = video_direct_copy ? vh : vh * 2;
    video_screen_height = (H - 1) * h / 479;
    video_x = (W - 1) * x / 639;
    video_y = (H - 1) * y / 479;
    if (!video_boxed) {
        // The frame does not cover the whole screen, so the old picture around it is cleared
        // first.
        const int32_t result = platform::surface_fill(primary_surface, nullptr, 0);
        if (result != platform::DD_OK) {
            sys_log("Video not started: %s", dd_error_name(result).c_str());
            restore_screen_surfaces();
            return true;
        }
    }
    // Set last, because `play_video` does nothing without it; a start that gave up earlier stays
    // inert.
    video_playing_flag = 1;
    video_next_frame = 1;
    return true;
}

// With `pump` it blocks until the video ends or is stopped; without it, one call handles one frame
// and the caller keeps calling.
void play_video(bool pump, bool keep_open, bool hold_last)
{
    if (!video_playing_flag || !video_handle) return;
    do {
        platform::Surface* target = video_boxed ? back_buffer : primary_surface;
        if (!target) {
            sys_log("Video stopped: the display is gone");
            video_playing_flag = 0;
            return;
        }
        const int frames = platform::video_frame_count(video_handle);
        // Past the last frame nothing more is decoded and the picture is simply drawn again.
        if (frames >= video_next_frame) {
            platform::video_set_volume(video_handle, video_volume);
            platform::video_do_frame(video_handle);
        }
        const int W = video_display_width, H = video_display_height;
        // At 640 pixels wide no scaling is needed and the frame goes straight to the target.
        // Otherwise it passes through the off-screen surface and is stretched.
        if (W == 640 && (video_direct_copy || video_boxed)) {
            copy_frame_into(target, video_x, video_y);
        } else if (video_surface) {
            copy_frame_into(video_surface, 0, 0);
            const int vw = video_surface->width, vh = video_surface->height;
            const platform::Rect whole{0, 0, vw, vh};
            const platform::Rect to = video_boxed ? platform::Rect{video_x, video_y, video_x + (W - 1) * vw / 639,
                                                                   video_y + (H - 1) * vh / 479}
                                                  : platform::Rect{0, video_y, W, video_y + video_screen_height};
            platform::surface_blt_scaled(target, to, video_surface, whole, false);
        }
        // The primary surface is what the screen shows; a boxed frame shows at the screen's flip.
        if (!video_boxed) present_primary_surface();
        // `frames` was read before drawing, so this advances once per shown frame. In a video of
        // 100 frames, showing the last makes the counter 101. Then `keep_open` decides whether the
        // video still counts as playing, and `hold_last` whether it stays there or goes back to
        // frame 1.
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
        // A silent video leaves the music running, and this loop may block the caller's own
        // polling.
        if (!platform::video_has_sound(video_handle)) poll_sound(1);
        if (pump) {
            // Quitting during a blocking video ends the process here, so the logs are closed
            // first.
            if (!run_pump_messages() || quit_requested) {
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
    // The pointer is nulled after closing, so a later start does not close the same video twice.
    video_playing_flag = 0;
    if (video_handle) platform::video_close(video_handle);
    video_handle = nullptr;
    release_video_surface();
}

bool video_playing() { return video_playing_flag != 0; }

bool video_wants_key_ring_cleared()
{
    bool wanted = video_clear_key_ring != 0;
    video_clear_key_ring = 0;
    return wanted;
}

// The handle stays open: the loop in `play_video` tests the flag at its end and may still be using
// it.
void request_video_stop() { video_playing_flag = 0; }

void reset_video_for_tests()
{
    close_video();
    // Lets the next start read `video_flag` again.
    direct_copy_read = false;
}
