#pragma once
// An outgoing picture: thumbnail, caption, time and delivery marks. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageMediaCell.h"

namespace tandivo {

class MyMessage_MediaImage_Out_TableViewCell : public MyMessageMediaCell {
public:
    MyMessage_MediaImage_Out_TableViewCell() : MyMessageMediaCell(Direction::Out, Kind::Image) {}

    std::string kindName() const override { return "MyMessage_MediaImage_Out_TableViewCell"; }
};

}  // namespace tandivo
