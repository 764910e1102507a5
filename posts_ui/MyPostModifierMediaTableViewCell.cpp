#include "posts_ui/MyPostModifierMediaTableViewCell.h"

#include <initializer_list>

#include "core/MyUtils.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "posts_ui/MyPostModifierViewController.h"

namespace tandivo {
namespace {

using platform::localizedString;

constexpr double kPostModifierMediaCellMargin = 8;
constexpr double kPostModifierMediaCellLineHeight = 20;
constexpr double kPostModifierMediaCellButtonWidth = 90;
constexpr double kPostModifierMediaCellButtonHeight = 30;

std::shared_ptr<platform::ui::Label> postModifierMediaCellLabel(const std::string& identifier, double size) {
    auto view = std::make_shared<platform::ui::Label>();
    view->setIdentifier(identifier);
    view->setFont(platform::ui::Font::system(size));
    return view;
}

std::shared_ptr<platform::ui::Button> postModifierMediaCellButton(const std::string& identifier, const char* titleKey,
                                             platform::ui::Color color) {
    auto view = std::make_shared<platform::ui::Button>(localizedString(titleKey));
    view->setIdentifier(identifier);
    view->setTitleColor(color);
    return view;
}

}  // namespace

MyPostModifierMediaTableViewCell::MyPostModifierMediaTableViewCell() {
    imageView_ = std::make_shared<platform::ui::ImageView>();
    imageView_->setIdentifier("imageView");
    imageView_->setContentMode(platform::ui::ContentMode::AspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(platform::ui::Color::rgb(0xEEEEEE));
    captionLabel_ = postModifierMediaCellLabel("captionLabel", 15);
    infoLabel_ = postModifierMediaCellLabel("infoLabel", 12);
    infoLabel_->setTextColor(platform::ui::Color::darkGray());
    trashButton_ = postModifierMediaCellButton("trashButton", "strlocPostCreator_Media_Remove", platform::ui::Color::red());
    modifyButton_ = postModifierMediaCellButton("modifyButton", "strlocPostCreator_Media_Modify", platform::ui::Color::systemBlue());
    // The buttons live inside the cell, so they never call a cell that is gone.
    trashButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [this] { onClick_Trash(); });
    modifyButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [this] { onClick_Modify(); });
    const std::initializer_list<std::shared_ptr<platform::ui::View>> views = {imageView_, captionLabel_, infoLabel_,
                                                                              trashButton_, modifyButton_};
    for (const auto& view : views) contentView()->addSubview(view);
}

void MyPostModifierMediaTableViewCell::setWithMedia(const MyTD_Media& media,
                                                    const std::shared_ptr<MyPostModifierViewController>& vc) {
    platform::assertMainQueue("MyPostModifierMediaTableViewCell::setWithMedia");
    media_ = media;
    vc_ = vc;
    std::optional<platform::media::Image> thumbnail;
    if (media.thumbnail_data && !media.thumbnail_data->empty()) {
        if (auto decoded = platform::media::Image::decode(*media.thumbnail_data); decoded.ok()) thumbnail = *decoded.value;
    }
    imageView_->setImage(thumbnail);
    captionLabel_->setText(media.caption.value_or(""));
    const char* infoKey = MyUtils::isStringEmptyOrNull(media.data_url) ? "strlocMediaPicker_LabeInfo_ToUpload"
                                                                        : "strlocMediaPicker_LabeInfo_Uploaded";
    infoLabel_->setText(platform::format(localizedString(infoKey), {media.data_size.value_or("")}));
}

void MyPostModifierMediaTableViewCell::onClick_Trash() {
    if (auto vc = vc_.lock()) vc->cell_OnCLickTrash_onMedia(media_);
}

void MyPostModifierMediaTableViewCell::onClick_Modify() {
    if (auto vc = vc_.lock()) vc->cell_OnCLickModify_onMedia(media_);
}

void MyPostModifierMediaTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double side = bounds.height() - 2 * kPostModifierMediaCellMargin;
    imageView_->setFrame({kPostModifierMediaCellMargin, kPostModifierMediaCellMargin, side, side});
    const double textLeft = 2 * kPostModifierMediaCellMargin + side;
    const double textWidth = bounds.width() - textLeft - kPostModifierMediaCellMargin;
    captionLabel_->setFrame({textLeft, kPostModifierMediaCellMargin, textWidth, kPostModifierMediaCellLineHeight});
    infoLabel_->setFrame({textLeft, kPostModifierMediaCellMargin + kPostModifierMediaCellLineHeight, textWidth, kPostModifierMediaCellLineHeight});
    const double buttonsTop = bounds.height() - kPostModifierMediaCellMargin - kPostModifierMediaCellButtonHeight;
    trashButton_->setFrame({textLeft, buttonsTop, kPostModifierMediaCellButtonWidth, kPostModifierMediaCellButtonHeight});
    modifyButton_->setFrame({textLeft + kPostModifierMediaCellButtonWidth + kPostModifierMediaCellMargin, buttonsTop, kPostModifierMediaCellButtonWidth, kPostModifierMediaCellButtonHeight});
}

}  // namespace tandivo
