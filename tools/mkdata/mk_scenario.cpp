// A small scenario keyword file of our own: three planets, two empires with their fleets,
// one design, one invention state and one relation. Lines end with "\r\n" as the reader wants.
#include "mkdata.h"

#include <string>

namespace {

// Each entry is one line of the file without its line ending, which the writer adds. Numbers must
// agree across blocks: the 1 and 3 of the PlayerFaj line return as pFaj of the two planets with a
// pTulaj, and the first FLEET, at 125, 82, stands beside the planet at px 120, py 80 whose pTulaj
// is 1.
const char* const scenario_lines[] = {
    "TITLE The Tessaryne Gap",
    "",
    "; Two empires meet across a narrow gap of three worlds.",
    "EN 1",
    "Money 5000.00 4000.00",
    "Ev 3012",
    "Honap 1",
    "Nap 1",
    "Ido 0",
    "ProgramPlayers 2",
    "ProgramPlayers2 2",
    "PlayerKi 1 2",
    "PlayerFaj 1 3",
    "BirodalomIsmeri   1    1 1",
    "BirodalomIsmeri   2    1 1",
    "BirodalomEl 1 1",
    "BirodalomHanyBolygo 1 1",
    "LaborSzint   1    1 1 0",
    "",
    "TALALMANY ;   1 first",
    " rProjectAllapot 5 5",
    "",
    "TERV 1",
    " tNev Gap Runner",
    " tTipus 1",
    " tLathato 1",
    " tSebesseg 2.50",
    "",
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
    "   ez 0.00",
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
    "",
    "FLEET 125.00, 82.00 1",
    " fNev Home Guard",
    " fShip 1",
    " fShip 1",
    "",
    "FLEET 275.00, 108.00 2",
    " fShip 2",
    "",
    "VISZONY 1 2",
    " vViszony 2000",
    "VISZONY 2 1",
    " vViszony 2000",
    "",
    "vSet 4002 1",
};

} // namespace

MKDATA_WRITER("scenario", 20)
{
    std::string text;
    // Every entry gets "\r\n", the last one too, and a blank entry becomes a bare line end. The
    // std::string is needed because two plain character pointers cannot be joined with +.
    for (const char* line : scenario_lines) text += std::string(line) + "\r\n";
    out.write_text("scenario/1.scn", text);
}
