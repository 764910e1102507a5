#pragma once
// A row of a table: a content view with the standard main and detail labels and image view, an accessory
// (none, disclosure indicator, checkmark, or a view of its own), selection and editing state. Cells are
// made by their table's registrations and reused: prepareForReuse (called when a cell is taken from the
// pool) resets selection and editing only, as on the phone; what a cell shows is for its filler to reset.
// Main queue only.
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

class ImageView;
class Label;
class TableView;

enum class CellStyle { Default, Subtitle, Value1 };
enum class AccessoryType { None, DisclosureIndicator, Checkmark };
// How a selected cell looks: None keeps its normal look.
enum class CellSelectionStyle { None, Gray, Default };

class TableViewCell : public View {
public:
    static constexpr double kMinimumHeight = 44;
    static constexpr double kPadding = 11;
    // Where the text of a row with an image starts, past the leading margin: a row without one indented
    // by this lines its text up with such rows.
    static constexpr double kImageIndent = 55;

    explicit TableViewCell(CellStyle style = CellStyle::Default);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    CellStyle style() const { return style_; }
    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<Label> textLabel() const { return textLabel_; }
    // nullptr for the default style, which has no detail.
    std::shared_ptr<Label> detailTextLabel() const { return detailTextLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }

    AccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(AccessoryType type);
    // Replaces the accessory type's mark while set.
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);

    // Extra room before the text of a row without an image (0 by default; a row with an image ignores it).
    double textIndent() const { return textIndent_; }
    void setTextIndent(double points);

    CellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(CellSelectionStyle style) { selectionStyle_ = style; }
    bool selected() const { return selected_; }
    void setSelected(bool selected, bool animated = false);
    bool editing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

    virtual void prepareForReuse();
    // The table this cell is shown in, if any.
    std::shared_ptr<TableView> tableView() const { return table_.lock(); }

    // The height the standard content needs at width: padding around the labels, at least 44 points.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    bool handleTap(Point point) override;
    std::string kindName() const override { return "TableViewCell"; }
    std::string dumpDetails() const override;
    void draw(Canvas& canvas) const override;

private:
    friend class TableView;
    template <class, class>
    friend class CellReuse;
    double accessoryWidth() const;
    // The content view's frame at width.
    Rect contentFrame(double width, double height) const;
    Rect textFrame(double contentWidth) const;

    CellStyle style_;
    std::string reuseIdentifier_;
    std::weak_ptr<TableView> table_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    AccessoryType accessoryType_ = AccessoryType::None;
    double textIndent_ = 0;
    std::shared_ptr<View> accessoryView_;
    CellSelectionStyle selectionStyle_ = CellSelectionStyle::Default;
    bool selected_ = false;
    bool editing_ = false;
};

}  // namespace platform::ui
