// The designer's run step driven with the latched mouse: which design commands a press and a
// release send, byte for byte, and which send nothing.
#include "designscreen/designer.h"

#include "colony/colony.h"
#include "colony/design.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "engine3d/scene.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "base/options.h"
#include "base/switches.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sent {
    int type = 0, empire = 0;
    std::vector<std::vector<uint8_t>> fields;
};

int16_t i16(const std::vector<uint8_t>& b, size_t at) { return int16_t(uint16_t(b[at] | b[at + 1] << 8)); }

// The commands this machine queued since the buffer was last emptied.
std::vector<Sent> sent_commands()
{
    std::vector<Sent> out;
    const std::vector<uint8_t>& b = new_data.data;
    size_t at = 0, end = size_t(new_data.osszhossz);
    while (at + 4 <= end) {
        Sent s;
        s.type = i16(b, at);
        s.empire = i16(b, at + 2);
        at += 4;
        for (;;) {
            const int len = i16(b, at);
            at += 2;
            if (len == 0) break;
            s.fields.emplace_back(b.begin() + long(at), b.begin() + long(at) + len);
            at += size_t(len);
        }
        out.push_back(s);
    }
    return out;
}

int32_t int_of(const std::vector<uint8_t>& f)
{
    int32_t v = 0;
    std::memcpy(&v, f.data(), sizeof v);
    return v;
}

class DesignerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_simulation({17, 4, 40});
        empire_money[EN].money_balance = 100000;
        reset_money_shares(true, EN);
        designer = DesignerState{};
        designer.ScreenReady = 1;
        designer_busy_hook = designer_busy;
        designer_preview = DesignerPreview{};
        current_screen = SCREEN_DESIGN;
        ListPos = 1;
        collect_local_designs();
        clear_sent();
    }
    void TearDown() override
    {
        designer = DesignerState{};
        text_input_active = 0;
        keep_zone = 0;
        current_screen = 0;
        tutorial_script_running = 0;
        clear_sent();
        leave_empty_game();
    }
    static void clear_sent()
    {
        new_data.osszhossz = 0;
        new_data.data.assign(new_data.data.size(), 0);
    }
    // One pass of the run step on a zone with the latched mouse.
    static void pass(int zone, int x, int y, bool down, bool changed)
    {
        clicked_local_zone = zone;
        mouse_x = x;
        mouse_y = y;
        mouse_button_down = mouse_left_down = down ? 1 : 0;
        mouse_buttons_changed = changed ? 1 : 0;
        run_designer_screen();
        keep_zone = 0;
    }
    static void click(int zone, int x = 30, int y = 320)
    {
        pass(zone, x, y, true, true);
        pass(zone, x, y, false, true);
    }
    // A ship design of EN with a fitted part, three units of it in a fleet.
    int fleet_design()
    {
        for (int i = 1; i <= ListCount; ++i) {
            const int d = ListDesigns[size_t(i)];
            bool fitted = false;
            for (int s = 1; s <= DESIGN_SLOTS; ++s) fitted = fitted || Tervek[EN][d].tPodTalalmany[s] != 0;
            if (Tervek[EN][d].tTipus == 1 && fitted && selected_design_changeable_for(i)) {
                const int fleet = create_fleet("Test", EN, 0, 10.0f, 10.0f, 1.0f);
                for (int k = 0; k < 3; ++k) add_ship_entry(fleet, d);
                recount_fleet_totals();
                ListPos = i;
                collect_local_designs();
                return d;
            }
        }
        return 0;
    }
    static bool selected_design_changeable_for(int pos)
    {
        ListPos = pos;
        collect_local_designs();
        return selected_design_changeable() && !Tervek[EN][SelectedDesign].tUrbazis;
    }
    InSampleFolder folder;
};

TEST_F(DesignerRun, NewDesignOnAHullIsSentWithItsName)
{
    int hulls[25];
    const int n = listed_hulls(hulls);
    ASSERT_GT(n, 0);
    const int selected = SelectedDesign;
    // Hold the first button, release on the last row of the hull list (just above y 366).
    pass(1, 30, 320, true, true);
    ASSERT_TRUE(designer.HullListOpen);
    pass(1, 100, 360, true, false);
    EXPECT_EQ(designer.HoverChoice, hulls[n - 1]);
    pass(1, 100, 360, false, true);
    ASSERT_EQ(designer.Mode, DESIGNER_NEW);
    EXPECT_EQ(ScratchDesign.tAlap, hulls[n - 1]);
    ASSERT_TRUE(text_input_active);
    EXPECT_EQ(text_input_purpose, DESIGNER_NAME_OWNER);
    std::snprintf(ScratchDesign.tNev, sizeof ScratchDesign.tNev, "Falcon");
    finish_design_name_entry();
    EXPECT_FALSE(text_input_active);
    EXPECT_TRUE(sent_commands().empty());
    click(5);
    const auto sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    const Sent& c = sent[0];
    EXPECT_EQ(c.type, CMD_DESIGN_FINISHED);
    EXPECT_EQ(c.empire, EN);
    ASSERT_EQ(c.fields.size(), 4u);
    EXPECT_EQ(int_of(c.fields[0]), 1);
    EXPECT_EQ(int_of(c.fields[1]), selected);
    ASSERT_EQ(c.fields[2].size(), sizeof(TervTipus));
    EXPECT_EQ(std::memcmp(c.fields[2].data(), &ScratchDesign, sizeof(TervTipus)), 0);
    TervTipus r;
    std::memcpy(&r, c.fields[2].data(), sizeof r);
    EXPECT_EQ(r.tAlap, hulls[n - 1]);
    EXPECT_STREQ(r.tNev, "Falcon");
    EXPECT_EQ(c.fields[3], std::vector<uint8_t>{0});
    EXPECT_EQ(designer.Mode, DESIGNER_BROWSING);
    // A name that fills its field to the last byte still ends within it when sent.
    clear_sent();
    pass(1, 30, 320, true, true);
    pass(1, 100, 360, false, true);
    std::memset(ScratchDesign.tNev, 'x', sizeof ScratchDesign.tNev);
    click(5);
    const auto full = sent_commands();
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].fields[2][sizeof ScratchDesign.tNev - 1], 0);
    EXPECT_EQ(full[0].fields[2][0], 'x');
    // A release away from the hull list creates nothing.
    clear_sent();
    pass(1, 30, 320, true, true);
    pass(1, 300, 100, false, true);
    EXPECT_EQ(designer.Mode, DESIGNER_BROWSING);
    EXPECT_TRUE(sent_commands().empty());
}

TEST_F(DesignerRun, CopiesAreSentOnlyWhenTheirPartsChanged)
{
    ASSERT_GT(fleet_design(), 0);
    click(2, 100, 320);
    ASSERT_EQ(designer.Mode, DESIGNER_COPY);
    std::snprintf(ScratchDesign.tNev, sizeof ScratchDesign.tNev, "Other name");
    click(5);
    EXPECT_TRUE(sent_commands().empty()) << "a renamed copy with the same parts sends nothing";
    EXPECT_EQ(designer.Mode, DESIGNER_BROWSING);
    click(2, 100, 320);
    click(8, 100, 370); // clear every part
    click(5);
    const auto sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_DESIGN_FINISHED);
    EXPECT_EQ(int_of(sent[0].fields[0]), 2);
}

TEST_F(DesignerRun, ModifyAsksThePriceOrKeepsTheOldVersion)
{
    const int d = fleet_design();
    ASSERT_GT(d, 0);
    struct Case {
        const char* why;
        int y;           // release row: 293 the later row, 308 the price row
        int64_t cost_up; // added to the new cost
        double money;
        int sent;
        uint8_t later;
    } cases[] = {
        {"unchanged cost, price 0", 308, 0, 100000, 1, 0},
        {"keep the old version for the units", 293, 0, 100000, 1, 1},
        {"price row affordable", 308, 10, 100000, 1, 0},
        {"price row unaffordable", 308, 100000, 10, 0, 0},
        {"released outside the question", 200, 0, 100000, 0, 0},
    };
    for (const Case& c : cases) {
        clear_sent();
        empire_money[EN].money_balance = c.money;
        reset_money_shares(true, EN);
        click(3, 30, 360);
        ASSERT_EQ(designer.Mode, DESIGNER_MODIFY) << c.why;
        ScratchDesign.tAr += int32_t(c.cost_up);
        pass(5, 30, 320, true, true);
        ASSERT_TRUE(designer.ModifyQuestionOpen) << c.why;
        pass(5, 60, c.y, true, false);
        // What the question shows is what the command handler charges.
        EXPECT_EQ(designer_modify_price(),
                  refit_price(count_design_units(EN, 0, d), ScratchDesign.tAr, total_design_unit_cost(EN, 0, d)));
        pass(5, 60, c.y, false, true);
        EXPECT_FALSE(designer.ModifyQuestionOpen);
        const auto sent = sent_commands();
        ASSERT_EQ(int(sent.size()), c.sent) << c.why;
        if (c.sent) {
            EXPECT_EQ(int_of(sent[0].fields[0]), 3) << c.why;
            EXPECT_EQ(int_of(sent[0].fields[1]), d) << c.why;
            EXPECT_EQ(sent[0].fields[3], std::vector<uint8_t>{c.later}) << c.why;
            EXPECT_EQ(designer.Mode, DESIGNER_BROWSING) << c.why;
        } else {
            // Nothing sent: still editing; cancel for the next case.
            click(6, 100, 320);
        }
    }
}

TEST_F(DesignerRun, SellingSendsTheDeleteUnlessATutorialRuns)
{
    const int d = fleet_design();
    ASSERT_GT(d, 0);
    // The refund the question shows is the handler's own.
    EXPECT_EQ(designer_sell_refund(), sell_refund(EN, 0, d));
    EXPECT_GT(designer_sell_refund(), 0);
    tutorial_script_running = 1;
    pass(4, 100, 370, true, true);
    EXPECT_FALSE(designer.DeleteQuestionOpen);
    pass(4, 120, 365, false, true);
    EXPECT_TRUE(sent_commands().empty()) << "no selling while a tutorial runs";
    tutorial_script_running = 0;
    pass(4, 100, 370, true, true);
    ASSERT_TRUE(designer.DeleteQuestionOpen);
    EXPECT_EQ(designer.PopupX, 116);
    EXPECT_EQ(designer.PopupY, 362);
    pass(4, 130, 366, true, false);
    EXPECT_EQ(designer.HoverChoice, 1);
    pass(4, 130, 366, false, true);
    const auto sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_DESIGN_DELETED);
    ASSERT_EQ(sent[0].fields.size(), 3u);
    EXPECT_EQ(int_of(sent[0].fields[0]), d);
    EXPECT_EQ(int_of(sent[0].fields[1]), 2);
    EXPECT_EQ(int_of(sent[0].fields[2]), 0);
    // Refunds and prices are counted in 64 bits: three units at two thousand million each.
    Tervek[EN][d].tAr = 2000000000;
    Tervek[EN][d].tVadasz = 0;
    const int64_t units = count_design_units(EN, 0, d);
    EXPECT_EQ(designer_sell_refund(), units * 2000000000 / 2);
    EXPECT_EQ(refit_price(units, 2100000000, total_design_unit_cost(EN, 0, d)), 2 * units * 100000000);
    // A release off the question row sends nothing.
    clear_sent();
    pass(4, 100, 370, true, true);
    pass(4, 400, 100, false, true);
    EXPECT_TRUE(sent_commands().empty());
}

TEST_F(DesignerRun, TheDesignerIsIdleOnlyWhileBrowsingWithNoQuestion)
{
    EXPECT_TRUE(designer_idle());
    designer.Mode = DESIGNER_MODIFY;
    EXPECT_FALSE(designer_idle());
    designer.Mode = DESIGNER_BROWSING;
    designer.DeleteQuestionOpen = 1;
    EXPECT_FALSE(designer_idle());
    designer.DeleteQuestionOpen = 0;
    current_screen = SCREEN_STARMAP;
    EXPECT_FALSE(designer_idle());
}

} // namespace

namespace {

// The preview's flights, frame by frame, on the sample's workshop and hull models.
class DesignerPreviewFlight : public DesignerRun {
protected:
    void SetUp() override
    {
        DesignerRun::SetUp();
        // Drawn frames place the models on the screen; the display opens once per process,
        // as a second mode change would take the loaded models' textures away.
        if (!back_buffer) {
            ASSERT_TRUE(set_display_mode(640, 480, 32));
        }
        create_root_scene();
        designer.animating = 0;
        load_designer_scene();
    }
    void TearDown() override
    {
        release_designer_scene();
        DesignerRun::TearDown();
    }
    // Fly values of the frames until the hull stands still again (at most 40 frames).
    static std::vector<int> fly_until_rest()
    {
        std::vector<int> out;
        for (int i = 0; i < 40; ++i) {
            update_designer_preview();
            out.push_back(int(designer_preview.Fly));
            if (designer_preview.Fly == 0 && designer_preview.FlyDir == 0) break;
        }
        return out;
    }
};

TEST_F(DesignerPreviewFlight, ASelectionChangeFliesTheHullOutAndBackIn)
{
    const std::vector<int> in = fly_until_rest();
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.back(), 0);
    ASSERT_GE(designer_preview.HullRow, 1);
    // Another design of the same hull class: out by 40 a frame to 321, a new model, back in.
    const int shown = SelectedDesign;
    int same = 0;
    for (int i = 1; i <= ListCount; ++i) {
        const int d = ListDesigns[size_t(i)];
        if (d != shown && Tervek[EN][d].tAlap == Tervek[EN][shown].tAlap) same = d;
    }
    if (same == 0) {
        same = new_design(EN, 0);
        Tervek[EN][same] = Tervek[EN][shown];
    }
    const BoxHandle before = designer_preview.hull_box;
    const ModelNode* model_before = box_of(before) ? box_of(before)->model : nullptr;
    SelectedDesign = same;
    const std::vector<int> flight = fly_until_rest();
    const std::vector<int> expected{40, 80, 120, 160, 200, 240, 280, 320, 321, 281, 241, 201, 161, 121, 81, 41, 1, 0};
    EXPECT_EQ(flight, expected);
    // The model was loaded again: a fresh copy in a new box.
    ASSERT_NE(box_of(designer_preview.hull_box), nullptr);
    EXPECT_NE(box_of(designer_preview.hull_box)->model, model_before);
    // The ring recedes by 140 a frame to 1000.
    designer_preview.RecedeDir = 1;
    std::vector<int> recede;
    for (int i = 0; i < 9; ++i) {
        update_designer_preview();
        recede.push_back(int(designer_preview.Recede));
    }
    EXPECT_EQ(recede, (std::vector<int>{140, 280, 420, 560, 700, 840, 980, 1000, 1000}));
}

// Where a ring entry's model stands on the 640 x 480 screen after a drawn frame.
void ring_entry_on_screen(int i, int& x, int& y)
{
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    float view[4];
    get_box_view_position(designer_preview.ring[i].box, view);
    Vector3 s;
    project_to_screen(Vector3{view[0] * 1024, view[1] * 1024, view[2] * 1024}, s);
    x = int(std::lround(s.x * 639 / float(display_width - 1)));
    y = int(std::lround(s.y * 479 / float(display_height - 1)));
}

TEST_F(DesignerPreviewFlight, ARingPartHoveredCloseToItsModelNamesItselfInZoneTwelve)
{
    fly_until_rest();
    // Two developed parts stand opposite each other on the ring.
    int parts[2], n = 0;
    for (int p = 1; p <= INVENTIONS && n < 2; ++p)
        if (Talalmanyok[p].name[0] && Talalmanyok[p].rProjectAllapot[EN] == STATE_DEVELOPED) parts[n++] = p;
    ASSERT_EQ(n, 2);
    load_part_ring(parts, 2);
    designer_preview.RecedeDir = 1;
    mouse_x = mouse_y = 0;
    for (int i = 0; i < 9; ++i) update_designer_preview();
    ASSERT_EQ(designer_preview.Recede, 1000);
    struct Case {
        int dx, hovered;
        bool zone;
    } cases[] = {{0, 0, true}, {20, 0, true}, {40, 0, false}, {200, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        int x = 0, y = 0;
        ring_entry_on_screen(0, x, y);
        mouse_x = x + c.dx;
        mouse_y = y;
        update_designer_preview();
        EXPECT_EQ(designer_preview.HoverCandidate, c.hovered);
        EXPECT_EQ(is_mouse_zone_enabled(12), c.zone);
        if (c.zone) {
            const MouseZone& z = mouse_zone_record(12 + 30); // a screen's zone 12
            EXPECT_STREQ(z.tooltip, Talalmanyok[parts[0]].name);
            EXPECT_EQ(z.x, mouse_x - 15);
            EXPECT_EQ(z.width, 30);
        }
    }
}

// The model cache key (folder and name) a ring entry's model was loaded under.
std::string ring_model_key(const RingEntry& e)
{
    for (const auto& entry : model_cache.entries)
        for (ModelNode* m : entry->instances)
            if (m == e.model) return entry->key;
    return {};
}

TEST_F(DesignerPreviewFlight, RingPartsWithoutAModelOfTheirOwnShowTheUnitGunOrTheStandIn)
{
    struct Case {
        int invention;
        const char* key;
    } cases[] = {
        {161, "vector/colony/gepagyuv0.xvb"},  // unit part rows 1 to 16: the unit model table
        {169, "vector/colony/mani.xvb"},
        {176, "vector/colony/fr3v2+.xvb"},
        {170, "vector/talalmanyok/mine.xvb"},  // a unit part with its own model keeps it
        {32, "vector/main/bugos!.xvb"},        // no name anywhere: the stand-in
    };
    int parts[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i) parts[i] = cases[i].invention;
    load_part_ring(parts, int(std::size(cases)));
    ASSERT_EQ(designer_preview.ring_count, int(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].invention);
        EXPECT_EQ(designer_preview.ring[i].invention, cases[i].invention);
        EXPECT_EQ(ring_model_key(designer_preview.ring[i]), cases[i].key);
    }
}

TEST_F(DesignerPreviewFlight, AMarkerPressShorterThanThirtyStepsOpensNoRing)
{
    fly_until_rest();
    designer.PartsEditable = 1;
    designer.SelectedSlot = 1;
    auto step = [] {
        animate_designer_screen();
        draw_designer_screen();
    };
    // The timer counts an input step a frame: held for 30 the ring comes out, for 29 never.
    for (int hold : {29, 30}) {
        SCOPED_TRACE(hold);
        designer_preview.Recede = 0;
        designer_preview.RecedeDir = 0;
        designer_preview.RingTimer = 0;
        designer_preview.ring_timer_running = 1;
        mouse_released = 0;
        for (int i = 0; i < hold; ++i) step();
        EXPECT_EQ(designer_preview.RecedeDir, hold >= 30 ? 1 : 0) << "the ring comes out";
        mouse_released = 1;
        step();
        mouse_released = 0;
        EXPECT_EQ(designer_preview.ring_timer_running, 0);
        if (hold < 30) {
            // Later frames open nothing either.
            for (int i = 0; i < 40; ++i) step();
            EXPECT_EQ(designer_preview.RecedeDir, 0);
            EXPECT_EQ(designer_preview.Recede, 0);
        }
    }
}

// Of two slot markers in reach of a press, the one nearer to the viewer is picked, even when
// the other one lies nearer to the cursor on the screen.
TEST_F(DesignerPreviewFlight, OfTwoMarkersInReachTheNearerToTheViewerIsPicked)
{
    struct Marker {
        int slot;
        float x, y, z;
    };
    // The markers the frame shows of the design being edited.
    auto shown_markers = [] {
        update_designer_preview();
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
        std::vector<Marker> out;
        for (int s = 1; s <= DESIGN_SLOTS; ++s) {
            char name[16];
            std::snprintf(name, sizeof name, "POD%02d", s);
            BoxHandle m;
            if (find_box_by_exact_name(name, designer_preview.hull_box, m) < 0 || !m.set() || box_of(m)->hidden)
                continue;
            float view[4];
            get_box_view_position(m, view);
            if (view[2] > -0.001f) continue;
            Vector3 p;
            project_to_screen(Vector3{view[0] * 1024, view[1] * 1024, view[2] * 1024}, p);
            out.push_back({s, p.x * 639 / float(display_width - 1), p.y * 479 / float(display_height - 1), view[2]});
        }
        return out;
    };
    // The first listed design whose hull shows at least two markers, edited.
    std::vector<Marker> markers;
    for (int i = 1; i <= ListCount && markers.size() < 2; ++i) {
        designer.Mode = DESIGNER_BROWSING;
        SelectedDesign = ListDesigns[size_t(i)];
        fly_until_rest();
        ScratchDesign = *design_record(EN, SelectedDesign);
        designer.Mode = DESIGNER_NEW;
        markers = shown_markers();
    }
    ASSERT_GE(markers.size(), 2u);
    // The pair closest together on the screen, told apart by depth.
    const Marker* near_one = nullptr;
    const Marker* far_one = nullptr;
    float best = 1e30f;
    for (const Marker& a : markers)
        for (const Marker& b : markers) {
            const float d = std::hypot(a.x - b.x, a.y - b.y);
            if (a.z > b.z && d < best) {
                best = d;
                near_one = &a;
                far_one = &b;
            }
        }
    ASSERT_NE(near_one, nullptr);
    // A fifth of the way from the far marker to the near one: on the screen nearer the far one.
    const int x = int(std::lround(far_one->x + 0.2f * (near_one->x - far_one->x)));
    const int y = int(std::lround(far_one->y + 0.2f * (near_one->y - far_one->y)));
    EXPECT_EQ(pick_slot_marker(x, y), near_one->slot);
    // Far outside every marker's reach nothing is picked.
    EXPECT_EQ(pick_slot_marker(-5000, -5000), 0);
}

// A new root scene (as every test and benchmark makes) empties the texture cache in the
// engine's self tests: the models loaded before must not be handed out again with it.
TEST_F(DesignerPreviewFlight, AModelLoadedBeforeANewRootSceneIsDrawnWithLiveTextures)
{
    fly_until_rest();
    release_designer_scene();
    create_root_scene();
    load_designer_scene();
    fly_until_rest();
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(designer_preview.hull_box.set());
}

// The cache hands the same workshop model to the next entry: the buttons must rise with it
// again, not stand where the last press left them.
TEST_F(DesignerPreviewFlight, LeavingGivesTheButtonsTheirLoadedFramesBack)
{
    auto button_frames = [] {
        std::vector<int32_t> out;
        BoxHandle panel, button;
        if (!get_sub_handle(designer_preview.screen_box, panel, 6)) return out;
        for (int i = 0; i < 6; ++i)
            if (get_sub_handle(panel, button, i)) out.push_back(box_of(button)->frame);
        return out;
    };
    const std::vector<int32_t> loaded = button_frames();
    ASSERT_EQ(loaded.size(), 6u);
    const ModelNode* model = box_of(designer_preview.screen_box)->model;
    fly_until_rest();
    for (int b : {2, 4}) {
        designer.PressedButton = b;
        designer.ButtonPressed = 1;
        for (int i = 0; i < 4; ++i) update_designer_preview();
    }
    ASSERT_NE(button_frames(), loaded) << "the presses moved no button";
    release_designer_scene();
    load_designer_scene();
    ASSERT_EQ(box_of(designer_preview.screen_box)->model, model) << "not the cached model";
    EXPECT_EQ(button_frames(), loaded);
}

TEST_F(DesignerPreviewFlight, BackFromHelpTheHullStandsAsItWas)
{
    fly_until_rest();
    for (int i = 0; i < 5; ++i) update_designer_preview();
    matrix33 turned;
    get_box_rotation_matrix(designer_preview.hull_box, turned);
    release_designer_scene();
    previous_screen = SCREEN_HELP;
    enter_designer_screen();
    previous_screen = 0;
    update_designer_preview();
    EXPECT_EQ(designer_preview.Fly, 0) << "nothing flies in";
    EXPECT_EQ(designer_preview.FlyDir, 0);
    matrix33 now;
    get_box_rotation_matrix(designer_preview.hull_box, now);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(now.m[r][c], turned.m[r][c], 0.02f) << r << c;
}

TEST_F(DesignerPreviewFlight, InTheDemonstrationAnAnimatedEntryOpensTheGuide)
{
    struct Case {
        int previous, demo, transitions, guide_mode;
    } cases[] = {
        {SCREEN_STARMAP, 1, 1, 1},
        {SCREEN_STARMAP, 0, 1, 0}, // not a demonstration
        {SCREEN_HELP, 1, 1, 0},    // back from an overlay: no animated entry
        {SCREEN_STARMAP, 1, 0, 0}, // screen animations off
    };
    const int transitions_before = screen_transitions_enabled;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " demo " << c.demo << " anim " << c.transitions);
        release_designer_scene();
        previous_screen = c.previous;
        demo_mode = c.demo;
        screen_transitions_enabled = c.transitions;
        tutorial_guide_mode = 0;
        enter_designer_screen();
        EXPECT_EQ(tutorial_guide_mode, c.guide_mode);
    }
    demo_mode = 0;
    tutorial_guide_mode = 0;
    previous_screen = 0;
    screen_transitions_enabled = transitions_before;
}

} // namespace

namespace {

// The sample's mask map: the middle of each key's area hits the zone of that key, as the
// workshop model shows the button there.
TEST_F(DesignerRun, EachMaskKeyPicksItsButton)
{
    define_designer_hot_zones();
    ASSERT_NE(mouse_mask_map.pixels, nullptr) << "no DES_MSK.RAW";
    // Editing a destroyer, its first slot selected with a part of more than one: the count
    // buttons are defined too.
    clear_design(EN, -1);
    ScratchDesign.tAlap = 5;
    ScratchDesign.tEredetiTulaj = PlayerFaj[EN];
    for (int s = 1; s <= count_hull_slots(PlayerFaj[EN], 5) && !designer.SelectedSlot; ++s)
        for (int p = 1; p <= INVENTIONS; ++p)
            if (slot_allows_equipment(5, p, s, STATE_DEVELOPED, EN, PlayerFaj[EN])) {
                fit_part(s, p);
                if (slot_largest_count(ScratchDesign, s) > 1) {
                    designer.SelectedSlot = s;
                    break;
                }
            }
    ASSERT_GT(designer.SelectedSlot, 0);
    struct Key {
        int key, browsing_zone, editing_zone;
    } keys[] = {{2, 1, 5}, {3, 2, 6}, {4, 3, 7}, {5, 4, 8}, {6, 0, 31}, {1, 0, 32}};
    for (bool editing : {false, true}) {
        designer.Mode = editing ? DESIGNER_NEW : DESIGNER_BROWSING;
        designer.PartsEditable = editing;
        update_designer_zones();
        for (const Key& k : keys) {
            long sx = 0, sy = 0, n = 0;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    if (mouse_mask_map.pixels[size_t(y) * size_t(mouse_mask_map.pitch) + size_t(x)] == k.key) {
                        sx += x, sy += y, ++n;
                    }
            ASSERT_GT(n, 0) << "key " << k.key;
            mouse_x = int(sx / n);
            mouse_y = int(sy / n);
            const int want = editing ? k.editing_zone : k.browsing_zone;
            const int hit = hit_test_mouse_zones() - 30;
            if (want > 0) {
                EXPECT_EQ(hit, want) << "key " << k.key << (editing ? " editing" : " browsing");
            }
        }
    }
    unload_image(95);
}

// The sample's design buttons stand between the design list and the panel of the design's
// values: a press on the list's last rows selects there, and one on the values panel ("Name:",
// the name, the speed) presses no button.
TEST_F(DesignerRun, TheListsLastRowsAndTheValuesPanelPressNoDesignButton)
{
    define_designer_hot_zones();
    ASSERT_NE(mouse_mask_map.pixels, nullptr) << "no DES_MSK.RAW";
    designer.Mode = DESIGNER_BROWSING;
    update_designer_zones();
    struct Point {
        int x, y, zone;
        const char* what;
    } points[] = {
        {30, 303, 9, "the list's 14th row"}, {100, 318, 9, "the list's 15th row"},
        {20, 378, 0, "the label \"Name:\""},  {100, 378, 0, "the design's name"},
        {20, 393, 0, "the label \"Speed:\""},
    };
    for (const Point& p : points) {
        mouse_x = p.x;
        mouse_y = p.y;
        const int hit = hit_test_mouse_zones();
        EXPECT_EQ(hit > 30 ? hit - 30 : 0, p.zone) << p.what;
    }
    unload_image(95);
}

} // namespace
