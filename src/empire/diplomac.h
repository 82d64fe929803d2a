// Diplomacy.
#pragma once

// Copies the diplomacy texts (text group 6, sections 2 to 6) into the module's text slots.
void load_diplomacy_texts();

// Lockstep handler of the diplomacy commands 61 to 65; fifth in the order.
void handle_diplomacy_commands();

int get_contact_count();
void animate_diplomacy_screen();
void animate_spy_screen();
void animate_exchange_screen();
void run_ai_players();
void process_spies();
void computer_diplomacy_tick();
void update_trade_market();
void cancel_invalid_offers();

#include <cstddef>
#include <cstdint>

struct RelationRecord {
    int16_t vLebukottKemek;
    int16_t vRegiHaboruk;
    int16_t vStoryViszony;
    int16_t vDiplomViszony;
    int16_t vDiplomTulSokszorZavartal;
    int16_t vMegbizhatatlan;
    int16_t vGoodwill;
    int16_t vRespect;
    int16_t vTrust;
    int16_t vPressureA;
    int16_t vPressureB;
    int16_t vPressureC;
    int16_t vPressureD;
    int16_t vIncitement;
    int16_t vEroviszony;
    int16_t vSzovetsegiRendszer;
    int16_t vTavolsag;
    int16_t vViszony;
    uint8_t vTradeAgreement;
    uint8_t vSzovetsegiAllapot; // a RelationState
};
static_assert(sizeof(RelationRecord) * 19 * 19 == 13718);
static_assert(offsetof(RelationRecord, vGoodwill) == 12 && offsetof(RelationRecord, vEroviszony) == 28);
static_assert(offsetof(RelationRecord, vTradeAgreement) == 36);

enum RelationState : uint8_t { STATE_WAR = 1, STATE_TRUCE = 2, STATE_PEACE = 3, STATE_FRIENDSHIP = 4, STATE_ALLIANCE = 5 };
constexpr int RELATION_NEUTRAL = 5000;

extern RelationRecord Viszony[19][19];
extern uint8_t BirodalomIsmeri[19][19]; // [k][e]: empire k has met empire e

int get_or_add_contact(int empire, int flag);
int find_contact_index(int empire);

// ---- relations.cpp: the relation matrix and the daily standings ----

extern float empire_fleet_strength[19];   // attack total of the empire's fleets, rebuilt daily
extern int32_t empire_war_situation[19];  // 1 no war .. 5 no planet, rebuilt daily
extern const uint8_t regular_empire[19];  // ended for losing its planets
extern int32_t DiplomacyTimer[9][9];      // [actor][target]: days since the computer's own last message

// Every record of a new game: neutral measures, peace; the computers' message timers at 0.
void reset_relations();
// Every empire's planetless countdown full and its war situation 1 (no war).
void reset_empire_standings();
// The daily step: strengths, planetless empires ended, every record aged.
void update_empire_strengths();
// The one way into war; declared 0 for an attack without declaration, spared an empire whose
// view of the aggressor is left alone (0 none).
void declare_war(int aggressor, int victim, int declared, int spared);
// Reads the record [a][b] into the flags that relation_state looks up next.
void read_relation_flags(int a, int b);
// The tone (mode 2) or reason (mode 3) code 0..6 of a message or answer; never advances stream 9.
int relation_state(int a, int b, int mode, int kind, int agreed);
// A measure moved by delta, held within its 16 bits.
void add_measure(int16_t& measure, int64_t delta);
