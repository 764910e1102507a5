#pragma once
// What the one-line and the multi-line text editors share: a page title, a field title, the input, a save
// button (and a save item for a visible navigation bar), a tap anywhere closing the keyboard, and the
// result block. Save hands the input's text, unchanged, to the block and then pops; back pops and hands
// nothing. Every user edit is held to the editor's length limit in UTF-16 units, refused whole when it
// would cross it. Made with ViewController::create by the screen that pushes it; main queue only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text_range.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class Button;
class Label;
class TapGestureRecognizer;
class TextInput;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader;

class TextEditorViewController : public platform::ui::ViewController {
public:
    using SavedPressed = std::function<void(const std::string& text)>;

    // Whether an edit of range (against a text of currentLength units) by a replacement of
    // replacementLength units keeps within limit: a range past the end is refused; a change that shortens
    // the text is always allowed, so a text already over the limit can be cut down.
    static bool allowsChange(size_t currentLength, platform::ui::TextRange range, size_t replacementLength,
                             size_t limit);

    TextEditorViewController(std::string text, std::string title, std::optional<std::string> pageTitle, size_t limit);

    void setSavedPressed(SavedPressed savedPressed) { savedPressed_ = std::move(savedPressed); }
    // The layout's save button and the navigation bar's save item.
    void savePressed();
    void onClick_Save() { savePressed(); }
    void onClick_back();

    const std::string& textToVisualize() const { return textToVisualize_; }
    const std::string& titleToVisualize() const { return titleToVisualize_; }
    const std::string& pageTitleToVisualize() const { return pageTitleToVisualize_; }
    size_t limit() const { return limit_; }
    std::shared_ptr<platform::ui::TextInput> inputField() const { return input_; }

protected:
    // The input of the editor's kind, with this screen as its delegate.
    virtual std::shared_ptr<platform::ui::TextInput> makeInput() = 0;
    // The input's height in a view of viewHeight points whose content starts at top.
    virtual double inputHeight(double top, double viewHeight) const = 0;
    // The limit applied to a proposed edit of the input.
    bool allowsEdit(platform::ui::TextRange range, const std::u16string& replacement) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void showTexts();

    std::string textToVisualize_;
    std::string titleToVisualize_;
    std::string pageTitleToVisualize_;
    size_t limit_;
    SavedPressed savedPressed_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::Label> labelTitle_;
    std::shared_ptr<platform::ui::TextInput> input_;
    std::shared_ptr<platform::ui::Button> saveButton_;
    std::shared_ptr<platform::ui::TapGestureRecognizer> tapRecognizer_;
};

}  // namespace tandivo
