// The computer auto-build: ten lists read at start-up, one proposal per planet in every
// periodic step, and per empire the best proposal built when its money allows.
#include "colony/colony.h"

#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "base/routines.h"
#include "gamestate/notices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// Indexed from 1, as a planet's pAutoBuild of 0 means that it has no auto-build.
AutoBuildList AutoBuildLists[AUTOBUILD_LISTS + 1] = {};
// Best proposal so far per empire. An entry stays until a higher score or a missing hub replaces
// it; autobuild_placement reads it without clearing it.
AutoBuildProposal AutoBuildProposals[19] = {};
int32_t PreviousResearchCentres[19][4] = {};
int32_t PreviousSpyCentres[9] = {};
int32_t PreviousTradePorts[9] = {};

namespace {

struct Category {
    const char* keyword; // list categories 1..16; the others serve needs only
    // Index into the planet's pProblemak and the targets. 0 marks a category that is wanted only
    // through a list. POWER_PLANTS has both a keyword and a need, and is scored by the need.
    int need;
    // Inclusive range of building kinds; the highest developed one is the one proposed.
    int first, last;
};
// clang-format off
const Category categories[29] = {
    {nullptr, 0, 0, 0},
    {"POWER_PLANTS", 1, 52, 55},       {"SPACESHIP_FACTORY", 0, 19, 20}, {"TANKS_FACTORY", 0, 21, 22},
    {"FACTORY_MULTIPLIER", 0, 25, 25}, {"SPACESHIP_CENTRE", 0, 14, 14},  {"TANK_CENTRE", 0, 15, 15},
    {"BUILDING_CENTRE", 0, 16, 16},    {"FORTRESS", 0, 32, 35},          {"GUN", 0, 28, 31},
    {"SHIELD", 0, 36, 38},             {"BUNKER", 0, 41, 41},            {"HANGAR", 0, 42, 42},
    {"SPY_CENTRE", 0, 26, 26},         {"TRADE_CENTRE", 0, 48, 48},      {"BANK", 0, 49, 49},
    {"TRADE_PORT", 0, 50, 50},         {nullptr, 2, 4, 5},               {nullptr, 3, 2, 3},
    {nullptr, 4, 6, 6},                {nullptr, 7, 9, 9},               {nullptr, 10, 10, 10},
    {nullptr, 10, 11, 11},             {nullptr, 10, 12, 12},            {nullptr, 10, 13, 13},
    {nullptr, 13, 13, 13},             {nullptr, 16, 7, 7},              {nullptr, 17, 8, 8},
    {nullptr, 18, 10, 10},
};
// clang-format on

bool parse_number(std::string_view text, int32_t& out)
{
    std::string s(text);
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // strtoll clamps on overflow, so oversized numbers fail the range test too. The limits keep
    // the value inside int32_t. Blanks around the number are accepted, other trailing text is not:
    // "12 " gives 12, "12x" fails.
    if (s.empty() || end == s.c_str() || v < -2000000000LL || v > 2000000000LL) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool entry_works(const SurfaceBuilding& b) { return (b.flags & eAktiv) != 0; }

} // namespace

// Only lines that start with ':' count. The first is skipped, the second is the need threshold,
// the third the list score, and the rest are category keywords up to END. On failure the list is
// left empty, never half filled.
bool parse_autobuild_list(const char* text, size_t size, AutoBuildList& list)
{
    list = AutoBuildList{};
    int colon_lines = 0, entries = 0;
    bool header_ok = true;
    size_t pos = 0;
    while (pos < size && entries < AUTOBUILD_ENTRIES) {
        size_t end = pos;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        std::string_view line(text + pos, end - pos);
        // Steps over one line-end character. With "\r\n" the second one yields an empty line,
        // which is skipped.
        pos = end + 1;
        if (line.empty() || line[0] != ':') continue;
        std::string_view body = line.substr(1);
        ++colon_lines;
        if (colon_lines == 1) continue;
        if (colon_lines == 2) {
            header_ok = parse_number(body, list.NeedThreshold) && list.NeedThreshold > 0;
            continue;
        }
        if (colon_lines == 3) {
            header_ok = header_ok && parse_number(body, list.ListScore);
            continue;
        }
        if (!header_ok) break;
        if (body == "END") break;
        // The match is exact and unknown keywords are passed over without an error. The loop must
        // stop at 16, as the later categories have no keyword to compare with.
        for (int c = 1; c <= 16; ++c)
            if (body == categories[c].keyword) {
                list.Entries[++entries] = c;
                break;
            }
    }
    if (colon_lines < 3 || !header_ok) {
        list = AutoBuildList{};
        return false;
    }
    return true;
}

void load_autobuild_lists()
{
    for (int a = 1; a <= AUTOBUILD_LISTS; ++a) {
        char name[32];
        std::snprintf(name, sizeof name, "autobld%d.txt", a);
        TextFile file;
        load_text_file(file, name);
        // An empty or unread file is parsed as empty text, which fails the header check and leaves
        // the list empty.
        if (!parse_autobuild_list(file.data.get(), static_cast<size_t>(file.size > 0 ? file.size : 0),
                                  AutoBuildLists[a]))
            game_log("Auto-build list %s has no usable header (a positive need threshold and a list score): left empty",
                     name);
        free_text_file(file);
    }
}

int autobuild_available_type(int empire, int category)
{
    if (empire < 1 || empire > MAX_EMPIRES || category < 1 || category > 28) return 0;
    // Runs downwards so the highest developed kind wins: with 54 developed and 55 not, category 1
    // gives 54. 0 means that nothing in the range can be built.
    for (int t = categories[category].last; t >= categories[category].first; --t)
        if (is_real_building_kind(t) &&
            Talalmanyok[BuildingType[t].bTypeRow].rProjectAllapot[empire] == STATE_DEVELOPED)
            return t;
    return 0;
}

// Works out the one building this planet wants most and enters it for the owner if it beats the
// empire's proposal so far. The list yields one candidate category, w; the needs compete with it
// by score, and a power shortage overrides both.
void autobuild_proposal(int planet, const ColonyCapacities& c, const int32_t targets[20])
{
    BolygoTipus& p = Bolygok[planet];
    // Grows on each call, even for planets without an owner or with auto-build off, so waiting
    // planets slowly gain weight in the final score.
    if (p.pAutoBuildOsszegyultPrioritas < 100) ++p.pAutoBuildOsszegyultPrioritas;
    int o = p.pTulaj;
    if (o < 1 || o > MAX_EMPIRES) return;
    if ((game_month == 3 && game_year == 2327) || p.pAutoBuild == 0 || p.pAutoBuild > AUTOBUILD_LISTS ||
        p.pPrioritas == 0)
        return;
    const SurfaceBuilding* list = Buildings[planet];
    int n = list ? BuildingCount[planet] : 0;
    if (c.cap[1] == 0) {
        // A planet without any hub takes the empire's slot outright, with no comparison. If a hub
        // stands but gives no capacity, nothing is proposed.
        if (c.working[1] + c.idle[1] == 0) AutoBuildProposals[o] = {1, planet, 2000000000};
        return;
    }
    int available[29] = {}, built[17] = {};
    for (int k = 1; k <= 28; ++k) available[k] = autobuild_available_type(o, k);
    // Idle buildings count as built, so the list does not ask for them twice.
    for (int k = 1; k <= 16; ++k)
        for (int t = categories[k].first; t <= categories[k].last; ++t) built[k] += c.working[t] + c.idle[t];

    // Walks the plan to the first entry that asks for more than is built and can be built. With
    // BANK, BANK, GUN and one bank standing, the second entry makes listed 2 against built 1, so w
    // becomes BANK. The walk also ends on the last entry, which is why w is tested again after the
    // loop.
    const AutoBuildList& plan = AutoBuildLists[p.pAutoBuild];
    int listed[17] = {}, w = 0;
    for (int k = 1; k <= AUTOBUILD_ENTRIES && plan.Entries[k] != 0; ++k) {
        int e = plan.Entries[k];
        ++listed[e];
        w = e;
        bool port_blocked = e == 16 && o <= MAX_PLAYER_EMPIRES && PreviousTradePorts[o] > 0;
        if (k == AUTOBUILD_ENTRIES || plan.Entries[k + 1] == 0) break;
        if (listed[e] > built[e] && available[e] && !port_blocked) break;
    }
    if (w && listed[w] <= built[w]) w = 0;
    // The list only says that a research centre is due; the empire's balance picks which. With
    // counts 10, 5 and 4, 1.8 × 5 = 9 < 10 gives 6, then 1.8 × 4 = 7.2 < 10 and 4 < 5 gives 7.
    if (w >= 5 && w <= 7) {
        int32_t a = PreviousResearchCentres[o][1], b = PreviousResearchCentres[o][2],
                cc = PreviousResearchCentres[o][3];
        w = 5;
        if (1.8 * b < a) w = 6;
        if (1.8 * cc < a && cc < b) w = 7;
    }
    if (w == 13 && o <= MAX_PLAYER_EMPIRES && PreviousSpyCentres[o] >= 12) w = 0;

    auto has_idle_entry = [&](int first, int last) {
        for (int i = 1; i <= n; ++i)
            if (list[i].eTipus >= first && list[i].eTipus <= last && !entry_works(list[i])) return true;
        return false;
    };
    // Power plants, kinds 52 to 55, lie outside this range and so do not hold up other building.
    bool constructing = false;
    for (int i = 1; i <= n; ++i)
        if (list[i].eTipus >= 1 && list[i].eTipus <= 51 && list[i].eEpIdo > 0) constructing = true;

    int chosen = 0;
    int64_t score = 0;
    if (p.pAramTermeles <= p.pAramIgeny) {
        chosen = 1;
        score = 1000000;
    } else {
        int64_t threshold = plan.NeedThreshold;
        // A threshold of 10 becomes 15 at priority 1 and 6 at priority 3, so planets of higher
        // priority react to smaller needs.
        if (p.pPrioritas == 1) threshold = static_cast<int64_t>(static_cast<double>(threshold) * 1.5);
        if (p.pPrioritas == 3) threshold = static_cast<int64_t>(static_cast<double>(threshold) * 0.66);
        for (int k = 1; k <= 28; ++k) {
            int t = available[k];
            if (!t) continue;
            int need = categories[k].need;
            int64_t s = 0;
            if (need > 0) {
                if (threshold <= 0) continue;
                int64_t level = p.pProblemak[need];
                // Both the need and its target must reach the threshold. A need that passes scores
                // at least 10000, as much as a list score of 10.
                if (level < threshold * 10000 || static_cast<int64_t>(targets[need]) * 10000 < threshold * 10000)
                    continue;
                s = level / threshold;
            } else {
                // A list building must also find enough people: the present demand plus its
                // workers may not exceed the population.
                if (k != w || static_cast<int64_t>(p.pEmberIgeny) + BuildingType[t].bWorkers > p.pLakossag) continue;
                s = 1000LL * plan.ListScore;
            }
            bool leisure = need == 10;
            if (has_idle_entry(t, t) || constructing) continue;
            if (leisure ? has_idle_entry(10, 13) : has_idle_entry(categories[k].first, categories[k].last)) continue;
            if (leisure) {
                if (c.cap[t] >= 4) continue;
                // Divides by 1, 2, 2.33 and 2.5 for a capacity of 0, 1, 2 and 3, so a leisure kind
                // the planet lacks is preferred to more of the same.
                s = static_cast<int64_t>(static_cast<double>(s) / (3 - 2.0 / (c.cap[t] + 1)));
            }
            if (s > score) {
                score = s;
                chosen = k;
            }
        }
    }
    if (!chosen || !available[chosen] || has_idle_entry(available[chosen], available[chosen])) return;
    // At priority 2 the factor runs from 40 to 45 as the waiting counter goes from 0 to 100. After
    // a refused placement the counter is -1000, and the factor stays at or below 0 until it has
    // climbed to -799.
    int64_t final_score = (p.pAutoBuildOsszegyultPrioritas / 20 + 10 * (p.pPrioritas + 2)) * score;
    if (final_score > AutoBuildProposals[o].score) AutoBuildProposals[o] = {available[chosen], planet, final_score};
}

void autobuild_placement()
{
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        AutoBuildProposal& a = AutoBuildProposals[e];
        if (a.score <= 0 || a.planet < 1 || a.planet >= PLANET_TABLE_SIZE || !is_real_building_kind(a.type)) {
            empire_money[e].money_reserved[2] = 0;
            continue;
        }
        int cost = unit_type_cost(e, BuildingType[a.type].bTypeRow);
        if (available_money(e, 2) < cost) {
            // Too little money: the cost and 100 more are held back, and stay so until a later
            // pass builds or finds no valid proposal.
            empire_money[e].money_reserved[2] = cost + 100;
            continue;
        }
        BolygoTipus& p = Bolygok[a.planet];
        // Money is taken only once the building has really been placed.
        if (build_on_planet_checked(a.planet, a.type, false, 0)) {
            CHANGE_MONEY_LOGGED(e, 2, -cost);
            p.pAutoBuildOsszegyultPrioritas = 0;
            // Keeps the count in step with recount_trade_ports, which counts the same kind 50.
            if (a.type == 50 && p.pTulaj >= 1 && p.pTulaj <= MAX_PLAYER_EMPIRES) ++EmpireTradePorts[p.pTulaj];
            if (cheat_mode && p.pTulaj == EN) {
                std::string line =
                    get_text(3, 2, 8) + Talalmanyok[BuildingType[a.type].bTypeRow].name + get_text(3, 2, 9) + p.pNev;
                push_status_line(line.c_str(), 0);
            }
        } else {
            p.pAutoBuildOsszegyultPrioritas = -1000;
        }
        empire_money[e].money_reserved[2] = 0;
    }
}
