#include "posts_ui/MySectionCountersTableViewCell.h"

#include "platform/foundation/format.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/ImageResources.h"

namespace tandivo {
namespace {

constexpr double kSectionCountersCellIconSide = 20;
constexpr double kSectionCountersCellMargin = 12;
constexpr double kSectionCountersCellIconGap = 4;

std::shared_ptr<platform::ui::Label> sectionCountersCellCounter(const std::string& identifier) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(platform::ui::Font::system(12));
    label->setTextColor(platform::ui::Color::darkGray());
    return label;
}

std::shared_ptr<platform::ui::ImageView> sectionCountersCellIcon(const std::string& identifier, const std::string& picture) {
    auto view = std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed(picture));
    view->setIdentifier(identifier);
    view->setContentMode(platform::ui::ContentMode::AspectFit);
    return view;
}

std::string sectionCountersCellCounterText(int64_t number) { return platform::format("(%d)", {number}); }

}  // namespace

MySectionCountersTableViewCell::MySectionCountersTableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    likesLabel_ = sectionCountersCellCounter("likesLabel");
    visualizationsLabel_ = sectionCountersCellCounter("visualizationsLabel");
    commentsLabel_ = sectionCountersCellCounter("commentsLabel");
    // The marks a post's footer shows beside the same counters.
    likesIcon_ = sectionCountersCellIcon("likesIcon", "post_like_no.png");
    visualizationsIcon_ = sectionCountersCellIcon("visualizationsIcon", "post_seen_no.png");
    commentsIcon_ = sectionCountersCellIcon("commentsIcon", "post_comments.png");
    for (const auto& part : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             likesIcon_, likesLabel_, visualizationsIcon_, visualizationsLabel_, commentsIcon_, commentsLabel_}) {
        contentView()->addSubview(part);
    }
}

void MySectionCountersTableViewCell::setSection(const MyTD_Section& section) {
    likesLabel_->setText(sectionCountersCellCounterText(section.counters.counter_post_likes));
    visualizationsLabel_->setText(sectionCountersCellCounterText(section.counters.counter_post_visualizations));
    commentsLabel_->setText(sectionCountersCellCounterText(section.counters.counter_messages_sent));
}

void MySectionCountersTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double third = bounds.width() / 3;
    const double iconTop = (bounds.height() - kSectionCountersCellIconSide) / 2;
    // Each counter in a third of the row: its mark, then its number.
    const std::pair<std::shared_ptr<platform::ui::ImageView>, std::shared_ptr<platform::ui::Label>> counters[] = {
        {likesIcon_, likesLabel_}, {visualizationsIcon_, visualizationsLabel_}, {commentsIcon_, commentsLabel_}};
    double x = 0;
    for (const auto& [icon, label] : counters) {
        const double iconX = x + kSectionCountersCellMargin;
        icon->setFrame({iconX, iconTop, kSectionCountersCellIconSide, kSectionCountersCellIconSide});
        const double labelX = iconX + kSectionCountersCellIconSide + kSectionCountersCellIconGap;
        label->setFrame({labelX, 0, x + third - labelX, bounds.height()});
        x += third;
    }
}

}  // namespace tandivo
