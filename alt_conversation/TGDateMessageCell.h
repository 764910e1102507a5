#pragma once
// The cell of a date separator. Made and reused by the chat base's list; main queue.
#include "alt_conversation/TGNoticeMessageCell.h"

namespace tandivo {

class TGDateMessageCell : public TGNoticeMessageCell {
public:
    static constexpr const char* reuseIdentifier = "TGDateMessageCell";

    const std::shared_ptr<platform::ui::Label>& dateLabel() const { return label(); }
    std::string kindName() const override { return "TGDateMessageCell"; }
};

}  // namespace tandivo
