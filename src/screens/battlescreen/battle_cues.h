// The battle screen's 42 sound cues, by number: the weapon and explosion steps play them.
#pragma once
#include <string>
#include <vector>

// ---- battle_cues.cpp ------------------------------------------------------------------------

constexpr int BATTLE_CUES = 42;
// The files of cues 0..41 under "sounds/", in cue order.
std::vector<std::string> battle_cue_files();
