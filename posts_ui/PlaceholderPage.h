#pragma once
// What the posts pages still to come show meanwhile: one centred label with the text they were opened
// for, under the identifier given. Stateless; main queue only.
#include <string>

namespace platform::ui {
class ViewController;
}

namespace tandivo {

class PlaceholderPage {
public:
    PlaceholderPage() = delete;

    static void show(platform::ui::ViewController& screen, const std::string& identifier, const std::string& text);
};

}  // namespace tandivo
