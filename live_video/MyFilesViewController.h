#pragma once
// A developer's test screen of the video-session layer: on load it joins the session named by the test
// settings ("video.test_project_key", "video.test_session_id", "video.test_token"; nothing is joined, and
// the reason logged, while any is empty), publishes the camera in a small square near the lower right
// corner and shows the first two streams that come in its two subscriber views. Everything else only logs;
// it never alerts. Nothing in the application opens it. Releasing it leaves the session. Main queue only.
#include <memory>

#include "platform/ui/view_controller.h"
#include "platform/video/video_publisher_delegate.h"
#include "platform/video/video_session_delegate.h"
#include "platform/video/video_subscriber_delegate.h"

namespace platform::ui {
class View;
}
namespace platform::video {
class VideoPublisher;
class VideoSession;
class VideoSubscriber;
}  // namespace platform::video

namespace tandivo {

class MyFilesViewController : public platform::ui::ViewController,
                              public platform::video::VideoSessionDelegate,
                              public platform::video::VideoPublisherDelegate,
                              public platform::video::VideoSubscriberDelegate {
public:
    static constexpr double kPublisherSide = 150;

    void connectToVideoSession();

    std::shared_ptr<platform::ui::View> subscriber_01() const { return subscriber_01_; }
    std::shared_ptr<platform::ui::View> subscriber_02() const { return subscriber_02_; }
    const std::shared_ptr<platform::video::VideoSession>& session() const { return session_; }
    const std::shared_ptr<platform::video::VideoPublisher>& publisher() const { return publisher_; }
    // Never set: the session holds the subscribers it takes in.
    const std::shared_ptr<platform::video::VideoSubscriber>& subscriber() const { return subscriber_; }

    void sessionDidConnect(platform::video::VideoSession&) override;
    void sessionDidDisconnect(platform::video::VideoSession&) override;
    void sessionDidFail(platform::video::VideoSession&, const platform::Error& error) override;
    void streamCreated(platform::video::VideoSession&, const std::shared_ptr<platform::video::VideoStream>& stream) override;
    void streamDestroyed(platform::video::VideoSession&, const std::shared_ptr<platform::video::VideoStream>& stream) override;
    void publisherDidFail(platform::video::VideoPublisher&, const platform::Error& error) override;
    void subscriberDidConnect(platform::video::VideoSubscriber& subscriber) override;
    void subscriberDidFail(platform::video::VideoSubscriber& subscriber, const platform::Error& error) override;

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    std::weak_ptr<MyFilesViewController> weakSelf();

    std::shared_ptr<platform::ui::View> subscriber_01_;
    std::shared_ptr<platform::ui::View> subscriber_02_;
    std::shared_ptr<platform::video::VideoSession> session_;
    std::shared_ptr<platform::video::VideoPublisher> publisher_;
    std::shared_ptr<platform::video::VideoSubscriber> subscriber_;
};

}  // namespace tandivo
