// A small galaxy for the story-world operations: six planets on a line 40 apart (planet 1 the
// player's, 2 empire 3's, the rest unowned, all known), no fleets, stream 5 seeded.
#pragma once
#include "story_fixture.h"

#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"

#include <cstring>
#include <functional>

namespace storytest {

class StoryWorld : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        HanyBolygo = 6;
        for (int p = 1; p <= HanyBolygo; ++p) {
            Bolygok[p] = Bolygok[0];
            std::memset(Bolygok[p].pFelderites, 0, sizeof Bolygok[p].pFelderites);
            Bolygok[p].px = static_cast<float>(40 * p);
            Bolygok[p].py = 10;
        }
        EN = 1;
        Bolygok[1].pTulaj = 1;
        Bolygok[2].pTulaj = 3;
        reset_fleet_tables();
        reseed_random_streams(5);
    }
    void TearDown() override
    {
        HanyBolygo = 0;
        reset_fleet_tables();
        StoryTest::TearDown();
    }
    // Runs `body` as the block of story `story`: whether the story is still active after it.
    bool run_as_story(int32_t story, const std::function<void()>& body)
    {
        static const std::function<void()>* current = nullptr;
        current = &body;
        start_story(story, true);
        run_story_block({story, [](bool) { (*current)(); }});
        return is_story_active(story, false);
    }
};

} // namespace storytest
