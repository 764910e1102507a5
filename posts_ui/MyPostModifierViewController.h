#pragma once
// The post editor. For now a placeholder that shows the title of the post it edits, or the new-post
// title. Pushed by the lists of posts (a new post) and by a post's page (an edit); main queue only.
#include <optional>

#include "platform/ui/view_controller.h"
#include "posts/MyTD_Post.h"

namespace tandivo {

class MyPostModifierViewController : public platform::ui::ViewController {
public:
    // A new post.
    MyPostModifierViewController() = default;
    // An edit of post.
    explicit MyPostModifierViewController(MyTD_Post post) : postToModify_(std::move(post)) {}

    const std::optional<MyTD_Post>& postToModify() const { return postToModify_; }

protected:
    void viewDidLoad() override;

private:
    std::optional<MyTD_Post> postToModify_;
};

}  // namespace tandivo
