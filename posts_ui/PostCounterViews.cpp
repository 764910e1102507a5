#include "posts_ui/PostCounterViews.h"

#include "platform/foundation/format.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/ImageResources.h"

namespace tandivo {

std::shared_ptr<platform::ui::Label> postCounterLabel(const std::string& identifier) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(platform::ui::Font::system(12));
    label->setTextColor(platform::ui::Color::darkGray());
    return label;
}

std::shared_ptr<platform::ui::ImageView> postCounterMark(const std::string& identifier, const std::string& picture) {
    auto view = std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed(picture));
    view->setIdentifier(identifier);
    view->setContentMode(platform::ui::ContentMode::AspectFit);
    return view;
}

std::string postCounterText(int64_t number) { return platform::format("(%d)", {number}); }

}  // namespace tandivo
