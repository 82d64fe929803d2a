/*
 * Checks path lookup and atomic writing against real files, and the random generator against a
 * recurrence recomputed in step with it. The file tests use relative paths, so each holds a
 * TempDir before touching the disk.
 */
#include "platform/crt_random.h"
#include "platform/fs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using ot2test::TempDir;

TEST(FileResolver, FindsFilesWhateverTheCaseAndSeparator)
{
    TempDir dir;
    ot2test::write_file("Data/ENG/Text.DAT", "x");
    struct Case {
        const char* asked;
        const char* found;
    } cases[] = {
        {"data\\eng\\text.dat", "Data/ENG/Text.DAT"},
        {"DATA/eng/TEXT.dat", "Data/ENG/Text.DAT"},
        {"Data/ENG/Text.DAT", "Data/ENG/Text.DAT"},
        {"data\\eng\\missing.dat", "Data/ENG/missing.dat"}, // existing folders resolved, the rest kept
        {"nothere\\Sub\\x.txt", "nothere/Sub/x.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::resolve_path(c.asked), c.found) << c.asked;
    EXPECT_TRUE(platform::file_exists("data\\eng\\text.dat"));
    // An existing folder doesn't count as a file, even though its path resolves.
    EXPECT_FALSE(platform::file_exists("data\\eng"));
    EXPECT_TRUE(platform::directory_exists("data\\eng"));
}

TEST(FileResolver, AtomicWriteReplacesWholeFileAndLeavesNoTemporary)
{
    TempDir dir;
    ot2test::write_file("slot.sav", "old contents");
    // Shorter than the old contents, so overwriting in place without truncating would read back as
    // "new contents".
    std::string fresh = "new";
    ASSERT_TRUE(platform::write_file_atomic("slot.sav", fresh.data(), fresh.size()));
    EXPECT_EQ(ot2test::read_file("slot.sav"), "new");
    int entries = 0;
    // The count includes every entry in the folder, so a leftover temporary under any name would
    // make it 2.
    for (auto& e : std::filesystem::directory_iterator(".")) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
    // A folder that does not exist fails and creates nothing.
    EXPECT_FALSE(platform::write_file_atomic("nofolder/x.sav", fresh.data(), fresh.size()));
}

TEST(CrtRandom, MatchesTheOriginalSequence)
{
    // Independent model of the generator: x = x * 214013 + 2531011, result bits 16..30.
    uint32_t x = 12345;
    platform::crt_srand(12345);
    for (int i = 0; i < 1000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on.
        x = x * 214013u + 2531011u;
        ASSERT_EQ(platform::crt_rand(), static_cast<int>((x >> 16) & 0x7fff));
    }
    platform::crt_srand(1);
    // 1 * 214013 + 2531011 = 2745024, and shifted right by 16 that gives 41.
    EXPECT_EQ(platform::crt_rand(), 41); // the well-known first value for seed 1
}
