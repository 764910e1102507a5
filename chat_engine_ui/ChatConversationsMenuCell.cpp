/*
 * Puts two buttons side by side in one table row and forwards their taps to the callbacks
 * onNewGroup and onGroups. The callbacks are read at the moment of the tap, so they can be set or
 * replaced after construction, and an empty one makes its button do nothing.
 */
#include "chat_engine_ui/ChatConversationsMenuCell.h"

#include "chat_engine/ChatLocal.h"
#include "platform/ui/button.h"

namespace tandivo::chat {

ChatConversationsMenuCell::ChatConversationsMenuCell()
    : newGroupButton(std::make_shared<platform::ui::Button>(ChatLocal::translate("NewGroup"))),
      groupsButton(std::make_shared<platform::ui::Button>(ChatLocal::translate("Groups"))) {
    newGroupButton->setTag(kNewGroupTag);
    newGroupButton->setIdentifier("newGroupButton");
    groupsButton->setTag(kGroupsTag);
    groupsButton->setIdentifier("groupsButton");
    // The buttons live inside the cell, so they never call into a cell that has gone.
    newGroupButton->addAction(platform::ui::ControlEvent::TouchUpInside, [this] {
        if (onNewGroup) onNewGroup();
    });
    groupsButton->addAction(platform::ui::ControlEvent::TouchUpInside, [this] {
        if (onGroups) onGroups();
    });
    contentView()->addSubview(newGroupButton);
    contentView()->addSubview(groupsButton);
    // The row itself shows no selection, since only its buttons act.
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    setClipsToBounds(true);
}

void ChatConversationsMenuCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect bounds = contentView()->bounds();
    const double half = bounds.width() / 2;
    newGroupButton->setFrame({0, 0, half, bounds.height()});
    // Takes the remaining width rather than a second half, so the two buttons together fill the
    // row exactly.
    groupsButton->setFrame({half, 0, bounds.width() - half, bounds.height()});
}

}  // namespace tandivo::chat
