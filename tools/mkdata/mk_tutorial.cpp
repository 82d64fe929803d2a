// The tutorial: the main script with its five chapters, the demonstration's script, the five
// scenario maps, the mouse recordings the scripts play, the voices (tones) and the pictures of
// the demonstration's guide.
#include "mkdata.h"
#include "model_parts.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lines end in CR LF as the script reader expects.
std::string crlf(const std::vector<const char*>& lines)
{
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

// clang-format off
const std::vector<const char*> main_script = {
    "/* Orvandel Tessaryne 2: the tutorial. The main menu's parts 1 to 5 start at their chapter;",
    "   the console's \"ctut main\" (part 0) runs chapter 1. Text outside the commands is the",
    "   author's own and is never shown. */",
    "<SEEKCHAPTER>",
    "",
    "Chapter 0 <CHAPTER>",
    "Chapter 1 <CHAPTER>  The star map",
    "<DISABLE AI> <DISABLE TRADERS> <DISABLE HAJOELADAS> <DISABLE AUTOBUILD>",
    "<DISABLE ALL SCREENS> <ENABLE SCREEN 2> <ENABLE SCREEN 4>",
    "<DISABLE STARMAP> <DISABLE SPLITFLEET> <DISABLE PRODUCTION> <DISABLE COLONY>",
    "<SET MAIN BOLYGONEV \"Tessa Prime\">",
    "<CENTERPLANET>",
    "<GAMESPEED 1>",
    "<AT 398, 250>",
    "<PLAYWAV \"tut1_01.mp2\">",
    "<TYPE \"Welcome, Commander. This is #C5#Tessa Prime#C1#, the home world of your",
    "young empire. Watch the pointer: it shows you the way around the star map.\">",
    "<PLAYMOUSE \"tut1.mou\">",
    "<WAITFORMOUSE>",
    "<WAITFORTEXT>",
    "<WAITFORATLEPES>",
    "<WAITFORSCREEN 2>",
    "<TYPE \"Open the research screen with #V#F4#C1#, then come back to the star map with #V#F2#C1#.\">",
    "<WAITFORTEXT>",
    "<WAITFOREVENT \"gotostarmap\">",
    "<ENABLE STARMAP>",
    "<TYPE \"Well done. The star map shows every world you know.\">",
    "<WAITFORTEXT>",
    "<TIME 0, 30>",
    "<END>",
    "",
    "Chapter 2 <CHAPTER>  Colonising a planet",
    "<DISABLE ALL SCREENS> <ENABLE SCREEN 2>",
    "<SHOW PLANET \"Narrows\">",
    "<GIVE KOLONIZALO FLEET>",
    "<FIND FLEET \"Colonization\">",
    "<ENABLE SPLITFLEET> <ENABLE PRODUCTION>",
    "<AT 20, 250>",
    "<TYPE \"A colonisation fleet waits beside your home world. Send it to #C5#Narrows#C1#",
    "and found a colony there: select it, then press #V#C#C1# on the planet.\">",
    "<CENTERUNCOLONISEDPLANET>",
    "<WAITFORTEXT>",
    "<WAITFOREVENT \"colonizeaplanet\">",
    "<TYPE \"A new colony. Its people will pay taxes from now on.\">",
    "<WAITFORTEXT>",
    "<END>",
    "",
    "Chapter 3 <CHAPTER>  The colony",
    "<DISABLE ALL SCREENS> <ENABLE SCREEN 2> <ENABLE SCREEN 3>",
    "<ENABLE COLONY> <DISABLE EXITGOMB> <DISABLE ROMBOLAS>",
    "<GIVE MONEY 2000>",
    "<DISABLE ALL BUILDINGS> <ENABLE BUILDING 2> <DISABLE BUILDING 52>",
    "<FIND PLANET \"Tessa Prime\">",
    "<TYPE \"Open the colony of Tessa Prime with a double click, or press #V#F3#C1#.\">",
    "<WAITFORTEXT>",
    "<WAITFOREVENT \"gotocolony\">",
    "<CLEARCOLONYPROMPT>",
    "<TYPE \"Build a #C6#small house#C1# so that more people can live here: hold the left button",
    "on the building panel at the top left, take the house and place it on free ground.\">",
    "<WAITFORTEXT>",
    "<WAITFOREVENT \"build a small house\">",
    "<ENABLE ALL BUILDINGS> <ENABLE EXITGOMB> <ENABLE ROMBOLAS>",
    "   The colony's settings open on the right, with the tax list under them: the window moves",
    "   to the left, between the building panel and the information panel.",
    "<AT 20, 250>",
    "<TYPE \"Now change the tax level: open the colony's settings with a click on the panel at",
    "the bottom left, then hold its tax list and choose a level.\">",
    "<WAITFORTEXT>",
    "<WAITFOREVENT \"changetax\">",
    "<TYPE \"Good. Higher taxes bring money, lower ones happier people.\">",
    "<WAITFORTEXT>",
    "<END>",
    "",
    "Chapter 4 <CHAPTER>  Research and diplomacy",
    "<DISABLE ALL SCREENS> <ENABLE SCREEN 2> <ENABLE SCREEN 4> <ENABLE SCREEN 6> <ENABLE SCREEN 7>",
    "<GOTO SCREEN 4>",
    "<DOUBLEGOMB ON>",
    "<ENABLE INVENTION 18> <DISABLE INVENTION 6>",
    "<TYPE \"Research builds your future. Choose a project on the research screen.\">",
    "<WAITFORTEXT>",
    "<WAITFOREVENT \"research heavy destroyer\">",
    "<DOUBLEGOMB OFF>",
    "<DIPLOMACY EXPLORE EMPIRE 2> <EXPLORE EMPIRE 6>",
    "<IRRITATEME>",
    "<SEND MESSAGE 1001>",
    "<TYPE \"An empire wants to talk. Open the diplomacy screen.\">",
    "<WAITFORTEXT>",
    "<WAITFOREVENT \"changetodiplomacy\">",
    "<SPY MISSION 2> <DISABLE NEW SPIES>",
    "<ADD DESTROYERS TO TRADE>",
    "<ENABLE TRADERS>",
    "<TYPE \"Spies bring you news of other empires. Send one for information.\">",
    "<WAITFORTEXT>",
    "<WAITFOREVENT \"send a spy for information\">",
    "<END>",
    "",
    "Chapter 5 <CHAPTER>  War",
    "<ENABLE AI>",
    "<PAUSE>",
    "<GIVE KILLER FLEET 1>",
    "<GIVE KILLER FLEET 2>",
    "<CENTERFLEET>",
    "<UNPAUSE>",
    "<TYPE \"Your fleet Terminator is ready. Attack the enemy fleet.\">",
    "<WAITFORTEXT>",
    "<WAITFORBATTLE>",
    "<WAITFOREVENT \"win in spacebattle\">",
    "<TYPE \"Victory. Take a breath.\">",
    "<WAITFORTEXT>",
    "<WAITFOREVENT \"15masodperc\">",
    "<LOADSCENARIO \"tutorial5.scn\">",
    "<DISABLE TEXTWINDOW>",
    "<COUNT 0>",
    "<RETURNTOMAINMENU>",
    "",
    "/* Not reached by the parts: a developer's test of a saved game and the program's end. */",
    "Chapter 9 <CHAPTER>",
    "<LOADSAVEGAME 9>",
    "<RESTART>",
    "<QUIT>",
};

const std::vector<const char*> demo_script = {
    "/* The self-running demonstration: each screen change shows the guide picture. */",
    "<DISABLE TEXTWINDOW>",
    "<DISABLE AI>",
    "<TEXTURE \"01_starmap.bmp\">",
    "<COUNT 60>",
    "<GOTO SCREEN 4> <WAITFORATLEPES> <WAITFORSCREEN 4>",
    "<CENTERPLANET> <COUNT 110>",
    "<GOTO SCREEN 3> <WAITFORATLEPES> <WAITFORSCREEN 3>",
    "<TEXTURE \"18_zr2.bmp\">",
    "<COUNT 160>",
    "<GOTO SCREEN 2> <WAITFORATLEPES> <WAITFORSCREEN 2>",
    "<TEXTURE \"19_coming_soon.bmp\">",
    "<COUNT 260>",
    "<RETURNTOMAINMENU>",
};
// clang-format on

// The six designs every empire of a part starts with (the file's designs are numbers 41 to 46
// of their empire), fitted to their hulls by "tervredesign": the player's production lists show
// them, and part 5's enemy fleet is built of its destroyers (design 43).
void add_designs(std::vector<std::string>& lines, int empire)
{
    static const struct {
        const char* name;
        int hull;
    } designs[] = {{"Wheeled tank", 19}, {"Fighter", 1},           {"Destroyer", 5},
                   {"Colonization", 13}, {"Terraformer ship", 14}, {"Space Base", 15}};
    for (const auto& d : designs) {
        lines.push_back("TERV " + std::to_string(empire));
        lines.push_back(std::string(" tNev ") + d.name);
        lines.push_back(" tLathato 1");
        lines.push_back(" tAlap " + std::to_string(d.hull));
        // The race of the empire, which designed it.
        lines.push_back(" tEredetiTulaj " + std::to_string(empire));
        lines.push_back("");
    }
}

// Planets of the five parts: the home world, a free world to colonise, a neighbour of
// empire 2 and one of empire 6 (the enemy of part 5). An owned planet has a building, or the
// colony step leaves it at once. The parts are read whole: the player's empire and its agent
// (the spy lesson's), and the designs of the three empires, come from the file too.
std::string scenario(int part)
{
    char title[64];
    std::snprintf(title, sizeof title, "TITLE Tutorial %d", part);
    std::vector<std::string> lines = {title,
                                      "",
                                      "EN 1",
                                      "PlayerKi 1 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
                                      "",
                                      "SPY 1",
                                      " sNev Kestrel",
                                      " sStatusz 1",
                                      " sFaj 1",
                                      " sKep 1",
                                      " sTudas 2 2 2 3",
                                      " sRang 2",
                                      " sXP 1200",
                                      ""};
    for (int empire : {1, 2, 6}) add_designs(lines, empire);
    lines.push_back("tervredesign");
    lines.push_back("");
    const std::vector<const char*> map = {
                 "PLANET",
                 " pNev Tessa Prime",
                 " pFelszin 1",
                 " px 120.00",
                 " py 80.00",
                 " pTulaj 1",
                 " pFaj 1",
                 " pLakossag 5000",
                 " bolygomeret 3",
                 " BUILDING",
                 "   eTipus 1",
                 "   eTulaj 1",
                 "   ex 10.00",
                 "   ey 12.00",
                 "   eAktiv 1",
                 "",
                 "PLANET",
                 " pNev Narrows",
                 " pFelszin 4",
                 " px 200.00",
                 " py 95.00",
                 "",
                 "PLANET",
                 " pNev Vandel Reach",
                 " pFelszin 3",
                 " px 280.00",
                 " py 110.00",
                 " pTulaj 2",
                 " pFaj 3",
                 " pLakossag 4000",
                 " BUILDING",
                 "   eTipus 1",
                 "   eTulaj 2",
                 "   ex 10.00",
                 "   ey 12.00",
                 "   eAktiv 1",
                 "",
                 "PLANET",
                 " pNev Orlan",
                 " pFelszin 2",
                 " px 330.00",
                 " py 60.00",
                 " pTulaj 6",
                 " pFaj 6",
                 " pLakossag 3000",
                 " BUILDING",
                 "   eTipus 1",
                 "   eTulaj 6",
                 "   ex 10.00",
                 "   ey 12.00",
                 "   eAktiv 1",
                 "",
                 "PLANET",
                 " pNev Far Light",
                 " pFelszin 5",
                 " px 60.00",
                 " py 150.00",
                 "",
                 "BirodalomEl 1 1 0 0 0 1",
                 // The standings of this map, not of the new game it replaces: a count left at 0
                 // shows the "no planet" countdown over the player's own planet.
                 "BirodalomHanyBolygo 1 1 0 0 0 1",
                 "BirodalomVisszaSzamlalas 100 100 100 100 100 100",
                 ""};
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text + crlf(map);
}

void put32(std::vector<uint8_t>& b, int32_t v)
{
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}

// A recording that glides the pointer from one point to another and back: one entry per
// 10 ms step, entry 0 the file's placeholder, no buttons and no keys.
std::vector<uint8_t> glide_recording(int steps, int x0, int y0, int x1, int y1)
{
    std::vector<uint8_t> b;
    put32(b, steps);
    for (int i = 0; i < steps; ++i) {
        double t = double(i) / double(steps - 1);
        double f = t < 0.5 ? t * 2 : (1 - t) * 2;
        put32(b, int32_t(std::lround(x0 + (x1 - x0) * f)));
        put32(b, int32_t(std::lround(y0 + (y1 - y0) * f)));
        for (int k = 0; k < 5; ++k) b.push_back(0); // buttons, modifiers, has keys
    }
    return b;
}

// A square of half size 1 in the x-z plane, faced both ways: the guide stands turned a quarter
// about x, which brings it to face the camera.
xvwrite::Mesh guide_plate(const std::string& material)
{
    xvwrite::Mesh m;
    m.materials = {material};
    const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& p : c) {
        xvwrite::Vertex v;
        v.position = {p[0], 0, p[1]};
        v.normal = {0, 1, 0};
        v.uv = {(p[0] + 1) / 2, (1 - p[1]) / 2};
        m.vertices.push_back(v);
    }
    m.faces = {{0, 1, 2, 0}, {0, 2, 3, 0}, {0, 2, 1, 0}, {0, 3, 2, 0}};
    return m;
}

// The guide: box 0 the picture, box 1 a frame behind it. Over `frames` keys the picture turns
// and shrinks into a point, showing the screen behind it (opening), or grows from one until it
// covers the screen that is left (closing).
std::vector<uint8_t> guide_model(const std::string& stem, int frames, bool shrinks, float tilt)
{
    using xvwrite::Matrix;
    auto turn_y = [](double a) {
        const float c = float(std::cos(a)), s = float(std::sin(a));
        return Matrix{c, 0, s, 0, 1, 0, -s, 0, c};
    };
    xvwrite::Container c = mkdata::container({mkdata::box("lap"), mkdata::box("keret", {0, 0.02f, 0})});
    c.hanyframe = frames;
    for (int f = 0; f < frames; ++f) {
        double t = double(f) / double(frames - 1);
        if (shrinks) t = 1 - t;
        const float size = float(0.02 + 0.98 * t * t * (3 - 2 * t));
        const Matrix turn = turn_y((1 - t) * 3.14159265 + tilt);
        c.keys.push_back(mkdata::key_at(mkdata::diagonal(size, size, size * 0.75f), {0, 0, 0}, turn));
        c.keys.push_back(mkdata::key_at(mkdata::diagonal(size * 1.08f, size, size * 0.83f), {0, 0.02f, 0}, turn));
    }
    return xvwrite::package({{stem + ".xvb", xvwrite::encode(c)},
                             {stem + "-lap.xvo", xvwrite::encode(guide_plate("picture"))},
                             {stem + "-keret.xvo", xvwrite::encode(guide_plate("frame"))},
                             mkdata::material(stem + "-picture.xvm", "01_starmap.bmp"),
                             mkdata::material(stem + "-frame.xvm", "guideframe.bmp", 0.4f)});
}

} // namespace

MKDATA_WRITER("tutorial", 215)
{
    out.write_text("tutorial/main/script/main.tut", crlf(main_script));
    out.write_text("tutorial/main/script/demo.tut", crlf(demo_script));
    for (int part = 1; part <= 5; ++part)
        out.write_text("tutorial/scn/tutorial" + std::to_string(part) + ".scn", scenario(part));

    const std::vector<uint8_t> tut1 = glide_recording(200, 320, 200, 470, 120);
    out.write_file("tutorial/main/tut1.mou", tut1.data(), tut1.size());

    // The voice: phrases of falling and rising tones, about as long as the text it goes with
    // takes to type. The tutorial's speech is MPEG audio at 64 kbit/s: a stream the voice
    // operations find by its name, 8000 bytes a second, which paces the typing of that text.
    const int rate = 22050;
    std::vector<int16_t> voice;
    for (int phrase = 0; phrase < 6; ++phrase) {
        for (int k = 0; k < 8; ++k) {
            std::vector<int16_t> note =
                mkdata::blip(rate, 0.09, 300.0 + 40.0 * ((k + phrase) % 4), -0.1, 0.02, 0.35);
            voice.insert(voice.end(), note.begin(), note.end());
        }
        voice.insert(voice.end(), size_t(rate / 4), 0);
    }
    const std::string mp2 = mkdata::mpeg_audio_file(voice, rate, 1, 64, "data/mfx/tutorial/tut1_01.mp2");
    out.write_file("data/mfx/tutorial/tut1_01.mp2", mp2.data(), mp2.size());

    // The demonstration guide: its opening and closing models (the colony's closing one turned
    // a little), the frame and the pictures.
    const struct {
        const char* stem;
        int frames;
        bool shrinks;
        float tilt;
    } guides[] = {{"bumm", 21, true, 0}, {"mmub", 39, false, 0}, {"mmub2", 39, false, 0.3f}};
    for (const auto& g : guides) {
        const std::vector<uint8_t> model = guide_model(g.stem, g.frames, g.shrinks, g.tilt);
        out.write_file(std::string("vector/demo/") + g.stem + ".xv", model.data(), model.size());
    }
    mkdata::write_generated_bmp(out, "textures/demo/guideframe.bmp", 32, 32, [](int x, int y) {
        const bool rim = x < 2 || y < 2 || x > 29 || y > 29;
        return rim ? 0x80c0ffu : 0x102040u;
    });
    const char* const pictures[] = {"01_starmap.bmp", "18_zr2.bmp", "19_coming_soon.bmp"};
    int n = 0;
    for (const char* p : pictures) {
        ++n;
        mkdata::write_generated_bmp(out, std::string("textures/demo/") + p, 64, 64, [n](int x, int y) {
            uint32_t r = uint32_t(40 + 50 * n), g = uint32_t(2 * x + 60), b = uint32_t(2 * y + 80);
            bool frame = x < 3 || y < 3 || x > 60 || y > 60;
            return frame ? 0xe0e0e0u : (r << 16 | g << 8 | b);
        });
    }
}
