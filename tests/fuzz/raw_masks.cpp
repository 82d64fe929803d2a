// The raw screen masks (the star map's, the research and the design screens' *.RAW files in
// "screen") on arbitrary files: the first byte of the input picks the mask, the next three give
// the file's length (up to 1 MB), and the rest of the input, repeated, fills it (so that small
// inputs make files of the mask's size). A file too short for its 800-byte header and
// 640 x 480 mask is refused; a long enough one is the mask the mouse reads, byte for byte.
#include "data_fuzz_support.h"
#include "base/screen_state.h"
#include "display/grafika.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    if (size < 5) return 0;
    static const struct {
        int slot;
        const char* file;
    } masks[] = {{31, "screen/STAR_M.RAW"}, {88, "screen/RESE_MSK.RAW"}, {95, "screen/DES_MSK.RAW"}};
    constexpr size_t HEADER = 800, MASK = 640 * 480;
    const auto& mask = masks[data[0] % 3];
    const size_t length = (size_t(data[1]) | size_t(data[2]) << 8 | size_t(data[3] & 0x0f) << 16);
    std::vector<uint8_t> file(length);
    for (size_t i = 0; i < length; ++i) file[i] = data[4 + i % (size - 4)];
    fuzz_support::write_bytes(mask.file, file.data(), file.size());
    fuzz_support::guarded([&] { load_image(mask.slot); });
    const ImageSlot& s = image_slots[mask.slot];
    const bool whole = length >= HEADER + MASK;
    if (static_cast<bool>(s.loaded) != whole || (s.raw_map != nullptr) != whole) std::abort();
    if (whole) {
        select_image_target(mask.slot);
        if (mouse_mask_map.pixels != s.raw_map || std::memcmp(s.raw_map, file.data() + HEADER, MASK) != 0) std::abort();
        // The corners the mouse can reach.
        volatile uint8_t corner = mouse_mask_map.pixels[0];
        corner = mouse_mask_map.pixels[479 * static_cast<size_t>(mouse_mask_map.pitch) + 639];
        (void)corner;
    }
    unload_image(mask.slot);
    if (mouse_mask_map.pixels) std::abort(); // no mask the mouse reads outlives its slot
    return 0;
}
