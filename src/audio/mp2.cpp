// MPEG audio decoder: frame synchronisation, headers, CRC, the frame loop and the chunk queue.
#include "audio/mp2.h"

#include "platform/fs.h"
#include "base/routines.h"

#include <algorithm>
#include <cstring>

// ---- tables ----

int mp2_bitrate(int version, int layer, int index)
{
    // clang-format off
    static const int kbps[5][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // MPEG-1 Layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // MPEG-1 Layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // MPEG-1 Layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},    // low rates, Layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},         // low rates, II/III
    };
    // clang-format on
    if (layer < 1 || layer > 3 || index < 0 || index > 15) return 0;
    // MPEG-1 picks its row by layer; at the low rates Layers II and III share the last one.
    // Version 0, Layer II, index 8 reads row 4, 64 kbit/s, and returns 64000.
    int row = version == 1 ? layer - 1 : (layer == 1 ? 3 : 4);
    return kbps[row][index] * 1000;
}

int mp2_sampling_rate(int version, int index)
{
    static const int hz[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
    if (index < 0 || index > 2) return 0;
    return hz[version == 1 ? 1 : 0][index];
}

int mp2_sampling_rate(const Mp2FrameHeader& header)
{
    return mp2_sampling_rate(header.version, header.sampling_frequency);
}

int mp2_channels(const Mp2FrameHeader& header) { return header.mode == 3 ? 1 : 2; }

// ---- CRC ----

void crc16_update(Mp2Crc& crc, unsigned value, int bit_count)
{
    // Shifts the register left one bit per input bit and applies the polynomial when the bit
    // shifted out differs from the incoming one. The register carries over between calls, so a
    // checksum can be built up field by field.
    for (int i = bit_count - 1; i >= 0; --i) {
        unsigned bit = (value >> i) & 1;
        unsigned top = (crc.reg >> 15) & 1;
        crc.reg = uint16_t(crc.reg << 1);
        if (top != bit) crc.reg ^= 0x8005;
    }
}

// ---- input ----

static bool input_open_file(Mp2BitReader& r, const std::string& name)
{
    r.file = std::fopen(platform::resolve_path(name).c_str(), "rb");
    r.open = r.file != nullptr;
    return r.open;
}

// Returns the number of bytes delivered, which falls short of n at the end of the input and is 0
// on a reader that is not open. Callers detect the end by comparing the count.
static size_t input_read(Mp2BitReader& r, void* dst, size_t n)
{
    if (!r.open) return 0;
    if (r.file) return std::fread(dst, 1, n, r.file);
    size_t left = r.memory_size - r.memory_pos;
    if (n > left) n = left;
    std::memcpy(dst, r.memory + r.memory_pos, n);
    r.memory_pos += n;
    return n;
}

static bool input_seek_back(Mp2BitReader& r, long n)
{
    if (!r.open) return false;
    if (r.file) return std::fseek(r.file, -n, SEEK_CUR) == 0;
    if (r.memory_pos < size_t(n)) return false;
    r.memory_pos -= size_t(n);
    return true;
}

static void input_close(Mp2BitReader& r)
{
    if (r.file) std::fclose(r.file);
    r.file = nullptr;
    r.open = false;
}

// ---- bits ----

unsigned get_bits(Mp2BitReader& r, int n)
{
    int pos = r.bit_pos;
    int left = r.frame_length * 8 - pos;
    if (left <= 0) return 0;
    // Loads four bytes from the one holding the next bit. Dropping up to 7 used bits leaves at
    // least 25, enough for the 16-bit maximum. At position 12 with n = 4, loading starts at byte
    // 1, shifts left by 4 and keeps the top 4 bits. n must be at least 1, since a shift by 32 is
    // undefined.
    const uint8_t* p = r.frame + (pos >> 3);
    uint32_t w = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    w <<= (pos & 7);
    r.bit_pos = pos + n;
    unsigned v = w >> (32 - n);
    // A field that runs over the end of the frame reads zeros there.
    if (n > left) v &= ~((1u << (n - left)) - 1);
    return v;
}

// ---- headers ----

// A header whose fields cannot describe a frame we can read is no sync at all: reserved
// layer, free-format or forbidden bit rate, reserved sampling frequency.
static bool header_fields_valid(const uint8_t* b)
{
    int layer_bits = (b[1] >> 1) & 3;
    int bitrate_index = b[2] >> 4;
    int frequency_index = (b[2] >> 2) & 3;
    return layer_bits != 0 && bitrate_index != 0 && bitrate_index != 15 && frequency_index != 3;
}

// Slides over the input one byte at a time until four bytes look like a header, and leaves the
// input just after them. This also skips leading bytes that are not audio.
static bool find_frame_sync(Mp2FrameHeader& h, Mp2BitReader& r, uint32_t& word)
{
    uint8_t b[4];
    for (;;) {
        if (input_read(r, b, 4) < 4) return false;
        bool accept;
        if (!h.first_header_read) {
            accept = b[0] == 0xFF && (b[1] & 0xF0) == 0xF0;
        } else {
            // The mask keeps the 12 sync bits, the version bit and the two sampling frequency
            // bits. With the single-channel test, later frames must agree with the first on these,
            // while layer, bit rate and padding may vary.
            uint32_t masked = ((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8)) & 0xFFF80C00u;
            bool single = (b[3] >> 6) == 3;
            accept = masked == r.first_sync && single == r.first_single_channel;
        }
        if (accept && header_fields_valid(b)) {
            word = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
            return true;
        }
        // Four bytes were read, so going back three moves the next try forward by one byte.
        if (!input_seek_back(r, 3)) return false;
    }
}

static bool read_frame_data(Mp2BitReader& r, int size)
{
    // The largest size the header arithmetic gives is Layer II at 384 kbit/s and 32 kHz with
    // padding: 1728 + 1 - 4 = 1725 bytes, which fits the buffer.
    if (size <= 0 || size > MP2_FRAME_BUFFER_BYTES) return false;
    size_t got = input_read(r, r.frame, size_t(size));
    if (got < size_t(size)) {
        game_log("read framedata");
        return false;
    }
    // get_bits loads four bytes at once and may reach past the last frame byte; the zeros replace
    // what a longer earlier frame left there.
    std::memset(r.frame + size, 0, 8);
    r.frame_length = size;
    r.bit_pos = 0;
    return true;
}

bool read_frame_header(Mp2FrameHeader& h, Mp2BitReader& r, Mp2Crc** crc_out)
{
    uint32_t word;
    if (!find_frame_sync(h, r, word)) return false;
    // Version and sampling frequency are stored once, from the first header. find_frame_sync then
    // compares later headers with first_sync, so the stored values stay valid for the whole
    // stream.
    if (!h.first_header_read) {
        h.version = (word >> 19) & 1;
        h.sampling_frequency = (word >> 10) & 3;
        if (h.sampling_frequency == 3) return false;
        r.first_sync = word & 0xFFF80C00u;
        r.first_single_channel = ((word >> 6) & 3) == 3;
        h.first_header_read = 1;
    }
    // The layer field counts downwards: 3 is Layer I, 2 is Layer II and 1 is Layer III.
    h.layer = 4 - int((word >> 17) & 3);
    h.protection = (word >> 16) & 1;
    h.bitrate_index = (word >> 12) & 15;
    h.padding = (word >> 9) & 1;
    h.mode = (word >> 6) & 3;
    h.mode_extension = (word >> 4) & 3;
    h.copyright = (word >> 3) & 1;
    h.original = (word >> 2) & 1;
    // In joint stereo, extensions 0 to 3 give bounds 4, 8, 12 and 16; other modes store 0.
    h.intensity_bound = h.mode == 1 ? 4 * (h.mode_extension + 1) : 0;

    if (h.layer == 1) {
        h.subbands = 32;
    } else if (h.version == 0) {
        h.subbands = 30; // the lower sampling frequencies have one allocation table
    } else {
        int index = h.bitrate_index;
        // Turns the total bit rate index into the one for a single channel. Stereo index 8, 128
        // kbit/s, becomes 4, which is 64 kbit/s; index 4 maps to 1, 32 kbit/s.
        if (h.mode != 3) index = index == 4 ? 1 : index - 4;
        if (index == 1 || index == 2)
            h.subbands = h.sampling_frequency == 2 ? 12 : 8;
        else if (h.sampling_frequency == 1 || (index >= 3 && index <= 5))
            h.subbands = 27;
        else
            h.subbands = 30;
    }
    // Low rates may have just 8 or 12 subbands, so a bound of 16 would otherwise run past the last
    // coded one.
    if (h.intensity_bound > h.subbands) h.intensity_bound = h.subbands;

    int rate = mp2_bitrate(h.version, h.layer, h.bitrate_index);
    int hz = mp2_sampling_rate(h.version, h.sampling_frequency);
    if (h.layer == 1) {
        h.frame_size = (12 * rate / hz + h.padding) * 4;
    } else {
        // The division rounds down: 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with padding.
        // The rate cannot be 0 here because the sync search rejects indexes 0 and 15.
        int n = 144 * rate / hz;
        // A Layer II frame holds 1152 samples at any rate; only Layer III of the lower
        // frequencies has half-size frames.
        if (h.version == 0 && h.layer == 3) n /= 2;
        h.frame_size = n + h.padding;
    }
    h.frame_size -= 4;
    if (!read_frame_data(r, h.frame_size)) return false;

    if (h.protection) {
        *crc_out = nullptr;
        return true;
    }
    // The checksum is the first 16 bits after the header, so reading it also moves the bit
    // position to the start of the frame's own fields.
    h.checksum = uint16_t(get_bits(r, 16));
    if (!h.crc) h.crc = std::make_unique<Mp2Crc>();
    h.crc->reg = 0xFFFF;
    // The checksum covers the last two header bytes but not the sync bytes. The register is left
    // part-way, for the fields that follow to be added. The caller gets a plain pointer; the
    // header keeps ownership.
    crc16_update(*h.crc, word & 0xFFFF, 16);
    *crc_out = h.crc.get();
    return true;
}

// ---- the stream decoder ----

static bool start_source(Mp2StreamDecoder& d)
{
    d.source = std::make_unique<Mp2Source>();
    d.header = std::make_unique<Mp2FrameHeader>();
    d.source->reader = d.reader.get();
    d.source->header = d.header.get();
    d.end_of_stream = 0;
    Mp2Crc* discarded = nullptr;
    // Loads the first frame already, which is why read_decoded_chunks decodes before it reads
    // another header.
    return read_frame_header(*d.header, *d.reader, &discarded);
}

bool create_mp2_source(Mp2StreamDecoder& d, const std::string& file_name)
{
    if (file_name.empty()) return false;
    d.reader = std::make_unique<Mp2BitReader>();
    // After a failed open the reader stays closed, so start_source gets no bytes and the function
    // returns false.
    if (!input_open_file(*d.reader, file_name)) std::fprintf(stderr, "Error opening file: %s\n", file_name.c_str());
    return start_source(d);
}

bool create_mp2_source_memory(Mp2StreamDecoder& d, const uint8_t* data, size_t size)
{
    d.reader = std::make_unique<Mp2BitReader>();
    d.reader->memory = data;
    d.reader->memory_size = size;
    d.reader->open = true;
    return start_source(d);
}

// Needs a create call that succeeded, since header and source are dereferenced unchecked. The
// second filter exists only for two-channel output.
int open_mp2_stream(Mp2StreamDecoder& d)
{
    const Mp2FrameHeader& h = *d.header;
    d.which_channels = d.source->force_mono;
    d.layer = h.layer;
    d.mode = h.mode;
    d.end_of_stream = d.all_read = d.group_written = 0;
    d.crc_to_check = nullptr;
    bool single = h.mode == 3;
    if (single) d.which_channels = 1;
    float scale = d.source->use_custom_scale ? d.source->scale : 32768.0f;
    d.filter0 = std::make_unique<Mp2PolyphaseFilter>(0, scale);
    if (!single && d.which_channels == 0) d.filter1 = std::make_unique<Mp2PolyphaseFilter>(1, scale);
    d.output = std::make_unique<Mp2SampleOutput>(single || d.source->force_mono ? 1 : 2);
    return 0;
}

void append_audio_chunk(Mp2StreamDecoder& d, const void* bytes, int length)
{
    OT2_ASSERT(length >= 0);
    Mp2Chunk chunk;
    chunk.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    d.chunks.push_back(std::move(chunk));
}

// Decodes the frame already loaded and queues its PCM as one chunk. Layer III frames pass the sync
// search but add nothing here.
void decode_mp2_frame(Mp2StreamDecoder& d)
{
    const Mp2FrameHeader& h = *d.header;
    d.layer = h.layer;
    d.mode = h.mode;
    if (!d.output || h.layer == 3) return;
    // A stream that changes between one and two channels has no place in this output.
    if ((h.mode == 3) != (d.output->channels == 1)) return;
    d.output->reset();
    bool produced = h.layer == 1 ? decode_layer1_frame(d) : decode_layer2_frame(d);
    if (!produced) {
        // Drops samples written before the decoder gave up, so a partial frame is not queued.
        d.output->reset();
        return;
    }
    append_audio_chunk(d, d.output->buffer, d.output->bytes_written());
    d.output->reset();
}

// Copies queued PCM first and decodes more only when the queue runs dry, up to three frames at a
// time. A chunk larger than the space left stays at the front, with consumed marking where the
// next call resumes.
int read_decoded_chunks(Mp2StreamDecoder& d, void* destination, int n)
{
    auto* dst = static_cast<uint8_t*>(destination);
    int copied = 0;
    for (;;) {
        while (!d.chunks.empty() && copied < n) {
            Mp2Chunk& c = d.chunks.front();
            int amount = std::min(n - copied, int(c.bytes.size()) - c.consumed);
            OT2_ASSERT(amount >= 0);
            std::memcpy(dst + copied, c.bytes.data() + c.consumed, size_t(amount));
            copied += amount;
            c.consumed += amount;
            if (c.consumed >= int(c.bytes.size())) d.chunks.pop_front();
        }
        if (copied >= n || d.end_of_stream || !d.header) break;
        for (int i = 0; i < 3; ++i) {
            decode_mp2_frame(d);
            // Reading the next header overwrites the frame buffer, so it must come after decoding.
            // At the end of the input, chunks queued in this round are still copied on the next
            // pass.
            if (!read_frame_header(*d.header, *d.reader, &d.crc_to_check)) {
                d.end_of_stream = 1;
                break;
            }
        }
        // Three frames without output end the call, so a short count does not by itself mean the
        // stream has ended.
        if (d.chunks.empty()) break;
    }
    return copied;
}

void close_mp2_stream(Mp2StreamDecoder& d)
{
    d.output.reset();
    d.filter0.reset();
    d.filter1.reset();
    // The file handle is a raw pointer and must be closed before the reader is freed. Queued
    // chunks are kept and can still be read.
    if (d.reader) input_close(*d.reader);
    d.reader.reset();
    d.header.reset();
    d.source.reset();
    // This pointed into the CRC object owned by the header just freed.
    d.crc_to_check = nullptr;
}
