// The top bar's numbered messages and the agents' head animations, written by our own
// animation writer.
#include "anim_writer.h"
#include "archives.h"
#include "mkdata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A face-like blob that breathes and blinks: a palette ramp in one hue, a round head, two eyes
// that close on the middle frame, which brings a brighter palette of its own, and a mouth that
// opens and shuts.
std::vector<uint8_t> head_animation(int hue, const animwriter::Options& options)
{
    const int w = 64, h = 64, frames = 6;
    animwriter::Palette palette{};
    // Entry i gets i / 255 of its channel's top value, so entry 0 is black and a higher pixel
    // value is never darker. The three low bits of hue pick the channels that climb to 255, while
    // the others stop at 120: hue 5 lifts the first and third bytes, hue 7 gives plain grey.
    for (int i = 0; i < 256; ++i) {
        double t = i / 255.0;
        palette[3 * i] = static_cast<uint8_t>(t * (hue & 4 ? 255 : 120));
        palette[3 * i + 1] = static_cast<uint8_t>(t * (hue & 2 ? 255 : 120));
        palette[3 * i + 2] = static_cast<uint8_t>(t * (hue & 1 ? 255 : 120));
    }
    std::vector<animwriter::Frame> out;
    for (int f = 0; f < frames; ++f) {
        animwriter::Frame frame;
        frame.pixels.resize(w * h);
        // Half the height of the mouth in rows. The sine is near zero on frames 0 and 3, which
        // leaves 2, and gives about 4.6 on the other four frames. A frame 6 would be back at 2, so
        // the loop joins up.
        double mouth = 2 + 3 * std::fabs(std::sin(f * 3.14159 / 3));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double dx = x - 32, dy = y - 34;
                double d = std::sqrt(dx * dx + dy * dy);
                // The head fades from 230 at its centre to just above 126 at its rim, and the
                // backdrop runs from 10 at the top to 17 at the bottom. These values and the 20
                // and 40 below all fit the byte they are cast to.
                int c = d < 26 ? static_cast<int>(230 - d * 4) : 10 + (y / 8);
                // The eyes are seven columns wide around x = 22 and x = 42, on row 26. They are
                // five rows high, but on frame 3 the limit of 1 leaves a single row, which is the
                // blink.
                bool eye = (std::fabs(dx - 10) < 4 || std::fabs(dx + 10) < 4) && std::fabs(dy + 8) < (f == 3 ? 1 : 3);
                if (eye) c = 20;
                if (std::fabs(dx) < 9 && std::fabs(dy - 12) < mouth) c = 40;
                frame.pixels[y * w + x] = static_cast<uint8_t>(c);
            }
        if (f == 3) {
            frame.new_palette = true;
            // Brightens from the animation's base palette by a fifth in integer arithmetic: 120
            // becomes 144. The cap is needed because 255 * 6 / 5 is 306, which would wrap to 50 in
            // a byte.
            for (int i = 0; i < 768; ++i) frame.palette[size_t(i)] = uint8_t(std::min(255, palette[size_t(i)] * 6 / 5));
        }
        out.push_back(frame);
    }
    return animwriter::write_anim(w, h, palette, out, options);
}

// Used twice: stored whole as the message text, and walked line by line to decide which voice
// files exist. The walk reads the number with atoi, so a message's text must not begin with a
// digit, or that digit would join the number.
const char* const NUMBERED_MESSAGES = "    1Game loaded\r\n"
                                      "    2Research complete: %1\r\n"
                                      "    3%1 has been defeated\r\n"
                                      "    4Our fleet has lost sight of its target\r\n"
                                      "    5The colonists have left %1\r\n"
                                      "    6%1 has declared war on %2\r\n"
                                      "    7The captured buildings taught us %1\r\n"
                                      "    8The people of %1 rise in revolt\r\n"
                                      "    9Unrest grows on %1\r\n"
                                      "   10A diplomatic message from %1 has arrived\r\n"
                                      "   11We have lost %1\r\n"
                                      "   12We have taken %1\r\n"
                                      "   13Our satellite over %1 was shot down\r\n"
                                      "   14An enemy fleet is attacking us\r\n"
                                      "   15We have crushed a far weaker enemy in space\r\n"
                                      "   16A far stronger enemy has crushed us in space\r\n"
                                      "   17We have won a space battle\r\n"
                                      "   18We have lost a space battle\r\n"
                                      "   19%1 has joined our empire\r\n"
                                      "   20Taxes last year: %1\r\n"
                                      "   21Other income last year: %1\r\n"
                                      "   22Our troops overran %1\r\n"
                                      "   23Enemy troops overran %1\r\n"
                                      "   24The troops landing on %1 were wiped out\r\n"
                                      "   25Our troops were wiped out on %1\r\n"
                                      "   26We have made contact with %1\r\n"
                                      "  100A spy mission has failed\r\n"
                                      "  101One of our agents reports back\r\n"
                                      "  102A new applicant wants to be our agent\r\n"
                                      "  103Our agent has caught an enemy spy\r\n"
                                      "  104Our agent has killed an enemy spy\r\n"
                                      "  106One of our agents has been caught\r\n"
                                      "  113One of our agents has been turned\r\n"
                                      "  130Our wounded agent is ready again\r\n"
                                      "  135Enemy spies have stolen our money\r\n"
                                      "  136Enemy spies have destroyed a building on %2\r\n"
                                      "  137Enemy spies have sabotaged our %1\r\n"
                                      "  139Enemy spies have stirred up %1\r\n"
                                      "  140An enemy spy has killed one of our agents\r\n"
                                      "  141Enemy spies have taken our %1 hostage\r\n"
                                      "  142Enemy spies stir up unrest on our planets\r\n";

// The top bar reads out each numbered message as it scrolls in: a short phrase of syllables per
// number, spoken higher for the human voice and lower for the brutal one. Messages 1, 20, 21
// and 26 are never spoken.
void write_message_line_voices(const mkdata::Output& out)
{
    const int rate = 11025;
    // The pointer moves to the next line before the number is tested, so the continue below skips
    // a message without stalling the loop. A last line with no line feed ends the walk through the
    // empty string.
    for (const char* line = NUMBERED_MESSAGES; *line;) {
        const int number = std::atoi(line);
        line = std::strchr(line, '\n');
        line = line ? line + 1 : "";
        if (number == 1 || number == 20 || number == 21 || number == 26) continue;
        for (const char* voice : {"human", "brutal"}) {
            const double base = voice[0] == 'h' ? 220.0 : 110.0;
            std::vector<int16_t> speech;
            // Three to five syllables, each on one of five pitch steps of 8 percent. Message 14
            // has 3 + 14 % 3 = 5 syllables on steps 4, 2, 0, 3 and 1, so the human voice starts at
            // 220 * 1.32 = 290.4 Hz and the brutal one an octave lower.
            for (int k = 0; k < 3 + number % 3; ++k) {
                const double hz = base * (1.0 + 0.08 * ((number + k * 3) % 5));
                std::vector<int16_t> syllable = mkdata::blip(rate, 0.12, hz, 0.2, 0.08, 0.4);
                speech.insert(speech.end(), syllable.begin(), syllable.end());
            }
            char file[64];
            // The number is padded to four digits, so message 14 becomes
            // "sounds/scroll/human/0014.wav".
            std::snprintf(file, sizeof file, "sounds/scroll/%s/%04d.wav", voice, number);
            const std::string bytes = mkdata::wave_file(1, rate, speech);
            out.write_file(file, bytes.data(), bytes.size());
        }
    }
}

} // namespace

MKDATA_WRITER("furniture", 100)
{
    // A head's place in this list decides its colour and its packing, because hue counts along
    // with it. A name put in the middle changes the files of the heads after it, so add new ones
    // at the end.
    const char* heads[] = {"human.ani",    "ufo.ani",   "politikus.ani", "radioaktiv.ani", "brutal.ani",
                           "dyno.ani",     "lamer.ani", "tremor.ani",    "keresk.ani",     "kaloz.ani",
                           "harrowan.ani", "b5.ani",    "ures.ani"};
    // Between them the heads use both run-code sets, frames packed, stored and plain.
    int hue = 1;
    for (const char* name : heads) {
        animwriter::Options options;
        // Even heads are packed, and heads whose number divides by three drop the 256-code set.
        // Storing needs an even number that divides by five, which only the tenth head,
        // "kaloz.ani", meets; a shorter list would lose that case.
        options.lzss = hue % 2 == 0;
        options.codes256 = hue % 3 != 0;
        options.store_only = options.lzss && hue % 5 == 0;
        // Keeps the colour between 1 and 7, so at least one channel reaches full strength. Colours
        // repeat after seven heads: the first and the eighth both get 2.
        auto bytes = head_animation(hue % 7 + 1, options);
        out.write_file(std::string("anim/fejek/") + name, bytes.data(), bytes.size());
        ++hue;
    }

    // Numbered messages: the number field fills the first five characters of a line. Every
    // number the game posts has its line: a number missing here tells the player nothing.
    mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "uzenet.txt", NUMBERED_MESSAGES);
    // Reads the same table as the text above, so a new message gets its two voice files without
    // further work unless its number is on the silent list.
    write_message_line_voices(out);
}
