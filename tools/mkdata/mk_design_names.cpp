// The default names of the designs that the computer players make (string group 59,
// "s_design.txt"): an entry hull x 10 names the hull for every maker, an entry
// maker x 1000 + hull x 10 + variant names one maker's first or second variant.
#include "archives.h"
#include "mkdata.h"

MKDATA_WRITER("computer design names", 100)
{
    (void)out;
    static const struct {
        int hull;
        const char* name;
    } hulls[] = {{5, "Picket"}, {6, "Lancer"}, {7, "Warden"}, {8, "Bastion"}, {9, "Paladin"}, {10, "Dreadnought"},
                 {11, "Leviathan"}, {19, "Trooper"}, {20, "Strider"}, {21, "Rampart"}, {22, "Juggernaut"},
                 {23, "Colossus"}};
    for (const auto& h : hulls) mkdata::add_string("s_design.txt", h.hull * 10, h.name);
    // Two makers give their warships names of their own, a second variant too.
    static const struct {
        int maker, hull, variant;
        const char* name;
    } own[] = {{2, 5, 0, "Harrow Skiff"}, {2, 5, 1, "Harrow Skiff II"}, {2, 6, 0, "Harrow Spear"},
               {3, 5, 0, "Vantor Wasp"},  {3, 6, 0, "Vantor Hornet"},    {3, 6, 1, "Vantor Hornet B"}};
    for (const auto& o : own)
        mkdata::add_string("s_design.txt", o.maker * 1000 + o.hull * 10 + o.variant, o.name);
}
