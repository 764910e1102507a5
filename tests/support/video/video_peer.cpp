/*
 * Plays one participant of a video call on a Device of its own, signed up under its name. A test
 * connects first, which creates the session, then publishes and subscribes on it; the recorder
 * hears the callbacks of all three and supplies the streams to subscribe to. Every step runs as
 * the Device's main queue and then drains the World, so its consequences have been delivered when
 * the call returns.
 */
#include "tests/support/video/video_peer.h"

#include <gtest/gtest.h>

#include "platform/cloud/auth/client.h"
#include "platform/runtime/world.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_camera.h"
#include "platform/video/video_hub.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_session.h"
#include "platform/video/video_stream.h"
#include "platform/video/video_subscriber.h"

namespace tandivo::test {

using namespace platform::video;

// Signing up comes first because the user id it yields is the default for the token and for the
// published name. A failed sign-up is reported to the test and leaves userId_ unset by this
// callback.
VideoPeer::VideoPeer(TestWorld& world, const std::string& name) : world_(world), device_(world.device(name)) {
    act([&] {
        device_.shared<platform::cloud::AuthClient>().signUp(name + "@example.com", "video-peer-pass",
                                                               [this](const platform::Result<platform::cloud::AuthUser>& user) {
                                                                   if (user.ok()) userId_ = user.value->uid;
                                                                   else ADD_FAILURE() << "sign-up: " << user.error->text();
                                                               });
    });
}

VideoHub& VideoPeer::hub() { return world_.world().shared<VideoHub>(); }

void VideoPeer::act(const std::function<void()>& fn) {
    device_.runAsMain(fn);
    world_.drain();
}

platform::OptionalError VideoPeer::connect(const std::string& sessionId, std::optional<std::string> token,
                                           std::optional<std::string> projectKey) {
    const std::string usedToken = token.value_or(hub().issueToken(sessionId, userId_));
    const std::string usedKey = projectKey.value_or(hub().projectKey());
    platform::OptionalError answer;
    act([&] {
        session_ = VideoSession::create(usedKey, sessionId, recorder_, conversationId_);
        // The answer is what connect returns at once. Whatever happens later, during the drain, is
        // heard by recorder_ instead.
        answer = session_->connect(usedToken);
    });
    return answer;
}

platform::OptionalError VideoPeer::publish(std::optional<platform::media::Image> picture, std::optional<std::string> name) {
    platform::OptionalError answer;
    act([&] {
        if (picture) {
            // The picture must be on the front camera before the publisher is created and
            // published. A refusal fails the test but does not stop the publishing.
            EXPECT_EQ(device_.shared<VideoCamera>().setPicture(VideoCameraPosition::Front, std::move(picture)), std::nullopt);
        }
        publisher_ = VideoPublisher::create(recorder_, {.name = name.value_or(userId_)});
        // Needs the session_ made by connect.
        answer = session_->publish(publisher_);
    });
    return answer;
}

void VideoPeer::join(const std::string& sessionId, std::optional<platform::media::Image> picture) {
    if (auto error = connect(sessionId)) ADD_FAILURE() << "connect: " << error->text();
    if (auto error = publish(std::move(picture))) ADD_FAILURE() << "publish: " << error->text();
}

void VideoPeer::subscribeAll() {
    act([&] {
        for (const auto& [id, stream] : recorder_->streams) {
            // Streams already subscribed to are passed over, so this can be called again whenever
            // new ones are announced. A refused subscription is not stored and is tried again on
            // the next call.
            if (subscribers_.contains(id)) continue;
            auto subscriber = VideoSubscriber::create(stream, recorder_);
            if (auto error = session_->subscribe(subscriber)) ADD_FAILURE() << "subscribe: " << error->text();
            else subscribers_[id] = subscriber;
        }
    });
}

void VideoPeer::releaseSession() {
    // Drops only this peer's own reference, on the main queue. The publisher and subscribers stay
    // held, and publishing or subscribing again needs a new connect.
    act([&] { session_.reset(); });
}

std::shared_ptr<VideoSubscriber> VideoPeer::subscriberOf(const std::string& name) const {
    for (const auto& [id, subscriber] : subscribers_) {
        if (subscriber->stream()->name() == name) return subscriber;
    }
    return nullptr;
}

std::shared_ptr<platform::ui::VideoView> VideoPeer::viewOf(const std::string& name) const {
    // The peer's own picture comes from its publisher, found by user id even when it was published
    // under another name. Other names are looked up among the subscribers, so they give nullptr
    // until subscribeAll has taken their stream.
    if (name == userId_) return publisher_ ? publisher_->view() : nullptr;
    const auto subscriber = subscriberOf(name);
    return subscriber ? subscriber->view() : nullptr;
}

}  // namespace tandivo::test
