// The star map screen's sample content: the crew voices its bank names (short murmurs of two
// or three syllables, pitched by race group and voice, rising for a selection, falling for a
// move, harsh for an attack) and its texts: zone tooltips and the order notice words.
#include "mkdata.h"

#include "archives.h"
#include "audio/speech.h"
#include "starmap/screen.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

std::vector<int16_t> murmur(int key, int category, int number)
{
    const int rate = 8000;
    const double base[3] = {110, 150, 210}; // H, B, P
    const double pitch = base[(key - 1) / 3] * (1 + 0.08 * ((key - 1) % 3));
    const int syllables = 2 + number % 2;
    const double bend = category == 1 ? 0.25 : (category == 0 ? -0.2 : 0.0);
    std::vector<int16_t> out;
    for (int s = 0; s < syllables; ++s) {
        const double seconds = 0.09 + 0.02 * ((number + s) % 3);
        const int count = int(rate * seconds);
        const double formant = 500 + 300 * ((number * 7 + s * 3) % 5);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / rate;
            const double f = pitch * (1 + bend * (s + t / seconds) / syllables);
            double v = std::sin(2 * PI * f * t) + 0.5 * std::sin(2 * PI * formant * t) * std::sin(PI * t / seconds);
            if (category == 2) v = v > 0 ? 0.8 : -0.8; // clipped: a shout
            out.push_back(mkdata::clip_sample(0.35 * std::sin(PI * t / seconds) * v));
        }
        out.insert(out.end(), size_t(rate * 0.03), 0);
    }
    return out;
}

} // namespace

MKDATA_WRITER("star map speech", 54)
{
    register_star_map_speech();
    for (SpeechSpeaker* s = star_map_speech.first.get(); s; s = s->next.get())
        for (SpeechCategory* c = s->categories.get(); c; c = c->next.get()) {
            int n = 0;
            for (SpeechSample* sample = c->samples.get(); sample; sample = sample->next.get()) {
                std::string bytes = mkdata::wave_file(1, 8000, murmur(s->key, c->category, n++));
                // The game folder keeps one "sounds" folder; the program finds names in any case.
                out.write_file("sounds" + sample->file.substr(6), bytes.data(), bytes.size());
            }
        }
}

MKDATA_WRITER("star map texts", 101)
{
    // Zone tooltips, group 2 section 1.
    static const char* const tips[48] = {
        "",
        "Show every known planet",
        "Turn right",
        "Turn left",
        "Reset the view",
        "Zoom: left in, right out",
        "Tilt: left down, right up",
        "Jump to a place of the galaxy",
        "Selection",
        "Back",
        "Transfer tanks",
        "Production",
        "Previous own planet",
        "Next own planet",
        "Repeat this item",
        "Board a fleet in orbit when done",
        "Fewer ships (left) or more (right)",
        "Fewer tanks (left) or more (right)",
        "Choose what to build",
        "Your planets",
        "Close production",
        "Choose this row",
        "Previous",
        "Next",
        "Scroll the list",
        "Tax level",
        "Lower tax",
        "Raise tax",
        "Tax for every planet",
        "Economy",
        "Economy for every planet",
        "Priority",
        "Lower priority",
        "Raise priority",
        "Priority for every planet",
        "Close production",
        "Close the transfer",
        "Move units between the two sides",
        "Close the fleet's designs",
        "Choose a design",
        "Back to the star map",
        // 41 to 46 are the selection box's; a planet's and an own fleet's get two blanks and 47
        // after them, and the whole is cut to 50 characters.
        "Left: zoom in, right: colony",
        "Left: zoom out, right: colony",
        "Close the fleet's designs",
        "Close the transfer",
        "Left: designs, right: split",
        "The fleet is in battle",
        "Both buttons: rename",
    };
    for (int e = 1; e < 48; ++e) mkdata::add_game_text(2, 1, e, tips[e]);
    // Order notices and planet texts, group 2 section 4.
    mkdata::add_game_text(2, 4, 7, "A story unit: it cannot be sold");
    mkdata::add_game_text(2, 4, 8, "Not enough money for the satellite");
    // After the name of a player who left a network game.
    mkdata::add_game_text(2, 4, 9, " left the game.");
    mkdata::add_game_text(2, 4, 10, "Moving to");
    mkdata::add_game_text(2, 4, 11, "Attacking");
    mkdata::add_game_text(2, 4, 12, " a point of space");
    mkdata::add_game_text(2, 4, 13, " (wormhole)");
    mkdata::add_game_text(2, 4, 14, " (fleet)");
}
