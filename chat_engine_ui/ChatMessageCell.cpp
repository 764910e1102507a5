/*
 * Builds, fills and lays out the parts of a message row for its subclasses. Their constructors
 * take views from the make functions, which also add them to the content view; parts() then tells
 * the shared code which of these the row has, with null for none. configureCommon and
 * configureText fill the parts and ask for a new layout. sizeThatFits and layoutSubviews both go
 * through layoutRow, so the measured height and the frames come from the same arithmetic. The
 * texts must be set before either runs, since an empty day header takes no room.
 */
#include "chat_engine_ui/ChatMessageCell.h"

#include <algorithm>
#include <cmath>

#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine_ui/ChatMessagesTVC.h"
#include "chat_engine_ui/ChatStyles.h"
#include "platform/foundation/date_formatter.h"
#include "platform/runtime/device.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/tap_gesture_recognizer.h"

namespace tandivo::chat {
namespace {

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::Rect;
using platform::ui::Size;

constexpr double kMargin = 8;
constexpr double kBalloonPadding = 8;  // around a balloon's content
constexpr double kHeaderHeight = 24;
constexpr double kNameHeight = 18;
constexpr double kTimeHeight = 14;
constexpr double kStatusSide = 14;
// The widest part of the row a balloon may take, leaving the other side visibly free: 240 of a row
// 320 wide.
constexpr double kBalloonShare = 0.75;
constexpr Color kBrown{0.6, 0.4, 0.2, 1};

// Null means that the status has no icon, and setStatusImage then empties the view. A new status
// needs a case here to show a mark.
const char* statusIconName(int32_t status) {
    switch (status) {
        case ChatMessage::kStatusSending:
        case ChatMessage::kStatusUploading:
            return "chat_watch.png";
        case ChatMessage::kStatusSent:
            return "chat_check.png";
        // Seen is beyond received: it shows at least what received shows.
        case ChatMessage::kStatusReturnReceipt:
        case ChatMessage::kStatusSeen:
            return "chat_double_check.png";
        case ChatMessage::kStatusFailed:
            return "chat_failed.png";
        default:
            return nullptr;
    }
}

// The icon's shape in one colour: every pixel takes the colour, its coverage kept.
platform::media::Image chatStatusMarkIn(platform::media::Image icon, Color color) {
    // Maps a colour part from 0..1 to a byte, clamping first so that a value out of range cannot
    // wrap: 0.6 gives 153 and 1.2 gives 255.
    const auto channel = [](double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            // Only the alpha of the icon's pixel is used. It is scaled by the colour's own alpha,
            // so a pixel of 128 under a colour of alpha 0.5 ends at 64 and smooth edges stay
            // smooth.
            const uint8_t coverage = icon.pixel(x, y).a;
            icon.setPixel(x, y, {channel(color.r), channel(color.g), channel(color.b),
                                 static_cast<uint8_t>(std::lround(coverage * std::clamp(color.a, 0.0, 1.0)))});
        }
    }
    return icon;
}

bool fits(const std::vector<ChatMessageComponents::Match>& matches, size_t length) {
    return std::all_of(matches.begin(), matches.end(), [length](const auto& match) {
        // The first test keeps the subtraction from going below zero, and comparing with the rest
        // of the text avoids a sum that could overflow. In a text of length 10, a match at 8 may
        // be 2 long but not 3.
        return match.location <= length && match.length <= length - match.location;
    });
}

}  // namespace

ChatMessageCell::ChatMessageCell() { setSelectionStyle(platform::ui::CellSelectionStyle::None); }

// Here d is the distance in days from the previous row, or from the message to now for the first
// row, and decides whether there is a header at all. The wording depends on e, the days from the
// message to now: 0 and 1 have their own words, 2 to 7 give the weekday's name, and 8 or more give
// day and month.
std::optional<std::string> ChatMessageCell::formatDateMessage(int64_t d, const ChatMessage& message, int row) {
    if (d <= 0 && row != 0) return std::nullopt;
    const int64_t e = ChatUtil::daysBetweenDate(message.date, platform::Device::current().nowMs());
    if (e == 1) return ChatLocal::translate("yesterday");
    if (e == 0) return ChatLocal::translate("today");
    if (e > 7) return platform::DateFormatter::current("dd MMM").format(message.date);
    return platform::DateFormatter::current("EEEE").format(message.date);
}

std::string ChatMessageCell::dayHeader(const std::vector<ChatMessage>& messages, int row) {
    if (row < 0 || static_cast<size_t>(row) >= messages.size()) return "";
    const ChatMessage& message = messages[static_cast<size_t>(row)];
    // The first row has no predecessor and is measured against now, so a first message from today
    // gets no header. Further down, a message from today that follows one from yesterday has d = 1
    // and gets the \"today\" header.
    const int64_t d = row == 0 ? ChatUtil::daysBetweenDate(message.date, platform::Device::current().nowMs())
                               : ChatUtil::daysBetweenDate(messages[static_cast<size_t>(row) - 1].date, message.date);
    if (d < 1) return "";
    return formatDateMessage(d, message, row).value_or("");
}

std::string ChatMessageCell::displayUserOfMessage(const ChatMessage& message) {
    const std::string full = message.senderFullname.value_or("");
    const auto first = full.find_first_not_of(" \t");
    // Trims spaces and tabs at both ends: in \" Ann \" the first letter is at 1 and the last at 3,
    // so three characters are kept. A name of blanks only becomes empty and falls through to the
    // sender's id.
    const std::string name = first == std::string::npos ? "" : full.substr(first, full.find_last_not_of(" \t") - first + 1);
    // The literal text \"(null)\" counts as no name, too.
    if (!name.empty() && name != "(null)") return name;
    return message.sender.value_or("");
}

void ChatMessageCell::attributedString(platform::ui::Label& label, const ChatMessage& message,
                                       const ChatRowComponents& rowComponents) {
    platform::ui::StyledText styled(message.text.value_or(""));
    styled.setFont(label.font(), {0, styled.length()});
    // A message without an id cannot have an entry in the components and keeps its plain colours.
    const auto found = message.messageId ? rowComponents.find(*message.messageId) : rowComponents.end();
    if (found != rowComponents.end()) {
        const ChatMessageComponents& components = found->second;
        // An analysis of an earlier text of this message may not fit the one shown now.
        if (fits(components.urlsMatches, styled.length()) && fits(components.chatLinkMatches, styled.length())) {
            // Reached only when both lists fit: one range outside the text leaves the whole text
            // uncoloured, as ranges from another text would mark the wrong words.
            for (const auto& match : components.urlsMatches) styled.setColor(Color::blue(), {match.location, match.length});
            for (const auto& match : components.chatLinkMatches) styled.setColor(kBrown, {match.location, match.length});
        }
    }
    label.setAttributedText(std::move(styled));
}

void ChatMessageCell::setStatusImage(const ChatMessage& message, platform::ui::ImageView& statusImage,
                                     std::optional<Color> marks) {
    const char* name = statusIconName(message.status);
    if (!name) {
        statusImage.setImage(std::nullopt);
        return;
    }
    platform::media::Image icon = platform::ui::BundleImages::named(name);
    // A failed message keeps its icon's own colours even when the marks are recoloured, so it
    // stands out from the other states.
    if (marks && message.status != ChatMessage::kStatusFailed) icon = chatStatusMarkIn(std::move(icon), *marks);
    statusImage.setImage(std::move(icon));
}

Size ChatMessageCell::computeImageSize(const ChatMessage& message) {
    const auto& metadata = message.metadata;
    if (!metadata || metadata->width <= 0 || metadata->height <= 0) return {kImageSide, kImageSide};
    // The width is fixed and the height follows the picture's proportions, up to a square. A 400
    // by 300 picture gets three quarters of the side as its height; a 300 by 400 one would need
    // four thirds and is cut back to the side. Missing or non-positive measures give the square,
    // which also rules out a division by zero.
    const double height = kImageSide * static_cast<double>(metadata->height) / static_cast<double>(metadata->width);
    return {kImageSide, std::min(kImageSide, height)};
}

void ChatMessageCell::configureCommon(const ChatMessage& message, const std::vector<ChatMessage>& messages, int row) {
    shownMessageId_ = message.messageId.value_or("");
    // The subclass decides through these pointers what is filled, so a part left null in parts()
    // is skipped here and in layoutRow alike.
    const RowParts row_parts = parts();
    if (row_parts.timeLabel) row_parts.timeLabel->setText(message.dateFormattedForListView());
    if (row_parts.dateLabel) row_parts.dateLabel->setText(dayHeader(messages, row));
    if (row_parts.usernameLabel) row_parts.usernameLabel->setText(displayUserOfMessage(message));
    if (row_parts.statusImageView) setStatusImage(message, *row_parts.statusImageView, statusMarksColor());
    if (row_parts.balloon) {
        row_parts.balloon->setClipsToBounds(true);
        row_parts.balloon->setCornerRadius(8);
    }
    // Needed because the new texts can change the row's geometry, for instance when the day header
    // appears or goes away.
    setNeedsLayout();
}

void ChatMessageCell::configureText(platform::ui::View& balloon, platform::ui::Label& messageLabel,
                                    const ChatMessage& message, const std::vector<ChatMessage>& messages, int row,
                                    ChatMessagesTVC& viewController, const ChatRowComponents& rowComponents) {
    const ChatStyles& styles = ChatStyles::sharedInstance();
    balloon.setBackgroundColor(outgoing() ? styles.ballonRightBackgroundColor : styles.ballonLeftBackgroundColor);
    attachRecognizers(messageLabel, viewController);
    // The font has to be set before attributedString, which reads it back from the label and
    // applies it to the whole styled text.
    messageLabel.setFont(styles.ballonFont);
    messageLabel.setTextColor(outgoing() ? styles.ballonRightTextColor : styles.ballonLeftTextColor);
    attributedString(messageLabel, message, rowComponents);
    configureCommon(message, messages, row);
}

std::shared_ptr<platform::ui::Label> ChatMessageCell::makeDateLabel() {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier("dateLabel");
    label->setFont(Font::system(12));
    label->setTextColor(Color::gray());
    label->setAlignment(platform::ui::TextAlignment::Center);
    contentView()->addSubview(label);
    return label;
}

std::shared_ptr<platform::ui::Label> ChatMessageCell::makeUsernameLabel() {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier("usernameLabel");
    label->setFont(Font::boldSystem(12));
    label->setTextColor(Color::darkGray());
    contentView()->addSubview(label);
    return label;
}

std::shared_ptr<platform::ui::View> ChatMessageCell::makeBalloon() {
    auto balloon = std::make_shared<platform::ui::View>();
    balloon->setIdentifier("messageBackgroundView");
    balloon->setTag(kBalloonTag);
    contentView()->addSubview(balloon);
    return balloon;
}

std::shared_ptr<platform::ui::Label> ChatMessageCell::makeTimeLabel() {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier("timeLabel");
    label->setFont(Font::system(10));
    label->setTextColor(Color::gray());
    label->setAlignment(platform::ui::TextAlignment::Right);
    contentView()->addSubview(label);
    return label;
}

std::shared_ptr<platform::ui::ImageView> ChatMessageCell::makeStatusImageView() {
    auto image = std::make_shared<platform::ui::ImageView>();
    image->setIdentifier("statusImageView");
    image->setContentMode(platform::ui::ContentMode::AspectFit);
    contentView()->addSubview(image);
    return image;
}

std::shared_ptr<platform::ui::Label> ChatMessageCell::makeMessageLabel() {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier("messageLabel");
    label->setTag(kMessageLabelTag);
    label->setNumberOfLines(0);
    label->setLineBreak(platform::ui::LineBreak::WordWrap);
    contentView()->addSubview(label);
    return label;
}

std::shared_ptr<platform::ui::ImageView> ChatMessageCell::makeMessageImageView() {
    auto image = std::make_shared<platform::ui::ImageView>();
    image->setIdentifier("messageImageView");
    image->setContentMode(platform::ui::ContentMode::AspectFit);
    contentView()->addSubview(image);
    return image;
}

void ChatMessageCell::attachRecognizers(platform::ui::View& view, ChatMessagesTVC& viewController) {
    // configure runs again each time the cell is reused; without this flag the recognisers would
    // pile up and one tap would be reported several times. The view and controller of the first
    // call therefore stay the ones in use.
    if (recognizersAttached_) return;
    recognizersAttached_ = true;
    // Weak, so that a cell does not keep its message screen alive; a gesture arriving after the
    // screen is gone does nothing.
    std::weak_ptr<ChatMessagesTVC> table = viewController.weakSelf();
    view.addGestureRecognizer(std::make_shared<platform::ui::LongPressGestureRecognizer>(
        [table](platform::ui::LongPressGestureRecognizer& recognizer) {
            if (auto self = table.lock()) self->longTapOnCell(recognizer);
        }));
    view.addGestureRecognizer(
        std::make_shared<platform::ui::TapGestureRecognizer>([table](platform::ui::TapGestureRecognizer& recognizer) {
            if (auto self = table.lock()) self->tapOnCell(recognizer);
        }));
    view.setUserInteractionEnabled(true);
}

// Measures with apply off, so no frame is touched. The texts and, for a picture, its size must
// already be set.
Size ChatMessageCell::sizeThatFits(Size size) const { return {size.width, layoutRow(size.width, false)}; }

void ChatMessageCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    layoutRow(contentView()->bounds().width(), true);
}

// Walks down the row from y = 2 through day header, name and balloon and returns the full height;
// frames are set only when apply is true. With a time label, content of 100 by 40 and neither
// header nor name, the balloon is 40 + 16 + 16 = 72 high and the row 2 + 72 + 4 = 78. A header
// adds 24 and a name 18.
double ChatMessageCell::layoutRow(double width, bool apply) const {
    const RowParts row = parts();
    double y = 2;
    const bool header = row.dateLabel && !row.dateLabel->text().empty();
    if (row.dateLabel) {
        // An empty header still gets a frame, of height 0, so that a reused cell does not keep the
        // old one.
        if (apply) row.dateLabel->setFrame({kMargin, y, std::max(0.0, width - 2 * kMargin), header ? kHeaderHeight : 0});
        if (header) y += kHeaderHeight;
    }
    const double maxBalloon = std::max(60.0, width * kBalloonShare);
    if (row.usernameLabel) {
        if (apply) row.usernameLabel->setFrame({kMargin + kBalloonPadding, y, maxBalloon - kBalloonPadding, kNameHeight});
        y += kNameHeight;
    }
    const Size content = contentSize(maxBalloon - 2 * kBalloonPadding);
    const bool showsTime = row.timeLabel != nullptr;
    const double timeRow = showsTime ? kTimeHeight + 2 : 0;
    // With a time label the inner width is at least 60, so content 20 wide gives a balloon of 76
    // and not 36. The share of the row still caps the result.
    const double balloonWidth = std::min(maxBalloon, std::max(content.width, showsTime ? 60.0 : 0.0) + 2 * kBalloonPadding);
    const double balloonHeight = content.height + 2 * kBalloonPadding + timeRow;
    const double x = outgoing() ? width - kMargin - balloonWidth : kMargin;
    if (apply && row.balloon) {
        row.balloon->setFrame({x, y, balloonWidth, balloonHeight});
        if (row.content) {
            // Content narrower than its balloon keeps to the balloon's outer side. For an outgoing
            // balloon of 76 at x = 236, content 20 wide starts at 284 and ends 8 short of the
            // balloon's right edge.
            const double contentX = outgoing() ? x + balloonWidth - kBalloonPadding - content.width : x + kBalloonPadding;
            row.content->setFrame({contentX, y + kBalloonPadding, content.width, content.height});
        }
        const double timeY = y + kBalloonPadding + content.height + 2;
        if (row.timeLabel) {
            // With a status view the time gives up 18 points, 14 for the icon and 4 for the gap.
            // In a balloon of 116 that leaves 82, and the icon begins 4 after the label's end.
            row.timeLabel->setFrame({x + kBalloonPadding, timeY, balloonWidth - 2 * kBalloonPadding - (row.statusImageView ? kStatusSide + 4 : 0), kTimeHeight});
        }
        if (row.statusImageView) {
            row.statusImageView->setFrame({x + balloonWidth - kBalloonPadding - kStatusSide, timeY, kStatusSide, kStatusSide});
        }
    }
    return y + balloonHeight + 4;
}

}  // namespace tandivo::chat
