// Space battle costs: one battle step of a full slot (119 entities, 60 craft groups, 50 guns,
// shot rows filling up) and one path search across the grid among 118 obstacles.
#include "gamestate/random.h"
#include "spacebattle/spacewar.h"

#include <benchmark/benchmark.h>

namespace {

// A full slot made of editor objects (no designs needed), two sides, every one armed.
SpaceBattle& full_battle()
{
    reseed_random_streams(3);
    SpaceBattle& b = space_battles[0];
    current_battle = &b;
    current_battle_index = 0;
    release_battle_resources(b);
    reset_battle_object(b);
    b.active = 1;
    b.planet = 0;
    b.planet_side = 2;
    battle_editor_mode = 1;
    for (int i = 0; i < MAX_BATTLE_ENTITIES; ++i) {
        int e = create_battle_entity(1, 0x8000 + i % 4, 0, 0, 0, -1, 0);
        if (e < 0) break;
        int side = 1 + i % 2;
        int cell[3] = {20 + (i % 10) * 9, side == 1 ? 30 + (i / 20) * 4 : 98 - (i / 20) * 4, 2 + i % 5};
        set_entity_grid_position(b, 0, cell, e);
        b.entities[e].side = b.entities[e].home_side = side;
        for (int w : {0, 4, 5, 13, 20}) add_weapon_to_entity(e, w, 1, 0);
    }
    battle_editor_mode = 0;
    b.sides[1].position = {0, 0, -50};
    b.sides[2].position = {0, 0, 50};
    add_craft_groups(1, 0, 1, 0, 0, 300, 30);
    add_craft_groups(1, 1, 2, 0, 0, 300, 30);
    for (int g = 0; g < MAX_BATTLE_GUNS; ++g) add_planet_gun(113 + g % 4, 1, 0, 1);
    for (BattleCraftGroup& g : b.craft_groups) g.unit_cost = 1;
    b.sides[1].computer_controlled = b.sides[2].computer_controlled = 1;
    count_battle_sides(b);
    return b;
}

void BM_BattleStepFullSlot(benchmark::State& state)
{
    SpaceBattle& b = full_battle();
    for (auto _ : state) {
        step_space_battle(0);
        if (!b.active || b.finished) {
            state.PauseTiming();
            full_battle();
            state.ResumeTiming();
        }
    }
    release_battle_resources(b);
}
BENCHMARK(BM_BattleStepFullSlot)->Unit(benchmark::kMicrosecond);

void BM_FindBattlePath(benchmark::State& state)
{
    SpaceBattle& b = full_battle();
    int start[3] = {2, 2, 1}, goal[3] = {125, 125, 6};
    for (auto _ : state) {
        PathResult r = find_battle_path(start, goal, 1, 0, b.entities, b.entity_count);
        benchmark::DoNotOptimize(r);
    }
    release_battle_resources(b);
}
BENCHMARK(BM_FindBattlePath)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
