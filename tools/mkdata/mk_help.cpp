// The help browser's data: the topic index "help/helpmain.txt", one page a topic using every
// line marker and tag, and the pictures the pages show.
#include "archives.h"
#include "mkdata.h"

#include <string>
#include <vector>

namespace {

// Ends every line with a carriage return and line feed, the last one too, so a file never stops in
// the middle of a line. An empty list gives an empty string.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// A line with "*" is a heading, "+" starts a paragraph and "-" carries on the sentence of the line
// before it. The three <SUBTOPIC> headings bear the same names, in the same order, as the entries
// under "Star map" in the index that the writer below builds, so rename or move them in both
// places.
std::vector<std::string> starmap_page()
{
    std::vector<std::string> p = {
        "*<F3><C2>The star map",
        "+",
        "+<F2><C1>The star map shows every world and fleet your empire knows. Hold the buttons beside the",
        "-minimap to zoom (left button in, right button out), turn and tilt the view, or use the arrow keys,",
        "-the equals key and the minus key. Move the cursor to the edge of the screen to scroll, or click the",
        "-minimap to jump there.",
        "+",
    };
    p.push_back("*<SUBTOPIC><C5>Planets");
    p.push_back("+<C1>A planet shows its owner's colour. Click one to select it; its name and");
    p.push_back("-population appear in the panel at the bottom.");
    p.push_back("+<Phelp_planet.bmp>");
    // Eight empty paragraphs keep the Fleets heading well apart from the picture, which is 64
    // pixels high.
    for (int i = 0; i < 8; ++i) p.push_back("+");
    p.push_back("*<SUBTOPIC><C5>Fleets");
    p.push_back("+<C1>Fleets move between the stars. Select a fleet, then click a target with the right");
    p.push_back("-button to send it there. <C6>Attack<C1> orders start a battle on arrival.");
    // The fleet notes, long enough that the page scrolls.
    for (const char* line : {
             "+<F2><C5>Orders<C1>",
             "+Select a fleet with a click on it, then give its order with the right button: on a planet of",
             "-yours it flies there and stays, on open space it flies to that point and waits, on a fleet of",
             "-yours the two join. An order against a planet or fleet of another empire is an attack.",
             "+Page Up and Page Down step through your planets, or through your fleets while a fleet is",
             "-selected, and fly the view to each.",
             "+<C5>Colonising<C1>",
             "+A fleet with a colony ship founds a colony on a free planet: select the planet and press C.",
             "-The nearest colony ship of yours flies there, and the colony starts when it lands.",
             "+<C5>Moving ships and troops<C1>",
             "+The transfer view lists the ships and ground units of two fleets, or of a fleet and the planet",
             "-it orbits, side by side. A click with the left button moves one unit of a kind to the other",
             "-side; held, it moves more and more; the right button moves all of that kind at once. Only",
             "-ground units can go down to a planet.",
             "+The designs view lists the kinds of ships a fleet holds. From there you can sell them, or",
             "-rebuild them to a newer version of their design when one exists and you can pay for it.",
             "+<C5>Battles<C1>",
             "+When a fleet reaches its target, the space battle screen flies in and waits for you to press",
             "-Start battle. The game stands paused when you come back to the star map: choose a speed",
             "-to go on.",
             "+Ground units that land on a planet of another empire fight for it on the colony screen;",
             "-the planet is yours when the battle is won.",
             "+<C5>Production<C1>",
             "+The button at the bottom right opens the production of the selected planet of yours: ships",
             "-on the left line, ground units and space bases on the right. Each line builds its first",
             "-item; the rest wait in order. Back closes the panel.",
             "+<C5>Reading this page<C1>",
             "+Drag the bar at the right edge to scroll the page; choose a topic or one of its parts on the",
             "-left to go straight to it.",
         })
        p.push_back(line);
    // The last of the page's three parts. It has to come after the long fleet notes, since those
    // belong to the Fleets heading above them.
    p.push_back("*<SUBTOPIC><C5>Keys");
    p.push_back("+<F2>F1 help, F2 star map, F3 colony, F4 research, F5 designer. Space pauses the game, 1, 2");
    p.push_back("-and 3 set its speed. T shows or hides the tutorial's text window.");
    return p;
}

// Its two headings, Buildings and Taxes, match the index entries under "Colonies". The run of bare
// "+" lines sets the picture apart from the Taxes part.
std::vector<std::string> colony_page()
{
    return {
        "*<F4><C2>Colonies",
        "+<F2><C1>Every colony grows when it has houses, food and work.",
        "+",
        "*<SUBTOPIC><C5>Buildings",
        "+<C1>Build a small house first, then a food factory and a fusion plant.",
        "+<Phelp_colony.bmp>",
        "+",
        "+",
        "+",
        "+",
        "+",
        "+",
        "*<SUBTOPIC><C5>Taxes",
        "+<C1>Higher taxes bring money but make the people unhappy.",
    };
}

// One part only, Designs, as in the index. The second paragraph is split over two lines, and the
// "-" keeps them together.
std::vector<std::string> research_page()
{
    return {
        "*<F3><C2>Research",
        "+<F2><C1>Research opens new buildings, ships and weapons. Choose a project and its",
        "-laboratories do the rest; an urgent project costs twice as much.",
        "*<SUBTOPIC><C5>Designs",
        "+<C1>New weapons go into designs on the designer screen.",
    };
}

// The one page without <SUBTOPIC> headings, so its topic stands alone in the index.
std::vector<std::string> tutorial_page()
{
    return {
        "*<F3><C2>The tutorial",
        "+<F2><C1>The main menu's tutorial has five parts. Each starts a small galaxy and shows you",
        "-one part of the game, then waits for you to try it.",
        "+<C7>Press T to hide the text window and O for the options.",
    };
}

} // namespace

MKDATA_WRITER("help", 216)
{
    // The zones' tooltips and the back button's label.
    const char* const tooltips[6] = {"Scroll up",    "Scroll down", "Choose a topic",
                                     "Drag to scroll", "The page",  "Back to the game"};
    // The texts are numbered from 1 while the array counts from 0, so "Scroll up" is text 1 and
    // "Back to the game" is text 6. Their order here is therefore part of the data.
    for (int k = 0; k < 6; ++k) mkdata::add_game_text(1, 1, k + 1, tooltips[k]);
    mkdata::add_game_text(1, 2, 1, "Back");
    // After the title line, each <TOPIC> entry gives a label and its page's file name without the
    // folder, and the <SUBTOPIC> entries that follow belong to it. The names must match the four
    // pages written below under "help/".
    out.write_text(
        "help/helpmain.txt",
        crlf({"Help topics of Orvandel Tessaryne 2", "<TOPICStar map,starmap.txt>", "<SUBTOPICPlanets>",
              "<SUBTOPICFleets>", "<SUBTOPICKeys>", "<TOPICColonies,colony.txt>", "<SUBTOPICBuildings>",
              "<SUBTOPICTaxes>", "<TOPICResearch,research.txt>", "<SUBTOPICDesigns>", "<TOPICTutorial,tutorial.txt>"}));
    out.write_text("help/starmap.txt", crlf(starmap_page()));
    out.write_text("help/colony.txt", crlf(colony_page()));
    out.write_text("help/research.txt", crlf(research_page()));
    out.write_text("help/tutorial.txt", crlf(tutorial_page()));
    // The name is the one that the star map page's <P...> tag asks for. The disc has a radius of
    // 26 around the centre (48, 32), compared in squares so that no root is needed.
    mkdata::write_generated_bmp(out, "help/help_planet.bmp", 96, 64, [](int x, int y) {
        int dx = x - 48, dy = y - 32;
        bool planet = dx * dx + dy * dy < 26 * 26;
        // Diagonal shading: the two lower channels rise together by 0 to 15 and start again every
        // 16 pixels. They reach at most 0x6f and 0xcf, so neither carries into its neighbour.
        return planet ? uint32_t(0x2060c0 + ((x + y) % 16) * 0x000101) : uint32_t(0x101018);
    });
    mkdata::write_generated_bmp(out, "help/help_colony.bmp", 96, 64, [](int x, int y) {
        // Integer division cuts the picture into 16-pixel blocks, and every third one along a row
        // is a house, shifted by one block from row to row. Only rows below 24 count, so the block
        // at column 2, row 1 shows just y = 25 to 31.
        bool house = (x / 16 + y / 16) % 3 == 0 && y > 24;
        // The ground's green climbs from 0x60 to 0x67 and drops back every eight rows, which gives
        // faint furrows.
        return house ? uint32_t(0xc08040) : uint32_t(0x306030 + (y % 8) * 0x000100);
    });
}
