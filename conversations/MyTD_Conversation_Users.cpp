#include "conversations/MyTD_Conversation_Users.h"

#include <atomic>
#include <memory>
#include <utility>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"

namespace tandivo {
namespace {

using Profile = std::optional<MyTD_User_Public>;
using Failure = std::optional<platform::Error>;

// The participants' walk: its own copy of the member ids, where it stands, and what it has gathered. Only
// one side touches it at a time: the loop, or the one answer it waits for.
struct Walk {
    std::vector<std::string> userIds;
    size_t next = 0;
    std::string names;
    Failure lastError;
    MyTD_Conversation_Users::ProfileLookup lookup;
    MyTD_Conversation_Users::NamesCompletion completion;

    void take(const Profile& profile, const Failure& error) {
        lastError = error;
        if (error || !profile) return;
        const std::string name = profile->details.fullname();
        names = MyTD_Utils::isStringEmptyOrNull(names) ? name : names + ", " + name;
    }
};

// Looks the members up one after the other. Of the loop (once the lookup call returned) and the answer,
// whichever comes second goes on with the walk: an answer given before the call returns is taken up by
// this loop, so the stack never grows with the members; a later answer restarts the loop where it runs.
void walkOn(const std::shared_ptr<Walk>& walk) {
    while (walk->next < walk->userIds.size()) {
        const std::string& userId = walk->userIds[walk->next++];
        if (MyTD_Utils::isStringEmptyOrNull(userId)) {
            walk->take(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            continue;
        }
        const auto handedOver = std::make_shared<std::atomic<bool>>(false);
        walk->lookup(userId, [walk, handedOver](const Profile& profile, const Failure& error) {
            walk->take(profile, error);
            if (handedOver->exchange(true)) walkOn(walk);
        });
        if (!handedOver->exchange(true)) return;
    }
    if (walk->completion) walk->completion(walk->names, walk->lastError);
}

}  // namespace

MyTD_Conversation_User* MyTD_Conversation_Users::getUserById(std::string_view userId) { return getById(userId); }

const MyTD_Conversation_User* MyTD_Conversation_Users::getUserById(std::string_view userId) const {
    return getById(userId);
}

MyTD_Conversation_User& MyTD_Conversation_Users::insertUpdateUser(const MyTD_Conversation_User& user) {
    return insertUpdate(user);
}

int64_t MyTD_Conversation_Users::getMaxTimestampUpdate() const {
    return getMaxOf(&MyTD_Conversation_User::timestamp_status_update);
}

std::vector<MyTD_Conversation_User> MyTD_Conversation_Users::getUsersWithTimestampUpdate(int64_t time) const {
    return getAllAt(&MyTD_Conversation_User::timestamp_status_update, time);
}

std::optional<std::string> MyTD_Conversation_Users::getOtherUserIn1v1Conversation() const {
    const auto me = MyTandivo::dataManager().getUserLoggedId();
    for (const MyTD_Conversation_User& user : elements) {
        if (!MyTD_Utils::isStringEmptyOrNull(user.userId) && user.userId != me) return user.userId;
    }
    return std::nullopt;
}

std::vector<MyTD_Conversation_User> MyTD_Conversation_Users::getAllUserActive() const {
    std::vector<MyTD_Conversation_User> active;
    for (const MyTD_Conversation_User& user : elements) {
        if (user.status == "ACTIVE") active.push_back(user);
    }
    return active;
}

std::vector<MyTD_Conversation_User> MyTD_Conversation_Users::getAllUserAlreadyJoinAtThisTimestamp(
    int64_t timestamp) const {
    std::vector<MyTD_Conversation_User> joined;
    for (const MyTD_Conversation_User& user : elements) {
        if (user.timestamp_joined > 0 && user.timestamp_joined < timestamp && user.status == "ACTIVE") {
            joined.push_back(user);
        }
    }
    return joined;
}

void MyTD_Conversation_Users::getPartecipantsList(NamesCompletion completion) const {
    getPartecipantsList(&MyTD_Conversation_Lookups::getUserPublic, std::move(completion));
}

void MyTD_Conversation_Users::getPartecipantsList(ProfileLookup lookup, NamesCompletion completion) const {
    MyTD_Utils::logCurrentMethod("MyTD_Conversation_Users:getPartecipantsList");
    auto walk = std::make_shared<Walk>();
    for (const MyTD_Conversation_User& user : elements) walk->userIds.push_back(user.userId);
    walk->lookup = std::move(lookup);
    walk->completion = std::move(completion);
    walkOn(walk);
}

}  // namespace tandivo
