// Logarithm, exponential and power of our own: the same bits on every machine and every
// build, whatever the C library does. Shared game logic uses these, never libm's.
#pragma once

// Natural logarithm of x > 0 (x <= 0 gives a very large negative value).
double det_log(double x);
double det_exp(double x);
// base ^ exponent for base > 0; 0 for base 0 with a positive exponent.
double det_pow(double base, double exponent);
