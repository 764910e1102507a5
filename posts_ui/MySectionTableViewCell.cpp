#include "posts_ui/MySectionTableViewCell.h"

#include <algorithm>

#include "core/MyUtils.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/ImageResources.h"
#include "posts_ui/MySectionHeaderUITableViewCell.h"

namespace tandivo {
namespace {

constexpr double kTitleBandHeight = 36;
constexpr double kDescriptionBandHeight = 48;
constexpr double kInset = 8;

// The card's picture placeholder shows at its own size on a plain ground, never stretched over the card.
constexpr platform::ui::Color kSectionCardPlaceholderGround = platform::ui::Color::rgb(0xEFEFF4);

// A band's text stands for the section its card opens: as many lines as the band holds, the last ending in
// "…" when the text needs more.
std::shared_ptr<platform::ui::SummaryLabel> bandText(const std::string& identifier, platform::ui::Font font) {
    auto label = std::make_shared<platform::ui::SummaryLabel>();
    label->setIdentifier(identifier);
    label->setFont(font);
    return label;
}

}  // namespace

MySectionTableViewCell::MySectionTableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    setClipsToBounds(true);
    imageView_ = std::make_shared<platform::ui::ImageView>();
    imageView_->setIdentifier("imageView");
    imageView_->setClipsToBounds(true);
    titleBack_ = std::make_shared<platform::ui::View>();
    titleBack_->setIdentifier("titleBack");
    titleText_ = bandText("titleText", platform::ui::Font::boldSystem(16));
    descriptionBack_ = std::make_shared<platform::ui::View>();
    descriptionBack_->setIdentifier("descriptionBack");
    descriptionText_ = bandText("descriptionText", platform::ui::Font::system(13));
    // A long title or description wraps inside its band and ends in "…" at the band's last line.
    titleBack_->setClipsToBounds(true);
    descriptionBack_->setClipsToBounds(true);
    titleBack_->addSubview(titleText_);
    descriptionBack_->addSubview(descriptionText_);
    contentView()->addSubview(imageView_);
    contentView()->addSubview(titleBack_);
    contentView()->addSubview(descriptionBack_);
}

platform::ui::Color MySectionTableViewCell::cardColor(const std::string& value, platform::ui::Color defaultColor) {
    if (value.empty()) return defaultColor;
    if (value == "TRASPARENT") return platform::ui::Color::clear();
    return MyUtils::colorFromHexString(value);
}

void MySectionTableViewCell::setSection(const MyTD_Section& section) {
    platform::assertMainQueue("MySectionTableViewCell::setSection");
    fill_.begin();
    const auto& details = section.details;
    titleText_->setText(details.title);
    descriptionText_->setText(details.desc);
    titleText_->setTextColor(cardColor(details.color_title_text, kDefaultTitleText));
    titleBack_->setBackgroundColor(cardColor(details.color_title_back, kDefaultTitleBack));
    descriptionText_->setTextColor(cardColor(details.color_desc_text, kDefaultDescText));
    descriptionBack_->setBackgroundColor(cardColor(details.color_desc_back, kDefaultDescBack));
    // The placeholder pixel for pixel (at the screen's scale), in the middle of the part the bands leave.
    platform::media::Image placeholder = ImageResources::imageNamed(MySectionHeaderUITableViewCell::kEmptyImage);
    placeholder.setScale(platform::ui::Application::current().screen().scale);
    imageView_->setImage(placeholder);
    imageView_->setContentMode(platform::ui::ContentMode::Center);
    imageView_->setBackgroundColor(kSectionCardPlaceholderGround);
    showsPlaceholder_ = true;
    setNeedsLayout();
    auto self = std::static_pointer_cast<MySectionTableViewCell>(shared_from_this());
    details.getThumbnailWithCompletion(fill_.later(self, [](MySectionTableViewCell& cell, const auto& image, const auto&) {
        if (!image) return;
        cell.imageView_->setImage(*image);
        cell.imageView_->setContentMode(platform::ui::ContentMode::AspectFill);
        cell.showsPlaceholder_ = false;
        cell.setNeedsLayout();
    }));
}

void MySectionTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double descriptionTop = bounds.height() - kDescriptionBandHeight;
    // A thumbnail lies under the bands too (a clear band shows it); the placeholder only above them.
    imageView_->setFrame(showsPlaceholder_ ? platform::ui::Rect{0, 0, bounds.width(), std::max(0.0, descriptionTop - kTitleBandHeight)}
                                           : bounds);
    titleBack_->setFrame({0, descriptionTop - kTitleBandHeight, bounds.width(), kTitleBandHeight});
    descriptionBack_->setFrame({0, descriptionTop, bounds.width(), kDescriptionBandHeight});
    titleText_->setFrame({kInset, 0, bounds.width() - 2 * kInset, kTitleBandHeight});
    descriptionText_->setFrame({kInset, 0, bounds.width() - 2 * kInset, kDescriptionBandHeight});
    titleText_->fitLinesToHeight();
    descriptionText_->fitLinesToHeight();
}

}  // namespace tandivo
