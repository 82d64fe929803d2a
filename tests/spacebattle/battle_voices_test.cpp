// What a shown battle says of its rules' events: the crews' lines through the battle's speech
// bank and the sample's voice files (as the sound engine records them), only while the scene is
// attached.
#include "audio/speech.h"
#include "battle_fixture.h"
#include "base/vocab.h"
#include "base/options.h"
#include "sample_sound.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

using namespace battletest;

namespace {

// A crew line as the engine started it: the bank's folder (its category), the speaker's
// voice file stem and the volume.
struct Line {
    std::string folder;
    std::string speaker;
    int volume = 0;
    bool operator==(const Line&) const = default;
};

std::vector<Line> spoken()
{
    static const std::string ROOT = "Sounds/Colony/Speech/";
    std::vector<Line> out;
    for (const StartedSound& s : started_sounds()) {
        if (s.file.compare(0, ROOT.size(), ROOT) != 0) continue;
        const std::string rest = s.file.substr(ROOT.size());
        const size_t slash = rest.find('/');
        const std::string file = rest.substr(slash + 1);
        out.push_back({rest.substr(0, slash), file.substr(0, file.find('_', 2)), s.volume});
    }
    return out;
}

void PrintTo(const Line& l, std::ostream* os) { *os << l.folder << " " << l.speaker << " " << l.volume; }

class BattleVoices : public BattleWorld {
public:
    int saved_volume = 0;
    void SetUp() override
    {
        BattleWorld::SetUp();
        ot2test::open_sample_sound();
        ASSERT_TRUE(sound_enabled);
        if (!space_battle_speech.first) register_space_battle_speech();
        speech_local_empire = &EN;
        speech_enabled = 1;
        LanguageId = 1;
        saved_volume = sound_volume;
        sound_volume = 80;
    }
    void TearDown() override
    {
        for (int i = 0; i < SPEECH_COOLDOWN_STEPS; ++i) age_speech_cooldowns(space_battle_speech);
        speech_local_empire = nullptr;
        sound_volume = saved_volume;
        LanguageId = 0;
        ot2test::close_sample_sound();
        std::filesystem::remove("sounds");
        BattleWorld::TearDown();
    }
    // A battle of four ships of the local empire (side 1) against four of empire 2, shown.
    SpaceBattle& shown_battle()
    {
        const int a = fleet(2, 4), d = fleet(1, 4);
        EXPECT_EQ(start({a, d}), 0);
        SpaceBattle& b = space_battles[0];
        EXPECT_EQ(b.local_side, 1);
        b.scene_attached = 1;
        return b;
    }
    static int ship_of_side(const SpaceBattle& b, int side, int nth = 0)
    {
        for (int i = 0; i < b.entity_count; ++i)
            if (b.entities[static_cast<size_t>(i)].side == side && nth-- == 0) return i;
        return -1;
    }
    // Nothing heard yet, every category of the bank ready to speak again, the battle's voice
    // interval over.
    static void fresh_voices(SpaceBattle& b)
    {
        for (int i = 0; i < SPEECH_COOLDOWN_STEPS; ++i) age_speech_cooldowns(space_battle_speech);
        b.last_voice = b.voice_clock - BATTLE_VOICE_INTERVAL - 1;
        clear_started_sounds();
    }
};

// The retreat's line (speaker 1): the local side's or the enemy's, once its fleets leave the
// star map's meeting point; a side with nothing left to move does nothing at all.
TEST_F(BattleVoices, ARetreatSpeaksOnceItsFleetsLeave)
{
    const int volume = volume_to_attenuation(80);
    struct Case {
        const char* why;
        int side;
        bool mobile, attached, gone_before; // gone_before: its fleets had left the meeting point
        const char* folder;
        bool fleets_leave;
    };
    const Case cases[] = {
        {"the local side retreats", 1, true, true, false, "Retreat", true},
        {"the enemy retreats", 2, true, true, false, "Enemy Retreat", true},
        {"nothing left to move: no retreat, no line", 1, false, true, false, "", false},
        {"its fleets had left already: no fleet moves, no line", 1, true, true, true, "", true},
        {"a battle not shown retreats in silence", 2, true, false, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SpaceBattle& b = shown_battle();
        b.scene_attached = c.attached;
        update_side_statistics(b);
        if (!c.mobile) b.sides[c.side].mobile = 0;
        for (int f = 0; f < b.fleet_count; ++f)
            if (c.gone_before && b.fleets[f].birodalom == c.side) b.fleets[f].status = 2;
        fresh_voices(b);
        order_side_retreat(b, c.side);
        const std::vector<Line> want =
            *c.folder ? std::vector<Line>{{c.folder, "H_soldier1", volume}} : std::vector<Line>{};
        EXPECT_EQ(spoken(), want);
        bool left = false;
        for (int f = 0; f < b.fleet_count; ++f)
            if (b.fleets[f].birodalom == c.side) left = b.fleets[f].status == 2;
        EXPECT_EQ(left, c.fleets_leave);
        TearDown();
        SetUp();
    }
}

} // namespace
