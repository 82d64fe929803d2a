// Field tables of the scenario records.
#include "gamestate/scenario_fields.h"

#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"

#include <cstring>

// Describes the planet, building, fleet, design, relation and spy records as rows of keyword, byte
// offset and storage type, so one small set of accessors can serve all six. A caller picks a row
// from a table and hands it over with a record pointer and an entry index; at() turns these into
// an address, and the setters and getters convert the value by the row's type. The record arrives
// as void*, so it must be of the type the table was built for. Names are only described here: the
// accessors neither read nor write their text.
#define F(T, key, member, type)                                                                                        \
    {                                                                                                                  \
        key, offsetof(T, member), FieldType::type, 1, 0                                                                \
    }
// Entries are addressed from 1, so entry n is the member's element n and the member needs at least
// n + 1 elements; element 0 has no keyword. The scalar form is the same row with a count of 1,
// which makes the accessors ignore the index.
#define A(T, key, member, type, n)                                                                                     \
    {                                                                                                                  \
        key, offsetof(T, member), FieldType::type, n, 0                                                                \
    }
// The count stays 1, so the address is the start of the text, and the length goes into the last
// slot, which bit rows use for their bit number.
#define N(T, key, member, n)                                                                                           \
    {                                                                                                                  \
        key, offsetof(T, member), FieldType::name, 1, n                                                                \
    }
// The accessors touch a single byte at the member's offset and build a one-byte mask, so the
// number must be 0 to 7. Several rows may name the same member, one for each bit.
#define B(T, key, member, number)                                                                                      \
    {                                                                                                                  \
        key, offsetof(T, member), FieldType::bit, 1, number                                                            \
    }

// The type column is written by hand and nothing compares it with the member. It must match the
// member's real width: an i32 row on a two-byte member would make the setter overwrite the two
// bytes after it. The keyword is separate text, so renaming a member leaves the file format alone,
// while changing the string changes it.
const ScenarioField planet_fields[] = {
    N(BolygoTipus, "pnev", pNev, 20),
    F(BolygoTipus, "px", px, f32),
    F(BolygoTipus, "py", py, f32),
    F(BolygoTipus, "pTulaj", pTulaj, u8),
    F(BolygoTipus, "pFaj", pFaj, u8),
    F(BolygoTipus, "pFelszin", pFelszin, u8),
    F(BolygoTipus, "pMap", pMap, u8),
    F(BolygoTipus, "pGazdagsag", pGazdagsag, i32),
    F(BolygoTipus, "pLakossag", pLakossag, i32),
    F(BolygoTipus, "pLakossagUtolsoValtozas", pLakossagUtolsoValtozas, i32),
    F(BolygoTipus, "pHangulat", pHangulat, i32),
    F(BolygoTipus, "pAdo", pAdo, u8),
    F(BolygoTipus, "pAktGDP", pAktGDP, i32),
    F(BolygoTipus, "pOldGDP", pOldGDP, i32),
    F(BolygoTipus, "pAktTax", pAktTax, i32),
    F(BolygoTipus, "pOldTax", pOldTax, i32),
    F(BolygoTipus, "pAramTermeles", pAramTermeles, i32),
    F(BolygoTipus, "pAramIgeny", pAramIgeny, i32),
    F(BolygoTipus, "pEmberIgeny", pEmberIgeny, i32),
    F(BolygoTipus, "pTechLevel", pTechLevel, u8),
    F(BolygoTipus, "pEconomyType", pEconomyType, u8),
    F(BolygoTipus, "pAutoBuildOsszegyultPrioritas", pAutoBuildOsszegyultPrioritas, i32),
    F(BolygoTipus, "pAutoBuild", pAutoBuild, u8),
    F(BolygoTipus, "pPrioritas", pPrioritas, u8),
    F(BolygoTipus, "pRadarRange", pRadarRange, u8),
    F(BolygoTipus, "pTermelesKapacitas0", pTermelesKapacitas0, i32),
    F(BolygoTipus, "pTermelesKapacitas1", pTermelesKapacitas1, i32),
    F(BolygoTipus, "pVirusIdo", pVirusIdo, i16),
    F(BolygoTipus, "pVillogas", pVillogas, u8),
    F(BolygoTipus, "pKellSzolniFelfedezeskor", pKellSzolniFelfedezeskor, u8),
    F(BolygoTipus, "pBarat", pBarat, u8),
    A(BolygoTipus, "pMuholdak", pMuholdak, u8, 18),
    A(BolygoTipus, "pFelderites", pFelderites, i16, 18),
    A(BolygoTipus, "pSpBase", pSpBase, i16, 10),
    F(BolygoTipus, "pSpBaseHany", pSpBaseHany, i32),
    A(BolygoTipus, "pProblemak", pProblemak, i32, 19),
    A(BolygoTipus, "pSpecials", pSpecials, i16, 5),
    F(BolygoTipus, "pMoralCSokkentoBarkacs", pMoralCSokkentoBarkacs, i32),
    F(BolygoTipus, "pMoralCSokkentoBarkacsSebesseg", pMoralCSokkentoBarkacsSebesseg, i32),
    F(BolygoTipus, "szin", szin, i32),
    F(BolygoTipus, "bolygomeret", bolygomeret, u8),
    F(BolygoTipus, "csillagmeret", csillagmeret, u8),
    F(BolygoTipus, "SpinSpeed", SpinSpeed, u8),
    F(BolygoTipus, "Yaw", Yaw, u8),
    F(BolygoTipus, "Dist", Dist, u8),
    F(BolygoTipus, "Speed", Speed, u8),
};
// The size has to be taken here, because the header declares the table without a bound and sizeof
// cannot work on that elsewhere. The header's extern declaration also gives this const external
// linkage; without it the name would be local to this source.
const int planet_field_count = sizeof planet_fields / sizeof planet_fields[0];

// Position keywords differ from their members here: "ex", "ey" and "ez" go to x, y and height. The
// five state keywords share the one byte flags, bits 0 to 4, so writing one must preserve the
// other four.
const ScenarioField building_fields[] = {
    F(SurfaceBuilding, "eTipus", eTipus, u8),
    F(SurfaceBuilding, "eTulaj", eTulaj, u8),
    F(SurfaceBuilding, "eDamage", eDamage, i32),
    F(SurfaceBuilding, "eEpIdo", eEpIdo, i16),
    F(SurfaceBuilding, "ex", x, f32),
    F(SurfaceBuilding, "ey", y, f32),
    F(SurfaceBuilding, "ez", height, f32),
    F(SurfaceBuilding, "eModosito", eModosito, u8),
    B(SurfaceBuilding, "eAktiv", flags, 0),
    B(SurfaceBuilding, "eRepair", flags, 1),
    B(SurfaceBuilding, "eTooDamaged", flags, 2),
    B(SurfaceBuilding, "eNincsAram", flags, 3),
    B(SurfaceBuilding, "eMaffia", flags, 4),
    F(SurfaceBuilding, "eMennyiEnergy", eMennyiEnergy, i16),
    F(SurfaceBuilding, "eMennyiEmber", eMennyiEmber, i16),
    F(SurfaceBuilding, "eMennyireMukodik", eMennyireMukodik, i16),
};
const int building_field_count = sizeof building_fields / sizeof building_fields[0];

// On/off values are spread over three bytes: flags, special_flags and display_flags. Bits 0 and 1
// of special_flags have no row, so setting the others through this table leaves those two as they
// were.
const ScenarioField fleet_fields[] = {
    N(FleetRecord, "fNev", fNev, 20),
    F(FleetRecord, "fAzonosito", fAzonosito, i16),
    B(FleetRecord, "fHidden", flags, 0),
    B(FleetRecord, "fEltunes", flags, 1),
    A(FleetRecord, "fLathato", fLathato, u8, 18),
    F(FleetRecord, "fHovaVonulVissza", fHovaVonulVissza, i16),
    F(FleetRecord, "fSebesseg", fSebesseg, f32),
    F(FleetRecord, "fAbszolutSebesseg", fAbszolutSebesseg, f32),
    F(FleetRecord, "fMozgasTipus", fMozgasTipus, i16),
    F(FleetRecord, "fCelTipus", fCelTipus, i16),
    F(FleetRecord, "fCelX", fCelX, f32),
    F(FleetRecord, "fCelY", fCelY, f32),
    B(FleetRecord, "fSpecVirus", special_flags, 2),
    B(FleetRecord, "fSpecKolonizalo", special_flags, 3),
    B(FleetRecord, "fSpecTerraformalo", special_flags, 4),
    B(FleetRecord, "fSpecAtiranyitott", special_flags, 5),
    B(FleetRecord, "fKellSzolniFelfedezeskor", special_flags, 6),
    B(FleetRecord, "fVillogas", special_flags, 7),
    B(FleetRecord, "fMindigLathato", display_flags, 0),
    B(FleetRecord, "fBarat", display_flags, 1),
    B(FleetRecord, "fWormhole", display_flags, 2),
    B(FleetRecord, "fNeveLatszik", display_flags, 3),
    B(FleetRecord, "fCloaking", display_flags, 4),
    B(FleetRecord, "fSpecWormholeDeploy", display_flags, 5),
    B(FleetRecord, "fMeteor", display_flags, 6),
    F(FleetRecord, "fRadar", fRadar, f32),
};
const int fleet_field_count = sizeof fleet_fields / sizeof fleet_fields[0];

// The u8 rows hold 0 to 255 and larger input wraps: 300 written to tMaxTank is stored as 44. The
// two tPod arrays have the same count, 12, so both take indexes 1 to 12.
const ScenarioField design_fields[] = {
    N(TervTipus, "tNev", tNev, 20),
    F(TervTipus, "tTipus", tTipus, i16),
    F(TervTipus, "tEredetiTulaj", tEredetiTulaj, i16),
    F(TervTipus, "tLathato", tLathato, u8),
    F(TervTipus, "tNemLehetModositani", tNemLehetModositani, u8),
    F(TervTipus, "tEltuntetniHaNincs", tEltuntetniHaNincs, u8),
    F(TervTipus, "tUpgradeMire", tUpgradeMire, i32),
    F(TervTipus, "tGyartasIdo", tGyartasIdo, i32),
    F(TervTipus, "tAr", tAr, i32),
    F(TervTipus, "tMaxTank", tMaxTank, u8),
    F(TervTipus, "tEro", tEro, i32),
    F(TervTipus, "tHP", tHP, i32),
    F(TervTipus, "tKolonizalo", tKolonizalo, u8),
    F(TervTipus, "tTerraformalo", tTerraformalo, u8),
    F(TervTipus, "tVadasz", tVadasz, u8),
    F(TervTipus, "tUrbazis", tUrbazis, u8),
    F(TervTipus, "tUrbazisMozgathato", tUrbazisMozgathato, u8),
    F(TervTipus, "tSatellite", tSatellite, u8),
    F(TervTipus, "tSebesseg", tSebesseg, f32),
    F(TervTipus, "tAlap", tAlap, i32),
    F(TervTipus, "tAlapTalalmany", tAlapTalalmany, i32),
    F(TervTipus, "tHanyPod", tHanyPod, i32),
    A(TervTipus, "tPodTalalmany", tPodTalalmany, u8, 12),
    A(TervTipus, "tPodDarab", tPodDarab, u8, 12),
    F(TervTipus, "tRadar", tRadar, u8),
    F(TervTipus, "tFleetCloaking", tFleetCloaking, u8),
    F(TervTipus, "tKamuDarab", tKamuDarab, i32),
    F(TervTipus, "tKamuKills", tKamuKills, u8),
    F(TervTipus, "tKamuBeadasiEv", tKamuBeadasiEv, i32),
    F(TervTipus, "tKamuBeadasiHonap", tKamuBeadasiHonap, i32),
    F(TervTipus, "tKamuBeadasiNap", tKamuBeadasiNap, i32),
};
const int design_field_count = sizeof design_fields / sizeof design_fields[0];

// The i16 rows are signed, so negative values survive a write and a read; the two u8 rows at the
// end would give back 255 for a stored -1.
const ScenarioField relation_fields[] = {
    F(RelationRecord, "vMegbizhatatlan", vMegbizhatatlan, i16),
    F(RelationRecord, "vLebukottKemek", vLebukottKemek, i16),
    F(RelationRecord, "vRegiHaboruk", vRegiHaboruk, i16),
    F(RelationRecord, "vStoryViszony", vStoryViszony, i16),
    F(RelationRecord, "vDiplomViszony", vDiplomViszony, i16),
    F(RelationRecord, "vDiplomTulSokszorZavartal", vDiplomTulSokszorZavartal, i16),
    F(RelationRecord, "vEroviszony", vEroviszony, i16),
    F(RelationRecord, "vSzovetsegiRendszer", vSzovetsegiRendszer, i16),
    F(RelationRecord, "vTavolsag", vTavolsag, i16),
    F(RelationRecord, "vViszony", vViszony, i16),
    F(RelationRecord, "vTradeAgreement", vTradeAgreement, u8),
    F(RelationRecord, "vSzovetsegiAllapot", vSzovetsegiAllapot, u8),
};
const int relation_field_count = sizeof relation_fields / sizeof relation_fields[0];

// The name limit is 14 here, against 20 in the planet, fleet and design tables, so code handling
// names must take the length from the row and not assume one size.
const ScenarioField spy_fields[] = {
    N(KemTipus, "sNev", sNev, 14),
    F(KemTipus, "sStatusz", sStatusz, i16),
    F(KemTipus, "sFaj", sFaj, u8),
    F(KemTipus, "sKep", sKep, i16),
    F(KemTipus, "sUjonnanJelentkezett", sUjonnanJelentkezett, i16),
    F(KemTipus, "sKinekKettosKem", sKinekKettosKem, u8),
    F(KemTipus, "sKuldetes", sKuldetes, i16),
    F(KemTipus, "sCelFaj", sCelFaj, u8),
    F(KemTipus, "sCel", sCel, i16),
    F(KemTipus, "sCel2", sCel2, i16),
    F(KemTipus, "sIdo", sIdo, i32),
    F(KemTipus, "sIdoHatra", sIdoHatra, i32),
    F(KemTipus, "sIdoElkapasEllenorzes", sIdoElkapasEllenorzes, i32),
    A(KemTipus, "sTudas", sTudas, u8, 4),
    F(KemTipus, "sSzetoszthato", sSzetoszthato, i32),
    F(KemTipus, "sXP", sXP, i32),
    F(KemTipus, "sRang", sRang, u8),
    A(KemTipus, "sIsmerik", sIsmerik, u8, 8),
};
const int spy_field_count = sizeof spy_fields / sizeof spy_fields[0];

namespace {

// Gives the step between array entries. The default covers u8, name and bit; a new wider type
// needs its own case, or its entries would be placed one byte apart.
size_t width(FieldType t)
{
    switch (t) {
    case FieldType::i16: return 2;
    case FieldType::i32:
    case FieldType::f32: return 4;
    default: return 1;
    }
}

// Finds the byte where an entry starts. For pFelderites, an i16 array, entry 3 lies 3 * 2 = 6
// bytes past the member's offset and entry 18 lies 36 bytes past it. The index is not checked
// against the count, so the caller must stay within 1 to count.
uint8_t* at(void* record, const ScenarioField& f, int index)
{
    return static_cast<uint8_t*>(record) + f.offset + static_cast<size_t>(f.count > 1 ? index : 0) * width(f.type);
}

} // namespace

// Stores a whole number in whatever form the row asks for, so a caller with an integer need not
// look at the type first. Narrow types keep the low-order bits without clamping.
void set_field_int(void* record, const ScenarioField& f, int index, int32_t v)
{
    uint8_t* p = at(record, f, index);
    switch (f.type) {
    case FieldType::u8: *p = static_cast<uint8_t>(v); break;
    case FieldType::i16: {
        int16_t x = static_cast<int16_t>(v);
        // Copying bytes avoids writing through a cast pointer, so neither alignment nor aliasing
        // rules depend on how the record is laid out.
        std::memcpy(p, &x, 2);
        break;
    }
    case FieldType::i32: std::memcpy(p, &v, 4); break;
    // Handing over to the float setter cannot loop, since that one passes back only types other
    // than f32. Whole numbers beyond 2^24 may be rounded: 16777217 becomes 16777216.
    case FieldType::f32: set_field_float(record, f, index, static_cast<float>(v)); break;
    case FieldType::bit: {
        // Only the lowest bit of v counts, so 3 sets the flag and 2 clears it. With bit number 1
        // the mask is 2: a byte of 5 becomes 7 when set and returns to 5 when cleared, the
        // neighbouring flags untouched.
        uint8_t mask = static_cast<uint8_t>(1u << f.size_or_bit);
        *p = (v & 1) ? static_cast<uint8_t>(*p | mask) : static_cast<uint8_t>(*p & ~mask);
        break;
    }
    // A number has no meaning for a text member, so the record stays unchanged.
    case FieldType::name: break;
    }
}

// Counterpart of set_field_int for values read as floats; between them, either setter accepts any
// numeric or bit row.
void set_field_float(void* record, const ScenarioField& f, int index, float v)
{
    // The cast drops the fraction toward zero, so 2.9 is stored as 2 and -2.9 as -2. For these
    // rows v must be a finite number within the int32_t range, as the conversion is undefined
    // otherwise.
    if (f.type != FieldType::f32) return set_field_int(record, f, index, static_cast<int32_t>(v));
    std::memcpy(at(record, f, index), &v, 4);
}

// Reads an entry back widened to 32 bits: u8 comes out as 0 to 255, i16 keeps its sign, and a bit
// gives 0 or 1. Unlike the setters, the getters do not convert between whole numbers and floats.
int32_t field_int(const void* record, const ScenarioField& f, int index)
{
    // The const_cast only lets the shared address helper be used; nothing is written through the
    // pointer here.
    const uint8_t* p = at(const_cast<void*>(record), f, index);
    switch (f.type) {
    case FieldType::u8: return *p;
    case FieldType::i16: {
        int16_t x;
        std::memcpy(&x, p, 2);
        return x;
    }
    case FieldType::i32: {
        int32_t x;
        std::memcpy(&x, p, 4);
        return x;
    }
    case FieldType::bit: return (*p >> f.size_or_bit) & 1;
    // Reached for f32 and name. The 0 does not mean the member holds zero, so callers must check
    // the type and use field_float for f32 rows.
    default: return 0;
    }
}

// Gives the value of an f32 row and 0 for any other type, so an integer row has to go through
// field_int even when a float is wanted.
float field_float(const void* record, const ScenarioField& f, int index)
{
    float x = 0;
    if (f.type == FieldType::f32) std::memcpy(&x, at(const_cast<void*>(record), f, index), 4);
    return x;
}
