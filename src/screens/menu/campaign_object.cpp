// The campaign object: a model that opens in front of the player and spreads the three
// campaign items on a turning circle.
#include "menu/menu_scene.h"
#include "menu/menu_state.h"

#include "display/ddutil.h"
#include "engine3d/models.h"
#include "engine3d/texcache.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/vocab.h"

#include <cmath>

namespace {

// Loads the campaign model and, on each update, places its pieces from the campaign state that
// step_campaign_tick advances. While opening, the model plays its own frames; afterwards its shell
// is hidden and the three items are moved by blending positions with campaign_zoom.
// load_menu_start_model must run first, since it fills the handles and home positions the other
// functions use. The items' mouse zones are switched on only while the circle is at rest.
BoxHandle object_box;
LightHandle object_light;
LightHandle item_lights[3];
// Home positions of the nine item pieces, recorded once per run.
Vector3 home[15];
bool home_recorded = false;

// Pieces of campaign item i: the core first.
constexpr int ITEM_PIECES[3][3] = {{2, 9, 10}, {0, 11, 12}, {1, 13, 14}};
// clang-format off
constexpr float REST[3][3] = {{0, -336.90625f, -37.57097f}, {0, -0.87123f, -37.57097f}, {0, 334.71591f, -37.88483f}};
// clang-format on

bool piece(int i, BoxHandle& out) { return get_sub_handle(object_box, out, i); }

// Puts one value in three colour bytes, so 100 gives 0x646464; v must stay within 0 to 255 or it
// spills into the next byte.
uint32_t grey(int v) { return uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }

void show_shell(bool shown)
{
    for (int i = 3; i <= 8; ++i) {
        BoxHandle p;
        if (!piece(i, p)) continue;
        if (shown)
            show_box(p);
        else
            hide_box(p);
    }
}

// Places one item's pieces; returns the centre of its third piece. The object stands in view
// space, so the centre is a view-space point.
Vector3 place_campaign_item(int item, float x, float y, float z, float transparency)
{
    Vector3 centre{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        BoxHandle p;
        if (!piece(ITEM_PIECES[item][k], p)) continue;
        // The core is set 100 further along z than the item's two other pieces.
        set_box_position(p, x, y + campaign.campaign_text_offset, k == 0 ? z + 100 : z);
        set_box_transparency(p, transparency);
        // Transparency 0 is opaque and 1 invisible; a piece that has faded out completely is
        // hidden instead of drawn.
        if (transparency <= 0.99999f)
            show_box(p);
        else
            hide_box(p);
        if (item == 0) clear_box_flags(p, 4);
        if (k == 2) {
            // The world position is read just below, so the transforms must be brought up to date
            // after the move. If the third piece is missing, the centre stays at the origin.
            update_world_transforms(scene_root, -1, 0);
            if (BoxType* b = box_of(p)) centre = {b->world_position[0], b->world_position[1], b->world_position[2]};
        }
    }
    return centre;
}

} // namespace

void load_menu_start_model()
{
    set_texture_folder("textures/main/");
    set_model_folder("vector/main/");
    object_box = {};
    if (ModelNode* model = load_model_by_name("kezdo_.xvb", 0)) add_model_sized(model, scene_root, 0.61f, object_box);
    // If the model cannot be loaded, an empty box takes its place, so object_box still names a box
    // for the calls that follow.
    if (!object_box.set()) add_empty_box(scene_root, object_box);
    set_box_position(object_box, 0, 0, -800);
    set_box_relative(object_box, 0);
    clear_box_flags(object_box, 2);
    add_directional_light(220u << 16 | 200u << 8 | 200u, Vector3{0, 0, -1000}, object_box, object_light);
    campaign.campaign_light_added = 1;
    hide_box(object_box);
    const int cores[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        BoxHandle p;
        // Clearing the handle first keeps one from an earlier load from surviving when the piece
        // is missing.
        item_lights[i] = {};
        if (!piece(cores[i], p)) continue;
        add_point_light(grey(100), p, item_lights[i]);
        set_box_flags(p, 0x40000);
    }
    hide_box(object_box);
    // Must come before reset_campaign_pieces, which writes these positions back; with home still
    // all zero it would put every item piece at the origin.
    if (!home_recorded) {
        for (int i = 0; i < 15; ++i) {
            BoxHandle p;
            if (piece(i, p)) get_box_position(p, home[i]);
        }
        home_recorded = true;
    }
    // The scene load resets the selection state.
    reset_selection_state();
    show_box(object_box);
    show_shell(true);
    reset_campaign_pieces();
}

void reset_campaign_pieces()
{
    for (const auto& item : ITEM_PIECES)
        for (int i : item) {
            BoxHandle p;
            if (!piece(i, p)) continue;
            set_box_position(p, home[i].x, home[i].y, home[i].z);
            set_box_transparency(p, 0);
            set_box_rotation(p, 0, 0, 0);
        }
}

void show_campaign_object()
{
    show_box(object_box);
    show_shell(true);
    reset_campaign_pieces();
}

void remove_campaign_object_light()
{
    remove_light(object_light);
    for (LightHandle& l : item_lights) remove_light(l);
    campaign.campaign_light_added = 0;
}

void update_campaign_object()
{
    if (current_screen != SCREEN_MAINMENU) return;
    // The zones are switched off on every update and on again only by the last branch below, so
    // the items cannot be hit while opening, closing or choosing a difficulty.
    disable_mouse_zones(14, 16);
    if (!campaign.campaign_mode) {
        hide_box(object_box);
        return;
    }
    show_box(object_box);
    for (int i = 0; i < 3; ++i) set_light_colour(item_lights[i], grey(i == campaign.described_campaign ? 255 : 100));
    if (!campaign.campaign_opened) {
        set_box_frame(object_box, campaign.campaign_open_frame);
        return;
    }
    clear_box_flags(object_box, 2);
    show_shell(false);
    // Each item has one piece turning this way and one turning the other way in the loop below: 9
    // against 10, 11 against 12, 14 against 13.
    for (int i : {9, 11, 14}) {
        BoxHandle p;
        if (piece(i, p)) add_box_rotation(p, 0, 0, 0.02f);
    }
    for (int i : {10, 12, 13}) {
        BoxHandle p;
        if (piece(i, p)) add_box_rotation(p, 0, 0, -0.02f);
    }
    // k is the zoom as a share of 1 and q the rest, so each position below blends two end points:
    // at zoom 25, k is 0.25 and q is 0.75.
    const float k = campaign.campaign_zoom / 100, q = 1 - k;
    for (int i = 0; i < 3; ++i) {
        // The items sit a third of a turn apart on a circle of radius 230, and campaign_spin turns
        // them all together.
        const float a = campaign.campaign_spin + (float(i) / 3) * 6.283f;
        const float S = std::sin(a) * 230, C = std::cos(a) * 230;
        const float rx = REST[i][0], ry = REST[i][1], rz = REST[i][2];
        if (campaign.difficulty_ring_shown || campaign.difficulty_ring_leaving) {
            // The sine makes the path swing outward in depth: item 1 goes from about -38 at k = 1
            // through about 731 halfway to 700 at k = 0. The chosen item ends in the centre, while
            // the others fly out to five times the radius and fade.
            const float depth = k * rz + (std::sin(q * 3.1415f) * 800 + 700) * q;
            if (i == campaign.selected_campaign)
                place_campaign_item(i, k * S, k * C, depth, 0.001f);
            else
                place_campaign_item(i, (5 * q + k) * S, (5 * q + k) * C, depth, q);
        } else if (campaign.campaign_start_requested) {
            // Starts at depth 700 in the centre, where the difficulty stage left the item, so it
            // does not jump; it then recedes to 1400 and fades out as k reaches 1.
            if (i == campaign.selected_campaign) place_campaign_item(i, 0, 0, 700 * q + 1400 * k, k);
        } else if (campaign.campaign_closing) {
            // Closing widens the circle to 1.5 times its radius, 345, while the items recede to
            // 900 and vanish at k = 0, when the tick ends campaign mode.
            place_campaign_item(i, k * S + 1.5f * q * S, k * C + 1.5f * q * C,
                                k * rz + (std::sin(q * 3.1415f) * 800 + 900) * q, q);
        } else {
            const Vector3 centre = place_campaign_item(i, q * rx + k * S, q * ry + k * C, rz, 0.001f);
            float x, y;
            // Zones follow the turning items, so they are redefined each time as a 160 by 160
            // square around the projected centre: a centre at 400, 300 gives a corner at 320, 220.
            if (k > 0.999f && project_view_to_virtual(centre, x, y)) {
                define_mouse_zone(14 + i, 0, int(x) - 80, int(y) - 80, 160, 160, zone_tooltip_text(15, 1, 23).c_str(),
                                  0, 0);
                enable_mouse_zone(14 + i);
            }
        }
    }
}
