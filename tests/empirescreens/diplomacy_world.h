// The diplomacy state the offer-list and screen tests start from.
#pragma once
#include "empire/diplomac.h"
#include "empirescreens/offer_menus.h"
#include "gamestate/planets.h"

#include <cstring>

// The lists, relations, planets, contacts and the provocation marks emptied.
inline void clear_diplomacy_world()
{
    std::memset(offer_menus, 0, sizeof offer_menus);
    std::memset(Viszony, 0, sizeof Viszony);
    std::memset(BirodalomIsmeri, 0, sizeof BirodalomIsmeri);
    std::memset(Bolygok, 0, sizeof Bolygok);
    std::memset(diplomacy_contacts, 0, sizeof diplomacy_contacts);
    std::memset(diplomacy_sent_mark, 0, sizeof diplomacy_sent_mark);
}
