// Speech banks: spoken lines of soldiers and crews by speaker and situation, with a
// cool-down per speaker and category.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct SpeechSample {
    std::string file;
    std::unique_ptr<SpeechSample> next;
};

struct SpeechCategory {
    int speechnum = 0;
    std::unique_ptr<SpeechSample> samples;
    int cooldown = 0;
    int category = 0;
    std::unique_ptr<SpeechCategory> next;
};

struct SpeechSpeaker {
    std::unique_ptr<SpeechCategory> categories;
    int key = 0;
    std::unique_ptr<SpeechSpeaker> next;
};

struct SpeechBank {
    std::unique_ptr<SpeechSpeaker> first;
};

constexpr int SPEECH_COOLDOWN_STEPS = 10;

// The local empire, whose race picks the voice set: game state's `EN`, which the shell points
// this at on start-up (install_shell_hooks). Unset, the first set speaks.
extern const int32_t* speech_local_empire;

void add_speech_sample(SpeechBank& bank, const std::string& file, int key, int category);
int play_speech(SpeechBank& bank, int key, int category);
void age_speech_cooldowns(SpeechBank& bank);
