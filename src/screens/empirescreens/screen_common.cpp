/*
 * Gives screens their common start and end: loaded sound cues, an emptied scene, draw boxes
 * threaded between the shared layers, and a frame loop that keeps a closing screen on the display.
 */
#include "empirescreens/screen_common.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/screen_layers.h"
#include "shell/main.h"
#include "base/switches.h"
#include "shell/topbar.h"

#include <cstdio>

namespace {
void draw_nothing(int) {}
} // namespace

void set_up_screen_cues(SoundCue* cues, const char* const* files, int count)
{
    for (int i = 0; i < count; ++i) {
        cues[i] = SoundCue{};
        std::snprintf(cues[i].file, sizeof cues[i].file, "%s", files[i]);
        cues[i].handle = cues[i].duplicate1 = cues[i].duplicate2 = -1;
        cues[i].volume = 100;
        cues[i].preload = 1;
    }
    load_screen_cues(cues, count);
}

void start_screen_scene()
{
    purge_model_cache();
    reset_root_scene();
    set_2d_screen_camera();
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    apply_clip_viewport();
}

void build_screen_layers(BoxHandle (&boxes)[3], BoxDrawCallback panel, BoxDrawCallback popups, BoxDrawCallback first)
{
    install_top_bar_buttons();
    // A null callback becomes draw_nothing, so each box has something to call. The loop's order is
    // the stacking order: a box goes in before the layer created in the same turn.
    const BoxDrawCallback callbacks[3] = {first ? first : draw_nothing, panel ? panel : draw_nothing, popups ? popups : draw_nothing};
    for (int i = 0; i < 3; ++i) {
        boxes[i] = {};
        add_empty_box(scene_layer, boxes[i]);
        set_box_draw_callback(boxes[i], callbacks[i], 0);
        if (i == 0) create_background_layer();
        if (i == 1) create_middle_layer();
    }
    install_top_bar_display();
    create_front_layer();
}

void draw_closing_frames(int screen, bool (*done)())
{
    const int next = current_screen;
    // The closing screen is made current again because step code such as animate_spy_screen tests
    // current_screen; otherwise its closing motion would stand still and done would not come true.
    current_screen = screen;
    const int force_before = force_draw;
    force_draw = 1;
    while (!done()) {
        if (!pump_messages() || quit_requested) break;
        draw_frame();
        update_game_guarded();
    }
    force_draw = force_before;
    current_screen = next;
}
