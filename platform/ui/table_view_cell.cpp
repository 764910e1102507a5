/*
 * Builds a table row, measures it, places its parts and paints whatever is not a subview.
 * Measuring and layout both take their widths from contentFrame and textFrame, so a change to
 * margins or accessory room has to stay in those two to keep computed heights in step with the
 * layout. Selection, separator, chevron and checkmark are painted by draw from stored state, while
 * labels, image and custom accessory are views placed by layoutSubviews. A tap is handed to the
 * table, which the cell holds only weakly.
 */
#include "platform/ui/table_view_cell.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {
namespace {

// Strip kept free for a drawn mark: in a 320-point row the content ends at 287, and draw starts
// the mark 10 points further, at 297.
constexpr double kAccessoryWidth = 33;
constexpr double kImageSide = 40;
constexpr double kSideMargin = 15;
// Callers use the public indent to align rows without an image, so the build stops if 40 + 15 no
// longer equals it.
static_assert(TableViewCell::kImageIndent == kImageSide + kSideMargin);

}  // namespace

TableViewCell::TableViewCell(CellStyle style) : View(Rect{0, 0, 320, kMinimumHeight}), style_(style) {
    setBackgroundColor(Color::white());
    contentView_ = std::make_shared<View>();
    textLabel_ = std::make_shared<Label>();
    imageView_ = std::make_shared<ImageView>();
    // A row's picture is an icon, often drawn smaller than the 40 points it is shown at.
    imageView_->setMagnification(Canvas::Magnification::Linear);
    contentView_->addSubview(imageView_);
    contentView_->addSubview(textLabel_);
    // The style has no setter, so later code may test the style instead of the pointer before
    // using the detail label.
    if (style_ != CellStyle::Default) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setFont(Font::system(style_ == CellStyle::Subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(Color::gray());
        if (style_ == CellStyle::Value1) detailTextLabel_->setAlignment(TextAlignment::Right);
        contentView_->addSubview(detailTextLabel_);
    }
    addSubview(contentView_);
}

void TableViewCell::setAccessoryType(AccessoryType type) {
    assertMainQueue("TableViewCell::setAccessoryType");
    accessoryType_ = type;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    assertMainQueue("TableViewCell::setAccessoryView");
    // The old view must leave the cell before its pointer is overwritten, or it would stay on as a
    // stray subview. Passing nullptr brings the accessory type's mark back.
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool) {
    assertMainQueue("TableViewCell::setSelected");
    selected_ = selected;
}

void TableViewCell::setEditing(bool editing, bool) {
    assertMainQueue("TableViewCell::setEditing");
    editing_ = editing;
    setNeedsLayout();
}

// Alpha and visibility are reset too, so a cell faded or hidden in its last row shows again.
// Texts, image, accessory and indent survive.
void TableViewCell::prepareForReuse() {
    selected_ = false;
    editing_ = false;
    setAlpha(1);
    setHidden(false);
}

// A custom view wins over the type: one 50 points wide takes 65, its trailing margin included.
double TableViewCell::accessoryWidth() const {
    if (accessoryView_) return accessoryView_->frame().width() + kSideMargin;
    return accessoryType_ == AccessoryType::None ? 0 : kAccessoryWidth;
}

void TableViewCell::setTextIndent(double points) {
    assertMainQueue("TableViewCell::setTextIndent");
    textIndent_ = points;
    setNeedsLayout();
}

Rect TableViewCell::contentFrame(double width, double height) const {
    return {0, 0, std::max(0.0, width - accessoryWidth()), height};
}

// The height is left at 0 because callers supply their own. With a chevron in a 320-point row,
// content is 287 wide: text beside an image starts at 70 and gets 202, without one it starts at 15
// and gets 257.
Rect TableViewCell::textFrame(double contentWidth) const {
    const double left = kSideMargin + (imageView_->image() ? kImageIndent : textIndent_);
    return {left, 0, std::max(0.0, contentWidth - left - kSideMargin), 0};
}

Size TableViewCell::sizeThatFits(Size size) const {
    const double width = size.width > 0 ? size.width : frame().width();
    const Rect text = textFrame(contentFrame(width, 0).width());
    double height = textLabel_->sizeThatFits({text.width(), 0}).height;
    // Only a subtitle stacks its detail under the text; Value1 puts it alongside, so it adds no
    // height.
    if (detailTextLabel_ && style_ == CellStyle::Subtitle) height += detailTextLabel_->sizeThatFits({text.width(), 0}).height;
    if (imageView_->image()) height = std::max(height, kImageSide);
    // A 20-point label alone needs 42 and is raised to 44; beside an image the 40-point side
    // counts, giving 62.
    return {width, std::max(kMinimumHeight, height + 2 * kPadding)};
}

void TableViewCell::layoutSubviews() {
    const Rect content = contentFrame(frame().width(), frame().height());
    contentView_->setFrame(content);
    const Rect text = textFrame(content.width());
    imageView_->setFrame(
        imageView_->image() ? Rect{kSideMargin, (content.height() - kImageSide) / 2, kImageSide, kImageSide} : Rect{});
    if (style_ == CellStyle::Subtitle) {
        const double main = textLabel_->sizeThatFits({text.width(), 0}).height;
        const double detail = detailTextLabel_->sizeThatFits({text.width(), 0}).height;
        // Both labels are centred as one block: heights 20 and 15 in a 62-point row start at 13.5
        // and 33.5.
        const double top = (content.height() - main - detail) / 2;
        textLabel_->setFrame({text.minX(), top, text.width(), main});
        detailTextLabel_->setFrame({text.minX(), top + main, text.width(), detail});
    } else if (style_ == CellStyle::Value1) {
        const double half = text.width() / 2;
        textLabel_->setFrame({text.minX(), 0, half, content.height()});
        detailTextLabel_->setFrame({text.minX() + half, 0, half, content.height()});
    } else {
        textLabel_->setFrame({text.minX(), 0, text.width(), content.height()});
    }
    if (accessoryView_) {
        // Placed in the cell's own coordinates, since it is not inside the content view, and kept
        // at its own size. At 50 wide in a 320-point row it starts at 255, just where the content
        // ends.
        const Rect f = accessoryView_->frame();
        accessoryView_->setFrame({frame().width() - kSideMargin - f.width(), (frame().height() - f.height()) / 2, f.width(), f.height()});
    }
}

bool TableViewCell::handleTap(Point) {
    auto table = table_.lock();
    if (!table) return false;
    table->userTappedCell(*this);
    return true;
}

std::string TableViewCell::dumpDetails() const {
    std::string details;
    if (accessoryType_ == AccessoryType::DisclosureIndicator) details += " >";
    if (accessoryType_ == AccessoryType::Checkmark) details += " checked";
    if (selected_) details += selectionStyle_ == CellSelectionStyle::None ? " selected(no look)" : " selected";
    if (editing_) details += " editing";
    return details;
}

void TableViewCell::draw(Canvas& canvas) const {
    View::draw(canvas);
    const double w = frame().width();
    const double h = frame().height();
    if (selected_ && selectionStyle_ != CellSelectionStyle::None) {
        canvas.fillRect({0, 0, w, h}, Color::rgb(selectionStyle_ == CellSelectionStyle::Gray ? 0xBFBFBF : 0xD9D9D9));
    }
    const auto table = table_.lock();
    // A cell without a table still gets its separator.
    if (!table || table->separatorStyle() == TableView::SeparatorStyle::SingleLine) {
        canvas.fillRect({kSideMargin, h - 0.5, w - kSideMargin, 0.5}, Color::rgb(0xC8C7CC));
    }
    if (accessoryView_) return;
    const double x = w - kAccessoryWidth + 10;
    if (accessoryType_ == AccessoryType::DisclosureIndicator) {
        const TextRun chevron{"›", Font::boldSystem(20), Color::rgb(0xC7C7CC)};
        // The box height is 1.2 times the font size, 24 for 20 here and 20.4 for 17 below, and is
        // centred in the row.
        canvas.drawText(TextMetric::layout({chevron}, 0, 1, LineBreak::Clip), {chevron}, {x, (h - 24) / 2, 12, 24}, TextAlignment::Left);
    } else if (accessoryType_ == AccessoryType::Checkmark) {
        const TextRun check{"✓", Font::boldSystem(17), tintColor()};
        canvas.drawText(TextMetric::layout({check}, 0, 1, LineBreak::Clip), {check}, {x, (h - 20.4) / 2, 12, 20.4}, TextAlignment::Left);
    }
}

}  // namespace platform::ui
