#pragma once
// The other member's document in a one-to-one conversation: thumbnail, caption and time. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageMediaCell.h"

namespace tandivo {

class MyMessage_MediaDoc_In_NoSender_TableViewCell : public MyMessageMediaCell {
public:
    MyMessage_MediaDoc_In_NoSender_TableViewCell() : MyMessageMediaCell(Direction::InOneToOne, Kind::Document) {}

    std::string kindName() const override { return "MyMessage_MediaDoc_In_NoSender_TableViewCell"; }
};

}  // namespace tandivo
