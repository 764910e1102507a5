#pragma once
// What a text field asks and tells its delegate about the user's editing; ranges are UTF-16. Held weakly;
// called on the main queue. Programmatic changes are never reported.
#include <string>

#include "platform/ui/text_range.h"

namespace platform::ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool shouldBeginEditing(TextField&) { return true; }
    virtual void didBeginEditing(TextField&) {}
    virtual bool shouldChangeCharacters(TextField&, TextRange, const std::u16string& /*replacement*/) { return true; }
    virtual void didChange(TextField&) {}
    // The return key; a text field inserts nothing whatever the answer.
    virtual bool shouldReturn(TextField&) { return true; }
    virtual void didEndEditing(TextField&) {}
};

}  // namespace platform::ui
