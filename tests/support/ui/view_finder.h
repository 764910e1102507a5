#pragma once
// Finds views in the windows of an Application by identifier, by the text they show, or by any test,
// and tells whether a view can be tapped as a person would (and why not). Call on the main queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace platform::ui {
class Application;
class View;
class Window;
}  // namespace platform::ui

namespace tandivo::test {

class ViewFinder {
public:
    using Predicate = std::function<bool(const platform::ui::View&)>;

    explicit ViewFinder(platform::ui::Application& application) : application_(application) {}

    // Every match in the visible windows, top window first, each window's tree depth first.
    std::vector<std::shared_ptr<platform::ui::View>> all(const Predicate& matches) const;
    // The one match: among several, the one a person can see (not hidden or transparent) when that is
    // one; otherwise nullptr, with what went wrong in *problem.
    std::shared_ptr<platform::ui::View> one(const Predicate& matches, const std::string& what, std::string* problem) const;

    static Predicate byIdentifier(const std::string& identifier);
    static Predicate byText(const std::string& text);

    // Where a tap on view lands (window coordinates) and in which window, or the reason it cannot be
    // tapped: hidden, transparent, inside a view that takes no touches, disabled, out of sight, covered.
    // The tap lands at the centre of what shows of the view, or at `at` (the view's bounds coordinates).
    struct TapPoint {
        platform::ui::Window* window = nullptr;
        platform::ui::Point point;
        std::string problem;  // empty when the tap can be made
    };
    TapPoint tapPoint(const platform::ui::View& view, std::optional<platform::ui::Point> at = std::nullopt) const;

private:
    platform::ui::Application& application_;
};

}  // namespace tandivo::test
