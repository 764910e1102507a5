#pragma once
// Another member's video in a group: the sender's name, thumbnail with the play mark, caption and time. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageMediaCell.h"

namespace tandivo {

class MyMessage_MediaVideo_In_TableViewCell : public MyMessageMediaCell {
public:
    MyMessage_MediaVideo_In_TableViewCell() : MyMessageMediaCell(Direction::InGroup, Kind::Video) {}

    std::string kindName() const override { return "MyMessage_MediaVideo_In_TableViewCell"; }
};

}  // namespace tandivo
