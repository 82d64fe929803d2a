/*
 * Decides when a game is won or lost, plays the closing videos and records the score; it also
 * resets relations between two empires and spreads knowledge of inventions. A defeat enters
 * through empire_defeated, which removes the empire's fleets and clears its BirodalomEl entry
 * before check_victory counts the survivors. An ending leaves the game screen first, then plays
 * its videos and requests the main menu. The exchange functions stand apart from this: they walk
 * ships, units and buildings and set flags in Talalmanyok that say which empire knows whose
 * inventions.
 */
#include "gamestate/endgame.h"

#include "audio/mpeg.h"
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "net/session.h"
#include "base/screen_state.h"
#include "gamestate/notices.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"

int32_t ScoreStartTime = 0;
char ScoreScenario[30] = {};
int32_t NewHighScore = 0;
int32_t NewHighScorePoints = 0;
bool (*high_score_check)(const char* scenario, int score) = nullptr;
int32_t WarDelay[19][19] = {};

namespace {

void play_victory_videos()
{
    static const char* const race_videos[9] = {
        nullptr,       "human_win.bik", "temetes.bik", "misc/altalanos_megnyeres.bik", "temetes.bik", "brutal_win.bik",
        "temetes.bik", "temetes.bik",   "temetes.bik"};
    // An EN out of range gives race 0, and races outside 1 to 8 play nothing, so the null entry 0
    // is not reached.
    int race = empire_in_range(EN) ? PlayerFaj[EN] : 0;
    if (race < 1 || race > 8) return;
    if (CampaignNumber >= 1) {
        play_story_video(race_videos[race]);
        play_story_video("misc/end_campaign_win.bik");
    } else {
        play_story_video("misc/end_victory.bik");
    }
}

void record_score()
{
    // The score is the GameTime passed since the start: a start at 1000 and an end at 1500 give
    // 500. A game that is not scored, or in which no time has passed, leaves the high score flags
    // as they were.
    if (ScoreStartTime == 0 || ScoreScenario[0] == 0 || GameTime <= ScoreStartTime) return;
    int score = GameTime - ScoreStartTime;
    if (high_score_check && high_score_check(ScoreScenario, score)) {
        NewHighScore = 1;
        NewHighScorePoints = score;
    }
}

void victory_ending()
{
    ExitToMainScreen();
    play_victory_videos();
    requested_screen = SCREEN_MAINMENU;
    record_score();
}

int fleet_owner(int fleet) { return fleet_in_use(fleet) ? Flottak[fleet].fTulaj : -1; }

int planet_owner(int planet) { return planet_in_table(planet) ? Bolygok[planet].pTulaj : -1; }

void learn_invention(int invention, int learner, int owner)
{
    // The flags form a 9 by 9 table with one row per learner: learner 2 and owner 3 use entry 9 *
    // 2 + 3 = 21. Numbers outside 0 to 8 would hit another pair's entry or leave the table.
    if (invention < 1 || invention > INVENTIONS || learner < 0 || learner > 8 || owner < 0 || owner > 8) return;
    Talalmanyok[invention].rKemkedeshezIsmeri[9 * learner + owner] = 1;
}

void learn_design(int learner, int owner, int design)
{
    if (!design_in_table(owner, design)) return;
    const TervTipus& d = Tervek[owner][design];
    learn_invention(d.tAlapTalalmany, learner, owner);
    // The slot list counts from 1, and a stored count above DESIGN_SLOTS is cut to that limit.
    int slots = d.tHanyPod < DESIGN_SLOTS ? d.tHanyPod : DESIGN_SLOTS;
    for (int i = 1; i <= slots; ++i) learn_invention(d.tPodTalalmany[i], learner, owner);
}

} // namespace

void empire_defeated(int e)
{
    if (!empire_in_range(e)) return;
    if (e <= MAX_PLAYER_EMPIRES && e != EN) post_numbered_message(3, empire_names[e].c_str(), 0, 0);
    // Removal marks a slot free and moves no other fleet, so the loop can go on by number while
    // fleets vanish.
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == e) remove_fleet_units(f);
    find_contact_index(e);
    // Must come before check_victory, which would otherwise still count this empire among the
    // living.
    BirodalomEl[e] = 0;
    if (e == EN && game_running) {
        // The others go on: they must not wait for this machine's ticks.
        announce_leaving();
        ExitToMainScreen();
        if (PlayerFaj[EN] <= 8) play_story_video("misc/end_gameover.bik");
        requested_screen = SCREEN_MAINMENU;
    }
    // After the local player's own defeat this cannot turn into a victory, because every winning
    // branch needs BirodalomEl[EN].
    check_victory();
}

void check_victory()
{
    if (!empire_in_range(EN)) return;
    int alive = 0, non_allies = 0, last = 0;
    int players = ProgramPlayers < MAX_EMPIRES ? ProgramPlayers : MAX_EMPIRES;
    for (int k = 1; k <= players; ++k) {
        if (k == EN || !BirodalomEl[k]) continue;
        ++alive;
        last = k;
        // Relation state 5 is the one that counts as an ally; a living empire in any other state
        // stands in the way of the allied victory.
        if (Viszony[EN][k].vSzovetsegiAllapot != 5) ++non_allies;
    }
    if (alive == 0 && BirodalomEl[EN] && current_screen <= 13 && game_running) victory_ending();
    // Winning with allies still alive and the surrender offer exist only in a single-player
    // campaign. Elsewhere all others must be dead.
    if (multiplayer_game || CampaignNumber <= 0) return;
    if (BirodalomEl[EN] && non_allies == 0 && game_running) victory_ending();
    if (StoryAdat.SurrenderOfferHold == 0 && BirodalomEl[EN] && alive == 1 && non_allies > 0) {
        // The last rival must have less than half the player's strength and less than half its
        // planets. Strength 40 against 100 passes (80 < 100), and so do 5 planets against 11 (11 >
        // 10), but 5 against 10 does not.
        if (2 * BirodalomEro[last] < BirodalomEro[EN] && BirodalomHanyBolygo[EN] > 2 * BirodalomHanyBolygo[last]) {
            // Stored before the story starts, so that the empire concerned is already known when
            // it runs.
            StoryAdat.MegadasBirodalom = last;
            start_story(405, 0);
        }
    }
}

void end_game_video(bool victory)
{
    if (!game_running) return;
    ExitToMainScreen();
    if (victory) play_victory_videos();
    requested_screen = SCREEN_MAINMENU;
    record_score();
}

void set_relation_state(int a, int b)
{
    if (!empire_in_range(a) || !empire_in_range(b)) return;
    // The state is kept once per direction, so both entries are written to keep the two sides in
    // agreement.
    Viszony[a][b].vSzovetsegiAllapot = 3;
    Viszony[b][a].vSzovetsegiAllapot = 3;
    for (int i = 1; i <= FleetCount; ++i) {
        if (!fleet_in_use(i)) continue;
        const FleetRecord& f = Flottak[i];
        auto attacks = [&](int owner, int target_kind, int target_owner) {
            if (f.fMozgasTipus != MOVE_ATTACK || f.fTulaj != owner || f.fCelTipus != target_kind) return false;
            // For planet and fleet targets fCelX carries the target's number, not a map position.
            // A number that is no longer valid gives owner -1, which matches neither empire.
            int target = static_cast<int>(f.fCelX);
            return (target_kind == TARGET_PLANET ? planet_owner(target) : fleet_owner(target)) == target_owner;
        };
        if (attacks(a, TARGET_PLANET, b) || attacks(b, TARGET_PLANET, a) || attacks(a, TARGET_FLEET, b) ||
            attacks(b, TARGET_FLEET, a))
            order_fleet_move(i, 0, 0, 0, 0);
    }
    // The delay is raised towards every empire, not just between these two. An entry of 250
    // becomes 600, while one of 900 stays.
    for (int k = 1; k <= MAX_EMPIRES; ++k) {
        if (WarDelay[a][k] < 600) WarDelay[a][k] = 600;
        if (WarDelay[b][k] < 600) WarDelay[b][k] = 600;
    }
}

void exchange_invention_knowledge_of_fleets()
{
    int count =
        NextBattleParticipantCount < MAX_BATTLE_PARTICIPANTS ? NextBattleParticipantCount : MAX_BATTLE_PARTICIPANTS;
    for (int pi = 0; pi < count; ++pi) {
        int p = NextBattleParticipants[pi].fleet;
        // Both loops run over all participants, so each pair is met in both orders and knowledge
        // flows both ways.
        for (int qi = 0; qi < count; ++qi) {
            int q = NextBattleParticipants[qi].fleet;
            if (p <= 0 || q <= 0 || !fleet_in_use(p) || !fleet_in_use(q)) continue;
            int owner = Flottak[p].fTulaj, learner = Flottak[q].fTulaj;
            if (owner > MAX_PLAYER_EMPIRES || learner > MAX_PLAYER_EMPIRES) continue;
            for (int i = 1; i <= ShipCount; ++i)
                if (ShipList[i].fleet == p && ShipList[i].design != ENTRY_FREE)
                    learn_design(learner, owner, ShipList[i].design);
            // Of the units aboard, only designs of tTipus 1 are revealed here; the exchange at a
            // planet takes tTipus 2 instead.
            for (int i = 1; i <= TankokCount; ++i) {
                const UnitEntry& u = Tankok[i];
                if (u.place == p && u.kTerv != ENTRY_FREE && design_in_table(owner, u.kTerv) &&
                    Tervek[owner][u.kTerv].tTipus == 1)
                    learn_design(learner, owner, u.kTerv);
            }
        }
    }
}

void exchange_invention_knowledge_at_planet(int fleet, int planet)
{
    if (!fleet_in_use(fleet) || !planet_in_table(planet)) return;
    int a = Bolygok[planet].pTulaj, b = Flottak[fleet].fTulaj;
    if (a > MAX_PLAYER_EMPIRES || b > MAX_PLAYER_EMPIRES) return;
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        if (u.kTerv == ENTRY_FREE) continue;
        if (u.place == fleet && design_in_table(b, u.kTerv) && Tervek[b][u.kTerv].tTipus == 2)
            learn_design(a, b, u.kTerv);
        // A positive place is a fleet number and a negative one a planet number, so units on
        // planet 12 have place -12.
        if (u.place == -planet && design_in_table(a, u.kTerv) && Tervek[a][u.kTerv].tTipus == 2)
            learn_design(b, a, u.kTerv);
    }
    // Buildings teach in one direction only: the fleet's owner learns from the planet's owner. A
    // planet without a building table is skipped.
    if (Buildings[planet]) {
        for (int i = 1; i <= BuildingCount[planet]; ++i) {
            int kind = Buildings[planet][i].eTipus;
            if (kind != 0 && kind <= BUILDING_KINDS) learn_invention(BuildingType[kind].bTypeRow, b, a);
        }
    }
}

bool is_planet_owned_by_empire(const BolygoTipus& planet) { return planet.pTulaj <= 8 && planet.pStoryMark[1] == 0; }

bool is_planet_owned_by_empire_alt(const BolygoTipus& planet)
{
    return planet.pTulaj <= 8 && planet.pStoryMark[0] == 0;
}

void no_op_hook_starmap() {}

bool serialise_score_state(int mode) { return serialise_values(mode, ScoreStartTime, ScoreScenario); }
