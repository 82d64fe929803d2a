// Beam effects: lightning and energy beams of the ground and space battles.
#pragma once
#include <cstdint>
#include <vector>

#include "engine3d/rotate.h"

// An effect object of an owner's singly linked list: update returns true when the effect has
// finished (the owner then unlinks and deletes it); draw draws it.
struct SurfaceEffect {
    virtual ~SurfaceEffect() = default;
    virtual bool update() { return true; }
    virtual void draw() {}
    SurfaceEffect* next = nullptr;
};

struct BeamPoint {
    float x, y, z;
    uint32_t colour; // bytes blue, green, red, alpha
};

// A polyline whose inner points wander around the line between its ends, drawn as a flickering
// additive textured ribbon with a flare at its end. Randomness is cosmetic (crt_rand).
struct BeamEffect : SurfaceEffect {
    uint8_t flare = 0;
    float jitter_factor = 0;
    float brightness = 0;
    float width = 0;
    int subdivisions = 0;
    float texture_repeat = 0;
    float scroll_speed = 0;
    float dark_chance = 0;
    float flare_size = 0;
    int life = 0;
    int style = 0;
    float amplitude = 0;
    float texture_offset = 0;
    std::vector<BeamPoint> base_points;
    std::vector<BeamPoint> velocities;
    Vector3 direction;
    BeamPoint start{}, end{};
    int count = 0; // 0: not set up
    std::vector<BeamPoint> points;

    BeamEffect() { init_beam(); }
    ~BeamEffect() override { free_beam_points(); }
    bool update() override { return update_beam(); }
    void draw() override { draw_beam(); }

    void init_beam();
    // False, changing nothing, for a count of 1 or less or a beam already set up.
    bool setup_beam(int point_count, float beam_width, float beam_brightness, float jitter, int subdivision_count,
                    bool with_flare, float repeat, float scroll, int dark_percent, int beam_life, int beam_style,
                    const BeamPoint& from, const BeamPoint& to);
    void set_beam_endpoints(const BeamPoint& from, const BeamPoint& to);
    void scale_beam(float factor);
    bool update_beam();
    void draw_beam();
    void free_beam_points();
};

extern TextureSet* beam_strip_texture_1;
extern TextureSet* beam_flare_texture_1;
extern TextureSet* beam_strip_texture_2;
extern TextureSet* beam_flare_texture_2;
extern TextureSet* beam_strip_texture;
extern TextureSet* beam_flare_texture;
// load_beam_textures is declared with the texture cache (texcache.h).
void draw_beam_strip(const BeamPoint* points, float width, int segments, float repeat, float offset,
                     TextureSet* texture);
void draw_beam_flare(const BeamPoint& point, float size, TextureSet* texture);

// The engine's own beams (the planet surface's lasers): each rendered main frame of the 3D scene
// ages them once and draws the living; one whose life ends is unlinked and deleted there.
extern SurfaceEffect* global_beam_effects;
// Takes the beam: linked at the head of the list.
void add_global_beam(BeamEffect* beam);
// Ages every beam of the list once, deleting the finished ones, and draws the others.
void update_and_draw_global_beams();
// Deletes every beam of the list (the screen that showed them is left).
void clear_global_beams();
