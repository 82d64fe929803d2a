// A scratch folder that a benchmark works in, removed afterwards.
#pragma once
#include <filesystem>
#include <string>

#include <unistd.h>

// The constructor enters the folder, so relative paths land there until the destructor returns to
// the old one; the process id in the name keeps parallel runs apart.
struct BenchFolder {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    explicit BenchFolder(const char* name)
        : dir(std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~BenchFolder()
    {
        // Leaves the folder before deleting it.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};
