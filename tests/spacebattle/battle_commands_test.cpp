// Space battle commands 110 to 119 as raw records: honest ones act, forged or broken ones are
// logged and dropped, and a reserved type never stalls the handler.
#include "battle_fixture.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace battletest;
using lstest::encode;
using lstest::int_field;

namespace {

// Copies the four raw bytes of the value, so a NaN reaches the handler as a field just like an
// ordinary coordinate.
std::vector<uint8_t> float_field(float v)
{
    std::vector<uint8_t> f(4);
    std::memcpy(f.data(), &v, 4);
    return f;
}

// A battle in slot 0 between three ships of empire 1 and three of empire 2, plus a way to feed it
// raw command bytes. The tests name ships by entity index: mine is the first on side 1, theirs the
// first on side 2.
class BattleCommands : public BattleWorld {
public:
    void SetUp() override
    {
        BattleWorld::SetUp();
        own = fleet(1, 3);
        other = fleet(2, 3);
        // The second shape: the battle at empire 1's planet, whose guns fight on its side.
        if (with_guns) guns_on_planet(GUN_PLANET, 1, 2);
        // The helpers and cases all read space_battles[0], so the battle has to land in slot 0.
        ASSERT_EQ(start({own, other}, with_guns ? GUN_PLANET : 0, with_guns), 0);
        ASSERT_EQ(space_battles[0].guns.size(), with_guns ? 2u : 0u);
        SpaceBattle& b = space_battles[0];
        // Only a negative index is replaced, so the first entity of each side wins, and the values
        // found stay as they are when a test calls SetUp again.
        for (int i = 0; i < b.entity_count; ++i) {
            if (b.entities[i].side == 1 && mine < 0) mine = i;
            if (b.entities[i].side == 2 && theirs < 0) theirs = i;
        }
        SingleStartGame();
    }
    void TearDown() override
    {
        // Drops the tick records of this run before the world goes, so none of them is left for
        // the next battle.
        empty_tick_ring();
        BattleWorld::TearDown();
    }
    // Takes the bytes down the path of a received tick: they become the data of a tick record, the
    // record is marked ready and made current, then it is split into commands and the battle
    // handler works through them. The handler runs before this returns, so a caller can look at
    // the battle at once.
    void run(const std::vector<uint8_t>& data)
    {
        int tick = next_tick++;
        TickRecord* r = GetFullDataByIdo(tick);
        r->data = data;
        r->ready = 1;
        MG_ido = tick;
        decompose_tick_data(r);
        handle_battle_commands();
    }
    // Both first ships' lasers loaded.
    void loaded()
    {
        for (int i : {mine, theirs})
            for (EntityWeapon& w : space_battles[0].entities[static_cast<size_t>(i)].weapons) w.countdown = -1;
    }
    // The same, and the two face each other within laser range.
    void in_range()
    {
        SpaceBattle& b = space_battles[0];
        // Puts the enemy on the same point and then 20 away along y, whatever the formation files
        // gave the two ships.
        b.entities[static_cast<size_t>(theirs)].position = b.entities[static_cast<size_t>(mine)].position;
        b.entities[static_cast<size_t>(theirs)].position.y += 20;
        loaded();
    }
    static constexpr int GUN_PLANET = 3;
    // Read by SetUp, so it has to be set before SetUp runs.
    bool with_guns = false;
    int own = 0, other = 0, mine = -1, theirs = -1;
    // Grows with each run, so each set of commands gets a tick of its own.
    int next_tick = 20;
};

// Command 110: kind 1 switches a group, kind 2 fires it at value, the target.
std::vector<uint8_t> group(BattleCommands&, int kind, int e, int g, int value, int slot = 0)
{
    // The sender is always empire 1, so naming an entity of side 2 makes a forged command.
    // Switching group 0 off clears the low five bits of weapon_mask, and the cases that must be
    // dropped expect the mask still full, 0xFFFFFFFF.
    return encode(110, 1, {int_field(kind), int_field(e), int_field(g), int_field(value), int_field(slot)});
}

// Compares the shooter's kind as well as its index, because an index alone does not say that the
// shooter is an entity.
int shots_by(int e)
{
    int n = 0;
    for (const auto& row : space_battles[0].shots)
        for (const BattleShot& s : row) n += s.shooter_kind == SHOOTER_ENTITY && s.shooter == e;
    return n;
}

bool shots_of_mine(BattleCommands& t) { return shots_by(t.mine) > 0; }

// One command and the trace it would leave. The command is built in a freshly started battle and
// may arrange that battle first; acted looks for the effect after the handler ran, and expected
// tells whether it should be there.
struct Case {
    const char* why;
    std::function<std::vector<uint8_t>(BattleCommands&)> command;
    std::function<bool(BattleCommands&)> acted;
    bool expected;
    bool guns = false; // fought at a planet with guns
};

// Each honest command stands beside variants with one thing wrong, such as the sender, the slot,
// an index, a value or the field count. A dropped command must leave no effect, yet must be
// consumed.
TEST_F(BattleCommands, EachCommandActsOnlyForWhatItsSenderCommands)
{
    // Looks the entity up on each call. The battle is torn down and started again for each case,
    // so a stored reference would not outlive its case.
    auto entity = [](int i) -> BattleEntity& { return space_battles[0].entities[static_cast<size_t>(i)]; };
    auto moved = [&](BattleCommands& t) { return entity(t.mine).order == 1; };
    // The entity comes after the three coordinates and the battle slot is last. The honest move
    // leaves order 1 on the ship, which is what moved checks.
    auto move = [](int empire, int e, float x, float y, float z, int slot) {
        return encode(112, empire, {float_field(x), float_field(y), float_field(z), int_field(e), int_field(slot)});
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"honest move", [&](BattleCommands& t) { return move(1, t.mine, 0, 30, 30, 0); }, moved, true},
        {"move of another's ship", [&](BattleCommands& t) { return move(2, t.mine, 0, 30, 30, 0); }, moved, false},
        {"move in a free slot", [&](BattleCommands& t) { return move(1, t.mine, 0, 30, 30, 5); }, moved, false},
        {"move in slot 10", [&](BattleCommands& t) { return move(1, t.mine, 0, 30, 30, 10); }, moved, false},
        {"move of entity 500", [&](BattleCommands&) { return move(1, 500, 0, 30, 30, 0); }, moved, false},
        {"move to a NaN point", [&](BattleCommands& t) { return move(1, t.mine, nan, 30, 30, 0); }, moved, false},
        {"move outside the box", [&](BattleCommands& t) { return move(1, t.mine, 0, 300, 30, 0); }, moved, false},
        {"move with a short field",
         [&](BattleCommands& t) {
             // One coordinate is left out, so the record has four fields where a move has five.
             return encode(112, 1, {float_field(0), float_field(0), int_field(t.mine), int_field(0)});
         },
         moved, false},
        {"honest attack",
         [](BattleCommands& t) {
             // Attacker, target, battle slot. An accepted attack shows as order 3 on the attacker.
             return encode(113, 1, {int_field(t.mine), int_field(t.theirs), int_field(0)});
         },
         [&](BattleCommands& t) { return entity(t.mine).order == 3; }, true},
        {"attack with another's ship",
         [](BattleCommands& t) {
             return encode(113, 1, {int_field(t.theirs), int_field(t.mine), int_field(0)});
         },
         [&](BattleCommands& t) { return entity(t.theirs).order == 3; }, false},
        {"attack on entity -1",
         [](BattleCommands& t) {
             return encode(113, 1, {int_field(t.mine), int_field(-1), int_field(0)});
         },
         [&](BattleCommands& t) { return entity(t.mine).order == 3; }, false},
        {"fighter aggression of the own side",
         [](BattleCommands&) {
             // The value comes first, then the side, then the battle slot.
             return encode(119, 1, {int_field(80), int_field(1), int_field(0)});
         },
         [](BattleCommands&) { return space_battles[0].sides[1].fighter_aggression == 80; }, true},
        {"fighter aggression of another side",
         [](BattleCommands&) {
             return encode(119, 1, {int_field(80), int_field(2), int_field(0)});
         },
         [](BattleCommands&) { return space_battles[0].sides[2].fighter_aggression == 80; }, false},
        {"fighter aggression above 100",
         [](BattleCommands&) {
             // A new battle starts with 50 here, so any other value would show that 101 was stored
             // or clamped instead of dropped.
             return encode(119, 1, {int_field(101), int_field(1), int_field(0)});
         },
         [](BattleCommands&) { return space_battles[0].sides[1].fighter_aggression != 50; }, false},
        {"fighter aggression of side 19",
         [](BattleCommands&) {
             // The sender matches the side, so only the side number is wrong. No effect is looked
             // up; the case checks that the handler takes the command and goes on.
             return encode(119, 19, {int_field(10), int_field(19), int_field(0)});
         },
         [](BattleCommands&) { return false; }, false},
        {"destroy an own stack",
         [](BattleCommands& t) {
             // Here the battle slot is the first field and the entity the second, unlike the move
             // and attack commands.
             return encode(118, 1, {int_field(0), int_field(t.mine)});
         },
         [&](BattleCommands& t) { return !entity(t.mine).active; }, true},
        {"destroy another's stack",
         [](BattleCommands& t) {
             return encode(118, 1, {int_field(0), int_field(t.theirs)});
         },
         [&](BattleCommands& t) { return !entity(t.theirs).active; }, false},
        {"gun order without guns",
         [](BattleCommands& t) {
             // The battle has no guns, so there is no target to read, and the case only checks
             // that the command is taken.
             return encode(116, 1, {int_field(0), int_field(t.theirs), int_field(0)});
         },
         [](BattleCommands&) { return false; }, false},
        {"gun order of the planet's side",
         [](BattleCommands& t) {
             // Guns count from 0, so gun 1 is the second of the two at the planet.
             return encode(116, 1, {int_field(1), int_field(t.theirs), int_field(0)});
         },
         [](BattleCommands& t) { return space_battles[0].guns[1].target == t.theirs; }, true, true},
        {"gun order from the other side",
         [](BattleCommands& t) {
             return encode(116, 2, {int_field(1), int_field(t.mine), int_field(0)});
         },
         [](BattleCommands& t) { return space_battles[0].guns[1].target == t.mine; }, false, true},
        {"gun order for gun 2 of two",
         [](BattleCommands& t) {
             // Index 2 is one past the last of the two guns. The check goes through both, so an
             // order that slipped to another gun would show too.
             return encode(116, 1, {int_field(2), int_field(t.theirs), int_field(0)});
         },
         [](BattleCommands& t) {
             for (const BattleGun& g : space_battles[0].guns)
                 if (g.target == t.theirs) return true;
             return false;
         },
         false, true},
        {"retreat of an empire not in the battle", [](BattleCommands&) { return encode(114, 5, {int_field(0)}); },
         [](BattleCommands&) { return space_battles[0].retreat_flags[1] != 0; }, false},
        {"weapon group switched off on an own ship", [](BattleCommands& t) { return group(t, 1, t.mine, 0, 0); },
         [&](BattleCommands& t) { return (entity(t.mine).weapon_mask & 0x1Fu) == 0; }, true},
        {"weapon group switched off on another's ship",
         [](BattleCommands& t) { return group(t, 1, t.theirs, 0, 0); },
         [&](BattleCommands& t) { return (entity(t.theirs).weapon_mask & 0x1Fu) == 0; }, false},
        {"weapon group 9, the retreat button", [](BattleCommands& t) { return group(t, 1, t.mine, 9, 0); },
         [&](BattleCommands& t) { return entity(t.mine).weapon_mask != 0xFFFFFFFFu; }, false},
        {"weapon group -1", [](BattleCommands& t) { return group(t, 1, t.mine, -1, 0); },
         [&](BattleCommands& t) { return entity(t.mine).weapon_mask != 0xFFFFFFFFu; }, false},
        {"weapon group value 2", [](BattleCommands& t) { return group(t, 1, t.mine, 0, 2); },
         [&](BattleCommands& t) { return entity(t.mine).weapon_mask != 0xFFFFFFFFu; }, false},
        {"weapon group of kind 3", [](BattleCommands& t) { return group(t, 3, t.mine, 0, 0); },
         [&](BattleCommands& t) { return entity(t.mine).weapon_mask != 0xFFFFFFFFu; }, false},
        {"weapon group in a free slot", [](BattleCommands& t) { return group(t, 1, t.mine, 0, 0, 4); },
         [&](BattleCommands& t) { return entity(t.mine).weapon_mask != 0xFFFFFFFFu; }, false},
        {"weapon group fired at an enemy in range",
         [](BattleCommands& t) { return t.in_range(), group(t, 2, t.mine, 0, t.theirs); }, shots_of_mine, true},
        {"weapon group fired by another's ship",
         [](BattleCommands& t) { return t.in_range(), group(t, 2, t.theirs, 0, t.mine); },
         [](BattleCommands& t) { return shots_by(t.theirs) > 0; }, false},
        {"weapon group fired at the firing ship itself",
         [](BattleCommands& t) { return t.in_range(), group(t, 2, t.mine, 0, t.mine); }, shots_of_mine, false},
        {"weapon group fired at entity 500",
         [](BattleCommands& t) { return t.in_range(), group(t, 2, t.mine, 0, 500); }, shots_of_mine, false},
        {"weapon group fired at a destroyed ship",
         [&](BattleCommands& t) {
             // The ships are loaded and within range first, so the only thing left to stop the
             // shot is that the target is no longer active.
             t.in_range();
             entity(t.theirs).active = 0;
             return group(t, 2, t.mine, 0, t.theirs);
         },
         shots_of_mine, false},
        {"weapon group fired out of range",
         [](BattleCommands& t) { return t.loaded(), group(t, 2, t.mine, 0, t.theirs); },
         shots_of_mine, false},
        {"weapon group fired while switched off",
         [&](BattleCommands& t) {
             // Range and loading are in order here as well; only the cleared mask holds the fire.
             t.in_range();
             entity(t.mine).weapon_mask = 0;
             return group(t, 2, t.mine, 0, t.theirs);
         },
         shots_of_mine, false},
        {"other weapon group fired", [](BattleCommands& t) { return t.in_range(), group(t, 2, t.mine, 1, t.theirs); },
         shots_of_mine, false},
        {"start with a fleet not in use",
         [](BattleCommands&) {
             // The participant block is 30 bytes, with the fleet number as a 16-bit value at
             // offset 6. Fleet 99 was never created.
             std::vector<uint8_t> block(30, 0);
             int16_t f = 99;
             std::memcpy(&block[6], &f, 2);
             return encode(111, 1, {int_field(1), block});
         },
         [](BattleCommands&) { return space_battles[1].active != 0; }, false},
        {"start with six fleets",
         [](BattleCommands&) {
             // The block keeps its 30 bytes and only the count says six. These start cases look at
             // slot 1, since slot 0 already holds the running battle.
             return encode(111, 1, {int_field(6), std::vector<uint8_t>(30, 0)});
         },
         [](BattleCommands&) { return space_battles[1].active != 0; }, false},
    };
    for (const Case& c : cases) {
        // GoogleTest has already called SetUp once, so each round begins by closing the open
        // battle. The last round's battle is closed by GoogleTest's own TearDown.
        TearDown();
        with_guns = c.guns;
        SetUp();
        // A malformed command 110 first: it is dropped and the handler goes on.
        std::vector<uint8_t> data = encode(110, 1, {int_field(0)});
        // Built only after SetUp, because building it reads the entity indices and may move, load
        // or disable ships of the new battle.
        std::vector<uint8_t> cmd = c.command(*this);
        // Both commands travel in one tick record, so the second acts only if the handler gets
        // past the malformed first.
        data.insert(data.end(), cmd.begin(), cmd.end());
        run(data);
        EXPECT_EQ(c.acted(*this), c.expected) << c.why;
        // Looks for a waiting command of types 110 to 119; -1 means none is left, whether it was
        // carried out or dropped.
        EXPECT_EQ(peek_command_type(110, 119), -1) << c.why << ": every command was taken";
    }
}

// Command 117 carries no fields, so the sender alone decides whose stacks change. The ship's laser
// group grows by one and its list reaches 20 weapons, while the enemy's first ship keeps its
// single weapon.
TEST_F(BattleCommands, AddAllWeaponsMergesIntoEveryOwnStack)
{
    BattleEntity& e = space_battles[0].entities[static_cast<size_t>(mine)];
    int before = e.weapons[0].count;
    run(encode(117, 1, {}));
    EXPECT_EQ(e.weapons.size(), 20u);
    EXPECT_EQ(e.weapons[0].count, before + 1);
    EXPECT_EQ(space_battles[0].entities[static_cast<size_t>(theirs)].weapons.size(), 1u);
}

} // namespace
