#pragma once
// The World's file-storage service: files by path with a content type, kept in the World's data folder
// (StorageObjectStore), access rules by path and signed-in user (the cloud rules engine), and download
// addresses carrying an unguessable token (a new one for each version of a file), answered by an in-process URL handler so that every Device's
// UrlLoader fetches them like any https address. A World service (world.shared<StorageServer>()), which
// registers its handler when it is made; every operation is thread-safe and answers at once.
//
// The storage rules may read the World's database through `root` (DatabaseServer::ruleData), and see the file
// a request finds at its path through `data` and the file a write would leave there through `newData`
// (StoredFileRuleData: its uploader, content type and size; nothing after a removal), so that a rule can
// leave creating open and keep replacing and deleting to the file's uploader.
//
// Setting: "storage.bucket" (default "tandivo"), the bucket part of the addresses.
// With no rules set, signed-in users may read and write everything and nobody else anything.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/auth/records.h"
#include "platform/cloud/detail/ordered_observers.h"
#include "platform/cloud/rules/rules.h"
#include "platform/cloud/storage/change.h"
#include "platform/cloud/storage/detail/object_store.h"
#include "platform/cloud/storage/metadata.h"
#include "platform/foundation/error.h"
#include "platform/net/url_handler_registry.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace platform {
class World;
}

namespace platform::cloud {

class StorageServer {
public:
    using Progress = StorageObjectStore::Progress;

    explicit StorageServer(World& world);
    StorageServer(const StorageServer&) = delete;
    StorageServer& operator=(const StorageServer&) = delete;

    // Rules as {"rules": {...}} (see rules/rules.h); paths split at "/". InvalidArgument when they do not parse.
    OptionalError setRules(const nlohmann::json& rules);
    // Several rule files at once, each owning its top-level folders (RuleSet::parse).
    OptionalError setRules(const std::vector<RuleFile>& files);
    // Rules parsed already (a rule set is an immutable value, so one parse may serve several Worlds).
    OptionalError setRules(RuleSet rules);

    // Every request names the caller by its identity token ("" when signed out). Errors common to all:
    // InvalidArgument (bad path), Unauthorized (a token that is not valid, or the rules refuse).

    // Stores bytes at path, reporting progress; Cancelled when cancelled() holds before the file is stored;
    // InvalidArgument when the bytes do not start as their declared type's must (a picture, document or film).
    Result<StorageMetadata> put(const std::string& path, const Bytes& bytes, const std::string& contentType,
                                const std::string& idToken, const Progress& progress, const std::function<bool()>& cancelled);
    // ObjectNotFound for the three below.
    Result<StorageMetadata> metadata(const std::string& path, const std::string& idToken) const;
    Result<std::string> downloadAddress(const std::string& path, const std::string& idToken) const;
    OptionalError remove(const std::string& path, const std::string& idToken);

    // ---- World side: for the World's own services; no Device's client reaches these ----
    // Stores or deletes a file past the rules. InvalidArgument (bad path or content type); ObjectNotFound
    // for deleting a path that holds no file.
    Result<StorageMetadata> storeFile(const std::string& path, const Bytes& bytes, const std::string& contentType);
    OptionalError deleteFile(const std::string& path);
    // The download address of the file at path, past the rules: for a deployment handing out its own
    // files. InvalidArgument (bad path), ObjectNotFound.
    Result<std::string> fileAddress(const std::string& path) const;
    // Calls observer for each file stored or deleted in folder ("" for everywhere), by a Device or the World,
    // after the change and outside the server's lock, on a serial queue of the observer's own, in the order
    // of the changes. Ends when the Subscription is dropped. InvalidArgument for a bad folder.
    using FileObserver = std::function<void(const StorageChange& change)>;
    Result<Subscription> observeFiles(const std::string& folder, FileObserver observer);

    // Answers a download address: 200 with the bytes, under their declared type and never to be sniffed; 400 for a malformed address or path, 403 for a wrong
    // token (or, without one, when the rules do not let a signed-out reader read the path), 404 for a missing
    // file or another bucket, 405 for anything but GET.
    net::UrlHandlerReply serve(const net::UrlRequest& request) const;

private:
    // Replaces the rules with parsed ones, or answers why they do not parse.
    OptionalError useRules(Result<RuleSet> parsed);
    // The caller's verified claims (nothing when signed out), or Unauthorized for a token that is not valid.
    Result<std::optional<IdTokenClaims>> callerOf(const std::string& idToken) const;
    // Checks path, caller and rules for a request; answers the caller's uid ("" when signed out) or the error
    // that refuses it. A write names the file it would leave (the caller becomes its uploader), a removal nothing.
    Result<std::string> admit(RuleAccess access, const std::string& path, const std::string& idToken,
                              std::optional<StorageMetadata> leaves = std::nullopt) const;
    bool rulesAllow(RuleAccess access, const std::string& path, const std::optional<IdTokenClaims>& caller,
                    const std::optional<StorageMetadata>& leaves) const;
    // The store and the removal behind both the Device's and the World's calls, once admitted.
    // uploader: the calling member's uid ("" signed out), nothing for the World.
    Result<StorageMetadata> store(const std::string& path, const Bytes& bytes, const std::string& contentType,
                                  const Progress& progress, const std::function<bool()>& cancelled,
                                  const std::optional<std::string>& uploader);
    OptionalError erase(const std::string& path, bool worldSide);
    // Under mutex_: tells the observers whose folder holds the file.
    void recordChange(const StorageChange& change);

    World& world_;
    std::string bucket_;
    mutable RankedMutex mutex_;
    std::optional<RuleSet> rules_;  // guarded by mutex_; nothing: the signed-in-only default
    StorageObjectStore store_;      // guarded by mutex_, but for writeBlob
    OrderedObservers<std::string, StorageChange> observers_;  // records under mutex_, announces outside it
    Subscription handler_;
};

}  // namespace platform::cloud
