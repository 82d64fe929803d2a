/*
 * Works out scene data as plain values and leaves loading and drawing to the caller. For the
 * preview, `selection_model_key` turns the selection into one integer and `preview_model_name`
 * turns that integer into a file name. The two must agree on its ranges: model table indices below
 * `PREVIEW_GUN_BASE`, building slots above it, and `PREVIEW_NONE_SELECTED` as a special value in
 * between.
 */
#include "battlescreen/battle_scene.h"

#include "colony/colony.h"
#include "colony/invention_models.h"
#include "gamestate/buildings.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <cstring>

#include <cmath>

std::vector<BattleStar> make_battle_star_field()
{
    using platform::crt_rand;
    platform::crt_srand(102);
    std::vector<BattleStar> stars(BATTLE_STARS);
    for (BattleStar& s : stars) {
        // The order of the draws is part of the result: grey, x, y, z, then size. An added or
        // moved call changes the whole sky.
        uint32_t g = static_cast<uint32_t>(crt_rand() % 255) / 2;
        float x = static_cast<float>(crt_rand() % 100 - 50);
        float y = static_cast<float>(crt_rand() % 100 - 50);
        float z = static_cast<float>(crt_rand() % 100 - 50);
        float l = std::sqrt(x * x + y * y + z * z);
        // A star drawn at the exact centre has no direction and stays there; the others end up 700
        // from the origin.
        if (l > 0) x /= l, y /= l, z /= l;
        s.position = {x * 700, y * 700, z * 700};
        s.colour = g | g << 8 | g << 16;
        s.size = static_cast<float>(crt_rand() % 100) / 20 + 1;
    }
    return stars;
}

int selection_model_key(const SpaceBattle& b)
{
    int key = -1;
    const int n = std::min(b.entity_count, static_cast<int>(b.entities.size()));
    for (int i = 0; i < n; ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (e.active && e.selected) key = std::max(key, e.model_row + 12 * e.model_group);
    }
    if (key >= 0) return key;
    for (const BattleGun& g : b.guns)
        if (g.selected && g.live && g.building > 0) key = std::max(key, PREVIEW_GUN_BASE + g.building);
    return key >= 0 ? key : PREVIEW_NONE_SELECTED;
}

std::string preview_model_name(const SpaceBattle& b, int key, bool& battle_folders)
{
    battle_folders = true;
    // Must come before the table test, because 5000 is also below `PREVIEW_GUN_BASE`.
    if (key == PREVIEW_NONE_SELECTED) return "vad11.xvb";
    if (key >= 0 && key < PREVIEW_GUN_BASE) {
        if (key >= static_cast<int>(std::size(BattleModels))) return "";
        // The remainder is the model row: key 31 is row 7 and lies in the battle folders, key 32
        // is row 8 and does not.
        battle_folders = key % 12 < 8;
        return std::string(BattleModels[key].name, strnlen(BattleModels[key].name, sizeof BattleModels[key].name));
    }
    battle_folders = false;
    // The key names a building slot of the battle's planet: it may have been pulled down since.
    int slot = key - PREVIEW_GUN_BASE, p = b.planet;
    if (p < 1 || p > 200 || !Buildings[p] || slot < 1 || slot > BuildingCount[p]) return "";
    int kind = Buildings[p][slot].eTipus;
    if (kind < 1 || kind > BUILDING_KINDS) return "";
    int unit = BuildingType[kind].bTypeRow;
    // Swaps the two units: 228 - 113 = 115 and back.
    if (unit == 113 || unit == 115) unit = 228 - unit;
    return std::string(invention_model_name(unit));
}

// Runs fast at first, then slows: frame 0 at tick 0, 25 at tick 20, 30 at tick 30.
float hit_mark_frame(int t) { return (40 - 800.0f / static_cast<float>(t + 20)) / 28 * 35; }
