#include "posts_ui/MySectionCountersTableViewCell.h"

#include "platform/foundation/format.h"
#include "platform/ui/label.h"

namespace tandivo {
namespace {

std::shared_ptr<platform::ui::Label> sectionCountersCellCounter(const std::string& identifier) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(platform::ui::Font::system(12));
    label->setTextColor(platform::ui::Color::darkGray());
    return label;
}

std::string sectionCountersCellCounterText(int64_t number) { return platform::format("(%d)", {number}); }

}  // namespace

MySectionCountersTableViewCell::MySectionCountersTableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    likesLabel_ = sectionCountersCellCounter("likesLabel");
    visualizationsLabel_ = sectionCountersCellCounter("visualizationsLabel");
    commentsLabel_ = sectionCountersCellCounter("commentsLabel");
    contentView()->addSubview(likesLabel_);
    contentView()->addSubview(visualizationsLabel_);
    contentView()->addSubview(commentsLabel_);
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
    likesLabel_->setFrame({12, 0, third - 12, bounds.height()});
    visualizationsLabel_->setFrame({third, 0, third, bounds.height()});
    commentsLabel_->setFrame({2 * third, 0, third, bounds.height()});
}

}  // namespace tandivo
