#pragma once
// The row an empty conversation list shows ("MessageCell"): one centred text (tag 50) on a row that takes
// no touches, so it can be neither selected nor swiped open. Made by the lists' tables; main queue only.
#include <memory>
#include <string>

#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class Label;
}

namespace tandivo::chat {

class ChatPlaceholderCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MessageCell";
    static constexpr int kTextTag = 50;

    ChatPlaceholderCell();

    std::shared_ptr<platform::ui::Label> messageLabel;

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;
};

}  // namespace tandivo::chat
