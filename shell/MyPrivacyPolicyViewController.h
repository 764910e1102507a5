#pragma once
// The static privacy-policy page pushed from the registration screen: its title, the policy text in a
// read-only text view, and back. Made with ViewController::create; main queue only.
#include <memory>

#include "platform/ui/view_controller.h"

namespace platform::ui {
class TextView;
}

namespace tandivo {

class ScreenHeader;

class MyPrivacyPolicyViewController : public platform::ui::ViewController {
public:
    MyPrivacyPolicyViewController();

    void onClick_back();
    std::shared_ptr<platform::ui::TextView> text() const { return text_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TextView> text_;
};

}  // namespace tandivo
