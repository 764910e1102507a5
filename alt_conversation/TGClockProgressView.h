#pragma once
// The clock shown while one's own message is being sent. Main queue.
#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace tandivo {

class TGClockProgressView : public platform::ui::View {
public:
    TGClockProgressView();

    const std::shared_ptr<platform::ui::ImageView>& indicator() const { return indicator_; }
    void startAnimating() { indicator_->setHidden(false); }
    void stopAnimating() { indicator_->setHidden(true); }

    std::string kindName() const override { return "TGClockProgressView"; }

private:
    std::shared_ptr<platform::ui::ImageView> indicator_;
};

}  // namespace tandivo
