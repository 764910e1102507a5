#pragma once
// A contact's row in the pickers ("UserCell", and "UserMemberCell" with its remove button): the full name
// (tag 2) over the user id or a note (tag 3), each on one line and cut at its end; a member row adds the
// remove button (tag 4) at its right. Filled by the pickers' configurators; main queue only.
#include <memory>

#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatUserCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "UserCell";
    static constexpr const char* kMemberReuseIdentifier = "UserMemberCell";
    static constexpr int kFullnameTag = 2;
    static constexpr int kUserIdTag = 3;
    static constexpr int kRemoveTag = 4;
    static constexpr double kHeight = 56;

    explicit ChatUserCell(bool member = false);

    std::shared_ptr<platform::ui::Label> fullnameLabel;
    std::shared_ptr<platform::ui::Label> useridLabel;
    // Member rows only (nullptr otherwise).
    std::shared_ptr<platform::ui::Button> removeButton;

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;
};

}  // namespace tandivo::chat
