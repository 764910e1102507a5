/*
 * Wires the chat backend into a World and keeps the tenants' contacts. Construction subscribes to
 * database commits and storage files, recovers pending messages, then starts the HTTP server and
 * publishes its address; that order matters, because callers find the service only once recovery
 * has run. A failed step is kept as the start error, which the address query returns. Contact
 * writes, whether requested directly or derived from accounts, share one helper that validates
 * keys and stamps World time.
 */
#include "platform/chat_backend/chat_backend_service.h"

#include <nlohmann/json.hpp>

#include "platform/chat_backend/chat_tree.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/log.h"
#include "platform/runtime/service_names.h"
#include "platform/runtime/world.h"

namespace platform::chat_backend {
namespace {

OptionalError writeContact(World& world, const std::string& tenant, const ChatContact& contact) {
    for (const auto& key : {tenant, contact.uid}) {
        // Both values become path segments below, so they are checked before a path is built from
        // them.
        if (auto error = cloud::validateKey(key)) return error;
    }
    const nlohmann::json node = {{"uid", contact.uid},           {"firstname", contact.firstname},
                                 {"lastname", contact.lastname}, {"email", contact.email},
                                 {"imageurl", contact.imageurl}, {"timestamp", world.nowMs()}};
    return world.shared<cloud::DatabaseServer>().setValue(chatPath({tenantRoot(tenant), "contacts", contact.uid}), node);
}

// Writes the account's contact unless one with its e-mail is there: a start rewrites nothing it wrote before.
bool keepContact(World& world, const std::string& tenant, const cloud::AuthUser& user) {
    const auto stored = world.shared<cloud::DatabaseServer>().value(chatPath({tenantRoot(tenant), "contacts", user.uid}));
    // Only the e-mail is compared, so names and an image URL added later survive a restart. A
    // changed e-mail replaces the whole node, leaving those fields empty.
    if (stored.is_object() && stored.value("email", "") == user.email) return false;
    if (auto error = writeContact(world, tenant, {.uid = user.uid, .email = user.email})) {
        systemLog("ChatBackendService: no contact for account " + user.uid + ": " + error->description);
        return false;
    }
    return true;
}

}  // namespace

ChatBackendService::ChatBackendService(World& world)
    : world_(world),
      commitHandler_(std::make_shared<ChatCommitHandler>(world)),
      thumbnails_(std::make_shared<ChatProfileThumbnails>(world)),
      requests_(world) {
    auto& database = world.shared<cloud::DatabaseServer>();
    // The callbacks hold the shared handlers rather than this service, so one still running during
    // destruction has a live object to call.
    auto observed = database.observeCommits(
        ChatCommitHandler::kBranch, [handler = commitHandler_](const cloud::DatabaseCommit& commit) { handler->committed(commit); },
        cloud::DatabaseServer::CommitsHeard::DevicesOnly);
    auto files = world.shared<cloud::StorageServer>().observeFiles(
        ChatProfileThumbnails::kFolder, [thumbnails = thumbnails_](const cloud::StorageChange& change) { thumbnails->changed(change); });
    if (!observed.ok() || !files.ok()) {
        startError_ = observed.ok() ? *files.error : *observed.error;
        systemLog("ChatBackendService: not started: " + startError_->description);
        return;
    }
    commits_ = std::move(*observed.value);
    files_ = std::move(*files.value);
    // Listening first, then the leftovers: a message written in between is seen twice and delivered once.
    commitHandler_->recover(database.value(ChatCommitHandler::kBranch));
    auto started = net::LoopbackServer::start(world, requests_.routes());
    if (!started.ok()) {
        // Both subscriptions are already stored here, so commits and files are still handled
        // without an HTTP server.
        startError_ = *started.error;
        systemLog("ChatBackendService: no HTTP server: " + startError_->description);
        return;
    }
    server_ = std::move(*started.value);
    world.setServiceAddress(kChatBackendService, server_->url());
}

ChatBackendService::~ChatBackendService() {
    // A service that never published an address leaves the World's entry alone.
    if (server_) world_.setServiceAddress(kChatBackendService, "");
}

Result<std::string> ChatBackendService::address() const {
    // Each constructor path that leaves the server unset has filled the start error, so this
    // dereference holds.
    if (!server_) return Result<std::string>::failure(*startError_);
    return Result<std::string>::success(server_->url());
}

OptionalError ChatBackendService::updateContact(const std::string& tenant, const ChatContact& contact) {
    return writeContact(world_, tenant, contact);
}

Result<int> ChatBackendService::keepContacts(const std::string& tenant) {
    if (auto error = cloud::validateKey(tenant)) return Result<int>::failure(*error);
    auto& auth = world_.shared<cloud::AuthServer>();
    // Following first: an account made while the others are written is not missed.
    accounts_ = auth.observeNewAccounts([&world = world_, tenant](const cloud::AuthUser& user) { keepContact(world, tenant, user); });
    int written = 0;
    // Unchanged contacts and failed writes both count as 0: three accounts with one already stored
    // and one refused give 1.
    for (const auto& user : auth.accounts()) written += keepContact(world_, tenant, user) ? 1 : 0;
    return Result<int>::success(written);
}

}  // namespace platform::chat_backend
