#pragma once
// The data layer's one door to the cloud services: the online flag (from ".info/connected", announced by
// MyTD_EVENT_CONNECTED / MyTD_EVENT_DISCONNECTED), the minimum-version watch, the eight cloud managers, the
// listener registry over each manager's own list and the log-out sweep, the guarded multi-path write, the
// counter transaction, the guarded upload and the downloads. One per Device (MyTandivo networkManager);
// creating it attaches its two watches, which stay for its life. Any thread may call it: each operation
// says where its answer runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/MyTD_DataDownloader.h"
#include "core/MyTD_NetworkData_Handler.h"
#include "core/MyTD_NetworkData_HandlerList.h"
#include "platform/cloud/database/query.h"
#include "platform/cloud/database/reference.h"
#include "platform/cloud/database/snapshot.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform {
class Device;
}

namespace tandivo {

class MyTD_Messages_NetworkManager;
class MyTD_Posts_NetworkManager;
class MyTD_Conversations_NetworkManager;
class MyTD_Users_NetworkManager;
class MyTD_Invitations_NetworkManager;
class MyTD_Constants_NetworkManager;
class MyTD_Sections_NetworkManager;
class MyTD_Login_NetworkManager;

// Posted on the main queue, no user information, once per answer of the connection watch.
inline constexpr const char* MyTD_EVENT_CONNECTED = "MyTD_EVENT_CONNECTED";
inline constexpr const char* MyTD_EVENT_DISCONNECTED = "MyTD_EVENT_DISCONNECTED";
// Posted on the main queue when the minimum version is set or changes, with {"APP_MIN_VERSION_ALLOWED": value}.
inline constexpr const char* MyTD_EVENT_PUBLIC_VERSION_UPDATED = "MyTD_EVENT_PUBLIC_VERSION_UPDATED";
inline constexpr const char* APP_MIN_VERSION_ALLOWED = "APP_MIN_VERSION_ALLOWED";

// Identifiers of the remote constants that hold the video session service's addresses and pass values.
inline constexpr const char* STREAMING_GET_TIMESTAMP_URL = "STREAMING_GET_TIMESTAMP_URL";
inline constexpr const char* STREAMING_CREATE_SESSION_1V1_URL = "STREAMING_CREATE_SESSION_1V1_URL";
inline constexpr const char* CREATE_SESSION_GROUP_URL = "CREATE_SESSION_GROUP_URL";
inline constexpr const char* CREATE_TOKEN_URL = "CREATE_TOKEN_URL";
inline constexpr const char* CREATE_SESSION_PWD_INPUT = "CREATE_SESSION_PWD_INPUT";
inline constexpr const char* CREATE_SESSION_PWD_OUTPUT = "CREATE_SESSION_PWD_OUTPUT";
inline constexpr const char* CREATE_TOKEN_PWD_INPUT = "CREATE_TOKEN_PWD_INPUT";
inline constexpr const char* CREATE_TOKEN_PWD_OUTPUT = "CREATE_TOKEN_PWD_OUTPUT";

class MyTD_NetworkManager {
public:
    using WriteCompletion = std::function<void(const std::optional<platform::Error>& error,
                                               const platform::cloud::DatabaseReference& ref)>;
    using VersionCompletion =
        std::function<void(const std::optional<nlohmann::json>& value, const std::optional<platform::Error>& error)>;
    using SnapshotCompletion = std::function<void(const std::optional<platform::cloud::DataSnapshot>& snapshot,
                                                  const std::optional<platform::Error>& error)>;
    using UploadCompletion =
        std::function<void(const std::optional<std::string>& url, const std::optional<platform::Error>& error)>;
    using DataCompletion = std::function<void(const std::optional<platform::Bytes>& data)>;

    // Attaches the connection and version watches; the flag is false until the first answer.
    explicit MyTD_NetworkManager(platform::Device& device);
    ~MyTD_NetworkManager();
    MyTD_NetworkManager(const MyTD_NetworkManager&) = delete;
    MyTD_NetworkManager& operator=(const MyTD_NetworkManager&) = delete;

    // Creates the eight cloud managers (messages, posts, conversations, users, invitations, constants,
    // sections, log-in); they attach nothing until their domains start.
    void initialize();

    // The last answer of the connection watch; false before the first.
    bool isConnected() const;

    // The minimum version once, answered as readValueOnce answers: (value, none), or (none, the
    // generic error) when the node does not exist, or (none, the database's error) when it refuses the read.
    void checkVersion(VersionCompletion completion);

    // One value read of query, answered exactly once on the delivery queue (MyTD_CloudListener), behind the
    // listener deliveries raised before it: (snapshot, none), or,
    // when the database cancels the read, (none, its error) after a log line "<label> with error: ...".
    void readValueOnce(const platform::cloud::DatabaseQuery& query, std::string label, SnapshotCompletion completion);

    // Registry over the caller's list ------------------------------------------------------------------

    // The entry of that absolute address and type (exact texts), or none.
    std::optional<MyTD_NetworkData_Handler> getHandlerFromList(MyTD_NetworkData_HandlerList& list,
                                                               std::string_view path, std::string_view type);
    // Records handle under ref's absolute address and type, and answers the entry now in the list. One
    // listener per address and type: when one is recorded already, it stays and the new listener (a
    // different handle) is detached at once.
    MyTD_NetworkData_Handler addHandlerToList(MyTD_NetworkData_HandlerList& list,
                                              platform::cloud::ObserverHandle handle,
                                              const platform::cloud::DatabaseReference& ref, std::string_view type);
    // Forgets and detaches the listener of that address and type; nothing when none is recorded.
    void removeHandlerFromList(MyTD_NetworkData_HandlerList& list, std::string_view path, std::string_view type);
    // The same for the ADDED, REMOVE and UPDATE types of the address, in that order.
    void removeHandlerFromList(MyTD_NetworkData_HandlerList& list, std::string_view path);
    // Empties the list and detaches every listener it held, first to last.
    void removeAllHandlers(MyTD_NetworkData_HandlerList& list);
    // The log-out sweep: both lists of the messages manager (per-message, then per-conversation), then the
    // posts, conversations, users, invitations, constants and sections managers. The two watches stay.
    void removeAllHandlers();

    // Writes ------------------------------------------------------------------------------------------------

    // values (relative paths below ref to values) as one multi-path update. Online: completion on the main
    // queue with the database's answer and ref, once the listener deliveries raised before that answer are
    // stored (MyTD_CloudListener::deliveryQueue). Offline: nothing is written (nor queued) and the completion
    // runs at once, on the calling thread, with the generic error and ref.
    void updateChildValuesOnRef(const platform::cloud::DatabaseReference& ref, nlohmann::json values,
                                WriteCompletion completion);
    // Adds value to the 32-bit counter at ref by a transaction (an absent node counts as 0, the sum wraps
    // as 32-bit integers do). A node that holds no number is left alone. No answer, no online test.
    void addValueToCounter(const platform::cloud::DatabaseReference& ref, int32_t value);
    // The same with the whole part of a measured amount (seconds, say), held to the counter's 32-bit range
    // so that no value is undefined behaviour; NaN and infinities add nothing.
    void addWholeValueToCounter(const platform::cloud::DatabaseReference& ref, double value);

    // Files -------------------------------------------------------------------------------------------------

    // Stores data at "<environment root>/<path>" and answers its download address. Offline: nothing is
    // sent and the completion runs at once, on the calling thread, with the generic error. Otherwise on the
    // main queue: (address, none) or (none, the storage service's error).
    void uploadFileAndGetUrl(platform::Bytes data, std::string_view path, UploadCompletion completion);
    // Deletes the file at "<environment root>/<path>". Offline: nothing is sent and the completion runs at
    // once, on the calling thread, with the generic error. Otherwise on the main queue: none, or the storage
    // service's error (ObjectNotFound when there is no such file). The completion may be empty.
    void removeFile(std::string_view path, std::function<void(const std::optional<platform::Error>& error)> completion);
    // Downloads url with progress (MyTD_DataDownloader); no url: the generic error at once.
    void downloadDataFromUrl(const std::optional<std::string>& url, MyTD_DataDownloader::Completion completion,
                             MyTD_DataDownloader::Progress progress);
    // Downloads url; the completion gets the bytes on the main queue, or none when anything failed (at
    // once when there is no url).
    void downloadDataFromUrl(const std::optional<std::string>& url, DataCompletion completion);

    // Video session service (core/MyTD_NetworkManager_Streaming.cpp) ---------------------------------------
    // The service's addresses and pass values are remote constants, read from the local copy at every call.
    // Every completion is called exactly once, always later and on the background global queue; a failure
    // of any kind (a constant missing, the server time, a status other than 200, an answer without its
    // value or one that does not decrypt) gives (none, the generic error). Nothing logs a token, a checksum
    // or a pass value.

    using StreamingTimestampCompletion =
        std::function<void(int64_t timestamp, const std::optional<platform::Error>& error)>;
    using StreamingValueCompletion =
        std::function<void(const std::optional<std::string>& value, const std::optional<platform::Error>& error)>;

    // The service's time in milliseconds (a fraction cut off), or (0, the generic error).
    void streaming_getTimestampOnServer(StreamingTimestampCompletion completion);
    // A new video session id for the conversation, from the one-to-one address for the type "1_V_1" and from
    // the group address for every other type.
    void streaming_getSessionForConversation(const std::string& conversationId, const std::string& conversationType,
                                             const std::string& userId, StreamingValueCompletion completion);
    // The user's access token for the video session.
    void streaming_getTokenForSession(const std::string& sessionId, const std::string& userId,
                                      StreamingValueCompletion completion);
    // The checks of the two requests: lower-case hex SHA-256 of "<subject>_<time>_<input pass or "">_<user id>".
    std::string streaming_checkSum_createSession(const std::string& conversationId, const std::string& userId,
                                                 int64_t timestamp);
    std::string streaming_checkSum_createToken(const std::string& sessionId, const std::string& userId,
                                               int64_t timestamp);
    // The received value opened with the output pass of its request (strict Base64, AES-256-CBC keyed by
    // the pass, IV from the checksum); passed on unchanged when no output pass is stored; none when it does
    // not decrypt.
    std::optional<std::string> decryptSessionIdReceived(const std::string& received, const std::string& checksum);
    std::optional<std::string> decryptTokenReceived(const std::string& received, const std::string& checksum);

    // The cloud managers: empty until initialize() -------------------------------------------------------

    std::shared_ptr<MyTD_Messages_NetworkManager> messagesNetworkManager() const {
        return messagesNetworkManager_.load();
    }
    std::shared_ptr<MyTD_Posts_NetworkManager> postsNetworkManager() const {
        return postsNetworkManager_.load();
    }
    std::shared_ptr<MyTD_Conversations_NetworkManager> conversationsNetworkManager() const {
        return conversationsNetworkManager_.load();
    }
    std::shared_ptr<MyTD_Users_NetworkManager> usersNetworkManager() const {
        return usersNetworkManager_.load();
    }
    std::shared_ptr<MyTD_Invitations_NetworkManager> invitationsNetworkManager() const {
        return invitationsNetworkManager_.load();
    }
    std::shared_ptr<MyTD_Constants_NetworkManager> constantsNetworkManager() const {
        return constantsNetworkManager_.load();
    }
    std::shared_ptr<MyTD_Sections_NetworkManager> sectionsNetworkManager() const {
        return sectionsNetworkManager_.load();
    }
    std::shared_ptr<MyTD_Login_NetworkManager> loginNetworkManager() const {
        return loginNetworkManager_.load();
    }

    void setMessagesNetworkManager(std::shared_ptr<MyTD_Messages_NetworkManager> manager);
    void setPostsNetworkManager(std::shared_ptr<MyTD_Posts_NetworkManager> manager);
    void setConversationsNetworkManager(std::shared_ptr<MyTD_Conversations_NetworkManager> manager);
    void setUsersNetworkManager(std::shared_ptr<MyTD_Users_NetworkManager> manager);
    void setInvitationsNetworkManager(std::shared_ptr<MyTD_Invitations_NetworkManager> manager);
    void setConstantsNetworkManager(std::shared_ptr<MyTD_Constants_NetworkManager> manager);
    void setSectionsNetworkManager(std::shared_ptr<MyTD_Sections_NetworkManager> manager);
    void setLoginNetworkManager(std::shared_ptr<MyTD_Login_NetworkManager> manager);

private:
    void setConnectionCheck();
    void setVersionCheck();

    platform::Device& device_;
    // Written by the connection watch on the main queue, read from any thread.
    std::atomic<bool> _isOnline{false};
    const platform::cloud::DatabaseReference connectionRef_;  // ".info/connected"
    const platform::cloud::DatabaseReference versionRef_;     // <root>/public/APP_MIN_VERSION_ALLOWED
    platform::cloud::ObserverHandle connectionHandle_ = 0;
    platform::cloud::ObserverHandle versionHandle_ = 0;

    // Created on the main queue by configure, read by the domains from any thread.
    std::atomic<std::shared_ptr<MyTD_Messages_NetworkManager>> messagesNetworkManager_;
    std::atomic<std::shared_ptr<MyTD_Posts_NetworkManager>> postsNetworkManager_;
    std::atomic<std::shared_ptr<MyTD_Conversations_NetworkManager>> conversationsNetworkManager_;
    std::atomic<std::shared_ptr<MyTD_Users_NetworkManager>> usersNetworkManager_;
    std::atomic<std::shared_ptr<MyTD_Invitations_NetworkManager>> invitationsNetworkManager_;
    std::atomic<std::shared_ptr<MyTD_Constants_NetworkManager>> constantsNetworkManager_;
    std::atomic<std::shared_ptr<MyTD_Sections_NetworkManager>> sectionsNetworkManager_;
    std::atomic<std::shared_ptr<MyTD_Login_NetworkManager>> loginNetworkManager_;
};

}  // namespace tandivo
