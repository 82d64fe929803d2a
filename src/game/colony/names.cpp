// Names of new designs and of the equipment slot kinds, from the text tables.
#include "colony/design.h"

#include "gamestate/design_stats.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "base/strtab.h"

#include <cstring>
#include <string>

void default_design_name(int owner_key, int hull, char* out, int variant)
{
    int id = owner_key * 1000 + hull * 10 + variant;
    std::string text = get_string_by_id(59, id);
    if (text.empty() && variant != 0) text = get_string_by_id(59, id - 1);
    if (text.empty()) text = get_string_by_id(59, hull * 10);
    if (text.empty() && hull >= 0 && hull <= HULL_CLASSES) {
        int invention = HullClass[hull].unit_type;
        if (invention >= 1 && invention <= INVENTIONS)
            text.assign(Talalmanyok[invention].name,
                        strnlen(Talalmanyok[invention].name, sizeof Talalmanyok[invention].name));
    }
    size_t n = text.size() < DESIGN_NAME_LENGTH ? text.size() : DESIGN_NAME_LENGTH;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void load_slot_kind_names()
{
    // The designer's view has no close-up mode here, so there is no close-up flag to clear.
    for (SlotKindRecord& row : SlotKind) {
        if (row.id <= 0) continue;
        std::string text = row.id <= 50 ? get_text(19, 1, row.id) : get_text(19, 2, row.id - 50);
        if (text.empty()) continue; // a missing text keeps the built-in name
        // The last two characters stay as they are, so the name always ends.
        size_t n = text.size() < SLOT_KIND_NAME_LENGTH ? text.size() : SLOT_KIND_NAME_LENGTH;
        std::memcpy(row.name, text.data(), n);
        if (n < SLOT_KIND_NAME_LENGTH) std::memset(row.name + n, 0, SLOT_KIND_NAME_LENGTH - n);
    }
}
