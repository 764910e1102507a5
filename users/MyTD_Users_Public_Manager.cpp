/*
 * Answers profile requests and searches from the local table first and goes to the cloud for what
 * the table lacks. A profile request ends by attaching the member's listeners, unless the cloud
 * read failed for another reason than a missing node. The save methods merge a member's parts into
 * the table, and details go on to the media cache. The table and the cloud manager are looked up
 * at each call, so no state is kept here.
 */
#include "users/MyTD_Users_Public_Manager.h"

#include <utility>

#include "core/MyTD_DBManager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "users/MyTD_Users_Public_DBManager.h"

namespace tandivo {
namespace {

constexpr MyTD_MethodLog log{"MyTD_Users_Public_Manager:"};

MyTD_Users_Public_DBManager& publicTable() { return *MyTandivo::dbManager().usersPublicDBManager(); }
MyTD_Users_NetworkManager& usersCloud() { return *MyTandivo::networkManager().usersNetworkManager(); }

}  // namespace

void MyTD_Users_Public_Manager::getUserPublic(const std::string& userId, PublicCompletion completion) {
    log("getUserPublic");
    if (auto stored = publicTable().getUserPublicById(userId)) {
        // The record is a copy and the table's lock is released by now, so the completion does not
        // hold up the store. The listeners are attached even when the completion is empty.
        if (completion) completion(stored, std::nullopt);
        synchUserPublic(userId);
        return;
    }
    // The answer may come after this method has returned, so the callback owns its copies of the
    // id and the completion.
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
            // This tests the original error, as the generic one no longer tells the cases apart:
            // code 99 with an empty domain attaches the listeners, the same 99 under a named
            // domain does not.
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
    // The media id is derived from the user id alone, so new picture addresses still lead to the
    // same cache record.
    MyTandivo::dbManager().mediaDBManager()->refreshImageAddresses(MyTD_Media_Manager::getUser_MediaId(userId),
                                                                   details.image_url, details.thumbnail_url,
                                                                   details.timestamp_update);
}

void MyTD_Users_Public_Manager::getUsersWithKeyword(const std::string& keyword, SearchCompletion completion) {
    log("getUsersWithKeyword");
    const std::vector<MyTD_User_Public> hits = publicTable().getUserSearchWithKeyword(keyword);
    // An empty local result is not reported, since the cloud may still find members. With three
    // local hits the completion runs once with three ids and again for the cloud's answers, so it
    // is moved only in the last call.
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
