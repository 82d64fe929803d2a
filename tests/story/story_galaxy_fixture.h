// A small galaxy for the story scripts: planets in a row (planet 1 the player's), no fleets,
// empire 1 the local human player with money that arrives, game info definitions as a test
// names them; and the events the scripts wait for.
#pragma once
#include "story_fixture.h"

#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"

#include "../gamestate/lockstep_fixture.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace storytest {

class SmallGalaxy : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        HanyBolygo = 6;
        for (int p = 0; p <= HanyBolygo; ++p) {
            Bolygok[p] = BolygoTipus{};
            Bolygok[p].px = static_cast<float>(40 * p);
            Bolygok[p].py = 10;
        }
        EN = 1;
        Bolygok[1].pTulaj = 1;
        for (int e = 0; e <= 18; ++e) BirodalomEl[e] = 0, BirodalomHanyBolygo[e] = 0;
        BirodalomEl[1] = BirodalomEl[2] = BirodalomEl[3] = 1;
        BirodalomHanyBolygo[1] = 1;
        PlayerKi[1] = 1;
        empire_money[1] = {};
        empire_money[1].money_shares[1] = 1;
        reset_fleet_tables();
        reseed_random_streams(5);
        game_info_def_count = 0;
        GameInfoMut = 0;
    }
    void TearDown() override
    {
        HanyBolygo = 0;
        reset_fleet_tables();
        game_info_def_count = 0;
        GameInfoMut = 0;
        StoryTest::TearDown();
    }
    // Game info definitions whose text is one placeholder.
    static void define_infos(std::initializer_list<int> ids, const char* text = "%d")
    {
        for (int id : ids) {
            game_info_defs[game_info_def_count].azon = id;
            game_info_defs[game_info_def_count++].text = text;
        }
    }
    // The text of an active game info; "-" when it is not shown.
    static std::string info(int id)
    {
        for (int k = 0; k < GameInfoMut; ++k)
            if (game_info_defs[active_game_infos[k].definition].azon == id) return active_game_infos[k].text;
        return "-";
    }
    // Queued as a scenario or master story starts it; its set-up runs in the same call.
    static void start(int story)
    {
        start_story(story, false);
        run_story_dispatcher(true);
    }
    static void new_day()
    {
        StoryEventFlags.flags[EV_NEW_DAY] = 1;
        run_story_dispatcher(true);
    }
    static void counter_stops(int32_t id)
    {
        stop_story_counter(id);
        StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
        StoryEventFlags.StoppedCounter = id;
        run_story_dispatcher(true);
    }
    static void arrive(int fleet, int planet)
    {
        on_fleet_arrived(fleet, TARGET_PLANET, planet);
        dispatch_fleet_arrival();
    }
    // Ended with its finished record.
    static bool finished(int story)
    {
        return !is_story_active(story, false) && story_list_contains(FinishedStoryList, story);
    }
    // A story started on a fresh galaxy after its case's preparation ends by a failed check,
    // and the story error log shows the check's line.
    struct FailedCheck {
        int story;
        std::function<void()> prepare;
        const char* line;
    };
    void expect_failed_checks(std::initializer_list<FailedCheck> cases)
    {
        for (const FailedCheck& c : cases) {
            SetUp();
            lstest::LogToTempDir logs;
            c.prepare();
            start(c.story);
            EXPECT_TRUE(finished(c.story)) << c.line;
            EXPECT_TRUE(logs.contains("storyerr.!", c.line)) << logs.file("storyerr.!");
            TearDown();
        }
    }
};

} // namespace storytest
