// The set-up file "zr2.ini" and the settings file "init/config" of the sample game folder.
#include "mkdata.h"

#include <string>

namespace {

// A label padded to its fixed width; the reader skips exactly that many characters.
std::string setup_line(const char* label, size_t width, const std::string& value)
{
    std::string line = label;
    line.resize(width - 2, ' ');
    return line + ": " + value + "\r\n";
}

} // namespace

MKDATA_WRITER("shell", 10)
{
    std::string ini = setup_line("Display device", 17, "Orvandel Software Display") +
                      setup_line("Video mode", 13, "640 480 16") +
                      setup_line("Sound device", 15, "Orvandel Software Mixer") +
                      setup_line("Sample rate", 16, "22050") + setup_line("Video quality", 20, "High");
    out.write_text("zr2.ini", ini);
    // Defaults written out so a developer sees what can be switched.
    out.write_text("init/config", "startscreen=2\n"
                                  "debugmode=0\n"
                                  "nolog=1\n"
                                  "singlelog=0\n"
                                  "loglevel=3\n"
                                  "lang=none\n");
    for (const char* f : {"init", "saves", "data"}) out.make_folder(f);
}
