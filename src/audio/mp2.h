// MPEG-1 audio Layer I/II decoder (with the lower sampling frequencies of MPEG-2): reads a
// file frame by frame and queues its 16-bit PCM in chunks that a stream copies out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// ---- mp2.cpp: stream side ----

struct Mp2Crc {
    uint16_t reg = 0xFFFF;
};
// Feeds the low `bit_count` bits of `value`, most significant first.
void crc16_update(Mp2Crc& crc, unsigned value, int bit_count);

constexpr int MP2_FRAME_BUFFER_BYTES = 1732;

struct Mp2BitReader {
    // The input: a file, or (tests, fuzzing) bytes in memory.
    std::FILE* file = nullptr;
    const uint8_t* memory = nullptr;
    size_t memory_size = 0;
    size_t memory_pos = 0;
    bool open = false;

    // The current frame, read zero-padded past its end so that a crafted frame reads zeros.
    uint8_t frame[MP2_FRAME_BUFFER_BYTES + 8] = {};
    int frame_length = 0;    // bytes
    int bit_pos = 0;         // bits read so far in the frame
    uint32_t first_sync = 0; // the first frame's header masked with FF F8 0C 00
    bool first_single_channel = false;
};

// Next n bits (1..16) of the frame, most significant first; zeros past the frame's end.
unsigned get_bits(Mp2BitReader& reader, int n);

struct Mp2FrameHeader {
    int layer = 0;
    int protection = 0; // 1: no CRC
    int bitrate_index = 0;
    int padding = 0;
    int mode_extension = 0;
    int version = 1;            // 1 MPEG-1, 0 lower sampling frequencies
    int mode = 0;               // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int sampling_frequency = 0; // index 0..2
    int subbands = 0;
    int intensity_bound = 0;
    uint8_t copyright = 0, original = 0;
    uint8_t first_header_read = 0;
    std::unique_ptr<Mp2Crc> crc; // the stream's CRC object, made at the first protected frame
    uint16_t checksum = 0;
    int frame_size = 0; // bytes after the 4-byte header
};

int mp2_bitrate(int version, int layer, int index); // bits per second, 0 for 0 and 15
int mp2_sampling_rate(int version, int index);      // Hz, 0 for index 3
int mp2_sampling_rate(const Mp2FrameHeader& header);
int mp2_channels(const Mp2FrameHeader& header);

bool read_frame_header(Mp2FrameHeader& header, Mp2BitReader& reader, Mp2Crc** crc_out);

// ---- mp2 subband decoding and synthesis ----

struct Mp2PolyphaseFilter {
    explicit Mp2PolyphaseFilter(int channel, float scale);
    float history[16][64];  // the last 16 V vectors
    int newest = 0;         // slot of the newest vector
    float samples[32] = {}; // subband samples of the current granule
    int channel = 0;
    float scale = 32768.0f;
    float window[512]; // the synthesis window times the scale
};

class Mp2SampleOutput {
public:
    explicit Mp2SampleOutput(int channels) : channels(channels) { reset(); }
    int16_t buffer[2304];
    int16_t* write[2];
    int channels;
    void put(int channel, int16_t value)
    {
        *write[channel] = value;
        write[channel] += channels;
    }
    void reset()
    {
        write[0] = buffer;
        write[1] = buffer + 1;
    }
    int bytes_written() const { return int(write[0] - buffer) / channels * channels * 2; }
};

struct Mp2StreamDecoder;
// Decode the subbands of the current Layer I or II frame into the filters and the output;
// false when the frame gives no samples (allocation 15 in Layer I, a wrong checksum).
bool decode_layer1_frame(Mp2StreamDecoder& decoder);
bool decode_layer2_frame(Mp2StreamDecoder& decoder);

// Turns the filter's 32 subband samples into 32 PCM samples for its channel, then clears them,
// on the fastest path the processor offers.
void polyphase_run_granule(Mp2PolyphaseFilter& filter, Mp2SampleOutput& output);

// The synthesis paths give the same samples; the choice only changes the speed.
enum class Mp2SynthesisPath { portable, avx2 };
bool mp2_synthesis_path_available(Mp2SynthesisPath path);
void polyphase_run_granule(Mp2PolyphaseFilter& filter, Mp2SampleOutput& output, Mp2SynthesisPath path);

// ---- the stream decoder ----

struct Mp2Source {
    Mp2BitReader* reader = nullptr;
    Mp2FrameHeader* header = nullptr;
    int force_mono = 0;
    uint8_t use_custom_scale = 0;
    float scale = 32768.0f;
};

struct Mp2Chunk {
    std::vector<uint8_t> bytes;
    int consumed = 0;
};

struct Mp2StreamDecoder {
    std::deque<Mp2Chunk> chunks;
    std::unique_ptr<Mp2Source> source;
    int layer = 0;
    int mode = 0;
    uint8_t all_read = 0;
    uint8_t group_written = 0;
    Mp2Crc* crc_to_check = nullptr;
    std::unique_ptr<Mp2BitReader> reader;
    std::unique_ptr<Mp2FrameHeader> header;
    int which_channels = 0;
    std::unique_ptr<Mp2PolyphaseFilter> filter0, filter1;
    std::unique_ptr<Mp2SampleOutput> output;
    uint8_t end_of_stream = 0;
};

bool create_mp2_source(Mp2StreamDecoder& decoder, const std::string& file_name);
// The same over bytes in memory (kept alive by the caller while the decoder runs).
bool create_mp2_source_memory(Mp2StreamDecoder& decoder, const uint8_t* data, size_t size);
int open_mp2_stream(Mp2StreamDecoder& decoder);
int read_decoded_chunks(Mp2StreamDecoder& decoder, void* destination, int n);
void close_mp2_stream(Mp2StreamDecoder& decoder);
void decode_mp2_frame(Mp2StreamDecoder& decoder);
void append_audio_chunk(Mp2StreamDecoder& decoder, const void* bytes, int length);
