// Model file names of the inventions, shared by the research, designer and trade screens.
#pragma once

#include <array>
#include <string_view>

inline constexpr int INVENTION_MODEL_COUNT = 192;

// Indexed by invention number - 1; an empty name means the invention has no model of its own.
extern const std::array<std::string_view, INVENTION_MODEL_COUNT> InventionModelNames;

// The model name of invention 1..192, empty outside the table.
std::string_view invention_model_name(int invention);

// The unit model names by unit type row: rows 1 to 19 are the ground guns' models
// ("gepagyuv0.xvb" to "laserstrikepod.xvb"); empty outside. Read from "vector/colony/".
std::string_view unit_model_name(int row);
