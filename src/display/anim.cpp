// "WexelAni" palette animations: header, palette chunks, run-coded frames, optional LZSS.
// The file is untrusted: every chunk, run and window access is bounded, and a damaged file
// stops playing instead of drawing garbage.
#include "display/anim.h"

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "base/routines.h"

#include <algorithm>
#include <cstring>

// The one player that opening, decoding and closing share, so opening an animation ends the one
// before. Its buffer holds file bytes at their file offsets, position marks the chunk to decode
// next, and bytes_read bounds what may be looked at.
AnimPlayer anim_player;

namespace {

constexpr int MAX_ANIM_PIXELS = 4096 * 4096;

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Compares against bytes_read and not the buffer size: while streaming, the buffer is as long as
// the file but holds zeros where nothing has been read yet.
bool tag_at(const AnimPlayer& a, int pos, const char* tag)
{
    return pos >= 0 && pos + 4 <= a.bytes_read && std::memcmp(a.buffer.data() + pos, tag, 4) == 0;
}

// Only the first fault of a pass is logged. The flag makes decode_anim_frame return at once until
// rewind_anim clears it, while the callers go on counting frames.
void mark_broken(AnimPlayer& a, const char* why)
{
    if (!a.broken) log_print(5, "Animation %s: %s at offset %d; playback stops", a.name.c_str(), why, a.position);
    a.broken = true;
}

// Reads file bytes [from, from + count) into the buffer, within the buffer's size.
void read_file_range(AnimPlayer& a, int from, int count)
{
    // Bytes land at their own file offset, so chunk positions serve for file and buffer alike. A
    // failed or short read raises no error here; callers notice because bytes_read falls short of
    // the chunk they need.
    if (!a.file || from < 0 || count <= 0 || from >= static_cast<int>(a.buffer.size())) return;
    count = std::min(count, static_cast<int>(a.buffer.size()) - from);
    if (std::fseek(a.file, from, SEEK_SET) != 0) return;
    size_t got = std::fread(a.buffer.data() + from, 1, static_cast<size_t>(count), a.file);
    a.bytes_read = std::max(a.bytes_read, from + static_cast<int>(got));
}

void close_file(AnimPlayer& a)
{
    if (a.file) std::fclose(a.file);
    a.file = nullptr;
    a.file_open = false;
}

void rewind_anim(AnimPlayer& a)
{
    // Clearing the broken flag lets a looping animation try again: a damaged chunk silences only
    // the rest of its pass.
    a.current_frame = 0;
    a.position = ANIM_FIRST_FRAME;
    a.broken = false;
    // Every later pass plays from the buffer: what the first pass read stays valid.
    close_file(a);
}

bool frame_due(AnimPlayer& a, uint32_t& now)
{
    // The tick count starts well above 0, so the first frame of a fresh animation is due at once.
    now = platform::tick_count();
    // Unsigned subtraction stays right when the tick count wraps. At 25 frames a second a frame
    // falls due after 0.04 s; an fps of 0 or less is never due. Callers store last_frame_time
    // themselves.
    a.elapsed = static_cast<float>(now - a.last_frame_time) / 1000.0f;
    return a.fps > 0 && a.elapsed >= 1.0f / a.fps;
}

// Takes the frame surface from image slot 32; false when there is none.
bool take_frame_surface(AnimPlayer& a)
{
    unload_image(ANIM_FRAME_SLOT);
    create_blank_image(ANIM_FRAME_SLOT, a.width, a.height);
    auto* pixels = static_cast<uint8_t*>(lock_image(ANIM_FRAME_SLOT));
    platform::Surface* surface = get_image_surface(ANIM_FRAME_SLOT);
    if (!pixels || !surface) return false;
    a.frame_pixels = pixels;
    a.frame_pitch = surface->pitch;
    // The pixel size and 16-bit layout follow the surface, which has the display's format: a
    // byte count taken elsewhere could write past its rows.
    a.format = AnimPixelFormat{};
    a.format.bytes = surface->format.bits == 16 ? 2 : 4;
    if (a.format.bytes == 2) {
        ChannelLayout layout;
        compute_channel_layout(surface->format, layout);
        a.format.red_shift = layout.red.scale_shift, a.format.red_position = layout.red.position;
        a.format.green_shift = layout.green.scale_shift, a.format.green_position = layout.green.position;
        a.format.blue_shift = layout.blue.scale_shift, a.format.blue_position = layout.blue.position;
    }
    return true;
}

// Takes over a buffer whose first bytes hold at least the header; false (player closed)
// when it is not an animation this player can play.
bool start_anim(AnimPlayer& a)
{
    const uint8_t* head = a.buffer.data();
    const size_t head_size = static_cast<size_t>(a.bytes_read);
    // A wrong magic or version is told, and what the file holds is played all the same.
    if (head_size >= ANIM_HEADER_SIZE && std::memcmp(head, "WexelAni", 8) != 0)
        platform::message_box("Orvandel2", "ERROR: Unknow anim format (file may be corrupted)!",
                              platform::BoxButtons::Ok);
    if (head_size >= ANIM_HEADER_SIZE && head[8] != '2')
        platform::message_box("Orvandel2", "ERROR: Bad version of animation!", platform::BoxButtons::Ok);
    const char* why = check_anim_header(head, head_size);
    if (why) {
        platform::message_box("Orvandel2", why, platform::BoxButtons::Ok);
        // Logged before close_anim, which clears the name.
        log_print(5, "Animation %s not played: %s", a.name.c_str(), why);
        close_anim();
        return false;
    }
    AnimHeader h;
    std::memcpy(&h, a.buffer.data(), sizeof h);
    a.frame_count = h.frame_count;
    a.width = h.width;
    a.height = h.height;
    // Selects how codes below 0x80 are read: as single pixels with 128, as literal counts with
    // 256.
    a.run_set = (h.flags & ANIM_FLAG_256_CODES) ? 256 : 128;
    a.lzss = (h.flags & ANIM_FLAG_LZSS) != 0;
    a.current_frame = 0;
    a.position = ANIM_HEADER_SIZE;
    a.last_frame_time = 0;
    a.broken = false;
    // The surface comes before the palette, because convert_anim_palette needs the format taken
    // from it.
    if (!take_frame_surface(a)) {
        log_print(5, "Animation %s not played: no %dx%d frame surface", a.name.c_str(), a.width, a.height);
        close_anim();
        return false;
    }
    std::fill(std::begin(a.pixel_table), std::end(a.pixel_table), 0u);
    // The opening palette is optional. With it the position moves from 19 to 791; without it the
    // first data chunk is looked for at 19.
    if (tag_at(a, a.position, "Pal ") && a.position + ANIM_PALETTE_CHUNK <= a.bytes_read) {
        convert_anim_palette(a.buffer.data() + a.position + 4, a.palette_flag);
        a.position += ANIM_PALETTE_CHUNK;
    }
    a.output.assign(ANIM_OUTPUT_BUFFER, 0);
    a.open = true;
    return true;
}

// Whether slot 32 still holds the surface the frames are decoded into. A screen that
// unloads its slots, or the shut-down, may free it while an animation is open.
bool frame_surface_in_place(AnimPlayer& a)
{
    platform::Surface* s = get_image_surface(ANIM_FRAME_SLOT);
    if (!image_slots[ANIM_FRAME_SLOT].loaded || !s || s->width != a.width || s->height != a.height ||
        (s->format.bits == 16 ? 2 : 4) != a.format.bytes)
        return false;
    // Taken anew each time, in case an equally sized surface has replaced the old one.
    a.frame_pixels = s->pixels.data();
    a.frame_pitch = s->pitch;
    return true;
}

// Reads, decodes and counts the next frame.
bool next_frame(AnimPlayer& a)
{
    read_next_anim_frame();
    bool decoded = decode_anim_frame();
    // Counted even when decoding failed, so a damaged animation still reaches its end and can
    // loop.
    a.current_frame++;
    return decoded;
}

std::vector<uint32_t> upload_pixels; // reused by every upload: no allocation per frame

} // namespace

const char* check_anim_header(const uint8_t* bytes, size_t size)
{
    if (size < ANIM_HEADER_SIZE) return "ERROR: Unknow anim format (file may be corrupted)!";
    uint16_t width = read_u16(bytes + 13), height = read_u16(bytes + 15);
    // The product is taken in 64 bits because 65535 x 65535 does not fit an int.
    if (width == 0 || height == 0 || int64_t(width) * height > MAX_ANIM_PIXELS) return "ERROR: Bad size of animation!";
    return nullptr;
}

// Fills the player's pixel table, so the player's format must be set first. Pixels are stored
// converted: a new palette colours only what is decoded after it, and skipped pixels keep their
// old colour. The flag has no effect.
void convert_anim_palette(const uint8_t* palette, int /*flag*/)
{
    AnimPlayer& a = anim_player;
    const AnimPixelFormat& f = a.format;
    for (int i = 0; i < 256; ++i) {
        uint32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
        // With the default 5-6-5 layout, 255, 128, 0 gives (31 << 11) + (32 << 5) = 0xFC00; in
        // four bytes it is 0x00FF8000.
        if (f.bytes == 2)
            a.pixel_table[i] = ((r >> f.red_shift) << f.red_position) + ((g >> f.green_shift) << f.green_position) +
                               ((b >> f.blue_shift) << f.blue_position);
        else
            a.pixel_table[i] = (r << 16) + (g << 8) + b;
    }
}

namespace {

// Pixels are written along rows of `width`, moving to the next row start `pitch` bytes on.
template <typename Pixel>
void decode_runs(const uint8_t* s, size_t length, int run_set, const uint32_t* table, uint8_t* pixels, int width,
                 int height, int pitch)
{
    const int64_t count = int64_t(width) * height;
    size_t i = 0;
    int64_t at = 0;
    int col = 0;
    uint8_t* row = pixels;
    // A step may cross several rows: with width 10, col 7 plus 25 gives 32, so three rows down and
    // col 2.
    auto advance = [&](int n) {
        at += n;
        col += n;
        if (col >= width) {
            row += static_cast<size_t>(col / width) * static_cast<size_t>(pitch);
            col %= width;
        }
    };
    // Both callers have checked that n pixels (and n colour numbers) remain.
    auto literals = [&](int n) {
        // Split at row ends, since the next pixel then lies at the next pitch and not right
        // behind.
        while (n > 0) {
            int seg = std::min(n, width - col);
            Pixel* p = reinterpret_cast<Pixel*>(row) + col;
            for (int k = 0; k < seg; ++k) p[k] = static_cast<Pixel>(table[s[i++]]);
            n -= seg;
            advance(seg);
        }
    };
    auto fill = [&](int n, Pixel value) {
        while (n > 0) {
            int seg = std::min(n, width - col);
            std::fill_n(reinterpret_cast<Pixel*>(row) + col, seg, value);
            n -= seg;
            advance(seg);
        }
    };
    auto count16 = [&](int& n) {
        if (i + 2 > length) return false;
        n = read_u16(s + i);
        i += 2;
        return true;
    };
    // Stops when the picture is full or the stream runs out; pixels not reached keep the previous
    // frame's content.
    while (at < count && i < length) {
        uint8_t code = s[i++];
        int n = 0;
        if (code < 0x80) {
            // In the 128 set the code is itself a colour number and writes one pixel, so such
            // numbers need no count byte.
            if (run_set == 128) {
                fill(1, static_cast<Pixel>(table[code]));
                continue;
            }
            if (code == 0 && !count16(n)) return;
            if (code != 0) n = code;
            // Both limits are tested before anything is written: n pixels left in the picture and
            // n colour numbers left in the stream. A run that fails either ends the frame.
            if (n > count - at || static_cast<size_t>(n) > length - i) return;
            literals(n);
        } else if (code < 0xC0) {
            // Skips pixels and leaves what earlier frames put there: 0x85 skips 5, and 0x80 0x2C
            // 0x01 skips 300.
            if (code == 0x80 && !count16(n)) return;
            if (code != 0x80) n = code & 0x3F;
            if (n > count - at) return;
            advance(n);
        } else {
            // Repeats one colour: 0xC3 0x07 writes colour 7 three times. The colour byte follows
            // the count, so i is tested after count16 has moved it.
            if (code == 0xC0 && !count16(n)) return;
            if (code != 0xC0) n = code & 0x3F;
            if (i >= length || n > count - at) return;
            fill(n, static_cast<Pixel>(table[s[i++]]));
        }
    }
}

} // namespace

void decode_anim_runs(const uint8_t* stream, size_t length, int run_set, const uint32_t* table, uint8_t* pixels,
                      int pixel_bytes, int width, int height, int pitch)
{
    if (!pixels || width <= 0 || height <= 0) return;
    if (pixel_bytes == 2)
        decode_runs<uint16_t>(stream, length, run_set, table, pixels, width, height, pitch);
    else
        decode_runs<uint32_t>(stream, length, run_set, table, pixels, width, height, pitch);
}

size_t unpack_anim_lzss(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size,
                        uint8_t (&window)[ANIM_LZSS_WINDOW])
{
    // A cleared window makes each frame independent of the one before, and a match that reaches
    // places not yet written yields zeros.
    std::memset(window, 0, sizeof window);
    // 4078 is the window size less 18, the longest match.
    int w = ANIM_LZSS_START;
    size_t i = 0, o = 0;
    auto put = [&](uint8_t byte) {
        if (o < out_size) out[o++] = byte;
        window[w] = byte;
        w = (w + 1) & (ANIM_LZSS_WINDOW - 1);
    };
    while (i < in_size && o < out_size) {
        uint8_t flags = in[i++];
        // One flag byte governs up to eight items, lowest bit first: a set bit means a literal
        // byte, a clear bit a two-byte match.
        for (int bit = 0; bit < 8 && i < in_size && o < out_size; ++bit) {
            if (flags & (1 << bit)) {
                put(in[i++]);
                continue;
            }
            if (i + 2 > in_size) return o;
            int b1 = in[i], b2 = in[i + 1];
            i += 2;
            // The match names an absolute place in the window, not a distance back: 0xEE 0xF2
            // gives 238 + 3840 = 4078 and a length of 2 + 3 = 5.
            int from = b1 + (b2 & 0xF0) * 16;
            int len = (b2 & 0x0F) + 3;
            // Copied byte by byte because a match may read what it has just written: after one
            // literal A, the match above adds five more.
            for (int k = 0; k < len; ++k) put(window[(from + k) & (ANIM_LZSS_WINDOW - 1)]);
        }
    }
    return o;
}

void read_next_anim_frame()
{
    AnimPlayer& a = anim_player;
    // Streaming only: with the whole file in memory, or after the first pass closed the file, the
    // buffer already has the bytes.
    if (a.whole_file || !a.file_open) return;
    int pos = a.position;
    read_file_range(a, pos, ANIM_DATA_HEAD);
    if (tag_at(a, pos, "Pal ")) {
        // The first ten bytes turned out to be palette, so its other 762 are fetched and then the
        // head of the data chunk behind it.
        read_file_range(a, pos + ANIM_DATA_HEAD, ANIM_PALETTE_CHUNK - ANIM_DATA_HEAD);
        pos += ANIM_PALETTE_CHUNK;
        read_file_range(a, pos, ANIM_DATA_HEAD);
    }
    if (!tag_at(a, pos, "Data") || pos + ANIM_DATA_HEAD > a.bytes_read) return;
    const uint8_t* head = a.buffer.data() + pos;
    int length = read_u16(head + 4), packed = read_u16(head + 6);
    // What is left of the chunk after its ten-byte head; it must agree with the sizes in
    // decode_anim_frame. A packed length of 300 makes a 312-byte chunk there, so 302 more are read
    // here.
    int body = !a.lzss ? length : (packed == ANIM_STORED ? length + 2 : packed + 2);
    read_file_range(a, pos + ANIM_DATA_HEAD, body);
}

bool decode_anim_frame()
{
    AnimPlayer& a = anim_player;
    if (!a.open || a.broken) return false;
    if (!frame_surface_in_place(a)) {
        mark_broken(a, "frame surface of image slot 32 gone");
        return false;
    }
    if (tag_at(a, a.position, "Pal ")) {
        if (a.position + ANIM_PALETTE_CHUNK > a.bytes_read) {
            mark_broken(a, "palette chunk cut short");
            return false;
        }
        convert_anim_palette(a.buffer.data() + a.position + 4, a.palette_flag);
        a.position += ANIM_PALETTE_CHUNK;
    }
    // Another tag is not marked as damage: the picture stays as it is and later calls look at the
    // same place again.
    if (!tag_at(a, a.position, "Data")) return false;
    if (a.position + ANIM_DATA_HEAD > a.bytes_read) {
        mark_broken(a, "data chunk cut short");
        return false;
    }
    const uint8_t* head = a.buffer.data() + a.position;
    int length = read_u16(head + 4), packed = read_u16(head + 6);
    int start, size, chunk;
    // start is where the stream begins within the chunk, size its bytes, chunk the distance to the
    // next one. Only the packed form begins at 12; the stored form begins at 10 yet takes 12 bytes
    // beyond its length.
    if (!a.lzss) {
        start = 10, size = length, chunk = length + 10;
    } else if (packed == ANIM_STORED) {
        start = 10, size = length, chunk = length + 12;
    } else {
        start = 12, size = packed, chunk = packed + 12;
    }
    if (a.position + chunk > a.bytes_read) {
        mark_broken(a, "data chunk cut short");
        return false;
    }
    const uint8_t* stream = head + start;
    size_t stream_length = static_cast<size_t>(size);
    if (a.lzss && packed != ANIM_STORED) {
        if (packed > ANIM_INPUT_BUFFER) {
            mark_broken(a, "packed frame too long");
            return false;
        }
        // The stream length comes from the unpacker and not from the chunk's length field; the
        // 65528 bytes of output are the limit.
        stream_length = unpack_anim_lzss(stream, stream_length, a.output.data(), a.output.size(), a.window);
        stream = a.output.data();
    }
    decode_anim_runs(stream, stream_length, a.run_set, a.pixel_table, a.frame_pixels, a.format.bytes, a.width, a.height,
                     a.frame_pitch);
    if (platform::Surface* surface = get_image_surface(ANIM_FRAME_SLOT)) platform::surface_touch(surface);
    a.position += chunk;
    return true;
}

void open_anim(const char* name, int loop, int whole_file, float fps, int palette_flag)
{
    close_anim();
    AnimPlayer& a = anim_player;
    std::FILE* f = std::fopen(platform::resolve_path(name ? name : "").c_str(), "rb");
    if (!f) return;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || size > INT32_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        log_print(5, "Animation %s cannot be read", name);
        return;
    }
    a.whole_file = whole_file != 0;
    a.loop = loop != 0;
    a.fps = fps;
    a.palette_flag = palette_flag;
    a.name = name;
    // Sized for the whole file even when streaming, so that later passes can play from memory.
    a.buffer.assign(static_cast<size_t>(size), 0);
    a.file = f;
    a.file_open = true;
    a.bytes_read = 0;
    read_file_range(a, 0, a.whole_file ? static_cast<int>(size) : ANIM_FIRST_FRAME);
    if (a.whole_file) close_file(a);
    start_anim(a);
}

bool open_anim_from_memory(const std::string& name, std::vector<uint8_t> bytes, int loop, float fps)
{
    close_anim();
    AnimPlayer& a = anim_player;
    a.name = name;
    a.whole_file = true;
    a.loop = loop != 0;
    a.fps = fps;
    a.palette_flag = 0;
    a.buffer = std::move(bytes);
    // With file_open false and every byte counted as read, read_next_anim_frame has nothing to do.
    a.bytes_read = static_cast<int>(a.buffer.size());
    return start_anim(a);
}

void update_anim(int x, int y)
{
    AnimPlayer& a = anim_player;
    if (!a.open) return;
    uint32_t now;
    const bool due = frame_due(a, now);
    // Drawing happens at each call, decoding only when due. After the last frame an animation that
    // does not loop is no longer drawn.
    if (a.current_frame < a.frame_count) {
        if (due) next_frame(a);
        // Drawing slot 32 when it is gone would load the slot's placeholder file name.
        if (image_slots[ANIM_FRAME_SLOT].loaded) draw_image_region(ANIM_FRAME_SLOT, 0, 0, x, y, a.width, a.height);
    }
    if (due) {
        // Counted from now, so a late call does not catch up: after 100 ms at 25 frames a second
        // one frame is decoded, not two.
        a.last_frame_time = now;
        if (a.current_frame >= a.frame_count && a.loop) rewind_anim(a);
    }
}

void play_anim_frame(TextureSet* set)
{
    AnimPlayer& a = anim_player;
    if (!a.open) return;
    uint32_t now;
    if (!frame_due(a, now)) return;
    a.last_frame_time = now;
    // Here the rewind waits for the next due time, so the last picture stays for its full
    // interval. The second test ends playback without a loop and covers a file with no frames.
    if (a.current_frame >= a.frame_count) {
        if (a.loop) rewind_anim(a);
        if (a.current_frame >= a.frame_count) return;
    }
    read_next_anim_frame();
    decode_anim_frame();
    upload_anim_frame_texture(get_image_surface(ANIM_FRAME_SLOT), set, a.width, a.height);
    a.current_frame++;
}

void upload_anim_frame_texture(platform::Surface* frame, TextureSet* set, int width, int height)
{
    using namespace platform;
    if (!frame || !set) return;
    const PixelFormat format = texture_pixel_format.bits ? texture_pixel_format : FORMAT_565;
    Surface* staging = surface_create(width, height, format);
    check_dd_result(staging ? DD_OK : DDERR_OUTOFMEMORY, "anim", __LINE__);
    if (!staging) return;
    // The copy converts the display's pixels to the texture's format.
    upload_pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    surface_read_argb(frame, 0, 0, width, height, upload_pixels.data(), width);
    surface_write_argb(staging, 0, 0, width, height, upload_pixels.data(), width);
    surface_set_opaque(staging);

    // No scaling is done: the level must exist and match the frame's size exactly, or an error
    // code is reported and the texture stays unchanged.
    Surface* target = set->levels[ANIM_TEXTURE_LEVEL].texture_surface;
    int32_t result = DD_OK;
    if (!target)
        result = DDERR_INVALIDPARAMS;
    else if (target->width != width || target->height != height)
        result = DDERR_INVALIDRECT;
    else if (target->format == staging->format)
        result = surface_blt_fast(target, 0, 0, staging, Rect{0, 0, width, height}, false);
    else {
        surface_read_argb(staging, 0, 0, width, height, upload_pixels.data(), width);
        surface_write_argb(target, 0, 0, width, height, upload_pixels.data(), width);
    }
    surface_release(staging);
    check_dd_result(result, "anim", __LINE__);
}

void close_anim()
{
    AnimPlayer& a = anim_player;
    // Remembered because slot 32 is unloaded only if this player had opened; otherwise the slot
    // may hold another picture.
    const bool was_open = a.open;
    close_file(a);
    a.open = false;
    a.name.clear();
    a.buffer.clear();
    a.buffer.shrink_to_fit();
    a.bytes_read = 0;
    a.frame_pixels = nullptr;
    a.frame_pitch = 0;
    a.output.clear();
    if (was_open) unload_image(ANIM_FRAME_SLOT);
}

// Returns a copy, so it outlives close_anim, and an empty string while nothing is open.
std::string anim_file_name() { return anim_player.open ? anim_player.name : std::string(); }
