#pragma once
// One transition between two scenes, as the source's prepareForSegue sees it before it runs: the
// destination is already made (not yet loaded) so the source can hand it what it needs. Plain value.
#include <memory>
#include <string>

namespace platform::ui {

class ViewController;

struct Segue {
    // Push on the source's navigation stack, present modally from the source, or embed in the source as a
    // child whose view fills the source's.
    enum class Kind { Push, Modal, Embed };

    std::string identifier;
    Kind kind = Kind::Push;
    std::shared_ptr<ViewController> source;
    std::shared_ptr<ViewController> destination;
};

}  // namespace platform::ui
