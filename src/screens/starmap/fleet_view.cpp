// The star map's panels and effects follow what game state tells of the fleets.
#include "gamestate/fleets.h"
#include "shell/main.h"
#include "starmap/starmap.h"
#include "starmap/scene.h"

namespace {

bool in_transfer_panel(int fleet)
{
    const StarMapPanels& p = star_map_panels;
    // A planet's side of the panel is held as a negative number. The test for a positive fleet
    // keeps 0 and planets from matching a slot.
    return fleet > 0 && (p.transfer_fleets[0] == fleet || p.transfer_fleets[1] == fleet);
}

// The flag may still be set on another screen, so the screen is checked too.
bool transfer_panel_shown() { return current_screen == SCREEN_STARMAP && star_map_panels.transfer_panel_open; }

void fleet_deleted(int fleet)
{
    StarMapPanels& p = star_map_panels;
    // Name entry ends even if the fleet panel is closed, since its target no longer exists.
    if (fleet == AktFleet) {
        p.fleet_name_entry_active = false;
        if (p.fleet_panel_open) {
            p.fleet_panel_open = false;
            restore_star_map_view();
        }
    }
    if (transfer_panel_shown() && in_transfer_panel(fleet)) {
        p.transfer_panel_open = false;
        restore_star_map_view();
    }
}

// The checks have to run before AktFleet and the transfer slots are rewritten, since they look for
// the old number.
void fleets_merged(int into, int from)
{
    StarMapPanels& p = star_map_panels;
    if (AktFleet == into || AktFleet == from) p.fleet_name_entry_active = false;
    // A merge of the panel's two sides leaves nothing to transfer between, so it closes. With one
    // side involved, the slot just follows the merged fleet below.
    if (transfer_panel_shown() && in_transfer_panel(into) && in_transfer_panel(from)) p.transfer_panel_open = false;
    if (AktFleet == from) AktFleet = into;
    for (int& t : p.transfer_fleets)
        if (t == from) t = into;
}

void fleet_changed(int fleet)
{
    // These flags request work from the panel code instead of doing it here, so several changes
    // can share one refresh.
    if (fleet == AktFleet) star_map_panels.fleet_panel_refresh = true;
    if (in_transfer_panel(fleet)) star_map_panels.transfer_rebuild = true;
}

void ship_moved(int from, int to)
{
    StarMapPanels& p = star_map_panels;
    if (from == AktFleet || to == AktFleet) p.fleet_panel_refresh = true;
    if (in_transfer_panel(from) || in_transfer_panel(to)) {
        // transfer_dirty makes the HUD recount the units; transfer_rebuild is the stronger
        // request, for when a fleet outside the panel gave or received the ship.
        p.transfer_dirty = true;
        // Between the panel's two fleets the lists only redraw.
        if (!(in_transfer_panel(from) && in_transfer_panel(to))) p.transfer_rebuild = true;
    }
}

void units_moved(int from, int to)
{
    StarMapPanels& p = star_map_panels;
    // Either number may stand for something other than a fleet, so only positive ones are compared
    // with AktFleet.
    if (from > 0 && from == AktFleet) p.fleet_panel_refresh = true;
    if (to > 0 && to == AktFleet) p.fleet_panel_refresh = true;
    p.transfer_dirty = true;
    // in_transfer_panel rejects planets, so a move to or from one asks for a rebuild.
    if (!(in_transfer_panel(from) && in_transfer_panel(to))) p.transfer_rebuild = true;
}

bool fleet_held_open(int fleet) { return transfer_panel_shown() && in_transfer_panel(fleet); }

// Goes halfway to full brightness: 100 becomes 178.
uint8_t lighten(int c) { return static_cast<uint8_t>(255 - (255 - c) / 2); }

// Two swirls at each end, the second pair with red and blue swapped.
void wormhole_created(int n)
{
    const WormholeRecord& w = Wormholes[n];
    // k % 2 alternates the ends and k >= 2 selects the swapped pair, so effects 0 and 2 share the
    // first end.
    for (int k = 0; k < 4; ++k) {
        const WormholeEnd& e = w.ends[k % 2];
        bool swapped = k >= 2;
        // Linked in at the head; from here the list owns the effect, and its marker points back to
        // it.
        auto* fx = new WormholeSwirlEffect{e.x, e.y,       swapped ? w.blue : w.red, w.green, swapped ? w.red : w.blue,
                                           n,   k % 2 + 1, wormhole_effects};
        wormhole_effects = fx;
        // The end's marker, sized by the effects step once the end is known.
        WormholeParticle marker{};
        marker.x = 0, marker.y = e.x, marker.z = e.y;
        marker.red = lighten(fx->red), marker.green = lighten(fx->green), marker.blue = lighten(fx->blue);
        marker.intensity = marker.start_intensity = 192;
        marker.kind = -2;
        marker.owner = fx;
        add_wormhole_particle(wormhole_end_particles, marker);
    }
}

void rebuild_wormhole_effects()
{
    // Clearing first prevents doubled swirls, because wormhole_created adds without looking for
    // existing ones.
    free_star_map_effects();
    for (int n = 1; n <= WormholeCount && n <= MAX_WORMHOLES; ++n) wormhole_created(n);
}

} // namespace

void install_star_map_fleet_hooks()
{
    // Filled by position, so this order must match the member order of the hooks structure.
    fleet_view_hooks = {fleet_deleted,   fleets_merged,    fleet_changed,     ship_moved,
                        units_moved,     fleet_held_open,  wormhole_created, rebuild_wormhole_effects};
}
