// The star map's help page promises only controls that the star map has: every sentence of
// its first paragraph is either the description or a control that, done through the star
// map's key, zone and edge handlers, moves the view.
#include "platform/events.h"
#include "base/screen_state.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A copy of the view's globals, taken before and after an input. The flight flag is part of it
// because a minimap press only starts a flight: the five numbers may still be unchanged right
// after the press.
struct View {
    float x, y, zoom, rotate, pitch;
    bool flight;
};

View view() { return {StarmapXStart, StarmapYStart, StarmapZoom, StarmapRotate, StarmapPitch, star_map_ui.view_flight_active}; }

// The starting values leave room both ways. Zoom 300 can rise or fall, and the tilt does not start
// at STARMAP_PITCH_DOWN; a control that began at its limit would seem to do nothing. The cursor
// sits in the middle so that edge scrolling adds no movement of its own.
void start_view()
{
    star_map_ui = StarMapUiState{};
    star_map_screen = StarMapScreenState{};
    StarmapXStart = StarmapYStart = 0;
    StarmapZoom = 300;
    StarmapRotate = 1;
    StarmapPitch = -0.95f;
    current_screen = SCREEN_STARMAP;
    screen_change_pending = screen_entering = 0;
    mouse_x = 320, mouse_y = 240;
    mouse_button_down = mouse_left_down = mouse_right_down = mouse_pressed = mouse_released = 0;
}

void steps(int n)
{
    for (int i = 0; i < n; ++i) step_star_map_camera_controls();
}

// A camera zone held for 50 input steps with one button, then released.
void hold_zone(int zone, bool left)
{
    mouse_button_down = 1;
    mouse_left_down = left;
    mouse_right_down = !left;
    mouse_pressed = 1;
    // The zone handler turns the mouse state into held flags, and the camera step then acts on
    // them, so both run in each round. Only the first round counts as a press; the later ones are
    // a plain hold.
    for (int i = 0; i < 50; ++i) {
        run_star_map_camera_zone(zone);
        mouse_pressed = 0;
        step_star_map_camera_controls();
    }
    mouse_button_down = mouse_left_down = mouse_right_down = 0;
    mouse_released = 1;
    // The handler needs to see the release as well, otherwise the held state could outlast the
    // call.
    run_star_map_camera_zone(zone);
    mouse_released = 0;
}

void key(int code, int character)
{
    // Arrow keys come by their key code with character 0, and "=" and "-" by their character with
    // code 0.
    handle_star_map_key(code, character, true);
    steps(30);
    handle_star_map_key(code, character, false);
}

// Values are compared exactly, since an input without effect leaves the same floats behind. A
// flight counts only when it starts between the two copies.
bool moved(const View& a, const View& b)
{
    return a.x != b.x || a.y != b.y || a.zoom != b.zoom || a.rotate != b.rotate || a.pitch != b.pitch ||
           (!a.flight && b.flight);
}

// One sentence of the page and the inputs it names, each of which must move the view; the
// description names none.
struct Promise {
    // Matched word for word against the page, so rewording the help text means changing this
    // string too.
    const char* sentence;
    std::vector<std::function<void()>> inputs;
};

const std::vector<Promise>& promises()
{
    // Built once and kept, so pointers to its entries stay valid while the test runs. Zones 5 and
    // 6 are tried with both buttons because each button drives them in its own direction.
    static const std::vector<Promise> table = {
        {"The star map shows every world and fleet your empire knows.", {}},
        {"Hold the buttons beside the minimap to zoom (left button in, right button out), turn and tilt the "
         "view, or use the arrow keys, the equals key and the minus key.",
         {[] { hold_zone(5, true); }, [] { hold_zone(5, false); }, [] { hold_zone(2, true); },
          [] { hold_zone(3, true); }, [] { hold_zone(6, true); }, [] { hold_zone(6, false); },
          [] { key(platform::VK_LEFT, 0); }, [] { key(platform::VK_RIGHT, 0); }, [] { key(platform::VK_UP, 0); },
          [] { key(platform::VK_DOWN, 0); }, [] { key(0, '='); }, [] { key(0, '-'); }}},
        {"Move the cursor to the edge of the screen to scroll, or click the minimap to jump there.",
         {[] {
              // The scroll speed builds up over several calls, so the cursor rests on the edge for
              // 20 of them.
              mouse_x = 639;
              for (int i = 0; i < 20; ++i) scroll_star_map_at_edges();
              mouse_x = 320;
          },
          [] {
              mouse_x = 290, mouse_y = 400;
              mouse_button_down = mouse_left_down = mouse_pressed = 1;
              // A single call is enough here: the press starts a flight, and moved() accepts that.
              run_star_map_camera_zone(7);
              mouse_button_down = mouse_left_down = mouse_pressed = 0;
          }}},
    };
    return table;
}

// The first paragraph of a help page: its first "+" line with text and the "-" lines that
// continue it, without the tags, cut into sentences.
std::vector<std::string> first_paragraph_sentences(const std::string& page)
{
    std::istringstream in(page);
    std::string text, line;
    bool started = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string plain;
        // Starts at 1 to leave out the line's "+" or "-" mark. A tag is jumped over up to its ">",
        // and a tag that never closes drops the rest of the line.
        for (size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '<') {
                i = line.find('>', i);
                if (i == std::string::npos) break;
                continue;
            }
            plain += line[i];
        }
        // Lines with only a mark or only tags do not open the paragraph, so blank lines and
        // pictures above the text are passed over.
        if (!started && line.rfind("+", 0) == 0 && !plain.empty()) {
            started = true;
            text = plain;
        } else if (started && line.rfind("-", 0) == 0) {
            text += " " + plain;
        } else if (started) {
            break;
        }
    }
    std::vector<std::string> out;
    size_t from = 0;
    // Cuts behind each full stop that a space follows: "One. Two." gives "One." and "Two.", the
    // last one through the remainder below.
    for (size_t at; (at = text.find(". ", from)) != std::string::npos; from = at + 2) out.push_back(text.substr(from, at + 1 - from));
    if (from < text.size()) out.push_back(text.substr(from));
    return out;
}

TEST(StarMapHelpPage, EveryControlItNamesMovesTheView)
{
    const std::string page = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/help/starmap.txt");
    const std::vector<std::string> sentences = first_paragraph_sentences(page);
    // Without this check a page that yields no sentences would pass, as the loop would have
    // nothing to test.
    ASSERT_GE(sentences.size(), 2u) << page;
    for (const std::string& sentence : sentences) {
        SCOPED_TRACE(sentence);
        const Promise* promise = nullptr;
        for (const Promise& p : promises())
            if (sentence == p.sentence) promise = &p;
        ASSERT_NE(promise, nullptr) << "the help names a control the star map does not have";
        for (size_t i = 0; i < promise->inputs.size(); ++i) {
            // Each input starts from the same view, so that one input cannot undo another or hide
            // that it did nothing.
            start_view();
            const View before = view();
            promise->inputs[i]();
            EXPECT_TRUE(moved(before, view())) << "input " << i << " of the sentence left the view as it was";
        }
    }
    start_view();
    current_screen = 0;
}

} // namespace
