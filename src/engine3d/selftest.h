// Render path tests run at engine set-up.
#pragma once

// Probes of the device at set-up: draws small test pictures into the back buffer, reads pixels
// back and sets the flags that choose rendering paths (colour-keyed textures, vertex alpha,
// half-texel offset, two textures in one pass, projection centre, point size, shadows).
void run_render_tests();
