// Logarithm, exponential, power, sine, cosine and arc sine of our own: the same bits on every
// machine and every build, whatever the C library does. Shared game logic uses these, never
// libm's.
#pragma once

// Natural logarithm of x > 0 (x <= 0 gives a very large negative value).
double det_log(double x);
double det_exp(double x);
// base ^ exponent for base > 0; 0 for base 0 with a positive exponent.
double det_pow(double base, double exponent);
// Sine and cosine of an angle in radians; NaN for an infinite or NaN angle.
double det_sin(double x);
double det_cos(double x);
// Arc sine in [-pi/2, pi/2] for x in [-1, 1]; NaN outside.
double det_asin(double x);
