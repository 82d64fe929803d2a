// The main menu's 3D background: particle nebulae, a turning galaxy, asteroids and passing
// ships, the ring of items, the loading plates, the lobby spheres and the campaign object.
#pragma once
#include "engine3d/rotate.h"
#include "engine3d/scene.h"

#include <cstdint>

constexpr int MENU_ASTEROIDS = 10;
constexpr int MENU_SOUNDED_ASTEROIDS = 3; // only these have ambient sound handles
constexpr int MENU_SHIPS = 8;
constexpr int MENU_ITEM_SLOTS = 10;
constexpr int MENU_LAYERS = 10;

// Particle layers in drawing order.
enum MenuLayer : int {
    LAYER_GALAXY_STARS,
    LAYER_GALAXY_CLOUD,
    LAYER_OUTER_STARS,
    LAYER_CORE_STARS,
    LAYER_LIGHT_SPOT,
    LAYER_FAR_GALAXY_1,
    LAYER_FAR_GALAXY_2,
    LAYER_DUST,
    LAYER_TORPEDO_SPARKS,
    LAYER_SMALL_STARS,
};

struct MenuAsteroid {
    BoxHandle box;
    Vector3 position{0, 0, 0};
    float spin[3] = {0, 0, 0};
    float speed = 25;
    uint8_t sound_played = 0;
};

struct MenuShip {
    BoxHandle box;
    LightHandle light;
    Vector3 start{0, 0, 0}, target{0, 0, 0}, position{0, 0, 0}, velocity{0, 0, 0};
    float bank = 0, fade = 0;
    uint8_t shown = 0, sound_played = 0;
    int roll_mode = 0, spin_mode = 0;
};

struct MenuScene {
    ParticleList layers[MENU_LAYERS] = {};
    BoxHandle layer_boxes[MENU_LAYERS];
    BoxHandle galaxy_box;
    MenuAsteroid asteroids[MENU_ASTEROIDS];
    MenuShip ships[MENU_SHIPS];
    BoxHandle item_boxes[MENU_ITEM_SLOTS][2];
    BoxHandle loading_boxes[2];
    TextureSet* loading_textures[3] = {};
    BoxHandle lobby_spheres[8];
    LightHandle lights[2];
    Vector3 camera_offset{0, 0, 0};
    int asteroid_timer = 0, ship_timer = 0;
    // Ambient sounds: entry 3 × object + variant; -1 none.
    int ship_sounds[3 * MENU_SHIPS];
    int asteroid_sounds[3 * MENU_SOUNDED_ASTEROIDS];
    int sound_sources[6];
    bool loaded = false;
};
extern MenuScene menu_scene;

// The camera of the background for the clock t (camera z and offset while leaving included).
void set_menu_camera(float t);
// The camera, projection centre and view volume of the background for the clock t.
void set_menu_view(float t);
// Where ring item i of n stands for the motion value m at clock t.
Vector3 ring_item_world_position(int i, int n, float m, float t);
void load_main_menu_scene();
void render_menu_background();
// The layers of a screen drawn over the menu background in its style (the IRC lobby, the game
// set-up): the whole screen as the clip (the menu may leave a smaller one behind), the top bar,
// and three boxes whose callbacks draw what each layer then shows: `panels` before the
// background layer, `texts` before the middle one, `front` before the front one.
void open_menu_style_layers(BoxHandle (&boxes)[3], BoxDrawCallback panels, BoxDrawCallback texts,
                            BoxDrawCallback front);
void load_menu_ambient_sounds();
void release_menu_ambient_sounds();
// kind 0 ship, 1 asteroid.
void play_menu_ambient_sound(int kind, int index, int variant);
void plan_menu_ship(MenuShip& ship);
void fill_galaxy_particles(ParticlePoint* list, int count, float unused, float red, float green, float blue, int alpha,
                           float cx, float cy, float cz, float scale);
void fill_cube_particles(ParticlePoint* list, int count, float unused, float red, float green, float blue, int alpha,
                         float cx, float cy, float cz, float scale);
// The 10 ms motion of asteroids and ships.
void step_menu_background();
// The leave step's clean-up: the scene's lights and the ambient sounds.
void remove_menu_scene_lights();
// The projected centre of a world point, in virtual 640 x 480 units; false behind the camera.
bool project_to_virtual(const Vector3& world, float& x, float& y);
// The same for a point given in view space.
bool project_view_to_virtual(const Vector3& view, float& x, float& y);

// ---- the campaign object (campaign.cpp) ----
void load_menu_start_model();
void reset_campaign_pieces();
// Shows the object closed, its items at home (the selection opens).
void show_campaign_object();
void update_campaign_object();
void remove_campaign_object_light();
// The typed description, drawn right after the 3D scene.
void draw_campaign_text();
