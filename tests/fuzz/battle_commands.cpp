// Raw command records of types 110 to 119 fed to the space battle's handler while a battle
// runs: every record is taken, none changes what its sender does not command. The objects
// carry every weapon type, loaded, within reach of each other, so that a weapon group's fire
// (command 110) fires its shots.
#include "data_fuzz_support.h"
#include "gamestate/lockstep.h"
#include "spacebattle/spacewar.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    SpaceBattle& b = space_battles[0];
    current_battle = &b;
    current_battle_index = 0;
    release_battle_resources(b);
    reset_battle_object(b);
    b.active = 1;
    battle_editor_mode = 1; // objects need no designs
    for (int i = 0; i < 4; ++i) create_battle_entity(18, 0x8000 + i, 0, 0, 0, -1, 0);
    battle_editor_mode = 0;
    init_shot_records(b);
    for (int i = 0; i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[i];
        e.side = e.home_side = 1 + i % 2;
        e.position = {static_cast<float>(10 * i), 0, 0};
        for (int type = 0; type < WEAPON_TYPES; ++type) add_weapon_to_entity(i, type, 1 + type % 3, 0);
        for (EntityWeapon& w : e.weapons) w.countdown = -1;
    }
    // The input is a tick's command data; types outside 110..119 are folded into that range.
    std::vector<uint8_t> bytes(data, data + size);
    for (size_t at = 0; at + 4 <= bytes.size();) {
        uint16_t type = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        type = static_cast<uint16_t>(110 + type % 10);
        bytes[at] = static_cast<uint8_t>(type & 0xff), bytes[at + 1] = static_cast<uint8_t>(type >> 8);
        size_t p = at + 4;
        while (p + 2 <= bytes.size()) {
            int len = static_cast<int16_t>(bytes[p] | (bytes[p + 1] << 8));
            p += 2;
            if (len <= 0) break;
            p += static_cast<size_t>(len);
        }
        at = p;
    }
    TickRecord* r = GetFullDataByIdo(20);
    r->data = bytes;
    r->ready = 1;
    MG_ido = 20;
    decompose_tick_data(r);
    handle_battle_commands();
    empty_tick_ring();
    release_all_battles();
    return 0;
}
