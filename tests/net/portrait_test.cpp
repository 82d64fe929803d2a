// Player portraits from untrusted peers: the position must be the sender's own (on the host)
// and 1..8, the bytes a picture, before "extpic<n>.bmp" is written; the host hands a portrait
// on to the other humans only; a client sends its own once, when it got a slot.
// GCC 12 sees impossible lengths in the fixture's copies once the pictures' sizes are inlined
// (Clang does not know two of them).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include "lobby_fixture.h"
#include "test_support.h"

#include "display/bmp.h"
#include "net/portraits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> picture(uint32_t colour)
{
    const uint32_t px[4] = {colour, colour, colour, colour};
    return bmp_encode_rgb24(2, 2, px, 2);
}

std::vector<uint8_t> portrait_body(int16_t position, const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> b(2 + file.size());
    std::memcpy(b.data(), &position, 2);
    std::copy(file.begin(), file.end(), b.begin() + 2);
    return b;
}

std::vector<Parsed> portraits_in(const std::vector<Parsed>& messages)
{
    std::vector<Parsed> out;
    for (const Parsed& m : messages)
        if (m.tipus == LOBBY_PORTRAIT) out.push_back(m);
    return out;
}

class Portraits : public Lobby {
protected:
    ot2test::TempDir dir; // the working folder: "mypic.bmp" and the "extpic" files
    void SetUp() override
    {
        Lobby::SetUp();
        forget_received_portraits();
    }
};

TEST_F(Portraits, TheHostKeepsOnlyPicturesAtTheSendersOwnPosition)
{
    host_with_clients(2); // client 1 in slot 2, client 2 in slot 3
    lobby_portrait_owner[1] = 0;
    lobby_portrait_owner[2] = 1;
    lobby_portrait_owner[3] = 2;
    const std::vector<uint8_t> good = picture(0x336699);
    struct Case {
        const char* why;
        int16_t position;
        std::vector<uint8_t> file;
        bool kept;
    } cases[] = {
        {"position 0", 0, good, false},
        {"position 9", 9, good, false},
        {"another client's position", 3, good, false},
        {"the host's position", 1, good, false},
        {"bytes that are no picture", 2, std::vector<uint8_t>(64, 'x'), false},
        {"half a picture", 2, std::vector<uint8_t>(good.begin(), good.begin() + 30), false},
        {"its own picture", 2, good, true},
    };
    Link& sender = *links[0];
    Link& other = *links[1];
    for (const Case& c : cases) {
        const size_t other_before = other.sent().size(), sender_before = sender.sent().size();
        std::vector<uint8_t> body = portrait_body(c.position, c.file);
        feed(sender, lobby_wire(LOBBY_PORTRAIT, static_cast<int32_t>(body.size()), 1, body));
        handle_lobby_message();
        const bool file = std::filesystem::exists(dir.file("extpic" + std::to_string(c.position) + ".bmp"));
        EXPECT_EQ(file, c.kept) << c.why;
        std::vector<Parsed> passed = portraits_in(parse_lobby(other.sent(), other_before));
        EXPECT_EQ(passed.size(), c.kept ? 1u : 0u) << c.why;
        if (c.kept && passed.size() == 1) {
            EXPECT_EQ(passed[0].body, body) << c.why;
        }
        // Never back to the sender.
        EXPECT_TRUE(portraits_in(parse_lobby(sender.sent(), sender_before)).empty()) << c.why;
    }
    EXPECT_TRUE(received_portraits[2].present);

    // A second picture for the position replaces the file and the kept copy.
    const std::vector<uint8_t> second = picture(0xaa0000);
    std::vector<uint8_t> body = portrait_body(2, second);
    feed(sender, lobby_wire(LOBBY_PORTRAIT, static_cast<int32_t>(body.size()), 1, body));
    handle_lobby_message();
    EXPECT_EQ(ot2test::read_file(dir.file("extpic2.bmp")), std::string(second.begin(), second.end()));
    EXPECT_EQ(received_portraits[2].bytes, second);

    // A file that cannot be written is a log line: nothing is shown or handed on.
    std::filesystem::remove(dir.file("extpic2.bmp"));
    std::filesystem::create_directory(dir.file("extpic2.bmp"));
    const size_t other_before = other.sent().size();
    feed(sender, lobby_wire(LOBBY_PORTRAIT, static_cast<int32_t>(body.size()), 1, body));
    handle_lobby_message();
    EXPECT_FALSE(received_portraits[2].present);
    EXPECT_TRUE(portraits_in(parse_lobby(other.sent(), other_before)).empty());
}

TEST_F(Portraits, AClientSendsItsOwnPictureOnceWhenItGetsASlot)
{
    const std::vector<uint8_t> mine = picture(0x00ff00);
    ot2test::write_file(dir.file("mypic.bmp"), std::string(mine.begin(), mine.end()));
    struct Case {
        const char* why;
        int16_t position_owner; // the client id at position 4
        size_t sent;
    } cases[] = {
        {"a client that owns position 4", 2, 1},
        {"a client without a position (joining a running game)", 5, 0},
    };
    for (const Case& c : cases) {
        reset_lobby_session();
        links.clear();
        Link& l = client();
        lobby_portrait_owner[4] = c.position_owner;
        std::vector<uint8_t> record = pack_lobby_settings();
        feed(l, lobby_wire(LOBBY_SETTINGS, LOBBY_SETTINGS_SIZE, 0, record));
        feed(l, lobby_wire(LOBBY_SETTINGS, LOBBY_SETTINGS_SIZE, 0, record));
        handle_lobby_message();
        std::vector<Parsed> sent = portraits_in(parse_lobby(l.sent()));
        ASSERT_EQ(sent.size(), c.sent) << c.why;
        if (c.sent) {
            EXPECT_EQ(sent[0].body, portrait_body(4, mine)) << c.why;
        }
    }
}

TEST_F(Portraits, AClientTakesThePicturesTheHostHandsOn)
{
    Link& l = client();
    const std::vector<uint8_t> theirs = picture(0x0000ff);
    std::vector<uint8_t> body = portrait_body(5, theirs);
    feed(l, lobby_wire(LOBBY_PORTRAIT, static_cast<int32_t>(body.size()), 0, body));
    handle_lobby_message();
    EXPECT_TRUE(received_portraits[5].present);
    EXPECT_EQ(ot2test::read_file(dir.file("extpic5.bmp")), std::string(theirs.begin(), theirs.end()));
}

TEST_F(Portraits, ANewPlayerGetsThePortraitsOfTheOthers)
{
    const std::vector<uint8_t> mine = picture(0x123456);
    ot2test::write_file(dir.file("mypic.bmp"), std::string(mine.begin(), mine.end()));
    host_with_clients(1); // client 1 in slot 2 at position 2, with a kept portrait
    lobby_portrait_owner[1] = 0;
    lobby_portrait_owner[2] = 1;
    std::vector<uint8_t> kept = portrait_body(2, picture(0x654321));
    ASSERT_TRUE(save_received_portrait(kept.data(), static_cast<int>(kept.size()), 1));
    Link& newcomer = make_link();
    add_host_connection(newcomer.connection.get());
    newcomer.connection->my_id = 2;
    feed(newcomer, hello(PROGRAM_VERSION, 0, false));
    on_client_connecting(2, "10.0.0.9");
    std::vector<Parsed> got = portraits_in(parse_lobby(newcomer.sent()));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].body, portrait_body(1, mine));
    EXPECT_EQ(got[1].body, kept);
}

} // namespace
