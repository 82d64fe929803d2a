// Runs a test inside the build's sample game folder with its archives and auto-build lists
// loaded: long simulations post messages and build by the lists. The folder is every test's
// and simrun's: a game that reaches New Year writes no autosave into it.
#pragma once
#include "base/file.h"
#include "base/options.h"
#include "shell/main.h"
#include "colony/colony.h"

#include <string>
#include <unistd.h>

class InSampleFolder {
public:
    InSampleFolder()
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) old_ = buffer;
        autosave_ = autosave_enabled;
        autosave_enabled = 0;
        if (chdir(OT2_SAMPLE_DIR) != 0) return;
        choose_language("none"); // finds the sample's language folder
        open_data_archives();
        load_autobuild_lists();
    }
    ~InSampleFolder()
    {
        // Later tests find the program as it was: no archives.
        close_data_archives();
        autosave_enabled = autosave_;
        if (!old_.empty() && chdir(old_.c_str()) != 0) old_.clear();
    }
    InSampleFolder(const InSampleFolder&) = delete;
    InSampleFolder& operator=(const InSampleFolder&) = delete;

private:
    std::string old_;
    uint8_t autosave_ = 1;
};
