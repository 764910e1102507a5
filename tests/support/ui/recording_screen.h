#pragma once
// A screen for tests that writes each lifecycle callback it hears into a shared log as "<label>.<event>"
// (load, willAppear, didAppear, willDisappear, didDisappear, willLayout, didLayout), and can run a test's
// own code from its will-appear. Main queue only, like every screen.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/view_controller.h"
#include "tests/support/ui/lifecycle_log.h"

namespace tandivo::test {

class RecordingScreen : public platform::ui::ViewController {
public:
    RecordingScreen(std::string label, std::shared_ptr<LifecycleLog> log) : label_(std::move(label)), log_(std::move(log)) {}

    const std::string& label() const { return label_; }
    std::function<void()> onWillAppear;

protected:
    void viewDidLoad() override { log("load"); }
    void viewWillAppear(bool) override {
        log("willAppear");
        if (onWillAppear) onWillAppear();
    }
    void viewDidAppear(bool) override { log("didAppear"); }
    void viewWillDisappear(bool) override { log("willDisappear"); }
    void viewDidDisappear(bool) override { log("didDisappear"); }
    void viewWillLayoutSubviews() override { log("willLayout"); }
    void viewDidLayoutSubviews() override { log("didLayout"); }

private:
    void log(const std::string& event) { log_->add(label_ + "." + event); }

    std::string label_;
    std::shared_ptr<LifecycleLog> log_;
};

}  // namespace tandivo::test
