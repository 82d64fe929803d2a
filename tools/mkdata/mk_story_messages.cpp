// The messages of the opening stories, the second random set, the Tolvane series and the game
// modes: what each tells, the answers whose parts the stories wait for, and the aliases they set.
#include "story_messages.h"

namespace {

using mkdata::SPEAKER_ADVISOR;
using mkdata::SPEAKER_ENVOY;
using mkdata::SPEAKER_OFFICER;
using mkdata::SPEAKER_PIRATE;
using mkdata::SPEAKER_SPY;
using mkdata::SPEAKER_TRADER;
using mkdata::StoryMessageRow;

// Initialisers go by position: id, speaker, flag, three texts, the answers, then one more text
// after them, which here only message 41 has; a row without answers that needs that text must
// still put an empty brace pair in the answers' place. Ids are the story number times ten plus a
// step, so 104 is step 4 of story 10 and 46 is step 6 of story 4. Steps may have gaps, as 43 and
// 45 do, so don't renumber to close them. 9221 and 9223 are 9000 plus 221 and 223: the same news
// in other words, to be changed together with them.
const StoryMessageRow opening_messages[] = {
    // 1: the pirate base
    {11, SPEAKER_OFFICER, true, "Pirate base", "at #1#",
     "Our scouts found a base of the United Pirates on #1#.\nIts fleets raid our space. Take the planet and the raids "
     "end."},
    {12, SPEAKER_OFFICER, false, "Base taken", "Pirates beaten",
     "Our troops hold the pirate base. The merchants of the sector pay us 12000 for it."},
    {13, SPEAKER_OFFICER, true, "Pirate fleet", "A third fleet",
     "A third pirate fleet, stronger than the others, has left the base. It comes for us."},
    // 4: the virus carrier
    {41,
     SPEAKER_PIRATE,
     true,
     "A pirate demand",
     "Pay or suffer",
     "Your busiest world is a fine target for our virus ship.\nPay 7000 and we stay away.",
     {{4, "We do not pay pirates.", "Then watch your people fall sick."},
      {6, "Come and try.", "We shall. Soon."},
      {7, "Here are 7000. Stay away.", "A wise choice. You will not see us."}},
     "Our carrier spreads a plague that no doctor of yours can stop. The price is small."},
    {42, SPEAKER_OFFICER, false, "Carrier destroyed", "No plague",
     "The pirate virus carrier was destroyed before it reached our planet."},
    {44, SPEAKER_OFFICER, true, "Virus outbreak", "The carrier struck",
     "The pirate carrier has released its virus. Our people fall sick."},
    {46, SPEAKER_OFFICER, false, "Carrier destroyed", "The plague fades",
     "The virus carrier is destroyed. Without it the plague will soon be over."},
    // 5: the raider of empire 13
    {51, SPEAKER_OFFICER, true, "A raider", "Heading for #1#",
     "A fast raider of unknown origin crossed our border.\nIt hunts our fleets and heads for #1#."},
    {52, SPEAKER_OFFICER, false, "Raider beaten", "Its plans are ours",
     "The raider is beaten. Our engineers study the plans found in its wreck."},
    {53, SPEAKER_OFFICER, true, "The raider won", "It goes on", "The raider beat our fleet and goes on with its hunt."},
    {54, SPEAKER_OFFICER, false, "Landing repelled", "Our troops held",
     "The raider's troops landed and were thrown back."},
    // 6: the pirate base planet 61
    {61, SPEAKER_OFFICER, true, "Pirate base", "at #1#",
     "The pirates have taken #1# as their base. Drive them out before they grow strong."},
    {62, SPEAKER_TRADER, false, "Thanks of traders", "The base is gone",
     "The pirate base is gone. The traders thank you with 15000."},
    {63, SPEAKER_OFFICER, true, "Pirate base grows", "Others move in",
     "The pirate base still stands. A neighbouring empire sends its own fleet against it."},
    {64, SPEAKER_TRADER, false, "Thanks of traders", "With help",
     "The pirate base is gone, taken with our neighbour's help. The traders pay 10000."},
    // 7: the troop order
    {71, SPEAKER_ENVOY, false, "An order", "Ground troops",
     "A colony of the traders needs ground troops. We will send our order soon."},
    {72,
     SPEAKER_ENVOY,
     false,
     "Troop order",
     "#1# units",
     "We order #1# ground units, delivered to #3# within #4# days.\nWe pay #2# on delivery.",
     {{2, "We accept the order.", "Good. Deliver them to #3# in time."},
      {3, "We cannot take it.", "A pity. We ask elsewhere."}}},
    {73,
     SPEAKER_ENVOY,
     false,
     "Another order",
     "Destroyers",
     "The troops arrived. Now we need destroyers. Build them for a year at a lower cost?",
     {{2, "We build them.", "Then your yards have a year."}, {3, "No, thank you.", "As you wish."}}},
    {74, SPEAKER_ENVOY, false, "Order lapsed", "No troops came", "The troops never came. The order is cancelled."},
    // 8: a design on the market
    {81, SPEAKER_TRADER, false, "A design", "On the market",
     "We put a ship design of ours on the market at a third of its price. Look at it."},
    {82, SPEAKER_TRADER, false, "Offer over", "The design left", "The offered design has left the market."},
    {83, SPEAKER_TRADER, false, "Design bought", "Deal done", "You bought our design. May it serve you well."},
    // 9: the trade agreement
    {91,
     SPEAKER_ENVOY,
     false,
     "Trade offer",
     "from #1#",
     "The #1# offers a trade agreement. Its price is #2#.",
     {{2, "We sign.", "Our traders will build a centre with you."},
      {3, "Ask us later.", "We shall ask again."},
      {4, "No agreement.", "Then we part."}}},
    {92,
     SPEAKER_ENVOY,
     false,
     "Trade offer",
     "#1# again",
     "The #1# asks again for a trade agreement at #2#.",
     {{2, "We sign.", "Our traders will build a centre with you."},
      {3, "No agreement.", "Then we part."},
      {4, "Never ask again.", "We shall not."}}},
    // 10 and 11: the new colony
    {101, SPEAKER_ADVISOR, false, "New colony", "#1#",
     "Our new colony #1# is founded. Grow it to #2# thousand people and the council rewards you."},
    {102, SPEAKER_ADVISOR, false, "Colony grown", "A reward", "The colony has grown. The council pays #1# thousand."},
    {104, SPEAKER_ADVISOR, false, "Colony too small", "Time is up",
     "The colony did not grow in time. There is no reward."},
    {111, SPEAKER_ADVISOR, false, "Found a colony", "A task",
     "The council asks for a new colony. Send a colony ship to a free planet."},
    {112, SPEAKER_ADVISOR, false, "Colony founded", "Good news", "A new colony is founded. Our people celebrate."},
    {113, SPEAKER_ADVISOR, false, "No colony", "Too late", "No colony was founded in time."},
    // 12: a cheap invention
    {121, SPEAKER_ADVISOR, false, "Cheap research", "#1#",
     "Our scientists found a shortcut: #1# costs a third of its price and time."},
    {122, SPEAKER_ADVISOR, false, "Research done", "A shortcut paid", "The cheap invention is developed."},
    // 19: the saboteur
    {191, SPEAKER_OFFICER, true, "Sabotage", "at #1#",
     "A saboteur damaged a building on #1#. Our counter-intelligence hunts for him."},
    {193, SPEAKER_SPY, false, "Saboteur caught", "He talks", "We caught the saboteur. He tells us who sent him."},
    // 20: steal an invention
    {201, SPEAKER_SPY, false, "A rival", "#1#", "The #1# holds #2#. Their scientists know more than ours."},
    {202, SPEAKER_SPY, false, "A chance", "Spy on #1#", "Send a spy to the #1# to find out what they develop."},
    {203, SPEAKER_SPY, false, "Found", "#1#",
     "Our spy found their work on #1#. Steal it before we develop it ourselves."},
    {204, SPEAKER_SPY, false, "Plans stolen", "Well done", "Our spy has stolen the plans."},
    {205, SPEAKER_SPY, false, "No need", "We made it", "We developed the invention ourselves. The theft is off."},
    {206, SPEAKER_SPY, false, "Nothing new", "Try again", "The spy found nothing we lack. Try once more."},
    {207, SPEAKER_SPY, false, "Nothing new", "We give up", "Again nothing we lack. The plan is given up."},
    // 21: a turned spy
    {211, SPEAKER_SPY, false, "A rumour", "A traitor", "One of our spies may be working for another empire."},
    {213, SPEAKER_SPY, true, "Traitor", "He served them",
     "The traitor served the enemy for a year. Our people are shaken."},
    {214, SPEAKER_SPY, false, "Traitor found", "Caught", "The double agent is caught."},
    {215, SPEAKER_SPY, false, "Traitor gone", "He is lost", "The double agent is gone."},
    // 22: reach the nearest candidate planet
    {221, SPEAKER_ADVISOR, false, "A planet", "#1#", "The council wants a ship at #1#. Be the first there."},
    {9221, SPEAKER_ADVISOR, false, "A planet", "#1#", "Our elders speak of #1#. Reach it first."},
    {223, SPEAKER_ADVISOR, false, "Planet reached", "#1#", "We reached #1# first. The council pays 20000."},
    {9223, SPEAKER_ADVISOR, false, "Planet reached", "#1#", "We are the first on #1#. The elders give 20000."},
    // 23: the elusive fleet and its escort
    {231, SPEAKER_OFFICER, false, "Elusive fleet", "Catch it",
     "A foreign fleet roams our space and flees from our ships. Catch it."},
    {232, SPEAKER_OFFICER, true, "An escort", "It is guarded", "An escort has joined the elusive fleet."},
    {233, SPEAKER_OFFICER, false, "Fleet destroyed", "With its escort",
     "The elusive fleet and its escort are destroyed. A reward of 14000 is ours."},
    {234, SPEAKER_OFFICER, false, "Fleet destroyed", "Before its escort",
     "The elusive fleet is destroyed before help came. A reward of 25000 is ours."},
    {235, SPEAKER_OFFICER, false, "Fleet gone", "It escaped", "The elusive fleet has left our space."},
    {236, SPEAKER_OFFICER, false, "Escort destroyed", "Go on", "The escort is destroyed. The fleet is alone again."},
    // 24: the stranded friendly ship
    {241, SPEAKER_TRADER, false, "Stranded", "#1#",
     "The convoy #1# is stranded near our space. Send a ship to help it."},
    {242, SPEAKER_TRADER, false, "Thank you", "#1#", "Our ship reached #1#. Its traders pay 4000."},
    {243, SPEAKER_TRADER, false, "Lost", "#1#", "No help came. The convoy #1# left on its own."},
};
// The table sits in an unnamed namespace, so code outside this source file can't reach it by name,
// and this line is the only place here that uses it. Without it the opening messages would compile
// but go nowhere. It must follow the array's definition, since it names the array. No row count is
// passed, so a message added to the table needs no second edit here.
MKDATA_STORY_MESSAGES(opening_messages);

// The ship offers 220-229: N*10 first, N*10+1 asked again (222 and 226 are asked once).
#define OFFER_ANSWERS                                                                                                  \
    {                                                                                                                  \
        {2, "We buy.", "The ships are yours."}, {3, "Ask us later.", "We shall ask again."},                           \
        {                                                                                                              \
            4, "No, thank you.", "Then we part."                                                                       \
        }                                                                                                              \
    }
// A refusal is part 3 here but part 4 in the offers above, where 3 means "ask later", so swapping
// one macro for the other in a row changes what the same number stands for. Messages 2220 and 2260
// use this one. The body is a braced list that lands in the answers' position of a row, after the
// third text. Each line but the last needs its backslash, and a // comment inside would swallow
// the rest, because the lines are joined before comments are removed.
#define GIFT_ANSWERS                                                                                                   \
    {                                                                                                                  \
        {2, "We take them.", "The ships are yours."}, { 3, "No, thank you.", "As you wish." }                          \
    }

// Ids follow the same scheme with three-digit story numbers: 2201 is step 1 of story 220. An offer
// and its repeat each spell out the price as plain text, 80000 in both 2200 and 2201, so change
// the two together. Answer parts usually start at 2, but 2310 starts at 3, so its "Build it." is 3
// while the one in 2300 is 2; take the number from the row and not from the answer's place in the
// list. In 2340 and 2350 the part is one more than the placeholder it keeps: part 3 keeps #2#.
const StoryMessageRow second_set_messages[] = {
    {2200, SPEAKER_TRADER, false, "Ship offer", "Heavy guns", "Ships with heavy guns for 80000.", OFFER_ANSWERS},
    {2201, SPEAKER_TRADER, false, "Ship offer", "Heavy guns again", "Our heavy gun ships, still 80000.", OFFER_ANSWERS},
    {2210, SPEAKER_TRADER, false, "Ship offer", "Sharp aim", "Ships that aim better, for 200000.", OFFER_ANSWERS},
    {2211, SPEAKER_TRADER, false, "Ship offer", "Sharp aim again", "The sharp-aimed ships, still 200000.",
     OFFER_ANSWERS},
    {2220, SPEAKER_ENVOY, false, "A gift", "Ships", "Our friends give you ships for nothing.", GIFT_ANSWERS},
    {2230, SPEAKER_TRADER, false, "Ship offer", "Cheap ships", "Old but sound ships for 27000.", OFFER_ANSWERS},
    {2231, SPEAKER_TRADER, false, "Ship offer", "Cheap ships again", "The old ships, still 27000.", OFFER_ANSWERS},
    {2240, SPEAKER_TRADER, false, "Ship offer", "Battle ships", "Battle ships for 230000.", OFFER_ANSWERS},
    {2241, SPEAKER_TRADER, false, "Ship offer", "Battle ships again", "The battle ships, still 230000.", OFFER_ANSWERS},
    {2260, SPEAKER_ENVOY, false, "A gift", "Veterans", "Veteran ships join you for nothing.", GIFT_ANSWERS},
    {2270, SPEAKER_PIRATE, true, "Pirate offer", "Buy or be hunted",
     "Buy our ships for 10000, or our hunters come for you.", OFFER_ANSWERS},
    {2271, SPEAKER_PIRATE, true, "Pirate offer", "Last chance", "Our ships, 10000. Last time we ask.", OFFER_ANSWERS},
    {2280, SPEAKER_TRADER, false, "Ship offer", "Quick guns", "Ships with quick guns for 24000.", OFFER_ANSWERS},
    {2281, SPEAKER_TRADER, false, "Ship offer", "Quick guns again", "The quick gun ships, still 24000.", OFFER_ANSWERS},
    {2290, SPEAKER_TRADER, false, "Ship offer", "Elite ships", "Elite ships for 250000.", OFFER_ANSWERS},
    {2291, SPEAKER_TRADER, false, "Ship offer", "Elite ships again", "The elite ships, still 250000.", OFFER_ANSWERS},
    // 230: the strike ship against an enemy's people
    {2300,
     SPEAKER_SPY,
     false,
     "A dark offer",
     "Against #1#",
     "A ship that halves the people of the #1#'s planets. It strikes three times at most.",
     {{2, "Build it.", "The plans are yours."}, {3, "No.", "Forget we asked."}}},
    {2301, SPEAKER_SPY, false, "Strikes over", "The ships are spent", "The strike ships are spent."},
    {2302, SPEAKER_SPY, false, "A strike", "People lost", "A strike ship halved the people of an enemy planet."},
    {2304, SPEAKER_SPY, false, "Offer over", "No strike", "The strike ships were never used."},
    // 231: the ship that destroys a planet
    {2310,
     SPEAKER_SPY,
     false,
     "A dark offer",
     "Against #1#",
     "A ship that destroys a whole planet. We name #1#.",
     {{3, "Build it.", "The plans are yours."}, {4, "No.", "Forget we asked."}},
     "One ship, one strike, and #1# is gone."},
    {2312, SPEAKER_OFFICER, true, "Planet destroyed", "The strike", "The planet is destroyed."},
    {2320, SPEAKER_ADVISOR, false, "New maps", "Planets found", "Our maps show new planets."},
    // 233: the mark of three planets
    {2330,
     SPEAKER_ADVISOR,
     false,
     "Hard work",
     "#1#",
     "Make #1#, #2# and #3# work harder for three years? Their people will grumble.",
     {{2, "Make them work.", "It is ordered."}, {3, "No.", "As you wish."}}},
    {2331, SPEAKER_ADVISOR, false, "Work done", "Rest again", "The three years of hard work are over."},
    // 234 and 235: the people to lose
    {2340,
     SPEAKER_ADVISOR,
     true,
     "A hard choice",
     "People",
     "A sickness spreads. Choose how many stay: #1#, #2# or #3#.",
     {{2, "Keep #1#.", "So be it."}, {3, "Keep #2#.", "So be it."}, {4, "Keep #3#.", "So be it."}}},
    {2341, SPEAKER_ADVISOR, false, "Sickness over", "Spirits rise", "The sickness is over. Spirits rise."},
    {2342, SPEAKER_ADVISOR, false, "Sickness over", "#1#", "The sickness is over, and we learnt #1#."},
    {2350,
     SPEAKER_OFFICER,
     true,
     "Call to arms",
     "People",
     "War needs people. Choose how many stay home: #1#, #2# or #3#.",
     {{2, "Keep #1#.", "So be it."}, {3, "Keep #2#.", "So be it."}, {4, "Keep #3#.", "So be it."}}},
    {2351, SPEAKER_OFFICER, false, "Reinforcements", "A new fleet", "The new fleet is ready."},
    // 236: a colony's gift
    {2360,
     SPEAKER_ADVISOR,
     false,
     "A gift",
     "from #1#",
     "#1# sends 12000 to the treasury.",
     {{2, "Thank them.", "They are proud."},
      {3, "Ask them for more.", "They will think about it."},
      {4, "Honour them.", "Their spirits rise."}}},
    {2361,
     SPEAKER_ADVISOR,
     false,
     "A new colony",
     "Offered",
     "Settlers offer to found a new colony for us.",
     {{2, "Found it.", "The colony is founded."},
      {3, "Later.", "They will wait."},
      {4, "Send them exploring.", "They go."}}},
    {2362, SPEAKER_ADVISOR, false, "Settlers", "Content", "The settlers stay. Our people are content."},
    {2363, SPEAKER_ADVISOR, false, "Explorers", "New planets", "The explorers found new planets."},
    {2370, SPEAKER_SPY, false, "All fleets", "Seen", "For 200 days we see every fleet."},
    {2371, SPEAKER_SPY, false, "Fleets hidden", "Again", "We no longer see every fleet."},
    {2380,
     SPEAKER_ADVISOR,
     false,
     "Technology",
     "One level up",
     "Our scientists can raise our technology one level for two years.",
     {{2, "Do it.", "It is done."}, {3, "No.", "As you wish."}}},
    {2381, SPEAKER_ADVISOR, false, "Technology", "Back", "Our technology is back to its level."},
    // 239: the wormhole ship
    {2390,
     SPEAKER_TRADER,
     false,
     "Wormhole ship",
     "at #1#",
     "A ship that opens a wormhole, waiting at #1#.",
     {{2, "We take it.", "It is yours."}, {3, "No.", "As you wish."}}},
    {2391, SPEAKER_TRADER, false, "Ship lost", "No wormhole", "The wormhole ship is lost."},
    {2392, SPEAKER_TRADER, false, "Wormhole", "Opened", "The ship opened a wormhole."},
};
// This is the only use of the second table, so it keeps the ship offers, gifts and dark offers
// from being dropped. The two answer macros can be undefined right after it because they were
// already expanded inside the rows above. A later row that still named one of them would not
// compile, so new offers of this kind belong in the table above and not further down.
MKDATA_STORY_MESSAGES(second_set_messages);

#undef OFFER_ANSWERS
#undef GIFT_ANSWERS

// The parts run as in the ship offers, 2 for yes, 3 for later and 4 for no, but the words are
// neutral, so they also suit a survey or a passage where no ships change hands. Messages 3091,
// 3120 and 3121 share it. The radar contract 3051 has the same three choices one number higher, 3
// to 5, and so spells out its own list; using this macro there would shift the number of each
// choice by one.
#define OFFER_LATER_ANSWERS                                                                                            \
    {                                                                                                                  \
        {2, "We agree.", "Good."}, {3, "Ask us later.", "We shall ask again."}, { 4, "No.", "Then we part." }          \
    }

// A 4xxx row is the second wording of the 3xxx row with the same last three digits: 4011 retells
// 3011. Both take the same placeholders in the same roles, with #1# the hunting convoy and #2# the
// destroyed one, so a change to one row's placeholders has to be made in its twin. Not each
// message has a twin: 3160 does, 3161 does not. Answer order and numbers vary from row to row:
// 3071 puts "Not now." at 3 before "We buy it." at 4, and 9031 uses 2 and 4 with no 3. Sums such
// as the 36000 of 3042 and 4042 are literal text, repeated in the short line and the body.
const StoryMessageRow tolvane_messages[] = {
    // 301 to 304: the convoys
    {3011, SPEAKER_TRADER, true, "Revenge", "#1#", "You destroyed #2#. The convoy #1# is sent to hunt you."},
    {4011, SPEAKER_TRADER, true, "Revenge", "#1#", "The guild will not forget #2#. #1# hunts you now."},
    {3021, SPEAKER_TRADER, false, "A bounty", "#1#", "The convoy #1# cheated the guild. Destroy it for a reward."},
    {4021, SPEAKER_TRADER, false, "A bounty", "#1#", "The guild pays for the end of #1#."},
    {3022, SPEAKER_TRADER, false, "Bounty paid", "Thank you", "The convoy is destroyed. The reward is 24000."},
    {4022, SPEAKER_TRADER, false, "Bounty paid", "The guild pays", "The guild pays 24000."},
    {3031, SPEAKER_TRADER, false, "Convoy waits", "#1#", "The convoy #1# has stopped near us and waits for help."},
    {3032, SPEAKER_TRADER, false, "Convoy left", "No help", "The convoy left without help."},
    {3033, SPEAKER_TRADER, false, "Convoy helped", "Thank you", "The convoy thanks you with 10000."},
    {3041, SPEAKER_TRADER, false, "A bounty", "#1#", "Destroy the convoy #1# and the guild rewards you."},
    {4041, SPEAKER_TRADER, false, "A bounty", "#1#", "The guild pays for the end of #1#."},
    {3042, SPEAKER_TRADER, false, "Bounty paid", "36000", "The convoy is destroyed. The reward is 36000."},
    {4042, SPEAKER_TRADER, false, "Bounty paid", "36000", "The guild pays 36000."},
    // 305: the radar contract
    {3051,
     SPEAKER_TRADER,
     false,
     "Radar contract",
     "#1#",
     "The convoy #1# lends us its radar for 14000.",
     {{3, "We sign.", "Its radar is yours."}, {4, "Ask us later.", "We shall ask again."}, {5, "No.", "Then we part."}},
     "For four years #1# reports every ship it sees."},
    {3052, SPEAKER_TRADER, false, "Contract over", "#1#", "The convoy #1# has gone. The contract is over."},
    // 307: the map of a wormhole
    {3071,
     SPEAKER_TRADER,
     false,
     "A map",
     "A wormhole",
     "We sell the map of a wormhole for 12000.",
     {{3, "Not now.", "As you wish."}, {4, "We buy it.", "The map is yours."}, {5, "No.", "Then we part."}},
     "Both ends, charted and safe."},
    // 308: marked planets
    {3081,
     SPEAKER_SPY,
     false,
     "Planets of",
     "#1#",
     "For 2000 we show you planets of the #1# for 90 days.",
     {{2, "We pay.", "Watch them."}, {3, "No.", "As you wish."}}},
    // 309 to 311: the ways to the upgrade trader
    {3091, SPEAKER_TRADER, false, "Upgrade trader", "For 20000", "For 20000 we bring you to the upgrade trader.",
     OFFER_LATER_ANSWERS},
    {3092,
     SPEAKER_SPY,
     false,
     "A spy",
     "For hire",
     "A spy who knows the upgrade trader offers her service.",
     {{2, "Hire her.", "She is yours."}, {3, "No.", "As you wish."}, {4, "Never.", "She leaves."}}},
    {3093, SPEAKER_SPY, true, "Spy lost", "The trader left", "Our spy was caught. The upgrade trader is gone."},
    {3094, SPEAKER_TRADER, true, "Help", "Pirates", "Pirates hunt the upgrade trader near our space. Help it."},
    {3095,
     SPEAKER_TRADER,
     false,
     "Saved",
     "The trader",
     "The trader is saved. It offers its service or 13500.",
     {{2, "Your service.", "Then follow us."}, {3, "The money.", "Here it is."}}},
    // 312 to 316: the player's planets and research
    {3120, SPEAKER_ADVISOR, false, "Survey", "#1#", "For 2000 we survey #1#.", OFFER_LATER_ANSWERS},
    {3121, SPEAKER_ADVISOR, false, "Survey", "#1# again", "Survey #1# for 2000?", OFFER_LATER_ANSWERS},
    {3130, SPEAKER_ADVISOR, false, "Discovery", "#1#", "Something was found on #1#."},
    {4130, SPEAKER_ADVISOR, false, "Discovery", "#1#", "The elders see a sign on #1#."},
    {3140, SPEAKER_ADVISOR, false, "Unrest", "#1#", "The people of #1# are restless."},
    {4140, SPEAKER_ADVISOR, false, "Unrest", "#1#", "The elders of #1# are restless."},
    {3141, SPEAKER_ADVISOR, false, "Calm again", "#1#", "#1# is calm again."},
    {4141, SPEAKER_ADVISOR, false, "Calm again", "#1#", "The elders of #1# are calm."},
    {3150, SPEAKER_ADVISOR, false, "Research", "Slower", "Our laboratories work slower for 150 days."},
    {3151, SPEAKER_ADVISOR, false, "Research", "Back", "Our laboratories work as before."},
    {3160, SPEAKER_ADVISOR, false, "Radar", "#1#", "The radar of #1# sees farther for a year."},
    {4160, SPEAKER_ADVISOR, false, "Radar", "#1#", "The elders of #1# see farther for a year."},
    {3161, SPEAKER_ADVISOR, false, "Radar", "#1#", "The radar of #1# is back to normal."},
    // the game modes and the master stories
    {9031,
     SPEAKER_TRADER,
     false,
     "Radar offer",
     "#1#",
     "#1#, for 20000 we watch the three planets for you.",
     {{2, "We buy.", "Every day you see the fleets that come near them."}, {4, "Not now.", "We ask again."}}},
    {9200,
     SPEAKER_ENVOY,
     true,
     "Surrender",
     "#1#",
     "The #1# surrenders.",
     {{2, "We accept.", "The war is over."}, {3, "We fight on.", "Then we fall."}}},
    {8624, SPEAKER_OFFICER, true, "Fleet lost", "#1#", "A fleet landing on #1# was destroyed."},
};
// Hands over the last table, which besides the convoy and trader series also holds the rows for
// the game modes and master stories (9031, 9200 and 8624), so leaving it out would lose those too.
// A further table in this file would need its own array name and its own line like this one,
// placed after its definition and before the namespace closes.
MKDATA_STORY_MESSAGES(tolvane_messages);

#undef OFFER_LATER_ANSWERS

} // namespace
