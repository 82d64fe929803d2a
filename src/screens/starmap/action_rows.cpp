// The sell and upgrade rows of the action list that the fleet designs view and the planet
// units view open on a design: whether each can be taken, its text and the list's width.
#include "starmap/screen.h"

#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "base/file.h"
#include "base/vocab.h"
#include "starmap/scene.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include <algorithm>
#include <cstdint>

namespace {

// Indexes into sell_upgrade_texts, so the order here must match that table.
enum RowText { SELL, UPGRADE, UPGRADE_SHORT_OF_MONEY, SELL_WITHOUT_ROOM };

// Units of the design that the designs view lists for AktFleet.
int listed_fleet_units(int design)
{
    for (int i = 0; i < fleet_design_group_count; ++i)
        if (fleet_design_groups[i].design == design) return fleet_design_groups[i].count;
    // A design missing from the list counts as no units, which makes the room test below ask for
    // no space.
    return 0;
}

// Whether AktFleet keeps room for the ground units it carries once the design's ships are sold.
bool fleet_has_room_to_sell(const TervTipus& d, int design)
{
    if (!fleet_in_use(AktFleet)) return false;
    const FleetRecord& f = Flottak[AktFleet];
    // Space left over must cover what the sold ships could hold. With capacity 500, 300 units
    // aboard and 10 ships of tMaxTank 20, 200 is left and 200 is needed, so the sale passes. The
    // widening to 64 bits comes before the multiplication.
    return int64_t(f.fGroundCapacity) - f.fGroundUnits >= int64_t(d.tMaxTank) * listed_fleet_units(design);
}

// A free upgrade is never short of money, even with an empty treasury.
bool short_of_money(int64_t cost) { return cost > 0 && available_money(EN, 0) < double(cost); }

std::string upgrade_row(int owner, int place, int design)
{
    const int64_t cost = design_upgrade_cost(owner, place, design);
    if (cost < 0) return {};
    return sell_upgrade_texts[short_of_money(cost) ? UPGRADE_SHORT_OF_MONEY : UPGRADE] + std::to_string(cost);
}

std::string sell_row(int owner, int design, int units)
{
    return sell_upgrade_texts[SELL] + std::to_string(int64_t(design_refund_value(owner, design)) * units);
}

// Just the sign matters here: the cost is negative when there is no successor design and at least
// 0 otherwise, so place 0 will do.
bool has_successor(int owner, int design) { return design_upgrade_cost(owner, 0, design) >= 0; }

// The longer of the design's row texts, in characters.
template <class Text>
int list_width(int owner, int design, Text text)
{
    if (!design_in_table(owner, design)) return 0;
    // Measures the texts as they would be shown, so the width follows the present costs and
    // counts. The upgrade text counts when there is a successor.
    size_t width = text(1, owner, design).size();
    if (has_successor(owner, design)) width = std::max(width, text(2, owner, design).size());
    return int(width);
}

int selected_planet_entry() { return planet_in_table(AktPlanet) ? stationed_unit_entry(unit_list_selected) : 0; }

} // namespace

// Place is a fleet number, or a planet number negated. The price is twice the difference in value:
// 10 units with a successor at 120 and a present total of 1000 cost 2 * (1200 - 1000) = 400. A
// cheaper successor costs 0, and a missing one gives -1.
int64_t design_upgrade_cost(int owner, int place, int design)
{
    const TervTipus* d = design_record(owner, design);
    const TervTipus* next = d && d->tUpgradeMire > 0 ? design_record(owner, d->tUpgradeMire) : nullptr;
    if (!next) return -1;
    const int64_t units = count_design_units(owner, place, design);
    return std::max<int64_t>(0, 2 * (units * next->tAr - total_design_unit_cost(owner, place, design)));
}

bool can_afford_item(int row, int owner, int design)
{
    if (!design_in_table(owner, design)) return false;
    const TervTipus* d = design_record(owner, design);
    const bool fleet = star_map_ui.fleet_designs_open;
    // Selling needs room in a fleet but has no such condition on a planet. Any row other than 1 is
    // judged as the upgrade.
    if (row == 1) return !fleet || fleet_has_room_to_sell(*d, design);
    const int64_t cost = design_upgrade_cost(owner, fleet ? AktFleet : -AktPlanet, design);
    return cost >= 0 && !short_of_money(cost);
}

std::string format_production_item_text(int row, int owner, int design)
{
    if (!design_in_table(owner, design)) return {};
    const TervTipus* d = design_record(owner, design);
    if (row == 2) return upgrade_row(owner, AktFleet, design);
    if (row != 1) return {};
    // A negative divisor marks a design that gets an explanatory text here in place of a sale
    // price.
    if (design_build_divisor(owner, design) < 0) return get_story_design_text(owner, design, 1);
    if (!fleet_has_room_to_sell(*d, design)) return sell_upgrade_texts[SELL_WITHOUT_ROOM];
    return sell_row(owner, design, listed_fleet_units(design));
}

std::string format_design_item_text(int row, int owner, int design)
{
    if (!design_in_table(owner, design)) return {};
    if (row == 2) return upgrade_row(owner, -AktPlanet, design);
    if (row != 1) return {};
    if (design_build_divisor(owner, design) < 0) return get_text(2, 4, 7);
    // Entry 0 means that nothing is selected, and the row then prices 0 units.
    const int entry = selected_planet_entry();
    return sell_row(owner, design, entry ? Tankok[entry].count : 0);
}

// Returns the width of the action list in characters, not a number of options; 0 means there is no
// valid selection.
int count_production_options()
{
    if (!fleet_in_use(AktFleet) || fleet_designs_selected < 0 || fleet_designs_selected >= fleet_design_group_count)
        return 0;
    return list_width(Flottak[AktFleet].fTulaj, fleet_design_groups[fleet_designs_selected].design,
                      format_production_item_text);
}

// The planet counterpart of the function above, also returning a width in characters.
int collect_colony_items()
{
    const int entry = selected_planet_entry();
    if (!entry) return 0;
    return list_width(Bolygok[AktPlanet].pTulaj, Tankok[entry].kTerv, format_design_item_text);
}
