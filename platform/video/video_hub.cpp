/*
 * Keeps the connections, streams and subscriptions of live video sessions in tables under one
 * mutex, and tells the members' Devices what changes. Joining, publishing, changing flags and
 * subscribing first sweep out members who lost their right to be there; frames do so only when a
 * counter has moved. Questions to the auth service, the rules and the database are asked with the
 * mutex free, so state is looked up again afterwards. Changes collect events in an outbox, which
 * is queued on the Devices' main queues before the mutex is released. One-shot switches make a
 * coming step fail.
 */
#include "platform/video/video_hub.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/rules/service_rules.h"
#include "platform/foundation/log.h"
#include "platform/foundation/world_settings.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"
#include "platform/video/video_error.h"
#include "platform/video/video_frame_slot.h"
#include "platform/video/video_session_service.h"
#include "platform/video/video_settings.h"

namespace platform::video {
namespace {

constexpr int64_t kDefaultFrameRate = 15;
constexpr size_t kSessionIdBytes = 16;
// Room sessions are named, not made: the prefix keeps them apart from the made ids (hexadecimal).
constexpr const char* kRoomSessionPrefix = "room:";

VideoHubEvent eventOf(VideoHubEvent::Kind kind, VideoStreamInfo stream = {}) {
    VideoHubEvent event;
    event.kind = kind;
    event.stream = std::move(stream);
    return event;
}

VideoHubEvent failure(VideoHubEvent::Kind kind, Error error, uint64_t subscription = 0) {
    VideoHubEvent event = eventOf(kind);
    event.subscription = subscription;
    event.error = std::move(error);
    return event;
}

}  // namespace

// One admitted member on one Device. remove() moves it out of the table whole, so whoever ends it
// can still post to its receiver.
struct VideoHub::Connection {
    uint64_t id = 0;
    SessionKey session;
    std::string userId;
    Member member;
    std::weak_ptr<Device> device;
    Receiver receiver;
    Subscription reachability;
    std::vector<std::string> published;              // stream ids
    std::map<uint64_t, std::string> subscriptions;   // subscription -> stream id
    uint64_t askedAtCommit = 0;                      // the database's commit count when its admission was last asked
};

// A published stream. Links run both ways by id: Connection::published mirrors owner and
// Connection::subscriptions mirrors subscribers, so both sides have to change under the same lock.
struct VideoHub::Stream {
    VideoStreamInfo info;
    SessionKey session;
    uint64_t owner = 0;
    std::map<uint64_t, std::shared_ptr<VideoFrameSlot>> subscribers;  // by subscription
    // The slots in one immutable list, so a frame is handed out without the lock and without a copy.
    std::shared_ptr<const std::vector<std::shared_ptr<VideoFrameSlot>>> fanOut;
};

// An event waiting to be queued. It has its own Device and receiver, so it can be posted after its
// connection has left the table.
struct VideoHub::Post {
    std::weak_ptr<Device> device;
    Receiver receiver;
    VideoHubEvent event;
};

VideoHub::VideoHub(World& world)
    : world_(world),
      projectKey_(projectKeySetting(world)),
      frameRate_(positiveSetting(world, "video.frame_rate", kDefaultFrameRate)),
      mutex_(lock_rank::kCloudServer, "VideoHub") {}

VideoHub::~VideoHub() = default;

// Turns "abc" into "room:abc". connect() and lapse() recognise rooms by this prefix and treat
// their tokens and rules differently.
std::string VideoHub::roomSessionId(const std::string& roomName) { return kRoomSessionPrefix + roomName; }

// Admits or refuses a newcomer. Either way an id comes back and the outcome reaches the receiver
// as a posted event. A refused id is not entered in connections_, so a later publish or subscribe
// with it answers NotConnected.
uint64_t VideoHub::connect(Join join) {
    // Whoever may no longer be there goes before the newcomer hears of the session's streams.
    const SessionKey session{join.conversationId, join.sessionId};
    // Read before anything is asked: the newcomer's admission reads data at least this new.
    const uint64_t commits = world_.shared<cloud::DatabaseServer>().commitCount();
    endLapsed(session);
    const bool room = join.sessionId.starts_with(kRoomSessionPrefix);
    // A room's token is looked up under the common rooms grant, another session's under its own
    // id. No user found becomes an empty string, which refusal() answers as TokenRefused.
    const std::string tokenUser =
        world_.shared<VideoSessionService>().tokenUser(join.token, room ? kRoomsGrant : join.sessionId).value_or("");
    const auto device = join.device.lock();
    Outbox outbox;
    std::vector<std::shared_ptr<Device>> held;  // let go after the lock, see postLocked()
    uint64_t id;
    Member member;
    if (auto refused = refusal(join, device.get(), tokenUser, member)) {
        // The reason only: the token and the identity stay out of the log.
        systemLog("VideoHub: refused a connection: " + refused->description);
        outbox.push_back({join.device, join.receiver, failure(VideoHubEvent::Kind::Failed, *refused)});
        std::lock_guard lock(mutex_);
        id = ++nextId_;
        held = postLocked(outbox);
    } else {
        std::lock_guard lock(mutex_);
        id = ++nextId_;
        auto connection = std::make_unique<Connection>();
        connection->id = id;
        connection->session = session;
        connection->askedAtCommit = commits;
        // A session's connections share one stamp, the oldest, so that any one of them stands for all.
        for (const auto& [other, each] : connections_) {
            // Example: commits was read as 7 and endLapsed() then stamped the others 9. All go
            // back to 7, so the next frame asks about the whole session again.
            if (each->session == session) each->askedAtCommit = std::min(each->askedAtCommit, commits);
        }
        connection->userId = tokenUser;
        connection->member = member;
        connection->device = join.device;
        connection->receiver = join.receiver;
        // The observer knows the connection by id only, so a report that comes after its end finds
        // nothing to remove.
        connection->reachability = device->observeReachability([this, id](bool reachable) { deviceReachability(id, reachable); });
        // Connected goes out ahead of the streams already running. The newcomer enters
        // connections_ under this same lock, so a stream is either listed here or announced later
        // by publish(), not both.
        outbox.push_back({join.device, join.receiver, eventOf(VideoHubEvent::Kind::Connected)});
        for (const auto& [streamId, stream] : streams_) {
            if (stream->session == session) {
                outbox.push_back({join.device, join.receiver, eventOf(VideoHubEvent::Kind::StreamCreated, stream->info)});
            }
        }
        connections_.emplace(id, std::move(connection));
        held = postLocked(outbox);
    }
    // Cut off between the admission and the observer: the observer never heard of it.
    if (device && !device->reachable()) deviceReachability(id, false);
    return id;
}

// The first failing check decides the answer: key, refusal switch, token, reachability, sign-in,
// then lapse(). member is filled only once the sign-in matches, and connect() uses it only when no
// error is answered.
OptionalError VideoHub::refusal(const Join& join, Device* device, const std::string& tokenUser, Member& member) const {
    if (join.projectKey != projectKey_) {
        return videoError(VideoErrorCode::WrongProjectKey, "the project key is not this video service's");
    }
    {
        std::lock_guard lock(mutex_);
        if (refuseConnections_) return videoError(VideoErrorCode::ConnectionsRefused, "the video service refuses connections");
    }
    if (tokenUser.empty()) {
        return videoError(VideoErrorCode::TokenRefused, "the token is not a live token of this session");
    }
    if (!device || !device->reachable()) return videoError(VideoErrorCode::Unreachable, "the Device cannot reach the video service");
    // Pass values can be had, and with them a token for anyone: the token's member must be the one the
    // Device is signed in as.
    const CredentialsValue credentials = device->credentials().get();
    if (credentials.idToken.empty()) return videoError(VideoErrorCode::NotTokenUser, "the Device is not signed in");
    const auto claims = world_.shared<cloud::AuthServer>().verifyIdToken(credentials.idToken);
    if (!claims.ok() || claims.value->uid != tokenUser) {
        return videoError(VideoErrorCode::NotTokenUser, "the Device is not signed in as the token's member");
    }
    // The generation is kept with the member so that lapse() can later tell whether this sign-in
    // still stands.
    member = {claims.value->uid, claims.value->verifiedEmail(), claims.value->generation};
    return lapse({{join.conversationId, join.sessionId}, member});
}

// Asks whether a member may be in a session; nullopt means yes. refusal() asks at the door and
// endLapsed() asks again later, so a member stays by the same test that let it in. Room sessions,
// and worlds without video rules, need only the sign-in to stand.
OptionalError VideoHub::lapse(const Place& place) const {
    if (world_.shared<cloud::AuthServer>().tokenGeneration(place.member.uid) != place.member.generation) {
        return videoError(VideoErrorCode::SignInEnded, "a password reset ended the sign-in the connection was admitted under");
    }
    const SessionKey& session = place.session;
    if (session.sessionId.starts_with(kRoomSessionPrefix)) return std::nullopt;
    const auto rules = world_.shared<cloud::ServiceRules>().find(cloud::kVideoServiceRules);
    if (!rules) return std::nullopt;
    const auto notHere = [] {
        return videoError(VideoErrorCode::NotInConversation, "the member may not be in this conversation's session");
    };
    // The conversation is a key of the rules' path: one that is none could reach another place of the tree.
    if (cloud::validateKey(session.conversationId) || cloud::validateKey(session.sessionId)) return notHere();
    // The request gets only the bare pointer, so this handle has to outlive the call to allows().
    const auto database = world_.shared<cloud::DatabaseServer>().ruleData();
    cloud::RuleRequest request;
    request.path = {"sessions", session.conversationId, session.sessionId};
    request.uid = place.member.uid;
    request.email = place.member.email;
    request.data = database.get();
    request.root = database.get();
    request.nowMs = world_.nowMs();
    if (!rules->allows(cloud::RuleAccess::Read, request)) return notHere();
    return std::nullopt;
}

// An unknown connection gives nullopt, with which endLapsed() sweeps only if a password reset has
// come since the last sweep.
std::optional<VideoHub::SessionKey> VideoHub::sessionOf(uint64_t connection) const {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(connection);
    if (it == connections_.end()) return std::nullopt;
    return it->second->session;
}

// Ends the connections lapse() no longer admits, in three steps: note their places under the lock,
// ask about them without it, then lock again to stamp and remove. Connections may come and go
// between the two locks, and the last step allows for that.
void VideoHub::endLapsed(const std::optional<SessionKey>& session) {
    // Example: 3 resets seen and 4 now means every connection is asked. If no further reset comes,
    // the next sweep compares 4 with 4 and asks only about the given session.
    const uint64_t revocations = world_.shared<cloud::AuthServer>().revocations();
    // Read before the asking: a commit made while the rules read goes past this stamp and is asked about next.
    const uint64_t commits = world_.shared<cloud::DatabaseServer>().commitCount();
    std::map<uint64_t, Place> places;
    {
        std::lock_guard lock(mutex_);
        // A reset concerns every session; otherwise only the one the step touches is asked again.
        const bool all = std::exchange(revocationsSeen_, revocations) != revocations;
        for (const auto& [id, connection] : connections_) {
            if (all || connection->session == session) places[id] = {connection->session, connection->member};
        }
    }
    // The rules read the database and the auth service, whose locks rank with ours: asked outside it.
    std::map<uint64_t, Error> lapsed;
    for (const auto& [id, place] : places) {
        if (auto why = lapse(place)) lapsed.emplace(id, *why);
    }
    Outbox outbox;
    std::vector<std::shared_ptr<Device>> held;  // let go after the lock, see postLocked()
    std::vector<std::unique_ptr<Connection>> gone;
    {
        std::lock_guard lock(mutex_);
        // Every session swept shares the stamp, but for a newcomer admitted meanwhile, whose older one it keeps.
        std::map<SessionKey, uint64_t> stamps;
        for (const auto& [id, place] : places) stamps.emplace(place.session, commits);
        for (const auto& [id, connection] : connections_) {
            const auto stamp = stamps.find(connection->session);
            // A connection missing from places came in after the first lock. If it was admitted at
            // commit 7 and this sweep read 9, the session is stamped 7.
            if (stamp != stamps.end() && !places.contains(id)) stamp->second = std::min(stamp->second, connection->askedAtCommit);
        }
        // A second pass, because a session's lowest stamp is known only once all its connections
        // have been seen.
        for (const auto& [id, connection] : connections_) {
            if (const auto stamp = stamps.find(connection->session); stamp != stamps.end()) connection->askedAtCommit = stamp->second;
        }
        for (const auto& [id, why] : lapsed) {
            auto connection = remove(id, outbox);
            // Another thread may have ended it since the places were noted.
            if (!connection) continue;
            systemLog("VideoHub: a connection ends: " + why.description);
            outbox.push_back({connection->device, connection->receiver, failure(VideoHubEvent::Kind::Failed, why)});
            // Kept until the lock is released, so that the connection's receiver and reachability
            // subscription are destroyed outside it.
            gone.push_back(std::move(connection));
        }
        held = postLocked(outbox);
    }
}

// Registers a stream and announces it to the others of the session; the publisher learns of it
// from the answer. The sweep comes first, so a member who has just lost the right to be here is
// answered NotConnected.
Result<VideoStreamInfo> VideoHub::publish(uint64_t connection, const std::string& name, bool hasAudio, bool hasVideo) {
    using Answer = Result<VideoStreamInfo>;
    endLapsed(sessionOf(connection));
    Outbox outbox;
    std::vector<std::shared_ptr<Device>> held;  // let go after the lock, see postLocked()
    VideoStreamInfo info;
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(connection);
        if (it == connections_.end()) return Answer::failure(videoError(VideoErrorCode::NotConnected, "the session is not connected"));
        Connection& owner = *it->second;
        // Screens show a stream's name as its publisher's member: nobody may appear as somebody else.
        if (!name.empty() && name != owner.userId) {
            return Answer::failure(videoError(VideoErrorCode::NameNotOwn, "a stream's name must be empty or the publisher's user id"));
        }
        // One counter numbers connections, streams and subscriptions: if connection 4 took the
        // latest number, this stream is "stream-5".
        info = {"stream-" + std::to_string(++nextId_), name, hasAudio, hasVideo};
        auto stream = std::make_unique<Stream>();
        stream->info = info;
        stream->session = owner.session;
        stream->owner = connection;
        // An empty list, not a null pointer: deliver() reads its size without a check.
        stream->fanOut = std::make_shared<const std::vector<std::shared_ptr<VideoFrameSlot>>>();
        streams_.emplace(info.streamId, std::move(stream));
        owner.published.push_back(info.streamId);
        const int announcements = std::exchange(announceTwice_, false) ? 2 : 1;
        for (int i = 0; i < announcements; ++i) {
            tellOthers(owner.session, connection, eventOf(VideoHubEvent::Kind::StreamCreated, info), outbox);
        }
        // The switch fails a stream already announced: the others hear StreamCreated and then
        // StreamDestroyed, the owner hears PublisherFailed, and the call itself still answers
        // success.
        if (std::exchange(failPublisher_, false)) {
            outbox.push_back({owner.device, owner.receiver,
                              failure(VideoHubEvent::Kind::PublisherFailed, videoError(VideoErrorCode::PublisherFailed, "the video service failed the publisher"))});
            outbox.back().event.stream = info;
            endStream(info.streamId, outbox);
        }
        held = postLocked(outbox);
    }
    return Answer::success(info);
}

// Only the owning connection can change a stream's flags. Unknown streams and unchanged flags
// return without an event, so StreamChanged stands for a real difference.
void VideoHub::setFlags(uint64_t connection, const std::string& streamId, bool hasAudio, bool hasVideo) {
    endLapsed(sessionOf(connection));
    Outbox outbox;
    std::vector<std::shared_ptr<Device>> held;  // let go after the lock, see postLocked()
    {
        std::lock_guard lock(mutex_);
        const auto it = streams_.find(streamId);
        if (it == streams_.end() || it->second->owner != connection) return;
        // A reference into the stream's own record, from which later newcomers are told the
        // current flags.
        VideoStreamInfo& info = it->second->info;
        if (info.hasAudio == hasAudio && info.hasVideo == hasVideo) return;
        info.hasAudio = hasAudio;
        info.hasVideo = hasVideo;
        tellOthers(it->second->session, connection, eventOf(VideoHubEvent::Kind::StreamChanged, info), outbox);
        held = postLocked(outbox);
    }
}

// Holds the lock only for look-ups and offers the frame to the slots without it. A frame for an
// unknown stream is dropped.
void VideoHub::deliver(const std::string& streamId, std::shared_ptr<const ui::VideoFrame> frame) {
    // Frames come often: they ask again only after a password reset, or a commit to the database since the
    // session's members were last asked (a leave, a removal). The subscribers share the publisher's session,
    // whose connections share one stamp, so the publisher's stands for them all.
    const uint64_t revocations = world_.shared<cloud::AuthServer>().revocations();
    const uint64_t commits = world_.shared<cloud::DatabaseServer>().commitCount();
    bool reset = false;
    std::optional<SessionKey> stale;
    {
        std::lock_guard lock(mutex_);
        reset = revocationsSeen_ != revocations;
        const auto it = streams_.find(streamId);
        if (it == streams_.end()) return;
        const auto owner = connections_.find(it->second->owner);
        // Only noted here: endLapsed() takes the same mutex, so it has to wait until this block
        // ends.
        if (owner != connections_.end() && owner->second->askedAtCommit != commits) stale = it->second->session;
    }
    if (reset || stale) endLapsed(stale);
    std::shared_ptr<const std::vector<std::shared_ptr<VideoFrameSlot>>> fanOut;
    {
        std::lock_guard lock(mutex_);
        // Looked up anew, since the sweep may have ended the stream.
        const auto it = streams_.find(streamId);
        if (it == streams_.end()) return;
        fanOut = it->second->fanOut;
        // Counts offers, not pictures shown: two frames to three subscribers add 6, even if a slot
        // replaces or drops one.
        framesDelivered_ += fanOut->size();
    }
    // The list cannot change while it is walked, but it may be out of date: a slot unsubscribed
    // meanwhile can still be offered this frame, and ignores it once closed.
    for (const auto& slot : *fanOut) slot->offer(frame);
}

// Links a slot to a stream of the caller's own session. The stream and the connection both record
// the subscription under one lock, and the answer carries the number unsubscribe() takes.
Result<VideoHub::Subscribed> VideoHub::subscribe(uint64_t connection, const std::string& streamId,
                                                 std::shared_ptr<VideoFrameSlot> slot) {
    using Answer = Result<Subscribed>;
    endLapsed(sessionOf(connection));
    Outbox outbox;
    std::vector<std::shared_ptr<Device>> held;  // let go after the lock, see postLocked()
    Subscribed subscribed;
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(connection);
        if (it == connections_.end()) return Answer::failure(videoError(VideoErrorCode::NotConnected, "the session is not connected"));
        Connection& subscriber = *it->second;
        const auto found = streams_.find(streamId);
        if (found == streams_.end()) return Answer::failure(videoError(VideoErrorCode::StreamGone, "the stream has ended"));
        Stream& stream = *found->second;
        if (stream.session != subscriber.session) {
            return Answer::failure(videoError(VideoErrorCode::ForeignStream, "the stream belongs to another session"));
        }
        // Read after the checks, so a subscribe refused by them leaves the switch set for the next
        // one.
        const auto failing = std::exchange(failSubscriber_, std::nullopt);
        const Error failed = videoError(VideoErrorCode::SubscriberFailed, "the video service failed the subscriber");
        if (failing == VideoFailureTiming::AtOnce) return Answer::failure(failed);
        subscribed.subscription = ++nextId_;
        // A failure at once has returned by now and leaves this switch set.
        subscribed.hasView = !std::exchange(withholdView_, false);
        // The caller gets a number, but the slot is not linked: no frames come, the failure event
        // carries that number, and unsubscribe() with it finds nothing.
        if (failing == VideoFailureTiming::Later) {
            outbox.push_back({subscriber.device, subscriber.receiver, failure(VideoHubEvent::Kind::SubscriberFailed, failed, subscribed.subscription)});
        } else {
            stream.subscribers.emplace(subscribed.subscription, std::move(slot));
            rebuildFanOut(stream);
            subscriber.subscriptions.emplace(subscribed.subscription, streamId);
            VideoHubEvent connected = eventOf(VideoHubEvent::Kind::SubscriberConnected, stream.info);
            connected.subscription = subscribed.subscription;
            outbox.push_back({subscriber.device, subscriber.receiver, connected});
        }
        held = postLocked(outbox);
    }
    return Answer::success(subscribed);
}

// Unknown or repeated numbers do nothing. Only the connection's own subscriptions are searched, so
// one member cannot end another's. No event is posted.
void VideoHub::unsubscribe(uint64_t connection, uint64_t subscription) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(connection);
    if (it == connections_.end()) return;
    const auto sub = it->second->subscriptions.find(subscription);
    if (sub == it->second->subscriptions.end()) return;
    if (const auto stream = streams_.find(sub->second); stream != streams_.end()) {
        stream->second->subscribers.erase(subscription);
        rebuildFanOut(*stream->second);
    }
    it->second->subscriptions.erase(sub);
}

// The leaver hears Disconnected and the others hear StreamDestroyed for each of its streams. With
// the failure switch set, nothing is removed and the connection goes on. An unknown connection
// answers no error and posts nothing.
OptionalError VideoHub::disconnect(uint64_t connection) {
    Outbox outbox;
    std::vector<std::shared_ptr<Device>> held;  // let go after the lock, see postLocked()
    std::unique_ptr<Connection> gone;
    {
        std::lock_guard lock(mutex_);
        if (std::exchange(failDisconnect_, false)) {
            return videoError(VideoErrorCode::DisconnectFailed, "the video service failed the disconnect");
        }
        gone = remove(connection, outbox);
        if (gone) outbox.push_back({gone->device, gone->receiver, eventOf(VideoHubEvent::Kind::Disconnected)});
        held = postLocked(outbox);
    }
    return std::nullopt;
}

// Ends a connection as disconnect() does, but the leaver gets no event and the failure switch is
// not consulted. The others still hear that its streams ended.
void VideoHub::drop(uint64_t connection) {
    Outbox outbox;
    std::vector<std::shared_ptr<Device>> held;  // let go after the lock, see postLocked()
    std::unique_ptr<Connection> gone;
    {
        std::lock_guard lock(mutex_);
        gone = remove(connection, outbox);
        held = postLocked(outbox);
    }
}

// Only a loss matters. It ends the connection for good, so a Device that comes back has to connect
// again under a new id. connect() also calls this directly, so one loss may be reported twice; the
// second report finds nothing.
void VideoHub::deviceReachability(uint64_t connection, bool reachable) {
    if (reachable) return;
    Outbox outbox;
    std::vector<std::shared_ptr<Device>> held;  // let go after the lock, see postLocked()
    std::unique_ptr<Connection> gone;
    {
        std::lock_guard lock(mutex_);
        gone = remove(connection, outbox);
        if (!gone) return;
        systemLog("VideoHub: a Device became unreachable; its connection ends");
        outbox.push_back({gone->device, gone->receiver,
                          failure(VideoHubEvent::Kind::Failed, videoError(VideoErrorCode::Unreachable, "the Device lost its connection to the video service"))});
        held = postLocked(outbox);
    }
}

// Takes a connection out of the tables together with its streams and subscriptions. The caller
// holds mutex_ and receives the connection, to notify it and to destroy it after unlocking.
std::unique_ptr<VideoHub::Connection> VideoHub::remove(uint64_t connection, Outbox& outbox) {
    const auto it = connections_.find(connection);
    if (it == connections_.end()) return nullptr;
    std::unique_ptr<Connection> gone = std::move(it->second);
    // Erased before the loops below: the entry now holds a null pointer, which tellOthers() and
    // endStream() would follow while walking connections_.
    connections_.erase(it);
    for (const std::string& streamId : std::vector<std::string>(gone->published)) endStream(streamId, outbox);
    for (const auto& [subscription, streamId] : gone->subscriptions) {
        // The stream may be gone: a subscription to one of the connection's own streams lost it in
        // the loop above.
        if (const auto stream = streams_.find(streamId); stream != streams_.end()) {
            stream->second->subscribers.erase(subscription);
            rebuildFanOut(*stream->second);
        }
    }
    return gone;
}

// Announces the end, unlinks the stream from its owner and subscribers, and erases it last,
// because its record is read until then. The caller holds mutex_.
void VideoHub::endStream(const std::string& streamId, Outbox& outbox) {
    const auto it = streams_.find(streamId);
    if (it == streams_.end()) return;
    const Stream& stream = *it->second;
    tellOthers(stream.session, stream.owner, eventOf(VideoHubEvent::Kind::StreamDestroyed, stream.info), outbox);
    if (const auto owner = connections_.find(stream.owner); owner != connections_.end()) std::erase(owner->second->published, streamId);
    for (const auto& [subscription, slot] : stream.subscribers) {
        // The stream does not record which connection holds a subscription, so all are searched.
        // Numbers are unique across connections, so only the right entry goes.
        for (auto& [id, connection] : connections_) connection->subscriptions.erase(subscription);
    }
    streams_.erase(it);
}

// Builds a new list instead of changing the old one, which deliver() may be walking without the
// lock. It has to follow each change to subscribers, or frames would miss new slots and go on to
// those that left.
void VideoHub::rebuildFanOut(Stream& stream) {
    std::vector<std::shared_ptr<VideoFrameSlot>> slots;
    slots.reserve(stream.subscribers.size());
    for (const auto& [subscription, slot] : stream.subscribers) slots.push_back(slot);
    stream.fanOut = std::make_shared<const std::vector<std::shared_ptr<VideoFrameSlot>>>(std::move(slots));
}

// Only collects the events; they leave with postLocked(). The connection named by except learns of
// its own step in another way, such as publish()'s answer.
void VideoHub::tellOthers(const SessionKey& session, uint64_t except, const VideoHubEvent& event, Outbox& outbox) {
    for (const auto& [id, connection] : connections_) {
        if (id != except && connection->session == session) outbox.push_back({connection->device, connection->receiver, event});
    }
}

// Queues the events while the caller holds mutex_, so a Device gets them in the order the tables
// changed. The returned Devices go into a vector declared before the lock: if one were the last
// reference, the Device would otherwise be destroyed under mutex_.
std::vector<std::shared_ptr<Device>> VideoHub::postLocked(Outbox& outbox) {
    std::vector<std::shared_ptr<Device>> held;
    for (Post& post : outbox) {
        auto device = post.device.lock();
        // With the Device gone there is nobody to tell, so its event is dropped.
        if (!device) continue;
        DeviceScope scope(*device);
        device->mainQueue().async([receiver = std::move(post.receiver), event = std::move(post.event)] { receiver(event); });
        held.push_back(std::move(device));
    }
    outbox.clear();
    return held;
}

// 16 random bytes give 32 hexadecimal digits, which cannot begin with the room prefix.
std::string VideoHub::createSessionId() { return media::crypto::hex(media::crypto::randomBytes(world_, kSessionIdBytes)); }

std::string VideoHub::issueToken(const std::string& sessionId, const std::string& userId) {
    return world_.shared<VideoSessionService>().issueToken(sessionId, userId);
}

// Holds until it is set back, and touches only new connections; those already admitted go on.
void VideoHub::setRefuseConnections(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseConnections_ = refuse;
}

// Replaces a timing not yet used. AtOnce makes subscribe() itself answer the error; Later lets it
// succeed and posts the failure as an event.
void VideoHub::failNextSubscriber(VideoFailureTiming timing) {
    std::lock_guard lock(mutex_);
    failSubscriber_ = timing;
}

// Spent by the next publish() that passes its connection and name checks.
void VideoHub::failNextPublisher() {
    std::lock_guard lock(mutex_);
    failPublisher_ = true;
}

// Spent by the next disconnect(), even one naming an unknown connection.
void VideoHub::failNextDisconnect() {
    std::lock_guard lock(mutex_);
    failDisconnect_ = true;
}

void VideoHub::withholdNextSubscriberView() {
    std::lock_guard lock(mutex_);
    withholdView_ = true;
}

// Doubles the StreamCreated event only; the stream itself is registered once.
void VideoHub::announceNextStreamTwice() {
    std::lock_guard lock(mutex_);
    announceTwice_ = true;
}

uint64_t VideoHub::framesDelivered() const {
    std::lock_guard lock(mutex_);
    return framesDelivered_;
}

// Refused connections have an id but were not entered in the table, so they do not count.
size_t VideoHub::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

}  // namespace platform::video
