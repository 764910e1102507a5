#include "posts_ui/MyPostPreviewTitleTableViewCell.h"

#include "platform/ui/label.h"

namespace tandivo {

MyPostPreviewTitleTableViewCell::MyPostPreviewTitleTableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    // An event's title row is 0 high (its header shows the title): nothing may draw outside it.
    setClipsToBounds(true);
    labelTitle()->setIdentifier("labelTitle");
    labelTitle()->setFont(platform::ui::Font::boldSystem(16));
    labelTitle()->setNumberOfLines(0);
    labelTitle()->setLineBreak(platform::ui::LineBreak::WordWrap);
}

void MyPostPreviewTitleTableViewCell::setTitle(const std::string& title) { labelTitle()->setText(title); }

}  // namespace tandivo
