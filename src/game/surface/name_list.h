// The 64 names a building taken over by the mafia is labelled with ("maffia.txt"), read for
// every new game.
#pragma once
#include <array>
#include <string>
#include <string_view>

constexpr int MAFIA_NAMES = 64;
extern std::array<std::string, MAFIA_NAMES> mafia_names;

// Reads "maffia.txt" (a missing file leaves every name empty, with a log line) and clears the
// story's earthquake of the view.
void load_name_list();
// The names of the text: of each of the first 64 lines the part before its first double quote.
void parse_name_list(std::string_view text);
// The label of building `index` of the planet: a mafia name for a mafia-held building whose
// type row r has 0 < r - 81 < 64, else the name of its type row; "" for no building.
std::string building_label(int planet, int index);
