#include "shell/ScreenHeader.h"

#include "platform/foundation/string_tables.h"
#include "platform/ui/bar_heights.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"

namespace tandivo {
namespace {
using platform::ui::kStatusBarHeight;
constexpr double kButtonWidth = 80;
}  // namespace

ScreenHeader::ScreenHeader(const std::string& titleIdentifier) {
    setIdentifier("screenHeader");
    setBackgroundColor(platform::ui::Color::rgb(0xF7F7F7));
    back_ = std::make_shared<platform::ui::Button>(platform::localizedString("strlocBack"));
    back_->setIdentifier("backButton");
    title_ = std::make_shared<platform::ui::Label>();
    title_->setIdentifier(titleIdentifier);
    title_->setFont(platform::ui::Font::boldSystem(17));
    title_->setAlignment(platform::ui::TextAlignment::Center);
    addSubview(back_);
    addSubview(title_);
}

std::shared_ptr<platform::ui::Button> ScreenHeader::rightButton(const std::string& identifier,
                                                                 const std::string& title) {
    if (!right_) {
        right_ = std::make_shared<platform::ui::Button>(title);
        right_->setIdentifier(identifier);
        addSubview(right_);
        setNeedsLayout();
    }
    return right_;
}

void ScreenHeader::layoutSubviews() {
    const double width = frame().width();
    const double barHeight = kHeight - kStatusBarHeight;
    back_->setFrame({4, kStatusBarHeight, kButtonWidth, barHeight});
    title_->setFrame({kButtonWidth + 4, kStatusBarHeight, width - 2 * (kButtonWidth + 4), barHeight});
    if (right_) right_->setFrame({width - kButtonWidth - 4, kStatusBarHeight, kButtonWidth, barHeight});
}

void ScreenHeader::hideNavigationBar(platform::ui::ViewController& screen) {
    if (auto navigation = screen.navigationController()) navigation->setNavigationBarHidden(true, false);
}

platform::ui::Rect ScreenHeader::placeAtTop(platform::ui::View& header, const platform::ui::Rect& bounds) {
    header.setFrame({0, 0, bounds.width(), kHeight});
    return {0, kHeight, bounds.width(), bounds.height() - kHeight};
}

}  // namespace tandivo
