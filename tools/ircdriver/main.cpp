// ircdriver: one IRC lobby client of the game, driven by lines on standard input, for the
// tests that run two of them against a real IRC server on 127.0.0.1.
//
//   connect SERVER NAME   connect as the player NAME ("host:port")
//   say TEXT              a line typed in the lobby (chat or /command)
//   host | unhost         the IRC side of entering and leaving a start lobby as its host
//   state                 one line: "state nick=N registered=R channel=C games=HOST/NICK,... nicks=A,B"
//   chat                  the chat window's lines, each "chat TEXT", then "end"
//   join HOST             the lobby's join of a listed game's host up to the connection:
//                         "join ADDRESS" (the address it would connect to) or "join refused"
//   quit                  ends the connection and the program (also at the end of input)
#include "net/irccon.h"
#include "base/options.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void print_state()
{
    std::string games, nicks;
    for (const IrcGameEntry& g : irc_game_list) games += (games.empty() ? "" : ",") + g.host + "/" + g.nick;
    for (const std::string& n : irc_nick_list) nicks += (nicks.empty() ? "" : ",") + n;
    std::printf("state nick=%s registered=%d channel=%s games=%s nicks=%s\n", irc_nick, irc_registered, irc_channel,
                games.c_str(), nicks.c_str());
}

// False when the program should end.
bool run(const std::string& line)
{
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "connect") {
        const size_t b = rest.find(' ');
        std::snprintf(player_name, sizeof player_name, "%s", b == std::string::npos ? "Player" : rest.c_str() + b + 1);
        std::printf("connect %d\n", irc_connect(rest.substr(0, b).c_str()));
    } else if (word == "say") {
        irc_handle_user_command(rest.c_str());
        std::printf("ok\n");
    } else if (word == "host") {
        via_irc_lobby = 1;
        irc_join_server_channel();
        irc_part_channel();
        std::printf("ok\n");
    } else if (word == "unhost") {
        irc_part_server_channel();
        irc_join_channel();
        std::printf("ok\n");
    } else if (word == "state") {
        print_state();
    } else if (word == "chat") {
        for (int i = 0; i < irc_chat.count; ++i) std::printf("chat %s\n", irc_chat.lines[i].text);
        std::printf("end\n");
    } else if (word == "join") {
        std::string address;
        std::printf("join %s\n", irc_game_address(rest, address) ? address.c_str() : "refused");
    } else if (word == "quit") {
        return false;
    } else {
        std::printf("unknown %s\n", word.c_str());
    }
    return true;
}

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string input;
    bool going = true;
    while (going) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 10) > 0) {
            char buffer[4096];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            input.append(buffer, static_cast<size_t>(n));
            for (size_t end; going && (end = input.find('\n')) != std::string::npos;) {
                std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                going = run(line);
            }
        }
        poll_sockets();
    }
    irc_disconnect(1);
    std::printf("bye\n");
    return 0;
}
