#pragma once
// A post's own page. For now a placeholder that shows the post's id. Pushed by the lists of posts; main
// queue only.
#include <string>

#include "platform/ui/view_controller.h"

namespace tandivo {

class MyPostDetailsViewController : public platform::ui::ViewController {
public:
    explicit MyPostDetailsViewController(std::string postId) : postId_(std::move(postId)) {}

    const std::string& postId() const { return postId_; }

protected:
    void viewDidLoad() override;

private:
    std::string postId_;
};

}  // namespace tandivo
