/*
 * Shows one attachment of the post being edited and passes taps on its two buttons to the editor.
 * setWithMedia keeps a copy of the record and a weak reference to the editor, then fills the views
 * from the record. A tap sends that copy back, and the editor finds its own record by comparing
 * with it. The cell changes no attachment itself; it is filled again when the editor reloads its
 * table.
 */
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
#include "shell/CellParts.h"

namespace tandivo {
namespace {

using platform::localizedString;

constexpr double kMargin = 8;
constexpr double kLineHeight = 20;
constexpr double kButtonWidth = 90;
constexpr double kButtonHeight = 30;

// Gives back a button without an action; the constructor adds that, as it needs the cell.
std::shared_ptr<platform::ui::Button> button(const std::string& identifier, const char* titleKey,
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
    // Seen whenever the row has no thumbnail to show.
    imageView_->setBackgroundColor(platform::ui::Color::rgb(0xEEEEEE));
    captionLabel_ = cellLabel("captionLabel", platform::ui::Font::system(15));
    infoLabel_ = cellLabel("infoLabel", platform::ui::Font::system(12));
    infoLabel_->setTextColor(platform::ui::Color::darkGray());
    trashButton_ = button("trashButton", "strlocPostCreator_Media_Remove", platform::ui::Color::red());
    modifyButton_ = button("modifyButton", "strlocPostCreator_Media_Modify", platform::ui::Color::systemBlue());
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
    // This copy is what the buttons send, so it must stay equal to the editor's record: the editor
    // looks it up by equality and does nothing when no record matches.
    media_ = media;
    vc_ = vc;
    std::optional<platform::media::Image> thumbnail;
    if (media.thumbnail_data && !media.thumbnail_data->empty()) {
        if (auto decoded = platform::media::Image::decode(*media.thumbnail_data); decoded.ok()) thumbnail = *decoded.value;
    }
    // Set even when the thumbnail is missing, empty or cannot be decoded, so that a reused cell
    // drops the picture of its former row.
    imageView_->setImage(thumbnail);
    captionLabel_->setText(media.caption.value_or(""));
    // The address alone decides: a record without one counts as still to upload, whatever its size
    // says. A missing size is passed as an empty text.
    const char* infoKey = MyUtils::isStringEmptyOrNull(media.data_url) ? "strlocMediaPicker_LabeInfo_ToUpload"
                                                                        : "strlocMediaPicker_LabeInfo_Uploaded";
    infoLabel_->setText(platform::format(localizedString(infoKey), {media.data_size.value_or("")}));
}

void MyPostModifierMediaTableViewCell::onClick_Trash() {
    // The lock keeps the editor alive during the call; once the editor is gone, the tap does
    // nothing.
    if (auto vc = vc_.lock()) vc->cell_OnCLickTrash_onMedia(media_);
}

void MyPostModifierMediaTableViewCell::onClick_Modify() {
    if (auto vc = vc_.lock()) vc->cell_OnCLickModify_onMedia(media_);
}

void MyPostModifierMediaTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    // The thumbnail is a square as high as the row allows: in a content view 100 high the side is
    // 100 - 16 = 84, and the text starts at 16 + 84 = 100.
    const double side = bounds.height() - 2 * kMargin;
    imageView_->setFrame({kMargin, kMargin, side, side});
    const double textLeft = 2 * kMargin + side;
    const double textWidth = bounds.width() - textLeft - kMargin;
    captionLabel_->setFrame({textLeft, kMargin, textWidth, kLineHeight});
    infoLabel_->setFrame({textLeft, kMargin + kLineHeight, textWidth, kLineHeight});
    // Measured from the bottom edge: at a height of 100 the buttons start at 62, clear of the info
    // line, which ends at 48. A much lower row would make them overlap.
    const double buttonsTop = bounds.height() - kMargin - kButtonHeight;
    trashButton_->setFrame({textLeft, buttonsTop, kButtonWidth, kButtonHeight});
    modifyButton_->setFrame({textLeft + kButtonWidth + kMargin, buttonsTop, kButtonWidth, kButtonHeight});
}

}  // namespace tandivo
