/*
 * Shows the privacy policy's text under a header with a back button. viewDidLoad builds the views
 * once, viewWillAppear hides the navigation bar that the header stands in for, and each layout
 * pass gives the text view the rect that placeAtTop returns.
 */
#include "shell/MyPrivacyPolicyViewController.h"

#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_view.h"
#include "shell/ScreenHeader.h"

namespace tandivo {
namespace {

constexpr double kSideInset = 10;

}  // namespace

MyPrivacyPolicyViewController::MyPrivacyPolicyViewController() { setTitle(platform::localizedString("strlocPrivacyTitle")); }

void MyPrivacyPolicyViewController::viewDidLoad() {
    // Needs a shared_ptr that already owns the screen, so it cannot move to the constructor. The
    // button's closure holds the screen weakly because the screen owns the button through header_;
    // a strong pointer would close a cycle and keep the page alive after back.
    std::weak_ptr<MyPrivacyPolicyViewController> weak =
        std::static_pointer_cast<MyPrivacyPolicyViewController>(shared_from_this());
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(title());
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_back();
    });
    text_ = std::make_shared<platform::ui::TextView>();
    text_->setIdentifier("text");
    text_->setEditable(false);
    text_->setFont(platform::ui::Font::system(14));
    // 15 points from each edge, as the other pages' texts (10 of inset and the line's own 5).
    text_->setTextContainerInset({8, kSideInset, 8, kSideInset});
    text_->setText(platform::localizedString("strlocPrivacyPolicyText"));
    view()->addSubview(header_);
    view()->addSubview(text_);
}

void MyPrivacyPolicyViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
}

void MyPrivacyPolicyViewController::viewDidLayoutSubviews() {
    text_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

void MyPrivacyPolicyViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

}  // namespace tandivo
