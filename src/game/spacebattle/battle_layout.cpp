// Layout and formation files under "SPACEWAR/": an int32 count and 84-byte records.
#include "engine3d/rotate.h"
#include "gamestate/lockstep.h"
#include "platform/fs.h"
#include "base/file.h"
#include "base/routines.h"
#include "spacebattle/battle_math.h"

#include <algorithm>
#include <cstring>

namespace {

// The struct is the file format: five 4-byte numbers and four waypoints of four numbers, 20 + 64 =
// 84 bytes. A changed field makes existing layout files unreadable.
constexpr size_t RECORD_SIZE = sizeof(BattleLayoutRecord);

bool cell_in_grid(int32_t x, int32_t y, int32_t z)
{
    // Fixed limits of 128 by 128 by 10 cells, independent of the cell counts of the battle in
    // play.
    return x >= 0 && x <= 127 && y >= 0 && y <= 127 && z >= 0 && z <= 9;
}

bool records_in_range(const BattleLayoutRecord& r)
{
    if (!cell_in_grid(r.x, r.y, r.z) || r.model < 0 || r.model > 11 || r.waypoint_count < 1 || r.waypoint_count > 4)
        return false;
    // The waypoints a ship flies to are grid cells too.
    for (int w = 0; w < r.waypoint_count; ++w)
        if (!cell_in_grid(r.waypoints[w][0], r.waypoints[w][1], r.waypoints[w][2])) return false;
    return true;
}

} // namespace

// The name is appended to the layout folder's path, so separators, colons and the dot names are
// refused. The unsigned cast keeps letters above 127 allowed where char is signed.
bool valid_layout_name(const std::string& name)
{
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
    return name != "." && name != "..";
}

// A layout is taken only whole: the count must match the file's size, and every record
// must name a cell inside the grid, a model row and 1 to 4 waypoints.
bool parse_battle_layout(const uint8_t* data, size_t size, std::vector<BattleLayoutRecord>& records)
{
    if (size < 4) return false;
    int32_t n;
    std::memcpy(&n, data, 4);
    // The division comes first so that a huge count is refused before it is multiplied. After that
    // the size must match exactly: two records need 4 + 2 * 84 = 172 bytes.
    if (n < 0 || static_cast<size_t>(n) > (size - 4) / RECORD_SIZE || 4 + static_cast<size_t>(n) * RECORD_SIZE != size)
        return false;
    // Records are built in a local vector and moved out at the end, so a damaged file leaves the
    // caller's vector as it was.
    std::vector<BattleLayoutRecord> parsed(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        std::memcpy(&parsed[static_cast<size_t>(k)], data + 4 + static_cast<size_t>(k) * RECORD_SIZE, RECORD_SIZE);
        if (!records_in_range(parsed[static_cast<size_t>(k)])) return false;
    }
    records = std::move(parsed);
    return true;
}

bool read_battle_layout_records(const std::string& name, std::vector<BattleLayoutRecord>& records)
{
    if (!valid_layout_name(name)) return false;
    DataFile fd;
    // A file that does not open returns false without a log line here; only a damaged one is
    // reported.
    if (datafile_open_quiet(fd, "SPACEWAR\\" + name) != 1) return false;
    bool ok = parse_battle_layout(fd.data.get(), static_cast<size_t>(fd.size), records);
    datafile_close(fd);
    if (!ok) sys_log("Layout file SPACEWAR/%s is damaged: not used", name.c_str());
    return ok;
}

// Outside the editor this rearranges the local side by the formation; in the editor it replaces
// all entities with the file's objects.
bool load_battle_layout(SpaceBattle& b, const std::string& name)
{
    if (!battle_editor_mode) {
        // A pick on one machine would place this machine's side apart from the other machines'
        // battle, and no command carries it to them.
        if (multiplayer_game) {
            game_log("Formation %s not loaded: a network game's battle keeps the start's formations", name.c_str());
            return false;
        }
        // Nothing to place counts as success, and the file is not even opened.
        if (b.local_side < 0 || b.local_side >= BATTLE_SIDES || b.sides[b.local_side].items.empty()) return true;
        formation_buffer.clear();
        if (!read_battle_layout_records(name, formation_buffer)) return false;
        place_side_by_formation(b, b.local_side);
        // create_battle_entity looks for places in this shared buffer, so records left here would
        // position ships created later.
        formation_buffer.clear();
        return true;
    }
    // Read before anything is removed, so a bad file leaves the layout on screen untouched.
    std::vector<BattleLayoutRecord> records;
    if (!read_battle_layout_records(name, records)) return false;
    for (BattleEntity& e : b.entities) e.active = 0, e.selected = 0;
    // With the count at 0, new objects fill the table from the first slot in file order.
    b.entity_count = 0;
    // A record whose object cannot be made is skipped whole, so the rest stay in step.
    for (const BattleLayoutRecord& r : records) {
        // Side 0 keeps the object out of formation and stacking. The call works on current_battle,
        // so b has to be the current battle here.
        int e = create_battle_entity(18, 0x8000 + r.model, 0, 0, 0, -1, -1);
        if (e < 0) continue;
        int cell[3] = {r.x, r.y, r.z};
        set_entity_grid_position(b, 0, cell, e);
        BattleEntity& en = b.entities[e];
        // Copied after creation, which has already set one waypoint at the object's starting cell.
        en.waypoint_count = r.waypoint_count;
        std::memcpy(en.waypoints, r.waypoints, sizeof en.waypoints);
    }
    for (int i = 0; i < b.entity_count; ++i) {
        if (b.entities[i].active) {
            b.entities[i].selected = 1;
            break;
        }
    }
    if (b.scene_attached && battle_scene_hooks.entities_replaced) battle_scene_hooks.entities_replaced(b);
    return true;
}

// Returns the index of a new object, or -1. Adding a waypoint also returns -1 when it succeeds,
// because no object is made.
int edit_battle_layout(SpaceBattle& b, const Vec3& p, int entity, int edit, int model_row)
{
    if (!battle_editor_mode || !b.active) return -1;
    int cell[3];
    world_to_grid(b, p, cell);
    if (edit == LAYOUT_ADD_WAYPOINT) {
        if (entity < 0 || entity >= entity_limit(b)) return -1;
        BattleEntity& e = b.entities[static_cast<size_t>(entity)];
        // An entity holds at most four waypoints, and the count is also the index of the next free
        // one.
        if (e.waypoint_count < 0 || e.waypoint_count >= 4) return -1;
        for (int k = 0; k < 3; ++k) e.waypoints[e.waypoint_count][k] = cell[k];
        e.waypoints[e.waypoint_count][3] = 0;
        ++e.waypoint_count;
        return -1;
    }
    SpaceBattle* const keep = current_battle;
    // create_battle_entity works on current_battle, so it is switched for the call and must be put
    // back on each way out.
    current_battle = &b;
    int slot = -1;
    if (edit == LAYOUT_INSERT_AFTER_SELECTION) {
        if (b.entity_count >= MAX_BATTLE_ENTITIES || b.entity_count >= static_cast<int>(b.entities.size())) {
            current_battle = keep;
            return -1;
        }
        // With nothing selected the new object goes to slot 1, or slot 0 in an empty table.
        int last = 0;
        for (int i = 0; i < entity_limit(b); ++i)
            if (b.entities[static_cast<size_t>(i)].active && b.entities[static_cast<size_t>(i)].selected) last = i;
        slot = std::min(last + 1, b.entity_count);
        // Runs from the top down so no entity is overwritten before it has moved. With five
        // entities and number 2 selected, slot 3 is freed and entities 3 and 4 become 4 and 5,
        // with their index field corrected.
        for (int i = b.entity_count; i > slot; --i) {
            b.entities[static_cast<size_t>(i)] = b.entities[static_cast<size_t>(i - 1)];
            b.entities[static_cast<size_t>(i)].index = i;
        }
        b.entities[static_cast<size_t>(slot)] = BattleEntity{};
        // Raised here because create_battle_entity leaves the count alone when it is given a slot.
        ++b.entity_count;
    }
    const int made = create_battle_entity(18, 0x8000 + std::clamp(model_row, 0, 11), 0, 0, 0, slot, 0);
    current_battle = keep;
    if (made < 0) return -1;
    set_entity_grid_position(b, 0, cell, made);
    for (BattleEntity& e : b.entities) e.selected = 0;
    for (BattleGun& g : b.guns) g.selected = 0;
    b.entities[static_cast<size_t>(made)].selected = 1;
    if (b.scene_attached && battle_scene_hooks.entities_replaced) battle_scene_hooks.entities_replaced(b);
    return made;
}

bool save_battle_layout(SpaceBattle& b, const std::string& name)
{
    if (!valid_layout_name(name)) return false;
    // The first four bytes are kept for the count, which is known only after inactive entities
    // have been skipped.
    std::vector<uint8_t> bytes(4);
    int32_t n = 0;
    for (int i = 0; i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[i];
        if (!e.active) continue;
        // The cell is worked out afresh from the position, which also updates the entity itself.
        world_to_grid(b, e.position, e.cell);
        BattleLayoutRecord r{};
        r.x = e.cell[0], r.y = e.cell[1], r.z = e.cell[2];
        r.model = e.model_row;
        r.waypoint_count = e.waypoint_count;
        std::memcpy(r.waypoints, e.waypoints, sizeof r.waypoints);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
        bytes.insert(bytes.end(), p, p + RECORD_SIZE);
        ++n;
    }
    std::memcpy(bytes.data(), &n, 4);
    return platform::write_file_atomic(platform::resolve_path("SPACEWAR/" + name), bytes.data(), bytes.size());
}

int start_new_space_battle(SpaceBattle& b)
{
    SpaceBattle* const keep = current_battle;
    current_battle = &b;
    reset_battle_object(b);
    // The editor battle stands where the star map looked.
    b.galaxy_pos = {0, camera_focus[1], camera_focus[2]};
    // Row 0 of group 18 becomes the first object, and its index, or -1, is the return value.
    const int object = create_battle_entity(18, 0x8000, 0, 0, 0, -1, 0);
    // edit_battle_layout refuses edits until this is set.
    b.active = 1;
    current_battle = keep;
    return object;
}
