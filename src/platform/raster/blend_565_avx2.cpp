// The AVX2 build of blend_565.cpp.
#define OT2_RASTER_AVX2_STAGE "blend_565.cpp"
#include "avx2_stage.h"
