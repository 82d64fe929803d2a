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
void update_empire_strengths();
void run_ai_players();
void process_spies();
void computer_diplomacy_tick();
void update_trade_market();
void cancel_invalid_offers();

#include <cstdint>

struct RelationRecord {
    int16_t vLebukottKemek;
    int16_t vRegiHaboruk;
    int16_t vStoryViszony;
    int16_t vDiplomViszony;
    int16_t vDiplomTulSokszorZavartal;
    int16_t vMegbizhatatlan;
    int16_t measures[8];
    int16_t vEroviszony;
    int16_t vSzovetsegiRendszer;
    int16_t vTavolsag;
    int16_t vViszony;
    uint8_t vTradeAgreement;
    uint8_t vSzovetsegiAllapot; // 1 war .. 3 neutral .. 5 alliance
};
static_assert(sizeof(RelationRecord) * 19 * 19 == 13718);

extern RelationRecord Viszony[19][19];
extern uint8_t BirodalomIsmeri[19][19]; // [k][e]: empire k has met empire e

int get_or_add_contact(int empire, int flag);
int find_contact_index(int empire);

// Sets the two empires at war (allies' relations, message 6, contacts).
void declare_war(int a, int b);
