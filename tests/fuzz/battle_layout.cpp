// Battle layout files through both loaders: the formation placement of a side and the
// developer editor's object loader.
#include "data_fuzz_support.h"
#include "spacebattle/spacewar.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    close_data_archives();
    fuzz_support::write_bytes("SPACEWAR/fuzzed", data, size);
    SpaceBattle& b = space_battles[0];
    current_battle = &b;
    current_battle_index = 0;
    release_battle_resources(b);
    reset_battle_object(b);
    b.active = 1;
    // The local side brings items of designs that do not exist: placement still runs.
    b.local_side = 1;
    for (int i = 0; i < 8; ++i) {
        BattleShipItem item;
        item.model_group = 1 + i % 3;
        item.design = 0x8000 + i % 12;
        item.side = 1;
        b.sides[1].items.push_back(item);
    }
    battle_editor_mode = 0;
    load_battle_layout(b, "fuzzed");
    battle_editor_mode = 1;
    load_battle_layout(b, "fuzzed");
    battle_editor_mode = 0;
    std::vector<BattleLayoutRecord> records;
    parse_battle_layout(data, size, records);
    release_battle_resources(b);
    return 0;
}
