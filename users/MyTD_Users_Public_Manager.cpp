#include "users/MyTD_Users_Public_Manager.h"

#include <mutex>
#include <utility>

#include "core/MyTD_DBManager.h"
#include "core/MyTD_Media.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "users/MyTD_Users_Public_DBManager.h"

namespace tandivo {
namespace {

void log(const char* method) { MyTD_Utils::logCurrentMethod(std::string("MyTD_Users_Public_Manager:") + method); }

MyTD_Users_Public_DBManager& publicTable() { return *MyTandivo::dbManager().usersPublicDBManager(); }
MyTD_Users_NetworkManager& usersCloud() { return *MyTandivo::networkManager().usersNetworkManager(); }

}  // namespace

void MyTD_Users_Public_Manager::getUserPublic(const std::string& userId, PublicCompletion completion) {
    log("getUserPublic");
    if (auto stored = publicTable().getUserPublicById(userId)) {
        if (completion) completion(stored, std::nullopt);
        synchUserPublic(userId);
        return;
    }
    usersCloud().checkUser(
        userId, [userId, completion = std::move(completion)](const std::optional<MyTD_User_Public>& record,
                                                             const std::optional<platform::Error>& error) {
            if (completion) {
                // Whatever went wrong, the caller hears the generic error (a missing node's 99 included).
                if (error)
                    completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
                else
                    completion(record, std::nullopt);
            }
            // A node that does not exist yet is listened to all the same; a refused read is not.
            const bool nodeMissing = error && error->domain.empty() && error->code == kUserNodeMissingCode;
            if (!error || nodeMissing) usersCloud().synchUser(userId);
        });
}

void MyTD_Users_Public_Manager::synchUserPublic(const std::string& userId) {
    log("synchUserPublic");
    usersCloud().synchUser(userId);
}

void MyTD_Users_Public_Manager::saveUserPublicDetails(const MyTD_User_Public_Details& details,
                                                      const std::string& userId) {
    log("saveUserPublicDetails");
    publicTable().insertUpdateUserPublicDetails(details, userId);
    checkMedia(details, userId);
}

void MyTD_Users_Public_Manager::saveUserPublicStatus(const MyTD_User_Public_Status& status, const std::string& userId) {
    log("saveUserPublicStatus");
    publicTable().insertUpdateUserPublicStatus(status, userId);
}

void MyTD_Users_Public_Manager::saveUserPublicCounters(const MyTD_User_Public_Counters& counters,
                                                       const std::string& userId) {
    log("saveUserPublicCounters");
    publicTable().insertUpdateUserPublicCounters(counters, userId);
}

void MyTD_Users_Public_Manager::checkMedia(const MyTD_User_Public_Details& details, const std::string& userId) {
    log("checkMedia");
    MyTD_Media_DBManager& mediaTable = *MyTandivo::dbManager().mediaDBManager();
    const std::string mediaId = MyTD_Media_Manager::getUser_MediaId(userId);
    // The read and the write under one hold of the store lock, so bytes a download stores meanwhile are
    // not written over by this copy.
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_Media media;
    if (auto stored = mediaTable.getMediaById(mediaId)) {
        media = std::move(*stored);
        if (media.data_url != details.image_url) media.setDataNotValid();
        if (media.thumbnail_url != details.thumbnail_url) media.setThumbnailNotValid();
    } else {
        media.mediaId = mediaId;
        media.media_type = "IMAGE";
        media.setDataNotValid();
        media.setThumbnailNotValid();
    }
    media.thumbnail_url = details.thumbnail_url;
    media.data_url = details.image_url;
    media.timestamp_update = details.timestamp_update;
    mediaTable.insertUpdateMedia(media);
}

void MyTD_Users_Public_Manager::getUsersWithKeyword(const std::string& keyword, SearchCompletion completion) {
    log("getUsersWithKeyword");
    const std::vector<MyTD_User_Public> hits = publicTable().getUserSearchWithKeyword(keyword);
    if (!hits.empty() && completion) {
        std::vector<std::string> userIds;
        for (const MyTD_User_Public& hit : hits) userIds.push_back(hit.details.userId);
        completion(userIds, std::nullopt);
    }
    usersCloud().getUsersWithKeyword(keyword, std::move(completion));
}

std::vector<MyTD_User_Public> MyTD_Users_Public_Manager::getAllUsersOnDBExceptMyUser() {
    log("getAllUsersOnDBExceptMyUser");
    return publicTable().getAllUsersOnDBExceptMyUser();
}

}  // namespace tandivo
