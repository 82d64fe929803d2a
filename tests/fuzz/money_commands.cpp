// Money slider commands from a peer: a tick of commands 91, 92 and 93 with any empire and any
// fields, on a small game. A bad command is dropped; every empire's weights and reserve stay
// finite and within what a slider can send.
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "info/info.h"
#include "small_game_support.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::start_small_game();
        return true;
    }();
    (void)ready;
    if (size > 4000) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    // Pairs of int fields make the doubles: up to six fields, three doubles.
    std::vector<uint8_t> tick = fuzz_support::int_field_commands(bytes, {91, 92, 93}, 6);
    std::vector<uint8_t> wide;
    for (size_t at = 0; at < tick.size();) {
        // Joins each command's fields two by two into 8-byte ones.
        auto get16 = [&](size_t i) { return static_cast<int>(tick[i] | (tick[i + 1] << 8)); };
        wide.insert(wide.end(), tick.begin() + static_cast<long>(at), tick.begin() + static_cast<long>(at) + 4);
        at += 4;
        std::vector<uint8_t> pending;
        for (int len; (len = get16(at)) != 0;) {
            pending.insert(pending.end(), tick.begin() + static_cast<long>(at) + 2,
                           tick.begin() + static_cast<long>(at) + 2 + len);
            at += 2 + static_cast<size_t>(len);
            if (pending.size() == 8) {
                wide.push_back(8), wide.push_back(0);
                wide.insert(wide.end(), pending.begin(), pending.end());
                pending.clear();
            }
        }
        if (!pending.empty()) {
            wide.push_back(static_cast<uint8_t>(pending.size())), wide.push_back(0);
            wide.insert(wide.end(), pending.begin(), pending.end());
        }
        wide.push_back(0), wide.push_back(0);
        at += 2;
    }
    if (validate_command_data(wide.data(), static_cast<int>(wide.size()), 0, 1))
        fuzz_support::run_command_tick(wide, 1, receive_money_slider_command);
    for (int e = 1; e <= 18; ++e) {
        const EmpireMoney& m = empire_money[e];
        for (int k = 1; k <= 3; ++k)
            if (!std::isfinite(m.money_sliders[k]) || m.money_sliders[k] < 0 || m.money_sliders[k] > MONEY_RESERVE_LIMIT)
                std::abort();
        if (!std::isfinite(m.money_reserved[0]) || m.money_reserved[0] < 0 || m.money_reserved[0] > MONEY_RESERVE_LIMIT)
            std::abort();
        double shares = m.money_shares[1] + m.money_shares[2] + m.money_shares[3];
        if (!std::isfinite(shares) || std::fabs(shares - 1) > 1e-6) std::abort();
    }
    return 0;
}
