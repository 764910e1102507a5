/*
 * Measures a notice's text, centres it in the cell and puts a background around it. The base
 * constructor sets only the width, as the text is still empty then; a subclass fills text_ and
 * afterwards calls calculateLayout. The background picture is drawn on first use and shared by all
 * layouts.
 */
#include "alt_conversation/TGNoticeMessageCellLayout.h"

#include <cmath>
#include <mutex>

#include "platform/ui/canvas.h"
#include "platform/ui/drawn_image.h"
#include "platform/ui/fitting_size.h"
#include "platform/ui/text_container.h"

namespace tandivo {

namespace {
constexpr double kBackgroundSide = 20;
}  // namespace

std::shared_ptr<const platform::ui::StretchableImage> TGNoticeMessageCellLayout::systemMessageBackground() {
    static std::once_flag once;
    static std::shared_ptr<const platform::ui::StretchableImage> background;
    // Layouts may be built on different queues: the first caller draws the picture, and others
    // wait until it is ready.
    std::call_once(once, [] {
        using namespace platform::ui;
        const Color fill{0.2, 0.2, 0.2, 0.25};
        platform::media::Image image = DrawnImage::make({kBackgroundSide, kBackgroundSide}, [&](Canvas& canvas) {
            // A corner radius of half the side turns the square into a circle.
            canvas.fillRect({0, 0, kBackgroundSide, kBackgroundSide}, fill, kBackgroundSide / 2);
        });
        // Caps of 10 on a side of 20 keep the round ends unscaled when the picture is stretched.
        const int cap = static_cast<int>(kBackgroundSide / 2);
        background = std::make_shared<const StretchableImage>(StretchableImage::withCaps(std::move(image), cap, cap));
    });
    return background;
}

TGNoticeMessageCellLayout::TGNoticeMessageCellLayout(MyTD_Message message, double cellWidth,
                                                     std::weak_ptr<MyConversationCellActions> vc,
                                                     std::string reuseIdentifier, platform::ui::EdgeInsets insets)
    : message_(std::move(message)),
      vc_(std::move(vc)),
      reuseIdentifier_(std::move(reuseIdentifier)),
      insets_(insets),
      backgroundImage_(systemMessageBackground()) {
    setWidth(cellWidth);
}

void TGNoticeMessageCellLayout::calculateLayout() {
    setHeight(0);
    labelFrame_ = backgroundImageViewFrame_ = {};
    // Without text the row has height 0 and empty frames, so no bare background is left.
    if (text_.length() == 0) return;
    const platform::ui::Size size =
        platform::ui::fittingSize(text_, {std::ceil(width() * 0.75), platform::ui::TextContainer::kUnbounded});
    // In a cell 320 wide the text wraps at 240. If it measures 100 x 32, the label goes to x 110,
    // y 4; with insets of 2 on each side the background is 104 x 36 at x 108, y 2, and the row is
    // 44 high.
    labelFrame_ = {width() * 0.5 - size.width * 0.5, 4, size.width, size.height};
    backgroundImageViewFrame_ = {labelFrame_.minX() - insets_.left, labelFrame_.minY() - insets_.top,
                                 insets_.left + size.width + insets_.right, insets_.top + size.height + insets_.bottom};
    setHeight(backgroundImageViewFrame_.size.height + 8);
}

}  // namespace tandivo
