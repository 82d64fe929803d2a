// The space battle's own speech bank: three voice sets of three speakers, filled at start-up.
#include "audio/speech.h"
#include "spacebattle/spacewar.h"

#include <cstdio>
#include <vector>

// Turns a table of recording numbers into file names, loads them into the bank and plays a line on
// request. space_battle_speech_samples expands the table, register_space_battle_speech passes each
// result to the bank, and battle_voice asks for a line by key and category. Registration has to
// come before the first line that is to be heard, and the battle's own voice clock spaces the
// lines out.
SpeechBank space_battle_speech;

namespace {

// The position in numbers is the voice set, in the same order as the letters in sets below, so the
// two have to change together.
struct SpeechFolder {
    const char* folder;
    int category;
    std::vector<int> numbers[3]; // sets H, B, P
};

const std::vector<SpeechFolder>& speech_table()
{
    // clang-format off
    static const std::vector<SpeechFolder> table = {
        {"Move", 0, {{2, 3, 4, 5, 6, 7, 25, 26, 27, 28, 29, 30, 32, 33}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {"Selection", 1, {{1, 9, 10, 11, 12, 13}, {10, 11, 12, 13, 14, 15, 16, 17}, {9, 10, 11, 12, 13}}},
        {"Attack", 2, {{8, 19, 20, 21, 22}, {27, 28, 29, 30, 31, 32, 33, 34, 35}, {19, 20, 21, 22, 23}}},
        {"Retreat", 3, {{67, 68, 69, 70, 71}, {86, 87, 88, 89, 90}, {60, 61, 62, 63, 64}}},
        {"Hit", 5, {{77, 78, 79, 82}, {97, 98, 99, 100, 101, 102, 103, 106}, {70, 71, 72, 74}}},
        {"Dying", 6, {{85, 86, 87, 90, 91, 92}, {108, 111}, {77, 78, 79, 80, 83}}},
        {"Dead", 7, {{93, 94, 95, 96, 97, 99, 101, 102}, {112, 113, 114, 115, 116, 117, 118, 119, 120}, {84, 85, 86, 87, 88, 90, 91, 92}}},
        {"Enemy Hit", 8, {{23, 51, 52, 53, 54, 55, 56, 57, 58, 59}, {66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76}, {48, 49, 50, 51, 53, 54}}},
        {"Enemy Dead", 9, {{60, 61, 62, 63, 64, 65, 66}, {77, 78, 79, 80, 81, 82, 83, 84, 85}, {55, 56, 57, 58, 59}}},
        {"Enemy Retreat", 10, {{72, 73, 74, 75, 76}, {91, 92, 93, 94, 95, 96}, {65, 66, 67, 68, 69}}},
    };
    // clang-format on
    return table;
}

} // namespace

std::vector<SpaceBattleSpeechSample> space_battle_speech_samples()
{
    std::vector<SpaceBattleSpeechSample> samples;
    static const char sets[3] = {'H', 'B', 'P'};
    for (int set = 0; set < 3; ++set)
        for (const SpeechFolder& f : speech_table())
            for (int speaker = 1; speaker <= 3; ++speaker)
                for (int n : f.numbers[set]) {
                    char name[96];
                    std::snprintf(name, sizeof name, "Sounds/Colony/Speech/%s/%c_soldier%d_%02d.wav", f.folder,
                                  sets[set], speaker, n);
                    // Keys run from 1 to 9 across the sets: speaker 2 of set B gives 3 * 1 + 2 =
                    // 5, and Move number 5 then ends in B_soldier2_05.wav.
                    samples.push_back({name, 3 * set + speaker, f.category});
                }
    return samples;
}

void register_space_battle_speech()
{
    for (const SpaceBattleSpeechSample& s : space_battle_speech_samples())
        add_speech_sample(space_battle_speech, s.file, s.key, s.category);
}

bool battle_voice(SpaceBattle& b, int key, int category)
{
    if (!b.scene_attached || b.voice_clock - b.last_voice <= BATTLE_VOICE_INTERVAL) return false;
    // Stamped before the bank is looked at, so a call with an unfilled bank still returns true and
    // uses up the interval.
    b.last_voice = b.voice_clock;
    // A bank that was never filled (a tool without the screen) has no speakers to ask.
    if (space_battle_speech.first) play_speech(space_battle_speech, key, category);
    return true;
}
