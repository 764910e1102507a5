#pragma once
// What the mail composer tells its delegate when the user is done with it; the delegate normally closes it.
// Held weakly; main queue.
#include "platform/foundation/error.h"

namespace platform::ui {

class MailComposeViewController;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

class MailComposeDelegate {
public:
    virtual ~MailComposeDelegate() = default;
    virtual void didFinish(MailComposeViewController& composer, MailComposeResult result, const OptionalError& error);
};

}  // namespace platform::ui
