// Message boxes. Headless (no window, or the dummy video driver) the caption and text go to
// stderr and the box is answered from OT2_BOX_ANSWERS in order, else by its default button.
#pragma once
#include <string>

namespace platform {

enum class BoxButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class BoxIcon { None, Information, Exclamation, Error };
enum class BoxResult { Ok, Cancel, Yes, No, Retry };

BoxResult message_box(const std::string& caption, const std::string& text, BoxButtons buttons,
                      BoxIcon icon = BoxIcon::None);

// Test hook: forget the answers already taken so OT2_BOX_ANSWERS is read again.
void reset_box_answers_for_tests();

} // namespace platform
