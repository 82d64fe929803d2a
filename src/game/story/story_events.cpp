// Story events: the entry points that other subsystems call, their data, and the predicates
// that story blocks test.
#include "story/story.h"

#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "spacebattle/spacewar.h"
#include "story/story_world.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// One record shared by the event functions and the predicates. An entry point fills in the fields
// of its event, raises the flag and then runs the dispatcher or leaves that to a later dispatch
// call; story blocks read the record back through the predicates. It holds one event of each kind,
// so a second one overwrites the data of the first.
StoryEventData StoryEventFlags = {};
BattleFleetEntry SpaceWarParticipants[30] = {};
int32_t SpaceWarParticipantCount = 0;
uint8_t SpaceWarLocalTookPart = 0;
int32_t StoryBattleAlly[19] = {};
int32_t story_battle_truce_empire = 0;
// Set to 1 when on_space_war_starting has turned the meeting of two fleets into an arrival;
// cleared at the start of each call.
uint8_t SpaceWarTurnedArrival = 0;
uint8_t StoryPlanetBattle = 0;

namespace {

// Taken from the array itself, so changing its size also moves the limit used in
// on_space_war_ended.
constexpr int MAX_PARTICIPANTS = static_cast<int>(std::size(SpaceWarParticipants));
constexpr int MAXHANYBIRODALOM2 = 18;
constexpr int MAX_STORY_WAR_FLEETS = 4; // a story adds fleets to a battle of at most this many
// The two fleets of the battle starting (the second may be a planet's number).
int32_t war_fleets[2] = {};

StoryEventData& ev = StoryEventFlags;

void raise(StoryEvent e) { ev.flags[e] = 1; }

// Fleet number, story identifier and owner of a fleet in use; zeros otherwise.
void fleet_words(int fleet, int32_t& number, int32_t& id, int32_t& owner)
{
    // The number is kept as given even for a fleet that is not in use; only the identifier and
    // owner fall back to 0.
    number = fleet;
    id = owner = 0;
    if (fleet_in_use(fleet)) {
        id = Flottak[fleet].fAzonosito;
        owner = Flottak[fleet].fTulaj;
    }
}

// The story identifier of a fleet in use; 0 otherwise.
int32_t story_id_of(int fleet) { return fleet_in_use(fleet) ? Flottak[fleet].fAzonosito : 0; }

// The first fleet in use with the story identifier; 0 none.
int story_fleet(int32_t id)
{
    for (int f = 1; f <= FleetCount; ++f)
        if (story_id_of(f) == id) return f;
    return 0;
}

// A story flag read without marking a missing one as an error: most games never set it.
bool story_flag_quiet(int32_t id)
{
    int i = find_story_flag(id);
    return i > 0 && StoryFlagTable.entries[i].value != 0;
}

// An invalid planet gives 0, so callers may pass a number without checking it first.
int planet_owner(int planet) { return planet >= 1 && planet <= HanyBolygo ? Bolygok[planet].pTulaj : 0; }

// A planet story identifier argument: 0 any, else its planet by the quiet search.
bool planet_matches(int32_t planet_id, int32_t planet)
{
    return planet_id == 0 || st_bSearch(planet_id, 1) == planet;
}

} // namespace

void reset_story_events()
{
    game_log("Story generate   %d", 0);
    // Only the flags are cleared. The data fields keep their old contents, which is why the
    // predicates test the flag before they read them.
    std::memset(ev.flags, 0, sizeof ev.flags);
    // A new game's first day comes as in a fresh program, whatever the last game's time was.
    LastDayTime = 0;
    StoryReservedWord = 0;
    StoryReservedWord30 = 30;
}

// Records the arrival but does not run the stories; dispatch_fleet_arrival does that later. A kind
// outside TARGET_POINT..TARGET_FLEET is ignored and leaves the earlier data as it was.
void on_fleet_arrived(int fleet, int kind, int target)
{
    if (kind < TARGET_POINT || kind > TARGET_FLEET) return;
    int32_t owner = 0;
    fleet_words(fleet, ev.ArrivedFleet, ev.ArrivedFleetId, owner);
    ev.ArrivedTargetKind = kind;
    ev.ArrivedTarget = target;
    // The target is a fleet number only for TARGET_FLEET. For other kinds it must not be used as a
    // fleet index, and the identifier is 0.
    ev.ArrivedTargetFleetId = kind == TARGET_FLEET && fleet_in_use(target) ? Flottak[target].fAzonosito : 0;
    raise(EV_FLEET_ARRIVED);
}

void dispatch_fleet_arrival()
{
    if (ev.flags[EV_FLEET_ARRIVED]) run_story_dispatcher(true);
}

void add_fleet_to_space_war(int fleet)
{
    // The count is also the index of the next entry, so a negative one is refused along with a
    // full list. With a limit of 4 the entries written here are 0 to 3.
    if (NextBattleParticipantCount < 0 || NextBattleParticipantCount >= MAX_STORY_WAR_FLEETS) {
        story_log("Cannot add fleet to space war: %d", fleet);
        return;
    }
    story_log("Adding fleet to space war: %d", fleet);
    NextBattleParticipants[NextBattleParticipantCount++] = {static_cast<int16_t>(fleet), 1, {}};
}

// Prepares a battle and tells the stories, with three outcomes: the pirates catching the trader
// becomes an arrival, the player's fleet meeting the pirates in story 108 may bring in the trader,
// and any other battle raises EV_SPACE_WAR_STARTING and runs the stories at once.
void on_space_war_starting(int fleet, int other)
{
    // What the last battle left behind is cleared before anything else, because the branches below
    // and the stories set these words for the coming battle.
    SpaceWarTurnedArrival = 0;
    std::fill(std::begin(StoryBattleAlly), std::end(StoryBattleAlly), 0);
    story_battle_truce_empire = 0;
    StoryAdat.BattleHitBonus = StoryAdat.BattleDamageBonus = 0;
    StoryAdat.NoWarDeclaration = StoryAdat.EnemyNoRetreat = StoryAdat.PlayerNoRetreat = 0;
    war_fleets[0] = fleet;
    war_fleets[1] = other;

    // Story 108: while the pirates (1082) still chase the trader (1081), their meeting is an
    // arrival, not a battle; once the chase is over the trader fights on the player's side.
    constexpr int32_t TRADER = 1081, PIRATES = 1082;
    bool chasing = story_flag_quiet(TRADER);
    if (chasing && story_id_of(fleet) == PIRATES && story_id_of(other) == TRADER) {
        // Both fleets are ordered to stand, since no battle is to follow from this meeting.
        order_fleet_move(fleet, MOVE_STAND, TARGET_POINT, 0, 0);
        order_fleet_move(other, MOVE_STAND, TARGET_POINT, 0, 0);
        // The same fields that on_fleet_arrived fills, with the identifiers already known from the
        // test above. The stories are not run here; the raised flag waits for
        // dispatch_fleet_arrival.
        ev.ArrivedFleet = fleet;
        ev.ArrivedFleetId = PIRATES;
        ev.ArrivedTargetKind = TARGET_FLEET;
        ev.ArrivedTarget = other;
        ev.ArrivedTargetFleetId = TRADER;
        raise(EV_FLEET_ARRIVED);
        SpaceWarTurnedArrival = 1;
        return;
    }
    // The call makes story 108 the current one if it is active, even when the tests after it fail.
    // The order of the fleets matters: the player's must be the first and the pirates' the second.
    if (is_story_active(108, true) && !chasing && fleet_in_use(fleet) && Flottak[fleet].fTulaj == EN &&
        story_id_of(other) == PIRATES) {
        // If the trader's fleet no longer exists, the battle goes on without it: no truce is set
        // and the retreat words stay 0.
        if (int trader = story_fleet(TRADER)) {
            add_fleet_to_space_war(trader);
            // The trader's empire joins on the player's side: the two keep a truce in it.
            story_battle_truce_empire = EN;
            StoryAdat.EnemyNoRetreat = StoryAdat.PlayerNoRetreat = 1;
        }
        // Leaves without raising EV_SPACE_WAR_STARTING, so story blocks waiting for that event do
        // not see this battle.
        return;
    }
    raise(EV_SPACE_WAR_STARTING);
    run_story_dispatcher(true);
}

// Copies the participants into SpaceWarParticipants for the predicates. With raise_now at 0 the
// event is only flagged, and dispatch_space_war_event runs the stories later.
void on_space_war_ended(const BattleFleetEntry* fleets, int count, int raise_now)
{
    // A null list or a negative count is treated as a battle without participants; the event is
    // still raised.
    if (count < 0 || !fleets) count = 0;
    if (count > MAX_PARTICIPANTS) count = MAX_PARTICIPANTS;
    story_log("Vege a Zurharcnak: %d flotta volt benne, a %d. nyert", count, last_space_battle_winner);
    SpaceWarLocalTookPart = 0;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const BattleFleetEntry& f = fleets[i];
        // A participant of no empire of ours cannot be told to the stories.
        if (f.birodalom < 0 || f.birodalom > MAXHANYBIRODALOM2) {
            story_error("Space war participant skipped: fleet %d of empire %d", f.fleet, f.birodalom);
            continue;
        }
        // One byte longer than the 24 copied and zeroed beforehand, so the text ends properly even
        // when the name fills its whole field.
        char name[25] = {};
        std::memcpy(name, f.name, 24);
        story_log(" Itt az egyik: %d (%d) a %d-bol, es %s-nek hivjak, a statusa: %d", f.fleet, f.story_id, f.birodalom,
                  name, f.status);
        // Written at kept rather than i, so skipped participants leave no holes. If the second of
        // three is skipped, the third lands at index 1 and the count becomes 2.
        SpaceWarParticipants[kept++] = f;
        if (f.birodalom == EN) SpaceWarLocalTookPart = 1;
    }
    SpaceWarParticipantCount = kept;
    raise(EV_SPACE_WAR_ENDED);
    StoryAdat.NoWarDeclaration = 0;
    if (raise_now) run_story_dispatcher(true);
}

void dispatch_space_war_event()
{
    if (!ev.flags[EV_SPACE_WAR_ENDED]) return;
    // Cleared here as well, just before the stories run, since it may have been set after the
    // battle ended.
    StoryAdat.NoWarDeclaration = 0;
    run_story_dispatcher(true);
}

// Sets StoryPlanetBattle to 1 when the planet belongs to one of three stories and that story is
// active. The planet is looked up only for an active story. For story 824 the value 8244 must also
// be 0, which is what a value never set reads as.
void check_story_ground_battle_planet(int, int planet)
{
    auto is = [planet](int32_t story, int32_t id) {
        return is_story_active(story, false) && st_bSearch(id, 1) == planet;
    };
    StoryPlanetBattle = (is(808, 8080) || is(814, 8140) || (is(824, 8241) && st_vGet(8244) == 0)) ? 1 : 0;
}

void on_ground_battle_started(int fleet, int planet)
{
    // While the hold is set, the start is not recorded at all and the data of the previous ground
    // battle stays.
    if (StoryAdat.GroundBattleHold != 0) return;
    fleet_words(fleet, ev.GroundFleet, ev.GroundFleetId, ev.GroundFleetOwner);
    // The owner at the start is kept because dispatch_ground_battle_result needs it when the
    // colony no longer exists afterwards.
    StoryAdat.GroundBattleOwner = planet_owner(planet);
    StoryAdat.StoryBattlePlanet = 0;
    ev.GroundPlanet = planet;
    StoryPlanetBattle = 0;
    raise(EV_GROUND_BATTLE_STARTED);
    story_log("Ground battle started: fleet %d (%d) at %d", ev.GroundFleetId, ev.GroundFleetOwner, planet);
    run_story_dispatcher(true);
}

// Records the result without running the stories; dispatch_ground_battle_result does that once the
// state of the planet can be compared with what is stored here. GroundWin and GroundLost are kept
// as exact opposites.
void on_ground_battle_finished(int fleet, int planet, bool win)
{
    fleet_words(fleet, ev.GroundFleet, ev.GroundFleetId, ev.GroundFleetOwner);
    ev.GroundPlanet = planet;
    // The owner at this moment is the measure for the later check, so it must be read before the
    // planet changes hands.
    ev.GroundPlanetOwner = planet_owner(planet);
    raise(EV_GROUND_BATTLE_FINISHED);
    ev.GroundWin = win ? 1 : 0;
    ev.GroundLost = win ? 0 : 1;
    StoryAdat.NoWarDeclaration = 0;
    story_log("Ground battle finished: fleet %d (%d) at %d (%d) win:%d", ev.GroundFleetId, ev.GroundFleetOwner,
              planet, ev.GroundPlanetOwner, ev.GroundWin);
}

// Decides whether the recorded result is told to the stories. A colony that is gone counts as won
// from its owner at the start of the battle. A lost battle is told as it stands, and a won one
// only if the planet has changed hands.
void dispatch_ground_battle_result()
{
    if (!ev.flags[EV_GROUND_BATTLE_FINISHED]) return;
    int p = ev.GroundPlanet;
    // The range is tested first, so Buildings is not read with a bad index.
    bool colony_gone = p < 1 || p > PLANET_TABLE_SIZE || Buildings[p] == nullptr;
    if (colony_gone) {
        ev.GroundWin = 1;
        ev.GroundLost = 0;
        ev.GroundPlanetOwner = StoryAdat.GroundBattleOwner;
    } else if (ev.GroundWin && planet_owner(p) == ev.GroundPlanetOwner) {
        ev.flags[EV_GROUND_BATTLE_FINISHED] = 0;
        return;
    }
    run_story_dispatcher(true);
}

void on_message_selected(int id, int answer)
{
    ev.MessageId = id;
    ev.MessageAnswer = answer;
    raise(EV_MESSAGE_SELECTED);
    story_log("Message selected: %d / %d", id, answer);
    run_story_dispatcher(true);
}

// An expired message has no answer, so only the id is set; MessageAnswer still holds what an
// earlier message event put there.
void on_message_expired(int id)
{
    ev.MessageId = id;
    raise(EV_MESSAGE_EXPIRED);
    story_log("Message elevules: %d", id);
    run_story_dispatcher(true);
}

void on_message_event(int id, int value)
{
    ev.MessageId = id;
    ev.MessageAnswer = value;
    raise(EV_MESSAGE_EVENT);
    run_story_dispatcher(true);
}

// Raises the event only for the first viewing of a message, with ViewedMessageList as the memory.
void on_message_viewed(int id)
{
    if (story_list_contains(ViewedMessageList, id)) {
        story_log("Megnezes failed (double): %d", id);
        return;
    }
    story_log("Megnezes: %d", id);
    ev.MessageId = id;
    raise(EV_MESSAGE_VIEWED);
    // Entered in the list before the stories run, so another viewing of the same message reported
    // during that run is already taken as a double.
    story_list_append(ViewedMessageList, id, 0);
    run_story_dispatcher(true);
}

// The stories run at once here, while on_fleet_arrived leaves them to a separate call. The first
// argument is not used.
void Story_ArrivedToRadarRangeFleet(int, int fleet)
{
    ev.RadarEventFleet = fleet;
    raise(EV_FLEET_IN_RADAR);
    game_log("Story: fleet %d came into radar range", fleet);
    run_story_dispatcher(true);
}

void Story_ArrivedToRadarRangeBolygo(int, int planet)
{
    ev.RadarEventPlanet = planet;
    raise(EV_PLANET_IN_RADAR);
    game_log("Story: planet %d came into radar range", planet);
    run_story_dispatcher(true);
}

int raise_story_special_event(int type, int d1, int d2, int d3, int d4, int d5, int d6, int d7)
{
    if (!multiplayer_game)
        story_log("Story special: type %d data: 1.%d 2.%d 3.%d 4.%d 5.%d 6.%d 7.%d", type, d1, d2, d3, d4, d5, d6, d7);
    ev.SpecialType = type;
    // The leading 0 shifts the numbers so that d1 lies at SpecialData[1] and d7 at SpecialData[7],
    // the indexes special_event_matches reads.
    const int32_t data[8] = {0, d1, d2, d3, d4, d5, d6, d7};
    std::copy(std::begin(data), std::end(data), ev.SpecialData);
    raise(EV_SPECIAL);
    run_story_dispatcher(true);
    return 0;
}

void StoryDiplomaciaValasz(int special_id, int empire)
{
    ev.DiplomacySpecialId = special_id;
    ev.DiplomacyEmpire = empire;
    // The answer is reset before the stories run, so 0 is what remains when none of them replies,
    // rather than the reply to an earlier question.
    ev.DiplomacyAnswer = 0;
    raise(EV_DIPLOMACY_ANSWER);
    run_story_dispatcher(true);
    story_log("StoryDiplomaciaValasz(azon:%d, bir:%d): %d", special_id, empire, ev.DiplomacyAnswer);
}

// Tells the stories of a spy event that has already happened, as kind 3; kinds 1 and 2 are the
// questions put by ask_story_spy. Nothing is raised in a multiplayer game.
void on_spy_event()
{
    if (multiplayer_game) return;
    const KemBeszolasTipus& r = last_spy_event;
    ev.SpyEventKind = 3;
    raise(EV_SPY);
    story_log("Kemkedes esemeny:");
    story_log("  MiTortent: %d", r.MiTortent);
    story_log("  Kem: %d", r.Kem);
    story_log("  MitSzolBe: %d", r.MitSzolBe);
    story_log("  Sikeres: %d", r.Sikeres);
    story_log("  Statusz: %d", r.Statusz);
    story_log("  Kuldetes: %d", r.Kuldetes);
    story_log("  CelBirodalom: %d", r.CelBirodalom);
    story_log("  Cel: %d", r.Cel);
    story_log("  Cel2: %d", r.Cel2);
    story_log("  BeszolasParam1: %d", r.BeszolasParam1);
    story_log("  BeszolasParam2: %d", r.BeszolasParam2);
    story_log("  BeszolasParam3: %d", r.BeszolasParam3);
    story_log("  BeszolasParam4: %d", r.BeszolasParam4);
    story_log("  BeszolasParam5: %d", r.BeszolasParam5);
    run_story_dispatcher(true);
}

// Missions 14 to 25 map in order onto the twelve identifiers: 14 gives 100, 17 gives 1741, 25
// gives 8521. Any other mission gives 0, which ask_story_spy takes as no story mission.
int story_spy_mission_id(int mission)
{
    static const int32_t ids[] = {100, 8021, 1271, 1741, 1751, 8611, 8501, 8531, 8241, 8242, 8243, 8521};
    return mission >= 14 && mission <= 25 ? ids[mission - 14] : 0;
}

namespace {

// Asks the stories about a spy on a story mission; a mission outside 14..25 is answered 0.
uint8_t ask_story_spy(int kind, int owner, int spy, int mission, int target_empire, int target, int target2)
{
    if (story_spy_mission_id(mission) == 0) {
        story_error("Spy mission %d is no story mission: answered 0", mission);
        return 0;
    }
    ev.SpyMissionId = story_spy_mission_id(mission);
    // The chance formulas read the asked agent's skills.
    StorySpyEmpire = owner;
    StorySpyIndex = spy;
    ev.SpyOwner = owner;
    ev.Spy = spy;
    ev.SpyTargetEmpire = target_empire;
    ev.SpyTarget = target;
    ev.SpyTarget2 = target2;
    ev.SpyEventKind = kind;
    raise(EV_SPY);
    // Preset to -1 so that a story's answer of 0 can be told from no answer in the log line below;
    // it must be set before the dispatcher runs.
    ev.SpyAnswer = -1;
    run_story_dispatcher(true);
    if (kind == 1)
        story_log("Valasz: %d", ev.SpyAnswer);
    else
        story_log("Valasz: (azon:%d) %d", ev.SpyMissionId, ev.SpyAnswer);
    // No answer becomes 0. Otherwise only the low byte goes back, so 75 stays 75 while 300 would
    // come out as 44.
    return static_cast<uint8_t>(ev.SpyAnswer < 0 ? 0 : ev.SpyAnswer & 0xff);
}

} // namespace

// Puts the question as kind 1, whether the agent is caught. A result of 0 also comes back when no
// story answers.
uint8_t ask_story_spy_caught(int owner, int spy, int mission, int target_empire, int target, int target2)
{
    story_log("Kem elkapasanak vizsgalata: ki: %d, kem: %d, kuld: %d, CelBirodalom: %d, cel: %d, cel2: %d", owner, spy,
              mission, target_empire, target, target2);
    return ask_story_spy(1, owner, spy, mission, target_empire, target, target2);
}

// The same question path as ask_story_spy_caught, but as kind 2, which asks whether the mission
// succeeds.
uint8_t ask_story_spy_success(int owner, int spy, int mission, int target_empire, int target, int target2)
{
    story_log("Kem sikeressegenek vizsgalata: ki: %d, kem:%d, kuld: %d, CelBirodalom: %d, cel: %d, cel2: %d", owner,
              spy, mission, target_empire, target, target2);
    return ask_story_spy(2, owner, spy, mission, target_empire, target, target2);
}

// Finds what a story message refers to. Message numbers are turned into planet story identifiers
// by the two tables, and these into planets by a search. Both arrays are cleared first, so a
// message in neither table leaves them all 0.
void story_message_planet(int message, int planets[5], int values[5])
{
    for (int i = 0; i < 5; ++i) planets[i] = values[i] = 0;
    if (message == 1241) {
        // This message is about a fleet, so it returns a fleet number among the values and no
        // planet.
        values[0] = story_fleet(1242);
        return;
    }
    // Messages whose own number is also the story identifier of their planet.
    static const int32_t same[] = {61,   201,  1011, 1281, 1291, 1321, 1331, 1341, 1351, 1352, 1361,
                                   1371, 1381, 1441, 1471, 1479, 1501, 1511, 1521, 1531, 1561, 1591,
                                   1611, 1641, 1651, 1661, 1741, 2310, 2360, 3130, 8070};
    // Identifiers not given in a row are 0 and are skipped later, so a message may name one to
    // three planets.
    struct Mapped {
        int32_t message, ids[3];
    };
    // Message 1392 leads to planet identifier 1391, and 2330 to three planets, 2330 to 2332, which
    // land in planets[0] to planets[2] in that order.
    static const Mapped mapped[] = {
        {1019, {1012}},       {1392, {1391}},       {1393, {1391}},       {1397, {1391}},
        {1398, {1391}},       {1399, {1391}},       {1451, {1451}},       {1452, {1451}},
        {1541, {1541}},       {1544, {1541}},       {1551, {1551}},       {1552, {1551}},
        {1672, {1671}},       {1755, {1751}},       {3120, {3121}},       {3121, {3121}},
        {3140, {3140}},       {3141, {3140}},       {3160, {3161}},       {3161, {3161}},
        {1311, {1311, 1312}}, {2330, {2330, 2331, 2332}}, {8601, {8600, 8601, 8602}},
    };
    int32_t ids[3] = {};
    if (std::find(std::begin(same), std::end(same), message) != std::end(same)) ids[0] = message;
    for (const Mapped& m : mapped)
        if (m.message == message) std::copy(std::begin(m.ids), std::end(m.ids), ids);
    // A planet that is gone leaves its entry empty: no story block is there to catch a failed search.
    for (int i = 0; i < 3; ++i)
        if (ids[i]) planets[i] = st_bSearch(ids[i], 1);
}

std::string get_story_design_text(int owner, int design, int flag)
{
    int tag = 0;
    // The tag stays 0, which selects the general texts at the end, unless the design is the
    // player's own and its number is within the table.
    if (owner == EN && design >= 1 && design <= DesignCount[owner] && Tervek[owner]) tag = Tervek[owner][design].tStoryId;
    // Dividing by 10 drops the last digit, so the tags 1800 to 1809 share this pair of texts. The
    // flag chooses within the pair; the 235 group below has a single text.
    if (tag / 10 == 180) return get_string_by_id(5, flag ? 1802 : 1803);
    if (tag / 10 == 235) return get_string_by_id(5, 2352);
    return get_string_by_id(5, flag ? 1762 : 1763);
}

// ---- predicates -------------------------------------------------------------------------------

bool fleet_arrived_at_planet_matches(int32_t fleet_id, int32_t planet_id)
{
    // The flag comes first because the arrival data outlives the event. An identifier of 0 accepts
    // any fleet or any planet.
    return ev.flags[EV_FLEET_ARRIVED] && ev.ArrivedTargetKind == TARGET_PLANET &&
           (fleet_id == 0 || fleet_id == ev.ArrivedFleetId) && planet_matches(planet_id, ev.ArrivedTarget);
}

bool fleet_arrived_at_fleet_matches(int32_t fleet_id, int32_t target_fleet_id)
{
    return ev.flags[EV_FLEET_ARRIVED] && ev.ArrivedTargetKind == TARGET_FLEET &&
           (fleet_id == 0 || fleet_id == ev.ArrivedFleetId) &&
           (target_fleet_id == 0 || target_fleet_id == ev.ArrivedTargetFleetId);
}

bool space_war_start_has_story_fleet(int32_t id)
{
    if (!ev.flags[EV_SPACE_WAR_STARTING]) return false;
    // With 0 any battle that is starting matches, even if neither side has a story fleet.
    if (id == 0) return true;
    for (int32_t f : war_fleets)
        if (fleet_in_use(f) && Flottak[f].fAzonosito == id) return true;
    return false;
}

// Goes by fleet number, whereas space_war_start_has_story_fleet goes by the story identifier.
bool space_war_start_has_fleet(int fleet)
{
    return ev.flags[EV_SPACE_WAR_STARTING] && (fleet == 0 || war_fleets[0] == fleet || war_fleets[1] == fleet);
}

bool space_war_start_has_empire(int empire)
{
    if (!ev.flags[EV_SPACE_WAR_STARTING]) return false;
    for (int32_t f : war_fleets)
        if (fleet_in_use(f) && Flottak[f].fTulaj == empire) return true;
    return false;
}

// Slots count from 1 and 0 means not found. An identifier of 0 gives slot 1 even when there were
// no participants, so callers must check the slot against the count before using it.
int space_war_slot_of_story_fleet(int32_t id)
{
    if (id == 0) return 1;
    for (int i = 0; i < SpaceWarParticipantCount; ++i)
        if (SpaceWarParticipants[i].story_id == id) return i + 1;
    return 0;
}

int space_war_slot_of_fleet(int fleet)
{
    // Only the first three participants are searched here and in space_war_slot_of_empire, while
    // the search by story identifier covers them all.
    for (int i = 0; i < 3 && i < SpaceWarParticipantCount; ++i)
        if (SpaceWarParticipants[i].fleet == fleet) return i + 1;
    return 0;
}

int space_war_slot_of_empire(int empire)
{
    for (int i = 0; i < 3 && i < SpaceWarParticipantCount; ++i)
        if (SpaceWarParticipants[i].birodalom == empire) return i + 1;
    return 0;
}

// The winner is an empire, so a story fleet has won when its empire is the winning one. For a
// fleet that was not in the battle both this and space_war_lost_by_story_fleet are false; one is
// not the negation of the other.
bool space_war_won_by_story_fleet(int32_t id)
{
    int slot = space_war_slot_of_story_fleet(id);
    return slot >= 1 && slot <= SpaceWarParticipantCount &&
           SpaceWarParticipants[slot - 1].birodalom == last_space_battle_winner;
}

bool space_war_lost_by_story_fleet(int32_t id)
{
    int slot = space_war_slot_of_story_fleet(id);
    return slot >= 1 && slot <= SpaceWarParticipantCount &&
           SpaceWarParticipants[slot - 1].birodalom != last_space_battle_winner;
}

// A fleet without a story identifier is stored with 0, so it can match only when fleet_id is 0 as
// well.
bool ground_battle_started_matches(int32_t fleet_id, int32_t planet_id)
{
    return ev.flags[EV_GROUND_BATTLE_STARTED] && (fleet_id == 0 || fleet_id == ev.GroundFleetId) &&
           planet_matches(planet_id, ev.GroundPlanet);
}

bool ground_battle_finished_matches(int32_t fleet_id, int32_t planet_id)
{
    return ev.flags[EV_GROUND_BATTLE_FINISHED] && (fleet_id == 0 || fleet_id == ev.GroundFleetId) &&
           planet_matches(planet_id, ev.GroundPlanet);
}

// The type must match exactly, while a 0 in d1 to d3 accepts any value in that place. It therefore
// cannot be used to demand that a number is 0, and the data from d4 on is not compared.
bool special_event_matches(int type, int d1, int d2, int d3)
{
    return ev.flags[EV_SPECIAL] && ev.SpecialType == type && (d1 == 0 || d1 == ev.SpecialData[1]) &&
           (d2 == 0 || d2 == ev.SpecialData[2]) && (d3 == 0 || d3 == ev.SpecialData[3]);
}

bool novabomb_story_switch() { return StoryAdat.Story402Word != 0; }

// The reverse of a search by story identifier. If a planet has several identifiers, the earliest
// entry is returned; 0 means it has none.
int planet_story_identifier(int planet)
{
    for (int i = 1; i <= PlanetStoryIdTable.count; ++i)
        if (PlanetStoryIdTable.entries[i].planet == planet) return PlanetStoryIdTable.entries[i].id;
    return 0;
}

bool story_shows_colony_text() { return StoryAdat.RebellionBanner != 0; }
