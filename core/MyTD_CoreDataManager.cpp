/*
 * Wraps one store and its single context so that table managers work with rows without handling
 * locks, opening or errors themselves. Each row helper takes the store lock, goes through
 * openedContext, which opens the store on first use, and turns a failed result into a log line and
 * an empty answer. Inserts, changes and deletions gather in the context until a save commits them.
 * A save through scheduleSave also stamps the DB manager, whose calm test depends on that time.
 */
#include "core/MyTD_CoreDataManager.h"

#include <mutex>

#include "core/DB_Constants.h"
#include "core/DB_Conversations.h"
#include "core/DB_Invitations.h"
#include "core/DB_Media.h"
#include "core/DB_Messages.h"
#include "core/DB_Posts.h"
#include "core/DB_Sections.h"
#include "core/DB_Users_Private.h"
#include "core/DB_Users_Private_Conversations.h"
#include "core/DB_Users_Private_Posts.h"
#include "core/DB_Users_Public.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Environment.h"
#include "core/MyTD_Utils.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"

namespace tandivo {
namespace {

using platform::store::FetchRequest;
using platform::store::Object;
using platform::store::Predicate;

platform::store::Model storeModel() {
    platform::store::Model model;
    // The loop variable is a copy because the elements of an initializer list are const; the copy
    // can then be moved into the model.
    for (auto entity : {DB_Messages::entity(), DB_Users_Public::entity(), DB_Users_Private::entity(),
                        DB_Users_Private_Conversations::entity(), DB_Users_Private_Posts::entity(),
                        DB_Conversations::entity(), DB_Invitations::entity(), DB_Media::entity(),
                        DB_Constants::entity(), DB_Posts::entity(), DB_Sections::entity()}) {
        // A refused entity is logged and left out while the others are still added, so only work
        // on that entity is lost.
        if (auto error = model.add(std::move(entity))) {
            platform::systemLog(platform::format("Error setting up database: %@", {error->description}));
        }
    }
    return model;
}

void logError(const char* what, const std::string& operation, const platform::Error& error) {
    platform::systemLog(platform::format("%@ - %@: %@", {what, operation, error.description}));
}

// The value, or none after the log line "<what> - <operation>: <description>".
template <class T>
std::optional<T> loggedValue(platform::Result<T> result, const char* what, const std::string& operation) {
    if (result.ok()) return std::move(*result.value);
    logError(what, operation, *result.error);
    return std::nullopt;
}

}  // namespace

// The store gets its path and model here, but open() waits for the first openedContext call, so a
// file that cannot be opened does not show during construction.
MyTD_CoreDataManager::MyTD_CoreDataManager(platform::Device& device)
    : device_(device),
      store_(device.documentsFolder() / storeFileName(kEnvironmentRootName), storeModel()) {}

void MyTD_CoreDataManager::initialize() {}

std::string MyTD_CoreDataManager::storeFileName(std::string_view environmentRootName) {
    // Each environment has its own file, so their rows never mix: "prod" has no prefix, while
    // "test" would give "test_MyTandivoDataBase.sqlite". Changing a name makes the next start open
    // a different file and leaves the existing rows behind.
    if (environmentRootName == "prod") return "MyTandivoDataBase.sqlite";
    return platform::format("%@_MyTandivoDataBase.sqlite", {environmentRootName});
}

std::filesystem::path MyTD_CoreDataManager::applicationDocumentsDirectory() const {
    return device_.documentsFolder();
}

const platform::store::Model& MyTD_CoreDataManager::managedObjectModel() const { return store_.model(); }

// A table manager that holds this lock across a fetch, a change and a save makes them one step for
// other threads. The helpers lock it again inside, which works because it is recursive.
platform::RankedMutex& MyTD_CoreDataManager::storeLock() { return store_.lock(); }

platform::store::Store& MyTD_CoreDataManager::persistentStoreCoordinator() {
    std::lock_guard lock(storeLock());
    // Called for its effect alone: the store must have been opened before it is handed out. The
    // lock covers only this step and is released before the caller uses the reference.
    openedContext();
    return store_;
}

platform::store::Context& MyTD_CoreDataManager::managedObjectContext() {
    std::lock_guard lock(storeLock());
    return openedContext();
}

// The caller must hold the store lock, which guards setUpAttempted_. The flag is set before
// opening, so a failure is logged once and not at every operation. The context is returned even
// then, and each later operation reports its own error.
platform::store::Context& MyTD_CoreDataManager::openedContext() {
    // Store::open does the work once and then answers its first outcome; only that first failure is news.
    if (!setUpAttempted_) {
        setUpAttempted_ = true;
        if (auto error = store_.open()) {
            platform::systemLog(platform::format("Error setting up database: %@", {error->description}));
        }
    }
    return store_.context();
}

std::optional<Object> MyTD_CoreDataManager::createEntity(const std::string& entityName) {
    std::lock_guard lock(storeLock());
    return loggedValue(openedContext().insert(entityName), "Create error", entityName);
}

void MyTD_CoreDataManager::deleteEntity(const std::optional<Object>& row) {
    if (!row) return;
    std::lock_guard lock(storeLock());
    // The row is removed from the context only; nothing is committed here, so the caller still has
    // to save.
    if (auto error = openedContext().remove(*row)) logError("Delete error", row->entityName(), *error);
}

// The common path of the list fetches. The variant only names the calling operation in the log, as
// in "Fetch error - fetchAllEntitiesOfType: ...".
std::optional<std::vector<Object>> MyTD_CoreDataManager::fetch(const FetchRequest& request, const char* variant) {
    std::lock_guard lock(storeLock());
    return loggedValue(openedContext().fetch(request), "Fetch error", variant);
}

std::optional<std::vector<Object>> MyTD_CoreDataManager::fetchEntitiesOfType(
    const std::string& entityName, const std::optional<Predicate>& predicate) {
    // A limit of 0 means no limit, so this overload answers every match.
    return fetchEntitiesOfType(entityName, predicate, 0);
}

std::optional<std::vector<Object>> MyTD_CoreDataManager::fetchEntitiesOfType(const std::string& entityName,
                                                                             const std::optional<Predicate>& predicate,
                                                                             int64_t limit) {
    MyTD_Utils::logCurrentMethod("MyTD_CoreDataManager:fetchEntitiesOfType");
    return fetch(FetchRequest{entityName, predicate, {}, limit}, "fetchEntitiesOfType");
}

std::optional<std::vector<Object>> MyTD_CoreDataManager::fetchEntitiesOfType(const std::string& entityName,
                                                                              const std::optional<Predicate>& predicate,
                                                                              int64_t limit,
                                                                              const std::string& orderColumn,
                                                                              bool ascending) {
    MyTD_Utils::logCurrentMethod("fetchEntitiesOfType:withlimitAndOrder");
    return fetch(FetchRequest{entityName, predicate, {{orderColumn, ascending}}, limit}, "fetchMaxValueOfType");
}

std::optional<std::vector<Object>> MyTD_CoreDataManager::fetchAllEntitiesOfType(const std::string& entityName) {
    MyTD_Utils::logCurrentMethod("MyTD_CoreDataManager:fetchAllEntitiesOfType");
    return fetch(FetchRequest{entityName}, "fetchAllEntitiesOfType");
}

std::optional<Object> MyTD_CoreDataManager::fetchMaxValueOfType(const std::string& entityName,
                                                                const std::string& columnName,
                                                                const std::optional<Predicate>& predicate) {
    MyTD_Utils::logCurrentMethod("MyTD_CoreDataManager:fetchMaxValueOfType");
    return extremum(entityName, columnName, predicate, true);
}

std::optional<Object> MyTD_CoreDataManager::fetchMinValueOfType(const std::string& entityName,
                                                                const std::string& columnName,
                                                                const std::optional<Predicate>& predicate) {
    MyTD_Utils::logCurrentMethod("MyTD_CoreDataManager:fetchMinValueOfType");
    return extremum(entityName, columnName, predicate, false);
}

std::optional<Object> MyTD_CoreDataManager::extremum(const std::string& entityName, const std::string& columnName,
                                                     const std::optional<Predicate>& predicate, bool largest) {
    std::lock_guard lock(storeLock());
    platform::store::Context& context = openedContext();
    auto row =
        largest ? context.max(entityName, columnName, predicate) : context.min(entityName, columnName, predicate);
    // Two layers of optional meet here: the outer one is empty when the fetch failed, the inner
    // one when no row matched. value_or folds both into none, so only the log line tells them
    // apart.
    return loggedValue(std::move(row), "Fetch error", "fetchMaxValueOfType").value_or(std::nullopt);
}

std::optional<int64_t> MyTD_CoreDataManager::countEntitiesOfType(const std::string& entityName,
                                                                 const std::optional<Predicate>& predicate) {
    MyTD_Utils::logCurrentMethod("MyTD_CoreDataManager:countEntitiesOfType");
    std::lock_guard lock(storeLock());
    // Zero matches answer 0 and a failed count answers none, so a caller should not read none as
    // an empty table.
    return loggedValue(openedContext().count(entityName, predicate), "Fetch error", "countEntitiesOfType");
}

void MyTD_CoreDataManager::saveWithCompletion(const std::function<void()>& /*completion*/) {
    MyTD_Utils::logCurrentMethod("MyTD_CoreDataManager:saveWithCompletion");
    scheduleSave();
}

// Despite its name this commits at once, on the calling thread. The stamp follows the commit, so
// the quiet time is measured from the end of the write, and it is set even when the commit failed.
// Calling saveForced directly leaves the stamp unchanged.
void MyTD_CoreDataManager::scheduleSave() {
    saveForced();
    // The pointer is null before the DB manager is constructed and after it is destroyed; such
    // saves go unstamped.
    if (MyTD_DBManager* dbManager = dbManager_.load()) dbManager->write();
}

// Waits for the store lock, then commits whatever the shared context holds, including changes made
// by other table managers. Nothing is returned, so callers do not learn of a failure.
void MyTD_CoreDataManager::saveForced() {
    MyTD_Utils::logCurrentMethod("MyTD_CoreDataManager:saveForced");
    std::lock_guard lock(storeLock());
    if (auto error = openedContext().save()) {
        platform::systemLog(platform::format("Save error: %@", {error->description}));
    }
}

}  // namespace tandivo
