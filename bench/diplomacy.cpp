// The daily relation step with 18 empires and a full planet table, the computers' daily
// diplomacy with eight computer players that have all met, and the market step with 40
// offers and 18 full purchase queues.
#include "empire/diplomac.h"
#include "empire/trade.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/simulation.h"
#include "base/routines.h"

#include <benchmark/benchmark.h>

namespace {

void start(int planets)
{
    nolog = 1;
    start_simulation({planets, 8, 99});
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        BirodalomEl[e] = 1;
        for (int k = 1; k <= MAX_EMPIRES; ++k) BirodalomIsmeri[e][k] = e != k;
    }
}

// 199 planets (the table's size) shared among 18 empires.
void BM_update_empire_strengths(benchmark::State& state)
{
    start(99);
    HanyBolygo = HanyBolygo2 = PLANET_TABLE_SIZE - 1;
    for (int p = 1; p <= HanyBolygo; ++p) {
        Bolygok[p].pTulaj = static_cast<uint8_t>((p - 1) % MAX_EMPIRES + 1);
        Bolygok[p].px = static_cast<float>(p * 37 % 500);
        Bolygok[p].py = static_cast<float>(p * 91 % 500);
        Bolygok[p].pLakossag = 100000 + p * 1000;
    }
    ProgramPlayers2 = MAX_EMPIRES;
    for (auto _ : state) update_empire_strengths();
    state.counters["planets"] = HanyBolygo;
}
BENCHMARK(BM_update_empire_strengths)->Unit(benchmark::kMicrosecond);

// Eight computer players, every pair past its waiting time, so that each day draws for
// every pair and now and then sends a message.
void BM_computer_diplomacy_tick(benchmark::State& state)
{
    start(99);
    ProgramPlayers = 8;
    for (int e = 1; e <= 8; ++e) PlayerKi[e] = 2;
    EN = 1;
    for (auto _ : state) {
        for (auto& row : DiplomacyTimer)
            for (int32_t& t : row) t = 400;
        computer_diplomacy_tick();
    }
}
BENCHMARK(BM_computer_diplomacy_tick)->Unit(benchmark::kMicrosecond);

// A tick of the market without a new day: 40 offers, 18 x 50 purchases on their way.
void BM_update_trade_market(benchmark::State& state)
{
    start(99);
    trade_market.count = MARKET_SLOTS;
    for (TervTipus& o : trade_market.offers) {
        o.tTipus = 1;
        o.tKamuDarab = 3;
        o.tKamuBeadasiEv = game_year;
        o.tKamuBeadasiHonap = game_month;
        o.tKamuBeadasiNap = game_day;
    }
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        Bolygok[e].pTulaj = static_cast<uint8_t>(e); // each buyer's planet of delivery
        purchase_counts[e] = PURCHASE_QUEUE_SIZE;
        for (MarketPurchase& p : purchase_queues[e]) {
            p = MarketPurchase{};
            p.aBolygo = e;
            p.aNapok = 1000000;
            p.aDarab = 1;
        }
    }
    update_trade_market(); // takes the day and the month
    for (auto _ : state) update_trade_market();
    int queued = 0;
    for (int e = 1; e <= MAX_EMPIRES; ++e) queued += purchase_counts[e];
    state.counters["purchases"] = queued;
}
BENCHMARK(BM_update_trade_market)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
