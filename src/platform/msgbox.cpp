/*
 * Asks the user a question, or answers it without one. message_box first looks for a scripted
 * answer that fits the box's buttons, then shows an SDL box if a real display is up, and otherwise
 * prints the text to stderr and returns the default button. The scripted answers are one
 * process-wide list, read from the environment at first use and used up from front to back.
 */
#include "platform/msgbox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

// next counts the items used up, fitting or not; loaded keeps the environment from being read
// again, even when it gave no items.
struct Answers {
    bool loaded = false;
    std::vector<std::string> items;
    size_t next = 0;
};

Answers& answers()
{
    static Answers a;
    if (!a.loaded) {
        a.loaded = true;
        if (const char* env = std::getenv("OT2_BOX_ANSWERS")) {
            std::stringstream ss(env);
            std::string item;
            while (std::getline(ss, item, ','))
                if (!item.empty()) a.items.push_back(item);
        }
    }
    return a;
}

// The same button that sdl_box marks for the Return key, so a change here needs one there to keep
// headless and shown boxes alike.
BoxResult default_button(BoxButtons b)
{
    switch (b) {
    case BoxButtons::Ok: return BoxResult::Ok;
    case BoxButtons::OkCancel: return BoxResult::Ok;
    case BoxButtons::YesNo: return BoxResult::Yes;
    case BoxButtons::RetryCancel: return BoxResult::Retry;
    }
    return BoxResult::Ok;
}

bool allowed(BoxButtons b, BoxResult r)
{
    switch (b) {
    case BoxButtons::Ok: return r == BoxResult::Ok;
    case BoxButtons::OkCancel: return r == BoxResult::Ok || r == BoxResult::Cancel;
    case BoxButtons::YesNo: return r == BoxResult::Yes || r == BoxResult::No;
    case BoxButtons::RetryCancel: return r == BoxResult::Retry || r == BoxResult::Cancel;
    }
    return false;
}

bool parse_answer(const std::string& s, BoxResult& out)
{
    static const struct {
        const char* name;
        BoxResult r;
    } table[] = {{"ok", BoxResult::Ok},
                 {"cancel", BoxResult::Cancel},
                 {"yes", BoxResult::Yes},
                 {"no", BoxResult::No},
                 {"retry", BoxResult::Retry}};
    for (const auto& e : table)
        if (::strcasecmp(s.c_str(), e.name) == 0) {
            out = e.r;
            return true;
        }
    return false;
}

bool interactive_display()
{
    // A video subsystem that is not initialised counts as no display, as do SDL's dummy and
    // offscreen drivers, where nobody could see or click a box.
    if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) return false;
    const char* drv = SDL_GetCurrentVideoDriver();
    return drv && ::strcasecmp(drv, "dummy") != 0 && ::strcasecmp(drv, "offscreen") != 0;
}

BoxResult sdl_box(const std::string& caption, const std::string& text, BoxButtons buttons, BoxIcon icon)
{
    std::vector<SDL_MessageBoxButtonData> bs;
    auto add = [&](BoxResult r, const char* label, bool def) {
        SDL_MessageBoxButtonData d{};
        d.flags = def ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        // The result doubles as the button id, so the id SDL hands back casts straight to a
        // BoxResult. The ids are 0 or more, which leaves -1 free to mean no choice.
        d.buttonid = static_cast<int>(r);
        d.text = label;
        bs.push_back(d);
    };
    switch (buttons) {
    case BoxButtons::Ok: add(BoxResult::Ok, "OK", true); break;
    case BoxButtons::OkCancel:
        add(BoxResult::Ok, "OK", true);
        add(BoxResult::Cancel, "Cancel", false);
        break;
    case BoxButtons::YesNo:
        add(BoxResult::Yes, "Yes", true);
        add(BoxResult::No, "No", false);
        break;
    case BoxButtons::RetryCancel:
        add(BoxResult::Retry, "Retry", true);
        add(BoxResult::Cancel, "Cancel", false);
        break;
    }
    Uint32 flags = icon == BoxIcon::Error         ? SDL_MESSAGEBOX_ERROR
                   : icon == BoxIcon::Exclamation ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(bs.size());
    data.buttons = bs.data();
    int hit = -1;
    // A box that cannot be shown, or is closed without a button, counts as its default answer.
    if (SDL_ShowMessageBox(&data, &hit) != 0 || hit < 0) return default_button(buttons);
    return static_cast<BoxResult>(hit);
}

} // namespace

BoxResult message_box(const std::string& caption, const std::string& text, BoxButtons buttons, BoxIcon icon)
{
    Answers& a = answers();
    BoxResult r = default_button(buttons);
    bool scripted = false;
    while (a.next < a.items.size()) {
        BoxResult candidate;
        // Taken items do not come back: with "no,ok" and an OkCancel box, "no" is skipped with a
        // note, "ok" is returned and the next box starts after it.
        const std::string& item = a.items[a.next++];
        if (parse_answer(item, candidate) && allowed(buttons, candidate)) {
            r = candidate;
            scripted = true;
            break;
        }
        std::fprintf(stderr, "[box] answer '%s' does not fit this box; skipped\n", item.c_str());
    }
    if (!scripted && interactive_display()) return sdl_box(caption, text, buttons, icon);
    std::fprintf(stderr, "[box] %s: %s\n", caption.c_str(), text.c_str());
    return r;
}

// The fresh Answers has loaded false, so the next box reads the variable anew.
void reset_box_answers_for_tests() { answers() = Answers{}; }

} // namespace platform
