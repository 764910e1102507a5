#pragma once
// A document the user picked: the application's own copy (a plain name inside the Device's temporary
// folder) and the name the file had where it was picked, which is only text to show. Plain value.
#include <filesystem>
#include <string>

namespace platform::ui {

struct PickedDocument {
    std::filesystem::path path;
    std::string originalName;
    bool operator==(const PickedDocument&) const = default;
};

}  // namespace platform::ui
