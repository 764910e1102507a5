#pragma once
// A text input kind with its own delegate interface: keeps the delegate weakly and forwards the questions
// and news every such interface shares (begin, began, ended). The kinds add the edit questions, which
// each interface names its own way. Main queue only.
#include <memory>

#include "platform/ui/text_input.h"

namespace platform::ui {

template <class Self, class Delegate>
class DelegatingTextInput : public TextInput {
public:
    void setDelegate(std::weak_ptr<Delegate> delegate) { delegate_ = std::move(delegate); }

protected:
    std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
    Self& self() { return static_cast<Self&>(*this); }

    bool shouldBeginEditing() override {
        auto d = delegate();
        return !d || d->shouldBeginEditing(self());
    }
    void didBeginEditing() override {
        if (auto d = delegate()) d->didBeginEditing(self());
    }
    void didEndEditing() override {
        if (auto d = delegate()) d->didEndEditing(self());
    }

private:
    std::weak_ptr<Delegate> delegate_;
};

}  // namespace platform::ui
