#pragma once
// What the system notice and date separator cells share: the stretched round background and a label of
// any number of lines over it, both in the item view. Made and reused by the chat base's list; main queue.
#include <memory>

#include "platform/ui/chat_item_cell.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo {

class TGNoticeMessageCellLayout;

class TGNoticeMessageCell : public platform::ui::ChatItemCell {
public:
    const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }

    void setLayout(std::shared_ptr<platform::ui::ChatCellLayout> layout) override;

protected:
    TGNoticeMessageCell();
    const std::shared_ptr<platform::ui::Label>& label() const { return label_; }

private:
    std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
    std::shared_ptr<platform::ui::Label> label_;
};

}  // namespace tandivo
