#pragma once
// Another member's picture in a group: the sender's name, thumbnail, caption and time. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageMediaCell.h"

namespace tandivo {

class MyMessage_MediaImage_In_TableViewCell : public MyMessageMediaCell {
public:
    MyMessage_MediaImage_In_TableViewCell() : MyMessageMediaCell(Direction::InGroup, Kind::Image) {}

    std::string kindName() const override { return "MyMessage_MediaImage_In_TableViewCell"; }
};

}  // namespace tandivo
