// Money accounts: per empire a balance and five area accounts (1 galaxy step, 2 colonies,
// 3 research, 4 the computer players' spies, 5 a side budget). Accounts 4 and 5 are funded
// on top of the balance, which always equals accounts 1 + 2 + 3.
#pragma once
#include <cstdint>

constexpr int MONEY_AREAS = 5;

struct EmpireMoney {
    double money_balance = 0;
    double money_accounts[MONEY_AREAS + 1] = {};
    double money_reserved[MONEY_AREAS + 1] = {}; // [0] the money limit, [1..5] commitments
    double money_sliders[MONEY_AREAS + 1] = {};
    double money_shares[MONEY_AREAS + 1] = {};
};
extern EmpireMoney empire_money[19]; // empires 1..18

// What a change of money came to. Tested as a truth value it tells whether the money moved.
enum MoneyResult : int {
    MONEY_REFUSED = 0,           // the area cannot pay (or a bad empire or area): nothing changed
    MONEY_DONE = 1,              // applied
    MONEY_CHARGED_INTO_DEBT = 2, // a cost to the whole empire beyond its money: charged, accounts in debt
};

void update_money_shares();
void reset_money_shares(bool reset_sliders, int empire);
double available_money(int empire, int area);
// Positive: income; zero or negative: a cost of -amount.
MoneyResult change_money(int empire, int area, double amount);
MoneyResult change_money_logged(int empire, int area, double amount, const char* source_file, int line);
#define CHANGE_MONEY_LOGGED(empire, area, amount) change_money_logged((empire), (area), (amount), __FILE__, __LINE__)
double money_account(int empire, int area);
void add_money_account(int empire, int area, double amount);

// ---- money.cpp: saved block -------------------------------------------------------------

// Balances, then accounts, reservations, sliders and shares of every empire.
bool serialise_money(int mode);
