// Engine services whose own part is not built yet.
#include "engine3d/scene.h"

// Filled by the engine set-up with the lighting curves; until then every material points at
// tables of zeros.
uint16_t light_table_main[8192];
uint16_t light_table_highlight[8192];

// The beam effects load their textures here once they exist; an emptied texture cache calls
// it so they come back.
void load_beam_textures() {}
