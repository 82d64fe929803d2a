// Designer screen.
#pragma once
#include <cstddef>

// Lockstep handler of the design commands 51 to 59; fourth in the order.
void handle_design_commands();

#include <cstdint>
#include <vector>

// The designer's list of the local empire's designs: positions 1..ListCount, 0 holds 0.
extern std::vector<int32_t> ListDesigns;
extern int32_t ListCount;
extern int32_t ListPos;
extern int32_t SelectedDesign;
// The designer's selection block of the game-state stream.
bool serialise_designer_selection(int mode);

// The designer counts as idle when it is shown, browsing, with no question open; the screen
// installs what tells that it is editing or asking (nothing installed: never busy).
extern bool (*designer_busy_hook)();
bool designer_idle();

// Rebuilding `count` units that cost `old_total` together at `new_cost` each: twice the
// difference, never negative (the modify question and commands 51 and 53).
int64_t refit_price(int64_t count, int64_t new_cost, int64_t old_total);
// What selling the units of a design in a fleet (0 everywhere) refunds (command 52 mode 2,
// and the designer's sell question).
int64_t sell_refund(int empire, int fleet, int design);

// Rebuilds the designer's list of the local empire's buildable designs.
void collect_local_designs();
// The list position of the design, 0 when it is not listed.
int find_design_in_list(int design);
// Units of versions that upgrade to the design take it (fleet 0: everywhere, bases too).
void upgrade_units_to_design(int empire, int fleet, int design);
// Units of the design in the fleet (0 everywhere; below 0 a planet) take its successor.
void refit_units_to_successor(int empire, int fleet, int design);

constexpr size_t DESIGN_NAME_LENGTH = 21;    // tNev without its terminator
constexpr size_t SLOT_KIND_NAME_LENGTH = 14; // of the 16 characters of a slot kind's name

// The default name of a new design of a computer player or of the market: owner key K, hull
// class H and variant V, at most 21 characters and the terminator into `out`.
void default_design_name(int owner_key, int hull, char* out, int variant);
// Fills the slot kind names from the text table (new game).
void load_slot_kind_names();
