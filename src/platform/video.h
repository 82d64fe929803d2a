// The video library stand-in: opens a video file through FFmpeg (its Bink decoder, or any
// format libavformat reads), steps through its frames, copies the current frame into a
// locked pixel buffer in the display's format, paces frames on the program clock, and
// plays the video's sound through the software mixer.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

class SoundDevice;
struct Video;

// Pixel formats of the copy, as the caller's surface has them.
// clang-format off
enum VideoCopyFormat : int {
    VIDEO_COPY_NONE = 0,
    VIDEO_COPY_24 = 1,  // B, G, R bytes
    VIDEO_COPY_32 = 2,  // 0x00RRGGBB words
    VIDEO_COPY_555 = 3, // 16-bit, 5-bit green
    VIDEO_COPY_565 = 4, // 16-bit, 6-bit green
};
// clang-format on

// Opens a regular file; nullptr with a reason in `error` when it is missing, not a regular
// file, or holds no video that can be decoded. `sound` may be nullptr: no sound is played.
Video* video_open(const std::string& path, SoundDevice* sound, std::string& error);
void video_close(Video* video);

int video_width(const Video* video);
int video_height(const Video* video);
int video_frame_count(const Video* video);
bool video_has_sound(const Video* video);

// Decodes the current frame (the first after opening); its sound goes to the mixer.
void video_do_frame(Video* video);
// Moves to the next frame; after the last one the video starts again at its first.
void video_next_frame(Video* video);
// Copies the decoded frame into `dest` (rows `pitch` bytes apart, `dest_height` rows) with
// its top left corner at (x, y), clipped to the buffer.
void video_copy_to_buffer(Video* video, void* dest, int pitch, int dest_width, int dest_height, int x, int y,
                          VideoCopyFormat format);
// True while it is too early for the next frame on the program clock.
bool video_wait(Video* video);
// 0 (silent) to 32768 (full).
void video_set_volume(Video* video, int volume);

} // namespace platform
