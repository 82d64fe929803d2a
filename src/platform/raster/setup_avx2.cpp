// The AVX2 build of setup.cpp (see raster_internal.h). The standard headers and the shared
// types come first, built for the baseline, so no inline function they define is built for
// AVX2 under a name the baseline build shares.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "platform/raster.h"
#include "platform/raster/raster_types.h"
#include "platform/texel_lerp.h"

#if defined(OT2_RASTER_HAVE_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
#define OT2_RASTER_ISA avx2
#define OT2_RASTER_AVX2_BUILD 1
#include "setup.cpp"
#pragma GCC pop_options
#endif
