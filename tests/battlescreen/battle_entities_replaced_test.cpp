// A shown battle whose entities are made anew shows them at once: a formation picked for the
// local side, which may spread one stack over many slots, and newcomers that join the battle
// while it is on the screen each get the model of their row, and every own ship is picked; a
// join builds the battle's scene again.
#include "battle_frame_fixture.h"
#include "base/options.h"
#include "battlescreen/battle_selection.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"

#include <functional>

using namespace battletest;

namespace {

class BattleEntitiesReplaced : public BattleDrawWorld {};

TEST_F(BattleEntitiesReplaced, NewEntitiesOfAShownBattleGetTheirModels)
{
    struct Case {
        const char* why;
        std::function<void(BattleEntitiesReplaced& t, SpaceBattle& b, int own_fleet)> act;
    } cases[] = {
        {"a formation spreads the stack",
         [](BattleEntitiesReplaced&, SpaceBattle& b, int) {
             ot2test::write_file("SPACEWAR/felallas3", layout_bytes(rows_of_slots(32)));
             ASSERT_TRUE(load_battle_layout(b, "felallas3"));
         }},
        {"newcomers join",
         [](BattleEntitiesReplaced& t, SpaceBattle&, int own_fleet) {
             battle_scene.flight.arriving = 0;
             ASSERT_EQ(t.start({own_fleet, t.fleet(3, 4)}), 0) << "the shown battle is joined";
             EXPECT_EQ(battle_scene.flight.arriving, 1) << "its scene was built again: the camera flies in";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        release_all_battles();
        // One slot for the six own ships: they start as one stack.
        ot2test::write_file("SPACEWAR/felallas1", layout_bytes(rows_of_slots(1)));
        const int own = fleet(1, 6);
        ASSERT_EQ(start({own, fleet(2, 2)}), 0);
        SpaceBattle& b = show_slot_zero();
        b.local_side = 1;
        const int before = entity_limit(b);
        clear_battle_selection(b);
        c.act(*this, b, own);
        ASSERT_GT(entity_limit(b), before) << "more entities than the scene was built with";
        ASSERT_TRUE(b.scene_attached);
        for (int i = 0; i < entity_limit(b); ++i) {
            const BattleEntity& e = b.entities[size_t(i)];
            if (!e.active) continue;
            EXPECT_NE(battle_entity_box(i), nullptr) << "entity " << i << " of side " << e.side;
            EXPECT_EQ(e.selected, e.side == 1) << "entity " << i;
        }
        EXPECT_EQ(battle_selection.own_selected, battle_selection.selection_count);
        EXPECT_GE(battle_selection.own_selected, 1);
        detach_battle_scene(b);
    }
}

// An entity's model glows in its design's own colour (red and blue exchanged) and takes the
// graphics detail setting, which the attach reads afresh (the star map's scene stays behind
// the battle: nothing else sets it anew).
class BattleModelsInGalaxy : public GalaxyBattleWorld {};

TEST_F(BattleModelsInGalaxy, ModelsGlowInTheirColourAndFollowTheDetailSetting)
{
    ASSERT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
    SpaceBattle& b = space_battles[0];
    b.entities[0].glow_colour = 0x00112233;
    const int detail = model_detail;
    model_detail = 2;
    model_detail_level = 5;
    show_slot_zero();
    EXPECT_EQ(model_detail_level, 2) << "the attach reads the setting";
    model_detail = detail;
    for (int i = 0; i < entity_limit(b); ++i) {
        const BoxType* box = battle_entity_box(i);
        ASSERT_NE(box, nullptr) << i;
        EXPECT_NE(box->flags & 0x10000000u, 0u) << i;
        int lit = 0;
        for (const BoxLight& l : box->lights)
            if (l.kind == 0) {
                ++lit;
                EXPECT_EQ(l.colour, 0x00332211u) << i;
            }
        EXPECT_EQ(lit, i == 0 ? 1 : 0) << i;
    }
}

} // namespace
