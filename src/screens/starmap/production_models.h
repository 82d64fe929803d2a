// The production panel's flag markers and the turning head item models of its two lines.
#pragma once
#include <string>

#include "engine3d/scene.h"
#include "gamestate/designs.h"
#include "starmap/starmap.h"

extern ModelNode* line_model_0;
extern ModelNode* line_model_1;
extern BoxHandle line_model_box_0, line_model_box_1; // solid models
extern BoxHandle line_wire_box_0, line_wire_box_1;   // wireframe copies
// The spin of each line's model, handed on to the line's next model; 100 in the first element
// means none yet.
extern matrix33 line_model_rotation_0, line_model_rotation_1;

// The model file and folder kind of a design shown on production line `line` (0 ships, 1
// ground units and bases); false for a hull class without a model.
bool production_line_model(int line, const TervTipus& design, std::string& file, int& folder_kind);
// The texture of ground unit kind 0 to 4 in an empire's colour (empire at most 10), relative
// to "textures/colony/"; empty for another kind.
std::string ground_unit_texture_name(int kind, int empire);
// Every request and model forgotten, no spin carried (entering the star map).
void reset_production_line_models();
void prepare_production_model();
