// The invention descriptions of the research screen, "text/res_info.txt".
#include "colony/research_screen.h"

#include "base/file.h"
#include "base/routines.h"

#include <cstring>

char ResearchInfoText[RESEARCH_INFO_INVENTIONS + 1][3][RESEARCH_INFO_LINE] = {};

// Clears the table first, which also supplies the string ends: at most 179 characters are copied
// into 180 zeroed bytes. Take the terminator from there if the copying changes.
int parse_research_info_text(const uint8_t* data, size_t size)
{
    std::memset(ResearchInfoText, 0, sizeof ResearchInfoText);
    size_t pos = 0;
    int groups = 0;
    for (int n = 1; n <= RESEARCH_INFO_INVENTIONS && pos < size; ++n) {
        int line = 0;
        for (; line < 4 && pos < size; ++line) {
            size_t end = pos;
            while (end < size && data[end] != '\n') ++end;
            size_t length = end - pos;
            if (length > 0 && data[pos + length - 1] == '\r') --length;
            if (length > RESEARCH_INFO_LINE - 1) length = RESEARCH_INFO_LINE - 1;
            // The group's first line is a heading the screen does not show.
            if (line > 0) std::memcpy(ResearchInfoText[n][line - 1], data + pos, length);
            // Steps over the line feed. At the end of the data pos becomes size, which stops both
            // loops.
            pos = end < size ? end + 1 : size;
        }
        // A last line without a line feed still counts as a line. A group cut short keeps the text
        // it had but is not counted, so the caller can report it.
        if (line == 4) ++groups;
    }
    return groups;
}

void read_research_info_text()
{
    DataFile f;
    if (!datafile_open_quiet(f, "text/res_info.txt")) {
        std::memset(ResearchInfoText, 0, sizeof ResearchInfoText);
        log_print(5, "text/res_info.txt is missing: the inventions have no descriptions");
        return;
    }
    int groups = parse_research_info_text(f.data.get(), static_cast<size_t>(f.size));
    if (groups < RESEARCH_INFO_INVENTIONS)
        log_print(5, "text/res_info.txt holds %d of %d descriptions", groups, RESEARCH_INFO_INVENTIONS);
    datafile_close(f);
}
