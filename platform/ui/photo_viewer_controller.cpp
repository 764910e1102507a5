/*
 * Shows one photo item at a time in views that loadView builds once. showCurrent fills them from
 * the item at index_ and then asks for layout, because the captions' heights decide how much room
 * the picture gets. With no items index_ stays 0, which is out of range, so the code that reads an
 * item checks the index first and shows no picture, counter or captions.
 */
#include "platform/ui/photo_viewer_controller.h"

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_heights.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {
namespace {

constexpr double kMargin = 16;

}  // namespace

PhotoViewerController::PhotoViewerController(std::vector<PhotoItem> items) : items_(std::move(items)) {}

void PhotoViewerController::showPhoto(size_t index) {
    assertMainQueue("PhotoViewerController::showPhoto");
    if (index >= items_.size()) return;
    index_ = index;
    showCurrent();
}

// Encoded data is decoded anew on each call and the result is not kept, so a caller that needs the
// picture repeatedly should hold on to it.
std::optional<media::Image> PhotoViewerController::displayedImage() const {
    if (index_ >= items_.size()) return std::nullopt;
    const PhotoItem& item = items_[index_];
    if (item.image) return item.image;
    if (item.imageData) {
        // Data that does not decode falls back to the placeholder, as an item with no picture does.
        if (auto decoded = media::Image::decode(*item.imageData); decoded.ok()) return std::move(*decoded.value);
    }
    return item.placeholder;
}

void PhotoViewerController::userTapsDone() {
    assertMainQueue("PhotoViewerController::userTapsDone");
    dismiss(true);
}

void PhotoViewerController::loadView() {
    background_ = std::make_shared<View>(Application::current().screen().bounds());
    background_->setIdentifier("photoViewer");
    background_->setBackgroundColor(Color::black());
    photo_ = std::make_shared<ImageView>();
    photo_->setIdentifier("photo");
    photo_->setContentMode(ContentMode::AspectFit);
    background_->addSubview(photo_);
    counter_ = std::make_shared<Label>();
    counter_->setIdentifier("photoCounter");
    counter_->setTextColor(Color::white());
    counter_->setAlignment(TextAlignment::Center);
    background_->addSubview(counter_);
    // showCurrent fills these labels by position, so this order must match its list of texts; it
    // is also their order on screen from top to bottom.
    for (const char* identifier : {"photoTitle", "photoSummary", "photoCredit"}) {
        auto caption = std::make_shared<Label>();
        caption->setIdentifier(identifier);
        caption->setTextColor(Color::white());
        caption->setNumberOfLines(0);
        background_->addSubview(caption);
        captions_.push_back(caption);
    }
    auto done = std::make_shared<Button>(systemText(SystemText::Done));
    done->setIdentifier("photoDone");
    done->setTitleColor(Color::white());
    done->setFrame({8, kStatusBarHeight, 60, kNavigationBarHeight});
    // A weak capture, because the controller owns the background, which holds the button and its
    // action.
    std::weak_ptr<PhotoViewerController> weak = std::static_pointer_cast<PhotoViewerController>(shared_from_this());
    done->addAction(ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->userTapsDone();
    });
    background_->addSubview(done);
    setView(background_);
    showCurrent();
}

void PhotoViewerController::layoutChildren() {
    if (!background_) return;
    const Rect bounds = background_->bounds();
    const double width = bounds.width() - 2 * kMargin;
    // Equal room is left on both sides so that the counter stays centred and clear of Done: in
    // bounds 375 wide it runs from 76 to 299, and Done ends at 68.
    counter_->setFrame({kMargin + 60, kStatusBarHeight, width - 120, kNavigationBarHeight});
    // Captions stack up from the bottom edge; the picture takes what is left between them and the bar.
    double bottom = bounds.height() - kMargin;
    // Runs from the credit up to the title, and hidden captions take no room. In bounds 800 high,
    // a credit of 20 goes at 764 and a title of 40 at 724, where the picture then ends.
    for (auto it = captions_.rbegin(); it != captions_.rend(); ++it) {
        const auto& caption = *it;
        if (caption->hidden()) continue;
        const double height = caption->sizeThatFits({width, 0}).height;
        bottom -= height;
        caption->setFrame({kMargin, bottom, width, height});
    }
    const double top = kStatusBarHeight + kNavigationBarHeight;
    // Tall captions can reach above the bar; the height then stops at 0 instead of going negative.
    photo_->setFrame({0, top, bounds.width(), std::max(0.0, bottom - top)});
}

void PhotoViewerController::showCurrent() {
    // showPhoto may come before the view is loaded; the index is kept, and loadView calls this
    // once the views exist.
    if (!background_) return;
    photo_->setImage(displayedImage());
    counter_->setText(items_.size() > 1 ? systemText(SystemText::ItemOfItems, static_cast<int>(index_) + 1, static_cast<int>(items_.size())) : "");
    const PhotoItem* item = index_ < items_.size() ? &items_[index_] : nullptr;
    // A null entry means there is no item, an empty optional that the item lacks this caption;
    // both hide the label.
    const std::optional<StyledText>* texts[] = {item ? &item->title : nullptr, item ? &item->summary : nullptr,
                                               item ? &item->credit : nullptr};
    for (size_t i = 0; i < captions_.size(); ++i) {
        const bool shown = texts[i] && texts[i]->has_value();
        captions_[i]->setHidden(!shown);
        // The labels are reused for each photo, so a missing caption also clears the text of the
        // one before.
        captions_[i]->setAttributedText(shown ? **texts[i] : StyledText());
    }
    background_->setNeedsLayout();
}

}  // namespace platform::ui
