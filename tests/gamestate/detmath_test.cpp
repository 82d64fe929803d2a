// Our own sine, cosine and arc sine: within a couple of units in the last place of the true
// value over the angles the battles use, and the same bits whatever the C library does.
#include "gamestate/detmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double TOLERANCE = 5e-16;

struct TrigCase {
    double x, sin, cos;
};

TEST(DetMath, SineAndCosineMatchTheTrueValuesInEveryQuadrant)
{
    const TrigCase cases[] = {
        {0, 0, 1},
        {1, 0.8414709848078965, 0.5403023058681398},
        {0.7853981633974483, 0.7071067811865475, 0.7071067811865476}, // pi/4: the reduction's edge
        {2.0, 0.9092974268256817, -0.4161468365471424},
        {-2.5, -0.5984721441039565, -0.8011436155469337},
        {4.0, -0.7568024953079282, -0.6536436208636119},
        {5.5, -0.7055403255703919, 0.7086697742912600},
        {3.141592653589793, 1.2246467991473532e-16, -1.0},
        {100, -0.5063656411097588, 0.8623188722876839},
        {10000, -0.30561438888825215, -0.9521553682590148},
    };
    for (const TrigCase& c : cases) {
        EXPECT_NEAR(det_sin(c.x), c.sin, TOLERANCE) << "sin " << c.x;
        EXPECT_NEAR(det_cos(c.x), c.cos, TOLERANCE) << "cos " << c.x;
    }
}

TEST(DetMath, ArcSineMatchesTheTrueValuesUpToTheEnds)
{
    const struct {
        double x, asin;
    } cases[] = {
        {0, 0},
        {0.1, 0.1001674211615598},
        {0.5, 0.5235987755982989},
        {0.9, 1.1197695149986342},     // folded through the square root
        {0.99999, 1.5663241871131188}, // where the plain series would crawl
        {-0.7, -0.775397496610753},
        {1.0, 1.5707963267948966},
        {-1.0, -1.5707963267948966},
    };
    for (const auto& c : cases) EXPECT_NEAR(det_asin(c.x), c.asin, 2 * TOLERANCE) << "asin " << c.x;
}

TEST(DetMath, IdentitiesHoldOverASweep)
{
    for (int i = -4000; i <= 4000; ++i) {
        double x = i * 0.0031;
        double s = det_sin(x), c = det_cos(x);
        ASSERT_NEAR(s * s + c * c, 1.0, 4 * TOLERANCE) << x;
        ASSERT_EQ(det_sin(-x), -s) << x;
        if (std::fabs(x) <= 1.5) {
            ASSERT_NEAR(det_asin(s), x, 8 * TOLERANCE) << x;
        }
    }
}

TEST(DetMath, NoAnswerOutsideTheDomain)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (double x : {inf, -inf, nan}) {
        EXPECT_TRUE(std::isnan(det_sin(x))) << x;
        EXPECT_TRUE(std::isnan(det_cos(x))) << x;
    }
    for (double x : {1.0000001, -1.5, nan}) EXPECT_TRUE(std::isnan(det_asin(x))) << x;
}

} // namespace
