/*
 * Shows the composed mail as a plain panel and reports how the user finished. The panel's two
 * buttons and direct calls meet in userFinishes(), which tells the delegate or, when there is
 * none, closes the composer. The panel's lines are built when the view loads, so fields set after
 * that do not appear in it.
 */
#include "platform/ui/mail_compose_view_controller.h"

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/stand_in_panel.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {

// The default closes the composer; a delegate that overrides this has to dismiss it itself.
void MailComposeDelegate::didFinish(MailComposeViewController& composer, MailComposeResult, const OptionalError&) {
    composer.dismiss(true);
}

bool MailComposeViewController::canSendMail() { return Application::current().canSendMail(); }

std::string MailComposeViewController::presentationProblem(ViewController&) {
    return canSendMail() ? "" : "this device cannot send mail";
}

void MailComposeViewController::userFinishes(MailComposeResult result, const OptionalError& error) {
    assertMainQueue("MailComposeViewController::userFinishes");
    // Keeps the composer alive through the call, since the delegate may dismiss it and drop the
    // last other owner.
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->didFinish(*this, result, error);
    else dismiss(true);
}

void MailComposeViewController::loadView() {
    auto panel = std::make_shared<StandInPanel>(systemText(SystemText::Mail));
    panel->setIdentifier("mailComposer");
    panel->setFrame(Application::current().screen().bounds());
    panel->setBackgroundColor(Color::white());
    panel->setLines({systemText(SystemText::MailTo) + StandInPanel::listed(to_), systemText(SystemText::MailSubject) + subject_, body_});
    // Weak, because the composer holds the panel and the panel holds these actions; a strong
    // pointer would keep all of them alive in a cycle.
    std::weak_ptr<MailComposeViewController> weak = std::static_pointer_cast<MailComposeViewController>(shared_from_this());
    panel->addBarButton("mailCancel", systemText(SystemText::Cancel), false, [weak] {
        if (auto self = weak.lock()) self->userFinishes(MailComposeResult::Cancelled);
    });
    panel->addBarButton("mailSend", systemText(SystemText::Send), true, [weak] {
        if (auto self = weak.lock()) self->userFinishes(MailComposeResult::Sent);
    });
    setView(std::move(panel));
}

}  // namespace platform::ui
