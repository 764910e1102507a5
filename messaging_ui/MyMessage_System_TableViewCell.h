#pragma once
// The row of a system message (a member joined, left, started a live session): its time and its text on
// two lines in a rounded box in the middle of the row. Made by the conversation screen's table
// registrations; main queue only.
#include <memory>

#include "conversations/MyTD_Message.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class Label;
}

namespace tandivo {

class MyMessage_System_TableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr double kCornerRadius = 14;

    MyMessage_System_TableViewCell();

    void setMessage(const MyTD_Message& message);
    const MyTD_Message& getMessage() const { return message_; }
    std::shared_ptr<platform::ui::Label> textView() const { return textView_; }

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;
    std::string kindName() const override { return "MyMessage_System_TableViewCell"; }

private:
    platform::ui::Rect textFrame(double width) const;

    MyTD_Message message_;
    std::shared_ptr<platform::ui::Label> textView_;
};

}  // namespace tandivo
