// The sample game folder: every module that adds a reader of a data file registers a writer
// here, so the folder always holds what the program loads.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

// A 0xRRGGBB colour from three channels, each rounded and held to 0..255.
inline uint32_t rgb(double r, double g, double b)
{
    auto c = [](double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0), 255))); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

struct Output {
    std::string root; // the game folder being written
    // Writes a file below the root (folders made as needed); "/" separates folders.
    void write_file(std::string_view relative, const void* data, size_t size) const;
    void write_text(std::string_view relative, std::string_view text) const;
    void make_folder(std::string_view relative) const;
    std::string path(std::string_view relative) const;
};

using WriterFunction = void (*)(const Output& out);

// Sound helpers (mk_audio.cpp): a 16-bit PCM WAVE file, a sample value from -1..1, and a
// tone with a quick attack and exponential decay whose pitch `sweep` bends.
std::string wave_file(int channels, int rate, const std::vector<int16_t>& samples);
int16_t clip_sample(double v);
std::vector<int16_t> blip(int rate, double seconds, double hz, double sweep, double noise, double level);
// Raw 16-bit PCM as an MPEG audio Layer II file at `kbps`; `what` names it in an error.
std::string mpeg_audio_file(const std::vector<int16_t>& pcm, int rate, int channels, int kbps, const std::string& what);
// A video clip as the video player reads it (mk_audio.cpp): pictures of w x h pixels 0xRRGGBB,
// top row first, `rate` a second, with a tone of `tone_hz` as long as they are (none when 0);
// `what` names the file in errors.
struct VideoFrames {
    int width, height, rate;
    std::vector<std::vector<uint32_t>> frames;
};
std::string encode_video_frames(const VideoFrames& clip, int tone_hz, const std::string& what);
// `count` clips in one run of the encoder (its start costs more than a short clip's encoding):
// clip_at(k) makes clip k; the files come back in the same order.
struct VideoClip {
    VideoFrames frames;
    int tone_hz;
};
std::vector<std::string> encode_video_batch(size_t count, const std::function<VideoClip(size_t)>& clip_at,
                                            const std::string& what);
// The scenes the sample's videos show (mk_video_scenes.cpp): the opening title, the defeat
// (the home world burning out, "GAME OVER") and the victory.
enum class VideoScene { Opening, Defeat, Victory };
VideoFrames video_scene(VideoScene scene);
// The sizes the player's paths fill: a full-width video spans the width from row 40 of 480 to
// the bottom. The opening video is copied 1:1 (the sample's set-up file asks for the direct
// copy), every other one has its rows doubled and holds half the 440 rows; the message screen
// copies its videos 1:1 into its video area.
constexpr int FULL_WIDTH_VIDEO_WIDTH = 640, OPENING_VIDEO_HEIGHT = 440, STORY_VIDEO_HEIGHT = 220;
constexpr int MESSAGE_VIDEO_WIDTH = 332, MESSAGE_VIDEO_HEIGHT = 188;
// A story event (a world in `colour` 0xRRGGBB and the caption under it), full-width; a speaker
// of the message screen (talking or waiting) and the closing picture of a message.
VideoFrames story_video_scene(const std::string& caption, uint32_t colour);
VideoFrames speaker_video_scene(const std::string& name, uint32_t colour, bool talking);
VideoFrames closing_video_scene(uint32_t colour);

// Pictures (mk_pictures.cpp): w x h pixels 0xRRGGBB, top row first, written as a 24-bit BMP
// file; write_generated_bmp takes each pixel from pixel(x, y).
void write_bmp(const Output& out, std::string_view relative, int w, int h, const std::vector<uint32_t>& px);
template <class F>
void write_generated_bmp(const Output& out, std::string_view relative, int w, int h, F pixel)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
    write_bmp(out, relative, w, h, px);
}

// The 5x7 rows of a character of the game's font (one byte a row, bit 4 the left column);
// false, with blank rows, for a character the font lacks.
bool glyph_rows(uint8_t byte, uint8_t rows[7]);

// Writers run in ascending order, then by name; a later writer may read what an earlier wrote.
struct Registrar {
    Registrar(const char* name, int order, WriterFunction fn);
};

} // namespace mkdata

#define MKDATA_CONCAT2(a, b) a##b
#define MKDATA_CONCAT(a, b)  MKDATA_CONCAT2(a, b)
// MKDATA_WRITER("name", order) { ...body using `out`... }
#define MKDATA_WRITER(name, order)                                                                                     \
    static void MKDATA_CONCAT(mkdata_writer_, __LINE__)(const ::mkdata::Output& out);                                  \
    static ::mkdata::Registrar MKDATA_CONCAT(mkdata_registrar_, __LINE__)(name, order,                                 \
                                                                          MKDATA_CONCAT(mkdata_writer_, __LINE__));    \
    static void MKDATA_CONCAT(mkdata_writer_, __LINE__)(const ::mkdata::Output& out)
