#pragma once
// A row of the message information screens ("property-cell"): a name (tag 10) as wide as it needs, up to
// most of the row, and its value (tag 20) in the rest, each on one line, cut at its end when longer. Made by those screens' tables; main queue only.
#include <memory>

#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class Label;
}

namespace tandivo::chat {

class ChatPropertyCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "property-cell";
    static constexpr int kKeyTag = 10;
    static constexpr int kValueTag = 20;

    ChatPropertyCell();

    std::shared_ptr<platform::ui::Label> keyLabel;
    std::shared_ptr<platform::ui::Label> valueLabel;

    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    void layoutSubviews() override;
};

}  // namespace tandivo::chat
