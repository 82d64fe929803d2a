// The random players of the two-machine harness: rows of the command table with fields drawn
// from what the sender owns, what others own and values past every range, some cut short or
// too long, so that legal and hostile commands of both players run through the host's checks.
#include "two_machines.h"

#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "groundbattle/grwar.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace twomachines {

std::vector<uint8_t> int_bytes(int32_t v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

std::vector<uint8_t> float_bytes(float v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

void send_forged(int type, int empire, const std::vector<std::vector<uint8_t>>& fields)
{
    std::vector<CommandField> f;
    for (const auto& bytes : fields) f.push_back(cmd_bytes(bytes.data(), static_cast<int>(bytes.size())));
    auto at = [&](size_t k) { return k < f.size() ? f[k] : CommandField{nullptr, 0}; };
    // Multi_Send takes its fields as a list; a field of length 0 ends it early, as on the wire.
    Multi_Send(type, empire, {at(0), at(1), at(2), at(3), at(4), at(5), at(6)});
}

namespace {

struct Draw {
    std::mt19937& rng;
    uint32_t below(uint32_t n) { return n ? rng() % n : 0; }
    bool chance(int percent) { return below(100) < static_cast<uint32_t>(percent); }
    template <class T>
    T pick(std::initializer_list<T> values)
    {
        return *(values.begin() + below(static_cast<uint32_t>(values.size())));
    }
};

// The payload description of a row as field sizes and kinds: 'i' int32, 'f' float, 't' text,
// 'b' bytes of the given size.
struct Field {
    char kind;
    int size;
};
std::vector<Field> fields_of(const char* payload)
{
    std::vector<Field> out;
    std::stringstream in(payload);
    std::string item;
    while (std::getline(in, item, ',')) {
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        if (item.rfind("int32", 0) == 0)
            out.push_back({'i', 4});
        else if (item.rfind("float", 0) == 0)
            out.push_back({'f', 4});
        else if (item.rfind("text", 0) == 0)
            out.push_back({'t', 0});
        else if (item.rfind("bytes", 0) == 0)
            out.push_back({'b', std::atoi(item.c_str() + 5)});
    }
    return out;
}

int any_fleet_of(Draw& d, int empire)
{
    std::vector<int> own;
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == empire) own.push_back(f);
    return own.empty() ? 0 : own[d.below(static_cast<uint32_t>(own.size()))];
}

int any_planet_of(Draw& d, int empire)
{
    std::vector<int> own;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == empire) own.push_back(p);
    return own.empty() ? 0 : own[d.below(static_cast<uint32_t>(own.size()))];
}

// An int field: something of the sender, of another empire, a small number or a value past
// every range.
int32_t draw_int(Draw& d, int empire)
{
    int other = d.pick({1, 2, 3, 7, 18});
    switch (d.below(10)) {
    case 0: return any_fleet_of(d, empire);
    case 1: return any_planet_of(d, empire);
    case 2: return -any_planet_of(d, empire);
    case 3: return 1 + static_cast<int32_t>(d.below(static_cast<uint32_t>(std::max(DesignCount[empire], 1))));
    case 4: return d.chance(50) ? any_fleet_of(d, other) : -any_planet_of(d, other);
    case 5:
    case 6: return static_cast<int32_t>(d.below(12));
    case 7: return 1 + static_cast<int32_t>(d.below(INVENTIONS));
    default:
        return d.pick<int32_t>({INT32_MIN, INT32_MIN + 1, -1, -2, -32768, 32767, 32768, 65535, 100000, 1000000,
                                INT32_MAX, NO_TARGET, 10001, -201, 200});
    }
}

float draw_float(Draw& d, int empire)
{
    switch (d.below(5)) {
    case 0: return static_cast<float>(draw_int(d, empire));
    case 1: {
        int p = any_planet_of(d, d.pick({1, 2, 4}));
        return p ? Bolygok[p].px + static_cast<float>(d.below(20)) : 0.0f;
    }
    case 2: return static_cast<float>(d.below(2000)) - 1000.0f;
    default:
        return d.pick<float>({std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 100000.5f, 2.5e9f, -0.0f});
    }
}

// A record field: a plausible record of the sender with some words changed, or noise.
std::vector<uint8_t> draw_record(Draw& d, int empire, int size)
{
    std::vector<uint8_t> b(static_cast<size_t>(size), 0);
    auto copy = [&](const void* from, size_t n) { std::memcpy(b.data(), from, std::min(n, b.size())); };
    int planet = any_planet_of(d, empire);
    switch (size) {
    case sizeof(TervTipus): {
        int design = 1 + static_cast<int>(d.below(static_cast<uint32_t>(std::max(DesignCount[empire], 1))));
        if (const TervTipus* t = design_record(empire, design)) copy(t, sizeof *t);
        break;
    }
    case sizeof(MarketPurchase): {
        MarketPurchase p = {};
        p.aBolygo = planet;
        p.aNapok = 20 + static_cast<int32_t>(d.below(20));
        p.aHely = static_cast<int32_t>(d.below(static_cast<uint32_t>(std::max(trade_market.count, 1))));
        p.aDarab = 1 + static_cast<int32_t>(d.below(3));
        if (p.aHely < trade_market.count) p.aTerv = trade_market.offers[p.aHely];
        copy(&p, sizeof p);
        break;
    }
    case sizeof(BolygoGyartasTipus):
        if (planet) copy(&Bolygok[planet].gyartas, sizeof(BolygoGyartasTipus));
        break;
    case sizeof(SynchRecord): copy(&local_synch_record, sizeof local_synch_record); break;
    default:
        for (size_t k = 0; k + 4 <= b.size(); k += 4) {
            int32_t v = d.chance(50) ? static_cast<int32_t>(d.below(20)) : draw_int(d, empire);
            std::memcpy(&b[k], &v, 4);
        }
    }
    if (d.chance(20))
        for (auto& byte : b) byte = static_cast<uint8_t>(d.below(256));
    for (int n = static_cast<int>(d.below(4)); n > 0 && b.size() >= 4; --n) {
        size_t at = 4 * d.below(static_cast<uint32_t>(b.size() / 4));
        int32_t v = d.chance(30) ? draw_int(d, empire) : 0;
        float f = draw_float(d, empire);
        if (d.chance(30))
            std::memcpy(&b[at], &f, 4);
        else
            std::memcpy(&b[at], &v, 4);
    }
    return b;
}

std::vector<uint8_t> draw_text(Draw& d)
{
    std::string text = d.pick<const char*>({"hello", "%s%s%n%d", "", "a long line of chat"});
    std::vector<uint8_t> b(text.begin(), text.end());
    if (d.chance(80)) b.push_back(0); // else without its end
    if (d.chance(10)) b.assign(300, 'x');
    return b;
}

// Rows whose legal use would stop the game or part the harness's two machines from their
// plan: a human leaving, a join announced, a crawling speed. Their hostile forms stay.
bool tame(int type, int empire, std::vector<std::vector<uint8_t>>& fields)
{
    bool host = empire == 1;
    auto set_int = [&](size_t k, int32_t v) {
        if (k < fields.size() && fields[k].size() == 4) std::memcpy(fields[k].data(), &v, 4);
    };
    auto int_at = [&](size_t k) {
        int32_t v = 0;
        if (k < fields.size() && fields[k].size() == 4) std::memcpy(&v, fields[k].data(), 4);
        return v;
    };
    switch (type) {
    case CMD_JOIN_TARGET: return !host;
    case CMD_PLAYER_LEFT:
        if (int_at(0) == 1 || int_at(0) == 2) set_int(0, 3);
        return true;
    case CMD_SET_MULTI_SPEED:
        if (host) set_int(0, 1 + (int_at(0) & 1));
        return true;
    case CMD_SELF_DESTRUCT:
        // A colony blown up by its own player may end that player's game.
        return Bolygok[std::clamp(int_at(0), 0, MAX_PLANETS)].pTulaj != empire;
    default: return true;
    }
}

} // namespace

int queue_random_commands(int empire, int count, std::mt19937& rng)
{
    Draw d{rng};
    int sent = 0;
    for (int tries = 0; sent < count && tries < 10 * count; ++tries) {
        const CommandRow& row = command_table[d.below(static_cast<uint32_t>(command_table_size))];
        std::vector<std::vector<uint8_t>> fields;
        for (const Field& f : fields_of(row.payload)) {
            switch (f.kind) {
            case 'i': fields.push_back(int_bytes(draw_int(d, empire))); break;
            case 'f': fields.push_back(float_bytes(draw_float(d, empire))); break;
            case 't': fields.push_back(draw_text(d)); break;
            default: fields.push_back(draw_record(d, empire, f.size)); break;
            }
        }
        // Malformed now and then: a field one byte short or long, one missing, one too many.
        if (!fields.empty() && d.chance(8)) {
            auto& f = fields[d.below(static_cast<uint32_t>(fields.size()))];
            if (d.chance(50) && f.size() > 1)
                f.pop_back();
            else
                f.push_back(0);
        }
        if (!fields.empty() && d.chance(4)) fields.pop_back();
        if (fields.size() < 6 && d.chance(4)) fields.push_back(int_bytes(draw_int(d, empire)));
        // The host may give commands for computer empires. A client that names another empire
        // is disconnected by the host, so the client's random player never does.
        int written = empire == 1 && d.chance(5) ? d.pick({3, 7, 18}) : empire;
        if (!tame(row.id, empire, fields)) continue;
        send_forged(row.id, written, fields);
        ++sent;
    }
    return sent;
}

} // namespace twomachines
