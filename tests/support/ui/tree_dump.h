#pragma once
// The visible view tree of an Application as stable text, one view a line, for failure messages and
// tests: kind, owning screen, identifier, text, state and frame (in its superview). Hidden subtrees are
// left out. Call on the Device's main queue.
#include <string>

namespace platform::ui {
class Application;
class View;
}  // namespace platform::ui

namespace tandivo::test {

class TreeDump {
public:
    static std::string of(platform::ui::Application& application);
    static std::string of(const platform::ui::View& view);
    // One line for view, without indentation or children.
    static std::string line(const platform::ui::View& view);
};

}  // namespace tandivo::test
