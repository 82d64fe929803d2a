// Display services that the shell calls before the display is built: a window in the set-up
// file's mode, a black frame per flip, and no pixels to read.
#include "display/ddutil.h"
#include "display/grafika.h"
#include "platform/window.h"
#include "shell/routines.h"

#include <vector>

namespace {
bool window_made = false;
int mode_width = 640;
int mode_height = 480;
std::vector<uint32_t> black_frame;
} // namespace

bool create_main_window()
{
    if (setup_config.width > 0 && setup_config.height > 0) {
        mode_width = setup_config.width;
        mode_height = setup_config.height;
    }
    if (!platform::window_create("Orvandel Tessaryne 2", mode_width, mode_height)) return false;
    black_frame.assign(static_cast<size_t>(mode_width) * mode_height, 0);
    window_made = true;
    return true;
}

void release_display_objects(int all) { window_made = window_made && !all; }

void release_display() { window_made = false; }

int flip_screen()
{
    platform::window_present(black_frame.empty() ? nullptr : black_frame.data(), mode_width, mode_height,
                             mode_width * 4);
    return 0;
}

bool display_exists() { return window_made; }

void KiirStr(const char*, int, int, int, int, int, int) {}
bool lock_back_buffer() { return false; }
void unlock_back_buffer() {}
uint32_t read_screen_pixel(int, int) { return 0; }
int display_width() { return mode_width; }
int display_height() { return mode_height; }
void load_image(int) {}
void unload_image(int) {}
void draw_image(int, int, int, int, int, int, int, int, int, uint32_t) {}
void update_fades() {}
