#pragma once
// The World's push-messaging service: the notification-permission answer of each Device (set by the World),
// registration tokens, topic subscriptions (kept in the World's data folder, so a restarted Device keeps
// them; a damaged file is moved aside and a fresh one started, and the Devices register again), World-side
// sends to a topic or to one registration token, and failure injection for tests. A World service
// (world.shared<PushServer>()); every operation is thread-safe and answers at once.
// Who may subscribe to a topic is the topic rules' to say: the rules engine's ".read" at "topics/<topic>",
// over the identity token the Device signs in with (auth) and the World's database (root). With no rules
// set, any registered Device subscribes to any topic. Unsubscribing is always allowed. A subscription keeps
// the member who made it, and each send asks the rules again: one whose member they no longer admit (who
// left the conversation, or was removed) ends there and gets nothing.
// A registration is held by the member the Device was signed in as when it last asked for it, and a send to
// one member's registration reaches that Device only while the member holds it. Subscriptions and holders
// keep the token generation they were made under: once a password reset has moved the account's generation
// on, the subscription ends at the next send to its topic, and the registration at the next send to it
// (with every subscription it carries), whatever the Device that made them does.
// A change is added at the registrations file's end, costing by what it adds rather than by every Device of
// the World, and a send to a topic looks only at the registrations that follow it. The file never holds more
// than a start reads of it (the setting push.maxFileBytes, 64 MiB unless set): a change that would take it
// past is made by writing it anew with what stands, or refused.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/push/message.h"
#include "platform/cloud/rules/rules.h"
#include "platform/foundation/error.h"
#include "platform/foundation/file_end.h"
#include "platform/runtime/ranked_mutex.h"

namespace platform {
class World;
}

namespace platform::cloud {

class PushServer {
public:
    explicit PushServer(World& world);
    PushServer(const PushServer&) = delete;
    PushServer& operator=(const PushServer&) = delete;

    // What the person holding the Device answers to the permission prompt; granted unless set otherwise.
    void setPermissionAnswer(const std::string& deviceName, bool granted);
    bool permissionAnswer(const std::string& deviceName) const;

    // A new registration token for the Device, held by the member idToken speaks for (nobody for "" or a
    // token that is not valid); earlier tokens of that Device end with their subscriptions. Unavailable when
    // the registration cannot be kept (the file cannot be written, or would pass its bound): nothing changes.
    Result<std::string> registerDevice(const std::string& deviceName, const std::string& idToken = "");
    // Whether token is a registration this service holds (it holds none of a registrations file it set aside).
    bool knowsToken(const std::string& token) const;
    // The Device of a registration asks for it signed in as the member idToken speaks for ("": signed out),
    // who holds it from now on; a token that is not valid changes nothing. False for an unknown token;
    // Unavailable when the new holder cannot be kept, the earlier one holding it still.
    Result<bool> holdRegistration(const std::string& token, const std::string& idToken);
    // The topic rules, as {"rules": {...}} files (see rules/rules.h) or parsed. InvalidArgument when they do
    // not parse, the rules in use staying.
    OptionalError setRules(const std::vector<RuleFile>& files);
    OptionalError setRules(RuleSet rules);

    // For the member whose identity token idToken is ("" when signed out). InvalidTopic; PermissionDenied
    // when the topic rules refuse the member (or the token is not valid); SubscriptionFailed for an unknown
    // registration token or an injected failure.
    OptionalError subscribe(const std::string& token, const std::string& topic, const std::string& idToken = "");
    // InvalidTopic; SubscriptionFailed for an unknown token. Unsubscribing a topic not subscribed is no error.
    OptionalError unsubscribe(const std::string& token, const std::string& topic);

    // Tests: the next subscribe to topic fails with SubscriptionFailed (once per call).
    void failNextSubscribe(const std::string& topic);

    // World side: hands the message to the application of every subscribed Device that is alive and can be
    // reached, on its main queue. Answers how many Devices it went to. InvalidTopic.
    Result<int> sendToTopic(const std::string& topic, PushMessage message);
    // World side: the same for the one Device of a registration token that member uid holds (the message's
    // topic stays ""). Answers 1, or 0 when that Device is gone or cannot be reached. UnknownToken for a
    // token no Device holds, one another member (or nobody) holds, and one held from before a password
    // reset of its member, which ends with it.
    Result<int> sendToToken(const std::string& token, const std::string& uid, PushMessage message);
    // The topics the Device is subscribed to, sorted.
    std::vector<std::string> topicsOf(const std::string& deviceName) const;

private:
    // Who made a subscription or holds a registration, as the identity token said: uid "" when signed out;
    // the e-mail once verified; the account's token generation the token was issued under.
    struct Member {
        std::string uid;
        std::string email;
        int64_t generation = 0;
        bool operator==(const Member&) const = default;
    };
    struct Registration {
        std::string deviceName;
        Member holder;
        std::map<std::string, Member> topics;  // by topic
    };
    // What the file holds, folded from its records in their order: a registration, its holder or one of its
    // subscriptions replaces the one written before it; a registration's or a subscription's end takes it away.
    // Changed only through its functions, which keep the indexes in step with byToken.
    struct Registrations {
        std::map<std::string, Registration> byToken;
        std::map<std::string, std::set<std::string>> tokensOf;   // by Device name
        std::map<std::string, std::set<std::string>> following;  // registration tokens by topic, for a send
        size_t topics = 0;                                        // subscriptions of every registration

        // False, changing nothing, when record is none of the above.
        bool fold(const nlohmann::json& record);
        // The records the file needs to hold them: one a registration, one a subscription.
        size_t records() const { return byToken.size() + topics; }
        // registration, with its topics, under token; one held under token before ends.
        void add(const std::string& token, Registration registration);
        void end(const std::string& token);
        // The registration held under token, or null when there is none: a removed check of it is then a null
        // access, not a map's end read as a registration.
        Registration* find(const std::string& token);
        // Nothing for a token no registration has.
        void addTopic(const std::string& token, const std::string& topic, const Member& member);
        void endTopic(const std::string& token, const std::string& topic);
    };
    void load();               // at construction, before the server is shared
    // The member an identity token speaks for (signed out for ""), or nothing when the token is not valid.
    std::optional<Member> memberOf(const std::string& idToken) const;
    // Whether the topic rules let member subscribe to topic (checked outside mutex_).
    bool rulesAllow(const std::string& topic, const Member& member) const;
    // Whether member still speaks for its account: signed out, or under the account's token generation now
    // (checked outside mutex_).
    bool current(const Member& member) const;
    // Moves a damaged registrations file aside and writes a fresh one of what it kept (at construction).
    void setAsideDamagedFile(const std::string& damage);
    // records added to the file, then folded into registrations_: written at the file's end while it is as
    // this server left it, else (and when most of the file holds nothing) the file written anew. A failed
    // write leaves registrations_ as it was. Caller holds mutex_.
    OptionalError commit(const std::vector<nlohmann::json>& records);
    // records folded into registrations_ though commit failed: a change kept until a restart.
    void foldUnkept(const std::vector<nlohmann::json>& records, const std::string& what, const Error& error);
    // changedBehind: what stands in the file's place is no writing of this server's, and is set aside first.
    OptionalError writeWhole(const Registrations& registrations, bool changedBehind = false);  // caller holds mutex_
    // Stamps message and hands it to each named Device that is alive and reachable; answers how many got it.
    int deliver(const std::set<std::string>& deviceNames, PushMessage message);

    World& world_;
    std::filesystem::path file_;
    uint64_t maxFileBytes_;  // what a start reads of file_, and so what it may hold
    bool fileUnusable_ = false;  // there but unusable, or damaged and not moved aside: never replaced
    mutable RankedMutex mutex_;
    Registrations registrations_;  // guarded by mutex_
    bool written_ = false;         // the file is as this server last wrote it, fileBytes_ long; guarded by mutex_
    uint64_t fileBytes_ = 0;       // guarded by mutex_
    FileIdentity identity_;        // which file that is; guarded by mutex_
    size_t fileRecords_ = 0;       // the records the file holds; guarded by mutex_
    std::map<std::string, bool> permissions_;            // by Device name; guarded by mutex_
    std::map<std::string, int> failingSubscribes_;       // by topic; guarded by mutex_
    std::optional<RuleSet> rules_;                       // guarded by mutex_; nothing: every topic open
    uint64_t sent_ = 0;                                  // guarded by mutex_
};

}  // namespace platform::cloud
