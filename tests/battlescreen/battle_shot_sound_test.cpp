// The shown battle's shot sounds through the real sound front end and mixer: which cue a
// weapon fires with and how loud, and how the loops of the field and beam weapons fade.
#include "audio/sound.h"
#include "battlescreen/battle_cues.h"
#include "battlescreen/battle_shot_sound.h"
#include "platform/sound.h"
#include "base/routines.h"
#include "sample_sound.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class ShotSoundFixture : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    SoundCue cues[BATTLE_CUES]{};
    SpaceBattle b;
    ShotSounds sounds;

    void SetUp() override
    {
        ot2test::open_sample_sound();
        ASSERT_TRUE(sound_enabled);
        const std::vector<std::string> files = battle_cue_files();
        for (int i = 0; i < BATTLE_CUES; ++i) {
            std::snprintf(cues[i].file, sizeof cues[i].file, "%s", files[static_cast<size_t>(i)].c_str());
            cues[i].handle = cues[i].duplicate1 = cues[i].duplicate2 = -1;
            cues[i].volume = 100;
        }
        load_screen_cues(cues, BATTLE_CUES);
        b.entities.resize(2);
        b.entity_count = 2;
        b.entities[0].position = {0, 0, 0};
        b.entities[1].position = {0, 100, 0};
    }
    void TearDown() override
    {
        release_shot_sounds(sounds);
        release_screen_cues(cues, BATTLE_CUES);
        reset_sound_front_end_for_tests();
        platform::sound_capture_enable(false);
        setup_config = SetupConfig{};
    }
    // A fresh shot of the weapon type from entity 0 at entity 1, in record 0 of its row.
    BattleShot& fire(int type, int& row)
    {
        row = WeaponTypes[type].shot_row;
        b.shots[row].assign(static_cast<size_t>(std::max(2, ShotTypes[row].capacity)), BattleShot{});
        BattleShot& s = b.shots[row][0];
        s.weapon_type = type;
        s.shooter_kind = SHOOTER_ENTITY;
        s.shooter = 0;
        s.target = 1;
        s.sound_pending = 1;
        s.position = {0, 10, 0};
        return s;
    }
    int cues_sounding() const
    {
        int n = 0;
        for (const SoundCue& c : cues) n += playing(c.handle) || playing(c.duplicate1);
        return n;
    }
    static bool playing(SoundHandle h)
    {
        int status = 0;
        return h != -1 && sound_engine_get_status(h, status) == 0 && status == 2;
    }
    static int attenuation_of(SoundHandle h) { return SoundEngine.statics[static_cast<size_t>(h)]->buffer->volume(); }
};

TEST(ShotSoundVolume, PercentToAttenuation)
{
    const int cases[][2] = {{-5, -10000}, {0, -10000}, {1, -13287}, {50, -1999}, {80, -643}, {100, 0}, {150, 0}};
    for (const auto& c : cases) EXPECT_EQ(shot_sound_attenuation(c[0]), c[1]) << c[0];
}

// Each weapon type's firing cue and volume, once, in the first frame after it was fired; silent
// types play nothing, and a battle not shown stays silent but still takes the shot as heard.
TEST_F(ShotSoundFixture, FiringCueAndVolumeByWeaponTypeOnceOnlyWhileShown)
{
    struct Case {
        int type, cue, volume;
    };
    const Case cases[] = {{0, 29, 70},  {4, 33, 70},  {5, 35, 70},  {6, 35, 70},  {7, 26, 70},  {8, 34, 70},
                          {9, 19, 80},  {10, 36, 80}, {11, 21, 80}, {13, 39, 80}, {15, 41, 80}, {16, 24, 80},
                          {17, 25, 80}, {18, 24, 80}, {19, 25, 80}, {30, 29, 60}, {12, -1, 0},  {20, -1, 0},
                          {29, -1, 0},  {31, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int row = 0;
        BattleShot& s = fire(c.type, row);
        update_shot_sound(b, row, 0, sounds, cues, false);
        EXPECT_EQ(s.sound_pending, 0);
        EXPECT_EQ(cues_sounding(), 0) << "not shown: silent";
        s.sound_pending = 1;
        update_shot_sound(b, row, 0, sounds, cues, true);
        EXPECT_EQ(s.sound_pending, 0);
        if (c.cue < 0) {
            EXPECT_EQ(cues_sounding(), 0);
        } else {
            EXPECT_EQ(cues_sounding(), 1);
            EXPECT_TRUE(playing(cues[c.cue].handle));
            EXPECT_EQ(cues[c.cue].volume, c.volume);
        }
        update_shot_sound(b, row, 0, sounds, cues, true);
        EXPECT_FALSE(playing(cues[c.cue < 0 ? 0 : c.cue].duplicate1)) << "a second frame fires nothing more";
        release_shot_sounds(sounds);
        release_screen_cues(cues, BATTLE_CUES);
        load_screen_cues(cues, BATTLE_CUES);
    }
}

// The paralyser starts its two loops silent, fades the flight loop in, crosses over to the
// holding loop when it clings, falls silent over the last tenth of its life, and lets both
// loops go when the shot ends.
TEST_F(ShotSoundFixture, ParalyserLoopsCrossFadeAndEndWithTheShot)
{
    int row = 0;
    BattleShot& s = fire(9, row);
    update_shot_sounds(b, sounds, cues, true);
    ShotLoops& l = sounds.rows[row][0];
    ASSERT_NE(l.handle[0], -1);
    ASSERT_NE(l.handle[1], -1);
    EXPECT_TRUE(playing(l.handle[0]) && playing(l.handle[1]));
    EXPECT_EQ(attenuation_of(l.handle[0]), -10000);
    for (int f = 0; f < 5; ++f) update_shot_sounds(b, sounds, cues, true);
    EXPECT_EQ(l.volume[0], 20);
    EXPECT_EQ(l.volume[1], 0);
    for (int f = 0; f < 20; ++f) update_shot_sounds(b, sounds, cues, true);
    EXPECT_EQ(l.volume[0], 70) << "the flight loop stops rising at 70";
    s.clinging = 1;
    for (int f = 0; f < 3; ++f) update_shot_sounds(b, sounds, cues, true);
    EXPECT_EQ(l.volume[0], 58);
    EXPECT_EQ(l.volume[1], 12);
    EXPECT_EQ(attenuation_of(l.handle[0]), shot_sound_attenuation(58));
    EXPECT_EQ(attenuation_of(l.handle[1]), shot_sound_attenuation(12));
    const int life = WeaponTypes[9].lifetime;
    ASSERT_GE(life, 20);
    s.age = 9 * life / 10 + life / 20; // half-way through the last tenth
    update_shot_sounds(b, sounds, cues, true);
    const int cap = 70 + (9 * life / 10 - s.age) * 700 / life;
    EXPECT_EQ(l.volume[0], std::min(54, cap));
    EXPECT_EQ(l.volume[1], std::min(16, cap));
    s.age = life;
    update_shot_sounds(b, sounds, cues, true);
    EXPECT_EQ(l.volume[0], 0);
    EXPECT_EQ(l.volume[1], 0);
    const SoundHandle h = l.handle[0];
    s.shooter_kind = SHOOTER_NONE;
    update_shot_sounds(b, sounds, cues, true);
    EXPECT_EQ(l.handle[0], -1);
    EXPECT_EQ(l.handle[1], -1);
    EXPECT_FALSE(playing(h));
}

// The antimatter loop swells as the shot nears its target, holds while it clings and fades to
// the end of its life; the lightning's loop holds at 80.
TEST_F(ShotSoundFixture, AntimatterSwellsTowardsItsTargetAndTheLightningHolds)
{
    int row = 0;
    BattleShot& s = fire(11, row);
    update_shot_sounds(b, sounds, cues, true);
    ShotLoops& l = sounds.rows[row][0];
    ASSERT_NE(l.handle[0], -1);
    EXPECT_EQ(l.handle[1], -1);
    EXPECT_EQ(l.volume[0], 0) << "nothing more in the first frame";
    struct Step {
        float y;
        int volume;
    };
    // d1 = 100 from shooter to target; d2 from the shot: 20 * 100 / (20 + d2).
    for (const Step& st : {Step{0, 16}, Step{20, 20}, Step{60, 33}, Step{90, 66}, Step{100, 100}}) {
        s.position = {0, st.y, 0};
        update_shot_sounds(b, sounds, cues, true);
        EXPECT_EQ(l.volume[0], st.volume) << st.y;
        EXPECT_EQ(attenuation_of(l.handle[0]), shot_sound_attenuation(st.volume));
    }
    const int life = WeaponTypes[11].lifetime;
    ASSERT_GE(life, 20);
    s.clinging = 1;
    b.step_count = 100;
    s.clung_step = 100;
    s.age = 10; // clung at age 10: e = (life - 10) / 2
    const int e = (life - 10) / 2;
    update_shot_sounds(b, sounds, cues, true);
    EXPECT_EQ(l.volume[0], 100);
    b.step_count = 100 + e + 2;
    s.age = 10 + e + 2;
    update_shot_sounds(b, sounds, cues, true);
    EXPECT_EQ(l.volume[0], (life - s.age) * 100 / e);

    int lrow = 0;
    fire(12, lrow);
    update_shot_sounds(b, sounds, cues, true);
    ShotLoops& beam = sounds.rows[lrow][0];
    ASSERT_NE(beam.handle[0], -1);
    EXPECT_EQ(attenuation_of(beam.handle[0]), -10000);
    update_shot_sounds(b, sounds, cues, true);
    EXPECT_EQ(attenuation_of(beam.handle[0]), shot_sound_attenuation(80));
}

} // namespace
