// The help browser's index and a page from the input (cut at the first 0xff byte): topics,
// subtopics and names stay within their tables; the formatted page, its line table and its
// pictures stay within their capacities.
#include "info/help.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 200000) return 0;
    const uint8_t* end = data + size;
    const uint8_t* cut = std::find(data, end, 0xff);
    int topics = parse_help_index(reinterpret_cast<const char*>(data), size_t(cut - data));
    if (topics < 0 || topics > HELP_TOPICS) std::abort();
    for (int t = 0; t < topics; ++t) {
        const HelpTopic& h = help_topics[t];
        if (h.subtopic_count < 0 || h.subtopic_count > HELP_SUBTOPICS) std::abort();
        if (std::strlen(h.name) >= HELP_NAME_SIZE || std::strlen(h.file_name) >= HELP_NAME_SIZE) std::abort();
    }
    const uint8_t* page_data = cut == end ? end : cut + 1;
    std::string page = format_help_page(reinterpret_cast<const char*>(page_data), size_t(end - page_data));
    if (page.size() > HELP_PAGE_SIZE) std::abort();
    const int heights[5] = {0, 7, 9, 11, 13};
    std::vector<HelpLine> lines = build_help_line_table(page, heights);
    if (lines.empty() || int(lines.size()) > HELP_LINES) std::abort();
    for (const HelpLine& l : lines)
        if (l.font < 1 || l.font > 4 || l.next_offset < 0 || size_t(l.next_offset) > page.size()) std::abort();
    if (collect_help_pictures(page).size() > size_t(HELP_PICTURES)) std::abort();
    for (int k = 0; k < 3; ++k) {
        int line = help_scroll_target(page, lines, k);
        if (line < -1 || line >= int(lines.size())) std::abort();
    }
    for (int lines_count : {0, 36, 37, 5000})
        for (int y : {-1000, 0, 66, 480, 100000}) {
            int first = help_drag_line(lines_count, y);
            if (first < 0 || (lines_count > 36 && first > lines_count - 36)) std::abort();
        }
    return 0;
}
