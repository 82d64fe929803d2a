/*
 * A speech bank is a linked list of speakers, each with its categories and their samples, and new
 * nodes go in at the head. add_speech_sample builds the lists; play_speech walks them to start a
 * random line and sets the category's cool-down, which age_speech_cooldowns lowers by one step per
 * call. A key or category missing from the bank ends in speech_assert, so the bank must hold each
 * voice set that can be picked.
 */
#include "audio/speech.h"

#include "audio/sound.h"
#include "platform/crt_random.h"
#include "base/vocab.h"
#include "base/options.h"
#include "base/routines.h"

const int32_t* speech_local_empire = nullptr;

namespace {

[[noreturn]] void speech_assert(int line, const char* expression)
{
    fatal_error("Assertion failed in file %s at line %d (%s).", "speech", line, expression);
}

SpeechSpeaker* find_speaker(SpeechBank& bank, int key)
{
    for (SpeechSpeaker* s = bank.first.get(); s; s = s->next.get())
        if (s->key == key) return s;
    return nullptr;
}

SpeechCategory* find_category(SpeechSpeaker& speaker, int category)
{
    for (SpeechCategory* c = speaker.categories.get(); c; c = c->next.get())
        if (c->category == category) return c;
    return nullptr;
}

} // namespace

void add_speech_sample(SpeechBank& bank, const std::string& file, int key, int category)
{
    SpeechSpeaker* speaker = find_speaker(bank, key);
    if (!speaker) {
        auto node = std::make_unique<SpeechSpeaker>();
        node->key = key;
        node->next = std::move(bank.first);
        bank.first = std::move(node);
        speaker = bank.first.get();
    }
    SpeechCategory* cat = find_category(*speaker, category);
    if (!cat) {
        auto node = std::make_unique<SpeechCategory>();
        node->category = category;
        node->next = std::move(speaker->categories);
        speaker->categories = std::move(node);
        cat = speaker->categories.get();
    }
    auto sample = std::make_unique<SpeechSample>();
    sample->file = file;
    sample->next = std::move(cat->samples);
    cat->samples = std::move(sample);
    // Must equal the length of the samples list, because play_speech draws an index below it.
    cat->speechnum += 1;
}

int play_speech(SpeechBank& bank, int key, int category)
{
    if (key == 0 || LanguageId == 3) return 0;
    const int32_t empire = speech_local_empire ? *speech_local_empire : 0;
    // Shifts the key to the empire's voice set: key 2 becomes 5 for empires 4 and 5, becomes 8 for
    // 3, 7 and 8, and stays 2 otherwise.
    if (empire == 4 || empire == 5)
        key += 3;
    else if (empire == 3 || empire == 7 || empire == 8)
        key += 6;
    SpeechSpeaker* speaker = find_speaker(bank, key);
    if (!speaker) speech_assert(52, "s!=NULL");
    SpeechCategory* cat = find_category(*speaker, category);
    if (!cat) speech_assert(94, "s!=NULL");
    if (cat->cooldown != 0) return cat->cooldown;
    // Set before the speech_enabled test and the load, so the category cools down even when no
    // sound starts.
    cat->cooldown = SPEECH_COOLDOWN_STEPS;
    if (cat->speechnum == 0) speech_assert(124, "speechnum!=0");
    // With three samples and a draw of 7, r is 1, which is the sample added second to last, since
    // the list runs newest first.
    int r = platform::crt_rand() % cat->speechnum;
    SpeechSample* sample = cat->samples.get();
    for (int i = 0; i < r && sample->next; ++i) sample = sample->next.get();
    if (!speech_enabled) return 0;
    SoundHandle h = -1;
    int code = sound_engine_load(sample->file, 0, h);
    if (code != SE_OK) return code;
    sound_engine_play(h, SOUND_AUTO_RELEASE);
    sound_engine_set_volume(h, volume_to_attenuation(sound_volume));
    return 0;
}

void age_speech_cooldowns(SpeechBank& bank)
{
    for (SpeechSpeaker* s = bank.first.get(); s; s = s->next.get())
        for (SpeechCategory* c = s->categories.get(); c; c = c->next.get())
            if (c->cooldown > 0) --c->cooldown;
}
