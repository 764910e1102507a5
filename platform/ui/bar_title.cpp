/*
 * Creates bar titles and divides a bar's width between the title and its buttons.
 */
#include "platform/ui/bar_title.h"

#include <algorithm>

#include "platform/ui/label.h"
#include "platform/ui/summary_label.h"
#include "platform/ui/text_metric.h"
#include "platform/ui/view.h"

namespace platform::ui {
namespace {

// Must not exceed kCentredShrink, or a title kept centred could need more shrinking than its label
// allows.
constexpr double kTitleMinimumScale = 0.6;
constexpr double kButtonShare = 0.5;
// A title a little wider than the centred room stays centred, a little smaller, rather than off-centre.
constexpr double kCentredShrink = 0.85;

}  // namespace

std::shared_ptr<SummaryLabel> BarTitle::make(const std::string& identifier, Font font) {
    auto title = std::make_shared<SummaryLabel>(SummaryLabel::kTitleLines);
    if (!identifier.empty()) title->setIdentifier(identifier);
    title->setFont(font);
    title->setAlignment(TextAlignment::Center);
    title->setMinimumScaleFactor(kTitleMinimumScale);
    return title;
}

void BarTitle::place(Label& title, double barWidth, double left, double right, double top, double height) {
    // Twice the narrower side, measured from the bar's middle: a bar of 320 with 60 to 280 free
    // gives min(100, 120) * 2 = 200.
    const double centredWidth = std::max(0.0, std::min(barWidth / 2 - left, right - barWidth / 2) * 2);
    // Set before measuring, since an earlier call may have left the title on several lines. With
    // 200 centred, text of 220 stays (187 fits), while 240 (204) takes the whole free room.
    title.setNumberOfLines(1);
    const double needed = title.sizeThatFits({0, 0}).width;
    if (needed * kCentredShrink <= centredWidth) {
        title.setFrame({(barWidth - centredWidth) / 2, top, centredWidth, height});
        return;
    }
    title.setNumberOfLines(SummaryLabel::kTitleLines);
    title.setFrame({left, top, std::max(0.0, right - left), height});
}

double BarTitle::buttonWidth(const View& button, double barWidth) {
    if (button.hidden()) return 0;
    return std::min(button.sizeThatFits({}).width, barWidth * kButtonShare);
}

}  // namespace platform::ui
