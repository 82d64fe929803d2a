// The real program on a sample folder whose data archives are damaged or patched: a clear
// fatal message, never a crash.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each instance copies the sample into its own temporary folder, so a test can damage files under
// game before calling run() and leave the sample as it was. The members' order matters: game is
// built from dir.path(), so dir must be declared first.
struct DamagedGame {
    ot2test::TempDir dir{false};
    std::string game = dir.path() + "/game";
    DamagedGame()
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game);
        std::filesystem::create_directories(dir.path() + "/run");
    }
    ot2test::ProcessResult run() const
    {
        // The events come from /dev/null, so no scripted close ends the program; the exit code has
        // to come from its own fatal path.
        return ot2test::run_process({OT2_BINARY}, game,
                                    {{"OT2_CLOCK_STEP_MS", "10"},
                                     {"OT2_EVENTS", "/dev/null"},
                                     {"OT2_REGISTRY", dir.path() + "/registry.txt"},
                                     {"OT2_RUNTIME_DIR", dir.path() + "/run"},
                                     {"OT2_BOX_ANSWERS", "no"},
                                     {"SDL_VIDEODRIVER", "dummy"},
                                     {"SDL_AUDIODRIVER", "dummy"}},
                                    60);
    }
};

} // namespace

TEST(ArchivesEndToEnd, DamagedTextArchiveEndsWithItsName)
{
    DamagedGame g;
    std::string text_dat = g.game + "/data/ENG/text.dat";
    std::string bytes = ot2test::read_file(text_dat);
    // Only the last six bytes go, so the file is still there and opens, but is shorter than it was
    // packed.
    ot2test::write_file(text_dat, bytes.substr(0, bytes.size() - 6));
    auto r = g.run();
    EXPECT_GT(r.exit_code, 0) << "ends through the fatal path, not a signal: " << r.output;
    // The message gives the path relative to the game folder, with backslashes, not the host path
    // in text_dat.
    EXPECT_NE(r.output.find("Archive: data\\ENG\\text.dat"), std::string::npos) << r.output;
}

TEST(ArchivesEndToEnd, TextFileMissingFromTheArchiveIsNamed)
{
    DamagedGame g;
    // The text archive again, without "txt05.txt".
    std::string packed = g.dir.path() + "/texts";
    auto unpack = ot2test::run_process(
        {std::string(OT2_TOOLS_DIR) + "/datpack", "extract", g.game + "/data/ENG/text.dat", packed}, g.dir.path());
    ASSERT_EQ(unpack.exit_code, 0) << unpack.output;
    std::filesystem::remove(packed + "/txt05.txt");
    // Packing again over the copied archive leaves it well formed, so the run fails on the absent
    // entry and not on damage.
    auto pack = ot2test::run_process(
        {std::string(OT2_TOOLS_DIR) + "/datpack", "pack", packed, "text", g.game + "/data/ENG/text.dat"}, g.dir.path());
    ASSERT_EQ(pack.exit_code, 0) << pack.output;
    auto r = g.run();
    EXPECT_GT(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("File not found: text\\txt05.txt"), std::string::npos) << r.output;
}
