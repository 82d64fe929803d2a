// Where this build put the program, its tools and the sample folder that the tests run, and
// where the checkout is. The values live in a source file the build writes (build_paths.cpp in
// the build's tests folder), not on the compiler's command line: the tests' own objects then
// name no folder of one checkout, and a checkout elsewhere takes them from the compiler cache.
// Every test source sees this header (the test library's compile options include it).
#pragma once

namespace ot2test::build_paths {
extern const char* const sample_dir;
extern const char* const binary;
extern const char* const tools_dir;
extern const char* const source_dir;
} // namespace ot2test::build_paths

#define OT2_SAMPLE_DIR (::ot2test::build_paths::sample_dir)
#define OT2_BINARY (::ot2test::build_paths::binary)
#define OT2_TOOLS_DIR (::ot2test::build_paths::tools_dir)
#define OT2_SOURCE_DIR (::ot2test::build_paths::source_dir)
