// Our own Windows BMP codec: reads uncompressed 1, 4, 8 and 24-bit pictures, checking every
// header field against the file, and writes 24-bit pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int BMP_MAX_SIDE = 4096;

struct BmpImage {
    int width = 0, height = 0;
    std::vector<uint32_t> argb; // rows from the top, 0xFFRRGGBB
};

// False with a reason in `error` for anything that is not a sound picture of the kinds above.
bool bmp_decode(const uint8_t* data, size_t size, BmpImage& out, std::string& error);

// A 24-bit bottom-up BMP of width x height pixels given as 0x00RRGGBB rows from the top.
std::vector<uint8_t> bmp_encode_rgb24(int width, int height, const uint32_t* rgb, int stride);
