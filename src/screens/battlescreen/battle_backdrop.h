// The galaxy behind a shown battle: the star map's scene stays under the battle, the battle
// sits in it at galaxy scale until the fly-in ends and again from the fly-out on, the galaxy
// fades in as the camera draws back, and the battle's own star field twinkles as it fades out.
//
// Scene units are the camera's: galaxy units while `scale` is 0.0004, battle units once the
// scene is rescaled by 2500. The engine always draws in battle units (the scene divided by
// `scale`), so a rescale moves nothing on the screen; the galaxy is drawn there through the
// star map's `galaxy_origin` (the battle's place) and `galaxy_scale` (2500 battle units a
// galaxy unit).
#pragma once
#include "battlescreen/battle_view.h"
#include "engine3d/rotate.h"
#include "spacebattle/spacewar.h"

#include <vector>

struct XVBStruct;

constexpr float GALAXY_SCENE_SCALE = 0.0004f; // the battle's size unit in galaxy units
constexpr float BATTLE_SCENE_RESCALE = 2500;  // galaxy scale to battle scale

struct SavedMapCamera {
    Vec3 target;
    float yaw = 0, pitch = 0, distance = 0;
};

struct BattleBackdrop {
    bool galaxy = false;   // the star map's scene stands behind the battle
    Vec3 shift;            // the battle's place in the galaxy, moved to the origin at attach
    float galaxy_unit = 1; // scene units a galaxy unit: 1, and 2500 at battle scale
    float visibility = 0, last_visibility = 0;
    SavedMapCamera saved_map_camera;
};
extern BattleBackdrop battle_backdrop;

// The galaxy's visibility for a camera distance (scene units): ln(distance / galaxy unit) / 3
// + 0.4, held to [0, 1].
float galaxy_visibility_at(float distance, float galaxy_unit);
// The engine's camera target and eye distance (battle units) for a camera.
Vec3 render_target(const BattleCamera& camera);
float render_distance(const BattleCamera& camera);
// Multiplies every scene-size value of the camera and the galaxy unit by the factor.
void rescale_battle_scene(BattleCamera& camera, float factor);
// Moves the battle's place in the galaxy by the offset (galaxy units): the camera target, the
// pan goal and the galaxy's origin; the galaxy stays where it is on the screen.
void shift_battle_backdrop(BattleCamera& camera, Vec3 offset);

// The star map camera (from its view values) in galaxy units.
SavedMapCamera star_map_camera();
// Whether the star map's scene is still in the engine (not dropped by another screen).
bool star_map_scene_alive();
// The container a battle's scene goes into: the star map's place for it, drawn before its
// panels and layers, or the scene layer when the star map's scene is gone.
XVBStruct* battle_scene_parent();
// The container of what the battle draws over everything: the star map's last one, or the
// scene layer when the star map's scene is gone.
XVBStruct* battle_overlay_parent();

// Attach: keeps the star map's galaxy behind the battle placed at `galaxy_pos`: its particles
// and planet boxes to battle units, its panels and HUD hidden; the camera starts from the
// star map camera at galaxy scale. Without a star map scene the camera starts there all the
// same and only the galaxy is missing.
void attach_galaxy_backdrop(BattleCamera& camera, Vec3 galaxy_pos);
// Detach: the star map's scene as it was before the attach.
void release_galaxy_backdrop(BattleCamera& camera);

// Each frame: the galaxy's visibility from the camera, the star map's galaxy steps and the fade.
void update_battle_backdrop(const BattleCamera& camera);
void fade_galaxy_backdrop(float v);
// Each input step of an attached battle the star map's clocks run on (frame clock, light
// orbit), its effects and its HUD panels step; its notice fades out attached or not.
void step_star_map_under_battle();
void count_down_star_map_notice();
// The star map's fade value during the fly-in (e) and the fly-out (1 - e); never exactly 0
// while a battle is attached.
void fade_star_map_for_flight(float value);

// The battle's star field: star i's transparency byte at the time step t (program clock / 10)
// and visibility v; the colour is grey 100.
int twinkle_transparency(int i, int t, float v);
void twinkle_battle_stars(std::vector<ParticlePoint>& stars, int clock_ms, float v);
