#include "alt_conversation/TGTextMessageCell.h"

#include "alt_conversation/TGTextMessageCellLayout.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/ui/text_view_delegate.h"

namespace tandivo {

// Writes every address a member opens from a bubble to the system log, and lets it open.
class TGTextMessageCell::LinkLog : public platform::ui::TextViewDelegate {
public:
    bool shouldInteractWithURL(platform::ui::TextView&, const std::string& address, platform::ui::TextRange) override {
        platform::systemLog(platform::format("%@", {address}));
        return true;
    }
};

TGTextMessageCell::TGTextMessageCell()
    : textLabel2_(std::make_shared<platform::ui::TextView>()), linkLog_(std::make_shared<LinkLog>()) {
    textLabel2_->setEditable(false);
    textLabel2_->setDetectsLinks(true);
    textLabel2_->setUserInteractionEnabled(true);
    textLabel2_->setBackgroundColor(platform::ui::Color::clear());
    // The layout measured the text from the label's top left corner, without the view's own insets.
    textLabel2_->setTextContainerInset({});
    textLabel2_->setLineFragmentPadding(0);
    textLabel2_->setDelegate(linkLog_);
    bubbleView()->addSubview(textLabel2_);
    addStatusViews();
}

void TGTextMessageCell::setLayout(std::shared_ptr<platform::ui::ChatCellLayout> layout) {
    TGBaseMessageCell::setLayout(layout);
    const auto* text = dynamic_cast<const TGTextMessageCellLayout*>(layout.get());
    if (!text) return;
    applyBubbleImage(*text);
    textLabel2_->setFrame(text->textLabelFrame());
    textLabel2_->setFont(TGBubbleStyle::textFont());
    // The layout's own lines, fonts and highlights, so the text sits exactly where the bubble measured it.
    textLabel2_->setTextLayout(text->textLayout());
    applyStatus(*text);
}

}  // namespace tandivo
