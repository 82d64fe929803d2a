// The settings read from the registry file (OT2_REGISTRY, a text of "name=value" lines) on
// arbitrary bytes: every setting comes back within its range, every text within its field and
// ended, whatever the file says.
#include "data_fuzz_support.h"
#include "base/options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void within(int value, int lo, int hi)
{
    if (value < lo || value > hi) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    static const bool pointed = [] {
        const std::string path = std::filesystem::current_path().string() + "/registry.txt";
        return ::setenv("OT2_REGISTRY", path.c_str(), 1) == 0;
    }();
    if (!pointed) std::abort();
    fuzz_support::write_bytes("registry.txt", data, size);
    init_settings();
    load_settings();
    within(sound_volume, 0, 100);
    within(music_volume, 0, 100);
    within(gamma_setting, 0, 100);
    within(graphics_detail, 0, 3);
    within(save_slot, 1, 24);
    within(options_page, 0, 2);
    within(detail_preset, 0, 3);
    if (!std::memchr(player_name, 0, sizeof player_name) || !std::memchr(irc_address, 0, sizeof irc_address))
        std::abort();
    for (const auto& option : option_table) within(option.value, 0, option.highest);
    // The other readers of the file: a number, a text into a small buffer.
    int number = 0;
    read_registry_int("Skirmish", number);
    char text[8];
    std::memset(text, 'x', sizeof text);
    if (read_registry_string("Player name", text, sizeof text) && !std::memchr(text, 0, sizeof text)) std::abort();
    return 0;
}
