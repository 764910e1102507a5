#pragma once
// The other member's text message in a one-to-one conversation: the text and its time. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageTextCell.h"

namespace tandivo {

class MyMessage_Text_In_NoSender_TableViewCell : public MyMessageTextCell {
public:
    MyMessage_Text_In_NoSender_TableViewCell() : MyMessageTextCell(Direction::InOneToOne) {}

    std::string kindName() const override { return "MyMessage_Text_In_NoSender_TableViewCell"; }
};

}  // namespace tandivo
