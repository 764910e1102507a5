#pragma once
// The small text buttons of the live session screen (own controls, layout choice, the participants'
// state marks): a title from the string table on a rounded dark plate, under an identifier. Main queue only.
#include <memory>
#include <string>

namespace platform::ui {
class Button;
}

namespace tandivo {

class LiveStreamingButtons {
public:
    LiveStreamingButtons() = delete;

    // A button titled with the string of key; off draws it dimmed, for the "off" half of a pair.
    static std::shared_ptr<platform::ui::Button> make(const std::string& identifier, const std::string& key, bool off = false);
};

}  // namespace tandivo
