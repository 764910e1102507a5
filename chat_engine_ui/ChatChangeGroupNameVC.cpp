/*
 * Edits a group's name in a single text field and saves it through the chat manager. Each edit
 * re-evaluates the save item, using the same trimming that saveAction applies to the text it
 * sends. Both exits perform the same unwind, so the group member is what tells the presenting
 * screen whether the name changed.
 */
#include "chat_engine_ui/ChatChangeGroupNameVC.h"

#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine_ui/ChatCreateGroupVC.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/ui/text_field.h"

namespace tandivo::chat {

void ChatChangeGroupNameVC::viewDidLoad() {
    const std::weak_ptr<ChatChangeGroupNameVC> weak = std::static_pointer_cast<ChatChangeGroupNameVC>(shared_from_this());
    setTitle(ChatLocal::translate("GroupNameTitle"));
    const auto item = [](const char* key, const char* identifier, std::function<void()> action) {
        platform::ui::BarButtonItem made;
        made.title = ChatLocal::translate(key);
        made.identifier = identifier;
        made.action = std::move(action);
        return made;
    };
    // textFieldDidChange finds this item as the first on the right, so another right item must not
    // be put before it. The actions hold the screen weakly because the screen owns the items and
    // the field that store them.
    navigationItem().setRightItem(item("ChatSave", "saveButton", [weak] {
        if (auto self = weak.lock()) self->saveAction();
    }));
    navigationItem().setLeftItem(item("ChatCancel", "cancelButton", [weak] {
        if (auto self = weak.lock()) self->cancelAction();
    }));
    groupNameTextField_ = std::make_shared<platform::ui::TextField>();
    groupNameTextField_->setIdentifier("groupNameTextField");
    groupNameTextField_->setPlaceholder(ChatLocal::translate("GroupNamePlaceholder"));
    groupNameTextField_->setText(group.name.value_or(""));
    groupNameTextField_->addAction(platform::ui::ControlEvent::EditingChanged, [weak] {
        if (auto self = weak.lock()) self->textFieldDidChange();
    });
    view()->addSubview(groupNameTextField_);
    groupNameTextField_->becomeFirstResponder();
}

void ChatChangeGroupNameVC::viewDidLayoutSubviews() {
    // Leaves 16 points on each side: a 320-point view gives a 288-point field, and a view narrower
    // than 32 gives width 0 instead of a negative one.
    groupNameTextField_->setFrame({16, 24, std::max(0.0, view()->bounds().width() - 32), 40});
}

void ChatChangeGroupNameVC::textFieldDidChange() {
    // This is a copy, so the changed items must be set again for the bar to show the new state.
    auto items = navigationItem().rightItems();
    if (items.empty()) return;
    items.front().enabled = !ChatCreateGroupVC::trimmedName(groupNameTextField_->text()).empty();
    navigationItem().setRightItems(items);
}

void ChatChangeGroupNameVC::cancelAction() { performUnwind(kUnwindToGroupInfo); }

void ChatChangeGroupNameVC::saveAction() {
    const auto manager = ChatManager::getInstance();
    if (!manager) return;
    const std::string name = ChatCreateGroupVC::trimmedName(groupNameTextField_->text());
    const std::weak_ptr<ChatChangeGroupNameVC> weak = std::static_pointer_cast<ChatChangeGroupNameVC>(shared_from_this());
    // The name is captured by value, so the one kept is the one sent, even if the field is edited
    // during the write. If the screen has gone by the time the answer comes, nothing more is done
    // here.
    manager->updateGroupName(name, group, [weak, name](const platform::OptionalError& error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
            platform::systemLog(platform::format("Group rename failed: %@", {error->text()}));
            return;
        }
        // The information screen shows its own group: it takes the saved name from here on the unwind.
        self->group.name = name;
        self->performUnwind(kUnwindToGroupInfo);
    });
}

}  // namespace tandivo::chat
