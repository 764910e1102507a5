#pragma once
// A chat screen over made-up items for the toolkit's chat base: items are numbers, each shown by a
// bubble or a notice cell whose height varies with the number, and an input panel with a growing text
// field that grows the panel as the field grows. The screen records what the list's scroll callbacks see
// (the older edge, a pull past the newest). Main queue only, like the screens it stands for.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/chat_collection_controller.h"
#include "platform/ui/chat_item_cell.h"
#include "platform/ui/growing_text_view_delegate.h"

namespace platform::ui {
class GrowingTextView;
class Label;
}  // namespace platform::ui

namespace tandivo::test {

// Item n: a "MadeUpBubble" 30 to 119 points high, or every fifth a 24-point "MadeUpNotice"; a fixed
// height (any value, also an unusable one) when given. Counts its calculations.
class MadeUpLayout : public platform::ui::ChatCellLayout {
public:
    static constexpr const char* kBubble = "MadeUpBubble";
    static constexpr const char* kNotice = "MadeUpNotice";
    static constexpr double kShortest = 24;

    MadeUpLayout(int number, double width, std::optional<double> fixedHeight = std::nullopt);
    int number() const { return number_; }
    int calculations() const { return calculations_; }
    std::string reuseIdentifier() const override;
    void calculateLayout() override;

private:
    int number_;
    std::optional<double> fixedHeight_;
    int calculations_ = 0;
};

// Shows "item n" in a coloured item view.
class MadeUpCell : public platform::ui::ChatItemCell {
public:
    MadeUpCell();
    void setLayout(std::shared_ptr<platform::ui::ChatCellLayout> layout) override;
    std::string displayedText() const override;

private:
    std::shared_ptr<platform::ui::Label> label_;
};

// A panel with a growing text field (its text view is "messageField"); its height is the field's plus 9, at least 45.
class MadeUpInputPanel : public platform::ui::ChatInputPanel, public platform::ui::GrowingTextViewDelegate {
public:
    static constexpr int64_t kGrowMs = 300;

    explicit MadeUpInputPanel(platform::ui::Rect frame);
    std::shared_ptr<platform::ui::GrowingTextView> field() const { return field_; }
    // Takes height, keeping its bottom edge, and tells the chat base.
    void growTo(double height);
    void willChangeHeight(platform::ui::GrowingTextView&, double height) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ui::GrowingTextView> field_;
};

class MadeUpChatScreen : public platform::ui::ChatCollectionController {
public:
    // Negative numbers have no layout class.
    LayoutClass layoutClassFor(const std::any& item) const override;
    // The numbers' layouts, made as a screen makes them (skipping those without one).
    std::vector<std::shared_ptr<platform::ui::ChatCellLayout>> layoutsFor(const std::vector<int>& numbers);
    // Fills the list with items 0 .. count - 1, item 0 the newest.
    void fill(int count);
    int numberAt(int item) const;
    std::shared_ptr<MadeUpInputPanel> panel() const;

    void didScroll(platform::ui::ScrollView& list) override;
    // How often a scroll reached the older edge (offset plus height at least the content height plus 100)
    // or went past the newest (an offset below the rest position, which the panel's room makes negative).
    int olderEdgeSeen = 0;
    int pastNewestSeen = 0;

protected:
    std::shared_ptr<platform::ui::ChatInputPanel> makeInputPanel(platform::ui::Rect frame) override;
    void registerCells(platform::ui::CollectionView& list) override;
};

}  // namespace tandivo::test
