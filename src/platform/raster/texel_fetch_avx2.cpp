// The AVX2 build of texel_fetch.cpp.
#define OT2_RASTER_AVX2_STAGE "texel_fetch.cpp"
#include "avx2_stage.h"
