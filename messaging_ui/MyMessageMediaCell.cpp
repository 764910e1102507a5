#include "messaging_ui/MyMessageMediaCell.h"

#include <algorithm>
#include <cmath>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/foundation/format.h"
#include "platform/runtime/device.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_metric.h"
#include "shell/ImageResources.h"
#include "shell/MainQueueHop.h"

namespace tandivo {

using platform::ui::Rect;
using platform::ui::Size;

namespace {

// Display limits of the thumbnail, in points.
constexpr double kPictureLower = 100;
constexpr double kPictureUpper = 200;
constexpr double kDocumentLower = 80;
constexpr double kDocumentUpper = 100;
// The size badge: its height and its distance from the attachment's edges.
constexpr double kBadgeHeight = 18;
constexpr double kBadgeInset = 4;

}  // namespace

MyMessageMediaCell::MyMessageMediaCell(Direction direction, Kind kind)
    : MyMessageBaseCell(direction),
      kind_(kind),
      thumbnailArea_(std::make_shared<platform::ui::View>()),
      thumbnail_(std::make_shared<platform::ui::ImageView>()),
      thumbnailLoading_(std::make_shared<platform::ui::ActivityIndicator>()),
      downloadIcon_(std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("download_icon.png"))),
      downloadInfo_(std::make_shared<platform::ui::Label>()) {
    thumbnailArea_->setIdentifier("thumbnailArea");
    thumbnailArea_->setClipsToBounds(true);
    // A document's caption is its file name, often one long word: cut with "…" rather than split anywhere.
    if (kind_ == Kind::Document) textView()->setLineBreak(platform::ui::LineBreak::TruncateTail);
    thumbnail_->setIdentifier("thumbnail");
    thumbnailLoading_->setIdentifier("thumbnailLoading");
    thumbnailLoading_->setColor(platform::ui::Color::gray());
    downloadIcon_->setIdentifier("downloadIcon");
    downloadInfo_->setIdentifier("downloadInfo");
    downloadInfo_->setFont(platform::ui::Font::system(11));
    downloadInfo_->setTextColor(platform::ui::Color::white());
    downloadInfo_->setBackgroundColor(platform::ui::Color{0, 0, 0, 0.55});
    thumbnailArea_->addSubview(thumbnail_);
    thumbnailArea_->addSubview(thumbnailLoading_);
    if (kind == Kind::Video) {
        playIcon_ = std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("play_icon.png"));
        playIcon_->setIdentifier("playIcon");
        thumbnailArea_->addSubview(playIcon_);
    }
    thumbnailArea_->addSubview(downloadIcon_);
    thumbnailArea_->addSubview(downloadInfo_);
    contentView()->viewWithIdentifier("bubble")->addSubview(thumbnailArea_);
    // The cell is found from the tapped view rather than captured: it cannot hand out a weak pointer to
    // itself while it is being made.
    thumbnailArea_->addGestureRecognizer(
        std::make_shared<platform::ui::TapGestureRecognizer>([](platform::ui::TapGestureRecognizer& tap) {
            for (auto view = tap.view(); view; view = view->superview()) {
                if (auto cell = std::dynamic_pointer_cast<MyMessageMediaCell>(view)) return cell->onClick_Thumbnail();
            }
        }));
}

Size MyMessageMediaCell::thumbnailDisplaySize(double width, double height, double lower, double upper) {
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return {lower, lower};
    const double ratio = width / height;
    if (width < lower || height < lower) {
        if (width <= height) {
            width = lower;
            height = lower / ratio;
        } else {
            height = lower;
            width = lower * ratio;
        }
    }
    if (height > upper || width > upper) {
        if (width >= height) {
            width = upper;
            height = upper / ratio;
        } else {
            height = upper;
            width = upper * ratio;
        }
    }
    return {width, height};
}

void MyMessageMediaCell::setMessage(const MyTD_Message& message,
                                    const std::shared_ptr<MyConversationChatViewController>& chat) {
    chatController_ = chat;
    fill(message, message.media.caption);
    loadThumbnail();
    updateVideoIcons();
}

void MyMessageMediaCell::onClick_Thumbnail() {
    if (auto chat = chatController()) chat->openMediaOnMessage(getMessage());
}

void MyMessageMediaCell::loadThumbnail() {
    platform::assertMainQueue("MyMessageMediaCell::loadThumbnail");
    const MyTD_Message& message = getMessage();
    const bool document = kind_ == Kind::Document;
    thumbnailSize_ = thumbnailDisplaySize(message.media.thumbnail_width, message.media.thumbnail_height,
                                          document ? kDocumentLower : kPictureLower,
                                          document ? kDocumentUpper : kPictureUpper);
    const auto width = static_cast<float>(thumbnailSize_.width);
    const auto height = static_cast<float>(thumbnailSize_.height);
    thumbnailLoading_->startAnimating();
    thumbnailLoading_->setHidden(false);
    // The placeholder has the final size already, so the row's height does not change when the picture comes.
    thumbnail_->setImage(MyUtils::resizeImage(ImageResources::imageNamed("empty_image.png"), width, height));
    thumbnail_->setContentMode(platform::ui::ContentMode::Center);
    thumbnail_->setFrame(Rect(0, 0, thumbnailSize_.width, thumbnailSize_.height));
    setNeedsLayout();

    const std::string messageId = message.details.messageId;
    auto weakCell = std::weak_ptr<platform::ui::View>(weak_from_this());
    const auto shown = message.media.getThumbnailMessageId(
        messageId, [weakCell, messageId, width, height, hop = MainQueueHop()](
                       const std::optional<platform::media::Image>& picture, const std::optional<platform::Error>&) {
            // Redrawn here, on whatever queue answered; only the views wait for the main queue.
            std::optional<platform::media::Image> sized;
            if (picture) sized = MyUtils::resizeImage(*picture, width, height);
            hop([weakCell, messageId, sized] {
                if (auto cell = std::static_pointer_cast<MyMessageMediaCell>(weakCell.lock())) {
                    cell->showThumbnail(messageId, sized);
                }
            });
        });
    if (shown) showThumbnail(messageId, MyUtils::resizeImage(*shown, width, height));
}

void MyMessageMediaCell::showThumbnail(const std::string& messageId,
                                       const std::optional<platform::media::Image>& picture) {
    // A reused cell shows another message by now: its own request answers for it.
    if (getMessage().details.messageId != messageId) return;
    // Without a picture the placeholder stays, but nothing is loading any more.
    if (picture) thumbnail_->setImage(picture);
    thumbnailLoading_->stopAnimating();
    thumbnailLoading_->setHidden(true);
    setNeedsLayout();
}

void MyMessageMediaCell::updateVideoIcons() {
    const auto mediaManager = MyTandivo::dataManager().mediaManager();
    const auto media = mediaManager ? mediaManager->getMedia(MyTD_Media_Manager::getMessage_MediaId(
                                          getMessage().details.messageId))
                                    : std::nullopt;
    const bool onDevice = media && media->isDataValid();
    if (playIcon_) playIcon_->setHidden(false);
    downloadIcon_->setHidden(onDevice || kind_ == Kind::Video);
    downloadInfo_->setHidden(onDevice);
    if (!onDevice) {
        downloadInfo_->setText(platform::format("  %@  ", {getMessage().media.file_size}));
        downloadInfo_->setClipsToBounds(true);
    }
    setNeedsLayout();
}

// The spaces on both sides of the size are the pill's padding: measured with the text, the trailing ones too.
double MyMessageMediaCell::badgeWidth() const {
    return platform::ui::TextMetric::width(downloadInfo_->text(), downloadInfo_->font());
}

Size MyMessageMediaCell::attachmentSize() const {
    if (downloadInfo_->hidden()) return thumbnailSize_;
    // The size shows whole ("  885 bytes  " is wider than a 66.67-point page): the attachment is as wide as
    // the badge needs, the thumbnail keeping its own size at its left.
    return {std::max(thumbnailSize_.width, badgeWidth() + 2 * kBadgeInset), thumbnailSize_.height};
}

void MyMessageMediaCell::placeAttachment(Rect frame) { thumbnailArea_->setFrame(frame); }

void MyMessageMediaCell::layoutSubviews() {
    MyMessageBaseCell::layoutSubviews();
    const Size area = thumbnailSize_;
    thumbnailLoading_->setFrame(Rect(area.width / 2 - 18, area.height / 2 - 18, 37, 37));
    if (playIcon_) playIcon_->setFrame(Rect(area.width / 2 - 16, area.height / 2 - 16, 32, 32));
    downloadIcon_->setFrame(Rect(area.width - 28, 4, 24, 24));
    downloadInfo_->setFrame(Rect(kBadgeInset, area.height - kBadgeHeight - kBadgeInset, badgeWidth(), kBadgeHeight));
    // A pill: the radius follows the label's height as laid out.
    downloadInfo_->setCornerRadius(downloadInfo_->frame().height() / 2);
}

}  // namespace tandivo
