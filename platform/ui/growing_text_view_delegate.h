#pragma once
// What a growing text view asks and tells its delegate: the editing questions of a text view, and its
// height before and after it changes. Held weakly; called on the main queue.
#include <string>

#include "platform/ui/text_range.h"

namespace platform::ui {

class GrowingTextView;

class GrowingTextViewDelegate {
public:
    virtual ~GrowingTextViewDelegate() = default;
    virtual bool shouldBeginEditing(GrowingTextView&) { return true; }
    virtual void didBeginEditing(GrowingTextView&) {}
    virtual bool shouldChangeText(GrowingTextView&, TextRange, const std::u16string& /*replacement*/) { return true; }
    virtual void didChange(GrowingTextView&) {}
    virtual void didEndEditing(GrowingTextView&) {}
    // The height the text needs, told before the view takes it.
    virtual void willChangeHeight(GrowingTextView&, double /*height*/) {}
    virtual void didChangeHeight(GrowingTextView&, double /*height*/) {}
};

}  // namespace platform::ui
