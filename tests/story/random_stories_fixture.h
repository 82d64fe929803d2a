// The random stories' fixture: ten planets, the player's planets, fleets and buildings, and
// the events a test raises as the game would.
#pragma once
#include "story_fixture.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "planet_fixture.h"
#include "story/story_random.h"
#include "spacebattle/spacewar.h"
#include "story/story_world.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int PLAYER = 1;

class RandomStories : public storytest::StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        // The stories change inventions, relations and money: other suites find them as they
        // were (a table test sets up again per row: the first state is kept).
        if (!saved) {
            std::memcpy(static_cast<void*>(saved_inventions), Talalmanyok, sizeof Talalmanyok);
            std::memcpy(static_cast<void*>(saved_relations), Viszony, sizeof Viszony);
            std::memcpy(saved_met, BirodalomIsmeri, sizeof BirodalomIsmeri);
            for (int e = 0; e <= 18; ++e) saved_money[e] = empire_money[e];
            saved = true;
        }
        ot2test::set_up_ten_planets();
        reset_design_tables();
        Nehezseg = 2;
        CampaignNumber = 1;
        reseed_random_streams(5);
    }
    void TearDown() override
    {
        reset_building_tables();
        reset_fleet_tables();
        reset_unit_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        std::memset(BirodalomHanyBolygo, 0, sizeof BirodalomHanyBolygo);
        std::memcpy(static_cast<void*>(Talalmanyok), saved_inventions, sizeof Talalmanyok);
        std::memcpy(static_cast<void*>(Viszony), saved_relations, sizeof Viszony);
        std::memcpy(BirodalomIsmeri, saved_met, sizeof BirodalomIsmeri);
        for (int e = 0; e <= 18; ++e) empire_money[e] = saved_money[e];
        StoryTest::TearDown();
    }
    bool saved = false;
    InventionRecord saved_inventions[INVENTIONS + 1];
    RelationRecord saved_relations[19][19];
    uint8_t saved_met[19][19];
    EmpireMoney saved_money[19];
    // The player owns planets 1..n.
    static void own(int n)
    {
        for (int p = 1; p <= n; ++p) Bolygok[p].pTulaj = PLAYER;
        BirodalomHanyBolygo[PLAYER] = n;
    }
    static int design(int owner, int strength)
    {
        int d = new_design(owner, 0);
        Tervek[owner][d].tTipus = 1;
        Tervek[owner][d].tEro = strength;
        Tervek[owner][d].tHP = 10;
        return d;
    }
    static int fleet_of(int owner, int planet, int ships, int strength)
    {
        int d = design(owner, strength);
        int f = create_fleet("Fleet", owner, 0, Bolygok[planet].px, Bolygok[planet].py, 0);
        for (int i = 0; i < ships; ++i) add_ship_entry(f, d);
        return f;
    }
    static int ships_in(int f)
    {
        int n = 0;
        for (int i = 1; i <= ShipCount; ++i) n += ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == f;
        return n;
    }
    static int put(int planet, int kind, int damage = 0)
    {
        int n = BuildingCount[planet] + 1;
        int b = build_on_planet(planet, kind, true, static_cast<float>(20 + 12 * (n % 12)),
                                static_cast<float>(20 + 12 * (n / 12)), 0);
        Buildings[planet][b].flags |= eAktiv;
        Buildings[planet][b].eDamage = damage;
        return b;
    }
    // Starts the story and runs its first pass.
    static void start(int32_t story)
    {
        start_story(story, true);
        run_story_dispatcher(true);
    }
    // As the day tick does: the counter stops, then its event is dispatched.
    static void counter_stops(int32_t id)
    {
        stop_story_counter(id);
        StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
        StoryEventFlags.StoppedCounter = id;
        run_story_dispatcher(true);
    }
    static bool finished(int32_t story) { return story_list_contains(FinishedStoryList, story); }
    // The meteor heading for planet 1 of the player.
    int meteor()
    {
        own(1);
        start(151);
        int m = st_fSearch(1511, 1);
        EXPECT_NE(m, 0);
        return m;
    }
};

// The messages the stories post while it lives, with their time limits, and the aliases set
// for the last one (the build record the setters fill).
class PostedMessages {
public:
    PostedMessages()
    {
        posts().clear();
        message_count = 0;
        message_build_index = 0;
        message_queue_records[0] = MessageRecord{};
        message_posted_hook = [](int id, int days) {
            posts().emplace_back(id, days);
            message_queue_records[0] = MessageRecord{};
        };
    }
    ~PostedMessages() { message_posted_hook = nullptr; }
    static std::vector<std::pair<int, int>>& posts()
    {
        static std::vector<std::pair<int, int>> list;
        return list;
    }
    static std::string alias(int n) { return message_queue_records[0].aliases[n]; }
};

inline void message_answered(int id, int answer)
{
    StoryEventFlags.flags[EV_MESSAGE_SELECTED] = 1;
    StoryEventFlags.MessageId = id;
    StoryEventFlags.MessageAnswer = answer;
    run_story_dispatcher(true);
}

// A fleet of ships of a story design (story designs take the slots from 40 on).
inline int family_fleet(int owner, int planet, int ships, int32_t code)
{
    int d = 0;
    while (d < 40) {
        d = new_design(owner, 0);
        Tervek[owner][d].tTipus = 1;
    }
    Tervek[owner][d].tEro = 50;
    Tervek[owner][d].tHP = 10;
    Tervek[owner][d].tStoryId = code;
    const int f = create_fleet("Fleet", owner, 0, Bolygok[planet].px, Bolygok[planet].py, 0);
    for (int i = 0; i < ships; ++i) add_ship_entry(f, d);
    return f;
}

} // namespace
