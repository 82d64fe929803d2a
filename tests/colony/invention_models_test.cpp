/*
 * Checks the table of model file names by invention number: lookups at chosen numbers must give
 * the listed name or an empty one, and the count of names over the whole table must match.
 */
#include "colony/invention_models.h"

#include <gtest/gtest.h>

#include <string_view>

// Spot checks across the categories, with their empty places: a shifted row would move every name after it.
TEST(InventionModelNamesTest, NamesSitAtTheirInventionNumbers) {
    const struct {
        int invention;
        std::string_view name;
    } cases[] = {
        {1, "vad1.xvb"},        {3, "vad4.xvb"},          {4, "vad3.xvb"},          {12, "fenkt.xvb"},
        {16, "muhold2.xvb"},    {17, "fe_laser1.xvb"},    {32, ""},                 {38, ""},
        {39, "computerjamm.xvb"}, {54, "Deflectors.xvb"}, {72, ""},                 {77, "ur_kurbazis.xvb"},
        {81, ""},               {91, "bar1.xvb"},         {100, ""},                {125, ""},
        {126, "ha_onmegs_e.xvb"}, {129, ""},              {138, "ke_naperomu_V2.xvb"}, {160, "Advancedrad.xvb"},
        {161, ""},              {170, "mine.xvb"},        {173, "lasermine.xvb"},   {177, "sp_hiperkiranto.xvb"},
        {183, "ko_eccm.xvb"},   {192, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(invention_model_name(c.invention), c.name) << c.invention;
    // 0 and 193 lie outside the numbers checked above, 1 to 192, and must give an empty name.
    EXPECT_EQ(invention_model_name(0), "");
    EXPECT_EQ(invention_model_name(193), "");

    // The count catches a name lost or added between the numbers checked above.
    int named = 0;
    for (auto name : InventionModelNames) named += name.empty() ? 0 : 1;
    EXPECT_EQ(named, 134);
}
