#pragma once
// The top bar the shell's screens draw themselves (their navigation bar stays hidden or unused): a back
// button ("backButton") on the left, the page title in the middle and an optional action button on the
// right, under the status bar. Built and laid out by its screen; main queue only.
#include <memory>
#include <string>

#include "platform/ui/bar_heights.h"
#include "platform/ui/view.h"

namespace platform::ui {
class Button;
class Label;
class ViewController;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader : public platform::ui::View {
public:
    static constexpr double kHeight = platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight;

    // titleIdentifier names the title label for finders ("pageTitle", "titlePage").
    explicit ScreenHeader(const std::string& titleIdentifier);

    std::shared_ptr<platform::ui::Button> backButton() const { return back_; }
    std::shared_ptr<platform::ui::Label> titleLabel() const { return title_; }
    // The right-hand button, made on first use with its identifier and title.
    std::shared_ptr<platform::ui::Button> rightButton(const std::string& identifier, const std::string& title);

    void layoutSubviews() override;

    // Hides the bar of screen's navigation stack, which the header stands in for; screens call it before
    // each appearance, so the bar stays hidden also when they come back from a screen that showed it.
    static void hideNavigationBar(platform::ui::ViewController& screen);
    // Lays header across the top of a screen of these bounds and answers the frame below it, where the
    // screen's content goes.
    static platform::ui::Rect placeAtTop(platform::ui::View& header, const platform::ui::Rect& bounds);

private:
    std::shared_ptr<platform::ui::Button> back_;
    std::shared_ptr<platform::ui::Label> title_;
    std::shared_ptr<platform::ui::Button> right_;
};

}  // namespace tandivo
