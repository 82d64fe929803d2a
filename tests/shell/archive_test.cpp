/*
 * Builds small data archives in a fresh working folder, opens them through the global archive list
 * and checks what the loader gives back. The tests write their archives first and open them
 * afterwards with open_data_archives, then read entries through the fixture's load or a DataFile
 * of their own. Good archives pin down the lookup order, checksums, seeking and the listing of
 * names; bent ones pin down the fatal messages. Because the list of open archives is shared by the
 * whole program, the fixture closes it before and after each test.
 */
#include "fatal_message.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using ot2test::CatchFatalErrors;
using ot2test::read_file;
using ot2test::TempDir;
using ot2test::write_file;

namespace {

// The length comes from the view, so no closing zero is added: "abcdef" gives 6 bytes, which the
// stored length of an entry is later compared with.
std::vector<uint8_t> bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A fresh working folder with no archives open; everything opened is forgotten afterwards.
class ArchiveTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order after the destructor's body has run, so the folder
    // outlives both the open archives and the error catcher.
    TempDir dir;
    CatchFatalErrors catcher;
    // Read while the fixture is built, before a test can set another language; the destructor puts
    // it back.
    int old_language = LanguageId;

    // Archives left open by an earlier test would otherwise still answer lookups here.
    ArchiveTest() { close_data_archives(); }
    ~ArchiveTest() override
    {
        close_data_archives();
        LanguageId = old_language;
    }

    // A relative path lands in the test's working folder. The assertion inside returns from this
    // helper alone: after a failed write the test is marked as failed but its body goes on.
    void write_archive(const std::string& path, std::string_view folder, std::vector<DatWriterEntry> entries)
    {
        std::filesystem::path parent = std::filesystem::path(path).parent_path();
        // A bare name such as "good.dat" has an empty parent, which is no folder to create.
        if (!parent.empty()) std::filesystem::create_directories(parent);
        std::string error;
        ASSERT_TRUE(write_dat_archive(path, folder, entries, &error)) << error;
    }

    // Gives an entry's bytes as a string, or "<missing>" when the open call returns 0. The quiet
    // variant suits names that may be absent; the ordinary one can end in a fatal error, so such
    // calls are wrapped in fatal_message.
    std::string load(std::string_view path, bool quiet = false)
    {
        DataFile fd;
        int ok = quiet ? datafile_open_quiet(fd, path) : datafile_open(fd, path);
        if (!ok) return "<missing>";
        // Reads one place past the contents. The loader must therefore allot at least size + 1
        // bytes and set the extra one to 0, for an empty file too.
        EXPECT_EQ(fd.data[static_cast<size_t>(fd.size)], 0) << "spare byte";
        return std::string(reinterpret_cast<const char*>(fd.data.get()), static_cast<size_t>(fd.size));
    }
};

// Patches the directory of an archive file: the int32 at `from_end` bytes before the end
// (the last entry's checksum is 4 + 4 + folder + 1 + 4 bytes before the end).
void patch_int(const std::string& path, long from_end, int32_t value)
{
    std::string s = read_file(path);
    // The position need not be a multiple of 4, so the bytes are copied instead of being written
    // through an int pointer. from_end must lie between 4 and the file's length: a smaller value
    // writes past the string, a larger one wraps the index.
    std::memcpy(&s[s.size() - static_cast<size_t>(from_end)], &value, 4);
    write_file(path, s);
}

// Takes the four bytes in the machine's own order; `at` + 4 must not exceed the string's length.
int32_t int_at(const std::string& s, size_t at)
{
    int32_t v;
    std::memcpy(&v, &s[at], 4);
    return v;
}

// Counts back over the block length, the entry count, the folder name with its closing zero and
// the checksum itself. For "text" that is 4 + 4 + 4 + 1 + 4 = 17.
long last_checksum_from_end(std::string_view folder) { return 4 + 4 + static_cast<long>(folder.size()) + 1 + 4; }

} // namespace

TEST_F(ArchiveTest, NewestArchiveWinsAndNamesIgnoreCaseAndSlashes)
{
    // Packs with the real command line tool, so its output and the game's reader are tested
    // against each other.
    std::string datpack = std::string(OT2_TOOLS_DIR) + "/datpack";
    struct Source {
        const char* folder;
        const char* text;
    } sources[] = {{"data", "base"}, {"data/ENG", "language"}, {"data/patch2", "patch two"}};
    int n = 0;
    for (const auto& s : sources) {
        std::string in = dir.file("in" + std::to_string(n));
        write_file(in + "/Map.scn", s.text);
        std::filesystem::create_directories(dir.file(s.folder));
        // The arguments after "pack" are the folder to read, the folder name stored in the archive
        // and the archive to write. The three archives hold the same entry name with different
        // texts, so the text loaded tells which archive answered.
        auto r = ot2test::run_process({datpack, "pack", in, "scenario", dir.file(std::string(s.folder) + "/s.dat")},
                                      dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.output;
        ++n;
    }
    // Lies among the archives and must be passed over when they are opened.
    write_file(dir.file("data/patch2/readme.txt"), "not an archive");
    LanguageId = 1;
    open_data_archives();
    for (const char* path : {"scenario/Map.scn", "SCENARIO\\MAP.SCN", "Scenario/map.SCN", "scenario\\map.scn"})
        EXPECT_EQ(load(path), "patch two") << path;
    // A further folder in front is another folder, which no archive serves: the disk.
    EXPECT_EQ(load("x/scenario/map.scn", true), "<missing>");
}

TEST_F(ArchiveTest, MissingNames)
{
    write_archive("data/s.dat", "scenario", {{"a.scn", bytes("archived"), true}});
    write_file(dir.file("scenario/loose.scn"), "loose");
    write_file(dir.file("other/b.txt"), "disk");
    write_file(dir.file("plain.txt"), "plain");
    open_data_archives();

    EXPECT_EQ(fatal_message([&] { load("scenario/loose.scn"); }), "File not found: scenario\\loose.scn");
    EXPECT_EQ(load("scenario/loose.scn", true), "loose");
    EXPECT_EQ(load("scenario/none.scn", true), "<missing>");
    EXPECT_EQ(load("other\\b.txt"), "disk");
    EXPECT_EQ(load("plain.txt"), "plain");
    EXPECT_EQ(load("nothere.txt", true), "<missing>");
    // A different message from the one above, since no archive holds the folder "other".
    EXPECT_EQ(fatal_message([&] { load("other/none.txt"); }), "Unable to load from file:other\\none.txt");
    // Keeps the name as the caller spelled it, with the forward slash, although the message shows
    // a backslash.
    EXPECT_EQ(current_file_name, "other/none.txt");
}

// The checksum combines whole 32-bit words by exclusive or and ignores the one to three bytes left
// over. Two words of value 1 thus give 0, where an addition would give 2.
TEST_F(ArchiveTest, Checksums)
{
    struct Case {
        std::vector<uint8_t> data;
        int32_t sum;
        const char* why;
    } cases[] = {
        {{}, 0, "empty"},
        {{1, 2, 3}, 0, "fewer than 4 bytes"},
        {{1, 2, 3, 4, 5, 6}, 0x04030201, "6 bytes: the last 2 are not covered"},
        {{1, 0, 0, 0, 1, 0, 0, 0}, 0, "words cancel"},
        {{0, 0, 0, 0x80, 0xff, 0, 0, 0}, static_cast<int32_t>(0x800000ffu), "little-endian words"},
    };
    for (const auto& c : cases) EXPECT_EQ(dat_checksum(c.data.data(), c.data.size()), c.sum) << c.why;

    write_archive("data/s.dat", "text", {{"six.txt", bytes("abcdef"), false}});
    open_data_archives();
    DataFile fd;
    ASSERT_EQ(datafile_open(fd, "text/six.txt"), 1);
    // Six bytes are stored but one whole word is covered, so the checksum of "abcdef" equals that
    // of "abcd".
    EXPECT_EQ(fd.checksum, dat_checksum(reinterpret_cast<const uint8_t*>("abcd"), 4));
    EXPECT_EQ(fd.file_in_dat, 1);
    EXPECT_EQ(fd.stored_length, 6);
}

// With a compressed entry a wrong checksum is reported in the file crc.! and the data is still
// handed out.
TEST_F(ArchiveTest, CompressedEntryWithWrongChecksumDumpsAndLoads)
{
    write_archive("data/s.dat", "text", {{"a.txt", bytes("hello hello hello"), true}});
    // 12345 is 3039 in hexadecimal, the form in which the dump prints it.
    patch_int("data/s.dat", last_checksum_from_end("text"), 12345);
    open_data_archives();
    EXPECT_EQ(load("text/a.txt"), "hello hello hello");
    std::string dump = read_file("crc.!");
    // Finding the text at position 0 makes this a test of the beginning; the real checksum that
    // follows "not " is left open.
    EXPECT_EQ(dump.rfind("CRC error in DAT file data\\s.dat, crc should be 3039, not ", 0), 0u) << dump;
    EXPECT_NE(dump.find("\r\nFilename: text/a.txt\r\nCompressed: 1\r\nSeek pos:0 (0)\r\n"), std::string::npos);
}

// The same damage as in the test before, but the entry is not compressed: here the load stops.
TEST_F(ArchiveTest, StoredEntryWithWrongChecksumIsFatal)
{
    write_archive("data/s.dat", "text", {{"a.txt", bytes("hello hello"), false}});
    patch_int("data/s.dat", last_checksum_from_end("text"), 12345);
    open_data_archives();
    EXPECT_EQ(fatal_message([&] { load("text/a.txt"); }), "CRC error in data\\s.dat");
}

// The origins are those of lseek: 0 the start, 1 the current position, 2 the end. A seek may leave
// the data without complaint; it is the read that refuses, and it gives all the bytes asked for or
// none.
TEST_F(ArchiveTest, ReadAndSeek)
{
    write_archive("data/s.dat", "text", {{"a.txt", bytes("0123456789"), true}});
    open_data_archives();
    DataFile fd;
    ASSERT_EQ(datafile_open(fd, "text/a.txt"), 1);
    EXPECT_EQ(datafile_size(fd), 10);
    char buf[16] = {};
    EXPECT_EQ(datafile_seek(fd, -4, 2), 6);
    EXPECT_EQ(datafile_read(fd, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(datafile_read(fd, buf, 1), 0) << "past the end";
    EXPECT_EQ(datafile_seek(fd, 2, 0), 2);
    EXPECT_EQ(datafile_seek(fd, 3, 1), 5);
    // From position 5 six bytes would end at 11, one past the 10 there are.
    EXPECT_EQ(datafile_read(fd, buf, 6), 0) << "one byte too many is refused whole";
    // 5 - 100 = -95, which also shows that the refused read did not move the position.
    EXPECT_EQ(datafile_seek(fd, -100, 1), -95);
    EXPECT_EQ(datafile_read(fd, buf, 1), 0) << "before the start";
    // Origin 3 is not one of the three known ones and is fatal.
    std::string message = fatal_message([&] { datafile_seek(fd, 0, 3); });
    EXPECT_NE(message.find("(0)."), std::string::npos) << message;
    EXPECT_EQ(datafile_close(fd), 1);
    EXPECT_EQ(datafile_size(fd), 0);
}

// The names come from the newest archive first and, within one archive, in the order they were
// written. Duplicates are not merged, and the folder's case does not matter.
TEST_F(ArchiveTest, EntryListingNewestFirstWithDuplicates)
{
    write_archive("data/a.dat", "scenario", {{"one.scn", bytes("1"), true}, {"two.scn", bytes("2"), true}});
    write_archive("data/b.dat", "text", {{"t.txt", bytes("t"), true}});
    write_archive("data/patch/c.dat", "Scenario", {{"two.scn", bytes("2b"), true}, {"three.scn", bytes("3"), true}});
    reset_archive_entry_iterator();
    EXPECT_EQ(next_archive_entry_name("scenario"), nullptr) << "nothing open";
    open_data_archives();
    // Begins the listing again now that there are archives to walk through.
    reset_archive_entry_iterator();
    std::vector<std::string> names;
    while (const char* n = next_archive_entry_name("scenario")) names.push_back(n);
    // c.dat in the patch folder gives two and three, then a.dat gives one and two; b.dat holds
    // another folder and adds nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"two.scn", "three.scn", "one.scn", "two.scn"}));
}

TEST_F(ArchiveTest, ArchiveFilesThatCannotBeOpenedServeNothing)
{
    std::filesystem::create_directories("data/folder.dat");
    open_data_archives();
    EXPECT_EQ(dat_archives, nullptr) << "a folder named like an archive is skipped";
}

// Makes one good archive, then for each case writes a copy with a single kind of damage and
// expects a certain fatal message, either on opening or on loading an entry.
TEST_F(ArchiveTest, DamagedArchives)
{
    // A good archive to cut and bend: two entries of folder "text".
    std::string good_path = "good.dat";
    // Noise, so that the stream is about as long as the data.
    std::string big(100000, 0);
    uint32_t x = 1;
    // A fixed seed gives the same noise in each run. The unsigned arithmetic wraps by definition,
    // and the top byte of each number is taken.
    for (char& c : big) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    // One stored and one compressed entry, so that both ways of loading meet damage.
    write_archive(good_path, "text", {{"a.txt", bytes("abcdefgh"), false}, {"b.txt", bytes(big), true}});
    const std::string good = read_file(good_path);
    auto le = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The last four bytes give the length of the directory block, themselves included. Here it is
    // 65: two entries of 6 + 20 bytes, "text" with its zero, the count and this length.
    const int32_t l = int_at(good, good.size() - 4);
    const size_t dir_start = good.size() - static_cast<size_t>(l);
    // Offsets of the numbers of entry "a.txt" (first in the directory) and "b.txt".
    const size_t a_numbers = dir_start + 6;
    // Skips the five numbers of "a.txt" and the name "b.txt" with its zero. The cases below bend
    // the numbers at +0 (offset), +8 (stored length) and +12 (unpacked length).
    const size_t b_numbers = a_numbers + 20 + 6;
    // Works on a copy, so damage from one case never reaches the next.
    auto with = [&](size_t at, int32_t v) {
        std::string s = good;
        std::memcpy(&s[at], &v, 4);
        return s;
    };
    // A stream of ten million zeros is about ten kilobytes.
    std::vector<DatWriterEntry> bomb = {{"z.txt", std::vector<uint8_t>(10000000, 0), true}};
    write_archive("bomb.dat", "text", bomb);
    const std::string bomb_file = read_file("bomb.dat");
    const size_t z_numbers = bomb_file.size() - static_cast<size_t>(int_at(bomb_file, bomb_file.size() - 4)) + 6;
    // The stream stays whole and just its declared unpacked length changes. With 1000 declared,
    // the loader has to stop although the stream would go on to ten million bytes.
    auto bomb_with_length = [&](int32_t v) {
        std::string s = bomb_file;
        std::memcpy(&s[z_numbers + 12], &v, 4);
        return s;
    };

    // A null entry marks damage that opening alone must notice. Lengths are tried on both sides of
    // the truth: "b.txt" unpacks to 100000 bytes, so 99999 and 100001 must both fail.
    struct Case {
        std::string contents;
        const char* entry;    // entry to load after opening, or nullptr
        const char* expected; // part of the fatal message
        const char* why;
        // clang-format off
    } cases[] = {
        {"ab", nullptr, "(lseek(handle, -4, SEEK_END)!=-1). Archive: data\\x.dat", "shorter than its length field"},
        {good.substr(0, good.size() - 10), nullptr, "Archive: data\\x.dat", "cut directory"},
        {good.substr(10), "text/b.txt", "Unable to load from DAT:text\\b.txt", "cut at the front: offsets are off"},
        {good.substr(0, good.size() - 4) + le(1 << 30), nullptr, "(lseek(handle, -l, SEEK_END)!=-1)",
         "block longer than the file"},
        {good.substr(0, good.size() - 4) + le(-5), nullptr, "(lseek(handle, -l, SEEK_END)!=-1)", "negative block"},
        {with(good.size() - 8, 0), nullptr, "(filecount>0). Archive: data\\x.dat", "no entries"},
        {with(good.size() - 8, -3), nullptr, "(filecount>0)", "negative count"},
        {with(good.size() - 8, 0x7fffffff), nullptr, "(ptr<data+l). Archive: data\\x.dat", "huge count"},
        {with(good.size() - 8, 3), nullptr, "(ptr<data+l)", "one entry too many"},
        {le(4) + le(4) + le(8), nullptr, "(ptr<data+l)", "count but no room"},
        {with(a_numbers, static_cast<int32_t>(good.size())), "text/a.txt", "Unable to load from DAT:text\\a.txt",
         "entry past the end"},
        {with(a_numbers, -1), "text/a.txt", "Unable to load from DAT:text\\a.txt", "negative offset"},
        {with(a_numbers + 8, 0x7ffffff0), "text/a.txt", "Unable to load from DAT:text\\a.txt", "stored length lies"},
        {with(a_numbers + 8, -2), "text/a.txt", "Unable to load from DAT:text\\a.txt", "negative stored length"},
        {with(b_numbers + 12, 0x7fffffff), "text/b.txt", "Unable to load from DAT:text\\b.txt",
         "unpacked length beyond any deflate ratio"},
        {with(b_numbers + 12, -1), "text/b.txt", "Unable to load from DAT:text\\b.txt", "negative unpacked length"},
        {with(b_numbers + 12, 99999), "text/b.txt", "Decompress error loading from data\\x.dat",
         "stream longer than declared"},
        {with(b_numbers + 12, 100001), "text/b.txt", "Decompress error loading from data\\x.dat",
         "stream shorter than declared"},
        {bomb_with_length(1000), "text/z.txt", "Decompress error loading from data\\x.dat",
         "zlib bomb declared small"},
        {with(20, 0x55555555), "text/b.txt", "Decompress error loading from data\\x.dat", "damaged stream"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The previous case may have left its archive open, and x.dat is about to be overwritten.
        close_data_archives();
        write_file(dir.file("data/x.dat"), c.contents);
        // Opening and loading share one call, because the message may come from either step.
        std::string message = fatal_message([&] {
            open_data_archives();
            if (c.entry) load(c.entry);
        });
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.why << ": " << message;
    }
    // Undamaged, both entries load.
    close_data_archives();
    // Takes the place of the last damaged file, which also shows that the failures before it left
    // nothing behind that spoils a good load.
    write_file(dir.file("data/x.dat"), good);
    open_data_archives();
    EXPECT_EQ(load("text/a.txt"), "abcdefgh");
    EXPECT_EQ(load("text/b.txt"), big);
}

// Refused are an archive without entries, which the reader would reject as well, an entry name
// with a slash and an empty name.
TEST_F(ArchiveTest, WriterRefusesBadNames)
{
    std::string error;
    EXPECT_FALSE(write_dat_archive("x.dat", "text", {}, &error));
    EXPECT_FALSE(write_dat_archive("x.dat", "text", {{"a/b", bytes("x"), true}}, &error));
    EXPECT_FALSE(write_dat_archive("x.dat", "text", {{"", bytes("x"), true}}, &error));
    // A refused write must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists("x.dat"));
}
