// The AVX2 build of shade_span.cpp.
#define OT2_RASTER_AVX2_STAGE "shade_span.cpp"
#include "avx2_stage.h"
