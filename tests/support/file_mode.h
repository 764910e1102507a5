#pragma once
// The permission bits of a file or folder, for the owner-only checks of the foundation tests.
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace tandivo::test {

inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

}  // namespace tandivo::test
