// Saved-game files: the block serialiser, the slot header, slot files and the snapshot.
#include "gamestate/calendar.h"
#include "gamestate/galaxy.h"
#include "gamestate/endgame.h"
#include "gamestate/growable.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/random.h"
#include "empire/diplomac.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "colony/colony.h"
#include "groundbattle/grwar.h"
#include "base/routines.h"
#include "save_fixture.h"
#include "shell/messageline.h"
#include "base/screen_state.h"
#include "starmap/scene.h"
#include "starmap/starmap.h"
#include "story/story.h"
#include "test_support.h"

#include <zlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <fstream>
#include <cstring>
#include <string>
#include <tuple>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ot2test;

namespace {

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::string s = read_file(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void put32(std::vector<uint8_t>& v, size_t at, int32_t x) { std::memcpy(v.data() + at, &x, 4); }
int32_t get32(const std::vector<uint8_t>& v, size_t at)
{
    int32_t x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
}

// The raw stream of the current game, memory form.
std::vector<uint8_t> current_stream()
{
    begin_stream_save(true);
    EXPECT_TRUE(LoadSaveVariables(SAVE_MODE));
    std::vector<uint8_t> s = stream_saved_bytes();
    end_stream();
    return s;
}

// A slot file holding the given raw stream.
std::vector<uint8_t> slot_file_with_stream(const std::vector<uint8_t>& raw)
{
    // The fastest level: the tests pack hundreds of streams, and the loader reads any level.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED), Z_OK);
    packed.resize(size);
    std::vector<uint8_t> f = write_save_header(SaveSlotHeader{});
    size_t at = f.size();
    f.resize(at + 8);
    put32(f, at, static_cast<int32_t>(packed.size()));
    put32(f, at + 4, static_cast<int32_t>(raw.size()));
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameTime = 0;
        Multi_ido = 0;
        MultiSpeed = 1;
        MPSAVE = 0;
        EN = 1;
        for (auto& m : empire_money) m = EmpireMoney{};
        clear_message_line(); // a failed save of an earlier test posts to it
        // Whatever galaxy the tests save, its planets have a surface, as every game's have.
        for (BolygoTipus& p : Bolygok)
            if (p.pFelszin == 0) p.pFelszin = 1;
        write_new_game_texts(dir.path()); // a load sets up a new game first
    }
    TempDir dir;
    CatchFatalErrors fatal;
};

} // namespace

TEST_F(SaveFileTest, MemoryFormBlocksCarryTheirLengthAndAreChecked)
{
    begin_stream_save(true);
    int32_t a = 0x11223344;
    uint8_t b[3] = {1, 2, 3};
    ASSERT_TRUE(serialise_block(&a, 4, SAVE_MODE));
    ASSERT_TRUE(serialise_block(b, 0, SAVE_MODE)); // empty blocks are not written
    ASSERT_TRUE(serialise_block(b, 3, SAVE_MODE));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    ASSERT_EQ(bytes.size(), 4u + 4 + 4 + 3);
    EXPECT_EQ(get32(bytes, 0), 4);
    EXPECT_EQ(get32(bytes, 8), 3);

    int32_t ra = 0;
    uint8_t rb[3] = {};
    begin_stream_load(bytes.data(), bytes.size(), true);
    EXPECT_TRUE(serialise_block(&ra, 4, LOAD_MODE));
    EXPECT_TRUE(serialise_block(rb, 3, LOAD_MODE));
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb[2], 3);
    EXPECT_EQ(stream_bytes_left(), 0u);
    EXPECT_FALSE(stream_failed());

    // A reader expecting another length stops, and stays stopped.
    begin_stream_load(bytes.data(), bytes.size(), true);
    EXPECT_FALSE(serialise_block(rb, 2, LOAD_MODE));
    EXPECT_TRUE(stream_failed());
    EXPECT_FALSE(serialise_block(&ra, 4, LOAD_MODE));
    EXPECT_NE(save_error_text.find("where 2 are expected"), std::string::npos) << save_error_text;

    // A block past the end fails without reading.
    begin_stream_load(bytes.data(), 6, true);
    EXPECT_FALSE(serialise_block(&ra, 4, LOAD_MODE));
    end_stream();
}

TEST_F(SaveFileTest, FileFormBlocksAreBare)
{
    begin_stream_save(false);
    int16_t x = 7;
    ASSERT_TRUE(serialise_block(&x, 2, SAVE_MODE));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    ASSERT_EQ(bytes.size(), 2u);
    int16_t y = 0;
    begin_stream_load(bytes.data(), bytes.size(), false);
    EXPECT_TRUE(serialise_block(&y, 2, LOAD_MODE));
    EXPECT_EQ(y, 7);
    EXPECT_FALSE(serialise_block(&y, 1, LOAD_MODE));
    end_stream();
}

TEST_F(SaveFileTest, HeaderKeepsThirtyCharactersZeroPadded)
{
    SaveSlotHeader h;
    const char* long_name = "0123456789012345678901234567890123456789";
    std::memcpy(h.name, long_name, 30);
    h.year = 3012;
    h.month = 4;
    h.day = 17;
    h.empire = 3;
    h.campaign = 2;
    std::vector<uint8_t> bytes = write_save_header(h);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(SAVE_HEADER_SIZE));
    EXPECT_EQ(std::memcmp(bytes.data(), "VERS0002\0", 9), 0);
    EXPECT_EQ(bytes[9 + 30], 0);
    EXPECT_EQ(get32(bytes, 40), SAVE_VERSION);

    SaveSlotHeader r;
    size_t used = 0;
    ASSERT_TRUE(parse_save_header(bytes.data(), bytes.size(), r, used));
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(std::string(r.name), std::string(long_name, 30));
    EXPECT_EQ(r.format, 2);
    EXPECT_EQ(r.year, 3012);
    EXPECT_EQ(r.month, 4);
    EXPECT_EQ(r.day, 17);
    EXPECT_EQ(r.empire, 3);
    EXPECT_EQ(r.campaign, 2);
}

TEST_F(SaveFileTest, HeaderVersionsAndForms)
{
    struct Case {
        const char* magic;
        int32_t version;
        bool accepted;
        int format;
        int empire;
        int campaign;
        const char* why;
    } cases[] = {
        {"VERS0002", SAVE_VERSION, true, 2, 5, 1, "current"},
        {"VERS0002", 106, true, 2, 5, 1, "before the story record and the date advance count"},
        {"VERS0002", 105, true, 2, 5, 1, "before the names, difficulty, status lines and abandoned targets"},
        {"VERS0002", 104, true, 2, 5, 1, "before the ground battle blocks"},
        {"VERS0002", 101, true, 2, 5, 1, "first version with empire and campaign"},
        {"VERS0002", 100, true, 2, 1, 0, "older: empire 1, campaign 0"},
        {"VERS0002", 82, true, 2, 1, 0, "oldest accepted"},
        {"VERS0001", 90, true, 1, 1, 0, "another form number: bare blocks"},
        {"VERS0002", 81, false, 0, 0, 0, "too old"},
        {"VERS0002", SAVE_VERSION + 1, false, 0, 0, 0, "too new"},
        {"SAVE0002", 107, false, 0, 0, 0, "no magic"},
    };
    for (const Case& c : cases) {
        SaveSlotHeader h;
        h.version = c.version;
        h.empire = 5;
        h.campaign = 1;
        std::vector<uint8_t> bytes = write_save_header(h);
        std::memcpy(bytes.data(), c.magic, 8);
        if (c.version <= 100) bytes.resize(bytes.size() - 8);
        SaveSlotHeader r;
        size_t used = 0;
        bool ok = parse_save_header(bytes.data(), bytes.size(), r, used);
        EXPECT_EQ(ok, c.accepted) << c.why;
        if (!ok) continue;
        EXPECT_EQ(used, bytes.size()) << c.why;
        EXPECT_EQ(r.format, c.format) << c.why;
        EXPECT_EQ(r.empire, c.empire) << c.why;
        EXPECT_EQ(r.campaign, c.campaign) << c.why;
    }
    SaveSlotHeader h;
    h.version = SAVE_VERSION + 1;
    std::vector<uint8_t> bytes = write_save_header(h);
    SaveSlotHeader r;
    size_t used;
    EXPECT_FALSE(parse_save_header(bytes.data(), bytes.size(), r, used));
    EXPECT_EQ(save_error_text, "Save game version mismatch! " + std::to_string(SAVE_VERSION + 1) + " instead of " +
                                   std::to_string(SAVE_VERSION));
    EXPECT_FALSE(parse_save_header(bytes.data(), 20, r, used));
}

TEST_F(SaveFileTest, SaveCreatesTheFolderAndTheSlotIsListed)
{
    GameTime = 12345;
    ASSERT_TRUE(save_or_load_game(3, "First voyage", SAVE_MODE));
    std::string name;
    int year = -1, month = -1, day = -1, empire = -1, campaign = -1;
    ASSERT_TRUE(read_save_slot_header(3, name, year, month, day, empire, campaign));
    EXPECT_EQ(name, "First voyage");
    EXPECT_FALSE(read_save_slot_header(4, name, year, month, day, empire, campaign));
    EXPECT_EQ(name, "");

    GameTime = 1;
    ASSERT_TRUE(save_or_load_game(3, "", LOAD_MODE));
    EXPECT_EQ(GameTime, 12345);
}

TEST_F(SaveFileTest, SaveLoadSaveGivesTheSameStream)
{
    GameTime = 987654;
    game_year = 3013;
    EN = 4;
    RandomStreams[7] = 0x1234567;
    empire_money[5].money_balance = 1234.5;
    empire_money[18].money_shares[5] = -2.25;
    PlayerKi[3] = 2;
    ASSERT_TRUE(save_or_load_game(1, "a", SAVE_MODE));
    std::vector<uint8_t> first = current_stream();
    GameTime = 0;
    game_year = 0;
    EN = 1;
    RandomStreams[7] = 0;
    empire_money[5] = EmpireMoney{};
    empire_money[18] = EmpireMoney{};
    PlayerKi[3] = 0;
    ASSERT_TRUE(save_or_load_game(1, "", LOAD_MODE));
    EXPECT_EQ(GameTime, 987654);
    EXPECT_EQ(game_year, 3013);
    EXPECT_EQ(EN, 4);
    EXPECT_EQ(RandomStreams[7], 0x1234567);
    EXPECT_EQ(empire_money[5].money_balance, 1234.5);
    EXPECT_EQ(empire_money[18].money_shares[5], -2.25);
    EXPECT_EQ(PlayerKi[3], 2);
    EXPECT_EQ(current_stream(), first);
    ASSERT_TRUE(save_or_load_game(2, "a", SAVE_MODE));
    // Same name, same state: the same file.
    EXPECT_EQ(file_bytes("saves/save1.sav"), file_bytes("saves/save2.sav"));
}

TEST_F(SaveFileTest, ScenarioExportFollowsASaveWhenTheDeveloperOptionIsOn)
{
    init_savescenario = 0;
    ASSERT_TRUE(save_or_load_game(4, "Plain", SAVE_MODE));
    EXPECT_FALSE(std::ifstream("saves/scen4.txt").good());
    init_savescenario = 1;
    EN = 5;
    ASSERT_TRUE(save_or_load_game(4, "With export", SAVE_MODE));
    init_savescenario = 0;
    std::string text = read_file("saves/scen4.txt");
    EXPECT_EQ(text.rfind("TITLE With export\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nEN 5\r\n"), std::string::npos);
}

TEST_F(SaveFileTest, RuleFlagsAreSaved)
{
    diplomacy_allowed = 0;
    trade_allowed = 1;
    espionage_allowed = 0;
    std::vector<uint8_t> f = slot_file_with_stream(current_stream());
    diplomacy_allowed = trade_allowed = espionage_allowed = 1;
    ASSERT_TRUE(load_game_from_bytes(f.data(), f.size()));
    EXPECT_EQ(diplomacy_allowed, 0);
    EXPECT_EQ(trade_allowed, 1);
    EXPECT_EQ(espionage_allowed, 0);
    diplomacy_allowed = trade_allowed = espionage_allowed = 1;
}

TEST_F(SaveFileTest, BadSlotsAndMissingFilesFailWithoutEndingTheGame)
{
    GameTime = 77;
    EXPECT_FALSE(save_or_load_game(0, "x", SAVE_MODE));
    EXPECT_FALSE(save_or_load_game(25, "x", SAVE_MODE));
    EXPECT_FALSE(save_or_load_game(5, "", LOAD_MODE));
    EXPECT_NE(save_error_text.find("saves/save5.sav"), std::string::npos);
    EXPECT_EQ(GameTime, 77);
}

TEST_F(SaveFileTest, FailedSaveKeepsThePreviousFile)
{
    GameTime = 500;
    ASSERT_TRUE(save_or_load_game(7, "keep", SAVE_MODE));
    std::vector<uint8_t> before = file_bytes("saves/save7.sav");
    // A folder where the file's temporary would go cannot be replaced: make the slot's
    // folder read-only.
    ASSERT_EQ(::chmod("saves", 0555), 0);
    GameTime = 600;
    bool saved = save_or_load_game(7, "lost", SAVE_MODE);
    ::chmod("saves", 0755);
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(saved);
        EXPECT_EQ(file_bytes("saves/save7.sav"), before);
        EXPECT_EQ(save_error_text, "cannot write saves/save7.sav: Permission denied") << "the reason is the system's";
    }
}

TEST_F(SaveFileTest, SaveFailsWhenSavesIsAFile)
{
    write_file("saves", "not a folder");
    EXPECT_FALSE(save_or_load_game(1, "x", SAVE_MODE));
    EXPECT_EQ(read_file("saves"), "not a folder");
}

// A compressed body inflates to exactly its stated size or is refused, whichever way the
// size is off; the room it took is only what it held.
TEST_F(SaveFileTest, CompressedBodyInflatesToItsStatedSizeOnly)
{
    std::vector<uint8_t> raw(300000);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 7 / 5);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(compress_stream(raw, packed));
    const int32_t n = static_cast<int32_t>(raw.size());
    for (int32_t stated : {n, n - 1, n + 1, 0, n * 10}) {
        std::vector<uint8_t> out;
        bool ok = inflate_stream(packed.data(), packed.size(), stated, out);
        EXPECT_EQ(ok, stated == n) << stated;
        if (ok) {
            EXPECT_EQ(out, raw);
        }
        EXPECT_LE(out.size(), raw.size()) << stated;
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(inflate_stream(packed.data(), packed.size() / 2, n, out)) << "cut short";
}

TEST_F(SaveFileTest, DamagedFilesFailTheLoadAndLeaveTheGame)
{
    GameTime = 4242;
    std::vector<uint8_t> raw = current_stream();
    std::vector<uint8_t> good = slot_file_with_stream(raw);
    ASSERT_TRUE(load_game_from_bytes(good.data(), good.size()));

    std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
    {
        std::vector<uint8_t> f = good;
        f.resize(f.size() / 2);
        bad.push_back({"truncated body", f});
    }
    {
        std::vector<uint8_t> f = good;
        f.resize(30);
        bad.push_back({"truncated header", f});
    }
    {
        std::vector<uint8_t> f = good;
        put32(f, SAVE_HEADER_SIZE, 0x7fffffff);
        bad.push_back({"compressed length too large", f});
    }
    {
        std::vector<uint8_t> f = good;
        put32(f, SAVE_HEADER_SIZE + 4, get32(f, SAVE_HEADER_SIZE + 4) + 1);
        bad.push_back({"inflated length off by one", f});
    }
    {
        std::vector<uint8_t> f = good;
        put32(f, SAVE_HEADER_SIZE + 4, -5);
        bad.push_back({"negative inflated length", f});
    }
    {
        std::vector<uint8_t> f = good;
        f[SAVE_HEADER_SIZE + 8 + 20] ^= 0x40;
        bad.push_back({"flipped compressed bit", f});
    }
    {
        std::vector<uint8_t> r = raw;
        r.resize(r.size() - 1);
        bad.push_back({"stream one byte short", slot_file_with_stream(r)});
    }
    {
        std::vector<uint8_t> r = raw;
        r.push_back(0);
        bad.push_back({"stream with trailing bytes", slot_file_with_stream(r)});
    }
    {
        std::vector<uint8_t> r = raw;
        put32(r, 4, 81); // the version block's value
        bad.push_back({"stream version 81", slot_file_with_stream(r)});
    }
    {
        std::vector<uint8_t> r = raw;
        put32(r, 0, 5); // the version block's stored length
        bad.push_back({"block length changed", slot_file_with_stream(r)});
    }
    // Counts of the stream inflated in turn: 4-byte blocks holding a small count-like value
    // (1..100000) are set huge and negative. A load costs milliseconds and the stream holds
    // thousands of such blocks, so at most 150, spread evenly over the whole stream.
    std::vector<size_t> counts;
    for (size_t at = 0; at + 8 <= raw.size();) {
        int32_t len = get32(raw, at);
        int32_t value = len == 4 ? get32(raw, at + 4) : -1;
        if (len == 4 && value >= 1 && value <= 100000) counts.push_back(at);
        at += 4 + static_cast<size_t>(len);
    }
    ASSERT_GT(counts.size(), 10u);
    const size_t step = (counts.size() + 149) / 150;
    for (size_t i = 0; i < counts.size(); i += step)
        for (int32_t x : {0x7fffffff, -1}) {
            std::vector<uint8_t> r = raw;
            put32(r, counts[i] + 4, x);
            std::vector<uint8_t> f = slot_file_with_stream(r);
            GameTime = 4242;
            load_game_from_bytes(f.data(), f.size()); // may load: not every int is a count
            GameTime = 4242;
        }

    for (auto& [why, f] : bad) {
        GameTime = 31337;
        EXPECT_FALSE(load_game_from_bytes(f.data(), f.size())) << why;
        EXPECT_FALSE(save_error_text.empty()) << why;
        EXPECT_EQ(GameTime, 31337) << why << ": the running game must stay";
    }
}

TEST_F(SaveFileTest, InflatedCountsAreRefusedWithTheirName)
{
    // With no fleets the fleet table is its record 0 alone: 128 bytes after the count.
    build_full_game(0, 0);
    std::vector<uint8_t> raw = current_stream();
    // Walk the blocks; the first 4-byte block after the 128-byte fleet record is the
    // per-empire table, so the fleet count is the 4-byte block before the first 128-byte block.
    size_t prev4 = 0, count_at = 0;
    for (size_t at = 0; at + 4 <= raw.size();) {
        int32_t len = get32(raw, at);
        if (len == 128) {
            count_at = prev4;
            break;
        }
        if (len == 4) prev4 = at;
        at += 4 + static_cast<size_t>(len);
    }
    ASSERT_NE(count_at, 0u);
    struct Case {
        int32_t count;
        const char* error;
    } cases[] = {
        {-1, "fleet count -1 outside"},
        {40000, "fleet count 40000 outside"},
        {30000, "fleet count 30000 larger than the rest"},
        {5, "holds 128 bytes where 768 are expected"}, // in range, but the records are not there
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> r = raw;
        put32(r, count_at + 4, c.count);
        std::vector<uint8_t> f = slot_file_with_stream(r);
        EXPECT_FALSE(load_game_from_bytes(f.data(), f.size())) << c.count;
        EXPECT_NE(save_error_text.find(c.error), std::string::npos) << save_error_text;
    }
}

TEST_F(SaveFileTest, PlanetWithoutASurfaceKindFailsTheLoadAndLeavesTheGame)
{
    build_full_game(5, 2);
    std::vector<uint8_t> raw = current_stream();
    // The planet table is the one block of records 0 to 5.
    const int32_t table = 6 * static_cast<int32_t>(sizeof(BolygoTipus));
    size_t at = 0;
    while (at + 4 <= raw.size() && get32(raw, at) != table) at += 4 + static_cast<size_t>(get32(raw, at));
    ASSERT_LT(at + 4, raw.size());
    const size_t kind_of_planet_2 = at + 4 + 2 * sizeof(BolygoTipus) + offsetof(BolygoTipus, pFelszin);
    ASSERT_EQ(raw[kind_of_planet_2], Bolygok[2].pFelszin);

    struct Case {
        uint8_t kind;
        const char* error; // null: the game loads
    } cases[] = {
        {0, "Planet 2 (Planet 2) has surface kind 0 outside 1..8"},
        {9, "Planet 2 (Planet 2) has surface kind 9 outside 1..8"},
        {255, "Planet 2 (Planet 2) has surface kind 255 outside 1..8"},
        {1, nullptr},
        {8, nullptr},
    };
    for (const Case& c : cases) {
        build_full_game(3, 1);
        std::snprintf(Bolygok[2].pNev, sizeof Bolygok[2].pNev, "Running");
        GameTime = 31337;
        std::vector<uint8_t> r = raw;
        r[kind_of_planet_2] = c.kind;
        std::vector<uint8_t> f = slot_file_with_stream(r);
        const bool loaded = load_game_from_bytes(f.data(), f.size());
        if (!c.error) {
            EXPECT_TRUE(loaded) << int(c.kind) << ": " << save_error_text;
            EXPECT_EQ(Bolygok[2].pFelszin, c.kind);
            continue;
        }
        EXPECT_FALSE(loaded) << int(c.kind);
        EXPECT_NE(save_error_text.find(c.error), std::string::npos) << save_error_text;
        EXPECT_EQ(GameTime, 31337) << "the running game stays";
        EXPECT_EQ(HanyBolygo, 3);
        EXPECT_STREQ(Bolygok[2].pNev, "Running");
    }
}

TEST_F(SaveFileTest, GameInfosRoundTripAndTheirCountIsChecked)
{
    GameInfoMut = 2;
    active_game_infos[0] = {3, "Virus on Tessa", 40};
    active_game_infos[1] = {7, "", -2};
    std::vector<uint8_t> raw = current_stream();
    GameInfoMut = 1;
    active_game_infos[0] = {};
    std::vector<uint8_t> f = slot_file_with_stream(raw);
    ASSERT_TRUE(load_game_from_bytes(f.data(), f.size())) << save_error_text;
    ASSERT_EQ(GameInfoMut, 2);
    EXPECT_EQ(active_game_infos[0].text, "Virus on Tessa");
    EXPECT_EQ(active_game_infos[0].definition, 3);
    EXPECT_EQ(active_game_infos[1].value, -2);

    // The count sits in the 4-byte block right before the first info's text length; find
    // it by its value 2 followed by the length 14.
    size_t at = 0;
    for (size_t i = 0; i + 16 <= raw.size(); ++i)
        if (get32(raw, i) == 4 && get32(raw, i + 4) == 2 && get32(raw, i + 8) == 4 && get32(raw, i + 12) == 14) {
            at = i;
            break;
        }
    ASSERT_NE(at, 0u);
    std::vector<uint8_t> r = raw;
    put32(r, at + 4, GameInfoAlloc + 1);
    f = slot_file_with_stream(r);
    GameInfoMut = 0;
    EXPECT_FALSE(load_game_from_bytes(f.data(), f.size()));
    EXPECT_NE(save_error_text.find("game info count"), std::string::npos) << save_error_text;
    EXPECT_EQ(GameInfoMut, 0);
    GameInfoMut = 0;
    active_game_infos[0] = {};
    active_game_infos[1] = {};
}

TEST_F(SaveFileTest, BareFormBodyIsRead)
{
    GameTime = 999;
    begin_stream_save(false);
    ASSERT_TRUE(LoadSaveVariables(SAVE_MODE));
    std::vector<uint8_t> raw = stream_saved_bytes();
    end_stream();
    std::vector<uint8_t> f = write_save_header(SaveSlotHeader{});
    std::memcpy(f.data(), "VERS0001", 8);
    f.insert(f.end(), raw.begin(), raw.end());
    GameTime = 0;
    ASSERT_TRUE(load_game_from_bytes(f.data(), f.size())) << save_error_text;
    EXPECT_EQ(GameTime, 999);
}

TEST_F(SaveFileTest, SnapshotCarriesTheSessionClocksAndSlotSavesOnlyTheGalaxyTickCount)
{
    GameTickCount = 77;
    GameTime = 600;
    Multi_ido = 1234;
    MultiSpeed = 3;
    EN = 1;
    std::vector<uint8_t> block = pack_game_state(3);
    EXPECT_EQ(EN, 1); // packing changes nothing here
    EXPECT_EQ(MPSAVE, 0);
    ASSERT_GE(block.size(), 8u);
    EXPECT_EQ(static_cast<size_t>(get32(block, 0)) + 8, block.size());
    std::vector<uint8_t> snapshot_stream;
    ASSERT_TRUE(inflate_stream(block.data() + 8, block.size() - 8, get32(block, 4), snapshot_stream));
    std::vector<uint8_t> slot_stream = current_stream();
    // Multi_ido and MultiSpeed: two more blocks (both carry the galaxy tick count, which
    // places the sensor pass); the diplomacy messages that wait for a human player's answer;
    // the story's day clock.
    EXPECT_EQ(snapshot_stream.size(), slot_stream.size() + 16 + 4 + sizeof unanswered_messages + 8);

    GameTime = 0;
    Multi_ido = 0;
    MultiSpeed = 1;
    EN = 2;
    ASSERT_EQ(unpack_game_state(block.data(), block.size()), 1) << save_error_text;
    EXPECT_EQ(GameTime, 600);
    EXPECT_EQ(Multi_ido, 1234);
    EXPECT_EQ(MultiSpeed, 3);
    EXPECT_EQ(GameTickCount, 77);
    EXPECT_EQ(EN, 3); // the receiver becomes the local empire
}

TEST_F(SaveFileTest, ALoadTakesWhatTheGameSharesFromTheStreamNotFromThisMachine)
{
    build_full_game(20, 10);
    Nehezseg = 1;
    WarDelay[3][5] = 777; // raised by a peace
    PlanetProductionFleet[4] = 6;
    ProgramSebesseg = 2;
    std::vector<uint8_t> file;
    ASSERT_TRUE(save_game_to_bytes("shared", file)) << save_error_text;
    std::vector<uint8_t> block = pack_game_state(2);

    // Another machine: its config says difficulty 4, it ran at another speed.
    ConfigStringList saved_config = config_strings;
    config_strings = ConfigStringList{};
    config_strings.names[0] = "Difficulty";
    config_strings.values[0] = "4";
    config_strings.count = 1;
    for (bool snapshot : {false, true}) {
        multiplayer_game = 1;
        ProgramSebesseg = 1;
        IdoSpeed = 8;
        WarDelay[3][5] = 0;
        PlanetProductionFleet[4] = 0;
        bool ok = snapshot ? unpack_game_state(block.data(), block.size()) == 1
                           : load_game_from_bytes(file.data(), file.size());
        ASSERT_TRUE(ok) << save_error_text;
        EXPECT_EQ(Nehezseg, 1) << snapshot;
        EXPECT_EQ(WarDelay[3][5], 777) << snapshot;
        EXPECT_EQ(PlanetProductionFleet[4], 6) << snapshot;
        EXPECT_EQ(IdoSpeed, 16) << "the loaded network game's speed, " << snapshot;
    }
    config_strings = saved_config;
    multiplayer_game = 0;
    ProgramSebesseg = 1;
    set_game_speed(1);
}

TEST_F(SaveFileTest, DamagedSnapshotsAreRefused)
{
    GameTime = 600;
    std::vector<uint8_t> block = pack_game_state(2);
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back(std::vector<uint8_t>(block.begin(), block.begin() + 7));
    bad.push_back(std::vector<uint8_t>(block.begin(), block.end() - 10));
    {
        std::vector<uint8_t> b = block;
        put32(b, 4, 0x7ffffff0);
        bad.push_back(b);
    }
    {
        std::vector<uint8_t> b = block;
        b[b.size() - 1] ^= 1; // the zlib checksum
        bad.push_back(b);
    }
    for (size_t i = 0; i < bad.size(); ++i) {
        GameTime = 55;
        EXPECT_EQ(unpack_game_state(bad[i].data(), bad[i].size()), 0) << i;
        EXPECT_EQ(GameTime, 55) << i;
    }
    // Any single flipped bit: taken whole or refused with the game as it was.
    for (size_t at = 8; at < block.size(); ++at) {
        std::vector<uint8_t> b = block;
        b[at] ^= static_cast<uint8_t>(1u << (at % 8));
        GameTime = 55;
        if (unpack_game_state(b.data(), b.size()) == 0) {
            EXPECT_EQ(GameTime, 55) << at;
        }
    }
}

// A process killed while it saves over and over never leaves the slot unreadable.
TEST_F(SaveFileTest, KilledSaveLeavesThePreviousSaveLoadable)
{
    GameTime = 1;
    ASSERT_TRUE(save_or_load_game(9, "before", SAVE_MODE));
    for (int round = 0; round < 8; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                GameTime = 1000 + i;
                save_or_load_game(9, "during", SAVE_MODE);
            }
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        GameTime = 0;
        ASSERT_TRUE(save_or_load_game(9, "", LOAD_MODE)) << "round " << round << ": " << save_error_text;
        EXPECT_TRUE(GameTime == 1 || GameTime >= 1000) << GameTime;
    }
}

TEST_F(SaveFileTest, FullGameRoundTripsByteForByte)
{
    build_full_game(199, 2000);
    std::vector<uint8_t> first = current_stream();
    std::vector<uint8_t> f = slot_file_with_stream(first);
    int fleets = FleetCount, ships = ShipCount, units = TankokCount;
    int designs = DesignCount[4], buildings = BuildingCount[1];
    FleetRecord fleet7 = Flottak[7];
    build_full_game(3, 2);
    ASSERT_TRUE(load_game_from_bytes(f.data(), f.size())) << save_error_text;
    EXPECT_EQ(HanyBolygo, 199);
    EXPECT_STREQ(Bolygok[150].pNev, "Planet 150");
    EXPECT_EQ(FleetCount, fleets);
    EXPECT_EQ(ShipCount, ships);
    EXPECT_EQ(TankokCount, units);
    EXPECT_EQ(DesignCount[4], designs);
    EXPECT_EQ(BuildingCount[1], buildings);
    EXPECT_EQ(std::memcmp(&Flottak[7], &fleet7, sizeof fleet7), 0);
    EXPECT_GE(FleetCapacity, FleetCount + 100);
    EXPECT_EQ(current_stream(), first);
    build_full_game(0, 0);
}

TEST_F(SaveFileTest, ATablePastItsLimitIsNotSavedAndAFailedLoadDoesNotEndTheGame)
{
    build_full_game(10, 5);
    // A file whose body unpacks but whose stream ends early: the load gets as far as the
    // stream, so it backs up the running game first.
    std::vector<uint8_t> raw = current_stream();
    raw.resize(raw.size() - 20);
    std::vector<uint8_t> damaged = slot_file_with_stream(raw);
    // A fleet table grown past what a stream holds (as unchecked splits once made it).
    grow_table(Flottak, FleetCapacity, 32100);
    for (int f = FleetCount + 1; f <= 32050; ++f) {
        Flottak[f] = FleetRecord{};
        Flottak[f].fTulaj = 3;
    }
    FleetCount = 32050;
    std::vector<uint8_t> bad;
    EXPECT_FALSE(save_game_to_bytes("bad", bad));
    EXPECT_NE(save_error_text.find("fleet count 32050"), std::string::npos) << save_error_text;
    // A load that fails puts back what it can and reports, whatever the backup held: here
    // the backup itself stopped at the fleet table, so putting it back fails too.
    EXPECT_FALSE(load_game_from_bytes(damaged.data(), damaged.size()));
    EXPECT_NE(save_error_text.find("runs past the end"), std::string::npos) << save_error_text;
    reset_fleet_tables();
}

// Removing a building frees its slot and leaves the highest slot where it was: a game whose
// buildings were demolished, destroyed and self-destructed saves, loads and joins.
TEST_F(SaveFileTest, FreedBuildingSlotsSaveLoadAndJoin)
{
    build_full_game(6, 2);          // owned planets hold 8 buildings each
    remove_planet_object(1, 8);     // demolished: the highest slot
    damage_building(2, 3, 1 << 30); // destroyed: a slot below others
    reset_ground_wars();
    battle_speed_factor = 1;
    set_self_destruct_timer(3, 1); // self-destructed: the whole list
    tick_ground_battles();
    reset_ground_wars();
    const int count[] = {BuildingCount[1], BuildingCount[2], BuildingCount[3]};
    const int used[] = {BuildingUsed[1], BuildingUsed[2], BuildingUsed[3]};
    ASSERT_EQ(count[0], 8);
    ASSERT_EQ(used[0], 7);
    ASSERT_EQ(used[1], 7);
    ASSERT_EQ(Buildings[2][3].eTipus, 0);
    ASSERT_EQ(used[2], 0);
    ASSERT_EQ(count[2], 8);
    const uint64_t before = shared_state_hash();

    std::vector<uint8_t> file;
    ASSERT_TRUE(save_game_to_bytes("freed slots", file)) << save_error_text;
    reset_building_tables();
    ASSERT_TRUE(load_game_from_bytes(file.data(), file.size())) << save_error_text;
    EXPECT_EQ(shared_state_hash(), before);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(BuildingCount[p], count[p - 1]) << p;
        EXPECT_EQ(BuildingUsed[p], used[p - 1]) << p;
    }

    std::vector<uint8_t> snapshot = pack_game_state(2);
    reset_building_tables();
    ASSERT_EQ(unpack_game_state(snapshot.data(), snapshot.size()), 1) << save_error_text;
    EXPECT_EQ(shared_state_hash(), before) << "a joining machine takes the same game";
}

// Every building up to the highest slot is checked for its planet, above freed slots too.
TEST_F(SaveFileTest, ABuildingAboveFreedSlotsNamingAnotherPlanetIsRefused)
{
    build_full_game(4, 0);
    remove_planet_object(1, 2);
    Buildings[1][8].planet = 3;
    std::vector<uint8_t> file;
    ASSERT_TRUE(save_game_to_bytes("wrong planet", file)) << save_error_text;
    EXPECT_FALSE(load_game_from_bytes(file.data(), file.size()));
    EXPECT_NE(save_error_text.find("building's planet 3"), std::string::npos) << save_error_text;
}

// The story's earthquake shakes one machine's view: the machines agree whether or not theirs
// shows it.
TEST_F(SaveFileTest, TheStoryEarthquakeIsNeitherSavedNorHashed)
{
    build_full_game(4, 2);
    const uint64_t calm_hash = shared_state_hash();
    const std::vector<uint8_t> calm = current_stream();
    const int screen = requested_screen, planet = requested_planet;
    start_planet_earthquake(2);
    requested_screen = screen; // the screen request is no part of the quake
    requested_planet = planet;
    earthquake_frame(2);
    EXPECT_EQ(shared_state_hash(), calm_hash);
    EXPECT_EQ(current_stream(), calm);
    clear_story_earthquake();
}

// A load refused late puts the running game back as it was, whatever it holds; putting our
// own state back takes it as it stands rather than checking it against a file's limits.
TEST_F(SaveFileTest, ARefusedLoadLeavesTheRunningGameAsItWas)
{
    build_full_game(4, 2);
    std::vector<uint8_t> raw = current_stream();
    raw.resize(raw.size() - 20); // every block but the last reads: the running game was overwritten
    std::vector<uint8_t> damaged = slot_file_with_stream(raw);
    struct Case {
        const char* why;
        void (*running)();
    } cases[] = {
        {"nothing removed", [] {}},
        {"demolished buildings: the highest slot above the entries in use", [] { remove_planet_object(1, 8); }},
        {"a building list longer than a file holds",
         [] {
             int room = BuildingCapacity[2];
             grow_table(Buildings[2], room, 10020);
             BuildingCapacity[2] = room;
         }},
    };
    for (const Case& c : cases) {
        build_full_game(6, 3);
        c.running();
        const uint64_t before = shared_state_hash();
        EXPECT_FALSE(load_game_from_bytes(damaged.data(), damaged.size())) << c.why;
        EXPECT_NE(save_error_text.find("runs past the end"), std::string::npos) << c.why << ": " << save_error_text;
        EXPECT_EQ(HanyBolygo, 6) << c.why;
        EXPECT_EQ(shared_state_hash(), before) << c.why;
    }
    reset_building_tables(); // later tests save the game they find
}

namespace {

// The swirls of the star map as (wormhole, end, x, y), and the end markers as positions.
struct WormholeLook {
    std::vector<std::tuple<int, int, float, float>> swirls;
    std::vector<std::pair<float, float>> markers;
};
WormholeLook wormhole_look()
{
    WormholeLook look;
    for (const WormholeSwirlEffect* e = wormhole_effects; e; e = e->next)
        look.swirls.emplace_back(e->wormhole, e->end, e->x, e->y);
    for (int i = 0; i < wormhole_end_particles.count; ++i)
        if (wormhole_end_particles.particles[i].kind == -2)
            look.markers.emplace_back(wormhole_end_particles.particles[i].y, wormhole_end_particles.particles[i].z);
    std::sort(look.swirls.begin(), look.swirls.end());
    std::sort(look.markers.begin(), look.markers.end());
    return look;
}

} // namespace

TEST_F(SaveFileTest, LoadedWormholesSwirlAtTheirEndsAndNoneOfTheGameBefore)
{
    install_star_map_fleet_hooks();
    reset_unit_tables();
    reset_fleet_tables();
    ASSERT_EQ(create_wormhole(100, 200, 300, 400), 1);
    std::vector<uint8_t> f = slot_file_with_stream(current_stream());
    // The game played before the load has wormholes elsewhere.
    reset_fleet_tables();
    for (int n = 0; n < 3; ++n) create_wormhole(7 + n, 7, 8, 8 + n);
    free_star_map_effects(); // as if none had been made
    for (int n = 0; n < 3; ++n) fleet_view_hooks.wormhole_created(n + 1);

    ASSERT_TRUE(load_game_from_bytes(f.data(), f.size())) << save_error_text;
    WormholeLook look = wormhole_look();
    using Swirl = std::tuple<int, int, float, float>;
    EXPECT_EQ(look.swirls, (std::vector<Swirl>{{1, 1, 100.f, 200.f}, {1, 1, 100.f, 200.f}, {1, 2, 300.f, 400.f},
                                               {1, 2, 300.f, 400.f}}));
    EXPECT_EQ(look.markers,
              (std::vector<std::pair<float, float>>{{100.f, 200.f}, {100.f, 200.f}, {300.f, 400.f}, {300.f, 400.f}}));

    // Emptied tables (a new game's) leave no effect behind.
    reset_fleet_tables();
    EXPECT_TRUE(wormhole_look().swirls.empty());
    EXPECT_TRUE(wormhole_look().markers.empty());
    free_star_map_effects();
}
