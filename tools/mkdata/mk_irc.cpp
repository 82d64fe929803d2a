// The texts of the IRC lobby (text group 16): its messages, tooltips, labels and titles.
// The panels use the menu scene's detail texture, which the main menu part writes.
#include "archives.h"
#include "mkdata.h"

namespace {

// Registers the lobby's strings as numbered game texts, which are looked up by group, section and
// entry. The group is fixed at 16 in the helper, and the writer calls it once for each section:
// messages, zone tooltips, labels and list titles. No file is written directly here; every string
// goes through mkdata::add_game_text. The numbers are the link to whatever displays the texts, so
// rewording a string is a local change while renumbering it is not.
void add_entries(int section, std::initializer_list<std::pair<int, const char*>> texts)
{
    // Each entry carries its own number instead of taking it from its position. That allows gaps,
    // such as the jump from 19 to 21 in the messages, and lets a line be added or removed without
    // shifting its neighbours.
    for (const auto& [entry, text] : texts) mkdata::add_game_text(16, section, entry, text);
}

} // namespace

// When rewording a message, keep the number, kind and order of its placeholders. Message 9 takes
// four strings, who kicked, who was kicked, the channel and the reason, so swapping two of them in
// the sentence would swap the values shown. Message 40 takes one string followed by two integers.
MKDATA_WRITER("irc lobby", 100)
{
    // Messages; the placeholders are the values the client passes, in order.
    add_entries(1, {{1, "Your nick is now %s"},
                    {2, "Now talking in %s"},
                    {3, "%s (%s) has joined %s"},
                    {4, "%s has left the channel"},
                    {5, "%s has quit"},
                    {6, "You are now known as %s"},
                    {7, "%s is now known as %s"},
                    {8, "%s sets the topic of %s: %s"},
                    {9, "%s has kicked %s from %s (%s)"},
                    {10, "%s kicked someone from %s (%s)"},
                    {11, "%s sets mode %s %s"},
                    {12, "Connected to the IRC server"},
                    {13, "Nick %s is not allowed"},
                    {14, "Cannot join %s: invitation only"},
                    {15, "Nick %s is already taken"},
                    {16, "You are banned from this channel"},
                    {17, "Topic of %s: %s"},
                    {18, "%s (%s@%s) %s"},
                    {19, "%s (%s@%s) in %s: %s"},
                    {21, "In %s: %s"},
                    {22, "You are no longer away"},
                    {23, "%s is back"},
                    {24, "You are now away"},
                    {25, "%s is away"},
                    {30, "The IRC server closed the connection"},
                    {31, "Join a channel first"},
                    {32, "Usage: /me action"},
                    {33, "Usage: /join channel"},
                    {34, "Usage: /nick name"},
                    {35, "Usage: /msg nick text"},
                    {36, "You are not away"},
                    {37, "Unknown command"},
                    {40, "Game at %s: %d players, %d computers"}});
    // Zone tooltips.
    add_entries(2, {{1, "Back to the main menu"},
                    {2, "Change your nick"},
                    {3, "Change the channel"},
                    {4, ""},
                    {5, "Address of the game to join"},
                    {6, ""},
                    {7, ""},
                    {8, "Talk privately with the selected player"},
                    {9, "Host a game"},
                    {10, "Scroll the list"},
                    {11, "Select a game"},
                    {12, "Select a player"},
                    {13, "Join the selected game"},
                    {14, "Ask the game for its players"}});
    // Labels.
    add_entries(3, {{1, "Host"},
                    {2, "Back"},
                    {3, "Join"},
                    {4, "Info"},
                    {5, "End private talk"},
                    {6, "Talk privately"},
                    {7, "Asking for"},
                    {8, "the games..."},
                    {9, "Nick: "},
                    {10, "Channel: "},
                    {12, "No game address"}});
    // List titles.
    add_entries(4, {{1, "Games"}, {2, "Players"}});
}
