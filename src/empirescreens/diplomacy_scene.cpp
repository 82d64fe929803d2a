// Screen 6's picture: the six negotiators flying in around the console as the door opens, the
// selected one's head in the middle, the panels behind the texts, and the panel routine that
// writes those texts and takes clicks on the heads.
#include "empirescreens/diplomacy_screen.h"

#include "empirescreens/offer_menus.h"
#include "empirescreens/screen_common.h"

#include "display/anim.h"
#include "display/grafika.h"
#include "empire/diplomac.h"
#include "engine3d/screen_layers.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "shell/file.h"
#include "shell/main.h"
#include "shell/screen_state.h"
#include "shell/switches.h"
#include "shell/topbar.h"
#include "shell/vocab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct SlotPosition {
    float x, y;
};
// Offsets from the screen point that head_centre adds; slots 0 to 2 stand on the left, 3 to 5 on
// the right.
constexpr SlotPosition SLOTS[DIPLOMACY_SLOTS] = {{-197.683f, -51.969f}, {-281.814f, 3.768f}, {-197.683f, 51.859f},
                                                 {199.709f, 51.836f},   {199.709f, -51.992f}, {283.840f, -3.901f}};
constexpr int NAME_X[DIPLOMACY_SLOTS] = {135, 60, 135, 505, 505, 582};
// Race colours of the negotiators' pictures; the second shade while the empire refuses our calls.
constexpr uint8_t RACE_COLOURS[9][3] = {{90, 90, 90},  {70, 120, 200}, {90, 200, 120}, {200, 170, 80}, {170, 220, 60},
                                        {200, 60, 60}, {120, 90, 60},  {190, 100, 200}, {100, 200, 200}};
constexpr int HEAD_X = 288, HEAD_Y = 180;

// The range test comes first so that the -1 of an empty slot never indexes BirodalomEl.
bool alive(int e) { return e >= 1 && e < 19 && BirodalomEl[e] != 0; }
bool blink() { return (pulse_300 & 1) != 0; }

// Holds the count within both the slots on screen and the contact table, so loops over it may
// index either one.
int shown_contacts() { return std::clamp<int>(screen_contact_count, 0, std::min(DIPLOMACY_SLOTS, MAX_CONTACTS)); }

// The virtual screen centre of slot k's head picture.
void head_centre(int k, float& x, float& y)
{
    // The last two slots are drawn 30 further left: slot 4 lands at x 199.709 + 340 - 30 =
    // 509.709.
    x = SLOTS[k].x + 340 - (k >= 4 ? 30 : 0);
    y = SLOTS[k].y + 240;
}

int fade_percent(int row) { return std::clamp(diplomacy_screen.row_fade[row], 0, 100); }

void text(const std::string& t, int x, int y, int length, int size, int flags, int colour)
{
    // Placeholders are resolved before measuring, so a length of 0 means the whole of the final
    // text, not of the raw one.
    const std::string shown = resolve_article_placeholders(t);
    KiirStr(shown.c_str(), x, y, length > 0 ? length : int(shown.size()), size, flags, colour);
}

void draw_panel_lines(const DiplomacyTextPanel& panel, int x, int y, float fade)
{
    const int saved = intensity_percent;
    // Turns a fade of 0 to 127 into a percentage: 127 gives about 100. The global intensity is
    // shared by all text drawing, so the saved value must be put back afterwards.
    intensity_percent = static_cast<int>(fade / 1.27f);
    for (int i = 0; i < std::min(panel.count, DIPLOMACY_PANEL_LINES); ++i) text(panel.lines[i], x, y + 14 * i, 80, 2, 4, 2);
    intensity_percent = saved;
    // Kept for queue_scene_boxes, which sizes the panel frames from it before the texts are drawn;
    // a new line count therefore reaches the frames one frame later.
    diplomacy_screen.panel_lines = panel.count;
}

void draw_developer_lines()
{
    const DiplomacyScreenState& s = diplomacy_screen;
    const bool high = s.show_composed;
    if (viszony_overrider_1 != -1) {
        const int x = high ? 10 : 180, y = high ? 40 : 410;
        text("Viszony Overrider 1 set to:", x, y, 50, 3, 4, 34);
        if (viszony_overrider_1 >= 0 && viszony_overrider_1 <= 5)
            text(diplomacy_text(5, viszony_overrider_1 + 1), x + 225, y, 40, 3, 4, 3);
        else if (viszony_overrider_1 > 5 && blink())
            text("TOO HIGH VALUE", x + 225, y, 40, 3, 4, 6);
    }
    if (s.viszony_overrider_2 != -1) {
        const int x = high ? 10 : 180, y = high ? 60 : 430;
        text("Viszony Overrider 2 set to:", x, y, 50, 3, 4, 34);
        draw_number(s.viszony_overrider_2, x + 225, y, 5, 3, 4, 3);
    }
}

void draw_information_panel()
{
    const int e = contact_empire(diplomacy_selected_contact);
    // Both numbers index the 19 by 19 relation matrix and the per-empire tables below, so anything
    // outside 0 to 18 draws no panel.
    if (e < 0 || e >= 19 || EN < 0 || EN >= 19) return;
    const int saved = intensity_percent;
    intensity_percent = fade_percent(0);
    text(e < 19 ? empire_names[e] : "", 465, 40, 20, 3, 4, 2);
    intensity_percent = fade_percent(1);
    text(get_text(6, 10, 9) + ":", 465, 60, 15, 2, 4, 1);
    // Counts the planets that the contact owns and on which our own exploration value is above
    // zero, not everything it owns.
    int explored = 0;
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (Bolygok[p].pTulaj == e && Bolygok[p].pFelderites[EN] > 0) ++explored;
    draw_number(explored, 559, 60, 5, 2, 4, 2);
    const RelationRecord& r = Viszony[EN][e];
    intensity_percent = fade_percent(3);
    text(get_text(6, 10, 10) + ":", 465, 80, 55, 2, 4, 1);
    text(get_text(6, 10, r.vTradeAgreement ? 11 : 12), 522, 80, 25, 2, 4, 2);
    intensity_percent = fade_percent(4);
    text(get_text(6, 10, 13) + ":", 465, 90, 15, 2, 4, 1);
    text(diplomacy_text(5, r.vSzovetsegiAllapot + 1), 522, 90, 25, 2, 4, 2);
    if (cheat_mode) {
        intensity_percent = fade_percent(5);
        text(get_text(6, 10, 14) + ":", 465, 110, 15, 2, 4, 1);
        const int power = r.vEroviszony;
        // Values 4201 to 5799, around the neutral 5000, use colour 1 and higher ones colour 6;
        // 4200 and below use colour 34 and blink.
        if (power >= 4201 || blink()) draw_number(power, 507, 110, 15, 2, 4, power > 5799 ? 6 : power < 4201 ? 34 : 1);
    }
    intensity_percent = saved;
}

// Where slot k's picture stands this frame: it flies in along its curve while the door opens.
void slot_position(int k, float& x, float& y)
{
    // Runs from 1 with the door at 0 down to 0 at 80. Both offsets below are multiplied by it, so
    // the picture comes to rest exactly on head_centre.
    const float t = 1 - diplomacy_screen.door / 80;
    // Integer division gives neighbouring slots the same curve: 0 and 1 share phase 0, 2 and 3
    // phase 1, 4 and 5 phase 2. For slot 0 at door 40, t is 0.5 and the picture is about 204 right
    // of its resting place and 52 above it.
    const int h = k / 2;
    head_centre(k, x, y);
    x += 820 * t * std::sin(3 * t + h) * 0.5f;
    y += 500 * t * std::cos(4 * t + h) * 0.5f;
}

// The negotiators, their lights and the head: queued as boxes before the scene is rendered.
void queue_scene_boxes()
{
    DiplomacyScreenState& s = diplomacy_screen;
    const float t = 1 - s.door / 80;
    // The panels unfold in the second half of the door's travel: 0 up to door 40, 0.5 at 60, 1 at
    // 80.
    const float open = std::clamp(2 * s.door / 80 - 1, 0.0f, 1.0f);
    // A box's alpha is its transparency: 0 opaque, 255 unseen.
    const int head_alpha = static_cast<int>(255 * std::clamp(s.head_transparency, 0.0f, 1.0f));
    // The console.
    draw_panel_box(150, 110 + 200 * t, 340, 190, 6, 18, 30, 255 - static_cast<int>(200 * (1 - t)), 0, 90, 130,
                   255 - static_cast<int>(160 * (1 - t)), 0, 0.005f, 0.005f, 0, 0);
    for (int k = 0; k < DIPLOMACY_SLOTS; ++k) {
        float x = 0, y = 0;
        slot_position(k, x, y);
        const bool present = k < shown_contacts();
        const int e = present ? diplomacy_contacts[k].empire : -1;
        // Keeps the row inside RACE_COLOURS: a contact whose race is outside 1 to 8 is drawn with
        // row 1.
        const int race = e >= 1 && e < 19 && PlayerFaj[e] >= 1 && PlayerFaj[e] <= 8 ? PlayerFaj[e] : present ? 1 : 0;
        const bool refused = present && diplomacy_contacts[k].calls_refused;
        const float shade = refused ? 0.5f : 1.0f;
        // The ball behind the picture.
        draw_panel_box(x - 34, y - 34, 68, 68, 20, 40, 60, 80, 40, 80, 110, 130, 0, 0.005f, 0.005f, 0, 0);
        // An empty slot keeps its ball but has no contact entry to read, so the picture and lights
        // are skipped.
        if (!present) continue;
        const uint8_t* c = RACE_COLOURS[race];
        // The lit glow swings between 128 and 255, which keeps it within a colour byte; the others
        // stay at a steady 100.
        const bool lit = s.lit_slot == k;
        // The glow of the selected negotiator breathes with the panel phase.
        const int glow = lit ? static_cast<int>(63.5f * std::sin(20 * s.panel_phase) + 192) : 100;
        draw_panel_box(x - 20, y - 30, 40, 60, int(c[0] * shade), int(c[1] * shade), int(c[2] * shade), head_alpha,
                       glow, glow, lit ? 255 : glow, head_alpha, 0, 0.005f, 0.005f, 0, 0);
        // The relation lights: red while calls are barred or our message waits, green while theirs does.
        const DiplomacyContact& ct = diplomacy_contacts[k];
        // Barred calls show a steady light, while a waiting message alone makes it blink.
        if (!ct.accepts_calls || (ct.message_outstanding && blink()))
            draw_panel_box(x + 22, y - 30, 8, 8, 230, 30, 30, 0, 255, 120, 120, 0, 0, 0.005f, 0.005f, 0, 0);
        if (ct.message_pending && blink() && alive(e))
            draw_panel_box(x + 22, y - 18, 8, 8, 30, 230, 30, 0, 120, 255, 120, 0, 0, 0.005f, 0.005f, 0, 0);
    }
    // The tube and the circle the head shows in.
    if (s.door >= 60 && !s.screen_closing) {
        // The lift follows the phase up to 16 and then falls as 29 - phase: phase 10 gives 10, 20
        // gives 9, 29 gives 0. Phase 30 is forced to 0 because the formula would go below zero
        // there.
        const float phase = s.tube_phase;
        const float d = phase < 16 ? phase : 29 - phase;
        const float lift = static_cast<int>(phase) == 30 ? 0 : d;
        draw_panel_box(HEAD_X - 12, HEAD_Y - 12 - lift, 88, 100, 10, 30, 50, 60, 60, 140, 190, 40, 0, 0.005f, 0.005f,
                       0, 0);
    }
    // The information, message and text panels.
    if (s.door > 40) {
        // Turns a fade into two transparencies, the second falling twice as fast: a fade of 127
        // gives 128 and 1. Both are held at 0 from below.
        auto box = [&](float x, float y, float w, float h, float fade) {
            const int f = static_cast<int>(fade);
            draw_panel_box(x, y, w, h, 0, 54, 90, std::max(255 - f, 0), 0, 90, 130, std::max(255 - 2 * f, 0), 0, 0.005f,
                           0.005f, 0, 0);
        };
        // The 14 per line matches the spacing in draw_panel_lines, plus a margin of 10: three
        // lines make a frame 52 high. Change both together.
        const int n = s.panel_lines;
        // The top rises by half of what the height gains, so this panel unfolds around y 80, from
        // nothing to 30 through 130.
        box(455, 80 - 50 * open, 172, 100 * open, s.selected_fade);
        box(160, 386, 465, float(14 * n + 10) * open, s.message_fade);
        box(2, 55 - 25 * open, 440, float(14 * n + 10) * open, s.text_fade);
    }
}

void draw_names()
{
    const DiplomacyScreenState& s = diplomacy_screen;
    if (!s.screen_opened || s.screen_closing) return;
    const int saved = intensity_percent;
    for (int k = 0; k < shown_contacts(); ++k) {
        const int e = diplomacy_contacts[k].empire;
        intensity_percent = fade_percent(k);
        const int y = static_cast<int>(SLOTS[k].y + 240);
        text(e >= 0 && e < 19 ? empire_names[e] : "", NAME_X[k], y + 35, 20, 2, 7, 34);
        if (!alive(e)) text(diplomacy_text(4, 7), NAME_X[k], y + 51, 0, 2, 7, 6);
    }
    intensity_percent = saved;
}

// Handed to build_screen_layers as the text callback. The offer menus come last so that they lie
// over the names and panels.
void draw_scene_texts(int)
{
    diplomacy_screen_update();
    draw_names();
    draw_registered_offer_menus();
}

void follow_head()
{
    DiplomacyScreenState& s = diplomacy_screen;
    if (diplomacy_selected_contact < 0 || s.door < 60 || s.head_path.empty()) return;
    // A newly chosen head is opened only once the tube phase has passed 14. Until then the old
    // file stays open but is no longer updated, because its name differs from head_path.
    if (s.tube_phase > 14 && anim_file_name() != s.head_path) {
        close_anim();
        open_anim(s.head_path.c_str(), 1, 0, 25, 0);
    }
    if (anim_file_name() == s.head_path) update_anim(HEAD_X, HEAD_Y);
}

} // namespace

// More than a test: a hit also lights the slot and sets head_path, which follow_head later opens.
// The hit area is the resting place from head_centre, not the flying position.
bool diplomacy_head_clicked(int slot)
{
    if (slot < 0 || slot >= std::min(DIPLOMACY_SLOTS, std::min<int>(diplomacy_contact_count, MAX_CONTACTS))) return false;
    const int e = diplomacy_contacts[slot].empire;
    float x = 0, y = 0;
    head_centre(slot, x, y);
    const float dx = float(mouse_x) - x, dy = float(mouse_y) - y;
    // Compares squared distances, so no root is needed; the rim itself misses: dx 24 and dy 32
    // give 576 + 1024 = 1600, which is rejected.
    if (!alive(e) || dx * dx + dy * dy >= 40 * 40 || !mouse_left_down || !mouse_pressed) return false;
    diplomacy_screen.lit_slot = slot;
    diplomacy_screen.head_path = diplomacy_head_file(e);
    return true;
}

// Runs while the texts are drawn, so a click taken here changes the selection after this frame's
// boxes were queued. When several panels show, the last one drawn leaves its line count for the
// frames.
void diplomacy_screen_update()
{
    DiplomacyScreenState& s = diplomacy_screen;
    draw_developer_lines();
    if (s.screen_opened && !s.screen_closing) {
        if (s.show_composed) draw_panel_lines(s.composed, 172, 395, s.message_fade);
        if (s.show_incoming) draw_panel_lines(s.incoming, 10, 40, s.text_fade);
        if (s.show_reply) draw_panel_lines(s.reply, 10, 40, s.text_fade);
    }
    // The selected contact is left out before the click test, so clicking its head again neither
    // reselects it nor touches the lit slot.
    for (int k = 0; k < shown_contacts(); ++k)
        if (k != diplomacy_selected_contact && diplomacy_head_clicked(k)) select_diplomacy_contact(k);
    if (diplomacy_selected_contact >= 0) draw_information_panel();
}

void load_diplomacy_scene()
{
    DiplomacyScreenState& s = diplomacy_screen;
    start_screen_scene();
    build_screen_layers(s.boxes, draw_scene_texts, nullptr);
    s.opening_started = false;
}

// Also closes the head animation that follow_head may have left open.
void release_diplomacy_scene()
{
    close_anim();
    release_screen_layers();
    remove_top_bar();
}

// One frame of the screen: the state is advanced first, then boxes are queued, input is taken, the
// scene is rendered and the head follows. Boxes queued after the render call would miss this
// frame.
void refresh_diplomacy_screen()
{
    DiplomacyScreenState& s = diplomacy_screen;
    screen_contact_count = diplomacy_contact_count;
    // Happens once per opening, when the door first reaches 80; from then on the panels, the names
    // and the head's fade are active.
    if (!s.screen_opened && s.door >= 80) {
        s.screen_opened = true;
        screen_transition_active = 0;
    }
    // Steps by a quarter and wraps before reaching 10: after 9.75 comes 0, a cycle of 40 frames.
    if (s.door >= 80) s.wobble = s.wobble + 0.25f >= 10 ? 0 : s.wobble + 0.25f;
    s.opening_started = true;
    if (s.screen_opened) {
        // The heads fade in over about 34 frames and out over about 12; the clamps keep the value
        // within 0 to 1.
        s.head_transparency = s.screen_closing ? std::min(s.head_transparency + 0.09f, 1.0f)
                                               : std::max(s.head_transparency - 0.03f, 0.0f);
    }
    // Falls from 29 with the door at 0 to 0 at door 80, and is left alone while the screen stands
    // open.
    if ((s.play_opening && !s.screen_opened) || s.screen_closing) s.height_offset = 29 * (1 - s.door / 80);
    queue_scene_boxes();
    // The lists' frames are queued with the boxes; their texts follow the scene.
    diplomacy_screen_input();
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    follow_head();
}
