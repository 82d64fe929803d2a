// What a shown battle says and shows of its rules' events: the crews' lines through the battle's
// speech bank and the sample's voice files (as the sound engine records them), the impact
// flashes, craft flashes and hit cues handed to the scene; all of it only while the scene is
// attached, one line per 30 ticks for the whole battle, and none of it in the shared state.
#include "battle_fixture.h"
#include "battle_voice_sound.h"
#include "gamestate/simulation.h"
#include "platform/crt_random.h"

#include <cstdio>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

using namespace battletest;

namespace {

// A crew line as the engine started it: the bank's folder (its category), the speaker's
// voice file stem and the volume.
struct Line {
    std::string folder;
    std::string speaker;
    int volume = 0;
    bool operator==(const Line&) const = default;
};

std::vector<Line> spoken()
{
    static const std::string ROOT = "Sounds/Colony/Speech/";
    std::vector<Line> out;
    for (const StartedSound& s : started_sounds()) {
        if (s.file.compare(0, ROOT.size(), ROOT) != 0) continue;
        const std::string rest = s.file.substr(ROOT.size());
        const size_t slash = rest.find('/');
        const std::string file = rest.substr(slash + 1);
        out.push_back({rest.substr(0, slash), file.substr(0, file.find('_', 2)), s.volume});
    }
    return out;
}

void PrintTo(const Line& l, std::ostream* os) { *os << l.folder << " " << l.speaker << " " << l.volume; }

// Seeds the C library generator so that its next draw is (or is not) divisible by m.
void next_draw_divisible(int m, bool divisible)
{
    for (uint32_t seed = 1;; ++seed) {
        platform::crt_srand(seed);
        if ((platform::crt_rand() % m == 0) == divisible) {
            platform::crt_srand(seed);
            return;
        }
    }
}

struct SceneCalls {
    std::vector<int> impact_flashes; // entities
    std::vector<float> flash_sizes;
    std::vector<Vec3> flash_points;
    std::vector<std::pair<int, int>> cues; // cue, volume
};
SceneCalls calls;

class BattleVoices : public BattleWorld {
public:
    BattleVoiceSound sound;
    void SetUp() override
    {
        BattleWorld::SetUp();
        sound.open(80);
        calls = SceneCalls{};
        battle_scene_hooks.impact_flash = [](SpaceBattle&, int e) { calls.impact_flashes.push_back(e); };
        battle_scene_hooks.flash = [](SpaceBattle&, const Vec3& at, float size) {
            calls.flash_points.push_back(at);
            calls.flash_sizes.push_back(size);
        };
        battle_scene_hooks.cue = [](SpaceBattle&, int cue, int volume) { calls.cues.push_back({cue, volume}); };
    }
    void TearDown() override
    {
        battle_scene_hooks = BattleSceneHooks{};
        sound.close();
        BattleWorld::TearDown();
    }
    // A battle of four ships of the local empire (side 1) against four of empire 2, shown.
    SpaceBattle& shown_battle()
    {
        const int a = fleet(2, 4), d = fleet(1, 4);
        EXPECT_EQ(start({a, d}), 0);
        SpaceBattle& b = space_battles[0];
        EXPECT_EQ(b.local_side, 1);
        b.scene_attached = 1;
        return b;
    }
    static int ship_of_side(const SpaceBattle& b, int side, int nth = 0)
    {
        for (int i = 0; i < b.entity_count; ++i)
            if (b.entities[static_cast<size_t>(i)].side == side && nth-- == 0) return i;
        return -1;
    }
    // Nothing heard yet, every category of the bank ready to speak again, the battle's voice
    // interval over.
    static void fresh_voices(SpaceBattle& b)
    {
        for (int i = 0; i < SPEECH_COOLDOWN_STEPS; ++i) age_speech_cooldowns(space_battle_speech);
        b.last_voice = b.voice_clock - BATTLE_VOICE_INTERVAL - 1;
        clear_started_sounds();
    }
    static std::string speaker(int entity)
    {
        char s[16];
        std::snprintf(s, sizeof s, "H_soldier%d", crew_voice(entity));
        return s;
    }
};

// The crews' lines of damage_entity: the lost ship's, the dying ship's now and then, and a hit
// that cost nothing now and then; bases and a battle not shown say nothing.
TEST_F(BattleVoices, HitsAndLossesSpeakByTheLocalSideAndTheCrewsVoice)
{
    const int volume = volume_to_attenuation(80);
    struct Case {
        const char* why;
        bool local;
        int stack;             // ships in the stack (hull points 300 for the whole stack)
        int damage, amount;    // damage before the hit, and the hit
        int draw_m;            // the C library's next draw is divisible by this (0: not arranged)
        bool divisible;
        int row;               // model row: 8 and more are bases and objects
        bool attached;
        const char* folder;    // the line heard, "" none
    };
    const Case cases[] = {
        {"the local side's lone ship is lost", true, 1, 290, 20, 0, false, 0, true, "Dead"},
        {"an enemy's lone ship is lost", false, 1, 290, 20, 0, false, 0, true, "Enemy Dead"},
        {"a lone ship near its end says so now and then", true, 1, 260, 20, 3, true, 0, true, "Dying"},
        {"an enemy near its end: its own crew says it", false, 1, 260, 20, 3, true, 0, true, "Dying"},
        {"a stack of the local side takes a hit whole", true, 3, 0, 10, 32, true, 0, true, "Hit"},
        {"an enemy stack takes a hit whole", false, 3, 0, 10, 32, true, 0, true, "Enemy Hit"},
        {"a hit taken whole, but the draw says nothing", true, 3, 0, 10, 32, false, 0, true, ""},
        {"a stack that loses a ship says nothing of the hit", true, 3, 140, 20, 32, true, 0, true, ""},
        {"a lost space base has no crew to hear", true, 1, 290, 20, 0, false, 8, true, ""},
        {"a battle not shown is silent", true, 1, 290, 20, 0, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SpaceBattle& b = shown_battle();
        b.scene_attached = c.attached;
        const int e = ship_of_side(b, c.local ? 1 : 2, 1);
        ASSERT_GE(e, 0);
        BattleEntity& t = b.entities[static_cast<size_t>(e)];
        t.model_row = c.row;
        while (static_cast<int>(t.ships.size()) < c.stack) t.ships.push_back(0);
        t.stack_count = c.stack;
        t.hit_points = 300;
        t.damage = c.damage;
        fresh_voices(b);
        if (c.draw_m) next_draw_divisible(c.draw_m, c.divisible);
        damage_entity(b, e, 0, c.amount, -1);
        const std::vector<Line> want =
            *c.folder ? std::vector<Line>{{c.folder, speaker(e), volume}} : std::vector<Line>{};
        EXPECT_EQ(spoken(), want);
        TearDown();
        SetUp();
    }
}

// The retreat's line (speaker 1): the local side's or the enemy's, once its fleets leave the
// star map's meeting point; a side with nothing left to move does nothing at all.
TEST_F(BattleVoices, ARetreatSpeaksOnceItsFleetsLeave)
{
    const int volume = volume_to_attenuation(80);
    struct Case {
        const char* why;
        int side;
        bool mobile, attached, gone_before; // gone_before: its fleets had left the meeting point
        const char* folder;
        bool fleets_leave;
    };
    const Case cases[] = {
        {"the local side retreats", 1, true, true, false, "Retreat", true},
        {"the enemy retreats", 2, true, true, false, "Enemy Retreat", true},
        {"nothing left to move: no retreat, no line", 1, false, true, false, "", false},
        {"its fleets had left already: no fleet moves, no line", 1, true, true, true, "", true},
        {"a battle not shown retreats in silence", 2, true, false, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SpaceBattle& b = shown_battle();
        b.scene_attached = c.attached;
        update_side_statistics(b);
        if (!c.mobile) b.sides[c.side].mobile = 0;
        for (int f = 0; f < b.fleet_count; ++f)
            if (c.gone_before && b.fleets[f].birodalom == c.side) b.fleets[f].status = 2;
        fresh_voices(b);
        order_side_retreat(b, c.side);
        const std::vector<Line> want =
            *c.folder ? std::vector<Line>{{c.folder, "H_soldier1", volume}} : std::vector<Line>{};
        EXPECT_EQ(spoken(), want);
        bool left = false;
        for (int f = 0; f < b.fleet_count; ++f)
            if (b.fleets[f].birodalom == c.side) left = b.fleets[f].status == 2;
        EXPECT_EQ(left, c.fleets_leave);
        TearDown();
        SetUp();
    }
}

// One line per 30 ticks of the battle's voice clock for the whole battle, whoever speaks.
TEST_F(BattleVoices, OneLinePerThirtyTicksForTheWholeBattle)
{
    SpaceBattle& b = shown_battle();
    const int own = ship_of_side(b, 1, 0), enemy = ship_of_side(b, 2, 0), other = ship_of_side(b, 1, 2);
    for (int e : {own, enemy, other}) b.entities[static_cast<size_t>(e)].damage = 290;
    fresh_voices(b);
    damage_entity(b, own, 0, 20, -1);
    damage_entity(b, enemy, 0, 20, -1); // the same tick: silent
    b.voice_clock += BATTLE_VOICE_INTERVAL;
    update_side_statistics(b);
    order_side_retreat(b, 2); // 30 ticks on: still silent
    ASSERT_EQ(spoken().size(), 1u);
    EXPECT_EQ(spoken()[0].folder, "Dead");
    b.voice_clock += 1;
    damage_entity(b, other, 0, 20, -1);
    ASSERT_EQ(spoken().size(), 2u) << "31 ticks on the next line is heard";
    EXPECT_EQ(spoken()[1].folder, "Dead");
    EXPECT_EQ(b.last_voice, b.voice_clock);
    // The clock runs with the battle's game ticks.
    const int clock = b.voice_clock;
    step_space_battles();
    EXPECT_EQ(b.voice_clock, clock + 1);
}

// A hit shows its impact flash and plays a chain blast at volume 60, 6 or 1 by the parity of
// the C library's draw; a clinging area shot plays its own cue instead; the other clinging
// weapons neither flash nor sound; a battle not shown calls nothing.
TEST_F(BattleVoices, AHitFlashesAndPlaysItsCueWhileShown)
{
    struct Case {
        const char* why;
        int weapon;
        bool attached;
        bool even_draw;
        bool flash;
        int cue, volume; // -1: none
    };
    const Case cases[] = {
        {"a laser's hit, an even draw: chain blast 6", 0, true, true, true, BATTLE_CUE_CHAIN_BLAST6, 60},
        {"a laser's hit, an odd draw: chain blast 1", 0, true, false, true, BATTLE_CUE_CHAIN_BLAST1, 60},
        {"an area shot clings: its own cue, no flash", 11, true, true, false, BATTLE_CUE_ANTIMATTER2, -1},
        {"a paralyser clings: nothing", 9, true, true, false, -1, 0},
        {"not shown: nothing", 0, false, true, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SpaceBattle& b = shown_battle();
        b.scene_attached = c.attached;
        const int target = ship_of_side(b, 2, 0);
        BattleEntity& t = b.entities[static_cast<size_t>(target)];
        t.hit_points = 100000; // nothing is lost, and the draw below is the first of the hit
        t.stack_count = 1;
        BattleShot s;
        s.weapon_type = c.weapon;
        s.count = 1;
        s.side = 1;
        s.shooter_kind = SHOOTER_ENTITY;
        s.shooter = ship_of_side(b, 1, 0);
        s.target = target;
        s.direction = {0, 1, 0};
        fresh_voices(b);
        calls = SceneCalls{};
        // The hit line's draw comes first (eight ships: one in 32 speaks; arranged silent), then
        // the cue's parity.
        for (uint32_t seed = 1;; ++seed) {
            platform::crt_srand(seed);
            const int line = platform::crt_rand(), parity = platform::crt_rand();
            if (line % 32 != 0 && (parity % 2 == 0) == c.even_draw) {
                platform::crt_srand(seed);
                break;
            }
        }
        apply_shot_hit(b, s, target);
        EXPECT_EQ(calls.impact_flashes, c.flash ? std::vector<int>{target} : std::vector<int>{});
        const std::vector<std::pair<int, int>> cues =
            c.cue >= 0 ? std::vector<std::pair<int, int>>{{c.cue, c.volume}} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(calls.cues, cues);
        EXPECT_TRUE(spoken().empty());
        TearDown();
        SetUp();
    }
}

// A craft group that loses units with its effect flag flashes (size 0.07) where it is.
TEST_F(BattleVoices, ACraftGroupsLossFlashesWhenItsEffectIsAsked)
{
    SpaceBattle& b = shown_battle();
    BattleCraftGroup g;
    g.active = 1;
    g.units = 5;
    g.position = {1, 20, -30};
    b.craft_groups.assign(2, g);
    reduce_craft_group(b, 0, 2, false, false);
    EXPECT_TRUE(calls.flash_sizes.empty()) << "no effect asked";
    reduce_craft_group(b, 1, 2, true, false);
    ASSERT_EQ(calls.flash_sizes.size(), 1u);
    EXPECT_FLOAT_EQ(calls.flash_sizes[0], 0.07f);
    EXPECT_FLOAT_EQ(calls.flash_points[0].z, -30);
    EXPECT_EQ(b.craft_groups[1].units, 3);
    b.scene_attached = 0;
    reduce_craft_group(b, 1, 1, true, false);
    EXPECT_EQ(calls.flash_sizes.size(), 1u) << "not shown";
}

// A whole battle fought shown, with its lines, flashes and cues, ends as the same battle
// fought unseen: the same steps and the same shared state.
TEST_F(BattleVoices, WhatTheSceneSaysAndShowsLeavesTheBattleAlone)
{
    struct Run {
        int steps = 0;
        uint64_t hash = 0;
        size_t lines = 0, flashes = 0, cues = 0;
    };
    auto fight = [&](bool shown) {
        calls = SceneCalls{};
        clear_started_sounds();
        const int a = fleet(2, 8), d = fleet(1, 6);
        EXPECT_EQ(start({a, d}), 0);
        SpaceBattle& b = space_battles[0];
        b.scene_attached = shown;
        Run r;
        for (int ticks = 0; b.active && ticks < 20000; ++ticks) {
            step_space_battles();
            if (b.active) r.steps = b.step_count;
        }
        r.hash = shared_state_hash();
        r.lines = spoken().size();
        r.flashes = calls.impact_flashes.size();
        r.cues = calls.cues.size();
        TearDown();
        SetUp();
        return r;
    };
    const Run unseen = fight(false);
    const Run shown = fight(true);
    EXPECT_GT(unseen.steps, 10);
    EXPECT_EQ(shown.steps, unseen.steps);
    EXPECT_EQ(shown.hash, unseen.hash);
    EXPECT_EQ(unseen.lines + unseen.flashes + unseen.cues, 0u);
    EXPECT_GT(shown.lines, 0u);
    EXPECT_GT(shown.flashes, 0u);
    EXPECT_GT(shown.cues, 0u);
}

} // namespace
