// Feeds datagrams to the info socket in each of its modes, as anyone on the network may send
// them: the first byte picks the mode, then each datagram is a length byte, a sender byte
// (0 for an unknown sender) and that many bytes. Nothing may crash the reader, and the list
// of found hosts keeps its limit and lists each address once.
#include "net/lan.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check_list(const InfoSocket& s)
{
    if (s.count < 0 || s.count > LAN_HOST_LIMIT) std::abort();
    for (int a = 0; a < s.count; ++a)
        for (int b = a + 1; b < s.count; ++b)
            if (s.found[a].address == s.found[b].address) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    InfoSocket s(data[0] % 3); // never opened: answers have no socket to go out on
    size_t p = 1;
    while (p + 2 <= size) {
        size_t length = data[p];
        uint8_t sender = data[p + 1];
        p += 2;
        if (length > size - p) length = size - p;
        std::string address = sender ? "10.0.0." + std::to_string(sender % 128) : std::string();
        s.handle_datagram_from(static_cast<int>(length), data + p, address);
        check_list(s);
        p += length;
    }
    return 0;
}
