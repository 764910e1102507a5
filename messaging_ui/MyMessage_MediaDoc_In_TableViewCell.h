#pragma once
// Another member's document in a group: the sender's name, thumbnail, caption and time. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageMediaCell.h"

namespace tandivo {

class MyMessage_MediaDoc_In_TableViewCell : public MyMessageMediaCell {
public:
    MyMessage_MediaDoc_In_TableViewCell() : MyMessageMediaCell(Direction::InGroup, Kind::Document) {}

    std::string kindName() const override { return "MyMessage_MediaDoc_In_TableViewCell"; }
};

}  // namespace tandivo
