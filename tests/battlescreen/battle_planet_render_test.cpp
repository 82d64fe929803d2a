// A battle at a defended planet drawn on the software device with the sample folder's models:
// what happens at the planet's guns shows in front of its globe.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_view.h"
#include "engine3d/rotate.h"
#include "base/screen_state.h"

#include <cmath>
#include <cstdlib>

using namespace battletest;

namespace {

constexpr int PLANET = 3;

class PlanetFrame : public BattleDrawWorld {
public:
    // Eight ships against a planet with three armoured guns, shown with the fly-in over.
    SpaceBattle* show_battle()
    {
        const int attacker = fleet(2, 8), defender = fleet(1, 2);
        guns_on_planet(PLANET, 1, 3);
        if (start({attacker, defender}, PLANET, true) != 0) return nullptr;
        SpaceBattle& b = space_battles[0];
        if (b.guns.empty()) return nullptr;
        for (BattleGun& g : b.guns) g.armour = 1.5f;
        show_slot_zero();
        battle_scene.radar_opening = 100;
        return &b;
    }
};


// Looks at the gun from just outside the globe: of a ring of camera angles the one that sees
// the planet's centre most nearly straight behind the gun.
void look_at_gun(SpaceBattle& b, const BattleGun& g, float distance)
{
    const Vector3 centre{static_cast<float>(b.planet_pos[0]), static_cast<float>(b.planet_pos[1]),
                         static_cast<float>(b.planet_pos[2])};
    const Vector3 gun{g.position.x, g.position.y, g.position.z};
    BattleCamera& c = battle_screen.cameras[0];
    c.target = g.position;
    c.distance = distance;
    float best = -1e9f, best_yaw = 0, best_pitch = 0;
    for (int i = 0; i < 36; ++i)
        for (int k = -7; k <= 7; ++k) {
            c.yaw = static_cast<float>(i) * 0.1745f, c.pitch = static_cast<float>(k) * 0.2f;
            // The battle's camera as the engine takes it: an orbit of the target.
            camera_focus[0] = c.target.x, camera_focus[1] = c.target.y, camera_focus[2] = c.target.z;
            camera_eye[0] = 0, camera_eye[1] = 0, camera_eye[2] = c.distance;
            camera_angles[0] = c.yaw, camera_angles[1] = c.pitch, camera_angles[2] = 1.57075f;
            apply_camera();
            Vector3 vg, vc;
            world_to_view(gun, vg);
            world_to_view(centre, vc);
            const float score = std::fabs(vc.z) - std::fabs(vg.z) - std::hypot(vc.x, vc.y);
            if (score > best) best = score, best_yaw = c.yaw, best_pitch = c.pitch;
        }
    c.yaw = best_yaw, c.pitch = best_pitch;
}

int brighter_pixels(const std::vector<uint32_t>& with, const std::vector<uint32_t>& without, float x, float y, int r)
{
    int n = 0;
    for (int yy = std::max(0, int(y) - r); yy < std::min(480, int(y) + r); ++yy)
        for (int xx = std::max(0, int(x) - r); xx < std::min(640, int(x) + r); ++xx) {
            const uint32_t p = with[size_t(yy) * 640 + size_t(xx)], q = without[size_t(yy) * 640 + size_t(xx)];
            const int lp = int(p & 255) + int(p >> 8 & 255) + int(p >> 16 & 255);
            const int lq = int(q & 255) + int(q >> 8 & 255) + int(q >> 16 & 255);
            if (lp > lq + 60) ++n;
        }
    return n;
}

// A gun's shot as it leaves the gun, seen close up from outside the planet, lights its place:
// the globe does not swallow the gun standing on the planet's radius.
TEST_F(PlanetFrame, AGunsShotLeavingItShowsInFrontOfTheGlobe)
{
    SpaceBattle* shown = show_battle();
    ASSERT_NE(shown, nullptr);
    SpaceBattle& b = *shown;
    const BattleGun& g = b.guns[0];
    ASSERT_GE(g.weapon_type, 0);
    const int row = WeaponTypes[g.weapon_type].shot_row;
    look_at_gun(b, g, 200);
    mouse_x = 10, mouse_y = 10;
    battle_scene_hooks.step(b, false);
    draw_space_battles();
    const std::vector<uint32_t> before = starmap_scene::back_buffer_pixels();
    // Twenty units out from the gun, across the view.
    const Vec3 out{g.position.x - static_cast<float>(b.planet_pos[0]), g.position.y - static_cast<float>(b.planet_pos[1]),
                   g.position.z - static_cast<float>(b.planet_pos[2])};
    const float r = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    const Vec3 at{g.position.x + out.x / r * 20, g.position.y + out.y / r * 20, g.position.z + out.z / r * 20};
    BattleShot& s = b.shots[static_cast<size_t>(row)][0];
    s = BattleShot{};
    s.weapon_type = g.weapon_type;
    s.side = 1;
    s.count = 1;
    s.shooter_kind = SHOOTER_GUN;
    s.shooter = 0;
    s.position = at;
    s.direction = {-out.z / r, 0, out.x / r};
    battle_scene_hooks.step(b, false);
    draw_space_battles();
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES")) starmap_scene::save_bmp(std::string(keep) + "/gun_shot.bmp");
    const std::vector<uint32_t> after = starmap_scene::back_buffer_pixels();
    float x = 0, y = 0;
    ASSERT_TRUE(battle_point_on_screen(at, x, y));
    EXPECT_GT(brighter_pixels(after, before, x, y, 60), 10) << "the shot at (" << x << ", " << y << ")";
}

} // namespace

namespace {

// A shot's mark on an armoured gun, struck from the viewer's side: its ring faces the viewer
// (as wide as it is high, not an edge) and holds still from frame to frame.
TEST_F(PlanetFrame, AHitRingFacesItsShooterAndHoldsStill)
{
    SpaceBattle* shown = show_battle();
    ASSERT_NE(shown, nullptr);
    SpaceBattle& b = *shown;
    const BattleGun& g = b.guns[0];
    look_at_gun(b, g, 400);
    mouse_x = 10, mouse_y = 10;
    battle_scene_hooks.step(b, false);
    draw_space_battles();
    const std::vector<uint32_t> bare = starmap_scene::back_buffer_pixels();
    // The world direction towards the eye, from the view transform of the frame just drawn.
    Vector3 o, v[3];
    world_to_view(Vector3{0, 0, 0}, o);
    world_to_view(Vector3{1, 0, 0}, v[0]);
    world_to_view(Vector3{0, 1, 0}, v[1]);
    world_to_view(Vector3{0, 0, 1}, v[2]);
    Vector3 eye{v[0].z - o.z, v[1].z - o.z, v[2].z - o.z};
    ASSERT_GT(vector_normalize(eye), 0);
    const Vec3 shooter{g.position.x + eye.x * 300, g.position.y + eye.y * 300, g.position.z + eye.z * 300};
    ASSERT_NE(battle_scene_hooks.gun_hit, nullptr);
    battle_scene_hooks.gun_hit(b, g.position, shooter);
    battle_scene_hooks.step(b, false);
    const std::vector<std::vector<uint32_t>> frames = draw_frames(3);
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES")) starmap_scene::save_bmp(std::string(keep) + "/hit_ring.bmp");
    float x = 0, y = 0;
    ASSERT_TRUE(battle_point_on_screen(g.position, x, y));
    int x0 = 640, x1 = -1, y0 = 480, y1 = -1;
    for (int yy = std::max(0, int(y) - 120); yy < std::min(480, int(y) + 120); ++yy)
        for (int xx = std::max(0, int(x) - 120); xx < std::min(640, int(x) + 120); ++xx) {
            const size_t i = size_t(yy) * 640 + size_t(xx);
            const uint32_t p = frames[0][i], q = bare[i];
            const int lp = int(p & 255) + int(p >> 8 & 255) + int(p >> 16 & 255);
            const int lq = int(q & 255) + int(q >> 8 & 255) + int(q >> 16 & 255);
            if (lp > lq + 60) x0 = std::min(x0, xx), x1 = std::max(x1, xx), y0 = std::min(y0, yy), y1 = std::max(y1, yy);
        }
    ASSERT_GT(x1, x0) << "the ring lights its place";
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    EXPECT_GT(w, 8);
    EXPECT_GT(std::min(w, h) * 10, std::max(w, h) * 7) << "the ring shows its face, " << w << " x " << h;
    // Around the ring (the ship panel's model, elsewhere, turns every frame).
    for (size_t k = 1; k < frames.size(); ++k) {
        int moved = 0;
        for (int yy = std::max(0, y0 - 20); yy < std::min(480, y1 + 20); ++yy)
            for (int xx = std::max(0, x0 - 20); xx < std::min(640, x1 + 20); ++xx)
                moved += frames[k][size_t(yy) * 640 + size_t(xx)] != frames[0][size_t(yy) * 640 + size_t(xx)];
        EXPECT_LT(moved, 20) << "frame " << k << " differs from the first";
    }
}

} // namespace
