// Several targets move into a private working folder at their first input, after libFuzzer
// has taken its arguments but before it reads the corpus folders or writes a finding: the
// paths it was given are made absolute first, so that relative ones still reach their files.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool is_path_flag(const std::string& arg, size_t& value_at)
{
    static const char* const flags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir=",
                                        "-merge_control_file=", "-load=", "-save="};
    for (const char* f : flags)
        if (arg.rfind(f, 0) == 0) {
            value_at = std::strlen(f);
            return true;
        }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        size_t at = 0;
        if (i > 0 && !arg.empty() && arg[0] != '-')
            arg = std::filesystem::absolute(arg).string();
        else if (i > 0 && is_path_flag(arg, at) && at < arg.size())
            arg = arg.substr(0, at) + std::filesystem::absolute(arg.substr(at)).string();
        args.push_back(arg);
    }
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argv = pointers.data();
    return 0;
}
