// The money triangle and reserve slider: what they send, and commands 91 and 92.
#include "info/info.h"

#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "base/routines.h"

#include <cmath>

namespace {

// Turns mouse positions on the triangle and the reserve slider into three weights and an amount,
// sends them as commands, and applies such commands on arrival. The send functions change no money
// state; empire_money is written by the two handlers, after their checks, so a dropped command
// leaves the empire as it was. The triangle stands on its point at x 319, y MONEY_A, and widens
// upward by EDGE to either side per MONEY_H of height.
constexpr double EDGE = 47.1;
const double EDGE_LENGTH = std::sqrt(MONEY_H * MONEY_H + EDGE * EDGE);

// Positive on the inner side of the left edge, while right_distance is negative on the inner side
// of the right one.
double left_distance(double x, double y) { return (EDGE * (MONEY_A - y) - MONEY_H * (319 - x)) / EDGE_LENGTH; }
double right_distance(double x, double y) { return -(MONEY_H * (319 - x) + EDGE * (MONEY_A - y)) / EDGE_LENGTH; }

bool valid_weight(double w) { return std::isfinite(w) && w >= 0 && w <= MONEY_RESERVE_LIMIT; }

} // namespace

// With press or right_press a point beyond a side edge is refused and the old knob position
// returned; otherwise x is pulled inward in steps of 0.1 until it fits.
MoneyTriangleStep money_triangle_step(int old_x, int old_y, int mouse_x, int mouse_y, bool press, bool right_press)
{
    MoneyTriangleStep s;
    double x = mouse_x;
    int y = mouse_y;
    if (y > MONEY_A) y = static_cast<int>(MONEY_A);
    if (y <= 50) y = 51;
    if (left_distance(x, y) < 0) {
        if (press || right_press) {
            s.refused = true;
        } else {
            while (left_distance(x, y) < 0) x += 0.1;
            x = std::trunc(x);
        }
    }
    if (!s.refused && right_distance(x, y) > 0) {
        if (press || right_press) {
            s.refused = true;
        } else {
            while (right_distance(x, y) > 0) x -= 0.1;
            x = std::trunc(x);
        }
    }
    if (s.refused) {
        s.knob_x = old_x;
        s.knob_y = old_y;
        return s;
    }
    // On the middle line, x 319, the weights 1 and 2 come out equal.
    if (right_press) x = 319, y = static_cast<int>(50 + 2 * MONEY_H / 5.6);
    s.knob_x = static_cast<int>(x);
    s.knob_y = y;
    double sides = MONEY_H * EDGE_LENGTH * 1.25;
    s.weights[0] = (y - 50) / MONEY_H;
    s.weights[1] = (MONEY_H * (319 - x) + EDGE * (MONEY_A - y)) / sides;
    s.weights[2] = (EDGE * (MONEY_A - y) - MONEY_H * (319 - x)) / sides;
    // This also clears the small negative weight that truncating x at the left edge can give.
    for (double& w : s.weights)
        if (w < 0.03) w = 0;
    return s;
}

int money_reserve_percent(int mouse_x)
{
    // Works out as mouse_x - 280: 280 gives 0, 330 gives 50, 380 gives 100.
    int p = (5 * mouse_x - 1400) * 20 / 100;
    return p < 0 ? 0 : p > 100 ? 100 : p;
}

double money_reserve_for_mouse(int mouse_x)
{
    int p = money_reserve_percent(mouse_x);
    // At 50 percent this is (e^1.5 - 1) * 10500 = 36557, cut to 36500 and, being above 15000, to
    // 36000. At 10 percent 3673 becomes 3600.
    int amount = static_cast<int>((std::exp(3.0 * p / 100) - 1) * 10500);
    amount -= amount % 100;
    if (amount > 15000) amount -= amount % 1000;
    return amount;
}

void send_money_weights(const double weights[3])
{
    Multi_Send(CMD_MONEY_WEIGHTS, EN, {cmd_field(weights[0]), cmd_field(weights[1]), cmd_field(weights[2])});
}

void send_money_reserve(double amount) { Multi_Send(CMD_MONEY_RESERVE, EN, {cmd_field(amount)}); }

void money_weights_command()
{
    int e = 0;
    double w[3] = {};
    if (!Multi_Get(CMD_MONEY_WEIGHTS, &e, {get_field(w[0]), get_field(w[1]), get_field(w[2])})) return;
    // At least one weight must be above 0; NaN and infinity fail valid_weight.
    if (!valid_weight(w[0]) || !valid_weight(w[1]) || !valid_weight(w[2]) || w[0] + w[1] + w[2] <= 0) {
        game_log("Command 91 from %d dropped: weights %g, %g, %g", e, w[0], w[1], w[2]);
        return;
    }
    EmpireMoney& m = empire_money[e];
    for (int k = 1; k <= 3; ++k) m.money_sliders[k] = w[k - 1];
    m.money_sliders[4] = m.money_sliders[5] = 0;
    reset_money_shares(false, e);
    game_log("Command arrived: Money terulet csuszka valtozas   %d", e);
}

void money_reserve_command()
{
    int e = 0;
    double amount = 0;
    if (!Multi_Get(CMD_MONEY_RESERVE, &e, {get_field(amount)})) return;
    if (!std::isfinite(amount) || amount < 0 || amount > MONEY_RESERVE_LIMIT) {
        game_log("Command 92 from %d dropped: reserve %g", e, amount);
        return;
    }
    empire_money[e].money_reserved[0] = amount;
    game_log("Command arrived: Money limit csuszka valtozas   %d", e);
}

void receive_money_slider_command() { dispatch_commands(91, 99); }
