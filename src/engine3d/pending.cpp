// Engine services whose own part is not built yet.
#include "engine3d/scene.h"

// The beam effects load their textures here once they exist; an emptied texture cache calls
// it so they come back.
void load_beam_textures() {}
