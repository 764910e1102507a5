#pragma once
// How screens are presented over others and dismissed, through the Application's transition queue: the
// presenter is the requesting screen's presentation context; requests are checked when they start (so a
// dismissal asked during another transition sees the state that transition left). Used by ViewController;
// main queue only.
#include <functional>
#include <memory>

namespace platform::ui {

class ViewController;

class ModalPresentation {
public:
    static void present(std::shared_ptr<ViewController> requester, std::shared_ptr<ViewController> presented,
                        bool animated, std::function<void()> completion);
    static void dismiss(std::shared_ptr<ViewController> requester, bool animated, std::function<void()> completion);
};

}  // namespace platform::ui
