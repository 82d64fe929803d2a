// The AVX2 build of shade_fused.cpp.
#define OT2_RASTER_AVX2_STAGE "shade_fused.cpp"
#include "avx2_stage.h"
