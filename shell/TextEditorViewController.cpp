/*
 * Edits one text under a header and a caption, with a save button below it. viewDidLoad builds the
 * views and wires them: back pops the screen, the save button calls savePressed, which hands the
 * text to the savedPressed_ callback and then pops, and the bar item calls onClick_Save. The input
 * comes from makeInput and its height from inputHeight, while allowsEdit applies the length limit
 * through allowsChange.
 */
#include "shell/TextEditorViewController.h"

#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_input.h"
#include "shell/RoundedSaveButton.h"
#include "shell/ScreenHeader.h"

namespace tandivo {
namespace {
constexpr double kMargin = 16;
constexpr double kTitleHeight = 24;
constexpr double kButtonHeight = 44;
}  // namespace

// Decides from lengths alone whether an edit may go ahead. With limit 12, a text of 10 that swaps
// 3 units for 5 becomes 12 and passes; swapping them for 6 makes 13 and is refused.
bool TextEditorViewController::allowsChange(size_t currentLength, platform::ui::TextRange range,
                                            size_t replacementLength, size_t limit) {
    // location + length could wrap around, so the length is compared with what remains after
    // location; the first test keeps that subtraction from going below zero. Passing both also
    // makes the subtraction in the next step valid.
    if (range.location > currentLength || range.length > currentLength - range.location) return false;
    const size_t newLength = currentLength - range.length + replacementLength;
    // A text already over the limit may still shrink: with limit 10, going from 20 to 17 passes,
    // while an edit that leaves it at 20 is refused.
    return newLength < currentLength || newLength <= limit;
}

TextEditorViewController::TextEditorViewController(std::string text, std::string title,
                                                   std::optional<std::string> pageTitle, size_t limit)
    : textToVisualize_(std::move(text)),
      titleToVisualize_(std::move(title)),
      pageTitleToVisualize_(pageTitle.value_or("")),
      limit_(limit) {}

bool TextEditorViewController::allowsEdit(platform::ui::TextRange range, const std::u16string& replacement) const {
    // Until the input exists the current length counts as zero. The replacement is measured in
    // UTF-16 units, so a character outside the Basic Multilingual Plane counts as two.
    return allowsChange(input_ ? input_->length() : 0, range, replacement.size(), limit_);
}

void TextEditorViewController::viewDidLoad() {
    auto root = view();
    // The actions below end up in controls this screen owns, so they hold it weakly; strong
    // pointers would form a cycle.
    std::weak_ptr<TextEditorViewController> weak =
        std::static_pointer_cast<TextEditorViewController>(shared_from_this());
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_back();
    });
    labelTitle_ = std::make_shared<platform::ui::Label>();
    labelTitle_->setIdentifier("labelTitle");
    labelTitle_->setTextColor(platform::ui::Color::darkGray());
    input_ = makeInput();
    input_->setIdentifier("inputField");
    input_->setBorderWidth(1);
    input_->setBorderColor(platform::ui::Color::lightGray());
    const std::string saveTitle = platform::localizedString("strlocSave");
    saveButton_ = std::make_shared<RoundedSaveButton>();
    saveButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->savePressed();
    });
    // The braced list needs a single element type, hence the casts to View.
    for (const auto& part : {std::static_pointer_cast<platform::ui::View>(header_),
                             std::static_pointer_cast<platform::ui::View>(labelTitle_),
                             std::static_pointer_cast<platform::ui::View>(input_),
                             std::static_pointer_cast<platform::ui::View>(saveButton_)}) {
        root->addSubview(part);
    }
    // A tap anywhere closes the keyboard and still reaches the view under it.
    std::weak_ptr<platform::ui::View> weakRoot = root;
    // The root view is given this recognizer, so the handler refers back to the root weakly.
    tapRecognizer_ = std::make_shared<platform::ui::TapGestureRecognizer>([weakRoot] {
        if (auto shown = weakRoot.lock()) shown->endEditing();
    });
    tapRecognizer_->setCancelsTouchesInView(false);
    root->addGestureRecognizer(tapRecognizer_);
    // showTexts uses the input, the caption and the header without checking them, so it must come
    // after all three are made.
    showTexts();
    input_->becomeFirstResponder();
    navigationItem().setRightItem({saveTitle, std::nullopt, "saveItem", platform::ui::BarButtonItem::Style::Plain, true,
                                   [weak] {
                                       if (auto self = weak.lock()) self->onClick_Save();
                                   }});
}

void TextEditorViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    showTexts();
}

void TextEditorViewController::viewDidAppear(bool) { input_->setText(textToVisualize_); }

void TextEditorViewController::showTexts() {
    input_->setText(textToVisualize_);
    labelTitle_->setText(titleToVisualize_);
    header_->titleLabel()->setText(pageTitleToVisualize_);
}

void TextEditorViewController::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    const double width = bounds.width() - 2 * kMargin;
    header_->setFrame({0, 0, bounds.width(), ScreenHeader::kHeight});
    labelTitle_->setFrame({kMargin, ScreenHeader::kHeight + kMargin, width, kTitleHeight});
    // With the margin of 16 and the caption of 24 above it, this gap of 8 starts the input 48
    // below the header.
    const double inputTop = labelTitle_->frame().maxY() + 8;
    const double height = inputHeight(inputTop, bounds.height());
    input_->setFrame({kMargin, inputTop, width, height});
    // Placed from the height inputHeight gave, so the button follows the input down and stays one
    // margin below it.
    saveButton_->setFrame({kMargin, inputTop + height + kMargin, width, kButtonHeight});
}

void TextEditorViewController::savePressed() {
    platform::assertMainQueue("TextEditorViewController::savePressed");
    const std::string text = input_ ? input_->text() : textToVisualize_;
    // The callback is optional and runs before the pop, while this screen is still on its
    // navigation stack.
    if (savedPressed_) savedPressed_(text);
    if (auto navigation = navigationController()) navigation->pop(true);
}

void TextEditorViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

}  // namespace tandivo
