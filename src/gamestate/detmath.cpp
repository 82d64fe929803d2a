/*
 * Builds the logarithm and exponential from fixed-length series after splitting off the power of
 * two, and chains them for powers.
 */
#include "gamestate/detmath.h"

#include <cmath>

namespace {
constexpr double LN2 = 0.69314718055994530942;
}

double det_log(double x)
{
    if (!(x > 0)) return -1e300;
    if (std::isinf(x)) return 1e300;
    int e = 0;
    double m = std::frexp(x, &e); // exact: m in [0.5, 1)
    // Centres m around 1 so that t stays small: 0.6 with e = 0 becomes 1.2 with e = -1.
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // log(m) = 2 atanh(t), |t| <= 0.172: the series converges fast.
    double t = (m - 1) / (m + 1), t2 = t * t, term = t, sum = 0;
    for (int k = 1; k <= 41; k += 2) {
        sum += term / k;
        term *= t2;
    }
    return 2 * sum + e * LN2;
}

double det_exp(double x)
{
    if (x > 709) return HUGE_VAL;
    if (x < -745) return 0;
    // Nearest whole number of ln 2 steps: x = 1 gives k = 1 and r of about 0.307.
    double k = std::floor(x / LN2 + 0.5);
    double r = x - k * LN2; // |r| <= ln2 / 2
    double sum = 1, term = 1;
    for (int n = 1; n <= 24; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double det_pow(double base, double exponent)
{
    if (base == 0) return exponent > 0 ? 0 : HUGE_VAL;
    if (exponent == 0) return 1;
    return det_exp(exponent * det_log(base));
}
