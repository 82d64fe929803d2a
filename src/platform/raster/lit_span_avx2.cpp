// The AVX2 build of lit_span.cpp.
#define OT2_RASTER_AVX2_STAGE "lit_span.cpp"
#include "avx2_stage.h"
