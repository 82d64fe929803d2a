// A fleet of the player's is never lost without a word: a logger watches the local empire's
// fleets tick by tick on the sample data, and every fleet that is gone was either fighting on
// the battle screen or left its line in the message log that tick. A battle resolved at once
// (a computer fleet far stronger than ours, or the option that resolves every battle) is
// fought inside the tick, so its line is all the player ever learns of it.
#include "armed_fleet.h"
#include "galaxy_cleanup.h"
#include "sample_folder.h"
#include "base/options.h"
#include "base/routines.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/notices.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "spacebattle/spacewar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> log_lines()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= message_log_count; ++i) lines.emplace_back(message_log[i].text);
    return lines;
}

// The lines `after` holds beyond `before` (the log keeps ten and drops its oldest).
std::vector<std::string> new_lines(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    for (size_t dropped = 0; dropped <= before.size(); ++dropped) {
        const size_t kept = before.size() - dropped;
        if (kept > after.size()) continue;
        bool same = true;
        for (size_t i = 0; i < kept && same; ++i) same = before[dropped + i] == after[i];
        if (same) return {after.begin() + static_cast<std::ptrdiff_t>(kept), after.end()};
    }
    return after;
}

struct FleetLoss {
    int tick = 0;
    int fleet = 0;
    std::string name;
    bool on_battle_screen = false;
    std::vector<std::string> told;
};

std::string describe(const std::vector<FleetLoss>& losses)
{
    std::string out;
    for (const FleetLoss& l : losses) {
        out += "tick " + std::to_string(l.tick) + " fleet " + std::to_string(l.fleet) + " \"" + l.name + "\"" +
               (l.on_battle_screen ? " on the battle screen" : "") + ", told:";
        for (const std::string& t : l.told) out += " \"" + t + "\"";
        out += "\n";
    }
    return out.empty() ? "no fleet lost\n" : out;
}

// Before and after every tick: which fleets of the local empire are gone, and what the
// player was told meanwhile. Ships that live on in another of its fleets (a merge) and colony
// or terraforming fleets that settled are not lost.
class FleetLogger {
public:
    void before_tick()
    {
        fleets_.clear();
        ships_ = 0;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != EN) continue;
            const FleetRecord& r = Flottak[f];
            ships_ += r.fShips + r.fGroundUnits;
            if (r.fShips + r.fGroundUnits <= 0 || (r.special_flags & (fSpecKolonizalo | fSpecTerraformalo))) continue;
            fleets_.push_back({f, r.fNev, fleet_has_ship_in_running_battle(f)});
        }
        log_ = log_lines();
    }

    void after_tick(int tick)
    {
        int ships = 0;
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == EN) ships += Flottak[f].fShips + Flottak[f].fGroundUnits;
        const std::vector<std::string> told = new_lines(log_, log_lines());
        for (const Watched& w : fleets_) {
            const bool still =
                fleet_in_use(w.fleet) && Flottak[w.fleet].fTulaj == EN && w.name == Flottak[w.fleet].fNev;
            if (still || ships >= ships_) continue;
            losses.push_back({tick, w.fleet, w.name, w.in_battle, told});
        }
    }

    std::vector<FleetLoss> losses;

private:
    struct Watched {
        int fleet;
        std::string name;
        bool in_battle;
    };
    std::vector<Watched> fleets_;
    std::vector<std::string> log_;
    int ships_ = 0;
};

class FleetLossMessages : public ::testing::Test {
protected:
    void TearDown() override
    {
        space_battles_resolved = 0;
        ai_disabled = 0;
        release_all_battles();
        leave_empty_game();
    }

    // Runs up to `ticks` ticks with the logger; stops after the first tick that lost a fleet
    // off the battle screen when `until_off_screen` is set.
    FleetLogger run(int ticks, CommandScript* script, bool until_off_screen)
    {
        FleetLogger logger;
        for (int t = 0; t < ticks; ++t) {
            logger.before_tick();
            run_simulation_tick(script);
            logger.after_tick(simulation_tick);
            if (until_off_screen && !logger.losses.empty() && !logger.losses.back().on_battle_screen) break;
        }
        return logger;
    }
};

} // namespace

// A skirmish of four empires on 30 planets with start planets and technology 2, at speed 1, the
// player idle: sooner or later a computer empire at war sends a fleet far stronger than the
// player's only one, the battle is resolved at once, and only the message line tells of it.
// Which game shows that first moves with every change of the game's draws (about one seed in
// six does within 150000 ticks), so the seeds are tried in turn until one does; every run up to
// there is watched whole, and every fleet lost in it must have been told.
TEST_F(FleetLossMessages, ALongSkirmishLosesNoFleetUntold)
{
    InSampleFolder sample;
    std::vector<FleetLoss> all;
    bool off_screen = false;
    for (int seed = 1; seed <= 40 && !off_screen; ++seed) {
        start_simulation({.seed = seed, .players = 4, .planets = 30, .start_mode = 2, .tech_level = 2});
        FleetLogger logger = run(150000, nullptr, true);
        for (FleetLoss& l : logger.losses) {
            EXPECT_TRUE(l.on_battle_screen || !l.told.empty())
                << "seed " << seed << ": a fleet was lost and nothing said\n"
                << describe(logger.losses);
            off_screen |= !l.on_battle_screen;
            all.push_back(l);
        }
        release_all_battles();
    }
    ASSERT_TRUE(off_screen) << "no fleet of the player's was lost off the battle screen in seeds 1 to 40\n"
                            << describe(all);
}

namespace {

// Alike ships of attack 10, in plain sight: the attacker keeps its target.
int visible_fleet(int owner, int ships, float x, float y)
{
    const int f = armed_fleet(owner, ships, x, y, 10);
    Flottak[f].display_flags |= fMindigLathato;
    return f;
}

struct AtOnceCase {
    const char* why;
    int ours, theirs; // ships of the two fleets
    bool we_attack;   // our attack order (the star map's command) or theirs
    bool all_at_once; // the option that resolves every space battle at once
    bool ours_lost;   // our fleet is gone after the battle
    const char* line; // what the message log gains
};

const AtOnceCase AT_ONCE_CASES[] = {
    {"a computer fleet thirty times ours attacks it", 1, 30, false, false, true,
     "A far stronger enemy has crushed us in space"},
    {"our fleet attacks one thirty times weaker", 30, 1, true, false, false,
     "We have crushed a far weaker enemy in space"},
    {"every battle at once: a stronger computer fleet attacks ours", 3, 8, false, true, true,
     "We have lost a space battle"},
    {"every battle at once: ours attacks a weaker fleet", 8, 3, true, true, false, "We have won a space battle"},
};

} // namespace

// The battle is fought inside one tick; the player learns of it by the message log's line (and
// the report on the status line), whichever side ordered the attack.
TEST_F(FleetLossMessages, ABattleResolvedAtOnceIsToldInTheMessageLog)
{
    InSampleFolder sample;
    for (const AtOnceCase& c : AT_ONCE_CASES) {
        SCOPED_TRACE(c.why);
        start_simulation({.seed = 9, .players = 3, .planets = 30});
        ai_disabled = 1; // the computer keeps the order given below
        space_battles_resolved = c.all_at_once;
        if (Talalmanyok[17].unit_cost == 0) Talalmanyok[17].unit_cost = 100;
        const int ours = visible_fleet(EN, c.ours, 500, 500);
        int other = 0; // a computer empire of the game
        for (int f = 1; f <= FleetCount && !other; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj != EN && Flottak[f].fTulaj <= MAX_PLAYER_EMPIRES)
                other = Flottak[f].fTulaj;
        ASSERT_GT(other, 0);
        const int theirs = visible_fleet(other, c.theirs, 530, 500);
        CommandScript script;
        if (c.we_attack) {
            ScriptedCommand order;
            order.tick = 1;
            order.type = 21; // the star map's move order: attack a fleet
            order.empire = EN;
            for (int32_t v : {ours, MOVE_ATTACK, TARGET_FLEET}) {
                std::vector<uint8_t> field(4);
                std::memcpy(field.data(), &v, 4);
                order.fields.push_back(field);
            }
            for (float v : {static_cast<float>(theirs), 0.0f}) {
                std::vector<uint8_t> field(4);
                std::memcpy(field.data(), &v, 4);
                order.fields.push_back(field);
            }
            script.commands.push_back(order);
        } else {
            order_fleet_move(theirs, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(ours), 0);
        }
        std::vector<std::string> before = log_lines();
        FleetLogger logger = run(2000, &script, false);
        EXPECT_FALSE(any_space_battle_active()) << "the battle went to the battle screen";
        EXPECT_EQ(fleet_in_use(ours) && Flottak[ours].fTulaj == EN, !c.ours_lost) << describe(logger.losses);
        const std::vector<std::string> told = new_lines(before, log_lines());
        bool found = false;
        for (const std::string& t : told) found |= t == c.line;
        EXPECT_TRUE(found) << "the message log did not say \"" << c.line << "\"\n" << describe(logger.losses);
        for (const FleetLoss& l : logger.losses) EXPECT_FALSE(l.told.empty()) << describe(logger.losses);
        release_all_battles();
    }
}

// Every numbered message that the game posts has its line in the sample's message table: a
// number without one posts nothing, and the event passes unsaid.
TEST_F(FleetLossMessages, EveryNumberedMessageOfTheGameHasASampleLine)
{
    InSampleFolder sample;
    struct Posted {
        int number;
        const char* what;
    };
    const Posted posted[] = {
        {2, "research finished"},
        {3, "an empire defeated"},
        {4, "a fleet's target out of sight"},
        {5, "a colony abandoned"},
        {6, "a war declared"},
        {7, "an invention learnt from captured buildings"},
        {8, "a revolt"},
        {9, "unrest"},
        {10, "a diplomatic message"},
        {11, "a planet lost"},
        {12, "a planet taken"},
        {13, "a satellite shot down"},
        {14, "an enemy fleet attacking"},
        {15, "a far weaker enemy crushed at once"},
        {16, "crushed at once by a far stronger enemy"},
        {17, "a space battle won at once"},
        {18, "a space battle lost at once"},
        {19, "a planet joined in a revolt"},
        {20, "last year's taxes"},
        {21, "last year's other income"},
        {22, "our troops overran a planet"},
        {23, "our planet overrun"},
        {24, "landing troops wiped out"},
        {25, "our landing troops wiped out"},
        {26, "a contact made"},
        {100, "a spy mission failed"},
        {101, "an agent reports"},
        {102, "an applicant"},
        {103, "an enemy spy caught"},
        {104, "an enemy spy killed"},
        {106, "an agent caught"},
        {113, "an agent turned"},
        {130, "a wounded agent ready"},
        {135, "money stolen"},
        {136, "a building destroyed"},
        {137, "a ship sabotaged"},
        {139, "a revolt stirred up"},
        {140, "an agent killed"},
        {141, "a family member taken hostage"},
        {142, "unrest stirred up"},
    };
    for (const Posted& p : posted) {
        clear_message_line();
        post_numbered_message2(p.number, "Brisca 1", "Brisca 2", 0, 0);
        EXPECT_EQ(message_log_count, 1) << p.number << " (" << p.what << ") has no line in text/uzenet.txt";
    }
    clear_message_line();
}
