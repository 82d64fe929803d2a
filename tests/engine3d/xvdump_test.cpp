// xvdump's output format (other programs parse it), on hand-made packages and on the
// sample models, and its refusal of damaged packages.
#include "engine3d/xvwrite.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace xvwrite;

namespace {

// The tool runs as a separate process, so the tests check the exit code and text that a calling
// program would get.
const std::string XVDUMP = std::string(OT2_TOOLS_DIR) + "/xvdump";

// The string is built from an iterator pair, so zero bytes inside the package do not cut it short.
void write_package(const std::string& file, const std::vector<Item>& items)
{
    const std::vector<uint8_t> bytes = package(items);
    ot2test::write_file(file, std::string(bytes.begin(), bytes.end()));
}

// The box carries only a name. The item behind it is found as package name, dash, box name: "body"
// in cube.xv leads to cube-body.xvo, without regard to case.
Container one_box(const std::string& name, std::array<float, 3> extents)
{
    Container c;
    c.extents = extents;
    Box b;
    b.name = name;
    c.boxes = {b};
    return c;
}

// Relative package names resolve against cwd. Tests that pass an absolute path use "/" instead.
ot2test::ProcessResult dump(const std::vector<std::string>& args, const std::string& cwd)
{
    std::vector<std::string> argv = {XVDUMP};
    argv.insert(argv.end(), args.begin(), args.end());
    return ot2test::run_process(argv, cwd);
}

} // namespace

TEST(Xvdump, HandMadePackages)
{
    ot2test::TempDir dir;
    // The mixed-case names show that items are listed in upper case, and notes.txt that an item of
    // another kind is listed with dashes. There is no spare-body.xvo: the box in spare.xvb still
    // reaches the cube's mesh, because the prefix comes from the package.
    write_package("cube.xv", {{"cube.xvb", encode(one_box("body", {2, 3, 4}))},
                              {"Cube-Body.xvo", encode(cube_mesh("hull"))},
                              {"cube-hull.xvm", encode(Material{"l", "hull.bmp", "", 0})},
                              {"notes.txt", {1, 2, 3}},
                              {"spare.xvb", encode(one_box("body", {1, 1, 1}))}});
    // The whole output is compared, so any change of spacing, order or number format fails here.
    // The item list is the same in every case; only the part from the model line on depends on the
    // top item asked for.
    struct Case {
        const char* why;
        std::vector<std::string> args;
        std::string want;
    } cases[] = {
        {"a cube in one box",
         {"cube.xv"},
         "item CUBE.XVB xvb 108\n"
         "item CUBE-BODY.XVO xvo 940\n"
         "item CUBE-HULL.XVM xvm 52\n"
         "item NOTES.TXT - -\n"
         "item SPARE.XVB xvb 108\n"
         "model 2 3 4 1\n"
         "node 0 xvb 0 1 0\n"
         "box 1 0 body\n"
         "node 1 xvo 0 24 8 12 6 4 1 0\n"
         "material 2 0 hull.bmp - 0 12\n"},
        {"another container as the top item",
         {"cube.xv", "Spare.xvb"},
         "item CUBE.XVB xvb 108\n"
         "item CUBE-BODY.XVO xvo 940\n"
         "item CUBE-HULL.XVM xvm 52\n"
         "item NOTES.TXT - -\n"
         "item SPARE.XVB xvb 108\n"
         "model 1 1 1 1\n"
         "node 0 xvb 0 1 0\n"
         "box 1 0 body\n"
         "node 1 xvo 0 24 8 12 6 4 1 0\n"
         "material 2 0 hull.bmp - 0 12\n"},
        {"a mesh is no top item",
         {"cube.xv", "cube-body.xvo"},
         "item CUBE.XVB xvb 108\n"
         "item CUBE-BODY.XVO xvo 940\n"
         "item CUBE-HULL.XVM xvm 52\n"
         "item NOTES.TXT - -\n"
         "item SPARE.XVB xvb 108\n"
         "model -\n"},
    };
    for (const Case& c : cases) {
        const ot2test::ProcessResult r = dump(c.args, dir.path());
        EXPECT_EQ(r.exit_code, 0) << c.why;
        EXPECT_EQ(r.output, c.want) << c.why;
    }

    // With no second argument the top item is the container named after the package, here
    // EMPTY.XVB. Its absence is not an error: the list is printed, then "model -", with exit code
    // 0.
    write_package("empty.xv", {{"other.xvb", encode(one_box("x", {1, 1, 1}))}});
    const ot2test::ProcessResult r = dump({dir.file("empty.xv")}, "/");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "item OTHER.XVB xvb 108\nmodel -\n") << "no top item";
}

TEST(Xvdump, SampleModelsWithChainsAndNesting)
{
    const std::string vector = std::string(OT2_SAMPLE_DIR) + "/vector";
    ot2test::ProcessResult r = dump({vector + "/probe.xv"}, "/");
    EXPECT_EQ(r.exit_code, 0);
    // The container's node line ends in 40, then 120, then 0. A chain line follows the two
    // non-zero ones, and the 0 ends the chain.
    EXPECT_EQ(r.output, "item PROBE.XVB xvb 108\n"
                        "item PROBE-BODY.XVO xvo 1284\n"
                        "item PROBE-SKIN.XVM xvm 52\n"
                        "model 1 1 1 1\n"
                        "node 0 xvb 0 1 40\n"
                        "box 1 0 body\n"
                        "node 1 xvo 0 28 14 36 22 28 1 0\n"
                        "material 2 0 hull.bmp - 0 36\n"
                        "chain 0 xvb 0 1 120\n"
                        "box 1 0 body\n"
                        "node 1 xvo 0 91 62 144 79 91 1 0\n"
                        "material 2 0 hull.bmp - 0 144\n"
                        "chain 0 xvb 0 1 0\n"
                        "box 1 0 body\n"
                        "node 1 xvo 0 325 266 576 301 325 1 0\n"
                        "material 2 0 hull.bmp - 0 576\n");
    r = dump({vector + "/station.xv"}, "/");
    EXPECT_EQ(r.exit_code, 0);
    // Floats are printed with up to nine significant digits, enough to tell any two 32-bit floats
    // apart: 1.2 is stored as about 1.20000005.
    EXPECT_NE(r.output.find("model 3.5 1.20000005 3.5 1\n"), std::string::npos) << r.output;
    // Adjacent lines in one search string also check the order: a box's content follows it
    // directly, one level deeper, before its next sibling.
    EXPECT_NE(r.output.find("box 1 1 ring\nnode 1 xvb 0 4 0\nbox 2 0 pod1\nnode 2 xvo 0 24 8 12 6 4 1 0\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("box 1 2 dock\n"), std::string::npos) << "an empty box prints no node";
    r = dump({vector + "/ship.xv"}, "/");
    EXPECT_NE(r.output.find("model 3788.80005 1228.80005 2457.6001 3.70000005\n"), std::string::npos) << r.output;
    // A second texture and a non-zero value fill the fields that read "- 0" in the other samples.
    EXPECT_NE(r.output.find("material 2 0 hull.bmp glow.bmp 0.25 12\n"), std::string::npos);
    r = dump({vector + "/beacon.xv"}, "/");
    EXPECT_NE(r.output.find("node 0 xvb 4 2 0\n"), std::string::npos) << "animated, kept as read";
}

TEST(Xvdump, DamagedPackagesExitWithOneLine)
{
    ot2test::TempDir dir;
    // A sound package that each case damages in one place. The directory lies at the end: two
    // entries of 68 bytes, then the entry count in the last 4 bytes.
    const std::vector<uint8_t> good =
        package({{"bad.xvb", encode(one_box("body", {1, 1, 1}))}, {"bad-body.xvo", encode(cube_mesh("m"))}});
    struct Case {
        const char* why;
        size_t at; // where a 32-bit value goes, counted from the end when above the size
        int32_t value;
        const char* names; // the stderr line names this
    } cases[] = {
        {"entry count", good.size() - 4, 5000, "directory"},
        {"item offset", good.size() - 4 - 2 * 68, -3, "directory"},
        {"vertex count", 108 + 14, -1, "BAD-BODY.XVO"},
        {"box count past the end", 14 + 8 + 16, 0xFFFF, "BAD.XVB"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so damage does not add up.
        std::vector<uint8_t> bytes = good;
        // memcpy because the offset need not be aligned for a 32-bit write.
        std::memcpy(bytes.data() + c.at, &c.value, 4);
        ot2test::write_file("bad.xv", std::string(bytes.begin(), bytes.end()));
        const ot2test::ProcessResult r = dump({"bad.xv"}, dir.path());
        EXPECT_EQ(r.exit_code, 1) << c.why << ": " << r.output;
        EXPECT_NE(r.output.find(c.names), std::string::npos) << c.why << ": " << r.output;
        // One newline in all means that no item lines came out before the failure, so the contents
        // have to be checked before anything is printed.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.why << ": " << r.output;
    }
    // A box that leads back to its own item.
    Container loop = one_box("self", {1, 1, 1});
    // The top item's box "self" leads to loop-self.xvb, whose own box "self" leads to
    // loop-self.xvb again. The tool has to notice the repeat and name that item instead of
    // descending without end.
    write_package("loop.xv", {{"loop.xvb", encode(loop)}, {"loop-self.xvb", encode(loop)}});
    const ot2test::ProcessResult r = dump({"loop.xv"}, dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("LOOP-SELF.XVB"), std::string::npos) << r.output;
}
