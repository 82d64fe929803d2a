// The AVX2 build of quads.cpp.
#define OT2_RASTER_AVX2_STAGE "quads.cpp"
#include "avx2_stage.h"
