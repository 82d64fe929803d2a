/*
 * Expands a compact table of folders, voice sets and line numbers into full sound file names and
 * enters each one in a speech bank. soldier_speech_files crosses every table row with three sets
 * and three speakers, and register_soldier_speech hands the results one by one to
 * add_speech_sample. The table is a function-local static, built on its first use, so it does not
 * depend on the order in which globals are initialised.
 */
#include "surface/soldier_speech.h"

#include "audio/sound.h"
#include "surface/colony3d.h"

SpeechBank ground_speech;

namespace {

// One row stands for many files, as each number of a set is used once per speaker: the Move row
// with 15, 9 and 8 numbers gives 3 * (15 + 9 + 8) = 96. The category is stored, not derived from
// the row's position: Weapons is the twelfth row but has 16.
struct SoldierFolder {
    const char* folder;
    int category;
    std::vector<const char*> numbers[3]; // sets H, B, P; kept as text: "17a" is one
};

const std::vector<SoldierFolder>& soldier_table()
{
    // clang-format off
    static const std::vector<SoldierFolder> table = {
        {"Move", 0, {{"02", "03", "04", "05", "06", "07", "24", "25", "26", "27", "28", "29", "30", "32", "33"},
                     {"01", "02", "03", "04", "05", "06", "07", "08", "09"},
                     {"01", "02", "03", "04", "05", "06", "07", "08"}}},
        {"Selection", 1, {{"01", "09", "10", "11", "12", "13"}, {"10", "11", "12", "13", "14", "15", "16", "17"},
                          {"09", "10", "11", "12", "13"}}},
        {"Attack", 2, {{"08", "19", "20", "21", "22"}, {"27", "28", "29", "30", "31", "32", "33", "34", "35"},
                       {"19", "20", "21", "22", "23"}}},
        {"Retreat", 3, {{"67", "68", "69", "70", "71"}, {"86", "87", "88", "89", "90"}, {"60", "61", "62", "63", "64"}}},
        {"Self-Destruct", 4, {{"14", "15", "16", "17", "18"},
                              {"17a", "18", "19", "20", "21", "22", "23", "24", "25", "26"},
                              {"14", "15", "16", "17", "18"}}},
        {"Hit", 5, {{"77", "78", "79", "80", "81", "82"}, {"97", "98", "99", "100", "101", "102", "103", "106"},
                    {"70", "71", "72", "74"}}},
        {"Dying", 6, {{"85", "86", "87", "90", "91", "92"}, {"108", "111"}, {"77", "78", "79", "80", "83"}}},
        {"Dead", 7, {{"93", "94", "95", "96", "97", "99", "101", "102"},
                     {"112", "113", "114", "115", "116", "117", "118", "119", "120"},
                     {"84", "85", "86", "87", "88", "90", "91", "92"}}},
        {"Enemy Hit", 8, {{"23", "51", "52", "53", "54", "55", "56", "57", "58", "59"},
                          {"66", "67", "68", "69", "70", "71", "72", "73", "74", "75", "76"},
                          {"48", "49", "50", "51", "53", "54"}}},
        {"Enemy Dead", 9, {{"60", "61", "62", "63", "64", "65", "66"}, {"77", "78", "79", "80", "81", "82", "83", "84", "85"},
                           {"55", "56", "57", "58", "59"}}},
        {"Enemy Retreat", 10, {{"72", "73", "74", "75", "76"}, {"91", "92", "93", "94", "95", "96"},
                               {"65", "66", "67", "68", "69"}}},
        {"Weapons", 16, {{"36", "37", "40", "41", "47", "48", "103"},
                         {"49", "50", "53", "54", "57", "60", "61", "62", "63", "64", "65"},
                         {"33", "34", "37", "38", "41", "44", "45", "47"}}},
    };
    // clang-format on
    return table;
}

} // namespace

std::vector<SoldierSpeechFile> soldier_speech_files()
{
    // The order must match numbers[3]: the same index picks the letter, the list of numbers and
    // the key.
    static const char sets[3] = {'H', 'B', 'P'};
    std::vector<SoldierSpeechFile> files;
    // The key 3 * set + speaker runs from 1 to 9. Set B (index 1) with speaker 2 gives key 5, and
    // its first Move file is Sounds/Colony/Speech/Move/B_soldier2_01.wav.
    for (const SoldierFolder& f : soldier_table())
        for (int set = 0; set < 3; ++set)
            for (int speaker = 1; speaker <= 3; ++speaker)
                for (const char* n : f.numbers[set])
                    files.push_back({std::string("Sounds/Colony/Speech/") + f.folder + "/" + sets[set] + "_soldier" +
                                         char('0' + speaker) + "_" + n + ".wav",
                                     3 * set + speaker, f.category});
    return files;
}

void register_soldier_speech()
{
    take_speech_setting();
    for (const SoldierSpeechFile& s : soldier_speech_files())
        add_speech_sample(ground_speech, s.file, s.key, s.category);
}
