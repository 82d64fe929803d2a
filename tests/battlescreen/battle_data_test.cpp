// The sample game folder holds what the battle screen loads by name.
#include "battlescreen/battle_cues.h"
#include "battlescreen/battle_shots.h"
#include "engine3d/models.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

TEST(BattleScreenData, EveryCueFileIsInTheSampleFolder)
{
    std::vector<std::string> files = battle_cue_files();
    ASSERT_EQ(files.size(), size_t(BATTLE_CUES));
    EXPECT_EQ(files[0], "Spacewar/Destructions/BigBlast1.wav");
    EXPECT_EQ(files[22], "Spacewar/Weapons/Antianyag1.wav");
    EXPECT_EQ(files[37], files[38]) << "cues 37 and 38 share one file";
    EXPECT_EQ(files[41], "Spacewar/Weapons/Torpedo3.wav");
    for (const std::string& f : files)
        EXPECT_TRUE(std::filesystem::exists(std::string(OT2_SAMPLE_DIR) + "/sounds/" + f)) << f;
}

// Every shot row that names a model finds it in the battle's model folder, with its parts.
TEST(BattleScreenData, EveryShotRowsModelLoads)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    const std::string previous = set_model_folder("vector/spacewar/");
    int named = 0;
    for (int r = 0; r < SHOT_ROWS; ++r) {
        const std::string name(ShotTypes[r].model, strnlen(ShotTypes[r].model, sizeof ShotTypes[r].model));
        if (name.empty()) continue;
        ++named;
        ModelNode* m = load_model_by_name(name.c_str(), 0);
        EXPECT_NE(m, nullptr) << "row " << r << ": " << name;
        if (m) release_model(m);
    }
    EXPECT_GT(named, 12);
    set_model_folder(previous.c_str());
    free_model_cache();
    ASSERT_EQ(chdir(cwd), 0);
}

// A live shot is drawn as its row's model at the row's size per model unit (box units count
// 1024 battle units), each axis keeping the model's own proportions: a bolt model twice as long
// as it is wide is drawn twice the size long, not squeezed to the size by its length. A shot
// that has not moved keeps its facing from step to step.
TEST(BattleScreenData, AShotIsItsRowsModelAtTheRowsSizePerModelUnitAndHoldsItsFacing)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    const std::string previous = set_model_folder("vector/spacewar/");
    XVBStruct* container = create_container();
    ShotBoxes boxes;
    load_shot_models(boxes, container);
    SpaceBattle b;
    // Rows of lov1, ion01, mezon, torpedo and raketa, each with a weapon type that fires it.
    const struct {
        int row, weapon;
    } cases[] = {{0, 0}, {5, 5}, {6, 20}, {7, 22}, {13, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_EQ(WeaponTypes[c.weapon].shot_row, c.row);
        b.shots[c.row].assign(static_cast<size_t>(ShotTypes[c.row].capacity), BattleShot{});
        BattleShot& s = b.shots[c.row][0];
        s.shooter_kind = SHOOTER_ENTITY;
        s.weapon_type = c.weapon;
        s.count = 1;
        s.position = {0, 10, 20};
        s.direction = {0, 1, 0};
    }
    sync_shot_boxes(b, boxes);
    matrix33 first[5];
    for (size_t i = 0; i < 5; ++i) get_box_rotation_matrix(boxes.boxes[cases[i].row][0], first[i]);
    // A second step with the shots where they were: each drawn as it was, not turned further.
    sync_shot_boxes(b, boxes);
    for (size_t i = 0; i < 5; ++i) {
        matrix33 again;
        get_box_rotation_matrix(boxes.boxes[cases[i].row][0], again);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_NEAR(again.m[r][col], first[i].m[r][col], 1e-5f) << "row " << cases[i].row;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_FALSE(boxes.boxes[c.row].empty());
        const BoxType* box = box_of(boxes.boxes[c.row][0]);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->model, nullptr);
        float k[3] = {0, 0, 0};
        get_box_axis_scales(boxes.boxes[c.row][0], k[0], k[1], k[2]);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(k[a] * 1024, ShotTypes[c.row].size * box->model->extents[a], 1e-3f) << "axis " << a;
    }
    release_shot_boxes(boxes);
    set_model_folder(previous.c_str());
    free_model_cache();
    ASSERT_EQ(chdir(cwd), 0);
}

// The screen's texts (labels, ranks, tooltips, button names, the retreat menu) and the control
// panel mask's camera-button keys are in the sample.
TEST(BattleScreenData, TextsAndCameraKeysAreInTheSample)
{
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors catcher;
    ot2test::copy_tree(OT2_SAMPLE_DIR, dir.path());
    close_data_archives();
    clear_text_table();
    const int old = LanguageId;
    LanguageId = 1;
    open_data_archives();
    load_game_texts();
    struct Row {
        int group, section, first, last;
    } rows[] = {{11, 1, 1, 29}, {11, 2, 1, 1}, {11, 2, 4, 11}, {11, 3, 1, 20}, {3, 4, 2, 3}}; // no zone shows 11/2/2-3
    for (const Row& r : rows)
        for (int e = r.first; e <= r.last; ++e)
            EXPECT_FALSE(get_text(r.group, r.section, e).empty()) << r.group << "/" << r.section << "/" << e;
    EXPECT_NE(get_text(11, 3, 20), get_text(11, 3, 10)) << "\"Start battle\" and the retreat button differ";
    LanguageId = old;
    close_data_archives();
    clear_text_table();

    // The mask map: an 800-byte header, then a key per pixel.
    const std::string raw = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/screen/STAR_M.RAW");
    ASSERT_EQ(raw.size(), 800u + 640u * 480u);
    for (int key : {11, 12, 15, 16, 17, 18}) {
        size_t n = 0;
        for (size_t i = 800; i < raw.size(); ++i) n += static_cast<uint8_t>(raw[i]) == key;
        EXPECT_GT(n, 100u) << "key " << key;
    }
}

} // namespace
