#pragma once
// A recording stand-in for the system's mail composer: recipients, subject and body as the screen set them,
// and the test plays the user's finish (sent, saved, cancelled or failed), which the delegate hears. A
// Device that cannot send mail (Application::canSendMail) refuses its presentation. Main queue only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/mail_compose_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class MailComposeViewController : public ViewController {
public:
    MailComposeViewController() = default;

    static bool canSendMail();

    const std::vector<std::string>& toRecipients() const { return to_; }
    void setToRecipients(std::vector<std::string> recipients) { to_ = std::move(recipients); }
    const std::string& subject() const { return subject_; }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    const std::string& messageBody() const { return body_; }
    bool bodyIsHtml() const { return html_; }
    void setMessageBody(std::string body, bool isHtml) {
        body_ = std::move(body);
        html_ = isHtml;
    }
    void setMailComposeDelegate(std::weak_ptr<MailComposeDelegate> delegate) { delegate_ = std::move(delegate); }

    // The user's side, played by tests.
    void userFinishes(MailComposeResult result, const OptionalError& error = std::nullopt);

    std::string presentationProblem(ViewController& presenter) override;

protected:
    void loadView() override;

private:
    std::vector<std::string> to_;
    std::string subject_;
    std::string body_;
    bool html_ = false;
    std::weak_ptr<MailComposeDelegate> delegate_;
};

}  // namespace platform::ui
