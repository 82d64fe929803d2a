// Screen 10, the message screen: the queued messages in a list, the opened one revealed
// character by character with the speaker's video, speech and sender voice, and the answers
// of a conversation. The message logic (opening, answers, replay) is in info/; this is the
// screen around it.
#pragma once
#include "audio/sound.h"
#include "engine3d/scene.h"

#include <cstdint>
#include <vector>

// Screen-local zones.
enum MessageZone {
    MESSAGE_ZONE_LIST_UP = 1,
    MESSAGE_ZONE_LIST_DOWN = 2,
    MESSAGE_ZONE_ROWS = 3,
    MESSAGE_ZONE_ANSWERS = 4,
    MESSAGE_ZONE_VIDEO = 5,
    MESSAGE_ZONE_PAGE = 6,
    MESSAGE_ZONE_LEAVE1 = 7,
    MESSAGE_ZONE_LEAVE2 = 8,
    MESSAGE_ZONE_LEAVE3 = 9,
    MESSAGE_ZONE_LEAVE_ALL = 10,
    MESSAGE_ZONE_COUNT = 10
};

constexpr int MESSAGE_LIST_ROWS = 4;
constexpr int MESSAGE_PAGE_LINES = 13;
constexpr int MESSAGE_SENDER_CUES = 16;

struct MessageScreenState {
    float frame_value = 0; // the opening animation: 15 ready, 30 the page shows
    uint8_t screen_ready = 0;
    uint8_t closing = 0;
    uint8_t animate = 0;
    uint8_t drawn = 0;           // a frame was drawn since entering
    uint8_t capture_pending = 0; // the next frame at 30 keeps the picture
    uint8_t saved_pause = 0;
    int list_repeat = 0; // steps since the last list scroll (at most 5)
    int step_counter = 0;
    int last_clock = 0;
    int scroll_box = 0; // the scroll box being pressed: 0 up, 3 down
    float scroll_box_value = 0;
    float scroll_box_target = 0;
    // Playback of the shown part.
    int playback_stage = 0; // 0 speaker, 1 waiting, 2 closing video
    uint8_t playback_started = 0;
    uint8_t speech_wait = 0;
    uint8_t sender_notice = 0;
    float overlay_u = -0.0049f, overlay_v = 1.465f;
    BoxHandle layer_boxes[3];
    uint8_t picture_captured = 0; // picture 54 holds the screen at frame value 30
    BoxHandle frame; // "messbck.xvb"
    struct TextureSet* overlay_texture = nullptr;
    LightHandle lights[4];
};
extern MessageScreenState message_screen;
extern SoundCue sender_cues[MESSAGE_SENDER_CUES];
// The screen's cue list: opening, closing, the closing video's sound.
enum { MESSAGE_CUE_OPEN, MESSAGE_CUE_CLOSE, MESSAGE_CUE_END, MESSAGE_CUE_COUNT };
extern SoundCue message_screen_cues[MESSAGE_CUE_COUNT];

void register_message_screen();

// ---- message_scene.cpp: the frame model, its lights and the video overlay ----
// Builds the scene (the shared 2D layers included) for the enter step.
void setup_message_scene();
// Per frame, before the render: the animation frame, the pressed scroll box, the glass parts;
// the frame is hidden while the captured picture stands in for it.
void place_message_scene(bool shown);
// The translucent overlay over the video area, between the two overlay floats.
void draw_message_video_overlay();
// Scroll box z at a press value: box 0 (up) or 3 (down).
float message_scroll_box_z(int box, float value);

// ---- message_screen.cpp: list, input and the 10 ms step --------------------------------------

// Zone 1: one newer message into view (the selected row follows its message).
void scroll_message_list_up();
// Zone 2: one older message into view.
void scroll_message_list_down();
// The list row (0 bottom .. 3 top) under a mouse y of the rows zone; -1 outside.
int message_list_row_at(int y);
// The answer row under a mouse y of the answers zone; -1 outside.
int message_answer_row_at(int y);
void handle_message_click();
void message_screen_key(int code, int character, bool down);

// ---- message_playback.cpp: videos, speech and the sender voice -------------------------------

void start_message_playback();
void play_next_message_part();
void play_message_end_loop();
// The sender cue (0..15) a key chooses; -1 for no key.
int sender_cue_for_key(int key);
// The sender key of the shown part: the race of the local empire, the speaker video's name,
// the message's type and the index's key.
int sender_key_for_part(int local_empire, const char* speaker_video, int message_type, int index_key);
void play_sender_sound();
void stop_sender_sounds();
// The video name of a stage (0 speaker, 1 waiting, 2 closing) for a message type and the
// local empire's race.
const char* message_stage_video(int stage, int message_type, int race);

// ---- message_map.cpp: the galaxy picture ----------------------------------------------------

constexpr int MESSAGE_MAP_W = 334;
constexpr int MESSAGE_MAP_H = 188;

// A radar around a fleet or a planet of the local empire, in galaxy coordinates (0..600).
struct MessageMapRadar {
    float x, y, range;
    bool fleet;
};
struct MessageMapPicture {
    int map_number = 0;
    bool ready = false;
    int pictures_built = 0;
    int planets[5] = {};
    int fleets[5] = {};
    std::vector<uint8_t> radar; // RGB, added onto the galaxy artwork
};
extern MessageMapPicture message_map;

// The radar picture: every covered pixel green 47; 12 ring points of a planet's ellipse red
// 120 and 8 of a fleet's blue 120 where fewer than two radars cover them.
std::vector<uint8_t> message_map_radar(const std::vector<MessageMapRadar>& radars);
// The radars the picture shows: the local empire's fleets and the story's radar fleet when not
// hidden, then the local empire's planets, each with a positive range.
std::vector<MessageMapRadar> message_map_radar_sources();
// Builds the picture of a map number (the artwork, the radars, the story's objects).
void draw_message_map(int map_number);
void release_message_map();
// The overlay layer: the picture while the shown part has a map number.
void draw_message_map_layer();

// ---- message_screen_draw.cpp --------------------------------------------------------------------

void draw_message_screen_2d();
