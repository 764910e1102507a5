#pragma once
// The World's live video hub: it admits the connections of a session (project key, a token the
// VideoSessionService issued for that session, the Device signed in as the token's user), tells each
// connection of the others' streams, and carries published frames to their subscribers. A World service
// (world.shared<VideoHub>()); every method is thread-safe and answers at once. Devices reach it only
// through their VideoSession; what the hub has to say comes later, as VideoHubEvents on the connection's
// Device main queue, in order. Frames travel apart from events: each subscriber keeps only the newest.
//
// Who may be in a conversation's session is the video rules' to say (the World's ServiceRules under
// kVideoServiceRules): the rules engine's ".read" at "sessions/<conversation>/<session>", over the member's
// identity token (auth) and the World's database (root); with no rules set, the token and the sign-in alone
// admit. A room of the rooms layer admits every
// member its token names. A session belongs to the conversation it was joined through: one id named under
// two conversations is two sessions that never hear of each other, so an id copied into a conversation of
// one's own reaches nothing of the conversation it came from. A connection keeps the member and the token
// generation it was admitted under, and ends (Failed) once a password reset has moved the account on or the
// rules no longer admit the member, before it hears, sees or sends anything more: at the hub's next step
// that touches its session, a frame delivered included (the membership is asked again after every commit
// to the database).
//
// Settings: "video.project_key" (default "81937164"), "video.frame_rate" (frames per second of World time
// a publisher makes, default 15), both read once, when the hub is made.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"
#include "platform/ui/video_frame.h"
#include "platform/video/video_hub_event.h"

namespace platform {
class Device;
class World;
}  // namespace platform

namespace platform::video {

class VideoFrameSlot;

// How a switched subscriber failure shows: as the subscribe call's error, or as a failure callback later.
enum class VideoFailureTiming { AtOnce, Later };

class VideoHub {
public:
    // Runs on the connection's Device main queue.
    using Receiver = std::function<void(const VideoHubEvent&)>;

    struct Join {
        std::string projectKey;
        std::string sessionId;
        std::string token;
        std::weak_ptr<Device> device;
        Receiver receiver;
        std::string conversationId;  // whose session it is; "" for none (a room)
    };

    struct Subscribed {
        uint64_t subscription = 0;
        bool hasView = true;
    };

    explicit VideoHub(World& world);
    ~VideoHub();
    VideoHub(const VideoHub&) = delete;
    VideoHub& operator=(const VideoHub&) = delete;

    const std::string& projectKey() const { return projectKey_; }

    int64_t frameRate() const { return frameRate_; }

    // A new connection's id. Its admission comes later: Connected, then StreamCreated for each stream
    // already published in the session; or Failed with the reason.
    uint64_t connect(Join join);
    // A new stream of the connection, announced to every other connection of the session. NotConnected
    // when the connection is not (or no longer) admitted; NameNotOwn for a name that is neither empty nor
    // the connection's user.
    Result<VideoStreamInfo> publish(uint64_t connection, const std::string& name, bool hasAudio, bool hasVideo);
    // New flags of the connection's own stream, told to the others.
    void setFlags(uint64_t connection, const std::string& streamId, bool hasAudio, bool hasVideo);
    // Hands frame to every subscriber of the stream.
    void deliver(const std::string& streamId, std::shared_ptr<const ui::VideoFrame> frame);
    // The connection takes the stream's frames into slot; SubscriberConnected follows. NotConnected,
    // ForeignStream (another session's), StreamGone.
    Result<Subscribed> subscribe(uint64_t connection, const std::string& streamId, std::shared_ptr<VideoFrameSlot> slot);
    void unsubscribe(uint64_t connection, uint64_t subscription);
    // Ends the connection: its streams end for the others, its subscriptions end, Disconnected follows.
    // DisconnectFailed when switched so, and then nothing changes.
    OptionalError disconnect(uint64_t connection);
    // Ends the connection without a word to it: its session is gone.
    void drop(uint64_t connection);

    // The session of the rooms layer's room by that name: joined with a rooms token of its member, which
    // admits the member to any room.
    static std::string roomSessionId(const std::string& roomName);

    // World side, for fixtures and the walk (no Device reaches these).
    // A new session id, and a token for userId in it.
    std::string createSessionId();
    std::string issueToken(const std::string& sessionId, const std::string& userId);
    // Switches: refuse every connection while set; fail the next subscriber (at once or later); fail the
    // next publisher later (its stream ends); fail the next disconnect at once; give the next subscriber no
    // view; announce the next stream twice.
    void setRefuseConnections(bool refuse);
    void failNextSubscriber(VideoFailureTiming timing);
    void failNextPublisher();
    void failNextDisconnect();
    void withholdNextSubscriberView();
    void announceNextStreamTwice();

    // Frames handed to subscribers so far (each subscriber counted).
    uint64_t framesDelivered() const;
    size_t connectionCount() const;

private:
    struct Connection;
    struct Stream;
    struct Post;
    using Outbox = std::vector<Post>;
    // The member a connection speaks for, as its Device's identity token said when it was admitted.
    struct Member {
        std::string uid;
        std::string email;  // once verified
        int64_t generation = 0;
    };
    // A session as the hub keeps it: the conversation it was joined through, and its id there.
    struct SessionKey {
        std::string conversationId;
        std::string sessionId;
        auto operator<=>(const SessionKey&) const = default;
    };
    // Where a connection stands: its session, and its member.
    struct Place {
        SessionKey session;
        Member member;
    };

    // Why join, from device, may not connect, or nothing; member is who the Device is signed in as.
    OptionalError refusal(const Join& join, Device* device, const std::string& tokenUser, Member& member) const;
    // Why the member may not be in place's session now, or nothing (asked outside mutex_).
    OptionalError lapse(const Place& place) const;
    // Ends every connection of session (none: of no session) whose member may no longer be there, each told
    // why; and every connection of any session so, when a password reset happened since the last sweep.
    // Each connection asked is stamped with the database's commit count read before the asking: the
    // connections of a session always share one stamp (a newcomer's, read before its admission, lowers it).
    void endLapsed(const std::optional<SessionKey>& session);
    // The session of the connection, nothing when there is no such connection.
    std::optional<SessionKey> sessionOf(uint64_t connection) const;
    void deviceReachability(uint64_t connection, bool reachable);
    // Removes the connection and everything it published or subscribed; answers it for the caller to
    // destroy with no lock held. Caller holds mutex_.
    std::unique_ptr<Connection> remove(uint64_t connection, Outbox& outbox);
    // Ends stream for the others of its session. Caller holds mutex_.
    void endStream(const std::string& streamId, Outbox& outbox);
    void rebuildFanOut(Stream& stream);
    // Queues event for every connection of the session but except. Caller holds mutex_.
    void tellOthers(const SessionKey& session, uint64_t except, const VideoHubEvent& event, Outbox& outbox);
    // Caller holds mutex_: posts each event to its connection's main queue. Posted under the lock, a connection
    // hears the events in the order the hub made them: posted after its release, the events one thread made
    // could go behind those another thread made next (a stream's end before its creation). Answers the Devices
    // it held to post; the caller lets them go after the lock's release, since the last hold on a Device
    // destroys it, and its clients' locks rank before the hub's.
    [[nodiscard]] static std::vector<std::shared_ptr<Device>> postLocked(Outbox& outbox);

    World& world_;
    const std::string projectKey_;
    const int64_t frameRate_;

    mutable RankedMutex mutex_;
    uint64_t revocationsSeen_ = 0;                                  // guarded by mutex_
    uint64_t nextId_ = 0;                                           // guarded by mutex_
    std::map<uint64_t, std::unique_ptr<Connection>> connections_;   // guarded by mutex_
    std::map<std::string, std::unique_ptr<Stream>> streams_;        // guarded by mutex_
    bool refuseConnections_ = false;                                // guarded by mutex_
    std::optional<VideoFailureTiming> failSubscriber_;              // guarded by mutex_
    bool failPublisher_ = false;                                    // guarded by mutex_
    bool failDisconnect_ = false;                                   // guarded by mutex_
    bool withholdView_ = false;                                     // guarded by mutex_
    bool announceTwice_ = false;                                    // guarded by mutex_
    uint64_t framesDelivered_ = 0;                                  // guarded by mutex_
};

}  // namespace platform::video
