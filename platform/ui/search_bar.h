#pragma once
// A one-line search input with an optional cancel button ("searchCancel"); the return key is the search
// button. Main queue only.
#include <memory>

#include "platform/ui/search_bar_delegate.h"
#include "platform/ui/delegating_text_input.h"

namespace platform::ui {

class Button;

class SearchBar : public DelegatingTextInput<SearchBar, SearchBarDelegate> {
public:
    static constexpr double kHeight = 44;

    SearchBar();

    bool showsCancelButton() const { return cancelButton_ != nullptr; }
    void setShowsCancelButton(bool shows);

    void pressReturn() override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string kindName() const override { return "SearchBar"; }
    void draw(Canvas& canvas) const override;

protected:
    bool shouldChangeText(TextRange range, const std::u16string& replacement) override;
    void textDidChange() override;

private:
    double fieldWidth() const;

    std::shared_ptr<Button> cancelButton_;
};

}  // namespace platform::ui
