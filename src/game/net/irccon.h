// IRC lobby client: one connection to an IRC server (a subset of RFC 1459), the chat,
// nick and game lists of the lobby's channels, and the lobby's chat window buffer.
//
// The server and every other IRC user are untrusted: every parameter is read only when
// present (a missing one is the empty text), every copy into a fixed field is bounded,
// texts from the server are only ever values of a format, never the format, and lines
// and lists are capped.
#pragma once
#include "platform/sock1.h"
#include "base/vocab.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- irccon.cpp: the connection, lines, parsing, numerics

constexpr int IRC_FIELD_SIZE = 100;     // the 99-character fields and their end
constexpr int IRC_LINE_CAP = 16384;     // an unfinished line grows to this; longer ones are dropped
constexpr int IRC_DEFAULT_PORT = 6667;
constexpr int IRC_CONNECT_TIMEOUT_MS = 4000;
constexpr int IRC_LOG = 4;              // log channel "irclog.!"

class IrcSession : public SocketListener {
public:
    explicit IrcSession(std::unique_ptr<GameSocket> s);
    ~IrcSession() override;
    IrcSession(const IrcSession&) = delete;
    IrcSession& operator=(const IrcSession&) = delete;
    void on_data_received(int length, const uint8_t* bytes) override;
    void on_connection_closed() override;
    void on_clear() override;
    std::unique_ptr<GameSocket> socket;
};
extern IrcSession* irc_session;

extern uint8_t via_irc_lobby; // the session was found through the IRC lobby
extern int irc_registered;
extern std::string irc_pending_commands; // held until 001, each line with its CR LF
extern int irc_nick_counter;
extern std::string irc_recv_buf; // the unfinished line
extern int recv_buf_mut;
extern char irc_user_name[IRC_FIELD_SIZE];
extern char irc_base_nick[IRC_FIELD_SIZE];
extern char irc_nick[IRC_FIELD_SIZE];
extern uint8_t irc_nick_known;
extern char irc_channel[IRC_FIELD_SIZE];
extern uint8_t irc_channel_known;
extern char irc_query_nick[IRC_FIELD_SIZE];
extern uint8_t irc_away;
extern const char* irc_last_userhost;

struct IrcNumericName {
    int code;
    const char* name;
};
extern const IrcNumericName irc_numeric_names[];

constexpr int IRC_WORDS = 16; // the command and 15 parameters
struct IrcMessage {
    const char* nick = "";     // of the prefix, empty without one
    const char* userhost = ""; // after the prefix's "!"
    const char* words[IRC_WORDS + 1] = {};
    int count = 0;
    // Parameter i (the command is 0); the empty text when the line has none.
    const char* param(int i) const { return i >= 0 && i < count && words[i] ? words[i] : ""; }
};

// "host" or "host:port"; 1 when connected and registration was sent.
int irc_connect(const char* server);
// Starts a session on a socket that is already connected (the connect above; tests).
void irc_open_session(std::unique_ptr<GameSocket> socket);
void irc_disconnect(int shutdown);
// Sends at once when registered or forced, else holds the line until 001. The line is cut
// at its first CR or LF: a text from the server never adds a command of its own.
void irc_send(const std::string& line, bool force = false);
void irc_on_receive(int length, const uint8_t* bytes);
void irc_on_close();
void irc_handle_line(char* line);
void irc_split_message(char* line, IrcMessage& message, int no_prefix);
int irc_compare_nocase(const char* a, const char* b);
const char* irc_strip_colors(const char* text);
bool irc_split_ctcp(const char* text, std::string& command, std::string& arguments);
void change_nick_on_collision(int random);
// Copies at most 99 characters.
void irc_copy_field(char (&field)[IRC_FIELD_SIZE], const char* text);
// Text (16, 1, n) with its placeholders filled by our own formatter.
std::string irc_text(int n, const std::vector<TextArg>& values);
// Strips the colours and adds the text to the chat window whole in one colour.
void irc_show(const std::string& text, int colour);
// The clock of the CTCP answer limit (the program clock; tests set their own).
extern uint32_t (*irc_clock)();

// ---- ircchan.cpp: channels, nick list, game list, CTCP

constexpr const char* IRC_CHAT_CHANNEL = "#zr2";
constexpr const char* IRC_SERVER_CHANNEL = "#zr2srvchan";
constexpr const char* IRC_DUMP_CHANNEL = "#zr2dumpchan";
constexpr int IRC_LIST_LIMIT = 1000;
constexpr int IRC_HOST_TEXT_LIMIT = 49;
constexpr int CTCP_ANSWER_LIMIT = 4;          // answers ...
constexpr uint32_t CTCP_ANSWER_WINDOW_MS = 10000; // ... per this time

struct IrcGameEntry {
    std::string host;
    std::string nick;
};
extern std::vector<std::string> irc_nick_list;
extern std::vector<IrcGameEntry> irc_game_list;
extern int irc_names_receiving;
extern int irc_who_requested;
extern int irc_who_receiving;

// One of JOIN, PART, QUIT, NICK, PRIVMSG, TOPIC, KICK, MODE; false for any other word.
bool irc_handle_channel_command(const IrcMessage& m);
// 315, 332, 352, 353, 366; false for any other.
bool irc_handle_channel_numeric(int numeric, const IrcMessage& m);
bool irc_is_special_channel(const char* channel);
// A game's host as the list shows it, at most 49 characters: a dotted address that another
// machine can reach (irc_address_reachable), or a host name or a server's cloak.
bool irc_host_text_valid(const std::string& host);
// A dotted IPv4 address of one machine that another machine can reach; loopback only with the
// test setting (loopback_games_listed).
bool irc_address_reachable(const char* dotted);
// The address to connect to for a game's host: a dotted text as it stands; a name looked up,
// and kept only when what it names is reachable. Otherwise false, with a line in the lobby
// that says why.
bool irc_game_address(const std::string& host, std::string& address);
void irc_join_server_channel();
void irc_part_server_channel();
void irc_join_channel();
void irc_part_channel();
// Empties both lists and the CTCP answer history (a new connection).
void irc_reset_lists();

// ---- ircchat.cpp: the chat window's lines and the typed commands

constexpr int CHAT_LINES = 30;
constexpr int CHAT_LINE_CHARS = 44;
struct ChatLine {
    char text[CHAT_LINE_CHARS + 1] = {};
    uint8_t colour = 0;
    int split = -1;
    uint8_t rest_colour = 0;
};
struct ChatLineBuffer {
    ChatLine lines[CHAT_LINES];
    int count = 0;
};
extern ChatLineBuffer irc_chat;

void add_chat_line(const char* text, uint8_t colour, int split, uint8_t rest_colour);
void irc_handle_user_command(const char* line);
// The LAN answer to "info": a chat line made from text (16, 1, 40).
void irc_show_lan_game_info(const char* address, int humans, int computers);
