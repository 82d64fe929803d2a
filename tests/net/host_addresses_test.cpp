// The addresses a host's set-up screen shows to the players who want to join: ones that other
// machines can reach, not the loopback address that the host name often resolves to.
#include "platform/sock1.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string>
#include <vector>

namespace {

using Addresses = std::vector<std::string>;

struct AddressCase {
    const char* name;
    Addresses resolved, interfaces;
    int limit;
    Addresses shown;
};

const AddressCase CASES[] = {
    {"name on loopback, one network card", {"127.0.0.1"}, {"127.0.0.1", "192.168.1.20"}, 14, {"192.168.1.20"}},
    {"Debian's 127.0.1.1 for the name", {"127.0.1.1"}, {"127.0.0.1", "10.0.0.5", "10.1.0.5"}, 14, {"10.0.0.5", "10.1.0.5"}},
    {"name resolves to the card: listed once", {"10.0.0.5"}, {"127.0.0.1", "10.0.0.5"}, 14, {"10.0.0.5"}},
    {"nothing but loopback: shown as it is", {"127.0.0.1"}, {"127.0.0.1"}, 14, {"127.0.0.1"}},
    {"name not resolved", {}, {"127.0.0.1", "172.16.4.4"}, 14, {"172.16.4.4"}},
    {"the limit holds", {"10.0.0.1", "10.0.0.2"}, {"10.0.0.3"}, 2, {"10.0.0.1", "10.0.0.2"}},
    {"nothing at all", {}, {}, 14, {}},
};

TEST(HostAddresses, LoopbackIsShownOnlyWhenNoOtherAddressExists)
{
    for (const AddressCase& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reachable_addresses(c.resolved, c.interfaces, c.limit), c.shown);
    }
}

// This machine: when one of its interfaces has an address other machines could use, the host
// shows no loopback address.
TEST(HostAddresses, ThisMachinesListHasNoLoopbackWhenAnInterfaceHasAnotherAddress)
{
    bool other = false;
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_UP) &&
            (ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr) >> 24) != 127)
            other = true;
    freeifaddrs(list);
    std::string name;
    Addresses shown;
    ASSERT_TRUE(local_host_addresses(name, shown, 14));
    EXPECT_FALSE(name.empty());
    ASSERT_FALSE(shown.empty()) << "even a machine without a network shows its loopback address";
    for (const std::string& a : shown) {
        if (other) {
            EXPECT_NE(a.rfind("127.", 0), 0u) << a;
        }
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, a.c_str(), &parsed), 1) << a;
    }
}

} // namespace
