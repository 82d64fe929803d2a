// The sample game at the pace a new player meets it, played by simrun: a colony ship ordered on
// the home planet on the first day leaves the yard within 45 game days.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int TICKS_PER_DAY = 50;
constexpr int ORDER_TICK = 100;
constexpr int COLONY_SHIP_DESIGN = 44; // the starting colony ship design of every empire
constexpr int PLANETS = 99;            // of the game below

// The "ships" figure of an empire's report line, -1 when the line is missing.
int ships_of(const std::string& output, int empire)
{
    std::istringstream in(output);
    std::string line;
    const std::string head = "empire " + std::to_string(empire) + " ";
    while (std::getline(in, line)) {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream words(line);
        std::string key, value;
        while (words >> key >> value)
            if (key == "ships") return std::stoi(value);
    }
    return -1;
}

} // namespace

TEST(SamplePace, AColonyShipOrderedOnTheFirstDayIsFinishedWithin45Days)
{
    ot2test::TempDir dir;
    // The order goes to every planet: only the human's home planet is the sender's to change.
    std::string orders;
    for (int p = 1; p <= PLANETS; ++p)
        orders += std::to_string(ORDER_TICK) + " 29 1 4 " + std::to_string(p) + " 0 0 1 " +
                  std::to_string(COLONY_SHIP_DESIGN) + "\n";
    ot2test::write_file(dir.file("order.txt"), orders);

    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    const std::string ticks = std::to_string(ORDER_TICK + 45 * TICKS_PER_DAY);
    const std::vector<std::string> game = {simrun,      "--seed", "31",      "--players", "8",
                                           "--planets", "99",     "--ticks", ticks};
    auto ordered = game;
    ordered.insert(ordered.end(), {"--commands", "order.txt"});
    auto with = ot2test::run_process(ordered, dir.path());
    auto without = ot2test::run_process(game, dir.path());
    ASSERT_EQ(with.exit_code, 0) << with.output;
    ASSERT_EQ(without.exit_code, 0) << without.output;
    ASSERT_GE(ships_of(without.output, 1), 0) << without.output;
    EXPECT_EQ(ships_of(with.output, 1), ships_of(without.output, 1) + 1) << with.output;
}
