// The crew voices of the star map: which sample files answer a selection, a move or an
// attack order, by speaker key (race group and voice) and category.
#include "starmap/screen.h"

#include "audio/speech.h"

#include <cstdio>
#include <vector>

SpeechBank star_map_speech;

namespace {

// Sample numbers per race group (H, B, P) and category (0 move, 1 selection, 2 attack); the
// first H speaker has two more move lines.
std::vector<int> span(int from, int to)
{
    std::vector<int> v;
    for (int n = from; n <= to; ++n) v.push_back(n);
    return v;
}

std::vector<int> samples(int key, int category)
{
    const int group = (key - 1) / 3;
    if (group == 0) {
        if (category == 2) return {8, 19, 20, 21, 22};
        if (category == 1) return {1, 9, 10, 11, 12, 13};
        std::vector<int> move = {2, 3, 4, 5, 6, 7, 25, 26, 27, 29, 30, 32, 33};
        if (key == 1) move = {34, 35, 2, 3, 4, 5, 7, 25, 26, 27, 29, 30, 32, 33};
        return move;
    }
    if (group == 1) return category == 0 ? span(36, 48) : (category == 1 ? span(10, 17) : span(27, 35));
    return category == 0 ? span(24, 32) : (category == 1 ? span(9, 13) : span(19, 23));
}

} // namespace

std::string star_map_speech_file(int key, int category, int number)
{
    static const char* const folders[3] = {"Move", "Selection", "Attack"};
    static const char prefixes[3] = {'H', 'B', 'P'};
    char name[96];
    std::snprintf(name, sizeof name, "Sounds/Colony/Speech/%s/%c_soldier%d_%02d.wav", folders[category],
                  prefixes[(key - 1) / 3], (key - 1) % 3 + 1, number);
    return name;
}

void register_star_map_speech()
{
    for (int first = 1; first <= 7; first += 3)
        for (int category : {2, 0, 1})
            for (int key = first; key < first + 3; ++key)
                for (int n : samples(key, category))
                    add_speech_sample(star_map_speech, star_map_speech_file(key, category, n), key, category);
}

void step_star_map_speech_cooldowns() { age_speech_cooldowns(star_map_speech); }
