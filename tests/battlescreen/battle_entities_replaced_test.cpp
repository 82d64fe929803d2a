// A shown battle whose entities are made anew shows them at once: a formation picked for the
// local side, which may spread one stack over many slots, and newcomers that join the battle
// while it is on the screen each get the model of their row, and every own ship is picked; a
// join builds the battle's scene again.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_selection.h"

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

} // namespace
