// Reports for the people who prepare message data: speech files the index does not know, and
// the videos and speech that indexed messages name but the data lacks. The console starts them
// with the folder to look in; the reports are written beside the logs.
#include "info/message_files.h"

#include "gamestate/lockstep.h"
#include "platform/dir_list.h"
#include "platform/fs.h"
#include "base/file.h"
#include "base/routines.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Compares the message data on disk with the message index and writes what is absent to text
// reports. scan_message_sound_folder goes from speech files to the index, check_race_message_files
// from the index to the files; both build the report in memory and write it once at the end. The
// second works out which parts a message has and lets check_message_files add a line for each file
// not found.
void write_report(const char* name, const std::string& report)
{
    if (!platform::write_file_atomic(name, report.data(), report.size()))
        sys_log("Message check: cannot write %s", name);
}

// An empty root leaves the relative path unchanged, and a root that ends in "/" gets no second
// one.
std::string joined(const std::string& root, const std::string& relative)
{
    return root.empty() || root.back() == '/' ? root + relative : root + "/" + relative;
}

bool number_char(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

} // namespace

void scan_message_sound_folder(const std::string& folder)
{
    std::string report = "Report on missing entries:\n\n";
    for (const std::string& name : platform::list_files(folder, ".mp2")) {
        report += "Checking " + name + " - ";
        // The first four characters give the message number: "0123.mp2" looks up 123. The size is
        // tested first because they are read by index; other names get no status.
        if (name.size() >= 4 && number_char(name[0]) && number_char(name[1]) && number_char(name[2]) &&
            number_char(name[3]))
            // Each status goes out with its terminating zero, as the report always had it.
            report += find_message_line(std::atoi(name.substr(0, 4).c_str())) >= 0 ? std::string("OK!\n", 5)
                                                                                    : std::string("MISSING!\n", 10);
    }
    write_report("report.txt", report);
}

void check_message_files(int message, int part, const std::string& root, std::string& report)
{
    MessagePartFiles f;
    find_message_part_files(message, part, f);
    char line[600];
    auto missing = [&](const std::string& path, const char* suffix) {
        if (platform::file_exists(path)) return;
        std::snprintf(line, sizeof line, "File not found: %s in uzenet %d, reszlet %d%s\n", path.c_str(), message, part,
                      suffix);
        report += line;
    };
    // Only a name with ".bik" in it is looked for as a video, and the speech is checked only along
    // with a speaker video.
    if (f.speaker_video.find(".bik") != std::string::npos) {
        missing(joined(root, "anim/" + f.speaker_video), "");
        missing(joined(root, "sounds/messages/" + f.speech), "");
    }
    if (f.wait_video.find(".bik") != std::string::npos) missing(joined(root, "anim/" + f.wait_video), " (VARAKOZAS!)");
}

void check_race_message_files(const std::string& root)
{
    std::string report = "Report on missing filenames:\n\n";
    // The longest text built here is the "No MSG or TXT" line: 31 characters, up to 4 digits, the
    // newline and the zero make 37.
    char name[40];
    for (int message = 0; message <= 9998; ++message) {
        if (find_message_line(message) < 0) continue;
        std::snprintf(name, sizeof name, "uzenetek/msg%04d.txt", message);
        std::string text;
        if (platform::file_exists(joined(root, name))) {
            DataFile fd;
            // A file that does not open leaves the text empty, so none of its parts are checked.
            if (datafile_open_quiet(fd, joined(root, name)))
                text.assign(reinterpret_cast<const char*>(fd.data.get()), static_cast<size_t>(fd.size));
            // A line with a "-" names its part two places after its first "-".
            for (size_t start = 0; start < text.size();) {
                size_t end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                const size_t at = text.find('-', start);
                // The "-" found may belong to a later line, hence at < end; at + 3 < end keeps
                // both characters of the number inside this line. In "1 - 12" the dash is at 2 and
                // the part is read from 4 as 12.
                if (at < end && at + 3 < end && std::isdigit(static_cast<unsigned char>(text[at + 2])))
                    check_message_files(message, std::atoi(text.substr(at + 2, 2).c_str()), root, report);
                start = end + 1;
            }
            // An MSG file settles the message: the TXT file is tried only without one, and stands
            // for part 1 alone.
            continue;
        }
        std::snprintf(name, sizeof name, "uzenetek/txt%04d.txt", message);
        if (platform::file_exists(joined(root, name))) {
            check_message_files(message, 1, root, report);
            continue;
        }
        std::snprintf(name, sizeof name, "No MSG or TXT file for uzenet: %d\n", message);
        report += name;
    }
    std::snprintf(name, sizeof name, "faj_%d_messages_errors.txt", EN);
    write_report(name, report);
}
