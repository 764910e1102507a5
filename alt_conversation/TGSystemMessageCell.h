#pragma once
// The cell of a system notice. Made and reused by the chat base's list; main queue.
#include "alt_conversation/TGNoticeMessageCell.h"

namespace tandivo {

class TGSystemMessageCell : public TGNoticeMessageCell {
public:
    static constexpr const char* reuseIdentifier = "TGSystemMessageCell";

    const std::shared_ptr<platform::ui::Label>& textLabel() const { return label(); }
    std::string kindName() const override { return "TGSystemMessageCell"; }
};

}  // namespace tandivo
