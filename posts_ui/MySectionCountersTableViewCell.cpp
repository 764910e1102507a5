#include "posts_ui/MySectionCountersTableViewCell.h"

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "posts_ui/PostCounterViews.h"

namespace tandivo {
namespace {

constexpr double kIconSide = 20;
constexpr double kMargin = 12;
constexpr double kIconGap = 4;

}  // namespace

MySectionCountersTableViewCell::MySectionCountersTableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    likesLabel_ = postCounterLabel("likesLabel");
    visualizationsLabel_ = postCounterLabel("visualizationsLabel");
    commentsLabel_ = postCounterLabel("commentsLabel");
    // The marks a post's footer shows beside the same counters.
    likesIcon_ = postCounterMark("likesIcon", "post_like_no.png");
    visualizationsIcon_ = postCounterMark("visualizationsIcon", "post_seen_no.png");
    commentsIcon_ = postCounterMark("commentsIcon", "post_comments.png");
    for (const auto& part : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             likesIcon_, likesLabel_, visualizationsIcon_, visualizationsLabel_, commentsIcon_, commentsLabel_}) {
        contentView()->addSubview(part);
    }
}

void MySectionCountersTableViewCell::setSection(const MyTD_Section& section) {
    likesLabel_->setText(postCounterText(section.counters.counter_post_likes));
    visualizationsLabel_->setText(postCounterText(section.counters.counter_post_visualizations));
    commentsLabel_->setText(postCounterText(section.counters.counter_messages_sent));
}

void MySectionCountersTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double third = bounds.width() / 3;
    const double iconTop = (bounds.height() - kIconSide) / 2;
    // Each counter in a third of the row: its mark, then its number; in the post footers' order (messages,
    // likes, views), so a member finds each in the same place on both.
    const std::pair<std::shared_ptr<platform::ui::ImageView>, std::shared_ptr<platform::ui::Label>> counters[] = {
        {commentsIcon_, commentsLabel_}, {likesIcon_, likesLabel_}, {visualizationsIcon_, visualizationsLabel_}};
    double x = 0;
    for (const auto& [icon, label] : counters) {
        const double iconX = x + kMargin;
        icon->setFrame({iconX, iconTop, kIconSide, kIconSide});
        const double labelX = iconX + kIconSide + kIconGap;
        label->setFrame({labelX, 0, x + third - labelX, bounds.height()});
        x += third;
    }
}

}  // namespace tandivo
