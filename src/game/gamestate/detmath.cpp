#include "gamestate/detmath.h"

#include <cmath>

namespace {
constexpr double LN2 = 0.69314718055994530942;
constexpr double PI_2 = 1.57079632679489661923;
// pi/2 split so that k * PIO2_HI is exact for the quadrant counts the game meets.
constexpr double PIO2_HI = 1.57079632673412561417e+00;
constexpr double PIO2_LO = 6.07710050650619224932e-11;

// sin and cos of r with |r| <= pi/4 by their Taylor series; the last term is below 1e-21.
double sin_series(double r)
{
    double r2 = r * r, term = r, sum = 0;
    for (int n = 1; n <= 23; n += 2) {
        sum += term;
        term *= -r2 / ((n + 1) * (n + 2));
    }
    return sum;
}

double cos_series(double r)
{
    double r2 = r * r, term = 1, sum = 0;
    for (int n = 0; n <= 22; n += 2) {
        sum += term;
        term *= -r2 / ((n + 1) * (n + 2));
    }
    return sum;
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more for huge x, still deterministic); the
// quadrant k mod 4.
int reduce_quarter_turns(double x, double& r)
{
    double k = std::nearbyint(x / PI_2);
    r = (x - k * PIO2_HI) - k * PIO2_LO;
    return static_cast<int>(std::fmod(k, 4.0) + 4) % 4;
}
} // namespace

double det_log(double x)
{
    if (!(x > 0)) return -1e300;
    if (std::isinf(x)) return 1e300;
    int e = 0;
    double m = std::frexp(x, &e); // exact: m in [0.5, 1)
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

double det_sin(double x)
{
    if (!std::isfinite(x)) return std::nan("");
    double r = 0;
    switch (reduce_quarter_turns(x, r)) {
    case 0: return sin_series(r);
    case 1: return cos_series(r);
    case 2: return -sin_series(r);
    default: return -cos_series(r);
    }
}

double det_cos(double x)
{
    if (!std::isfinite(x)) return std::nan("");
    double r = 0;
    switch (reduce_quarter_turns(x, r)) {
    case 0: return cos_series(r);
    case 1: return -sin_series(r);
    case 2: return -cos_series(r);
    default: return sin_series(r);
    }
}

double det_asin(double x)
{
    if (!(x >= -1 && x <= 1)) return std::nan("");
    double a = std::fabs(x);
    // Near 1 the series is slow: asin(a) = pi/2 - 2 asin(sqrt((1 - a) / 2)), and sqrt is exact
    // to the last bit everywhere.
    bool folded = a > 0.5;
    double y = folded ? std::sqrt((1 - a) / 2) : a;
    // asin(y) = sum of c_n y^(2n+1) / (2n+1), c_0 = 1, c_n = c_(n-1) (2n-1) / (2n); y <= 0.5.
    double y2 = y * y, power = y, c = 1, sum = 0;
    for (int n = 0; n <= 30; ++n) {
        sum += c * power / (2 * n + 1);
        power *= y2;
        c *= (2.0 * n + 1) / (2.0 * n + 2);
    }
    double result = folded ? PI_2 - 2 * sum : sum;
    return x < 0 ? -result : result;
}
