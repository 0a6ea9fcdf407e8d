#pragma once
// What may stand where a data file should be besides a file: a FIFO (reading it waits for a
// writer), a link to /dev/zero (endless, with no size to check) and a file one byte past
// the reader's cap. Each names the words its refusal says.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sftest {

struct SpecialFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;  // makes it at a path where nothing is
    std::string said;
};

inline std::vector<SpecialFile> SpecialFiles(std::uintmax_t capBytes) {
    return {
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p; }, "not a regular file"},
        {"a link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"one byte past the cap",  // sparse: costs no disk
         [capBytes](const std::filesystem::path& p) {
             { std::ofstream touch(p); }
             std::filesystem::resize_file(p, capBytes + 1);
         },
         "larger than " + std::to_string(capBytes) + " bytes"},
    };
}

}  // namespace sftest
