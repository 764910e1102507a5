/*
 * Carries one connection to the hub from joining to its end. The public calls check the state and
 * their arguments, ask the hub and answer at once; what the hub reports later arrives in receive,
 * which updates the session and then tells the delegates. The state only moves forward, from Idle
 * through Connecting and Connected to Ended, so a session object serves one connection and a new
 * attempt needs a new object. Streams are kept by stream id and subscribers by the hub's
 * subscription number, and events are matched to them by those keys.
 */
#include "platform/video/video_session.h"

#include <atomic>

#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_camera.h"
#include "platform/video/video_error.h"
#include "platform/video/video_frame_slot.h"
#include "platform/video/video_hub.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_stream.h"
#include "platform/video/video_subscriber.h"

namespace platform::video {
namespace {

// One counter for the whole process, atomic so that sessions made on different threads still get
// different numbers. The first session gets 1.
uint64_t nextSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

}  // namespace

std::shared_ptr<VideoSession> VideoSession::create(std::string projectKey, std::string sessionId,
                                                   std::weak_ptr<VideoSessionDelegate> delegate, std::string conversationId) {
    assertMainQueue("VideoSession::create");
    return std::shared_ptr<VideoSession>(new VideoSession(Device::current(), std::move(projectKey), std::move(sessionId),
                                                          std::move(delegate), std::move(conversationId)));
}

// The member order in the class matters here: world_ is declared before hub_, because hub_ is
// looked up through it.
VideoSession::VideoSession(Device& device, std::string projectKey, std::string sessionId,
                           std::weak_ptr<VideoSessionDelegate> delegate, std::string conversationId)
    : device_(device.weak_from_this()),
      world_(device.worldPtr()),
      hub_(world_->shared<VideoHub>()),
      projectKey_(std::move(projectKey)),
      sessionId_(std::move(sessionId)),
      conversationId_(std::move(conversationId)),
      delegate_(std::move(delegate)),
      serial_(nextSerial()) {}

VideoSession::~VideoSession() {
    // An Idle session has no connection yet and an Ended one has already given it up, so only
    // these two states have something to drop.
    if (state_ == VideoSessionState::Connecting || state_ == VideoSessionState::Connected) hub_.drop(connection_);
    // Possibly off the main queue: the views are left as they are.
    if (publisher_) publisher_->halt();
    for (auto& [subscription, subscriber] : subscribers_) subscriber->halt();
}

OptionalError VideoSession::connect(const std::string& token) {
    assertMainQueue("VideoSession::connect");
    // Checked before the state changes, so after an empty token the session is still Idle and can
    // connect with a proper one.
    if (token.empty()) return videoError(VideoErrorCode::EmptyToken, "connect needs a token");
    if (state_ != VideoSessionState::Idle) return videoError(VideoErrorCode::AlreadyConnected, "the session has already connected once");
    state_ = VideoSessionState::Connecting;
    // The hub's handler holds the session weakly; otherwise the connection would keep it alive,
    // and releasing the last outside reference would not leave the session.
    connection_ = hub_.connect({projectKey_, sessionId_, token, device_,
                                [weak = weak_from_this()](const VideoHubEvent& event) {
                                    if (auto self = weak.lock()) self->receive(event);
                                },
                                conversationId_});
    return std::nullopt;
}

OptionalError VideoSession::publish(const std::shared_ptr<VideoPublisher>& publisher) {
    assertMainQueue("VideoSession::publish");
    if (state_ != VideoSessionState::Connected) return videoError(VideoErrorCode::NotConnected, "publish before the session connected");
    if (!publisher) return videoError(VideoErrorCode::MissingArgument, "publish needs a publisher");
    // One publisher per session and one session per publisher, so both sides are checked.
    if (publisher_ || publisher->published()) return videoError(VideoErrorCode::AlreadyPublishing, "the session or the publisher already publishes");
    auto device = device_.lock();
    // A Device that is already gone is answered as NoCamera too.
    if (!device || !device->shared<VideoCamera>().present()) return videoError(VideoErrorCode::NoCamera, "this Device has no camera");
    const auto published = hub_.publish(connection_, publisher->name(), publisher->publishAudio(), publisher->publishVideo());
    if (!published.ok()) return published.error;
    // Kept only once the hub has accepted, so a refused publish leaves publisher_ null and can be
    // tried again. The publisher starts last because it needs the stream id the hub assigned.
    publisher_ = publisher;
    publisher_->start(hub_, connection_, published.value->streamId);
    return std::nullopt;
}

OptionalError VideoSession::subscribe(const std::shared_ptr<VideoSubscriber>& subscriber) {
    assertMainQueue("VideoSession::subscribe");
    if (state_ != VideoSessionState::Connected) return videoError(VideoErrorCode::NotConnected, "subscribe before the session connected");
    if (!subscriber) return videoError(VideoErrorCode::MissingArgument, "subscribe needs a subscriber");
    // Compares the serial of the announcing session, not the stream id: a stream object obtained
    // from another session is refused even if its id is known here.
    if (!subscriber->stream() || subscriber->stream()->sessionSerial_ != serial_) {
        return videoError(VideoErrorCode::ForeignStream, "the stream was not announced by this session");
    }
    if (subscriber->subscribed()) return videoError(VideoErrorCode::AlreadySubscribed, "the subscriber is already subscribed");
    // Weak, so that the slot does not keep the view alive; a frame that arrives after the view is
    // gone is dropped.
    std::weak_ptr<ui::VideoView> view = subscriber->view();
    auto slot = std::make_shared<VideoFrameSlot>(device_, [view](const std::shared_ptr<const ui::VideoFrame>& frame) {
        if (auto shown = view.lock()) shown->show(frame);
    });
    const auto subscribed = hub_.subscribe(connection_, subscriber->stream()->streamId(), slot);
    if (!subscribed.ok()) return subscribed.error;
    subscriber->attach(subscribed.value->subscription, std::move(slot), subscribed.value->hasView);
    subscribers_.emplace(subscribed.value->subscription, subscriber);
    return std::nullopt;
}

OptionalError VideoSession::unsubscribe(const std::shared_ptr<VideoSubscriber>& subscriber) {
    assertMainQueue("VideoSession::unsubscribe");
    // A null subscriber is treated as not found. The number alone does not prove membership, so
    // the entry found must also be this very subscriber.
    const auto it = subscriber ? subscribers_.find(subscriber->subscription_) : subscribers_.end();
    if (it == subscribers_.end() || it->second != subscriber) {
        return videoError(VideoErrorCode::NotSubscribed, "the subscriber is not subscribed in this session");
    }
    hub_.unsubscribe(connection_, it->first);
    subscriber->detach();
    subscribers_.erase(it);
    return std::nullopt;
}

OptionalError VideoSession::disconnect() {
    assertMainQueue("VideoSession::disconnect");
    if (state_ != VideoSessionState::Connecting && state_ != VideoSessionState::Connected) return std::nullopt;
    // If the hub refuses, the session stays as it was, with its publisher and subscribers.
    // Otherwise it is Ended at once, and the later Disconnected event only has to tell the
    // delegate.
    if (auto error = hub_.disconnect(connection_)) return error;
    state_ = VideoSessionState::Ended;
    release();
    return std::nullopt;
}

// Each member is emptied before its former contents are stopped or detached, so a call back into
// the session finds nothing held and cannot disturb the loop.
void VideoSession::release() {
    if (publisher_) std::exchange(publisher_, nullptr)->stop();
    for (auto& [subscription, subscriber] : std::exchange(subscribers_, {})) subscriber->detach();
    streams_.clear();
}

VideoSubscriber* VideoSession::subscriberOf(uint64_t subscription) const {
    const auto it = subscribers_.find(subscription);
    return it == subscribers_.end() ? nullptr : it->second.get();
}

void VideoSession::receive(const VideoHubEvent& event) {
    using Kind = VideoHubEvent::Kind;
    // Locked once for the whole event, which keeps the delegate alive until its callback returns.
    // The state is updated even when there is no delegate.
    const auto delegate = delegate_.lock();
    // Whatever was on its way when the session ended is not news any more; only the ending is.
    if (state_ == VideoSessionState::Ended && event.kind != Kind::Disconnected) return;
    switch (event.kind) {
        case Kind::Connected:
            if (state_ != VideoSessionState::Connecting) return;
            state_ = VideoSessionState::Connected;
            if (delegate) delegate->sessionDidConnect(*this);
            return;
        case Kind::Disconnected:
            if (delegate) delegate->sessionDidDisconnect(*this);
            return;
        case Kind::Failed:
            state_ = VideoSessionState::Ended;
            // Comes before the callback, so the delegate sees a session that is Ended, with no
            // publisher and a subscriberCount() of 0.
            release();
            if (delegate) delegate->sessionDidFail(*this, *event.error);
            return;
        case Kind::StreamCreated: {
            // A repeated id keeps the existing stream object, since subscribers are matched to
            // streams by pointer; the delegate is told again all the same.
            auto& stream = streams_[event.stream.streamId];
            if (!stream) stream = std::make_shared<VideoStream>(event.stream, serial_);
            if (delegate) delegate->streamCreated(*this, stream);
            return;
        }
        case Kind::StreamChanged: {
            const auto it = streams_.find(event.stream.streamId);
            if (it == streams_.end()) return;
            // Overwritten in place, so everyone holding this stream sees the new values.
            // Subscribers to it are told directly; the session's delegate is not.
            it->second->info_ = event.stream;
            for (auto& [subscription, subscriber] : subscribers_) {
                if (subscriber->stream() == it->second) subscriber->streamChanged();
            }
            return;
        }
        case Kind::StreamDestroyed: {
            const auto it = streams_.find(event.stream.streamId);
            if (it == streams_.end()) return;
            // This copy keeps the stream alive after the map lets go of it, for the comparison
            // below and for the callback.
            const std::shared_ptr<VideoStream> stream = it->second;
            streams_.erase(it);
            std::erase_if(subscribers_, [&](auto& entry) {
                if (entry.second->stream() != stream) return false;
                entry.second->detach();
                return true;
            });
            if (delegate) delegate->streamDestroyed(*this, stream);
            return;
        }
        case Kind::SubscriberConnected:
            // A subscription given up while the event was on its way is no longer in the map, and
            // the event is ignored.
            if (auto* subscriber = subscriberOf(event.subscription)) {
                if (auto listener = subscriber->delegate_.lock()) listener->subscriberDidConnect(*subscriber);
            }
            return;
        case Kind::SubscriberFailed: {
            const auto it = subscribers_.find(event.subscription);
            if (it == subscribers_.end()) return;
            // Held here because the map may have the last reference. The entry goes first, so the
            // listener is called when the session no longer counts this subscriber.
            const std::shared_ptr<VideoSubscriber> subscriber = it->second;
            subscribers_.erase(it);
            subscriber->detach();
            if (auto listener = subscriber->delegate_.lock()) listener->subscriberDidFail(*subscriber, *event.error);
            return;
        }
        case Kind::PublisherFailed:
            // A late failure of an earlier stream must not end the publisher that has since taken
            // its place.
            if (!publisher_ || publisher_->streamId() != event.stream.streamId) return;
            // Cleared before fail runs, so the failed publisher no longer makes a new publish
            // answer AlreadyPublishing.
            std::exchange(publisher_, nullptr)->fail(*event.error);
            return;
    }
}

}  // namespace platform::video
