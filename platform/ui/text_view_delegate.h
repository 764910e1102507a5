#pragma once
// What a multi-line text view asks and tells its delegate about the user's editing and tapped addresses;
// ranges are UTF-16 and the return key arrives as "\n" through shouldChangeText. Held weakly; called on the main queue.
#include <string>

#include "platform/ui/text_range.h"

namespace platform::ui {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool shouldBeginEditing(TextView&) { return true; }
    virtual void didBeginEditing(TextView&) {}
    virtual bool shouldChangeText(TextView&, TextRange, const std::u16string& /*replacement*/) { return true; }
    virtual void didChange(TextView&) {}
    virtual void didEndEditing(TextView&) {}
    // A tapped address (UTF-16 range); yes opens it through the Application.
    virtual bool shouldInteractWithURL(TextView&, const std::string& /*address*/, TextRange) { return true; }
};

}  // namespace platform::ui
