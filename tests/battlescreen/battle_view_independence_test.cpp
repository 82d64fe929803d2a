// The battle screen only looks: FoughtBattle's meeting fought while screen 11 shows it, with
// the screen's input steps, edge scrolling, zoom, selection, panel statistics and particle
// effects running at random rates between ticks, ends exactly as the battle without a screen.
#include "../spacebattle/battle_fixture.h"
#include "battlescreen/battle_particles.h"
#include "battlescreen/battle_scene.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "engine3d/scene.h"
#include "platform/clock.h"
#include "shell/main.h"
#include "base/screen_state.h"

#include <cstdlib>
#include <memory>

using namespace battletest;

namespace {

struct Outcome {
    int ticks = 0, winner = -1, ships_lost = 0;
    int32_t stream6 = 0;
    std::vector<int> roster_status;
    std::string log;
    bool operator==(const Outcome&) const = default;
};

class ViewIndependence : public BattleWorld {
public:
    void TearDown() override
    {
        for (SpaceBattle& b : space_battles) detach_battle_scene(b);
        battle_scene = BattleSceneState{};
        battle_viewer_headless = 1;
        current_screen = 0;
        requested_screen = 0;
        BattleWorld::TearDown();
    }
    // FoughtBattle's meeting: 16 armed ships with fighters and troops against 10 at the
    // defender's planet with 3 guns; the defender is the local, human empire.
    Outcome fight(bool shown)
    {
        Outcome o;
        size_t log_start = log.file("prglog.!").size();
        size_t story_log_start = log.file("story.!").size();
        int attacker = fleet(2, 16);
        Tervek[2][ship[2]].tPodDarab[1] = 3;
        carry(attacker, fighter[2], 40);
        carry(attacker, troop[2], 6);
        int defender = fleet(1, 10);
        guns_on_planet(3, 1, 3);
        EXPECT_EQ(start({attacker, defender}, 3, true), 0);
        SpaceBattle& b = space_battles[0];
        battle_speed_factor = 4;
        if (shown) {
            // The program clock advances by the frames' own random lengths.
            clock = std::make_unique<ot2test::ScopedEnv>("OT2_CLOCK_STEP_MS", "1");
            platform::reset_clock_for_tests();
            battle_viewer_headless = 0;
            current_screen = SCREEN_BATTLE;
            // Auto battle: the computer plans the local side as the viewer without a screen does.
            b.sides[1].computer_controlled = 1;
            battle_screen = BattleScreenState{};
            create_root_scene();
            current_battle_index = 0;
            current_battle = &b;
            load_space_battle_assets(b, 0);
        }
        BattleParticlePools pools;
        init_particle_pools(pools);
        std::srand(4242);
        while (b.active && o.ticks < 20000) {
            if (shown) {
                // Leaving the screen and coming back mid-battle, besides the random ones.
                if (o.ticks == 60) detach_battle_scene(b), ++detaches;
                if (o.ticks == 70) load_space_battle_assets(b, 0), ++attaches;
                view_frames(b, pools);
                ship_view_seen += battle_scene.flight.ship_view;
            }
            step_space_battles();
            ++o.ticks;
            if (b.finished && shown) leave_finished_battles();
        }
        if (clock) {
            clock.reset(); // the real clock again for whatever runs next
            platform::reset_clock_for_tests();
        }
        o.winner = last_space_battle_winner;
        o.ships_lost = space_battle_stats.ships_lost;
        o.stream6 = RandomStreams[6];
        for (int i = 0; i < SpaceWarParticipantCount; ++i) o.roster_status.push_back(SpaceWarParticipants[i].status);
        // Stream draws go to the program log, the battle's end and roster lines to the story log.
        std::string all = log.file("prglog.!").substr(log_start) + log.file("story.!").substr(story_log_start);
        for (size_t pos = 0; pos < all.size();) {
            size_t end = all.find('\n', pos);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(pos, end - pos);
            if (line.find("R 6,") != std::string::npos || line.find("Zurharc") != std::string::npos) o.log += line + "\n";
            pos = end + 1;
        }
        return o;
    }

    // What the screen does between two ticks, at a random frame rate: input steps with the
    // mouse at random places (edge scrolling), zoom, a detach and re-attach now and then,
    // selection by keys and clicks, the panel statistics and effects.
    void view_frames(SpaceBattle& b, BattleParticlePools& pools)
    {
        for (int steps = std::rand() % 8; steps > 0; --steps) {
            mouse_x = std::rand() % 640, mouse_y = std::rand() % 480;
            if (std::rand() % 3 == 0) mouse_x = 0;
            battle_screen.cameras[0].zoom_speed = static_cast<float>(std::rand() % 3 - 1);
            if (std::rand() % 500 == 0) {
                if (b.scene_attached)
                    detach_battle_scene(b), ++detaches;
                else
                    load_space_battle_assets(b, 0), ++attaches;
            }
            run_active_battle_hook();
            battle_mouse_scroll();
        }
        // The draw step: camera flight, scene, overlays and the view mouse (no button held),
        // 5 to 80 ms after the last frame.
        platform::sleep_ms(static_cast<uint32_t>(5 + std::rand() % 76));
        draw_space_battles();
        switch (std::rand() % 6) {
        case 0: select_all_own(b); break;
        case 1: toggle_entity_selection(b, std::rand() % std::max(1, b.entity_count)); break;
        case 2: recount_battle_selection(b); break;
        case 3: toggle_ship_view(b); break;
        case 4: battle_scene.follow.on = !battle_scene.follow.on; break;
        default: break;
        }
        weapon_group_stats(b);
        selection_model_key(b);
        for (int i = 0; i < b.entity_count; ++i)
            if (b.entities[i].active && std::rand() % 20 == 0) emit_explosion(pools, 10, 1, 0.5f, 0.8f, b.entities[i].position);
    }
    int detaches = 0, attaches = 0, ship_view_seen = 0;
    std::unique_ptr<ot2test::ScopedEnv> clock;
};

TEST_F(ViewIndependence, ShownBattleEndsAsTheBattleWithoutAScreen)
{
    Outcome headless = fight(false);
    ASSERT_GT(headless.ships_lost, 0);
    TearDown();
    SetUp();
    Outcome shown = fight(true);
    EXPECT_GE(detaches, 1);
    EXPECT_GE(attaches, 1) << "a detached battle attached again";
    EXPECT_GT(ship_view_seen, 0) << "the ship view ran";
    EXPECT_EQ(headless.ticks, shown.ticks);
    EXPECT_EQ(headless.winner, shown.winner);
    EXPECT_EQ(headless.ships_lost, shown.ships_lost);
    EXPECT_EQ(headless.stream6, shown.stream6);
    EXPECT_EQ(headless.roster_status, shown.roster_status);
    EXPECT_FALSE(headless.log.empty());
    EXPECT_TRUE(headless.log == shown.log) << "the stream-6 log differs";
    EXPECT_TRUE(new_data.data.empty()) << "the view sent no command";
}

} // namespace
