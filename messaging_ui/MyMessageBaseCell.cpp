/*
 * Lays out and fills a chat bubble whose parts stack downwards: sender, attachment, text, then a
 * time row with delivery marks on outgoing cells. The direction given at construction decides
 * which views exist, so a cell keeps its side and its set of views for life. Filling puts the
 * message into the labels, and one geometry calculation then reads those labels back both to
 * answer the row's height and to place the views. The cell must therefore be filled before it is
 * measured, and a subclass must have its attachment size ready by then.
 */
#include "messaging_ui/MyMessageBaseCell.h"

#include <algorithm>

#include "core/MyTD_Utils.h"
#include "messaging_ui/MessageDeliveryMarks.h"
#include "platform/runtime/device.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/ImageResources.h"

namespace tandivo {

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

constexpr double kMargin = 8;      // between the bubble and the cell's sides
constexpr double kGap = 3;         // between the bubble and the rows above and below
constexpr double kLineGap = 4;     // between the bubble's parts
constexpr double kSenderHeight = 18;
constexpr double kTimeHeight = 15;
// Reserved whichever mark shows, so a change of delivery state moves nothing in the bubble.
constexpr double kMarksWidth = 40;  // the two ticks or the spinner after the time
constexpr double kBubbleShare = 0.75;
constexpr double kUnbounded = 1e9;

}  // namespace

MyMessageBaseCell::MyMessageBaseCell(Direction direction)
    : direction_(direction),
      bubble_(std::make_shared<platform::ui::View>()),
      textView_(std::make_shared<platform::ui::Label>()),
      timeLabel_(std::make_shared<platform::ui::Label>()) {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    // The conversation's background shows between the bubbles.
    setBackgroundColor(platform::ui::Color::clear());
    contentView()->setBackgroundColor(platform::ui::Color::clear());
    // The media cell's constructor finds the bubble by this identifier to add its thumbnail, so
    // the name and the adding to contentView here must both stay.
    bubble_->setIdentifier("bubble");
    bubble_->setCornerRadius(10);
    bubble_->setBackgroundColor(direction == Direction::Out ? Color::rgb(0xDCF8C6) : Color::white());
    if (direction != Direction::Out) {
        bubble_->setBorderWidth(0.5);
        bubble_->setBorderColor(Color::lightGray());
    }
    contentView()->addSubview(bubble_);

    textView_->setIdentifier("textView");
    textView_->setFont(platform::ui::Font::system(16));
    textView_->setNumberOfLines(0);
    // A long unbroken word is split rather than cut: every character of a message shows.
    textView_->setLineBreak(platform::ui::LineBreak::WordWrap);
    bubble_->addSubview(textView_);

    timeLabel_->setIdentifier("timeLabel");
    timeLabel_->setFont(platform::ui::Font::system(11));
    timeLabel_->setTextColor(Color::gray());
    bubble_->addSubview(timeLabel_);

    // sender_ stays null for the other directions; the filling, measuring and layout code tests
    // the pointer, not the direction.
    if (direction == Direction::InGroup) {
        sender_ = std::make_shared<platform::ui::Label>();
        sender_->setIdentifier("sender");
        sender_->setFont(platform::ui::Font::boldSystem(13));
        sender_->setTextColor(Color::rgb(0x2E7D5B));
        bubble_->addSubview(sender_);
    }
    if (direction == Direction::Out) {
        sentActivityIndicator_ = std::make_shared<platform::ui::ActivityIndicator>();
        sentActivityIndicator_->setIdentifier("sentActivityIndicator");
        sentActivityIndicator_->setColor(Color::gray());
        sentFlag1_ = std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("TGMessageCheckmark1.png"));
        sentFlag1_->setIdentifier("sentFlag1");
        sentFlag2_ = std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("TGMessageCheckmark2.png"));
        sentFlag2_->setIdentifier("sentFlag2");
        sentFlagError_ = std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("sent_error.png"));
        sentFlagError_->setIdentifier("sentFlagError");
        for (const auto& mark : std::initializer_list<std::shared_ptr<platform::ui::View>>{
                 sentActivityIndicator_, sentFlag1_, sentFlag2_, sentFlagError_}) {
            mark->setHidden(true);
            bubble_->addSubview(mark);
        }
    }
}

std::string MyMessageBaseCell::timeText(const MyTD_Message& message) {
    return MyTD_Utils::timeFromNowToString(message.details.timestamp_creation_AsDate());
}

// Sets contents but no frames. The media cell works out its thumbnail size only after this
// returns, so nothing here may rely on attachmentSize().
void MyMessageBaseCell::fill(const MyTD_Message& message, const std::string& text) {
    platform::assertMainQueue("MyMessageBaseCell::fill");
    message_ = message;
    textView_->setText(text);
    textView_->setHidden(text.empty());
    if (sender_) sender_->setText(message.details.sender_fullname);
    timeLabel_->setText(timeText(message));
    if (direction_ == Direction::Out) updateFlags(message);
    setNeedsLayout();
}

void MyMessageBaseCell::updateFlags(const MyTD_Message& message) {
    // Incoming cells have no mark views, so going on would dereference null pointers.
    if (direction_ != Direction::Out) return;
    // The passed message is not kept: after a direct call getMessage() still returns the one from
    // the last fill.
    const MessageDeliveryMarks marks = MessageDeliveryMarks::of(message);
    if (marks.spinner) {
        sentActivityIndicator_->startAnimating();
    } else {
        sentActivityIndicator_->stopAnimating();
    }
    sentActivityIndicator_->setHidden(!marks.spinner);
    sentFlag1_->setHidden(!marks.firstTick);
    sentFlag2_->setHidden(!marks.secondTick);
    sentFlagError_->setHidden(!marks.error);
}

MyMessageBaseCell::Geometry MyMessageBaseCell::geometry(double width) const {
    Geometry g;
    // The share covers the whole bubble, padding included: a 320-point cell allows a bubble of
    // 240. The floor of 60 keeps the text measurable in a very narrow cell.
    const double widest = std::max(60.0, width * kBubbleShare - 2 * kPadding);
    const Size attachment = attachmentSize();
    const bool hasText = !textView_->text().empty();
    const Size text = hasText ? textView_->sizeThatFits({widest, kUnbounded}) : Size{};
    const Size time = timeLabel_->sizeThatFits({widest, kTimeHeight});
    const double timeRow = time.width + (direction_ == Direction::Out ? kMarksWidth : 0);
    const Size name = sender_ ? sender_->sizeThatFits({widest, kSenderHeight}) : Size{};
    // The widest part sets the common width, up to the limit. An outgoing text 30 wide with a time
    // 55 wide gives 95, since the time row needs 55 + 40, so a short message still has room for
    // its marks.
    const double inner =
        std::min(widest, std::max({std::min(text.width, widest), attachment.width, timeRow, std::min(name.width, widest)}));

    double y = kPadding;
    if (sender_) {
        g.sender = Rect(kPadding, y, inner, kSenderHeight);
        y += kSenderHeight;
    }
    if (attachment.height > 0) {
        g.attachment = Rect(kPadding, y, attachment.width, attachment.height);
        y += attachment.height + kLineGap;
    }
    // An empty text takes neither a line nor its gap, so a picture without caption has the time
    // directly below it.
    if (hasText) {
        g.text = Rect(kPadding, y, inner, text.height);
        y += text.height + kLineGap;
    }
    g.time = Rect(kPadding, y, inner, kTimeHeight);
    y += kTimeHeight + kPadding;

    const double bubbleWidth = inner + 2 * kPadding;
    // Outgoing bubbles are anchored at the right: in a 320-point cell one 240 wide starts at 320 -
    // 8 - 240 = 72.
    const double x = direction_ == Direction::Out ? width - kMargin - bubbleWidth : kMargin;
    g.bubble = Rect(x, kGap, bubbleWidth, y);
    return g;
}

Size MyMessageBaseCell::sizeThatFits(Size size) const {
    // Must use the same geometry as layoutSubviews, or the bubble would not fit its row. An
    // outgoing text 20 high makes a bubble of 20 + 4 + 15 = 39 plus the padding twice, and a row 6
    // higher.
    return {size.width, geometry(size.width).bubble.height() + 2 * kGap};
}

void MyMessageBaseCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Geometry g = geometry(bounds().width());
    bubble_->setFrame(g.bubble);
    if (sender_) sender_->setFrame(g.sender);
    // Called without an attachment too, then with an empty frame.
    placeAttachment(g.attachment);
    textView_->setFrame(g.text);
    if (direction_ == Direction::Out) {
        // The marks start 4 points after the time label's end. The ticks, 16 wide and 10 apart,
        // overlap by 6 and end 30 points in, within the 36 left.
        const double marksX = g.time.maxX() - kMarksWidth + 4;
        timeLabel_->setFrame(Rect(g.time.minX(), g.time.minY(), g.time.width() - kMarksWidth, g.time.height()));
        timeLabel_->setAlignment(platform::ui::TextAlignment::Right);
        sentActivityIndicator_->setFrame(Rect(marksX + 8, g.time.minY(), kTimeHeight, kTimeHeight));
        sentFlag1_->setFrame(Rect(marksX, g.time.minY(), 16, kTimeHeight));
        sentFlag2_->setFrame(Rect(marksX + 10, g.time.minY(), 16, kTimeHeight));
        sentFlagError_->setFrame(Rect(marksX + 8, g.time.minY(), kTimeHeight, kTimeHeight));
    } else {
        timeLabel_->setFrame(g.time);
        timeLabel_->setAlignment(platform::ui::TextAlignment::Right);
    }
}

}  // namespace tandivo
