// Runs a test inside the build's sample game folder with its archives and auto-build lists
// loaded: long simulations post messages and build by the lists.
#pragma once
#include "base/file.h"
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
        if (chdir(OT2_SAMPLE_DIR) != 0) return;
        choose_language("none"); // finds the sample's language folder
        open_data_archives();
        load_autobuild_lists();
    }
    ~InSampleFolder()
    {
        // Later tests find the program as it was: no archives.
        close_data_archives();
        if (!old_.empty() && chdir(old_.c_str()) != 0) old_.clear();
    }
    InSampleFolder(const InSampleFolder&) = delete;
    InSampleFolder& operator=(const InSampleFolder&) = delete;

private:
    std::string old_;
};
