// The AVX2 build of depth.cpp.
#define OT2_RASTER_AVX2_STAGE "depth.cpp"
#include "avx2_stage.h"
