// A save killed mid-write leaves its temporary file in "saves/"; the next save removes it,
// and never the file of a writer that still runs.
#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "base/routines.h"
#include "shell/messageline.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace ot2test;

namespace {

// Bare names in a sorted set, so a comparison does not depend on the order in which the directory
// is read.
std::set<std::string> files_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

pid_t finished_process()
{
    // The child ends at once, and waiting for it removes its process entry too; an unreaped child
    // would still count as an existing process.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(SaveLeftovers, NextSaveRemovesTemporariesOfDeadWritersOnly)
{
    TempDir dir;
    write_new_game_texts(dir.path());
    CatchFatalErrors fatal;
    GameTime = 0;
    MPSAVE = 0;
    // The planets of the saved galaxy have a surface, as every game's have.
    for (BolygoTipus& p : Bolygok)
        if (p.pFelszin == 0) p.pFelszin = 1;
    clear_message_line();
    ASSERT_TRUE(save_or_load_game(2, "first", SAVE_MODE));

    // This writer stays blocked in pause() through the second save and is killed only after it.
    pid_t sleeper = ::fork();
    ASSERT_GE(sleeper, 0);
    if (sleeper == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string dead = "save5.sav.tmp" + std::to_string(finished_process());
    const std::string alive = "save6.sav.tmp" + std::to_string(sleeper);
    // The last two names are near misses: one lacks the save prefix, the other has a letter where
    // the process number belongs.
    for (const std::string& name : {dead, alive, std::string("notes.tmp"), std::string("save7.sav.tmpx")})
        write_file("saves/" + name, "half a save");

    GameTime = 77;
    ASSERT_TRUE(save_or_load_game(3, "second", SAVE_MODE));
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);

    std::set<std::string> left = files_in("saves");
    EXPECT_EQ(left.count(dead), 0u) << "the dead writer's temporary stays";
    // Comparing the whole folder also shows that the first save is still there.
    EXPECT_EQ(left, (std::set<std::string>{"save2.sav", "save3.sav", alive, "notes.tmp", "save7.sav.tmpx"}));
    // Moved away from 77, so that the value checked below can only come from the load.
    GameTime = 0;
    ASSERT_TRUE(save_or_load_game(3, "", LOAD_MODE));
    EXPECT_EQ(GameTime, 77);
}
