#pragma once
// One tile of a live session layout: the tile itself (person_<n>_c<layout>), the view that receives the
// participant's video (..._stream), the participant's name (..._label) and the info button that opens the
// participant's sheet (..._info). Plain value of views owned by the screen's interface; main queue only.
#include <memory>

namespace platform::ui {
class Button;
class Label;
class View;
}  // namespace platform::ui

namespace tandivo {

struct LiveTile {
    std::shared_ptr<platform::ui::View> person;
    std::shared_ptr<platform::ui::View> stream;
    std::shared_ptr<platform::ui::Label> label;
    std::shared_ptr<platform::ui::Button> info;
};

}  // namespace tandivo
