// Texts, video names and message files of the random stories (string groups 5 and 6,
// "uzenetek/"), and the fleet templates and designs of their hired, lent and special ships.
#include "archives.h"
#include "mkdata.h"
#include "story_messages.h"

#include <fstream>
#include <string>
#include <utility>

namespace {

using mkdata::SPEAKER_ADVISOR;
using mkdata::SPEAKER_ENVOY;
using mkdata::SPEAKER_OFFICER;
using mkdata::SPEAKER_PIRATE;
using mkdata::SPEAKER_SPY;
using mkdata::SPEAKER_TRADER;
using mkdata::StoryMessageRow;

// Every message the random stories post, with the answers they wait for and only the aliases
// each story sets after posting it.
const StoryMessageRow random_story_messages[] = {
    // 101, 102: trader convoys
    {1011, SPEAKER_TRADER, false, "A convoy", "Escort wanted",
     "The traders greet #1#. A convoy must pass #2# on its way; will your ships guard it?",
     {{2, "We guard it.", "The convoy sets out at once."}, {3, "Not this time.", "Then it waits for better days."}}},
    {1019, SPEAKER_TRADER, false, "The convoy is here", "Bound for #1#",
     "The convoy has reached our planet and sails on to #1#. Keep it safe."},
    {1012, SPEAKER_TRADER, false, "Convoy delivered", "Paid in full",
     "The convoy arrived with its escort. The traders pay 10000 and will remember it."},
    {1013, SPEAKER_TRADER, false, "Convoy delivered", "Barely",
     "Only one ship of the convoy came through. The traders pay 3500."},
    {1016, SPEAKER_TRADER, true, "Convoy lost", "Pirates won", "The pirates destroyed the convoy."},
    {1021, SPEAKER_TRADER, false, "A trade run", "To #1#",
     "A trade convoy bound for #1# asks to pass through our space.",
     {{2, "Let it pass.", "It sets out."}, {3, "No.", "It takes another way."}}},
    {1029, SPEAKER_TRADER, false, "The convoy passes", "Going on", "The trade convoy crossed our space and sails on."},
    {1022, SPEAKER_TRADER, false, "Convoy arrived", "Thank you", "The convoy arrived. The traders pay 10000."},
    {1026, SPEAKER_TRADER, true, "Convoy lost", "Pirates", "The pirates destroyed the trade convoy."},
    // 116, 117: the traders broker peace and trade
    {1161, SPEAKER_TRADER, false, "Peace offer", "With #2#",
     "#1# and #2# should stop fighting. The traders offer to broker a peace.",
     {{2, "Broker the peace.", "We carry your word to them."}, {3, "We fight on.", "As you wish."}}},
    {1171, SPEAKER_TRADER, false, "Trade offer", "With #2#",
     "The traders would open trade between #1# and #2#.",
     {{2, "Open the trade.", "The agreement is signed."}, {3, "No.", "As you wish."}}},
    // 118: bounties
    {1181, SPEAKER_TRADER, false, "A bounty", "#1# credits", "The traders pay #1# for the trader fleet you took."},
    {1191, SPEAKER_TRADER, true, "Enough", "No more bounties", "Too many traders fell to you. No more bounties."},
    // 142: the wormhole
    {1421, SPEAKER_ADVISOR, false, "A wormhole", "Used at last", "Our ships found a way through a wormhole."},
    {4421, SPEAKER_ADVISOR, false, "A wormhole", "The elders' way", "The elders say a wormhole leads through space."},
    {1425, SPEAKER_ADVISOR, false, "Wormhole passage", "First passage", "Our first fleet passed a wormhole."},
    // 144, 146: morale
    {1441, SPEAKER_ADVISOR, false, "Low spirits", "On #1#", "The people of #1# are in low spirits."},
    {1444, SPEAKER_ADVISOR, false, "Short of food", "On #1#", "#1# is short of food and its people worry."},
    {1445, SPEAKER_ADVISOR, false, "A planet in need", "#1#", "#1# of #2# is in need."},
    {1446, SPEAKER_ADVISOR, false, "Spirits rise", "On #1#", "The people of #1# are happy again."},
    {1461, SPEAKER_ADVISOR, true, "Unrest", "On #1#", "The people of #1# are restless."},
    // 149, 150: epidemics
    {1491, SPEAKER_ADVISOR, true, "An epidemic", "Spreading", "A sickness spreads on #1#."},
    {1492, SPEAKER_ADVISOR, false, "The epidemic ends", "Healthy again", "The sickness is over on every planet."},
    {1501, SPEAKER_ADVISOR, true, "A plague", "On #1#", "A plague struck #1#."},
    // 151: the meteor
    {1511, SPEAKER_OFFICER, true, "A meteor", "Heading for #1#",
     "A huge meteor is heading for #1#. Our fleets may break it before it strikes."},
    {4511, SPEAKER_OFFICER, true, "A meteor", "Heading for #1#",
     "The elders see a burning stone falling towards #1#."},
    {1512, SPEAKER_OFFICER, false, "Meteor shattered", "Nothing left", "The meteor broke into dust."},
    {1513, SPEAKER_OFFICER, true, "Meteor hit", "Our fleet", "The meteor smashed into our fleet and flies on."},
    {4513, SPEAKER_OFFICER, true, "Meteor hit", "Our fleet", "The burning stone crushed our fleet and falls on."},
    {1514, SPEAKER_OFFICER, false, "Meteor shattered", "#1# ships lost",
     "The meteor is destroyed. We lost #1# ships and #2# fighters."},
    {4514, SPEAKER_OFFICER, false, "Meteor shattered", "#1# ships lost",
     "The burning stone is broken. #1# ships and #2# fighters are lost."},
    {1515, SPEAKER_OFFICER, false, "Meteor stopped", "Defences held", "Our planet's defences broke the meteor."},
    {4515, SPEAKER_OFFICER, false, "Meteor stopped", "Defences held", "Our guns broke the burning stone."},
    {1516, SPEAKER_OFFICER, true, "Meteor strike", "Through defences",
     "The meteor broke through our defences: #1# buildings destroyed."},
    {1517, SPEAKER_OFFICER, true, "Meteor strike", "Weakened",
     "What was left of the meteor struck: #1# buildings destroyed, #2# damaged, #3# people lost."},
    {1519, SPEAKER_OFFICER, true, "Meteor strike", "Full force",
     "The meteor struck with all its force: #1# buildings destroyed, #2# damaged, #3# people lost."},
    {4519, SPEAKER_OFFICER, true, "Meteor strike", "Full force",
     "The burning stone struck: #1# buildings destroyed, #2# damaged, #3# people lost."},
    // 152 to 166: colony events
    {1521, SPEAKER_ADVISOR, true, "Earthquake", "On #1#", "An earthquake shook #1#. Buildings are damaged."},
    {1531, SPEAKER_ADVISOR, false, "Output changed", "On #1#", "The buildings of #1# work differently now."},
    {4531, SPEAKER_ADVISOR, false, "Output changed", "On #1#", "The elders of #1# changed how they work."},
    {1611, SPEAKER_ADVISOR, false, "Better output", "On #1#", "The buildings of #1# work a third better."},
    {4611, SPEAKER_ADVISOR, false, "Better output", "On #1#", "The elders of #1# work a third better."},
    {1551, SPEAKER_ADVISOR, false, "Mines exhausted", "On #1#", "The mines of #1# are half exhausted."},
    {4551, SPEAKER_ADVISOR, false, "Mines exhausted", "On #1#", "The elders of #1# find less ore."},
    {1552, SPEAKER_ADVISOR, false, "Poorer ground", "On #1#", "The ground of #1# is poorer than we thought."},
    {4552, SPEAKER_ADVISOR, false, "Poorer ground", "On #1#", "The elders of #1# find the ground poorer."},
    {1561, SPEAKER_ADVISOR, false, "Stopped work", "On #1#", "Some buildings of #1# stopped working."},
    {4561, SPEAKER_ADVISOR, false, "Stopped work", "On #1#", "The elders of #1# stopped some work."},
    {1631, SPEAKER_ADVISOR, false, "A breakthrough", "#1#", "Our scientists finished #1# early."},
    {4631, SPEAKER_ADVISOR, false, "A breakthrough", "#1#", "The elders finished #1# early."},
    {1641, SPEAKER_ADVISOR, false, "Rich ground", "On #1#", "New riches were found on #1#."},
    {4641, SPEAKER_ADVISOR, false, "Rich ground", "On #1#", "The elders of #1# found new riches."},
    {1651, SPEAKER_ADVISOR, true, "A treasure", "On #1#", "A treasure was found on #1#: 100000 credits."},
    {1661, SPEAKER_ADVISOR, false, "A celebration", "On #2#", "The people of #1# celebrate on #2#."},
    // 170: a technology for sale
    {1701, SPEAKER_TRADER, false, "A technology", "#1#", "We sell #1# for #2#.",
     {{2, "We buy it.", "It is yours."}, {3, "No.", "Another time, then."}}},
    {4701, SPEAKER_TRADER, false, "A technology", "#1#", "The elders may learn #1# for #2#.",
     {{2, "We buy it.", "It is yours."}, {3, "No.", "Another time, then."}}},
    {1702, SPEAKER_TRADER, false, "A technology", "#1# again", "Still #1# for #2#.",
     {{2, "We buy it.", "It is yours."}, {4, "No.", "As you wish."}}},
    {4702, SPEAKER_TRADER, false, "A technology", "#1# again", "The elders may still learn #1# for #2#.",
     {{2, "We buy it.", "It is yours."}, {4, "No.", "As you wish."}}},
    // 131: research material
    {1311, SPEAKER_ADVISOR, false, "Research material", "At #1#",
     "Material for #3# waits at #1#. Bring it to #2#."},
    {1312, SPEAKER_ADVISOR, false, "Material arrived", "Research goes on", "The material arrived. Research goes on."},
    {1313, SPEAKER_ADVISOR, true, "Material lost", "Research waits", "The material is lost."},
    {1314, SPEAKER_ADVISOR, false, "Material found", "At #1#", "Our ships picked up the material at #1#."},
    // 134, 137, 139: planets to find
    {1341, SPEAKER_ADVISOR, false, "A planet", "#1#", "Our scouts speak of a planet, #1#."},
    {1342, SPEAKER_ADVISOR, false, "A planet", "Lost to others", "Another empire took the planet first."},
    {1371, SPEAKER_ADVISOR, false, "Old ruins", "On #1#", "Old ruins were seen on #1#."},
    {4371, SPEAKER_ADVISOR, false, "Old ruins", "On #1#", "The elders speak of ruins on #1#."},
    {5371, SPEAKER_ADVISOR, false, "Old ruins", "On #1#", "Our records name ruins on #1#."},
    {1372, SPEAKER_ADVISOR, false, "Ruins searched", "#1#", "In the ruins we found #1#."},
    {1375, SPEAKER_ADVISOR, false, "Ruins lost", "Others came", "Another empire holds the ruins now."},
    {1391, SPEAKER_ADVISOR, false, "A rich planet", "#1#", "A rich planet was found: #1#."},
    // 127: the spy mission
    {1271, SPEAKER_SPY, false, "A mission", "Against #1#", "A mission against #1# waits for our spies."},
    {1272, SPEAKER_SPY, false, "Mission over", "Nothing gained", "The mission is over."},
    {1273, SPEAKER_SPY, false, "Mission done", "Success", "Our spies did their work."},
    {1274, SPEAKER_SPY, true, "Mission failed", "Spies caught", "Our spies were caught."},
    // 128, 129: technologies on planets
    {1281, SPEAKER_TRADER, false, "A lost technology", "At #1#",
     "A technology lies on #1#, at #2#, #3#, distance #4#. The way costs 10000.",
     {{2, "We pay.", "Follow the way."}, {3, "No.", "As you wish."}, {4, "Later.", "We ask again."}}},
    {1282, SPEAKER_ADVISOR, false, "Nothing found", "The planet", "Our ships found nothing there."},
    {1283, SPEAKER_ADVISOR, false, "Someone was first", "The planet", "Another empire was faster."},
    {1284, SPEAKER_ADVISOR, false, "A technology", "#1#", "We found #1#."},
    {1285, SPEAKER_ADVISOR, false, "A technology", "#1#", "The planet gave us #1#."},
    {1286, SPEAKER_ADVISOR, false, "Offer over", "Time ran out", "The offer has lapsed."},
    {1291, SPEAKER_TRADER, false, "A technology", "At #1#",
     "An invention waits on #1#, at #2#, #3#, distance #4#. The way costs 3000.",
     {{2, "We pay.", "Follow the way."}, {3, "No.", "As you wish."}}},
    {1292, SPEAKER_ADVISOR, false, "Nothing found", "The planet", "Our ships found nothing there."},
    {1293, SPEAKER_ADVISOR, false, "Someone was first", "The planet", "Another empire was faster."},
    {1295, SPEAKER_ADVISOR, false, "A technology", "#1#", "We found #1#."},
    {1296, SPEAKER_ADVISOR, false, "Offer over", "Time ran out", "The offer has lapsed."},
    // 183: a research agreement
    {1831,
     SPEAKER_ENVOY,
     false,
     "Research together",
     "With #1#",
     "#1# offers to share research.",
     {{3, "No.", "As you wish."},
      {4, "Exchange scientists.", "Our laboratories work for you."},
      {5, "What else?", "We could sell you knowledge.", 1, 5},
      {6, "No.", "As you wish.", 5},
      {7, "Sell us knowledge.", "Here it is.", 5},
      {8, "Anything more?", "Only knowledge, for 3400.", 5, 8},
      {9, "We take it.", "Here it is.", 8},
      {10, "No.", "As you wish.", 8}}},
    {1832, SPEAKER_ENVOY, false, "Research together", "Half a year",
     "Half a year of shared research is over. Go on for 4000?",
     {{2, "Go on.", "Good."}, {4, "Go on, once more.", "Good."}, {5, "Stop.", "It ends."},
      {6, "Go on, always.", "We take it as agreed."}}},
    {1834, SPEAKER_ENVOY, false, "Research together", "Again",
     "Another half year is over. Go on for 4000?",
     {{2, "Go on.", "Good."}, {3, "Stop.", "It ends."}, {4, "Go on, always.", "We take it as agreed."}}},
    {1833, SPEAKER_ENVOY, false, "Research over", "No answer", "Our partners heard nothing; the research ends."},
    // 169, 174, 191
    {1691, SPEAKER_ADVISOR, false, "Good news", "The people", "Our people are content."},
    {1741, SPEAKER_SPY, true, "Rebels", "A planet stirs", "Rebels gather on one of our planets."},
    {1742, SPEAKER_SPY, false, "Rebels gone", "The planet is lost", "The rebels' planet is no longer ours."},
    {1744, SPEAKER_SPY, false, "Rebels caught", "The plot failed", "Our spies caught the rebels."},
    {1745, SPEAKER_SPY, true, "Revolt", "The planet is free", "The rebels took their planet."},
    {1746, SPEAKER_SPY, false, "Revolt over", "They stay free", "The rebels keep their planet."},
    {1747, SPEAKER_OFFICER, false, "Revolt crushed", "The planet is ours", "Our troops took the planet back."},
    // 171 to 173: paid services
    {1711, SPEAKER_TRADER, false, "A service", "#1# thousand",
     "Our engineers can service your fleets for #1# thousand.",
     {{2, "We pay.", "We start at once."}, {3, "Later.", "We ask again."}, {4, "No.", "As you wish."}}},
    {1712, SPEAKER_TRADER, false, "A service", "#1# thousand", "Still #1# thousand for the service.",
     {{2, "We pay.", "We start at once."}, {3, "No.", "As you wish."}}},
    {1713, SPEAKER_TRADER, false, "Service done", "Thank you", "The service is done."},
    {4713, SPEAKER_TRADER, false, "Service done", "Thank you", "The engineers finished their work."},
    {1721, SPEAKER_TRADER, false, "Training", "#1# thousand", "Our officers train your crews for #1# thousand.",
     {{2, "We pay.", "We start at once."}, {3, "Later.", "We ask again."}, {4, "No.", "As you wish."}}},
    {1722, SPEAKER_TRADER, false, "Training", "#1# thousand", "Still #1# thousand for the training.",
     {{3, "No.", "As you wish."}, {5, "Pay what we have.", "That will do."}, {6, "Never.", "Then we part."}}},
    {1723, SPEAKER_TRADER, false, "Training done", "Thank you", "The training is over."},
    {4723, SPEAKER_TRADER, false, "Training done", "Thank you", "The officers finished the training."},
    {1731, SPEAKER_TRADER, false, "Repairs", "#1# thousand", "Our yards repair your ships for #1# thousand.",
     {{4, "We pay.", "We start at once."}, {5, "Later.", "We ask again."}, {6, "No.", "As you wish."}}},
    {1732, SPEAKER_TRADER, false, "Repairs", "#1# thousand", "Still #1# thousand for the repairs.",
     {{2, "We pay.", "We start at once."}, {3, "No.", "As you wish."}}},
    {1733, SPEAKER_TRADER, false, "Repairs done", "Thank you", "The repairs are done."},
    {4733, SPEAKER_TRADER, false, "Repairs done", "Thank you", "The yards finished the repairs."},
    // 176 to 184: hired fleets
    {1761, SPEAKER_ENVOY, false, "Mercenaries", "Sent by #1#", "#1# lends us mercenaries for 3000 a year.",
     {{2, "We hire them.", "They are yours."}, {3, "No.", "As you wish."}}},
    {1762, SPEAKER_ENVOY, false, "Mercenaries", "A year is over", "The mercenaries want their 3000.",
     {{2, "We pay.", "They stay."}, {3, "We do not.", "They leave."}, {4, "We pay every year.", "They stay."}}},
    {1763, SPEAKER_ENVOY, false, "Mercenaries", "Gone", "Unpaid, the mercenaries left."},
    {1771, SPEAKER_PIRATE, false, "Free lances", "For hire", "Free lances offer their swords for 8500 a year.",
     {{2, "We hire them.", "They are yours."}, {3, "No.", "As you wish."}}},
    {1772, SPEAKER_PIRATE, false, "Free lances", "A year is over", "The free lances want their 8500.",
     {{2, "We pay.", "They stay."}, {3, "We do not.", "They leave."}}},
    {1774, SPEAKER_PIRATE, false, "Free lances", "A higher price", "Two battles fought: now they want 10000 a year.",
     {{3, "No.", "They leave."}, {4, "We pay every year.", "They stay."}}},
    {1775, SPEAKER_PIRATE, false, "Free lances", "Gone", "Unpaid, the free lances left."},
    {1776, SPEAKER_PIRATE, false, "Free lances", "Paid", "The free lances took their 10000."},
    {1777, SPEAKER_PIRATE, false, "Free lances", "A year is over", "The free lances want their 10000.",
     {{2, "We pay.", "They stay."}, {3, "We do not.", "They leave."}, {4, "We pay every year.", "They stay."}}},
    {1791, SPEAKER_PIRATE, false, "Iron wolves", "For hire", "The Iron Wolves offer their service for 17000.",
     {{2, "We hire them.", "They are yours."}, {3, "No.", "As you wish."},
      {4, "Never.", "Then we serve another."}}},
    {1792, SPEAKER_PIRATE, false, "Iron wolves", "A year is over", "The Iron Wolves want their 17000.",
     {{2, "We pay.", "They stay."}, {3, "We do not.", "They leave."}, {4, "We pay every year.", "They stay."}}},
    {1811, SPEAKER_ENVOY, false, "Envoy guards", "Sent by #1#", "#1# lends us its guard for 25000 a year.",
     {{2, "We hire them.", "They are yours."}, {4, "No.", "As you wish."}, {5, "Gladly.", "They are yours."},
      {6, "Never.", "As you wish."}}},
    {1812, SPEAKER_ENVOY, false, "Envoy guards", "A year is over", "The guards want their 25000.",
     {{2, "We pay.", "They stay."}, {3, "We do not.", "They leave."}, {4, "We pay every year.", "They stay."}}},
    {1813, SPEAKER_ENVOY, false, "Envoy guards", "Gone", "Unpaid, the guards went home."},
    {1814, SPEAKER_ENVOY, false, "Envoy guards", "#1#", "Their masters ask how #1# serve us.",
     {{2, "Badly.", "They are offended."}, {3, "Send them home.", "They go home."}}},
    {1821, SPEAKER_PIRATE, false, "Star blades", "For hire", "The Star Blades offer their service for 28000.",
     {{2, "We hire them.", "They are yours."}, {3, "No.", "As you wish."}}},
    {1822, SPEAKER_PIRATE, false, "Star blades", "A year is over", "The Star Blades want their 28000.",
     {{2, "We pay.", "They stay."}, {3, "We do not.", "They leave."}, {4, "We pay every year.", "They stay."}}},
    {1823, SPEAKER_PIRATE, false, "Star blades", "Gone", "Unpaid, the Star Blades left."},
    {1841, SPEAKER_PIRATE, false, "Corsairs", "For hire", "The Corsairs serve two years for 100000, one for 50000.",
     {{2, "Two years.", "They are yours."}, {3, "One year.", "They are yours."},
      {4, "No.", "Then we serve another."}}},
    {1842, SPEAKER_PIRATE, false, "Corsairs", "Pay day", "The Corsairs want their 50000.",
     {{2, "We pay.", "They stay."}, {3, "We do not.", "They leave."}, {4, "We pay every year.", "They stay."}}},
    {1843, SPEAKER_PIRATE, true, "Corsairs", "Gone", "Unpaid, the Corsairs went back to the pirates."},
    // 185 to 189, 192: offers and demands
    {1851, SPEAKER_SPY, false, "Star charts", "Of #1#", "The charts of #1#'s planets, for 1400.",
     {{2, "We buy them.", "They are yours."}, {3, "No.", "As you wish."}}},
    {1852, SPEAKER_SPY, false, "Star charts", "#1# knows", "#1# found out about the charts.",
     {{2, "Deny it.", "They will not believe it."}, {3, "Apologise.", "They accept."}}},
    {1871, SPEAKER_OFFICER, false, "Training", "With #1#", "#1# offers to train our crews for 3500.",
     {{2, "We pay.", "The training starts."}, {3, "No.", "As you wish."}}},
    {1872, SPEAKER_OFFICER, false, "Training", "Go on", "Go on with the training for 3500?",
     {{2, "Go on.", "Good."}, {3, "Stop.", "It ends."}, {4, "Go on, always.", "We take it as agreed."}}},
    {1873, SPEAKER_OFFICER, false, "Training over", "No answer", "The training ended."},
    {1881, SPEAKER_PIRATE, true, "A demand", "20000", "Pay 20000 or your colonies suffer.",
     {{3, "We pay.", "Wise."}, {5, "Never.", "We shall see."}, {6, "Take it and go.", "Wise."},
      {7, "Come and try.", "We shall."}}},
    {1882, SPEAKER_PIRATE, true, "A demand", "45000", "Now we want 45000.",
     {{2, "We pay.", "Wise."}, {3, "Give us time.", "Twenty days."}, {5, "Never.", "We shall see."},
      {6, "Take it and go.", "Wise."}}},
    {1884, SPEAKER_PIRATE, true, "A demand", "Last time", "45000, or we strike.",
     {{2, "We pay.", "Wise."}, {3, "Give us time.", "Twenty days, no more."}}},
    {1885, SPEAKER_PIRATE, false, "The pirates leave", "Paid", "The pirates took the money and left."},
    {1886, SPEAKER_PIRATE, false, "The pirates leave", "Unpaid", "The pirates gave up."},
    {1887, SPEAKER_PIRATE, true, "The pirates strike", "Soon", "The pirates are coming."},
    {1888, SPEAKER_ADVISOR, true, "Pirate raid", "Our people fear", "The pirates raided us. Our people are afraid."},
    {1889, SPEAKER_ADVISOR, true, "Pirate raid", "Great fear", "The pirates raided us hard. Our people are afraid."},
    {1891, SPEAKER_SPY, false, "A rumour", "#1# and #2#", "#1# plots against #2#."},
    {1899, SPEAKER_SPY, false, "A rumour", "Again", "The plot goes on."},
    {8130, SPEAKER_TRADER, false, "Lower prices", "For a year", "The traders sell cheaper for a year."},
    {8131, SPEAKER_TRADER, false, "Prices", "As before", "The traders' prices are back to normal."},
    // 186
    {1861, SPEAKER_SPY, false, "Secrets", "Of #2#", "The secrets of #2#, for 2000 every time.",
     {{2, "We pay.", "You will hear from us."}, {3, "No.", "As you wish."}}},
    {1862, SPEAKER_SPY, false, "Secrets", "Again", "More secrets, again for 2000.",
     {{2, "We pay.", "You will hear from us."}, {3, "No more.", "As you wish."}}},
    {1863, SPEAKER_SPY, false, "Secrets", "Over", "We have nothing more to sell."},
    // 108: the trader attacked near the player's planet
    {1081, SPEAKER_TRADER, true, "Trader under attack", "Help",
     "A trader calls for help: pirates chase it close to our planet."},
    {1082, SPEAKER_TRADER, false, "The trader is saved", "#1# thousand",
     "The trader thanks you and pays #1# thousand credits."},
    {1083, SPEAKER_TRADER, false, "The pirates beaten", "#1# thousand",
     "The traders reward you with #1# thousand credits."},
    // 124: the trader hunted by pirates a hostile empire sent
    {1241, SPEAKER_TRADER, false, "A hunted trader", "Watch over it", "A trader asks to be watched over: pirates hunt it."},
    {1242, SPEAKER_TRADER, false, "The trader is found", "Sent by #1#",
     "Our radar found the trader. #1# sent the pirates after it."},
    {1243, SPEAKER_TRADER, false, "The pirates found", "Sent by #1#", "Our radar found the pirates that #1# sent."},
    // 132, 133: planets with buildings whose position is for sale
    {1321, SPEAKER_TRADER, false, "A planet", "With buildings", "A scout sells the position of #1#: #2#.",
     {{2, "We buy it for 1000.", "Here it is."}, {3, "No, thank you.", "As you wish."}}},
    {1322, SPEAKER_ADVISOR, false, "The planet is found", "Buildings", "Our ships have found the abandoned buildings."},
    {1331, SPEAKER_TRADER, false, "A planet", "Two empires want it", "Two empires race for #1#. Its position: #2#.",
     {{2, "We buy it for 3000.", "Here it is."},
      {3, "We pay 6000; they learn nothing.", "Here it is, and only for you."},
      {4, "No, thank you.", "As you wish."}}},
    {1332, SPEAKER_ADVISOR, false, "The planet is free", "Buildings", "The planet with the buildings is still free."},
    {1333, SPEAKER_ADVISOR, false, "Somebody was faster", "The planet", "Another empire has settled the planet."},
    // 136: the pirates' secret planet
    {1361, SPEAKER_PIRATE, false, "The pirates know", "#1#", "The pirates will lead us to #1#, if we follow them.",
     {{2, "Show us the way.", "Follow us."}, {3, "Leave our space.", "As you wish."}}},
    {1362, SPEAKER_PIRATE, false, "The pirates' share", "For the find", "The pirates want their share for the find.",
     {{2, "We pay nothing.", "You will regret it."}, {3, "We fight for it.", "So be it."},
      {4, "Take what you ask.", "A pleasure."}}},
    {1363, SPEAKER_PIRATE, false, "The pirates' price", "A price", "The pirates offer to keep the find to themselves.",
     {{2, "We pay 25000.", "Our lips are sealed."}, {4, "We owe you nothing.", "As you wish."},
      {5, "We pay 30000.", "Our lips are sealed."}, {6, "We pay 50000.", "Not a word, ever."}}},
    {1366, SPEAKER_OFFICER, false, "Pirates beaten", "Loot", "The pirates are beaten; their loot is ours."},
    {1367, SPEAKER_OFFICER, false, "The pirates left", "Gone", "The pirates did not wait for us."},
    {1368, SPEAKER_OFFICER, true, "The pirates won", "Our fleet lost", "The pirates beat our fleet and sail away."},
    {1369, SPEAKER_OFFICER, false, "The pirates lost", "The battle", "The pirates lost the battle."},
    // 138: the shape changers
    {1381, SPEAKER_SPY, false, "A hidden people", "On #1#", "Shape changers hide on #1#."},
    {1382, SPEAKER_SPY, false, "Shape changers", "Two of them", "Two shape changers offer to serve us as spies.",
     {{2, "Welcome.", "We serve you."}, {3, "Not now.", "We wait."}}},
    {1383, SPEAKER_SPY, false, "A shape changer", "One of them", "A shape changer offers to serve us as a spy.",
     {{2, "Welcome.", "I serve you."}, {3, "Not now.", "I wait."}}},
    {1384, SPEAKER_SPY, false, "Shape changers wait", "Later", "Nobody else will serve us now. Come back later."},
    // 145: the seized planet
    {1451, SPEAKER_TRADER, false, "A planet for sale", "#1#", "The traders took #1# from #2# and sell it to us.",
     {{2, "We pay 50000.", "A good price."}, {3, "We pay 10000.", "We shall see."},
      {4, "We only ask.", "Then we think about it."}}},
    {1452, SPEAKER_TRADER, false, "The planet is ours", "#1#", "#1# belongs to #2# now."},
    {1453, SPEAKER_OFFICER, false, "The planet is kept", "The fleet is beaten",
     "The fleet that came to take the planet back is beaten."},
    // 147, 148: an empire asks for help against the pirates
    {1471, SPEAKER_ENVOY, false, "Against the pirates", "#1# asks", "#1# asks for help against the pirates between #3# and #4#.",
     {{2, "We come.", "Thank you."}, {3, "We cannot.", "A pity."}}},
    {1479, SPEAKER_ENVOY, false, "Against the pirates", "#1# asks",
     "#2#, who know of our deal with the pirates, ask for help between #3# and #4#.",
     {{2, "We come.", "Thank you."}, {3, "We cannot.", "A pity."}}},
    {1472, SPEAKER_OFFICER, true, "The fleet is beaten", "By the pirates", "The fleet is beaten."},
    {1481, SPEAKER_ENVOY, false, "Against the pirates", "#1# asks", "#1# asks for help against the pirates between #2# and #3#.",
     {{2, "We come.", "Thank you."}, {3, "We cannot.", "A pity."}}},
    {1482, SPEAKER_OFFICER, false, "The fleet is beaten", "A reward", "The fleet is beaten; 100000 credits are ours."},
    {1484, SPEAKER_OFFICER, true, "The fleet won", "It will not forget", "The fleet has won and will not forget this."},
    // 178: the lent fleet
    {1781, SPEAKER_PIRATE, false, "A fleet to lend", "For a thousand days",
     "The pirates lend us a fleet for 20000 credits and a thousand days.",
     {{3, "No.", "As you wish."}, {5, "Not now.", "We ask again."}, {6, "We take it.", "It is yours."},
      {7, "Never.", "Then never."}}},
    {1782, SPEAKER_PIRATE, false, "The lent fleet", "Taken back", "The pirates take back their fleet after its battle."},
    {1783, SPEAKER_PIRATE, false, "The loan is over", "Taken back", "The pirates take back their fleet and pay 10000 credits."},
    {1784, SPEAKER_PIRATE, false, "The loan ends soon", "A hundred days", "The pirates want their fleet back in a hundred days."},
    {1785, SPEAKER_PIRATE, false, "The lent fleet", "Taken back", "The pirates take back their fleet after its ground battle."},
    // 180: the improved design
    {1801, SPEAKER_ADVISOR, false, "A better design", "#1#", "Our engineers can improve one ship of the #1# design.",
     {{2, "Do it.", "We start."}, {4, "Do it at once.", "We start at once."}, {5, "No.", "As you wish."}}},
    // 190: the passing fleet
    {1901, SPEAKER_ENVOY, false, "A fleet passes", "Of #1#", "A fleet of #1# passes through our space."},
    {1902, SPEAKER_ENVOY, false, "The passing fleet", "#1# asks", "#1# asks what happened to their fleet.",
     {{2, "We helped them.", "We shall see."}, {3, "We know nothing.", "We shall see."}}},
    {1903, SPEAKER_OFFICER, false, "Both fleets lost", "Nobody came back", "Nobody came back from the battle."},
    {1904, SPEAKER_ENVOY, false, "Thanks", "From #1#", "#1# thanks us with 30000 credits."},
    {1905, SPEAKER_ENVOY, false, "Thanks", "From #1#", "#1# thanks us with 5000 credits and a technology."},
    {1906, SPEAKER_ENVOY, true, "Anger", "Of #2#", "#2# does not believe us."},
    {1908, SPEAKER_OFFICER, false, "The fleet has left", "Our space", "The passing fleet has left our space."},
    {1909, SPEAKER_OFFICER, false, "The fleet is seen", "On our radar", "Our radar sees the passing fleet."},
    // 242: special ships
    {2421, SPEAKER_TRADER, false, "A special ship", "#1#", "The #1# (#2#) is for sale: #3# thousand credits a year. #4#.",
     {{2, "We buy it.", "It is yours."}, {3, "No.", "As you wish."}}},
};
// Hands over the whole table at once, so a new row needs no call of its own. Answer numbers are
// spelled out because they need not be consecutive: paying is answer 4 in 1731 but 2 in 1732.
// Message 1831 uses the two optional values of an answer: answer 5 ends in 1, 5, then 6, 7 and 8
// carry that 5 as their fourth value, and 9 and 10 carry the 8 that answer 8 ends in. Marks such
// as #1# go by number, not by position: 1311 uses #3# before #2#, and 1471 skips #2#, so a
// rewording must keep each number.
MKDATA_STORY_MESSAGES(random_story_messages);

// Names of the stories' fleets, the renamed planet, the designs and the bonuses (group 5).
const std::pair<int, const char*> NAMES[] = {
    {1081, "Trader"},        {1082, "Pirates"},        {1241, "Pirate Hunters"},
    {1242, "Lone Trader"},   {1332, "Colony Fleet"},   {1333, "Colony Fleet"},
    {1362, "Pirate Guides"}, {1381, "Changeling"},     {1451, "Recovery Fleet"},
    {1471, "Patrol"},        {1481, "Patrol"},         {1781, "Lent Fleet"},
    {1801, "Improved Ship"}, {1901, "Passing Fleet"},  {1902, "Trader Escort"},
    {2421, "Damage"},        {2422, "Second strike"},  {2423, "Hit"},
};

// Videos (group 6).
const std::pair<int, const char*> VIDEOS[] = {
    {1241, "misc/pirates_hunt.bik"},
    {1901, "misc/fleet_passes.bik"},
    {1902, "misc/fleet_asks.bik"},
};

// Builds one line for text/designs.txt: the number, the quoted name, a middle part that is the
// same for every design, then hull and equipment run together. The equipment text brings its own
// leading comma, since none is put after the hull. For example, design(1761, "Hired Corvette",
// "HCorvette", ", 12/2") gives 1761 "Hired Corvette", NN, 10, HCorvette, 12/2 and a line end.
// Several entries share the one argument, as in the Corsair's ", 12/6, 20/2". The name goes
// between the quotes unchanged, so it must hold no quote itself, and none of the three pointers
// may be null.
std::string design(int id, const char* name, const char* hull, const char* equipment)
{
    // The std::to_string call has to stay at the front: it makes the left side a std::string, so
    // each + after it joins text. With the bare id in its place the first + would move a pointer
    // instead of printing the number, and two literals next to each other would not compile. The
    // CR LF closes the line here, which lets callers join several results with + and put nothing
    // between them.
    return std::to_string(id) + " \"" + name + "\", NN, 10, " + hull + equipment + "\r\n";
}

// Extends a text file that another writer has already produced: it reads the whole file, puts the
// new lines behind the old text and writes both back under the same relative name. It must
// therefore run after the writer of that file. If the file cannot be opened, the old text is
// simply empty and the result holds the new lines alone, with no error raised here. Nothing checks
// whether the lines are already there, so a second call on the same file adds them again. No
// separator is inserted either: the old text must end with a line end, and the new lines must
// bring theirs.
void append(const mkdata::Output& out, const char* relative, const std::string& lines)
{
    // Binary mode keeps the bytes as they are. In text mode Windows would turn each CR LF into a
    // bare LF on reading, so the old lines would no longer match the CR LF lines added behind
    // them. The state of the stream is not tested, and a failed open shows up only as an empty
    // text in the next step.
    std::ifstream in(out.path(relative), std::ios::binary);
    // The stream buffer iterators copy every character up to the end of the file, blanks and line
    // ends included, where a formatted read with >> would skip them. The default-built second
    // iterator marks the end. The extra parentheses around the first iterator are needed: without
    // them the compiler would take the whole line for the declaration of a function named text,
    // and the use of text below would not compile.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Old and new text go out as one string, with the old part first. The order matters for
    // text/fleet.txt, where the added block opens with its own "level 1" line: in front of the old
    // content, its last "level 5" heading would stand directly before the old rows. The old
    // content is fully in memory by now, so writing to the same name cannot cut short what is
    // still to be read.
    out.write_text(relative, text + lines);
}

} // namespace

// Registers the names and videos of the random stories as numbered strings, all through
// mkdata::add_string and none through out. The messages are not handled here, as the macro below
// their table already passes them on. The file name decides what a number means: 1511 is the
// meteor's name in s_story.txt and its approach video in s_anims.txt, and 1241, 1901 and 1902
// likewise stand in both NAMES and VIDEOS. The order number 100 is lower than the 110 of the fleet
// writer further down, which has to come after the story data.
MKDATA_WRITER("random stories", 100)
{
    // The meteor's fleet name and its four videos: approach, shattered, strike on defences,
    // strike on a bare colony.
    mkdata::add_string("s_story.txt", 1511, "Meteor");
    // The video has the same number as message 1511, which announces the meteor. The other wording
    // of that announcement, message 4511, gets no video entry of its own in this writer, and
    // neither does any other message numbered from 4000 up.
    mkdata::add_string("s_anims.txt", 1511, "misc/meteor_approach.bik");
    // Number 1514 is also that of the message which counts the ships and fighters lost in breaking
    // the meteor. Message 1512 has the same title, "Meteor shattered", but no video is registered
    // under its number, so the two cannot be swapped freely.
    mkdata::add_string("s_anims.txt", 1514, "misc/meteor_shattered.bik");
    // Number 1518 belongs to the video alone: the message table has no row 1518, and the strikes
    // that involve defences are told by 1515 and 1516. Video numbers therefore do not always
    // follow message numbers, and this one should not be changed to match a row that merely looks
    // close to it.
    mkdata::add_string("s_anims.txt", 1518, "misc/meteor_defence.bik");
    // Number 1519 is shared with the "Full force" message. The weakened strike, message 1517, has
    // a text of its own but no video entry here.
    mkdata::add_string("s_anims.txt", 1519, "misc/meteor_strike.bik");
    // The number, not the text, tells the entries apart: "Colony Fleet" stands under both 1332 and
    // 1333, and "Patrol" under both 1471 and 1481. A number here need not mean the same as the
    // message with that number: 1902 names the "Trader Escort", while message 1902 asks about the
    // passing fleet. The meteor's name, 1511, is added above and is not in NAMES, so listing it
    // there too would register it twice. "Improved Ship" is also written out in the design lines
    // of the next writer, so a new name has to be changed in both places.
    for (const auto& [id, name] : NAMES) mkdata::add_string("s_story.txt", id, name);
    // The three numbers in VIDEOS are distinct from the four meteor videos added above, so each of
    // the seven videos is registered once. A new entry needs a number that is free in both places.
    // The paths are passed on as plain text, and nothing here checks that such a video exists.
    for (const auto& [id, video] : VIDEOS) mkdata::add_string("s_anims.txt", id, video);
}

// After the story data: the hired fleets (code story * 10 + 1), the lent fleet with its
// units and transport, and the meteor, added to the story fleet templates and designs.
MKDATA_WRITER("random story fleets", 110)
{
    // The first append adds the designs, the second the fleet rows that refer to them by number in
    // their second column. A changed design number must be changed in both. A fleet with more than
    // one kind of unit has several rows under one key: at level 1, key 1781 takes 3 3 4 4 of
    // design 1781 and 4 4 6 6 of design 1783, so at difficulty 3 it has 4 cruisers and 6 tanks. A
    // row counts for the level heading above it: key 1761 at difficulty 1 gives 2 ships under
    // level 1 and 4 under level 5. Designs 1782 and 1801 have no fleet row here.
    append(out, "text/designs.txt",
           design(1761, "Hired Corvette", "HCorvette", ", 12/2") + design(1771, "Free Lance", "Destroyer", ", 12/2") +
               design(1791, "Iron Wolf", "Cruiser", ", 12/3") + design(1811, "Envoy Guard", "HCruiser", ", 12/4") +
               design(1821, "Star Blade", "Battleship", ", 12/5") +
               design(1841, "Corsair", "Battleship", ", 12/6, 20/2") +
               design(1781, "Loaned Cruiser", "Cruiser", ", 12/4") + design(1783, "Loaned Tank", "Tank3", ", 40/1") +
               design(1782, "Loaned Transport", "Transport", ", 30/1") +
               design(1801, "Improved Ship", "Cruiser", ", 12/3") +
               // The meteor: one bare hull its fleet carries, so that the map has something to show.
               design(1511, "Meteor", "Base2", ""));
    // key, design, then the counts at difficulties 1 to 4, by the player's level.
    append(out, "text/fleet.txt",
           "; hired and lent fleets\r\n"
           "level 1\r\n"
           "1761 1761 2 3 3 4\r\n"
           "1771 1771 2 3 3 4\r\n"
           "1791 1791 2 2 3 3\r\n"
           "1811 1811 2 2 3 3\r\n"
           "1821 1821 1 2 2 3\r\n"
           "1841 1841 1 1 2 2\r\n"
           "1781 1781 3 3 4 4\r\n"
           "1781 1783 4 4 6 6\r\n"
           "1511 1511 1 1 1 1\r\n"
           "level 5\r\n"
           "1761 1761 4 5 6 7\r\n"
           "1771 1771 4 5 6 7\r\n"
           "1791 1791 3 4 5 6\r\n"
           "1811 1811 3 4 5 6\r\n"
           "1821 1821 3 3 4 5\r\n"
           "1841 1841 2 3 3 4\r\n"
           "1781 1781 5 5 6 6\r\n");
}
