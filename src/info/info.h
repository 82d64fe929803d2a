// Information screen.
#pragma once

// Lockstep handler of the money slider commands 91 to 99; seventh in the order.
void receive_money_slider_command();

// The screens the help and message screens go back to.
extern int help_return_screen;
extern int message_return_screen;

// Message queue services of the stories (pending.cpp until the message screens are built).
void post_message(int id, int days);
void set_message_type(int type);
void set_message_alias_text(int alias, const char* text);
void set_message_alias_number(int alias, int number);
void push_message_parameter(int value);
// Takes the newest unread message with the id out of the queue; false when there was none.
bool take_message_with_id(int id, int option);
// Removes queued messages with the id; the number removed.
int remove_messages_with_id(int id);
