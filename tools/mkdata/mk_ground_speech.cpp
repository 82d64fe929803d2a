// The ground soldiers' voices: one short tone for every file of their speech table, pitched by
// speaker key and category, so that every registered line exists. The space battle and the
// star map share many of these files and write them first: those stay as they are.
#include "mkdata.h"
#include "surface/soldier_speech.h"

#include <filesystem>
#include <string>

MKDATA_WRITER("ground soldier speech", 57)
{
    const int rate = 8000;
    int n = 0;
    for (const SoldierSpeechFile& s : soldier_speech_files()) {
        const std::string file = "sounds" + s.file.substr(6);
        if (std::filesystem::exists(out.path(file))) continue;
        const double hz = 200 + 35 * s.key + 12 * s.category + 4 * (n++ % 5);
        const std::string bytes = mkdata::wave_file(1, rate, mkdata::blip(rate, 0.15, hz, 0.2, 0.05, 0.4));
        // The game folder keeps one "sounds" folder; the program finds names in any case.
        out.write_file(file, bytes.data(), bytes.size());
    }
}
