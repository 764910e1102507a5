/*
 * Draws a screen's own top bar below the status bar. The constructor makes the back button and the
 * title, rightButton adds a third part on demand, and layoutSubviews gives the title the room the
 * buttons leave. A screen calls placeAtTop to split its bounds between the header and its content.
 */
#include "shell/ScreenHeader.h"

#include "platform/foundation/string_tables.h"
#include "platform/ui/bar_heights.h"
#include "platform/ui/bar_title.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"

namespace tandivo {
namespace {
using platform::ui::kStatusBarHeight;
constexpr double kEdge = 4;
}  // namespace

ScreenHeader::ScreenHeader(const std::string& titleIdentifier) {
    setIdentifier("screenHeader");
    setBackgroundColor(platform::ui::Color::rgb(0xF7F7F7));
    back_ = std::make_shared<platform::ui::Button>(platform::localizedString("strlocBack"));
    back_->setIdentifier("backButton");
    title_ = platform::ui::BarTitle::make(titleIdentifier, platform::ui::Font::boldSystem(17));
    addSubview(back_);
    addSubview(title_);
}

std::shared_ptr<platform::ui::Button> ScreenHeader::rightButton(const std::string& identifier,
                                                                 const std::string& title) {
    // Later calls return the first button and ignore their arguments.
    if (!right_) {
        right_ = std::make_shared<platform::ui::Button>(title);
        right_->setIdentifier(identifier);
        addSubview(right_);
        // A right button narrows the title's room, so the header has to be laid out again.
        setNeedsLayout();
    }
    return right_;
}

void ScreenHeader::layoutSubviews() {
    const double width = frame().width();
    const double barHeight = kHeight - kStatusBarHeight;
    using platform::ui::BarTitle;
    const double backWidth = BarTitle::buttonWidth(*back_, width);
    back_->setFrame({kEdge, kStatusBarHeight, backWidth, barHeight});
    const double rightWidth = right_ ? BarTitle::buttonWidth(*right_, width) : 0;
    if (right_) right_->setFrame({width - kEdge - rightWidth, kStatusBarHeight, rightWidth, barHeight});
    // The title's room keeps a gap of kEdge on both sides of each button: in a width of 320, a
    // back button of 60 and a right one of 50 leave 68 to 262. With no right button it ends at
    // 312.
    const double left = kEdge + backWidth + kEdge;
    const double right = width - kEdge - rightWidth - kEdge;
    BarTitle::place(*title_, width, left, right, kStatusBarHeight, barHeight);
}

void ScreenHeader::hideNavigationBar(platform::ui::ViewController& screen) {
    // A screen outside a navigation stack has no bar to hide, so nothing happens.
    if (auto navigation = screen.navigationController()) navigation->setNavigationBarHidden(true, false);
}

platform::ui::Rect ScreenHeader::placeAtTop(platform::ui::View& header, const platform::ui::Rect& bounds) {
    header.setFrame({0, 0, bounds.width(), kHeight});
    return {0, kHeight, bounds.width(), bounds.height() - kHeight};
}

}  // namespace tandivo
