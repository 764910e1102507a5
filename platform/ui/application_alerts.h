#pragma once
// The application-wide one-button alerts ("Ok"), shown in the Application's alert window above every
// screen and outside the modal rules: they need no presenter, are never refused and never wait for a
// transition. Alerts asked for while one is showing wait their turn. Owned by the Application; main queue
// only.
#include <deque>
#include <memory>
#include <string>

namespace platform::ui {

class AlertController;
class Application;

class ApplicationAlerts {
public:
    static constexpr const char* kButtonTitle = "Ok";

    explicit ApplicationAlerts(Application& application);
    ApplicationAlerts(const ApplicationAlerts&) = delete;
    ApplicationAlerts& operator=(const ApplicationAlerts&) = delete;

    void show(std::string title, std::string message);
    // The alert on screen, or nullptr.
    std::shared_ptr<AlertController> current() const { return queue_.empty() ? nullptr : queue_.front(); }
    size_t waiting() const { return queue_.empty() ? 0 : queue_.size() - 1; }

private:
    void showFront();
    void close(const AlertController& alert);

    Application& application_;
    std::deque<std::shared_ptr<AlertController>> queue_;
};

}  // namespace platform::ui
