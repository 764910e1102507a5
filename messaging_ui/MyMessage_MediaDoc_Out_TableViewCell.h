#pragma once
// An outgoing document: its first page's thumbnail, caption, time and delivery marks. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageMediaCell.h"

namespace tandivo {

class MyMessage_MediaDoc_Out_TableViewCell : public MyMessageMediaCell {
public:
    MyMessage_MediaDoc_Out_TableViewCell() : MyMessageMediaCell(Direction::Out, Kind::Document) {}

    std::string kindName() const override { return "MyMessage_MediaDoc_Out_TableViewCell"; }
};

}  // namespace tandivo
