// What the message screen does with a message apart from drawing it: opening it, revealing its
// page, offering, carrying out and replaying answers, and telling the story.
#pragma once
#include <cstdint>

// The screen's state that is not saved (the saved part is in messages.h).
struct MessageSession {
    int list_row = -1;         // selected row from the bottom, -1 none
    int chosen_answer = 0;
    int hovered_answer = -1;
    int replay_step = 0;
    int revealed_chars = 0;
    int first_visible_line = 0;
    float reveal_time = 0;
    uint8_t message_finished = 1;
    uint8_t conversation_ended = 0;
    uint8_t may_leave = 1;
    uint8_t message_opened = 0;
    uint8_t fast_reveal_kept = 0;
    uint8_t closing_video_due = 0; // the page ended a message: the player's race's closing video
};
extern MessageSession message_session;

// Opens the message at message_list_scroll + message_session.list_row.
void show_selected_message();
// Answer k of those on offer becomes the pending choice (a click or key "a".."d").
void choose_message_answer(int k);
// Carries out the pending answer unless it is blocked.
void carry_out_answer();
// The whole page has been revealed: ends a plain message or a finished conversation.
void message_page_revealed();
// Per frame once revealed: a single answer of an unread conversation is taken at once, and a
// read conversation replays its recorded path.
void step_message_answers();
// Reveals characters for `seconds` of play; true when the whole page has become revealed.
bool reveal_message_page(float seconds);
// Coming back to the screen with a message shown: rebuilds its page without new story events.
void rebuild_shown_message();
// The first unread important message's slot, -1 none.
int first_unread_important_message();
// Opens the first unread important message when the last one is done.
void open_important_message();
// At entering: scrolls to the first unread message and decides whether the player may leave.
void prepare_message_list();
