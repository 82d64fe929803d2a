// The weapon-group bar as the player sees it: the boxes of each button show its group's state
// and charge, buttons slide in and out with their groups, the click zones lie where the icons
// are drawn, and the formation picture goes with the formation choice.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "battlescreen/battle_weapon_bar.h"
#include "engine3d/texcache.h"
#include "shell/mouse.h"
#include "story/story.h"

#include <cstdlib>

using namespace battletest;

namespace {

class WeaponBar : public BattleDrawWorld {
public:
    void TearDown() override
    {
        StoryAdat.PlayerNoRetreat = 0;
        BattleDrawWorld::TearDown();
    }
    // Five own ships against six, all own ships selected, the fly-in over, the zones defined.
    SpaceBattle& shown(bool formations = false)
    {
        int mine = fleet(1, 5), theirs = fleet(2, 6);
        EXPECT_EQ(start({theirs, mine}), 0);
        SpaceBattle& b = space_battles[0];
        b.formation_mode = formations ? 1 : 0;
        show_slot_zero();
        define_battle_menu();
        game_paused = 0;
        for (int i = 0; i < b.entity_count; ++i)
            if (b.entities[size_t(i)].active && b.entities[size_t(i)].side == b.local_side) own_ships.push_back(i);
        return b;
    }
    // The group of the own ships' first weapon.
    int carried_group(const SpaceBattle& b) const
    {
        const int t = b.entities[size_t(own_ships.at(0))].weapons.at(0).type;
        for (int g = 0; g < WEAPON_GROUPS - 1; ++g)
            if ((WeaponGroups[g].mask >> t) & 1u) return g;
        return -1;
    }
    static void steps(SpaceBattle& b, int n)
    {
        for (int k = 0; k < n; ++k) step_weapon_group_bar(b);
    }
    std::vector<int> own_ships;
};

const BoxType& box(const BoxHandle& h)
{
    static const BoxType none{};
    const BoxType* b = box_of(h);
    return b ? *b : none;
}

TEST_F(WeaponBar, BoxesShowTheGroupsStateAndCharge)
{
    SpaceBattle& b = shown();
    const int g = carried_group(b);
    ASSERT_GE(g, 0);
    ASSERT_GT(battle_selection.own_selected, 0);
    const MenuButton& m = weapon_group_bar.buttons[g];
    struct Row {
        const char* why;
        uint32_t mask_first, mask_rest; // the first own ship's weapon mask, the others'
        int countdown;                  // of every own weapon of the group, in reloads * 4
        bool highlight;
        float transparency;
        float frame; // of the charge dial
    } rows[] = {
        {"all on, loaded", ~0u, ~0u, -4, false, 0, 17 * 1.65f},
        {"some on, half loaded", 0u, ~0u, 2, true, 0.75f, 8 * 1.65f},
        {"none on, just fired", 0u, 0u, 4, true, 0.5f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        for (size_t k = 0; k < own_ships.size(); ++k) {
            BattleEntity& e = b.entities[size_t(own_ships[k])];
            e.weapon_mask = k == 0 ? r.mask_first : r.mask_rest;
            for (EntityWeapon& w : e.weapons)
                if ((WeaponGroups[g].mask >> w.type) & 1u) w.countdown = w.reload * r.countdown / 4;
        }
        steps(b, MENU_SLIDE_STEPS);
        update_weapon_group_bar(b, 320);
        EXPECT_EQ(m.slide, MENU_SLIDE_STEPS);
        EXPECT_FALSE(box(m.icon).hidden);
        EXPECT_FALSE(box(m.indicator).hidden);
        EXPECT_EQ(box(m.indicator).frame, static_cast<int>(r.frame * 256));
        EXPECT_EQ(!box(m.highlight).hidden, r.highlight);
        if (r.highlight) {
            EXPECT_FLOAT_EQ(box(m.highlight).transparency, r.transparency);
        }
    }
    // A group none of the ships carries stays out of sight, and so does the retreat button's dial.
    const int absent = g == 0 ? 1 : 0;
    ASSERT_EQ(weapon_group_bar.stats.total[absent], 0);
    EXPECT_TRUE(box(weapon_group_bar.buttons[absent].icon).hidden);
    EXPECT_FALSE(is_mouse_zone_enabled(3 + absent));
    EXPECT_TRUE(box(weapon_group_bar.buttons[9].indicator).hidden);

    // Fire mode: the chosen button blinks, an all-on group with the frame in the light phase.
    for (int i : own_ships) b.entities[size_t(i)].weapon_mask = ~0u;
    steps(b, 1);
    battle_scene.mouse.fire_group = g;
    battle_screen.menu_blink_counter = 30;
    update_weapon_group_bar(b, 320);
    EXPECT_TRUE(box(m.icon).hidden);
    EXPECT_TRUE(box(m.highlight).hidden);
    battle_screen.menu_blink_counter = 50;
    update_weapon_group_bar(b, 320);
    EXPECT_FALSE(box(m.icon).hidden);
    EXPECT_FALSE(box(m.highlight).hidden);
}

TEST_F(WeaponBar, AGroupWithNothingToFireSlidesAwayAndItsZoneGoes)
{
    SpaceBattle& b = shown();
    const int g = carried_group(b);
    ASSERT_GE(g, 0);
    steps(b, MENU_SLIDE_STEPS);
    update_weapon_group_bar(b, 320);
    const MenuButton& m = weapon_group_bar.buttons[g];
    const float full_z = m.z;
    EXPECT_FLOAT_EQ(full_z, -600);
    // Nothing selected: no group is at hand, every group button slides out towards the camera.
    clear_battle_selection(b);
    steps(b, MENU_SLIDE_STEPS / 2);
    update_weapon_group_bar(b, 320);
    EXPECT_EQ(m.shown, 0);
    EXPECT_EQ(m.slide, MENU_SLIDE_STEPS / 2);
    EXPECT_GT(m.z, full_z);
    EXPECT_FALSE(box(m.icon).hidden) << "still on its way out";
    EXPECT_TRUE(is_mouse_zone_enabled(3 + g));
    steps(b, MENU_SLIDE_STEPS / 2);
    update_weapon_group_bar(b, 320);
    EXPECT_EQ(m.slide, 0);
    EXPECT_TRUE(box(m.icon).hidden);
    EXPECT_TRUE(box(m.indicator).hidden);
    EXPECT_FALSE(is_mouse_zone_enabled(3 + g));
}

// The retreat button is there while the side can move and the story lets the player retreat.
TEST_F(WeaponBar, RetreatButtonFollowsMobilityAndTheStory)
{
    SpaceBattle& b = shown();
    struct Row {
        const char* why;
        uint8_t mobile;
        int32_t no_retreat;
        int shown;
    } rows[] = {
        {"mobile", 1, 0, 1},
        {"nothing can move", 0, 0, 0},
        {"the story forbids retreat", 1, 1, 0},
    };
    for (const Row& r : rows) {
        b.sides[b.local_side].mobile = r.mobile;
        StoryAdat.PlayerNoRetreat = r.no_retreat;
        steps(b, 1);
        EXPECT_EQ(weapon_group_bar.buttons[9].shown, r.shown) << r.why;
    }
}

// Where each fully shown icon is drawn, its zone answers the mouse: the pixels the bar adds to
// the frame lie inside the zones, and a click at a zone's middle hits that button.
TEST_F(WeaponBar, ZonesLieWhereTheIconsAreDrawn)
{
    SpaceBattle& b = shown();
    const int g = carried_group(b);
    ASSERT_GE(g, 0);
    b.sides[b.local_side].mobile = 1;
    for (int i : own_ships)
        for (EntityWeapon& w : b.entities[size_t(i)].weapons) w.countdown = -1; // dials full
    mouse_x = 320, mouse_y = 240;
    auto frame = [&](int slide) {
        for (MenuButton& m : weapon_group_bar.buttons) m.slide = slide;
        draw_space_battles();
        return starmap_scene::back_buffer_pixels();
    };
    steps(b, 1);
    const std::vector<uint32_t> without = frame(0);
    const std::vector<uint32_t> with = frame(MENU_SLIDE_STEPS);
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES")) starmap_scene::save_bmp(std::string(keep) + "/weapon_bar.bmp");
    int inside[MENU_BUTTONS] = {}, outside = 0;
    for (int y = 20; y < 480; ++y)
        for (int x = 380; x < 640; ++x) {
            if (with[size_t(y) * 640 + size_t(x)] == without[size_t(y) * 640 + size_t(x)]) continue;
            // An icon is a pixel wider than its zone.
            int hit = -1;
            for (int i = 0; i < MENU_BUTTONS; ++i) {
                const MouseZone& z = mouse_zone_record(33 + i);
                if (x >= z.x - 1 && x <= z.x + z.width && y >= z.y - 1 && y <= z.y + z.height) hit = i;
            }
            hit >= 0 ? ++inside[hit] : ++outside;
        }
    for (int i = 0; i < MENU_BUTTONS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(inside[i], 400) << "the icon fills most of its zone";
        mouse_x = 620, mouse_y = 42 * i + 50 + (i == 9 ? 15 : 0);
        EXPECT_EQ(hit_test_mouse_zones(), 33 + i);
    }
    EXPECT_LT(outside, 20);
}

// While the formations are offered the icons wear the formation picture; "Start battle" lets
// the buttons slide out, and only when the first is out does the choice end and the icons get
// their own pictures back.
TEST_F(WeaponBar, FormationPictureGoesWhenTheButtonsHaveSlidOut)
{
    SpaceBattle& b = shown(true);
    const MenuButton& m = weapon_group_bar.buttons[0];
    BoxHandle mesh;
    ASSERT_TRUE(get_sub_handle(m.icon, mesh, 0));
    set_texture_folder("textures/spacewar/");
    TextureSet* formation = load_texture("final2x.bmp", 0, 0);
    ASSERT_NE(formation, nullptr);
    XVMStruct* material = nullptr;
    get_model_material_pointer(mesh, material);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->texture, formation);
    steps(b, MENU_SLIDE_STEPS);
    for (const MenuButton& k : weapon_group_bar.buttons) EXPECT_EQ(k.slide, MENU_SLIDE_STEPS);
    b.formation_closing = 1;
    steps(b, MENU_SLIDE_STEPS);
    EXPECT_EQ(b.formation_mode, 1) << "the buttons are still on their way out";
    steps(b, 1);
    EXPECT_EQ(b.formation_mode, 0);
    EXPECT_EQ(b.formation_closing, 0);
    get_model_material_pointer(mesh, material);
    ASSERT_NE(material, nullptr);
    EXPECT_NE(material->texture, formation);
    EXPECT_EQ(std::string(mouse_zone_record(33).tooltip), zone_tooltip_text(11, 3, 1));
}

} // namespace
