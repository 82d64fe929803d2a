// The storyline tests' galaxy: ten planets of the player, a friend and empires 1 and 5, short
// storyline counters, and the steps a storyline waits for (counters, element ends, new days).
#pragma once
#include "story_fixture.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "empire/spy.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/units.h"
#include "gamestate/empires.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "planet_fixture.h"
#include "base/screen_state.h"
#include "spacebattle/spacewar.h"
#include "story/story_world.h"

#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>
#include <string>

namespace storylinetest {

constexpr int PLAYER = 3, FRIEND = 4, HUMAN = 1, BRUTAL = 5;

class Storylines : public storytest::StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        if (!saved) {
            std::memcpy(static_cast<void*>(saved_relations), Viszony, sizeof Viszony);
            std::memcpy(saved_met, BirodalomIsmeri, sizeof BirodalomIsmeri);
            for (int e = 0; e <= 18; ++e) saved_money[e] = empire_money[e];
            saved = true;
        }
        ot2test::set_up_ten_planets();
        EN = PLAYER;
        Nehezseg = 4; // scale 1: the counters last what the values say
        CampaignNumber = 2;
        reseed_random_streams(5);
        // Planets 1, 2 the player's, 3, 4 the friend's, 5, 6 empire 5's, 7 empire 1's.
        const int owners[] = {0, PLAYER, PLAYER, FRIEND, FRIEND, BRUTAL, BRUTAL, HUMAN, 0, 0, 0};
        for (int p = 1; p <= 10; ++p) Bolygok[p].pTulaj = static_cast<uint8_t>(owners[p]);
        std::memset(BirodalomHanyBolygo, 0, sizeof BirodalomHanyBolygo);
        for (int p = 1; p <= 10; ++p) ++BirodalomHanyBolygo[owners[p]];
        for (int a = 0; a <= 18; ++a)
            for (int b = 0; b <= 18; ++b) {
                Viszony[a][b].vSzovetsegiAllapot = 3;
                BirodalomIsmeri[a][b] = 0;
            }
        for (int e = 0; e <= 18; ++e) {
            empire_money[e] = {};
            empire_money[e].money_shares[1] = 1;
        }
        PlayerKi[PLAYER] = 1;
        change_money(PLAYER, 0, 600000);
        st_bAddNewAzonosito(9, 8160); // the campaign map's planet for 816
        st_bAddNewAzonosito(8, 8010); // 801's planet to evacuate and its refuge
        st_bAddNewAzonosito(10, 8011);
        st_bAddNewAzonosito(10, 8560); // the place nobody may settle (856)
        for (int k = 0; k < 3; ++k) st_bAddNewAzonosito(5 + k, 8320 + k); // empire 13's planets (832)
        for (int key : {5301, 5302, 5303, 5304, 5305, 5501, 5503, 5505, 5506, 5507, 5508, 5602, 5603,
                        5604, 5605, 5606, 5609, 6801, 6802, 6803, 6805, 6806, 6807, 7101, 7102, 7103,
                        7104, 7105, 7106, 7107, 7108, 7109, 7201, 7202, 7203, 7204, 7205, 7206})
            ASSERT_TRUE(parse_story_value_line(std::to_string(key) + " 7"));
    }
    void TearDown() override
    {
        reset_building_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        std::memset(BirodalomHanyBolygo, 0, sizeof BirodalomHanyBolygo);
        std::memcpy(static_cast<void*>(Viszony), saved_relations, sizeof Viszony);
        std::memcpy(BirodalomIsmeri, saved_met, sizeof BirodalomIsmeri);
        for (int e = 0; e <= 18; ++e) empire_money[e] = saved_money[e];
        std::memset(&StoryAdat, 0, sizeof StoryAdat);
        StorylineTrigger = 0;
        StoryTest::TearDown();
    }

    // A storyline as the console or story 400 starts it, with its first pass.
    void begin(int32_t line, int stage = 0)
    {
        StorylineTrigger = stage;
        start_story(line, true);
        run_story_dispatcher(true);
    }
    // The counter must be running; it stops now, as the day tick stops it.
    void stop(int32_t counter)
    {
        ASSERT_TRUE(is_story_counter_running(counter)) << "counter " << counter;
        ASSERT_EQ(story_counter_days_left(counter) > 0, true);
        stop_story_counter(counter);
        StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
        StoryEventFlags.StoppedCounter = counter;
        run_story_dispatcher(true);
    }
    // An element the storyline started ends by itself (it sends its signal 1).
    void finish(int32_t element)
    {
        ASSERT_TRUE(is_story_active(element, false)) << "element " << element;
        end_story(element, true);
        run_story_dispatcher(true);
    }
    void new_day()
    {
        StoryEventFlags.flags[EV_NEW_DAY] = 1;
        run_story_dispatcher(true);
    }
    static bool active(int32_t s) { return is_story_active(s, false); }
    // The signals the stories send, as a storyline sees them (story 990 listens).
    static inline std::vector<std::pair<int, int>> signals;
    static void listen_to_signals()
    {
        signals.clear();
        story_scripts[SCRIPT_MASTER].push_back({990, [](bool) {
                                                    if (StoryEventFlags.flags[EV_SIGNAL])
                                                        signals.emplace_back(StoryEventFlags.SignalStory,
                                                                             StoryEventFlags.SignalType);
                                                }});
        start_story(990, true);
    }
    static bool signalled(int story, int type)
    {
        return std::find(signals.begin(), signals.end(), std::make_pair(story, type)) != signals.end();
    }
    static bool finished(int32_t s) { return story_list_contains(FinishedStoryList, s); }
    void meet_both() { BirodalomIsmeri[PLAYER][HUMAN] = BirodalomIsmeri[PLAYER][BRUTAL] = 1; }

    static inline bool saved = false;
    static inline RelationRecord saved_relations[19][19];
    static inline uint8_t saved_met[19][19];
    static inline EmpireMoney saved_money[19];
};

} // namespace storylinetest
