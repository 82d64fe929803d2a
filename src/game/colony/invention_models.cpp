/*
 * Turns invention numbers and unit type rows into model file names by looking them up in two fixed
 * tables. Both lookups take numbers that start at 1, test the range, subtract 1 for the index and
 * answer an empty view when there is no name. The views point at string literals, so they stay
 * valid for the whole run and the caller has nothing to free.
 */
#include "colony/invention_models.h"

// The place in the list is the key: twelve blocks of 16, so invention 33 is index 32, the first
// name of category 3. The "" entries hold their places. Dropping one would shift the names after
// it, and the array would still compile with its tail filled by empty views.
const std::array<std::string_view, INVENTION_MODEL_COUNT> InventionModelNames = {
    // Category 1
    "vad1.xvb", "vad2.xvb", "vad4.xvb", "vad3.xvb", "romb51.xvb", "romb51.xvb", "freg51.xvb", "freg51.xvb",
    "cirk51.xvb", "cirk51.xvb", "flag51.xvb", "fenkt.xvb", "kolonizalo.xvb", "terra2.xvb", "muhold1.xvb",
    "muhold2.xvb",
    // Category 2
    "fe_laser1.xvb", "fe_laser2.xvb", "fe_laser3.xvb", "fe_laser4.xvb", "fe_laser5.xvb", "fe_neutrongun.xvb",
    "fe_impulzus.xvb", "fe_fotonagyu.xvb", "fe_mezonagyu.xvb", "fe_lebenito.xvb", "fe_manipulator.xvb",
    "fe_antianyagveto.xvb", "fe_halalagyu.xvb", "fe_cargo1.xvb", "fe_cargo2.xvb", "",
    // Category 3
    "ko_radar1.xvb", "ko_radar2.xvb", "ko_radar3.xvb", "ko_radar4.xvb", "ko_harcic.xvb", "", "computerjamm.xvb",
    "ko_ecm1.xvb", "ko_ecm2.xvb", "ko_eccm.xvb", "", "", "", "", "", "",
    // Category 4
    "pa_pajzs1.xvb", "pa_pajzs2.xvb", "pa_pajzs3.xvb", "pa_pajzs4.xvb", "pa_vedoburok.xvb", "Deflectors.xvb",
    "pa_alcazopod.xvb", "pa_alcazopajzs.xvb", "pa_hajtomu1.xvb", "pa_hajtomu2.xvb", "pa_hajtomu3.xvb",
    "pa_hajtomu4.xvb", "pa_hajtomu5.xvb", "", "", "",
    // Category 5
    "to_torpedo1.xvb", "to_torpedo2.xvb", "tf_bomba2.xvb", "to_ambomba1.xvb", "to_ambomba2.xvb", "to_megabomba.xvb",
    "to_virusbomba.xvb", "", "", "", "", "", "ur_kurbazis.xvb", "ur_urbazis.xvb", "ur_nehezur.xvb", "ur_murbazis.xvb",
    // Category 6
    "", "po_kislako.xvb", "po_nagylako.xvb", "po_kajagyar.xvb", "po_akajagyar.xvb", "po_korhaz.xvb",
    "po_rendorseg.xvb", "po_tuzoltosag.xvb", "po_viztarozo.xvb", "po_park.xvb", "bar1.xvb", "po_disco.xvb",
    "po_stadion.xvb", "", "", "",
    // Category 7
    "ga_fejlkp_civ.xvb", "ga_fejlkp_mech.xvb", "ga_fejlkp_comp.xvb", "", "", "ga_urhajogyar.xvb", "ga_aurhajogy.xvb",
    "ga_tankgyar.xvb", "ga_atankgyar.xvb", "ga_luxuscikkgyar.xvb", "ga_aluxusgy.xvb", "ga_hadigyar.xvb",
    "ga_kemkozpont.xvb", "", "", "",
    // Category 8
    "ha_agyu3.xvb", "ha_agyu2.xvb", "ha_agyu1.xvb", "ha_agyu4.xvb", "ha_laktanya1.xvb", "ha_laktanya2.xvb",
    "ha_laktanya3.xvb", "ha_laktanya4.xvb", "ha_pajzs1.xvb", "ha_pajzs2.xvb", "ha_pajzs3.xvb", "ha_bunker.xvb", "",
    "ha_onmegs_e.xvb", "ha_hangar.xvb", "",
    // Category 9
    "", "", "ke_energiak1.xvb", "ke_energiak2.xvb", "ke_tozsde.xvb", "ke_bank.xvb", "ke_kurkikoto.xvb",
    "ke_raktar.xvb", "", "ke_naperomu_V2.xvb", "ke_magmaeromu_V2.xvb", "ke_mezoneromu_V2.xvb", "", "", "", "",
    // Category 10
    "ta_ktankalap.xvb", "kozepes.xvb", "ta_ltelepito.xvb", "ta_ltankalap.xvb", "ta_legparn.xvb", "missilejamm.xvb",
    "ta_rzavaropod1.xvb", "ta_rzavaropod2.xvb", "suspensor.xvb", "tf_bomba1.xvb", "tf_bomba2.xvb", "airstrikepod.xvb",
    "laserstrikepod.xvb", "ta_onjtpod.xvb", "ta_mprojector.xvb", "Advancedrad.xvb",
    // Category 11
    "", "", "", "", "", "", "", "", "", "mine.xvb", "fusionmine.xvb", "macinegunmine.xvb", "lasermine.xvb", "", "",
    "",
    // Category 12
    "sp_hiperkiranto.xvb", "", "sp_kristalyolv.xvb", "sp_kristalyolv.xvb", "", "", "ko_eccm.xvb", "", "", "", "", "",
    "", "", "", "",
};

std::string_view invention_model_name(int invention) {
    // The range is tested before the subtraction, because 0 - 1 cast to size_t would be a huge
    // index. Callers should use empty() on the result: this view has a null data pointer, while a
    // "" entry has a valid one.
    if (invention < 1 || invention > INVENTION_MODEL_COUNT) return {};
    return InventionModelNames[static_cast<size_t>(invention - 1)];
}

std::string_view unit_model_name(int row)
{
    // Rows 14 and 15 share one model, so a file name does not lead back to a single row.
    static constexpr std::array<std::string_view, 19> names = {
        "gepagyuv0.xvb", "konnyuv0.xvb", "laseragyu.xvb", "nehez.xvb",    "megav0.xvb",       "raketas1.xvb",
        "raketas2.xvb",  "fagyaszto.xvb", "mani.xvb",     "a1v0+.xvb",    "a2v0+.xvb",        "a3v0+.xvb",
        "a4v0+.xvb",     "fr1v2+.xvb",    "fr1v2+.xvb",   "fr3v2+.xvb",   "fr4v2++.xvb",      "airstrikepod.xvb",
        "laserstrikepod.xvb"};
    // Row 19 reads index 18, the last one; rows 0 and 20 give the empty view without touching the
    // array.
    return row >= 1 && row <= int(names.size()) ? names[std::size_t(row - 1)] : std::string_view();
}
