/*
 * Splits each empire's money over its area accounts and moves income and costs through them.
 * Sliders are turned into shares, and the shares decide how income to a whole empire is spread,
 * how a debt is divided and how reset_money_shares cuts up the balance, so they must be current
 * before either runs. A cost takes from the area's own account first and then from the unreserved
 * parts of accounts 1 to 3, after which the balance is summed again. All functions work on the
 * shared empire_money table, which serialise_money saves and loads.
 */
#include "gamestate/money.h"

#include "gamestate/lockstep.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "base/routines.h"
#include "story/story.h"

#include <algorithm>
#include <cmath>
#include <cstring>

EmpireMoney empire_money[19];

namespace {

constexpr double DEFAULT_SLIDERS[MONEY_AREAS + 1] = {0, 40, 40, 20, 10, 10};

bool valid_empire(int e) { return e >= 1 && e <= MAX_EMPIRES; }

// Income factor of empires that no human plays, by difficulty; single precision values.
double income_factor(int difficulty)
{
    switch (difficulty) {
    case 1: return 0.75f;
    case 2: return 1.2f;
    case 3: return 1.6f;
    case 4: return 1.5f;
    default: return 1.0;
    }
}

// Stops at zero, so an account in debt or reserved beyond its content (100 held, 130 reserved)
// lends nothing and does not reduce what the other accounts offer.
double free_part(const EmpireMoney& m, int i) { return std::max(0.0, m.money_accounts[i] - m.money_reserved[i]); }

double free_of_others(const EmpireMoney& m, int area)
{
    double free = 0;
    for (int i = 1; i <= 3; ++i)
        if (i != area) free += free_part(m, i);
    return free;
}

void recompute_balance(EmpireMoney& m)
{
    m.money_balance = m.money_accounts[1] + m.money_accounts[2] + m.money_accounts[3];
}

// A negative, infinite or NaN slider counts as zero; a single NaN would otherwise spread through
// the sum into the shares.
double slider(const EmpireMoney& m, int k)
{
    double v = m.money_sliders[k];
    return std::isfinite(v) && v > 0 ? v : 0.0;
}

void update_shares_of(EmpireMoney& m)
{
    double sum = slider(m, 1) + slider(m, 2) + slider(m, 3);
    if (sum <= 0) {
        // No slider up: the balance is shared evenly and the side budgets get nothing.
        m.money_shares[1] = 0.34;
        m.money_shares[2] = m.money_shares[3] = 0.33;
        m.money_shares[4] = m.money_shares[5] = 0;
        return;
    }
    // Shares are cut down to whole hundredths of the sum of sliders 1 to 3. Sliders 1, 1, 1 give
    // 0.33 each, and the loop below hands the missing 0.01 to the first area that has a share.
    // Shares 4 and 5 use the same divisor and stay outside the total of 1.
    for (int k = 1; k <= MONEY_AREAS; ++k) m.money_shares[k] = std::trunc(slider(m, k) * 100 / sum) / 100;
    double* s = m.money_shares;
    while (s[1] + s[2] + s[3] < 1) {
        if (s[1] > 0)
            s[1] += 0.01;
        else if (s[2] > 0)
            s[2] += 0.01;
        else
            s[3] += 0.01;
    }
    // Adding 0.01 can overshoot 1. The excess comes off share 1, and what would make it negative
    // is passed on to share 2 and then share 3.
    if (s[1] + s[2] + s[3] > 1) {
        s[1] -= s[1] + s[2] + s[3] - 1;
        if (s[1] < 0) {
            s[2] += s[1];
            s[1] = 0;
        }
        if (s[2] < 0) {
            s[3] += s[2];
            s[2] = 0;
        }
    }
}

} // namespace

void update_money_shares()
{
    for (int e = 1; e <= MAX_EMPIRES; ++e) update_shares_of(empire_money[e]);
}

// Empire 0 means all of them. The balance stays as it is and is dealt out anew, so differences
// between accounts and all commitments are lost; the money limit in slot 0 is cleared only
// together with the sliders.
void reset_money_shares(bool reset_sliders, int empire)
{
    int first = empire == 0 ? 1 : empire, last = empire == 0 ? MAX_EMPIRES : empire;
    if (!valid_empire(first) || !valid_empire(last)) return;
    if (reset_sliders)
        for (int e = first; e <= last; ++e)
            std::copy(std::begin(DEFAULT_SLIDERS), std::end(DEFAULT_SLIDERS), empire_money[e].money_sliders);
    update_money_shares();
    for (int e = first; e <= last; ++e) {
        EmpireMoney& m = empire_money[e];
        if (reset_sliders) m.money_reserved[0] = 0;
        for (int k = 1; k <= MONEY_AREAS; ++k) {
            m.money_reserved[k] = 0;
            m.money_accounts[k] = m.money_shares[k] * m.money_balance;
        }
    }
}

double available_money(int e, int area)
{
    if (!valid_empire(e) || area > MONEY_AREAS) return 0;
    const EmpireMoney& m = empire_money[e];
    if (area <= 0) return m.money_balance;
    // The area may use its whole own account, reserved part included, but only the free part of
    // the others. The result is then lowered so that the balance keeps the money limit, which can
    // make it negative.
    double r = m.money_accounts[area] + free_of_others(m, area);
    if (m.money_balance - r < m.money_reserved[0]) r = m.money_balance - m.money_reserved[0];
    if (m.money_shares[area] < 0.01) return 0;
    return r;
}

MoneyResult change_money(int e, int area, double amount)
{
    if (!valid_empire(e) || area > MONEY_AREAS || !std::isfinite(amount)) {
        game_log("change_money: empire %d, area %d, amount %f refused", e, area, amount);
        return MONEY_REFUSED;
    }
    EmpireMoney& m = empire_money[e];
    if (amount > 0 && PlayerKi[e] != 1) {
        amount *= income_factor(Nehezseg);
        if (multiplayer_game) amount /= 2;
    }
    if (area < 0) area = 0;
    if (amount > 0) {
        if (area > 0) {
            m.money_accounts[area] += amount;
        } else {
            // With the default shares an income of 1000 adds 400, 400 and 200 to the balance, and
            // 100 each to accounts 4 and 5 on top.
            for (int k = 1; k <= MONEY_AREAS; ++k) m.money_accounts[k] += amount * m.money_shares[k];
        }
        recompute_balance(m);
        return MONEY_DONE;
    }
    double c = -amount;
    double free = free_of_others(m, area);
    double own = 0;
    if (area > 0) {
        // An account at -50 facing a cost of 100 yields an own part of -50, so the others must
        // find 150 and this account returns to 0. The refusal comes before any account is written.
        own = std::min(m.money_accounts[area], c);
        if (own + free < c) return MONEY_REFUSED;
    } else if (c > m.money_accounts[1] + m.money_accounts[2] + m.money_accounts[3]) {
        for (int k = 1; k <= 3; ++k) {
            c -= m.money_accounts[k];
            m.money_accounts[k] = 0;
        }
        // Accounts of 100, 50 and 50 against a cost of 300 leave 100 unpaid, which the default
        // shares turn into -40, -40 and -20.
        for (int k = 1; k <= 3; ++k) m.money_accounts[k] = -c * m.money_shares[k];
        recompute_balance(m);
        return MONEY_CHARGED_INTO_DEBT;
    }
    m.money_accounts[area] -= own;
    c -= own;
    // A remainder of 30 against free parts of 40 and 20 gives 0.5, so they pay 20 and 10.
    double ratio = free <= 0.001 ? 0 : free < c ? 1 : c / free;
    for (int i = 1; i <= 3; ++i) {
        if (i == area) continue;
        double take = free_part(m, i) * ratio;
        m.money_accounts[i] -= take;
        c -= take;
    }
    // Only a cost to the whole empire may eat into reservations. With 100, 100 and 50 held, 50
    // reserved in each and a cost of 150, the free parts pay 100 and each account then gives a
    // third of its remaining 50.
    if (area == 0 && c > 0.01) {
        double total = m.money_accounts[1] + m.money_accounts[2] + m.money_accounts[3];
        double r = total <= 0.001 ? 0 : total < c ? 1 : c / total;
        for (int i = 1; i <= 3; ++i) {
            double take = r * m.money_accounts[i];
            m.money_accounts[i] -= take;
            c -= take;
        }
    }
    recompute_balance(m);
    return MONEY_DONE;
}

MoneyResult change_money_logged(int e, int area, double amount, const char* source_file, int line)
{
    if (!nolog) game_log("M %d,%d,%.2f %s %d", e, area, amount, log_source_name(source_file).c_str(), line);
    return change_money(e, area, amount);
}

double money_account(int e, int area)
{
    if (!valid_empire(e) || area < 0 || area > MONEY_AREAS) return 0;
    return empire_money[e].money_accounts[area];
}

void add_money_account(int e, int area, double amount)
{
    if (!valid_empire(e) || area < 0 || area > MONEY_AREAS) return;
    empire_money[e].money_accounts[area] += amount;
}

// The table is kept per empire; the stream holds it per field over all empires.
bool serialise_money(int mode)
{
    using Row = double[MONEY_AREAS + 1];
    Row EmpireMoney::*const fields[] = {&EmpireMoney::money_accounts, &EmpireMoney::money_reserved,
                                        &EmpireMoney::money_sliders, &EmpireMoney::money_shares};
    double balance[19];
    double tables[4][19][MONEY_AREAS + 1];
    static_assert(sizeof balance == 152 && sizeof tables[0] == 912);
    for (int e = 0; e < 19; ++e) {
        balance[e] = empire_money[e].money_balance;
        for (int t = 0; t < 4; ++t) std::memcpy(tables[t][e], empire_money[e].*fields[t], sizeof tables[t][e]);
    }
    if (!serialise_value(balance, mode)) return false;
    for (auto& table : tables)
        if (!serialise_value(table, mode)) return false;
    // A read that fails has returned by now, so empire_money is overwritten only once all five
    // blocks have come in.
    if (mode != LOAD_MODE) return true;
    for (int e = 0; e < 19; ++e) {
        empire_money[e].money_balance = balance[e];
        for (int t = 0; t < 4; ++t) std::memcpy(empire_money[e].*fields[t], tables[t][e], sizeof tables[t][e]);
    }
    return true;
}
