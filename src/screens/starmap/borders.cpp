// Empire border discs.
#include "starmap/borders.h"

#include <algorithm>
#include <cmath>

#include "empire/diplomac.h"
#include "gamestate/design_stats.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "base/options.h"
#include "starmap/scene.h"

// Discs and rim points are numbered from 1, which leaves 0 in a point's disc field free to mean
// removed.
BorderDisc border_discs[BORDER_DISC_LIMIT + 1];
int border_disc_count = 0;
RimPoint rim_points[RIM_POINT_LIMIT + 1];
int rim_point_count = 0;
// Planet discs and their points come first in the tables. Numbers above these two counts belong to
// fleets, and the colouring, rings and arc test rely on that.
int planet_disc_count = 0;
int planet_point_count = 0;
ParticlePoint border_sprites[BORDER_SPRITE_LIMIT];
int border_sprite_count = 0;

namespace {

constexpr int ALLIANCE = 5;
// Marks an arc as used up by overwriting its start; real angles stay far below this.
constexpr float TAKEN = 9999.0f;

struct Arc {
    float start, end;
};
Arc arcs[BORDER_DISC_LIMIT];

void remove_disc_points(BorderDisc& disc)
{
    // Points are marked, not moved, so the index ranges of the other discs stay valid.
    for (int k = disc.first_point; k <= disc.last_point; ++k) rim_points[k].disc = 0;
}

// Removes the points of `disc` that lie inside the circle (x, y, r), a point on the circle kept.
void remove_points_inside(BorderDisc& disc, float x, float y, float r)
{
    // The 1 taken off is the tolerance that keeps points on the circle: for radius 50 the limit is
    // 2499, while such a point lies at 2500.
    const float limit = r * r - 1;
    for (int k = disc.first_point; k <= disc.last_point; ++k) {
        RimPoint& p = rim_points[k];
        if (!p.disc) continue;
        const float dx = p.x - x, dy = p.y - y;
        if (dx * dx + dy * dy <= limit) p.disc = 0;
    }
}

// Whether the arcs chain round the whole circle from the one that starts first.
bool arcs_close_circle(int count)
{
    // Uses up the arcs and needs at least one. Arcs 0 to 2.5, 2.2 to 4.7 and 4.4 to 6.9 carry cur
    // to 6.905, past the limit of about 6.283, so the circle is closed. The 0.005 bridges rounding
    // gaps.
    int first = 0;
    for (int k = 1; k < count; ++k)
        if (arcs[k].start < arcs[first].start) first = k;
    const float limit = arcs[first].start + 6.283185536f;
    float cur = arcs[first].end + 0.005f;
    arcs[first].start = TAKEN;
    // The arcs are unsorted, so passes repeat until none extends the chain.
    for (bool changed = true; changed;) {
        changed = false;
        for (int k = 0; k < count; ++k)
            if (arcs[k].start != TAKEN && arcs[k].start <= cur && cur <= arcs[k].end) {
                cur = arcs[k].end + 0.005f;
                arcs[k].start = TAKEN;
                changed = true;
            }
    }
    return cur >= limit;
}

void place_at_galaxy_point(const BorderDiscView& view, float x, float y, Vector3& out)
{
    const float g = view.galaxy_scale;
    // The galaxy's x and y become the scene's y and z, and all points share one scene x.
    out = {-view.galaxy_origin.x * g, (x - view.galaxy_origin.y) * g, (y - view.galaxy_origin.z) * g};
}

void write_sprites(const BorderDiscView& view)
{
    // Sprites fade against galaxy_fade: 0 gives alpha 255, 0.5 gives 127 and 1 gives 0.
    const uint32_t alpha = uint32_t(int(255.0f - 255.0f * view.galaxy_fade)) & 255;
    border_sprite_count = 0;
    for (int k = 1; k <= rim_point_count && border_sprite_count < BORDER_SPRITE_LIMIT; ++k) {
        const RimPoint& p = rim_points[k];
        if (!p.disc) continue;
        ParticlePoint& s = border_sprites[border_sprite_count++];
        Vector3 at;
        place_at_galaxy_point(view, p.x, p.y, at);
        s.x = at.x, s.y = at.y, s.z = at.z;
        s.size = view.galaxy_scale * 1.3f;
        const uint32_t rgb = k > planet_point_count ? 0x000040C0u : 0x00FF0000u;
        s.colour = alpha << 24 | rgb;
    }
}

void show_ring(const BoxHandle& box, float transparency, float fade)
{
    show_box(box);
    set_box_transparency(box, transparency);
    if (fade == 0) hide_box(box);
}

void update_range_rings(const BorderDiscView& view)
{
    BoxHandle* rings = view.range_ring_boxes;
    if (!view.show_range_rings || !rings) return;
    float w = 1;
    // Rings fade out between zoom 580 and 590. At 585 w is 0.5, which with galaxy_fade 1 makes the
    // transparency 0.95.
    if (view.zoom > 580) w = std::clamp(1 - (view.zoom - 580) / 10, 0.0f, 1.0f);
    const float transparency = 1 - w * view.galaxy_fade * 0.1f;
    for (int i = 1; i <= planet_disc_count; ++i) {
        const BorderDisc& d = border_discs[i];
        // A planet's ring box is fixed by its number, so it is just shown here. A covered planet's
        // ring stays as rebuild_border_discs left it, hidden.
        if (!d.covered && d.source >= 1 && d.source <= RANGE_RING_LIMIT)
            show_ring(rings[d.source - 1], transparency, view.galaxy_fade);
    }
    // Fleets share the boxes after the planets' ones, handed out in disc order. They are therefore
    // placed and scaled anew each time, and the unused rest is hidden below.
    const int first_fleet_ring = std::clamp(HanyBolygo2, 0, RANGE_RING_LIMIT);
    int next = first_fleet_ring;
    for (int i = planet_disc_count + 1; i <= border_disc_count && next < RANGE_RING_LIMIT; ++i) {
        const BorderDisc& d = border_discs[i];
        if (d.covered) continue;
        const BoxHandle& box = rings[next++];
        Vector3 at;
        place_at_galaxy_point(view, d.x, d.y, at);
        set_box_position(box, at.x, at.y, at.z);
        const float s = d.radius * 0.05f / 50 * view.galaxy_scale;
        set_box_axis_scales(box, s, s, s);
        show_ring(box, transparency, view.galaxy_fade);
    }
    for (int k = next; k < RANGE_RING_LIMIT; ++k) hide_box(rings[k]);
}

} // namespace

float planet_radar_radius(int owner, int level)
{
    if (owner < 0 || owner > MAX_EMPIRES || level < 0) return 0;
    return EmpireTechFactors[owner].f[std::min(level, 7)];
}

void add_border_disc(int16_t source, float x, float y, float radius)
{
    if (border_disc_count >= BORDER_DISC_LIMIT) return;
    // Points per eighth of the circle, so a disc has 16, 24 or 32; radius 50 gets 24.
    const int n = radius >= 70 ? 4 : radius >= 35 ? 3 : 2;
    const int number = ++border_disc_count;
    BorderDisc& d = border_discs[number];
    // The point range is reserved before the points are written. It is cut at the same limit as
    // the loop below, so a full table gives an empty range.
    d = BorderDisc{
        x,     y, radius, 0, int16_t(rim_point_count + 1), int16_t(std::min(rim_point_count + 8 * n, RIM_POINT_LIMIT)),
        source};
    // One step is an eighth of the circle divided by n. For n 2 the angles are 11.25 and 33.75
    // degrees, and the eight mirrorings space 16 points evenly at 22.5.
    const float h = (1.5707963285f / float(n)) / 2;
    for (int i = 0; i < n; ++i) {
        const float a = h / 2 + float(i) * h;
        const float c = radius * std::cos(a), s = radius * std::sin(a);
        const float offsets[8][2] = {{c, s}, {c, -s}, {-c, s}, {-c, -s}, {s, c}, {s, -c}, {-s, c}, {-s, -c}};
        for (const auto& o : offsets)
            if (rim_point_count < RIM_POINT_LIMIT)
                rim_points[++rim_point_count] = RimPoint{x + o[0], y + o[1], int16_t(number), source};
    }
}

void prune_border_points(const BorderDiscView& view)
{
    for (int i = 1; i <= border_disc_count; ++i) {
        BorderDisc& a = border_discs[i];
        if (a.covered) continue;
        int arc_count = 0;
        for (int j = 1; j <= border_disc_count; ++j) {
            BorderDisc& b = border_discs[j];
            if (j == i || b.covered) continue;
            const float dx = b.x - a.x, dy = b.y - a.y, d2 = dx * dx + dy * dy;
            if (d2 > (a.radius + b.radius) * (a.radius + b.radius)) continue;
            // True unless b lies wholly inside the larger a. With radii 100 and 40 the squared
            // difference is 3600: at distance 70 points are removed singly, at 50 b is covered
            // outright and takes no further part.
            if (a.radius <= b.radius || (a.radius - b.radius) * (a.radius - b.radius) + 1 <= d2) {
                remove_points_inside(b, a.x, a.y, a.radius);
            } else {
                remove_disc_points(b);
                b.covered = 1;
            }
            // Collects which part of a's rim each equal planet disc hides. The lower bound on d2
            // keeps coinciding centres out of the division.
            if (d2 <= a.radius * a.radius && a.radius == b.radius && i <= planet_disc_count && j <= planet_disc_count &&
                d2 > 0.01f) {
                const float d = std::sqrt(d2);
                float theta = std::acos(dx / d);
                // acos yields 0 to pi, so the lower half is mirrored. The turn added below keeps
                // arc starts from going negative, which the search for the first arc needs.
                if (dy < 0) theta = 6.283f - theta;
                const float phi = std::acos((d / 2) / a.radius);
                if (phi > theta) theta += 6.283f;
                arcs[arc_count++] = Arc{theta - phi, theta + phi};
            }
        }
        // Each arc is shorter than half a circle, so two cannot close it. This catches a disc
        // hidden by several neighbours though by no single one.
        if (arc_count > 2 && arcs_close_circle(arc_count)) {
            remove_disc_points(a);
            a.covered = 1;
        }
    }
    write_sprites(view);
    update_range_rings(view);
}

void rebuild_border_discs(const BorderDiscView& view)
{
    int group[MAX_EMPIRES + 1];
    int members = 0;
    const int empires = std::clamp(int(ProgramPlayers2), 0, MAX_EMPIRES);
    // EN may lie above the player count, so the loop runs at least that far.
    if (empire_in_range(EN))
        for (int k = 1; k <= std::max(empires, int(EN)); ++k)
            if (k == EN || Viszony[EN][k].vSzovetsegiAllapot == ALLIANCE) group[members++] = k;
    update_empire_tech_factors();
    border_disc_count = 0;
    rim_point_count = 0;
    const int planets = std::clamp(HanyBolygo2, 0, RANGE_RING_LIMIT);
    if (view.show_range_rings && view.range_ring_boxes)
        for (int k = 0; k < planets; ++k) hide_box(view.range_ring_boxes[k]);

    for (int m = 0; m < members; ++m)
        for (int i = 1; i <= HanyBolygo; ++i) {
            const BolygoTipus& p = Bolygok[i];
            const int level = p.pRadarRange;
            // Levels 0 and 2 add no disc, and level 1 adds one just for the planet's owner.
            if (level == 0 || level == 2) continue;
            if (level == 1 && p.pTulaj != group[m]) continue;
            if (p.pTulaj > MAX_EMPIRES) continue;
            add_border_disc(int16_t(i), p.px, p.py, planet_radar_radius(p.pTulaj, level));
        }
    planet_disc_count = border_disc_count;
    planet_point_count = rim_point_count;

    // The source is stored as a negative int16_t for fleets, hence the bound of 32767.
    for (int i = 1; i <= FleetCount && i <= 32767; ++i) {
        if (!fleet_in_use(i)) continue;
        const FleetRecord& f = Flottak[i];
        const bool own = f.fTulaj == EN && !(f.special_flags & fSpecAtiranyitott);
        const bool revealed = i == story_scout_fleet && EN == story_scout_viewer() && !(f.flags & fHidden);
        if ((own || revealed) && f.fRadar > 0) add_border_disc(int16_t(-i), f.fX, f.fY, f.fRadar);
    }
    prune_border_points(view);
}

// Copies the star map's present view, rebuilds, then hands the sprites to the effect list. The
// count is copied too, so it must be passed on after each rebuild.
void rebuild_border_discs()
{
    BorderDiscView view;
    view.galaxy_origin = galaxy_origin;
    view.galaxy_scale = galaxy_scale;
    view.galaxy_fade = galaxy_fade;
    view.zoom = StarmapZoom;
    view.show_range_rings = show_radar_ranges != 0;
    view.range_ring_boxes = range_ring_boxes;
    rebuild_border_discs(view);
    effect_lists[EFFECT_BORDERS].points = border_sprites;
    effect_lists[EFFECT_BORDERS].count = border_sprite_count;
}
