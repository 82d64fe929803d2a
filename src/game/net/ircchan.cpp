// The lobby's channels: the chat channel and its nick list, the hosting channel whose WHO
// list is the list of open games, the announcement channel, chat display and CTCP answers.
#include "net/irccon.h"

#include "base/file.h"
#include "base/routines.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstring>
#include <deque>
#include <strings.h>

// Nicks in the current chat channel, without their '@' or '+' mark. A NAMES answer rebuilds the
// list; JOIN, PART, QUIT, NICK and KICK keep it current in between.
std::vector<std::string> irc_nick_list;
// Open games by host and nick. The WHO answer requested at the welcome fills it, then Startgame
// and Stopgame announcements and QUITs change it.
std::vector<IrcGameEntry> irc_game_list;
// Set from the first 353 reply to the closing 366, so that only the first reply of a series clears
// the nick list.
int irc_names_receiving = 0;
// Set when the client itself asks for the game list. Without it, WHO replies for the special
// channels are shown as text and add no games.
int irc_who_requested = 0;
int irc_who_receiving = 0;

namespace {

// Times of the answers already sent, oldest first, so expired ones leave from the front.
std::deque<uint32_t> ctcp_answer_times;

// Tells the server's confirmation of our own action from news about another player. Compares by
// IRC case rules, not plain ASCII ones.
bool own(const IrcMessage& m) { return irc_compare_nocase(m.nick, irc_nick) == 0; }

// The limit bounds what a server can make the list grow to; nicks beyond it are logged and
// dropped.
void add_nick(const char* nick)
{
    if (static_cast<int>(irc_nick_list.size()) >= IRC_LIST_LIMIT) {
        log_print(IRC_LOG, "Nick list full (%d): %s dropped", IRC_LIST_LIMIT, nick);
        return;
    }
    irc_nick_list.emplace_back(nick);
}

// Removes the first match, ignoring case. A nick that is not listed is no error, since QUIT and
// KICK can name someone outside the chat channel.
void remove_nick(const char* nick)
{
    auto it = std::find_if(irc_nick_list.begin(), irc_nick_list.end(),
                           [nick](const std::string& n) { return strcasecmp(n.c_str(), nick) == 0; });
    if (it != irc_nick_list.end()) irc_nick_list.erase(it);
}

// Gives end() when the nick has no game. The iterator holds only until the list is next changed.
std::vector<IrcGameEntry>::iterator find_game(const char* nick)
{
    return std::find_if(irc_game_list.begin(), irc_game_list.end(),
                        [nick](const IrcGameEntry& e) { return strcasecmp(e.nick.c_str(), nick) == 0; });
}

// Lists a game even when its host text is unusable, but under "<unknown>". The '<' fails
// irc_host_text_valid, so such a game can be seen while an attempt to join it ends in a message.
void add_game(const std::string& host, const char* nick)
{
    if (static_cast<int>(irc_game_list.size()) >= IRC_LIST_LIMIT) {
        log_print(IRC_LOG, "Game list full (%d): game of %s dropped", IRC_LIST_LIMIT, nick);
        return;
    }
    // A game without a nick could never be told apart, nor taken off by its Stopgame or QUIT.
    if (!nick || !*nick) {
        log_print(IRC_LOG, "Game announced without a nick: dropped");
        return;
    }
    if (irc_host_text_valid(host)) {
        irc_game_list.push_back({host, nick});
        return;
    }
    log_print(IRC_LOG, "Game of %s announced with an unusable host text", nick);
    irc_game_list.push_back({"<unknown>", nick});
}

std::string host_of(const char* userhost)
{
    if (!*userhost) return "<unknown>";
    const char* at = std::strchr(userhost, '@');
    return at ? at + 1 : userhost;
}

// At most CTCP_ANSWER_LIMIT answers in any window: a flood of requests cannot make this
// client flood the server (which would throw it out).
bool ctcp_answer_allowed()
{
    const uint32_t now = irc_clock();
    // Unsigned subtraction keeps the age right when the millisecond clock wraps past zero.
    while (!ctcp_answer_times.empty() && now - ctcp_answer_times.front() >= CTCP_ANSWER_WINDOW_MS)
        ctcp_answer_times.pop_front();
    // A refused request is not recorded, so a continuing flood does not push back the moment when
    // answers resume.
    if (static_cast<int>(ctcp_answer_times.size()) >= CTCP_ANSWER_LIMIT) return false;
    ctcp_answer_times.push_back(now);
    return true;
}

// Answers go out as NOTICE, the IRC form that other clients do not reply to automatically, so two
// clients cannot keep answering each other.
void ctcp_answer(const char* nick, const char* kind, const char* text)
{
    if (!ctcp_answer_allowed()) {
        log_print(IRC_LOG, "CTCP %s from %s not answered: too many requests", kind, nick);
        return;
    }
    irc_send(std::string("NOTICE ") + nick + " :\x01" + text + "\x01");
}

// Reads the ACTION texts that irc_join_server_channel and irc_part_server_channel send. The host
// comes from the sender's prefix, not from the message, so the text of an announcement cannot name
// another machine.
void handle_announcement(const IrcMessage& m)
{
    std::string command, arguments;
    if (!irc_split_ctcp(m.param(2), command, arguments) || strcasecmp(command.c_str(), "action") != 0) return;
    if (strcasecmp(arguments.c_str(), "Startgame") == 0) {
        // A repeated Startgame leaves the existing entry and its host as they are.
        if (find_game(m.nick) == irc_game_list.end()) add_game(host_of(m.userhost), m.nick);
    } else if (strcasecmp(arguments.c_str(), "Stopgame") == 0) {
        auto it = find_game(m.nick);
        if (it != irc_game_list.end()) irc_game_list.erase(it);
    }
}

// Sorts a message by its target: the hosting channel's is dropped, the announcement channel's
// changes the game list, and the rest is chat or a CTCP request.
void handle_privmsg(const IrcMessage& m)
{
    const char* target = m.param(1);
    if (irc_compare_nocase(target, IRC_SERVER_CHANNEL) == 0) return;
    if (irc_compare_nocase(target, IRC_DUMP_CHANNEL) == 0) {
        handle_announcement(m);
        return;
    }
    const bool personal = irc_compare_nocase(target, irc_nick) == 0;
    std::string command, arguments;
    if (!irc_split_ctcp(m.param(2), command, arguments)) {
        const std::string prefix = format_game_text(personal ? "*%s* " : "<%s> ", {m.nick});
        // Kept as a string because irc_strip_colors returns one static buffer that the next call
        // overwrites. The length is taken after stripping, to match the text shown: "<Ann> " gives
        // a split of 6.
        const std::string prefix_shown = irc_strip_colors(prefix.c_str());
        add_chat_line(irc_strip_colors((prefix + m.param(2)).c_str()), 3, static_cast<int>(prefix_shown.size()), 2);
        return;
    }
    if (strcasecmp(command.c_str(), "action") == 0) {
        irc_show(std::string(personal ? "->" : "*") + m.nick + " " + arguments, 8);
    } else if (strcasecmp(command.c_str(), "ping") == 0) {
        ctcp_answer(m.nick, "PING", "PING Have a nice day!");
    } else if (strcasecmp(command.c_str(), "version") == 0) {
        ctcp_answer(m.nick, "VERSION", "VERSION qIRC v1.01");
    } else {
        irc_show(format_game_text("%s: %s %s", {m.nick, command, arguments}), 8);
    }
}

// A JOIN of our own makes that channel the current one; somebody else's adds a nick. Our own nick
// is not added here, as the NAMES answer that follows a join contains it.
void handle_join(const IrcMessage& m)
{
    const char* channel = m.param(1);
    if (irc_is_special_channel(channel)) return;
    if (own(m)) {
        irc_show(irc_text(2, {channel}), 37);
        // Only one chat channel is kept, so the former one is left. This must come before
        // irc_channel is overwritten, and a repeated JOIN of the same channel must not part it.
        if (irc_channel[0] && irc_compare_nocase(irc_channel, channel) != 0)
            irc_send(std::string("PART ") + irc_channel);
        irc_copy_field(irc_channel, channel);
        irc_channel_known = 1;
        return;
    }
    irc_show(irc_text(3, {m.nick, m.userhost, channel}), 37);
    add_nick(m.nick);
}

// Our own PART is ignored and irc_channel keeps its name. That lets irc_join_channel return to the
// channel irc_part_channel left, and a PART sent while changing channels does not touch the new
// one.
void handle_part(const IrcMessage& m)
{
    const char* channel = m.param(1);
    if (irc_is_special_channel(channel) || own(m) || irc_compare_nocase(channel, irc_channel) != 0) return;
    irc_show(irc_text(4, {m.nick}), 37);
    remove_nick(m.nick);
}

void handle_quit(const IrcMessage& m)
{
    if (own(m)) return;
    irc_show(irc_text(5, {m.nick}), 37);
    remove_nick(m.nick);
    // A player who quits sends no Stopgame, so the game has to go here.
    auto it = find_game(m.nick);
    if (it != irc_game_list.end()) irc_game_list.erase(it);
}

// This is where a nick change takes effect: the /nick command only sends the request, and irc_nick
// follows when the server confirms it.
void handle_nick(const IrcMessage& m)
{
    const char* new_nick = m.param(1);
    const std::string old_nick = m.nick;
    if (own(m)) {
        irc_show(irc_text(6, {new_nick}), 37);
        irc_copy_field(irc_nick, new_nick);
        irc_nick_known = 1;
    } else {
        irc_show(irc_text(7, {old_nick, new_nick}), 37);
    }
    auto it = std::find_if(irc_nick_list.begin(), irc_nick_list.end(),
                           [&](const std::string& n) { return strcasecmp(n.c_str(), old_nick.c_str()) == 0; });
    // Replaces the nick in place, so the player keeps the same position in the list.
    if (it != irc_nick_list.end()) *it = new_nick;
}

void handle_kick(const IrcMessage& m)
{
    const char* kicked = m.param(2);
    if (irc_compare_nocase(kicked, irc_nick) == 0) {
        irc_show(irc_text(9, {m.nick, kicked, m.param(1), m.param(3)}), 37);
        // With no channel name, typed text has no target until another channel is joined, unless a
        // query nick is set.
        irc_channel[0] = 0;
    } else {
        irc_show(irc_text(10, {m.nick, m.param(1), m.param(3)}), 37);
    }
    remove_nick(kicked);
}

// Handles one 353 reply; a long list comes in several. The names are in parameter 4, separated by
// blanks: "@ann +bob" adds ann and bob.
void handle_names(const IrcMessage& m)
{
    const char* channel = m.param(3);
    if (irc_is_special_channel(channel)) return;
    irc_show(irc_text(21, {channel, m.param(4)}), 37);
    if (irc_compare_nocase(channel, irc_channel) != 0) return;
    // The first reply of a series replaces the old list, and the following ones add to it until
    // 366 arrives.
    if (!irc_names_receiving) irc_nick_list.clear();
    irc_names_receiving = 1;
    const char* p = m.param(4);
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        const char* end = std::strchr(p, ' ');
        std::string name(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
        // Takes off one status mark, so that the entry equals the bare nick that later PART, QUIT
        // and NICK messages carry.
        if (name[0] == '@' || name[0] == '+') name.erase(0, 1);
        if (!name.empty()) add_nick(name.c_str());
        p = end ? end : p + std::strlen(p);
    }
}

// Parameters of a 352 reply: 2 is the channel, 3 the user, 4 the host, 6 the nick and 8 the hop
// count with the real name.
void handle_who_reply(const IrcMessage& m)
{
    const char* channel = m.param(2);
    const char* user = m.param(3);
    const char* host = m.param(4);
    const char* nick = m.param(6);
    const char* realname = m.param(8);
    if (!irc_is_special_channel(channel)) {
        irc_show(irc_text(19, {nick, user, host, channel, realname}), 37);
        return;
    }
    if (!irc_who_requested) {
        irc_show(irc_text(18, {nick, user, host, realname}), 37);
        return;
    }
    // The old games stay listed until the first reply arrives, so the list does not go blank while
    // the answer is on its way.
    if (!irc_who_receiving) irc_game_list.clear();
    irc_who_receiving = 1;
    add_game(host, nick);
}

} // namespace

bool irc_is_special_channel(const char* channel)
{
    return irc_compare_nocase(channel, IRC_SERVER_CHANNEL) == 0 || irc_compare_nocase(channel, IRC_DUMP_CHANNEL) == 0;
}

bool irc_address_reachable(const char* dotted)
{
    in_addr a{};
    // inet_pton takes only four decimal parts, so "10.0.0" fails here. A null pointer is refused
    // as well.
    if (!dotted || ::inet_pton(AF_INET, dotted, &a) != 1) return false;
    // One machine that another can reach: not "this network" (0/8), loopback (127/8), the
    // shared address space behind a carrier's NAT (100.64/10), link-local (169.254/16),
    // multicast (224/4) or the reserved block with the broadcast (240/4), and not the network
    // or broadcast address of a network of 256 or more (x.y.z.0, x.y.z.255).
    const uint32_t v = ntohl(a.s_addr);
    const uint32_t top = v >> 24, last = v & 0xff;
    // Loopback passes only when loopback_games_listed() allows it. Private ranges such as 10/8 and
    // 192.168/16 are not refused, so games on a local network can be listed.
    if (top == 0 || (top == 127 && !loopback_games_listed()) || top >= 224) return false;
    if ((v & 0xffc00000u) == 0x64400000u || (v >> 16) == 0xa9feu) return false;
    return last != 0 && last != 255;
}

bool irc_host_text_valid(const std::string& host)
{
    if (host.empty() || host.size() > static_cast<size_t>(IRC_HOST_TEXT_LIMIT)) return false;
    // Digits and dots alone are an address or nothing (the C library would read "10.0.0" as
    // 10.0.0.0): listed only when another machine can reach it.
    if (host.find_first_not_of("0123456789.") == std::string::npos) return irc_address_reachable(host.c_str());
    // A host name or a server's cloak: looked up when the player joins.
    const char* name_characters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._/:";
    return host.find_first_not_of(name_characters) == std::string::npos;
}

// Turns a listed or typed host into an address to connect to. On failure it logs and shows the
// reason and returns false; the address may then already hold a refused result, so callers must go
// by the return value.
bool irc_game_address(const std::string& host, std::string& address)
{
    // An address typed or listed as digits goes as it stands: the list took only reachable ones.
    if (is_dotted_address(host.c_str())) {
        address = host;
        return true;
    }
    std::string line;
    if (!irc_host_text_valid(host)) {
        line = "Cannot join " + host + ": that is no host name.";
    } else if (!resolve_host_address(host.c_str(), address)) {
        line = "Cannot join " + host + ": no address is known for that name.";
    } else if (!irc_address_reachable(address.c_str())) {
        // A name is checked again after the lookup, because a well-formed name can still resolve
        // to an address such as 0.0.0.0.
        line = "Cannot join " + host + ": its address " + address + " cannot be reached from another machine.";
    } else {
        log_print(IRC_LOG, "Game host %s is at %s", host.c_str(), address.c_str());
        return true;
    }
    log_print(IRC_LOG, "%s", line.c_str());
    irc_show(line, 37);
    return false;
}

// Returns true when the command was one of these, even if it changed nothing. False tells
// irc_handle_line to try the word as a numeric.
bool irc_handle_channel_command(const IrcMessage& m)
{
    const char* c = m.param(0);
    if (std::strcmp(c, "JOIN") == 0) handle_join(m);
    else if (std::strcmp(c, "PART") == 0) handle_part(m);
    else if (std::strcmp(c, "QUIT") == 0) handle_quit(m);
    else if (std::strcmp(c, "NICK") == 0) handle_nick(m);
    else if (std::strcmp(c, "PRIVMSG") == 0) handle_privmsg(m);
    else if (std::strcmp(c, "TOPIC") == 0) {
        if (!irc_is_special_channel(m.param(1))) irc_show(irc_text(8, {m.nick, m.param(1), m.param(2)}), 37);
    } else if (std::strcmp(c, "KICK") == 0) handle_kick(m);
    else if (std::strcmp(c, "MODE") == 0) {
        // The language text is a format: the server's words are only its values.
        irc_show(format_game_text(get_text(16, 1, 11) + " : %s %s",
                                  {m.nick, m.param(1), m.param(2), m.param(3), m.param(4)}),
                 37);
    } else return false;
    return true;
}

// Handles the numerics that belong to channels and lists. False sends handle_numeric on to its
// table of names.
bool irc_handle_channel_numeric(int numeric, const IrcMessage& m)
{
    switch (numeric) {
    case 315:
        if (irc_is_special_channel(m.param(2))) {
            // An end of WHO without any reply before it means there are no open games, so the old
            // list must go here.
            if (!irc_who_receiving) irc_game_list.clear();
            irc_who_receiving = irc_who_requested = 0;
        }
        return true;
    case 332:
        if (!irc_is_special_channel(m.param(2))) irc_show(irc_text(17, {m.param(2), m.param(3)}), 37);
        return true;
    case 352: handle_who_reply(m); return true;
    case 353: handle_names(m); return true;
    case 366:
        // Ends the series, so the next 353 for this channel starts a fresh list.
        if (!irc_is_special_channel(m.param(2)) && irc_compare_nocase(m.param(2), irc_channel) == 0)
            irc_names_receiving = 0;
        return true;
    default: return false;
    }
}

void irc_join_server_channel()
{
    // Without this test irc_send would queue the lines for a connection that does not exist.
    if (!irc_session) return;
    irc_send(std::string("JOIN ") + IRC_SERVER_CHANNEL);
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // the A and C of ACTION are hex digits.
    irc_send(std::string("PRIVMSG ") + IRC_DUMP_CHANNEL + " :\x01" "ACTION Startgame\x01");
}

void irc_part_server_channel()
{
    if (!irc_session) return;
    irc_send(std::string("PART ") + IRC_SERVER_CHANNEL);
    irc_send(std::string("PRIVMSG ") + IRC_DUMP_CHANNEL + " :\x01" "ACTION Stopgame\x01");
}

void irc_part_channel()
{
    if (irc_channel[0] && irc_session) irc_send(std::string("PART ") + irc_channel);
}

void irc_join_channel()
{
    if (irc_channel[0] && irc_session) irc_send(std::string("JOIN ") + irc_channel);
}

// Called for each new session. The flags must go with the lists: a WHO or NAMES series cut off by
// a lost connection would otherwise let the next one add to old entries.
void irc_reset_lists()
{
    irc_nick_list.clear();
    irc_game_list.clear();
    irc_names_receiving = irc_who_requested = irc_who_receiving = 0;
    ctcp_answer_times.clear();
}
