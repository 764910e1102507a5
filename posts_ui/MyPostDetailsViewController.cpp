#include "posts_ui/MyPostDetailsViewController.h"

#include "posts_ui/PlaceholderPage.h"

namespace tandivo {

void MyPostDetailsViewController::viewDidLoad() { PlaceholderPage::show(*this, "postIdLabel", postId_); }

}  // namespace tandivo
