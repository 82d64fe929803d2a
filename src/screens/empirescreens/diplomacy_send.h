// The fields of a message that the diplomacy screen sends, from what the player chose.
#pragma once

// What the composition lists hold when the send item is pressed; -1 where nothing was chosen.
struct DiplomacyChoice {
    int relation_subtype = -1;    // list 41
    int joint_war_empire = -1;    // list 63
    int provocation_subtype = -1; // list 19
    int incited_empire = -1;      // list 49
    int given_kind = -1, given_value = -1;
    int asked_kind = -1, asked_value = -1;
    int special = -1; // list 50
};

struct DiplomacyOutgoing {
    int tipus, fontos, Data1, Data2, Data3, Data4, Data5;
};

// Category 0 relation proposal, 1 provocation, 2 exchange, 3 demand, 4 gift, 5 special; false
// for any other (nothing is sent).
bool diplomacy_outgoing_fields(int category, const DiplomacyChoice& choice, DiplomacyOutgoing& out);
