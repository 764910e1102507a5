/*
 * Connects the program to the cloud database and file storage and holds the managers of the
 * separate data areas. Construction attaches two watches, on the connection and on the public
 * version, which run until destruction; initialize then creates the cloud managers. The registry
 * methods work on a handler list passed in by the caller. Child writes, uploads and file removals
 * fail at once with the generic error while the connection flag is false; counters, single reads
 * and downloads do not test it. Answers to single reads and child writes pass through the listener
 * delivery queue, which keeps them behind earlier deliveries.
 */
#include "core/MyTD_NetworkManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_NetworkManager.h"
#include "conversations/MyTD_Invitations_NetworkManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "core/MyTD_CloudListener.h"
#include "core/MyTD_Constants_NetworkManager.h"
#include "core/MyTD_Environment.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Utils.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/storage/client.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/world.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts/MyTD_Sections_NetworkManager.h"
#include "users/MyTD_Login_NetworkManager.h"
#include "users/MyTD_Users_NetworkManager.h"

namespace tandivo {
namespace {

using platform::cloud::DatabaseEventType;
using platform::cloud::DatabaseReference;
using platform::cloud::DataSnapshot;

void logFailure(const std::string& label, const platform::Error& error) {
    platform::systemLog(label + " with error: " + error.description);
}

// The counter's current value as a 32-bit integer: an absent node is 0, a whole number keeps its low 32
// bits, a fraction within range loses its fraction. Anything else is no counter.
std::optional<int32_t> counterValue(const nlohmann::json& current) {
    if (current.is_null()) return 0;
    // Keeping the low 32 bits means that a stored 4294967297 counts as 1.
    if (current.is_number_integer()) return static_cast<int32_t>(current.get<int64_t>());
    if (current.is_number_float()) {
        const double value = current.get<double>();
        // The open bounds lie one beyond the 32-bit limits because the cast truncates toward zero:
        // 2147483647.9 is accepted and becomes 2147483647, while 2147483648.0 is refused. Casting
        // a value outside that range, or one that is not finite, would be undefined behaviour.
        if (std::isfinite(value) && value > std::numeric_limits<int32_t>::min() - 1.0 &&
            value < std::numeric_limits<int32_t>::max() + 1.0) {
            return static_cast<int32_t>(value);
        }
    }
    return std::nullopt;
}

// 32-bit addition that wraps instead of overflowing.
int32_t wrappingSum(int32_t a, int32_t b) {
    // The sum is made on unsigned values, where wrapping is defined, while signed overflow is not.
    // For example, 2147483647 plus 1 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

// The watches start here, before initialize has created any cloud manager, so their callbacks must
// not count on one being there.
MyTD_NetworkManager::MyTD_NetworkManager(platform::Device& device)
    : device_(device),
      connectionRef_(platform::cloud::Database::of(device).reference(".info/connected")),
      versionRef_(platform::cloud::Database::of(device)
                      .reference(kEnvironmentRootName)
                      .child("public")
                      .child(APP_MIN_VERSION_ALLOWED)) {
    setConnectionCheck();
    setVersionCheck();
}

MyTD_NetworkManager::~MyTD_NetworkManager() {
    // The watches call back into this object: they go with it.
    connectionRef_.removeObserver(connectionHandle_);
    versionRef_.removeObserver(versionHandle_);
}

void MyTD_NetworkManager::setConnectionCheck() {
    // The handle is kept for the destructor. The callback captures this without owning it, so the
    // watch must not outlive the object.
    connectionHandle_ = connectionRef_.observe(
        DatabaseEventType::Value, [this](const DataSnapshot& snapshot, const auto&) {
            platform::assertMainQueue("MyTD_NetworkManager:setConnectionCheck");
            const nlohmann::json value = snapshot.value();
            // Anything other than a boolean true, an absent value included, counts as not
            // connected.
            const bool connected = value.is_boolean() && value.get<bool>();
            platform::systemLog(connected ? "setConnectionCheck:connected" : "setConnectionCheck:not connected");
            // The flag is stored before the event is posted, so an observer that calls isConnected
            // while handling the event reads the new state.
            _isOnline.store(connected);
            platform::NotificationCenter::current().post(connected ? MyTD_EVENT_CONNECTED : MyTD_EVENT_DISCONNECTED);
        });
}

void MyTD_NetworkManager::setVersionCheck() {
    versionHandle_ = versionRef_.observe(
        DatabaseEventType::Value,
        [](const DataSnapshot& snapshot, const auto&) {
            platform::assertMainQueue("MyTD_NetworkManager:setVersionCheck");
            nlohmann::json value = snapshot.value();
            // An absent version posts nothing, whereas checkVersion answers the same case with the
            // generic error.
            if (value.is_null()) return;
            platform::NotificationCenter::current().post(MyTD_EVENT_PUBLIC_VERSION_UPDATED,
                                                         {{APP_MIN_VERSION_ALLOWED, std::move(value)}});
        },
        [](const platform::Error& error) { logFailure("MyTD_NetworkManager:setVersionCheck", error); });
}

// Creates a new instance of each cloud manager and publishes it through its setter. A further call
// would replace the managers without first calling removeAllHandlers.
void MyTD_NetworkManager::initialize() {
    setMessagesNetworkManager(std::make_shared<MyTD_Messages_NetworkManager>());
    setPostsNetworkManager(std::make_shared<MyTD_Posts_NetworkManager>());
    setConversationsNetworkManager(std::make_shared<MyTD_Conversations_NetworkManager>());
    setUsersNetworkManager(std::make_shared<MyTD_Users_NetworkManager>());
    setInvitationsNetworkManager(std::make_shared<MyTD_Invitations_NetworkManager>());
    setConstantsNetworkManager(std::make_shared<MyTD_Constants_NetworkManager>());
    setSectionsNetworkManager(std::make_shared<MyTD_Sections_NetworkManager>());
    setLoginNetworkManager(std::make_shared<MyTD_Login_NetworkManager>());
}

bool MyTD_NetworkManager::isConnected() const { return _isOnline.load(); }

void MyTD_NetworkManager::checkVersion(VersionCompletion completion) {
    // Reads the same location as the version watch, but only once and for this caller, without
    // posting the event. The completion therefore runs on the delivery queue, not on the main
    // queue.
    readValueOnce(versionRef_, "MyTD_NetworkManager:checkVersion",
                  [completion = std::move(completion)](const std::optional<DataSnapshot>& snapshot,
                                                       const std::optional<platform::Error>& error) {
                      if (!completion) return;
                      if (error) return completion(std::nullopt, error);
                      // The snapshot can be dereferenced here because readValueOnce answers either
                      // a snapshot or an error, and the error case has already returned.
                      nlohmann::json value = snapshot->value();
                      if (value.is_null()) return completion(std::nullopt, genericError());
                      completion(std::move(value), std::nullopt);
                  });
}

void MyTD_NetworkManager::readValueOnce(const platform::cloud::DatabaseQuery& query, std::string label,
                                        SnapshotCompletion completion) {
    // The database answers once, by the value or by the cancel; either way the answer moves off the
    // main queue before the completion parses it, behind the listener deliveries raised before it, so that
    // what it stores is never older than what they stored.
    auto answer = [completion = std::move(completion)](std::optional<DataSnapshot> snapshot,
                                                       std::optional<platform::Error> error) {
        // The completion is copied into the queued task rather than moved, since this lambda is
        // not mutable and its captures are const. The snapshot and the error are by-value
        // parameters and can be moved.
        MyTD_CloudListener::deliveryQueue().async([completion, snapshot = std::move(snapshot), error = std::move(error)] {
            if (completion) completion(snapshot, error);
        });
    };
    // Both callbacks hold their own copy of answer, as only one of them will be called. The label
    // serves only the log line of the failing one.
    query.observeSingle(
        DatabaseEventType::Value,
        [answer](const DataSnapshot& snapshot, const auto&) { answer(snapshot, std::nullopt); },
        [answer, label = std::move(label)](const platform::Error& error) {
            logFailure(label, error);
            answer(std::nullopt, error);
        });
}

// Registry -----------------------------------------------------------------------------------------------

std::optional<MyTD_NetworkData_Handler> MyTD_NetworkManager::getHandlerFromList(MyTD_NetworkData_HandlerList& list,
                                                                               std::string_view path,
                                                                               std::string_view type) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:getHandlerFromList");
    // Answers a copy of the record, so the listener may already have been detached by another
    // thread when the caller uses it.
    return list.find(path, type);
}

MyTD_NetworkData_Handler MyTD_NetworkManager::addHandlerToList(MyTD_NetworkData_HandlerList& list,
                                                               platform::cloud::ObserverHandle handle,
                                                               const DatabaseReference& ref, std::string_view type) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:addHandlerToList");
    // The list is keyed by ref.url(), so later lookups and removals must pass that same absolute
    // address as path. On a duplicate, entry is the record that was there first. The handles are
    // compared as well, so that recording the same listener twice does not detach the one in use.
    auto [entry, added] = list.insert(MyTD_NetworkData_Handler{std::string(type), ref.url(), ref, handle});
    // A second listener of a recorded location and type could never be detached through the registry and
    // would double every event: it goes at once.
    if (!added && entry.handler != handle) {
        platform::systemLog("MyTD_NetworkManager:addHandlerToList detached a second listener of " + entry.absolutePath +
                            " " + std::string(type));
        ref.removeObserver(handle);
    }
    // The caller gets the record that stays in the list, whose handle can differ from the one
    // passed in.
    return entry;
}

void MyTD_NetworkManager::removeHandlerFromList(MyTD_NetworkData_HandlerList& list, std::string_view path,
                                                std::string_view type) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:removeHandlerFromList");
    // The record leaves the list before the listener is detached, and the list's lock is free
    // again by then. If two threads remove the same location and type, only one receives the
    // entry, so the observer is removed once. An unknown pair does nothing.
    if (auto entry = list.take(path, type)) entry->refPath.removeObserver(entry->handler);
}

void MyTD_NetworkManager::removeHandlerFromList(MyTD_NetworkData_HandlerList& list, std::string_view path) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:removeHandlerFromList");
    // The list has no lookup by address alone, so the types are tried in turn, and those without
    // an entry are skipped. A new handler type must be added here too, or its listeners would
    // survive a removal by location.
    for (const std::string_view type : {MyTD_HANDLER_TYPE_ADDED, MyTD_HANDLER_TYPE_REMOVE, MyTD_HANDLER_TYPE_UPDATE}) {
        removeHandlerFromList(list, path, type);
    }
}

void MyTD_NetworkManager::removeAllHandlers(MyTD_NetworkData_HandlerList& list) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:removeAllHandlers");
    // The list is emptied in one step and the listeners are detached from the returned copy. A
    // listener recorded while this loop runs stays in the list and stays attached.
    for (const auto& entry : list.takeAll()) entry.refPath.removeObserver(entry.handler);
}

void MyTD_NetworkManager::removeAllHandlers() {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:removeAllHandlers");
    // The messages manager is swept in two calls, one for each value of its flag. The connection
    // and version watches are not touched by this method; they last until the destructor.
    if (auto messages = messagesNetworkManager()) {
        messages->removeAllHandlersOnMessages(true);
        messages->removeAllHandlersOnMessages(false);
    }
    // A generic lambda lets one body serve the different manager types and skip a manager that is
    // not set.
    const auto sweep = [](const auto& manager) {
        if (manager) manager->removeAllHandlers();
    };
    sweep(postsNetworkManager());
    sweep(conversationsNetworkManager());
    sweep(usersNetworkManager());
    sweep(invitationsNetworkManager());
    sweep(constantsNetworkManager());
    sweep(sectionsNetworkManager());
}

// Writes -------------------------------------------------------------------------------------------------

void MyTD_NetworkManager::updateChildValuesOnRef(const DatabaseReference& ref, nlohmann::json values,
                                                 WriteCompletion completion) {
    // Without a connection the values are never handed to the database, so nothing is left to be
    // written later. This answer comes at once on the calling thread, unlike the one below, which
    // comes on the main queue.
    if (!isConnected()) {
        if (completion) completion(genericError(), ref);
        return;
    }
    // The answer waits behind the listener deliveries the database raised before it: a refused write's undo
    // is stored by then, so the caller that reads the store again sees what the cloud holds.
    ref.updateChildValues(std::move(values), [ref, completion = std::move(completion)](
                                                 const std::optional<platform::Error>& error, const DatabaseReference&) {
        if (!completion) return;
        // The delivery queue is used here only for its order: the inner step moves the completion
        // to the main queue. The ref answered is the one the caller passed, not the one the
        // database hands back.
        MyTD_CloudListener::deliveryQueue().async([ref, completion, error] {
            platform::Device::current().mainQueue().async([ref, completion, error] { completion(error, ref); });
        });
    });
}

void MyTD_NetworkManager::addValueToCounter(const DatabaseReference& ref, int32_t value) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:addValueToCounter");
    // The new value depends only on the current value and the captured amount, so the function
    // gives the right sum again if the transaction reruns it on a newer value. With an amount of
    // 1, an absent node becomes 1; with -2, a count of 5 becomes 3.
    ref.runTransaction([value, path = ref.url()](const nlohmann::json& current) -> std::optional<nlohmann::json> {
        const auto count = counterValue(current);
        if (!count) {
            platform::systemLog("MyTD_NetworkManager:addValueToCounter no counter at " + path);
            // A node holding text, an object or a number out of range gets no new value. The
            // caller is not told, as this method has no completion; only the log shows it.
            return std::nullopt;
        }
        return wrappingSum(*count, value);
    });
}

void MyTD_NetworkManager::addWholeValueToCounter(const DatabaseReference& ref, double value) {
    // NaN and the infinities are dropped without a log line, since no whole amount can be made
    // from them.
    if (!std::isfinite(value)) return;
    // The fraction is cut first, so -2.7 adds -2. The clamp must come before the cast:
    // 3000000000.0 becomes 2147483647 instead of an undefined conversion. Only the amount is
    // limited; the sum in addValueToCounter can still wrap.
    addValueToCounter(ref, static_cast<int32_t>(std::clamp(std::trunc(value), double{std::numeric_limits<int32_t>::min()},
                                                           double{std::numeric_limits<int32_t>::max()})));
}

// Files --------------------------------------------------------------------------------------------------

void MyTD_NetworkManager::uploadFileAndGetUrl(platform::Bytes data, std::string_view path,
                                              UploadCompletion completion) {
    if (!isConnected()) {
        if (completion) completion(std::nullopt, genericError());
        return;
    }
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:uploadFileAndGetUrl");
    // The environment's root folder is put in front here and in removeFile, so callers pass the
    // path without it.
    const std::string storagePath = std::string(kEnvironmentRootName) + "/" + std::string(path);
    using platform::cloud::StorageClient;
    device_.shared<StorageClient>().put(
        storagePath, std::move(data), std::nullopt, nullptr,
        [storagePath,
         completion = std::move(completion)](const platform::Result<platform::cloud::StorageMetadata>& stored) {
            // A failed upload ends here with the storage error, and no address is requested.
            if (!stored.ok()) {
                if (completion) completion(std::nullopt, stored.error);
                return;
            }
            // The second step asks for the address of the path just stored. It goes through the
            // current Device rather than device_, so the callback captures no this and does not
            // depend on the manager still existing. If this step fails, the caller gets an error
            // although the file has been stored.
            platform::Device::current().shared<StorageClient>().downloadAddress(
                storagePath, [completion](const platform::Result<std::string>& address) {
                    if (completion) completion(address.value, address.error);
                });
        });
}

void MyTD_NetworkManager::removeFile(std::string_view path,
                                     std::function<void(const std::optional<platform::Error>& error)> completion) {
    if (!isConnected()) {
        if (completion) completion(genericError());
        return;
    }
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:removeFile");
    // The path must be relative to the environment's root folder, as given to uploadFileAndGetUrl,
    // not the download address which that method answers.
    device_.shared<platform::cloud::StorageClient>().remove(
        std::string(kEnvironmentRootName) + "/" + std::string(path),
        [completion = std::move(completion)](const platform::OptionalError& error) {
            if (completion) completion(error);
        });
}

void MyTD_NetworkManager::downloadDataFromUrl(const std::optional<std::string>& url,
                                              MyTD_DataDownloader::Completion completion,
                                              MyTD_DataDownloader::Progress progress) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:downloadDataFromUrl");
    // Only a missing url is caught here; an empty text is passed on to the downloader.
    if (!url) {
        platform::systemLog("downloadDataFromUrl: url NULL");
        if (completion) completion(std::nullopt, genericError());
        return;
    }
    // A new downloader is made for each call, so downloads share no downloader, and this method
    // keeps no reference to it after returning.
    auto downloader = std::make_shared<MyTD_DataDownloader>(device_);
    downloader->downloadDataFromUrl(*url, std::move(completion), std::move(progress));
}

// The short form for callers that need only the bytes: the error is dropped, so none stands for a
// failed download as well as for a missing url.
void MyTD_NetworkManager::downloadDataFromUrl(const std::optional<std::string>& url, DataCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:downloadDataFromUrl");
    if (!url) {
        if (completion) completion(std::nullopt);
        return;
    }
    std::make_shared<MyTD_DataDownloader>(device_)->downloadDataFromUrl(
        *url,
        [completion = std::move(completion)](const std::optional<platform::Bytes>& data, const auto&) {
            if (completion) completion(data);
        },
        nullptr);
}

// Cloud managers -----------------------------------------------------------------------------------------

void MyTD_NetworkManager::setMessagesNetworkManager(std::shared_ptr<MyTD_Messages_NetworkManager> manager) {
    // The setters only swap the pointer. They do not detach the listeners of the manager being
    // replaced, so a caller that needs that must sweep it first.
    messagesNetworkManager_.store(std::move(manager));
}
void MyTD_NetworkManager::setPostsNetworkManager(std::shared_ptr<MyTD_Posts_NetworkManager> manager) {
    postsNetworkManager_.store(std::move(manager));
}
void MyTD_NetworkManager::setConversationsNetworkManager(std::shared_ptr<MyTD_Conversations_NetworkManager> manager) {
    conversationsNetworkManager_.store(std::move(manager));
}
void MyTD_NetworkManager::setUsersNetworkManager(std::shared_ptr<MyTD_Users_NetworkManager> manager) {
    usersNetworkManager_.store(std::move(manager));
}
void MyTD_NetworkManager::setInvitationsNetworkManager(std::shared_ptr<MyTD_Invitations_NetworkManager> manager) {
    invitationsNetworkManager_.store(std::move(manager));
}
void MyTD_NetworkManager::setConstantsNetworkManager(std::shared_ptr<MyTD_Constants_NetworkManager> manager) {
    constantsNetworkManager_.store(std::move(manager));
}
void MyTD_NetworkManager::setSectionsNetworkManager(std::shared_ptr<MyTD_Sections_NetworkManager> manager) {
    sectionsNetworkManager_.store(std::move(manager));
}
// Unlike the seven managers set above, this one is not visited by removeAllHandlers.
void MyTD_NetworkManager::setLoginNetworkManager(std::shared_ptr<MyTD_Login_NetworkManager> manager) {
    loginNetworkManager_.store(std::move(manager));
}

}  // namespace tandivo
