/*
 * Serves stored files to callers with identity tokens, to the World itself and to plain GET
 * requests by address. Caller operations pass through admit(), which checks the path, verifies the
 * token and asks the rules; the World's own operations check the path and skip the rules. Both
 * kinds then meet in store(), erase() or fileAddress(). One mutex guards the rules and the object
 * store's metadata, while the copying of an upload and the evaluation of rules run outside it.
 * Changes are recorded for observers under the lock and announced after it is released.
 */
#include "platform/cloud/storage/server.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/storage/address.h"
#include "platform/cloud/storage/detail/content_signature.h"
#include "platform/cloud/storage/detail/file_rule_data.h"
#include "platform/cloud/storage/detail/path.h"
#include "platform/media/crypto.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"

namespace platform::cloud {
namespace crypto = platform::media::crypto;
namespace {

constexpr const char* kDefaultContentType = "application/octet-stream";
constexpr size_t kMaxContentTypeBytes = 256;
// Printed as hex, a download token has 32 characters.
constexpr size_t kTokenBytes = 16;

// serve() later sends this text back as a header value, so line breaks and other control
// characters must not get in. Callers replace an empty type by the default first, as an empty one
// would pass here.
OptionalError checkContentType(std::string_view type) {
    const bool printable = std::all_of(type.begin(), type.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
    if (type.size() > kMaxContentTypeBytes || !printable) {
        return storageError(StorageError::InvalidArgument, "The content type must be printable ASCII of at most 256 bytes.");
    }
    return std::nullopt;
}

net::UrlHandlerReply errorReply(int status, const std::string& message) {
    const nlohmann::json body{{"error", {{"code", status}, {"message", message}}}};
    return net::UrlHandlerReply{status, {{"Content-Type", "application/json"}}, bytesOf(body.dump())};
}

Error notFound(const std::string& path) { return storageError(StorageError::ObjectNotFound, "No file at " + path + "."); }

}  // namespace

StorageServer::StorageServer(World& world)
    : world_(world),
      bucket_(world.setting("storage.bucket", "tandivo")),
      mutex_(lock_rank::kCloudServer, "StorageServer"),
      store_(world, world.dataFolder() / "storage"),
      observers_(world, "cloud.storage.observer") {
    // Registered in the constructor's body, when the members that serve() uses are already built,
    // since requests can arrive from here on.
    handler_ = world.shared<net::UrlHandlerRegistry>().registerHandler(
        kStorageOrigin, [this](const net::UrlRequest& request, const net::UrlReply& reply) { reply(serve(request)); });
}

OptionalError StorageServer::setRules(const nlohmann::json& rules) { return useRules(RuleSet::parse(rules)); }

OptionalError StorageServer::setRules(const std::vector<RuleFile>& files) { return useRules(RuleSet::parse(files)); }

OptionalError StorageServer::setRules(RuleSet rules) { return useRules(Result<RuleSet>::success(std::move(rules))); }

// The setRules() overloads all end here. Parsing is finished before the lock is taken, and rules
// that fail to parse leave the previous ones in force.
OptionalError StorageServer::useRules(Result<RuleSet> parsed) {
    if (!parsed.ok()) return storageError(StorageError::InvalidArgument, "The storage rules do not parse: " + parsed.error->description);
    std::lock_guard lock(mutex_);
    rules_ = std::move(*parsed.value);
    return std::nullopt;
}

// No token means a signed-out caller, which is a success with no claims and is left to the rules.
// A token that fails verification is an error, and is not treated as signed out.
Result<std::optional<IdTokenClaims>> StorageServer::callerOf(const std::string& idToken) const {
    using Answer = Result<std::optional<IdTokenClaims>>;
    if (idToken.empty()) return Answer::success(std::nullopt);
    const auto claims = world_.shared<AuthServer>().verifyIdToken(idToken);
    if (!claims.ok()) return Answer::failure(storageError(StorageError::Unauthorized, "The identity token is not valid: " + claims.error->description));
    return Answer::success(*claims.value);
}

// Copies the rules and the stored metadata under the lock, then evaluates them without it, so
// rules that consult the database do not hold up other requests. It takes mutex_ itself, so
// callers must not hold it.
bool StorageServer::rulesAllow(RuleAccess access, const std::string& path, const std::optional<IdTokenClaims>& caller,
                               const std::optional<StorageMetadata>& leaves) const {
    std::optional<RuleSet> rules;
    std::optional<StorageMetadata> stored;
    {
        std::lock_guard lock(mutex_);
        rules = rules_;
        if (rules) {
            const auto object = store_.find(path);
            // Unknown is never taken for none: rules would judge the request as if no file were there.
            if (!object.ok()) return false;
            if (*object.value) stored = (*object.value)->metadata;
        }
    }
    // Until rules are set, any signed-in caller may read and write, and signed-out ones may do
    // neither.
    if (!rules) return caller.has_value();
    // Held in a local because the request below keeps plain pointers to this, data and newData;
    // all three must outlive the call to allows().
    const auto database = world_.shared<DatabaseServer>().ruleData();
    const StoredFileRuleData data(path, stored);
    const StoredFileRuleData newData(path, leaves);
    RuleRequest request;
    request.path = RuleSet::splitPath(path);
    if (caller) {
        request.uid = caller->uid;
        request.email = caller->verifiedEmail();
    }
    request.data = &data;
    // For a removal leaves is empty, so newData is present but holds nothing at the path; a read
    // gets no newData.
    if (access == RuleAccess::Write) request.newData = &newData;
    request.root = database.get();
    request.nowMs = world_.nowMs();
    return rules->allows(access, request);
}

// Answers the caller's uid, or "" for a signed-out caller whom the rules admit. The path is
// checked first, so the rules and the store see valid paths alone.
Result<std::string> StorageServer::admit(RuleAccess access, const std::string& path, const std::string& idToken,
                                         std::optional<StorageMetadata> leaves) const {
    using Answer = Result<std::string>;
    if (auto invalid = checkStoragePath(path)) return Answer::failure(*invalid);
    const auto caller = callerOf(idToken);
    if (!caller.ok()) return Answer::failure(*caller.error);
    const std::string uid = *caller.value ? (*caller.value)->uid : "";
    // Filled in from the verified token before the rules run, so a rule on newData's uploader
    // judges the real caller and not a value passed in.
    if (leaves) leaves->uploader = uid;
    if (!rulesAllow(access, path, *caller.value, leaves)) {
        return Answer::failure(storageError(StorageError::Unauthorized, std::string("The rules do not let this user ") +
                                                                            (access == RuleAccess::Read ? "read " : "write ") + path + "."));
    }
    return Answer::success(uid);
}

Result<StorageMetadata> StorageServer::put(const std::string& path, const Bytes& bytes, const std::string& contentType,
                                           const std::string& idToken, const Progress& progress,
                                           const std::function<bool()>& cancelled) {
    // The same default that store() applies, so the rules judge the type that will really be
    // stored.
    const std::string type = contentType.empty() ? kDefaultContentType : contentType;
    // Describes the file as it would be after the write, for the rules to judge. The stored time
    // can be a little later, because store() reads the clock again once the copy is done.
    StorageMetadata leaves{path, storageName(path), type, static_cast<int64_t>(bytes.size()), world_.nowMs(), ""};
    const auto uploader = admit(RuleAccess::Write, path, idToken, std::move(leaves));
    if (!uploader.ok()) return Result<StorageMetadata>::failure(*uploader.error);
    // Comes after admission, so a caller whom the rules refuse gets that answer whatever the
    // content is.
    if (!contentMatchesType(bytes, type)) {
        return Result<StorageMetadata>::failure(
            storageError(StorageError::InvalidArgument, "The content of " + path + " is not of its declared type " + type + "."));
    }
    return store(path, bytes, type, progress, cancelled, *uploader.value);
}

// The World's own way in: no token, no rules and no comparison of content with type. The missing
// uploader marks the change as the World's.
Result<StorageMetadata> StorageServer::storeFile(const std::string& path, const Bytes& bytes, const std::string& contentType) {
    if (auto invalid = checkStoragePath(path)) return Result<StorageMetadata>::failure(*invalid);
    return store(path, bytes, contentType, nullptr, nullptr, std::nullopt);
}

// Shared by put() and storeFile(). The blob belongs to this method until the commit succeeds, so
// the exits in between must discard it, except when writeBlob() itself failed and has already done
// so.
Result<StorageMetadata> StorageServer::store(const std::string& path, const Bytes& bytes, const std::string& contentType,
                                             const Progress& progress, const std::function<bool()>& cancelled,
                                             const std::optional<std::string>& uploader) {
    using Answer = Result<StorageMetadata>;
    const std::string type = contentType.empty() ? kDefaultContentType : contentType;
    if (auto invalid = checkContentType(type)) return Answer::failure(*invalid);

    // The copy runs outside the lock; the new file becomes the path's only in the commit below.
    const auto blob = store_.writeBlob(bytes, progress, cancelled);
    if (!blob.ok()) return Answer::failure(*blob.error);
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        // The last chance to cancel: the copy may have ended, or the lock may have been waited
        // for, since the previous check. After the commit a cancellation has no effect.
        if (cancelled && cancelled()) {
            store_.discardBlob(*blob.value);
            return Answer::failure(storageError(StorageError::Cancelled, "The upload was cancelled."));
        }
        // A new token for every version: a file replaced at its path gets a new download address, which is how
        // Devices holding the previous version in a cache learn that it changed.
        const StoredObject object{
            StorageMetadata{path, storageName(path), type, static_cast<int64_t>(bytes.size()), world_.nowMs(), uploader.value_or("")},
            crypto::hex(crypto::randomBytes(world_, kTokenBytes)), *blob.value};
        // The commit did not take over the new blob, so it is deleted here; the error goes to the
        // caller and no change is recorded.
        if (auto error = store_.commit(object)) {
            store_.discardBlob(object.blob);
            return Answer::failure(*error);
        }
        // Tests for a missing uploader, not an empty one: a signed-out caller admitted by the
        // rules has "" and is still not the World. Recording under the lock keeps changes in the
        // order of their commits.
        recordChange(StorageChange{StorageChange::Kind::Stored, object.metadata, !uploader.has_value()});
        answer = Answer::success(object.metadata);
    }
    // Outside the braces above, so the lock is already released.
    observers_.announce();
    return answer;
}

Result<StorageMetadata> StorageServer::metadata(const std::string& path, const std::string& idToken) const {
    using Answer = Result<StorageMetadata>;
    if (const auto admitted = admit(RuleAccess::Read, path, idToken); !admitted.ok()) return Answer::failure(*admitted.error);
    // Taken after admit(), which locks for itself. The file may have been replaced or removed in
    // between, so it is looked up afresh.
    std::lock_guard lock(mutex_);
    const auto object = store_.find(path);
    if (!object.ok()) return Answer::failure(*object.error);
    if (!*object.value) return Answer::failure(notFound(path));
    return Answer::success((*object.value)->metadata);
}

Result<std::string> StorageServer::downloadAddress(const std::string& path, const std::string& idToken) const {
    using Answer = Result<std::string>;
    // The rules are asked here, when the address is handed out; serve() does not ask them again
    // for a request that carries the token.
    if (const auto admitted = admit(RuleAccess::Read, path, idToken); !admitted.ok()) return Answer::failure(*admitted.error);
    return fileAddress(path);
}

// Asks no rules. The address contains the token of the current version, so it stops working once
// the file is replaced.
Result<std::string> StorageServer::fileAddress(const std::string& path) const {
    using Answer = Result<std::string>;
    if (auto invalid = checkStoragePath(path)) return Answer::failure(*invalid);
    std::lock_guard lock(mutex_);
    const auto object = store_.find(path);
    if (!object.ok()) return Answer::failure(*object.error);
    if (!*object.value) return Answer::failure(notFound(path));
    return Answer::success(StorageAddress{bucket_, path, (*object.value)->token}.text());
}

OptionalError StorageServer::remove(const std::string& path, const std::string& idToken) {
    // Removing counts as a write, judged without a description of what it leaves, so newData shows
    // no file.
    if (const auto admitted = admit(RuleAccess::Write, path, idToken); !admitted.ok()) return admitted.error;
    return erase(path, false);
}

OptionalError StorageServer::deleteFile(const std::string& path) {
    if (auto invalid = checkStoragePath(path)) return invalid;
    return erase(path, true);
}

// Common end of remove() and deleteFile(); worldSide tells observers which of the two it was.
OptionalError StorageServer::erase(const std::string& path, bool worldSide) {
    {
        std::lock_guard lock(mutex_);
        // Looked up before the removal because the recorded change carries the metadata, which is
        // gone afterwards. A missing or unreadable file is reported by store_.remove(), which does
        // its own lookup.
        const auto object = store_.find(path);
        if (auto error = store_.remove(path)) return error;
        if (object.ok() && *object.value) recordChange(StorageChange{StorageChange::Kind::Deleted, (*object.value)->metadata, worldSide});
    }
    observers_.announce();
    return std::nullopt;
}

Result<Subscription> StorageServer::observeFiles(const std::string& folder, FileObserver observer) {
    // An empty folder stands for all files and skips the path check, which would refuse it. Other
    // folders must pass, so none ends in a slash, and recordChange() relies on that.
    if (!folder.empty()) {
        if (auto invalid = checkStoragePath(folder)) return Result<Subscription>::failure(*invalid);
    }
    return Result<Subscription>::success(observers_.add(folder, std::move(observer)));
}

void StorageServer::recordChange(const StorageChange& change) {
    observers_.record([&](const std::string& folder) -> std::optional<StorageChange> {
        const std::string& path = change.metadata.path;
        // The character after the prefix must be a slash: folder "users/u1" takes in
        // "users/u1/a.jpg" but not "users/u10/a.jpg", where position 8 holds a '0'. A file exactly
        // at the folder's path counts as inside.
        const bool inside = folder.empty() || (path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/'));
        if (!inside) return std::nullopt;
        return change;
    });
}

// Answers a GET by address, without an identity token. With a download token the rules are skipped
// and the token must match; without one the rules must let a signed-out caller read.
net::UrlHandlerReply StorageServer::serve(const net::UrlRequest& request) const {
    if (request.method != "GET") return errorReply(405, "Only GET is served.");
    const auto address = StorageAddress::parse(request.url);
    // checkStoragePath() answers an error for a bad path, so a true value here means invalid.
    if (!address || checkStoragePath(address->path)) return errorReply(400, "Not a valid storage address.");
    if (address->bucket != bucket_) return errorReply(404, "No such bucket.");
    if (!address->token && !rulesAllow(RuleAccess::Read, address->path, std::nullopt, std::nullopt)) {
        return errorReply(403, "This file cannot be read without a token.");
    }
    // Locked only now because rulesAllow() above takes the same mutex. It stays held through the
    // read, so a concurrent commit or removal cannot delete the blob between the lookup and the
    // read.
    std::lock_guard lock(mutex_);
    const auto found = store_.find(address->path);
    if (!found.ok()) return errorReply(503, "The file cannot be read now.");
    const auto& object = *found.value;
    if (!object) return errorReply(404, "No such file.");
    // Compared in constant time, so the time taken does not show how much of a guessed token was
    // right.
    if (address->token && !crypto::constantTimeEquals(*address->token, object->token)) return errorReply(403, "Wrong token.");
    auto bytes = store_.read(*object);
    // The metadata is there but its blob could not be read; the client is told the same as for a
    // path without a file.
    if (!bytes) return errorReply(404, "No such file.");
    // The declared type, never a guess from the content: a file is served as what its upload said it is.
    return net::UrlHandlerReply{200, {{"Content-Type", object->metadata.contentType}, {"X-Content-Type-Options", "nosniff"}}, std::move(*bytes)};
}

}  // namespace platform::cloud
