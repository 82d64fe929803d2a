// The demonstration's guide object, placed in front of the camera of the screen's scene.
#include "tutorialguide/tutorial_guide.h"

#include "audio/sound.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "engine3d/texcache.h"
#include "info/tutorial.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/screen_state.h"
#include "base/switches.h"

#include <cstring>
#include <string>

namespace {

// Runs the two animated models that frame a screen in demonstration mode. open_tutorial_guide sets
// tutorial_guide_mode to 1 and close_tutorial_guide sets it to 2; show_tutorial_guide then places
// the matching model and resets its counter, and step_tutorial_guide_frame turns the counters into
// model frames. The closing call draws frames in its own loop until the step function has held the
// last picture long enough and sets mode 3. The handles in guide outlive the calls, and
// closing_placed tells the colony's passes whether the closing box is current.
struct GuideScene {
    BoxHandle opening, closing;
    uint8_t closing_placed = 0;
    LightHandle lights[2];
    int frames_counted = 0;
};
GuideScene guide;

constexpr uint32_t RENDER_FLAG_2 = 2;
constexpr uint32_t RENDER_FLAG_LIT = 0x40000;

bool after_colony() { return previous_screen == SCREEN_COLONY; }

bool after_panel_screen()
{
    const int p = previous_screen;
    return p == SCREEN_COLONY || p == SCREEN_DIPLOMACY || p == SCREEN_SPY || p == SCREEN_INFO || p == SCREEN_MESSAGES;
}

// The model in its box, absolute, lit by its own light and showing the guide picture.
void place(const char* model_name, float size, bool flag2_off, float x, float y, float z, BoxHandle& box,
           LightHandle& light)
{
    // Emptied first, so that a failed load leaves an unset handle and not the box of an earlier
    // call.
    box = {};
    ModelNode* model = load_model_by_name(model_name, 0);
    if (!model) return;
    add_model_sized(model, scene_root, size, box);
    if (!box.set()) return;
    set_box_relative(box, 0);
    if (flag2_off) clear_box_flags(box, RENDER_FLAG_2);
    set_box_flags(box, RENDER_FLAG_LIT);
    set_box_position(box, x, y, z);
    set_box_rotation(box, 1.57075f, 0, 0);
    BoxHandle picture;
    if (tutorial.guide_picture[0] && get_sub_handle(box, picture, 0))
        set_box_model_texture(picture, load_texture(tutorial.guide_picture, 0, 0));
    add_point_light(200u << 24 | 200u << 16 | 200u << 8 | 255u, box, light);
    // For a model with obj 0 the sub-handles are walked from 0 until get_sub_handle fails, and the
    // lit flag is taken off each.
    if (model->obj == 0)
        for (int i = 0;; ++i) {
            BoxHandle part;
            if (!get_sub_handle(box, part, i)) break;
            clear_box_flags(part, RENDER_FLAG_LIT);
        }
}

} // namespace

int tutorial_guide_hold_frames(const char* picture)
{
    // The demonstration's last pictures stay a little longer.
    return std::strcmp(picture, "18_zr2.bmp") == 0 || std::strcmp(picture, "19_coming_soon.bmp") == 0 ? 10 : 3;
}

void show_tutorial_guide()
{
    if (!demo_mode) return;
    set_mouse_position(320, 240, true);
    // The setters' results are kept as separate strings and handed back at the end, so that later
    // loads use the folders set before.
    const std::string models = set_model_folder("vector/demo/");
    const std::string textures = set_texture_folder("textures/demo/");
    if (tutorial_guide_mode == 1) {
        guide.closing_placed = 0;
        place("bumm.xvb", 0.728f, true, 0, -21, -1800, guide.opening, guide.lights[0]);
        tutorial_guide_opening = 0;
        play_cue(10);
    } else if (tutorial_guide_mode == 2) {
        guide.closing_placed = 1;
        const bool colony = after_colony();
        // after_panel_screen also holds for the colony, which therefore shares the size 0.254 but
        // is tested first below to get its own position.
        const float size = after_panel_screen() ? 0.254f : 0.322f;
        float x = 0, y = -10, z = -640;
        if (colony) {
            x = 180, y = 120, z = -500;
        } else if (after_panel_screen()) {
            y = 0, z = -500;
        }
        place(colony ? "mmub2.xvb" : "mmub.xvb", size, colony, x, y, z, guide.closing, guide.lights[1]);
        // The step function shows frame 38 less this value: 38 gives frame 0, and 0 gives frame
        // 38.
        tutorial_guide_closing = 38;
        guide.frames_counted = 0;
    }
    set_model_folder(models.c_str());
    set_texture_folder(textures.c_str());
}

void set_tutorial_guide_pass(bool inset)
{
    if (!demo_mode) return;
    if (current_screen == SCREEN_COLONY || current_screen == SCREEN_MESSAGES) {
        if (tutorial_guide_mode != 3 && !inset)
            show_box(guide.opening);
        else
            hide_box(guide.opening);
    }
    // Leaving the colony, the closing model is placed for the building panel's inset view.
    if (current_screen == SCREEN_COLONY && guide.closing_placed) {
        if (inset)
            show_box(guide.closing);
        else
            hide_box(guide.closing);
    }
}

void step_tutorial_guide_frame()
{
    if (!demo_mode) return;
    set_tutorial_guide_pass(false);
    if (tutorial_guide_mode == 1) set_box_frame(guide.opening, tutorial_guide_opening);
    if (tutorial_guide_mode == 2) {
        set_box_frame(guide.closing, 38 - tutorial_guide_closing);
        // The && counts a frame only once the animation has run out. With a hold of 3, the third
        // such frame sets mode 3, which ends the loop in close_tutorial_guide.
        if (tutorial_guide_closing <= 0 && ++guide.frames_counted >= tutorial_guide_hold_frames(tutorial.guide_picture)) {
            guide.frames_counted = 0;
            tutorial_guide_mode = 3;
        }
    }
}

void open_tutorial_guide(bool keep_game_alive)
{
    if (!demo_mode) return;
    if (keep_game_alive) update_game_guarded();
    tutorial_guide_mode = 1;
    show_tutorial_guide();
}

void close_tutorial_guide(int screen)
{
    if (!demo_mode) return;
    tutorial_guide_mode = 2;
    show_tutorial_guide();
    const int next = current_screen;
    // set_tutorial_guide_pass looks at current_screen, so the screen being left must stand there
    // while the frames are drawn. The earlier value comes back after the loop, also when a quit
    // breaks it.
    current_screen = screen;
    const int force_before = force_draw;
    force_draw = 1;
    // The closing takes 190 steps and a few frames; the bound only guards a stopped clock.
    for (int frame = 0; tutorial_guide_mode == 2 && demo_mode && frame < 5000; ++frame) {
        if (!pump_messages() || quit_requested) break;
        draw_frame();
        update_game_guarded();
    }
    force_draw = force_before;
    current_screen = next;
}
