// A new game reads its folder's info strings and game info definitions: a planet's special
// info reads as its text on the planet panel, a game info starts from its definition, and a
// folder without the info strings ends with the file error instead of a crash.
#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"

#include "gamestate/infos.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/strtab.h"
#include "starmap/planet_panel.h"
#include "starmap/scene.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NewGameTexts : public ::testing::Test {
protected:
    void SetUp() override { clear_info_strings(); }
    void TearDown() override
    {
        clear_info_strings();
        free_game_info();
        star_map_ui = initial_star_map_ui_state();
        AktPlanet = 0;
        leave_empty_game();
    }
    static void new_game(int seed)
    {
        InSampleFolder sample;
        start_simulation({seed, 3, 30});
    }
};

TEST_F(NewGameTexts, APlanetSpecialReadsAsItsInfoStringOnThePanel)
{
    new_game(11);
    int home = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == EN) home = p;
    ASSERT_GT(home, 0);
    BolygoInfoAdd(home, VIRUS_INFO, false); // as a story marks a planet
    AktPlanet = home;
    current_screen = SCREEN_STARMAP;
    star_map_ui = StarMapUiState{};
    StarmapZoom = 600;
    std::string special;
    for (const PanelText& t : planet_info_panel_texts(320, 34).texts) {
        EXPECT_NE(t.text, "- Error -");
        if (t.text == "Virus") special = t.text;
    }
    EXPECT_EQ(special, "Virus") << "the special's line on the panel";

    // The definitions are there, and the next game starts without the last one's infos.
    EXPECT_EQ(add_game_info(1, 0, 0, 0, 0), 1);
    EXPECT_EQ(active_game_infos[0].text, "Virus outbreak");
    new_game(12);
    EXPECT_EQ(GameInfoMut, 0);
    EXPECT_TRUE(active_game_infos[0].text.empty());
}

TEST_F(NewGameTexts, AFolderWithoutInfoStringsEndsWithTheFileError)
{
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors catcher;
    std::string message;
    try {
        prepare_new_game(1, GAME_LOADED, 0, 0);
    } catch (const FatalErrorException& e) {
        message = e.message;
    }
    EXPECT_NE(message.find("infostr.txt"), std::string::npos) << message;
}

} // namespace
