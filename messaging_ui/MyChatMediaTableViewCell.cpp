#include "messaging_ui/MyChatMediaTableViewCell.h"

#include <initializer_list>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/ImageResources.h"

namespace tandivo {
namespace {

constexpr double kChatMediaCellMargin = 8;
constexpr double kChatMediaCellIconSide = 32;
constexpr double kChatMediaCellSmallIconSide = 20;
constexpr double kPillWidth = 82;
constexpr double kPillHeight = 20;
constexpr double kChatMediaCellLineHeight = 20;

std::shared_ptr<platform::ui::ImageView> chatMediaCellIcon(const std::string& identifier, const std::string& picture) {
    auto view = std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed(picture));
    view->setIdentifier(identifier);
    view->setHidden(true);
    return view;
}

std::shared_ptr<platform::ui::Label> chatMediaCellLabel(const std::string& identifier, double size) {
    auto view = std::make_shared<platform::ui::Label>();
    view->setIdentifier(identifier);
    view->setFont(platform::ui::Font::system(size));
    return view;
}

}  // namespace

MyChatMediaTableViewCell::MyChatMediaTableViewCell() {
    thumbnail_ = std::make_shared<platform::ui::ImageView>();
    thumbnail_->setIdentifier("thumbnail");
    thumbnail_->setContentMode(platform::ui::ContentMode::AspectFill);
    thumbnail_->setClipsToBounds(true);
    thumbnail_->setBackgroundColor(platform::ui::Color::rgb(0xEEEEEE));
    senderLabel_ = chatMediaCellLabel("senderLabel", 15);
    dateLabel_ = chatMediaCellLabel("dateLabel", 12);
    captionLabel_ = chatMediaCellLabel("captionLabel", 13);
    playIcon_ = chatMediaCellIcon("playIcon", "post_media_play.png");
    downloadIcon_ = chatMediaCellIcon("downloadIcon", "post_media_download.png");
    downloadInfo_ = chatMediaCellLabel("downloadInfo", 11);
    downloadInfo_->setTextColor(platform::ui::Color::white());
    downloadInfo_->setBackgroundColor(platform::ui::Color{0, 0, 0, 0.6});
    downloadInfo_->setHidden(true);
    downloadInfo_->setFrame({0, 0, kPillWidth, kPillHeight});
    const std::initializer_list<std::shared_ptr<platform::ui::View>> views = {
        thumbnail_, senderLabel_, dateLabel_, captionLabel_, playIcon_, downloadIcon_, downloadInfo_};
    for (const auto& view : views) contentView()->addSubview(view);
}

void MyChatMediaTableViewCell::setMessages(const std::optional<MyTD_Message>& message) {
    platform::assertMainQueue("MyChatMediaTableViewCell::setMessages");
    fill_.begin();
    // A reused row starts without the picture of the message it showed before.
    thumbnail_->setImage(std::nullopt);
    if (!message) {
        thumbnail_->setHidden(true);
        playIcon_->setHidden(true);
        return;
    }
    const std::string& messageId = message->details.messageId;
    auto self = std::static_pointer_cast<MyChatMediaTableViewCell>(shared_from_this());
    message->media.getThumbnailMessageId(
        messageId, fill_.later(self, [](MyChatMediaTableViewCell& cell, const auto& image, const auto&) {
            if (image) cell.thumbnail_->setImage(image);
        }));
    message_ = message;
    thumbnail_->setHidden(false);
    senderLabel_->setText(message->details.sender_fullname);
    dateLabel_->setText(platform::DateFormatter::current("dd MMM, HH:mm").format(message->details.timestamp_creation_AsDate()));
    captionLabel_->setText(MyUtils::isStringEmptyOrNull(message->media.caption) ? "" : message->media.caption);

    const auto mediaManager = MyTandivo::dataManager().mediaManager();
    const auto record =
        mediaManager ? mediaManager->getMedia(MyTD_Media_Manager::getMessage_MediaId(messageId)) : std::nullopt;
    const bool onDevice = record && record->isDataValid();
    playIcon_->setHidden(!onDevice || message->media.file_type != "VIDEO");
    downloadIcon_->setHidden(onDevice);
    downloadInfo_->setHidden(onDevice);
    if (!onDevice) {
        downloadInfo_->setText(platform::format(" %@  ", {message->media.file_size}));
        downloadInfo_->setClipsToBounds(true);
        downloadInfo_->setCornerRadius(downloadInfo_->frame().height() / 2);
    }
}

void MyChatMediaTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double side = bounds.height() - 2 * kChatMediaCellMargin;
    thumbnail_->setFrame({kChatMediaCellMargin, kChatMediaCellMargin, side, side});
    playIcon_->setFrame({kChatMediaCellMargin + (side - kChatMediaCellIconSide) / 2, kChatMediaCellMargin + (side - kChatMediaCellIconSide) / 2, kChatMediaCellIconSide, kChatMediaCellIconSide});
    const double textLeft = 2 * kChatMediaCellMargin + side;
    const double textWidth = bounds.width() - textLeft - kChatMediaCellMargin;
    senderLabel_->setFrame({textLeft, kChatMediaCellMargin, textWidth, kChatMediaCellLineHeight});
    dateLabel_->setFrame({textLeft, kChatMediaCellMargin + kChatMediaCellLineHeight, textWidth, kChatMediaCellLineHeight});
    captionLabel_->setFrame({textLeft, kChatMediaCellMargin + 2 * kChatMediaCellLineHeight, textWidth - kPillWidth - kChatMediaCellMargin, kChatMediaCellLineHeight});
    downloadIcon_->setFrame({bounds.width() - kChatMediaCellSmallIconSide - kChatMediaCellMargin, kChatMediaCellMargin, kChatMediaCellSmallIconSide, kChatMediaCellSmallIconSide});
    downloadInfo_->setFrame({bounds.width() - kPillWidth - kChatMediaCellMargin, bounds.height() - kPillHeight - kChatMediaCellMargin, kPillWidth, kPillHeight});
}

}  // namespace tandivo
