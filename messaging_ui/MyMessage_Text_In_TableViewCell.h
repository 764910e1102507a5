#pragma once
// Another member's text message in a group: the sender's name, the text and its time. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageTextCell.h"

namespace tandivo {

class MyMessage_Text_In_TableViewCell : public MyMessageTextCell {
public:
    MyMessage_Text_In_TableViewCell() : MyMessageTextCell(Direction::InGroup) {}

    std::string kindName() const override { return "MyMessage_Text_In_TableViewCell"; }
};

}  // namespace tandivo
