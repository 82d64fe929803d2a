// Feeds an IRC server's byte stream to the lobby client in random block splits, as a hostile
// server (or any user it relays) may send it: byte 0 says whether the client is registered
// and where the split sizes come from; then each block is a length byte and that many bytes.
// Every handler runs; nothing may crash, and the lists, the chat window, the unfinished line
// and the 99-character fields keep their limits.
#include "net/irccon.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class NullSocket : public GameSocket {
public:
    int SendData(int, const void*) override { return 0; }
    bool is_connected() const override { return true; }
    void Close() override {}
};

uint32_t still_clock() { return 0; }

void check_limits()
{
    if (irc_nick_list.size() > static_cast<size_t>(IRC_LIST_LIMIT)) std::abort();
    if (irc_game_list.size() > static_cast<size_t>(IRC_LIST_LIMIT)) std::abort();
    if (irc_chat.count < 0 || irc_chat.count > CHAT_LINES) std::abort();
    for (int i = 0; i < irc_chat.count; ++i)
        if (std::strlen(irc_chat.lines[i].text) > static_cast<size_t>(CHAT_LINE_CHARS)) std::abort();
    if (recv_buf_mut < 0 || recv_buf_mut > IRC_LINE_CAP) std::abort();
    for (const char* f : {irc_nick, irc_base_nick, irc_channel, irc_query_nick})
        if (std::strlen(f) >= static_cast<size_t>(IRC_FIELD_SIZE)) std::abort();
    for (const IrcGameEntry& g : irc_game_list)
        if (g.host != "<unknown>" && !irc_host_text_valid(g.host)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    irc_clock = still_clock;
    irc_open_session(std::make_unique<NullSocket>());
    irc_copy_field(irc_nick, "Player");
    irc_copy_field(irc_base_nick, "Player");
    irc_chat.count = 0;
    if (data[0] & 1) {
        const char welcome[] = ":s 001 Player :hi\r\n";
        irc_on_receive(static_cast<int>(sizeof welcome - 1), reinterpret_cast<const uint8_t*>(welcome));
    }
    // With bit 1 set the blocks are large: the unfinished line reaches its cap quickly.
    const size_t scale = data[0] & 2 ? 97 : 1;
    size_t p = 1;
    while (p < size) {
        size_t length = data[p++] * scale + 1;
        if (length > size - p) length = size - p;
        irc_on_receive(static_cast<int>(length), data + p);
        check_limits();
        p += length;
    }
    irc_disconnect(0);
    irc_registered = 0;
    return 0;
}
