#pragma once
// The message row of a post: a wrapping label whose lines set the row's measured height, and a text view
// given the same text, kept hidden in lists. The label is the cell's main text label, so
// MyUtils::resetCell clears it. Registered under kReuseIdentifier by the lists of posts; main queue only.
#include <memory>
#include <string>

#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class TextView;
}

namespace tandivo {

class MyPostPreviewTextTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellTextIdentifier";

    MyPostPreviewTextTableViewCell();

    std::shared_ptr<platform::ui::Label> labelMessage() const { return textLabel(); }
    std::shared_ptr<platform::ui::TextView> textViewMessage() const { return textViewMessage_; }
    void setMessage(const std::string& message);

    std::string kindName() const override { return "MyPostPreviewTextTableViewCell"; }

private:
    std::shared_ptr<platform::ui::TextView> textViewMessage_;
};

}  // namespace tandivo
