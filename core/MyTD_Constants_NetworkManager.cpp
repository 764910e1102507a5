/*
 * Mirrors the cloud's constants into the local table by two paths. The lasting one is the value
 * listener: each snapshot moves to the delivery queue, is stored child by child, and is then
 * announced with one notification. The other reads a single constant on request, merges it through
 * the same table call and hands the saved record to the caller without posting the notification.
 * Both need the DB manager to be initialised first, as an answer that finds no table is dropped or
 * reported as a failure.
 */
#include "core/MyTD_Constants_NetworkManager.h"

#include <mutex>

#include "core/MyTD_CloudListener.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Environment.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"

namespace tandivo {
namespace {

using platform::cloud::DataSnapshot;

// The table manager exists once the DB manager is initialised; before that nothing can be stored.
std::shared_ptr<MyTD_Constants_DBManager> constantsTable() {
    // The shared pointer keeps this table manager alive for the caller even if the DB manager is
    // initialised again meanwhile.
    auto table = MyTandivo::dbManager().constantsDBManager();
    if (!table) platform::systemLog("MyTD_Constants_NetworkManager: the constants table is not initialised");
    return table;
}

// Stores every constant of the node's answer; answers how many there were.
size_t storeConstants(const DataSnapshot& snapshot) {
    const auto table = constantsTable();
    if (!table || !snapshot.exists()) return 0;
    size_t stored = 0;
    for (const DataSnapshot& child : snapshot.children()) {
        const auto key = child.key();
        // A child without a key has no name to be stored under, so it is neither stored nor
        // counted: three children, one of them without a key, answer 2.
        if (!key) continue;
        table->insertUpdateConstant(*key, child.value());
        ++stored;
    }
    return stored;
}

}  // namespace

platform::cloud::DatabaseReference MyTD_Constants_NetworkManager::getConstants() const {
    return platform::cloud::Database::of(platform::Device::current()).reference(kEnvironmentRootName).child("constants");
}

platform::cloud::DatabaseReference MyTD_Constants_NetworkManager::getConstantPath(const std::string& constantId) const {
    return getConstants().child(constantId);
}

void MyTD_Constants_NetworkManager::synchConstants() {
    MyTD_Utils::logCurrentMethod("MyTD_Constants_NetworkManager:synchConstants");
    // Held until addHandler has recorded the listener; otherwise two threads could both find none
    // and attach two.
    std::lock_guard lock(_synchObject);
    const auto ref = getConstants();
    if (getHandlerForPath(ref.url(), MyTD_HANDLER_TYPE_UPDATE)) return;
    const auto handle = ref.observe(
        platform::cloud::DatabaseEventType::Value,
        [](const DataSnapshot& snapshot, const auto&) {
            // The snapshot is captured by value because this block runs later, when the callback's
            // reference may no longer be valid.
            MyTD_CloudListener::deliveryQueue().async([snapshot] {
                MyTD_Utils::logCurrentMethod("MyTD_Constants_NetworkManager:synchConstants:response");
                if (storeConstants(snapshot) == 0) return;
                platform::NotificationCenter::current().post(MyTD_EVENT_CONSTANTS_UPDATED);
            });
        },
        [](const platform::Error& error) {
            platform::systemLog("MyTD_Constants_NetworkManager:synchConstants with error: " + error.description);
        });
    addHandler(handle, ref, MyTD_HANDLER_TYPE_UPDATE);
}

void MyTD_Constants_NetworkManager::checkConstant(const std::string& constantId, ConstantCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Constants_NetworkManager:checkConstant");
    MyTandivo::networkManager().readValueOnce(
        getConstantPath(constantId), "MyTD_Constants_NetworkManager:checkConstant " + constantId,
        [constantId, completion = std::move(completion)](const std::optional<DataSnapshot>& snapshot,
                                                         const std::optional<platform::Error>& error) {
            MyTD_Utils::logCurrentMethod("MyTD_Constants_NetworkManager:checkConstant:response");
            const auto answer = [&completion](const std::optional<MyTD_Constant>& constant,
                                              const std::optional<platform::Error>& failure) {
                if (completion) completion(constant, failure);
            };
            // The error is tested first because the snapshot is dereferenced below and is relied
            // on only when there is no error.
            if (error) return answer(std::nullopt, error);
            const auto table = constantsTable();
            // A missing table and a missing constant give the same generic error, so the caller
            // cannot tell them apart.
            if (!table || !snapshot->exists()) return answer(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            answer(table->insertUpdateConstant(constantId, snapshot->value()), std::nullopt);
        });
}

}  // namespace tandivo
