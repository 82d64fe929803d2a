// The AVX2 build of setup.cpp.
#define OT2_RASTER_AVX2_STAGE "setup.cpp"
#include "avx2_stage.h"
