/*
 * Draws the row that heads an event post: a coloured date square at the left and three lines of
 * text beside it. The constructor builds the two labels of its own, while the section and date
 * labels come from the base cell. setTitle fills everything in one pass, and authorArrived goes
 * through it again with the values of the post the cell holds. Layout lets the base class go
 * first, so that the frames set here are the ones that stay.
 */
#include "posts_ui/MyPostEventProfileTableViewCell.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/MyUtils.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/ui/label.h"
#include "posts/MyTD_Section.h"

namespace tandivo {
namespace {

constexpr double kMargin = 10;
constexpr double kDateSide = 60;
// Margin, date square, margin: 10 + 60 + 10 puts the text at 80.
constexpr double kTextLeft = 2 * kMargin + kDateSide;
constexpr int32_t kMonthCharacters = 3;
// Lets the 15 point title go down to 11.25 points.
constexpr double kTitleMinimumScale = 0.75;

// The first three characters (never half of one), upper-cased.
std::string shortMonth(const std::string& month) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(month);
    // Moves by whole code points and stops at the end of the text, so a month of fewer than three
    // characters is kept whole.
    const int32_t end = text.moveIndex32(0, kMonthCharacters);
    icu::UnicodeString cut(text, 0, end);
    // The root locale keeps the upper-casing independent of the Device's language; Turkish rules,
    // for one, would turn i into a dotted capital.
    cut.toUpper(icu::Locale::getRoot());
    std::string upper;
    cut.toUTF8String(upper);
    return upper;
}

}  // namespace

MyPostEventProfileTableViewCell::MyPostEventProfileTableViewCell() {
    eventDate_ = std::make_shared<platform::ui::Label>();
    eventDate_->setIdentifier("eventDate");
    eventDate_->setNumberOfLines(2);
    eventDate_->setAlignment(platform::ui::TextAlignment::Center);
    eventDate_->setFont(platform::ui::Font::boldSystem(18));
    eventDate_->setTextColor(platform::ui::Color::white());
    eventDate_->setBackgroundColor(MyUtils::colorFromHexString("#74BD91"));
    eventDate_->setClipsToBounds(true);
    eventDate_->setCornerRadius(8);
    eventTitle_ = std::make_shared<platform::ui::Label>();
    eventTitle_->setIdentifier("eventTitle");
    eventTitle_->setFont(platform::ui::Font::boldSystem(15));
    // The row has one line for the title: a longer one shrinks before it is cut.
    eventTitle_->setMinimumScaleFactor(kTitleMinimumScale);
    contentView()->addSubview(eventDate_);
    contentView()->addSubview(eventTitle_);
}

void MyPostEventProfileTableViewCell::clearOwnOutlets() {
    eventDate_->setText("");
    eventTitle_->setText("");
}

// Reads post_ without a check, so the cell must already hold its post when this is called. The
// author's record itself is not used.
void MyPostEventProfileTableViewCell::authorArrived(const MyTD_User_Public&) {
    setTitle(post_->main.title, post_->details.timestamp_creation, shownSection(), post_->main.event_date);
}

void MyPostEventProfileTableViewCell::setTitle(const std::string& title, int64_t creationMs,
                                               const std::optional<MyTD_Section>& section, int64_t eventMs) {
    eventTitle_->setText(title);
    setDateAndSection(creationMs, section);
    eventDate_->setText(eventDateText(eventMs));
}

std::string MyPostEventProfileTableViewCell::eventDateText(int64_t eventMs) {
    // Must come before the formatting, which would turn a missing date into a real day.
    if (eventMs <= 0) return "";
    const std::string day = platform::DateFormatter::current("dd").format(eventMs);
    const std::string month = shortMonth(platform::DateFormatter::current("MMM").format(eventMs));
    // Day "05" and month "March" give "05", a line break and "MAR", which fill the label's two
    // lines.
    return platform::format("%@\n%@", {day, month});
}

void MyPostEventProfileTableViewCell::layoutSubviews() {
    PostHeaderCell::layoutSubviews();
    // A right edge left of 80 gives a width of 0, never a negative one.
    const double width = std::max(0.0, textRight() - kTextLeft);
    // Centred by height: in a row 80 high the square starts at 10.
    eventDate_->setFrame({kMargin, (contentView()->bounds().height() - kDateSide) / 2, kDateSide, kDateSide});
    eventTitle_->setFrame({kTextLeft, 10, width, 22});
    sectionLabel()->setFrame({kTextLeft, 34, width, 16});
    newsDate()->setFrame({kTextLeft, 52, width, 16});
}

}  // namespace tandivo
