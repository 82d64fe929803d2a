// A display that draws text in the sample's font: inside the sample folder, with a fresh glyph
// map and the whole screen as the clip; the font is let go again at the end.
#pragma once
#include "../gamestate/sample_folder.h"
#include "base/vocab.h"
#include "display_support.h"

struct SampleFontDisplay {
    SampleFontDisplay()
    {
        LanguageId = 0;
        glyph_map_built = false;
        clip_rect = ClipRect{0, 639, 0, 479};
    }
    ~SampleFontDisplay()
    {
        unload_image(84);
        release_image_tile(&font_tile);
        glyph_map_built = false;
    }
    InSampleFolder sample;
    TestDisplay display{640, 480, 32};
};
