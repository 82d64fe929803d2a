// The diplomacy, spy and trade screens only look: slot 6's game run with each screen entered,
// animated, run and drawn between its ticks (the mouse wandering over them, no button pressed)
// ends with the same game state as the game run without them.
#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"
#include "test_support.h"

#include "audio/sound.h"
#include "display/anim.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "empire/diplomac.h"
#include "empirescreens/diplomacy_screen.h"
#include "empirescreens/spy_screen.h"
#include "empirescreens/trade_screen.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/screen_state.h"
#include "base/options.h"
#include "base/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int TICKS_PER_SCREEN = 300;

// Loads slot 6 and runs three stretches of ticks; during the first screen 6 is shown when bit 0
// of `shown_mask` is set, during the second screen 7 (bit 1), during the third screen 8 (bit 2).
uint64_t run_slot_six(int shown_mask)
{
    const bool shown = shown_mask != 0;
    InSampleFolder sample;
    load_game_texts();
    start_simulation({1, 4, 90});
    const std::string bytes = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/saves/save6.sav");
    EXPECT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << save_error_text;
    if (shown) {
        EXPECT_TRUE(set_display_mode(640, 480, 32));
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        create_root_scene();
    }
    uint32_t wander = 1;
    for (int screen : {SCREEN_DIPLOMACY, SCREEN_SPY, SCREEN_TRADE}) {
        const ScreenHandlers* h = screen_handlers(screen);
        EXPECT_NE(h, nullptr) << screen;
        const bool this_one = (shown_mask >> (screen - SCREEN_DIPLOMACY) & 1) != 0;
        if (this_one && h) {
            previous_screen = SCREEN_STARMAP;
            current_screen = screen;
            h->enter_load();
            if (h->enter_zones) h->enter_zones();
            if (h->enter_update) h->enter_update();
        }
        for (int t = 0; t < TICKS_PER_SCREEN; ++t) {
            run_simulation_tick(nullptr);
            if (!this_one || !h) continue;
            wander = wander * 1103515245u + 12345u;
            mouse_x = int(wander >> 16) % 640;
            mouse_y = int(wander >> 8) % 480;
            for (int step = 0; step < 3; ++step) {
                animate_diplomacy_screen();
                animate_spy_screen();
                animate_exchange_screen();
            }
            if (h->run) h->run();
            h->render();
        }
        if (this_one && h) {
            current_screen = SCREEN_STARMAP;
            h->leave();
        }
    }
    // The negotiator chosen on the diplomacy screen is saved so that a loaded game shows it
    // again: the screen's own value, not the game's.
    diplomacy_selected_contact = -1;
    diplomacy_screen_value = -1;
    const uint64_t hash = game_state_hash();
    if (shown) {
        close_anim();
        end_scene();
        free_model_cache();
        release_display_objects(1);
    }
    current_screen = 0;
    leave_empty_game();
    return hash;
}

} // namespace

TEST(EmpireScreensView, TheGameEndsTheSameWhetherTheScreensWereWatchedOrNot)
{
    const uint8_t sound = sound_enabled, transitions = screen_transitions_enabled;
    sound_enabled = 0;
    // No closing animations: they would run the game on by themselves.
    screen_transitions_enabled = 0;
    register_diplomacy_screen();
    register_spy_screen();
    register_trade_screen();
    const uint64_t unseen = run_slot_six(0);
    // Each screen alone (diplomacy, spy, trade), then all three.
    for (int shown : {1, 2, 4, 7}) EXPECT_EQ(run_slot_six(shown), unseen) << "screens shown " << shown;
    sound_enabled = sound;
    screen_transitions_enabled = transitions;
}
