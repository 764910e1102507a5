#pragma once
// An outgoing text message: its text, time and delivery marks. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageTextCell.h"

namespace tandivo {

class MyMessage_Text_Out_TableViewCell : public MyMessageTextCell {
public:
    MyMessage_Text_Out_TableViewCell() : MyMessageTextCell(Direction::Out) {}

    std::string kindName() const override { return "MyMessage_Text_Out_TableViewCell"; }
};

}  // namespace tandivo
