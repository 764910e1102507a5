/*
 * Sets up the domain managers, runs the start after a log-in and uploads new media. The log-in
 * start is a chain of callbacks: the member's public record is checked, and created if missing,
 * then the private one in the same way, and then the domain managers start. An upload first stores
 * the bytes in the media table, then sends the thumbnail, then the file, and last adds both
 * addresses to the stored entry. Managers are reached through getters that are empty before
 * initialize, hence the null checks. Errors travel to the caller's completion.
 */
#include "core/MyTD_Data_Manager.h"

#include <mutex>

#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Invitations_Manager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_Users_NetworkManager.h"
#include "users/MyTD_Users_Private_Manager.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {

MyTD_Data_Manager::MyTD_Data_Manager(platform::Device& device) : device_(device) {}

// The object must already be owned by a shared_ptr here: weak_from_this would otherwise be empty,
// and the store's tables would find nobody logged in.
void MyTD_Data_Manager::initialize() {
    MyTD_Utils::logCurrentMethod("MyTD_Data_Manager:initialize");
    setMessagesManager(std::make_shared<MyTD_Messages_Manager>());
    setPostsManager(std::make_shared<MyTD_Posts_Manager>());
    setConversationsManager(std::make_shared<MyTD_Conversations_Manager>());
    setUsersPublicManager(std::make_shared<MyTD_Users_Public_Manager>());
    setUsersPrivateManager(std::make_shared<MyTD_Users_Private_Manager>());
    setInvitationsManager(std::make_shared<MyTD_Invitations_Manager>());
    setConstantsManager(std::make_shared<MyTD_Constants_Manager>());
    setSectionsManager(std::make_shared<MyTD_Sections_Manager>());
    setUserLoggedManager(std::make_shared<MyTD_User_Logged_Manager>());
    setMediaManager(std::make_shared<MyTD_Media_Manager>());
    setUnreadMessageManager(std::make_shared<MyTD_UnreadMessagesCounter_Manager>());
    // The store's owner-scoped tables read and write the rows of whoever is logged in. Held weakly: the
    // Device's objects go in reverse order of creation, and the store may outlive this manager.
    MyTandivo::dbManager().setLoggedUserIdFunction([weak = weak_from_this()]() -> std::optional<std::string> {
        // Once this manager is gone the answer is none, the same as nobody logged in, so
        // MyTD_DBSaveOwner then gives no owner.
        if (auto self = weak.lock()) return self->getUserLoggedId();
        return std::nullopt;
    });
}

// Reads the Device's credentials on each call and keeps no copy, so a log-in or log-out shows at
// the next call. An empty user id means nobody is logged in.
std::optional<std::string> MyTD_Data_Manager::getUserLoggedId() const {
    std::string userId = device_.credentials().get().userId;
    if (userId.empty()) return std::nullopt;
    return userId;
}

// Log-in start ------------------------------------------------------------------------------------------

void MyTD_Data_Manager::initializeProfileJustLoggedIn(LoginCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Data_Manager:initializeProfileJustLoggedIn");
    // The local records are set up before the network checks of the next step begin.
    if (auto userLogged = userLoggedManager()) userLogged->initialize();
    initializeProfileJustLogged(std::move(completion));
}

namespace {

using LoginCompletion = MyTD_Data_Manager::LoginCompletion;
constexpr int32_t kNodeMissing = 99;

// The code counts only together with an empty domain: 99 with a domain set is some other failure
// and must not lead to a record being created.
bool isNodeMissing(const std::optional<platform::Error>& error) {
    return error && error->code == kNodeMissing && error->domain.empty();
}

// The private part of the log-in start; earlier is the public creation's error, which the completion
// carries when nothing later failed. The user is marked online after the completion in every case. The
// completion always runs on the background queue, also after a write answered on the main queue.
void initializeMyUserPrivate(const std::shared_ptr<MyTD_Users_NetworkManager>& users, std::function<void()> startOthers,
                             std::optional<platform::Error> earlier, LoginCompletion completion) {
    // Holds users and the completion by value, so both last until the background task has run,
    // whichever branch below calls it.
    const auto finish = [users, completion](const std::optional<platform::Error>& error) {
        platform::Device::current().world().globalQueue(platform::Priority::Background).async([=] {
            if (completion) completion(error);
            users->setOnline();
        });
    };
    users->checkMyUserPrivateWithCompletion([=](const std::optional<MyTD_User_Private>&,
                                                const std::optional<platform::Error>& error) {
        if (!error) {
            users->synchMyUserPrivate();
            startOthers();
            return finish(earlier);
        }
        // Any other error ends the private part here: no record is written, since the existing one
        // may just have been unreachable, and the other managers are not started.
        if (!isNodeMissing(error)) return finish(error);
        // The missing record is written now. A failed write does not stop the start: the sync and
        // the other managers go ahead, and the error is only reported. It goes before the earlier
        // one: with both a creation error and a write error the completion gets the write error,
        // with only the first it gets that.
        users->updateMyUserPrivateWithCompletion([=](const std::optional<platform::Error>& writeError) {
            users->synchMyUserPrivate();
            startOthers();
            finish(writeError ? writeError : earlier);
        });
    });
}

}  // namespace

// Handles the public record and hands over to initializeMyUserPrivate. Found: sync and go on.
// Missing: create, sync and go on, even if the creation failed. Any other error: report it and
// stop.
void MyTD_Data_Manager::initializeProfileJustLogged(LoginCompletion completion) {
    const auto users = MyTandivo::networkManager().usersNetworkManager();
    if (!users) {
        // Posted rather than called directly, so the caller's completion does not run inside its
        // own call.
        device_.world().globalQueue(platform::Priority::Background).async([completion = std::move(completion)] {
            if (completion) completion(MyTD_Utils::createGenericErrorWithCode(0));
        });
        return;
    }
    // The strong reference keeps this manager alive until the network answers are in, as nothing
    // else in the chain holds it.
    auto startOthers = [self = shared_from_this()] { self->initializeAllOtherStuff(); };
    users->checkMyUserPublicWithCompletion(
        [=, completion = std::move(completion)](const std::optional<MyTD_User_Public>&,
                                                const std::optional<platform::Error>& error) {
            if (!error) {
                users->synchMyUserPublic();
                return initializeMyUserPrivate(users, startOthers, std::nullopt, completion);
            }
            if (!isNodeMissing(error)) {  // the log-in start ends here: nothing started, not online
                if (completion) completion(error);
                return;
            }
            // createError is passed along instead of ending the chain; it reaches the completion
            // if the private part brings no error of its own.
            users->createMyUserPublicWithCompletion([=](const std::optional<platform::Error>& createError) {
                users->synchMyUserPublic();
                initializeMyUserPrivate(users, startOthers, createError, completion);
            });
        });
}

// Runs once the private record was found or its write has been answered, so the managers start
// after both member records have been dealt with.
void MyTD_Data_Manager::initializeAllOtherStuff() {
    MyTD_Utils::logCurrentMethod("MyTD_Data_Manager:initializeAllOtherStuff");
    if (auto manager = invitationsManager()) manager->initializeInvitation();
    if (auto manager = conversationsManager()) manager->initializeConversations();
    if (auto manager = constantsManager()) manager->initializeConstants();
    if (auto manager = sectionsManager()) manager->initializeSections();
    if (auto manager = postsManager()) manager->initializePosts();
    // The counters follow the member: a started manager is rebuilt for whoever just logged in.
    if (auto manager = unreadMessageManager(); manager && manager->isInitialized()) manager->refreshData();
}

// Upload of a new file ------------------------------------------------------------------------------------

void MyTD_Data_Manager::uploadSaveNewMedia(const std::string& mediaId, const std::string& mediaType,
                                           platform::Bytes data, platform::Bytes thumbnail,
                                           const std::optional<std::string>& dataPath,
                                           const std::optional<std::string>& thumbnailPath,
                                           UploadCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Data_Manager:uploadSaveNewMedia");
    // Every failure answers with the same generic error; the cause of a refused upload is not
    // passed on.
    const auto fail = [completion] {
        if (completion) completion(std::nullopt, std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
    };
    const auto media = mediaManager();
    const auto table = MyTandivo::dbManager().mediaDBManager();
    // All conditions are checked before the first write, so a refused call leaves the cache entry
    // as it was. The two paths are dereferenced below on the strength of this check.
    if (!MyTD_Media_Manager::isValidStorageId(mediaId) || !dataPath || !thumbnailPath || !media || !table) {
        platform::systemLog("MyTD_Data_Manager:uploadSaveNewMedia refused: no safe media id or storage path");
        return fail();
    }

    // Starting from the stored entry keeps the fields not set here, such as its owner. A new entry
    // belongs to the logged user, or has no owner when nobody is logged in.
    MyTD_Media record = media->getMedia(mediaId).value_or(MyTD_Media{.mediaId = mediaId, .ownerId = getUserLoggedId()});
    record.media_type = mediaType;
    // Data and thumbnail are not moved here because the uploads below still need them.
    record.setNewData(data);
    record.setNewThumbnail(thumbnail);  // both mark their side valid
    // Written out, not left unset (unset fields keep their columns): until both uploads succeed the new
    // bytes must not sit under the previous file's addresses.
    record.data_url = "";
    record.thumbnail_url = "";
    // Stored before any upload begins, so the new file is in the cache meanwhile and stays there
    // if an upload fails.
    table->insertUpdateMedia(record);

    // The uploads run one after the other, the second started from the first one's callback. The
    // file's bytes wait in that callback, which is mutable so that it can move them on into the
    // second upload.
    MyTandivo::networkManager().uploadFileAndGetUrl(
        std::move(thumbnail), *thumbnailPath,
        [mediaId, table, data = std::move(data), dataPath = *dataPath, fail, completion](
            const std::optional<std::string>& thumbnailUrl, const std::optional<platform::Error>& thumbnailError) mutable {
            if (thumbnailError || !thumbnailUrl) return fail();
            MyTandivo::networkManager().uploadFileAndGetUrl(
                std::move(data), dataPath,
                [mediaId, table, thumbnailUrl, fail, completion](const std::optional<std::string>& dataUrl,
                                                                 const std::optional<platform::Error>& dataError) {
                    if (dataError || !dataUrl) return fail();
                    {
                        // Only the two addresses go into the entry as it is now: whatever was stored during
                        // the uploads (an address, downloaded bytes) stays.
                        std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
                        // The entry may have been removed during the uploads. It is not made again
                        // then, and the completion still gets both addresses.
                        if (auto current = table->getMediaById(mediaId)) {
                            current->data_url = dataUrl;
                            current->thumbnail_url = thumbnailUrl;
                            table->insertUpdateMedia(*current);
                        }
                    }
                    // Called after the block above has released the store lock, so the caller's
                    // code does not run while this function holds it.
                    if (completion) completion(dataUrl, thumbnailUrl, std::nullopt);
                });
        });
}

}  // namespace tandivo
