// Palette animations ("WexelAni" files): one open at a time, decoded frame by frame into
// the animation's frame pixels.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int ANIM_HEADER_SIZE = 19;
constexpr int ANIM_PALETTE_CHUNK = 772;                                 // "Pal " and 256 colours of R, G, B
constexpr int ANIM_FIRST_FRAME = ANIM_HEADER_SIZE + ANIM_PALETTE_CHUNK; // 791: where a rewind restarts
constexpr int ANIM_DATA_HEAD = 10;
constexpr int ANIM_LZSS_WINDOW = 4096;
constexpr int ANIM_LZSS_START = 4078;
constexpr int ANIM_INPUT_BUFFER = 65500;
constexpr int ANIM_OUTPUT_BUFFER = 65528;
constexpr uint16_t ANIM_FLAG_256_CODES = 1 << 2;
constexpr uint16_t ANIM_FLAG_LZSS = 1 << 5;
constexpr uint16_t ANIM_STORED = 0xFFFF;

#pragma pack(push, 1)
struct AnimHeader {
    char magic[8]; // "WexelAni"
    char version;  // '2'
    uint16_t flags;
    uint16_t frame_count;
    uint16_t width;
    uint16_t height;
    uint16_t unused;
};
#pragma pack(pop)
static_assert(sizeof(AnimHeader) == ANIM_HEADER_SIZE);

// How palette colours become pixel values: 2 bytes per pixel with these channel shifts, or
// 4 bytes as 0x00RRGGBB. Taken from the frame surface, which has the display's format.
struct AnimPixelFormat {
    int bytes = 4;
    int red_shift = 3, red_position = 11;
    int green_shift = 2, green_position = 5;
    int blue_shift = 3, blue_position = 0;
};

// Image slot 32 holds the frame surface while an animation is open.
constexpr int ANIM_FRAME_SLOT = 32;
// The level of a texture set that `play_anim_frame` loads.
constexpr int ANIM_TEXTURE_LEVEL = 8;

struct AnimPlayer {
    bool open = false;
    std::string name;
    bool whole_file = false;
    bool loop = false;
    float fps = 0;
    int palette_flag = 0;

    std::FILE* file = nullptr; // streamed mode during the first pass
    bool file_open = false;
    std::vector<uint8_t> buffer; // the file's bytes at their file offsets
    int bytes_read = 0;
    int position = 0;

    int frame_count = 0, width = 0, height = 0;
    int run_set = 128;
    bool lzss = false;
    bool broken = false; // a damaged chunk was met: nothing further plays

    int current_frame = 0;
    uint32_t last_frame_time = 0;
    float elapsed = 0;

    AnimPixelFormat format;
    uint32_t pixel_table[256] = {};
    // The frame pixels: the pixel memory of image slot 32, rows `frame_pitch` bytes apart.
    uint8_t* frame_pixels = nullptr;
    int frame_pitch = 0;

    uint8_t window[ANIM_LZSS_WINDOW] = {};
    std::vector<uint8_t> output; // ANIM_OUTPUT_BUFFER bytes
};

extern AnimPlayer anim_player;

struct TextureSet;
namespace platform {
struct Surface;
}

// Opens an animation file; when it cannot be opened, or its header gives no size a frame surface
// holds, the player stays closed.
void open_anim(const char* name, int loop, int whole_file, float fps, int palette_flag);
// Advances by the clock and draws the current picture at virtual (x, y).
void update_anim(int x, int y);
// Advances by the clock and loads each new frame into level 8 of the set.
void play_anim_frame(TextureSet* set);
void close_anim();
std::string anim_file_name();

// Opens an animation held in memory (whole-file mode); false with a message when its header
// gives nothing this player can play.
bool open_anim_from_memory(const std::string& name, std::vector<uint8_t> bytes, int loop, float fps);
void read_next_anim_frame();
// Decodes the chunk(s) at the position into the frame pixels; false when nothing was decoded.
bool decode_anim_frame();
void convert_anim_palette(const uint8_t* palette, int flag);
void upload_anim_frame_texture(platform::Surface* frame, TextureSet* set, int width, int height);
// Why a header cannot be played (too short for one, or a size no frame surface holds), or
// nullptr when it can. A wrong magic or version is only told when the file opens.
const char* check_anim_header(const uint8_t* bytes, size_t size);

// The run-coded pixels of one frame: decodes `stream` into a width x height picture whose
// rows are `pitch` bytes apart, `pixel_bytes` (2 or 4) a pixel, through `table`. Codes that
// would pass the frame end it.
void decode_anim_runs(const uint8_t* stream, size_t length, int run_set, const uint32_t* table, uint8_t* pixels,
                      int pixel_bytes, int width, int height, int pitch);
// Unpacks LZSS data; returns the number of bytes written (at most `out_size`).
size_t unpack_anim_lzss(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size,
                        uint8_t (&window)[ANIM_LZSS_WINDOW]);
