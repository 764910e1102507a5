#pragma once
// The other member's video in a one-to-one conversation: thumbnail with the play mark, caption and time. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageMediaCell.h"

namespace tandivo {

class MyMessageMediaVideo_In_NoSender_TableViewCell : public MyMessageMediaCell {
public:
    MyMessageMediaVideo_In_NoSender_TableViewCell() : MyMessageMediaCell(Direction::InOneToOne, Kind::Video) {}

    std::string kindName() const override { return "MyMessageMediaVideo_In_NoSender_TableViewCell"; }
};

}  // namespace tandivo
