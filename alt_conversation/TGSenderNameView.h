#pragma once
// A message's sender by name: the name stored with the message at once, then the member's current full
// name once their public profile answers (a late answer for a message no longer shown is dropped). Main
// queue.
#include <memory>
#include <string>

#include "conversations/MyTD_Message.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace tandivo {

class TGSenderNameView : public platform::ui::View {
public:
    explicit TGSenderNameView(platform::ui::Rect frame = {});

    const std::shared_ptr<platform::ui::Label>& username() const { return username_; }
    void updateMessage(const MyTD_Message& message);

    void layoutSubviews() override { username_->setFrame(bounds()); }
    std::string kindName() const override { return "TGSenderNameView"; }

private:
    std::shared_ptr<platform::ui::Label> username_;
    // The message shown; answers for another are stale.
    std::string messageId_;
};

}  // namespace tandivo
