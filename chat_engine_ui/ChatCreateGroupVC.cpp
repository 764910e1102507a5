/*
 * Builds the form in viewDidLoad and then reacts to its controls through weakly held callbacks.
 * Typing runs textFieldDidChange, which switches the next button on or off. A tap on the photo
 * area opens the sheet, and a picked picture travels through didFinishPicking to
 * setupProfilePhoto. scaledImage_ is the shared state: it decides whether the sheet offers
 * removal, and prepareForSegue passes it on together with the trimmed name.
 */
#include "chat_engine_ui/ChatCreateGroupVC.h"

#include "chat_engine/ChatImageUtil.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine_ui/ChatSelectGroupMembersLocal.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_field.h"

namespace tandivo::chat {
namespace {

// Side of the photo's square. The layout places the other views from it, and half of it is the
// corner radius that makes the square a circle.
constexpr double kPhoto = 96;

}  // namespace

// Blank text gives an empty string, which textFieldDidChange reads as "no name yet". Once a first
// character is found the search from the end finds one too, so the length is at least 1. For "
// Team A " first is 2 and the last index is 7, so 7 - 2 + 1 = 6 characters are kept.
std::string ChatCreateGroupVC::trimmedName(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void ChatCreateGroupVC::viewDidLoad() {
    // The views and bar items hold the callbacks and the controller holds the views, so a strong
    // pointer in the callbacks would form a cycle and keep the screen alive.
    const std::weak_ptr<ChatCreateGroupVC> weak = std::static_pointer_cast<ChatCreateGroupVC>(shared_from_this());
    setTitle(ChatLocal::translate("new group"));
    groupImageView_ = std::make_shared<platform::ui::ImageView>();
    groupImageView_->setIdentifier("groupImageView");
    groupImageView_->setBackgroundColor(platform::ui::Color::rgb(0xE6E8EC));
    groupImageView_->setCornerRadius(kPhoto / 2);
    groupImageView_->setClipsToBounds(true);
    addPhotoLabel_ = std::make_shared<platform::ui::Label>(ChatLocal::translate("Add Photo"));
    addPhotoLabel_->setIdentifier("addPhotoLabel");
    addPhotoLabel_->setFont(platform::ui::Font::system(13));
    addPhotoLabel_->setAlignment(platform::ui::TextAlignment::Center);
    // Wider than the photo's circle on one line.
    addPhotoLabel_->setNumberOfLines(2);
    groupNameTextField_ = std::make_shared<platform::ui::TextField>();
    groupNameTextField_->setIdentifier("groupNameTextField");
    groupNameTextField_->setPlaceholder(ChatLocal::translate("Group name placeholder"));
    messageLabel_ = std::make_shared<platform::ui::Label>(ChatLocal::translate("create group info message"));
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setFont(platform::ui::Font::system(13));
    messageLabel_->setTextColor(platform::ui::Color::gray());
    for (const auto& part : std::initializer_list<std::shared_ptr<platform::ui::View>>{groupImageView_, addPhotoLabel_,
                                                                                      groupNameTextField_, messageLabel_}) {
        view()->addSubview(part);
    }
    // The label lies over the middle of the photo's circle, so both views get a recognizer of
    // their own and a tap on either opens the sheet.
    for (const auto& tapped : std::initializer_list<std::shared_ptr<platform::ui::View>>{groupImageView_, addPhotoLabel_}) {
        tapped->setUserInteractionEnabled(true);
        tapped->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>([weak] {
            if (auto self = weak.lock()) self->tapProfilePhoto();
        }));
    }
    groupNameTextField_->addAction(platform::ui::ControlEvent::EditingChanged, [weak] {
        if (auto self = weak.lock()) self->textFieldDidChange();
    });
    platform::ui::BarButtonItem next;
    next.title = ChatLocal::translate("next");
    next.identifier = "nextButton";
    // The field starts empty, so the button starts disabled; textFieldDidChange enables it at the
    // first character that is not a space or tab.
    next.enabled = false;
    next.action = [weak] {
        if (auto self = weak.lock()) self->nextAction();
    };
    navigationItem().setRightItem(next);
    platform::ui::BarButtonItem cancel;
    cancel.title = ChatLocal::translate("cancel");
    cancel.identifier = "cancelButton";
    cancel.action = [weak] {
        if (auto self = weak.lock()) self->cancelAction();
    };
    navigationItem().setLeftItem(cancel);
    groupNameTextField_->becomeFirstResponder();
}

void ChatCreateGroupVC::viewDidLayoutSubviews() {
    const double width = view()->bounds().width();
    groupImageView_->setFrame({16, 16, kPhoto, kPhoto});
    addPhotoLabel_->setFrame({16, 16 + kPhoto / 2 - 16, kPhoto, 32});
    // Label, field and photo share the centre line y = 64: the field starts at 16 + 48 - 20 = 44
    // and is 40 high. At a width of 375 it starts at x = 128 and is 375 - 96 - 48 = 231 wide,
    // which leaves 16 on the right. The max keeps a very narrow view from giving a negative width.
    groupNameTextField_->setFrame({kPhoto + 32, 16 + kPhoto / 2 - 20, std::max(0.0, width - kPhoto - 48), 40});
    messageLabel_->setFrame({16, kPhoto + 32, std::max(0.0, width - 32), 60});
}

void ChatCreateGroupVC::textFieldDidChange() {
    // The items are edited in a local copy, so the new state takes effect through setRightItems
    // below.
    auto items = navigationItem().rightItems();
    if (items.empty()) return;
    items.front().enabled = !trimmedName(groupNameTextField_->text()).empty();
    navigationItem().setRightItems(items);
}

void ChatCreateGroupVC::tapProfilePhoto() {
    const std::weak_ptr<ChatCreateGroupVC> weak = std::static_pointer_cast<ChatCreateGroupVC>(shared_from_this());
    // Stays empty while no photo is chosen, and the sheet then gets no removal entry.
    std::optional<platform::ui::AlertAction> remove;
    if (scaledImage_) {
        remove = platform::ui::AlertAction{platform::localizedString("Remove Photo"), platform::ui::AlertAction::Style::Destructive, [weak] {
            if (auto self = weak.lock()) self->removeProfilePhoto();
        }};
    }
    photoSheet_.present(*this, weak, groupImageView_, std::move(remove));
}

void ChatCreateGroupVC::didFinishPicking(platform::ui::ImagePickerController& picker, const platform::ui::PickedMedia& picked) {
    // When no scaled picture comes back, an earlier choice stays as it was.
    if (auto scaled = ChatProfilePhotoSheet::scaledPicture(picker, picked, "ChatCreateGroupVC")) setupProfilePhoto(*scaled);
}

void ChatCreateGroupVC::setupProfilePhoto(const platform::media::Image& image) {
    // The picture is kept as it came, before rounding, because this is what the member step
    // receives; the round one is for display here. If rounding fails the plain picture is shown,
    // and the view's corner radius still clips it.
    scaledImage_ = image;
    addPhotoLabel_->setHidden(true);
    auto round = ChatImageUtil::circleImage(image);
    groupImageView_->setImage(round.ok() ? *round.value : image);
}

// Reverses setupProfilePhoto in full. With scaledImage_ empty, the sheet stops offering removal
// and the next step gets no photo.
void ChatCreateGroupVC::removeProfilePhoto() {
    scaledImage_.reset();
    addPhotoLabel_->setHidden(false);
    groupImageView_->setImage(std::nullopt);
}

void ChatCreateGroupVC::nextAction() { performSegue(kSegueAddMembers); }

void ChatCreateGroupVC::prepareForSegue(const platform::ui::Segue& segue, const std::any&) {
    if (segue.identifier != kSegueAddMembers) return;
    auto members = std::dynamic_pointer_cast<ChatSelectGroupMembersLocal>(segue.destination);
    if (!members) return;
    // The field keeps the text as typed, so it is trimmed again here. The completion is copied
    // rather than moved, so cancelAction still has it if the user comes back to this screen.
    members->groupName = trimmedName(groupNameTextField_->text());
    members->profileImage = scaledImage_;
    members->completionCallback = completionCallback;
}

void ChatCreateGroupVC::cancelAction() {
    view()->endEditing();
    // The closure owns a copy of the callback, so the flow's caller gets its answer after the
    // dismissal even if this controller is gone by then.
    auto callback = completionCallback;
    dismiss(true, [callback] {
        if (callback) callback(std::nullopt, true);
    });
}

}  // namespace tandivo::chat
