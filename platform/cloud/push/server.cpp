/*
 * Holds the push registrations of the World's Devices with their topic subscriptions, and sends
 * messages to them. The state in registrations_ is the result of folding small JSON records in
 * order, and the file holds the same kind of records, so a start replays them to get the state
 * back. A change is built as records under mutex_ and handed to commit, which writes them first
 * and folds them into memory after. Questions to the auth and database servers are asked outside
 * mutex_, so a send gathers its targets under the lock, judges them without it, then takes it
 * again to end the refused ones. Delivery goes last, through the PushClient of each reachable
 * Device.
 */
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
#include "platform/foundation/checked_records.h"
#include "platform/foundation/file_end.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/world_settings.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"

namespace platform::cloud {
namespace crypto = platform::media::crypto;
namespace {

// The answer of subscribe and unsubscribe to a token without a registration. sendToToken reports
// the same condition under another code, PushError::UnknownToken.
Error unknownToken() { return pushError(PushError::SubscriptionFailed, "The registration token is unknown."); }

constexpr std::string_view kRecordsList = "records";
constexpr std::string_view kOwner = "PushServer";
// A community's devices and their topics take far less, unless the World's settings say otherwise: past
// this, the file is damage to its reader, and its writer compacts or refuses before it gets there.
constexpr int64_t kDefaultMaxFileBytes = int64_t(64) << 20;

// Asks contains first because operator[] on a const json must not be given a missing key.
bool isText(const nlohmann::json& record, const char* key) { return record.contains(key) && record[key].is_string(); }

// token taken from the registrations following topic; a topic nobody follows leaves the index. Asked only for
// a topic the registration holds, which the index holds: one nobody follows is a caller's mistake, and at()
// ends the process there rather than let it go on with the count of subscriptions wrong.
void unfollow(std::map<std::string, std::set<std::string>>& following, const std::string& topic, const std::string& token) {
    std::set<std::string>& tokens = following.at(topic);
    // Both callers take this step while the registration still counts the topic, and lower the
    // count of subscriptions themselves.
    tokens.erase(token);
    if (tokens.empty()) following.erase(topic);
}

}  // namespace

// Each record names its registration by "token", but a registration's end ("endedToken"): a registration with
// its "device" and "holder" (made anew, without subscriptions), its "holder" alone, a subscription ("topic"
// and its "member"), or a subscription's end ("endedTopic").
bool PushServer::Registrations::fold(const nlohmann::json& record) {
    // Answers false for a record it cannot read, and true for one that is well formed but finds
    // nothing to change, such as a topic for a token that has ended. The keys are tested in a
    // fixed order, since a record may carry several of them.
    if (!record.is_object()) return false;
    // Looked at before "token", which the record of an ended registration does not carry.
    if (record.contains("endedToken")) {
        if (!isText(record, "endedToken")) return false;
        end(record["endedToken"].get<std::string>());
        return true;
    }
    if (!isText(record, "token")) return false;
    const std::string token = record["token"].get<std::string>();
    // A missing key or a wrong type throws from at() or get(). The values are read before add,
    // addTopic or endTopic is called, so a malformed record leaves the maps as they were.
    try {
        const auto memberIn = [](const nlohmann::json& member) {
            return Member{member.at("uid").get<std::string>(), member.at("email").get<std::string>(),
                          member.at("generation").get<int64_t>()};
        };
        // Tested before "holder": a new registration carries both keys, and taken for a change of
        // holder it would be dropped, its token being still unknown.
        if (record.contains("device")) {
            add(token, {record.at("device").get<std::string>(), memberIn(record.at("holder")), {}});
            return true;
        }
        if (record.contains("holder")) {
            const Member holder = memberIn(record.at("holder"));
            // Of a registration ended since: holding nothing, as the registration's own records.
            Registration* const registration = find(token);
            if (registration != nullptr) registration->holder = holder;
            return true;
        }
        if (record.contains("endedTopic")) {
            endTopic(token, record.at("endedTopic").get<std::string>());
            return true;
        }
        // What is left must be a subscription; without "topic" or "member", at() throws and the
        // record is refused.
        const std::string topic = record.at("topic").get<std::string>();
        addTopic(token, topic, memberIn(record.at("member")));
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Enters a registration into the three maps and the count together. The other maps are filled
// before byToken because the last step moves the registration away.
void PushServer::Registrations::add(const std::string& token, Registration registration) {
    // A token that is already there goes first, with its topics. Otherwise emplace would keep the
    // old entry while the count and the indexes took in the new one.
    end(token);
    tokensOf[registration.deviceName].insert(token);
    for (const auto& entry : registration.topics) following[entry.first].insert(token);
    topics += registration.topics.size();
    byToken.emplace(token, std::move(registration));
}

// The pointer leads into byToken and is good until that entry is erased or the whole of
// registrations_ is replaced. Since commit can do either, use it before commit and under the same
// lock.
PushServer::Registration* PushServer::Registrations::find(const std::string& token) {
    const auto registration = byToken.find(token);
    return registration == byToken.end() ? nullptr : &registration->second;
}

// Takes the registration out of the topic index, the count and its Device's tokens. An unknown
// token changes nothing, so replaying an end twice does no harm.
void PushServer::Registrations::end(const std::string& token) {
    const Registration* const registration = find(token);
    if (registration == nullptr) return;
    for (const auto& entry : registration->topics) unfollow(following, entry.first, token);
    topics -= registration->topics.size();
    if (const auto of = tokensOf.find(registration->deviceName); of != tokensOf.end()) {
        of->second.erase(token);
        if (of->second.empty()) tokensOf.erase(of);
    }
    // Erased last, because registration points into byToken and the steps above read its topics
    // and device name.
    byToken.erase(token);
}

void PushServer::Registrations::addTopic(const std::string& token, const std::string& topic, const Member& member) {
    Registration* const registration = find(token);
    // insert_or_assign gives true only for a topic that was not there. A topic followed already
    // gets its new member, and the index and the count stay as they are: following "news" first as
    // one member, then as another, counts once.
    if (registration == nullptr || !registration->topics.insert_or_assign(topic, member).second) return;
    following[topic].insert(token);
    ++topics;
}

// Checks that the registration holds the topic before touching the index, as unfollow requires.
// The argument is read again after the erase, so it must not refer to the registration's own key;
// fold passes a string of its own.
void PushServer::Registrations::endTopic(const std::string& token, const std::string& topic) {
    Registration* const registration = find(token);
    if (registration == nullptr || !registration->topics.contains(topic)) return;
    registration->topics.erase(topic);
    unfollow(following, topic, token);
    --topics;
}

namespace {

// A registration's holder or a subscription's member.
nlohmann::json jsonOf(const auto& member) {
    // Writes the three keys that fold reads back in memberIn. A key renamed in one place only
    // would make fold refuse the records.
    return {{"uid", member.uid}, {"email", member.email}, {"generation", member.generation}};
}

}  // namespace

PushServer::PushServer(World& world)
    : world_(world),
      file_(world.dataFolder() / "push" / "registrations.json"),
      maxFileBytes_(static_cast<uint64_t>(positiveSetting(world, "push.maxFileBytes", kDefaultMaxFileBytes))),
      mutex_(lock_rank::kCloudServer, "PushServer") {
    // Made before load, which may already write a fresh file there. A failure is logged and does
    // not stop the start.
    if (auto error = ensureFolder(file_.parent_path())) systemLog("PushServer: cannot make its folder: " + error->text());
    // Runs without mutex_, as no other thread can have the server before its constructor ends.
    load();
}

// Brings registrations_ to what the file says and notes whether records can be added to its end.
// Either the file has lines of records, or it is a single older document; a file that cannot be
// read sets fileUnusable_, after which commit refuses changes.
void PushServer::load() {
    const auto bytes = readKeptFile(file_, {maxFileBytes_, kOwner});
    if (!bytes.ok()) {
        fileUnusable_ = true;
        systemLog("PushServer: the registrations file cannot be used and is left as it is: " + bytes.error->description);
        return;
    }
    if (!*bytes.value) return;
    const std::string_view text(reinterpret_cast<const char*>((*bytes.value)->data()), (*bytes.value)->size());
    if (text.find('\n') != std::string_view::npos) {
        size_t records = 0;
        // The comma operator counts the record first, then returns fold's verdict to the reader.
        // The count becomes fileRecords_, from which commit works out how much of the file is
        // outdated.
        const auto read = readCheckedList(
            text, kRecordsList, [](const nlohmann::json&) { return true; },
            [&](const nlohmann::json& record) { return ++records, registrations_.fold(record); });
        if (read.damaged()) {
            // What was read whole stays, written anew in the fresh file.
            setAsideDamagedFile(std::to_string(registrations_.byToken.size()) + " registrations kept, " +
                                std::to_string(read.unreadable) + " lines torn or unreadable");
            return;
        }
        // Without an identity the file cannot be recognised later, so it is not marked as written
        // and the next change writes it whole.
        if (const auto identity = fileIdentity(file_)) {
            written_ = true;
            identity_ = *identity;
            fileBytes_ = text.size();
            fileRecords_ = records;
        }
        return;
    }
    // One line: the whole document as an older version wrote it, written anew at the first change.
    try {
        const auto document = parseBoundedJson(text);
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
            // add also builds the topic index and the count, which the older document does not
            // hold.
            registrations_.add(token, std::move(registration));
        }
    } catch (const nlohmann::json::exception& error) {
        // The loop may have added some registrations before the throw. They are dropped before the
        // file is moved, because the fresh file is written from registrations_; a damaged list of
        // lines, in contrast, keeps what was read.
        registrations_ = {};
        setAsideDamagedFile(error.what());
    }
}

// Moves the file out of the way, then writes what registrations_ holds into a new one. The order
// matters: written first, the new file would replace the damaged one.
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
    if (auto saveError = writeWhole(registrations_)) systemLog("PushServer: the fresh registrations file cannot be written: " + saveError->text());
}

// Makes the change last, then makes it take effect. The caller holds mutex_. On an error nothing
// has been folded, so memory still stands as before the call; on success all the records are
// folded in their order. Adding to the end of the file is the usual way, and writing it whole is
// the fallback.
OptionalError PushServer::commit(const std::vector<nlohmann::json>& records) {
    if (fileUnusable_) return pushError(PushError::Unavailable, "The registrations file " + file_.string() + " cannot be used.");
    const std::string addition = written_ ? checkedListAddition(records, fileRecords_ == 0) : std::string();
    bool changedBehind = false;
    // Past what the next start reads, the file would be set aside whole: written anew with what stands instead.
    if (written_ && fileBytes_ - kCheckedListEnd.size() + addition.size() <= maxFileBytes_) {
        // The file's identity and length tell whether it is still the one this server wrote. A
        // false answer means it is not, and control falls through to the whole write, which first
        // sets the changed file aside.
        const auto added = replaceFileEnd(file_, identity_, fileBytes_, kCheckedListEnd, addition);
        if (!added.ok()) {
            // After a failed addition the file's end can't be relied on, so the next change writes
            // the file whole.
            written_ = false;
            return added.error;
        }
        changedBehind = !*added.value;
        if (*added.value) {
            // The addition overwrites the old end and brings its own. With an end of 4 bytes, a
            // file of 1000 and an addition of 150 give 1000 - 4 + 150 = 1146, the same sum that
            // was held against the limit above.
            fileBytes_ += addition.size() - kCheckedListEnd.size();
            fileRecords_ += records.size();
            for (const auto& record : records) registrations_.fold(record);
            // Compares the records in the file with those the present state needs. A registration,
            // two subscriptions and the end of one make 4 records, where writeWhole would write 2,
            // so 2 of them are outdated.
            const size_t live = registrations_.records();
            if (checkedListOutgrown(fileRecords_ - live, live)) {
                // Left as it is, the file still holds every record; written anew at a later change.
                if (auto error = writeWhole(registrations_)) systemLog("PushServer: cannot write its registrations anew: " + error->text());
            }
            return std::nullopt;
        }
    }
    // Missing, of an older version, or changed by something else than this server: written whole.
    Registrations next = registrations_;
    // Folded into a copy, so a failed write can simply drop it.
    for (const auto& record : records) next.fold(record);
    if (auto error = writeWhole(next, changedBehind)) return error;
    // Replaces all the maps, so pointers taken from find before commit are no longer valid here.
    registrations_ = std::move(next);
    return std::nullopt;
}

// For changes that must hold even if they cannot be written, unlike commit, which leaves memory
// alone on an error. After a restart the ended entry may be back, and the next send to it judges
// it again.
void PushServer::foldUnkept(const std::vector<nlohmann::json>& records, const std::string& what, const Error& error) {
    for (const auto& record : records) registrations_.fold(record);
    systemLog("PushServer: " + what + " will not survive a restart: " + error.text());
}

// Writes the given registrations as a new file and notes its identity, size and record count for
// later additions. It does not touch registrations_; adopting the new state is left to the caller.
OptionalError PushServer::writeWhole(const Registrations& registrations, bool changedBehind) {
    std::vector<nlohmann::json> records;
    for (const auto& [token, registration] : registrations.byToken) {
        // A registration's record goes before its topics: fold ignores a topic whose token it has
        // not met.
        records.push_back({{"token", token}, {"device", registration.deviceName}, {"holder", jsonOf(registration.holder)}});
        for (const auto& [topic, member] : registration.topics) {
            records.push_back({{"token", token}, {"topic", topic}, {"member", jsonOf(member)}});
        }
    }
    const std::string text = checkedListText(nlohmann::json::object(), kRecordsList, records.size(), [&](size_t i) { return records[i]; });
    // Left as it is, the file still holds what it held, and this server knows it.
    if (auto error = keptFileFits(file_, text.size(), {maxFileBytes_, kOwner})) return error;
    if (changedBehind) {
        if (auto error = setChangedFileAside(file_, kOwner)) return error;
    }
    if (auto error = writeFileAtomically(file_, bytesOf(text), 0600)) {
        // The next commit then writes the whole file again instead of adding to it.
        written_ = false;
        return error;
    }
    const auto identity = fileIdentity(file_);
    // The write itself has succeeded, so a missing identity is no error; it only makes the next
    // change write the file whole.
    written_ = identity.has_value();
    identity_ = identity.value_or(FileIdentity{});
    fileBytes_ = text.size();
    fileRecords_ = records.size();
    return std::nullopt;
}

// Kept in memory only. PushClient asks once and keeps the answer, so a later change here does not
// reach a Device that has already asked.
void PushServer::setPermissionAnswer(const std::string& deviceName, bool granted) {
    std::lock_guard lock(mutex_);
    permissions_[deviceName] = granted;
}

// A Device without a set answer is granted permission.
bool PushServer::permissionAnswer(const std::string& deviceName) const {
    std::lock_guard lock(mutex_);
    auto it = permissions_.find(deviceName);
    return it == permissions_.end() || it->second;
}

// Gives the Device a new token and ends its earlier ones in the same commit, so either both happen
// or neither. The subscriptions of the earlier tokens end with them.
Result<std::string> PushServer::registerDevice(const std::string& deviceName, const std::string& idToken) {
    std::string token = crypto::hex(crypto::randomBytes(world_, 32));
    // An identity token that fails verification does not stop the registration: it is then held by
    // nobody. Asked before the lock, because memberOf calls the auth server.
    const Member holder = memberOf(idToken).value_or(Member{});
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::json> records;
    if (const auto earlier = registrations_.tokensOf.find(deviceName); earlier != registrations_.tokensOf.end()) {
        for (const auto& ended : earlier->second) records.push_back({{"endedToken", ended}});
    }
    records.push_back({{"token", token}, {"device", deviceName}, {"holder", jsonOf(holder)}});
    // A token answered but not kept would be unknown after the next start, its subscriptions with it: the
    // Device is told now and asks again, its earlier tokens standing meanwhile.
    if (auto error = commit(records)) {
        return Result<std::string>::failure(
            pushError(PushError::Unavailable, "The registration cannot be kept: " + error->description));
    }
    return Result<std::string>::success(std::move(token));
}

bool PushServer::knowsToken(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return registrations_.byToken.contains(token);
}

// False means the token is unknown, upon which PushClient registers anew. A change of holder
// leaves the subscriptions alone, as each of them names its own member.
Result<bool> PushServer::holdRegistration(const std::string& token, const std::string& idToken) {
    const auto holder = memberOf(idToken);
    std::lock_guard lock(mutex_);
    const Registration* const registration = registrations_.find(token);
    if (registration == nullptr) return Result<bool>::success(false);
    // An identity token that fails verification leaves the holder as it is. An empty one is
    // different: memberOf answers it with the empty member, and the registration passes to nobody.
    if (!holder || registration->holder == *holder) return Result<bool>::success(true);
    // Answered as held, the Device would take the new member's pushes while the earlier member's reach it.
    if (auto error = commit({{{"token", token}, {"holder", jsonOf(*holder)}}})) {
        return Result<bool>::failure(
            pushError(PushError::Unavailable, "The registration's new holder cannot be kept: " + error->description));
    }
    return Result<bool>::success(true);
}

// Rules that do not parse leave the present ones in force.
OptionalError PushServer::setRules(const std::vector<RuleFile>& files) {
    auto parsed = RuleSet::parse(files);
    if (!parsed.ok()) return pushError(PushError::InvalidTopic, "The topic rules do not parse: " + parsed.error->description);
    return setRules(std::move(*parsed.value));
}

// Existing subscriptions are not gone through here; sendToTopic asks the new rules about them at
// the next send.
OptionalError PushServer::setRules(RuleSet rules) {
    std::lock_guard lock(mutex_);
    rules_ = std::move(rules);
    return std::nullopt;
}

// Keeps two cases apart: an empty token gives the empty member, someone signed out, while a token
// that fails verification gives nothing. Called without mutex_.
std::optional<PushServer::Member> PushServer::memberOf(const std::string& idToken) const {
    if (idToken.empty()) return Member{};
    auto claims = world_.shared<AuthServer>().verifyIdToken(idToken);
    if (!claims.ok()) return std::nullopt;
    return Member{claims.value->uid, claims.value->verifiedEmail(), claims.value->generation};
}

// Compares the generation kept with the member to the account's present one: kept at 2 and now at
// 3, the member is no longer current. The empty member has no account and so stays current.
bool PushServer::current(const Member& member) const {
    return member.uid.empty() || world_.shared<AuthServer>().tokenGeneration(member.uid) == member.generation;
}

// Takes mutex_ itself, so the caller must not hold it. The rules are copied under the lock and
// evaluated after it, when the database can be asked. Without rules, any topic is allowed.
bool PushServer::rulesAllow(const std::string& topic, const Member& member) const {
    std::optional<RuleSet> rules;
    {
        std::lock_guard lock(mutex_);
        rules = rules_;
    }
    if (!rules) return true;
    // Kept in a local until allows has run, since request takes its data and root from it.
    const auto database = world_.shared<DatabaseServer>().ruleData();
    RuleRequest request;
    // Following a topic counts as reading its place under "topics": for "news" the rules are asked
    // about topics/news.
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

// Checks the topic name, then the member and the rules, and only then takes the lock to look up
// the token. A repeated subscription by the same member succeeds without a write; another member's
// takes over the topic.
OptionalError PushServer::subscribe(const std::string& token, const std::string& topic, const std::string& idToken) {
    if (auto error = checkPushTopic(topic)) return error;
    const auto member = memberOf(idToken);
    if (!member || !rulesAllow(topic, *member)) {
        return pushError(PushError::PermissionDenied, "The topic rules do not let this member subscribe to " + topic + ".");
    }
    std::lock_guard lock(mutex_);
    const Registration* const registration = registrations_.find(token);
    if (registration == nullptr) return unknownToken();
    // Each failure asked for by failNextSubscribe is used up by one call: after two requests, two
    // subscriptions to the topic fail and the third goes on. Calls refused earlier use none up.
    if (auto failing = failingSubscribes_.find(topic); failing != failingSubscribes_.end()) {
        if (--failing->second == 0) failingSubscribes_.erase(failing);
        return pushError(PushError::SubscriptionFailed, "The subscription to " + topic + " failed.");
    }
    const auto& topics = registration->topics;
    if (const auto before = topics.find(topic); before != topics.end() && before->second == *member) return std::nullopt;
    if (auto error = commit({{{"token", token}, {"topic", topic}, {"member", jsonOf(*member)}}})) {
        return pushError(PushError::SubscriptionFailed, "The subscription cannot be kept: " + error->text());
    }
    return std::nullopt;
}

OptionalError PushServer::unsubscribe(const std::string& token, const std::string& topic) {
    if (auto error = checkPushTopic(topic)) return error;
    std::lock_guard lock(mutex_);
    const Registration* const registration = registrations_.find(token);
    if (registration == nullptr) return unknownToken();
    // Already not followed, which is what the caller wants: success, with nothing written.
    if (!registration->topics.contains(topic)) return std::nullopt;
    if (auto error = commit({{{"token", token}, {"endedTopic", topic}}})) {
        return pushError(PushError::SubscriptionFailed, "The unsubscription cannot be kept: " + error->text());
    }
    return std::nullopt;
}

void PushServer::failNextSubscribe(const std::string& topic) {
    std::lock_guard lock(mutex_);
    ++failingSubscribes_[topic];
}

// Works on a copy of the topic's followers, so the lock is free while they are judged. Followers
// who are no longer current or whom the rules now refuse lose their subscription and do not get
// the message. The result counts the Devices it was handed to.
Result<int> PushServer::sendToTopic(const std::string& topic, PushMessage message) {
    if (auto error = checkPushTopic(topic)) return Result<int>::failure(*error);
    std::map<std::string, Member> members;  // by registration token
    {
        std::lock_guard lock(mutex_);
        if (const auto following = registrations_.following.find(topic); following != registrations_.following.end()) {
            // at() relies on the index agreeing with the registrations, which add, end, addTopic
            // and endTopic keep up together.
            for (const auto& token : following->second) members[token] = registrations_.byToken.at(token).topics.at(topic);
        }
    }
    // The rules read the database, whose lock ranks with ours: asked outside it.
    std::set<std::string> ended;
    for (const auto& [token, member] : members) {
        if (!current(member) || !rulesAllow(topic, member)) ended.insert(token);
    }
    // A set of names, so a Device appears once even if several of its tokens follow the topic.
    std::set<std::string> deviceNames;
    {
        std::lock_guard lock(mutex_);
        std::vector<nlohmann::json> records;
        for (const auto& [token, member] : members) {
            const Registration* const registration = registrations_.find(token);
            // The lock was free in between, so a registration may have ended or left the topic; it
            // is passed over.
            if (registration == nullptr || !registration->topics.contains(topic)) continue;
            if (ended.contains(token)) {
                records.push_back({{"token", token}, {"endedTopic", topic}});
            } else {
                deviceNames.insert(registration->deviceName);
            }
        }
        if (!records.empty()) {
            // The endings take effect in memory even if the file refuses them, so a refused member
            // does not stay subscribed until a write succeeds.
            if (auto error = commit(records)) foldUnkept(records, "ended subscriptions", *error);
        }
    }
    message.topic = topic;
    return Result<int>::success(deliver(deviceNames, std::move(message)));
}

// Sends to one registration, and only if the member named by uid holds it. Topic rules play no
// part. The registration is copied so that the lock can be released before the account is asked.
Result<int> PushServer::sendToToken(const std::string& token, const std::string& uid, PushMessage message) {
    const auto unknown = [](const std::string& why) { return Result<int>::failure(pushError(PushError::UnknownToken, why)); };
    Registration registration;
    {
        std::lock_guard lock(mutex_);
        const Registration* const found = registrations_.find(token);
        if (found == nullptr) return unknown("No Device holds this registration token.");
        registration = *found;
    }
    // An empty uid is refused outright, since it would otherwise match a registration held by
    // nobody.
    if (uid.empty() || registration.holder.uid != uid) return unknown("The registration token is not this member's.");
    // The account's generation is asked outside the lock, the auth service's ranking with ours.
    if (!current(registration.holder)) {
        std::lock_guard lock(mutex_);
        const Registration* const found = registrations_.find(token);
        // Looked up again because another member may have taken the registration over while the
        // lock was free; then it is not ended.
        if (found != nullptr && found->holder == registration.holder) {
            const std::vector<nlohmann::json> records{{{"endedToken", token}}};
            if (auto error = commit(records)) foldUnkept(records, "an ended registration", *error);
        }
        return unknown("The registration ended with a password reset of its member.");
    }
    const std::string deviceName = registration.deviceName;
    message.topic.clear();
    return Result<int>::success(deliver({deviceName}, std::move(message)));
}

// Called with mutex_ released. All receiving Devices get the same messageId and time. A Device
// that cannot be reached is passed over, and the message is not kept for it.
int PushServer::deliver(const std::set<std::string>& deviceNames, PushMessage message) {
    message.messageId = crypto::hex(crypto::randomBytes(world_, 8));
    message.sentAtMs = world_.nowMs();
    int delivered = 0;
    for (const auto& device : world_.devices()) {
        if (!deviceNames.contains(device->name()) || !device->reachable()) continue;
        // Looks for a client without making one: a Device that has none gets nothing and is not
        // counted.
        if (auto* client = device->findShared<PushClient>()) {
            client->receive(message);
            ++delivered;
        }
    }
    return delivered;
}

// Joins the topics of all the Device's tokens; the set gives them sorted and without duplicates.
std::vector<std::string> PushServer::topicsOf(const std::string& deviceName) const {
    std::set<std::string> topics;
    std::lock_guard lock(mutex_);
    const auto tokens = registrations_.tokensOf.find(deviceName);
    if (tokens == registrations_.tokensOf.end()) return {};
    for (const auto& token : tokens->second) {
        for (const auto& entry : registrations_.byToken.at(token).topics) topics.insert(entry.first);
    }
    return {topics.begin(), topics.end()};
}

}  // namespace platform::cloud
