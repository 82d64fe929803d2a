#include "empirescreens/diplomacy_send.h"

#include "empire/diplomac.h"

bool diplomacy_outgoing_fields(int category, const DiplomacyChoice& c, DiplomacyOutgoing& out)
{
    switch (category) {
    case 0:
        out = {MSG_RELATION, 1, c.relation_subtype, c.relation_subtype == ACT_JOINT_WAR ? c.joint_war_empire : -1,
               -1, -1, -1};
        return true;
    case 1:
        out = {MSG_PROVOCATION, 1, c.provocation_subtype, c.provocation_subtype == 6 ? c.incited_empire : -1,
               -1, -1, -1};
        return true;
    case 2: out = {MSG_EXCHANGE, 0, c.given_kind, c.given_value, c.asked_kind, c.asked_value, -1}; return true;
    case 3: out = {MSG_DEMAND, 0, c.asked_kind, c.asked_value, -1, -1, -1}; return true;
    // A gift asks nothing back: its second item is empty, as a demand's is, not the leftover of
    // the message composed before.
    case 4: out = {MSG_OFFER, 0, c.given_kind, c.given_value, -1, -1, -1}; return true;
    case 5: out = {MSG_SPECIAL, 0, c.special, 0, 0, 0, -1}; return true;
    default: return false;
    }
}
