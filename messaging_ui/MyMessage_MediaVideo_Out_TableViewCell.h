#pragma once
// An outgoing video: thumbnail with the play mark, caption, time and delivery marks. Made by the conversation
// screen's table registrations; main queue only.
#include "messaging_ui/MyMessageMediaCell.h"

namespace tandivo {

class MyMessage_MediaVideo_Out_TableViewCell : public MyMessageMediaCell {
public:
    MyMessage_MediaVideo_Out_TableViewCell() : MyMessageMediaCell(Direction::Out, Kind::Video) {}

    std::string kindName() const override { return "MyMessage_MediaVideo_Out_TableViewCell"; }
};

}  // namespace tandivo
