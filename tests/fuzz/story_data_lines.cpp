// The four story data files from a peer's game folder: the first byte picks the file and the
// difficulty, the rest is its text. A bad line is refused with its file and line; nothing
// crashes and every table stays within its capacity.
#include "data_fuzz_support.h"
#include "story/story.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 20000) return 0;
    static const char* const files[] = {"fleet.txt", "designs.txt", "building.txt", "values.txt"};
    clear_story_data();
    story_data_error.clear();
    Nehezseg = 1 + (data[0] >> 2) % 4;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    bool ok = read_story_data_text(files[data[0] % 4], text);
    if (!ok && story_data_error.empty()) std::abort();
    if (StoryFlottaDataMut >= MAX_StoryFlottaDataMut || StoryDesignDataMut >= MAX_StoryDesignDataMut ||
        StoryDesignColorDataMut >= MAX_StoryDesignColorDataMut || StoryBuildingDataMut >= MAX_StoryBuildingDataMut ||
        StoryValueDataMut >= MAX_StoryValueDataMut)
        std::abort();
    for (int i = 0; ok && i < StoryFlottaDataMut; ++i)
        for (const auto& column : StoryFlottaData[i].db)
            for (int16_t count : column)
                if (count < 0) std::abort(); // every level is filled after the file
    for (int i = 0; i < StoryDesignDataMut; ++i)
        if (StoryDesignData[i].hanypod < 0 || StoryDesignData[i].hanypod > MAXHANYPOD) std::abort();
    for (int i = 0; i < StoryDesignColorDataMut; ++i) {
        const StoryDesignColorEntry& c = StoryDesignColorData[i];
        if (c.red < 0 || c.red > 255 || c.green < 0 || c.green > 255 || c.blue < 0 || c.blue > 255) std::abort();
    }
    int hull = 0;
    pick_random_story_design(&hull);
    for (int i = 0; i < StoryValueDataMut; ++i) get_story_value_scaled(StoryValueData[i].id);
    clear_story_data();
    return 0;
}
