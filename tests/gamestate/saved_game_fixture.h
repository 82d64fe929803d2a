// A game in which every variable the saved game holds is away from its default, and those
// variables as named byte images: a game before a save and the game after the load must
// give the same images, whatever the stream's bytes look like.
#pragma once
#include "colony/colony.h"
#include "colony/design.h"
#include "colony/research_screen.h"
#include "colony/colony_view.h"
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/growable.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "gamestate/notices.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "info/info.h"
#include "info/messages.h"
#include "info/starlog.h"
#include "net/lobby.h"
#include "net/multipl.h"
#include "shell/messageline.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace saved_game {

// Bytes that differ from table to table (salt) and from place to place, never 0.
inline void fill(void* p, size_t n, int salt)
{
    // Works on raw bytes, so the target must be plain data: a string or a vector inside it would
    // have its pointers overwritten.
    auto* b = static_cast<uint8_t*>(p);
    // The remainder is 0 to 250 and the added 1 makes it 1 to 251. With salt 1 the bytes start 14,
    // 21, 28. Salts that are 251 apart would give the same bytes.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(salt) * 13) % 251 + 1);
}

// For an array T is the whole array type, so all its elements are filled. A pointer passed here
// would itself be overwritten, not what it points to.
template <class T>
void fill(T& v, int salt)
{
    fill(&v, sizeof v, salt);
}

// Each table with the next salt.
template <class... T>
void fill_each(int salt, T&... tables)
{
    (fill(tables, salt++), ...);
}

// Numbers within lo..hi for tables whose loads check them; salts one apart differ in every
// element.
template <class T>
void fill_within(T* table, size_t n, int salt, int64_t lo, int64_t hi)
{
    // With lo 0, hi 14 and salt 3, element 2 becomes (14 + 3) % 15 = 2. The range needs at least
    // two values, or neighbouring salts would give the same number. The sum is made in 64 bits
    // before it is cast to the element type.
    for (size_t i = 0; i < n; ++i)
        table[i] = static_cast<T>(lo + (static_cast<int64_t>(i) * 7 + salt) % (hi - lo + 1));
}
// Takes the length from the array type. Tables of more than one dimension go through the pointer
// form above, with their first element and the total number of elements.
template <class T, size_t N>
void fill_within(T (&table)[N], int salt, int64_t lo, int64_t hi)
{
    fill_within(table, N, salt, lo, hi);
}

// The message queue and screen, the information screen's block and the battle counters.
inline void build_messages_and_info(int salt)
{
    // The parity of the salt, 1 for an odd one. Counts and flags here depend on it, so two games
    // to be compared need one odd and one even salt.
    const int k = salt % 2;
    // The fill leaves no zero byte, so the text fields in the records have no end until the loop
    // below writes one.
    fill(message_queue_records, salt + 300);
    for (MessageRecord& r : message_queue_records)
        for (auto& alias : r.aliases) alias[MESSAGE_ALIAS_SIZE - 1] = 0;
    // Overwritten with small numbers rather than bytes: this table has to stay in 0 to 14.
    fill_within(MessageType, salt, 0, 14);
    for (int i = 0; i < MESSAGE_QUEUE_SIZE; ++i) {
        MessageAnswerPath& p = message_answer_paths[i];
        fill(p.answers, salt + i);
        // The remainder runs from 0 to MESSAGE_PATH_SIZE inclusive, so both an empty path and a
        // full one are allowed values.
        p.count = (i + salt) % (MESSAGE_PATH_SIZE + 1);
    }
    message_count = 40 + k;
    message_build_index = 41 + k;
    fill_within(message_parameters, salt, -5, 500);
    message_parameter_count = 5 + k;
    selected_index = 3 + k;
    message_list_scroll = 7 + k;
    shown_message_id = 1001 + k;
    shown_message_index = 2 + k;
    remembered_list_row = 1 + k;
    remembered_list_scroll = 4 + k;
    loaded_message_id = 1002 + k;
    current_node = 3 + k;
    event_node = 5 + k;
    answer_pending = k;
    // Gives 1 for an even salt and -1 for an odd one, so a load that loses the sign shows up.
    list_choice = 1 - 2 * k;
    important_message_id = 1010 + k;
    important_message_index = 9 + k;
    // Opposite to answer_pending, so one of the two is set in either game and exchanging them
    // would be seen.
    replay_started = 1 - k;
    auto_select_unread = static_cast<uint8_t>(k);
    message_descriptor_count = 17 + k;
    message_reserved_byte = static_cast<uint8_t>(3 + k);
    message_reserved_int = 70 + k;
    chart_kind = 3 + k;
    chart_offset = k;
    money_knob_x = 300 + k;
    money_knob_y = 60 + k;
    info_details_offset = 2 + k;
    info_details_lines = 11 + k;
    // The three page bytes do not all have the same value: with an odd salt they are 1, 0, 0, with
    // an even one 0, 1, 1.
    info_statistics_page = static_cast<uint8_t>(k);
    info_star_log_page = static_cast<uint8_t>(1 - k);
    info_details_open = static_cast<uint8_t>(1 - k);
    star_log_count = 150 + k;
    star_log_entries = 20 + k;
    info_viewed_empire = 2 + k;
    info_selected_row = 6 + k;
    info_list_offset = 1 + k;
    info_row_count = 12 + k;
    star_log_view_offset = 8 + k;
    // The raw values are whole numbers from -1 to 998. The smoothed ones are sevenths, which a
    // float holds only rounded, so the load has to bring back the exact bits and not a nearly
    // equal number.
    for (int i = 0; i < STATISTIC_VALUES; ++i) {
        statistics_raw[i] = static_cast<float>((i * 7 + salt) % 1000) - 1;
        statistics_smoothed[i] = static_cast<float>((i * 3 + salt) % 977) / 7;
    }
    fill(star_log_lines, salt + 301);
    // Ends the text, as the fill above wrote no zero byte.
    for (StarLogLine& line : star_log_lines) line.text[sizeof line.text - 1] = 0;
    // Slot 0 is left alone, and capture() leaves it out as well.
    for (int e = 1; e <= MAX_EMPIRES; ++e) battles_won[e] = e * 3 + salt;
}

// Leaves the empty game a load starts from, for the tests after this one.
inline void leave_empty_loaded_game()
{
    // Comes before the table resets, so those have the last word on fleets, units, designs and
    // buildings.
    prepare_new_game(0, GAME_LOADED, 0, 0);
    reset_fleet_tables();
    reset_unit_tables();
    reset_design_tables();
    reset_building_tables();
    // Only the counts go to zero; the planet records keep their bytes.
    HanyBolygo = HanyBolygo2 = 0;
    GameInfoMut = 0;
    message_queue_count = message_log_count = 0;
    // build() leaves 5 or 6 here, so the value has to be put back by hand.
    EN = 1;
}

// Builds the game. Two salts give two games that differ in every saved variable, counts
// included, so loading one over the other shows every variable the stream lost.
inline void build(int salt)
{
    const int k = salt % 2; // the second game has one more of everything
    // Salts have to be small. The month 3 + salt stays in the calendar up to salt 9, the research
    // category 5 + salt stays within the twelve positions set below up to salt 7, and the ground
    // wars at the end are indexed by the salt.
    game_year = 3000 + salt;
    game_month = 3 + salt;
    game_day = 11 + salt;
    GameTime = 123456 + salt;
    // The fixed game's old file holds no galaxy tick count: zero in the first game.
    GameTickCount = k == 1 ? 0 : 31;
    last_day_seen = 77 + salt;
    Nehezseg = 2 + k;
    date_advance_count = 900 + salt;
    // The story's lists and tables, one more entry of each in the second game.
    clear_story_lists();
    // Emptied before the appends, so a second call of build() does not add to the entries of the
    // first.
    ViewedMessageList = {};
    for (int i = 0; i < 2 + k; ++i) {
        // The low eight bits of the key choose the list: 300 & 255 is 44, so the keys 300, 301 and
        // 302 go to lists 44, 45 and 46, one entry each.
        story_list_append(ActiveStoryTable[(300 + i) & 0xff], 300 + i, salt + i);
        story_list_append(FinishedStoryList, 40 + i, salt * 10 + i);
        // The value is 0 in both games, so here the salt goes into the key, or the shared entries
        // would be equal.
        story_list_append(PendingStoryStartList, 60 + i + salt, 0);
        story_list_append(ViewedMessageList, 1000 + i + salt, 0);
    }
    OzonvizCount = 3 + k;
    // Slots from OzonvizCount on are not written, and capture() does not compare them.
    for (int i = 0; i < OzonvizCount; ++i) Ozonviz[i] = {4, salt * 100 + i, 9 + i + salt};
    StoryAllFleetsVisible = salt;
    StoryReservedWord = 5 + salt;
    StoryReservedWord30 = 30 + salt;
    // Four counts set together, to 2 or 3. The entries in use start at 1, so the loop runs up to
    // and including the count.
    PlanetStoryIdTable.count = StoryCounterTable.count = StoryFlagTable.count = StoryValueTable.count = 2 + k;
    for (int i = 1; i <= 2 + k; ++i) {
        // The empty braces zero the last member of the entry. capture() compares whole entries of
        // eight bytes, so no byte of them may be left to chance.
        PlanetStoryIdTable.entries[i] = {500 + i + salt, static_cast<uint8_t>(i + salt), {}};
        StoryCounterTable.entries[i] = {600 + i, i * 50 + salt};
        StoryFlagTable.entries[i] = {700 + i, static_cast<uint8_t>(salt), {}};
        StoryValueTable.entries[i] = {800 + i, i + salt};
    }
    fill(StoryAdat, salt + 29);
    // Set after the fill, which would otherwise leave these members with large numbers made of
    // pattern bytes. The extra labs become 1, 2, 3 or 2, 3, 4.
    StoryAdat.LabPartnerEmpire = 3 + k;
    for (int j = 0; j < 3; ++j) StoryAdat.ExtraLabs[j] = j + 1 + k;
    ScoreStartTime = 4321 + salt;
    fill(ScoreScenario, salt);
    diplomacy_allowed = static_cast<uint8_t>(k);
    // Opposite to its two neighbours, so a load that mixes up the three permissions gives a
    // different image.
    trade_allowed = static_cast<uint8_t>(1 - k);
    espionage_allowed = static_cast<uint8_t>(k);
    CampaignNumber = 2 + k;
    EN = 5 + k;
    ProgramSebesseg = 3 + k;
    ProgramPlayers = 6 + k;
    ProgramPlayers2 = 7 + k;
    ProgramMachines = 2 + k;
    ProgramDifficulty = 3 + k;
    // The first game's game mode, galaxy shape and designer selection are what the fixed
    // game's old file holds: zeros.
    ProgramMode = k == 1 ? 0 : 2;
    ProgramGalaxyShape = k == 1 ? 0 : 3;
    ListPos = k == 1 ? 0 : 4;
    SelectedDesign = k == 1 ? 0 : 45;
    fill(PlayerNames, salt + 17);
    // The fill holds no zero, so each name needs its end written here.
    for (auto& name : PlayerNames) name[sizeof name - 1] = 0;
    for (int i = 0; i < 8; ++i) {
        // snprintf writes nothing after the end of the text, but capture() compares the whole
        // line, so the rest is cleared first.
        std::memset(StatusLines[i], 0, sizeof StatusLines[i]);
        std::snprintf(StatusLines[i], sizeof StatusLines[i], "Status line %d of game %d", i, salt);
        StatusLineColours[i] = i + salt;
    }
    fill(PlayerKi, salt + 1);
    fill(PlayerFaj, salt + 2);
    // Real numbers instead of pattern bytes: empire 2 with salt 1 gets 202.
    for (int e = 0; e < 19; ++e) BirodalomEro[e] = 100.5f * e + salt;
    fill(BirodalomHanyBolygo, salt + 3);
    fill(BirodalomEl, salt + 4);
    fill(BirodalomIsmeri, salt + 5);
    fill(RandomStreams, salt + 6);
    fill(Viszony, salt + 7);
    ViszonyNemValtozhat = k; // the fixed game's relations are frozen
    fill(KutatasSurgos, salt + 8);
    fill(ResearchAktFejlesztett, salt + 9);
    fill(LaborSzint, salt + 10);
    // The research screen's selection: values in range, or the load would put them right.
    ResearchTerulet = 5 + salt;
    ResearchMezo = 2 + salt;
    // Must agree with the two values above. Each category has 16 places, counted from 1: with salt
    // 1, category 6 and field 3 give 5 * 16 + 3 = 83.
    ResearchTalalmany = (ResearchTerulet - 1) * 16 + ResearchMezo;
    wheel_front_category = 1 + salt;
    category_list_position[0] = 0;
    // Positions lie in 1 to 16. With salt 3, category 12 gets 15 % 16 + 1 = 16; with salt 4 it
    // wraps round to 1.
    for (int c = 1; c <= 12; ++c) category_list_position[c] = (c + salt) % 16 + 1;

    for (int e = 0; e < 19; ++e) {
        EmpireMoney& m = empire_money[e];
        // The steps of the money values are halves, quarters, eighths and sixteenths, which a
        // double holds exactly at this size. Empire 2 with salt 1 has 2001.5.
        m.money_balance = 1000.25 * e + salt;
        // Runs up to and including MONEY_AREAS, so the account arrays have one element more than
        // that.
        for (int a = 0; a <= MONEY_AREAS; ++a) {
            m.money_accounts[a] = e * 10 + a + 0.5 * salt;
            // Negative throughout for a positive salt, so the signs of the sums are covered too.
            m.money_reserved[a] = -e - a - 0.25 * salt;
            m.money_sliders[a] = a * 0.125 + e + salt;
            m.money_shares[a] = a * 0.0625 - e + salt;
        }
    }

    GameInfoMut = 2 + k;
    // Assigned member by member, because an entry owns a string and raw bytes would destroy it.
    // The last member starts below zero.
    for (int i = 0; i < GameInfoMut; ++i)
        active_game_infos[i] = {10 + i + salt, "Info " + std::to_string(i * 10 + salt), -40 + i + salt};

    message_queue_count = 2 + k;
    message_log_count = 3 + k;
    // The whole queue gets a pattern, though capture() compares only slots 0 to the count. The
    // slots after it hold leftovers, as they may in a running game.
    fill(message_queue, salt + 11);
    fill(message_log, salt + 12);
    for (auto& e : message_queue) e.text[sizeof e.text - 1] = 0;
    for (auto& l : message_log) l.text[sizeof l.text - 1] = 0;

    // Inventions count from 1; record 0 is not written here.
    for (int i = 1; i <= INVENTIONS; ++i) {
        InventionRecord& r = Talalmanyok[i];
        // Each array of the record takes the next salt, so two of them loaded in each other's
        // place do not match.
        fill(r.rProjectAllapot, salt + i);
        fill(r.rKutatasAktIdo, salt + i + 1);
        fill(r.rNeededNullazva, salt + i + 2);
        fill(r.prerequisites, salt + i + 3);
        fill(r.lab_levels, salt + i + 4);
        r.money_cost = 1000 + i + salt;
        r.research_time = 2000 + i + salt;
        fill(r.rKemkedeshezIsmeri, salt + i + 5);
    }

    HanyBolygo = HanyBolygo2 = 6 + k;
    // Starts at 0, as capture() includes record 0. The record number goes into the salt, so a
    // shift by one planet is noticed.
    for (int p = 0; p <= HanyBolygo; ++p) {
        fill(Bolygok[p], salt + 20 + p);
        // Written after the fill, which would wipe it out. The bytes after the end of the name
        // keep their pattern and are compared as well.
        std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "Planet %d/%d", p, salt);
        // Surface kinds run from 1 to 8. With salt 1, planet 6 gets 8 and planet 7 gets 1.
        if (p > 0) Bolygok[p].pFelszin = static_cast<uint8_t>((p + salt) % 8 + 1);
    }

    // Fleets 1..n with routes: 1 -> 2 -> end, 4 -> 5 -> end, 3 free, 6 alone. The whole
    // wormhole table is saved, unused records too.
    reset_fleet_tables();
    fill(Wormholes, salt + 13);
    WormholeCount = 3 + k;
    fill(FleetsPerEmpire, salt + 14);
    fill(FreeColonyShips, salt + 15);
    fill(FreeTerraformers, salt + 16);
    FleetCount = 4 + k;
    for (int f = 0; f <= FleetCount; ++f) {
        fill(Flottak[f], salt + 30 + f);
        // The fill has put a meaningless waypoint number here. Zero means no route, and the fleets
        // that have one get their head further down.
        Flottak[f].fWaypointHead = 0;
    }
    // Makes 6 or 7 waypoints. The link table below has slots 0 to 7, so more waypoints need more
    // entries there.
    for (int w = 0; w < 6 + k; ++w) {
        // The call stands in a statement of its own so that Waypoints is read after a possible
        // move. Used directly as the index, it could leave the old pool address in use.
        int taken = alloc_waypoint(); // may move the pool
        Waypoints[taken].next = 0;    // in use, so the next call makes a new one
    }
    // Overwrites the next members too, so the links can only be set after this loop.
    for (int w = 0; w <= WaypointUsed; ++w) fill(Waypoints[w], salt + 40 + w);
    const int16_t links[] = {0, 2, 0, -1, 5, 0, 6, 0};
    for (int w = 1; w <= WaypointUsed; ++w) Waypoints[w].next = links[w];
    // Fleets 1, 2 and 3 get the heads 1, 4 and 6; the others keep 0.
    Flottak[1].fWaypointHead = 1;
    Flottak[2].fWaypointHead = 4;
    Flottak[3].fWaypointHead = 6;

    reset_unit_tables();
    // Ships go round the fleets: with four fleets and five ships they land in 1, 2, 3, 4 and 1
    // again.
    for (int s = 0; s < 5 + k; ++s) add_ship_entry(1 + s % FleetCount, 1 + s);
    for (int s = 0; s <= ShipCount; ++s) {
        // The fleet number is what ties the ship to its fleet. It is kept over the fill, or the
        // ship would name a fleet that does not exist.
        int16_t fleet = ShipList[s].fleet;
        fill(ShipList[s], salt + 50 + s);
        ShipList[s].fleet = fleet;
    }
    // Odd units stand on planets, written as negative numbers, and even ones belong to fleets,
    // written as positive numbers. With six planets and four fleets, unit 1 gets -2, planet 2, and
    // unit 2 gets 3, fleet 3.
    TankokCount = 4 + k;
    for (int u = 0; u <= TankokCount; ++u)
        Tankok[u] = UnitEntry{static_cast<int16_t>(u % 2 ? -(u % HanyBolygo + 1) : u % FleetCount + 1),
                              static_cast<int16_t>(u + salt), 100 * u + salt};

    reset_design_tables();
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        // Gives 1 to 3 designs: with an even salt, empire 1 has two and empire 2 has one. The
        // designs are made before the fill, which then runs over slots 0 to the count.
        for (int d = 0; d < 1 + (e + k) % 3; ++d) new_design(e, e);
        for (int d = 0; d <= DesignCount[e]; ++d) fill(Tervek[e][d], salt + 60 + e + d);
    }

    reset_building_tables();
    // Planet p gets p + k buildings, of the kinds 1, 2, 3 and so on, so the lists differ in
    // length.
    for (int p = 1; p <= 3; ++p)
        for (int b = 0; b < p + k; ++b) build_on_planet(p, 1 + b, true, 10.0f * b, 5.0f * b, 0);
    for (int p = 1; p <= 3; ++p) {
        // Room beyond the entries is saved too.
        int room = BuildingCapacity[p];
        // The capacity passes through a local and is written back afterwards, so that
        // BuildingCapacity agrees with the enlarged list. The loop below and capture() both trust
        // it for the number of slots they touch.
        grow_table(Buildings[p], room, BuildingCapacity[p] + 3 + k);
        BuildingCapacity[p] = room;
    }
    // Runs over free slots as well as used ones, so the spare room also holds bytes that can be
    // compared.
    for (int p = 1; p <= 3; ++p)
        for (int b = 0; b <= BuildingCapacity[p]; ++b) {
            SurfaceBuilding& s = Buildings[p][b];
            // Kind 0 marks a slot without a building. The kind is kept over the fill, or free
            // slots would turn into buildings.
            uint8_t kind = s.eTipus;
            fill(s, salt + 70 + p + b);
            s.eTipus = kind;
            // A used slot must name the planet whose list it is in, and a free one names none.
            s.planet = static_cast<uint8_t>(kind != 0 ? p : 0);
        }

    // The tables take the salts 78, 79, 80 and 81 above the base, in the order written.
    fill_each(salt + 78, empire_fleet_strength, BirodalomVisszaSzamlalas, WarDelay, empire_war_situation);
    story_offer_countdown = 5000 + salt;
    status_line_scroll = 3 + k;
    status_line_step_time = 777 + salt;

    // Colony and computer player tables.
    for (int32_t* t : {EmpireMonthGdp, EmpireMonthTax, EmpireTaxThisYear, EmpireTaxLastYear, EmpireOtherIncomeThisYear,
                       EmpireOtherIncomeLastYear, EmpirePlanetsConquered})
        fill_within(t, 19, salt + 80, 0, 1000000);
    fill_within(spy_capacity, salt, 0, 12);
    fill_within(EmpireSpyCentres, salt, 0, 100);
    fill_within(hired_spy_count, salt, 0, 12);
    // A two-dimensional table passed as one run of numbers. The count has to match the declared
    // size, or the end stays unfilled or memory after the table is written.
    fill_within(&EmpirePlanetSpyCentres[0][0], 9 * 201, salt, 0, 100);
    for (int32_t* t : {PlanetDefence, PlanetGunPower, PlanetFortressPower, PlanetRepairRate, PlanetUnrest})
        fill_within(t, 201, salt + 81, 0, 100000);
    fill_within(PlanetTargetMoral, salt, 0, 999);
    fill_within(&EmpireResearchCentres[0][0], 19 * 4, salt, 0, 50);
    fill_each(salt + 82, PlanetProductionFleet, DiplomacyTimer);
    // Planet 2 or 3, which exists, as the game has six or seven.
    AktPlanet = 2 + k;
    // The first game's colony view is what the fixed game's old file holds: no camera, no
    // cursor item.
    colony_camera = k == 1 ? ColonyLiveCamera{} : ColonyLiveCamera{12.5f, -12.5f, -500.0f, -0.25f, 1.25f};
    PlaceType = k == 1 ? 0 : 28;
    // Fleet 3 or 4, within the four or five fleets made above.
    AktFleet = 3 + k;
    StarmapMode = 1 + k;
    StarmapXStart = 10.5f + salt, StarmapYStart = 20.5f + salt, StarmapRotate = 0.25f + salt;
    StarmapPitch = 0.5f + salt, StarmapZoom = 2.0f + salt, StarmapPlanetKering = 7.0f + salt;
    fill_within(&mTerv1[0][0], 19 * 25, salt, 0, 40);
    // One salt further than mTerv1, so the two tables differ in each element and cannot be
    // exchanged unnoticed.
    fill_within(&mTerv2[0][0], 19 * 25, salt + 1, 0, 40);
    fill(mReserved, salt + 84);
    fill_within(mFoBolygo, salt, 0, MAX_PLANETS);
    fill_within(mFoFlotta, salt, 0, 1000);
    // The size in bytes serves as the number of elements, which holds only while an element is one
    // byte.
    fill_within(&mTerkep[0][0][0], sizeof mTerkep, salt, 0, 2);
    fill(mKolonizal, salt + 85);
    fill_within(mElhagyottBolygo, salt, 0, MAX_PLANETS);
    fill_each(salt + 86, mAtrakasIdo, mInvazioIdo, mTervIdo, mGyartas, mKozepX, mKozepY);

    // The market: offers in use, each empire's purchases on their way.
    trade_market = TradeMarket{};
    trade_market.count = 2 + k;
    for (int i = 0; i < trade_market.count; ++i) {
        fill(trade_market.offers[i], salt + 92 + i);
        // Replaces the pattern with a small positive number, 4 for the first offer with salt 1, so
        // that the offer counts as in use.
        trade_market.offers[i].tKamuDarab = 3 + i + salt;
    }
    for (int e = 0; e < 19; ++e) {
        // Empire 0 buys nothing, the others have 0 to 2 purchases. With an even salt, empire 3 has
        // none and empire 2 has two, so empty and filled queues stand side by side.
        purchase_counts[e] = e == 0 ? 0 : (e + k) % 3;
        for (int i = 0; i < purchase_counts[e]; ++i) {
            MarketPurchase& p = purchase_queues[e][i];
            fill(p, salt + 100 + e + i);
            // These three replace pattern bytes with modest positive numbers, as a real purchase
            // would have.
            p.aDarab = 1 + i + salt;
            p.aAr = 500 + salt;
            p.aNapok = 10 + salt;
        }
    }
    market_last_day = 12 + salt;

    // Diplomacy: the contacts in use name player empires; a granted special without an id
    // is kept as it stands.
    diplomacy_contact_count = 2 + k;
    for (int i = 0; i < MAX_CONTACTS; ++i) {
        fill(diplomacy_contacts[i], salt + 110 + i);
        // Only the contacts in use need a real empire number. The others keep the pattern, and
        // capture() compares them all the same, since it takes the whole table.
        if (i < diplomacy_contact_count) diplomacy_contacts[i].empire = 1 + (i + k) % MAX_PLAYER_EMPIRES;
    }
    for (int32_t* t : {diplomacy_random_a, diplomacy_random_b, diplomacy_random_c, diplomacy_contact_month,
                       diplomacy_day_table})
        fill_within(t, 19, salt + 130, 0, 1000);
    fill_each(salt + 131, diplomacy_sent_mark, outgoing_message, outgoing_reply, granted_specials);
    for (GrantedSpecial& g : granted_specials) g.azon = 0;
    granted_special_count = 1 + k;
    // An index of 0 or 1, below the contact count of 2 or 3.
    diplomacy_selected_contact = k;
    diplomacy_screen_value = 40 + salt;
    screen_contact_count = 3 + k;

    // The spy service: reports, agents within their tables, hostages and the mission table.
    KemHanyBeszolas = 2 + k;
    // Clears the reports of an earlier build, as only those within the count are written below.
    std::memset(spy_reports, 0, sizeof spy_reports);
    for (int i = 0; i < KemHanyBeszolas; ++i) fill(spy_reports[i], salt + 140 + i);
    std::memset(spy_table, 0, sizeof spy_table);
    spy_slot_count[0] = 0;
    for (int e = 1; e <= 8; ++e) {
        // Empires have 0 to 2 agents; with an even salt empire 3 has none, empire 2 has two.
        spy_slot_count[e] = (e + k) % 3;
        // Includes slot 0, so even an empire without agents has one record to compare.
        for (int a = 0; a <= spy_slot_count[e]; ++a) {
            KemTipus& g = spy_table[e][a];
            // Empires are 13 salts apart and have at most three records here, so no two records of
            // the table take the same salt.
            fill(g, salt + 150 + e * 13 + a);
            // One of the four states from SPY_READY on; with an odd salt, agents 0, 1 and 2 get
            // the second, third and fourth.
            g.sStatusz = static_cast<int16_t>(SPY_READY + (a + k) % 4);
            // The members from here on index other tables or have limits, so each gets a number in
            // its range: races count from 1, missions from 0.
            g.sFaj = static_cast<uint8_t>(1 + (e + a) % SPY_RACES);
            g.sKuldetes = static_cast<int16_t>((e + a + k) % SPY_MISSIONS);
            g.sCelFaj = static_cast<uint8_t>(e % 8);
            g.sKinekKettosKem = static_cast<uint8_t>(a % 8);
            // Ranks lie in 1 to 20: agent 0 with salt 1 has rank 2.
            g.sRang = static_cast<uint8_t>(1 + (a + salt) % 20);
            g.sXP = 100 * a + salt;
            g.sSzetoszthato = a + salt;
        }
    }
    for (int e = 0; e < 9; ++e) {
        // The first number lies in 0 to 5, the second in 0 to 18, one of the 19 empire slots.
        CsaladtagElrabolvaKi[e] = (e + salt) % 6;
        CsaladtagElrabolvaKiAltal[e] = (e + salt) % 19;
    }
    // The changes below add to the standard table. Without the reset each further build would
    // raise the costs again, and the same salt would not give the same game.
    reset_spy_missions();
    for (SpyMissionType& m : spy_missions) m.mCost += 10 * salt, m.mXP += salt;
    build_messages_and_info(salt);
    // The ground battles' clock and the wars' last count of who stands on them.
    ground_tick_counter = 5000 + salt;
    // Wipes the marks of an earlier build first, as only three values are set afterwards.
    for (GrWar& w : ground_wars) {
        w.decided = 0;
        std::fill(std::begin(w.present), std::end(w.present), 0);
        std::fill(std::begin(w.sensor), std::end(w.sensor), 0);
    }
    // The marked wars and the places in them move with the salt. A load over the other game must
    // therefore set its own marks and also clear those it finds there.
    ground_wars[salt].decided = 1;
    ground_wars[salt].present[1 + k] = 1;
    ground_wars[salt + 2].sensor[2 + k] = 1;
}

using Images = std::vector<std::pair<std::string, std::string>>;

// Copies the bytes by length, so zeros inside the data do not cut the image short, and a size of 0
// gives an empty one.
inline void add(Images& out, const std::string& name, const void* p, size_t n)
{
    out.emplace_back(name, std::string(static_cast<const char*>(p), n));
}

// Takes the object's own bytes, padding included. A string or vector would give its addresses
// instead of its contents, so those need the form with pointer and size, or a text of their own.
template <class T>
void add(Images& out, const std::string& name, const T& v)
{
    add(out, name, &v, sizeof v);
}

// Every variable the saved game holds, tables up to their counts.
inline Images capture()
{
    // The order of the calls below matters: differences() pairs the images of two games by
    // position, so a new variable goes in at one fixed place for every game.
    Images out;
    add(out, "game_year", game_year);
    add(out, "game_month", game_month);
    add(out, "game_day", game_day);
    add(out, "GameTime", GameTime);
    add(out, "GameTickCount", GameTickCount);
    add(out, "last_day_seen", last_day_seen);
    add(out, "Nehezseg", Nehezseg);
    add(out, "date_advance_count", date_advance_count);
    add(out, "StoryAdat", StoryAdat);
    // The lists are joined into one run of key and value pairs, in table order. Empty lists add
    // nothing, and the borders between lists are not recorded.
    std::vector<int32_t> active;
    for (const StoryKeyList& l : ActiveStoryTable)
        for (int i = 0; i < l.count(); ++i) {
            active.push_back(l.keys[static_cast<size_t>(i)]);
            active.push_back(l.values[static_cast<size_t>(i)]);
        }
    add(out, "ActiveStoryTable", active.data(), active.size() * 4);
    const std::pair<const char*, const StoryKeyList*> story_lists[] = {
        {"FinishedStoryList", &FinishedStoryList},
        {"PendingStoryStartList", &PendingStoryStartList},
        {"ViewedMessageList", &ViewedMessageList}};
    // Keys and values are separate vectors in these lists, so they become two images, and a
    // difference tells which of them changed.
    for (auto [name, l] : story_lists) {
        add(out, std::string(name) + " keys", l->keys.data(), l->keys.size() * 4);
        add(out, std::string(name) + " values", l->values.data(), l->values.size() * 4);
    }
    add(out, "Ozonviz", Ozonviz, sizeof(OzonvizSlot) * static_cast<size_t>(OzonvizCount));
    add(out, "StoryAllFleetsVisible", StoryAllFleetsVisible);
    add(out, "StoryReservedWord", StoryReservedWord);
    add(out, "StoryReservedWord30", StoryReservedWord30);
    // Four bytes of count, then the entries of eight bytes from slot 0 up to the count: a count of
    // 2 gives 4 + 8 * 3 = 28 bytes. The next three tables have the same layout.
    add(out, "PlanetStoryIdTable", &PlanetStoryIdTable, 4 + 8 * static_cast<size_t>(PlanetStoryIdTable.count + 1));
    add(out, "StoryCounterTable", &StoryCounterTable, 4 + 8 * static_cast<size_t>(StoryCounterTable.count + 1));
    add(out, "StoryFlagTable", &StoryFlagTable, 4 + 8 * static_cast<size_t>(StoryFlagTable.count + 1));
    add(out, "StoryValueTable", &StoryValueTable, 4 + 8 * static_cast<size_t>(StoryValueTable.count + 1));
    add(out, "ScoreStartTime", ScoreStartTime);
    add(out, "ScoreScenario", ScoreScenario);
    add(out, "diplomacy_allowed", diplomacy_allowed);
    add(out, "trade_allowed", trade_allowed);
    add(out, "espionage_allowed", espionage_allowed);
    add(out, "CampaignNumber", CampaignNumber);
    add(out, "EN", EN);
    add(out, "ProgramSebesseg", ProgramSebesseg);
    add(out, "ProgramPlayers", ProgramPlayers);
    add(out, "ProgramPlayers2", ProgramPlayers2);
    add(out, "ProgramMachines", ProgramMachines);
    add(out, "ProgramDifficulty", ProgramDifficulty);
    add(out, "ProgramMode", ProgramMode);
    add(out, "ProgramGalaxyShape", ProgramGalaxyShape);
    add(out, "ListPos", ListPos);
    add(out, "SelectedDesign", SelectedDesign);
    add(out, "PlayerNames", PlayerNames);
    add(out, "StatusLines", StatusLines);
    add(out, "StatusLineColours", StatusLineColours);
    add(out, "PlayerKi", PlayerKi);
    add(out, "PlayerFaj", PlayerFaj);
    add(out, "BirodalomEro", BirodalomEro);
    add(out, "BirodalomHanyBolygo", BirodalomHanyBolygo);
    add(out, "BirodalomEl", BirodalomEl);
    add(out, "BirodalomIsmeri", BirodalomIsmeri);
    add(out, "RandomStreams", RandomStreams);
    add(out, "Viszony", Viszony);
    add(out, "ViszonyNemValtozhat", ViszonyNemValtozhat);
    add(out, "KutatasSurgos", KutatasSurgos);
    add(out, "ResearchAktFejlesztett", ResearchAktFejlesztett);
    add(out, "LaborSzint", LaborSzint);
    add(out, "ResearchTerulet", ResearchTerulet);
    add(out, "ResearchMezo", ResearchMezo);
    add(out, "ResearchTalalmany", ResearchTalalmany);
    add(out, "wheel_front_category", wheel_front_category);
    add(out, "category_list_position", category_list_position);
    add(out, "empire_money", empire_money);
    add(out, "GameInfoMut", GameInfoMut);
    // The capacity is a second limit, so a wrong count after a load does not read past the table.
    // The count itself is already an image and shows the fault.
    for (int i = 0; i < GameInfoMut && i < GAME_INFO_CAPACITY; ++i) {
        // Turned into text, because the raw bytes of an entry would hold the address of its
        // string, which differs between games that are equal.
        const ActiveGameInfo& g = active_game_infos[i];
        out.emplace_back("active_game_infos[" + std::to_string(i) + "]",
                         std::to_string(g.definition) + "|" + g.text + "|" + std::to_string(g.value));
    }
    add(out, "message_queue_records", message_queue_records);
    add(out, "MessageType", MessageType);
    add(out, "message_answer_paths", message_answer_paths);
    // All pairs in the list must have the same type, so only variables of the type of
    // message_count can join it. The single bytes are added on their own further down.
    for (auto [name, v] : {std::pair{"message_count", &message_count}, {"message_build_index", &message_build_index},
                           {"message_parameter_count", &message_parameter_count}, {"selected_index", &selected_index},
                           {"message_list_scroll", &message_list_scroll}, {"shown_message_id", &shown_message_id},
                           {"shown_message_index", &shown_message_index}, {"remembered_list_row", &remembered_list_row},
                           {"remembered_list_scroll", &remembered_list_scroll}, {"loaded_message_id", &loaded_message_id},
                           {"current_node", &current_node}, {"event_node", &event_node}, {"answer_pending", &answer_pending},
                           {"list_choice", &list_choice}, {"important_message_id", &important_message_id},
                           {"important_message_index", &important_message_index}, {"replay_started", &replay_started},
                           {"message_descriptor_count", &message_descriptor_count}, {"chart_kind", &chart_kind},
                           {"chart_offset", &chart_offset}, {"money_knob_x", &money_knob_x}, {"money_knob_y", &money_knob_y},
                           {"info_details_offset", &info_details_offset}, {"info_details_lines", &info_details_lines},
                           {"star_log_count", &star_log_count}, {"star_log_entries", &star_log_entries},
                           {"info_viewed_empire", &info_viewed_empire}, {"info_selected_row", &info_selected_row},
                           {"info_list_offset", &info_list_offset}, {"info_row_count", &info_row_count},
                           {"star_log_view_offset", &star_log_view_offset}})
        add(out, name, *v);
    add(out, "message_parameters", message_parameters);
    add(out, "auto_select_unread", auto_select_unread);
    add(out, "message_reserved_byte", message_reserved_byte);
    add(out, "message_reserved_int", message_reserved_int);
    // Three separate bytes are put side by side into one image, so a difference names the group
    // and not the page.
    const uint8_t pages[3] = {info_statistics_page, info_star_log_page, info_details_open};
    add(out, "info_pages", pages);
    add(out, "statistics_raw", statistics_raw);
    add(out, "statistics_smoothed", statistics_smoothed);
    add(out, "star_log_lines", star_log_lines);
    // Skips slot 0, which build() does not set, and shortens the size by one element to match.
    add(out, "battles_won", &battles_won[1], sizeof battles_won - sizeof battles_won[0]);
    add(out, "message_queue_count", message_queue_count);
    add(out, "message_log_count", message_log_count);
    // Slot 0 counts too, hence one more record than the count says. The slots after it are
    // ignored, so leftovers there make no difference.
    add(out, "message_queue", message_queue, sizeof message_queue[0] * (message_queue_count + 1));
    add(out, "message_log", message_log, sizeof message_log[0] * (message_log_count + 1));
    // Added member by member, so that a difference names the invention and the member, and bytes
    // of the record outside these members are not compared.
    for (int i = 1; i <= INVENTIONS; ++i) {
        const InventionRecord& r = Talalmanyok[i];
        std::string n = "Talalmanyok[" + std::to_string(i) + "].";
        add(out, n + "rProjectAllapot", r.rProjectAllapot);
        add(out, n + "rKutatasAktIdo", r.rKutatasAktIdo);
        add(out, n + "rNeededNullazva", r.rNeededNullazva);
        add(out, n + "prerequisites", r.prerequisites);
        add(out, n + "lab_levels", r.lab_levels);
        add(out, n + "money_cost", r.money_cost);
        add(out, n + "research_time", r.research_time);
        add(out, n + "rKemkedeshezIsmeri", r.rKemkedeshezIsmeri);
    }
    add(out, "HanyBolygo", HanyBolygo);
    add(out, "HanyBolygo2", HanyBolygo2);
    // Records 0 to HanyBolygo. The count is added before the table, so when a load gets it wrong
    // the count is the first of the two reported.
    add(out, "Bolygok", Bolygok, sizeof Bolygok[0] * (HanyBolygo + 1));
    add(out, "WormholeCount", WormholeCount);
    add(out, "Wormholes", Wormholes);
    add(out, "FleetsPerEmpire", FleetsPerEmpire);
    add(out, "FreeColonyShips", FreeColonyShips);
    add(out, "FreeTerraformers", FreeTerraformers);
    add(out, "FleetCount", FleetCount);
    add(out, "Flottak", Flottak, sizeof Flottak[0] * (FleetCount + 1));
    add(out, "WaypointUsed", WaypointUsed);
    // Without waypoints no image is added. A game that has some and one that has none then go out
    // of step here, which differences() reports as a pair of names.
    if (WaypointUsed > 0) add(out, "Waypoints", Waypoints, sizeof Waypoints[0] * (WaypointUsed + 1));
    add(out, "ShipCount", ShipCount);
    add(out, "ShipList", ShipList, sizeof ShipList[0] * (ShipCount + 1));
    add(out, "TankokCount", TankokCount);
    add(out, "Tankok", Tankok, sizeof Tankok[0] * (TankokCount + 1));
    add(out, "DesignCount", DesignCount);
    // An empire without a design table still adds an empty image under its name, which keeps the
    // two games in step.
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        add(out, "Tervek[" + std::to_string(e) + "]", Tervek[e],
            Tervek[e] ? sizeof(TervTipus) * (DesignCount[e] + 1) : 0);
    add(out, "BuildingUsed", BuildingUsed);
    add(out, "BuildingCount", BuildingCount);
    add(out, "BuildingCapacity", BuildingCapacity);
    // All lists as one image; a list never made is the same as a list of room 0 (its empty
    // slot 0).
    std::string lists;
    static const SurfaceBuilding no_list[1] = {};
    // The lists follow each other without their lengths; the image of BuildingCapacity above holds
    // those. Each list gives its room plus slot 0, and planets without buildings are included.
    for (int p = 1; p <= 200; ++p) {
        const SurfaceBuilding* list = Buildings[p] ? Buildings[p] : no_list;
        lists.append(reinterpret_cast<const char*>(list),
                     sizeof(SurfaceBuilding) * (Buildings[p] ? BuildingCapacity[p] + 1 : 1));
    }
    out.emplace_back("Buildings", lists);
    add(out, "empire_fleet_strength", empire_fleet_strength);
    add(out, "BirodalomVisszaSzamlalas", BirodalomVisszaSzamlalas);
    add(out, "WarDelay", WarDelay);
    add(out, "empire_war_situation", empire_war_situation);
    add(out, "story_offer_countdown", story_offer_countdown);
    add(out, "status_line_scroll", status_line_scroll);
    add(out, "status_line_step_time", status_line_step_time);
    add(out, "EmpireMonthGdp", EmpireMonthGdp);
    add(out, "EmpireMonthTax", EmpireMonthTax);
    add(out, "EmpireTaxThisYear", EmpireTaxThisYear);
    add(out, "EmpireTaxLastYear", EmpireTaxLastYear);
    add(out, "EmpireOtherIncomeThisYear", EmpireOtherIncomeThisYear);
    add(out, "EmpireOtherIncomeLastYear", EmpireOtherIncomeLastYear);
    add(out, "EmpirePlanetsConquered", EmpirePlanetsConquered);
    add(out, "spy_capacity", spy_capacity);
    add(out, "EmpireSpyCentres", EmpireSpyCentres);
    add(out, "hired_spy_count", hired_spy_count);
    add(out, "EmpirePlanetSpyCentres", EmpirePlanetSpyCentres);
    add(out, "PlanetDefence", PlanetDefence);
    add(out, "PlanetGunPower", PlanetGunPower);
    add(out, "PlanetFortressPower", PlanetFortressPower);
    add(out, "PlanetRepairRate", PlanetRepairRate);
    add(out, "PlanetUnrest", PlanetUnrest);
    add(out, "PlanetTargetMoral", PlanetTargetMoral);
    add(out, "EmpireResearchCentres", EmpireResearchCentres);
    add(out, "PlanetProductionFleet", PlanetProductionFleet);
    add(out, "DiplomacyTimer", DiplomacyTimer);
    add(out, "AktPlanet", AktPlanet);
    add(out, "colony_camera", colony_camera);
    add(out, "PlaceType", PlaceType);
    add(out, "AktFleet", AktFleet);
    add(out, "StarmapMode", StarmapMode);
    add(out, "StarmapXStart", StarmapXStart);
    add(out, "StarmapYStart", StarmapYStart);
    add(out, "StarmapRotate", StarmapRotate);
    add(out, "StarmapPitch", StarmapPitch);
    add(out, "StarmapZoom", StarmapZoom);
    add(out, "StarmapPlanetKering", StarmapPlanetKering);
    add(out, "mTerv1", mTerv1);
    add(out, "mTerv2", mTerv2);
    add(out, "mReserved", mReserved);
    add(out, "mFoBolygo", mFoBolygo);
    add(out, "mFoFlotta", mFoFlotta);
    add(out, "mTerkep", mTerkep);
    add(out, "mKolonizal", mKolonizal);
    add(out, "mElhagyottBolygo", mElhagyottBolygo);
    add(out, "mAtrakasIdo", mAtrakasIdo);
    add(out, "mInvazioIdo", mInvazioIdo);
    add(out, "mTervIdo", mTervIdo);
    add(out, "mGyartas", mGyartas);
    add(out, "mKozepX", mKozepX);
    add(out, "mKozepY", mKozepY);
    // Stored as it stands, while the size of the offers below is limited to the table. A count out
    // of range is thus reported without reading past the end.
    add(out, "trade_market.count", trade_market.count);
    add(out, "trade_market.offers", trade_market.offers,
        sizeof(TervTipus) * static_cast<size_t>(std::clamp(trade_market.count, 0, MARKET_SLOTS)));
    add(out, "purchase_counts", purchase_counts);
    // The queues are joined in the order of the empires. Where one ends follows from
    // purchase_counts, which is an image of its own.
    std::string queues;
    for (int e = 0; e < 19; ++e) {
        size_t n = static_cast<size_t>(std::clamp(purchase_counts[e], 0, PURCHASE_QUEUE_SIZE));
        queues.append(reinterpret_cast<const char*>(purchase_queues[e]), sizeof(MarketPurchase) * n);
    }
    out.emplace_back("purchase_queues", queues);
    add(out, "market_last_day", market_last_day);
    add(out, "diplomacy_contact_count", diplomacy_contact_count);
    add(out, "diplomacy_contacts", diplomacy_contacts);
    add(out, "diplomacy_random_a", diplomacy_random_a);
    add(out, "diplomacy_random_b", diplomacy_random_b);
    add(out, "diplomacy_random_c", diplomacy_random_c);
    add(out, "diplomacy_contact_month", diplomacy_contact_month);
    add(out, "diplomacy_day_table", diplomacy_day_table);
    add(out, "diplomacy_sent_mark", diplomacy_sent_mark);
    add(out, "outgoing_message", outgoing_message);
    add(out, "outgoing_reply", outgoing_reply);
    add(out, "granted_special_count", granted_special_count);
    add(out, "granted_specials", granted_specials);
    add(out, "diplomacy_selected_contact", diplomacy_selected_contact);
    add(out, "diplomacy_screen_value", diplomacy_screen_value);
    add(out, "screen_contact_count", screen_contact_count);
    add(out, "KemHanyBeszolas", KemHanyBeszolas);
    add(out, "spy_reports", spy_reports,
        sizeof spy_reports[0] * static_cast<size_t>(std::clamp(KemHanyBeszolas, 0, SPY_REPORTS_MAX)));
    add(out, "spy_slot_count", spy_slot_count);
    std::string agents;
    for (int e = 1; e <= 8; ++e) {
        // The limit is applied before the 1 for slot 0 is added, so a negative count still gives
        // one record.
        size_t n = static_cast<size_t>(std::clamp(spy_slot_count[e], 0, SPY_SLOTS)) + 1;
        agents.append(reinterpret_cast<const char*>(spy_table[e]), sizeof(KemTipus) * n);
    }
    out.emplace_back("spy_table", agents);
    // Nine elements, the ones build() sets, and not the declared length of the table.
    add(out, "CsaladtagElrabolvaKi", CsaladtagElrabolvaKi, sizeof CsaladtagElrabolvaKi[0] * 9);
    add(out, "CsaladtagElrabolvaKiAltal", CsaladtagElrabolvaKiAltal, sizeof CsaladtagElrabolvaKiAltal[0] * 9);
    add(out, "spy_missions", spy_missions);
    add(out, "ground_tick_counter", ground_tick_counter);
    // Only the decided mark and the two count tables of each war are taken. Other members of GrWar
    // do not enter the image, so they may differ between two games that count as equal.
    std::string counts;
    for (const GrWar& w : ground_wars) {
        counts += static_cast<char>(w.decided);
        counts.append(reinterpret_cast<const char*>(w.present), sizeof w.present);
        counts.append(reinterpret_cast<const char*>(w.sensor), sizeof w.sensor);
    }
    out.emplace_back("ground war counts", counts);
    return out;
}

// Names of the variables whose images differ (or that one side lacks).
inline std::vector<std::string> differences(const Images& a, const Images& b)
{
    // An empty result means that the two games agree in all images.
    std::vector<std::string> out;
    // The shorter list sets the limit, so neither is read past its end; the missing rest is
    // reported after the loop.
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Images are paired by position, so from the first pair of unequal names on, the contents
        // no longer belong together. Both names are reported and the comparison stops.
        if (a[i].first != b[i].first) {
            out.push_back(a[i].first + " / " + b[i].first);
            break; // the lists went out of step
        }
        if (a[i].second != b[i].second) out.push_back(a[i].first);
    }
    // Also runs after the early stop, so one missing image can give two lines: the pair of names
    // where the lists parted and, for example, "variable count 200 / 199".
    if (a.size() != b.size())
        out.push_back("variable count " + std::to_string(a.size()) + " / " + std::to_string(b.size()));
    return out;
}

} // namespace saved_game
