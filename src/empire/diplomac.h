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

// Saved blocks: Viszony; DiplomacyTimer.
bool serialise_relations(int mode);
bool serialise_diplomacy_timers(int mode);

// ---- specials.cpp: story topics of the diplomacy screen ----

#include <string>
#include <vector>

constexpr size_t MAX_SPECIALS = 100;
constexpr int MAX_GRANTED_SPECIALS = 200;

struct DiplomacySpecial {
    int32_t azon = 0;
    char name[52] = {};
    std::string first_text, second_text;
    std::vector<std::string> options, answers; // 1 to 5 each
};
extern std::vector<DiplomacySpecial> diplomacy_specials;

struct GrantedSpecial {
    int32_t azon;    // 0 marks a free entry
    int32_t bir;     // the empire it may be raised with
    int32_t pointer; // index in diplomacy_specials
};
static_assert(sizeof(GrantedSpecial) * MAX_GRANTED_SPECIALS == 2400);
extern GrantedSpecial granted_specials[MAX_GRANTED_SPECIALS];
extern int32_t granted_special_count;

// Reads the specials file's text into the table; returns the count read.
int read_diplomacy_specials(const std::string& text);
// New game: empties the granted table; the file is read only once a run.
void load_diplomacy_specials();
// New game: the diplomacy module's start (the specials).
void reset_diplomacy();
// Index of the loaded special with the id, -1 none.
int find_special(int azon);
void Diplomacy_AddSpecial(int azon, int bir);
void Diplomacy_RemoveSpecial(int azon, int bir);
// A loaded granted table: every used entry's index names its own id in this run's table.
bool check_granted_specials(const GrantedSpecial* table, int count);
