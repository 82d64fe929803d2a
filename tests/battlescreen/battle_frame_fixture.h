// Battles drawn on the software device at 640x480 with the sample folder's models.
#pragma once

#include "../spacebattle/battle_fixture.h"
#include "../starmap/starmap_scene.h"
#include "battlescreen/battle_backdrop.h"
#include "battlescreen/battle_screen.h"
#include "base/screen_state.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "platform/crt_random.h"
#include "shell/mouse.h"
#include "starmap/scene.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace battletest {

// The model file an entity's box shows: the cache entry its model is an instance of; "" without
// a model.
inline std::string entity_model_file(int i)
{
    const BoxType* box = battle_entity_box(i);
    if (!box || !box->model) return "";
    for (const auto& entry : model_cache.entries)
        for (const ModelNode* m : entry->instances)
            if (m == box->model) {
                const std::string key = entry->key;
                return key.substr(key.find_last_of('/') + 1);
            }
    return "?";
}

class BattleDrawWorld : public BattleWorld {
public:
    void SetUp() override
    {
        BattleWorld::SetUp();
        ASSERT_TRUE(set_display_mode(640, 480, 32));
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        create_root_scene();
        starmap_scene::link_sample(OT2_SAMPLE_DIR);
    }
    void TearDown() override
    {
        for (SpaceBattle& b : space_battles) detach_battle_scene(b);
        battle_scene = BattleSceneState{};
        end_scene();
        // A star map scene built on the way (entering the battle screen builds one) bound its
        // production slots to materials of their own: the meshes get theirs back before they go.
        restore_production_slot_materials();
        free_model_cache();
        release_display_objects(1);
        current_screen = 0;
        BattleWorld::TearDown();
    }
    // The mouse as a test leaves it: at the corner, no button held, over no zone.
    static void release_view_mouse()
    {
        mouse_x = mouse_y = 0;
        mouse_left_down = mouse_right_down = 0;
        hovered_zone = clicked_zone = 0;
    }
    // n frames drawn one after the other with no battle step between them.
    static std::vector<std::vector<uint32_t>> draw_frames(int n)
    {
        std::vector<std::vector<uint32_t>> frames;
        for (int k = 0; k < n; ++k) {
            draw_space_battles();
            frames.push_back(starmap_scene::back_buffer_pixels());
        }
        return frames;
    }
    // The pictures `frame(false)` and `frame(true)` draw, each in a world set up afresh with the
    // C library generator at the same seed, so that they differ only by what `true` adds; the
    // second is kept as OT2_KEEP_FRAMES/<name>.bmp when that is set.
    template <class Frame>
    std::pair<std::vector<uint32_t>, std::vector<uint32_t>> frames_without_and_with(Frame frame, const char* name)
    {
        platform::crt_srand(5);
        std::vector<uint32_t> without = frame(false);
        TearDown();
        SetUp();
        platform::crt_srand(5);
        std::vector<uint32_t> with = frame(true);
        if (const char* keep = std::getenv("OT2_KEEP_FRAMES"))
            starmap_scene::save_bmp(std::string(keep) + "/" + name + ".bmp");
        return {std::move(without), std::move(with)};
    }
    // Battle slot 0 on the battle screen with its scene loaded and the fly-in over.
    SpaceBattle& show_slot_zero()
    {
        SpaceBattle& b = space_battles[0];
        current_battle_index = 0;
        current_battle = &b;
        current_screen = SCREEN_BATTLE;
        load_space_battle_assets(b, 0);
        battle_scene.flight.flying = 0;
        battle_scene.flight.arriving = 0;
        rescale_battle_scene(battle_screen.cameras[0], BATTLE_SCENE_RESCALE);
        return b;
    }
    // Shown battle slot 0 for side 1, under the angled overview from `distance`, drawn once.
    static SpaceBattle& look_at_shown_battle(SpaceBattle& b, float distance)
    {
        b.local_side = 1;
        BattleCamera& c = battle_screen.cameras[0];
        c.target = c.pan_goal = Vec3{};
        c.yaw = 0.3f, c.pitch = -0.8f, c.distance = distance;
        draw_space_battles();
        return b;
    }
    // Fleets of sides 1 and 2 in battle, shown as `look_at_shown_battle` does.
    SpaceBattle& show_sides_one_and_two(float distance)
    {
        EXPECT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
        return look_at_shown_battle(show_slot_zero(), distance);
    }
};

// Battles shown inside the star map's galaxy scene, built as on entering the star map with
// every planet known and the view on (120, -60) from 300.
class GalaxyBattleWorld : public BattleDrawWorld {
public:
    void SetUp() override
    {
        BattleDrawWorld::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 1; i <= HanyBolygo; ++i) Bolygok[i].pFelderites[EN] = 1;
        starmap_scene::set_view(120, -60, 300);
        build_star_map_scene();
        draw_planets_in_orbit();
    }
    void TearDown() override
    {
        requested_screen = 0;
        BattleDrawWorld::TearDown();
    }
};

} // namespace battletest
