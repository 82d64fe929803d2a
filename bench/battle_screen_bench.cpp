// A whole space battle frame at 1024x768 on the software device with the sample game's hull
// models: 119 entities, every shot row full, 50 planetary guns, explosions filling the effect
// pools every frame, the grid, the overlays and the radar; all raster threads.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include "bench_folder.h"
#include "keep_frame.h"

#include "../tests/starmap/starmap_scene.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "gamestate/lockstep.h"
#include "shell/main.h"
#include "base/screen_state.h"

namespace {

std::string sample_folder()
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

void fill_battle(SpaceBattle& b)
{
    init_space_battle_defaults(b);
    reset_battle_object(b);
    b.active = 1;
    b.local_side = EN = 1;
    b.entities.resize(MAX_BATTLE_ENTITIES);
    b.entity_count = MAX_BATTLE_ENTITIES;
    for (int i = 0; i < MAX_BATTLE_ENTITIES; ++i) {
        BattleEntity& e = b.entities[static_cast<size_t>(i)];
        e.active = 1;
        e.side = i % 2 ? 1 : 2;
        e.model_group = e.side;
        e.model_row = i % 4;
        e.position = {static_cast<float>(i % 5) * 3 - 6, static_cast<float>(i % 12) * 12 - 66,
                      static_cast<float>(i / 12) * 12 - 54};
        e.heading = {0, 0, e.side == 1 ? 1.0f : -1.0f};
        e.hit_points = 100, e.damage = i % 60;
        e.shield = 50, e.shield_damage = i % 30;
        e.selected = e.side == 1;
    }
    b.guns.resize(MAX_BATTLE_GUNS);
    for (int g = 0; g < MAX_BATTLE_GUNS; ++g) {
        BattleGun& gun = b.guns[static_cast<size_t>(g)];
        gun.live = 1, gun.building = g + 1, gun.selected = g % 2;
        gun.position = {0, 100 + static_cast<float>(g % 10) * 4, static_cast<float>(g / 10) * 4};
    }
    init_shot_records(b);
    int n = 0;
    for (auto& row : b.shots)
        for (BattleShot& s : row) {
            s.shooter_kind = SHOOTER_ENTITY;
            s.weapon_type = n % WEAPON_TYPES;
            s.position = {static_cast<float>(n % 7) - 3, static_cast<float>(n % 97) - 48, static_cast<float>(n % 89) - 44};
            s.velocity = {0, 0.5f, 0.3f};
            ++n;
        }
}

void BM_BattleFrame1024(benchmark::State& state)
{
    const std::string sample = sample_folder();
    BenchFolder folder("ot2_battle_bench");
    if (!std::filesystem::exists(sample + "/vector/spacewar")) return state.SkipWithError("no sample data");
    if (!set_display_mode(1024, 768, 16)) return state.SkipWithError("no display mode");
    clip_rect = ClipRect{0, 1023, 0, 767};
    apply_clip_viewport();
    create_root_scene();
    starmap_scene::link_sample(sample);
    SpaceBattle& b = space_battles[0];
    fill_battle(b);
    current_battle_index = 0;
    current_battle = &b;
    current_screen = SCREEN_BATTLE;
    load_space_battle_assets(b, 0);
    recount_battle_selection(b);
    battle_scene.flight.flying = battle_scene.flight.arriving = 0;
    battle_scene.radar_opening = 100;
    BattleCamera& c = battle_screen.cameras[0];
    c.distance = 180, c.pitch = -0.8f, c.target = {};
    mouse_x = 320, mouse_y = 240;
    int frame = 0;
    for (auto _ : state) {
        // Every ship starts an explosion every other frame: the effect pools stay full.
        for (BattleEntity& e : b.entities) e.explosion_counter = frame % 2;
        draw_space_battles();
        end_scene();
        ++frame;
    }
    keep_frame();
    state.counters["entities"] = b.entity_count;
    detach_battle_scene(b);
    release_battle_resources(b);
    end_scene();
    free_model_cache();
    release_display_objects(1);
    current_screen = 0;
}
BENCHMARK(BM_BattleFrame1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
