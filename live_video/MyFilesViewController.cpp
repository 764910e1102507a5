/*
 * On load this builds two views side by side, then creates and connects a video session from three
 * settings. The rest runs from delegate callbacks: a connected session leads to publishing, and a
 * created stream leads to a subscriber whose picture goes into the first empty view. Session,
 * publisher and subscribers are all given the controller as a weak pointer. Errors returned by a
 * call and errors reported later both end in the system log, without a retry.
 */
#include "live_video/MyFilesViewController.h"

#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_heights.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_session.h"
#include "platform/video/video_stream.h"
#include "platform/video/video_subscriber.h"

namespace tandivo {
namespace {

// Each of the two views a stream can take: half the screen's width, under the status bar.
using platform::ui::kStatusBarHeight;
constexpr double kSubscriberHeight = 200;

std::shared_ptr<platform::ui::View> subscriberView(const char* identifier) {
    auto view = std::make_shared<platform::ui::View>();
    view->setIdentifier(identifier);
    view->setBackgroundColor(platform::ui::Color::rgb(0x202020));
    return view;
}

}  // namespace

// The controller must already be owned by a shared_ptr when this runs, otherwise shared_from_this
// throws. The cast is needed because the base class hands back a pointer to its own type.
std::weak_ptr<MyFilesViewController> MyFilesViewController::weakSelf() {
    return std::static_pointer_cast<MyFilesViewController>(shared_from_this());
}

void MyFilesViewController::viewDidLoad() {
    view()->setBackgroundColor(platform::ui::Color::black());
    subscriber_01_ = subscriberView("subscriber_01");
    subscriber_02_ = subscriberView("subscriber_02");
    view()->addSubview(subscriber_01_);
    view()->addSubview(subscriber_02_);
    // Comes last because streamCreated reads both subscriber views, which must exist before a
    // session can report a stream.
    connectToVideoSession();
}

void MyFilesViewController::viewWillLayoutSubviews() {
    // Both views share the width equally: at 320 wide each gets 160 and the second starts at x
    // 160.
    const double half = view()->bounds().width() / 2;
    subscriber_01_->setFrame({0, kStatusBarHeight, half, kSubscriberHeight});
    subscriber_02_->setFrame({half, kStatusBarHeight, half, kSubscriberHeight});
}

void MyFilesViewController::connectToVideoSession() {
    const auto& world = platform::Device::current().world();
    const std::string projectKey = world.setting("video.test_project_key");
    const std::string sessionId = world.setting("video.test_session_id");
    const std::string token = world.setting("video.test_token");
    // Each setting's name is paired with a pointer to its value, so the log can tell which one is
    // empty. The first empty one ends the method before a session is created, and session_ stays
    // null if it was null before.
    for (const auto& [key, value] : {std::pair{"video.test_project_key", &projectKey}, {"video.test_session_id", &sessionId},
                                     {"video.test_token", &token}}) {
        if (value->empty()) return platform::systemLog(std::string("MyFilesViewController: no ") + key + " set; not connecting");
    }
    session_ = platform::video::VideoSession::create(projectKey, sessionId, weakSelf());
    // Covers only an error that connect returns at once; session_ stays set even then. Success is
    // reported through sessionDidConnect, which is where publishing starts.
    if (auto error = session_->connect(token)) platform::systemLog(platform::format("%@", {error->description}));
}

void MyFilesViewController::sessionDidConnect(platform::video::VideoSession& session) {
    platform::systemLog("MyFilesViewController: the session connected.");
    publisher_ = platform::video::VideoPublisher::create(weakSelf(), {});
    // publisher_ is assigned before this call, so after a failed publish it is still set, but its
    // view is never added to the screen.
    if (auto error = session.publish(publisher_)) {
        platform::systemLog(platform::format("Unable to publish (%@)", {error->description}));
        return;
    }
    const platform::ui::Rect screen = platform::ui::Application::current().screen().bounds();
    // 170 is the 150 side plus a margin of 20 on the right; 350 leaves 200 below the square. On a
    // 320 x 568 screen it starts at (150, 218) and ends at (300, 368). Changing kPublisherSide
    // shifts these margins, since the two offsets are written out.
    publisher_->view()->setFrame({screen.width() - 170, screen.height() - 350, kPublisherSide, kPublisherSide});
    view()->addSubview(publisher_->view());
}

void MyFilesViewController::sessionDidDisconnect(platform::video::VideoSession&) {
    platform::systemLog("MyFilesViewController: the session disconnected.");
}

void MyFilesViewController::sessionDidFail(platform::video::VideoSession&, const platform::Error& error) {
    platform::systemLog(platform::format("MyFilesViewController: the session failed: %@", {error.description}));
}

void MyFilesViewController::streamCreated(platform::video::VideoSession& session,
                                          const std::shared_ptr<platform::video::VideoStream>& stream) {
    platform::systemLog("MyFilesViewController: a stream was created.");
    auto subscriber = platform::video::VideoSubscriber::create(stream, weakSelf());
    if (auto error = session.subscribe(subscriber)) {
        platform::systemLog(platform::format("Unable to subscribe (%@)", {error->description}));
        return;
    }
    // By now the stream is subscribed; without a view there is just nothing to place.
    if (!subscriber->view()) return;
    std::shared_ptr<platform::ui::View> target;
    // A view counts as free while it has no subviews; no other record of its use is kept. With
    // both taken, target stays null and the stream remains subscribed but unseen.
    if (subscriber_01_->subviews().empty()) target = subscriber_01_;
    else if (subscriber_02_->subviews().empty()) target = subscriber_02_;
    if (!target) return;
    // The frame is in the target's own coordinates, hence the zero origin.
    subscriber->view()->setFrame({0, 0, target->bounds().width(), target->bounds().height()});
    target->addSubview(subscriber->view());
}

void MyFilesViewController::streamDestroyed(platform::video::VideoSession&, const std::shared_ptr<platform::video::VideoStream>&) {
    platform::systemLog("MyFilesViewController: a stream was destroyed.");
}

void MyFilesViewController::publisherDidFail(platform::video::VideoPublisher&, const platform::Error& error) {
    platform::systemLog(platform::format("The publisher failed: %@", {error.description}));
}

void MyFilesViewController::subscriberDidConnect(platform::video::VideoSubscriber& subscriber) {
    // A subscriber without a stream is logged with an empty id instead of dereferencing null.
    platform::systemLog(platform::format("The subscirber: %@ did connect to the stream",
                                         {subscriber.stream() ? subscriber.stream()->streamId() : std::string()}));
}

void MyFilesViewController::subscriberDidFail(platform::video::VideoSubscriber& subscriber, const platform::Error& error) {
    platform::systemLog(platform::format("subscriber %@ didFailWithError %@",
                                         {subscriber.stream() ? subscriber.stream()->streamId() : std::string(), error.description}));
}

}  // namespace tandivo
