#pragma once
// The whole contents of a file as text ("" when it is missing or unreadable), for tests that compare what a
// file holds with what was written or damaged there.
#include <filesystem>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/foundation/files.h"

namespace tandivo::test {

inline std::string fileText(const std::filesystem::path& file) {
    return platform::textOf(platform::readFile(file).value_or(platform::Bytes{}));
}

}  // namespace tandivo::test
