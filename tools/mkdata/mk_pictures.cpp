// The one BMP writer of the sample data's pictures and textures.
#include "display/bmp.h"
#include "mkdata.h"

namespace mkdata {

void write_bmp(const Output& out, std::string_view relative, int w, int h, const std::vector<uint32_t>& px)
{
    const std::vector<uint8_t> bmp = bmp_encode_rgb24(w, h, px.data(), w);
    out.write_file(relative, bmp.data(), bmp.size());
}

} // namespace mkdata
