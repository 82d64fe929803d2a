// The message files from the data: an index, a text file and an answer file, cut from the
// input at its first two 0xff bytes. Every part and node is laid out and read; the page, the
// answers and the names stay within their bounds. A fatal error is never the answer.
#include "data_fuzz_support.h"
#include "gamestate/lockstep.h"
#include "info/message_files.h"
#include "info/messages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    if (size > 40000) return 0;
    const uint8_t* end = data + size;
    const uint8_t* cut1 = std::find(data, end, 0xff);
    const uint8_t* cut2 = cut1 == end ? end : std::find(cut1 + 1, end, 0xff);
    const uint8_t* text = cut1 == end ? end : cut1 + 1;
    const uint8_t* answers = cut2 == end ? end : cut2 + 1;
    fuzz_support::write_bytes("text/uzenetanim_1.txt", data, static_cast<size_t>(cut1 - data));
    fuzz_support::write_bytes("uzenetek/txt1042.txt", text, static_cast<size_t>(cut2 - text));
    fuzz_support::write_bytes("uzenetek/msg1042.txt", answers, static_cast<size_t>(end - answers));

    EN = 1;
    load_message_animation_index();
    std::memset(message_queue_records, 0, sizeof message_queue_records);
    message_count = 1;
    message_queue_records[0].id = 1042;
    // Aliases from the input too, unterminated where it says so.
    std::memcpy(message_queue_records[0].aliases, data, std::min(size, sizeof message_queue_records[0].aliases));
    selected_index = 0;
    load_message_texts();
    message_page.clear();
    for (int message : {1042, 42, 0, 9999})
        for (int part = 0; part < 100; part += 7) {
            MessagePartFiles f;
            find_message_part_files(message, part, f);
            if (f.speaker_video.size() >= MESSAGE_NAME_SIZE || f.wait_video.size() >= MESSAGE_NAME_SIZE) std::abort();
            if (f.sender_sound_key < 0 || f.sender_sound_key > 19) std::abort();
        }
    for (int part = 0; part < 100; ++part) layout_whole_message_part(part);
    if (message_page.size() >= MESSAGE_PAGE_SIZE) std::abort();
    for (int line = 0; line < 40; ++line) parse_message_colour_code(line);
    for (int node = -1; node < 100; node += 3) {
        parse_message_answers(find_message_node(node));
        if (answer_count < 0 || answer_count > MESSAGE_ANSWERS) std::abort();
        for (int a = 0; a < answer_count; ++a)
            if (strnlen(message_answers[a].text, MESSAGE_ANSWER_TEXT) >= MESSAGE_ANSWER_TEXT) std::abort();
    }
    forget_message_files();
    const MessageDescriptor& d = find_message_descriptor(1042);
    for (const auto& t : d.texts)
        if (strnlen(t, MESSAGE_LIST_TEXT) >= MESSAGE_LIST_TEXT) std::abort();
    substitute_message_aliases(message_text_buffer.c_str(), message_queue_records[0]);
    if (strnlen(alias_text_buffer, ALIAS_TEXT_SIZE) >= ALIAS_TEXT_SIZE) std::abort();
    message_count = 0;
    selected_index = -1;
    return 0;
}
