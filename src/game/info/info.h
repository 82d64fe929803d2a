// Information screen: the statistics history, the money sliders and the screen's saved values.
#pragma once
#include "gamestate/save.h"

#include <cstdint>

// Lockstep handler of the money slider commands 91 to 99; seventh in the order.
void receive_money_slider_command();

// The screens the help and message screens go back to.
extern int help_return_screen;
extern int message_return_screen;

// ---- statistics.cpp: the monthly history ---------------------------------------------------

constexpr int STATISTIC_KINDS = 10;
constexpr int STATISTIC_SAMPLES = 55;
constexpr int STATISTIC_VALUES = STATISTIC_KINDS * 8 * STATISTIC_SAMPLES; // 4400

extern float statistics_raw[STATISTIC_VALUES];
extern float statistics_smoothed[STATISTIC_VALUES];
extern int32_t statistics_last_month;
inline int statistic_index(int kind, int empire_index, int sample)
{
    return (kind * 8 + empire_index) * STATISTIC_SAMPLES + sample;
}

void reset_info_statistics();
void update_info_per_tick();
void record_info_statistics(int offset);
void store_statistic_sample(int kind, int empire_index, int offset, float value);
int compute_fleet_strength(int fleet);
// The score of kinds 0..7 of one sample.
int statistics_score(const float kinds[8]);

// ---- statistics.cpp: the screen's saved values ----------------------------------------------

extern int32_t chart_kind;
extern int32_t chart_offset;
extern int32_t money_knob_x;
extern int32_t money_knob_y;
extern int32_t info_details_offset;
extern int32_t info_details_lines;
extern uint8_t info_statistics_page;
extern uint8_t info_star_log_page;
extern uint8_t info_details_open;
extern int32_t info_viewed_empire;
extern int32_t info_selected_row;
extern int32_t info_list_offset;
extern int32_t info_row_count;

// The screen's block: its view, the star log and the history. Present in streams up to 104
// and from 108 (105 to 107 of this project's own lacked it).
bool save_info_state(int mode);
constexpr bool stream_has_info_block(int version) { return version <= 104 || version >= SAVE_VERSION_INFO_BLOCK; }
// The battle counters, empires 1..18.
bool serialise_battles_won(int mode);
// The view values are this machine's own; the shared hash sets them aside.
void set_aside_local_info_view(bool aside);

// ---- money_sliders.cpp ------------------------------------------------------------------------

// Triangle geometry in virtual pixels: top edge on y 50, bottom vertex (319, A).
constexpr double MONEY_H = 51.96152422706632; // sqrt(2700)
constexpr double MONEY_A = 50 + MONEY_H;
constexpr double MONEY_RESERVE_LIMIT = 1e9;

struct MoneyTriangleStep {
    bool refused = false; // the press lay outside the triangle: nothing is sent
    int knob_x = 0, knob_y = 0;
    double weights[3] = {};
};
// One run of the triangle zone: the knob follows the mouse (clamped to the triangle while
// dragging; a press outside is refused); a right press puts it on the equal split.
MoneyTriangleStep money_triangle_step(int old_x, int old_y, int mouse_x, int mouse_y, bool press, bool right_press);
// The reserve the slider sends for the mouse x; the old page's slider sends p * 500.
double money_reserve_for_mouse(int mouse_x);
int money_reserve_percent(int mouse_x);
// Queues 91 or 92 for the local empire.
void send_money_weights(const double weights[3]);
void send_money_reserve(double amount);
