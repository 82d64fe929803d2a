// The IRC connection: registration, the commands held until the welcome, the line stream,
// the parser, the case mapping, colour removal, CTCP splitting and the numerics this layer
// handles itself.
#include "net/irccon.h"

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/crt_random.h"
#include "base/file.h"
#include "base/options.h"
#include "base/routines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

// The current connection, or null when there is none. irc_open_session creates it and
// irc_disconnect deletes it.
IrcSession* irc_session = nullptr;
uint8_t via_irc_lobby = 0;
// Set by the server's welcome, numeric 1. Until then irc_send queues lines instead of sending
// them.
int irc_registered = 0;
// Lines held until the welcome, each already ended by CR LF.
std::string irc_pending_commands;
int irc_nick_counter = 0;
// The start of a line whose end has not arrived yet, as raw bytes. It does not grow beyond
// IRC_LINE_CAP.
std::string irc_recv_buf;
int recv_buf_mut = 0;
char irc_user_name[IRC_FIELD_SIZE] = {};
// The root that numbers are added to after a collision, so that "Ann" becomes "Ann1" and then
// "Ann2", not "Ann12".
char irc_base_nick[IRC_FIELD_SIZE] = {};
char irc_nick[IRC_FIELD_SIZE] = {};
uint8_t irc_nick_known = 1;
char irc_channel[IRC_FIELD_SIZE] = {};
uint8_t irc_channel_known = 1;
char irc_query_nick[IRC_FIELD_SIZE] = {};
uint8_t irc_away = 0;
// Points into the line split last, or to an empty literal. It must not be used once that line is
// gone.
const char* irc_last_userhost = "";
// A pointer, so another clock can be put in its place; the CTCP answer limit reads the time
// through it.
uint32_t (*irc_clock)() = platform::tick_count;

// Names for numerics that have no handling of their own, searched in order up to the entry with
// code 0. The channel layer takes 352 and 353 first, so their entries are not reached from
// handle_numeric.
const IrcNumericName irc_numeric_names[] = {
    {401, "ERR_NOSUCHNICK"},      {403, "ERR_NOSUCHCHANNEL"},     {404, "ERR_CANNOTSENDTOCHAN"},
    {405, "ERR_TOOMANYCHANNELS"}, {406, "ERR_WASNOSUCHNICK"},     {407, "ERR_TOOMANYTARGETS"},
    {411, "ERR_NORECIPIENT"},     {412, "ERR_NOTEXTTOSEND"},      {413, "ERR_NOTOPLEVEL"},
    {414, "ERR_WILDTOPLEVEL"},    {421, "ERR_UNKNOWNCOMMAND"},    {423, "ERR_NOADMININFO"},
    {424, "ERR_FILEERROR"},       {431, "ERR_NONICKNAMEGIVEN"},   {432, "ERR_ERRONEUSNICKNAME"},
    {433, "ERR_NICKNAMEINUSE"},   {436, "ERR_NICKCOLLISION"},     {441, "ERR_USERNOTINCHANNEL"},
    {442, "ERR_NOTONCHANNEL"},    {443, "ERR_USERONCHANNEL"},     {444, "ERR_NOLOGIN"},
    {445, "ERR_SUMMONDISABLED"},  {451, "ERR_NOTREGISTERED"},     {461, "ERR_NEEDMOREPARAMS"},
    {463, "ERR_NOPERMFORHOST"},   {464, "ERR_PASSWDMISMATCH"},    {465, "ERR_YOUREBANNEDCREEP"},
    {467, "ERR_KEYSET"},          {471, "ERR_CHANNELISFULL"},     {472, "ERR_UNKNOWNMODE"},
    {473, "ERR_INVITEONLYCHAN"},  {475, "ERR_BADCHANNELKEY"},     {481, "ERR_NOPRIVILEGES"},
    {482, "ERR_CHANOPRIVSNEEDED"}, {501, "ERR_UMODEUNKNOWNFLAG"}, {502, "ERR_USERSDONTMATCH"},
    {302, "RPL_USERHOST"},        {303, "RPL_ISON"},              {301, "RPL_AWAY"},
    {311, "RPL_WHOISUSER"},       {312, "RPL_WHOISSERVER"},       {313, "RPL_WHOISOPERATOR"},
    {317, "RPL_WHOISIDLE"},       {318, "RPL_ENDOFWHOIS"},        {324, "RPL_CHANNELMODEIS"},
    {331, "RPL_NOTOPIC"},         {341, "RPL_INVITING"},          {342, "RPL_SUMMONING"},
    {352, "RPL_WHOREPLY"},        {353, "RPL_NAMREPLY"},          {364, "RPL_LINKS"},
    {365, "RPL_ENDOFLINKS"},      {367, "RPL_BANLIST"},           {368, "RPL_ENDOFBANLIST"},
    {221, "RPL_UMODEIS"},         {0, nullptr},
};

namespace {

// A line that outgrew the cap is dropped up to its CR.
bool discarding_line = false;
// The CR ended the last block: its LF may start the next one.
bool skip_next_lf = false;

// Everything from the first CR or LF on is cut: one call sends one line.
std::string one_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// Sends the bytes as they are, without cutting or queueing. Without a session or socket they are
// dropped.
void send_raw(const std::string& bytes)
{
    if (irc_session && irc_session->socket)
        irc_session->socket->SendData(static_cast<int>(bytes.size()), bytes.data());
}

unsigned char rfc1459_lower(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c == '[') return '{';
    if (c == '\\') return '|';
    if (c == ']') return '}';
    return c;
}

// Returns 0 for a word that is not all digits, which callers take as no numeric; "001" gives 1.
// The cap keeps a long row of digits from overflowing the int.
int numeric_of(const char* word)
{
    if (!*word) return 0;
    int value = 0;
    for (const char* p = word; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = std::min(value * 10 + (*p - '0'), 100000);
    }
    return value;
}

// Before registration the rejected nick is the first parameter; after it the second. Servers
// that put "*" first for a client without a nick yet name the nick second: that one is shown,
// not the star.
const char* rejected_nick(const IrcMessage& m)
{
    if (irc_registered) return m.param(2);
    // ":srv 433 * Ann :in use" has four words, so parameter 2, "Ann", is the nick. ":srv 433 Ann
    // :in use" has three, and parameter 1 is right.
    return std::strcmp(m.param(1), "*") == 0 && m.count > 3 ? m.param(2) : m.param(1);
}

void handle_welcome()
{
    irc_show(irc_text(12, {}), 37);
    // Must be set before the lines below, or irc_send would queue them instead of sending them.
    irc_registered = 1;
    irc_send(std::string("JOIN ") + IRC_DUMP_CHANNEL);
    irc_send(std::string("JOIN ") + IRC_CHAT_CHANNEL);
    irc_send(std::string("WHO ") + IRC_SERVER_CHANNEL);
    // Lets handle_who_reply put the answers to this WHO into the game list.
    irc_who_requested = 1;
    if (!irc_pending_commands.empty()) {
        log_print(IRC_LOG, "SendCommand: %s", irc_pending_commands.c_str());
        // Goes through send_raw because the queue can hold several lines, and irc_send would cut
        // it after the first.
        send_raw(irc_pending_commands + "\r\n");
        irc_pending_commands.clear();
    }
}

// Handles the session's own numerics first, then offers the rest to the channel layer, then looks
// for a name to show. A numeric that none of them knows is only logged.
void handle_numeric(int numeric, const IrcMessage& m)
{
    switch (numeric) {
    case 1: handle_welcome(); return;
    case 305:
        // The reply names the client it is meant for, so the away flag changes only when that is
        // our nick.
        if (irc_compare_nocase(m.param(1), irc_nick) == 0) {
            irc_away = 0;
            irc_show(irc_text(22, {}), 37);
        } else {
            irc_show(irc_text(23, {m.nick}), 37);
        }
        return;
    case 306:
        if (irc_compare_nocase(m.param(1), irc_nick) == 0) {
            irc_away = 1;
            irc_show(irc_text(24, {}), 37);
        } else {
            irc_show(irc_text(25, {m.param(1)}), 37);
        }
        return;
    case 372: {
        const char* motd = m.param(2);
        // Servers begin each line of the message of the day with "- ", so two characters are
        // skipped. A shorter line is shown whole, as skipping would run past its end.
        irc_show(std::string(std::strlen(motd) >= 2 ? motd + 2 : motd) + "\r\n", 37);
        return;
    }
    case 432:
        irc_show(irc_text(13, {rejected_nick(m)}), 37);
        // Before the welcome the server waits for a usable nick, so a new one must be offered at
        // once. Afterwards the old nick stays valid and the message is enough. A malformed nick
        // (432) gets random letters; one in use (433) gets a number.
        if (!irc_registered) change_nick_on_collision(1);
        return;
    case 433:
        irc_show(irc_text(15, {rejected_nick(m)}), 37);
        if (!irc_registered) change_nick_on_collision(0);
        return;
    case 473: irc_show(irc_text(14, {m.param(2)}), 6); return;
    case 474: irc_show(irc_text(16, {}), 6); return;
    default: break;
    }
    if (irc_handle_channel_numeric(numeric, m)) return;
    for (const IrcNumericName* n = irc_numeric_names; n->code; ++n) {
        if (n->code != numeric) continue;
        std::string text = format_game_text("%s: %s (%s)", {n->name, m.param(2), m.param(3)});
        log_print(IRC_LOG, "%s", text.c_str());
        irc_show(text, 6);
        return;
    }
    log_print(IRC_LOG, "Unknown numbered message: %d", numeric);
}

} // namespace

// Takes ownership of the socket and registers for its events, so received bytes reach
// irc_on_receive.
IrcSession::IrcSession(std::unique_ptr<GameSocket> s) : socket(std::move(s))
{
    if (socket) socket->listener = this;
}

// The body runs before the socket member is destroyed, so closing the socket cannot call back into
// a session that is already going away.
IrcSession::~IrcSession()
{
    if (socket) socket->listener = nullptr;
}

void IrcSession::on_data_received(int length, const uint8_t* bytes) { irc_on_receive(length, bytes); }
void IrcSession::on_connection_closed() { irc_on_close(); }
// The socket is being destroyed by someone else: only forget it.
void IrcSession::on_clear() { (void)socket.release(); }

// Takes the array by reference, so only a buffer of exactly this size compiles. Longer text is cut
// to fit, and null gives an empty field.
void irc_copy_field(char (&field)[IRC_FIELD_SIZE], const char* text)
{
    std::snprintf(field, sizeof field, "%s", text ? text : "");
}

std::string irc_text(int n, const std::vector<TextArg>& values) { return format_game_text(get_text(16, 1, n), values); }

// Shows a line in one colour. Stripping drops control characters too, so a "\r\n" at the end of a
// message does not reach the window.
void irc_show(const std::string& text, int colour)
{
    add_chat_line(irc_strip_colors(text.c_str()), static_cast<uint8_t>(colour), -1, 0);
}

// Starts a session with everything from the last connection cleared. Commands queued for the old
// server must not go to the new one, and half a line left over would corrupt the first line
// received.
void irc_open_session(std::unique_ptr<GameSocket> socket)
{
    // The destructor detaches and frees the old socket; deleting null is harmless, so the first
    // session needs no test.
    delete irc_session;
    irc_session = new IrcSession(std::move(socket));
    irc_registered = 0;
    irc_recv_buf.clear();
    recv_buf_mut = 0;
    discarding_line = skip_next_lf = false;
    irc_pending_commands.clear();
    irc_nick_counter = 0;
    irc_channel[0] = 0;
    // Another server, or the same one later: the last connection's players and games are not
    // known to be there.
    irc_reset_lists();
}

// Connects to "host" or "host:port" and sends the registration; "name:7000" gives the host "name"
// and port 7000. Returns 1 once that is sent. The nick is confirmed only later, by the welcome.
int irc_connect(const char* server)
{
    std::string host = server ? server : "";
    int port = IRC_DEFAULT_PORT;
    if (size_t colon = host.find(':'); colon != std::string::npos) {
        // Text that is no number gives port 0, which the range check below refuses.
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    auto socket = std::make_unique<NetSocket>();
    // Ownership moves into the session below, so this plain pointer is kept for the connect call.
    // It is valid until irc_disconnect.
    NetSocket* net = socket.get();
    const bool created = net->create_socket(false);
    irc_open_session(std::move(socket));
    log_print(IRC_LOG, "Connect to: %s %d", host.c_str(), port);
    if (!created || port <= 0 || port > 65535 || host.empty() ||
        !net->connect_socket(host.c_str(), port, IRC_CONNECT_TIMEOUT_MS)) {
        // The error must be read before irc_disconnect, which destroys the socket.
        log_print(IRC_LOG, "Connect failed! (%d)", net->last_error);
        irc_disconnect(0);
        return 0;
    }
    std::string name;
    std::vector<std::string> addresses;
    // The local addresses are only written to the log; the connection does not depend on them.
    if (local_host_addresses(name, addresses, 14) && !addresses.empty()) {
        for (size_t i = 0; i < addresses.size(); ++i)
            log_print(IRC_LOG, "IP address %d: %s", static_cast<int>(i + 1), addresses[i].c_str());
    } else {
        log_print(IRC_LOG, "Nyomorek nev van beallitva");
    }
    irc_copy_field(irc_user_name, "zr2user");
    // The setting's default when none was ever stored.
    irc_copy_field(irc_nick, player_name[0] ? one_line(player_name).c_str() : "Player");
    irc_copy_field(irc_base_nick, irc_nick);
    // Two commands in one string, so it must go through send_raw: irc_send would cut it at the
    // first CR, and would hold it back for a welcome that comes only after registration. The host
    // and nick are cut to one line so that they cannot add commands.
    std::string connect = std::string("user ") + irc_user_name + " \"\" \"" + one_line(host) + "\" :n/a\r\nnick " +
                          irc_nick;
    log_print(IRC_LOG, "Connect string: %s", connect.c_str());
    log_print(IRC_LOG, "SendCommand: %s", connect.c_str());
    send_raw(connect + "\r\n");
    return 1;
}

void irc_disconnect(int shutdown)
{
    if (irc_session) {
        // Sent while irc_session is still set, since send_raw needs it to find the socket.
        irc_send("QUIT :leaving");
        IrcSession* s = irc_session;
        // The global is cleared and the listener removed before the socket goes, so that nothing
        // run by the closing finds a half-destroyed session.
        irc_session = nullptr;
        if (s->socket) s->socket->listener = nullptr;
        s->socket.reset();
        delete s;
    }
    // Done even when no session was open.
    if (shutdown) shutdown_sockets();
}

// Sends one line, or queues it until the welcome. Force is for what registration itself needs: the
// PONG to an early PING, and a new nick after a rejected one.
void irc_send(const std::string& line, bool force)
{
    const std::string text = one_line(line);
    log_print(IRC_LOG, "SendCommand: %s", text.c_str());
    if (irc_registered || force)
        send_raw(text + "\r\n");
    else
        irc_pending_commands += text + "\r\n";
}

void irc_on_receive(int length, const uint8_t* bytes)
{
    if (length <= 0 || !bytes) return;
    // Every block is taken, whatever its size: the socket hands over up to 64 KiB at once (a
    // long NAMES or WHO answer), and dropping a block would lose its lines and glue the halves
    // of two others into one. Only one line is bounded (IRC_LINE_CAP).
    const size_t size = static_cast<size_t>(length);
    size_t pos = 0;
    // A block ending in "\r" followed by one starting with "\n" is a single line end. Without the
    // flag that LF would end an extra, empty line.
    if (skip_next_lf && bytes[0] == '\n') pos = 1;
    skip_next_lf = false;
    while (pos < size) {
        // A line ends at CR LF, and at a CR or an LF alone (some servers send bare LFs).
        size_t end = pos;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        const bool found = end < size;
        if (!discarding_line) {
            // The cap counts what earlier blocks left plus the new piece, so a line sent in many
            // small blocks is bounded as well.
            if (irc_recv_buf.size() + (end - pos) > static_cast<size_t>(IRC_LINE_CAP)) {
                log_print(IRC_LOG, "Line longer than %d bytes dropped", IRC_LINE_CAP);
                irc_recv_buf.clear();
                discarding_line = true;
            } else {
                irc_recv_buf.append(reinterpret_cast<const char*>(bytes + pos), end - pos);
            }
        }
        // The block ended inside a line; the part already stored waits for the next block.
        if (!found) break;
        if (discarding_line) {
            // The end of the overlong line is reached, so the next line is read normally.
            discarding_line = false;
        } else {
            // The handler may write into its copy; the buffer is free for the next line. Servers
            // and their other clients speak UTF-8; the game's text is cp1252.
            std::string line = platform::network_text_to_cp1252(irc_recv_buf);
            // Must be emptied before the handler runs, so that the finished line is not joined to
            // the next.
            irc_recv_buf.clear();
            // IRC has no NUL in a line: one would cut what the handler reads short of the rest.
            if (line.find('\0') != std::string::npos)
                log_print(IRC_LOG, "Line with a NUL byte dropped");
            else
                irc_handle_line(line.data());
        }
        const bool cr = bytes[end] == '\r';
        pos = end + 1;
        if (!cr) continue;
        // The LF that belongs to this CR may still be on its way, so the next call has to look for
        // it.
        if (pos == size) skip_next_lf = true;
        else if (bytes[pos] == '\n') ++pos;
    }
    recv_buf_mut = static_cast<int>(irc_recv_buf.size());
}

// Only tells the player. The session object stays until irc_disconnect or the next
// irc_open_session.
void irc_on_close() { irc_show(irc_text(30, {}), 37); }

// Cuts the line in place, writing NULs over separators, so the message points into the line and is
// valid only as long as it. ":ann!a@host PRIVMSG #zr :hello all" gives the nick "ann", the
// userhost "a@host" and the words "PRIVMSG", "#zr" and "hello all".
void irc_split_message(char* line, IrcMessage& m, int no_prefix)
{
    m = IrcMessage{};
    irc_last_userhost = "";
    char* p = line;
    if (!no_prefix && *p == ':') {
        ++p;
        m.nick = p;
        char* blank = std::strchr(p, ' ');
        char* end = blank ? blank : p + std::strlen(p);
        if (blank) *blank = 0;
        // A server's prefix has no '!', so its whole name becomes the nick and the userhost stays
        // empty.
        if (char* bang = std::strchr(p, '!')) {
            *bang = 0;
            irc_last_userhost = bang + 1;
        }
        p = blank ? blank + 1 : end;
    }
    m.userhost = irc_last_userhost;
    while (m.count < IRC_WORDS) {
        while (*p == ' ') ++p;
        if (!*p) break;
        // A colon at the start of a word marks the last parameter, which keeps its blanks.
        if (*p == ':') {
            m.words[m.count++] = p + 1;
            break;
        }
        m.words[m.count++] = p;
        if (m.count == IRC_WORDS) break; // the last word keeps the rest, blanks included
        char* blank = std::strchr(p, ' ');
        if (!blank) break;
        *blank = 0;
        p = blank + 1;
    }
    // With all IRC_WORDS words in use this writes at index IRC_WORDS, so the array needs one place
    // more than the limit.
    m.words[m.count] = nullptr;
}

// Compares like strcmp, but by IRC case rules; null counts as empty text.
int irc_compare_nocase(const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++x, ++y) {
        const int d = rfc1459_lower(*x) - rfc1459_lower(*y);
        if (d != 0 || !*x) return d;
    }
}

// Returns a static buffer that the next call overwrites, so a result needed longer must be copied.
// Removes colour codes and characters below 32: control-C followed by "4,1Hi" gives "Hi".
const char* irc_strip_colors(const char* text)
{
    static std::string out;
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        const unsigned char c = *p;
        if (c == 3 && p[1] >= '0' && p[1] <= '9') {
            const unsigned char* digits = p + 1;
            int number = 0;
            const unsigned char* q = digits;
            while (*q >= '0' && *q <= '9') number = std::min(number * 10 + (*q++ - '0'), 1000);
            // Only 1 to 15 count as a colour. After control-C, "99 men" stays "99 men", because
            // those digits are taken as text.
            if (number >= 1 && number <= 15) {
                if (*q == ',') {
                    ++q;
                    while (*q >= '0' && *q <= '9') ++q;
                }
                p = q;
            } else {
                p = digits; // only the control-C goes
            }
            continue;
        }
        if (c >= 32) out += static_cast<char>(c);
        ++p;
    }
    return out.c_str();
}

// Recognises text enclosed in \x01 and splits it at the first blank: "ACTION waves" gives "ACTION"
// and "waves". Returns false for ordinary text and leaves both outputs untouched.
bool irc_split_ctcp(const char* text, std::string& command, std::string& arguments)
{
    const size_t n = text ? std::strlen(text) : 0;
    // At least one character must stand between the two marks.
    if (n < 3 || text[0] != 1 || text[n - 1] != 1) return false;
    std::string body(text + 1, n - 2);
    const size_t blank = body.find(' ');
    command = body.substr(0, blank);
    arguments = blank == std::string::npos ? "" : body.substr(blank + 1);
    return true;
}

// Picks another nick and sends it at once. A random one replaces the root too, so a later
// collision adds its number to the new letters.
void change_nick_on_collision(int random)
{
    char nick[IRC_FIELD_SIZE];
    if (random) {
        platform::crt_srand(static_cast<uint32_t>(std::time(nullptr)));
        for (int i = 0; i < 7; ++i) nick[i] = static_cast<char>('a' + platform::crt_rand() % 25);
        nick[7] = 0;
        irc_copy_field(irc_base_nick, nick);
    } else {
        ++irc_nick_counter;
        // The counter's digits always fit: the root gives way.
        const std::string digits = std::to_string(irc_nick_counter);
        std::snprintf(nick, sizeof nick, "%.*s%s", static_cast<int>(IRC_FIELD_SIZE - 1 - digits.size()), irc_base_nick,
                      digits.c_str());
    }
    irc_copy_field(irc_nick, nick);
    // Forced, because the welcome that would release a queued line cannot come before a nick is
    // accepted.
    irc_send(std::string("NICK ") + irc_nick, true);
    irc_show(irc_text(1, {irc_nick}), 37);
}

// Takes one complete line and passes it on in order: PING, the channel commands, then numerics.
// The line must be writable, since splitting it puts NULs into it.
void irc_handle_line(char* line)
{
    log_print(IRC_LOG, "RecvCommand: %s", line);
    IrcMessage m;
    irc_split_message(line, m, 0);
    // Every message handled here has at least one parameter, so a bare command is ignored.
    if (m.count < 2) return;
    const char* command = m.param(0);
    if (std::strcmp(command, "PING") == 0) {
        // Forced, since some servers send a PING before the welcome and wait for its answer.
        irc_send(std::string("PONG ") + m.param(1), true);
        return;
    }
    if (irc_handle_channel_command(m)) return;
    const int numeric = numeric_of(command);
    if (numeric == 0) return;
    handle_numeric(numeric, m);
}
