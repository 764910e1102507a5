#pragma once
// The other member's picture in a one-to-one conversation: thumbnail, caption and time. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageMediaCell.h"

namespace tandivo {

class MyMessage_MediaImage_In_NoSender_TableViewCell : public MyMessageMediaCell {
public:
    MyMessage_MediaImage_In_NoSender_TableViewCell() : MyMessageMediaCell(Direction::InOneToOne, Kind::Image) {}

    std::string kindName() const override { return "MyMessage_MediaImage_In_NoSender_TableViewCell"; }
};

}  // namespace tandivo
