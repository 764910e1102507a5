#pragma once
// The first row of the conversation list ("menuCell"): "new group" (tag 10) and "groups" (tag 20) side by
// side. The list sets what each button does whenever it fills the row. Main queue only.
#include <functional>
#include <memory>

#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class Button;
}

namespace tandivo::chat {

class ChatConversationsMenuCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "menuCell";
    static constexpr int kNewGroupTag = 10;
    static constexpr int kGroupsTag = 20;
    static constexpr double kHeight = 44;

    ChatConversationsMenuCell();

    std::shared_ptr<platform::ui::Button> newGroupButton;
    std::shared_ptr<platform::ui::Button> groupsButton;
    std::function<void()> onNewGroup;
    std::function<void()> onGroups;

    void layoutSubviews() override;
};

}  // namespace tandivo::chat
