/*
 * Supplies the items, cells and input panel of a chat screen built on the toolkit's chat base. An
 * item is a plain int: layoutClassFor leads to a MadeUpLayout for it, whose reuseIdentifier is one
 * of the two registered for MadeUpCell, and the cell shows the layout's number. The text field
 * reports its growth to the panel as its delegate, and the panel resizes itself and then tells the
 * base.
 */
#include "tests/support/ui/made_up_chat.h"

#include <algorithm>
#include <numeric>

#include "platform/ui/animation.h"
#include "platform/ui/growing_text_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"

namespace tandivo::test {

using namespace platform::ui;

MadeUpLayout::MadeUpLayout(int number, double width, std::optional<double> fixedHeight)
    : number_(number), fixedHeight_(fixedHeight) {
    setWidth(width);
    // Calculating here gives a new layout its height at once, so calculations() is already at
    // least 1 before a list has used it.
    calculateLayout();
}

std::string MadeUpLayout::reuseIdentifier() const { return number_ % 5 == 4 ? kNotice : kBubble; }

void MadeUpLayout::calculateLayout() {
    ++calculations_;
    // Without a fixed height, item 1 gets 30 + 37 = 67 points, item 3 gets 30 + 111 % 90 = 51, and
    // items 4, 9, 14 and so on are notices.
    if (fixedHeight_) setHeight(*fixedHeight_);
    else setHeight(number_ % 5 == 4 ? kShortest : 30 + (number_ * 37) % 90);
}

MadeUpCell::MadeUpCell() : label_(std::make_shared<Label>()) {
    label_->setFont(Font::system(13));
    itemView()->addSubview(label_);
}

void MadeUpCell::setLayout(std::shared_ptr<ChatCellLayout> layout) {
    ChatItemCell::setLayout(layout);
    auto madeUp = std::dynamic_pointer_cast<MadeUpLayout>(layout);
    // A layout of another class still reaches the base, but the label and colour stay as they
    // were.
    if (!madeUp) return;
    const bool notice = madeUp->reuseIdentifier() == MadeUpLayout::kNotice;
    // Each step adds 0x0A to red alone. The largest, 6 steps, takes 0x9C to 0xD8, so it never
    // overflows the byte.
    itemView()->setBackgroundColor(notice ? Color::rgb(0xD8E4F0) : Color::rgb(0x9CD3A8 + (madeUp->number() % 7) * 0x0A0000));
    label_->setText("item " + std::to_string(madeUp->number()));
    label_->setFrame({8, 2, std::max(0.0, madeUp->width() - 16), std::min(20.0, madeUp->height())});
}

std::string MadeUpCell::displayedText() const { return label_->text(); }

MadeUpInputPanel::MadeUpInputPanel(Rect frame) : ChatInputPanel(frame), field_(std::make_shared<GrowingTextView>()) {
    setBackgroundColor(Color::rgb(0xFAFAFA));
    field_->internalTextView()->setIdentifier("messageField");
    field_->setFont(Font::system(16));
    field_->setMaxNumberOfLines(5);
    field_->setPlaceholder("Message");
    field_->setBorderWidth(1);
    field_->setBorderColor(Color::lightGray());
    field_->setCornerRadius(8);
    addSubview(field_);
    // 36 points of field with 4.5 above and below make a 45-point panel, the same 9 that
    // willChangeHeight adds.
    field_->setFrame({41, 4.5, std::max(0.0, frame.width() - 100), 36});
}

void MadeUpInputPanel::growTo(double height) {
    // With the bottom at 800, growing to 69 moves the top to 731. The frame is set before the base
    // hears of the new height.
    setFrame({0, frame().maxY() - height, frame().width(), height});
    heightWillChange(height, kGrowMs, static_cast<int>(AnimationCurve::EaseInOut));
}

void MadeUpInputPanel::willChangeHeight(GrowingTextView&, double height) { growTo(std::max(kDefaultHeight, height + 9)); }

// Only the width follows the panel, so a layout pass keeps the height the field has grown to.
void MadeUpInputPanel::layoutSubviews() {
    Rect field = field_->frame();
    field.size.width = std::max(0.0, frame().width() - 100);
    field_->setFrame(field);
}

ChatCollectionController::LayoutClass MadeUpChatScreen::layoutClassFor(const std::any& item) const {
    // The pointer form of any_cast gives null for an item that is not an int, so such an item gets
    // no layout class instead of an exception.
    const int* number = std::any_cast<int>(&item);
    if (!number || *number < 0) return {};
    return [](const std::any& made, double width, std::weak_ptr<ChatCollectionController>) {
        return std::make_shared<MadeUpLayout>(std::any_cast<int>(made), width);
    };
}

std::vector<std::shared_ptr<ChatCellLayout>> MadeUpChatScreen::layoutsFor(const std::vector<int>& numbers) {
    std::vector<std::shared_ptr<ChatCellLayout>> made;
    for (int number : numbers) {
        if (auto layout = layoutForItem(number)) made.push_back(std::move(layout));
    }
    return made;
}

// The layouts and indexes must match in number, which holds because 0 and up all have a layout
// class. count must not be negative.
void MadeUpChatScreen::fill(int count) {
    std::vector<int> numbers(static_cast<size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    IndexSet indexes;
    for (int i = 0; i < count; ++i) indexes.insert(i);
    insertLayouts(layoutsFor(numbers), indexes, false);
}

int MadeUpChatScreen::numberAt(int item) const {
    // The cast is unchecked and relies on every layout in the list being a MadeUpLayout, while
    // at() throws for an item out of range.
    return std::static_pointer_cast<MadeUpLayout>(layouts().at(static_cast<size_t>(item)))->number();
}

std::shared_ptr<MadeUpInputPanel> MadeUpChatScreen::panel() const {
    return std::static_pointer_cast<MadeUpInputPanel>(inputPanel());
}

void MadeUpChatScreen::didScroll(ScrollView& list) {
    const double height = list.contentSize().height;
    // With 1000 points of content in a 600-point list this counts from offset 500. Each callback
    // beyond the edge counts again, and an empty list never does.
    if (height > 0 && static_cast<float>(list.contentOffset().y + list.frame().height()) >= height + 100) ++olderEdgeSeen;
    if (height > 0 && list.contentOffset().y < list.minOffsetY()) ++pastNewestSeen;
}

std::shared_ptr<ChatInputPanel> MadeUpChatScreen::makeInputPanel(Rect frame) {
    auto panel = std::make_shared<MadeUpInputPanel>(frame);
    // The panel can be its field's delegate only once make_shared has returned, as its constructor
    // has no shared pointer to itself to give.
    panel->field()->setDelegate(panel);
    return panel;
}

void MadeUpChatScreen::registerCells(CollectionView& list) {
    list.registerCell<MadeUpCell>(MadeUpLayout::kBubble);
    list.registerCell<MadeUpCell>(MadeUpLayout::kNotice);
}

}  // namespace tandivo::test
