/*
 * Builds and lays out the conversation screen's top bar, placing its parts by hand from the
 * current width. The layout pass works inwards from both edges: the buttons come first, then the
 * picture, and the titles get the width left between them. That pass leaves the column's position
 * and width in the frame of titleUp_, where placeTitles reads them to choose font sizes and centre
 * the two-line block. New details text repeats only this last step, so the titles can change
 * without a full layout. Switching between one and two lines only hides and shows labels; both
 * forms are kept placed.
 */
#include "messaging_ui/MyConversationHeader.h"

#include <algorithm>

#include "platform/foundation/string_tables.h"
#include "platform/ui/bar_heights.h"
#include "platform/ui/bar_title.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_metric.h"

namespace tandivo {

using platform::ui::Rect;

namespace {

using platform::ui::kStatusBarHeight;
constexpr double kGap = 4;
constexpr double kButtonSide = 44;
// The titles: the name with a one-line details line, or a smaller name over a details line of two.
constexpr double kNameSize = 16;
constexpr double kDetailsSize = 12;
constexpr double kNameSizeOverTwoLines = 14;
constexpr double kDetailsSizeOnTwoLines = 11;
constexpr int kDetailsMostLines = 2;

// A title made here stays on its line and ends in an ellipsis when it is too long for its width.
std::shared_ptr<platform::ui::Label> titleLabel(const char* identifier, platform::ui::Font font) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(font);
    label->setLineBreak(platform::ui::LineBreak::TruncateTail);
    return label;
}

std::shared_ptr<platform::ui::Button> headerGlyphButton(const char* glyph, const char* identifier) {
    auto button = std::make_shared<platform::ui::Button>(glyph);
    button->setIdentifier(identifier);
    button->setFont(platform::ui::Font::system(20));
    return button;
}

}  // namespace

MyConversationHeader::MyConversationHeader()
    : headerButtonLeft_(std::make_shared<platform::ui::Button>(platform::localizedString("strlocBack"))),
      // Drawn as marks, so the titles between them keep the width they need.
      headerButtonRight_(headerGlyphButton("\u25B6", "headerButtonRight")),
      headerButtonDetails_(headerGlyphButton("\u22EF", "headerButtonDetails")),
      headerButtonProfile_(std::make_shared<platform::ui::Button>(platform::ui::Button::Type::Custom)),
      headerIcon_(std::make_shared<platform::ui::ImageView>()),
      titleCentered_(platform::ui::BarTitle::make("titleCentered", platform::ui::Font::boldSystem(17))),
      titleUp_(titleLabel("titleUp", platform::ui::Font::boldSystem(kNameSize))),
      titleDetails_(std::make_shared<platform::ui::SummaryLabel>(kDetailsMostLines)) {
    // The participants stand for the group's member list, which a tap on the title shows whole.
    titleDetails_->setIdentifier("titleDetails");
    titleDetails_->setFont(platform::ui::Font::system(kDetailsSize));
    setIdentifier("conversationHeader");
    setBackgroundColor(platform::ui::Color::rgb(0xF7F7F7));
    headerButtonLeft_->setIdentifier("backButton");
    headerButtonProfile_->setIdentifier("headerButtonProfile");
    headerIcon_->setIdentifier("headerIcon");
    // The picture fills the square without being distorted; what sticks out is cut off by the
    // clipping that setIcon turns on.
    headerIcon_->setContentMode(platform::ui::ContentMode::AspectFill);
    titleDetails_->setTextColor(platform::ui::Color::gray());
    // A long conversation name (a post's discussion) takes two lines or shrinks before it is cut.
    titleCentered_->setAlignment(platform::ui::TextAlignment::Left);
    // The order is the stacking order: headerButtonProfile_ comes last so that it lies over the
    // picture and the titles and receives their taps.
    for (const auto& part : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             headerButtonLeft_, headerButtonRight_, headerButtonDetails_, headerIcon_, titleCentered_, titleUp_,
             titleDetails_, headerButtonProfile_}) {
        addSubview(part);
    }
    setTwoLines(false);
}

void MyConversationHeader::setTwoLines(bool twoLines) {
    twoLines_ = twoLines;
    titleCentered_->setHidden(twoLines);
    titleUp_->setHidden(!twoLines);
    titleDetails_->setHidden(!twoLines);
}

// The new text may need another number of lines, which changes both fonts and the position of the
// name as well, so the titles are placed again at once.
void MyConversationHeader::setDetails(const std::string& text) {
    titleDetails_->setText(text);
    placeTitles();
}

void MyConversationHeader::setIcon(const std::optional<platform::media::Image>& picture) {
    if (picture) headerIcon_->setImage(picture);
    // The radius follows the current frame, which may not be laid out yet; layoutSubviews sets it
    // again from kIconSide.
    headerIcon_->setCornerRadius(headerIcon_->frame().width() / 2);
    headerIcon_->setClipsToBounds(true);
}

bool MyConversationHeader::hasIcon() const { return headerIcon_->image().has_value(); }

// With a width of 375 and a back button of 44, the settings button starts at 327, the call button
// at 283, the picture at 52 and the text at 96, which leaves the titles 183.
void MyConversationHeader::layoutSubviews() {
    const double width = bounds().width();
    const double bar = kHeight - kStatusBarHeight;
    // As wide as its title needs, in whatever language it comes.
    const double backWidth = std::max(kButtonSide, headerButtonLeft_->sizeThatFits({}).width);
    headerButtonLeft_->setFrame(Rect(kGap, kStatusBarHeight, backWidth, bar));
    const double detailsX = width - kGap - kButtonSide;
    headerButtonDetails_->setFrame(Rect(detailsX, kStatusBarHeight, kButtonSide, bar));
    headerButtonRight_->setFrame(
        Rect(detailsX - kButtonSide, kStatusBarHeight, kButtonSide, bar));
    const double iconX = headerButtonLeft_->frame().maxX() + kGap;
    headerIcon_->setFrame(Rect(iconX, kStatusBarHeight + (bar - kIconSide) / 2, kIconSide, kIconSide));
    headerIcon_->setCornerRadius(kIconSide / 2);
    const double textX = iconX + kIconSide + 8;
    // A long back title in a narrow bar could push the text past the call button; the width then
    // stops at 0 instead of turning negative.
    const double textWidth = std::max(0.0, headerButtonRight_->frame().minX() - kGap - textX);
    titleCentered_->setFrame(Rect(textX, kStatusBarHeight, textWidth, bar));
    // The height of 0 is provisional. This frame hands x and width to placeTitles, so it must be
    // set before that call.
    titleUp_->setFrame(Rect(textX, kStatusBarHeight, textWidth, 0));
    placeTitles();
    // The tap area reaches from the picture's left edge to the end of the titles and takes the
    // full bar height: from 52 to 279 in the example above.
    headerButtonProfile_->setFrame(Rect(iconX, kStatusBarHeight, textX + textWidth - iconX, bar));
}

// Relies on the x and width that layoutSubviews gave titleUp_ and keeps both, so it can be
// repeated whenever the text changes.
void MyConversationHeader::placeTitles() {
    using platform::ui::Font;
    using platform::ui::TextMetric;
    const double x = titleUp_->frame().minX();
    const double width = titleUp_->frame().width();
    const double bar = kHeight - kStatusBarHeight;
    // A details line longer than the width (a last-online day, many participants) takes a second line.
    const bool oneLine = TextMetric::width(titleDetails_->text(), Font::system(kDetailsSize)) <= width;
    const Font name = Font::boldSystem(oneLine ? kNameSize : kNameSizeOverTwoLines);
    const Font details = Font::system(oneLine ? kDetailsSize : kDetailsSizeOnTwoLines);
    titleUp_->setFont(name);
    titleDetails_->setFont(details);
    titleDetails_->setNumberOfLines(oneLine ? 1 : kDetailsMostLines);
    const double nameHeight = TextMetric::lineHeight(name);
    // In the two-line form, room for both lines is reserved even if the smaller font would let the
    // text fit on one.
    const double detailsHeight = TextMetric::lineHeight(details) * (oneLine ? 1 : kDetailsMostLines);
    // Half of the height left over goes above the block: in a bar of 44, a name of 20 over details
    // of 14 starts 5 below the status bar.
    const double top = kStatusBarHeight + (bar - nameHeight - detailsHeight) / 2;
    titleUp_->setFrame(Rect(x, top, width, nameHeight));
    titleDetails_->setFrame(Rect(x, top + nameHeight, width, detailsHeight));
}

}  // namespace tandivo
