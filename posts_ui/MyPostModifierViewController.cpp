#include "posts_ui/MyPostModifierViewController.h"

#include "platform/foundation/string_tables.h"
#include "posts_ui/PlaceholderPage.h"

namespace tandivo {

void MyPostModifierViewController::viewDidLoad() {
    PlaceholderPage::show(*this, "postTitleLabel",
                          postToModify_ ? postToModify_->main.title : platform::localizedString("strlocPostCreator_New"));
}

}  // namespace tandivo
