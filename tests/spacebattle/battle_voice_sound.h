// The sample's sounds on the captured mixer with the space battle's speech bank filled, the
// local player speaking in the first voice set: what a shown battle's tests listen to.
#pragma once
#include "audio/sound.h"
#include "audio/speech.h"
#include "base/options.h"
#include "base/vocab.h"
#include "gamestate/empires.h"
#include "sample_sound.h"
#include "spacebattle/spacewar.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace battletest {

class BattleVoiceSound {
public:
    // The sounds at `volume` percent.
    void open(int volume)
    {
        ot2test::open_sample_sound();
        ASSERT_TRUE(sound_enabled);
        if (!space_battle_speech.first) register_space_battle_speech();
        speech_local_empire = &EN;
        speech_enabled = 1;
        LanguageId = 1;
        saved_volume_ = sound_volume;
        sound_volume = volume;
    }
    // Every line may be heard again; the sound and the current folder as they were.
    void close()
    {
        for (int i = 0; i < SPEECH_COOLDOWN_STEPS; ++i) age_speech_cooldowns(space_battle_speech);
        speech_local_empire = nullptr;
        sound_volume = saved_volume_;
        LanguageId = 0;
        ot2test::close_sample_sound();
        std::filesystem::remove("sounds");
    }

private:
    int saved_volume_ = 0;
};

} // namespace battletest
