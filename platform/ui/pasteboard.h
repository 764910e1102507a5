#pragma once
// The general pasteboard of one Device: the text last copied there. Never the machine's own clipboard:
// two Devices in one test copy independently. Owned by the Device (general()); main queue only.
#include <optional>
#include <string>

namespace platform::ui {

class Pasteboard {
public:
    // The current Device's pasteboard.
    static Pasteboard& general();

    const std::optional<std::string>& string() const { return string_; }
    void setString(std::string text);

private:
    std::optional<std::string> string_;
};

}  // namespace platform::ui
