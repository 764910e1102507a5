#pragma once
// The rename form of a group, in a navigation scene of its own presented by the group information
// screen: the current name, save enabled only for a name that is not blank. Save writes the trimmed name
// through the engine (the owner's right, checked there) and, once written, keeps it in its group and
// unwinds ("unwindToGroupInfoVC"), so the information screen can take it; a refusal is logged and the form
// stays. Cancel unwinds. Main queue only.
#include <memory>
#include <optional>

#include "chat_engine/ChatGroup.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class TextField;
}

namespace tandivo::chat {

class ChatChangeGroupNameVC : public platform::ui::ViewController {
public:
    static constexpr const char* kUnwindToGroupInfo = "unwindToGroupInfoVC";

    // Set before the view loads; holds the new name once saved.
    ChatGroup group;

    void saveAction();
    void cancelAction();
    void textFieldDidChange();
    std::shared_ptr<platform::ui::TextField> groupNameTextField() const { return groupNameTextField_; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<platform::ui::TextField> groupNameTextField_;
};

}  // namespace tandivo::chat
