// Triangle spans that cannot pass the depth test anywhere are dropped before any pixel work
// (setup.cpp): their nearest depth, computed as the span computes its depths, lies beyond
// every depth stored under them. Nothing is kept between spans, so no writer of a depth
// surface has anything to keep up to date.
#pragma once

namespace platform {
// On (the default) or off, for draw calls made from now on: the same pixels either way
// (tests compare the two).
void raster_set_depth_early_out(bool on);
} // namespace platform
