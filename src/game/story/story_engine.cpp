// Story start and end with the undo records, signals, and the values, counters and flags.
#include "story/story.h"

#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "info/info.h"
#include "info/messages.h"
#include "base/routines.h"

#include <string>

namespace {

// The low eight bits choose the bucket, so the index falls in 0..255 even for a negative number.
// Story 1082 goes to bucket 58, and so does story 58, which is why the full number must still be
// compared inside the bucket.
StoryKeyList& bucket_of(int32_t story) { return ActiveStoryTable[story & 0xff]; }

// Position 0 is a valid hit, so callers must compare the result with 0 rather than test it for
// truth.
int bucket_index(const StoryKeyList& bucket, int32_t story)
{
    for (int i = 0; i < bucket.count(); ++i)
        if (bucket.keys[static_cast<size_t>(i)] == story) return i;
    return -1;
}

bool planet_in_game(int planet) { return planet >= 1 && planet <= HanyBolygo; }

// Undoes one record; false when its type or planet is not one it can undo.
bool undo_ozonviz(const OzonvizSlot& s)
{
    const int data = s.data;
    switch (s.type) {
    case 1:
        if (!planet_in_game(data)) return false;
        // This is a count, not a switch: undoing one record takes one off, and the mark of another
        // story on the same planet stays. It does not go below 0.
        if (Bolygok[data].pVillogas > 0) --Bolygok[data].pVillogas;
        story_log("Villogas leszedese: bolygo %d maradek villogas %d", data, Bolygok[data].pVillogas);
        return true;
    case 2: {
        // The planet sits in the high half and the info number, with its sign turned, in the low
        // half. Data 786439 is 12 * 65536 + 7, so it means planet 12, info -7.
        int planet = data >> 16, info = -(data & 0xffff);
        if (!planet_in_game(planet)) return false;
        story_log("Bolygo info remove: bolygo %d info %d", planet, info);
        BolygoInfoRemove(planet, info, true);
        return true;
    }
    case 3: Diplomacy_RemoveSpecial(data & 0xffff, data >> 16); return true;
    case 4:
        story_log("Remove game info %d", data);
        remove_game_info(data);
        return true;
    case 5: disable_story_spy_mission(data); return true;
    case 6: {
        int info = static_cast<int16_t>(data & 0xffff);
        // Here the low half is a signed number added to the shifted planet, so it must be
        // subtracted before the shift. For planet 12 and info -7 the data is 786425; shifting that
        // directly would give 11, while adding the 7 back first gives 12.
        int planet = (data - info) >> 16;
        if (!planet_in_game(planet)) return false;
        story_log("Bolygo info remove (2): bolygo %d info %d", planet, info);
        BolygoInfoRemove(planet, info, true);
        return true;
    }
    case 7: hide_empire_design(data >> 16, data & 0xffff); return true;
    case 8:
        if (!planet_in_game(data)) return false;
        Bolygok[data].pStoryMark[0] = Bolygok[data].pStoryMark[1] = 0;
        return true;
    case 9:
        // A planet out of range counts as undone here, so no skip line is logged for this type.
        if (planet_in_game(data)) Bolygok[data].pRadarRange = 0;
        return true;
    case 10: take_message_with_id(data, 0); return true;
    case 11:
        if (empire_in_range(EN) && Tervek[EN]) {
            // Doubles price and build time of the player's colonizing designs numbered 40 and up.
            for (int d = 40; d <= DesignCount[EN]; ++d) {
                TervTipus& t = Tervek[EN][d];
                if (!t.tKolonizalo) continue;
                t.tAr *= 2;
                t.tGyartasIdo *= 2;
                // Planets already building such a design hold their own time for it, so that time
                // is doubled too; otherwise the work under way would keep the old one.
                for (int p = 1; p <= HanyBolygo; ++p)
                    if (Bolygok[p].pTulaj == EN && Bolygok[p].gyartas.terv[0][0] == d) Bolygok[p].gyartas.ido[0] *= 2;
            }
        }
        return true;
    case 13:
        if (data < 1 || data > 8) return false;
        // The counterpart of raise_empire_story_count, held at 0 from below.
        if (StoryAdat.EmpireStoryCount[data - 1] > 0) --StoryAdat.EmpireStoryCount[data - 1];
        return true;
    case 14: StoryAdat.RadarFleet = story_scout_fleet = 0; return true;
    case 15: StoryAdat.LabPartnerEmpire = 0; return true;
    default: story_error("Unknown Ozonviz: %d", s.type); return false;
    }
}

} // namespace

// With make_current set, a story that is found also becomes the current one; when it is not found,
// the current story is left alone.
bool is_story_active(int32_t story, bool make_current)
{
    if (bucket_index(bucket_of(story), story) < 0) return false;
    if (make_current) current_story_number = story;
    return true;
}

// Tells whether the active entry still carries a value other than 0, such as the 1 that
// start_story stores for an immediate start. Story 0 means the current one, and a story that is
// not active gives false.
bool story_just_started(int32_t story)
{
    if (story == 0) story = current_story_number;
    const StoryKeyList& bucket = bucket_of(story);
    int i = bucket_index(bucket, story);
    return i >= 0 && bucket.values[static_cast<size_t>(i)] != 0;
}

StoryRunCountsRecord StoryRunCounts = {};

bool start_story(int32_t story, bool immediate)
{
    if (story == 0) return false;
    // A story that already runs is not started twice, but this call still makes it the current
    // story.
    if (is_story_active(story, true)) return false;
    story_log("Story start: %d", story);
    ++StoryRunCounts.started;
    // An immediate start enters the story in its active bucket with value 1. Otherwise it goes to
    // the pending list, and is_story_active does not see it until it has been moved to a bucket.
    if (immediate)
        story_list_append(bucket_of(story), story, 1);
    else
        story_list_append(PendingStoryStartList, story, 0);
    return true;
}

// Ends a story in a fixed order: its undo records are replayed, its entry leaves the bucket,
// signal 1 is sent under its number and, if finished, it is added to the finished list. A story
// that is not active is logged as a mismatch, and the rest still runs.
bool end_story(int32_t story, bool finished)
{
    // The 0 must be resolved first, because the bucket, the undo records and the signal all go by
    // the real number.
    if (story == 0) story = current_story_number;
    game_log("WIN   %d", story);
    ++StoryRunCounts.ended;
    StoryKeyList& bucket = bucket_of(story);
    if (bucket_index(bucket, story) >= 0) {
        current_story_number = story;
    } else {
        std::string active;
        for (const StoryKeyList& b : ActiveStoryTable)
            for (int32_t key : b.keys) active += std::to_string(key) + ", ";
        log_print(5, "Story name mismatch: active %s win(%d)", active.c_str(), story);
    }
    for (int i = 0; i < OzonvizCount; ++i) {
        OzonvizSlot& s = Ozonviz[i];
        if (s.story != story || s.type == 0) continue;
        game_log("WIN: Ozonviz tpye %d, data %d", s.type, s.data);
        // A record that cannot be undone (an unknown type, a planet that is gone) is dropped
        // with a log line instead of ending the program: the story still ends.
        if (!undo_ozonviz(s)) story_error("Undo record skipped: type %d, data %d", s.type, s.data);
        // Type 0 marks the slot as free, and add_ozonviz may fill it again. Holes in the middle
        // stay; only free slots at the end shorten the table, so types 4, 0, 0 bring the count
        // from 3 down to 1.
        s = {};
    }
    while (OzonvizCount > 0 && Ozonviz[OzonvizCount - 1].type == 0) --OzonvizCount;
    for (int i = 0; i < bucket.count(); ++i) {
        int32_t key = bucket.keys[static_cast<size_t>(i)];
        if (key == story || key == -story) {
            story_list_remove_at(bucket, i);
            // The list has just shrunk under the loop, so the search stops at the first match.
            break;
        }
    }
    story_list_append(StorySignalList, story, 1);
    // A story already in the finished list is not added again, so the time of its first finish is
    // kept.
    if (finished && !story_list_contains(FinishedStoryList, story)) story_list_append(FinishedStoryList, story, GameTime);
    return true;
}

void end_current_story() { end_story(0, true); }

// Files what has to be undone when the story ends. The first free slot is reused before the table
// grows, so the order of the slots need not be the order in which records were made. At the limit
// the record is dropped with a log line.
void add_ozonviz(int32_t type, int32_t data, int32_t story)
{
    if (OzonvizCount >= OZONVIZ_LIMIT) {
        log_print(5, "Too many ozonviz!");
        return;
    }
    int slot = 0;
    while (slot < OzonvizCount && Ozonviz[slot].type != 0) ++slot;
    if (slot == OzonvizCount) ++OzonvizCount;
    Ozonviz[slot] = {type, data, story};
    game_log("Ozonviz: type: %d, data: %d, story: %d", type, data, story);
}

void SendSingal(int32_t story, int32_t signal)
{
    game_log("SendSingal in story %d: %d", story, signal);
    story_list_append(StorySignalList, story, signal);
}

void remove_story_message(int32_t message)
{
    // Repeats until a call reports nothing removed, so further copies of the message go as well.
    while (remove_messages_with_id(message) > 0) {
    }
}

// Does not return: it throws with the current story's number, so code after a failed check is not
// run.
void story_check_failed(const char* file, int line, const char* expression)
{
    story_error("check failed in file %s at line %d (%s).", file, line, expression);
    throw CStoryWinException{current_story_number};
}

// ---- values, counters, flags ----------------------------------------------------------------

namespace {

// Entries are numbered from 1, which leaves 0 free to mean not found.
template <class Table>
int find_in(const Table& t, int32_t id)
{
    for (int i = 1; i <= t.count; ++i)
        if (t.entries[i].id == id) return i;
    return 0;
}

// Returns the entry of the id, or the number of a new one, or 0 when the table is full. A new
// entry is only counted, not filled in: the caller must write the id, or later searches will miss
// it.
template <class Table>
int find_or_add_in(Table& t, int32_t id, int capacity)
{
    if (int i = find_in(t, id)) return i;
    if (t.count >= capacity) return 0;
    return ++t.count;
}

// Each lookup passed through here sets or clears StoryErrorFlag, so the flag speaks only of the
// latest one.
int error_flag_for(int index)
{
    StoryErrorFlag = index == 0 ? 1 : 0;
    return index;
}

} // namespace

int find_story_counter(int32_t id) { return find_in(StoryCounterTable, id); }
int find_story_flag(int32_t id) { return find_in(StoryFlagTable, id); }
int find_story_value(int32_t id) { return find_in(StoryValueTable, id); }
int find_or_add_story_counter(int32_t id) { return find_or_add_in(StoryCounterTable, id, STORY_COUNTER_CAPACITY); }
int find_or_add_story_value(int32_t id) { return find_or_add_in(StoryValueTable, id, STORY_VALUE_CAPACITY); }
int find_or_add_story_flag(int32_t id)
{
    int i = find_or_add_in(StoryFlagTable, id, STORY_FLAG_CAPACITY);
    // The id is written here because set_story_flag and clear_story_flag store only the value;
    // counters and values write id and value together.
    if (i) StoryFlagTable.entries[i].id = id;
    return i;
}

int story_counter_days_left(int32_t id)
{
    int i = error_flag_for(find_story_counter(id));
    // A day is 50 units and a part of a day counts as a whole one: 100 units give 149 / 50 = 2,
    // and 101 give 150 / 50 = 3. A stopped counter holds -1 and gives 48 / 50 = 0.
    return i ? (StoryCounterTable.entries[i].value + 49) / 50 : 0;
}

int start_story_counter(int32_t id, int32_t days)
{
    // A counter that still runs is only reported; the code below overwrites it with the new
    // length.
    if (int left = story_counter_days_left(id); left > 0)
        story_error("Szamlalo mar megy: %d, %d napja, es %d-re allit", id, left, days);
    else
        story_log("Coutner started: %d to %d", id, days);
    int i = error_flag_for(find_or_add_story_counter(id));
    if (i) StoryCounterTable.entries[i] = {id, days * 50};
    return i;
}

int stop_story_counter(int32_t id)
{
    int i = error_flag_for(find_or_add_story_counter(id));
    // The -1 makes tick_story_counters pass over the entry, so stopping a counter by hand raises
    // no event. The entry stays in the table, and story_counter_exists still finds it.
    if (i) StoryCounterTable.entries[i] = {id, -1};
    return i;
}

bool is_story_counter_running(int32_t id)
{
    int i = error_flag_for(find_story_counter(id));
    return i && StoryCounterTable.entries[i].value > 0;
}

bool story_counter_exists(int32_t id) { return error_flag_for(find_story_counter(id)) != 0; }

int set_story_flag(int32_t id)
{
    int i = error_flag_for(find_or_add_story_flag(id));
    if (i) StoryFlagTable.entries[i].value = 1;
    return i;
}

int clear_story_flag(int32_t id)
{
    int i = error_flag_for(find_or_add_story_flag(id));
    if (i) StoryFlagTable.entries[i].value = 0;
    return i;
}

// A flag that was never made reads as 0, so is_story_flag_clear is true for it; only
// StoryErrorFlag tells the two cases apart.
uint8_t get_story_flag(int32_t id)
{
    int i = error_flag_for(find_story_flag(id));
    return i ? StoryFlagTable.entries[i].value : 0;
}

bool is_story_flag_set(int32_t id) { return get_story_flag(id) != 0; }
bool is_story_flag_clear(int32_t id) { return get_story_flag(id) == 0; }

int set_story_value(int32_t id, int32_t value)
{
    int i = error_flag_for(find_or_add_story_value(id));
    if (i) StoryValueTable.entries[i] = {id, value};
    return i;
}

int32_t st_vGet(int32_t id)
{
    int i = error_flag_for(find_story_value(id));
    return i ? StoryValueTable.entries[i].value : 0;
}

// A missing value reads as 0 and is then created, so the first call leaves 1. add_to_story_value
// differs: it creates nothing and returns 0.
void increment_story_value(int32_t id) { set_story_value(id, st_vGet(id) + 1); }

int add_to_story_value(int32_t id, int32_t n)
{
    int i = error_flag_for(find_story_value(id));
    if (i) StoryValueTable.entries[i].value += n;
    return i;
}

int decrement_story_value(int32_t id) { return add_to_story_value(id, -1); }
int subtract_from_story_value(int32_t id, int32_t n) { return add_to_story_value(id, -n); }

// The existence test comes first because st_vGet gives 0 for a missing value; without it,
// comparing a missing value with 0 would be true. The two tests below do the same.
bool story_value_equals(int32_t id, int32_t n) { return find_story_value(id) && st_vGet(id) == n; }
bool story_value_at_least(int32_t id, int32_t n) { return find_story_value(id) && st_vGet(id) >= n; }
bool story_value_at_most(int32_t id, int32_t n) { return find_story_value(id) && st_vGet(id) <= n; }

// ---- the per-tick step ------------------------------------------------------------------------

int32_t LastDayTime = 0;

// Takes the elapsed time off each running counter and runs the stories once for each one that
// reaches 0. StoppedCounter holds a single id, so the dispatcher must run before the next counter
// is handled.
void tick_story_counters()
{
    for (int i = 1; i <= StoryCounterTable.count; ++i) {
        StoryIdValue& c = StoryCounterTable.entries[i];
        if (c.value < 0) continue;
        c.value -= IdoSpeed;
        if (c.value > 0) continue;
        // Marked as stopped before the stories run, so a story that starts the same counter again
        // in answer keeps its new time.
        c.value = -1;
        StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
        StoryEventFlags.StoppedCounter = c.id;
        story_log("Counter stopped: %d", c.id);
        run_story_dispatcher(true);
    }
    tick_story_earthquake();
    // A new day needs more than 50 units since the last one: after 100, time 150 is not enough and
    // 151 is. A clock that has gone back behind LastDayTime also counts, or no day would come
    // until it caught up.
    if (GameTime < LastDayTime || GameTime > LastDayTime + 50) {
        LastDayTime = GameTime;
        StoryEventFlags.flags[EV_NEW_DAY] = 1;
        run_story_dispatcher(true);
    }
}
