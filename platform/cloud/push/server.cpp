#include "platform/cloud/push/server.h"

#include <cstdint>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/topic.h"
#include "platform/foundation/bounded_json.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"

namespace platform::cloud {
namespace crypto = platform::media::crypto;
namespace {

Error unknownToken() { return pushError(PushError::SubscriptionFailed, "The registration token is unknown."); }

}  // namespace

PushServer::PushServer(World& world)
    : world_(world), file_(world.dataFolder() / "push" / "registrations.json"), mutex_(lock_rank::kCloudServer, "PushServer") {
    if (auto error = ensureFolder(file_.parent_path())) systemLog("PushServer: cannot make its folder: " + error->text());
    load();
}

void PushServer::load() {
    constexpr uint64_t kMaxBytes = uint64_t(64) << 20;  // a community's devices and their topics
    const auto bytes = readKeptFile(file_, {kMaxBytes, "PushServer"});
    if (!bytes.ok()) {
        fileUnusable_ = true;
        systemLog("PushServer: the registrations file cannot be used and is left as it is: " + bytes.error->description);
        return;
    }
    if (!*bytes.value) return;
    try {
        const auto document = parseBoundedJson(**bytes.value);
        if (!document.is_object()) {
            setAsideDamagedFile("not an object");
            return;
        }
        // Kept before members carried their generation: the first one, which any reset since has ended.
        const auto memberIn = [](const nlohmann::json& member) {
            return Member{member.at("uid").get<std::string>(), member.at("email").get<std::string>(),
                          member.value("generation", int64_t{0})};
        };
        for (const auto& [token, item] : document.items()) {
            // Kept before registrations named their holder: held by nobody until the Device asks for it again.
            Registration registration{item.at("device").get<std::string>(),
                                      item.contains("holder") ? memberIn(item.at("holder")) : Member{}, {}};
            const auto& topics = item.at("topics");
            if (topics.is_array()) {
                // Kept before subscriptions named their member: taken as signed out, so the next send asks
                // the rules about them again.
                for (const auto& topic : topics) registration.topics.emplace(topic.get<std::string>(), Member{});
            } else {
                for (const auto& [topic, member] : topics.items()) registration.topics.emplace(topic, memberIn(member));
            }
            registrations_[token] = std::move(registration);
        }
    } catch (const nlohmann::json::exception& error) {
        registrations_.clear();
        setAsideDamagedFile(error.what());
    }
}

void PushServer::setAsideDamagedFile(const std::string& damage) {
    // Kept, not overwritten, and out of the way: the next start reads a sound file instead of reporting the
    // same damage again.
    const std::filesystem::path aside = damagedFileAside(file_);
    std::error_code failure;
    std::filesystem::rename(file_, aside, failure);
    if (failure) {
        fileUnusable_ = true;  // the next save would replace it
        systemLog("PushServer: the registrations file is damaged (" + damage + ") and is ignored; moving it aside failed: " +
                  failure.message());
        return;
    }
    systemLog("PushServer: the registrations file is damaged (" + damage + "); moved it aside as " +
              aside.filename().string() + " and started a fresh one");
    if (auto saveError = save()) systemLog("PushServer: the fresh registrations file cannot be written: " + saveError->text());
}

OptionalError PushServer::save() const {
    if (fileUnusable_) return pushError(PushError::Unavailable, "The registrations file " + file_.string() + " cannot be used.");
    const auto jsonOf = [](const Member& member) {
        return nlohmann::json{{"uid", member.uid}, {"email", member.email}, {"generation", member.generation}};
    };
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [token, registration] : registrations_) {
        nlohmann::json topics = nlohmann::json::object();
        for (const auto& [topic, member] : registration.topics) topics[topic] = jsonOf(member);
        document[token] = {{"device", registration.deviceName}, {"holder", jsonOf(registration.holder)}, {"topics", std::move(topics)}};
    }
    return writeFileAtomically(file_, bytesOf(document.dump()), 0600);
}

void PushServer::setPermissionAnswer(const std::string& deviceName, bool granted) {
    std::lock_guard lock(mutex_);
    permissions_[deviceName] = granted;
}

bool PushServer::permissionAnswer(const std::string& deviceName) const {
    std::lock_guard lock(mutex_);
    auto it = permissions_.find(deviceName);
    return it == permissions_.end() || it->second;
}

std::string PushServer::registerDevice(const std::string& deviceName, const std::string& idToken) {
    std::string token = crypto::hex(crypto::randomBytes(world_, 32));
    const Member holder = memberOf(idToken).value_or(Member{});
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&deviceName](const auto& entry) { return entry.second.deviceName == deviceName; });
    registrations_[token] = Registration{deviceName, holder, {}};
    if (auto error = save()) systemLog("PushServer: the registration will not survive a restart: " + error->text());
    return token;
}

bool PushServer::knowsToken(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return registrations_.contains(token);
}

bool PushServer::holdRegistration(const std::string& token, const std::string& idToken) {
    const auto holder = memberOf(idToken);
    std::lock_guard lock(mutex_);
    const auto registration = registrations_.find(token);
    if (registration == registrations_.end()) return false;
    if (!holder || registration->second.holder == *holder) return true;
    const Member earlier = std::exchange(registration->second.holder, *holder);
    if (auto error = save()) {
        registration->second.holder = earlier;
        systemLog("PushServer: the registration's new holder cannot be kept: " + error->text());
    }
    return true;
}

OptionalError PushServer::setRules(const std::vector<RuleFile>& files) {
    auto parsed = RuleSet::parse(files);
    if (!parsed.ok()) return pushError(PushError::InvalidTopic, "The topic rules do not parse: " + parsed.error->description);
    return setRules(std::move(*parsed.value));
}

OptionalError PushServer::setRules(RuleSet rules) {
    std::lock_guard lock(mutex_);
    rules_ = std::move(rules);
    return std::nullopt;
}

std::optional<PushServer::Member> PushServer::memberOf(const std::string& idToken) const {
    if (idToken.empty()) return Member{};
    auto claims = world_.shared<AuthServer>().verifyIdToken(idToken);
    if (!claims.ok()) return std::nullopt;
    return Member{claims.value->uid, claims.value->verifiedEmail(), claims.value->generation};
}

bool PushServer::current(const Member& member) const {
    return member.uid.empty() || world_.shared<AuthServer>().tokenGeneration(member.uid) == member.generation;
}

bool PushServer::rulesAllow(const std::string& topic, const Member& member) const {
    std::optional<RuleSet> rules;
    {
        std::lock_guard lock(mutex_);
        rules = rules_;
    }
    if (!rules) return true;
    const auto database = world_.shared<DatabaseServer>().ruleData();
    RuleRequest request;
    request.path = {"topics", topic};
    if (!member.uid.empty()) {
        request.uid = member.uid;
        request.email = member.email;
    }
    request.data = database.get();
    request.root = database.get();
    request.nowMs = world_.nowMs();
    return rules->allows(RuleAccess::Read, request);
}

OptionalError PushServer::subscribe(const std::string& token, const std::string& topic, const std::string& idToken) {
    if (auto error = checkPushTopic(topic)) return error;
    const auto member = memberOf(idToken);
    if (!member || !rulesAllow(topic, *member)) {
        return pushError(PushError::PermissionDenied, "The topic rules do not let this member subscribe to " + topic + ".");
    }
    std::lock_guard lock(mutex_);
    auto registration = registrations_.find(token);
    if (registration == registrations_.end()) return unknownToken();
    if (auto failing = failingSubscribes_.find(topic); failing != failingSubscribes_.end()) {
        if (--failing->second == 0) failingSubscribes_.erase(failing);
        return pushError(PushError::SubscriptionFailed, "The subscription to " + topic + " failed.");
    }
    auto& topics = registration->second.topics;
    const auto before = topics.find(topic);
    const std::optional<Member> earlier = before == topics.end() ? std::nullopt : std::optional(before->second);
    if (earlier == *member) return std::nullopt;
    topics[topic] = *member;
    if (auto error = save()) {
        if (earlier) topics[topic] = *earlier;
        else topics.erase(topic);
        return pushError(PushError::SubscriptionFailed, "The subscription cannot be kept: " + error->text());
    }
    return std::nullopt;
}

OptionalError PushServer::unsubscribe(const std::string& token, const std::string& topic) {
    if (auto error = checkPushTopic(topic)) return error;
    std::lock_guard lock(mutex_);
    auto registration = registrations_.find(token);
    if (registration == registrations_.end()) return unknownToken();
    auto& topics = registration->second.topics;
    const auto found = topics.find(topic);
    if (found == topics.end()) return std::nullopt;
    const Member member = found->second;
    topics.erase(found);
    if (auto error = save()) {
        topics[topic] = member;
        return pushError(PushError::SubscriptionFailed, "The unsubscription cannot be kept: " + error->text());
    }
    return std::nullopt;
}

void PushServer::failNextSubscribe(const std::string& topic) {
    std::lock_guard lock(mutex_);
    ++failingSubscribes_[topic];
}

Result<int> PushServer::sendToTopic(const std::string& topic, PushMessage message) {
    if (auto error = checkPushTopic(topic)) return Result<int>::failure(*error);
    std::map<std::string, Member> members;  // by registration token
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, registration] : registrations_) {
            if (auto found = registration.topics.find(topic); found != registration.topics.end()) members[token] = found->second;
        }
    }
    // The rules read the database, whose lock ranks with ours: asked outside it.
    std::set<std::string> ended;
    for (const auto& [token, member] : members) {
        if (!current(member) || !rulesAllow(topic, member)) ended.insert(token);
    }
    std::set<std::string> deviceNames;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, registration] : registrations_) {
            if (!members.contains(token) || !registration.topics.contains(topic)) continue;
            if (ended.contains(token)) {
                registration.topics.erase(topic);
            } else {
                deviceNames.insert(registration.deviceName);
            }
        }
        if (!ended.empty()) {
            if (auto error = save()) systemLog("PushServer: ended subscriptions will be back after a restart: " + error->text());
        }
    }
    message.topic = topic;
    return Result<int>::success(deliver(deviceNames, std::move(message)));
}

Result<int> PushServer::sendToToken(const std::string& token, const std::string& uid, PushMessage message) {
    const auto unknown = [](const std::string& why) { return Result<int>::failure(pushError(PushError::UnknownToken, why)); };
    Registration registration;
    {
        std::lock_guard lock(mutex_);
        const auto found = registrations_.find(token);
        if (found == registrations_.end()) return unknown("No Device holds this registration token.");
        registration = found->second;
    }
    if (uid.empty() || registration.holder.uid != uid) return unknown("The registration token is not this member's.");
    // The account's generation is asked outside the lock, the auth service's ranking with ours.
    if (!current(registration.holder)) {
        std::lock_guard lock(mutex_);
        const auto found = registrations_.find(token);
        if (found != registrations_.end() && found->second.holder == registration.holder) {
            registrations_.erase(found);
            if (auto error = save()) systemLog("PushServer: an ended registration will be back after a restart: " + error->text());
        }
        return unknown("The registration ended with a password reset of its member.");
    }
    const std::string deviceName = registration.deviceName;
    message.topic.clear();
    return Result<int>::success(deliver({deviceName}, std::move(message)));
}

int PushServer::deliver(const std::set<std::string>& deviceNames, PushMessage message) {
    message.messageId = crypto::hex(crypto::randomBytes(world_, 8));
    message.sentAtMs = world_.nowMs();
    int delivered = 0;
    for (const auto& device : world_.devices()) {
        if (!deviceNames.contains(device->name()) || !device->reachable()) continue;
        if (auto* client = device->findShared<PushClient>()) {
            client->receive(message);
            ++delivered;
        }
    }
    return delivered;
}

std::vector<std::string> PushServer::topicsOf(const std::string& deviceName) const {
    std::set<std::string> topics;
    std::lock_guard lock(mutex_);
    for (const auto& [token, registration] : registrations_) {
        if (registration.deviceName != deviceName) continue;
        for (const auto& entry : registration.topics) topics.insert(entry.first);
    }
    return {topics.begin(), topics.end()};
}

}  // namespace platform::cloud
