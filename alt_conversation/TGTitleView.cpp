/*
 * Shows a title and a smaller grey detail by setting label frames directly. A changed text or a
 * change of traits ends in updateLayouts, which picks one of two layouts. Either one measures both
 * labels afresh, sets the view's own frame from the wider or the summed width, then places the
 * labels inside it.
 */
#include "alt_conversation/TGTitleView.h"

#include <algorithm>

#include "platform/ui/text_container.h"

namespace tandivo {
namespace {

using platform::ui::Size;

constexpr double kRegularMaximumWidth = 200;
constexpr double kCompactMaximumWidth = 350;

Size unboundedSize(const platform::ui::Label& label) {
    return label.sizeThatFits({platform::ui::TextContainer::kUnbounded, platform::ui::TextContainer::kUnbounded});
}

}  // namespace

TGTitleView::TGTitleView()
    : titleLabel_(std::make_shared<platform::ui::Label>("Title")), detailLabel_(std::make_shared<platform::ui::Label>("detail")) {
    titleLabel_->setFont(platform::ui::Font::mediumSystem(17));
    titleLabel_->setTextColor(platform::ui::Color::black());
    titleLabel_->setAlignment(platform::ui::TextAlignment::Center);
    detailLabel_->setFont(platform::ui::Font::system(12));
    detailLabel_->setTextColor(platform::ui::Color::gray());
    detailLabel_->setAlignment(platform::ui::TextAlignment::Center);
    addSubview(titleLabel_);
    addSubview(detailLabel_);
    // The first frame is the regular one, measured from the placeholder texts whatever the size
    // class; the next new text or trait change picks again.
    setupRegularLayouts();
}

void TGTitleView::setTitle(const std::string& title) {
    if (title == titleLabel_->text()) return;
    titleLabel_->setText(title);
    updateLayouts();
}

void TGTitleView::setDetail(const std::string& detail) {
    if (detail == detailLabel_->text()) return;
    detailLabel_->setText(detail);
    updateLayouts();
}

void TGTitleView::updateLayouts() {
    if (traitCollection().verticalSizeClass == platform::ui::SizeClass::Compact) {
        setupCompactLayouts();
    } else {
        setupRegularLayouts();
    }
}

void TGTitleView::setupRegularLayouts() {
    const Size title = unboundedSize(*titleLabel_);
    const Size detail = unboundedSize(*detailLabel_);
    // The wider text sets the width up to the cap: 120 and 90 give 120, while 260 and 90 give 200.
    const double width = std::min(std::max(title.width, detail.width), kRegularMaximumWidth);
    setFrame({0, 0, width, 44});
    titleLabel_->setFrame({0, 4, width, title.height});
    // The detail's bottom sits at 40 of 44, as far from the lower edge as the title's top is from
    // the upper one.
    detailLabel_->setFrame({0, 40 - detail.height, width, detail.height});
}

void TGTitleView::setupCompactLayouts() {
    const Size title = unboundedSize(*titleLabel_);
    const Size detail = unboundedSize(*detailLabel_);
    // Texts 100 and 60 wide give 168, so the detail starts at 108, 8 past the title's end.
    const double width = std::min(title.width + 8 + detail.width, kCompactMaximumWidth);
    setFrame({0, 0, width, 40});
    titleLabel_->setFrame({0, 20 - title.height * 0.5, title.width, title.height});
    detailLabel_->setFrame({width - detail.width, 20 - detail.height * 0.5, detail.width, detail.height});
}

void TGTitleView::traitCollectionDidChange(const platform::ui::TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    updateLayouts();
}

}  // namespace tandivo
