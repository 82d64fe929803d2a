// The information screen's 3D scene built from the sample folder on a software display: the
// frame's buttons under their zones, the row models, the press animation, the chart marker,
// the shutters and the alarm light.
#include "scene_display.h"
#include "test_support.h"

#include "infoscreen/info_scene.h"
#include "infoscreen/info_screen.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "empire/diplomac.h"
#include "engine3d/models.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "info/info.h"
#include "shell/main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Fixture that opens a software display in a temporary folder and sets the global planet, fleet
// and screen state to an open information panel of empire 1. A test calls build to make the rows
// and draw the scene once, then changes a global or calls one function, draws again and reads the
// boxes' positions and flags.
class InfoScene : public ::testing::Test {
protected:
    // Being a member, the folder outlives TearDown and is removed with the fixture object.
    ot2test::TempDir dir;
    void SetUp() override
    {
        std::filesystem::current_path(dir.path());
        ASSERT_TRUE(open_scene_display({"vector", "textures", "screen"}));
        std::memset(Bolygok, 0, sizeof Bolygok);
        std::memset(BirodalomIsmeri, 0, sizeof BirodalomIsmeri);
        reset_fleet_tables();
        EN = 1;
        HanyBolygo = 8;
        info_list_offset = 0;
        info_details_open = 0;
        info_viewed_empire = 1;
        info_statistics_page = 1;
        info_star_log_page = 0;
        chart_kind = 0;
        info_screen = InfoScreenState{};
        // These two belong together: the panels count as open and the slide stands at 45, its open
        // position. They follow the line above, which resets the whole structure.
        info_screen.panels_open = 1;
        info_screen.slide = 45;
    }
    void TearDown() override
    {
        // The scene goes first, then the cached models and last the display objects, so that each
        // is let go before what it was built on.
        end_scene();
        free_model_cache();
        release_display_objects(1);
        // Leaves the temporary folder before it is removed.
        std::filesystem::current_path(OT2_SAMPLE_DIR);
    }
    // Planets 1..planets and fleets of empire 1, listed and the scene built and drawn once.
    void build(int planets, int fleets)
    {
        // Planets are numbered from 1. A morale of 500 keeps the alarm light off, so a test that
        // wants an alarm has to ask for one.
        for (int p = 1; p <= planets; ++p) {
            Bolygok[p].pTulaj = 1;
            Bolygok[p].pHangulat = 500;
        }
        for (int f = 0; f < fleets; ++f) create_fleet("F", 1, 0, 10, 10, 1);
        // The list has to exist before the scene is set up, because the row models are made from
        // it. The drawing then gives the boxes the screen positions that info_box_on_screen
        // reports.
        list_empire_planets();
        setup_info_scene();
        draw_info_scene();
    }
    static float z_of(const BoxHandle& b)
    {
        // get_box_position gives z divided by 1024; multiplying brings it back to the scale of
        // info_button_rest_z and of the numbers in the press table.
        Vector3 p;
        get_box_position(b, p);
        return p.z * 1024; // kept in stored units
    }
};

} // namespace

TEST_F(InfoScene, FrameButtonsShowUnderTheirZones)
{
    build(1, 0);
    struct Case {
        int button;
        float x, y; // the zone's centre
    };
    // Buttons 0 to 4 and 6 to 10 form two columns with the same five heights, 27 pixels apart.
    // Button 5 stands lower by itself, and 11 is left out because it is hidden.
    const Case cases[] = {{0, 372.5f, 293}, {1, 372.5f, 320}, {2, 372.5f, 347}, {3, 372.5f, 374}, {4, 372.5f, 401},
                          {5, 372.5f, 440}, {6, 610.5f, 293}, {7, 610.5f, 320}, {8, 610.5f, 347}, {9, 610.5f, 374},
                          {10, 610.5f, 401}, {12, 299, 256.5f}, {13, 299, 459.5f}, {17, 630, 283.5f},
                          {18, 630, 440.5f}};
    for (const Case& c : cases) {
        float x = 0, y = 0;
        ASSERT_TRUE(info_box_on_screen(info_scene.buttons[c.button], x, y)) << "button " << c.button;
        EXPECT_NEAR(x, c.x, 4) << "button " << c.button;
        EXPECT_NEAR(y, c.y, 4) << "button " << c.button;
    }
}

TEST_F(InfoScene, FewerThanFourRowsKeepTheEmptySlotsHidden)
{
    build(1, 1); // a planet row, then a fleet row
    // A slot without a model counts as hidden, the same as one whose model is there but not shown.
    // The null test must come first, as box_of can return nullptr.
    auto hidden = [](const BoxHandle& b) { return box_of(b) == nullptr || box_of(b)->hidden; };
    EXPECT_FALSE(hidden(info_scene.rows[0].planet)) << "slot 0 shows its planet";
    EXPECT_TRUE(hidden(info_scene.rows[0].flag));
    EXPECT_FALSE(hidden(info_scene.rows[1].flag)) << "slot 1 shows the empire's flag";
    EXPECT_TRUE(hidden(info_scene.rows[1].planet));
    // Two rows fill slots 0 and 1, so these are the empty ones.
    for (int k : {2, 3}) {
        EXPECT_TRUE(hidden(info_scene.rows[k].planet)) << "slot " << k;
        EXPECT_TRUE(hidden(info_scene.rows[k].flag)) << "slot " << k;
    }
}

// A tab press during a flight has to cancel it: no row may stay between its home and the details
// place, or keep a speed that would carry it on.
TEST_F(InfoScene, SwitchingTabsWhileARowFliesPutsAllFourHome)
{
    build(4, 0);
    open_info_details(2);
    fly_info_row(2, true);
    for (int i = 0; i < 10; ++i) step_info_row_flights();
    // Makes sure that the row has really left. Were it still at home, the checks after the tab
    // press would pass without proving anything.
    ASSERT_GT(info_scene.rows[2].position[0], INFO_ROW_HOME_X) << "the model is on its way out";
    load_info_models(3); // what a tab press does for empire 3
    EXPECT_FALSE(info_scene.flight);
    for (int k = 0; k < 4; ++k) {
        const InfoRowObject& r = info_scene.rows[k];
        EXPECT_FLOAT_EQ(r.position[0], INFO_ROW_HOME_X) << "slot " << k;
        // Homes lie in a column, INFO_ROW_HOME_STEP apart, so slot 2 belongs two steps from slot
        // 0.
        EXPECT_FLOAT_EQ(r.position[1], INFO_ROW_HOME_Y + INFO_ROW_HOME_STEP * float(k)) << "slot " << k;
        EXPECT_FLOAT_EQ(r.position[2], INFO_ROW_Z) << "slot " << k;
        for (float v : r.velocity) EXPECT_EQ(v, 0) << "slot " << k;
    }
}

// Only an arrival at home is reported. On the way out each step returns false, the one that
// reaches the target included.
TEST_F(InfoScene, FlightOutAndBackEndsHomeAndReportsTheArrival)
{
    build(2, 0);
    fly_info_row(1, true);
    // Two steps more than the flight takes, to show that the row then rests at the target instead
    // of overshooting it.
    for (int i = 0; i < INFO_FLIGHT_STEPS + 2; ++i) EXPECT_FALSE(step_info_row_flights());
    EXPECT_FLOAT_EQ(info_scene.rows[1].position[2], INFO_FLIGHT_TARGET[2]) << "at the target";
    EXPECT_FLOAT_EQ(info_flight_progress(info_scene.rows[1]), 1);
    fly_info_row(1, false);
    int steps = 0;
    while (!step_info_row_flights() && steps < 100) ++steps;
    // The loop counts the steps that returned false; the arriving one ends it uncounted, hence the
    // 1. That makes 39 + 1 = 40. The bound of 100 keeps a flight that does not arrive from hanging
    // the test.
    EXPECT_EQ(steps + 1, INFO_FLIGHT_STEPS) << "home in 40 steps";
    EXPECT_FLOAT_EQ(info_scene.rows[1].position[1], INFO_ROW_HOME_Y + INFO_ROW_HOME_STEP);
}

TEST_F(InfoScene, ChartKindsAboveFourMarkTheSecondRowSkippingButtonFive)
{
    // Kinds 0 to 4 are the buttons of the same number. From 5 on the button is one higher, since
    // button 5 is not a chart button: kind 5 is button 6 and kind 9 is button 10.
    const int expected[10] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10};
    for (int kind = 0; kind < 10; ++kind) EXPECT_EQ(info_chart_button(kind), expected[kind]) << "kind " << kind;
    build(1, 0);
    chart_kind = 5;
    draw_info_scene();
    draw_info_scene(); // the marker follows the button where the last frame put it
    float bx = 0, by = 0, mx = 0, my = 0;
    ASSERT_TRUE(info_box_on_screen(info_scene.buttons[6], bx, by));
    ASSERT_TRUE(info_box_on_screen(info_scene.chart_marker, mx, my));
    EXPECT_FALSE(box_of(info_scene.chart_marker)->hidden);
    EXPECT_NEAR(mx, bx, 3) << "kind 5 marks button 6, the first of the second row";
    EXPECT_NEAR(my, by, 4);
    EXPECT_TRUE(box_of(info_scene.buttons[11])->hidden) << "the statistics page button stays hidden";
    info_statistics_page = 0;
    info_star_log_page = 1;
    draw_info_scene();
    EXPECT_TRUE(box_of(info_scene.chart_marker)->hidden) << "no marker on the star log page";
}

TEST_F(InfoScene, PressedButtonsSinkByThreeAStepAndButtonThirteenTheOtherWay)
{
    build(1, 0);
    struct Case {
        int button;
        float progress, z;
    };
    const Case cases[] = {{0, 0, 594.882f},    {0, 10, 624.882f},  {4, 7, -300.221f},  {5, 10, -608.109f},
                          {6, 3, 677.1f},      {11, 10, -690.005f}, {12, 10, 937.497f}, {13, 0, -817.299f},
                          {13, 10, -847.299f}, {17, 7, 741.23f},    {18, 10, -673.135f}};
    for (const Case& c : cases) {
        Vector3 before, after;
        get_box_position(info_scene.buttons[c.button], before);
        press_info_button(c.button, c.progress);
        get_box_position(info_scene.buttons[c.button], after);
        EXPECT_FLOAT_EQ(after.x, before.x) << "button " << c.button << " keeps its place across the frame";
        EXPECT_FLOAT_EQ(after.y, before.y) << "button " << c.button;
        EXPECT_NEAR(z_of(info_scene.buttons[c.button]), c.z, 0.01f) << "button " << c.button << " at " << c.progress;
    }
    // The animation: 7, 10, then back 3, 0, and the press ends.
    info_screen.button_highlight = 2;
    const float rest = info_button_rest_z(2);
    // The offsets are three times the progress values 7, 10, 3 and 0. Each drawing advances the
    // press by one of them, so four drawings play it to its end.
    const float seen[4] = {rest + 21, rest + 30, rest + 9, rest};
    for (float z : seen) {
        draw_info_scene();
        EXPECT_NEAR(z_of(info_scene.buttons[2]), z, 0.01f);
    }
    // -1 means that no button is being pressed. It is reached in the same drawing that puts the
    // button back at rest.
    EXPECT_EQ(info_scene.pressed_button, -1);
}

// The value is 0.7 up to slide 30 and then rises evenly to 1 at 45. Halfway, at 37.5, it is 0.7 +
// 0.3 * 7.5 / 15 = 0.85. The knob runs the other way, from 1 at slide 0 down to 0 at 45.
TEST_F(InfoScene, ShuttersFadeBetweenSlideThirtyAndFortyFive)
{
    EXPECT_FLOAT_EQ(info_shutter_transparency(0), 0.7f);
    EXPECT_FLOAT_EQ(info_shutter_transparency(29.9f), 0.7f);
    EXPECT_FLOAT_EQ(info_shutter_transparency(30), 0.7f);
    EXPECT_NEAR(info_shutter_transparency(37.5f), 0.85f, 1e-4);
    EXPECT_NEAR(info_shutter_transparency(45), 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(info_knob_transparency(0), 1);
    EXPECT_FLOAT_EQ(info_knob_transparency(45), 0);
    build(1, 0);
    for (float slide : {30.0f, 45.0f}) {
        info_screen.slide = slide;
        draw_info_scene();
        // The shutters are children 10 to 13 of the frame's child 1, and the part that fades is
        // each one's child 0. A frame model with another order of parts breaks these numbers.
        for (int i = 10; i <= 13; ++i) {
            BoxHandle group, plate;
            ASSERT_TRUE(get_sub_handle(info_scene.frame, group, 1));
            BoxHandle shutter;
            ASSERT_TRUE(get_sub_handle(group, shutter, i));
            ASSERT_TRUE(get_sub_handle(shutter, plate, 0));
            const BoxType* b = box_of(plate);
            // An exact comparison works, as slide is one of the two literals in the loop above. At
            // 45 the plate would be fully transparent, and it is hidden instead of drawn.
            if (slide == 30) {
                EXPECT_FALSE(b->hidden) << "shutter " << i;
                EXPECT_FLOAT_EQ(b->transparency, 0.7f) << "shutter " << i;
            } else {
                EXPECT_TRUE(b->hidden) << "shutter " << i << " is gone once the panels are open";
            }
        }
    }
}

TEST_F(InfoScene, AlarmLightPulsesOnATroubledPlanetOnly)
{
    build(2, 0);
    struct Case {
        const char* why;
        int morale, problem;
        bool alarm;
    };
    // Problems are stored with 10,000 to the percent. Exactly 50% does not raise the alarm, so the
    // limit itself is excluded. The calm last case follows one with an alarm, which shows that a
    // light already lit is given back.
    const Case cases[] = {{"calm", 500, 0, false},
                          {"morale 1", 199, 0, true},
                          {"a problem of 51%", 500, 510000, true},
                          {"a problem of 50%", 500, 500000, false}};
    for (const Case& c : cases) {
        Bolygok[2].pHangulat = c.morale;
        Bolygok[2].pProblemak[3] = c.problem;
        // The row data is fetched again after the planet changes, so that the light is judged by
        // the new values. The arguments below are slot 1 and planet 2.
        fetch_info_row_data(2);
        update_info_alarm_light(1, 2);
        EXPECT_EQ(info_scene.rows[1].light_used, c.alarm) << c.why;
        if (c.alarm) {
            const BoxType* b = box_of(info_scene.rows[1].planet);
            ASSERT_NE(b, nullptr);
            const uint32_t colour = b->lights[size_t(info_scene.rows[1].light.light)].colour;
            // Green and blue stay at 0x0E, which is 14, while red pulses from 14 upwards. The
            // exact red depends on the moment, so only its lower bound is checked.
            EXPECT_EQ(colour & 0xFFFF, 0x0E0E) << c.why << ": red only";
            EXPECT_GE(colour >> 16, 14u) << c.why;
        }
    }
    EXPECT_FALSE(info_scene.rows[0].light_used) << "the calm planet of slot 0";
}

// Scrolling by one hands the existing models on to their new slots, which is why the same handle
// must turn up in slot 0. The home positions belong to the slots and do not travel with the
// models.
TEST_F(InfoScene, ScrollingShiftsTheRowModelsWithTheRows)
{
    build(6, 0);
    // A copy of the handle, taken before the scroll changes what slot 1 holds.
    const BoxHandle second = info_scene.rows[1].planet;
    info_list_offset = 1;
    draw_info_scene();
    EXPECT_EQ(info_scene.rows[0].planet.mb, second.mb) << "slot 1's model moved up to slot 0";
    EXPECT_FLOAT_EQ(info_scene.rows[0].home[1], INFO_ROW_HOME_Y);
    EXPECT_FLOAT_EQ(info_scene.rows[3].home[1], INFO_ROW_HOME_Y + 3 * INFO_ROW_HOME_STEP);
    info_list_offset = 0;
    draw_info_scene();
    EXPECT_EQ(info_scene.rows[1].planet.mb, second.mb) << "and back";
}

TEST_F(InfoScene, TheFrameOpensWithThePanelSlide)
{
    build(1, 0);
    // Draws twice because a screen position is the one from the last frame drawn, and the first
    // drawing is what applies the new slide. A failed ASSERT_TRUE leaves only this lambda, and the
    // coordinates then keep their zeros.
    auto at = [](float slide, float& x, float& y) {
        info_screen.slide = slide;
        draw_info_scene();
        draw_info_scene();
        ASSERT_TRUE(info_box_on_screen(info_scene.buttons[0], x, y));
    };
    float x0 = 0, y0 = 0, x45 = 0, y45 = 0, tx0 = 0, ty0 = 0, tx45 = 0, ty45 = 0;
    BirodalomIsmeri[1][1] = 1;
    at(0, x0, y0);
    // Read straight after the drawing for slide 0, since the next call of at moves the tabs.
    info_box_on_screen(info_scene.tabs[0].picture, tx0, ty0);
    at(45, x45, y45);
    info_box_on_screen(info_scene.tabs[0].picture, tx45, ty45);
    EXPECT_GT(x0, x45 + 200) << "closed, the buttons wait off to the right";
    EXPECT_NEAR(y0, y45, 2);
    EXPECT_NEAR(x45, 372.5f, 4) << "open, under their zones";
    EXPECT_LT(ty0, ty45 - 60) << "closed, the tabs wait above";
    // The slide goes past 45 here, but the buttons must stand where they stood at 45.
    info_screen.slide = 75; // the star log page out: the frame stays open
    draw_info_scene();
    draw_info_scene();
    float x75 = 0, y75 = 0;
    ASSERT_TRUE(info_box_on_screen(info_scene.buttons[0], x75, y75));
    EXPECT_NEAR(x75, x45, 0.5f);
}
