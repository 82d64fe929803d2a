// Diplomacy.
#pragma once


// Lockstep handler of the diplomacy commands 61 to 65; fifth in the order.
void handle_diplomacy_commands();

int get_contact_count();
void animate_diplomacy_screen();
void computer_diplomacy_tick();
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

enum RelationState : uint8_t {
    STATE_WAR = 1,
    STATE_TRUCE = 2,
    STATE_PEACE = 3,
    STATE_FRIENDSHIP = 4,
    STATE_ALLIANCE = 5
};
constexpr int RELATION_NEUTRAL = 5000;

extern RelationRecord Viszony[19][19];
extern uint8_t BirodalomIsmeri[19][19]; // [k][e]: empire k has met empire e

int get_or_add_contact(int empire, int flag);
int find_contact_index(int empire);

// ---- relations.cpp: the relation matrix and the daily standings ----

extern float empire_fleet_strength[19];  // attack total of the empire's fleets, rebuilt daily
extern int32_t empire_war_situation[19]; // 1 no war .. 5 no planet, rebuilt daily
extern const uint8_t regular_empire[19]; // ended for losing its planets
extern int32_t DiplomacyTimer[9][9];     // [actor][target]: days since the computer's own last message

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

// ---- story_topics.cpp: story topics of the diplomacy screen ----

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
// The file, the first time in a run (a loaded game needs the table too).
void read_diplomacy_specials_once();
// New game: the diplomacy module's start (the specials).
void reset_diplomacy();
// Index of the loaded special with the id, -1 none.
int find_special(int azon);
void Diplomacy_AddSpecial(int azon, int bir);
void Diplomacy_RemoveSpecial(int azon, int bir);
// A loaded granted table: every used entry's index names its own id in this run's table.
bool check_granted_specials(const GrantedSpecial* table, int count);

// ---- diplomacy_messages.cpp: messages, replies, contacts and their commands ----

// A proposal or offer from one empire to another; command 62's payload as it lies here.
struct DiplomacyMessage {
    uint8_t fontos; // shown even when the receiver refuses calls
    int32_t sent_time;
    int32_t kitol2; // sender
    int32_t kinek;  // receiver
    int32_t tipus;  // a DiplomacyMessageKind
    int32_t Data1, Data2, Data3, Data4, Data5;
    uint8_t handled; // withdrawn, in the receiver's stored copy
    int32_t ViszonyValtozo;
    int32_t text_pick; // the wording's choice, drawn from the message on arrival; never sent
};
static_assert(sizeof(DiplomacyMessage) == 52);
static_assert(offsetof(DiplomacyMessage, kitol2) == 8 && offsetof(DiplomacyMessage, handled) == 40);
static_assert(offsetof(DiplomacyMessage, text_pick) == 48);

// An answer; command 63's payload.
struct DiplomacyReply {
    int32_t Kitol; // the answering empire
    int32_t Kinek; // the empire that asked
    int32_t Tipus;
    int32_t sent_time;
    uint8_t Viszontvalasz;         // a counter-proposal
    uint8_t Viszontvalaszravalasz; // answers a counter-proposal
    uint8_t IgenVagyNem;           // 1 yes
    int32_t Data1, Data2, Data3, Data4, Data5;
    int32_t text_pick;
    int32_t Miert; // reason code
};
static_assert(sizeof(DiplomacyReply) == 48);
static_assert(offsetof(DiplomacyReply, Data1) == 20 && offsetof(DiplomacyReply, Miert) == 44);

enum DiplomacyMessageKind : int32_t {
    MSG_RELATION = 0,
    MSG_EXCHANGE = 1,
    MSG_DEMAND = 2,
    MSG_OFFER = 3,
    MSG_SPECIAL = 4,
    MSG_PROVOCATION = 6
};
enum RelationAction : int32_t {
    ACT_TRUCE = 0,
    ACT_PEACE = 1,
    ACT_WAR = 2,
    ACT_FRIENDSHIP = 3,
    ACT_END_FRIENDSHIP = 4,
    ACT_ALLIANCE = 5,
    ACT_END_ALLIANCE = 6,
    ACT_JOINT_WAR = 7,
    ACT_TRADE_AGREEMENT = 8
};
enum DealItemKind : int32_t {
    ITEM_MONEY = 0,
    ITEM_MAPS = 1,
    ITEM_PLANET = 2,
    ITEM_INVENTION = 3,
    ITEM_HOSTAGE = 4,
    ITEM_WAR = 5,
    ITEM_PEACE = 6
};

// The local player's record of an empire it has met.
struct DiplomacyContact {
    int32_t empire;
    int32_t controller; // PlayerKi of the empire when made
    int32_t reserved;
    uint8_t awaiting_answer;
    int32_t last_sent_time;
    uint8_t accepts_calls;
    uint8_t calls_refused;
    uint8_t message_outstanding;
    uint8_t message_pending;
    uint8_t reply_arrived;
    uint8_t screen_flag;
    int32_t screen_ints[3];
    int32_t screen_value;
    uint8_t counter_reply_arrived;
    DiplomacyMessage pending_message;
    DiplomacyReply last_reply;
    DiplomacyReply last_counter_reply;
};
static_assert(sizeof(DiplomacyContact) == 196);
static_assert(offsetof(DiplomacyContact, pending_message) == 48 && offsetof(DiplomacyContact, last_reply) == 100);

constexpr int MAX_CONTACTS = 20;
extern DiplomacyContact diplomacy_contacts[MAX_CONTACTS];
extern int32_t diplomacy_contact_count;
// The diplomacy screen's values that are saved with the game: its selected contact (-1 none),
// one further value and its copy of the contact count; the per-empire tables of its new-game
// reset (three random 0..9 tables, the contact's month 1..12, a day 30..39) and the marks of
// provocations sent.
extern int32_t diplomacy_selected_contact;
extern int32_t diplomacy_screen_value;
extern int32_t screen_contact_count;
extern int32_t diplomacy_random_a[19], diplomacy_random_b[19], diplomacy_contact_month[19], diplomacy_random_c[19];
extern int32_t diplomacy_day_table[19];
extern uint8_t diplomacy_sent_mark[19];
// The message and the reply being sent (kept for the save).
extern DiplomacyMessage outgoing_message;
extern DiplomacyReply outgoing_reply;

// Per pair [sender][receiver], the message to a human player that has no answer yet; a reply
// by command must answer it. Shared state (every machine keeps it alike), not in save files.
// The snapshot carries the table as it stands: its padding is a member, zero in every copy,
// so no stray byte of one machine's memory reaches another's state.
struct UnansweredMessage {
    uint8_t open;
    uint8_t padding[3];
    DiplomacyMessage message;
};
static_assert(sizeof(UnansweredMessage) == 56, "the snapshot's layout of an unanswered message");
extern UnansweredMessage unanswered_messages[19][9];

// Developer console's forced answer (ddip) and cheat mode count only in single-player games.
int forced_diplomacy_answer();
bool single_player_cheat();
// The scenario's ban on relation changes by the computers' own initiative.
extern int32_t ViszonyNemValtozhat;
// Its block of the stream; older files hold none and load it as 0.
bool serialise_frozen_relations(int mode, int version);

// The local player's record of the empire; nullptr when it has none.
DiplomacyContact* find_contact(int empire);
// An ended empire's contact loses the screen's selection and its counter-offer mark.
int deselect_defeated_contact(int empire);
// The diplomacy screen drops its lists and composition when its selection goes; it installs this.
extern void (*diplomacy_selection_dropped_hook)();
bool can_fulfil_pending_message();
void send_diplomacy_message(int from, int to, int fontos, int tipus, int d1, int d2, int d3, int d4, int d5,
                            int viszony_valtozo);
void send_diplomacy_reply(int from, int to, int viszontvalasz, int igen, int viszontvalaszravalasz, int tipus, int d1,
                          int d2, int d3, int d4, int d5, int miert);
void send_diplomacy_message_ai(int from, int to, int fontos, int tipus, int d1, int d2, int d3, int d4, int d5,
                               int viszony_valtozo);
void send_diplomacy_reply_ai(int from, int to, int viszontvalasz, int igen, int viszontvalaszravalasz, int tipus,
                             int d1, int d2, int d3, int d4, int d5, int miert);
void send_relation_message_ai(int from, int to, int action);
// Whether a deal of kind 1 to 3 (items d1/d2 and d3/d4; k asked, a answers) can be carried
// out now: each giver can pay and owns what it gives, and a peace is one of k's or a's; logs
// why not.
bool deal_possible(int kind, int d1, int d2, int d3, int d4, int k, int a);
void send_diplomacy_offer(int from, int to, int subtype, int value);
void request_war_declaration(int a, int b);
void send_call_permission(int target, int allowed);
void send_withdraw_message(int target);
void receive_diplomacy_message(int sender, DiplomacyMessage m);
void receive_diplomacy_reply(int sender, DiplomacyReply r);
// New game: the contacts emptied and the screen's per-empire values drawn.
void reset_diplomacy_contacts();
// Only what is the local player's own (contacts, screen values, the buffers being sent), the
// shared tables kept: a machine that joins a running game starts its own view afresh.
void reset_local_diplomacy();
// The diplomacy blocks of the game-state stream (contacts, screen tables, buffers, granted
// specials); false when a load failed (nothing is then changed). A memory-form stream that
// holds no such blocks (written before they existed) leaves an empty diplomacy state.
bool save_load_diplomacy(int mode, int version);
// What is the local player's own (records, screen values, the buffers being sent) set aside
// and emptied, and put back; for comparing the shared state of two machines.
void set_aside_local_diplomacy(bool aside);
// Lockstep handlers per command type: gamestate/commands.h.

// ---- ai_diplomacy.cpp: the computers' answers and initiatives ----

void apply_message_state_change(const DiplomacyMessage& m);
int adjust_relations_for_message(const DiplomacyMessage& m);
int64_t rate_deal_item(int empire, int item, int value, int demanded, int in_exchange, int state);
bool would_accept_truce(int a, int b, int bonus);
bool would_accept_peace(int a, int b, int bonus);
bool would_offer_alliance(int a, int b, int bonus);
bool decide_ai_diplomacy_answer(const DiplomacyMessage& m);
