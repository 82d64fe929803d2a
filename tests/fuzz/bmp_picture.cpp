// The BMP codec on arbitrary bytes: a picture is refused or decoded to exactly its size, and
// a decoded picture survives the texture path's 24-bit conversion.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/bmp.h"
#include "display/d3dtex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BmpImage image;
    std::string error;
    if (!bmp_decode(data, size, image, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > BMP_MAX_SIDE || image.height > BMP_MAX_SIDE ||
        image.argb.size() != size_t(image.width) * size_t(image.height))
        std::abort();
    std::vector<uint8_t> file(data, data + size), pixels;
    int w = 0, h = 0;
    if (!read_bmp_pixels(file, "fuzz", pixels, &w, &h) || pixels.size() != size_t(w) * size_t(h) * 3) std::abort();
    if (w >= 2 && h >= 2) downsample_rgb24(pixels.data(), w, h, w);
    return 0;
}
