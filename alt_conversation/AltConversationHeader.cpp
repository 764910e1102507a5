/*
 * Builds the conversation's top bar once and gives its parts new frames on each layout pass. The
 * constructor makes the subviews, sets the looks that stay fixed and adds them in an order that
 * decides which lies on top. It sets no conversation name, picture or tap action: the screen that
 * owns the bar does so through the public members. The frames follow from the bar's width alone,
 * so a new text or picture moves nothing.
 */
#include "alt_conversation/AltConversationHeader.h"

#include <algorithm>

#include "platform/foundation/string_tables.h"
#include "platform/ui/bar_heights.h"
#include "platform/ui/bar_title.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo {

using namespace platform::ui;

namespace {

using platform::ui::kStatusBarHeight;
// Room for the back title in full ("Indietro" at 17 points is 82 points wide).
constexpr double kBackWidth = 88;
constexpr double kButtonWidth = 44;

std::shared_ptr<Button> button(const std::string& title, const char* identifier) {
    auto made = std::make_shared<Button>(title);
    made->setIdentifier(identifier);
    return made;
}

std::shared_ptr<Label> label(const char* identifier, Font font) {
    auto made = std::make_shared<Label>();
    made->setIdentifier(identifier);
    made->setFont(font);
    return made;
}

}  // namespace

AltConversationHeader::AltConversationHeader()
    : headerButtonLeft(button(platform::localizedString("strlocBack"), "headerButtonLeft")),
      headerButtonRight(button("\u25B6", "headerButtonRight")),
      headerButtonSettings(button("\u22EF", "headerButtonSettings")),
      headerButtonProfile(std::make_shared<Button>(Button::Type::Custom)),
      headerIcon(std::make_shared<ImageView>()),
      titleCentered(BarTitle::make("titleCentered", Font::boldSystem(17))),
      titleUp(label("titleUp", Font::boldSystem(15))),
      titleDetails(label("titleDetails", Font::system(12))) {
    setIdentifier("conversationHeader");
    setBackgroundColor(Color::rgb(0xF7F7F7));
    headerButtonProfile->setIdentifier("headerButtonProfile");
    headerIcon->setIdentifier("headerIcon");
    headerIcon->setContentMode(ContentMode::AspectFill);
    titleDetails->setTextColor(Color::darkGray());
    // A long conversation name takes two lines or shrinks before it is cut.
    titleCentered->setAlignment(TextAlignment::Left);
    // The order is the stacking order: headerButtonProfile comes after the picture and the titles
    // so that it lies over them and takes their taps.
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{
             headerButtonLeft, headerIcon, titleCentered, titleUp, titleDetails, headerButtonProfile, headerButtonRight,
             headerButtonSettings}) {
        addSubview(view);
    }
}

void AltConversationHeader::layoutSubviews() {
    const double width = frame().width();
    const double bar = kHeight - kStatusBarHeight;
    headerButtonLeft->setFrame({0, kStatusBarHeight, kBackWidth, bar});
    headerIcon->setFrame({kBackWidth, kStatusBarHeight + (bar - kIconSide) / 2, kIconSide, kIconSide});
    const double titleX = kBackWidth + kIconSide + 8;
    // On a bar 390 points wide titleX is 88 + 36 + 8 = 132, and the titles get 390 - 132 - 88 =
    // 170. Under 220 points the width stops at 0 instead of going negative.
    const double titleWidth = std::max(0.0, width - titleX - 2 * kButtonWidth);
    titleCentered->setFrame({titleX, kStatusBarHeight, titleWidth, bar});
    titleUp->setFrame({titleX, kStatusBarHeight + 3, titleWidth, 20});
    titleDetails->setFrame({titleX, kStatusBarHeight + 23, titleWidth, 16});
    // Runs from the picture's left edge to the end of the titles, 88 to 302 on a bar of 390, which
    // is where headerButtonRight starts.
    headerButtonProfile->setFrame({kBackWidth, kStatusBarHeight, titleX + titleWidth - kBackWidth, bar});
    headerButtonRight->setFrame({width - 2 * kButtonWidth, kStatusBarHeight, kButtonWidth, bar});
    headerButtonSettings->setFrame({width - kButtonWidth, kStatusBarHeight, kButtonWidth, bar});
}

}  // namespace tandivo
