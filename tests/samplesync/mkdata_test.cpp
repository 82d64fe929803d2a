// mkdata as the build runs it: the sample folder it writes is the same wherever the build tree
// lies (a checkout deep in a CI runner's folders once lost the colony terrains).
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using ot2test::read_file;
using ot2test::run_process;
using ot2test::TempDir;

namespace {

namespace fs = std::filesystem;

const std::string mkdata = std::string(OT2_TOOLS_DIR) + "/mkdata";

std::map<std::string, std::string> folder_files(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = read_file(entry.path().string());
    return files;
}

} // namespace

TEST(MkData, WritesTheSameFolderAtAShortAndALongPath)
{
    TempDir dir(false);
    const std::string short_root = dir.file("s");
    std::string long_root = dir.path();
    while (long_root.size() < 200) long_root += "/a-folder-of-a-deep-checkout";
    const auto a = run_process({mkdata, short_root}, dir.path());
    ASSERT_EQ(a.exit_code, 0) << a.output;
    const auto b = run_process({mkdata, long_root}, dir.path());
    ASSERT_EQ(b.exit_code, 0) << b.output;

    const auto short_files = folder_files(short_root), long_files = folder_files(long_root);
    // The terrains are what a short buffer lost first; the colony screen has nothing to draw on
    // without them.
    EXPECT_TRUE(short_files.count("vector/colony/terrainobj/terrain0.xv"));
    ASSERT_EQ(short_files.size(), long_files.size());
    for (const auto& [name, bytes] : short_files) {
        const auto other = long_files.find(name);
        ASSERT_NE(other, long_files.end()) << name << " missing at the long path";
        EXPECT_TRUE(other->second == bytes) << name << " differs at the long path";
    }
}
