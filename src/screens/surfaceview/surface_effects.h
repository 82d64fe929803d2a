// Effect objects of the surface view: each lives in one of three lists whose owners update it
// until it reports its end, draw it, and delete it.
#pragma once
#include "engine3d/beams.h" // the effects' base, shared with the engine's beams
#include "surfaceview/surface_view.h"

// A dark square on the ground that fades away (fade 0 to 255, one step in ten updates).
struct ScorchMark : SurfaceEffect {
    float x, y, height, width, depth;
    TextureSet* texture;
    int fade = 0;
    ScorchMark(float x, float y, float height, float width, float depth, TextureSet* texture);
    bool update() override;
    void draw() override;
};

// A removed building fading out over its collapse while its rubble fades in and away.
struct RubbleEffect : SurfaceEffect {
    BoxHandle building_box, rubble_box;
    float h = 0, x = 0, y = 0;
    int cell_x = 0, cell_y = 0;
    float frame = -2.0f;
    bool fading_out = false, rubble_fading_in = true, collapsing = true;
    // In hundredths and thousandths: the steps come out whole (1.00 to 0.01 by 0.03, 0.010 to
    // 1.000 by 0.015).
    int rubble_transparency = 100, building_fade = 10;
    int kind = 0;
    ~RubbleEffect() override;
    bool update() override;
    void draw() override;
};

// A light of the collapse that shrinks by a tenth each step (white 0, blue 1).
struct FlashLight : SurfaceEffect {
    float h, x, y;
    int range = 50000;
    int kind;
    LightHandle light;
    bool alive = true;
    FlashLight(float h, float x, float y, int kind);
    ~FlashLight() override;
    bool update() override;
};

// Smoke rising from a "fust" spot of a working building.
struct SmokeEffect : SurfaceEffect {
    float h = 0, x = 0, y = 0;
    int building = 0;
    bool update() override;
};

extern SurfaceEffect* surface_scorch_list;
extern SurfaceEffect* surface_rubble_list;
extern SurfaceEffect* surface_smoke_list;

void push_effect(SurfaceEffect*& list, SurfaceEffect* e);
// Updates every effect from the head, deleting those that end.
void update_effect_list(SurfaceEffect*& list);
void draw_effect_list(SurfaceEffect* list);
void clear_effect_list(SurfaceEffect*& list);

// The collapse of building `building` whose model is `body`: its scorch mark and two flash
// lights are pushed, a flash particle added while the surface is viewed; the caller pushes the
// returned effect (null when the building is no building).
RubbleEffect* create_rubble(int planet, int building, BoxHandle body);
// A unit's scorch mark (80 x 80) at a ground point, while the view is built.
void add_unit_scorch_mark(int planet, float h, float x, float y);

// The scorch marks' fading, `steps` updates (the game tick's ground battle steps).
void tick_surface_effects(int steps);
// Entering the view clears the scorch marks; leaving clears all three lists.
void clear_surface_effects(bool scorch_only);
// Flames of the planet's burning and damaged buildings.
void emit_building_particles(int planet);
// The colony screen's 10 ms input step with its step counter: smoke, rubble, flames and the
// particles' steps.
void step_surface_view_effects(int step);
// The draw callback of the battle box: rubble and smoke looks, then the viewed planet's
// particles.
void draw_battle_particles(int);
// The scorch marks (the colony screen's scene layer).
void draw_scorch_marks();
