// The production panel's 3D content: the flag markers of the slot rows and, per production
// line, the head item as a turning model drawn solid and as a wireframe that trade their
// transparency as the item is built. Once per frame, from the view drawing.
#include "starmap/production_models.h"

#include "engine3d/models.h"
#include "engine3d/texcache.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "shell/main.h"
#include "base/routines.h"
#include "starmap/scene.h"
#include "starmap/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Gives each production line one model shown through two boxes, a solid one and a wireframe one.
// The load and release bytes are requests: prepare_production_model first serves the releases,
// then the loads, and last turns and fades what is there. load_line sets the present byte once
// both boxes are placed, and step_line does nothing without it. A line's rotation outlives its
// model, so the next item goes on turning from the same angle.
ModelNode* line_model_0 = nullptr;
ModelNode* line_model_1 = nullptr;
BoxHandle line_model_box_0, line_model_box_1;
BoxHandle line_wire_box_0, line_wire_box_1;
matrix33 line_model_rotation_0, line_model_rotation_1;

namespace {

// An element of a rotation matrix lies between -1 and 1, so 100 cannot be mistaken for a real one.
constexpr float NO_ROTATION = 100;
constexpr int FIRST_GROUND_UNIT_HULL = 19;
constexpr uint32_t RELIT_EVERY_FRAME = 0x1000;
constexpr uint32_t WIREFRAME = 0x40;

// The named globals of one production line.
struct Line {
    // The references bind to the globals, so a write through a Line lands in them at once, also
    // when the Line is a local copy.
    uint8_t& load;
    uint8_t& release;
    uint8_t& present;
    ModelNode*& model;
    BoxHandle& solid;
    BoxHandle& wire;
    matrix33& rotation;
    float& progress;
    float size;
    float x;
};

Line line_state(int line)
{
    if (line == 0)
        return {line_model_load_0, line_model_release_0,  line_model_present_0, line_model_0, line_model_box_0,
                line_wire_box_0,   line_model_rotation_0, line_progress_0,      0.375f,       -540};
    return {line_model_load_1, line_model_release_1,  line_model_present_1, line_model_1, line_model_box_1,
            line_wire_box_1,   line_model_rotation_1, line_progress_1,      0.28f,        540};
}

bool empire_index_ok(int e) { return e >= 0 && e <= 18; }

void release_line(Line& l)
{
    // The spin has to be read before the solid box goes; without a box the rotation saved earlier
    // stays.
    if (box_of(l.solid)) get_box_rotation_matrix(l.solid, l.rotation);
    remove_box(l.solid);
    remove_box(l.wire);
    release_model(l.model);
    l.model = nullptr;
    l.release = 0;
    l.present = 0;
}

void place_box(const Line& l, BoxHandle& box, float z, TextureSet* texture)
{
    add_model_sized(l.model, production_container, l.size, box);
    BoxHandle sub;
    if (texture && get_sub_handle(box, sub, 0)) set_box_model_texture(sub, texture);
    set_box_rotation(box, 1.57075f, 0, 0);
    set_box_relative(box, 0);
    set_box_position(box, l.x, -350, z);
    // Tilts the model about x by the same -0.5 that step_line builds into its axis; change both
    // together.
    rotate_box_axis(box, Vector3{1, 0, 0}, -0.5f);
}

// Serves a pending load. An empty slot leaves the request up, so the next frame tries again; an
// unusable design or a model that fails to load clears it, which keeps the log from filling every
// frame.
void load_line(int line, Line& l)
{
    if (!l.load || !planet_in_table(AktPlanet)) return;
    const BolygoTipus& p = Bolygok[AktPlanet];
    const int design = p.gyartas.terv[line][0];
    if (design == 0) {
        // The request waits for the slot to fill (or for its release).
        if (line == 0) game_log("Valami szivas volt a PrShipAdd-dal");
        return;
    }
    const int owner = p.pTulaj;
    const TervTipus* d = design_in_table(owner, design) ? design_record(owner, design) : nullptr;
    std::string file;
    int kind = 0;
    if (!d || !production_line_model(line, *d, file, kind)) {
        game_log("Production line %d of planet %d: design %d has no model", line, AktPlanet, design);
        l.load = 0;
        return;
    }
    set_model_row_folders(kind);
    l.model = load_model_by_name_b(file.c_str(), 1);
    if (!l.model) {
        game_log("Production line %d of planet %d: model %s not loaded", line, AktPlanet, file.c_str());
        l.load = 0;
        return;
    }
    if (l.model->chain_next) l.model->chain_next->chain_value = 0;
    TextureSet* texture = nullptr;
    // Hulls from 19 up map to texture kinds from 0, so hull 21 gives kind 2. A lower hull on this
    // line keeps the model's own texture.
    if (line == 1 && d->tAlap >= FIRST_GROUND_UNIT_HULL) {
        const std::string name = ground_unit_texture_name(d->tAlap - FIRST_GROUND_UNIT_HULL, owner);
        const std::string folder = set_texture_folder("textures/colony/");
        if (!name.empty()) texture = load_texture(name.c_str(), 1, 0);
        set_texture_folder(folder.c_str());
    }
    place_box(l, l.solid, -1600, texture);
    set_box_flags(l.solid, RELIT_EVERY_FRAME);
    place_box(l, l.wire, -1595, texture);
    set_box_flags(l.wire, WIREFRAME | RELIT_EVERY_FRAME);
    // The first model of a line supplies the starting rotation. Later ones take over the saved
    // one, on both boxes, or solid and wireframe would stand at different angles.
    if (l.rotation.m[0][0] == NO_ROTATION) {
        get_box_rotation_matrix(l.solid, l.rotation);
    } else {
        set_box_rotation_matrix(l.solid, l.rotation);
        set_box_rotation_matrix(l.wire, l.rotation);
    }
    l.present = 1;
    l.load = 0;
}

void step_line(Line& l)
{
    if (!l.present) return;
    // The upright y axis tilted by -0.5 about x, so the model spins about its own leaning axis. At
    // 0.05 a call a full turn takes about 126 frames.
    const Vector3 axis{0, std::cos(-0.5f), std::sin(-0.5f)};
    rotate_box_axis(l.solid, axis, 0.05f);
    rotate_box_axis(l.wire, axis, 0.05f);
    // The clamp writes back to the line's global progress. Progress 0 becomes 0.05, giving the
    // solid 0.95 transparency and the wireframe 0.05, so neither copy reaches either extreme.
    l.progress = std::clamp(l.progress, 0.05f, 0.95f);
    set_box_transparency(l.solid, 1 - l.progress);
    set_box_transparency(l.wire, l.progress);
    if (transition_capture && !capture_keeps_hud) {
        hide_box(l.solid);
        hide_box(l.wire);
    }
}

void set_marker(int box, bool set, TextureSet* clear_texture)
{
    // The slot's material sits on its mesh, the slot box's first sub-box.
    BoxHandle mesh;
    if (box < 0 || box >= PRODUCTION_SLOTS || !box_of(production_slot_boxes[box]) ||
        !get_sub_handle(production_slot_boxes[box], mesh, 0))
        return;
    set_box_model_texture(mesh, set ? production_textures[2] : clear_texture);
}

} // namespace

std::string ground_unit_texture_name(int kind, int empire)
{
    static const char* const names[GROUND_UNIT_KINDS] = {"kerekes", "kozep", "lebeg", "lanc", "aknarak"};
    if (kind < 0 || kind >= GROUND_UNIT_KINDS) return {};
    char name[32];
    // Kind 2 of empire 3 gives "tankok/lebeg3.bmp"; empire 14 is clamped to 10.
    std::snprintf(name, sizeof name, "tankok/%s%d.bmp", names[kind], std::clamp(empire, 0, 10));
    return name;
}

bool production_line_model(int line, const TervTipus& design, std::string& file, int& folder_kind)
{
    const StarMapModelRow* row = star_map_model_row(design.tAlap);
    if (!row) return false;
    file = row->file;
    folder_kind = row->folder_kind;
    if (folder_kind != 1 || file.size() < 5) return true;
    // The race digit; an empire outside the table keeps the row's own model.
    const int empire = line == 1 ? EN : (design.tAlap <= 11 ? design.tEredetiTulaj : -1);
    if (empire_index_ok(empire)) file[4] = char('0' + std::min(int(PlayerFaj[empire]), 8));
    return true;
}

// Forgets handles and pointers without removing boxes or releasing models; release_line does that
// work.
void reset_production_line_models()
{
    line_model_present_0 = line_model_present_1 = 0;
    line_model_release_0 = line_model_release_1 = 0;
    line_model_load_0 = line_model_load_1 = 0;
    line_model_0 = line_model_1 = nullptr;
    line_model_box_0 = line_model_box_1 = BoxHandle{};
    line_wire_box_0 = line_wire_box_1 = BoxHandle{};
    line_model_rotation_0.m[0][0] = NO_ROTATION;
    line_model_rotation_1.m[0][0] = NO_ROTATION;
}

void prepare_production_model()
{
    const bool planet = planet_in_table(AktPlanet);
    // Without a valid planet g is null and every marker falls back to its clear texture.
    const BolygoGyartasTipus* g = planet ? &Bolygok[AktPlanet].gyartas : nullptr;
    // 1-2. Flag markers: the repeat flag of every slot, the to-orbit flag of the ground unit slots.
    for (int line = 0; line < 2; ++line)
        for (int s = 0; s < 4; ++s)
            set_marker(4 * (4 * line + s) + 3, g && g->ismetles[line][s], production_textures[0]);
    for (int s = 0; s < 4; ++s) set_marker(4 * (4 + s) + 2, g && g->orbitba[1][s], production_textures[1]);
    // 3-6. Releases first, so that a pending load replaces the model.
    Line l0 = line_state(0), l1 = line_state(1);
    if (l0.release) release_line(l0);
    if (l1.release) release_line(l1);
    load_line(1, l1);
    load_line(0, l0);
    // 7-8.
    step_line(l0);
    step_line(l1);
    // 9.
    set_model_folder("vector/starmap/");
    set_texture_folder("textures/starmap/");
}
