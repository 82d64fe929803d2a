// The IRC lobby's chat window lines and the interpreter of the lines the player types.
#include "net/irccon.h"

#include "base/file.h"
#include "base/routines.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

// The lines of the chat window, oldest at index 0; count says how many are in use.
ChatLineBuffer irc_chat;

namespace {

// Appends one line that already fits the window. The split is the character index where
// rest_colour takes over, and -1 means one colour throughout. The cut flag changes only the number
// in the log.
void store_line(const std::string& text, uint8_t colour, int split, uint8_t rest_colour, bool cut)
{
    log_print(IRC_LOG, "Adding %d: %s", cut ? 1 : 2, text.c_str());
    if (irc_chat.count == CHAT_LINES) {
        // A full buffer loses its oldest line, and the others move down one place.
        std::move(irc_chat.lines + 1, irc_chat.lines + CHAT_LINES, irc_chat.lines);
        --irc_chat.count;
    }
    ChatLine& line = irc_chat.lines[irc_chat.count++];
    std::snprintf(line.text, sizeof line.text, "%s", text.c_str());
    line.colour = colour;
    line.split = split;
    line.rest_colour = rest_colour;
}

// Shows a message of the chat window (texts 1.31 to 1.37 and the like).
void notice(int n) { irc_show(irc_text(n, {}), 6); }

// Text of blanks alone gives an empty string: the search returns npos, which min turns into the
// size, a valid start for substr.
std::string after_blanks(const std::string& s) { return s.substr(std::min(s.find_first_not_of(' '), s.size())); }


// A query nick goes before the channel. The result is an empty string, not null, when there is
// neither.
const char* chat_target() { return irc_query_nick[0] ? irc_query_nick : irc_channel; }

// AWAY without text ends the away state. The irc_away flag is not changed here; it follows the
// server's 305 answer.
void come_back_first()
{
    if (irc_away) irc_send("AWAY");
}

// The prefix in one colour, the text after it in another.
void echo(const std::string& prefix, const std::string& text, uint8_t prefix_colour, uint8_t text_colour)
{
    const std::string shown_prefix = irc_strip_colors(prefix.c_str());
    add_chat_line(irc_strip_colors((prefix + text).c_str()), prefix_colour, static_cast<int>(shown_prefix.size()),
                  text_colour);
}

// Sends plain text to the query nick or the channel. A server does not return a message to its
// sender, so the line is also echoed locally.
void say(const std::string& line)
{
    const char* target = chat_target();
    if (!*target) {
        notice(31);
        return;
    }
    come_back_first();
    irc_send(std::string("PRIVMSG ") + target + " :" + line);
    if (irc_query_nick[0])
        echo(format_game_text("-> %s: ", {irc_query_nick}), line, 2, 34);
    else
        echo(format_game_text("<%s> ", {irc_nick}), line, 2, 34);
}

// Splits "/word argument" and runs it: "/join #zr" has its blank at 5, which gives the word "join"
// and the argument "#zr". The word is cut to 9 characters, longer than any command name here.
void command(const std::string& line)
{
    const size_t blank = line.find(' ', 1);
    const std::string word = line.substr(1, std::min<size_t>(blank == std::string::npos ? line.size() - 1 : blank - 1, 9));
    const bool has_argument = line.size() >= 4 && blank != std::string::npos && blank + 1 < line.size();
    const std::string argument = has_argument ? line.substr(blank + 1) : std::string();
    auto is = [&word](const char* name) { return strcasecmp(word.c_str(), name) == 0; };

    if (is("me")) {
        const char* target = chat_target();
        if (!*target) return notice(31);
        if (line.size() < 4) {
            irc_show(irc_text(32, {}), 6);
            return;
        }
        // The text starts after "/me ", so "/me waves" gives "waves".
        const std::string action = line.substr(4);
        come_back_first();
        irc_send(std::string("PRIVMSG ") + target + " :\x01" "ACTION " + action + "\x01");
        irc_show(format_game_text("*%s %s\r\n", {irc_nick, action}), 3);
    } else if (is("c")) {
        // Passes the rest to the server as a raw IRC command: "/c TOPIC #zr" sends "TOPIC #zr".
        if (line.size() > 3) irc_send(line.substr(3));
    } else if (is("who") || is("names")) {
        irc_send(line.substr(1));
    } else if (is("j") || is("join")) {
        const std::string channel = after_blanks(argument);
        if (channel.empty()) return notice(33);
        // A name without a channel mark gets '#', so "/j zr" joins #zr. The current channel
        // changes only when the server confirms the JOIN.
        irc_send("JOIN " + std::string(channel[0] == '#' || channel[0] == '&' ? "" : "#") + channel);
    } else if (is("n") || is("nick")) {
        if (argument.empty()) return notice(34);
        irc_send("NICK " + argument);
    } else if (is("m") || is("msg")) {
        const std::string rest = after_blanks(argument);
        const size_t end = rest.find(' ');
        const std::string nick = rest.substr(0, end);
        // Everything after the first blank is the message: "ann see you" gives the nick "ann" and
        // the text "see you".
        const std::string text = end == std::string::npos ? std::string() : rest.substr(end + 1);
        if (nick.empty() || text.empty()) return notice(35);
        come_back_first();
        irc_send("PRIVMSG " + nick + " :" + text);
        echo(format_game_text("-> %s: ", {nick}), text, 3, 7);
    } else if (is("a") || is("away")) {
        // With text this sets the away message; without text it ends an away state, and when there
        // is none to end it shows a notice.
        const std::string text = after_blanks(argument);
        if (!text.empty())
            irc_send("AWAY :" + text);
        else if (irc_away)
            irc_send("AWAY");
        else
            notice(36);
    } else {
        notice(37);
    }
}

// The conversions of a printf-style text in order ("%%" is none), "i" read as "d".
bool format_placeholders_are(const std::string& pattern, const std::string& kinds)
{
    // Collects one letter per conversion: "%s: %d of %i" gives "sdd". A '*' width is not skipped
    // but collected, so such a pattern does not match.
    std::string found;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        ++i;
        while (i < pattern.size() && pattern[i] && std::strchr("-+ #0123456789.hlLqjzt", pattern[i])) ++i;
        // A '%' with no conversion letter after it makes the whole pattern unusable.
        if (i >= pattern.size()) return false;
        if (pattern[i] == '%') continue;
        found += pattern[i] == 'i' ? 'd' : pattern[i];
    }
    return found == kinds;
}

} // namespace

// Wraps a message into window lines and stores each. One trailing line end is removed first; null
// counts as empty text and still stores an empty line.
void add_chat_line(const char* text, uint8_t colour, int split, uint8_t rest_colour)
{
    std::string t = text ? text : "";
    if (!t.empty() && t.back() == '\n') t.pop_back();
    if (!t.empty() && t.back() == '\r') t.pop_back();
    size_t pos = 0;
    bool first = true;
    for (;;) {
        // Continuation lines begin with two blanks, so they take two characters less and come out
        // equally wide.
        const size_t limit = first ? CHAT_LINE_CHARS : CHAT_LINE_CHARS - 2;
        const std::string lead = first ? "" : "  ";
        if (t.size() - pos <= limit) {
            store_line(lead + t.substr(pos), colour, split, rest_colour, false);
            return;
        }
        size_t cut = limit;
        // Looks backwards for a blank, but only in the last third, so that a long word does not
        // leave a very short line. With a limit of 90 it tries 90 down to 61, then cuts at 90.
        for (size_t k = limit; k > limit * 2 / 3; --k) {
            if (t[pos + k] == ' ') {
                cut = k;
                break;
            }
        }
        store_line(lead + t.substr(pos, cut), colour, split, rest_colour, true);
        pos += cut;
        first = false;
        if (split >= 0) {
            // The split is counted from the start of the remaining text. With a split of 6 and a
            // cut at 80 it becomes negative, so all later lines take rest_colour.
            split -= static_cast<int>(cut);
            if (split < 0) {
                colour = rest_colour;
                split = -1;
            }
        }
    }
}

void irc_handle_user_command(const char* text)
{
    const std::string line = text ? text : "";
    if (line.empty()) return;
    if (line[0] == '/')
        command(line);
    else
        say(line);
}

// Shows a game found on the local network. The pattern is checked first because it comes from the
// language texts, and values that do not fit its conversions could not be formatted properly.
void irc_show_lan_game_info(const char* address, int humans, int computers)
{
    const std::string pattern = get_text(16, 1, 40);
    // The text must take the address and the two counts, in this order.
    if (!format_placeholders_are(pattern, "sdd")) {
        log_print(IRC_LOG, "Text 16,1,40 does not take an address and two numbers: %s", pattern.c_str());
        return;
    }
    add_chat_line(irc_strip_colors(format_game_text(pattern, {address, humans, computers}).c_str()), 1, -1, 0);
}
