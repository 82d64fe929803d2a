// A working folder that reads the sample game through links and takes the game's logs.
#pragma once
#include "base/routines.h"
#include "test_support.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// While alive, the working folder is a fresh one that links every entry of the sample folder
// (the game reads its data through the links) and takes the game's logs, which are on.
class SampleWithLogs {
public:
    SampleWithLogs() : old_nolog_(nolog), old_single_(singlelog), old_level_(loglevel)
    {
        for (const auto& e : std::filesystem::directory_iterator(OT2_SAMPLE_DIR))
            if (e.path().extension() != ".!")
                std::filesystem::create_symlink(e.path(), dir_.file(e.path().filename().string()));
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) old_cwd_ = buffer;
        entered_ = chdir(dir_.path().c_str()) == 0;
        nolog = 0, singlelog = 1, loglevel = 10;
    }
    ~SampleWithLogs()
    {
        close_log_files();
        nolog = old_nolog_, singlelog = old_single_, loglevel = old_level_;
        if (entered_ && !old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) old_cwd_.clear();
    }
    bool entered() const { return entered_; }
    // A log file's text so far.
    std::string log(const char* name)
    {
        close_log_files();
        return ot2test::read_file(dir_.file(name));
    }
    // The "R" lines of the game log since the logs were last opened: every logged draw of a
    // game stream with its value, source and line (without the game time before it, which the
    // first game's lines lack).
    std::vector<std::string> stream_lines()
    {
        std::vector<std::string> out;
        std::istringstream in(log("prglog.!"));
        for (std::string line; std::getline(in, line);)
            if (line.find(" R ") != std::string::npos) out.push_back(line.substr(line.find(" R ")));
        return out;
    }

private:
    ot2test::TempDir dir_{false};
    std::string old_cwd_;
    bool entered_ = false;
    int old_nolog_, old_single_, old_level_;
};
