// The story dispatcher: the block frame, the script tables, the per-pass housekeeping, the
// drains of signals, starts and granted technologies, and the story commands.
#include "story/story.h"
#include "story/story_random.h"
#include "story/story_script.h"
#include "story/story_world.h"

#include "gamestate/commands.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "base/routines.h"

#include <algorithm>
#include <iterator>

// Runs the story blocks in passes and turns queued happenings into further passes. A block runs
// only while its story is in ActiveStoryTable, and is told whether this is the story's first pass.
// Each pass ends by clearing the event flags and the first-pass marks, so both are seen by one
// pass only. The top call then takes signals, story starts and granted technologies from their
// queues, one nested pass for each. The commands at the end bring story starts and special events
// in from the network.
int32_t DispatchGuard = 0;
int32_t StorylineTrigger = 0;
// Empty tables leave the built-in blocks in use. A filled random, storyline or element table
// replaces them, whereas the master table runs in addition to run_master_stories.
StoryBlockTable story_scripts[STORY_SCRIPT_COUNT];

void run_story_block(const StoryBlock& block)
{
    // Stories are spread over buckets by the low byte of their number: story 8040 is 0x1F68 and
    // lies in bucket 0x68. Every access to the table must use the same mask.
    const StoryKeyList& bucket = ActiveStoryTable[block.story & 0xff];
    int i = 0;
    while (i < bucket.count() && bucket.keys[static_cast<size_t>(i)] != block.story) ++i;
    // A block whose story is not active does nothing.
    if (i == bucket.count()) return;
    current_story_number = block.story;
    // Copied out before the body runs; neither the index nor the entry is used afterwards, so the
    // body may change the list.
    bool just_started = bucket.values[static_cast<size_t>(i)] != 0;
    ++StoryBlockDepth;
    try {
        if (just_started) story_log("Story %d started", block.story);
        block.body(just_started);
    } catch (CStoryWinException) {
        // A win leaves the body by exception from whatever depth it was in. It is caught here, so
        // the blocks after this one still run in the same pass.
        end_story(0, true);
    }
    --StoryBlockDepth;
}

void run_story_blocks(const StoryBlockTable& blocks)
{
    // A block may install or remove blocks of no table; the table itself stays as it is.
    for (size_t i = 0; i < blocks.size(); ++i) run_story_block(blocks[i]);
}

void run_random_stories()
{
    // A test's own table stands in for the file's.
    if (!story_scripts[SCRIPT_RANDOM].empty()) return run_story_blocks(story_scripts[SCRIPT_RANDOM]);
    int count = 0;
    const StoryBlock* blocks = random_story_blocks(&count);
    for (int i = 0; i < count; ++i) run_story_block(blocks[i]);
}
namespace {
// A test's own table stands in for the file's.
void run_script_file(StoryScript script, const StoryBlock* (*file_blocks)(int*))
{
    if (!story_scripts[script].empty()) return run_story_blocks(story_scripts[script]);
    int count = 0;
    const StoryBlock* blocks = file_blocks(&count);
    for (int i = 0; i < count; ++i) run_story_block(blocks[i]);
}
} // namespace
void run_storyline_stories() { run_script_file(SCRIPT_STORYLINE, storyline_story_blocks); }
void run_element_stories() { run_script_file(SCRIPT_ELEMENT, element_story_blocks); }

namespace {

// The outbreak is over once no planet and no fleet carries the virus.
void end_virus_outbreak()
{
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pVirusIdo > 0) return;
    // The fleets are searched only when no planet is infected; a single carrier of either kind
    // keeps the outbreak going.
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && (Flottak[f].special_flags & fSpecVirus)) return;
    StoryAdat.VanVirus = 0;
    // The alert is taken off every planet that shows it, since the outbreak ends for all at once.
    for (int p = 1; p <= HanyBolygo; ++p)
        if (planet_has_info(p, VIRUS_ALERT_INFO)) BolygoInfoRemove(p, VIRUS_ALERT_INFO, true);
}

} // namespace

// With top false only the blocks run and the queues are left alone. The nested calls below use
// that, so the draining never nests deeper than one level.
void run_story_dispatcher(bool top)
{
    if (DispatchGuard != 0) return;
    // A fleet made at the end of the last pass was never filled: it gets its one ship now.
    if (PendingAutoAddShip != 0) {
        story_error("There's gas in the check with last addship");
        run_pending_auto_add_ship();
    }
    // In a multiplayer game only the game mode and master stories run.
    if (!multiplayer_game) {
        run_opening_stories();
        run_random_stories();
        run_random_stories_b();
        run_tolvane_stories();
        run_scenario_stories();
        run_storyline_stories();
        run_element_stories();
    }
    run_game_mode_stories();
    run_story_blocks(story_scripts[SCRIPT_MASTER]);
    run_master_stories();
    // The search over all planets and fleets is made only in a pass that carries the new day flag,
    // and before the flags are cleared.
    if (StoryAdat.VanVirus != 0 && StoryEventFlags.flags[EV_NEW_DAY]) end_virus_outbreak();
    run_pending_auto_add_ship();
    std::fill(std::begin(StoryEventFlags.flags), std::end(StoryEventFlags.flags), 0);
    // A value of 1 marks a story as just started; clearing it here makes every later pass report
    // false to its block.
    for (StoryKeyList& bucket : ActiveStoryTable)
        std::fill(bucket.values.begin(), bucket.values.end(), 0);
    if (top) {
        // Signals raised by these nested passes join the list and are taken by the same loop.
        // Those raised during the two loops below stay queued when this call returns.
        while (StorySignalList.count() > 0) {
            // Copied before the entry is removed, since the removal shifts the list.
            int32_t story = StorySignalList.keys[0], signal = StorySignalList.values[0];
            // Set anew for every signal, because the nested pass clears all flags at its end.
            StoryEventFlags.flags[EV_SIGNAL] = 1;
            StoryEventFlags.SignalStory = story;
            StoryEventFlags.SignalType = signal;
            story_list_remove_at(StorySignalList, 0);
            story_log("Story signal %d tipus %d", story, signal);
            run_story_dispatcher(false);
        }
        // Starts are added only after the pass has cleared its marks, so the 1 set here lasts
        // until the nested pass, where the block sees just_started as true.
        while (PendingStoryStartList.count() > 0) {
            int32_t story = PendingStoryStartList.keys[0];
            story_list_remove_at(PendingStoryStartList, 0);
            StoryKeyList& bucket = ActiveStoryTable[story & 0xff];
            // A second copy could never be ended: a story queued twice is added once.
            if (!story_list_contains(bucket, story)) story_list_append(bucket, story, 1);
            run_story_dispatcher(false);
        }
        while (GrantedTechnologyQueue.count() > 0) {
            int32_t empire = GrantedTechnologyQueue.keys[0], technology = GrantedTechnologyQueue.values[0];
            story_list_remove_at(GrantedTechnologyQueue, 0);
            StoryEventFlags.flags[EV_SPECIAL] = 1;
            StoryEventFlags.SpecialType = 13;
            // The end of a pass clears the flags but not this array, so values of an earlier
            // special event have to be wiped here.
            std::fill(std::begin(StoryEventFlags.SpecialData), std::end(StoryEventFlags.SpecialData), 0);
            StoryEventFlags.SpecialData[1] = empire;
            StoryEventFlags.SpecialData[2] = technology;
            run_story_dispatcher(false);
        }
    }
    StorylineTrigger = 0;
    DispatchGuard = 0;
}

// ---- commands 101 and 102 ------------------------------------------------------------------

void send_story_start(int32_t story) { Multi_Send(CMD_STORY_START, EN, {cmd_field(story)}); }
void send_story_special(int32_t value) { Multi_Send(CMD_STORY_SPECIAL, EN, {cmd_field(value)}); }

void story_start_command()
{
    int e = 0;
    int32_t story = 0;
    if (!Multi_Get(CMD_STORY_START, &e, {get_field(story)})) return;
    // The number comes from another machine's message, so zero and negative ones are logged and
    // dropped before start_story sees them.
    if (story <= 0) {
        game_log("Story command from empire %d names no story: %d", e, story);
        return;
    }
    start_story(story, false);
}

void story_special_command()
{
    int e = 0;
    int32_t value = 0;
    // Raised as special event 15 with the sending empire and the value, and only when the command
    // could be read.
    if (Multi_Get(CMD_STORY_SPECIAL, &e, {get_field(value)})) raise_story_special_event(15, e, value);
}

void handle_story_net_messages() { dispatch_commands(101, 109); }
