// 3D math helpers of the engine.
#pragma once

// Cubic Hermite resampling of a path of n points (x, y, z, w; n >= 3) with Catmull-Rom
// tangents inside and extrapolated tangents at the ends: `count` samples per segment, then
// the last point whole. `out` holds (n - 1) * count + 1 points.
void resample_spline_path(const float* points, int n, int count, float* out, int* out_count);
