#pragma once
// A location of the database on one Device: navigation (child, parent, root, key, address), generated child keys,
// writes (set, multi-path update, remove, transactions), on-disconnect writes and keep-synced, plus everything a
// query offers. A plain value; callable from any thread. Completions arrive later on the Device's main queue,
// after the events the write raised locally; a write with a bad key or value applies nothing and completes
// with InvalidArgument.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cloud/database/query.h"

namespace platform::cloud {

class DatabaseReference;
// The write's outcome: nothing when the server applied it, else why not (PermissionDenied, InvalidArgument...).
using WriteCompletion = std::function<void(const OptionalError& error, const DatabaseReference& ref)>;
// The update step of a transaction: given the current value (null when absent), the new value, or nothing to
// abort. It may run more than once, on the Device's main queue.
using TransactionUpdate = std::function<std::optional<nlohmann::json>(const nlohmann::json& current)>;
// Whether the transaction committed, and the value it left (or found). Aborted by its update step: no error;
// by a set on its location: WriteCanceled; after too many conflicts: MaxRetries.
using TransactionCompletion = std::function<void(const OptionalError& error, bool committed, const DataSnapshot& snapshot)>;

class DatabaseReference : public DatabaseQuery {
public:
    // "a/b/c" below this location; a bad path gives a reference whose every operation fails with its error.
    DatabaseReference child(std::string_view relativePath) const;
    // Nothing at the root.
    std::optional<DatabaseReference> parent() const;
    DatabaseReference root() const;
    // Nothing at the root.
    std::optional<std::string> key() const;
    // The absolute address: the database's address followed by the path, each key percent-encoded.
    std::string url() const;
    // A new child under a generated key: 20 characters, ordered by creation time, unique within bursts.
    DatabaseReference childByAutoId() const;

    void setValue(nlohmann::json value, WriteCompletion completion = nullptr) const;
    // Each key of children is a path below this location; all of them change as one.
    void updateChildValues(nlohmann::json children, WriteCompletion completion = nullptr) const;
    void removeValue(WriteCompletion completion = nullptr) const;
    // Compare-and-set on the server against the value the update step saw, retried on conflict.
    void runTransaction(TransactionUpdate update, TransactionCompletion completion = nullptr) const;

    // Writes the server makes when this Device's link drops; the completion tells that they are registered.
    void onDisconnectSetValue(nlohmann::json value, WriteCompletion completion = nullptr) const;
    void onDisconnectUpdateChildValues(nlohmann::json children, WriteCompletion completion = nullptr) const;
    void onDisconnectRemoveValue(WriteCompletion completion = nullptr) const;
    // Cancels the on-disconnect writes at and below this location.
    void cancelDisconnectOperations(WriteCompletion completion = nullptr) const;

    // Keeps the location's data up to date on the Device even without listeners.
    void keepSynced(bool keep) const;
    // Removes every listener at this location, through any of its queries.
    void removeAllObservers() const;

private:
    friend class DatabaseQuery;
    friend class DatabaseClient;
    DatabaseReference(std::weak_ptr<DatabaseClient> client, DatabasePath path, OptionalError error);
};

}  // namespace platform::cloud
