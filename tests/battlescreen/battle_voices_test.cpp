// The shown battle's voices and hit effects through the real screen: the ships the player picks
// or orders answer through the battle's speech bank (one line per 30 ticks for the whole
// battle), a hit plays its chain blast through the screen's cue table and draws its flash.
#include "../spacebattle/battle_voice_sound.h"
#include "battle_frame_fixture.h"
#include "battlescreen/battle_effects.h"
#include "battlescreen/battle_orders_send.h"
#include "battlescreen/battle_particles.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "gamestate/calendar.h"
#include "info/tutorial.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "test_support.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

using namespace battletest;

namespace {

// The started sounds whose file lies under `root`, by file.
std::vector<std::string> started_under(const std::string& root)
{
    std::vector<std::string> out;
    for (const StartedSound& s : started_sounds())
        if (s.file.compare(0, root.size(), root) == 0) out.push_back(s.file.substr(root.size()));
    return out;
}

// "Move/H_soldier2" of "Sounds/Colony/Speech/Move/H_soldier2_05.wav".
std::vector<std::string> lines_spoken()
{
    std::vector<std::string> out;
    for (const std::string& f : started_under("Sounds/Colony/Speech/")) out.push_back(f.substr(0, f.rfind('_')));
    return out;
}

std::string line(const char* folder, int entity)
{
    return std::string(folder) + "/H_soldier" + std::to_string(crew_voice(entity));
}

class ShownBattleVoices : public BattleDrawWorld {
public:
    BattleVoiceSound sound;
    void SetUp() override
    {
        BattleDrawWorld::SetUp();
        if (HasFatalFailure()) return;
        sound.open(100);
        ot2test::open_sample_music();
    }
    void TearDown() override
    {
        mouse_x = mouse_y = 0;
        mouse_left_down = mouse_right_down = 0;
        hovered_zone = clicked_zone = 0;
        shift_down = 0;
        if (was_entered) {
            // Out as after the fly-out: the screen's cues go with the sound of this test.
            battle_scene.flight.leaving = 1;
            current_screen = SCREEN_STARMAP;
            leave_space_battle();
            std::fill(std::begin(screen_disabled), std::end(screen_disabled), uint8_t{0});
            game_speed_locked = 0;
            game_paused = 0;
            battle_screen_open = 0;
            was_entered = false;
        }
        screen_change_pending = 0;
        BattleDrawWorld::TearDown();
        sound.close();
        std::filesystem::remove("data/mfx");
    }
    // Three own ships against three of empire 2, entered from the star map (the screen's cues
    // loaded), the fly-in over, the camera on the battle.
    SpaceBattle& entered()
    {
        EXPECT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
        SpaceBattle& b = space_battles[0];
        current_battle_index = 0;
        current_battle = &b;
        previous_screen = SCREEN_STARMAP;
        current_screen = SCREEN_BATTLE;
        enter_space_battle();
        was_entered = true;
        battle_scene.flight.flying = 0;
        battle_scene.flight.arriving = 0;
        rescale_battle_scene(battle_screen.cameras[0], BATTLE_SCENE_RESCALE);
        b.local_side = 1;
        BattleCamera& c = battle_screen.cameras[0];
        c.target = c.pan_goal = Vec3{};
        c.yaw = 0.3f, c.pitch = -0.8f, c.distance = 400;
        draw_space_battles();
        own.clear(), enemy.clear();
        for (int i = 0; i < entity_limit(b); ++i) (b.entities[size_t(i)].side == 1 ? own : enemy).push_back(i);
        EXPECT_EQ(own.size(), 3u);
        return b;
    }
    // The line just heard may be followed by another at once.
    static void next_line_free(SpaceBattle& b)
    {
        for (int i = 0; i < SPEECH_COOLDOWN_STEPS; ++i) age_speech_cooldowns(space_battle_speech);
        b.voice_clock += BATTLE_VOICE_INTERVAL + 1;
        clear_started_sounds();
    }
    void click_on(SpaceBattle& b, int entity)
    {
        float x = 0, y = 0;
        ASSERT_TRUE(battle_point_on_screen(b.entities[size_t(entity)].position, x, y));
        BattleViewMouse& m = battle_scene.mouse;
        hovered_zone = 76;
        mouse_x = int(x + 0.5f), mouse_y = int(y + 0.5f);
        m.left_down = true;
        m.left_x = mouse_x, m.left_y = mouse_y;
        mouse_left_down = 0;
        handle_battle_view_mouse(b, 0);
    }
    std::vector<int> own, enemy;
    bool was_entered = false;
};

// Picked by a box or a click, an own ship says so; an enemy picked says nothing; a box that
// picks no new ship is silent; one line for the whole box.
TEST_F(ShownBattleVoices, ShipsPickedAnswerWithTheirSelectionVoice)
{
    SpaceBattle& b = entered();
    BattleViewMouse& m = battle_scene.mouse;
    clear_battle_selection(b);
    next_line_free(b);
    m.left_down = true;
    m.left_x = 1, m.left_y = 1;
    mouse_left_down = 0;
    mouse_x = 638, mouse_y = 478;
    handle_battle_view_mouse(b, 0);
    int first = -1;
    for (int i : own)
        if (b.entities[size_t(i)].selected && first < 0) first = i;
    ASSERT_GE(first, 0) << "the box picked own ships";
    EXPECT_EQ(lines_spoken(), std::vector<std::string>{line("Selection", first)}) << "one line for the box";

    next_line_free(b);
    shift_down = 1; // the same box again, adding: nobody new
    m.left_down = true;
    handle_battle_view_mouse(b, 0);
    shift_down = 0;
    EXPECT_TRUE(lines_spoken().empty());

    next_line_free(b);
    click_on(b, own[1]);
    EXPECT_EQ(lines_spoken(), std::vector<std::string>{line("Selection", own[1])});
    next_line_free(b);
    click_on(b, enemy[0]);
    EXPECT_TRUE(lines_spoken().empty()) << "an enemy ship picked";
}

// A move and an attack order: the first ship that sends it answers, once for all of them.
TEST_F(ShownBattleVoices, OrdersAreAnsweredWithTheMoveAndTheAttackVoice)
{
    SpaceBattle& b = entered();
    select_all_own(b);
    next_line_free(b);
    ViewOrder o;
    o.cursor = CURSOR_SELECT;
    o.mouse_over_battle = true;
    o.plane_y = 10, o.plane_z = 10;
    issue_orders_to_selected_ships(b, 0, o);
    EXPECT_EQ(lines_spoken(), std::vector<std::string>{line("Move", own[0])});
    issue_orders_to_selected_ships(b, 0, o);
    EXPECT_EQ(lines_spoken().size(), 1u) << "the same tick: silent";

    next_line_free(b);
    o.cursor = CURSOR_ATTACK, o.hover_kind = 1, o.hover_index = enemy[0];
    issue_orders_to_selected_ships(b, 0, o);
    EXPECT_EQ(lines_spoken(), std::vector<std::string>{line("Attack", own[0])});

    next_line_free(b);
    b.scene_attached = 0;
    issue_orders_to_selected_ships(b, 0, o);
    EXPECT_TRUE(lines_spoken().empty()) << "a battle not shown";
    b.scene_attached = 1;
}

// A hit's shot: a laser of the first own ship at the first enemy, which loses nothing.
BattleShot laser_hit(SpaceBattle& b, int shooter, int target)
{
    b.entities[size_t(target)].hit_points = 100000;
    BattleShot s;
    s.weapon_type = 0, s.count = 1, s.side = 1;
    s.shooter_kind = SHOOTER_ENTITY, s.shooter = shooter, s.target = target;
    s.direction = {0, 1, 0};
    return s;
}

// A hit on a shown ship plays its chain blast, 6 or 1, through the screen's cues at 60 percent
// (the third voice of a cue at once also starts its first again: the same file twice).
TEST_F(ShownBattleVoices, AHitPlaysItsChainBlastThroughTheScreensCues)
{
    SpaceBattle& b = entered();
    std::vector<std::string> heard;
    for (int k = 0; k < 12; ++k) {
        clear_started_sounds();
        BattleShot s = laser_hit(b, own[0], enemy[0]);
        apply_shot_hit(b, s, enemy[0]);
        const std::vector<std::string> cues = started_under("sounds/Spacewar/Destructions/");
        ASSERT_FALSE(cues.empty());
        EXPECT_TRUE(cues[0] == "Chainblast6.wav" || cues[0] == "Chainblast1.wav") << cues[0];
        for (const std::string& c : cues) EXPECT_EQ(c, cues[0]);
        for (const StartedSound& st : started_sounds()) {
            if (st.file.find("Chainblast") == std::string::npos) continue;
            EXPECT_EQ(st.volume, volume_to_attenuation(60));
        }
        heard.push_back(cues[0]);
        sound_engine_poll(0);
    }
    EXPECT_NE(std::count(heard.begin(), heard.end(), "Chainblast6.wav"), 0);
    EXPECT_NE(std::count(heard.begin(), heard.end(), "Chainblast1.wav"), 0);
}

// A hit on a shown ship draws a white flash on its hull that the same picture without the hit
// does not have, and nothing else changes.
TEST_F(ShownBattleVoices, AHitDrawsItsFlashOnTheHull)
{
    // The program clock stands still between the pictures: the stars twinkle alike.
    ot2test::ScopedEnv clock("OT2_CLOCK_STEP_MS", "10");
    float tx = 0, ty = 0;
    auto frame = [&](bool hit) {
        platform::reset_clock_for_tests();
        EXPECT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
        SpaceBattle& b = show_slot_zero();
        b.local_side = 1;
        int shooter = -1, target = -1;
        for (int i = 0; i < entity_limit(b); ++i) (b.entities[size_t(i)].side == 1 ? shooter : target) = i;
        BattleCamera& c = battle_screen.cameras[0];
        c.target = c.pan_goal = b.entities[size_t(target)].position;
        c.yaw = 0.3f, c.pitch = -0.8f, c.distance = 30;
        draw_space_battles();
        EXPECT_TRUE(battle_point_on_screen(b.entities[size_t(target)].position, tx, ty));
        BattleShot s = laser_hit(b, shooter, target);
        if (hit) apply_shot_hit(b, s, target);
        // Whatever else the frame draws from the effects generator draws alike in both; three
        // steps of the scene let the flash bloom.
        platform::crt_srand(9);
        for (int k = 0; k < 3; ++k) battle_scene_hooks.step(b, false);
        draw_space_battles();
        return starmap_scene::back_buffer_pixels();
    };
    const auto [without, with] = frames_without_and_with(frame, "battle_impact_flash");
    ASSERT_EQ(without.size(), with.size());
    auto sum = [](uint32_t c) { return int(c >> 16 & 255) + int(c >> 8 & 255) + int(c & 255); };
    int brighter = 0, white = 0, elsewhere = 0;
    for (size_t i = 0; i < with.size(); ++i) {
        if (with[i] == without[i]) continue;
        const float x = float(i % 640), y = float(i / 640);
        const bool near = std::fabs(x - tx) < 40 && std::fabs(y - ty) < 40;
        brighter += near && sum(with[i]) > sum(without[i]) + 30;
        white += near && sum(with[i]) > sum(without[i]) + 150 && sum(with[i]) > 400;
        elsewhere += !near;
    }
    EXPECT_GE(brighter, 4) << "a flash at the hull (" << tx << ", " << ty << ")";
    EXPECT_GE(white, 1) << "its heart is white";
    EXPECT_EQ(elsewhere, 0) << "nothing but the flash changed";
}

// The impact flash: one white-hot flash, ten model sizes, within
// half the hull's reach of the point the explosions' flashes stand out to.
TEST(BattleImpactFlash, OneFlashOfTenModelSizesAboutTheHull)
{
    platform::crt_srand(3);
    BattleEntity e;
    e.model_group = 1, e.model_row = 2;
    e.position = {1, 50, -20};
    const float s = BattleModels[12 * 1 + 2].size;
    for (int k = 0; k < 50; ++k) {
        BattleParticlePools pools;
        init_particle_pools(pools);
        pools.scale = 1;
        emit_impact_flash(e, pools, {1, 0, 0});
        ASSERT_EQ(pools.ring[0], 1) << "the white-hot flashes";
        EXPECT_EQ(pools.ring[1] + pools.ring[2] + pools.ring[3] + pools.ring[4], 0);
        const ParticlePoint& f = pools.pool[0][0];
        EXPECT_FLOAT_EQ(f.size, IMPACT_FLASH_SIZE * s * 1.3f * 44);
        EXPECT_LE(std::fabs(f.x - (e.position.x + IMPACT_FLASH_LIFT * s)), IMPACT_FLASH_REACH * s + 1e-4f);
        EXPECT_LE(std::fabs(f.y - e.position.y), IMPACT_FLASH_REACH * s + 1e-4f);
        EXPECT_LE(std::fabs(f.z - e.position.z), IMPACT_FLASH_REACH * s + 1e-4f);
    }
}

} // namespace
