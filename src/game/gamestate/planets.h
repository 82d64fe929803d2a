// The planet table: one fixed 392-byte record per planet, saved and sent raw.
#pragma once
#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "saved records are little-endian");

constexpr int MAX_PLANETS = 199; // planets 1..199; record 0 is the all-zero template
constexpr int PLANET_TABLE_SIZE = 200;
constexpr int EMPIRE_SLOTS = 19; // per-empire arrays: element 0 unused, 1..18 the empires

// The two production lines: line 0 ships, line 1 ground units, four queued slots each.
struct BolygoGyartasTipus {
    int16_t terv[2][4];      // design number of each slot, 0 = empty
    uint8_t mennyiseg[2][4]; // quantity ordered, 1..100
    uint8_t ismetles[2][4];  // repeat flag
    uint8_t azonosito[2][4]; // slot identity 1..4, travels with its item
    int32_t ido[2];          // build time still needed for slot 0's next unit
    uint8_t kesz[2];         // units of slot 0 finished so far
    uint8_t reserved_170[2]; // 1 in a new block
    uint8_t redirect_planet; // new ships fly to this planet, 0 = stay
    uint8_t orbitba[2][4];   // finished ground unit boards a fleet in orbit
    uint8_t reserved_181[3];
};
static_assert(sizeof(BolygoGyartasTipus) == 64);

struct BolygoTipus {
    char pNev[24];
    float px;
    float py;
    uint8_t pTulaj;
    uint8_t pFaj;
    uint8_t pFelszin;
    uint8_t pMap;
    int32_t pGazdagsag;
    int32_t pLakossag;
    int32_t pLakossagUtolsoValtozas;
    int32_t pHangulat;
    uint8_t pAdo;
    uint8_t reserved_53[3];
    int32_t pAktGDP;
    int32_t pOldGDP;
    int32_t pAktTax;
    int32_t pOldTax;
    int32_t pAramTermeles;
    int32_t pAramIgeny;
    int32_t pEmberIgeny;
    uint8_t pTechLevel;
    uint8_t pEconomyType;
    uint8_t reserved_86[2];
    int32_t pTankCount;
    int32_t pTankStrength;
    int32_t reserved_96; // cleared with the two ground totals
    uint8_t pHarcbanAll;
    uint8_t reserved_101[3];
    int32_t pAutoBuildOsszegyultPrioritas;
    uint8_t pAutoBuild;
    uint8_t pPrioritas;
    uint8_t pRadarRange;
    uint8_t reserved_111;
    int32_t pTermelesKapacitas0;
    int32_t pTermelesKapacitas1;
    BolygoGyartasTipus gyartas;
    int16_t pVirusIdo;
    uint8_t pVillogas;
    uint8_t pKellSzolniFelfedezeskor;
    uint8_t pBarat;
    uint8_t reserved_189[3];
    int32_t reserved_192; // -1 once attributes are rolled
    uint8_t pMuholdak[EMPIRE_SLOTS];
    uint8_t reserved_215;
    int16_t pFelderites[EMPIRE_SLOTS];
    int16_t pSpBase[11];
    int32_t pSpBaseHany;
    int32_t pProblemak[20];
    int16_t pSpecials[6];
    int32_t pMoralCSokkentoBarkacs;
    int32_t pMoralCSokkentoBarkacsSebesseg;
    int32_t szin;
    uint8_t bolygomeret;
    uint8_t csillagmeret;
    uint8_t SpinSpeed;
    uint8_t Yaw;
    uint8_t Dist;
    uint8_t Speed;
    uint8_t pStoryMark[2];
};
static_assert(sizeof(BolygoTipus) == 392);
static_assert(offsetof(BolygoTipus, px) == 24);
static_assert(offsetof(BolygoTipus, pTulaj) == 32);
static_assert(offsetof(BolygoTipus, pGazdagsag) == 36);
static_assert(offsetof(BolygoTipus, pAdo) == 52);
static_assert(offsetof(BolygoTipus, pAktGDP) == 56);
static_assert(offsetof(BolygoTipus, pEmberIgeny) == 80);
static_assert(offsetof(BolygoTipus, pTechLevel) == 84);
static_assert(offsetof(BolygoTipus, pTankCount) == 88);
static_assert(offsetof(BolygoTipus, pTankStrength) == 92);
static_assert(offsetof(BolygoTipus, pHarcbanAll) == 100);
static_assert(offsetof(BolygoTipus, pAutoBuildOsszegyultPrioritas) == 104);
static_assert(offsetof(BolygoTipus, pAutoBuild) == 108);
static_assert(offsetof(BolygoTipus, pRadarRange) == 110);
static_assert(offsetof(BolygoTipus, pTermelesKapacitas0) == 112);
static_assert(offsetof(BolygoTipus, gyartas) == 120);
static_assert(offsetof(BolygoTipus, gyartas) + offsetof(BolygoGyartasTipus, mennyiseg) == 136);
static_assert(offsetof(BolygoTipus, gyartas) + offsetof(BolygoGyartasTipus, ismetles) == 144);
static_assert(offsetof(BolygoTipus, gyartas) + offsetof(BolygoGyartasTipus, azonosito) == 152);
static_assert(offsetof(BolygoTipus, gyartas) + offsetof(BolygoGyartasTipus, ido) == 160);
static_assert(offsetof(BolygoTipus, gyartas) + offsetof(BolygoGyartasTipus, kesz) == 168);
static_assert(offsetof(BolygoTipus, gyartas) + offsetof(BolygoGyartasTipus, redirect_planet) == 172);
static_assert(offsetof(BolygoTipus, gyartas) + offsetof(BolygoGyartasTipus, orbitba) == 173);
static_assert(offsetof(BolygoTipus, pVirusIdo) == 184);
static_assert(offsetof(BolygoTipus, pVillogas) == 186);
static_assert(offsetof(BolygoTipus, pBarat) == 188);
static_assert(offsetof(BolygoTipus, reserved_192) == 192);
static_assert(offsetof(BolygoTipus, pMuholdak) == 196);
static_assert(offsetof(BolygoTipus, pFelderites) == 216);
static_assert(offsetof(BolygoTipus, pSpBase) == 254);
static_assert(offsetof(BolygoTipus, pSpBaseHany) == 276);
static_assert(offsetof(BolygoTipus, pProblemak) == 280);
static_assert(offsetof(BolygoTipus, pSpecials) == 360);
static_assert(offsetof(BolygoTipus, pMoralCSokkentoBarkacs) == 372);
static_assert(offsetof(BolygoTipus, szin) == 380);
static_assert(offsetof(BolygoTipus, bolygomeret) == 384);
static_assert(offsetof(BolygoTipus, Speed) == 389);
static_assert(offsetof(BolygoTipus, pStoryMark) == 390);

extern BolygoTipus Bolygok[PLANET_TABLE_SIZE];
extern int HanyBolygo;  // planets 1..HanyBolygo
extern int HanyBolygo2; // kept equal to HanyBolygo; the star map and the galaxy step loop over it

// Race x surface class suitability in percent (rows 1..14, columns 1..8; row and column 0 zero).
extern const int32_t RaceClassSuitability[15][9];

// The production block of a new colony: identities 1..4 in both lines, reserved bytes 1, 1.
BolygoGyartasTipus default_production_block();

// True for planet numbers 1..HanyBolygo.
bool planet_in_table(int planet);

// ---- planets.cpp: saved block -----------------------------------------------------------

bool serialise_planets(int mode);
