// Opening a message, revealing it, and walking its conversation.
#include "info/message_conversation.h"

#include "info/message_files.h"
#include "info/messages.h"

// Runs one message from the list at a time: show_selected_message lays out its first part,
// reveal_message_page uncovers the text by time, and step_message_answers then chooses and carries
// out an answer, which adds a part and moves to the next node. The stages meet in may_leave:
// laying out an answer clears it, the end of the text sets it, and answers wait for it. Answers
// given are kept per list slot in message_answer_paths, from which a read message is replayed and
// a page rebuilt.
MessageSession message_session;

namespace {

MessageRecord* selected_message() { return queued_message(selected_index); }

void report_viewed(MessageRecord& r)
{
    if (r.viewed_reported) return;
    // Set before the call, so a record is reported once even if the call leads back here.
    r.viewed_reported = 1;
    message_story_calls.viewed(r.id);
}

void read_node_answers(int node)
{
    current_node = event_node = node;
    parse_message_answers(find_message_node(node));
}

void record_answer(int part)
{
    MessageAnswerPath& path = message_answer_paths[selected_index];
    // Once the path is full, further answers still take effect but are not recorded for a replay.
    if (path.count >= 0 && path.count < MESSAGE_PATH_SIZE) path.answers[path.count++] = part;
}

void end_conversation()
{
    current_node = -1;
    answer_count = 0;
    message_session.conversation_ended = 1;
    // Makes reveal_message_page call message_page_revealed once more, which is where the ended
    // conversation is closed, after its last text has been shown.
    message_session.may_leave = 0;
}

void go_to_node(int next)
{
    if (next == -1)
        end_conversation();
    else
        read_node_answers(next);
}

void clear_shown_message() { shown_message_id = shown_message_index = -1; }

// Scrolls the list so that the slot shows; the row it shows in.
int scroll_to(int slot)
{
    if (message_count < 5) {
        message_list_scroll = 0;
        return slot;
    }
    // Four rows show at once. Of 10 messages, slot 6 goes to the top row (scroll 6, row 0); slot 8
    // would leave rows empty below it, so the scroll stays at 6 and the row is 2.
    if (slot + 3 < message_count) {
        message_list_scroll = slot;
        return 0;
    }
    message_list_scroll = message_count - 4;
    return slot - message_count + 4;
}

} // namespace

void show_selected_message()
{
    MessageSession& s = message_session;
    s.message_opened = 1;
    message_part_files = {};
    selected_index = message_list_scroll + s.list_row;
    MessageRecord* r = selected_message();
    if (!r) {
        selected_index = -1;
        return;
    }
    load_message_texts();
    replay_started = 0;
    s.first_visible_line = 0;
    s.may_leave = 0;
    s.revealed_chars = 0;
    s.reveal_time = 0;
    s.conversation_ended = 0;
    s.closing_video_due = 0;
    message_page.clear();
    shown_message_index = selected_index;
    shown_message_id = r->id;
    // rebuild_shown_message uses these two to open a message without a conversation again.
    remembered_list_row = s.list_row;
    remembered_list_scroll = message_list_scroll;
    // A message without a conversation is its part 1 alone and counts as read as soon as it opens.
    if (!find_message_descriptor(r->id).interactive) {
        answer_count = 0;
        s.message_finished = 1;
        layout_whole_message_part(1);
        r->read = 1;
        report_viewed(*r);
        return;
    }
    s.message_finished = 0;
    // An unread message starts its path afresh, so one left half way is begun again from node 0; a
    // read one keeps its path for the replay.
    if (!r->read)
        message_answer_paths[selected_index].count = 0;
    else
        s.replay_step = 0;
    read_node_answers(0);
    // A part of -1 means that the node has no text of its own: its next node is taken at once and
    // nothing is recorded.
    if (answer_count > 0 && message_answers[0].answer_part == -1) {
        go_to_node(message_answers[0].next_node);
    } else if (answer_count > 0) {
        // Copied, because reading the next node fills the answer list anew.
        MessageAnswer first = message_answers[0];
        if (!r->read) record_answer(first.answer_part);
        layout_whole_message_part(first.answer_part);
        go_to_node(first.next_node);
    }
    if ((r = selected_message())) report_viewed(*r);
}

void choose_message_answer(int k)
{
    if (k < 0 || k >= answer_count) return;
    message_session.chosen_answer = k;
    answer_pending = 1;
}

void carry_out_answer()
{
    MessageSession& s = message_session;
    if (answer_pending != 1 || s.chosen_answer < 0 || s.chosen_answer >= answer_count) return;
    const MessageAnswer answer = message_answers[s.chosen_answer];
    // answer_pending stays 1 here, so a blocked choice is tried again on the next call.
    if (answer.blocked) return;
    answer_pending = 0;
    MessageRecord* r = selected_message();
    // Only a first reading tells the story code and extends the path; a replay does neither.
    if (r && !r->read) {
        message_story_calls.selected(loaded_message_id, answer.answer_part);
        record_answer(answer.answer_part);
    }
    layout_whole_message_part(answer.answer_part);
    go_to_node(answer.next_node);
    s.may_leave = 0;
}

void message_page_revealed()
{
    MessageSession& s = message_session;
    s.may_leave = 1;
    replay_started = 1;
    MessageRecord* r = selected_message();
    bool interactive = r && find_message_descriptor(r->id).interactive;
    // The id test lets this run once per message, since clear_shown_message sets it to -1.
    if (!interactive && shown_message_id != -1) {
        s.closing_video_due = 1;
        clear_shown_message();
    }
    // An interactive message becomes read only here, once its last text is fully revealed, not
    // when its last answer is chosen.
    if (s.conversation_ended) {
        s.conversation_ended = 0;
        s.closing_video_due = 1;
        s.message_finished = 1;
        clear_shown_message();
        current_node = -1;
        list_choice = -1;
        if (r) r->read = 1;
    }
    reveal_delay = 0.4f;
    auto_select_unread = s.message_finished;
}

bool reveal_message_page(float seconds)
{
    MessageSession& s = message_session;
    int size = static_cast<int>(message_page.size());
    if (s.revealed_chars >= size) {
        // Text that is fully shown is reported once: message_page_revealed sets may_leave, and
        // later calls return false until something clears it.
        if (s.may_leave) return false;
        message_page_revealed();
        return true;
    }
    s.reveal_time += seconds;
    // Time left over carries to the next call: 1.0 second at a delay of 0.4 reveals 2 characters
    // and keeps 0.2.
    while (s.reveal_time > reveal_delay && s.revealed_chars < size) {
        ++s.revealed_chars;
        s.reveal_time -= reveal_delay;
        s.may_leave = 0;
    }
    if (s.revealed_chars < size) return false;
    message_page_revealed();
    return true;
}

void step_message_answers()
{
    MessageSession& s = message_session;
    MessageRecord* r = selected_message();
    if (!r || !s.may_leave || answer_count == 0) return;
    if (!r->read) {
        // A lone answer is taken without asking. With several, nothing is chosen here, and
        // carry_out_answer below acts only on a choice already pending.
        if (answer_count == 1) choose_message_answer(0);
    } else {
        const MessageAnswerPath& path = message_answer_paths[selected_index];
        // Raised before use: where the message opened with a part, entry 0 is that part and is
        // already on the page, so the replay goes on from entry 1.
        ++s.replay_step;
        if (s.replay_step < 0 || s.replay_step >= path.count || s.replay_step >= MESSAGE_PATH_SIZE) return;
        for (int k = 0; k < answer_count; ++k)
            if (message_answers[k].answer_part == path.answers[s.replay_step]) {
                choose_message_answer(k);
                break;
            }
    }
    carry_out_answer();
}

void rebuild_shown_message()
{
    MessageSession& s = message_session;
    MessageRecord* r = queued_message(shown_message_index);
    if (!r) {
        clear_shown_message();
        return;
    }
    if (!find_message_descriptor(r->id).interactive) {
        s.list_row = remembered_list_row;
        message_list_scroll = remembered_list_scroll >= 0 ? remembered_list_scroll : 0;
        show_selected_message();
        return;
    }
    selected_index = shown_message_index;
    load_message_texts();
    message_page.clear();
    const MessageAnswerPath& path = message_answer_paths[selected_index];
    // Puts the page together again from the recorded parts. With revealed_chars back at 0 below,
    // all of it is uncovered from the start.
    for (int i = 0; i < path.count && i < MESSAGE_PATH_SIZE; ++i) layout_whole_message_part(path.answers[i]);
    if (!r->read && current_node >= 0) parse_message_answers(find_message_node(current_node));
    s.revealed_chars = 0;
    s.may_leave = 0;
}

int first_unread_important_message()
{
    for (int k = 0; k < message_count; ++k)
        if (!message_queue_records[k].read && find_message_descriptor(message_queue_records[k].id).important) return k;
    return -1;
}

void open_important_message()
{
    MessageSession& s = message_session;
    // Does not break into a conversation: either no list choice is set, or the open message is
    // finished and its text revealed.
    if (!(list_choice == -1 || (replay_started == 1 && s.message_finished))) return;
    int slot = first_unread_important_message();
    important_message_index = slot;
    // Left at -1 when there is none, which lets prepare_message_list select an ordinary unread
    // message.
    important_message_id = slot >= 0 ? message_queue_records[slot].id : -1;
    if (slot < 0) return;
    list_choice = 1;
    s.list_row = scroll_to(slot);
    show_selected_message();
}

void prepare_message_list()
{
    MessageSession& s = message_session;
    if (shown_message_id != -1) return;
    // Only moves the selection to the first unread message; it does not open it.
    if (auto_select_unread && important_message_id == -1)
        for (int k = 0; k < message_count; ++k)
            if (!message_queue_records[k].read) {
                s.list_row = scroll_to(k);
                break;
            }
    // The list cannot be left while an important message is unread.
    s.may_leave = first_unread_important_message() < 0;
}
