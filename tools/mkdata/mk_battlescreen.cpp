// The battle screen's own data: its sound cues (short tones) and its texts.
#include "archives.h"
#include "mkdata.h"

#include "battlescreen/battle_cues.h"
#include "engine3d/xvwrite.h"
#include "model_parts.h"
#include "spacebattle/spacewar.h"

#include <string>

MKDATA_WRITER("battle screen cues", 55)
{
    const int rate = 22050;
    int n = 0;
    for (const std::string& file : battle_cue_files()) {
        // Explosions low and long, weapons higher and short.
        bool blast = file.find("Destructions") != std::string::npos;
        double hz = blast ? 90 + 12 * n : 400 + 35 * n;
        std::string bytes =
            mkdata::wave_file(1, rate, mkdata::blip(rate, blast ? 0.6 : 0.18, hz, blast ? -0.6 : 0.3, blast ? 0.7 : 0.1, 0.5));
        out.write_file("sounds/" + file, bytes.data(), bytes.size());
        ++n;
    }
}

MKDATA_WRITER("battle screen texts", 104)
{
    const char* labels[29] = {
        "Retreat?", "Your fleet retreats", "The enemy retreats", "Auto battle", "%d units selected",
        "Recruit", "Regular", "Veteran", "Elite", "Legend", "Value %d, %s", "Hull", "%d guns selected",
        "Value %d", "Buildings", "Battle", "Value", "Units", "Fighters", "Fighter aggression", "Design",
        "Class", "Owner", "Fleet", "Hull", "Shield", "Value", "Rank", "JAMMED",
    };
    for (int i = 0; i < 29; ++i) mkdata::add_game_text(11, 1, i + 1, labels[i]);
    const char* tips[11] = {
        "Radar", "", "", "Fighter aggression", "Ship view", "Overview from above", "Turn left", "Turn right",
        "Angled overview", "Zoom", "Tilt",
    };
    for (int i = 0; i < 11; ++i)
        if (tips[i][0]) mkdata::add_game_text(11, 2, i + 1, tips[i]);
    for (int g = 0; g < WEAPON_GROUPS; ++g) mkdata::add_game_text(11, 3, g + 1, WeaponGroups[g].name);
    for (int f = 1; f <= 9; ++f) mkdata::add_game_text(11, 3, 10 + f, "formation " + std::to_string(f));
    mkdata::add_game_text(11, 3, 20, "Start battle");
    mkdata::add_game_text(3, 4, 2, "Retreat");
    mkdata::add_game_text(3, 4, 3, "Fight on");
}

// The battle's planet models "b02" to "b72" in "vector/starmap/": a globe wearing the star
// map's surface picture of the same kind.
MKDATA_WRITER("battle planets", 171)
{
    for (int k = 0; k < 8; ++k) {
        const std::string name = "b" + std::to_string(k) + "2";
        const std::vector<uint8_t> bytes = xvwrite::package(
            {{name + ".xvb", xvwrite::encode(mkdata::container({mkdata::box("globe")}))},
             {name + "-globe.xvo", xvwrite::encode(xvwrite::sphere_mesh(24, 12, "surface"))},
             mkdata::material(name + "-surface.xvm", "p" + std::to_string(k + 1) + ".bmp")});
        out.write_file("vector/starmap/" + name + ".xv", bytes.data(), bytes.size());
    }
}
