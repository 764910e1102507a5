#pragma once
// The text message cells of the three directions: the details' text in the bubble. Made by the
// conversation screen's table registrations; main queue only.
#include "messaging_ui/MyMessageBaseCell.h"

namespace tandivo {

class MyMessageTextCell : public MyMessageBaseCell {
public:
    void setMessage(const MyTD_Message& message) { fill(message, message.details.text); }

protected:
    using MyMessageBaseCell::MyMessageBaseCell;
};

}  // namespace tandivo
