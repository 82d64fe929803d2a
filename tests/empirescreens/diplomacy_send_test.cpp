// What the diplomacy screen sends for each category, from what the player chose.
#include "empirescreens/diplomacy_send.h"

#include "empire/diplomac.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Compares all seven fields, so an unused field that is not reset to its expected -1 or 0 counts
// as a difference.
bool operator==(const DiplomacyOutgoing& a, const DiplomacyOutgoing& b)
{
    return a.tipus == b.tipus && a.fontos == b.fontos && a.Data1 == b.Data1 && a.Data2 == b.Data2 &&
           a.Data3 == b.Data3 && a.Data4 == b.Data4 && a.Data5 == b.Data5;
}

} // namespace

TEST(DiplomacySend, EachCategorySendsItsFields)
{
    // Leftovers of an earlier composition stand in every field a category does not use.
    DiplomacyChoice stale;
    stale.relation_subtype = 3, stale.joint_war_empire = 4, stale.provocation_subtype = 2, stale.incited_empire = 5;
    stale.given_kind = ITEM_MONEY, stale.given_value = 20000, stale.asked_kind = ITEM_MAPS, stale.asked_value = 3;
    stale.special = 7;
    struct Case {
        const char* why;
        int category;
        DiplomacyChoice choice;
        DiplomacyOutgoing expected;
    };
    // Copies of the leftovers with just the fields of one choice changed, so the other stale
    // values remain to be wrongly picked up.
    DiplomacyChoice joint_war = stale;
    joint_war.relation_subtype = ACT_JOINT_WAR, joint_war.joint_war_empire = 6;
    DiplomacyChoice incite = stale;
    // The empire comes from the leftovers: subtype 6 sends incited_empire 5, while subtype 2 sends
    // -1 in its place.
    incite.provocation_subtype = 6;
    DiplomacyChoice hostage_gift = stale;
    hostage_gift.given_kind = ITEM_HOSTAGE, hostage_gift.given_value = 2;
    // Expected fields run tipus, fontos, Data1 to Data5. The category is not the message type:
    // categories 0 to 5 send types 0, 6, 1, 2, 3 and 4. fontos is 1 for categories 0 and 1 and 0
    // for the others.
    const std::vector<Case> cases = {
        {"a proposal other than joint war names no empire", 0, stale, {0, 1, 3, -1, -1, -1, -1}},
        {"joint war on F", 0, joint_war, {0, 1, 7, 6, -1, -1, -1}},
        {"a provocation other than incitement names no empire", 1, stale, {6, 1, 2, -1, -1, -1, -1}},
        {"incitement against the chosen empire", 1, incite, {6, 1, 6, 5, -1, -1, -1}},
        {"give 20000, ask planet maps of E", 2, stale, {1, 0, 0, 20000, 1, 3, -1}},
        {"a demand sends what is asked first", 3, stale, {2, 0, 1, 3, -1, -1, -1}},
        {"a gift asks nothing back, whatever was composed before", 4, stale, {3, 0, 0, 20000, -1, -1, -1}},
        {"a hostage gift", 4, hostage_gift, {3, 0, 4, 2, -1, -1, -1}},
        {"a special", 5, stale, {4, 0, 7, 0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        DiplomacyOutgoing out = {};
        ASSERT_TRUE(diplomacy_outgoing_fields(c.category, c.choice, out)) << c.why;
        // Uses EXPECT_TRUE because the operator sits in this file's unnamed namespace, where
        // gtest's own comparison templates would not find it.
        EXPECT_TRUE(out == c.expected) << c.why;
    }
    DiplomacyOutgoing untouched = {9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(diplomacy_outgoing_fields(6, stale, untouched)) << "a category above 5 sends nothing";
}
