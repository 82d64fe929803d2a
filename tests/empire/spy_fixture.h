// A small espionage world built in code: eight living empires, a few planets of empire 2,
// money for everyone, and helpers that place agents and run days of the spy step.
#pragma once
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "shell/main.h"
#include "base/file.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// Builds a small, repeatable spy world and drives it by hand. SetUp empties the game tables, fixes
// the random seed and fills in empires, money, inventions and three planets. A test then places an
// agent, may send it on a mission, runs process_spies through days and reads the outcome from the
// tables or with last_report. All of this state is global, so SetUp starts from a full reset and
// can be called again within a test.
class SpyWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes the old directory before the new one is made when SetUp runs again. Plain
        // assignment would build the new one while the old one still exists.
        dir_.reset();
        dir_ = std::make_unique<ot2test::TempDir>();
        close_data_archives();
        std::string lines;
        for (int n = 100; n <= 142; ++n) lines += std::to_string(n) + " Spy message " + std::to_string(n) + " %1\r\n";
        ot2test::write_file("text/uzenet.txt", lines);
        reset_fleet_tables();
        reset_unit_tables();
        reset_design_tables();
        reset_building_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        std::memset(spy_table, 0, sizeof spy_table);
        std::memset(spy_slot_count, 0, sizeof spy_slot_count);
        std::memset(Viszony, 0, sizeof Viszony);
        KemHanyBeszolas = 0;
        // Tests edit the mission table, switching missions on or raising mMinSkill, so it has to
        // be restored for the next one.
        reset_spy_missions();
        for (int e = 1; e <= MAX_EMPIRES; ++e) CsaladtagElrabolvaKi[e] = CsaladtagElrabolvaKiAltal[e] = 0;
        multiplayer_game = 0;
        Nehezseg = 2;
        EN = 1;
        ProgramPlayers = 8;
        dkem = 0;
        cheat_mode = 0;
        tutorial_script_running = tutorial_guided_running = 0;
        game_day = 5;
        // The fixed seed makes every roll of the spy step repeat from run to run.
        reseed_random_streams(7);
        for (int e = 1; e <= MAX_EMPIRES; ++e) {
            BirodalomEl[e] = e <= MAX_PLAYER_EMPIRES;
            PlayerFaj[e] = 1;
            // Empire 1 is the local human and the rest are computers. Tests turn another empire
            // human by setting its entry to 1.
            PlayerKi[e] = e == 1 ? 1 : 2;
            give_money(e, 100000);
            for (int k = 1; k <= MAX_EMPIRES; ++k) BirodalomIsmeri[e][k] = 1;
        }
        // Gives entries 0 to 18 of each invention the state 1, so nobody has developed anything
        // until a test says so.
        for (int i = 1; i <= INVENTIONS; ++i) std::memset(Talalmanyok[i].rProjectAllapot, 1, 19);
        HanyBolygo = HanyBolygo2 = 3;
        // All three planets belong to empire 2, with 1000, 2000 and 3000 people. The empire info
        // mission is checked against these figures: 3 planets and 6000 people.
        for (int p = 1; p <= 3; ++p) {
            std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "World %d", p);
            Bolygok[p].pTulaj = 2;
            Bolygok[p].pFelszin = static_cast<uint8_t>(p);
            Bolygok[p].pLakossag = 1000 * p;
            Bolygok[p].pHangulat = 500;
        }
    }
    // Puts back the settings and planets that other tests share. cheat_mode is not among them, so
    // a test that sets it has to clear it.
    void TearDown() override
    {
        dkem = 0;
        EN = 1;
        multiplayer_game = 0;
        std::memset(Bolygok, 0, sizeof Bolygok);
        HanyBolygo = HanyBolygo2 = 50;
    }
    std::unique_ptr<ot2test::TempDir> dir_;

    // Replaces the whole money record, not just the balance, and then resets the shares of that
    // empire. Call it before the action whose cost is to be measured.
    static void give_money(int e, double amount)
    {
        empire_money[e] = EmpireMoney{};
        empire_money[e].money_balance = amount;
        reset_money_shares(true, e);
    }
    // An agent of the empire in the next slot: ready, skills as given, level `level`.
    static int agent(int e, int ops, int counter = 1, int combat = 1, int level = 10)
    {
        // Counts up first, so slots start at 1 and slot 0 stays free for the reserve. Nothing
        // stops at the end of the table: place at most SPY_SLOTS agents in an empire.
        int s = ++spy_slot_count[e];
        KemTipus& k = spy_table[e][s];
        // The template overwrites the whole record, so the name, skills and level have to follow
        // it.
        k = spy_race_templates[1];
        std::snprintf(k.sNev, sizeof k.sNev, "Agent%d_%d", e & 0xff, s & 0xff);
        k.sTudas[1] = static_cast<uint8_t>(ops);
        k.sTudas[2] = static_cast<uint8_t>(counter);
        k.sTudas[3] = static_cast<uint8_t>(combat);
        k.sRang = static_cast<uint8_t>(level);
        // Experience matches the level exactly, so the daily step does not promote a fresh agent.
        // The table is indexed from 0, so level 10 reads entry 9, and level must be at least 1.
        k.sXP = spy_level_xp[level - 1];
        return s;
    }
    // Sends the agent on a mission ending after `days`; the capture check falls on the
    // first day when `check_first`, else never.
    static void send(int e, int s, int mission, int target, int cel = 0, int days = 1, bool check_first = false)
    {
        // Writes the mission straight into the record without the checks or the price of a
        // command, so even a mission that is switched off can be tested.
        KemTipus& k = spy_table[e][s];
        k.sStatusz = SPY_ON_MISSION;
        k.sKuldetes = static_cast<int16_t>(mission);
        k.sCelFaj = static_cast<uint8_t>(target);
        k.sCel = static_cast<int16_t>(cel);
        k.sIdo = k.sIdoHatra = days * SPY_TIME_PER_DAY;
        // The time left counts down towards this value. Ten units below the start is passed on the
        // first day, while -1000 lies below anything the countdown reaches.
        k.sIdoElkapasEllenorzes = check_first ? k.sIdoHatra - 10 : -1000;
    }
    static void days(int n)
    {
        // Only the spy step runs; game_day stays where SetUp put it.
        for (int i = 0; i < n; ++i) process_spies();
    }
    static const KemBeszolasTipus* last_report(int code)
    {
        // Searches from the newest report back and returns null if the code is absent. The pointer
        // leads into the live list, so a later report may shift what it shows.
        for (int i = KemHanyBeszolas - 1; i >= 0; --i)
            if (spy_reports[i].MiTortent == code) return &spy_reports[i];
        return nullptr;
    }
};
