// The AVX2 build of one raster stage file (see raster_internal.h). A wrapper defines
// OT2_RASTER_AVX2_STAGE as the stage's file name and includes this. The standard headers and
// the shared types come first, built for the baseline, so no inline function they define is
// built for AVX2 under a name the baseline build shares.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

#include "platform/compiler.h"
#include "platform/raster.h"
#include "platform/raster/raster_types.h"
#include "platform/texel_lerp.h"

#if defined(OT2_RASTER_HAVE_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
#define OT2_RASTER_ISA avx2
#define OT2_RASTER_AVX2_BUILD 1
#include OT2_RASTER_AVX2_STAGE
#pragma GCC pop_options
#endif
