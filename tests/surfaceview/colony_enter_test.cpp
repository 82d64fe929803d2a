// What entering the colony screen starts anew: the soldiers' speech follows the sound, the
// battle report begins with this visit's losses, the pointer's marks are forgotten.
#include "built_view.h"

#include "audio/sound.h"
#include "audio/speech.h"
#include "base/screen_state.h"
#include "surface/colony3d.h"
#include "surface/soldier_speech.h"

namespace {

TEST_F(BuiltViewTest, EnteringTheColonyScreenStartsItsVisitAnew)
{
    struct Case {
        const char* why;
        uint8_t sound, speech_before, speech_after;
    } cases[] = {
        {"sound on: the speech plays", 1, 0, 1},
        {"sound off: the speech is silent", 0, 1, 0},
    };
    const uint8_t sound_before = sound_enabled, speech_before = speech_enabled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        sound_enabled = c.sound;
        speech_enabled = c.speech_before;
        GrWar& w = *ground_war(1);
        w.stats.push_back(GroundBattleStat{});
        surface_view.group_under_cursor = 3;
        surface_view.placement_blocked = true;
        previous_screen = SCREEN_STARMAP;
        enter_colony_view();
        EXPECT_EQ(speech_enabled, c.speech_after);
        EXPECT_TRUE(w.stats.empty()) << "the report of an earlier visit is gone";
        EXPECT_EQ(surface_view.group_under_cursor, -1);
        EXPECT_FALSE(surface_view.placement_blocked);
        current_screen = SCREEN_STARMAP;
        leave_colony_view();
        current_screen = SCREEN_COLONY;
    }
    sound_enabled = sound_before;
    speech_enabled = speech_before;
}

// At start-up the bank is filled and the speech follows the sound before any screen shows.
TEST(SoldierSpeechStart, FillingTheBankTakesTheSoundSwitch)
{
    const uint8_t sound_before = sound_enabled, speech_before = speech_enabled;
    for (uint8_t on : {uint8_t(1), uint8_t(0)}) {
        sound_enabled = on;
        speech_enabled = uint8_t(!on);
        register_soldier_speech();
        EXPECT_EQ(speech_enabled, on);
        ground_speech = SpeechBank{};
    }
    sound_enabled = sound_before;
    speech_enabled = speech_before;
}

} // namespace
