/*
 * Turns calls on a location into calls on the client, which each reference holds only weakly.
 * Navigation builds a new reference from a new path, passing on the same client and any error from
 * an earlier bad path. Writes lock the client, then either post that error to the completion or
 * hand path and data to the client. Once the client is gone, writes do nothing and their
 * completions are not called.
 */
#include "platform/cloud/database/reference.h"

#include <nlohmann/json.hpp>

#include "platform/cloud/database/client.h"
#include "platform/net/percent_escape.h"

namespace platform::cloud {
namespace {

// Every write goes through here: a reference made from a bad path fails them all with its error.
template <class Write>
void runWrite(const std::weak_ptr<DatabaseClient>& weak, const OptionalError& error, const DatabaseReference& ref,
              WriteCompletion completion, Write&& run) {
    // The locked pointer keeps the client alive until run returns. Without a client there is
    // nowhere to post a completion, so it is dropped.
    auto client = weak.lock();
    if (!client) return;
    if (error) {
        // The closure owns copies of the error and the reference, because the caller's reference
        // may be gone by the time it runs.
        if (completion) client->post([completion = std::move(completion), error = *error, ref] { completion(error, ref); });
        return;
    }
    run(*client, std::move(completion));
}

}  // namespace

DatabaseReference::DatabaseReference(std::weak_ptr<DatabaseClient> client, DatabasePath path, OptionalError error)
    : DatabaseQuery(std::move(client), std::move(path), QueryParams(), std::move(error)) {}

DatabaseReference DatabaseReference::child(std::string_view relativePath) const {
    auto relative = DatabasePath::parse(relativePath);
    // The first error wins and the path stays at this location: after one bad child(), a second
    // bad child() still reports the first one's error.
    if (!relative.ok()) return DatabaseReference(client_, path_, error_ ? error_ : relative.error);
    return DatabaseReference(client_, path_.child(*relative.value), error_);
}

std::optional<DatabaseReference> DatabaseReference::parent() const {
    if (path_.isRoot()) return std::nullopt;
    return DatabaseReference(client_, path_.parent(), error_);
}

DatabaseReference DatabaseReference::root() const { return DatabaseReference(client_, DatabasePath(), error_); }

std::optional<std::string> DatabaseReference::key() const {
    if (path_.isRoot()) return std::nullopt;
    return path_.lastKey();
}

std::string DatabaseReference::url() const {
    auto client = client_.lock();
    // With the client gone the text holds only the path, such as "/a/b". For the root the loop
    // adds nothing, not even a slash.
    std::string text = client ? client->address() : std::string();
    for (const auto& key : path_.keys()) text += "/" + percentEscape(key);
    return text;
}

DatabaseReference DatabaseReference::childByAutoId() const {
    auto client = client_.lock();
    // Keys come from the client, so without one the result is this same location. A write through
    // it does nothing, since an expired client cannot come back.
    if (!client) return *this;
    return DatabaseReference(client_, path_.child(client->pushKey()), error_);
}

void DatabaseReference::setValue(nlohmann::json value, WriteCompletion completion) const {
    // Capturing by reference works because runWrite calls the lambda before it returns, while
    // value is still alive.
    runWrite(client_, error_, *this, std::move(completion),
          [&](DatabaseClient& client, WriteCompletion done) { client.set(path_, value, std::move(done)); });
}

void DatabaseReference::updateChildValues(nlohmann::json children, WriteCompletion completion) const {
    runWrite(client_, error_, *this, std::move(completion),
          [&](DatabaseClient& client, WriteCompletion done) { client.update(path_, children, std::move(done)); });
}

void DatabaseReference::removeValue(WriteCompletion completion) const { setValue(nullptr, std::move(completion)); }

void DatabaseReference::runTransaction(TransactionUpdate update, TransactionCompletion completion) const {
    auto client = client_.lock();
    if (!client) return;
    // Repeats the check of runWrite because this completion has another signature: it gets
    // committed as false and a null snapshot, and the update step is not run.
    if (error_) {
        if (completion) {
            client->post([completion = std::move(completion), error = *error_, path = path_] {
                completion(error, false, DataSnapshot(path, Node::null()));
            });
        }
        return;
    }
    client->transaction(path_, std::move(update), std::move(completion));
}

void DatabaseReference::onDisconnectSetValue(nlohmann::json value, WriteCompletion completion) const {
    runWrite(client_, error_, *this, std::move(completion), [&](DatabaseClient& client, WriteCompletion done) {
        client.onDisconnect(OnDisconnectMessage::Kind::Set, path_, value, std::move(done));
    });
}

void DatabaseReference::onDisconnectUpdateChildValues(nlohmann::json children, WriteCompletion completion) const {
    runWrite(client_, error_, *this, std::move(completion), [&](DatabaseClient& client, WriteCompletion done) {
        client.onDisconnect(OnDisconnectMessage::Kind::Merge, path_, children, std::move(done));
    });
}

void DatabaseReference::onDisconnectRemoveValue(WriteCompletion completion) const {
    onDisconnectSetValue(nullptr, std::move(completion));
}

void DatabaseReference::cancelDisconnectOperations(WriteCompletion completion) const {
    runWrite(client_, error_, *this, std::move(completion), [&](DatabaseClient& client, WriteCompletion done) {
        client.onDisconnect(OnDisconnectMessage::Kind::Cancel, path_, nullptr, std::move(done));
    });
}

void DatabaseReference::keepSynced(bool keep) const {
    // After a bad child() path_ is still the parent's path, so going on would change the setting
    // of the wrong location.
    if (error_) return;
    if (auto client = client_.lock()) client->keepSynced(path_, keep);
}

void DatabaseReference::removeAllObservers() const {
    if (auto client = client_.lock()) client->removeAllObservers(path_);
}

}  // namespace platform::cloud
