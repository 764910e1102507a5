#pragma once
// The local store's stack: the model of the eleven entities, the store file in the Device's documents
// folder and its one context, and the generic helpers with which the table managers fetch, insert, delete
// and save rows. One per Device (MyTandivo coreDataManager); callable from any thread: every helper runs
// under the store lock, which MyTD_DBManager hands out as dbSynchObject.
//
// Reads never report errors: a fetch that fails writes its log line and answers none; a list with no
// match is empty. Every save ends with a stamp of the last-write time for the calm test.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/device.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/store/object.h"
#include "platform/store/predicate.h"
#include "platform/store/store.h"

namespace tandivo {

class MyTD_DBManager;

class MyTD_CoreDataManager {
public:
    explicit MyTD_CoreDataManager(platform::Device& device);
    MyTD_CoreDataManager(const MyTD_CoreDataManager&) = delete;
    MyTD_CoreDataManager& operator=(const MyTD_CoreDataManager&) = delete;

    // Nothing to do: the stack is built on first use.
    void initialize();

    const platform::store::Model& managedObjectModel() const;
    // The store, opened on first use ("Error setting up database: %@" in the log when even a fresh file
    // cannot be made; every operation then fails and nothing reaches the file).
    platform::store::Store& persistentStoreCoordinator();
    platform::store::Context& managedObjectContext();
    platform::RankedMutex& storeLock();

    // A new row of the entity, written at the next fetch or save; none for an unknown entity.
    std::optional<platform::store::Object> createEntity(const std::string& entityName);
    // Deletes the row; none is ignored.
    void deleteEntity(const std::optional<platform::store::Object>& row);

    // The matching rows (every row without a predicate), unsaved changes included, in no defined order;
    // at most limit rows when limit > 0; sorted on orderColumn when given. None when the fetch fails or
    // the entity is unknown.
    std::optional<std::vector<platform::store::Object>> fetchEntitiesOfType(
        const std::string& entityName, const std::optional<platform::store::Predicate>& predicate);
    std::optional<std::vector<platform::store::Object>> fetchEntitiesOfType(
        const std::string& entityName, const std::optional<platform::store::Predicate>& predicate, int64_t limit);
    std::optional<std::vector<platform::store::Object>> fetchEntitiesOfType(
        const std::string& entityName, const std::optional<platform::store::Predicate>& predicate, int64_t limit,
        const std::string& orderColumn, bool ascending);
    std::optional<std::vector<platform::store::Object>> fetchAllEntitiesOfType(const std::string& entityName);
    // The matching row with the largest (smallest) value in the column (the row, not the value); rows
    // without a value there are never chosen. None when nothing matches or the fetch fails.
    std::optional<platform::store::Object> fetchMaxValueOfType(
        const std::string& entityName, const std::string& columnName,
        const std::optional<platform::store::Predicate>& predicate);
    std::optional<platform::store::Object> fetchMinValueOfType(
        const std::string& entityName, const std::string& columnName,
        const std::optional<platform::store::Predicate>& predicate);
    // The number of matching rows; none when the count fails.
    std::optional<int64_t> countEntitiesOfType(const std::string& entityName,
                                               const std::optional<platform::store::Predicate>& predicate);

    // The save every table write ends with. The completion is never called, also when the save fails.
    void saveWithCompletion(const std::function<void()>& completion);
    // saveForced, then the last-write stamp of the DB manager.
    void scheduleSave();
    // Commits now; a failure goes to the log ("Save error: %@") and the changes go out with the next save.
    void saveForced();

    std::filesystem::path applicationDocumentsDirectory() const;
    // "MyTandivoDataBase.sqlite" for the "prod" environment, else "<root>_MyTandivoDataBase.sqlite".
    static std::string storeFileName(std::string_view environmentRootName);

private:
    friend class MyTD_DBManager;
    // The DB manager registers itself so saves can stamp it without asking the Device's registry while
    // the store lock is held.
    void attachDBManager(MyTD_DBManager* dbManager) { dbManager_.store(dbManager); }

    platform::store::Context& openedContext();
    std::optional<std::vector<platform::store::Object>> fetch(const platform::store::FetchRequest& request,
                                                              const char* variant);
    std::optional<platform::store::Object> extremum(const std::string& entityName, const std::string& columnName,
                                                    const std::optional<platform::store::Predicate>& predicate,
                                                    bool largest);

    platform::Device& device_;
    platform::store::Store store_;
    bool setUpAttempted_ = false;  // guarded by the store lock
    std::atomic<MyTD_DBManager*> dbManager_{nullptr};
};

}  // namespace tandivo
