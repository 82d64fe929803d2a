// The game set-up screen's data: its texts (group 14), the network notices of group 18, the
// empire descriptions of string table 10, the default portrait, the empire heads and the slot
// sheets (frames and computer markers).
#include "archives.h"
#include "mkdata.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

void add_entries(int group, int section, std::initializer_list<std::pair<int, const char*>> texts)
{
    for (const auto& [entry, text] : texts) mkdata::add_game_text(group, section, entry, text);
}

uint32_t rgb(double r, double g, double b)
{
    auto c = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

// The colour of empire e (1..8).
void empire_colour(int e, double& r, double& g, double& b)
{
    const double hue = (e - 1) * 2 * 3.14159265358979 / 8;
    r = 140 + 100 * std::cos(hue);
    g = 140 + 100 * std::cos(hue - 2.1);
    b = 140 + 100 * std::cos(hue + 2.1);
}

// A face in a 64 x 64 cell: `shade` scales the colours, `robot` squares it off.
uint32_t face(int x, int y, double r, double g, double b, bool robot)
{
    const double dx = (x - 32) / 17.0, dy = (y - 28) / 22.0;
    const bool inside = robot ? std::abs(dx) < 0.9 && std::abs(dy) < 0.85 : dx * dx + dy * dy < 1;
    if (inside) {
        const bool eye = (y > 22 && y < 27) && (std::abs(x - 25) < 3 || std::abs(x - 39) < 3);
        const bool mouth = y > 38 && y < 41 && std::abs(x - 32) < (robot ? 9 : 6);
        if (eye) return robot ? rgb(255, 60, 40) : rgb(20, 20, 30);
        if (mouth) return rgb(20, 20, 30);
        return rgb(r * 0.8, g * 0.8, b * 0.8);
    }
    if (y > 48) return rgb(r * 0.4, g * 0.4, b * 0.4);
    return rgb(12, 16, 30);
}

} // namespace

MKDATA_WRITER("set-up screen", 100)
{
    // Tooltips: the computer-player count and the slots get a number behind them.
    add_entries(14, 1,
                {{1, "Computer players:"},
                 {2, "Take slot"},
                 {3, "Race of slot 1"},
                 {4, "Race of slot 2"},
                 {5, "Race of slot 3"},
                 {6, "Race of slot 4"},
                 {7, "Race of slot 5"},
                 {8, "Race of slot 6"},
                 {9, "Race of slot 7"},
                 {10, "Race of slot 8"},
                 {11, "Leave the game set-up"},
                 {12, "Start the game when everybody is ready"}});
    add_entries(14, 2, {{1, "20 planets"}, {2, "40 planets"}, {3, "60 planets"}, {4, "80 planets"}});
    add_entries(14, 3, {{1, "Normal"}, {2, "Fast"}});
    add_entries(14, 5, {{1, "Starting story"}, {2, "Host"}, {3, "Connection lost."}, {4, "START"}, {5, "BACK"}, {6, "READY"}});
    // The main menu's error box: reasons of its own beside the connection layer's, and the host's
    // refusal of a join from an address whose last join did not finish.
    add_entries(18, 4,
                {{15, "Nobody answers at %s"},
                 {16, "Port %d is taken: cannot host"},
                 {17, "A join from your address did not finish: try again in a few seconds"}});
    // The slow-player and joining-player wait screen.
    add_entries(18, 5,
                {{1, "Connecting..."},
                 {2, "Waiting for the other players to reconnect..."},
                 {3, "Waiting for"},
                 {4, "KICK"},
                 {5, "LEAVE THE GAME"},
                 {6, "The player is ready"},
                 {7, "The player loads the game..."},
                 {8, "A player joins the game..."},
                 {9, "Joining: "},
                 {10, "Empire: "},
                 {11, "LET HIM IN"},
                 {12, "DROP HIM"},
                 {13, "LEAVE THE GAME"}});
    // Six lines about each empire, shown under the lobby log.
    static const char* const about[8][6] = {
        {"The Concord of Orvan", "Traders of the inner worlds.", "Fleets: few, well armed.",
         "Colonies grow fast.", "Strong in diplomacy.", "Weak in espionage."},
        {"The Vandel Assembly", "Envoys before warships.", "Fleets: average.", "Colonies grow slowly.",
         "Strong in espionage.", "Weak in industry."},
        {"The Tessaryne Horde", "Takes what it wants.", "Fleets: many, heavy hulls.", "Colonies: average.",
         "Strong in ground war.", "Weak in research."},
        {"The Kessari Union", "Scholars of the rim.", "Fleets: fast scouts.", "Colonies: average.",
         "Strong in research.", "Weak in ground war."},
        {"The Drovane League", "Miners of the belts.", "Fleets: sturdy freighters.", "Colonies: rich in ore.",
         "Strong in industry.", "Weak in diplomacy."},
        {"The Ilmari Covenant", "Keepers of old ways.", "Fleets: patient defenders.", "Colonies grow fast.",
         "Strong in defence.", "Weak in trade."},
        {"The Seth Collective", "One mind, many hands.", "Fleets: swarms.", "Colonies: crowded.",
         "Strong in numbers.", "Weak in morale."},
        {"The Avor Freeholds", "Free captains of the gap.", "Fleets: raiders.", "Colonies: scattered.",
         "Strong in trade.", "Weak in defence."}};
    for (int e = 1; e <= 8; ++e)
        for (int i = 0; i < 6; ++i) mkdata::add_string("s_races.txt", 10 * e + i, about[e - 1][i]);

    // The portrait of a player without "mypic.bmp": a grey silhouette.
    mkdata::write_generated_bmp(out, "screen/Defpic.bmp", 64, 64,
                                [](int x, int y) { return face(x, y, 150, 150, 160, false); });
    for (int e = 1; e <= 8; ++e) {
        double r, g, b;
        empire_colour(e, r, g, b);
        // The empire's head, shown in a human slot without a portrait.
        mkdata::write_generated_bmp(out, "textures/main/fejek2/" + std::to_string(e) + ".bmp", 64, 64,
                                    [&](int x, int y) { return face(x, y, r, g, b, false); });
        // The slot sheet: 4 x 2 frames of 64 x 64; frames 2 to 4 the computer player's face,
        // frame 8 the slot's frame (black is clear).
        mkdata::write_generated_bmp(out, "textures/main/fejek/" + std::to_string(e) + "a.bmp", 256, 128,
                                    [&](int x, int y) {
                                        const int frame = 1 + x / 64 + 4 * (y / 64), cx = x % 64, cy = y % 64;
                                        if (frame >= 2 && frame <= 4) return face(cx, cy, r, g, b, true);
                                        if (frame == 8) {
                                            const int edge = std::min(std::min(cx, cy), std::min(63 - cx, 63 - cy));
                                            if (edge < 2) return rgb(r, g, b);
                                            if (edge < 3) return rgb(r * 0.5, g * 0.5, b * 0.5);
                                            return 0u;
                                        }
                                        return 0u;
                                    });
    }
}
