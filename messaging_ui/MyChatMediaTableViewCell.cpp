/*
 * Shows one media message as a row and marks whether its file is on the device. setMessages clears
 * the old picture, asks for the thumbnail, whose answer comes back through fill_, and chooses the
 * marks from the media manager's record. layoutSubviews reads the download mark's hidden state to
 * size the sender's line, so a change of marks has to be followed by a new layout.
 */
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
#include "shell/CellParts.h"
#include "shell/ImageResources.h"

namespace tandivo {
namespace {

constexpr double kMargin = 8;
constexpr double kIconSide = 32;
constexpr double kSmallIconSide = 20;
constexpr double kPillWidth = 82;
constexpr double kPillHeight = 20;
constexpr double kLineHeight = 20;

}  // namespace

MyChatMediaTableViewCell::MyChatMediaTableViewCell() {
    thumbnail_ = std::make_shared<platform::ui::ImageView>();
    thumbnail_->setIdentifier("thumbnail");
    thumbnail_->setContentMode(platform::ui::ContentMode::AspectFill);
    thumbnail_->setClipsToBounds(true);
    thumbnail_->setBackgroundColor(platform::ui::Color::rgb(0xEEEEEE));
    senderLabel_ = cellLabel("senderLabel", platform::ui::Font::system(15));
    dateLabel_ = cellLabel("dateLabel", platform::ui::Font::system(12));
    captionLabel_ = cellLabel("captionLabel", platform::ui::Font::system(13));
    playIcon_ = hiddenIcon("playIcon", "post_media_play.png");
    downloadIcon_ = hiddenIcon("downloadIcon", "post_media_download.png");
    downloadInfo_ = cellLabel("downloadInfo", platform::ui::Font::system(11));
    downloadInfo_->setTextColor(platform::ui::Color::white());
    downloadInfo_->setBackgroundColor(platform::ui::Color{0, 0, 0, 0.6});
    downloadInfo_->setHidden(true);
    // The size is set before any layout because setMessages takes half this height as the corner
    // radius: 20 gives 10.
    downloadInfo_->setFrame({0, 0, kPillWidth, kPillHeight});
    const std::initializer_list<std::shared_ptr<platform::ui::View>> views = {
        thumbnail_, senderLabel_, dateLabel_, captionLabel_, playIcon_, downloadIcon_, downloadInfo_};
    for (const auto& view : views) contentView()->addSubview(view);
}

void MyChatMediaTableViewCell::setMessages(const std::optional<MyTD_Message>& message) {
    platform::assertMainQueue("MyChatMediaTableViewCell::setMessages");
    // Begun before the thumbnail is requested, since the answer is routed through this same fill_.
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
            // With no image the view keeps its light grey background.
            if (image) cell.thumbnail_->setImage(image);
        }));
    message_ = message;
    thumbnail_->setHidden(false);
    senderLabel_->setText(message->details.sender_fullname);
    dateLabel_->setText(platform::DateFormatter::current("dd MMM, HH:mm").format(message->details.timestamp_creation_AsDate()));
    // An empty caption is still written, so that a reused row drops the old one.
    captionLabel_->setText(MyUtils::isStringEmptyOrNull(message->media.caption) ? "" : message->media.caption);

    const auto mediaManager = MyTandivo::dataManager().mediaManager();
    // Without a media manager there is no record, and the file counts as not on the device.
    const auto record =
        mediaManager ? mediaManager->getMedia(MyTD_Media_Manager::getMessage_MediaId(messageId)) : std::nullopt;
    const bool onDevice = record && record->isDataValid();
    // A valid record of a video shows the play mark, and a valid record of another type shows no
    // mark. A missing or invalid record shows the download mark and the size, for a video too.
    playIcon_->setHidden(!onDevice || message->media.file_type != "VIDEO");
    downloadIcon_->setHidden(onDevice);
    downloadInfo_->setHidden(onDevice);
    if (!onDevice) {
        // The spaces keep the text off the pill's rounded ends: a size of "2 MB" becomes " 2 MB
        // ".
        downloadInfo_->setText(platform::format(" %@  ", {message->media.file_size}));
        downloadInfo_->setClipsToBounds(true);
        downloadInfo_->setCornerRadius(downloadInfo_->frame().height() / 2);
    }
    // The sender's line makes room for the download mark only while it shows.
    setNeedsLayout();
}

void MyChatMediaTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    // The thumbnail is a square as high as the row less two margins: a height of 100 gives 84, so
    // the text starts at 100 and the play mark, centred on the picture, at 34.
    const double side = bounds.height() - 2 * kMargin;
    thumbnail_->setFrame({kMargin, kMargin, side, side});
    playIcon_->setFrame({kMargin + (side - kIconSide) / 2, kMargin + (side - kIconSide) / 2, kIconSide, kIconSide});
    const double textLeft = 2 * kMargin + side;
    const double textWidth = bounds.width() - textLeft - kMargin;
    // The download mark stands at the end of the sender's line and the size pill on a line of its own under
    // the caption, which takes the row's whole width.
    const double markRoom = downloadIcon_->hidden() ? 0 : kSmallIconSide + kMargin;
    senderLabel_->setFrame({textLeft, kMargin, textWidth - markRoom, kLineHeight});
    dateLabel_->setFrame({textLeft, kMargin + kLineHeight, textWidth, kLineHeight});
    captionLabel_->setFrame({textLeft, kMargin + 2 * kLineHeight, textWidth, kLineHeight});
    downloadIcon_->setFrame({bounds.width() - kSmallIconSide - kMargin, kMargin, kSmallIconSide, kSmallIconSide});
    // Measured from the bottom: in a height of 100 the pill starts at 72, below the caption's end
    // at 68. Under a height of 96 the two would overlap.
    downloadInfo_->setFrame(
        {bounds.width() - kPillWidth - kMargin, bounds.height() - kPillHeight - kMargin, kPillWidth, kPillHeight});
}

}  // namespace tandivo
