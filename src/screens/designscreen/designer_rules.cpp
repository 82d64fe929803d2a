// The designer's rules that do not draw: names of new and modified designs, slot counts, the
// enabled buttons, the list's scroll bar, and the prices the questions show.
#include "designscreen/designer.h"

#include "colony/design.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "info/tutorial.h"
#include "base/routines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The number that ends `text` (at most 9 digits are read, so it always fits), and where its
// digits begin; -1 when it ends in no digit.
int64_t trailing_number(const std::string& text, size_t& digits_at)
{
    size_t i = text.size();
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
    digits_at = i;
    // Tells a name without a number (-1) from one that ends in 0, as "X0" does.
    if (i == text.size()) return -1;
    int64_t n = 0;
    // A longer run of digits is cut to its first nine, while digits_at still marks the start of
    // the whole run.
    for (size_t k = i; k < text.size() && k < i + 9; ++k) n = n * 10 + (text[k] - '0');
    return n;
}

// Stops at size when the text has no terminator, so fixed name arrays can be passed in directly.
std::string name_of(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

int hull_invention(int hull) { return hull >= 1 && hull <= HULL_CLASSES ? HullClass[hull].unit_type : 0; }

bool fixed_hull(int hull)
{
    int inv = hull_invention(hull);
    return inv >= 1 && inv <= INVENTIONS && Talalmanyok[inv].fixed_hull;
}

// Slot layouts are looked up under the design's own tEredetiTulaj and not under EN, so all slot
// functions here must pass this value to agree with each other.
int design_race(const TervTipus& d) { return d.tEredetiTulaj; }

} // namespace

// With "Scout" and "Scout3" in the list, base "Scout" becomes "Scout4". A base that already ends
// in a number above 0 counts up even without a match, so "Scout2" gives "Scout3". An unnumbered
// base that no design shares stays as it is.
void unique_design_name(int empire, const char* base, char* out)
{
    const std::string b = name_of(base, DESIGN_NAME_LENGTH + 1);
    size_t at = 0;
    int64_t own = trailing_number(b, at);
    const std::string stem = b.substr(0, at);
    int64_t next = own < 0 ? 1 : own + 1;
    bool numbered = next > 1;
    if (empire_in_range(empire) && Tervek[empire])
        for (int d = 1; d <= DesignCount[empire]; ++d) {
            const TervTipus& r = Tervek[empire][d];
            // Records with a negative tTipus are passed over and do not reserve a number.
            if (r.tTipus < 0) continue;
            const std::string name = name_of(r.tNev, sizeof r.tNev);
            // Only the beginning is compared, so "Scoutship7" also counts for "Scout" and raises
            // the next number to 8. That can leave gaps but cannot repeat a number.
            if (name.compare(0, stem.size(), stem) != 0) continue;
            size_t digits = 0;
            int64_t n = trailing_number(name, digits);
            next = std::max(next, std::max<int64_t>(n, 0) + 1);
            numbered = true;
        }
    const std::string number = std::to_string(next);
    // The numbered name may have 14 characters at most; a stem of 13 with number 10 would need 15,
    // so the base is returned.
    const std::string result = numbered && stem.size() + number.size() <= 14 ? stem + number : b;
    std::snprintf(out, DESIGN_NAME_LENGTH + 1, "%s", result.c_str());
}

void next_version_name(const char* name, char* out)
{
    const std::string n = name_of(name, DESIGN_NAME_LENGTH + 1);
    // The unchanged name is written first, so each early return below leaves a valid result.
    std::snprintf(out, DESIGN_NAME_LENGTH + 1, "%s", n.c_str());
    size_t at = 0;
    int64_t version = trailing_number(n, at);
    // The letter must stand before the digits, not first; at most 9 digits.
    if (version <= 0 || at < 2 || n.size() - at > 9 || (n[at - 1] != 'v' && n[at - 1] != 'V')) return;
    // "Raider v9" becomes "Raider v10". The letter is written anew, so a capital V turns small,
    // and leading zeros are lost: "v007" ends as "v8".
    const std::string renamed = n.substr(0, at - 1) + "v" + std::to_string(version + 1);
    if (renamed.size() > DESIGN_NAME_LENGTH) return;
    std::snprintf(out, DESIGN_NAME_LENGTH + 1, "%s", renamed.c_str());
}

int slot_largest_count(const TervTipus& design, int slot)
{
    int most = hull_slot_max_count(design_race(design), design.tAlap, slot);
    int part = slot >= 1 && slot <= DESIGN_SLOTS ? design.tPodTalalmany[slot] : 0;
    if (part >= 1 && part <= INVENTIONS) most = std::min<int>(most, Talalmanyok[part].most_per_slot);
    return std::max(most, 0);
}

// A held button changes the count at once, pauses for passes 2 to 7, then changes it on every pass
// from the 8th, so a short click gives a single step.
bool count_repeat_fires(int pass) { return pass == 1 || pass >= 8; }

bool selected_design_changeable()
{
    const TervTipus* d = design_record(EN, SelectedDesign);
    if (ListCount < 1 || SelectedDesign < 1 || !d) return false;
    return !fixed_hull(d->tAlap) && !d->tNemLehetModositani;
}

void designer_button_states(bool editing, bool out[11])
{
    const bool changeable = selected_design_changeable();
    // Clears index 0 too, which is no zone, so the caller gets a fully defined array.
    for (int z = 0; z <= 10; ++z) out[z] = false;
    if (editing) {
        for (int z = 5; z <= 8; ++z) out[z] = true;
        return;
    }
    out[1] = true;
    out[2] = out[3] = out[4] = changeable;
    out[9] = out[10] = true;
}

int list_scroll_at(int cursor_y, int count)
{
    // This also keeps a count of 0 away from the division below.
    if (count <= DESIGNER_LIST_ROWS) return 0;
    const int thumb = 3585 / count;
    const int room = 239 - thumb;
    // Puts the thumb's middle under the cursor, and adding room / 2 rounds to the nearest row.
    // With 30 designs thumb is 119 and room 120, so cursor y 153 gives (900 + 60) / 120 = 8.
    int scroll = ((cursor_y - thumb / 2 - 34) * (count - DESIGNER_LIST_ROWS) + room / 2) / room;
    return std::clamp(scroll, 0, count - DESIGNER_LIST_ROWS);
}

int list_thumb_height(int count)
{
    if (count <= DESIGNER_LIST_ROWS) return 0;
    // 3510 is the 234 pixel track times the 15 visible rows, so the thumb shows the visible share:
    // 20 designs give 175.
    const int thumb = 3510 / count;
    return thumb > 233 ? 0 : thumb;
}

// Positions start at 1. Position 20 with scroll 0 gives 5, which shows 6 to 20; position 3 with
// scroll 5 gives 2, which puts it in the top row. Position 0, an empty list, ends at 0.
int scroll_following(int pos, int scroll)
{
    if (pos <= scroll) scroll = pos - 1;
    if (pos - scroll >= DESIGNER_LIST_ROWS) scroll = pos - DESIGNER_LIST_ROWS;
    return std::max(scroll, 0);
}

int listed_hulls(int out[25])
{
    int n = 0;
    // EN is used as an array index below, so it is checked first.
    if (!empire_in_range(EN)) return 0;
    for (int h = 1; h <= HULL_CLASSES; ++h) {
        int inv = hull_invention(h);
        if (HullClass[h].unit_kind == 0 || inv < 1 || inv > INVENTIONS) continue;
        if (Talalmanyok[inv].rProjectAllapot[EN] != STATE_DEVELOPED || Talalmanyok[inv].fixed_hull) continue;
        out[n++] = h;
    }
    return n;
}

int slot_part_choices(int slot, int out[194])
{
    int n = 0;
    out[n++] = 0;
    const TervTipus& d = ScratchDesign;
    // A slot the hull does not have still returns one entry, the empty choice, so callers never
    // get a count of 0.
    if (slot < 1 || slot > count_hull_slots(design_race(d), d.tAlap)) return n;
    for (int p = 1; p <= INVENTIONS; ++p)
        if (slot_allows_equipment(d.tAlap, p, slot, STATE_DEVELOPED, EN, design_race(d))) out[n++] = p;
    return n;
}

int64_t designer_sell_refund() { return sell_refund(EN, 0, SelectedDesign); }

int64_t designer_modify_price()
{
    // Combines the selected design's units and their total cost with the scratch design's new
    // price, so it only makes sense while the scratch design is an edit of the selected one.
    return refit_price(count_design_units(EN, 0, SelectedDesign), ScratchDesign.tAr,
                       total_design_unit_cost(EN, 0, SelectedDesign));
}

const TervTipus* shown_design_record()
{
    if (designer.Mode != DESIGNER_BROWSING) return &ScratchDesign;
    if (SelectedDesign < 1) return nullptr;
    return design_record(EN, SelectedDesign);
}

int design_hull_row(const TervTipus* d)
{
    if (!d) return 0;
    if (d->tAlap >= 1 && d->tAlap <= HULL_CLASSES) return d->tAlap;
    static const TervTipus* logged = nullptr;
    if (logged != d) game_log("Designer: design \"%.21s\" has no hull class (%d)", d->tNev, d->tAlap);
    // Only the last design is remembered. That is enough to keep the drawing code, which asks on
    // every frame, from filling the log.
    logged = d;
    return 0;
}

void fit_part(int slot, int part)
{
    TervTipus& d = ScratchDesign;
    if (slot < 1 || slot > count_hull_slots(design_race(d), d.tAlap)) return;
    if (part < 0 || part > INVENTIONS) return;
    d.tPodTalalmany[slot] = static_cast<uint8_t>(part);
    d.tPodDarab[slot] = 0;
    // The part must be stored before this line, because slot_largest_count reads it from the
    // design. The cap of 255 keeps the count within its byte.
    if (part != 0) d.tPodDarab[slot] = static_cast<uint8_t>(std::min(slot_largest_count(d, slot), 255));
    if (part == 18 && hull_invention(d.tAlap) == 5) signal_tutorial_event(11);
    // The shown speed, price and strength come from the scratch design's fields, so each change to
    // a slot has to be followed by this update.
    update_design_stats(EN, -1, false, true);
}

void step_slot_count(int slot, int delta)
{
    TervTipus& d = ScratchDesign;
    if (slot < 1 || slot > count_hull_slots(design_race(d), d.tAlap)) return;
    // Stepping below 0 or above the largest count changes nothing. At 0 the part itself stays
    // fitted; only fit_part with part 0 empties the slot.
    int count = std::clamp(d.tPodDarab[slot] + delta, 0, slot_largest_count(d, slot));
    d.tPodDarab[slot] = static_cast<uint8_t>(count);
    update_design_stats(EN, -1, false, true);
}
