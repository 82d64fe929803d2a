// The datpack tool as other programs call it.
#include "base/file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using ot2test::read_file;
using ot2test::run_process;
using ot2test::TempDir;
using ot2test::write_file;

namespace {

const std::string datpack = std::string(OT2_TOOLS_DIR) + "/datpack";

// An empty text gives no lines, and a last line without a newline still counts.
std::vector<std::string> split_lines(const std::string& s)
{
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace

TEST(Datpack, PackListExtractRoundTrip)
{
    TempDir dir;
    std::string noise(5000, 0);
    // The cast keeps the low byte, so i = 40 gives 283 and is stored as 27. The data holds zero
    // bytes, the first at i = 0, so a step that treats it as text would cut it short.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7 + i / 13);
    write_file("in/a.txt", "hello hello hello hello");
    write_file("in/b.bin", noise);
    write_file("in/six.txt", "abcdef");
    // The second round packs over the out.dat of the first, so both ways of storing go through the
    // same checks.
    for (bool store : {false, true}) {
        std::vector<std::string> args = {datpack, "pack", "in", "scenario\\maps", "out.dat"};
        if (store) args.push_back("--store");
        auto r = run_process(args, dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.output;

        r = run_process({datpack, "list", "out.dat"}, dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.output;
        auto lines = split_lines(r.output);
        // Three entries and the folder line. The check must be fatal, because the lines are
        // indexed below; six.txt is expected third, after a.txt and b.bin.
        ASSERT_EQ(lines.size(), 4u) << r.output;
        EXPECT_EQ(lines[3], "folder scenario\\maps");
        // name offset compressed stored unpacked checksum
        std::istringstream first(lines[2]);
        std::string name;
        long offset, compressed, stored, unpacked, checksum;
        first >> name >> offset >> compressed >> stored >> unpacked >> checksum;
        EXPECT_EQ(name, "six.txt");
        EXPECT_EQ(compressed, store ? 0 : 1);
        EXPECT_EQ(unpacked, 6);
        // The stored size and checksum are compared only for the uncompressed entry, whose stored
        // bytes are known. The expected checksum covers abcd, the first four of the six bytes.
        if (store) {
            EXPECT_EQ(stored, 6);
            EXPECT_EQ(checksum, dat_checksum(reinterpret_cast<const uint8_t*>("abcd"), 4));
        }

        // Without this the second round could pass on files that the first one extracted.
        std::filesystem::remove_all(dir.file("x"));
        r = run_process({datpack, "extract", "out.dat", "x"}, dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(read_file(dir.file("x/a.txt")), "hello hello hello hello");
        EXPECT_EQ(read_file(dir.file("x/b.bin")), noise);
        EXPECT_EQ(read_file(dir.file("x/six.txt")), "abcdef");
    }
}

TEST(Datpack, RefusesDamagedArchivesAndBadUse)
{
    TempDir dir;
    write_file("in/a.txt", "hello");
    ASSERT_EQ(run_process({datpack, "pack", "in", "text", "ok.dat"}, dir.path()).exit_code, 0);
    std::string good = read_file(dir.file("ok.dat"));
    write_file("cut.dat", good.substr(0, good.size() - 3));
    std::string zero = good;
    // The archive ends in two 4-byte numbers, the file count and the directory size, so the count
    // starts 8 bytes from the end. With one file its bytes are 1 0 0 0, and clearing the first
    // makes it 0.
    zero[zero.size() - 8] = 0; // filecount 0
    write_file("zero.dat", zero);

    // Exit code 1 stands for a command that failed on its files, 2 for a command line that was not
    // understood. The message is looked for anywhere in the output, so its exact wording around
    // that part is free.
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* message;
        // clang-format off
    } cases[] = {
        {{"list", "cut.dat"}, 1, "cut.dat"},
        {{"list", "zero.dat"}, 1, "filecount>0"},
        {{"extract", "cut.dat", "x"}, 1, "cut.dat"},
        {{"list", "none.dat"}, 1, "cannot open none.dat"},
        {{"pack", "nodir", "text", "p.dat"}, 1, "no such folder"},
        {{"frobnicate"}, 2, "usage"},
        {{"pack", "in", "text", "p.dat", "--fast"}, 2, "usage"},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::vector<std::string> argv = {datpack};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run_process(argv, dir.path());
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST(Datpack, ExtractKeepsEntriesInsideTheFolder)
{
    TempDir dir;
    // An archive whose entry name climbs out of the target folder.
    std::string name = "..";
    std::string dirblock = name + std::string(1, '\0');
    // Copies the number's bytes as they lie in memory, which is little-endian only on a
    // little-endian machine.
    auto le = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    std::string data = "evil";
    // The fields follow the order of the list output: offset 0, not compressed, 4 bytes stored, 4
    // unpacked, then the checksum. They are all valid, so that the name is the only reason to
    // refuse the entry.
    dirblock += le(0) + le(0) + le(4) + le(4) + le(dat_checksum(reinterpret_cast<const uint8_t*>("evil"), 4));
    dirblock += std::string("text") + '\0' + le(1);
    // The size counts its own 4 bytes: 3 for the name, 20 for the fields, 5 for the folder, 4 for
    // the count and 4 for itself make 36.
    dirblock += le(static_cast<int32_t>(dirblock.size() + 4));
    write_file("evil.dat", data + dirblock);
    auto r = run_process({datpack, "extract", "evil.dat", "x/y"}, dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("refusing entry name"), std::string::npos) << r.output;
}

TEST(Datpack, SampleArchivesAreRealArchives)
{
    std::string text_dat = std::string(OT2_SAMPLE_DIR) + "/data/ENG/text.dat";
    auto r = run_process({datpack, "list", text_dat}, ".");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The space after the name ends its column, and the newlines around the folder line make it
    // match as a whole line.
    EXPECT_NE(r.output.find("txt17.txt "), std::string::npos);
    EXPECT_NE(r.output.find("\nfolder text\n"), std::string::npos);
}
