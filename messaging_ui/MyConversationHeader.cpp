#include "messaging_ui/MyConversationHeader.h"

#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo {

using platform::ui::Rect;

namespace {

constexpr double kConversationHeaderStatusBar = 20;
constexpr double kBackWidth = 70;
constexpr double kVideoWidth = 60;
constexpr double kDetailsWidth = 50;

std::shared_ptr<platform::ui::Label> titleLabel(const char* identifier, platform::ui::Font font) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(font);
    label->setLineBreak(platform::ui::LineBreak::TruncateTail);
    return label;
}

}  // namespace

MyConversationHeader::MyConversationHeader()
    : headerButtonLeft_(std::make_shared<platform::ui::Button>(platform::localizedString("strlocBack"))),
      headerButtonRight_(std::make_shared<platform::ui::Button>(platform::localizedString("strlocChat_Input_Video"))),
      headerButtonDetails_(std::make_shared<platform::ui::Button>(platform::localizedString("strlocChat_Header_Details"))),
      headerButtonProfile_(std::make_shared<platform::ui::Button>(platform::ui::Button::Type::Custom)),
      headerIcon_(std::make_shared<platform::ui::ImageView>()),
      titleCentered_(titleLabel("titleCentered", platform::ui::Font::boldSystem(17))),
      titleUp_(titleLabel("titleUp", platform::ui::Font::boldSystem(16))),
      titleDetails_(titleLabel("titleDetails", platform::ui::Font::system(12))) {
    setIdentifier("conversationHeader");
    setBackgroundColor(platform::ui::Color::rgb(0xF7F7F7));
    headerButtonLeft_->setIdentifier("backButton");
    headerButtonRight_->setIdentifier("headerButtonRight");
    headerButtonDetails_->setIdentifier("headerButtonDetails");
    headerButtonProfile_->setIdentifier("headerButtonProfile");
    headerIcon_->setIdentifier("headerIcon");
    headerIcon_->setContentMode(platform::ui::ContentMode::AspectFill);
    titleDetails_->setTextColor(platform::ui::Color::gray());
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

void MyConversationHeader::setIcon(const std::optional<platform::media::Image>& picture) {
    if (picture) headerIcon_->setImage(picture);
    headerIcon_->setCornerRadius(headerIcon_->frame().width() / 2);
    headerIcon_->setClipsToBounds(true);
}

bool MyConversationHeader::hasIcon() const { return headerIcon_->image().has_value(); }

void MyConversationHeader::layoutSubviews() {
    const double width = bounds().width();
    const double bar = kHeight - kConversationHeaderStatusBar;
    headerButtonLeft_->setFrame(Rect(4, kConversationHeaderStatusBar, kBackWidth, bar));
    headerButtonRight_->setFrame(Rect(width - 4 - kVideoWidth, kConversationHeaderStatusBar, kVideoWidth, bar));
    headerButtonDetails_->setFrame(Rect(width - 4 - kVideoWidth - kDetailsWidth, kConversationHeaderStatusBar, kDetailsWidth, bar));
    const double iconX = kBackWidth + 8;
    headerIcon_->setFrame(Rect(iconX, kConversationHeaderStatusBar + (bar - kIconSide) / 2, kIconSide, kIconSide));
    headerIcon_->setCornerRadius(kIconSide / 2);
    const double textX = iconX + kIconSide + 8;
    const double textWidth = width - textX - 8 - kVideoWidth - kDetailsWidth;
    titleCentered_->setFrame(Rect(textX, kConversationHeaderStatusBar, textWidth, bar));
    titleUp_->setFrame(Rect(textX, kConversationHeaderStatusBar + 3, textWidth, 21));
    titleDetails_->setFrame(Rect(textX, kConversationHeaderStatusBar + 24, textWidth, 16));
    headerButtonProfile_->setFrame(Rect(iconX, kConversationHeaderStatusBar, textX + textWidth - iconX, bar));
}

}  // namespace tandivo
