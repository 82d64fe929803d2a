// Small MPEG audio files built in the tests, and the reference decoders' output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes `seconds` of a test signal (tones and noise) as raw 16-bit PCM, made by ffmpeg.
bool make_test_signal(const std::string& dir, const std::string& name, int rate, int channels, double seconds);
// Decodes a whole file with our decoder.
bool decode_file(const std::string& path, std::vector<int16_t>& pcm, int& rate, int& channels);
std::vector<int16_t> reference_decode_mpg123(const std::string& dir, const std::string& name);
std::vector<int16_t> reference_decode_ffmpeg(const std::string& dir, const std::string& name, int channels);
// Byte offsets of the frames of a file that starts with a frame.
std::vector<size_t> frame_offsets(const std::string& bytes);

// A Layer I frame with random valid allocations, scale factors and samples.
void append_layer1_frame(std::vector<uint8_t>& out, int mode, int mode_extension, bool crc, int frequency,
                         uint32_t& seed);

struct BitWriter {
    std::vector<uint8_t> bytes;
    int bits = 0;
    void put(uint32_t value, int n);
};

// An MPEG-1 Layer II frame at 44.1 kHz, 192 kbit/s (or `bitrate_index`), all subbands
// silent unless `level` gives subband 0 a constant code with scale factor index `sf`.
std::vector<uint8_t> layer2_frame(bool mono, int bitrate_index = 10, int level = 0, int sf = 0);
// A mono Layer III frame header with a zero body (the decoder skips such frames).
std::vector<uint8_t> layer3_frame();
