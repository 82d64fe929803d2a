/*
 * Turns an uncompressed BMP held in memory into opaque 32-bit ARGB pixels, top row first, and
 * builds 24-bit BMP files from 32-bit pixels. Decoding first checks the header fields against the
 * real size of the data, and only then reserves the picture and converts its rows, through a
 * colour table for 1, 4 and 8 bits and directly for 24. Encoding appends the 54 header bytes and
 * then the rows in file order. No state is kept between calls.
 */
#include "display/bmp.h"

#include <cstring>

namespace {

uint32_t u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool fail(std::string& error, const char* why)
{
    error = why;
    return false;
}

void put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

} // namespace

bool bmp_decode(const uint8_t* data, size_t size, BmpImage& out, std::string& error)
{
    // Emptied first and filled only after the last check, so a failed call leaves no picture.
    out = BmpImage{};
    // 54 is the 14-byte file header plus the shortest accepted information header, so the fixed
    // offsets read below, up to 49, are in range.
    if (!data || size < 54) return fail(error, "file shorter than its headers");
    if (data[0] != 'B' || data[1] != 'M') return fail(error, "no BM signature");
    const uint32_t bf_size = u32(data + 2);
    const uint32_t off_bits = u32(data + 10);
    const uint32_t bi_size = u32(data + 14);
    const int32_t width = int32_t(u32(data + 18));
    const int32_t height_raw = int32_t(u32(data + 22));
    const uint16_t planes = u16(data + 26);
    const uint16_t bits = u16(data + 28);
    const uint32_t compression = u32(data + 30);
    const uint32_t clr_used = u32(data + 46);

    if (bf_size != 0 && bf_size > size) return fail(error, "file size field larger than the file (truncated)");
    if (bi_size != 40 && bi_size != 108 && bi_size != 124) return fail(error, "unknown information header size");
    if (14 + uint64_t(bi_size) > size) return fail(error, "information header beyond the end of the file");
    if (planes != 1) return fail(error, "plane count not 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return fail(error, "unsupported bits per pixel");
    if (compression != 0) return fail(error, "compressed (RLE or bit fields) pictures are not read");
    if (width <= 0 || width > BMP_MAX_SIDE) return fail(error, "width out of range");
    // A negative height means the top row is stored first. The range test comes before the sign is
    // turned.
    if (height_raw == 0 || height_raw < -BMP_MAX_SIDE || height_raw > BMP_MAX_SIDE)
        return fail(error, "height out of range");
    const bool top_down = height_raw < 0;
    const int height = top_down ? -height_raw : height_raw;

    uint32_t colours = 0;
    if (bits <= 8) {
        const uint32_t max_colours = 1u << bits;
        if (clr_used > max_colours) return fail(error, "colour table count larger than the bit depth allows");
        colours = clr_used ? clr_used : max_colours;
    }
    const uint64_t table_at = 14 + uint64_t(bi_size);
    const uint64_t table_end = table_at + uint64_t(colours) * 4;
    if (table_end > size) return fail(error, "colour table beyond the end of the file");
    if (off_bits < table_end) return fail(error, "pixel data offset inside the headers");
    // Rows are padded to four bytes: 5 pixels of 24 bits give (120 + 31) / 32 = 4 words, 16 bytes.
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t pixel_bytes = stride * uint64_t(height);
    if (uint64_t(off_bits) + pixel_bytes > size)
        return fail(error, "pixel rows beyond the end of the file (truncated)");
    if (bf_size != 0 && uint64_t(off_bits) + pixel_bytes > bf_size)
        return fail(error, "pixel rows beyond the file size field");

    uint32_t palette[256] = {};
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* c = data + table_at + 4 * i;
        // Table entries are stored blue, green, red; the fourth byte is ignored and alpha is set
        // to 255.
        palette[i] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
    out.width = width;
    out.height = height;
    out.argb.assign(size_t(width) * size_t(height), 0xFF000000u);
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the last row first: of 3 rows, y 0 reads stored row 2.
        const uint8_t* row = data + off_bits + stride * uint64_t(top_down ? y : height - 1 - y);
        uint32_t* o = out.argb.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            uint32_t index;
            switch (bits) {
            case 24:
                o[x] = 0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
                continue;
            case 8: index = row[x]; break;
            // The left pixel is in the high bits: x = 5 takes the low nibble of byte 2, and at one
            // bit a pixel x = 10 takes bit 5 of byte 1.
            case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
            default: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
            }
            // An index past a short colour table reads as black.
            o[x] = index < colours ? palette[index] : 0xFF000000u;
        }
    }
    return true;
}

std::vector<uint8_t> bmp_encode_rgb24(int width, int height, const uint32_t* rgb, int stride)
{
    // Expects positive sizes and a stride counted in pixels, not bytes. A width of 5 gives 15
    // bytes, rounded up to 16.
    const uint32_t row_bytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t pixel_bytes = row_bytes * uint32_t(height);
    std::vector<uint8_t> v;
    v.reserve(54 + pixel_bytes);
    v.push_back('B');
    v.push_back('M');
    put32(v, 54 + pixel_bytes);
    put32(v, 0);
    put32(v, 54);
    put32(v, 40);
    put32(v, uint32_t(width));
    put32(v, uint32_t(height));
    put16(v, 1);
    put16(v, 24);
    put32(v, 0);
    put32(v, pixel_bytes);
    put32(v, 2834);
    put32(v, 2834);
    put32(v, 0);
    put32(v, 0);
    // The positive height written above means bottom-up, so the last row goes out first. Each
    // pixel is written blue, green, red, and its top byte is dropped.
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t* r = rgb + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            v.push_back(uint8_t(r[x]));
            v.push_back(uint8_t(r[x] >> 8));
            v.push_back(uint8_t(r[x] >> 16));
        }
        for (uint32_t p = uint32_t(width) * 3; p < row_bytes; ++p) v.push_back(0);
    }
    return v;
}
