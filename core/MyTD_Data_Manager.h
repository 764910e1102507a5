#pragma once
// The data layer's domain side: holds the eleven domain managers, answers who is logged in, runs the
// log-in start after a successful sign-in or registration, and uploads a new file with its thumbnail into
// the media cache and the cloud storage. One per Device (MyTandivo dataManager); any thread may call it.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform {
class Device;
}

namespace tandivo {

class MyTD_Messages_Manager;
class MyTD_Posts_Manager;
class MyTD_Users_Public_Manager;
class MyTD_Users_Private_Manager;
class MyTD_Conversations_Manager;
class MyTD_Invitations_Manager;
class MyTD_Constants_Manager;
class MyTD_Sections_Manager;
class MyTD_User_Logged_Manager;
class MyTD_Media_Manager;
class MyTD_UnreadMessagesCounter_Manager;

class MyTD_Data_Manager : public std::enable_shared_from_this<MyTD_Data_Manager> {
public:
    using LoginCompletion = std::function<void(const std::optional<platform::Error>& error)>;
    using UploadCompletion = std::function<void(const std::optional<std::string>& dataUrl,
                                                const std::optional<std::string>& thumbnailUrl,
                                                const std::optional<platform::Error>& error)>;

    explicit MyTD_Data_Manager(platform::Device& device);
    MyTD_Data_Manager(const MyTD_Data_Manager&) = delete;
    MyTD_Data_Manager& operator=(const MyTD_Data_Manager&) = delete;

    // Creates the eleven domain managers (they start nothing) and makes the store's owner-scoped tables
    // follow getUserLoggedId. Called once by MyTandivo::configure.
    void initialize();

    // The id of the user signed in on this Device, or none.
    std::optional<std::string> getUserLoggedId() const;

    // The log-in start, after authentication succeeded: the logged user's local records, then the domain
    // managers' starts (invitations, conversations, constants, sections, posts). Returns at once; the
    // completion (may be empty) answers later on a background queue.
    void initializeProfileJustLoggedIn(LoginCompletion completion);

    // Stores the new file and its thumbnail in the cache entry of mediaId (made for the logged user when
    // missing; its other fields stay), valid and without addresses, then uploads the thumbnail to
    // thumbnailPath and the file to dataPath and stores their download addresses. The completion (may be
    // empty) gets (file address, thumbnail address, none), or (none, none, the generic error) for any
    // failure: an unsafe media id or a missing path (nothing stored, nothing uploaded), either upload
    // refused (the entry keeps its bytes, valid, without addresses; after a refused thumbnail the file is
    // not uploaded). It runs on the main queue, or at once on the calling thread when offline or refused.
    void uploadSaveNewMedia(const std::string& mediaId, const std::string& mediaType, platform::Bytes data,
                            platform::Bytes thumbnail, const std::optional<std::string>& dataPath,
                            const std::optional<std::string>& thumbnailPath, UploadCompletion completion);

    // The domain managers: empty until initialize() ------------------------------------------------------

    std::shared_ptr<MyTD_Messages_Manager> messagesManager() const { return messagesManager_.load(); }
    std::shared_ptr<MyTD_Posts_Manager> postsManager() const { return postsManager_.load(); }
    std::shared_ptr<MyTD_Users_Public_Manager> usersPublicManager() const { return usersPublicManager_.load(); }
    std::shared_ptr<MyTD_Users_Private_Manager> usersPrivateManager() const { return usersPrivateManager_.load(); }
    std::shared_ptr<MyTD_Conversations_Manager> conversationsManager() const { return conversationsManager_.load(); }
    std::shared_ptr<MyTD_Invitations_Manager> invitationsManager() const { return invitationsManager_.load(); }
    std::shared_ptr<MyTD_Constants_Manager> constantsManager() const { return constantsManager_.load(); }
    std::shared_ptr<MyTD_Sections_Manager> sectionsManager() const { return sectionsManager_.load(); }
    std::shared_ptr<MyTD_User_Logged_Manager> userLoggedManager() const { return userLoggedManager_.load(); }
    std::shared_ptr<MyTD_Media_Manager> mediaManager() const { return mediaManager_.load(); }
    std::shared_ptr<MyTD_UnreadMessagesCounter_Manager> unreadMessageManager() const {
        return unreadMessageManager_.load();
    }

    void setMessagesManager(std::shared_ptr<MyTD_Messages_Manager> manager) { messagesManager_.store(std::move(manager)); }
    void setPostsManager(std::shared_ptr<MyTD_Posts_Manager> manager) { postsManager_.store(std::move(manager)); }
    void setUsersPublicManager(std::shared_ptr<MyTD_Users_Public_Manager> manager) {
        usersPublicManager_.store(std::move(manager));
    }
    void setUsersPrivateManager(std::shared_ptr<MyTD_Users_Private_Manager> manager) {
        usersPrivateManager_.store(std::move(manager));
    }
    void setConversationsManager(std::shared_ptr<MyTD_Conversations_Manager> manager) {
        conversationsManager_.store(std::move(manager));
    }
    void setInvitationsManager(std::shared_ptr<MyTD_Invitations_Manager> manager) {
        invitationsManager_.store(std::move(manager));
    }
    void setConstantsManager(std::shared_ptr<MyTD_Constants_Manager> manager) { constantsManager_.store(std::move(manager)); }
    void setSectionsManager(std::shared_ptr<MyTD_Sections_Manager> manager) { sectionsManager_.store(std::move(manager)); }
    void setUserLoggedManager(std::shared_ptr<MyTD_User_Logged_Manager> manager) {
        userLoggedManager_.store(std::move(manager));
    }
    void setMediaManager(std::shared_ptr<MyTD_Media_Manager> manager) { mediaManager_.store(std::move(manager)); }
    void setUnreadMessageManager(std::shared_ptr<MyTD_UnreadMessagesCounter_Manager> manager) {
        unreadMessageManager_.store(std::move(manager));
    }

private:
    // The steps of the log-in start after the local records.
    void initializeProfileJustLogged(LoginCompletion completion);
    void initializeAllOtherStuff();

    platform::Device& device_;

    std::atomic<std::shared_ptr<MyTD_Messages_Manager>> messagesManager_;
    std::atomic<std::shared_ptr<MyTD_Posts_Manager>> postsManager_;
    std::atomic<std::shared_ptr<MyTD_Users_Public_Manager>> usersPublicManager_;
    std::atomic<std::shared_ptr<MyTD_Users_Private_Manager>> usersPrivateManager_;
    std::atomic<std::shared_ptr<MyTD_Conversations_Manager>> conversationsManager_;
    std::atomic<std::shared_ptr<MyTD_Invitations_Manager>> invitationsManager_;
    std::atomic<std::shared_ptr<MyTD_Constants_Manager>> constantsManager_;
    std::atomic<std::shared_ptr<MyTD_Sections_Manager>> sectionsManager_;
    std::atomic<std::shared_ptr<MyTD_User_Logged_Manager>> userLoggedManager_;
    std::atomic<std::shared_ptr<MyTD_Media_Manager>> mediaManager_;
    std::atomic<std::shared_ptr<MyTD_UnreadMessagesCounter_Manager>> unreadMessageManager_;
};

}  // namespace tandivo
