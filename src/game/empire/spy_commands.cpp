// Spy commands 71 to 76: a human player's changes to its own spy service. Every field is
// checked against the sender's own table before anything changes.
#include "empire/spy.h"

#include "empire/diplomac.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "base/routines.h"

#include <cstring>

namespace {

// One of the sender's own agents (slots 1 to its count); logs and refuses anything else.
bool own_agent(int e, int slot, int type)
{
    // The empire is tested first because it indexes the count. The count is the highest slot ever
    // taken, so a slot that has since become free still passes; handlers that care test sStatusz
    // themselves.
    if (e >= 1 && e <= MAX_PLAYER_EMPIRES && slot >= 1 && slot <= spy_slot_count[e]) return true;
    game_log("Command %d from %d dropped: no agent %d of its own", type, e, slot);
    return false;
}

// Returns void so that a handler can log and leave in a single return statement.
void refuse(int type, int e, const char* why) { game_log("Command %d from %d dropped: %s", type, e, why); }

// Checks bounds only; whether the target really suits the mission is left to
// check_spy_mission_target. A mission without a target must send 0, and an unknown kind is
// refused.
bool target_in_range(int kind, int value)
{
    switch (kind) {
    case 0: return value == 0;
    case SPY_TARGET_PLANET: return value >= 0 && value <= HanyBolygo;
    case SPY_TARGET_BUILDING:
    case SPY_TARGET_SHIP:
    case SPY_TARGET_INVENTION: return value >= 0 && value <= 192;
    case SPY_TARGET_LEVEL: return value >= 1 && value <= 5;
    default: return false;
    }
}

} // namespace

// Both hooks stay null until a screen installs them, so each call tests the pointer first.
void (*spy_fate_result_hook)(int result_code) = nullptr;
void (*spy_mission_started_hook)() = nullptr;

// Only fates 2 and 3 can be resisted. With loyalty 4 the roll runs from 1 to 7, and 6 or 7
// resists; with loyalty 2 or less it cannot exceed 5. An agent with sKinekKettosKem set never
// accepts, whatever the roll. The second roll then picks 5 or 6 evenly.
int spy_fate_after_resistance(int decision, const KemTipus& k)
{
    if (decision != 2 && decision != 3) return decision;
    bool resists = RANDOM_RANGE_LOGGED(SPY_STREAM, 1, k.sTudas[4] + 3) > 5;
    if (!resists && k.sKinekKettosKem == 0) return decision;
    return RANDOM_RANGE_LOGGED(SPY_STREAM, 1, 2) == 1 ? 5 : 6;
}

// Takes the fate after the resistance roll: a turn that ended as 5 gives code 10. Anything outside
// 1 to 6 gives 0.
int spy_fate_result_code(int decision)
{
    static constexpr int codes[7] = {0, 13, 8, 9, 14, 10, 11};
    return decision >= 1 && decision <= 6 ? codes[decision] : 0;
}

void spy_dismiss_command()
{
    int e = 0;
    int32_t slot = 0;
    if (!Multi_Get(CMD_SPY_DISMISS, &e, {get_field(slot)})) return;
    game_log("Command arrived: Kem meghal   %d", e);
    if (!own_agent(e, slot, CMD_SPY_DISMISS)) return;
    // The status alone frees the slot; the other fields keep their old values.
    spy_table[e][slot].sStatusz = SPY_FREE;
}

void spy_recall_command()
{
    int e = 0;
    int32_t slot = 0;
    if (!Multi_Get(CMD_SPY_RECALL, &e, {get_field(slot)})) return;
    game_log("Command arrived: Recall spy   %d", e);
    if (!own_agent(e, slot, CMD_SPY_RECALL)) return;
    KemTipus& k = spy_table[e][slot];
    // An agent that is not on a mission is left alone, so a recall cannot bring back a missing
    // one. The mission's cost is not refunded.
    if (k.sStatusz != SPY_ON_MISSION) return;
    k.sKuldetes = 0;
    k.sStatusz = SPY_READY;
}

void spy_mission_command()
{
    int e = 0;
    int32_t slot = 0, mission = 0, target = 0, cel = 0, cel2 = 0, days = 0;
    if (!Multi_Get(
            CMD_SPY_MISSION, &e,
            {get_field(slot), get_field(mission), get_field(target), get_field(cel), get_field(cel2), get_field(days)}))
        return;
    game_log("Command arrived: Uj kuldetes   %d", e);
    // Carried out or not, the local screen's mission is no longer on its way.
    if (e == EN && spy_mission_started_hook) spy_mission_started_hook();
    const int type = CMD_SPY_MISSION;
    if (!own_agent(e, slot, type)) return;
    // The range test must come first, since the mission number indexes the table.
    if (mission < 1 || mission > SPY_MISSIONS || !spy_missions[mission].mEnabled)
        return refuse(type, e, "mission not offered");
    const SpyMissionType& m = spy_missions[mission];
    KemTipus& k = spy_table[e][slot];
    // An applicant already has a status above 0, so the status alone would not keep him off
    // missions.
    if (k.sUjonnanJelentkezett != 0) return refuse(type, e, "agent not hired");
    if (m.mLevel > k.sRang) return refuse(type, e, "agent's level too low");
    if (target < 0 || target > MAX_PLAYER_EMPIRES) return refuse(type, e, "no such target empire");
    if (m.mDetectable && (target < 1 || !BirodalomIsmeri[e][target])) return refuse(type, e, "target empire not met");
    // Must precede the cost and length lookups, because training uses cel as its level.
    if (!target_in_range(m.mTargetKind, cel) || !target_in_range(m.mTarget2Kind, cel2))
        return refuse(type, e, "target out of range");
    // Not ready, or short of money: nothing changes and nothing is paid.
    if (k.sStatusz != SPY_READY) return;
    int cost = spy_mission_cost(e, mission, cel);
    if (available_money(e, 0) < cost) return;
    if (!check_spy_mission_target(e, slot, mission, target, cel, cel2)) return refuse(type, e, "no valid target");
    // The length is the table's, not the sender's.
    int length = mission == SPY_MISSION_TRAINING ? spy_training_days[cel] : m.mDays;
    // Payment waits until the last check has passed; nothing below can refuse the mission.
    CHANGE_MONEY_LOGGED(e, 0, -cost);
    k.sStatusz = SPY_ON_MISSION;
    k.sKuldetes = static_cast<int16_t>(mission);
    k.sCelFaj = static_cast<uint8_t>(target);
    k.sCel = static_cast<int16_t>(cel);
    k.sCel2 = static_cast<int16_t>(cel2);
    k.sIdo = k.sIdoHatra = length * SPY_TIME_PER_DAY;
    // The capture check falls between a third of the mission and 30 units before its end: 6 days
    // are 300 units, so it is drawn from 100 to 270.
    k.sIdoElkapasEllenorzes =
        RANDOM_RANGE_LOGGED(SPY_STREAM, length * SPY_TIME_PER_DAY / 3, length * SPY_TIME_PER_DAY - 30);
    ++spy_missions_started[e];
    (void)days;
}

void spy_fate_command()
{
    int e = 0;
    int32_t decision = 0, owner = 0, slot = 0;
    if (!Multi_Get(CMD_SPY_FATE, &e, {get_field(decision), get_field(owner), get_field(slot)})) return;
    game_log("Command arrived: Kem sorsarol valasztas   %d", owner);
    // The sender decides 1 to 4; whether the agent resists is rolled here, alike on every machine.
    if (decision < 1 || decision > 4) return refuse(CMD_SPY_FATE, e, "no such decision");
    if (owner < 1 || owner > MAX_PLAYER_EMPIRES || slot < 1 || slot > spy_slot_count[owner])
        return refuse(CMD_SPY_FATE, e, "no such agent");
    const KemTipus& k = spy_table[owner][slot];
    // The agent belongs to another empire, so own_agent does not apply; the sender must be the
    // empire he was sent against.
    if (k.sStatusz != SPY_MISSING || k.sCelFaj != e) return refuse(CMD_SPY_FATE, e, "not an agent it holds");
    // Rolled only after every check, so a refused command draws nothing from the spy stream.
    decision = spy_fate_after_resistance(decision, k);
    decide_spy_fate(e, decision, owner, slot);
    if (e == EN && spy_fate_result_hook) spy_fate_result_hook(spy_fate_result_code(decision));
}

void spy_applicant_command()
{
    int e = 0;
    int32_t choice = 0, slot = 0;
    if (!Multi_Get(CMD_SPY_APPLICANT, &e, {get_field(choice), get_field(slot)})) return;
    game_log("Command arrived: Kem felvetele / elutasitasa   %d", choice);
    if (!own_agent(e, slot, CMD_SPY_APPLICANT)) return;
    KemTipus& k = spy_table[e][slot];
    if (k.sStatusz <= 0 || k.sUjonnanJelentkezett == 0) return refuse(CMD_SPY_APPLICANT, e, "not an applicant");
    switch (choice) {
    case 1: {
        int cost = spy_hire_cost(e, slot);
        // A free applicant is hired even when the treasury is short; one who cannot be paid for is
        // lost.
        if (cost == 0 || available_money(e, 0) >= cost) {
            CHANGE_MONEY_LOGGED(e, 0, -cost);
            k.sUjonnanJelentkezett = 0;
        } else {
            k.sStatusz = SPY_FREE;
        }
        break;
    }
    case 2: k.sStatusz = SPY_FREE; break;
    case 3:
        // Nine times in ten the applicant replaces whoever is in reserve slot 0. The copy must
        // precede the freeing below, so that it keeps his status and applicant mark.
        if (RANDOM_RANGE_LOGGED(SPY_STREAM, 1, 10) > 1) spy_table[e][0] = k;
        k.sStatusz = SPY_FREE;
        break;
    default: return refuse(CMD_SPY_APPLICANT, e, "no such choice");
    }
    if (e == EN) drop_applicant_report(slot);
}

void spy_point_command()
{
    int e = 0;
    int32_t slot = 0, skill = 0;
    if (!Multi_Get(CMD_SPY_POINT, &e, {get_field(slot), get_field(skill)})) return;
    game_log("Command arrived: Kem tulajdonsag pontok elosztasa   %d", e);
    if (!own_agent(e, slot, CMD_SPY_POINT)) return;
    if (skill < 1 || skill > 4) return refuse(CMD_SPY_POINT, e, "no such skill");
    KemTipus& k = spy_table[e][slot];
    // The limit of 255 keeps the byte from wrapping to 0, and testing it first means no point is
    // spent in vain.
    if (k.sStatusz < 1 || k.sSzetoszthato < 1 || k.sTudas[skill] >= 255) return;
    ++k.sTudas[skill];
    --k.sSzetoszthato;
}

void handle_spy_command()
{
    dispatch_commands(71, 79);
    // The handlers change status and applicant marks directly, so the hired counts are rebuilt
    // once afterwards.
    recount_hired_spies();
}
